// The calculation of feeding checks on a real herd database: the split, the
// balance check, the feed rows following the alternative, the refresh after
// editing and the window's calculation with the evaluation.

#include "EfkHerd.h"

#include "EFK/EfkCalc.h"

#include <gtest/gtest.h>

using namespace efktest;
using namespace efk;

// Checks how fed amounts are divided among the animal categories of a feeding check, and when
// stored results and the calculation date survive. The tests build a herd database through
// EfkHerd, change it, call the function under test and read the tables back. The split, the row
// sync and the refresh work by check number, while the window's calculation takes the open list.
// Snapshots have to be taken before the edits, because the refresh compares against them, and
// scripted answers have to be queued before the call that asks.
TEST(EfkCalc, SplitWritesAmountsAndDropsResults)
{
    EfkHerd h;
    h.addCowCheck(1, u"Januari"_s, 30);
    SplitConsumption(1, true);
    // The 30 fed divides 10 to 5 between categories 1 and 3: 30 x 10 / 15 = 20 and 30 x 5 / 15 =
    // 10. Category 2 takes no part and must be null, not zero.
    EXPECT_DOUBLE_EQ(h.feedValue(1, 1, u"VIKONS1"_s).toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(h.feedValue(1, 1, u"VIKONS3"_s).toDouble(), 10.0);
    EXPECT_TRUE(h.feedValue(1, 1, u"VIKONS2"_s).isNull());
    EXPECT_EQ(h.count(u"rv_besefkfk"_s), 0);
    EXPECT_TRUE(IsConsumptionBalanced(1));
    // a lock above the net consumption leaves the row unbalanced
    h.exec(u"UPDATE rv_besefkf SET KDLAAS1 = 1, VIKONS1 = 40 WHERE IDRADNR = 1"_s);
    SplitConsumption(1, true);
    // Category 1 is locked at 40 of 30 fed, so nothing is left to share. Category 3 must lose its
    // old 10 and must not go negative.
    EXPECT_TRUE(h.feedValue(1, 1, u"VIKONS3"_s).isNull());
    EXPECT_FALSE(IsConsumptionBalanced(1));
    SplitConsumption(1, false);
    EXPECT_DOUBLE_EQ(h.feedValue(1, 1, u"VIKONS1"_s).toDouble(), 40.0);
    EXPECT_TRUE(IsConsumptionBalanced(2));   // no feed rows at all
}

TEST(EfkCalc, FeedRowsFollowTheAlternative)
{
    EfkHerd h;
    h.addCowCheck(1, u"Januari"_s);
    // The alternative now gives the first feed number 5, drops the second and has a third as
    // number 2, so one sync has to renumber, delete and insert.
    h.exec(u"UPDATE rv_besffod SET IDRADNR = 5 WHERE IDFODNR = '001-0001-001'"_s);
    h.exec(u"DELETE FROM rv_besffod WHERE IDFODNR = '001-0002-001'"_s);
    h.exec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (?, 1, 2, '001-0003-001')"_s, {kPlan});
    // the window asks before recorded amounts go; No keeps every row
    h.messages.answer(platform::ui::mrNo);
    EXPECT_FALSE(SyncFeedRowsAsking(1, 1, [](const QString &) { return u"Korn"_s; }));
    EXPECT_TRUE(h.messages.last().text.contains(u"1-2-1 Korn"_s));
    EXPECT_EQ(h.feedsOf(1), u"1:001-0001-001:20:1 2:001-0002-001:10:1"_s);
    h.messages.answer(platform::ui::mrYes);
    EXPECT_TRUE(SyncFeedRowsAsking(1, 1, {}));
    // Rows are matched by feed, not by number: the first feed keeps its 20 under number 5, while
    // the added feed starts without an amount.
    EXPECT_EQ(h.feedsOf(1), u"2:001-0003-001::1 5:001-0001-001:20:1"_s);
    // nothing recorded in the rows that go: no question
    h.exec(u"DELETE FROM rv_besffod WHERE IDFODNR = '001-0003-001'"_s);
    // Earlier questions stay in the log, so only an unchanged count proves that none was asked.
    const int asked = h.messages.count();
    EXPECT_TRUE(SyncFeedRowsAsking(1, 1, {}));
    EXPECT_EQ(h.messages.count(), asked);
    EXPECT_EQ(h.feedsOf(1), u"5:001-0001-001:20:1"_s);
}

TEST(EfkCalc, RefreshAfterEditingLooksAtRealChangesOnly)
{
    EfkHerd h;
    h.addCowCheck(1, u"Januari"_s);
    h.addCowCheck(2, u"Februari"_s);
    h.addCowCheck(3, u"Mars"_s);
    TEfkSnapshots snapshots;
    snapshots.Take();
    h.exec(u"UPDATE rv_besefk SET BENAMN = 'Nytt namn' WHERE IDEFK = 1"_s);
    h.exec(u"UPDATE rv_besefkk SET ANDJUR = 12 WHERE IDEFK = 2 AND IDEFKTYP = 1"_s);
    h.exec(u"UPDATE rv_besefkf SET VIUTF = 40 WHERE IDEFK = 3 AND IDRADNR = 1"_s);
    EXPECT_FALSE(CheckChanged(1, snapshots));
    EXPECT_TRUE(CheckChanged(2, snapshots));
    RecalcChangedChecks(snapshots);
    EXPECT_EQ(h.count(u"rv_besefkfk"_s, u"IDEFK = 1"_s), 1);   // a new name keeps the results
    EXPECT_EQ(h.count(u"rv_besefkfk"_s, u"IDEFK IN (2, 3)"_s), 0);
    EXPECT_EQ(h.head(2, u"DAEFKBER"_s).toString(), u"2027-01-11"_s);
    // 40 x 10 / 15 = 26.67 and 40 x 5 / 15 = 13.33 are stored with one decimal, and the parts
    // still add up to 40.
    EXPECT_DOUBLE_EQ(h.feedValue(3, 1, u"VIKONS1"_s).toDouble(), 26.7);
    EXPECT_DOUBLE_EQ(h.feedValue(3, 1, u"VIKONS3"_s).toDouble(), 13.3);
    // Nothing else in this test splits check 1, so the empty share shows that the refresh passed
    // it by.
    EXPECT_TRUE(h.feedValue(1, 1, u"VIKONS1"_s).isNull());
}

TEST(EfkCalc, SnapshotsFollowDeleteAndArchive)
{
    EfkHerd h;
    h.addCowCheck(1, u"Januari"_s);
    h.addCowCheck(2, u"Februari"_s);
    h.addCowCheck(3, u"Mars"_s);
    TEfkSnapshots snapshots;
    snapshots.Take();
    snapshots.RemoveCheck(1);
    // Two checks remain with five categories and two feed rows each, hence 10 and 4: check 1 has
    // to leave all three snapshots.
    EXPECT_EQ(snapshots.Checks.RecordCount(), 2);
    EXPECT_EQ(snapshots.Categories.RecordCount(), 10);
    EXPECT_EQ(snapshots.Feeds.RecordCount(), 4);
    // Later checks move down one number: Februari is now 1, and the check 2 archived next is Mars.
    EXPECT_EQ(snapshots.Checks.Lookup(u"IDEFK"_s, 1, u"BENAMN"_s).toString(), u"Februari"_s);
    snapshots.ArchiveCheck(2);
    EXPECT_TRUE(snapshots.Checks.Lookup(u"IDEFK"_s, 2, u"KDARKIV"_s).toBool());
    EXPECT_TRUE(snapshots.Checks.Lookup(u"IDEFK"_s, 2, u"IDFSTGRP"_s).isNull());
}

namespace {

// The open list that CalculateCheck takes, latest start date first and the higher number first on
// equal dates.
struct ListOfChecks {
    TUniTable list;
    explicit ListOfChecks(EfkHerd &h)
    {
        list.SetConnection(h.db.CurBesConnection->database());
        list.SetTableName(u"rv_besefk"_s);
        list.SetIndexFieldNames(u"DAEFKFOM DESC;IDEFK DESC"_s);
        list.Open();
    }
};

} // namespace

TEST(EfkCalc, CalculationStampsOnlyAnEvaluatedCheck)
{
    EfkHerd h;
    h.addCowCheck(1, u"Januari"_s);
    ListOfChecks checks(h);
    auto calc = h.object();
    int splits = 0;
    CalculateCheck(checks.list, *calc, {[&] { ++splits; }});
    EXPECT_EQ(splits, 1);
    EXPECT_EQ(h.head(1, u"DAEFKBER"_s).toDate(), kToday);
    EXPECT_DOUBLE_EQ(h.scalar(u"SELECT FKVARDE FROM rv_besefkfk WHERE IDEFK = 1 AND PARAMID = 'DMI'"_s).toDouble(), 20);

    // the evaluation fails: the date stays empty (results of evaluated categories may stay)
    h.onCheck = [] { return ftest::replyOf(u"OFCResult"_s, {}); };
    h.calls->blankSchemas << u"AnimalDataset"_s;
    CalculateCheck(checks.list, *h.object(), {});
    // The first calculation stamped kToday, so an empty date shows that a failed run clears the
    // old stamp.
    EXPECT_TRUE(h.head(1, u"DAEFKBER"_s).isNull());
}

TEST(EfkCalc, ACheckWhoseMilkProducedIsMissingIsNotEvaluated)
{
    // the delivery is typed, its delivery index is not: "Producerad mjölk" stays empty
    EfkHerd h;
    h.addCowCheck(1, u"Januari"_s);
    h.exec(u"UPDATE rv_besefk SET DAEFKBER = NULL, VIPRODMJK = NULL, VIMEJLEV = 1500, ANDAGLEV = 1, LEVINDEX = NULL"_s);
    ListOfChecks checks(h);
    CalculateCheck(checks.list, *h.object(), {});
    EXPECT_EQ(h.lists,
              QStringList{u"Felmeddelanden från beräkningen!: Beräkning kan inte utföras då producerad mjölk saknas!"_s});
    EXPECT_EQ(h.calls->log.count(u"CalculateFeedingCheck"_s), 0);
    // addCowCheck leaves one result row, so zero shows that old results go even when the
    // evaluation is refused.
    EXPECT_EQ(h.count(u"rv_besefkfk"_s), 0);
    EXPECT_TRUE(h.head(1, u"DAEFKBER"_s).isNull());
}

TEST(EfkCalc, UnbalancedCheckIsNotEvaluated)
{
    EfkHerd h;
    h.addCowCheck(1, u"Januari"_s);
    // With no animals in any category nobody can take the fed amount, so the balance check fails
    // and stops the work before any evaluation call.
    h.exec(u"UPDATE rv_besefkk SET ANDJUR = 0"_s);
    ListOfChecks checks(h);
    auto calc = h.object();
    CalculateCheck(checks.list, *calc, {});
    EXPECT_EQ(h.messages.last().text, u"Foderkonsumtion är inte i balans!"_s);
    EXPECT_EQ(h.count(u"rv_besefkfk"_s), 0);
    EXPECT_TRUE(h.head(1, u"DAEFKBER"_s).isNull());
    EXPECT_TRUE(h.calls->log.isEmpty());
}

TEST(EfkCalc, PlaceholderListIsNotCalculated)
{
    EfkHerd h;
    // This row has neither name nor alternative; as the only one it makes the list count as a
    // placeholder.
    h.exec(u"INSERT INTO rv_besefk (IDEFK, KDEFKTYP, ANDAGLEV, IDDJGRP) VALUES (1, 0, 1, 0)"_s);
    ListOfChecks checks(h);
    EXPECT_TRUE(ListHoldsOnlyPlaceholder(checks.list));
    CalculateCheck(checks.list, *h.object(), {});
    EXPECT_TRUE(h.calls->log.isEmpty());
    EXPECT_EQ(h.messages.count(), 0);
}
