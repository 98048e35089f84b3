/*
 * Holds the data side of a feed budget window: it opens the budget list with its plan lines,
 * results, need overview and inventory on one herd database, and puts the rules on the data sets'
 * events. The current row of uteBesFb decides what the rest shows, and CurrentBudget and the
 * period read from it feed the queries, checks and filters. Results are reloaded first and the
 * inventory filter after them, since the filter takes its feedstuff from the visible result grid.
 * The Scrolling flag keeps the code's own repositioning from being announced as a move by the
 * user. The window itself is reached only through optional callbacks.
 */
#include "budget/FodBdgFormCore.h"

#include "CommonSql/ExtData.h"
#include "CommonSql/ExtDates.h"
#include "CommonSql/ExtUtils.h"
#include "CommonSql/FormatSettings.h"
#include "app/Globals.h"
#include "app/MessageDlg.h"
#include "app/shell/CommandTable.h"
#include "norfor/NorForDataModule.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FlagGuard.h"

#include <QSqlQuery>

#include <cmath>

using namespace platform::ds;

namespace fodbdg {

namespace {

// Keeps a missing value apart from a stored zero: an invalid or NULL variant gives no value, while
// 0 stays 0 and counts as entered.
std::optional<double> Opt(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toDouble();
}

// The way back from Opt: no value becomes an empty variant, so a target field is emptied and not
// set to 0.
QVariant Var(const std::optional<double> &v) { return v ? QVariant(*v) : QVariant(); }

// The same column name serves the plan table and the ration list, so a key read from a plan line
// can be looked up in the list directly.
QString IdField(bool typeRation) { return typeRation ? QStringLiteral("IDQLMST") : QStringLiteral("IDUDFST"); }

// Shows a refusal through the message dialog and rejects the value.
[[noreturn]] void Refuse(const QString &message)
{
    // The message is shown here because the exception thrown next carries no text. Whatever write,
    // insert or post called this is broken off by it.
    ShowMessageDlg(message, mtError, mbOKOnly);
    throw platform::EAbort();
}

// Refuses a number outside its range with the platform's range message, naming the field by its label.
void CheckRange(Field &f, double minimum, double maximum)
{
    // An emptied field passes, and both limits are allowed: with 0 and 50, a value of 50 is kept
    // and 50.1 is refused.
    if (f.IsNull() || (f.AsFloat() >= minimum && f.AsFloat() <= maximum))
        return;
    Refuse(FormatRangeMessage(f.AsFloat(), f.DisplayLabel(), minimum, maximum, QMetaType::Double));
}

// "Ta bort 'name'?", OK and Cancel: true for OK.
bool ConfirmDelete(const QString &name)
{
    // Any answer other than OK, such as closing the dialog, counts as no.
    return ShowMessageDlg(QStringLiteral("Ta bort '") + name + QStringLiteral("'?"), mtConfirmation, mbOKCancel) == mrOk;
}

// Builds one row per feedstuff of a budget, with the months of every animal kind side by side. The
// row for all animals (KDDJTYP 0) is the base, and each kind is joined to it under the alias f
// plus its number. Kind 1 and month 3 give "f1.VIGIVAKGTSSUM3 AS vigivakgtssum3_1". The numbering
// has to hold: kAllAnimals must be 0 to hit the alias f0, and the kinds must follow without gaps.
QString NeedOverviewSql()
{
    QString cols;
    for (int k = kAllAnimals; k <= kSteers; ++k) {
        for (int m = 1; m <= kMaxMonths; ++m)
            cols += QStringLiteral(", f%1.VIGIVAKGTSSUM%2 AS vigivakgtssum%2_%1").arg(k).arg(m);
        cols += QStringLiteral(", f%1.VIGIVAKGTSTOTAL AS vigivakgtstotal_%1").arg(k);
    }
    QString joins;
    // Left joins keep a feedstuff that some kind does not use; that kind's columns are then NULL.
    // A feedstuff without a row for all animals does not appear at all.
    for (int k = kCows; k <= kSteers; ++k)
        joins += QStringLiteral(" LEFT JOIN rv_besfbf f%1 ON f%1.IDFB = f0.IDFB AND f%1.KDDJTYP = %1 AND f%1.IDFODNR = f0.IDFODNR")
                     .arg(k);
    return QStringLiteral("SELECT f0.IDFB AS idfb, f0.KDDJTYP AS kddjtyp, f0.IDFODNR AS idfodnr, f0.PCTS AS pcts, "
                          "f0.PCSPILL AS pcspill") + cols
         + QStringLiteral(" FROM rv_besfbf f0") + joins + QStringLiteral(" WHERE f0.IDFB = :idfb AND f0.KDDJTYP = 0");
}

// Matches part of the name in any case, so the calculated PcTs0 and PcSpillCalc count as percent
// columns along with the stored ones.
bool IsPercentColumn(const QString &name)
{
    return name.contains(QLatin1String("pcts"), Qt::CaseInsensitive) || name.contains(QLatin1String("pcspill"), Qt::CaseInsensitive);
}

} // namespace

// Reads the name and dry matter of the herd's feedstuffs once into feedInfo_, which FeedDesc and
// NorForDryMatter then answer from. When the module or its feedstuff table is not open, the cache
// stays empty: descriptions then hold only the short id, and there is no NorFor dry matter to fall
// back on.
TFodBdgFormCore::TFodBdgFormCore(TSqlConnection &herd, QSqlDatabase norFor, qint64 herdKey)
    : herd_(herd), calc_(std::make_unique<TFodBdgCalc>(herd, norFor, herdKey))
{
    if (NorForData) {
        if (NorForData->cdsHerdFeedStuff.Active()) {
            // Index and position are set on the clones from here on, not on the module's own data
            // sets, which other users may be standing in.
            CloneClientCursor(NorForData->cdsHerdFeedStuff, cdsHerdFeedStuff, true);
            cdsHerdFeedStuff.SetIndexFieldNames(QStringLiteral("FormattedFeedStuffID"));
        }
        if (NorForData->cdsHerdParameterValue.Active()) {
            CloneClientCursor(NorForData->cdsHerdParameterValue, cdsHerdParameterValue, true);
            cdsHerdParameterValue.SetIndexFieldNames(QStringLiteral("FeedStuffID;FSTParameterID"));
        }
    }
    // The parameter table may be missing, the feedstuff table may not: without it there is nothing
    // to walk.
    if (!cdsHerdFeedStuff.Active())
        return;
    for (cdsHerdFeedStuff.First(); !cdsHerdFeedStuff.Eof(); cdsHerdFeedStuff.Next()) {
        TFeedInfo info;
        info.name = cdsHerdFeedStuff.FieldByName(QStringLiteral("Name")).AsString();
        const QVariant id = cdsHerdFeedStuff.FieldByName(QStringLiteral("FeedStuffID")).Value();
        // Without an open parameter table, or without a DM_pct row, the feedstuff is still cached
        // with its name and simply has no dry matter.
        if (cdsHerdParameterValue.Active()
            && cdsHerdParameterValue.Locate(QStringLiteral("FeedStuffID;FSTParameterID"),
                                            QVariantList{id, QStringLiteral("DM_pct")})) {
            const QVariant v = cdsHerdParameterValue.FieldByName(QStringLiteral("Value")).Value();
            // A value of 1e180 or more, in either sign, is treated like NULL and leaves dmPct
            // unset.
            if (!v.isNull() && std::abs(v.toDouble()) < 1e180)
                info.dmPct = v.toDouble();
        }
        // The key is the formatted id, the form the budget tables hold in IDFODNR. A repeated id
        // replaces the earlier entry.
        feedInfo_.insert(cdsHerdFeedStuff.FieldByName(QStringLiteral("FormattedFeedStuffID")).AsString(), info);
    }
}

TFodBdgFormCore::~TFodBdgFormCore()
{
    // No handler may run and nothing may be read or written while the members
    // go: the databases may be closed already (the program's end), and what is
    // still being edited is dropped, not saved. Closed, the data sets read
    // nothing when the list's source tells the plan tables it goes.
    const std::initializer_list<TDataSet *> sets{&uteBesFbPlanQlmst, &uteBesFbPlanUdFst, &uteBesFbF, &uteBesFodInv,
                                                 &uqyBehov, &uteBesFb, &qryQlmst, &qryUdFst};
    // All handlers go before the first Close, in a loop of their own, because closing one data set
    // can set off events in another that is tied to it.
    for (TDataSet *ds : sets) {
        ds->BeforeScroll = ds->AfterScroll = ds->AfterRefresh = ds->BeforeRefresh = nullptr;
        ds->AfterPost = ds->AfterDelete = ds->OnCalcFields = nullptr;
        ds->OnFilterRecord = nullptr;
    }
    for (TDataSet *ds : sets) {
        // A destructor must not let an exception out, and one data set that fails to close must
        // not keep the others open.
        try {
            ds->Close();
        } catch (...) {
        }
    }
    uteBesFbPlanQlmst.SetMasterSource(nullptr);
    uteBesFbPlanUdFst.SetMasterSource(nullptr);
}

void TFodBdgFormCore::repaint() const
{
    // The window may not have set the callback yet, or at all.
    if (OnRepaint)
        OnRepaint();
}

// ---- opening ----------------------------------------------------------------------------

void TFodBdgFormCore::Open()
{
    // Has to come first: the labels and hooks below look up fields by name, the calculated ones
    // included, and these exist only once the data sets are set up. Hooking afterwards also means
    // that the opening itself announces no scroll.
    openData();
    // Reloads and filter changes move the cursor as well; with Scrolling held they pass in
    // silence, and only other moves reach the window.
    uteBesFb.AfterScroll = [this](DataSet &) {
        if (!Scrolling && OnBudgetScrolled)
            OnBudgetScrolled();
    };
    // refusals name the fields as the grids' titles read
    auto label = [](TDataSet &ds, const QStringList &columns) {
        // A column list may name fields that this data set lacks, so a name that is not found is
        // passed over.
        for (const auto &[field, text] : FieldLabels(columns))
            if (Field *f = ds.FindField(field))
                f->SetDisplayLabel(text);
    };
    label(uteBesFbPlanQlmst, PlanColumns(true));
    label(uteBesFbPlanUdFst, PlanColumns(false));
    label(uteBesFbF, NeedOverviewColumns(QDate(), QDate(), {}));
    label(uqyBehov, NeedOverviewColumns(QDate(), QDate(), {}));
    label(uteBesFodInv, InventoryColumns());
    hookPlanTable(uteBesFbPlanQlmst, true);
    hookPlanTable(uteBesFbPlanUdFst, false);
    hookResults();
    hookInventory();
}

// Sets up every data set before opening any. The filter values and the query parameter for the
// results start at 0, the number that CurrentBudget uses for no budget, and get their real values
// in RefreshResults.
void TFodBdgFormCore::openData()
{
    const QSqlDatabase db = herd_.database();
    // The suffix becomes part of Name, which is also the text a ration is chosen by. A ration
    // 'Vall' with KDARKIV 1 is listed, and must be picked, as 'Vall (arkiverad)'. A NULL name
    // becomes an empty text, since joining NULL would make the whole name NULL.
    const QString rationName = QStringLiteral("COALESCE(BENAMN, '') || CASE WHEN KDARKIV = 1 THEN ' (arkiverad)' ELSE '' END");
    qryQlmst.SetConnection(db);
    qryQlmst.SetSQL(QStringLiteral("SELECT IDQLMST, ") + rationName + QStringLiteral(" AS Name, KDARKIV FROM rv_bestyp ORDER BY IDQLMST"));
    qryUdFst.SetConnection(db);
    qryUdFst.SetSQL(QStringLiteral("SELECT IDUDFST, ") + rationName
                    + QStringLiteral(" AS Name, KDARKIV, KDDJTYP FROM rv_besudf ORDER BY IDUDFST"));
    qryQlmst.Open();
    qryUdFst.Open();

    uteBesFb.SetConnection(db);
    uteBesFb.SetTableName(QStringLiteral("rv_besfb"));
    // The highest budget id comes first in the list.
    uteBesFb.SetIndexFieldNames(QStringLiteral("IDFB DESC"));
    dsrBesFb.SetDataSet(&uteBesFb);

    // Both plan grids read the same table rv_besfbplan. Each takes the lines where its own ration
    // key is filled, and both follow the current budget through the master link on IDFB.
    auto plan = [&](TUniTable &t, TDataSource &src, bool type) {
        t.SetConnection(db);
        t.SetTableName(QStringLiteral("rv_besfbplan"));
        t.SetFilterSQL(type ? QStringLiteral("NOT IDQLMST IS NULL") : QStringLiteral("NOT IDUDFST IS NULL"));
        t.SetIndexFieldNames(QStringLiteral("IDFBPLAN"));
        t.SetMasterSource(&dsrBesFb);
        t.SetMasterFields(QStringLiteral("IDFB"));
        // The names added here are the ones hookPlanTable looks up, so the two places must be
        // changed together.
        t.AddCalculatedField(type ? QStringLiteral("QlmstDesc") : QStringLiteral("UdFstDesc"), FieldType::String, 60);
        t.AddCalculatedField(QStringLiteral("Beraknad"), FieldType::Boolean);
        if (!type)
            t.AddCalculatedField(QStringLiteral("DjurTyp"), FieldType::String, 10);
        src.SetDataSet(&t);
    };
    plan(uteBesFbPlanQlmst, dsrBesFbPlanQlmst, true);
    plan(uteBesFbPlanUdFst, dsrBesFbPlanUdFst, false);

    uteBesFbF.SetConnection(db);
    uteBesFbF.SetTableName(QStringLiteral("rv_besfbf"));
    uteBesFbF.SetIndexFieldNames(QStringLiteral("IDFODNR"));
    uteBesFbF.SetFilterSQL(QStringLiteral("IDFB = ? AND KDDJTYP = ?"), {0, 0});
    uteBesFbF.AddCalculatedField(QStringLiteral("FeedDesc"), FieldType::String, 60);
    uteBesFbF.AddCalculatedField(QStringLiteral("DM_pct"), FieldType::Float);
    // calcResultFields tells the two result data sets apart by this field being present, so it
    // must not be added to the overview query.
    uteBesFbF.AddCalculatedField(QStringLiteral("PcTs0"), FieldType::Float);
    uteBesFbF.AddCalculatedField(QStringLiteral("PcSpillCalc"), FieldType::Float);
    for (int m = 1; m <= kMaxMonths; ++m) {
        uteBesFbF.AddCalculatedField(QStringLiteral("vigivasum%1").arg(m), FieldType::Float);
        uteBesFbF.AddCalculatedField(QStringLiteral("vitillg%1").arg(m), FieldType::Float);
    }
    uteBesFbF.AddCalculatedField(QStringLiteral("vigivatotal"), FieldType::Float);
    uteBesFbF.AddCalculatedField(QStringLiteral("vitillgtotal"), FieldType::Float);
    dsrBesFbF.SetDataSet(&uteBesFbF);

    uqyBehov.SetConnection(db);
    uqyBehov.SetSQL(NeedOverviewSql());
    uqyBehov.ParamByName(QStringLiteral("idfb")).SetValue(0);
    // Edits of pcts and pcspill in the joined query go to rv_besfbf. The key columns come from f0,
    // so what is saved lands in the row for all animals, the same one that RefreshResults reads
    // into kindZero_.
    uqyBehov.SetUpdatingTable(QStringLiteral("rv_besfbf"));
    uqyBehov.SetKeyFields(QStringLiteral("idfb;kddjtyp;idfodnr"));
    uqyBehov.SetIndexFieldNames(QStringLiteral("idfodnr"));
    uqyBehov.AddCalculatedField(QStringLiteral("FeedDesc"), FieldType::String, 60);
    for (int k = kAllAnimals; k <= kSteers; ++k) {
        // The month comes before the kind in these names, as in the query's own aliases: month 3
        // of kind 1 is vigivasum3_1.
        for (int m = 1; m <= kMaxMonths; ++m)
            uqyBehov.AddCalculatedField(QStringLiteral("vigivasum%1_%2").arg(m).arg(k), FieldType::Float);
        uqyBehov.AddCalculatedField(QStringLiteral("vigivatotal_%1").arg(k), FieldType::Float);
    }
    dsrBehov.SetDataSet(&uqyBehov);

    // The inventory has no link to a budget. Its rows belong to the herd, and the filter in
    // hookInventory narrows them to the period and the feedstuffs at hand.
    uteBesFodInv.SetConnection(db);
    uteBesFodInv.SetTableName(QStringLiteral("rv_besfodinv"));
    uteBesFodInv.SetIndexFieldNames(QStringLiteral("IDFODNR;DAINV"));
    uteBesFodInv.AddCalculatedField(QStringLiteral("FeedDesc"), FieldType::String, 60);
    dsrBesFodInv.SetDataSet(&uteBesFodInv);

    // The budget table opens before the plan tables, which take their master value from its
    // current row.
    uteBesFb.Open();
    uteBesFbPlanQlmst.Open();
    uteBesFbPlanUdFst.Open();
    uteBesFbF.Open();
    uqyBehov.Open();
    uteBesFodInv.Open();
}

// ---- plan lines ---------------------------------------------------------------------------

TPlanLine TFodBdgFormCore::planLine(TUniTable &t, bool type) const
{
    // Gathers the current row for the plan checks and the default dates. Only the key that goes
    // with type is filled in, which is how the receiver can tell the two sorts of ration apart.
    TPlanLine line;
    line.idfb = CurrentBudget();
    line.idfbplan = t.FieldByName(QStringLiteral("IDFBPLAN")).AsInteger();
    (type ? line.idqlmst : line.idudfst) = t.FieldByName(IdField(type)).AsInteger();
    line.kind = t.FieldByName(QStringLiteral("KDDJTYP")).AsInteger();
    line.from = t.FieldByName(QStringLiteral("DAFOM")).AsDate();
    line.to = t.FieldByName(QStringLiteral("DATOM")).AsDate();
    return line;
}

// Puts the same set of rules on either plan table. What differs is settled by type when the hooks
// are made; the handlers keep references to the table and the ration list, so both must live as
// long as the hooks do.
void TFodBdgFormCore::hookPlanTable(TUniTable &t, bool type)
{
    const QString idField = IdField(type);
    const QString descField = type ? QStringLiteral("QlmstDesc") : QStringLiteral("UdFstDesc");
    TUniQuery &list = type ? qryQlmst : qryUdFst;
    // Stops a new line in an archived budget, or with no budget, whichever way the insert was
    // started.
    t.BeforeInsert = [this](DataSet &) {
        if (!IsEditable())
            throw platform::EAbort();
    };
    t.OnNewRecord = [this](DataSet &ds) {
        ds.FieldByName(QStringLiteral("IDFB")).SetValue(CurrentBudget());
        // The id is taken when the line is begun and not when it is saved, so planLine can hand
        // the date checks a line with an id of its own.
        ds.FieldByName(QStringLiteral("IDFBPLAN")).SetValue(NextPlanLineId(herd_));
        ds.FieldByName(QStringLiteral("KDBER")).SetValue(false);
    };
    t.OnCalcFields = [this, type, idField, descField](DataSet &ds) {
        // A line without a ration shows no name and counts as not calculated; the database is not
        // asked in that case.
        const QVariant id = ds.FieldByName(idField).Value();
        ds.FieldByName(descField).SetValue(id.isNull() ? QVariant() : QVariant(RationName(type, id.toInt())));
        ds.FieldByName(QStringLiteral("Beraknad")).SetValue(!id.isNull() && (type ? QlmstCalculated(herd_, id.toInt())
                                                                               : UdFstCalculated(herd_, id.toInt())));
        if (!type)
            ds.FieldByName(QStringLiteral("DjurTyp")).SetValue(AnimalKindText(ds.FieldByName(QStringLiteral("KDDJTYP")).AsInteger()));
    };
    // choosing a ration by its list name
    t.FieldByName(descField).OnSetText = [&list, idField, &t](Field &, const QString &text) {
        // A text that matches no ration leaves the line as it was. A match sets the key, whose
        // OnChange then brings the animal kind and the dates along.
        if (list.Locate(QStringLiteral("Name"), text))
            t.FieldByName(idField).SetValue(list.FieldByName(idField).Value());
    };
    t.FieldByName(idField).OnChange = [this, type, &t](Field &f) {
        if (!type && !f.IsNull()) {
            // Runs for edited lines as well as new ones, and before planLine below, which reads
            // KDDJTYP from the row and passes it on for the default dates.
            if (const auto kind = YoungStockKind(herd_, f.AsInteger()))
                t.FieldByName(QStringLiteral("KDDJTYP")).SetValue(*kind);
        }
        // Only a new line gets default dates; giving an existing line another ration leaves its
        // period alone.
        if (t.State() != DataSetState::Insert || choosingRation_ || f.IsNull())
            return;
        platform::FlagGuard choosing(choosingRation_);
        TPlanLine line = planLine(t, type);
        DefaultPlanDates(herd_, BudgetFrom(), BudgetTo(), line);
        // A date that is already there is kept, so the default fills gaps only.
        if (line.from.isValid() && t.FieldByName(QStringLiteral("DAFOM")).IsNull())
            t.FieldByName(QStringLiteral("DAFOM")).SetAsDate(line.from);
        if (line.to.isValid() && t.FieldByName(QStringLiteral("DATOM")).IsNull())
            t.FieldByName(QStringLiteral("DATOM")).SetAsDate(line.to);
    };
    // the dates follow the other lines of the ration's kind, so they wait for the ration
    t.FieldByName(QStringLiteral("DAFOM")).OnValidate = [this, type, idField, &t](Field &f) {
        // The check can open a dialog while the field is still being validated. A second
        // validation started in the meantime returns here at once, and no second message is put
        // up.
        if (checkingFrom_)
            return;
        platform::FlagGuard checking(checkingFrom_);
        if (t.FieldByName(idField).IsNull())
            refuseBeforeChoice(type ? TActiveGrid::PlanQlmst : TActiveGrid::PlanUdFst);
        // An empty message means that the date is accepted; any other text is shown and the value
        // is rejected.
        const QString message = CheckPlanFrom(herd_, BudgetFrom(), BudgetTo(), planLine(t, type), f.AsDate());
        if (!message.isEmpty())
            Refuse(message);
    };
    t.FieldByName(QStringLiteral("DATOM")).OnValidate = [this, type, idField, &t](Field &f) {
        if (checkingTo_)
            return;
        platform::FlagGuard checking(checkingTo_);
        if (t.FieldByName(idField).IsNull())
            refuseBeforeChoice(type ? TActiveGrid::PlanQlmst : TActiveGrid::PlanUdFst);
        const QString message = CheckPlanTo(herd_, BudgetTo(), planLine(t, type), f.AsDate());
        if (!message.isEmpty())
            Refuse(message);
    };
    t.BeforePost = [type, idField](DataSet &ds) {
        // The last stop for a line that never got a ration. Unlike Refuse, this shows nothing
        // itself: the text travels with the exception to whoever called Post.
        if (ds.FieldByName(idField).IsNull())
            throw platform::EDatabaseError(MissingRationText(type));
        // Set on every save, new lines and edits alike, so the false from OnNewRecord lasts only
        // until the first post.
        ds.FieldByName(QStringLiteral("KDBER")).SetValue(true);
    };
    t.BeforeDelete = [this, type, idField](DataSet &ds) {
        // The exception is what stops the deletion; returning normally lets it go on.
        if (!ConfirmDelete(RationName(type, ds.FieldByName(idField).AsInteger())))
            throw platform::EAbort();
    };
    auto saved = [this, type](DataSet &) {
        if (OnPlanSaved)
            OnPlanSaved(type);
    };
    t.AfterPost = saved;
    t.AfterDelete = saved;
    // The ration lists are read again first, because the lines' calculated names are looked up in
    // them while the lines reload.
    t.BeforeRefresh = [this](DataSet &) {
        qryQlmst.Refresh();
        qryUdFst.Refresh();
    };
    t.AfterRefresh = [this, type](DataSet &) {
        if (OnPlanRefreshed)
            OnPlanRefreshed(type);
    };
    t.AfterScroll = [this, type](DataSet &) {
        // the line's own feed list; the other grid's is dropped
        if (!Scrolling && Activated)
            LoadFeedList(type);
    };
}

// Ends in EAbort on every path, so callers need nothing after the call. The flag guards they hold
// are released as the exception passes through.
void TFodBdgFormCore::refuseBeforeChoice(TActiveGrid grid)
{
    ShowMessageDlg(grid == TActiveGrid::Inventory ? FeedFirstText() : RationFirstText(grid == TActiveGrid::PlanQlmst),
                   mtError, mbOKOnly);
    // told after the message: what the window does then follows the refusal
    if (OnChooseFirst)
        OnChooseFirst(grid);
    throw platform::EAbort();
}

// The date checks and default dates measure against the budget's period, so both ends of it must
// be set before lines can be edited.
bool TFodBdgFormCore::PlanEditable() const
{
    return IsEditable() && BudgetFrom().isValid() && BudgetTo().isValid();
}

// Uses Lookup where RationListed uses Locate: this is called while calculated fields are filled,
// when the list must not change its row.
QString TFodBdgFormCore::RationName(bool type, int id) const
{
    const TUniQuery &list = type ? qryQlmst : qryUdFst;
    return list.Lookup(IdField(type), id, QStringLiteral("Name")).toString();
}

bool TFodBdgFormCore::RationArchived(bool type, int id) const
{
    const TUniQuery &list = type ? qryQlmst : qryUdFst;
    return list.Lookup(IdField(type), id, QStringLiteral("KDARKIV")).toBool();
}

// Moves the list to the ration that it finds. An id of 0 or less means no ration and is answered
// without a search.
bool TFodBdgFormCore::RationListed(bool type, int id)
{
    return id > 0 && (type ? qryQlmst : qryUdFst).Locate(IdField(type), id);
}

QStringList TFodBdgFormCore::RationNames(bool type)
{
    // The query sorts by id ascending, so putting each name in front turns the order round: ids 1,
    // 2, 3 give the names of 3, 2, 1. The walk leaves the list at its end.
    TUniQuery &list = type ? qryQlmst : qryUdFst;
    QStringList names;
    for (list.First(); !list.Eof(); list.Next())
        names.prepend(list.FieldByName(QStringLiteral("Name")).AsString());   // id descending
    return names;
}

// Collects the feedstuffs of the current line's ration for greying out the others. A feedstuff
// with rows in rv_besblandnf is replaced by its IDINGRIDNT values: a ration of A and M, where M
// consists of X and Y, gives A, X and Y but not M.
void TFodBdgFormCore::LoadFeedList(bool type)
{
    includedFeeds_.clear();
    // Set even when there is no line to read. An empty list that is loaded greys every feedstuff,
    // while a list that is not loaded greys none.
    feedListLoaded_ = true;
    TUniTable &t = type ? uteBesFbPlanQlmst : uteBesFbPlanUdFst;
    if (t.Active() && !t.IsEmpty()) {
        const QVariant id = t.FieldByName(IdField(type)).Value();
        QSqlQuery q = herd_.query(type
            ? QStringLiteral("SELECT DISTINCT COALESCE(b.IDINGRIDNT, q.IDFODNR) FROM rv_besqlm q "
                             "LEFT JOIN rv_besblandnf b ON b.IDFODNR = q.IDFODNR WHERE q.IDQLMST = ?")
            : QStringLiteral("SELECT DISTINCT COALESCE(b.IDINGRIDNT, f.IDFODNR) FROM rv_besudff f "
                             "LEFT JOIN rv_besblandnf b ON b.IDFODNR = f.IDFODNR WHERE f.IDUDFST = ?"), {id});
        while (q.next())
            includedFeeds_.insert(q.value(0).toString());
    }
    repaint();
}

void TFodBdgFormCore::ReleaseFeedLists()
{
    // Clearing the set is not enough: without the flag going down as well, FeedGreyed would grey
    // everything.
    includedFeeds_.clear();
    feedListLoaded_ = false;
    repaint();
}

bool TFodBdgFormCore::FeedGreyed(const QString &idfodnr) const
{
    // Nothing is greyed until the user has asked for it and a list has been loaded; then it is
    // whatever the ration does not contain.
    return ShowIncludedFeeds && feedListLoaded_ && !includedFeeds_.contains(idfodnr);
}

// ---- results ------------------------------------------------------------------------------

void TFodBdgFormCore::calcResultFields(TDataSet &ds)
{
    // Fills the calculated fields of both the result grid and the need overview, which share this
    // handler. The stored amounts are in kg dry matter, and the shown ones are worked out from
    // them with one dry matter percentage per feedstuff. It relies on kindZero_ being up to date.
    const QString fod = ds.FieldByName(QStringLiteral("IDFODNR")).AsString();
    ds.FieldByName(QStringLiteral("FeedDesc")).SetValue(FeedDesc(fod));
    const auto norFor = NorForDryMatter(fod);
    const bool perKind = ds.FindField(QStringLiteral("PcTs0")) != nullptr;   // the result grid, not the overview
    if (perKind)
        ds.FieldByName(QStringLiteral("DM_pct")).SetValue(Var(norFor));
    // A feedstuff that is not in the cache gets no percentage, even when the user has entered one,
    // and its amounts are then passed to KgAsFed without it.
    const bool known = feedInfo_.contains(fod);
    const auto zero = kindZero_.value(fod);
    if (perKind) {
        ds.FieldByName(QStringLiteral("PcTs0")).SetValue(Var(zero.first));
        ds.FieldByName(QStringLiteral("PcSpillCalc")).SetValue(Var(zero.second));
    }
    // The entered dry matter belongs to the row for all animals. The result grid may stand on
    // another kind's row and takes it from kindZero_; the overview's own pcts already is that
    // row's value.
    const std::optional<double> user = perKind ? zero.first : Opt(ds.FieldByName(QStringLiteral("pcts")).Value());
    const std::optional<double> p = known ? EffectiveDryMatter(user, norFor) : std::nullopt;
    auto shown = [&](const QString &target, const QString &source) {
        ds.FieldByName(target).SetValue(Var(KgAsFed(Opt(ds.FieldByName(source).Value()), p)));
    };
    if (perKind) {
        for (int m = 1; m <= kMaxMonths; ++m) {
            shown(QStringLiteral("vigivasum%1").arg(m), QStringLiteral("VIGIVAKGTSSUM%1").arg(m));
            shown(QStringLiteral("vitillg%1").arg(m), QStringLiteral("VITILLGKGTS%1").arg(m));
        }
        shown(QStringLiteral("vigivatotal"), QStringLiteral("VIGIVAKGTSTOTAL"));
        shown(QStringLiteral("vitillgtotal"), QStringLiteral("VITILLGKGTSTOTAL"));
        return;
    }
    // The overview repeats the conversion for every animal kind, all with the same percentage,
    // since they are columns of one feedstuff's row.
    for (int k = kAllAnimals; k <= kSteers; ++k) {
        for (int m = 1; m <= kMaxMonths; ++m)
            shown(QStringLiteral("vigivasum%1_%2").arg(m).arg(k), QStringLiteral("vigivakgtssum%1_%2").arg(m).arg(k));
        shown(QStringLiteral("vigivatotal_%1").arg(k), QStringLiteral("vigivakgtstotal_%1").arg(k));
    }
}

// Puts the same rules on both result data sets, so that a dry matter or spill can be entered in
// either with the same limits and the same consequences.
void TFodBdgFormCore::hookResults()
{
    uteBesFbF.OnCalcFields = [this](DataSet &ds) { calcResultFields(ds); };
    uqyBehov.OnCalcFields = uteBesFbF.OnCalcFields;
    for (TDataSet *ds : {static_cast<TDataSet *>(&uteBesFbF), static_cast<TDataSet *>(&uqyBehov)}) {
        // "TS %" shows the stored value, else NorFor's
        Field &pcts = ds->FieldByName(QStringLiteral("pcts"));
        pcts.SetDisplayFormat(QStringLiteral("#0.0"));
        pcts.OnGetText = [this, ds](Field &f, QString &text, bool) {
            const QString fod = ds->FieldByName(QStringLiteral("IDFODNR")).AsString();
            std::optional<double> v = Opt(f.Value());
            // On the tabs for one animal kind the row's own PCTS is passed over and the value for
            // all animals is shown in its place. If that row holds 87.5, every kind shows 87.5,
            // whatever its own column says. The other two tabs read the field itself.
            if (ds == &uteBesFbF && tab_ != TResultTab::NeedOverview && tab_ != TResultTab::StockComparison)
                v = kindZero_.value(fod).first;
            // Nothing entered: NorFor's value is shown so that the user sees which one applies. If
            // that is missing too, the cell is empty and not 0.
            if (!v)
                v = NorForDryMatter(fod);
            text = v ? ::FormatFloat(QStringLiteral("#0.0"), *v) : QString();
        };
        pcts.OnValidate = [](Field &f) { CheckRange(f, 0, 100); };
        Field &spill = ds->FieldByName(QStringLiteral("pcspill"));
        spill.SetDisplayFormat(QStringLiteral("#0.0"));
        spill.OnValidate = [](Field &f) { CheckRange(f, 0, 50); };
        for (Field *f : ds->Fields())
            if (f->FieldName().startsWith(QLatin1String("vigiva")) || f->FieldName().startsWith(QLatin1String("vitillg")))
                f->SetDisplayFormat(QStringLiteral("#0"));
        // The inventory depends on the current result row only while it is filtered to one
        // feedstuff, so other scrolling costs no query.
        ds->AfterScroll = [this](DataSet &) {
            if (FilterInventory && Activated)
                ApplyInventoryFilter();
        };
        // a dry matter or spill saved in either grid: the other grid and the colours follow
        ds->AfterPost = [this](DataSet &saved) {
            if (OnResultSaved)
                OnResultSaved(saved);
        };
    }
    uteBesFbF.FieldByName(QStringLiteral("PcSpillCalc")).SetDisplayFormat(QStringLiteral("#0.0"));
}

void TFodBdgFormCore::SaveResultEdits()
{
    // The casts give the list one element type, since the two data sets are of different classes.
    for (TDataSet *ds : {static_cast<TDataSet *>(&uteBesFbF), static_cast<TDataSet *>(&uqyBehov)})
        if (ds->Active())
            ds->CheckBrowseMode();
}

void TFodBdgFormCore::SelectTab(TResultTab tab)
{
    // Must come before tab_ changes: the reload below moves the grid to another kind's rows, and
    // an edit still open belongs to the old ones.
    SaveResultEdits();
    tab_ = tab;
    platform::FlagGuard scrolling(Scrolling);
    RefreshResults();
}

// Reloads both result data sets for the current budget and tab. Without a budget the id is 0.
// Edits still open should be saved beforehand, as SelectTab does, and callers hold Scrolling
// around it.
void TFodBdgFormCore::RefreshResults()
{
    const int idfb = CurrentBudget();
    // The values for all animals are read before either refresh, because calcResultFields takes
    // them from here while the rows load. Done afterwards, the grids would show amounts based on
    // the previous budget's percentages.
    kindZero_.clear();
    QSqlQuery q = herd_.query(QStringLiteral("SELECT IDFODNR, PCTS, PCSPILL FROM rv_besfbf WHERE IDFB = ? AND KDDJTYP = 0"), {idfb});
    while (q.next())
        kindZero_.insert(q.value(0).toString(), {Opt(q.value(1)), Opt(q.value(2))});
    // The filter carries the kind of the current tab, so changing tab_ has no effect on the rows
    // until this has run.
    uteBesFbF.SetFilterSQL(QStringLiteral("IDFB = ? AND KDDJTYP = ?"), {idfb, int(ResultAnimalKind(tab_))});
    RefreshDataSet(uteBesFbF, true);
    uqyBehov.ParamByName(QStringLiteral("idfb")).SetValue(idfb);
    RefreshDataSet(uqyBehov, true);
}

void TFodBdgFormCore::PostPending(TDataSet &ds)
{
    // Only a changed existing row is saved; a row being inserted is left to the user.
    if (ds.State() == DataSetState::Edit)
        ds.Post();
}

void TFodBdgFormCore::ResultSaved(TDataSet &ds)
{
    // A reload would disturb a running spill update or a row that is still being edited, so both
    // are left alone. Otherwise everything is read again, because one saved percentage changes the
    // calculated amounts in both grids.
    if (SpillRunning || ds.State() != DataSetState::Browse)
        return;
    platform::FlagGuard scrolling(Scrolling);
    RefreshResults();
}

QStringList TFodBdgFormCore::ResultColumnLines(const QStringList &monthNames) const
{
    // The need overview has a grid and column list of its own, so while that tab is chosen this
    // grid is given the columns of the stock comparison.
    const TResultTab tab = tab_ == TResultTab::NeedOverview ? TResultTab::StockComparison : tab_;
    return ResultColumns(tab, BudgetFrom(), BudgetTo(), monthNames);
}

QStringList TFodBdgFormCore::NeedOverviewColumnLines(const QStringList &monthNames) const
{
    return NeedOverviewColumns(BudgetFrom(), BudgetTo(), monthNames);
}

// Tells how long the stock lasts for the row and month column pointed at. Only the stock columns
// of the comparison tab have a hint; elsewhere the text is empty.
QString TFodBdgFormCore::StockHint(int row, const QString &fieldName) const
{
    if (tab_ != TResultTab::StockComparison || !fieldName.startsWith(QLatin1String("vitillg")) || row < 0)
        return {};
    // Cuts off the seven letters of "vitillg". "vitillg3" leaves 3 and "vitillgtotal" takes the
    // number of months in the period; any other ending turns into 0 and gives no hint.
    const QString suffix = fieldName.mid(7);
    const int n = suffix == QLatin1String("total") ? MonthCountNow() : suffix.toInt();
    if (n < 1)
        return {};
    TMonthValues stock, need;
    // Month 1 goes to index 0. The values come from the buffer of the given row, so the grid's
    // current row is not moved, and an empty month stays without a value and does not become 0.
    for (int m = 1; m <= kMaxMonths; ++m) {
        stock[size_t(m - 1)] = Opt(uteBesFbF.BufferValue(row, uteBesFbF.FieldByName(QStringLiteral("vitillg%1").arg(m))));
        need[size_t(m - 1)] = Opt(uteBesFbF.BufferValue(row, uteBesFbF.FieldByName(QStringLiteral("vigivasum%1").arg(m))));
    }
    const auto until = StockLastsUntil(BudgetFrom(), stock, need, n);
    return until ? QStringLiteral("Räcker t o m ") + ShortDate(*until) : QString();
}

// Decides how one cell of either result grid is drawn, from the buffered row. Being greyed comes
// first and ends the matter, so a greyed feedstuff has no blue or red figures.
TCellLook TFodBdgFormCore::ResultCellLook(const TDataSet &ds, int row, const QString &name) const
{
    TCellLook look;
    const QString fod = ds.BufferValue(row, ds.FieldByName(QStringLiteral("IDFODNR"))).toString();
    const bool percent = IsPercentColumn(name);
    if (FeedGreyed(fod)) {
        look.text = TCellText::Grey;
        look.windowBackground = percent;
        return look;
    }
    if (percent) {
        look.windowBackground = true;
        // Blue marks a percentage that somebody entered, as against one filled in from NorFor. For
        // pcts in the result grid the entered value is looked up in the row for all animals, where
        // the edit belongs, and not in the row drawn.
        const bool set = (&ds == &uteBesFbF && name.compare(QLatin1String("pcts"), Qt::CaseInsensitive) == 0)
                           ? kindZero_.value(fod).first.has_value()
                           : !ds.BufferValue(row, ds.FieldByName(name)).isNull();
        if (set)
            look.text = TCellText::Blue;
    }
    if (name.startsWith(QLatin1String("vitillg"))) {
        const QVariant v = ds.BufferValue(row, ds.FieldByName(name));
        // A shortage is red: -120 is red, while 0 and an empty cell are blue.
        look.text = !v.isNull() && v.toDouble() < 0 ? TCellText::Red : TCellText::Blue;
    }
    return look;
}

// ---- inventory ------------------------------------------------------------------------------

void TFodBdgFormCore::convertInventory(const QString &changed)
{
    // Writing a converted amount sets off that field's OnChange, which leads back here. The flag
    // ends the round after one conversion, so the amounts cannot keep adjusting each other.
    if (converting_)
        return;
    platform::FlagGuard converting(converting_);
    applyConversion(changed);
}

// Works out the row's amounts after one of them has changed; changed names that field. It does not
// take converting_ itself, so the caller must already hold it.
void TFodBdgFormCore::applyConversion(const QString &changed)
{
    TUniTable &t = uteBesFodInv;
    const QString fod = t.FieldByName(QStringLiteral("IDFODNR")).AsString();
    const TInventoryAmounts in{Opt(t.FieldByName(QStringLiteral("PCTS")).Value()), Opt(t.FieldByName(QStringLiteral("VIFOD")).Value()),
                               Opt(t.FieldByName(QStringLiteral("VIFODKGTS")).Value())};
    const TInventoryAmounts out = ConvertInventory(in, changed, NorForDryMatter(fod).has_value());
    // Only an amount that came out different is written, which spares the other field a needless
    // validation. PCTS is read here but not written.
    if (out.vifod != in.vifod)
        t.FieldByName(QStringLiteral("VIFOD")).SetValue(Var(out.vifod));
    if (out.vifodkgts != in.vifodkgts)
        t.FieldByName(QStringLiteral("VIFODKGTS")).SetValue(Var(out.vifodkgts));
}

void TFodBdgFormCore::hookInventory()
{
    TUniTable &t = uteBesFodInv;
    // Shows a row when its feedstuff is among the tab's results and its date lies in the budget's
    // period, both ends included; with FilterInventory only the current feedstuff is left. It
    // reads the sets that ApplyInventoryFilter fills, so that must have run first.
    t.OnFilterRecord = [this](DataSet &ds, bool &accept) {
        const QString fod = ds.FieldByName(QStringLiteral("IDFODNR")).AsString();
        const QDate d = ds.FieldByName(QStringLiteral("DAINV")).AsDate();
        accept = inventoryFeeds_.contains(fod) && d.isValid() && d >= BudgetFrom() && d <= BudgetTo()
              && (!FilterInventory || fod == inventoryCurrentFeed_);
    };
    t.OnCalcFields = [this](DataSet &ds) {
        const QString fod = ds.FieldByName(QStringLiteral("IDFODNR")).AsString();
        ds.FieldByName(QStringLiteral("FeedDesc")).SetValue(fod.isEmpty() ? QVariant() : QVariant(FeedDesc(fod)));
    };
    t.BeforeInsert = [this](DataSet &) {
        // While the grid is narrowed to one feedstuff no row can be added, and ActiveSource offers
        // no New in that state either. This holds for an archived budget too.
        if (FilterInventory || !IsEditable())
            throw platform::EAbort();
        // a row needs a feedstuff of the tab's results, and there may be none yet
        if (inventoryFeeds_.isEmpty())
            Refuse(NoFeedsText());
        repaint();
    };
    t.OnNewRecord = [](DataSet &ds) { ds.FieldByName(QStringLiteral("KDSKORD")).SetValue(false); };
    // the feedstuff chosen by its display name among the needed ones
    t.FieldByName(QStringLiteral("FeedDesc")).OnSetText = [this, &t](Field &, const QString &text) {
        // Compares with the full text from FeedDesc, short id and name together. A text that
        // matches none of the needed feedstuffs changes nothing.
        for (const QString &fod : std::as_const(inventoryFeeds_))
            if (FeedDesc(fod) == text)
                t.FieldByName(QStringLiteral("IDFODNR")).SetValue(fod);
    };
    // what a row holds is kept only once its feedstuff is chosen
    auto feedFirst = [this, &t] {
        if (t.FieldByName(QStringLiteral("IDFODNR")).IsNull())
            refuseBeforeChoice(TActiveGrid::Inventory);
    };
    t.FieldByName(QStringLiteral("DAINV")).OnValidate = [this, feedFirst](Field &f) {
        feedFirst();
        // An empty date passes, and an end that the budget has not set gives no limit. A date
        // equal to either end is accepted.
        const QDate v = f.AsDate();
        // named as its column reads ("Inventeringsdatum")
        if (v.isValid() && BudgetFrom().isValid() && v < BudgetFrom())
            Refuse(f.DisplayLabel() + QStringLiteral(" ska vara senare eller lika med '") + ShortDate(BudgetFrom()) + QStringLiteral("'"));
        if (v.isValid() && BudgetTo().isValid() && v > BudgetTo())
            Refuse(f.DisplayLabel() + QStringLiteral(" ska vara tidigare eller lika med '") + ShortDate(BudgetTo()) + QStringLiteral("'"));
    };
    t.FieldByName(QStringLiteral("IDFODNR")).OnChange = [this, &t](Field &f) {
        if (converting_)
            return;
        // Held while PCTS is set below: that field's own handler then returns at once, and the
        // conversion is done a single time by the direct call.
        platform::FlagGuard converting(converting_);
        if (const auto dm = NorForDryMatter(f.AsString())) {
            t.FieldByName(QStringLiteral("PCTS")).SetValue(*dm);
            // the one step a rule's change takes further: the stock in kg dry
            // matter follows the new dry matter, as when "TS %" is typed
            applyConversion(QStringLiteral("PCTS"));
        }
    };
    // Each handler keeps its own copy of the name, since the loop's variable is gone by the time a
    // field changes.
    for (const QString &name : {QStringLiteral("PCTS"), QStringLiteral("VIFOD"), QStringLiteral("VIFODKGTS")})
        t.FieldByName(name).OnChange = [this, name](Field &) { convertInventory(name); };
    t.FieldByName(QStringLiteral("PCTS")).OnValidate = [feedFirst](Field &f) {
        feedFirst();
        CheckRange(f, 0, 100);
    };
    t.FieldByName(QStringLiteral("VIFOD")).OnValidate = [feedFirst](Field &f) {
        feedFirst();
        CheckRange(f, 0, 99999999);
    };
    t.FieldByName(QStringLiteral("VIFODKGTS")).OnValidate = [feedFirst, &t](Field &f) {
        feedFirst();
        // The upper limit is worked out from the row's dry matter at the moment of the check, so
        // it moves when PCTS does.
        CheckRange(f, 0, InventoryDmLimit(t.FieldByName(QStringLiteral("PCTS")).AsFloat()));
    };
    t.FieldByName(QStringLiteral("PCTS")).SetDisplayFormat(QStringLiteral("#0.0"));
    t.FieldByName(QStringLiteral("VIFODKGTS")).SetDisplayFormat(QStringLiteral("#0"));
    t.FieldByName(QStringLiteral("VIFOD")).SetDisplayFormat(QStringLiteral("#0"));
    // a second inventory of a feedstuff on one day
    t.BeforePost = [this](DataSet &ds) {
        const QString fod = ds.FieldByName(QStringLiteral("IDFODNR")).AsString();
        const QDate day = ds.FieldByName(QStringLiteral("DAINV")).AsDate();
        // An edit that leaves feedstuff and day as they were must skip the search, since it would
        // find the row itself and refuse a mere change of amount.
        const bool keyChanged = ds.State() == DataSetState::Insert
                             || ds.FieldByName(QStringLiteral("IDFODNR")).OldValue().toString() != fod
                             || ds.FieldByName(QStringLiteral("DAINV")).OldValue().toDate() != day;
        // date() drops a time of day from the stored value, so two inventories on the same day
        // collide whatever their times.
        if (keyChanged && !fod.isEmpty() && day.isValid()
            && herd_.scalar(QStringLiteral("SELECT 1 FROM rv_besfodinv WHERE IDFODNR = ? AND date(DAINV) = ?"),
                            {fod, day.toString(Qt::ISODate)}).isValid()) {
            ShowMessageDlg(QStringLiteral("Felaktigt datum!"), mtError, mbOKOnly);
            throw platform::EAbort();
        }
    };
    t.BeforeDelete = [this](DataSet &ds) {
        if (!ConfirmDelete(FeedDesc(ds.FieldByName(QStringLiteral("IDFODNR")).AsString())))
            throw platform::EAbort();
    };
    auto saved = [this](DataSet &) {
        if (OnInventorySaved)
            OnInventorySaved();
    };
    t.AfterPost = saved;
    t.AfterDelete = saved;
}

// Works out which feedstuffs the inventory may show and which one is current, then filters the
// rows again. The need overview takes the feedstuffs of all kinds in the budget, the other tabs
// those of their own kind.
void TFodBdgFormCore::ApplyInventoryFilter()
{
    inventoryFeeds_.clear();
    const int idfb = CurrentBudget();
    QSqlQuery q = tab_ == TResultTab::NeedOverview
        ? herd_.query(QStringLiteral("SELECT DISTINCT IDFODNR FROM rv_besfbf WHERE IDFB = ?"), {idfb})
        : herd_.query(QStringLiteral("SELECT IDFODNR FROM rv_besfbf WHERE IDFB = ? AND KDDJTYP = ?"),
                      {idfb, int(ResultAnimalKind(tab_))});
    while (q.next())
        inventoryFeeds_.insert(q.value(0).toString());
    const TDataSet &visible = tab_ == TResultTab::NeedOverview ? static_cast<const TDataSet &>(uqyBehov)
                                                               : static_cast<const TDataSet &>(uteBesFbF);
    // Taken from the grid that the tab shows, so that grid must already be loaded. With no rows it
    // is empty.
    inventoryCurrentFeed_ = visible.Active() && !visible.IsEmpty() ? visible.FieldByName(QStringLiteral("IDFODNR")).AsString()
                                                                  : QString();
    // A row being edited or added is not disturbed: the sets above are renewed, but the grid keeps
    // its rows until a later call finds it in browse mode.
    if (uteBesFodInv.State() == DataSetState::Browse) {
        uteBesFodInv.SetFiltered(true);
        uteBesFodInv.RefilterRecords();
    }
}

void TFodBdgFormCore::RefreshInventory()
{
    // The sets are renewed before the rows are read again, because the filter handler consults
    // them for each row.
    ApplyInventoryFilter();
    if (uteBesFodInv.State() == DataSetState::Browse)
        RefreshDataSet(uteBesFodInv, true);
}

QStringList TFodBdgFormCore::InventoryFeeds() const
{
    // The set has no order of its own, so the list is sorted to read the same each time.
    QStringList feeds(inventoryFeeds_.begin(), inventoryFeeds_.end());
    feeds.sort();
    return feeds;
}

bool TFodBdgFormCore::InventoryRowGreyed(int row) const
{
    return FeedGreyed(uteBesFodInv.BufferValue(row, uteBesFodInv.FieldByName(QStringLiteral("IDFODNR"))).toString());
}

// ---- feedstuffs --------------------------------------------------------------------------------

QString TFodBdgFormCore::FeedDesc(const QString &idfodnr) const
{
    // This text is also what a feedstuff is recognised by when one is picked in the inventory, so
    // a change of format applies to both. An id missing from the cache gives the short id and a
    // blank.
    const auto it = feedInfo_.find(idfodnr);
    return ShortFeedStuffId(idfodnr) + QLatin1Char(' ') + (it == feedInfo_.end() ? QString() : it->name);
}

std::optional<double> TFodBdgFormCore::NorForDryMatter(const QString &idfodnr) const
{
    // No value covers two cases, a feedstuff that is not in the cache and one that has no usable
    // dry matter.
    const auto it = feedInfo_.find(idfodnr);
    return it == feedInfo_.end() ? std::nullopt : it->dmPct;
}

// ---- the current budget --------------------------------------------------------------------------

int TFodBdgFormCore::CurrentBudget() const
{
    // 0 stands for no budget, and callers test the id as true or false. The accessors below rely
    // on it and return an empty value before they touch the row.
    return uteBesFb.Active() && !uteBesFb.IsEmpty() ? uteBesFb.FieldByName(QStringLiteral("IDFB")).AsInteger() : 0;
}

QDate TFodBdgFormCore::BudgetFrom() const
{
    return CurrentBudget() ? uteBesFb.FieldByName(QStringLiteral("DAFOM")).AsDate() : QDate();
}

QDate TFodBdgFormCore::BudgetTo() const
{
    return CurrentBudget() ? uteBesFb.FieldByName(QStringLiteral("DATOM")).AsDate() : QDate();
}

QString TFodBdgFormCore::BudgetName() const
{
    return CurrentBudget() ? uteBesFb.FieldByName(QStringLiteral("BENAMN")).AsString() : QString();
}

QDateTime TFodBdgFormCore::Calculated() const
{
    return CurrentBudget() ? uteBesFb.FieldByName(QStringLiteral("DTBER")).AsDateTime() : QDateTime();
}

// An archived budget can be looked at but not changed; the header, the plan lines and the
// inventory all ask here first.
bool TFodBdgFormCore::IsEditable() const
{
    return uteBesFb.Active() && !uteBesFb.IsEmpty() && !uteBesFb.FieldByName(QStringLiteral("KDARKIV")).AsBoolean();
}

// Asks about a row in the list's buffer, which need not be the current one, and a negative row
// counts as not archived.
bool TFodBdgFormCore::ArchivedAt(int row) const
{
    return row >= 0 && uteBesFb.BufferValue(row, uteBesFb.FieldByName(QStringLiteral("KDARKIV"))).toBool();
}

// ---- header ----------------------------------------------------------------------------------------

THeaderEdit TFodBdgFormCore::SetBudgetName(const QString &name)
{
    // Reports its outcome as a value and does not throw for a refused name. Refused means the user
    // has already seen the message, while NotEditable comes without one.
    const int idfb = CurrentBudget();
    if (!idfb || !IsEditable())
        return THeaderEdit::NotEditable;
    const QString message = CheckBudgetName(herd_, idfb, name);
    if (!message.isEmpty()) {
        ShowMessageDlg(message, mtError, mbOKOnly);
        return THeaderEdit::Refused;
    }
    storeHeaderField(QStringLiteral("BENAMN"), name);
    return THeaderEdit::Stored;
}

// Takes the text as typed, checks the date against the other end of the period and stores it.
// Scrolling is held only around the write, so saving the row does not pass for a change of budget.
THeaderEdit TFodBdgFormCore::SetBudgetDate(TPeriodEnd end, const QString &text)
{
    const int idfb = CurrentBudget();
    if (!idfb || !IsEditable())
        return THeaderEdit::NotEditable;
    const bool from = end == TPeriodEnd::From;
    // A blank text leaves this invalid, which stands for clearing the date. It still goes through
    // the check, and is stored as NULL if that lets it pass.
    QDate v;
    try {
        if (!text.trimmed().isEmpty())
            v = TextToDate(text.trimmed());
    } catch (const platform::EConvertError &e) {
        // a text that is no date is refused as a check refuses a date
        ShowMessageDlg(TranslateDbErrorText(e.message()), mtError, mbOKOnly);
        return THeaderEdit::Refused;
    }
    const QString message = from ? CheckBudgetFrom(herd_, idfb, v, BudgetTo()) : CheckBudgetTo(herd_, idfb, v, BudgetFrom());
    if (!message.isEmpty()) {
        ShowMessageDlg(message, mtError, mbOKOnly);
        return THeaderEdit::Refused;
    }
    platform::FlagGuard scrolling(Scrolling);
    storeHeaderField(from ? QStringLiteral("DAFOM") : QStringLiteral("DATOM"), v.isValid() ? QVariant(v) : QVariant());
    return THeaderEdit::Stored;
}

// Writes one field of the budget row and saves at once, so the row is never left open between two
// header edits.
void TFodBdgFormCore::storeHeaderField(const QString &field, const QVariant &value)
{
    uteBesFb.Edit();
    try {
        uteBesFb.FieldByName(field).SetValue(value);
        uteBesFb.Post();
    } catch (...) {
        // the row stays as stored: the text is the edit's until it is written or dropped
        if (uteBesFb.State() != DataSetState::Browse)
            uteBesFb.Cancel();
        throw;
    }
}

bool TFodBdgFormCore::ArchiveBudget()
{
    if (!CurrentBudget())
        return false;
    if (ShowMessageDlg(QStringLiteral("Arkivera foderbudget '") + BudgetName() + QStringLiteral("'?"), mtConfirmation, mbOKCancel)
        != mrOk)
        return false;
    uteBesFb.Edit();
    uteBesFb.FieldByName(QStringLiteral("KDARKIV")).SetValue(true);
    uteBesFb.Post();
    // Same setting as before; the call is for its side effect of filtering again, so the budget
    // just archived leaves the list when archived ones are hidden.
    SetShowArchived(showArchived_);
    return true;
}

// Changes the filter and tries to stay on the same budget. Because Scrolling is held,
// OnBudgetScrolled stays silent here even if another budget becomes current.
void TFodBdgFormCore::SetShowArchived(bool show)
{
    showArchived_ = show;
    // Read before the filter is touched, since filtering can move to another row. If the budget is
    // now hidden the search finds nothing, and the list stays where the filter left it.
    const QVariant key = CurrentBudget() ? QVariant(CurrentBudget()) : QVariant();
    platform::FlagGuard scrolling(Scrolling);
    uteBesFb.SetFilter(show ? QString() : QStringLiteral("KDARKIV <> True"));
    uteBesFb.SetFiltered(!show);
    if (key.isValid())
        uteBesFb.Locate(QStringLiteral("IDFB"), key);
}

// Adds the budget without a period, then goes to it, since the list is sorted by id descending and
// not by the order of entry. Scrolling is not held, so the window hears of the move.
void TFodBdgFormCore::AddBudget(const QString &name)
{
    const int idfb = NextBudgetId(herd_);
    uteBesFb.Append();
    uteBesFb.FieldByName(QStringLiteral("IDFB")).SetValue(idfb);
    uteBesFb.FieldByName(QStringLiteral("BENAMN")).SetValue(name);
    uteBesFb.FieldByName(QStringLiteral("KDARKIV")).SetValue(false);
    uteBesFb.Post();
    uteBesFb.Locate(QStringLiteral("IDFB"), idfb);
}

bool TFodBdgFormCore::DeleteBudget()
{
    if (!CurrentBudget() || !ConfirmDelete(BudgetName()))
        return false;
    uteBesFb.Delete();
    // The plan tables are read again because the budget they belonged to is gone and the list now
    // stands on another one, or on none.
    RefreshDataSet(uteBesFbPlanQlmst, false);
    RefreshDataSet(uteBesFbPlanUdFst, false);
    return true;
}

// ---- grids -------------------------------------------------------------------------------------------

TUniTable *TFodBdgFormCore::TableOf(TActiveGrid grid)
{
    // There is no default branch, so a compiler can warn when a grid is added to the enumeration
    // but not here. No grid gives a null pointer, which callers must test.
    switch (grid) {
    case TActiveGrid::PlanQlmst: return &uteBesFbPlanQlmst;
    case TActiveGrid::PlanUdFst: return &uteBesFbPlanUdFst;
    case TActiveGrid::Inventory: return &uteBesFodInv;
    case TActiveGrid::None: break;
    }
    return nullptr;
}

void TFodBdgFormCore::CommitGrid(TActiveGrid grid)
{
    TUniTable *t = TableOf(grid);
    if (!t || !t->Active())
        return;
    const QString key = grid == TActiveGrid::PlanQlmst ? QStringLiteral("IDQLMST")
                      : grid == TActiveGrid::PlanUdFst ? QStringLiteral("IDUDFST") : QStringLiteral("IDFODNR");
    // A new row without a ration or feedstuff is dropped quietly. Posting it would fail, and the
    // user who only passed through the grid would get an error.
    if (t->State() == DataSetState::Insert && t->FieldByName(key).IsNull()) {
        t->Cancel();
        return;
    }
    // Posting runs the table's checks and can throw, in which case the row stays open.
    if (t->State() == DataSetState::Edit || t->State() == DataSetState::Insert)
        t->Post();
}

// The feed list follows the plan grid that is entered. Entering the inventory keeps the list as it
// is, so its rows can still be greyed by the ration last looked at.
void TFodBdgFormCore::EnterGrid(TActiveGrid grid)
{
    activeGrid_ = grid;
    if (grid == TActiveGrid::PlanQlmst || grid == TActiveGrid::PlanUdFst)
        LoadFeedList(grid == TActiveGrid::PlanQlmst);
}

void TFodBdgFormCore::LeaveGrid()
{
    const TActiveGrid was = activeGrid_;
    // Cleared before the commit, so the grid counts as left even when saving its row is refused
    // with an exception.
    activeGrid_ = TActiveGrid::None;
    CommitGrid(was);
    // Leaving the inventory does not touch the feed list, which belongs to the plan grids. While
    // the window closes, no repaint is wanted.
    if (!Closing && was != TActiveGrid::Inventory)
        ReleaseFeedLists();
}

// Pairs the data set that the New and Delete commands act on with the commands it allows. With no
// grid active they apply to the budget list.
std::pair<TDataSource *, std::uint8_t> TFodBdgFormCore::ActiveSource()
{
    const std::uint8_t newAndDelete = shell::src::New | shell::src::Delete;
    switch (activeGrid_) {
    case TActiveGrid::PlanQlmst: return {&dsrBesFbPlanQlmst, newAndDelete};
    case TActiveGrid::PlanUdFst: return {&dsrBesFbPlanUdFst, newAndDelete};
    case TActiveGrid::Inventory: return {&dsrBesFodInv, FilterInventory ? shell::src::Delete : newAndDelete};
    case TActiveGrid::None: break;
    }
    return {&dsrBesFb, newAndDelete};
}

// Does nothing when no grid is active; a budget is added through AddBudget.
void TFodBdgFormCore::AppendLine()
{
    if (!IsEditable())
        return;
    if (TUniTable *t = TableOf(activeGrid_))
        t->Append();
}

void TFodBdgFormCore::DeleteLine()
{
    if (!IsEditable())
        return;
    // Deleting still asks for confirmation in the table's BeforeDelete, which breaks off with an
    // exception if the user declines.
    if (TUniTable *t = TableOf(activeGrid_); t && !t->IsEmpty())
        t->Delete();
}

// ---- calculation -------------------------------------------------------------------------------------

bool TFodBdgFormCore::CalculateBudget(bool supplyOnly, const std::function<void()> &starting)
{
    calc_->OnRunStarting = starting;   // every run sets its own
    const int idfb = CurrentBudget();
    // With no budget, or when the run reports failure, nothing is reloaded and the grids keep what
    // they showed.
    if (!idfb || !calc_->CalculateBudget(idfb, supplyOnly))
        return false;
    platform::FlagGuard scrolling(Scrolling);
    RefreshResults();
    // The budget table is read again as well, since that is where Calculated gets its time from.
    RefreshDataSet(uteBesFb, true);
    return true;
}

// The results are loaded first: the inventory's current feedstuff is read from the result grid,
// and the old budget's row would give the wrong one.
void TFodBdgFormCore::BudgetScrolled()
{
    platform::FlagGuard scrolling(Scrolling);
    RefreshResults();
    RefreshInventory();
}

// ---- timeline and information lines --------------------------------------------------------------------

std::vector<TTimelineSegment> TFodBdgFormCore::Segments(TAnimalKind bar)
{
    return TimelineSegments(herd_, CurrentBudget(), BudgetFrom(), BudgetTo(), bar);
}

std::vector<TInfoLine> TFodBdgFormCore::Info() { return InfoLines(herd_, CurrentBudget()); }

// Picks what a click on the line does. The order decides: an archived ration offers nothing even
// when it is also uncalculated, and an uncalculated one is opened before its settings come into
// question.
TInfoAction TFodBdgFormCore::InfoLineAction(const TInfoLine &line)
{
    if (line.archived)
        return TInfoAction::None;
    if (line.notCalculated)
        return line.idudfst > 0 ? TInfoAction::OpenYoungStock : TInfoAction::OpenTypeRation;
    // Asks the type ration itself where it is to be edited: KDFKIKO set leads to the ration,
    // otherwise to the settings.
    bool fkiko = false;
    QueryBoolean(&herd_, QStringLiteral("SELECT KDFKIKO FROM rv_bestyp WHERE IDQLMST = ?"), fkiko, {line.idqlmst});
    return fkiko ? TInfoAction::EditInTypeRation : TInfoAction::EditSettings;
}

// ---- layout -------------------------------------------------------------------------------------------------

std::optional<TBudgetLayout> TFodBdgFormCore::StoredLayout()
{
    // The values below are read by position, so the order of the columns here must match their
    // indexes.
    QSqlQuery q = herd_.query(QStringLiteral("SELECT FBGSPLITV, FBGSPLITVB, FBGSPLITH, FBGSELECT, FBGARCHIVED, FBGINGFOD, "
                                             "FBGFILTINV FROM rv_besvar LIMIT 1"));
    // No row means that nothing has been stored, which is reported as such and not as a layout
    // full of zeros.
    if (!q.next())
        return std::nullopt;
    TBudgetLayout layout;
    layout.topHeight = q.value(0).toInt();
    layout.bottomHeight = q.value(1).toInt();
    // A width of 0 or less, or NULL, is returned as 0 and not raised to the minimum. Any positive
    // width is brought within the limits, so 1 becomes kMinListWidth.
    layout.listWidth = q.value(2).toInt() > 0 ? std::clamp(q.value(2).toInt(), kMinListWidth, kMaxListWidth) : 0;
    // NULL counts as visible here, while the flags below read NULL as off.
    layout.listVisible = q.value(3).isNull() || q.value(3).toBool();
    layout.showArchived = q.value(4).toBool();
    layout.showIncludedFeeds = q.value(5).toBool();
    layout.filterInventory = q.value(6).toBool();
    return layout;
}

// Only updates, so nothing is stored if rv_besvar has no row. The values follow the order of the
// SET list, and the width is written as given; the limits are applied when it is read.
void TFodBdgFormCore::StoreLayout(const TBudgetLayout &l)
{
    herd_.exec(QStringLiteral("UPDATE rv_besvar SET FBGSPLITV = ?, FBGSPLITVB = ?, FBGSPLITH = ?, FBGSELECT = ?, FBGARCHIVED = ?, "
                              "FBGINGFOD = ?, FBGFILTINV = ?"),
               {l.topHeight, l.bottomHeight, l.listWidth, l.listVisible, l.showArchived, l.showIncludedFeeds, l.filterInventory});
}

} // namespace fodbdg
