/*
 * Opens and limits the type rations' data sets, checks the header, and keeps a ration's columns
 * consistent whenever its days, yield levels, breed or milk unit change. Edits sit first in the
 * data sets; the chaining and weight code posts them, reads the rows back by SQL, computes on
 * maps, writes by SQL and leaves the data sets to be refreshed. Any step that reads with
 * ColumnRows therefore needs pending edits posted first. Create must run before Activate, which
 * starts the undo transaction. The flags chaining_, gridBusy_ and breedBusy_ keep the change
 * handlers from re-entering one another.
 */
#include "Qlmst/QlmstEditCore.h"

#include "CommonSql/ExtUtils.h"
#include "Qlmst/QlmstPropagate.h"
#include "Qlmst/RationNumbers.h"
#include "app/Globals.h"
#include "app/KtoBer.h"
#include "app/MessageDlg.h"
#include "app/Trace.h"
#include "app/shell/ShellSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FlagGuard.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace qlmst {

namespace {


// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int roundEven(double v) { return int(std::nearbyint(v)); }

void info(const QString &text) { ShowMessageDlg(text, mtInformation, mbOKOnly); }

} // namespace

TRationKind QlmstRationKind()
{
    TRationKind kind;
    kind.HeaderTable = u"rv_bestyp"_s;
    kind.RowTable = u"rv_bestypk"_s;
    kind.Key = u"IDQLMST"_s;
    kind.RowKey = u"IDQLMSTK"_s;
    kind.RationTables = {u"rv_bestyp"_s, u"rv_bestypk"_s, u"rv_besqlm"_s, u"rv_besqlmk"_s, u"rv_besqnfsm"_s};
    kind.RationWord = u"quelmirastat"_s;
    kind.UniqueNameText = u"Quelmirastaten måste ha ett unikt namn!"_s;
    return kind;
}

TQlmstEditCore::TQlmstEditCore(TSqlConnection *herd, TSqlConnection *common, int planPeriod)
    : TRationEditorCore(QlmstRationKind(), herd, common, planPeriod)
{
    // BesTyp, BesTypK and ColumnSnapshot are references to the base class's List, Rows and
    // RowSnapshot, so these lines name the base's own sets; only BesDjGrp belongs to this class.
    BesTyp.Name = u"uteBesTyp"_s;
    BesTypK.Name = u"uteBesTypK"_s;
    BesDjGrp.Name = u"uteBesDjGrp"_s;
    ColumnSnapshot.Name = u"ColumnSnapshot"_s;
}

TQlmstEditCore::~TQlmstEditCore() = default;

// ---- the dialog's life ---------------------------------------------------------

void TQlmstEditCore::Create(const TAnimalLimits &limits)
{
    // ValidateHeader returns at once while this is set, so opening, positioning and filtering the
    // list below cannot raise complaints about a half-loaded ration.
    SuppressChecks = true;
    openDataSets();
    applyFieldLimits();
    // The general bounds are set first because these may replace them; without a limits function
    // the general ones stay.
    if (limits)
        ApplyNorForLimits(limits);
    // Taken before SetShowArchived(false) filters the list, since the propagation on OK compares
    // against these copies, which are to hold the archived rations too.
    takeSnapshots();
    followList();
    SetShowArchived(false);
}

void TQlmstEditCore::openDataSets()
{
    const QSqlDatabase herdDb = herd_->database();
    BesDjGrp.SetConnection(herdDb);
    BesDjGrp.SetTableName(u"rv_besdjgrp"_s);
    BesDjGrp.SetIndexFieldNames(u"BENAMN CIS"_s);   // the group list shows the names in order
    BesDjGrp.Open();
    // The group set is already open here, so CreateHerdGroup refreshes it and the new group 0
    // shows up in the list.
    if (BesDjGrp.IsEmpty())
        CreateHerdGroup();

    openLookups(u"BERASK CIS"_s);
    prepareRationTables();
    BesTypK.Open();
    BesTyp.Open();
}

void TQlmstEditCore::applyFieldLimits()
{
    // FindField may come back empty, so a field missing from the table is passed over here,
    // whereas the FieldByName calls further down count on their field being there.
    auto limit = [](TDataSet &ds, const QString &field, double lo, double hi) {
        if (TField *f = ds.FindField(field)) {
            f->SetMinValue(lo);
            f->SetMaxValue(hi);
        }
    };
    for (const QString &f : {u"ANTDFKLVKO"_s, u"ANTDFKLVFK"_s, u"ANTDEKLVKO"_s, u"ANTDEKLVFK"_s, u"VITAVKKO"_s,
                             u"VITAVKFK"_s})
        limit(BesTyp, f, 0, 99);
    limit(BesTyp, u"VILVIKTFK"_s, 0, 1999);
    limit(BesTyp, u"PCFK"_s, 0, 100);
    limit(BesTyp, u"PCAVKFK"_s, 50, 150);
    limit(BesTypK, u"ANDRDAG"_s, 0, 300);
    limit(BesTypK, u"ANDJUR"_s, 0, 9999);
    limit(BesTypK, u"VILEVVIKT"_s, 0, 1999);
    limit(BesTypK, u"KDHULLAND"_s, -0.05, 0.05);
    limit(BesTypK, u"PCFETT"_s, 0, 9.9);
    limit(BesTypK, u"PCPROT"_s, 0, 9.9);
    for (int n = 1; n <= kLevels; ++n) {
        limit(BesTypK, Lvl("VIAVK", n), 0, 99);
        // The tag carries the level number, so a handler given just the field can tell which of
        // the levels it is.
        BesTypK.FieldByName(Lvl("VIAVK", n)).Tag = n;
    }
    BesTyp.FieldByName(u"VILVIKTFK"_s).SetDisplayLabel(u"Vikt, kg"_s);
    BesTyp.FieldByName(u"PCAVKFK"_s).SetDisplayLabel(u"Avk %"_s);
    BesTyp.FieldByName(u"PCFK"_s).SetDisplayLabel(u"Andel %"_s);
    BesTyp.FieldByName(u"BENAMN"_s).SetDisplayLabel(u"Namn"_s);
    // the fields of the dry-cow and adaptation boxes stand under a column's
    // caption beside a row's, so no one label names them: the caption with its row
    const QList<QPair<QString, QString>> boxed = {
        {u"VILVIKTSKO"_s, u"Vikt, kg (sinkor, äldre kor)"_s},
        {u"VILVIKTSFK"_s, u"Vikt, kg (sinkor, 1:a kalvare)"_s},
        {u"ANTDFKLVKO"_s, u"Start, dagar före kalvning (äldre kor)"_s},
        {u"ANTDFKLVFK"_s, u"Start, dagar före kalvning (1:a kalvare)"_s},
        {u"ANTDEKLVKO"_s, u"Slutgiva, dagar efter kalvning (äldre kor)"_s},
        {u"ANTDEKLVFK"_s, u"Slutgiva, dagar efter kalvning (1:a kalvare)"_s},
        {u"VITAVKKO"_s, u"Slutgiva, avkastningsnivå (äldre kor)"_s},
        {u"VITAVKFK"_s, u"Slutgiva, avkastningsnivå (1:a kalvare)"_s}};
    for (const auto &[field, label] : boxed)
        BesTyp.FieldByName(field).SetDisplayLabel(label);
    for (const QString &f : {u"ANDAGEKLVF"_s, u"ANDAGEKLVT"_s, u"ANDAGEKLV"_s}) {
        TField &field = BesTypK.FieldByName(f);
        field.SetDisplayLabel(u"Dagar efter kalvning"_s);
        field.OnValidate = [this](TField &fld) { validateDay(fld); };
    }
    BesTypK.FieldByName(u"KDHULLAND"_s).SetDisplayFormat(u"#0.000"_s);
    BesTypK.FieldByName(u"PCFETT"_s).SetDisplayFormat(u"#0.0"_s);
    BesTypK.FieldByName(u"PCPROT"_s).SetDisplayFormat(u"#0.0"_s);
    checkUniqueNames();
    // Shows the category's name while the field itself keeps its number, which the rules compare
    // against.
    BesTypK.FieldByName(u"IDFSTTYP"_s).OnGetText = [](TField &f, QString &text, bool) {
        text = CategoryName(f.AsInteger());
    };
}

// Narrows or widens the field bounds to what the limits function reports. A quantity for which it
// returns false keeps the bounds from applyFieldLimits. For DIM only the upper value is used: the
// first day is fixed at 1.
void TQlmstEditCore::ApplyNorForLimits(const TAnimalLimits &limits)
{
    double lo = 0, hi = 0;
    if (limits(u"DIM"_s, lo, hi)) {
        DaysMin = 1;
        DaysMax = roundEven(hi);
    }
    auto set = [](TDataSet &ds, const QString &field, double mn, double mx) {
        TField &f = ds.FieldByName(field);
        f.SetMinValue(mn);
        f.SetMaxValue(mx);
    };
    if (limits(u"Milk"_s, lo, hi)) {
        set(BesTyp, u"VITAVKKO"_s, roundEven(lo), roundEven(hi));
        set(BesTyp, u"VITAVKFK"_s, roundEven(lo), roundEven(hi));
        for (int n = 1; n <= kLevels; ++n)
            set(BesTypK, Lvl("VIAVK", n), roundEven(lo), roundEven(hi));
    }
    // Protein and fat limits arrive at ten times the scale of the fields: 30 to 45 becomes 3.0 to
    // 4.5. They are not rounded, as the fields show one decimal.
    if (limits(u"p_milk"_s, lo, hi))
        set(BesTypK, u"PCPROT"_s, lo / 10, hi / 10);
    if (limits(u"f_milk"_s, lo, hi))
        set(BesTypK, u"PCFETT"_s, lo / 10, hi / 10);
    if (limits(u"gest_day"_s, lo, hi))
        set(BesTypK, u"ANDRDAG"_s, roundEven(lo), roundEven(hi));
}

void TQlmstEditCore::CreateHerdGroup()
{
    // group 0 mirrors the herd's facts; written before the undo transaction
    if (Globals)
        Globals->UpdateHerdAnimalGroup();
    if (BesDjGrp.Active())
        BesDjGrp.Refresh();
}

void TQlmstEditCore::Activate()
{
    // A repeated activation must not start a second undo transaction or run the start action
    // again.
    if (Activated)
        return;
    startUndo();
    Activated = true;
    const int first = CurrentId();
    arriveAtStart();
    AfterArrive(CurrentId() != first);   // the arrows stay usable until the list moves
    UpdateState();
    // Runs last, because a new or delete action works on the ration the list has arrived at and
    // needs the undo transaction already open.
    runStartAction();
}

void TQlmstEditCore::acceptChanges()
{
    // Settling posts and chains the current ration, so its last edits are in the tables before the
    // propagation compares them with the snapshots. In read-only mode nothing is settled, but the
    // propagation still runs.
    if (!ReadOnly)
        settleBeforeClose();
    TQlmstPropagate(herd_, planPeriod_, HeaderSnapshot, ColumnSnapshot).PropagateChanges();
}

void TQlmstEditCore::writeUnnamedRation(int number)
{
    herd_->exec(u"INSERT INTO rv_bestyp (IDQLMST, KDFKIKO, IDDJGRP, ANTDFKLVKO, ANTDFKLVFK) VALUES (?, 0, 0, 21, 21)"_s,
                {number});
    // Columns left under this number would collide with the full set inserted below. In that set
    // only category 3 columns get a day, 200; the others start with it null.
    herd_->exec(u"DELETE FROM rv_bestypk WHERE IDQLMST = ?"_s, {number});
    for (int k = 1; k <= kColumns; ++k)
        herd_->exec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, IDFSTTYP, ANDAGEKLV) VALUES (?, ?, ?, ?)"_s,
                    {number, k, DefaultCategory(k), DefaultCategory(k) == 3 ? QVariant(200) : QVariant()});
}

// ---- leaving and arriving ---------------------------------------------------------

void TQlmstEditCore::settleCurrent()
{
    ValidateHeader();
    // The empty field name and column 0 ask for a chaining not tied to one edited cell. The milk
    // unit is saved only if the list has a ration and opened_ is set.
    ChainColumns({}, BesTyp.RecordCount() > 0 && opened_, 0);
}

void TQlmstEditCore::left()
{
    if (Hooks.FirstCalverFields)
        Hooks.FirstCalverFields();
}

void TQlmstEditCore::arriving()
{
    // The unit buttons are set from the ration just reached. ChainColumns later writes their state
    // back to KDAVKMJK, so without this step the previous ration's choice would be saved into this
    // one.
    if (Hooks.ShowMilkUnit && BesTyp.Active() && !BesTyp.IsEmpty())
        Hooks.ShowMilkUnit(BesTyp.FieldByName(u"KDAVKMJK"_s).AsBoolean());
}

void TQlmstEditCore::refreshColumns() { RefreshDataSet(BesTypK, true); }

// ---- header -------------------------------------------------------------------------

QVector<QVariantMap> TQlmstEditCore::ColumnRows(int ration) const
{
    // Reads the table, not the data set, so an edit not yet posted is missing from the result;
    // CurrentColumn does see it.
    return SelectRows(herd_, u"SELECT * FROM rv_bestypk WHERE IDQLMST = ? ORDER BY IDQLMSTK"_s, {ration});
}

QVariantMap TQlmstEditCore::CurrentColumn() const
{
    QVariantMap row;
    if (!BesTypK.Active() || BesTypK.IsEmpty())
        return row;
    // Keys are upper-cased to match the names the rules look up. An empty map means there is no
    // current column.
    for (TField *f : BesTypK.Fields())
        row.insert(f->FieldName().toUpper(), f->Value());
    return row;
}

void TQlmstEditCore::ValidateHeader()
{
    if (SuppressChecks || ReadOnly || CurrentArchived() || !BesTyp.Active() || BesTyp.IsEmpty())
        return;
    CheckFailed = false;
    const QVariantMap h = HeaderRow();
    auto fail = [this](const QString &message, const QString &field) { refuse(message, field); };
    if (IsBlank(h.value(u"BENAMN"_s).toString()))
        fail(u"Namn måste anges!"_s, u"BENAMN"_s);
    // A reference is demanded only when its list has something to choose from; with an empty list
    // the user could never satisfy the check.
    if (!BesDjGrp.IsEmpty() && IsNull(h, u"IDDJGRP"_s))
        fail(u"Grupp måste anges!"_s, u"IDDJGRP"_s);
    if (!BesFGrp.IsEmpty() && IsNull(h, u"IDFSTGRP"_s))
        fail(u"Foderstatsalternativ måste anges!"_s, u"IDFSTGRP"_s);
    if (!RasIns.IsEmpty() && IsNull(h, u"KDRAS"_s))
        fail(u"Ras måste anges!"_s, u"KDRAS"_s);
    // The three first-calver values matter only when first calvers are included in the ration, so
    // a blank one is accepted otherwise.
    if (Flag(h, u"KDFKIKO"_s)) {
        for (const QString &f : {u"VILVIKTFK"_s, u"PCAVKFK"_s, u"PCFK"_s})
            if (IsNull(h, f))
                fail(BesTyp.FieldByName(f).DisplayLabel() + u" måste anges!"_s, f);
    }
    BesTyp.CheckBrowseMode();
}

QVariant TQlmstEditCore::adultWeight() const
{
    const QVariant breed = BesTyp.Active() && !BesTyp.IsEmpty() ? BesTyp.FieldByName(u"KDRAS"_s).Value() : QVariant();
    if (breed.isNull() || !breed.isValid())
        return {};
    return herd_->scalar(u"SELECT VIFVUXVIKT FROM rv_besrasins WHERE KDRAS = ? AND KDKOEN = 2"_s, {breed});
}

// Sets every weight that follows from the breed's adult weight: one per column and the two dry-cow
// weights in the header. Values already in those fields are overwritten. If the breed or its adult
// weight is missing, the user is told and the weights stay as they are.
void TQlmstEditCore::ApplyBreedWeights()
{
    if (breedBusy_)
        return;
    platform::FlagGuard guard(breedBusy_);
    const QVariant breed = BesTyp.FieldByName(u"KDRAS"_s).Value();
    const QVector<QVariantMap> settings = SelectRows(
        herd_, u"SELECT VIFVUXVIKT FROM rv_besrasins WHERE KDRAS = ? AND KDKOEN = 2"_s, {breed});
    if (settings.isEmpty()) {
        info(u"Rasen saknas!"_s);
    } else if (IsNull(settings.first(), u"VIFVUXVIKT"_s)) {
        info(u"Förväntad vuxenvikt saknas!"_s);
    } else {
        const int adult = Int(settings.first(), u"VIFVUXVIKT"_s);
        const int ration = CurrentId();
        // Posts the open column first, as the loop reads and updates the table behind the data
        // set's back.
        BesTypK.CheckBrowseMode();
        for (const QVariantMap &c : ColumnRows(ration)) {
            const int cat = Int(c, u"IDFSTTYP"_s);
            QVariant weight;
            // A column gets a weight if it has a from-day or is category 3; otherwise its weight
            // is cleared. With an adult weight of 650, a category 1 column with ANDAGEKLVF blank
            // gets null, a category 3 column gets 650 even without a from-day, and category 2 gets
            // the converted live weight.
            if (!(IsNull(c, u"ANDAGEKLVF"_s) && cat != 3))
                weight = cat == 2 ? LiveWeightFromAdultWeight(adult) : adult;
            herd_->exec(u"UPDATE rv_bestypk SET VILEVVIKT = ? WHERE IDQLMST = ? AND IDQLMSTK = ?"_s,
                        {weight, ration, c.value(u"IDQLMSTK"_s)});
        }
        // After a breed change the header is normally in edit mode already; Edit is needed only
        // from Browse. The Post below then saves the breed along with the weights.
        if (BesTyp.State() == platform::ds::DataSetState::Browse)
            BesTyp.Edit();
        BesTyp.FieldByName(u"VILVIKTSKO"_s).SetValue(adult);
        BesTyp.FieldByName(u"VILVIKTSFK"_s).SetValue(LiveWeightFromAdultWeight(adult));
        BesTyp.Post();
    }
    refreshColumns();
}

int TQlmstEditCore::AdaptationStartMaximum() const
{
    // A gestation length of 280 days, for example, would allow a start at most 49 days before
    // calving.
    return GestationLength(BesTyp.FieldByName(u"KDRAS"_s).AsInteger()) - 231;
}

// ---- grid ----------------------------------------------------------------------------

QVariant TQlmstEditCore::storedDaysTo(int column, int category) const
{
    const QVector<QVariantMap> rows = SelectRows(
        herd_, u"SELECT ANDAGEKLVT, IDFSTTYP FROM rv_bestypk WHERE IDQLMST = ? AND IDQLMSTK = ?"_s,
        {CurrentId(), column});
    // A neighbour of another category sets no bound, so its day is withheld and counts as absent,
    // just like a column that does not exist.
    if (rows.isEmpty() || Int(rows.first(), u"IDFSTTYP"_s) != category)
        return {};
    return rows.first().value(u"ANDAGEKLVT"_s);
}

void TQlmstEditCore::validateDay(TField &field)
{
    // Called before the null test, so a pending grid redraw is dropped even when the day is being
    // cleared.
    if (Hooks.DayChecked)
        Hooks.DayChecked();
    if (field.IsNull())
        return;
    // The column's own values come from the data set, including unposted ones, while the
    // neighbours come from the table. The first column has no previous neighbour and the last no
    // next one; the range is then bounded without it.
    const QVariantMap column = CurrentColumn();
    const int k = Int(column, u"IDQLMSTK"_s);
    const int cat = Int(column, u"IDFSTTYP"_s);
    const QVariant prev = k > 1 ? storedDaysTo(k - 1, cat) : QVariant();
    const QVariant next = k < kColumns ? storedDaysTo(k + 1, cat) : QVariant();
    const TDayRange range = DayRange(field.FieldName(), column, prev, next, DaysMin, DaysMax);
    if (!range.Contains(field.AsInteger())) {
        info(DayRangeMessage(field.AsInteger(), range));
        platform::Abort();
    }
}

bool TQlmstEditCore::CellEditable(const QString &field) const
{
    // The qualifier is needed: inside the class the plain name finds this method, which hides the
    // free function of the same name.
    return qlmst::CellEditable(field, CurrentColumn(), BesTyp.FieldByName(u"KDFKIKO"_s).AsBoolean());
}

bool TQlmstEditCore::CellGrey(const QString &field) const
{
    return qlmst::CellGrey(field, CurrentColumn(), BesTyp.FieldByName(u"KDFKIKO"_s).AsBoolean());
}

// Recomputes the current ration's columns and writes back only what changed. The data set is not
// refreshed here, so a caller that goes on showing the grid must call refreshColumns afterwards.
void TQlmstEditCore::ChainColumns(const QString &editedField, bool saveUnit, int k)
{
    if (chaining_)
        return;
    platform::FlagGuard guard(chaining_);
    if (saveUnit && Hooks.MilkUnitChosen && BesTyp.Active() && !BesTyp.IsEmpty()) {
        if (BesTyp.State() == platform::ds::DataSetState::Browse)
            BesTyp.Edit();
        BesTyp.FieldByName(u"KDAVKMJK"_s).SetValue(Hooks.MilkUnitChosen());
        BesTyp.Post();
    }
    // The edited cell has to reach the table before ColumnRows reads it, or the chaining would
    // work on the old day.
    BesTypK.CheckBrowseMode();
    const int ration = CurrentId();
    if (ration <= 0)
        return;
    const QVariantMap header = HeaderRow();
    TChainContext context;
    context.FirstCalversIncluded = Flag(header, u"KDFKIKO"_s);
    context.DryWeightCows = header.value(u"VILVIKTSKO"_s);
    context.AdultWeight = adultWeight();
    context.DaysMax = DaysMax;
    context.EditedField = editedField;
    const QVector<QVariantMap> before = ColumnRows(ration);
    QVector<QVariantMap> after = before;
    qlmst::ChainColumns(after, context, k);
    // Rows before and after are paired by index, so the rules must keep the order and number of
    // columns. If only ANDAGEKLVF of column 3 changed, the statement sets that one field, with the
    // values new day, ration, 3. An unchanged column causes no write.
    for (int i = 0; i < after.size(); ++i) {
        QStringList sets;
        QVariantList values;
        for (auto it = after[i].cbegin(); it != after[i].cend(); ++it) {
            if (!ValuesDiffer(it.value(), before[i].value(it.key())))
                continue;
            sets << it.key() + u" = ?"_s;
            values << it.value();
        }
        if (sets.isEmpty())
            continue;
        values << ration << after[i].value(u"IDQLMSTK"_s);
        herd_->exec(u"UPDATE rv_bestypk SET "_s + sets.join(u", "_s) + u" WHERE IDQLMST = ? AND IDQLMSTK = ?"_s, values);
    }
}

// A changed day posts the row and chains from its column; an emptied yield level closes the gap
// and leaves the row in edit mode. Changes made by the chaining or by this method itself are
// ignored through the two flags.
void TQlmstEditCore::GridFieldChanged(const QString &fieldName)
{
    if (chaining_ || gridBusy_)
        return;
    const QString field = fieldName.toUpper();
    if (field == u"ANDAGEKLVF" || field == u"ANDAGEKLVT") {
        platform::FlagGuard guard(gridBusy_);
        const int k = BesTypK.FieldByName(u"IDQLMSTK"_s).AsInteger();
        BesTypK.DisableControls();
        try {
            ChainColumns(field, false, k);
            refreshColumns();
        } catch (...) {
            // The controls are switched on again on failure too; otherwise the grid would stay
            // frozen after an exception.
            BesTypK.EnableControls();
            throw;
        }
        BesTypK.EnableControls();
        return;
    }
    if (field.startsWith(u"VIAVK"_s)) {
        const int n = field.mid(5).toInt();
        // Only an emptied level needs work. VIAVK21 gives n = 21 and is left alone, since it holds
        // the mean and is not part of the series.
        if (n < 1 || n > 20 || !BesTypK.FieldByName(field).IsNull())
            return;
        platform::FlagGuard guard(gridBusy_);
        try {
            QVariantMap column = CurrentColumn();
            CloseLevelGap(column, n);
            // Emptying level 3 rewrites levels 3 to 20 from the reworked map; levels 1 and 2 are
            // not touched.
            for (int m = n; m <= 20; ++m)
                BesTypK.FieldByName(Lvl("VIAVK", m)).SetValue(column.value(Lvl("VIAVK", m)));
        } catch (...) {
        }
    }
}

void TQlmstEditCore::GridExit()
{
    BesTypK.CheckBrowseMode();
    ChainColumns({}, true, 0);
    refreshColumns();
}

void TQlmstEditCore::ApplyYieldSeries(int start, int step, int end)
{
    if (start < 1 || !BesTypK.Active() || BesTypK.IsEmpty())
        return;
    // While this is held GridFieldChanged returns at once, so a level written as blank below does
    // not set off the gap closing in the middle of the series.
    platform::FlagGuard guard(gridBusy_);
    QVariantMap column = CurrentColumn();
    WriteYieldSeries(column, start, step, end);
    if (BesTypK.State() == platform::ds::DataSetState::Browse)
        BesTypK.Edit();
    for (int n = 1; n <= 20; ++n)
        BesTypK.FieldByName(Lvl("VIAVK", n)).SetValue(column.value(Lvl("VIAVK", n)));
    BesTypK.Post();
    refreshColumns();
}

} // namespace qlmst
