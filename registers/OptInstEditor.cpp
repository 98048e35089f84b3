/*
 * Edits the ordered parameter rows of one tab by direct SQL on rv_rappdefnf and shows them through
 * the dataset uteRappDefNF. keysOfTab turns the kind and the tab into the group and report numbers
 * the row queries filter on, so it runs before the rows are opened. Adding, removing or moving a
 * row posts a pending edit, reads the SORTORDER list from the database, rearranges it in memory,
 * writes it back through applyOrder and refreshes the dataset. chosen_ holds the parameter ids
 * that the offer leaves out. Activate starts the transaction before it opens the rows; Close or
 * the destructor ends it.
 */
#include "registers/OptInstEditor.h"

#include "app/Globals.h"
#include "app/MessageDlg.h"
#include "app/Trace.h"
#include "norfor/NorForDataModule.h"
#include "platform/core/Exceptions.h"
#include "registers/NyckGrpSets.h"

#include <QSqlQuery>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using platform::ds::FieldType;

namespace {
const QString kTransactionTrace = u"(CurBesTransaction) "_s;
// SORTORDER values while rows are renumbered lie below this.
constexpr int kRenumberBase = -100000;

void info(const QString &text) { ShowMessageDlg(text, mtInformation, mbOKOnly); }
} // namespace

// Both pointers may be null. Without data the FRC clones stay closed, so the offer is empty and no
// parameter is found; without herd the row methods return early.
TParamLimitsEditor::TParamLimitsEditor(TKind kind, TSqlConnection *herd, TNorForData *data)
    : Kind(kind), herd_(herd), data_(data)
{
    if (data_) {
        if (data_->cdsFRCParameter.Active()) {
            cdsFRCParameter.CloneCursor(data_->cdsFRCParameter, true);
            cdsFRCParameter.SetIndexFieldNames(u"FRCParameterTypeID;SortOrder"_s);
            // A second clone of the same table, because the two uses need different indexes: the
            // offer walks in type and sort order, while the lookups go by parameter id.
            cdsRecommendation.CloneCursor(data_->cdsFRCParameter, true);
            cdsRecommendation.SetIndexFieldNames(u"FRCParameterID"_s);
        }
        if (data_->cdsFRCParameterType.Active()) {
            cdsFRCParameterType.CloneCursor(data_->cdsFRCParameterType, true);
            cdsFRCParameterType.SetIndexFieldNames(u"FRCParameterTypeID"_s);
        }
    }
    if (herd_)
        uteRappDefNF.SetConnection(herd_->database());
    uteRappDefNF.SetTableName(u"rv_rappdefnf"_s);
    uteRappDefNF.AddCalculatedField(NameField(), FieldType::String, 50);
    uteRappDefNF.AddCalculatedField(u"Enhet"_s, FieldType::String, 50);
    if (Kind == TKind::Optimisation)
        uteRappDefNF.AddCalculatedField(u"FodNamn"_s, FieldType::String, 50);
    // The handler holds this, which stays valid because the class can be neither copied nor moved.
    uteRappDefNF.OnCalcFields = [this](TDataSet &ds) { calcFields(ds); };
    uteRappDefNF.SetIndexFieldNames(u"SORTORDER"_s);
    keysOfTab();
}

TParamLimitsEditor::~TParamLimitsEditor()
{
    // Reached with an open transaction when the editor is destroyed without Close, or after a
    // Close that threw before ending it. The changes are then dropped, as on Cancel. Errors are
    // swallowed because an exception must not leave a destructor.
    if (SqlTransactionStarted(transaction_)) {
        try {
            RollbackSqlTransaction(transaction_);
        } catch (...) {
        }
    }
}

QString TParamLimitsEditor::NameField() const { return Kind == TKind::Optimisation ? u"ParamNamn"_s : u"Parameter"_s; }

int TParamLimitsEditor::SelParMode() const
{
    // The limits use one mode for both tabs, so keysOfTab has to pass the tab to ReportDefKey as
    // well; the controls have a mode per tab.
    if (Kind == TKind::Optimisation)
        return 12;
    return tab_ == 0 ? 10 : 16;
}

QString TParamLimitsEditor::settingName() const
{
    // Without a data module the setting falls back to fixed names; otherwise the module's own
    // names decide, and offer matches them without regard to case.
    if (!data_)
        return tab_ == 0 ? u"Total"_s : u"TotalBHS_SE"_s;
    return tab_ == 0 ? data_->AllParamSet : data_->AllParamSetYoung;
}

QString TParamLimitsEditor::standardSettingName() const
{
    if (!data_)
        return tab_ == 0 ? u"Standard"_s : u"StandardBHS"_s;
    return tab_ == 0 ? data_->StandardParamSet : data_->StandardParamSetYoung;
}

QString TParamLimitsEditor::RememberColumn() const
{
    if (Kind == TKind::Optimisation)
        return tab_ == 0 ? u"KDOPTINSKO"_s : u"KDOPTINSUD"_s;
    return tab_ == 0 ? u"KDFSKINSKO"_s : u"KDFSKINSUD"_s;
}

void TParamLimitsEditor::keysOfTab()
{
    int report = -1, group = -1;
    // Without Globals the keys are set here: the limits get group 3 with report 1 or 2, the
    // controls group 2 with report 51 or 52. isControl and appendControl write the control keys
    // out themselves, so the numbers must agree in all these places.
    if (Globals) {
        Globals->ReportDefKey(SelParMode(), report, group, tab_);
    } else if (Kind == TKind::Optimisation) {
        group = 3;
        report = tab_ + 1;
    } else {
        group = 2;
        report = tab_ == 0 ? 51 : 52;
    }
    idGroup_ = group;
    idReport_ = report;
}

// ---- fields ------------------------------------------------------------------------

void TParamLimitsEditor::calcFields(TDataSet &ds)
{
    // A new row has no parameter id yet, and the recommendation table may be closed. In both cases
    // the calculated fields are left as they are.
    const QString id = ds.FieldByName(u"PARAMID"_s).AsString();
    if (id.isEmpty() || !cdsRecommendation.Active())
        return;
    const QVariant values = cdsRecommendation.Lookup(u"FRCParameterID"_s, id, u"Name;Unit;FRCParameterTypeID"_s);
    const QVariantList list = values.toList();
    // A lookup that finds nothing does not give a list of three values, so an id unknown to the
    // FRC table gets no name or unit.
    if (list.size() != 3)
        return;
    ds.FieldByName(NameField()).SetAsString(list.at(0).toString());
    ds.FieldByName(u"Enhet"_s).SetAsString(list.at(1).toString());
    if (Kind == TKind::Optimisation && cdsFRCParameterType.Active())
        ds.FieldByName(u"FodNamn"_s)
            .SetAsString(cdsFRCParameterType.Lookup(u"FRCParameterTypeID"_s, list.at(2), u"Name"_s).toString());
}

// Runs after each successful open in openSelection, since it looks the fields up by name in the
// opened table. Only the limits go on to the checks and KDCALC; the controls stop after labels and
// read-only marks.
void TParamLimitsEditor::wireFields()
{
    const bool limits = Kind == TKind::Optimisation;
    TField &minimum = uteRappDefNF.FieldByName(u"MINVALUE"_s);
    TField &maximum = uteRappDefNF.FieldByName(u"MAXVALUE"_s);
    minimum.SetDisplayLabel(limits ? u"Min värde"_s : u"Nedre gräns"_s);
    maximum.SetDisplayLabel(limits ? u"Max värde"_s : u"Övre gräns"_s);
    uteRappDefNF.FieldByName(u"SORTORDER"_s).SetDisplayLabel(u"Radnr"_s);
    uteRappDefNF.FieldByName(NameField()).SetReadOnly(true);
    uteRappDefNF.FieldByName(u"Enhet"_s).SetReadOnly(true);
    if (!limits)
        return;
    minimum.OnValidate = [this](TField &f) { limitValidate(f, true); };
    maximum.OnValidate = [this](TField &f) { limitValidate(f, false); };
    TField &calc = uteRappDefNF.FieldByName(u"KDCALC"_s);
    calc.SetDisplayLabel(u"Min/max beräknas"_s);
    calc.OnChange = [this](TField &f) { kdCalcChanged(f); };
}

// Runs for an edit of either limit and compares it with the other one. With a maximum of 10, a new
// minimum of 12 gives 10 < 12, so the message is shown and Abort stops the edit. Equal limits
// pass, and an empty limit is not compared.
void TParamLimitsEditor::limitValidate(TField &field, bool minimum)
{
    if (!ValidationOn)
        return;
    TField &other = uteRappDefNF.FieldByName(minimum ? u"MAXVALUE"_s : u"MINVALUE"_s);
    if (!field.IsNull() && !other.IsNull()) {
        if (minimum && other.AsFloat() < field.AsFloat()) {
            info(u"Mingräns måste vara mindre än maxgräns!"_s);
            platform::Abort();
        }
        if (!minimum && field.AsFloat() < other.AsFloat()) {
            info(u"Maxgräns måste vara större än mingräns!"_s);
            platform::Abort();
        }
    }
    // A limit given by hand and a calculated one exclude each other, so KDCALC is switched off as
    // soon as either limit has a value. This calls kdCalcChanged, which returns at once because
    // the field is now false. When both limits are empty, KDCALC keeps its value.
    if (!field.IsNull() || !other.IsNull())
        uteRappDefNF.FieldByName(u"KDCALC"_s).SetAsBoolean(false);
}

void TParamLimitsEditor::kdCalcChanged(TField &field)
{
    // Acts only when the box is switched on after activation. This also ends the nested call made
    // when the code here or in limitValidate sets the field back to false.
    if (!Activated || field.IsNull() || !field.AsBoolean())
        return;
    const QString id = uteRappDefNF.FieldByName(u"PARAMID"_s).AsString();
    const QVariantList rec =
        cdsRecommendation.Active()
            ? cdsRecommendation.Lookup(u"FRCParameterID"_s, id, u"MinRecommendationCalculation;MaxRecommendationCalculation"_s)
                  .toList()
            : QVariantList();
    // One non-blank calculation, for the minimum or the maximum, is enough. A parameter that is
    // not found gives an empty list and counts as not calculable.
    const bool recommended = rec.size() == 2
                             && (!rec.at(0).toString().trimmed().isEmpty() || !rec.at(1).toString().trimmed().isEmpty());
    if (recommended) {
        // Validation is off while the limits are emptied. Otherwise, with limits 5 and 20,
        // clearing the minimum would run limitValidate while the maximum still holds 20, and that
        // would switch KDCALC off again.
        ValidationOn = false;
        uteRappDefNF.FieldByName(u"MINVALUE"_s).Clear();
        uteRappDefNF.FieldByName(u"MAXVALUE"_s).Clear();
        ValidationOn = true;
        return;
    }
    info(u"Aktuell parameter kan inte beräknas av NorFor. Ange gränser istället!"_s);
    field.SetAsBoolean(false);
}

// ---- the shell -------------------------------------------------------------------------

void TParamLimitsEditor::SetTab(int tab)
{
    // The same tab is skipped only when its rows are already open, so a first call with tab 0
    // still goes through.
    if (tab == tab_ && uteRappDefNF.Active())
        return;
    tab_ = tab;
    keysOfTab();
    // The controls open their rows here; the limits only take the new keys and wait for Activate
    // to open them.
    if (Kind == TKind::Controls)
        openSelection();
}

void TParamLimitsEditor::Activate()
{
    if (Activated)
        return;
    // The transaction comes before openSelection, because opening also renumbers the rows in the
    // database and Cancel has to undo that too.
    if (!SqlTransactionStarted(transaction_) && herd_) {
        try {
            StartSqlTransaction(herd_, transaction_);
            Trace(u"StartTransaction"_s + kTransactionTrace + SqlTransactionName(transaction_), TRACE_LOCATION);
        } catch (const std::exception &) {
            // The dialog goes on without undo: transaction_ is not started, so Close has nothing
            // to commit or roll back.
            UndoAvailable = false;
            info(u"Ångrafunktion ej aktiverad pga ett fel!"_s);
        }
    }
    openSelection();
    ReadChosen(false);
    // Set last, so that kdCalcChanged stays quiet while the rows are being opened.
    Activated = true;
}

void TParamLimitsEditor::ChangeTab(int tab)
{
    // The pending edit belongs to the old tab, so it is posted before the keys change and the
    // table is closed. The transaction stays open across tabs, so a later Cancel undoes the
    // changes of both.
    if (uteRappDefNF.Active() && uteRappDefNF.State() != platform::ds::DataSetState::Browse)
        uteRappDefNF.Post();
    tab_ = tab;
    openSelection();
    ReadChosen(false);
}

void TParamLimitsEditor::openSelection()
{
    keysOfTab();
    uteRappDefNF.Close();
    try {
        // The filter is set while the table is closed, with the keys just worked out. A failure is
        // not reported in the catch: the Active check below covers it with one message.
        uteRappDefNF.SetFilterSQL(u"IDGROUP = ? AND IDREPORT = ?"_s, {idGroup_, idReport_});
        uteRappDefNF.Open();
        wireFields();
    } catch (const std::exception &) {
    }
    if (!uteRappDefNF.Active()) {
        info(u"Misslyckades att öppna inställningar"_s);
        return;
    }
    // Stored rows may have gaps in SORTORDER. The row methods treat the number as the grid
    // position, so the gaps are closed at every open.
    Renumber();
}

void TParamLimitsEditor::Close(bool ok)
{
    // An edit under way follows the answer: OK posts it ahead of the commit, anything else
    // discards it. If Post throws, the transaction is still open and nothing has been committed.
    if (uteRappDefNF.Active() && uteRappDefNF.State() != platform::ds::DataSetState::Browse) {
        if (ok)
            uteRappDefNF.Post();
        else
            uteRappDefNF.Cancel();
    }
    if (SqlTransactionStarted(transaction_)) {
        // The name is read before the transaction ends, for the trace line written after it.
        const QString name = SqlTransactionName(transaction_);
        if (ok) {
            CommitSqlTransaction(transaction_);
            Trace(u"CommitTransaction"_s + kTransactionTrace + name, TRACE_LOCATION);
        } else {
            RollbackSqlTransaction(transaction_);
            Trace(u"RollbackTransaction"_s + kTransactionTrace + name + u" User"_s, TRACE_LOCATION);
        }
    }
    uteRappDefNF.Close();
}

// ---- the offer ----------------------------------------------------------------------------

QList<TParamLimitsEditor::TOfferEntry> TParamLimitsEditor::Offer(int typeId) const { return offer(typeId, false); }

// An id has to pass three tests: it belongs to the tab's setting, it is not already chosen (unless
// withChosen is set), and it has the wanted type (unless typeId is kAllTypes).
QList<TParamLimitsEditor::TOfferEntry> TParamLimitsEditor::offer(int typeId, bool withChosen) const
{
    QList<TOfferEntry> offer;
    if (!data_ || !cdsFRCParameter.Active() || !data_->cdsFRCParameterSetting.Active())
        return offer;
    QSet<QString> setting;
    // A clone of its own is walked, so the position of the shared settings table in the data
    // module does not move.
    TClientDataSet rows;
    rows.CloneCursor(data_->cdsFRCParameterSetting, true);
    const QString name = settingName();
    for (rows.First(); !rows.Eof(); rows.Next())
        if (rows.FieldByName(u"SetName"_s).AsString().compare(name, Qt::CaseInsensitive) == 0)
            setting.insert(rows.FieldByName(u"FRCParameterID"_s).AsString());
    TClientDataSet params;
    // Cloned without a reset, unlike the others, to keep the index by type and sort order from the
    // constructor. The order of the offer and of TypeNames depends on it.
    params.CloneCursor(const_cast<TClientDataSet &>(cdsFRCParameter), false);
    for (params.First(); !params.Eof(); params.Next()) {
        const QString id = params.FieldByName(u"FRCParameterID"_s).AsString();
        const int type = params.FieldByName(u"FRCParameterTypeID"_s).AsInteger();
        if (!setting.contains(id) || (!withChosen && chosen_.contains(id)) || (typeId != kAllTypes && type != typeId))
            continue;
        TOfferEntry e;
        e.TypeId = type;
        e.TypeName = cdsFRCParameterType.Active()
                         ? cdsFRCParameterType.Lookup(u"FRCParameterTypeID"_s, type, u"Name"_s).toString()
                         : QString();
        e.Id = id;
        e.Name = params.FieldByName(u"Name"_s).AsString();
        offer << e;
    }
    return offer;
}

QStringList TParamLimitsEditor::TypeNames() const
{
    // Chosen parameters count here so that a type stays in the drop-down even when all its
    // parameters are in the grid. "Alla" is left out because the dialog uses that word for the
    // whole grouped tree.
    QStringList names;
    // every type of the setting, chosen parameters included
    for (const TOfferEntry &e : offer(kAllTypes, true))
        if (!names.contains(e.TypeName) && e.TypeName != u"Alla"_s)
            names << e.TypeName;
    return names;
}

int TParamLimitsEditor::TypeIdByName(const QString &name) const
{
    if (!cdsFRCParameterType.Active())
        return kAllTypes;
    const QVariant id = cdsFRCParameterType.Lookup(u"Name"_s, name, u"FRCParameterTypeID"_s);
    // A name that is not a type gives kAllTypes, which Offer takes as no filter on type.
    return id.isValid() && !id.isNull() ? id.toInt() : kAllTypes;
}

// Searches the whole FRC table, not just the tab's setting, so rows whose parameter is outside the
// setting are found as well. When it returns false, entry is untouched.
bool TParamLimitsEditor::FindParameter(const QString &id, TOfferEntry &entry) const
{
    if (!cdsRecommendation.Active())
        return false;
    const QVariantList rec = cdsRecommendation.Lookup(u"FRCParameterID"_s, id, u"Name;FRCParameterTypeID"_s).toList();
    if (rec.size() != 2)
        return false;
    entry.Id = id;
    entry.Name = rec.at(0).toString();
    entry.TypeId = rec.at(1).toInt();
    entry.TypeName = cdsFRCParameterType.Active()
                         ? cdsFRCParameterType.Lookup(u"FRCParameterTypeID"_s, entry.TypeId, u"Name"_s).toString()
                         : QString();
    return true;
}

// ---- rows ------------------------------------------------------------------------------------

int TParamLimitsEditor::RowCount() const { return int(orders().size()); }

// Reads the database and not the dataset, so an edit that is not posted is not seen. That is why
// the row methods post before they call this.
QList<int> TParamLimitsEditor::orders() const
{
    QList<int> list;
    if (!herd_)
        return list;
    QSqlQuery q = herd_->query(u"SELECT SORTORDER FROM rv_rappdefnf WHERE IDGROUP = ? AND IDREPORT = ? ORDER BY SORTORDER"_s,
                               {idGroup_, idReport_});
    while (q.next())
        list << q.value(0).toInt();
    return list;
}

// Row i of the list takes SORTORDER i + 1; rows go through numbers below
// kRenumberBase, which no row holds, so no step meets a taken key.
void TParamLimitsEditor::applyOrder(const QList<int> &oldOrders)
{
    // The list must hold the current SORTORDER of every row of the tab, in the wanted order, and
    // herd_ must be set. For {1, 3, 4} the first row is skipped, 3 becomes -100002 and 4 becomes
    // -100003.
    bool changed = false;
    for (int i = 0; i < oldOrders.size(); ++i) {
        if (oldOrders.at(i) == i + 1)
            continue;
        herd_->exec(u"UPDATE rv_rappdefnf SET SORTORDER = ? WHERE IDGROUP = ? AND IDREPORT = ? AND SORTORDER = ?"_s,
                    {kRenumberBase - (i + 1), idGroup_, idReport_, oldOrders.at(i)});
        changed = true;
    }
    // Turns the parked numbers into the final ones in one statement: -100000 - (-100002) = 2 and
    // -100000 - (-100003) = 3. Rows that kept their number are above the base and are not touched.
    if (changed)
        herd_->exec(u"UPDATE rv_rappdefnf SET SORTORDER = ? - SORTORDER WHERE IDGROUP = ? AND IDREPORT = ? AND SORTORDER <= ?"_s,
                    {kRenumberBase, idGroup_, idReport_, kRenumberBase});
}

int TParamLimitsEditor::currentSortOrder() const
{
    if (!uteRappDefNF.Active() || uteRappDefNF.IsEmpty())
        return -1;
    return uteRappDefNF.FieldByName(u"SORTORDER"_s).AsInteger();
}

void TParamLimitsEditor::refresh(int sortOrder)
{
    if (!uteRappDefNF.Active())
        return;
    uteRappDefNF.Refresh();
    // Zero or a negative number means only re-read: RemoveRow gets 0 when the last row is gone,
    // and FetchNamed passes -1.
    if (sortOrder > 0)
        GotoRow(sortOrder);
}

bool TParamLimitsEditor::GotoRow(int sortOrder)
{
    if (!uteRappDefNF.Active() || uteRappDefNF.IsEmpty())
        return false;
    if (uteRappDefNF.Locate(u"SORTORDER"_s, sortOrder))
        return true;
    // When the number does not exist the last row becomes current, although the result is false.
    uteRappDefNF.Last();
    return false;
}

void TParamLimitsEditor::Renumber()
{
    if (!herd_ || !uteRappDefNF.Active())
        return;
    if (uteRappDefNF.State() != platform::ds::DataSetState::Browse)
        uteRappDefNF.Post();
    const QList<int> list = orders();
    // The current row is noted before the numbers change. With rows 2, 5 and 9 and 5 current, the
    // position is 1, so the row is found again as number 2. With no current row, row 1 is taken.
    const int current = currentSortOrder();
    const int position = int(list.indexOf(current));
    applyOrder(list);
    refresh(position >= 0 ? position + 1 : 1);
}

bool TParamLimitsEditor::AddParameter(const QString &id, int position)
{
    TOfferEntry entry;
    // An unknown parameter is refused before anything is posted or written.
    if (!herd_ || !FindParameter(id, entry))
        return false;
    if (uteRappDefNF.Active() && uteRappDefNF.State() != platform::ds::DataSetState::Browse)
        uteRappDefNF.Post();
    QList<int> list = orders();
    // The new row first gets a free number after the last one, so the insert meets no taken key;
    // max with 0 keeps it positive.
    const int top = list.isEmpty() ? 0 : std::max(0, list.last());
    const int fresh = top + 1;
    herd_->exec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID) VALUES (?, ?, ?, ?)"_s,
                {idGroup_, idReport_, fresh, id});
    // Positions count from 1, and one outside the list means the end. With rows 1, 2, 3 and
    // position 2, the new row is 4 and the list becomes {1, 4, 2, 3}; applyOrder then turns 4 into
    // 2, 2 into 3 and 3 into 4.
    const int at = position < 1 || position > list.size() ? int(list.size()) : position - 1;
    list.insert(at, fresh);
    applyOrder(list);
    refresh(at + 1);
    // The question is skipped when the parameter is already a control of the same tab. The answer
    // does not affect the row just added.
    if (Kind == TKind::Optimisation && !isControl(id)
        && ShowMessageDlg(u"Vill du lägga till parametern "_s + entry.Name + u" som foderstatskontroll också?"_s,
                          mtConfirmation, mbYesNo) == mrYes)
        appendControl(id);
    chosen_ << id;
    return true;
}

QString TParamLimitsEditor::RemoveRow(int sortOrder)
{
    // Also catches the -1 that currentSortOrder gives when there is no row.
    if (sortOrder <= 0 || !herd_)
        return QString();
    if (uteRappDefNF.Active() && uteRappDefNF.State() != platform::ds::DataSetState::Browse)
        uteRappDefNF.Post();
    QSqlQuery q = herd_->query(u"SELECT PARAMID FROM rv_rappdefnf WHERE IDGROUP = ? AND IDREPORT = ? AND SORTORDER = ?"_s,
                               {idGroup_, idReport_, sortOrder});
    if (!q.next()) {
        info(u"Hittade ej post"_s);
        return QString();
    }
    // The id is read before the delete, because the caller needs it to give the parameter back to
    // the offer.
    const QString id = q.value(0).toString();
    herd_->exec(u"DELETE FROM rv_rappdefnf WHERE IDGROUP = ? AND IDREPORT = ? AND SORTORDER = ?"_s,
                {idGroup_, idReport_, sortOrder});
    const QList<int> list = orders();
    applyOrder(list);
    // The row that moved up becomes current. After removing row 3 of 3 the list has two rows, so
    // row 2 is taken.
    refresh(std::min(sortOrder, int(list.size())));
    chosen_.removeOne(id);
    return id;
}

void TParamLimitsEditor::MoveRow(int from, int to)
{
    if (from == to || !herd_)
        return;
    if (uteRappDefNF.Active() && uteRappDefNF.State() != platform::ds::DataSetState::Browse)
        uteRappDefNF.Post();
    QList<int> list = orders();
    const int at = int(list.indexOf(from));
    if (at < 0) {
        info(u"Hittade ej post"_s);
        return;
    }
    // The list cannot be empty here, since from was found in it, so the range 1 to size is valid
    // for clamp.
    to = std::clamp(to, 1, int(list.size()));
    list.removeAt(at);
    // The target is the final position, counted after the row is taken out. Moving 1 to 3 among
    // four rows gives {2, 3, 4} and then {2, 3, 1, 4}.
    list.insert(to - 1, from);
    applyOrder(list);
    refresh(to);
}

void TParamLimitsEditor::ReadChosen(bool askControls)
{
    chosen_.clear();
    if (!herd_)
        return;
    QSqlQuery q = herd_->query(u"SELECT PARAMID FROM rv_rappdefnf WHERE IDGROUP = ? AND IDREPORT = ? ORDER BY SORTORDER"_s,
                               {idGroup_, idReport_});
    while (q.next())
        chosen_ << q.value(0).toString();
    if (!askControls || Kind != TKind::Optimisation)
        return;
    // appendControl writes only rows of group 2, so chosen_ does not change during the loop. Ids
    // that are unknown or already controls are passed over without a question.
    for (const QString &id : std::as_const(chosen_)) {
        TOfferEntry entry;
        if (!FindParameter(id, entry) || isControl(id))
            continue;
        if (ShowMessageDlg(u"Vill du lägga till '"_s + entry.Name + u"' som foderstatskontroller också?"_s,
                           mtConfirmation, mbYesNo) == mrYes)
            appendControl(id);
    }
}

// Looks for the parameter among the controls of the same tab, whichever kind this editor has. It
// uses herd_ unchecked, so callers must have made sure it is set.
bool TParamLimitsEditor::isControl(const QString &id) const
{
    return herd_->scalar(u"SELECT COUNT(*) FROM rv_rappdefnf WHERE IDGROUP = 2 AND IDREPORT = ? AND PARAMID = ?"_s,
                         {tab_ == 0 ? 51 : 52, id})
               .toInt()
           > 0;
}

void TParamLimitsEditor::appendControl(const QString &id)
{
    if (isControl(id))
        return;
    const int report = tab_ == 0 ? 51 : 52;
    // after the last control (a count alone may meet a row of a set with gaps)
    const int count = herd_->scalar(u"SELECT COUNT(*) FROM rv_rappdefnf WHERE IDGROUP = 2 AND IDREPORT = ?"_s, {report}).toInt();
    const int last = herd_->scalar(u"SELECT COALESCE(MAX(SORTORDER), 0) FROM rv_rappdefnf WHERE IDGROUP = 2 AND IDREPORT = ?"_s,
                                   {report})
                         .toInt();
    // With control rows 1, 2 and 5 the count is 3 and the last number 5, so the new row gets 6.
    // The gap stays until the controls are opened and renumbered.
    herd_->exec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID) VALUES (2, ?, ?, ?)"_s,
                {report, std::max(count, last) + 1, id});
}

// ---- sets ------------------------------------------------------------------------------------

QString TParamLimitsEditor::PresetName() const { return nyckgrp::RememberedSetName(RememberColumn(), idGroup_, idReport_); }

QList<QVariantMap> TParamLimitsEditor::SetRows() const
{
    QList<QVariantMap> rows;
    if (!herd_)
        return rows;
    QSqlQuery q = herd_->query(u"SELECT PARAMID, MINVALUE, MAXVALUE, KDCALC FROM rv_rappdefnf WHERE IDGROUP = ? "
                               u"AND IDREPORT = ? ORDER BY SORTORDER"_s,
                               {idGroup_, idReport_});
    // The set is numbered by counting the rows read, so it runs 1, 2, 3 whatever numbers are
    // stored.
    int n = 0;
    while (q.next()) {
        QVariantMap row{{u"SORTORDER"_s, ++n}, {u"PARAMID"_s, q.value(0)}, {u"MINVALUE"_s, q.value(1)},
                        {u"MAXVALUE"_s, q.value(2)}};
        if (Kind == TKind::Optimisation)
            row.insert(u"KDCALC"_s, q.value(3));
        rows << row;
    }
    return rows;
}

void TParamLimitsEditor::SavedAs(int number) { nyckgrp::WriteRememberedNumber(RememberColumn(), number); }

int TParamLimitsEditor::FetchNamed(const QString &name)
{
    if (uteRappDefNF.Active() && uteRappDefNF.State() != platform::ds::DataSetState::Browse)
        uteRappDefNF.Post();
    // The position is kept as a number, because the rows themselves are about to be replaced by
    // those of the set.
    const int remembered = currentSortOrder();
    nyckgrp::TFetchRequest request;
    request.Group = idGroup_;
    request.Report = idReport_;
    request.Name = name;
    request.Rebuild = Kind == TKind::Optimisation ? nyckgrp::TStandardRebuild::FrcStandardOnly
                                                  : nyckgrp::TStandardRebuild::FrcAll;
    request.Setting = standardSettingName();
    request.RememberColumn = RememberColumn();
    const int number = nyckgrp::FetchSet(request, data_);
    // The dataset is re-read first, since Renumber takes the current row from it. ReadChosen
    // follows so that the offer matches the new rows.
    refresh(-1);
    Renumber();
    // The questions about controls come only when the limits really fetched a set; a negative
    // number means none was found.
    ReadChosen(number >= 0 && Kind == TKind::Optimisation);
    // Returns to the old position. If row 8 was current and the new set has 5 rows, GotoRow ends
    // on row 5.
    GotoRow(remembered > 0 ? remembered : 1);
    return number;
}
