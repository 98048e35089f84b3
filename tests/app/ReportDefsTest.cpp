// Report definitions of the herd by selection mode, the copy of a saved
// standard set, the grid-column sets with their merge rule and the herd's
// list sort keys, on a real herd database.
#include "HerdEnv.h"

#include "platform/dataset/DataGrid.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using herdtest::HerdEnv;

namespace {

// GoogleTest builds a new fixture for each test, so no stored rows carry over. g refers into env
// and must stay declared after it.
class ReportDefs : public ::testing::Test {
protected:
    HerdEnv env;
    TGlobals &g = env.g();

    // Reads the table directly, so that a store is not judged by the program's own load. An entry
    // reads PARAMID@SORTORDER, as "DM@0". Mind the argument order: group comes first here, while
    // StoreReportParams takes the report first.
    QStringList rows(int group, int report)
    {
        QStringList ids;
        QSqlQuery q = env.herdDb().query(
            u"SELECT PARAMID, SORTORDER FROM rv_rappdefnf WHERE IDGROUP = ? AND IDREPORT = ? ORDER BY SORTORDER"_s,
            {group, report});
        while (q.next())
            ids << q.value(0).toString() + u'@' + q.value(1).toString();
        return ids;
    }
};

// A column entry in the grid's tab-separated form, with the field name as its title too and a
// width of 10.
QString entry(const QString &field, const QString &group)
{
    return field + u"\t10\t"_s + field + u"\tF\t"_s + group;
}

} // namespace

// Mode 1 means group 1, report 54, so the calls by number and the calls by mode reach the same
// rows. SORTORDER is the place in the list, from 0.
TEST_F(ReportDefs, StoreAndLoadByModeAndKey)
{
    EXPECT_TRUE(g.StoreReportParams(54, 1, {u"DM"_s, u"NEL20"_s, u"AAT20"_s}));
    EXPECT_EQ(rows(1, 54), (QStringList{u"DM@0"_s, u"NEL20@1"_s, u"AAT20@2"_s}));
    EXPECT_EQ(g.ReportParams(1), (QStringList{u"DM"_s, u"NEL20"_s, u"AAT20"_s}));
    // Storing again replaces; an empty list deletes the rows and appends none.
    EXPECT_TRUE(g.SaveReportParams(1, {u"PBV"_s}));
    EXPECT_EQ(rows(1, 54), (QStringList{u"PBV@0"_s}));
    EXPECT_TRUE(g.SaveReportParams(1, {}));
    EXPECT_EQ(rows(1, 54), QStringList());
    // An empty list means that the place exists with nothing saved in it. A mode or number without
    // a place gives no value at all, as the checks below show; callers have to keep the two apart.
    EXPECT_EQ(g.ReportParams(1), QStringList());
    // A negative number stores nothing and loads none.
    EXPECT_FALSE(g.StoreReportParams(-1, 1, {u"DM"_s}));
    EXPECT_FALSE(g.LoadReportParams(1, -1).has_value());
    // Modes that take the caller's report number have none of their own.
    EXPECT_FALSE(g.ReportParams(11).has_value());
    EXPECT_FALSE(g.SaveReportParams(13, {u"DM"_s}));
}

TEST_F(ReportDefs, ModeMapDecidesWhereASelectionIsStored)
{
    struct Case {
        int mode, group, report;
    };
    // The last case shows that the 0x80 bit does not count: 0x81 stores where mode 1 does and
    // replaces its row. Each id carries its mode number, so a row left by another case would be
    // noticed.
    const Case cases[] = {{0, 1, 53},  {1, 1, 54},  {2, 1, 51},  {3, 1, 52},  {4, 0, 3},   {5, 0, 2},  {6, 0, 1},
                          {7, 0, 0},   {8, 0, 4},   {9, 0, 5},   {10, 2, 51}, {12, 3, 1},  {14, 9, 51}, {16, 2, 52},
                          {18, 9, 52}, {0x80 + 1, 1, 54}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        const QString id = u"P%1"_s.arg(c.mode);
        ASSERT_TRUE(g.SaveReportParams(c.mode, {id}));
        EXPECT_EQ(rows(c.group, c.report), QStringList{id + u"@0"_s});
        EXPECT_EQ(g.ReportParams(c.mode), QStringList{id});
    }
    // A mode outside the map is refused instead of being stored under some default place.
    EXPECT_FALSE(g.SaveReportParams(20, {u"X"_s}));
}

TEST_F(ReportDefs, FailedStoreKeepsTheOldSelection)
{
    ASSERT_TRUE(g.StoreReportParams(1, 3, {u"DM"_s, u"NEL20"_s}));
    // The trigger refuses the second row, when the old rows are already deleted and AAT20 is
    // written. Finding DM and NEL20 again shows that delete and inserts are undone together.
    env.herdExec(u"CREATE TRIGGER no_bad BEFORE INSERT ON rv_rappdefnf WHEN NEW.PARAMID = 'BAD' "
                 u"BEGIN SELECT RAISE(ABORT, 'nej'); END"_s);
    EXPECT_FALSE(g.StoreReportParams(1, 3, {u"AAT20"_s, u"BAD"_s}));
    EXPECT_EQ(rows(3, 1), (QStringList{u"DM@0"_s, u"NEL20@1"_s}));
}

TEST_F(ReportDefs, CopyOfASavedStandardSet)
{
    env.commonExec(u"DELETE FROM rv_srappdefnf"_s);
    // The ANNAN rows differ from the wanted set in set number or report and must not come along.
    // The missing limits are there to show that NULL is copied as NULL and not as 0.
    env.commonExec(u"INSERT INTO rv_srappdefnf (IDLOPNR, IDGROUP, IDREPORT, SORTORDER, PARAMID, MINVALUE, MAXVALUE, KDCALC) "
                   u"VALUES (2, 3, 1, 0, 'DM', 10.5, NULL, 1), (2, 3, 1, 1, 'NEL20', NULL, 7.25, 0), "
                   u"(1, 3, 1, 0, 'ANNAN', NULL, NULL, NULL), (2, 3, 2, 0, 'ANNAN', NULL, NULL, NULL)"_s);
    // Three old rows against two new ones: if the copy merely overwrote by position, GAMMAL3 would
    // be left over.
    ASSERT_TRUE(g.StoreReportParams(1, 3, {u"GAMMAL"_s, u"GAMMAL2"_s, u"GAMMAL3"_s}));
    // The arguments are set number, source group and report, then target group and report. The
    // source lies in the common database, the target in the herd's.
    EXPECT_TRUE(g.CopyReportDefinition(2, 3, 1, 3, 1));
    QSqlQuery q = env.herdDb().query(u"SELECT PARAMID, SORTORDER, MINVALUE, MAXVALUE, KDCALC FROM rv_rappdefnf "
                                     u"WHERE IDGROUP = 3 AND IDREPORT = 1 ORDER BY SORTORDER"_s);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), u"DM"_s);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 10.5);
    EXPECT_TRUE(q.value(3).isNull());
    EXPECT_EQ(q.value(4).toInt(), 1);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), u"NEL20"_s);
    EXPECT_TRUE(q.value(2).isNull());
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 7.25);
    EXPECT_FALSE(q.next());

    // A row that cannot be written undoes the whole copy.
    env.herdExec(u"CREATE TRIGGER no_nel BEFORE INSERT ON rv_rappdefnf WHEN NEW.PARAMID = 'NEL20' AND NEW.IDREPORT = 2 "
                 u"BEGIN SELECT RAISE(ABORT, 'nej'); END"_s);
    // DM can be written to report 2 before NEL20 is refused, so KVAR alone at the end shows that
    // both the insert and the removal of the old row were undone.
    ASSERT_TRUE(g.StoreReportParams(2, 3, {u"KVAR"_s}));
    env.commonExec(u"INSERT INTO rv_srappdefnf (IDLOPNR, IDGROUP, IDREPORT, SORTORDER, PARAMID) VALUES (5, 3, 1, 0, 'DM'), "
                   u"(5, 3, 1, 1, 'NEL20')"_s);
    EXPECT_FALSE(g.CopyReportDefinition(5, 3, 1, 3, 2));
    EXPECT_EQ(rows(3, 2), QStringList{u"KVAR@0"_s});
}

// The last argument is the number of fixed columns, so Name is left out of the merge and never
// appears in a result.
TEST(GridColumns, NewColumnsJoinTheirGroup)
{
    // fixed: Name; groups A (a1, a2, a3) and B (b1, b2)
    const QStringList full{entry(u"Name"_s, u""_s),  entry(u"a1"_s, u"A"_s), entry(u"a2"_s, u"A"_s),
                           entry(u"a3"_s, u"A"_s),   entry(u"b1"_s, u"B"_s), entry(u"b2"_s, u"B"_s)};
    struct Case {
        const char *name;
        QStringList saved, merged;
    };
    // A missing column goes in behind the last saved column of its group: a1, b1, b2 puts a2 and
    // a3 between a1 and b1. The saved order is not touched, so b1, a2 gives b1, b2, a2, a1, a3,
    // with a1 behind a2. Groups with nothing saved follow at the end in their full order.
    const Case cases[] = {
        {"all saved: unchanged", {u"a1"_s, u"b1"_s, u"b2"_s, u"a2"_s, u"a3"_s},
         {u"a1"_s, u"b1"_s, u"b2"_s, u"a2"_s, u"a3"_s}},
        {"inserted after its group", {u"a1"_s, u"b1"_s, u"b2"_s}, {u"a1"_s, u"a2"_s, u"a3"_s, u"b1"_s, u"b2"_s}},
        {"group saved last: appended", {u"b1"_s, u"a2"_s}, {u"b1"_s, u"b2"_s, u"a2"_s, u"a1"_s, u"a3"_s}},
        {"group without saved column: appended", {u"a1"_s}, {u"a1"_s, u"a2"_s, u"a3"_s, u"b1"_s, u"b2"_s}},
        {"nothing saved", {}, {u"a1"_s, u"a2"_s, u"a3"_s, u"b1"_s, u"b2"_s}},
        {"a saved name without column stays for the caller to drop", {u"old"_s, u"b2"_s},
         {u"old"_s, u"b2"_s, u"b1"_s, u"a1"_s, u"a2"_s, u"a3"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MergeGridColumnNames(c.saved, full, 1), c.merged);
    }
}

TEST_F(ReportDefs, GridColumnsSavedAndApplied)
{
    const QStringList full{entry(u"Name"_s, u""_s), entry(u"a1"_s, u"A"_s), entry(u"a2"_s, u"A"_s),
                           entry(u"b1"_s, u"B"_s), entry(u"b2"_s, u"B"_s)};
    platform::ds::DataGrid grid;
    grid.SetFixedCols(1);
    // Shows b1 before a1, unlike the full list, so the saved order can be told from the default
    // one. The fixed Name column is not saved.
    grid.SetSelected({full.at(0), full.at(3), full.at(1)});
    ASSERT_TRUE(g.SaveGridColumns(grid, 3));
    EXPECT_EQ(g.ReportParams(3), (QStringList{u"b1"_s, u"a1"_s}));
    // Puts a name that no column has into mode 3's place, group 1 and report 52, behind the two
    // saved ones.
    env.herdExec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID) VALUES (1, 52, 2, 'gone')"_s);

    // Mode 3 adds the columns not saved yet; names without a column are dropped.
    g.ApplyGridColumns(grid, full, 3);
    // From b1, a1, gone: b2 joins b1, a2 joins a1, and gone is dropped. Name stays in front as the
    // fixed column.
    EXPECT_EQ(grid.Selected(), (QStringList{full.at(0), full.at(3), full.at(4), full.at(1), full.at(2)}));
    // Mode 2 shows only what was saved.
    ASSERT_TRUE(g.StoreReportParams(51, 1, {u"a2"_s}));
    g.ApplyGridColumns(grid, full, 2);
    EXPECT_EQ(grid.Selected(), (QStringList{full.at(0), full.at(2)}));
}

// Each of the five lists keeps its sort key in its own column. A missing, unknown or not allowed
// key is read as KO, so a list always has something to sort by.
TEST_F(ReportDefs, ListSortKeysOfTheHerd)
{
    env.herdExec(u"UPDATE rv_besvar SET BEFBINDEX = NULL, BEKKINDEX = 'PLATS~', BEUKINDEX = 'INS/BET', "
                 u"BEPMINDEX = 'GRUPP', BEDSINDEX = 'OKÄND'"_s);
    ASSERT_TRUE(g.ReadListIndexes());
    EXPECT_EQ(g.ListSortKeys[0], u"KO"_s);
    EXPECT_EQ(g.ListSortKeys[1], u"PLATS~"_s);
    EXPECT_EQ(g.ListSortKeys[2], u"KO"_s);   // kind 2 does not allow INS/BET
    EXPECT_EQ(g.ListSortKeys[3], u"GRUPP"_s);
    EXPECT_EQ(g.ListSortKeys[4], u"KO"_s);

    // Both an empty key and one of just a space count as blank. Their columns keep the old values,
    // PLATS~ and GRUPP.
    g.ListSortKeys = {u"AALDER"_s, QString(), u"BRUNST"_s, u" "_s, u"SIN"_s};
    ASSERT_TRUE(g.WriteListIndexes());
    QSqlQuery q = env.herdDb().query(u"SELECT BEFBINDEX, BEKKINDEX, BEUKINDEX, BEPMINDEX, BEDSINDEX FROM rv_besvar"_s);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), u"AALDER"_s);
    EXPECT_EQ(q.value(1).toString(), u"PLATS~"_s);   // blank keys are not written
    EXPECT_EQ(q.value(2).toString(), u"BRUNST"_s);
    EXPECT_EQ(q.value(3).toString(), u"GRUPP"_s);
    EXPECT_EQ(q.value(4).toString(), u"SIN"_s);
    // With nothing but blank keys there is nothing to write, and that is reported as false.
    g.ListSortKeys = {};
    EXPECT_FALSE(g.WriteListIndexes());

    // Without a herd database nothing is read.
    g.SelectHerd(0, 0, QString(), {}, true, false);
    EXPECT_FALSE(g.ReadListIndexes());
    EXPECT_EQ(g.ListSortKeys[0], QString());
}

// The name lists are filled anew by each call, not added to. The plain list leaves PLATS~ out,
// while the single-field list has it.
TEST_F(ReportDefs, SortKeyLookUpsOverTheIndexTable)
{
    QStringList names;
    g.ListTableIndexNames(names, u"rv_indakt"_s);
    EXPECT_FALSE(names.contains(u"PLATS~"_s));
    EXPECT_FALSE(names.contains(u"IDFODID^"_s));
    EXPECT_EQ(names.first(), u"KO"_s);
    g.ListSingleFieldIndexNames(names, u"rv_indakt"_s);
    EXPECT_EQ(names, (QStringList{u"KO"_s, u"PLATS~"_s}));
    QStringList captions;
    QList<int> keys;
    g.ListTableIndexCaptions(captions, keys, u"rv_indakt"_s);
    EXPECT_EQ(captions.first(), u"Löpnr"_s);
    // captions and keys run in parallel: the place of a caption chosen in a list is the place of
    // its key, which is what SortFieldsOfItem needs.
    EXPECT_EQ(captions.size(), keys.size());
    const int age = captions.indexOf(u"Ålder"_s);
    ASSERT_GE(age, 0);
    EXPECT_EQ(g.SortFieldsOfItem(keys, age), u"DAFOED;IDBONR"_s);
    // a key that is no index of the animal table is its own field list
    g.SortKeyCaptions(captions, keys, {u"Name;FormattedFeedStuffID"_s});
    EXPECT_EQ(g.SortFieldsOfItem(keys, 0), u"Name;FormattedFeedStuffID"_s);
    // Index -1, as from a list with nothing chosen or a caption not found, gives an empty field
    // list.
    EXPECT_EQ(g.SortFieldsOfItem(keys, -1), QString());
}
