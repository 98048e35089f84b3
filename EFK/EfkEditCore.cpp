/*
 * Holds the working state of the check editor without any widgets: the data sets over the herd's
 * tables, their field rules and the record operations; the window is reached through Hooks. Create
 * opens the data sets and takes the snapshots, Activate starts the undo transaction and shows the
 * first check, CloseQuery validates and recalculates, and Close ends the transaction. Between
 * these, BeforeLeave validates the check being left and AfterArrive points the detail sets at the
 * new one. Many operations write with SQL past the data sets, so pending edits are posted or
 * dropped first and the sets are refreshed afterwards. ReadOnly and ValidationOff follow the
 * current check through RefreshState.
 */
#include "EFK/EfkEditCore.h"

#include "CommonSql/DbDef.h"
#include "CommonSql/DbHost.h"
#include "CommonSql/ExtDates.h"
#include "platform/core/Clock.h"
#include "CommonSql/ExtUtils.h"
#include "Qlmst/QlmstPropagate.h"
#include "Qlmst/RationNumbers.h"
#include "app/Globals.h"
#include "app/MessageDlg.h"
#include "app/Trace.h"
#include "app/shell/ShellSupport.h"
#include "norfor/FoderstatNF.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FlagGuard.h"
#include "platform/ui/WaitCursor.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;
using platform::ds::FieldType;

namespace efk {

namespace {

// Set once on the list; SetShowArchived just switches the filtering on and off.
const QString kArchivedFilter = u"KDARKIV <> True"_s;

void info(const QString &text) { ShowMessageDlg(text, mtInformation, mbOKOnly); }

// The columns a copy takes over when they are set in the source.
const QStringList kCopiedHeader = {u"IDFSTGRP"_s,   u"IDDJGRP"_s,    u"KDRAS"_s,  u"KDSTALLTYP"_s, u"KDUFSYSKRF"_s,
                                   u"ANARBTIMD"_s,  u"VIMEJLEV"_s,   u"VIPRODMJK"_s, u"LEVINDEX"_s, u"ANDAGLEV"_s,
                                   u"VIMLKHEM"_s,   u"PRORELEVKG"_s, u"PROREHEMKG"_s, u"PCFETT"_s,  u"PCPROT"_s,
                                   u"UREA"_s,       u"KDDJTYP"_s,    u"KDLIV"_s,  u"VISTVIKT"_s,   u"ANDAGST"_s,
                                   u"VISLVIKT"_s,   u"PRAVRAKN"_s,   u"ANMANSL"_s};
// IDEFK is missing here on purpose: it is the key of the copied row, and writeNewCheck supplies
// the new check's number.
const QStringList kCopiedCategory = {u"IDEFKTYP"_s,  u"BEEFKTYP"_s, u"ANDJUR"_s,   u"VILEVVIKT"_s, u"ANLEVVIKT0"_s,
                                     u"ANDAGEKLV"_s, u"ANDRDAG"_s,  u"KDHULLAND"_s, u"VIVIKTOKN"_s, u"DASTART"_s,
                                     u"FOM"_s,       u"TOM"_s,      u"ANSTAALDER"_s, u"VISTVIKT"_s, u"VITILLVXTD"_s};

// A field the data set does not have is passed over without an error.
void setLimit(TDataSet &ds, const QString &field, double lo, double hi)
{
    if (TField *f = ds.FindField(field)) {
        f->SetMinValue(lo);
        f->SetMaxValue(hi);
    }
}

} // namespace

TEndWeightTexts EndWeightTexts(bool live)
{
    if (live)
        return {u"Slutvikt (levande)"_s, u"Slut: (levande)"_s, u"Avräkningspris (levande vikt)"_s,
                u"Avräkningspris: (levande vikt)"_s};
    return {u"Slaktkroppsvikt (vid slakt)"_s, u"Slaktkropp: (vid slakt)"_s, u"Avräkningspris (slaktkroppsvikt)"_s,
            u"Avräkningspris: (slaktkroppsvikt)"_s};
}

// ---- rows the dialogs read ---------------------------------------------------------------

QVector<TFedRow> FedRows(int checkId)
{
    QVector<TFedRow> rows;
    // The comparison also drops rows with an empty VIUTF, since NULL > 0 is not true in SQL. A
    // check where nothing has been recorded as fed gives an empty list.
    QSqlQuery q = HerdDb()->query(
        u"SELECT IDRADNR, IDFODNR, VIUTF FROM rv_besefkf WHERE IDEFK = ? AND VIUTF > 0 ORDER BY IDRADNR"_s, {checkId});
    while (q.next()) {
        TFedRow r;
        r.RowNo = q.value(0).toInt();
        r.FeedId = q.value(1).toString();
        r.Row.Fed = q.value(2).toDouble();
        r.Row.Ticked = r.Row.Fed > 0;
        rows << r;
    }
    return rows;
}

// Rows are matched by check and row number, and nothing but Removed is read besides the number. A
// missing amount is bound as a typed null, so it empties VIBORT and does not store 0.
void WriteRemoved(int checkId, const QVector<TFedRow> &rows)
{
    for (const TFedRow &r : rows)
        HerdDb()->exec(u"UPDATE rv_besefkf SET VIBORT = ? WHERE IDEFK = ? AND IDRADNR = ?"_s,
                       {r.Row.Removed.isValid() ? r.Row.Removed : QVariant(QMetaType::fromType<double>()), checkId,
                        r.RowNo});
}

// For young stock the weight or age basis must match too, and the extra value is appended in step
// with its placeholder. A check needs a name and an alternative to be listed, which leaves out the
// blank placeholder and the checks ArchiveCheck has emptied of their alternative. The latest start
// date comes first.
QVector<QPair<QString, int>> CopyCandidates(int kind, int ageBased)
{
    QString sql = u"SELECT BENAMN, IDEFK FROM rv_besefk WHERE KDEFKTYP = ?"_s;
    QVariantList values{kind};
    if (kind == 1) {
        sql += u" AND KDUDFTYP = ?"_s;
        values << ageBased;
    }
    sql += u" AND IDFSTGRP IS NOT NULL AND BENAMN IS NOT NULL AND BENAMN <> '' ORDER BY DAEFKFOM DESC, IDEFK DESC"_s;
    QVector<QPair<QString, int>> out;
    QSqlQuery q = HerdDb()->query(sql, values);
    while (q.next())
        out << qMakePair(q.value(0).toString(), q.value(1).toInt());
    return out;
}

// Looks through the whole table, so the name of an archived check that the list hides is taken as
// well. The check exceptId may keep its own name.
bool NameTaken(const QString &name, int exceptId)
{
    // compared exactly: case and blanks count
    return HerdDb()->scalar(u"SELECT COUNT(*) FROM rv_besefk WHERE BENAMN = ? COLLATE BINARY AND IDEFK <> ?"_s,
                            {name, exceptId})
               .toInt()
           > 0;
}

// ---- the dialog's life -------------------------------------------------------------------

TEfkEditCore::TEfkEditCore()
{
    BesEfk.Name = u"uteBesEfk"_s;
    BesEfkK.Name = u"uteBesEfkK"_s;
    BesEfkF.Name = u"uteBesEfkF"_s;
    BesDjGrp.Name = u"uteBesDjGrp"_s;
    BesFGrp.Name = u"uteBesFGrp"_s;
    RasIns.Name = u"uteRasIns"_s;
    BesRasIns.Name = u"uteBesRasIns"_s;
}

// The scroll handlers go first, so that closing the data sets can't call back into an object being
// destroyed. A transaction still open here was not ended by Close and is rolled back; an exception
// is swallowed because it must not leave a destructor.
TEfkEditCore::~TEfkEditCore()
{
    BesEfk.BeforeScroll = nullptr;
    BesEfk.AfterScroll = nullptr;
    if (SqlTransactionStarted(CurBesTransaction)) {
        try {
            RollbackSqlTransaction(CurBesTransaction);
        } catch (...) {
        }
    }
}

// PeriodLimit has to be read before applyLimits uses it. The snapshots are taken before the user
// can edit, as they are the state CloseQuery's recalculation compares with. The scroll handlers
// come last, so opening the data sets does not run them.
void TEfkEditCore::Create(TClientDataSet *herdFeedStuffs)
{
    platform::FlagGuard off(ValidationOff);
    PeriodLimit = efk::PeriodLimit();
    if (herdFeedStuffs && herdFeedStuffs->Active()) {
        CloneClientCursor(*herdFeedStuffs, FeedNames, true);
        FeedNames.SetIndexFieldNames(u"FormattedFeedStuffID"_s);
    }
    openDataSets();
    applyLimits();
    Snapshots.Take();
    BesEfk.BeforeScroll = [this](TDataSet &) { BeforeLeave(); };
    BesEfk.AfterScroll = [this](TDataSet &) { AfterArrive(); };
}

void TEfkEditCore::openDataSets()
{
    const QSqlDatabase herd = HerdDb()->database();
    BesDjGrp.SetConnection(herd);
    BesDjGrp.SetTableName(u"rv_besdjgrp"_s);
    BesDjGrp.SetIndexFieldNames(u"IDDJGRP"_s);
    BesDjGrp.Open();
    // A herd without animal groups gets its default group here; the refresh is needed to see the
    // row, which is written outside this data set.
    if (BesDjGrp.IsEmpty() && Globals) {
        // the group of the whole herd, from the herd's basic data
        Globals->UpdateHerdAnimalGroup();
        BesDjGrp.Refresh();
    }
    BesFGrp.SetConnection(herd);
    BesFGrp.SetTableName(u"rv_besfgrp"_s);
    BesFGrp.SetFilterSQL(u"IDPNR = ?"_s, {PlanPeriod()});
    BesFGrp.SetIndexFieldNames(u"IDFSTGRP"_s);
    BesFGrp.SetReadOnly(true);
    BesFGrp.Open();
    // Without the common connection RasIns stays closed, and facts() then reports that there are
    // no active breeds.
    if (DbGlobals && DbGlobals->CommonConnection) {
        RasIns.SetConnection(DbGlobals->CommonConnection->database());
        RasIns.SetTableName(u"rv_rasins"_s);
        RasIns.SetFilterSQL(u"KDAKTIV = ?"_s, {true});
        RasIns.SetIndexFieldNames(u"KDRAS"_s);
        RasIns.SetReadOnly(true);
        RasIns.Open();
    }
    BesRasIns.SetConnection(herd);
    BesRasIns.SetTableName(u"rv_besrasins"_s);
    BesRasIns.SetIndexFieldNames(u"KDRAS;KDKOEN"_s);
    BesRasIns.SetReadOnly(true);
    BesRasIns.Open();

    // The calculated fields must be added before BesEfkK, BesEfkF and BesEfk are opened below.
    addCalculatedFields();
    BesEfkK.SetConnection(herd);
    BesEfkK.SetTableName(u"rv_besefkk"_s);
    BesEfkK.SetIndexFieldNames(u"IDEFKTYP"_s);
    // No check has number 0, as numbering starts at LastCheckId() + 1, so the set opens empty
    // until openDetails gives it the current check.
    BesEfkK.SetFilterSQL(u"IDEFK = ?"_s, {0});
    BesEfkK.Open();
    // The cell shows the weight as WeightText builds it together with ANLEVVIKT0, while the edit
    // text stays the bare whole number so that it can be typed over.
    BesEfkK.FieldByName(u"VILEVVIKT"_s).OnGetText = [this](TField &f, QString &text, bool display) {
        text = f.IsNull() ? QString() : QString::number(f.AsInteger());
        if (display)
            text = WeightText(text, BesEfkK.FieldByName(u"ANLEVVIKT0"_s).Value());
    };
    BesEfkF.SetConnection(herd);
    BesEfkF.SetTableName(u"rv_besefkf"_s);
    BesEfkF.SetIndexFieldNames(u"IDRADNR"_s);
    BesEfkF.SetFilterSQL(u"IDEFK = ? AND IDRADNR BETWEEN 0 AND 99"_s, {0});
    BesEfkF.Open();
    BesEfk.SetConnection(herd);
    BesEfk.SetTableName(u"rv_besefk"_s);
    // The newest check comes first, and the higher number wins between checks that start on the
    // same day.
    BesEfk.SetIndexFieldNames(u"DAEFKFOM DESC;IDEFK DESC"_s);
    BesEfk.SetFilter(kArchivedFilter);
    BesEfk.SetFiltered(true);
    BesEfk.Open();
    BesEfk.FieldByName(u"BENAMN"_s).OnValidate = [this](TField &f) { validateName(f); };
    // typed dates: "yyyymmdd", "yymmdd" or with dashes; an emptied text empties the date
    for (const char *f : {"DAEFKFOM", "DAEFKTOM"})
        BesEfk.FieldByName(QLatin1String(f)).OnSetText = [](TField &field, const QString &text) {
            if (text.trimmed().isEmpty())
                field.Clear();
            else
                field.SetValue(TextToDate(text.trimmed()));
        };
    // These five depend on one another: a change in any of them recomputes the others through
    // milkFieldChanged.
    for (const char *f : {"ANDAGLEV", "VIMEJLEV", "LEVINDEX", "VIPRODMJK", "VIMLKHEM"}) {
        const QString name = QLatin1String(f);
        BesEfk.FieldByName(name).OnChange = [this, name](TField &) { milkFieldChanged(name); };
    }
}

// These values live in the data sets only and are worked out again by the calc handlers; they are
// not columns of the tables.
void TEfkEditCore::addCalculatedFields()
{
    for (const char *f : {"KDKOEN", "VIMEJLEVD", "PROREPROD", "VIFOEDVIKT", "VIFVUXVIKT"})
        BesEfk.AddCalculatedField(QLatin1String(f), FieldType::Float);
    BesEfk.AddCalculatedField(u"BEUFSYSKRF"_s, FieldType::String, 10);
    BesEfk.OnCalcFields = [this](TDataSet &ds) { calcHeader(ds); };
    BesEfkK.AddCalculatedField(u"ANSLAALDER"_s, FieldType::Integer);
    BesEfkK.AddCalculatedField(u"BEEFKTYPX"_s, FieldType::String, 40);
    BesEfkK.AddCalculatedField(u"VISLVIKT"_s, FieldType::Integer);   // age-based intervals: left empty
    BesEfkK.OnCalcFields = [this](TDataSet &ds) { calcCategory(ds); };
    BesEfkF.AddCalculatedField(u"FeedDesc"_s, FieldType::String, 60);
    BesEfkF.OnCalcFields = [this](TDataSet &ds) { calcFeed(ds); };
}

// Sets the ranges for typed values, field by field. The end weight gets a fixed range here, but
// LiveSlaughterClick and EndWeightEntered replace its maximum with one that depends on the
// animal's adult weight.
void TEfkEditCore::applyLimits()
{
    setLimit(BesEfk, u"ANARBTIMD"_s, 0, 999.99);
    setLimit(BesEfk, u"ANDAGLEV"_s, 1, PeriodLimit);
    setLimit(BesEfk, u"VIMEJLEV"_s, 0, 99999999);
    setLimit(BesEfk, u"VIPRODMJK"_s, 0, kMaxProduced);
    setLimit(BesEfk, u"VIMLKHEM"_s, 0, kMaxProduced);
    setLimit(BesEfk, u"LEVINDEX"_s, 0, kMaxDeliveryIndex);
    setLimit(BesEfk, u"PRORELEVKG"_s, 0, 9999);
    setLimit(BesEfk, u"PROREHEMKG"_s, 0, 9999);
    setLimit(BesEfk, u"PCFETT"_s, 1, 9.99);
    setLimit(BesEfk, u"PCPROT"_s, 1, 9.99);
    setLimit(BesEfk, u"UREA"_s, 0.1, 99.9);
    setLimit(BesEfk, u"VISTVIKT"_s, 0, 999);
    setLimit(BesEfk, u"VISLVIKT"_s, 0, 999);
    setLimit(BesEfkK, u"ANDJUR"_s, 0, 9999);
    setLimit(BesEfkK, u"VILEVVIKT"_s, 0, 999);
    setLimit(BesEfkK, u"ANDAGEKLV"_s, 0, 999);
    setLimit(BesEfkK, u"ANDRDAG"_s, 0, 300);
    setLimit(BesEfkK, u"KDHULLAND"_s, -0.05, 0.05);
    setLimit(BesEfkK, u"VIVIKTOKN"_s, 0, 3);
    for (const char *f : {"FOM", "TOM", "VITILLVXTD", "ANSTAALDER"})
        setLimit(BesEfkK, QLatin1String(f), 0, kMaxBound);
    setLimit(BesEfkK, u"VISTVIKT"_s, 0, 999);
    setLimit(BesEfkF, u"VIUTF"_s, 0, 99999999.9);
    setLimit(BesEfkF, u"PCSPILL"_s, 0, 99);
    setLimit(BesEfkF, u"VIBORT"_s, 0, 999999.9);
    setLimit(BesEfkF, u"PRBORT"_s, 0, 9999);
    setLimit(BesEfkF, u"ANDAG"_s, 1, PeriodLimit);
    setLimit(BesEfkF, u"PRUTFBER"_s, 0, 9999);
    for (int n = 1; n <= kCategories; ++n)
        setLimit(BesEfkF, Cat("VIKONS", n), 0, 999999.9);
    // the header's fields are named in messages as the editor's rows and columns show them
    // (the others by the labels that name their controls)
    const std::pair<const char *, QString> labels[] = {
        {"PRORELEVKG", u"Mejerileverans öre/kg"_s},  {"VIMLKHEM", u"Hemmaförbrukning kg/dag"_s},
        {"PROREHEMKG", u"Hemmaförbrukning öre/kg"_s}, {"VIPRODMJK", u"Producerat kg/dag"_s},
        {"VISTVIKT", u"Startvikt kg"_s},              {"ANDAGST", u"Startålder dagar"_s},
        {"ANMANSL", u"Slutålder mån"_s},
    };
    for (const auto &[field, label] : labels)
        BesEfk.FieldByName(QLatin1String(field)).SetDisplayLabel(label);
    BesEfk.FieldByName(u"LEVINDEX"_s).SetDisplayFormat(u"0.0"_s);
    for (const char *f : {"PCFETT", "PCPROT", "PRAVRAKN"})
        BesEfk.FieldByName(QLatin1String(f)).SetDisplayFormat(u"0.00"_s);
    BesEfk.FieldByName(u"UREA"_s).SetDisplayFormat(u"0.0"_s);
    for (const char *f : {"VIUTF", "VIBORT"})
        BesEfkF.FieldByName(QLatin1String(f)).SetDisplayFormat(u"0.0"_s);
}

// Runs once per editor. The transaction is started before anything is written, so that a
// placeholder inserted below can be undone too. If it can't be started, the user is told and the
// editing goes on without undo.
void TEfkEditCore::Activate()
{
    if (Activated)
        return;
    if (!qlmst::StartUndoTransaction(HerdDb(), CurBesTransaction, u"CurBesTransaction"_s)) {
        if (Hooks.UndoUnavailable)
            Hooks.UndoUnavailable();
        info(u"Ångrafunktion ej aktiverad pga ett fel!"_s);
    }
    // Activated is still false, so this filters the list without running AfterArrive.
    SetShowArchived(false);
    SavedScrollEvents saved;
    SuspendScrollEvents(BesEfk, saved);
    // The search sees the filtered list, so an archived StartCheck is not found while archived
    // checks are hidden, and the first check is shown instead. Suspended events keep the move from
    // validating or arranging anything.
    const bool found = StartCheck > 0 && BesEfk.Locate(u"IDEFK"_s, StartCheck);
    RestoreScrollEvents(BesEfk, saved);
    if (!found) {
        EnsureOneCheck();
        ValidationOff = true;
        SuspendScrollEvents(BesEfk, saved);
        BesEfk.First();
        RestoreScrollEvents(BesEfk, saved);
    }
    // Must be set before the call below, as AfterArrive does nothing until then.
    // firstActivationDone_ follows after it, which keeps BeforeLeave idle until the first check is
    // fully shown.
    Activated = true;
    AfterArrive();
    firstActivationDone_ = true;
    // An abort means the command was refused and the user has been told; the editor stays open.
    try {
        if (StartCommand == 1)
            NewCheck(false);
        else if (StartCommand == 2)
            DeleteCheck();
    } catch (const platform::EAbort &) {
    }
}

// Returning false keeps the editor open. Pending edits are posted in any case, but with ok false
// there is neither validation nor recalculation, and Close ends the transaction with that answer.
bool TEfkEditCore::CloseQuery(bool ok)
{
    BesEfk.CheckBrowseMode();
    BesEfkK.CheckBrowseMode();
    BesEfkF.CheckBrowseMode();
    if (!ok)
        return true;
    try {
        // a check without a name is not stored: the placeholder of an empty list gets its name through "Lägg till"
        if (OnlyPlaceholder())
            qlmst::RefuseUnnamedOnly(Hooks.FocusField);
        platform::ui::WaitCursor hourglass;
        // Brings ReadOnly and ValidationOff up to date first, because BeforeLeave depends on both.
        // A refusal there throws, so the recalculation does not start on a header that is not
        // accepted.
        RefreshState();
        BeforeLeave();
        qlmst::RunInTransaction(HerdDb(), [this] { RecalcChangedChecks(); });
    } catch (...) {
        shell::ReportException(std::current_exception());
        return false;
    }
    return true;
}

// An error is reported but not passed on, so the window can still close.
void TEfkEditCore::Close(bool ok)
{
    try {
        qlmst::EndUndoTransaction(CurBesTransaction, u"CurBesTransaction"_s, ok);
    } catch (...) {
        shell::ReportException(std::current_exception());
    }
}

// ---- state of the list ---------------------------------------------------------------------

bool TEfkEditCore::OnlyPlaceholder() const
{
    // Counts the rows the filter lets through. Two or more, or none at all, is not the placeholder
    // case.
    if (!BesEfk.Active() || BesEfk.RecordCount() > 1)
        return false;
    if (BesEfk.IsEmpty())
        return false;
    // EnsureOneCheck inserts its row with neither a name nor a start date, while writeNewCheck
    // sets both; that tells the blank row from a real check.
    return BesEfk.FieldByName(u"BENAMN"_s).AsString().isEmpty() && BesEfk.FieldByName(u"DAEFKFOM"_s).IsNull();
}

bool TEfkEditCore::IsArchived() const
{
    return BesEfk.Active() && !BesEfk.IsEmpty() && BesEfk.FieldByName(u"KDARKIV"_s).AsBoolean();
}

int TEfkEditCore::CurrentId() const
{
    return BesEfk.Active() && !BesEfk.IsEmpty() ? BesEfk.FieldByName(u"IDEFK"_s).AsInteger() : 0;
}

// 0 is also the kind of a cow check, so callers that must tell it from an empty list test IsEmpty
// themselves.
int TEfkEditCore::KindOfCheck() const
{
    return BesEfk.Active() && !BesEfk.IsEmpty() ? BesEfk.FieldByName(u"KDEFKTYP"_s).AsInteger() : 0;
}

// Switches the filter and goes back to the same check if it is still listed. The scroll events are
// off meanwhile and are restored on the error path too, since a lost handler would end all
// validation. EnsureOneCheck then deals with a list that the filter emptied.
void TEfkEditCore::SetShowArchived(bool show)
{
    const int remembered = CurrentId();
    SavedScrollEvents saved;
    SuspendScrollEvents(BesEfk, saved);
    try {
        BesEfk.CheckBrowseMode();
        BesEfk.SetFiltered(!show);
        if (Hooks.ShowArchivedChanged)
            Hooks.ShowArchivedChanged(show);
        if (remembered > 0)
            BesEfk.Locate(u"IDEFK"_s, remembered);
    } catch (...) {
        RestoreScrollEvents(BesEfk, saved);
        throw;
    }
    RestoreScrollEvents(BesEfk, saved);
    EnsureOneCheck();
    if (Activated)
        AfterArrive();
}

// False tells the caller that the list was left as it was: there is nothing archived to show
// beside the placeholder, or the current check was refused.
bool TEfkEditCore::ShowArchivedClick(bool show)
{
    if (ArchivedCount() == 0 && OnlyPlaceholder())
        return false;
    try {
        Validate();
    } catch (const platform::EAbort &) {
        return false;
    }
    SetShowArchived(show);
    return true;
}

// Must run whenever another check becomes current or the current one changes its nature. The
// placeholder and archived checks are read-only.
void TEfkEditCore::RefreshState()
{
    ReadOnly = OnlyPlaceholder() || IsArchived();
    // the placeholder is never validated; a real check is once it is shown
    ValidationOff = OnlyPlaceholder();
    if (Hooks.StateChanged)
        Hooks.StateChanged();
}

// A data set that is closed counts the same as an empty one.
TCheckFacts TEfkEditCore::facts() const
{
    TCheckFacts f;
    f.PeriodLimit = PeriodLimit;
    f.HerdHasGroups = BesDjGrp.Active() && !BesDjGrp.IsEmpty();
    f.PlanHasAlternatives = BesFGrp.Active() && !BesFGrp.IsEmpty();
    f.ActiveBreedsExist = RasIns.Active() && !RasIns.IsEmpty();
    return f;
}

// Judges the header as it stands, unposted edits included, and posts it only if it is accepted. A
// refusal shows the message, moves the focus and throws an abort, which stops whatever the caller
// was about to do. An empty KDUDFTYP marks a row that writeNewCheck has not filled in, and it is
// passed over.
void TEfkEditCore::Validate()
{
    if (ValidationOff || ReadOnly || !BesEfk.Active() || BesEfk.IsEmpty() || IsArchived()
        || BesEfk.FieldByName(u"KDUDFTYP"_s).IsNull())
        return;
    ValidationFailed = false;
    const QVariantMap header = CurrentRow(BesEfk);
    const TRefusal refusal = ValidateHeader(header, facts());
    if (!refusal.Message.isEmpty()) {
        ValidationFailed = true;
        info(refusal.Message);
        if (Hooks.FocusField)
            Hooks.FocusField(refusal.Focus);
        platform::Abort();
    }
    // The breed warning applies to young stock and just informs; the check is accepted all the
    // same.
    if (Int(header, u"KDEFKTYP"_s) == 1) {
        const QString warning = BreedWarning(header.value(u"VIFOEDVIKT"_s), header.value(u"VIFVUXVIKT"_s));
        if (!warning.isEmpty())
            info(warning);
    }
    BesEfk.CheckBrowseMode();
}

// Gives 0 for an empty table, so the first check becomes number 1.
int TEfkEditCore::LastCheckId() const
{
    return HerdDb()->scalar(u"SELECT idefk FROM rv_besefk\nORDER BY idefk DESC LIMIT 1"_s).toInt();
}

int TEfkEditCore::ArchivedCount() const
{
    return HerdDb()->scalar(u"SELECT COUNT(*) AS cnt FROM rv_besefk\nWHERE kdarkiv = 1"_s).toInt();
}

// Reads the table and not the data set, so edits must be posted before the call. Without rows the
// sum is NULL and the result 0.
double TEfkEditCore::FedTotal() const
{
    return HerdDb()->scalar(u"SELECT SUM(viutf) AS viutfsum FROM rv_besefkf WHERE idefk = ?"_s, {CurrentId()}).toDouble();
}

QString TEfkEditCore::FeedName(const QString &formattedId) const
{
    if (!FeedNames.Active() || !FeedNames.FindField(u"Name"_s))
        return QString();
    return FeedNames.Lookup(u"FormattedFeedStuffID"_s, formattedId, u"Name"_s).toString();
}

// ---- calculated fields and field events ---------------------------------------------------

QVariantMap TEfkEditCore::breedRow() const
{
    // Breed weights are kept per breed and sex, and the sex is derived from the animal type in
    // KDDJTYP. A value that is not found is left out of the map, so the weight functions must cope
    // with missing keys.
    QVariantMap row;
    if (!BesRasIns.Active() || BesEfk.FieldByName(u"KDRAS"_s).IsNull())
        return row;
    const int sex = KoenFromDjurTyp(BesEfk.FieldByName(u"KDDJTYP"_s).AsInteger());
    for (const char *f : {"VIFOEDVIKT", "VIFVUXVIKT", "VIFVUXVIK2"}) {
        const QVariant v = BesRasIns.Lookup(u"KDRAS;KDKOEN"_s,
                                            QVariantList{BesEfk.FieldByName(u"KDRAS"_s).AsInteger(), sex},
                                            QLatin1String(f));
        if (v.isValid())
            row.insert(QLatin1String(f), v);
    }
    return row;
}

// The header map is copied before any calculated field is set, so a helper can't see a value
// assigned a few lines earlier. That keeps the results independent of the order of the
// assignments.
void TEfkEditCore::calcHeader(TDataSet &ds)
{
    const QVariantMap header = CurrentRow(ds);
    const int kind = Int(header, u"KDDJTYP"_s);
    ds.FieldByName(u"KDKOEN"_s).SetValue(KoenFromDjurTyp(kind));
    ds.FieldByName(u"VIMEJLEVD"_s).SetValue(DailyDelivery(header));
    ds.FieldByName(u"PROREPROD"_s).SetValue(ProducedMilkValue(header));
    ds.FieldByName(u"BEUFSYSKRF"_s)
        .SetValue(IsSet(header, u"KDUFSYSKRF"_s) ? ConcentrateSystemText(Int(header, u"KDUFSYSKRF"_s)) : QString());
    const QVariantMap breed = breedRow();
    ds.FieldByName(u"VIFOEDVIKT"_s).SetValue(BirthWeight(breed));
    ds.FieldByName(u"VIFVUXVIKT"_s).SetValue(AdultWeight(breed, kind));
}

// An interval's end age and text depend on the header as well as on the row, so nothing is
// calculated without a current check. An end age of 0 means there is none and is shown as empty.
void TEfkEditCore::calcCategory(TDataSet &ds)
{
    if (!BesEfk.Active() || BesEfk.IsEmpty())
        return;
    const int end = TFoderstatNF::IntervalEndAge(ds, BesEfk);
    ds.FieldByName(u"ANSLAALDER"_s).SetValue(end == 0 ? QVariant() : QVariant(end));
    ds.FieldByName(u"BEEFKTYPX"_s).SetValue(TFoderstatNF::FeedingCheckCategoryText(ds, BesEfk));
}

void TEfkEditCore::calcFeed(TDataSet &ds)
{
    const QString id = ds.FieldByName(u"IDFODNR"_s).AsString();
    QString label;
    // As in the removed-feed dialog, a label that can't be built falls back to the feed number.
    try {
        label = FeedLabel(id, FeedName(id));
    } catch (...) {
        label = id;
    }
    ds.FieldByName(u"FeedDesc"_s).SetValue(label);
}

// Changes made by code outside editing are ignored. While editing, milkBusy_ keeps the assignments
// below from starting the handler again through their own OnChange events.
void TEfkEditCore::milkFieldChanged(const QString &field)
{
    using platform::ds::DataSetState;
    if (milkBusy_ || (BesEfk.State() != DataSetState::Edit && BesEfk.State() != DataSetState::Insert))
        return;
    platform::FlagGuard guard(milkBusy_);
    // The helpers adjust this map, and the results are then written back. After a change of
    // VIPRODMJK, for example, VIMLKHEM and LEVINDEX are set, while VIPRODMJK itself is skipped so
    // that what the user typed is not overwritten.
    QVariantMap header = CurrentRow(BesEfk);
    if (field == u"VIPRODMJK")
        ProducedChanged(header);
    else if (field == u"VIMLKHEM")
        HomeUseChanged(header);
    else
        DeliveryChanged(header);
    for (const char *f : {"VIPRODMJK", "VIMLKHEM", "LEVINDEX"}) {
        const QString name = QLatin1String(f);
        if (name == field)
            continue;
        const QVariant v = header.value(name);
        if (!v.isValid() || v.isNull())
            BesEfk.FieldByName(name).Clear();
        else
            BesEfk.FieldByName(name).SetValue(v);
    }
}

// An empty name passes here, and the check's own number is excluded so that its present name can
// be entered again. The abort keeps a taken name from being accepted into the field.
void TEfkEditCore::validateName(TField &field)
{
    const QString name = field.AsString();
    if (name.isEmpty() || !NameTaken(name, CurrentId()))
        return;
    info(u"Endagars utfodringskontroll måste ha ett unikt namn!"_s);
    if (Hooks.FocusField)
        Hooks.FocusField(u"BENAMN"_s);
    platform::Abort();
}

// ---- the current check -----------------------------------------------------------------------

void TEfkEditCore::BeforeLeave()
{
    // The moves made while the editor starts up must not validate or arrange anything.
    if (!firstActivationDone_)
        return;
    // Runs before the scroll, so the abort thrown by a refusal keeps the user on the check that
    // needs correcting.
    if (!ReadOnly)
        Validate();
    if (Hooks.Arrange)
        Hooks.Arrange();
}

// Pending edits belong to the check being left and are posted before the filters change. With no
// current check the number is 0 and both sets become empty.
void TEfkEditCore::openDetails()
{
    const int id = CurrentId();
    BesEfkK.CheckBrowseMode();
    BesEfkF.CheckBrowseMode();
    BesEfkK.SetFilterSQL(u"IDEFK = ?"_s, {id});
    BesEfkF.SetFilterSQL(u"IDEFK = ? AND IDRADNR BETWEEN 0 AND 99"_s, {id});
}

// RefreshState comes first, because the steps after it read ReadOnly. RadioFlag marks the call
// below as display and not a user's choice, so arriving at a check does not empty its end weight.
void TEfkEditCore::AfterArrive()
{
    if (!Activated)
        return;
    RefreshState();
    openDetails();
    if (Hooks.Arrange)
        Hooks.Arrange();
    if (KindOfCheck() == 1 && !BesEfk.IsEmpty()) {
        platform::FlagGuard radio(RadioFlag);
        LiveSlaughterClick(BesEfk.FieldByName(u"KDLIV"_s).AsBoolean());
    }
}

// Shows what SQL statements have written behind the list's back. The scroll events are off, so
// callers run AfterArrive or openDetails themselves. With locateId 0 no check is searched for.
void TEfkEditCore::refreshList(int locateId)
{
    SavedScrollEvents saved;
    SuspendScrollEvents(BesEfk, saved);
    try {
        BesEfk.Refresh();
        if (locateId > 0)
            BesEfk.Locate(u"IDEFK"_s, locateId);
    } catch (...) {
        RestoreScrollEvents(BesEfk, saved);
        throw;
    }
    RestoreScrollEvents(BesEfk, saved);
}

// ---- record operations ----------------------------------------------------------------------

void TEfkEditCore::appendDefaultCategories(int number)
{
    // found and given the defaults, or appended (a reused row keeps its other values)
    TSqlConnection *db = HerdDb();
    // Category 1 gets just ANDAGEKLV 150, category 2 neither default, category 3 both, and those
    // from 4 up just VIVIKTOKN 0.15.
    for (int n = 1; n <= kCategories; ++n) {
        if (db->scalar(u"SELECT COUNT(*) FROM rv_besefkk WHERE IDEFK = ? AND IDEFKTYP = ?"_s, {number, n}).toInt() == 0)
            db->exec(u"INSERT INTO rv_besefkk (IDEFK, IDEFKTYP) VALUES (?, ?)"_s, {number, n});
        if (n == 1 || n == 3)
            db->exec(u"UPDATE rv_besefkk SET ANDAGEKLV = 150 WHERE IDEFK = ? AND IDEFKTYP = ?"_s, {number, n});
        if (n >= 3)
            db->exec(u"UPDATE rv_besefkk SET VIVIKTOKN = 0.15 WHERE IDEFK = ? AND IDEFKTYP = ?"_s, {number, n});
    }
}

// Keeps the list from being empty: if archived checks exist but are hidden they are shown,
// otherwise a blank check is inserted. SetShowArchived calls back into this method, and ensuring_
// makes that inner call return at once.
void TEfkEditCore::EnsureOneCheck()
{
    if (ensuring_ || !BesEfk.Active() || !BesEfk.IsEmpty())
        return;
    platform::FlagGuard guard(ensuring_);
    platform::FlagGuard off(ValidationOff);
    if (!ShowArchived() && ArchivedCount() > 0) {
        SetShowArchived(true);
    } else {
        const int number = LastCheckId() + 1;
        HerdDb()->exec(u"INSERT INTO rv_besefk (IDEFK, KDEFKTYP, ANDAGLEV, IDDJGRP) VALUES (?, 0, 1, 0)"_s, {number});
        // Category rows left under this number would keep their old values, so they are removed
        // before the defaults are written.
        HerdDb()->exec(u"DELETE FROM rv_besefkk WHERE IDEFK = ?"_s, {number});
        appendDefaultCategories(number);
        // The row was inserted with SQL, so the list must be read again before it can become
        // current.
        refreshList(number);
        if (Activated)
            openDetails();
    }
}

// Fills the placeholder's row if the number exists and inserts one otherwise. The basic values are
// written first and the copied columns after them, so a copied group, animal type or number of
// delivery days replaces the default. Cow checks start with animal type 1, while young stock
// leaves it empty.
void TEfkEditCore::writeNewCheck(int number, const TNewCheckAnswer &answer)
{
    TSqlConnection *db = HerdDb();
    const bool exists = db->scalar(u"SELECT COUNT(*) FROM rv_besefk WHERE IDEFK = ?"_s, {number}).toInt() > 0;
    if (!exists)
        db->exec(u"INSERT INTO rv_besefk (IDEFK, KDEFKTYP) VALUES (?, 0)"_s, {number});
    db->exec(u"UPDATE rv_besefk SET KDEFKTYP = ?, KDUDFTYP = ?, KDDJTYP = ?, BENAMN = ?, DAEFKFOM = ?, IDDJGRP = 0, "
             u"ANDAGLEV = 1 WHERE IDEFK = ?"_s,
             {answer.Kind, answer.Kind == 1 ? answer.AgeBased : 0,
              answer.Kind == 0 ? QVariant(1) : QVariant(QMetaType::fromType<int>()), answer.Name,
              platform::clock::today().toString(Qt::ISODate), number});
    const QVector<QVariantMap> source =
        answer.CopyFromId > 0 ? qlmst::SelectRows(db, u"SELECT * FROM rv_besefk WHERE IDEFK = ?"_s, {answer.CopyFromId})
                              : QVector<QVariantMap>();
    if (!source.isEmpty()) {
        // Empty source columns are skipped, so the new check keeps its defaults there. Column
        // names can't be bound as parameters; they come from the fixed lists at the top.
        for (const QString &column : kCopiedHeader)
            if (IsSet(source.first(), column))
                db->exec(u"UPDATE rv_besefk SET "_s + column + u" = ? WHERE IDEFK = ?"_s,
                         {source.first().value(column), number});
        for (const QVariantMap &category :
             qlmst::SelectRows(db, u"SELECT * FROM rv_besefkk WHERE IDEFK = ? ORDER BY IDEFKTYP"_s, {answer.CopyFromId})) {
            const int n = Int(category, u"IDEFKTYP"_s);
            if (db->scalar(u"SELECT COUNT(*) FROM rv_besefkk WHERE IDEFK = ? AND IDEFKTYP = ?"_s, {number, n}).toInt() == 0)
                db->exec(u"INSERT INTO rv_besefkk (IDEFK, IDEFKTYP) VALUES (?, ?)"_s, {number, n});
            for (const QString &column : kCopiedCategory)
                if (IsSet(category, column))
                    db->exec(u"UPDATE rv_besefkk SET "_s + column + u" = ? WHERE IDEFK = ? AND IDEFKTYP = ?"_s,
                             {category.value(column), number, n});
        }
    } else {
        // Also reached when the check to copy from no longer exists.
        appendDefaultCategories(number);
    }
    // Read back because the copy may have brought an alternative with it. Feed rows are built from
    // that alternative's feed list, not copied, so the source's fed amounts do not follow. Without
    // an alternative the value is 0 and no rows are made.
    const int alternative = db->scalar(u"SELECT IDFSTGRP FROM rv_besefk WHERE IDEFK = ?"_s, {number}).toInt();
    if (alternative > 0)
        SyncFeedRows(number, alternative);
}

// Nothing is written until the question has been answered. The new row is then written with SQL,
// shown through refreshList, and made current by AfterArrive, since refreshList runs no scroll
// events.
bool TEfkEditCore::NewCheck(bool clicked)
{
    if (clicked)
        Validate();
    BesEfk.CheckBrowseMode();
    const bool placeholder = OnlyPlaceholder();
    // The placeholder was inserted under the highest number, so that number is used again.
    // Otherwise, with 7 as the highest, the new check becomes 8.
    const int number = placeholder ? LastCheckId() : LastCheckId() + 1;
    TNewCheckAnswer answer;
    if (!Hooks.AskNewCheck || !Hooks.AskNewCheck(answer, !placeholder))
        return false;
    if (placeholder)
        answer.CopyFromId = 0;
    platform::ui::WaitCursor hourglass;
    writeNewCheck(number, answer);
    {
        platform::FlagGuard off(ValidationOff);
        refreshList(number);
        AfterArrive();
    }
    // Needed again after the block: the end of the guard changes ValidationOff after AfterArrive
    // had set it.
    RefreshState();
    return true;
}

// Closes the gap a deleted check leaves. Deleting 3 from 3, 4 and 5 removes 3, then turns 4 into 3
// and 5 into 4. The numbers are collected before anything is changed. A table with rows for 5
// alone still moves them to 4, which keeps it in step with the other tables.
void TEfkEditCore::renumberTable(const QString &table, int checkId)
{
    TSqlConnection *db = HerdDb();
    QVector<int> ids;
    QSqlQuery q = db->query(u"SELECT DISTINCT IDEFK FROM "_s + table + u" WHERE IDEFK >= ? ORDER BY IDEFK"_s, {checkId});
    while (q.next())
        ids << q.value(0).toInt();
    // ascending, one check at a time: the number below is always free
    for (int id : ids) {
        if (id == checkId)
            db->exec(u"DELETE FROM "_s + table + u" WHERE IDEFK = ?"_s, {id});
        else
            db->exec(u"UPDATE "_s + table + u" SET IDEFK = ? WHERE IDEFK = ?"_s, {id - 1, id});
    }
}

void TEfkEditCore::DeleteCheck()
{
    if (OnlyPlaceholder() || CurrentId() <= 0)
        return;
    const QString name = BesEfk.FieldByName(u"BENAMN"_s).AsString();
    if (ShowMessageDlg(u"Radera endagars utfodringskontroll '"_s + name + u"' ?"_s, mtConfirmation, mbYesNo) != mrYes)
        return;
    platform::ui::WaitCursor hourglass;
    platform::FlagGuard off(ValidationOff);
    // Taken before the rows go, as the current check is another one afterwards.
    const int n = CurrentId();
    // Pending edits are dropped, not posted: their rows are about to disappear or change number.
    BesEfk.Cancel();
    BesEfkK.Cancel();
    BesEfkF.Cancel();
    // The four tables and the snapshots must all be renumbered alike. If one were left out, every
    // higher check would be matched with the rows of its neighbour.
    renumberTable(u"rv_besefkk"_s, n);
    renumberTable(u"rv_besefk"_s, n);
    Snapshots.RemoveCheck(n);
    renumberTable(u"rv_besefkf"_s, n);
    renumberTable(u"rv_besefkfk"_s, n);
    // EnsureOneCheck looks at the data set, so the deletion must be visible there before it is
    // called.
    refreshList(0);
    EnsureOneCheck();
    refreshList(0);
    AfterArrive();
}

// Archiving marks the check and empties its alternative, which also takes it off the copy list.
// The placeholder and checks already archived are left alone.
void TEfkEditCore::ArchiveCheck(bool clicked)
{
    if (clicked)
        Validate();
    if (OnlyPlaceholder() || IsArchived() || CurrentId() <= 0)
        return;
    const QString name = BesEfk.FieldByName(u"BENAMN"_s).AsString();
    if (ShowMessageDlg(u"Arkivera '"_s + name + u"' ?"_s, mtConfirmation, mbOKCancel) != mrOk)
        return;
    const int id = CurrentId();
    try {
        // Posting takes the row out of a list that hides archived checks, which moves the list to
        // another record. The suspended events keep that move from counting as the user leaving a
        // check.
        SavedScrollEvents saved;
        SuspendScrollEvents(BesEfk, saved);
        try {
            BesEfk.Edit();
            BesEfk.FieldByName(u"KDARKIV"_s).SetAsBoolean(true);
            BesEfk.FieldByName(u"IDFSTGRP"_s).Clear();
            BesEfk.Post();
        } catch (...) {
            RestoreScrollEvents(BesEfk, saved);
            throw;
        }
        RestoreScrollEvents(BesEfk, saved);
        // The snapshot gets the same change, so that archiving by itself does not count as an edit
        // when the editor closes.
        Snapshots.ArchiveCheck(id);
        {
            platform::FlagGuard off(ValidationOff);
            EnsureOneCheck();
            // The archived check can be found again only if archived checks are shown.
            refreshList(ShowArchived() ? id : 0);
            AfterArrive();
        }
    } catch (...) {
        BesEfk.Cancel();
        Snapshots.Checks.Cancel();
        throw;
    }
    // As in NewCheck, the state is set once more after the guard has ended.
    RefreshState();
}

void TEfkEditCore::SelectParameters(bool clicked)
{
    if (clicked)
        Validate();
    if (Hooks.SelectParameters)
        Hooks.SelectParameters(KindOfCheck() == 0 ? 14 : 18);
}

// The rows are posted first because FedTotal reads the table. The dialog writes VIBORT with SQL,
// so the feed rows are read again when it answers true.
void TEfkEditCore::RemovedFeed(bool clicked)
{
    if (clicked)
        Validate();
    BesEfkF.CheckBrowseMode();
    if (FedTotal() > 0) {
        if (Hooks.RemovedFeed && Hooks.RemovedFeed(CurrentId()))
            RefreshDataSet(BesEfkF, true);
    } else {
        info(u"Utfodrat mängd måste registreras innan borttaget foder kan beräknas!"_s);
    }
}

// ---- header ------------------------------------------------------------------------------------

void TEfkEditCore::AlternativeChosen()
{
    if (BesEfk.IsEmpty() || ReadOnly)
        return;
    const int alternative = BesEfk.FieldByName(u"IDFSTGRP"_s).AsInteger();
    if (BesEfk.State() == platform::ds::DataSetState::Browse)
        BesEfk.Edit();
    // The system belonging to the alternative follows along with the choice; if the alternative is
    // not in the plan period, the current value stays.
    const QVariant system = BesFGrp.Lookup(u"IDFSTGRP"_s, alternative, u"KDUFSYSKRF"_s);
    if (system.isValid())
        BesEfk.FieldByName(u"KDUFSYSKRF"_s).SetValue(system);
    // The header is posted before SyncFeedRows changes the feed rows in the database. If the
    // alternative was emptied, the existing feed rows are kept.
    BesEfk.Post();
    if (alternative > 0)
        SyncFeedRows(CurrentId(), alternative);
    RefreshDataSet(BesEfkF, false);
}

// Serves both the user's click and AfterArrive, which sets RadioFlag. The weight limit and the
// display are updated in both cases, and for read-only checks too.
void TEfkEditCore::LiveSlaughterClick(bool live)
{
    if (BesEfk.IsEmpty() || BesEfk.State() == platform::ds::DataSetState::Insert)
        return;
    const QVariant adult = BesEfk.FieldByName(u"VIFVUXVIKT"_s).Value();
    BesEfk.FieldByName(u"VISLVIKT"_s).SetMaxValue(EndWeightLimitOnSwitch(adult, live));
    if (Hooks.ShowLiveSlaughter)
        Hooks.ShowLiveSlaughter(live);
    if (ReadOnly)
        return;
    // When called on arrival, live equals the stored value and nothing is written, so browsing
    // does not alter a check. A user's click always counts and empties the end weight, because a
    // live weight and a carcass weight can't stand for each other.
    const bool changes = BesEfk.FieldByName(u"KDLIV"_s).AsBoolean() != live || !RadioFlag;
    if (!changes)
        return;
    if (BesEfk.State() == platform::ds::DataSetState::Browse)
        BesEfk.Edit();
    BesEfk.FieldByName(u"KDLIV"_s).SetAsBoolean(live);
    if (!RadioFlag)
        BesEfk.FieldByName(u"VISLVIKT"_s).Clear();
    BesEfk.Post();
}

// A negative limit means that none applies here, and the maximum set earlier stays.
void TEfkEditCore::EndWeightEntered()
{
    if (BesEfk.IsEmpty())
        return;
    const int limit = EndWeightLimitOnEnter(BesEfk.FieldByName(u"VIFVUXVIKT"_s).Value(),
                                            BesEfk.FieldByName(u"KDLIV"_s).AsBoolean(),
                                            BesEfk.FieldByName(u"KDDJTYP"_s).AsInteger());
    if (limit >= 0)
        BesEfk.FieldByName(u"VISLVIKT"_s).SetMaxValue(limit);
}

// ---- young-stock intervals -----------------------------------------------------------------------

QVector<TInterval> TEfkEditCore::readIntervals() const
{
    // Reads the table and not BesEfkK, so edits in the grid must have been posted. Start dates are
    // stored as ISO text and turned into dates for the calculation.
    QVector<TInterval> intervals;
    for (const QVariantMap &row : qlmst::SelectRows(
             HerdDb(), u"SELECT * FROM rv_besefkk WHERE IDEFK = ? ORDER BY IDEFKTYP"_s, {CurrentId()})) {
        TInterval i;
        i.Number = Int(row, u"IDEFKTYP"_s);
        i.Fom = row.value(u"FOM"_s);
        i.Tom = row.value(u"TOM"_s);
        i.Animals = row.value(u"ANDJUR"_s);
        i.Start = IsSet(row, u"DASTART"_s) ? QVariant(QDate::fromString(row.value(u"DASTART"_s).toString(), Qt::ISODate))
                                           : QVariant();
        i.StartAge = row.value(u"ANSTAALDER"_s);
        i.Growth = row.value(u"VITILLVXTD"_s);
        intervals << i;
    }
    return intervals;
}

// Writes back the columns the chaining may change; TOM and VITILLVXTD serve as input and are left
// as the user entered them. Empty values are bound as typed nulls, so a start that could not be
// worked out empties the column.
void TEfkEditCore::writeIntervals(const QVector<TInterval> &intervals)
{
    auto bound = [](const QVariant &v) { return v.isValid() && !v.isNull() ? v : QVariant(QMetaType::fromType<int>()); };
    for (const TInterval &i : intervals) {
        const QVariant start = i.Start.isValid() && !i.Start.isNull() ? QVariant(i.Start.toDate().toString(Qt::ISODate))
                                                                       : QVariant(QMetaType::fromType<QString>());
        HerdDb()->exec(u"UPDATE rv_besefkk SET FOM = ?, ANDJUR = ?, DASTART = ?, ANSTAALDER = ? "
                       u"WHERE IDEFK = ? AND IDEFKTYP = ?"_s,
                       {bound(i.Fom), bound(i.Animals), start, bound(i.StartAge), CurrentId(), i.Number});
    }
}

// Tells two cases apart: an invalid variant means there is no previous interval, as for n = 1,
// while a typed null means that it exists but has no end.
QVariant TEfkEditCore::PreviousIntervalEnd(int checkId, int n) const
{
    if (n <= 1)
        return QVariant();
    QSqlQuery q = HerdDb()->query(u"SELECT tom FROM rv_besefkk\nWHERE idefk = ? AND idefktyp = ?"_s, {checkId, n - 1});
    if (!q.next())
        return QVariant();
    return q.value(0).isNull() ? QVariant(QMetaType::fromType<int>()) : QVariant(q.value(0).toInt());
}

int TEfkEditCore::CurrentCategory() const
{
    return BesEfkK.Active() && !BesEfkK.IsEmpty() ? BesEfkK.FieldByName(u"IDEFKTYP"_s).AsInteger() : 0;
}

// Applies to young stock only. Both sets are posted first because the intervals are read from the
// table, and the grid is refreshed since the results are written there with SQL.
void TEfkEditCore::ChainIntervals(int n)
{
    if (BesEfk.IsEmpty() || KindOfCheck() != 1)
        return;
    BesEfk.CheckBrowseMode();
    BesEfkK.CheckBrowseMode();
    QVector<TInterval> intervals = readIntervals();
    ChainBounds(intervals, n);
    writeIntervals(intervals);
    RefreshDataSet(BesEfkK, true);
}

// The bounds are chained first and the intervals read again, so that the start dates build on the
// new bounds. chaining_ keeps field changes during the posts and refreshes from starting a new
// round.
void TEfkEditCore::ChainStartDates()
{
    if (chaining_ || BesEfk.IsEmpty() || KindOfCheck() != 1)
        return;
    platform::FlagGuard guard(chaining_);
    ChainIntervals(CurrentCategory());
    QVector<TInterval> intervals = readIntervals();
    ChainStarts(intervals, BesEfk.FieldByName(u"KDUDFTYP"_s).AsInteger(), BesEfk.FieldByName(u"ANDAGST"_s).Value());
    writeIntervals(intervals);
    RefreshDataSet(BesEfkK, true);
}

void TEfkEditCore::AnimalGridExit()
{
    // Posted here as well, because ChainIntervals returns before posting anything when the check
    // is for cows.
    BesEfkK.CheckBrowseMode();
    ChainIntervals(0);
}

// A row still being inserted is left alone until it has been posted.
void TEfkEditCore::AnimalFieldChanged()
{
    if (chaining_ || BesEfkK.State() == platform::ds::DataSetState::Insert)
        return;
    ChainStartDates();
}

} // namespace efk
