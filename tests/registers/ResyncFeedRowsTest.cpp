/*
 * Checks that feed rows owned by a ration column, a feeding check or another period's alternative
 * are brought in line with a master feed list. Each test seeds master and child rows with plain
 * SQL, opens both as tables, runs a resync and then reads the database back. Rows are matched by
 * feed, so amounts must follow the feed to its new number. The last test covers the text ids that
 * join an alternative's number and a feed.
 */
#include "registers/ResyncFeedRows.h"

#include "../app/HerdEnv.h"

#include "platform/core/Exceptions.h"

#include <QSqlQuery>

using herdtest::HerdEnv;

namespace {

// Key of the master list in these tests. The copy for period 202701 lives in the same table,
// rv_besffod, so the two periods must differ.
constexpr int kPlan = 202702;
constexpr int kAlt = 2;

struct Row {
    int nr;
    QString feed;
    QVariant amount;   // VIGIVA1 of a type-ration column
    // Null equals only null, so a new row without an amount does not pass for one holding 0.
    bool operator==(const Row &o) const
    {
        return nr == o.nr && feed == o.feed && amount.isNull() == o.amount.isNull()
               && (amount.isNull() || amount.toDouble() == o.amount.toDouble());
    }
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it must stay in
// the namespace of Row. A null amount prints as "-".
std::ostream &operator<<(std::ostream &os, const Row &r)
{
    return os << "(" << r.nr << " " << r.feed.toStdString() << " "
              << (r.amount.isNull() ? std::string("-") : r.amount.toString().toStdString()) << ")";
}

struct ResyncHerd : HerdEnv {
    // Numbers the feeds from 1 in list order and sets VIMINGIVA to half the number, so the second
    // feed gets 1.0. Deleting first lets one herd serve several cases.
    void setList(const QStringList &feeds, int period = kPlan, int alt = kAlt)
    {
        herdExec("DELETE FROM rv_besffod WHERE IDPNR = ? AND IDFSTGRP = ?", {period, alt});
        for (int i = 0; i < feeds.size(); ++i)
            herdExec("INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR, ANUTFDAG, ANUTFDAGQN, ANUTFDAGUD, "
                     "VIMINGIVA) VALUES (?, ?, ?, ?, 2, 3, 4, ?)",
                     {period, alt, i + 1, feeds[i], 0.5 * (i + 1)});
    }
    // Writes the numbers as given, so a case can start from negative numbers or two rows of one
    // feed.
    void setColumn(const QList<Row> &rows, int ration = 1, int column = 1)
    {
        herdExec("DELETE FROM rv_besqlm WHERE IDQLMST = ? AND IDQLMSTK = ?", {ration, column});
        for (const Row &r : rows)
            herdExec("INSERT INTO rv_besqlm (IDQLMST, IDQLMSTK, IDRADNR, IDFODNR, VIGIVA1) VALUES (?, ?, ?, ?, ?)",
                     {ration, column, r.nr, r.feed, r.amount});
    }
    // Reads by SQL rather than through the child table, so the result is what was stored and not
    // what a cursor holds.
    QList<Row> column(int ration = 1, int column = 1)
    {
        QList<Row> rows;
        QSqlQuery q = herdDb().query("SELECT IDRADNR, IDFODNR, VIGIVA1 FROM rv_besqlm WHERE IDQLMST = ? AND "
                                     "IDQLMSTK = ? ORDER BY IDRADNR",
                                     {ration, column});
        while (q.next())
            rows << Row{q.value(0).toInt(), q.value(1).toString(), q.value(2)};
        return rows;
    }
    // Opens both tables anew on each call, after the rows are seeded, so no cursor carries over
    // from an earlier case.
    void resyncColumn(const TResyncSteps &steps = {}, int ration = 1, int col = 1)
    {
        TUniTable master, child;
        OpenAlternativeFeedList(master, &herdDb(), kPlan, kAlt);
        OpenOwnerFeedRows(child, &herdDb(), "RV_BESQLM", {{"IDQLMST", "IDQLMSTK"}, {ration, col}, {}});
        ResyncTypeRationColumn(&herdDb(), master, child, ration, col, steps);
    }
};

} // namespace

TEST(ResyncFeedRows, ChildRowsFollowTheListAndKeepTheirAmounts)
{
    struct Case {
        const char *what;
        QStringList list;
        QList<Row> before;
        QList<Row> after;
    };
    // In the reversed case C moves from number 3 to 1 and takes its 30.0 along, while A moves the
    // other way through a number still in use. In the negative case A goes from -2 to 1, which C
    // holds until it is deleted.
    const Case cases[] = {
        {"an empty list deletes every row", {}, {{1, "A", 1.0}, {2, "B", 2.0}}, {}},
        {"a reversed list keeps the amounts under the new numbers",
         {"C", "B", "A"},
         {{1, "A", 10.0}, {2, "B", 20.0}, {3, "C", 30.0}},
         {{1, "C", 30.0}, {2, "B", 20.0}, {3, "A", 10.0}}},
        {"a new feed gets an empty row at its place",
         {"A", "D", "B"},
         {{1, "A", 1.0}, {2, "B", 2.0}},
         {{1, "A", 1.0}, {2, "D", QVariant()}, {3, "B", 2.0}}},
        {"rows left negative are kept or deleted like the others; -2 beside 2 does not collide",
         {"A", "B"},
         {{-2, "A", 5.0}, {2, "B", 7.0}, {1, "C", 9.0}, {-1, "E", 1.0}},
         {{1, "A", 5.0}, {2, "B", 7.0}}},
        {"of two rows of one feed one takes the number, the other goes",
         {"A"},
         {{1, "A", 1.0}, {2, "A", 2.0}},
         {{1, "A", 1.0}}},
    };
    ResyncHerd h;
    for (const Case &c : cases) {
        h.setList(c.list);
        h.setColumn(c.before);
        // It holds feed A on purpose: a resync selecting by ration alone would delete this row for
        // the empty list and renumber it to 3 for the reversed one.
        h.setColumn({{1, "A", 99.0}}, 1, 2);   // another column of the ration is left alone
        h.resyncColumn();
        EXPECT_EQ(h.column(), c.after) << c.what;
        EXPECT_EQ(h.column(1, 2), QList<Row>({{1, "A", 99.0}})) << c.what;
    }
    // the master rows are never changed
    EXPECT_EQ(h.herdScalar("SELECT COUNT(*) FROM rv_besffod WHERE IDPNR = ? AND IDFSTGRP = ? AND IDFODNR = 'A' AND "
                           "IDRADNR = 1",
                           {kPlan, kAlt})
                  .toInt(),
              1);
}

TEST(ResyncFeedRows, AFailureMidRunLeavesEveryRowAsItWasInsideAndOutsideATransaction)
{
    ResyncHerd h;
    h.setList({"C", "B", "A", "D"});
    // X is missing from the list and D is missing here, so a completed run would have to renumber,
    // delete and insert.
    const QList<Row> before = {{1, "A", 10.0}, {2, "B", 20.0}, {3, "C", 30.0}, {4, "X", 40.0}};
    TResyncSteps failing;
    int calls = 0;
    failing.OnChildRow = [&](TDataSet &, TDataSet &, bool) {
        if (++calls == 3)
            throw platform::Exception("fel mitt i");
    };
    for (const bool outer : {false, true}) {
        h.setColumn(before);
        // The callback captures the counter by reference and throws only when it equals 3. Without
        // the reset the second pass would start counting at 4 and never fail.
        calls = 0;
        if (outer)
            h.herdDb().startTransaction();
        TUniTable master, child;
        OpenAlternativeFeedList(master, &h.herdDb(), kPlan, kAlt);
        OpenOwnerFeedRows(child, &h.herdDb(), "RV_BESQLM", {{"IDQLMST", "IDQLMSTK"}, {1, 1}, {}});
        EXPECT_THROW(ResyncTypeRationColumn(&h.herdDb(), master, child, 1, 1, failing), platform::Exception);
        EXPECT_EQ(h.column(), before) << outer;
        // the child shows the database again
        EXPECT_EQ(child.RecordCount(), 4);
        // X is the row a full run would drop, so finding it at number 4 shows the open child table
        // holds no half-done state.
        EXPECT_TRUE(child.Locate("IDFODNR", "X"));
        EXPECT_EQ(child.FieldByName("IDRADNR").AsInteger(), 4);
        // A transaction opened by the caller must still be open after the failure, and one opened
        // by the resync must be gone.
        EXPECT_EQ(h.herdDb().inTransaction(), outer);
        if (outer)
            h.herdDb().commit();
        // Reading again after the commit proves the partial changes were undone inside the outer
        // transaction and not merely left pending.
        EXPECT_EQ(h.column(), before) << outer;
    }
}

TEST(ResyncFeedRows, InstancesWriteTheirInitialAndCopiedValues)
{
    ResyncHerd h;
    h.setList({"A", "B"});
    TUniTable master;
    OpenAlternativeFeedList(master, &h.herdDb(), kPlan, kAlt);

    // a one-day check: a new row gets ANDAG = 1; a kept row keeps its own
    h.herdExec("INSERT INTO rv_besefkf (IDEFK, IDRADNR, IDFODNR, ANDAG, VIUTF) VALUES (5, 1, 'B', 3, 8.5)");
    TUniTable checks;
    OpenOwnerFeedRows(checks, &h.herdDb(), "RV_BESEFKF", {{"IDEFK"}, {5}, {}});
    ResyncFeedingCheck(&h.herdDb(), master, checks, 5);
    // B moves from 1 to 2 with its 3 and 8.5, and A is new. IFNULL is needed because joining a
    // null makes the whole text null, and group_concat would then skip the row.
    EXPECT_EQ(h.herdScalar("SELECT group_concat(IDFODNR || IDRADNR || ':' || ANDAG || ':' || IFNULL(VIUTF, '-'), ' ') "
                           "FROM (SELECT * FROM rv_besefkf WHERE IDEFK = 5 ORDER BY IDRADNR)")
                  .toString(),
              "A1:1:- B2:3:8.5");

    // a young-stock ration
    h.herdExec("INSERT INTO rv_besudff (IDUDFST, IDRADNR, IDFODNR, VIGIVA1) VALUES (3, 1, 'B', 1.5), (3, 2, 'Q', 2)");
    TUniTable young;
    OpenOwnerFeedRows(young, &h.herdDb(), "RV_BESUDFF", {{"IDUDFST"}, {3}, {}});
    ResyncYoungStockRation(&h.herdDb(), master, young, 3);
    // B keeps 1.5 under number 2, Q is not in the list and goes, and A arrives without an amount.
    EXPECT_EQ(h.herdScalar("SELECT group_concat(IDFODNR || IDRADNR || ':' || IFNULL(VIGIVA1, '-'), ' ') "
                           "FROM (SELECT * FROM rv_besudff WHERE IDUDFST = 3 ORDER BY IDRADNR)")
                  .toString(),
              "A1:- B2:1.5");

    // the current period's copy: found and new rows take the master's values where present
    h.herdExec("INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR, ANUTFDAG, ANUTFDAGQN, ANUTFDAGUD, "
               "VIMAXGIVA) VALUES (202701, 2, 1, 'B', 1, 1, 1, 7.5), (202701, 2, 2, 'Z', 1, 1, 1, NULL)");
    TUniTable current;
    // Key columns and values pair up by position, so the alternative comes before the period in
    // both lists.
    OpenOwnerFeedRows(current, &h.herdDb(), "RV_BESFFOD", {{"IDFSTGRP", "IDPNR"}, {kAlt, 202701}, {}});
    ResyncCurrentPeriodAlternative(&h.herdDb(), master, current, 202701, kAlt);
    // B's ANUTFDAGQN goes from 1 to the master's 3 and its VIMINGIVA becomes 1.0, but its
    // VIMAXGIVA stays 7.5 because the master's is null. Z is deleted.
    EXPECT_EQ(h.herdScalar("SELECT group_concat(IDFODNR || IDRADNR || ':' || ANUTFDAGQN || ':' || VIMINGIVA || ':' || "
                           "IFNULL(VIMAXGIVA, '-'), ' ') FROM (SELECT * FROM rv_besffod WHERE IDPNR = 202701 ORDER BY "
                           "IDRADNR)")
                  .toString(),
              "A1:3:0.5:- B2:3:1.0:7.5");
}

TEST(ResyncFeedRows, ParamIdOfAnAlternativesFeed)
{
    struct Case { const char *id; int alternative; const char *feed; };
    // The feed is the part between the first and second underscore, so "12_X_Y" gives X. A prefix
    // that is not a number gives alternative 0 but still yields its feed part, so 0 alone does not
    // tell "0_" ids from "NF_" ones. Without an underscore the result is 0 and an empty feed, even
    // for "1001".
    const Case cases[] = {
        {"3_001-0012-001", 3, "001-0012-001"}, {"0_001-0012-001", 0, "001-0012-001"},
        {"12_X_Y", 12, "X"},                    {"NF_FodNamn", 0, "FodNamn"},
        {"An_LactDay", 0, "LactDay"},           {"1001", 0, ""},
        {"", 0, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ParamIdAlternative(c.id), c.alternative) << c.id;
        EXPECT_EQ(ParamIdFeedPart(c.id), QString(c.feed)) << c.id;
    }
    EXPECT_EQ(MakeParamId(2, "001-0012-001"), "2_001-0012-001");
}
