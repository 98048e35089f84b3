// The settings object's report definitions (the NorFor parameter lists of
// RV_RAPPDEFNF by selection mode), the grid-column sets saved through them,
// the herd's list sort keys in RV_BESVAR, and the search and sort commands.
#include "app/Globals.h"

#include "app/SqlFind.h"
#include "app/SqlSort.h"
#include "CommonSql/DbDef.h"
#include "CommonSql/SqlUtils.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataGrid.h"
#include "platform/sql/Transaction.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

// Both helpers give null instead of a connection that is not open, so callers need to test just
// the pointer.
TSqlConnection *commonDb() { return DbGlobals && DbGlobals->CommonConnection && DbGlobals->CommonConnection->isOpen() ? DbGlobals->CommonConnection.get() : nullptr; }
TSqlConnection *herdDb() { return DbGlobals && DbGlobals->CurBesConnected() ? DbGlobals->CurBesConnection.get() : nullptr; }

// A grid entry is one tab-separated text: part 0 is the field name and part 4 the group. An entry
// with fewer than five parts has an empty group, and such entries count as one group together.
QString entryField(const QString &entry) { return entry.section(u'\t', 0, 0); }
QString entryGroup(const QString &entry) { return entry.section(u'\t', 4, 4); }

// Ignores case and returns the first match. The -1 for a missing name also serves
// MergeGridColumnNames, where it loses against every real position in std::max.
int indexOfName(const QStringList &names, const QString &name)
{
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Runs `work` in one transaction on the connection: committed when it
// returns, rolled back when it throws; false then.
template <typename Work>
bool inTransaction(TSqlConnection *c, Work work)
{
    // No connection counts as a failure, so the result of herdDb() can be passed in untested.
    if (!c)
        return false;
    try {
        platform::sql::Transaction t(*c);
        work();
        t.commit();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Reads a query's updating table (protected in the data-set layer).
struct TSqlQueryAccess : platform::ds::SqlQuery {
    // Naming the protected member through this derived struct yields a pointer to member that can
    // be applied to any SqlQuery; the query need not be a TSqlQueryAccess and is not cast to one.
    static QString UpdatingTable(const platform::ds::SqlQuery &query)
    {
        return (query.*(&TSqlQueryAccess::updatingTable))();
    }
};

// The table a data set reads: a table's own, a query's updating table, else the given name.
QString dataSetTableName(platform::ds::DataSet &dataSet, const QString &given)
{
    // A query without an updating table falls through to the caller's name, as does a data set of
    // another kind.
    if (auto *table = dynamic_cast<platform::ds::SqlTable *>(&dataSet))
        return table->TableName();
    if (auto *query = dynamic_cast<platform::ds::SqlQuery *>(&dataSet)) {
        const QString updating = TSqlQueryAccess::UpdatingTable(*query);
        if (!updating.isEmpty())
            return updating;
    }
    return given;
}

} // namespace

// --- Report definitions -----------------------------------------------------------------

bool TGlobals::StoreReportParams(int report, int group, const QStringList &paramIds, int firstNumber)
{
    // A negative number means that there is no definition to write. SaveReportParams relies on
    // this by starting both numbers at -1.
    if (report < 0 || group < 0)
        return false;
    TSqlConnection *h = herdDb();
    return inTransaction(h, [&] {
        // The old rows go first and in the same transaction, so a failing insert brings the former
        // list back. An empty paramIds just deletes. With firstNumber 1 and three ids the rows get
        // SORTORDER 1, 2 and 3, which is the order LoadReportParams returns them in.
        h->exec(u"DELETE FROM rv_rappdefnf WHERE IDGROUP = ? AND IDREPORT = ?"_s, {group, report});
        for (int i = 0; i < paramIds.size(); ++i)
            h->exec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, PARAMID, SORTORDER) VALUES (?, ?, ?, ?)"_s,
                    {group, report, paramIds.at(i), firstNumber + i});
    });
}

bool TGlobals::SaveReportParams(int mode, const QStringList &paramIds)
{
    // Both stay -1 if ReportDefKey assigns nothing, and StoreReportParams then refuses the save
    // before touching a row.
    int report = -1, group = -1;
    ReportDefKey(mode, report, group, 0);
    return StoreReportParams(report, group, paramIds);
}

// No value means a negative report or group. A herd database that is not open gives an empty list,
// the same as a definition without rows. Exceptions from the query are not caught here and reach
// the caller.
std::optional<QStringList> TGlobals::LoadReportParams(int report, int group) const
{
    if (report < 0 || group < 0)
        return std::nullopt;
    QStringList ids;
    if (TSqlConnection *h = herdDb()) {
        QSqlQuery q = h->query(u"SELECT PARAMID FROM rv_rappdefnf WHERE IDGROUP = ? AND IDREPORT = ? ORDER BY SORTORDER"_s,
                               {group, report});
        while (q.next())
            ids << q.value(0).toString();
    }
    return ids;
}

// Uses the same ReportDefKey call as SaveReportParams, so a list is found again under the mode it
// was saved with. Change the two together.
std::optional<QStringList> TGlobals::ReportParams(int mode) const
{
    int report = -1, group = -1;
    ReportDefKey(mode, report, group, 0);
    return LoadReportParams(report, group);
}

// Copies one numbered set from the common database over the herd's definition. Both databases must
// be open. The target loses its old rows even when the set has none, and the result is then still
// true.
bool TGlobals::CopyReportDefinition(int setNumber, int sourceGroup, int sourceReport, int targetGroup,
                                    int targetReport)
{
    TSqlConnection *c = commonDb();
    TSqlConnection *h = herdDb();
    if (!c || !h)
        return false;
    // The saved set is read from Common first; the herd's rows are then
    // replaced in one transaction of the herd database.
    struct Row {
        // The values stay QVariant so that a NULL limit is carried over as NULL and not as 0 or an
        // empty text.
        QVariant sortOrder, paramId, minValue, maxValue, calc;
    };
    QList<Row> rows;
    try {
        QSqlQuery q = c->query(u"SELECT SORTORDER, PARAMID, MINVALUE, MAXVALUE, KDCALC FROM rv_srappdefnf "
                               u"WHERE IDGROUP = ? AND IDREPORT = ? AND IDLOPNR = ? ORDER BY SORTORDER"_s,
                               {sourceGroup, sourceReport, setNumber});
        while (q.next())
            rows << Row{q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)};
    } catch (const std::exception &) {
        // Leaving here, before the delete below, keeps the target definition as it was when the
        // set cannot be read.
        return false;
    }
    return inTransaction(h, [&] {
        h->exec(u"DELETE FROM rv_rappdefnf WHERE IDGROUP = ? AND IDREPORT = ?"_s, {targetGroup, targetReport});
        for (const Row &r : rows)
            h->exec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID, MINVALUE, MAXVALUE, KDCALC) "
                    u"VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                    {targetGroup, targetReport, r.sortOrder, r.paramId, r.minValue, r.maxValue, r.calc});
    });
}

// --- Grid columns -------------------------------------------------------------------------

QStringList MergeGridColumnNames(const QStringList &saved, const QStringList &fullEntries, int fixedCount)
{
    // The saved order is kept and each missing column is placed after the last listed column of
    // its group. With saved A, C and entries A and B in group 1 and C in group 2, B is missing; A
    // at position 0 is the last of its group, so the result is A, B, C.
    QStringList names = saved;
    for (int i = std::max(0, fixedCount); i < fullEntries.size(); ++i) {
        const QString field = entryField(fullEntries.at(i));
        if (indexOfName(names, field) >= 0)
            continue;
        const QString group = entryGroup(fullEntries.at(i));
        int last = -1;
        // Positions are looked up again for each missing field because names grows in the loop. A
        // field inserted earlier thus counts as a member of its group, and several missing fields
        // of one group keep the order of fullEntries.
        for (const QString &entry : fullEntries)
            if (entryGroup(entry) == group)
                last = std::max(last, indexOfName(names, entryField(entry)));
        // A group with no listed column, or one whose last column already ends the list, gets the
        // field at the end.
        if (last >= 0 && last < names.size() - 1)
            names.insert(last + 1, field);
        else
            names << field;
    }
    return names;
}

// Stores just the field names of the columns after the fixed ones, in their current order. The
// fixed columns and the other parts of each entry come from fullEntries when ApplyGridColumns
// rebuilds the grid.
bool TGlobals::SaveGridColumns(const platform::ds::DataGrid &grid, int mode)
{
    QStringList names;
    const QStringList entries = grid.Selected();
    for (int i = std::max(0, grid.FixedCols()); i < entries.size(); ++i)
        names << entryField(entries.at(i));
    return SaveReportParams(mode, names);
}

void TGlobals::ApplyGridColumns(platform::ds::DataGrid &grid, const QStringList &fullEntries, int mode)
{
    const int fixed = std::max(0, grid.FixedCols());
    // A mode without a definition is treated like an empty list. Unless the merge below adds
    // columns, the grid then shows the fixed ones alone.
    QStringList names = ReportParams(mode).value_or(QStringList());
    // The top bit of the low byte is masked out: 0x81 and 0x01 both give key 1. For keys 1 and 3
    // columns absent from the saved list are added; for other keys the saved list decides alone.
    const int key = mode & 0x7F;
    if (key == 1 || key == 3)
        names = MergeGridColumnNames(names, fullEntries, fixed);
    QStringList entries = fullEntries.mid(0, fixed);
    for (const QString &name : names) {
        // The search starts after the fixed columns, so a saved name equal to a fixed one does not
        // show that column twice. A saved name that fullEntries no longer has is dropped silently.
        for (int i = fixed; i < fullEntries.size(); ++i) {
            if (entryField(fullEntries.at(i)).compare(name, Qt::CaseInsensitive) == 0) {
                entries << fullEntries.at(i);
                break;
            }
        }
    }
    grid.SetSelected(entries);
}

// --- List sort keys -------------------------------------------------------------------------

namespace {
// The position is the list kind. ReadListIndexes reads its SELECT by the same positions, so a new
// kind needs its column at the same place in both.
const char16_t *const kListIndexColumns[TGlobals::kListKinds] = {u"BEFBINDEX", u"BEKKINDEX", u"BEUKINDEX",
                                                                  u"BEPMINDEX", u"BEDSINDEX"};
}

// A missing row, a NULL or a key that IsListSortKey rejects becomes "KO" for that kind. On failure
// all keys are cleared, and since WriteListIndexes skips empty keys, a failed read cannot lead to
// stored keys being overwritten with defaults.
bool TGlobals::ReadListIndexes()
{
    try {
        TSqlConnection *h = herdDb();
        // Throwing sends a database that is not open down the same path as a failed query, which
        // clears the keys.
        if (!h)
            throw platform::EDatabaseError(u"Besättningsdatabasen är inte öppen"_s);
        QSqlQuery q = h->query(u"SELECT BEFBINDEX, BEKKINDEX, BEUKINDEX, BEPMINDEX, BEDSINDEX FROM rv_besvar LIMIT 1"_s);
        const bool found = q.next();
        for (int kind = 0; kind < kListKinds; ++kind) {
            const QVariant v = found ? q.value(kind) : QVariant();
            const QString key = v.isNull() ? QString() : v.toString();
            ListSortKeys[kind] = !v.isNull() && IsListSortKey(kind, key) ? key : u"KO"_s;
        }
        return true;
    } catch (const std::exception &) {
        for (QString &key : ListSortKeys)
            key.clear();
        return false;
    }
}

bool TGlobals::WriteListIndexes()
{
    QStringList assignments;
    QVariantList values;
    for (int kind = 0; kind < kListKinds; ++kind) {
        if (ListSortKeys[kind].trimmed().isEmpty())
            continue;
        // Column and value are added in step because the placeholders are bound by position. With
        // keys for kinds 0 and 2 alone the statement sets befbindex and beukindex and leaves the
        // other columns untouched.
        assignments << QString::fromUtf16(kListIndexColumns[kind]).toLower() + u" = ?"_s;
        values << ListSortKeys[kind];
    }
    TSqlConnection *h = herdDb();
    if (!h || assignments.isEmpty())
        return false;
    try {
        h->exec(u"UPDATE rv_besvar SET "_s + assignments.join(u", "_s), values);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Turns a list item into the field list of its index. A key that is no index of the table is
// returned as it stands, as is any key while DbGlobals is not set.
QString TGlobals::SortFieldsOfItem(const QList<int> &keyIndexes, int item) const
{
    const QString key = SortKeyOfItem(keyIndexes, item);
    if (key.isEmpty() || !DbGlobals)
        return key;
    const QString fields = DbGlobals->IndexFields(DbTableName(2, u"INDAKT"_s), key);
    return fields.isEmpty() ? key : fields;
}

void TGlobals::ListTableIndexNames(QStringList &names, const QString &table) const
{
    names.clear();
    if (!DbGlobals)
        return;
    QStringList all;
    DbGlobals->TableIndexNames(all, table);
    // Index names holding "~" or "^" are kept out of the sort choices. The single-field list below
    // drops "^" alone, so the two lists can differ for the same table.
    for (const QString &name : all)
        if (!name.contains(u'~') && !name.contains(u'^'))
            names << name;
}

void TGlobals::ListSingleFieldIndexNames(QStringList &names, const QString &table) const
{
    names.clear();
    if (!DbGlobals)
        return;
    QStringList all;
    DbGlobals->SingleFieldIndexNames(all, table);
    for (const QString &name : all)
        if (!name.contains(u'^'))
            names << name;
}

void TGlobals::ListTableIndexCaptions(QStringList &captions, QList<int> &keyIndexes, const QString &table) const
{
    QStringList names;
    ListTableIndexNames(names, table);
    SortKeyCaptions(captions, keyIndexes, names);
}

// --- Search and sort commands -------------------------------------------------------------

namespace {
// The field lists and captions of the index names that have a caption, in
// pairs (an index without a caption is not offered).
void keysWithCaptions(const TGlobals &g, const QString &table, const QStringList &names, QStringList &fields,
                      QStringList &captions)
{
    // Both lists grow together, so the caption at a position always belongs to the field list at
    // that position.
    fields.clear();
    captions.clear();
    for (const QString &name : names) {
        // The test for "^" is needed here too, since ShowSortDialog can pass a caller's own keys
        // that no listing method has filtered.
        const QString caption = name.contains(u'^') ? QString() : g.SortKeyCaption(name);
        if (caption.isEmpty())
            continue;
        // A key that is no index of the table is a field list itself
        // ("Name;FormattedFeedStuffID").
        const QString indexFields = DbGlobals ? DbGlobals->IndexFields(table, name) : QString();
        captions << caption;
        fields << (indexFields.isEmpty() ? name : indexFields);
    }
}
} // namespace

int TGlobals::ShowFindDialog(QWidget *owner, platform::ds::DataSet &dataSet, int mode, const QString &tableName)
{
    TSqlFindDlg dlg(owner);
    dlg.SetCaseInsensitive(true);
    // Just the low byte of mode decides, so 0x101 searches while typing as 1 does.
    dlg.SetIncremental((mode & 0xFF) == 1);
    dlg.SetDataSet(dataSet);
    QStringList fields, captions;
    const bool sqlDataSet = dynamic_cast<platform::ds::SqlDataSet *>(&dataSet) != nullptr;
    // Other data sets have no SQL table whose indexes could be listed, so they get one fixed key.
    if (!sqlDataSet) {
        fields << u"Name"_s;
        captions << u"Fodermedelsnamn"_s;
    } else {
        const QString table = dataSetTableName(dataSet, tableName);
        QStringList names;
        ListSingleFieldIndexNames(names, table);
        keysWithCaptions(*this, table, names, fields, captions);
    }
    dlg.SetKeys(fields, captions);
    return ExecSearchDialog(dlg);
}

int TGlobals::ShowSortDialog(QWidget *owner, platform::ds::DataSet &dataSet, const QString &tableName,
                             const QStringList &keys)
{
    TSqlSortDlg dlg(owner);
    dlg.SetDataSet(dataSet);
    const QString table = dataSetTableName(dataSet, tableName);
    QStringList names = keys;
    // Keys given by the caller replace the table's own indexes; the two are not merged.
    if (names.isEmpty())
        ListTableIndexNames(names, table);
    QStringList fields, captions;
    keysWithCaptions(*this, table, names, fields, captions);
    dlg.SetKeys(fields, captions);
    // The current order as an index of the table, else as it stands (the
    // field-list keys of the client data sets).
    QString current = StripSortFieldSuffix(dataSet.IndexFieldNames());
    if (DbGlobals) {
        // Going from fields to index name and back gives the order in the spelling that
        // keysWithCaptions took from IndexFields, so it can be compared with the listed field
        // lists.
        const QString index = DbGlobals->IndexNameOfFields(table, dataSet.IndexFieldNames());
        if (!index.isEmpty())
            current = DbGlobals->IndexFields(table, index);
    }
    dlg.SetCurrentFields(current);
    return ExecSearchDialog(dlg);
}
