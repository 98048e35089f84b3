/*
 * Keeps the feed rows of a feeding check in step with its feed list, splits the consumption over
 * the categories and runs the calculation. Tables are read and written through the herd
 * connection, and rows travel as maps with upper-case column names. After editing, the tables are
 * compared with in-memory snapshots taken earlier, and a check that differs is synchronised first
 * and split afterwards. The split deletes the stored results, since they were computed from the
 * old amounts. CalculateCheck goes from split to balance test to evaluation, and sets the
 * calculation date only when the evaluation succeeds.
 */
#include "platform/ui/WaitCursor.h"
#include "EFK/EfkCalc.h"

#include "CommonSql/DbDef.h"
#include "CommonSql/DbHost.h"
#include "CommonSql/ExtDates.h"
#include "platform/core/Clock.h"
#include "EFK/EfkRules.h"
#include "Qlmst/QlmstPropagate.h"
#include "app/Globals.h"
#include "app/MessageDlg.h"
#include "norfor/FoderstatNF.h"
#include "registers/ResyncFeedRows.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace efk {

namespace {

// One of these columns being set is enough for RecordedFeedsLeaving to count a feed row as holding
// recorded values.
const QStringList kRecordedColumns = {u"VIUTF"_s,   u"PCSPILL"_s, u"VIBORT"_s,  u"PRBORT"_s,
                                      u"PRUTFBER"_s, u"VIKONS1"_s, u"VIKONS2"_s, u"VIKONS3"_s,
                                      u"VIKONS4"_s, u"VIKONS5"_s};

// Reads the row the query stands on, so next() must have returned true. Keys are made upper case
// so that lookups such as "IDFODNR" work however the column name is spelled in the table.
QVariantMap mapOf(const QSqlQuery &q)
{
    QVariantMap row;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        row.insert(rec.fieldName(i).toUpper(), q.value(i));
    return row;
}

TSplitCategories categoriesOf(int checkId)
{
    // IDEFKTYP counts from 1 and the array from 0, so type 3 lands in categories[2]. Types outside
    // 1 to kCategories are ignored, and a category without a row keeps its default.
    TSplitCategories categories;
    QSqlQuery q = HerdDb()->query(u"SELECT IDEFKTYP, ANDJUR FROM rv_besefkk WHERE IDEFK = ?"_s, {checkId});
    while (q.next()) {
        const int n = q.value(0).toInt();
        if (n >= 1 && n <= kCategories)
            categories[n - 1] = {true, q.value(1)};
    }
    return categories;
}

// The rows of a table grouped by check (every visible row of an open data set).
QHash<int, QVector<QVariantMap>> byCheck(TDataSet &rows)
{
    QHash<int, QVector<QVariantMap>> out;
    for (const QVariantMap &row : qlmst::DataSetRows(rows))
        out[row.value(u"IDEFK"_s).toInt()] << row;
    return out;
}

bool rowsDiffer(const QVariantMap &now, const QVariantMap &before, const QString &except = QString())
{
    // Only columns present in both maps are compared, so a column known to one side alone is no
    // difference. The column named by except is skipped as well.
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (it.key() == except || !before.contains(it.key()))
            continue;
        if (qlmst::ValuesDiffer(it.value(), before.value(it.key())))
            return true;
    }
    return false;
}

// Whether any row of `now` differs from its snapshot row of the same key.
bool keyedRowsDiffer(const QVector<QVariantMap> &now, const QVector<QVariantMap> &before, const QString &keyField)
{
    // The hash points into before instead of copying its rows, so before must stay unchanged while
    // the hash is in use.
    QHash<int, const QVariantMap *> snap;
    for (const QVariantMap &row : before)
        snap.insert(row.value(keyField).toInt(), &row);
    for (const QVariantMap &row : now) {
        // A row without a snapshot row of the same key does not count as a difference here.
        const auto it = snap.constFind(row.value(keyField).toInt());
        if (it != snap.constEnd() && rowsDiffer(row, *it.value()))
            return true;
    }
    return false;
}

// Replaces the snapshot's content with the table's present rows. The order passed in also becomes
// the snapshot's index; renumberSnapshot needs it to begin with IDEFK.
void loadSnapshot(TClientDataSet &snapshot, const QString &table, const QString &order)
{
    TUniTable rows(HerdDb()->database(), table);
    rows.SetIndexFieldNames(order);
    rows.Open();
    snapshot.Close();
    snapshot.LoadFrom(rows);
    snapshot.Open();
    snapshot.SetLogChanges(false);
    snapshot.SetIndexFieldNames(order);
}

// In one snapshot: the rows of the check go, every higher check's rows move
// down one number, visited in ascending order of IDEFK.
void renumberSnapshot(TClientDataSet &snapshot, int checkId)
{
    if (!snapshot.Active())
        return;
    // The bookmarks are collected before anything is changed, because deleting rows and changing
    // IDEFK, the leading index field, would disturb a walk that is still going on.
    QList<platform::ds::Bookmark> rows;
    for (snapshot.First(); !snapshot.Eof(); snapshot.Next())
        if (snapshot.FieldByName(u"IDEFK"_s).AsInteger() >= checkId)
            rows << snapshot.GetBookmark();
    for (const auto &bm : rows) {
        snapshot.GotoBookmark(bm);
        TField &id = snapshot.FieldByName(u"IDEFK"_s);
        // With checkId 3 and rows of checks 3, 4 and 5, the rows of 3 are deleted, then 4 becomes
        // 3 and 5 becomes 4. Going upwards, each number has been vacated before the next check's
        // rows take it.
        if (id.AsInteger() == checkId) {
            snapshot.Delete();
        } else {
            snapshot.Edit();
            id.SetAsInteger(id.AsInteger() - 1);
            snapshot.Post();
        }
    }
}

// The master is the feed list of the alternative in the plan period, the child the check's own
// feed rows. The steps let a caller act on the rows during the synchronisation; empty steps add
// nothing.
void resync(int checkId, int alternative, const TResyncSteps &steps)
{
    TUniTable master;
    OpenAlternativeFeedList(master, HerdDb(), PlanPeriod(), alternative);
    TUniTable child;
    OpenOwnerFeedRows(child, HerdDb(), u"RV_BESEFKF"_s, {{u"IDEFK"_s}, {checkId}, {}});
    ResyncFeedingCheck(HerdDb(), master, child, checkId, steps);
}

} // namespace

// Null until the globals and their connection exist. The routines below use the result without
// testing it, so the connection must be in place before they are called.
TSqlConnection *HerdDb() { return DbGlobals ? DbGlobals->CurBesConnection.get() : nullptr; }

// One month after the IdPnr of the globals. The feeds of an alternative are looked up under this
// period, not under IdPnr itself.
int PlanPeriod() { return PeriodAddMonths(Globals ? Globals->IdPnr : 0, 1); }

int PeriodLimit() { return Globals ? Globals->OfcMaxLength() : kDefaultPeriodLimit; }

QVariantMap CurrentRow(const TDataSet &dataSet)
{
    // An inactive or empty data set gives an empty map. Insert state is the exception: the new row
    // is not posted yet, so the set may still count as empty although its fields already hold
    // values.
    QVariantMap row;
    if (!dataSet.Active() || (dataSet.IsEmpty() && dataSet.State() != platform::ds::DataSetState::Insert))
        return row;
    for (TField *f : dataSet.Fields())
        row.insert(f->FieldName().toUpper(), f->Value());
    return row;
}

// ---- split and balance ----------------------------------------------------------------

void SplitConsumption(int checkId, bool split)
{
    TSqlConnection *db = HerdDb();
    const TSplitCategories categories = categoriesOf(checkId);
    QVector<QVariantMap> rows;
    {
        // The rows are copied and the query ends with this block, before the updates below write
        // to the same table.
        QSqlQuery q = db->query(u"SELECT * FROM rv_besefkf WHERE IDEFK = ?"_s, {checkId});
        while (q.next())
            rows << mapOf(q);
    }
    for (QVariantMap &row : rows) {
        SplitFeedRow(row, categories, split);
        QVariantList values;
        for (int n = 1; n <= kCategories; ++n)
            values << row.value(Cat("VIKONS", n));
        // The bound values follow the order of the placeholders: the category amounts first, then
        // the two key values that pick out the feed row.
        values << checkId << row.value(u"IDRADNR"_s);
        db->exec(u"UPDATE rv_besefkf SET VIKONS1 = ?, VIKONS2 = ?, VIKONS3 = ?, VIKONS4 = ?, VIKONS5 = ? "
                 u"WHERE IDEFK = ? AND IDRADNR = ?"_s,
                 values);
    }
    // Stored results belong to the amounts before the split and would no longer match.
    DeleteCheckResults(checkId);
}

// Stops at the first row out of balance. A check without feed rows counts as balanced.
bool IsConsumptionBalanced(int checkId)
{
    QSqlQuery q = HerdDb()->query(u"SELECT * FROM rv_besefkf WHERE IDEFK = ?"_s, {checkId});
    while (q.next())
        if (!FeedRowBalanced(mapOf(q)))
            return false;
    return true;
}

void DeleteCheckResults(int checkId) { HerdDb()->exec(u"DELETE FROM rv_besefkfk WHERE IDEFK = ?"_s, {checkId}); }

// ---- feed rows follow the alternative ---------------------------------------------------

void SyncFeedRows(int checkId, int alternative) { resync(checkId, alternative, {}); }

void SyncFeedRowsClearingAmounts(int checkId, int alternative)
{
    // Amounts remain only in categories whose KDLAAS flag is set. With KDLAAS2 alone set, VIKONS2
    // is kept and the other amounts are cleared, so a following split starts from the flagged
    // amounts.
    TResyncSteps steps;
    steps.OnChildRow = [](TDataSet &, TDataSet &child, bool) {
        for (int n = 1; n <= kCategories; ++n)
            if (!child.FieldByName(Cat("KDLAAS", n)).AsBoolean())
                child.FieldByName(Cat("VIKONS", n)).Clear();
    };
    resync(checkId, alternative, steps);
}

// Lists the feeds of the check that the alternative lacks, in row order, provided they hold at
// least one recorded value. Rows without values are passed over, since nothing entered would be
// lost with them. It must run before the synchronisation, while those rows are still there.
QStringList RecordedFeedsLeaving(int checkId, int alternative)
{
    QSet<QString> listed;
    QSqlQuery alt = HerdDb()->query(u"SELECT IDFODNR FROM rv_besffod WHERE IDPNR = ? AND IDFSTGRP = ?"_s,
                                    {PlanPeriod(), alternative});
    while (alt.next())
        listed.insert(alt.value(0).toString());
    QStringList leaving;
    QSqlQuery q = HerdDb()->query(u"SELECT * FROM rv_besefkf WHERE IDEFK = ? ORDER BY IDRADNR"_s, {checkId});
    while (q.next()) {
        const QVariantMap row = mapOf(q);
        const QString feed = row.value(u"IDFODNR"_s).toString();
        if (listed.contains(feed))
            continue;
        for (const QString &column : kRecordedColumns)
            if (IsSet(row, column)) {
                leaving << feed;
                // One set column is enough; going on would list the feed once for each further
                // value in the same row.
                break;
            }
    }
    return leaving;
}

QString LeavingFeedsQuestion(const QStringList &labels)
{
    return u"Foderstatsalternativet saknar följande fodermedel som har registrerade värden i kontrollen:\r\r"_s
           + labels.join(u"\r"_s) + u"\r\rSka fodermedlen och deras värden tas bort ur kontrollen?"_s;
}

bool AlternativeHasFeeds(int alternative)
{
    // Only rows numbered 0 to 99 count, so an alternative whose rows all have higher numbers is
    // treated as having no feeds.
    return HerdDb()
               ->scalar(u"SELECT COUNT(*) FROM rv_besffod WHERE IDPNR = ? AND IDFSTGRP = ? AND IDRADNR BETWEEN 0 AND 99"_s,
                        {PlanPeriod(), alternative})
               .toInt()
           > 0;
}

// The question appears only when recorded values would go. Any answer but Yes returns false with
// the feed rows untouched, so the caller must not treat the alternative as applied. Without a
// feedName function the labels are built with an empty name.
bool SyncFeedRowsAsking(int checkId, int alternative, const std::function<QString(const QString &)> &feedName)
{
    const QStringList leaving = RecordedFeedsLeaving(checkId, alternative);
    if (!leaving.isEmpty()) {
        QStringList labels;
        for (const QString &feed : leaving)
            labels << FeedLabel(feed, feedName ? feedName(feed) : QString());
        if (ShowMessageDlg(LeavingFeedsQuestion(labels), mtConfirmation, mbYesNo) != mrYes)
            return false;
    }
    SyncFeedRows(checkId, alternative);
    return true;
}

// ---- snapshots and the refresh after editing ---------------------------------------------

TEfkSnapshots::TEfkSnapshots()
{
    Checks.Name = u"cdsSnapEfk"_s;
    Categories.Name = u"cdsSnapEfkK"_s;
    Feeds.Name = u"cdsSnapEfkF"_s;
}

// Has to run before the editing whose effects are to be found, since CheckChanged and
// RecalcChangedChecks measure against this state.
void TEfkSnapshots::Take()
{
    loadSnapshot(Checks, u"rv_besefk"_s, u"IDEFK"_s);
    loadSnapshot(Categories, u"rv_besefkk"_s, u"IDEFK;IDEFKTYP"_s);
    loadSnapshot(Feeds, u"rv_besefkf"_s, u"IDEFK;IDRADNR"_s);
}

// Comparison goes by check number. When the tables drop a check and renumber the higher ones, the
// snapshots need the same shift, or old check 5, now 4, would be compared with the former check 4.
void TEfkSnapshots::RemoveCheck(int checkId)
{
    renumberSnapshot(Categories, checkId);
    renumberSnapshot(Checks, checkId);
    renumberSnapshot(Feeds, checkId);
}

// Makes the same change in the snapshot as archiving makes in a check's header, so that the flag
// and the emptied alternative are not taken for an edit. A closed snapshot or an unknown check is
// left alone.
void TEfkSnapshots::ArchiveCheck(int checkId)
{
    if (!Checks.Active() || !Checks.Locate(u"IDEFK"_s, checkId))
        return;
    try {
        Checks.Edit();
        Checks.FieldByName(u"KDARKIV"_s).SetAsBoolean(true);
        Checks.FieldByName(u"IDFSTGRP"_s).Clear();
        Checks.Post();
    } catch (...) {
        // Leaves edit state before the error is passed on, so the snapshot is not stuck with a
        // half-changed row.
        Checks.Cancel();
        throw;
    }
}

namespace {

// Rows grouped by IDEFK, used both for the present tables and for the snapshots.
struct TCheckRows {
    QHash<int, QVector<QVariantMap>> categories, feeds;
};

bool changed(const QVariantMap &header, const TCheckRows &now,
             const QHash<int, QVariantMap> &snapChecks, const TCheckRows &before)
{
    const int id = header.value(u"IDEFK"_s).toInt();
    const auto snap = snapChecks.constFind(id);
    // A check without a snapshot header is new and counts as changed. BENAMN is left out of the
    // comparison, so renaming a check does not cause a recalculation.
    if (snap == snapChecks.constEnd() || rowsDiffer(header, snap.value(), u"BENAMN"_s))
        return true;
    if (keyedRowsDiffer(now.categories.value(id), before.categories.value(id), u"IDEFKTYP"_s))
        return true;
    return keyedRowsDiffer(now.feeds.value(id), before.feeds.value(id), u"IDRADNR"_s);
}

TCheckRows tablesNow()
{
    TCheckRows rows;
    TUniTable categories(HerdDb()->database(), u"rv_besefkk"_s);
    categories.Open();
    rows.categories = byCheck(categories);
    TUniTable feeds(HerdDb()->database(), u"rv_besefkf"_s);
    feeds.Open();
    rows.feeds = byCheck(feeds);
    return rows;
}

// A closed snapshot gives an empty map, and changed() then answers true for whichever check it is
// asked about.
QHash<int, QVariantMap> snapshotChecks(TEfkSnapshots &snapshots)
{
    QHash<int, QVariantMap> out;
    if (snapshots.Checks.Active())
        for (const QVariantMap &row : qlmst::DataSetRows(snapshots.Checks))
            out.insert(row.value(u"IDEFK"_s).toInt(), row);
    return out;
}

} // namespace

bool CheckChanged(int checkId, TEfkSnapshots &snapshots)
{
    TUniTable headers(HerdDb()->database(), u"rv_besefk"_s);
    headers.SetFilterSQL(u"IDEFK = ?"_s, {checkId});
    headers.Open();
    // A check that no longer has a header row is reported as unchanged.
    if (headers.IsEmpty())
        return false;
    TCheckRows before;
    if (snapshots.Categories.Active())
        before.categories = byCheck(snapshots.Categories);
    if (snapshots.Feeds.Active())
        before.feeds = byCheck(snapshots.Feeds);
    return changed(CurrentRow(headers), tablesNow(), snapshotChecks(snapshots), before);
}

void RecalcChangedChecks(TEfkSnapshots &snapshots)
{
    TUniTable headers(HerdDb()->database(), u"rv_besefk"_s);
    headers.SetIndexFieldNames(u"IDEFK"_s);
    headers.Open();
    // Headers, present rows and snapshots are all read before the loop, so what is written for one
    // check does not affect the decision on a later one. The snapshots are only read here; Take
    // must run again before further edits are measured from the new state.
    const QVector<QVariantMap> checks = qlmst::DataSetRows(headers);
    headers.Close();
    const TCheckRows now = tablesNow();
    TCheckRows before;
    if (snapshots.Categories.Active())
        before.categories = byCheck(snapshots.Categories);
    if (snapshots.Feeds.Active())
        before.feeds = byCheck(snapshots.Feeds);
    const QHash<int, QVariantMap> snapChecks = snapshotChecks(snapshots);
    for (const QVariantMap &header : checks) {
        if (!changed(header, now, snapChecks, before))
            continue;
        const int id = header.value(u"IDEFK"_s).toInt();
        // The synchronisation comes before the split because it decides which feed rows and
        // amounts the split works on. A check whose IDFSTGRP is not above 0 has no list to follow
        // and is only split again.
        if (Int(header, u"IDFSTGRP"_s) > 0)
            SyncFeedRowsClearingAmounts(id, Int(header, u"IDFSTGRP"_s));
        SplitConsumption(id, true);
    }
}

// ---- the window's calculation -------------------------------------------------------------

bool ListHoldsOnlyPlaceholder(TDataSet &list)
{
    // A closed or empty list also answers true, so callers need no test of their own. A single row
    // is a placeholder only if it has neither a name nor a DAEFKFOM; with either one it is a real
    // check.
    if (!list.Active() || list.IsEmpty())
        return true;
    if (list.RecordCount() > 1)
        return false;
    return list.FieldByName(u"BENAMN"_s).AsString().isEmpty() && list.FieldByName(u"DAEFKFOM"_s).IsNull();
}

// Works on the list's current row and posts at once. An invalid date, such as QDate(), clears the
// field.
void StampCalculated(TDataSet &list, const QDate &date)
{
    list.Edit();
    if (date.isValid())
        list.FieldByName(u"DAEFKBER"_s).SetValue(date);
    else
        list.FieldByName(u"DAEFKBER"_s).Clear();
    list.Post();
}

void CalculateCheck(TDataSet &list, TFoderstatNF &calculation, const TCalculateHooks &hooks)
{
    if (ListHoldsOnlyPlaceholder(list))
        return;
    platform::ui::WaitCursor hourglass;
    // The old date goes first, so that an early return or an error further down cannot leave the
    // check looking calculated.
    StampCalculated(list, QDate());
    const int id = list.FieldByName(u"IDEFK"_s).AsInteger();
    const int kind = list.FieldByName(u"KDEFKTYP"_s).AsInteger();
    SplitConsumption(id, true);
    // The optional hook runs when the split amounts are already in the table but before they are
    // tested for balance.
    if (hooks.AfterSplit)
        hooks.AfterSplit();
    // The user is told and the calculation ends; the split amounts stay stored and the check keeps
    // its empty calculation date.
    if (!IsConsumptionBalanced(id)) {
        ShowMessageDlg(u"Foderkonsumtion är inte i balans!"_s, mtInformation, mbOKOnly);
        return;
    }
    DeleteCheckResults(id);
    // a check whose evaluation partly failed stays uncalculated (it is not offered for sending)
    if (calculation.RunFeedingCheck(id, kind))
        StampCalculated(list, platform::clock::today());
}

} // namespace efk
