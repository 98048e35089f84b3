// Type rations calculated end to end on a herd database: the documents sent,
// the answer written back (amounts, statuses, control values and limits), the
// refusals for missing data and the failures, none of which claims a
// calculation that did not happen.

#include "FoderstatFixture.h"

#include "app/KtoBer.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

using namespace ftest;
using namespace Qt::StringLiterals;

namespace {

// Sets up one ration column with two yield levels and two feeds, then lets each test change rows,
// run the calculation and read the tables back. The arguments that vary are the kind of run (0
// consequence, 1 optimisation, 2 automatic balancing) and the level, where 99 takes every level
// the column has and 1 takes that level alone. Animal ids in the documents end in the level, so
// 1-2 is level 2.
class CowRation : public ::testing::Test {
protected:
    Herd h;

    void SetUp() override
    {
        // The third value is dry matter in grams per kg and turns feed weight into dry matter: 40
        // kg of feed 11 is 40 * 350 / 1000 = 14 kg. Feed 13 is on the herd's list but not among
        // the ration group's feeds below, and the optimisation test depends on that.
        h.addFeed(11, u"001-0001-001"_s, 350, 150.0);
        h.addFeed(12, u"001-0002-001"_s, 880, 300.0);
        h.addFeed(13, u"001-0003-001"_s, 900, 200.0);
        // Decimals per parameter: DMI is rounded to one and NEL_bal to none. ECM_NEL has no row
        // here, and its 30.2 comes through as returned.
        h.frcParams.AppendRecord({u"DMI"_s, 1});
        h.frcParams.AppendRecord({u"NEL_bal"_s, 0});
        // An ordinary optimisation is refused while this milk price is null, so it has to be set
        // for the tests that optimise.
        h.exec(u"UPDATE rv_besvar SET PROREECM = 420"_s);
        h.exec(u"INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN, KDUFSYSKRF) VALUES (202701, 1, 'Ett', 0)"_s);
        // This list, not the ration rows, decides which feeds an optimisation may use.
        h.exec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (202701, 1, 1, '001-0001-001'), "
               "(202701, 1, 2, '001-0002-001')"_s);
        h.exec(u"INSERT INTO rv_bestyp (IDQLMST, IDFSTGRP, KDRAS, IDDJGRP, KDFKIKO, VILVIKTSKO, VILVIKTSFK, ANTDFKLVKO, ANTDFKLVFK) "
               "VALUES (1, 1, 2, 0, 0, 650, 560, 21, 30)"_s);
        // VIAVK1 and VIAVK2 are yields. In this category a level exists only where its yield is
        // set, so 25 and 35 give the animals 1-1 and 1-2. The days 1 to 100 become part of the
        // column's title in messages and progress texts.
        h.exec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, IDFSTTYP, ANDAGEKLVF, ANDAGEKLVT, VIAVK1, VIAVK2, PCFETT, "
               "PCPROT, VILEVVIKT, ANDAGEKLV) VALUES (1, 1, 1, 1, 1, 100, 25, 35, 4.2, 3.4, 650, 100)"_s);
        // VIGIVA1 and VIGIVA2 are kg of feed at each level, not dry matter. KDLAASGI1 = 1 locks
        // feed 12 at level 1, which an optimisation turns into an equal minimum and maximum.
        h.exec(u"INSERT INTO rv_besqlm (IDQLMST, IDQLMSTK, IDRADNR, IDFODNR, VIGIVA1, VIGIVA2, KDLAASGI1) "
               "VALUES (1, 1, 1, '001-0001-001', 40, 45, 0), (1, 1, 2, '001-0002-001', 8, 12, 1)"_s);
        // result parameters (group 2, report 51) and the cows' limits (group 3, report 1)
        h.exec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID) VALUES (2, 51, 0, 'DMI'), "
               "(2, 51, 1, 'NEL_bal'), (2, 51, 2, 'ECM_NEL')"_s);
        // KDCALC = 1 makes DMI take its limits from the recommendations. The other two use
        // MINVALUE and MAXVALUE as they stand, and a null there is sent as an empty limit.
        h.exec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID, MINVALUE, MAXVALUE, KDCALC) VALUES "
               "(3, 1, 0, 'DMI', NULL, NULL, 1), (3, 1, 1, 'NEL_bal', -5, 5, 0), (3, 1, 2, 'ECM_NEL', NULL, NULL, 0)"_s);
        // control rows: DMI locked at level 1, a parameter no longer selected
        h.exec(u"INSERT INTO rv_besqlmk (IDQLMST, IDQLMSTK, IDRADNR, PARAMID, KDLAASFK1, MINVARDE1, MAXVARDE1, FKVARDE1) "
               "VALUES (1, 1, 1, 'DMI', 1, 10, 30, 99), (1, 1, 2, 'OLD', 0, 1, 2, 3)"_s);
        // Recommended DMI limits for both levels. The two decimals of 18.04 make the rounding
        // visible wherever it is stored as 18.
        h.onRecommend = [] {
            return replyOf(u"RecommendationResult"_s, {{u"FRCRecommendation"_s, {{u"DMI"_s, u"1-1"_s, 18.04, 24.0},
                                                                                {u"DMI"_s, u"1-2"_s, 19.0, 26.0}}}});
        };
    }

    QVariant value(const QString &sql, const QVariantList &bind = {}) { return h.scalar(sql, bind); }
    // Reads one column of a parameter's control row. The column name is joined into the SQL
    // because an identifier cannot be bound; only the parameter id is. The digit that ends a
    // column name is the level, as in FKVARDE2.
    QVariant control(const QString &param, const QString &column)
    {
        return value(u"SELECT "_s + column + u" FROM rv_besqlmk WHERE IDQLMST = 1 AND IDQLMSTK = 1 AND PARAMID = ?"_s, {param});
    }
    QVariant feed(const QString &id, const QString &column)
    {
        return value(u"SELECT "_s + column + u" FROM rv_besqlm WHERE IDQLMST = 1 AND IDQLMSTK = 1 AND IDFODNR = ?"_s, {id});
    }
    // Filters on the column number alone, which is enough while the tests keep to a single
    // IDQLMST.
    QVariant status(const QString &column) { return value(u"SELECT "_s + column + u" FROM rv_bestypk WHERE IDQLMSTK = 1"_s); }
    // The optimisation's error text quotes this clause word for word, so changing its spelling
    // changes the expected messages too.
    static QString where() { return u"IDQLMST=1 AND IDQLMSTK=1"_s; }
};

} // namespace

TEST_F(CowRation, ConsequenceWritesControlValuesAndLimits)
{
    // 1e180 stands for a missing value and NOT_SELECTED has no row in the parameter selection, so
    // neither may reach the control rows as a number.
    h.onCalculate = [] {
        return replyOf(u"FRCResult"_s, {{u"FRCParameterValue"_s,
                                         {{u"1-1"_s, u"DMI"_s, 21.234}, {u"1-1"_s, u"NEL_bal"_s, 1e180},
                                          {u"1-2"_s, u"DMI"_s, 24.56}, {u"1-2"_s, u"ECM_NEL"_s, 30.2},
                                          {u"1-2"_s, u"NOT_SELECTED"_s, 1.0}}}});
    };
    auto o = h.object();
    ASSERT_TRUE(o->CalcCowRation(where(), 0, 1, 99));
    // Recommendations are fetched before the calculation and for DMI alone, the one parameter with
    // KDCALC = 1. The calculation itself asks for all selected parameters in SORTORDER.
    EXPECT_EQ(h.calls->log, (QStringList{u"GetRecommendations DMI"_s, u"CalculateRation"_s}));
    EXPECT_EQ(h.calls->params, (QStringList{u"DMI"_s, u"NEL_bal"_s, u"ECM_NEL"_s}));
    // Amounts go out as kg dry matter per feed and level: 45 * 350 / 1000 = 15.75 for feed 11 and
    // 12 * 880 / 1000 = 10.56 for feed 12, both at level 2.
    EXPECT_EQ(rowsOf(h.calls->rationXml, u"RationIngredient"_s, {u"FeedStuffID"_s, u"AnimalID"_s, u"Amount"_s}),
              (QStringList{u"11|1-1|14"_s, u"11|1-2|15.75"_s, u"12|1-1|7.04"_s, u"12|1-2|10.56"_s}));
    EXPECT_EQ(rowsOf(h.calls->animalXml, u"Animal"_s, {u"AnimalID"_s}), (QStringList{u"1-1"_s, u"1-2"_s}));
    EXPECT_DOUBLE_EQ(feed(u"001-0001-001"_s, u"VIGIVAKGTS1"_s).toDouble(), 14);
    // DMI: value rounded to its decimals; locked limits kept at level 1, recommendation at level 2
    EXPECT_EQ(control(u"DMI"_s, u"IDRADNR"_s).toInt(), 1);
    // The old 99 is replaced although the row is locked at this level: the lock covers the limits,
    // not the calculated value.
    EXPECT_DOUBLE_EQ(control(u"DMI"_s, u"FKVARDE1"_s).toDouble(), 21.2);
    EXPECT_DOUBLE_EQ(control(u"DMI"_s, u"MINVARDE1"_s).toDouble(), 10);
    EXPECT_DOUBLE_EQ(control(u"DMI"_s, u"MAXVARDE1"_s).toDouble(), 30);
    EXPECT_DOUBLE_EQ(control(u"DMI"_s, u"FKVARDE2"_s).toDouble(), 24.6);
    // Only KDLAASFK1 is set, so level 2 of the same row is unlocked and takes the recommended
    // minimum.
    EXPECT_DOUBLE_EQ(control(u"DMI"_s, u"MINVARDE2"_s).toDouble(), 19);
    // NEL_bal: NorFor's missing value leaves it empty; limits from the herd's limit row
    EXPECT_EQ(control(u"NEL_bal"_s, u"IDRADNR"_s).toInt(), 2);
    EXPECT_TRUE(control(u"NEL_bal"_s, u"FKVARDE1"_s).isNull());
    EXPECT_DOUBLE_EQ(control(u"NEL_bal"_s, u"MINVARDE1"_s).toDouble(), -5);
    EXPECT_DOUBLE_EQ(control(u"ECM_NEL"_s, u"FKVARDE2"_s).toDouble(), 30.2);
    // Row numbers follow the selection's order and start at 1, so SORTORDER 2 becomes row 3.
    EXPECT_EQ(control(u"ECM_NEL"_s, u"IDRADNR"_s).toInt(), 3);
    // the parameter no longer returned is gone; consequence calculations stamp nothing themselves
    EXPECT_EQ(value(u"SELECT count(*) FROM rv_besqlmk"_s).toInt(), 3);
    EXPECT_TRUE(status(u"KDOPTTYP1"_s).isNull());
    EXPECT_EQ(h.messages.count(), 0);
}

// A lock holds only while the control keeps its row number. DMI is stored as row 5 but comes back
// as row 1, so the locked minimum 10 is dropped and the recommended 18.04 takes its place.
TEST_F(CowRation, LockedLimitRefilledWhenTheControlMoved)
{
    h.exec(u"UPDATE rv_besqlmk SET IDRADNR = 5 WHERE PARAMID = 'DMI'"_s);
    h.onCalculate = [] {
        return replyOf(u"FRCResult"_s, {{u"FRCParameterValue"_s, {{u"1-1"_s, u"DMI"_s, 21.0}}}});
    };
    auto o = h.object();
    ASSERT_TRUE(o->CalcCowRation(where(), 0, 1, 1));
    EXPECT_EQ(control(u"DMI"_s, u"IDRADNR"_s).toInt(), 1);
    EXPECT_DOUBLE_EQ(control(u"DMI"_s, u"MINVARDE1"_s).toDouble(), 18);   // rounded to one decimal
}

TEST_F(CowRation, OptimisationWritesAmountsStatusesAndControls)
{
    // Feed 13 gets an amount in the ration without being in the group's feed list. It must not be
    // offered to the optimiser, nor survive the write, even though the answer below holds an
    // amount for it.
    h.exec(u"INSERT INTO rv_besqlm (IDQLMST, IDQLMSTK, IDRADNR, IDFODNR, VIGIVA1) VALUES (1, 1, 3, '001-0003-001', 2)"_s);
    // Amounts come back as kg dry matter. Code 1 is treated as success and 11 as a failed level,
    // yet the call as a whole still returns true.
    h.onOptimize = [] {
        return replyOf(u"OptimizationResult"_s,
                       {{u"OptimizationStatus"_s, {{u"1-1"_s, 1}, {u"1-2"_s, 11}}},
                        {u"OptimizedRation"_s,
                         {{u"1-1"_s, 11, 14.7}, {u"1-1"_s, 12, 7.04}, {u"1-2"_s, 11, 16.1}, {u"1-2"_s, 13, 1.0}}},
                        {u"OptimizationParameterValue"_s, {{u"1-1"_s, u"DMI"_s, 21.74}, {u"1-2"_s, u"NEL_bal"_s, -3.4}}}});
    };
    auto o = h.object();
    ASSERT_TRUE(o->CalcCowRation(where(), 1, 1, 99));
    EXPECT_FALSE(h.calls->autoBalance);
    EXPECT_EQ(rowsOf(h.calls->feedXml, u"OptimizationFeedstuff"_s, {u"FeedStuffId"_s}), (QStringList{u"11"_s, u"12"_s}));
    // the locked amount of feed 12 at level 1: minimum = maximum in kg dry matter
    EXPECT_EQ(rowsOf(h.calls->feedXml, u"FeedstuffLimit"_s, {u"FeedStuffId"_s, u"AnimalID"_s, u"Min"_s, u"Max"_s}),
              QStringList{u"12|1-1|7.04|7.04"_s});
    // One row per parameter and level. Limits that are not set travel as nulls, which rowsOf shows
    // as empty texts, hence the two bars that end the ECM_NEL row.
    const QStringList constraints =
        rowsOf(h.calls->constraintXml, u"OptimizationConstraint"_s, {u"ParameterID"_s, u"AnimalID"_s, u"Min"_s, u"Max"_s});
    EXPECT_TRUE(constraints.contains(u"NEL_bal|1-1|-5|5"_s));
    EXPECT_TRUE(constraints.contains(u"ECM_NEL|1-2||"_s));
    EXPECT_TRUE(constraints.contains(u"DMI|1-2|19|26"_s));   // recommended
    EXPECT_TRUE(constraints.contains(u"DMI|1-1|10|30"_s));   // the locked control limits win
    // statuses of both levels; the failed level reported and its amounts written as returned
    EXPECT_EQ(status(u"KDOPTTYP1"_s).toInt(), 2);
    // KDOPTSTA keeps the returned code, while KDOPTTYP is the kind of run plus one: 2 for an
    // optimisation, 3 for automatic balancing.
    EXPECT_EQ(status(u"KDOPTSTA1"_s).toInt(), 1);
    EXPECT_FALSE(status(u"DAOPT1"_s).isNull());
    EXPECT_EQ(status(u"KDOPTTYP2"_s).toInt(), 2);
    EXPECT_EQ(status(u"KDOPTSTA2"_s).toInt(), 11);
    // Only the failed level is listed, with category, days, level and yield: 2 is the level and 35
    // its VIAVK2.
    EXPECT_EQ(h.lists, QStringList{u"Information: Äldre kor 1-100 Avkastning (2): 35 "_s + LpStatusText(11)});
    // Dry matter is converted back to feed weight: 14.7 * 1000 / 350 = 42 at level 1 and 16.1 *
    // 1000 / 350 = 46 at level 2.
    EXPECT_DOUBLE_EQ(feed(u"001-0001-001"_s, u"VIGIVA1"_s).toDouble(), 42);
    EXPECT_DOUBLE_EQ(feed(u"001-0001-001"_s, u"VIGIVA2"_s).toDouble(), 46);
    EXPECT_DOUBLE_EQ(feed(u"001-0001-001"_s, u"VIGIVAKGTS2"_s).toDouble(), 16.1);
    // The locked amount comes back as it was: 7.04 * 1000 / 880 = 8.
    EXPECT_DOUBLE_EQ(feed(u"001-0002-001"_s, u"VIGIVA1"_s).toDouble(), 8);
    // feed 13 is not in the alternative: its row is gone
    EXPECT_EQ(value(u"SELECT count(*) FROM rv_besqlm"_s).toInt(), 2);
    EXPECT_EQ(value(u"SELECT min(IDRADNR) FROM rv_besqlm"_s).toInt(), 1);
    EXPECT_DOUBLE_EQ(control(u"DMI"_s, u"FKVARDE1"_s).toDouble(), 21.7);
    EXPECT_DOUBLE_EQ(control(u"NEL_bal"_s, u"FKVARDE2"_s).toDouble(), -3);
    EXPECT_DOUBLE_EQ(control(u"NEL_bal"_s, u"MAXVARDE2"_s).toDouble(), 5);
}

// Balancing runs without a milk price, where an ordinary optimisation is refused. The price
// parameter is still part of the animal document, with the value 0.
TEST_F(CowRation, AutoBalancingSendsNoMilkPrice)
{
    h.exec(u"UPDATE rv_besvar SET PROREECM = NULL"_s);
    h.onOptimize = [] {
        return replyOf(u"OptimizationResult"_s, {{u"OptimizationStatus"_s, {{u"1-1"_s, 1}}}});
    };
    auto o = h.object();
    ASSERT_TRUE(o->CalcCowRation(where(), 2, 1, 1));
    EXPECT_TRUE(h.calls->autoBalance);
    EXPECT_TRUE(rowsOf(h.calls->animalXml, u"AnimalParameterValue"_s, {u"AnimalParameterID"_s, u"DecimalValue"_s})
                    .contains(u"PricePerKgECM|0"_s));
    EXPECT_EQ(status(u"KDOPTTYP1"_s).toInt(), 3);
}

// Each case breaks one precondition inside a savepoint and runs a new object. The check looks for
// the absence of OptimizeRation rather than an empty log, so a recommendation call before the
// refusal is allowed.
TEST_F(CowRation, RefusedOptimisationsNameWhatIsMissing)
{
    struct Case {
        const char *name;
        QString sql;
        QString message;
    };
    // An empty message marks the price case; its expected text, which names the feed, is written
    // out at the comparison.
    const Case cases[] = {
        {"no limits", u"DELETE FROM rv_rappdefnf WHERE IDGROUP = 3"_s,
         u"Optimering kan inte utföras då optimeringsinställningar saknas!"_s},
        {"no milk price", u"UPDATE rv_besvar SET PROREECM = NULL"_s,
         u"Optimering kan inte utföras då mjölkpris saknas!"_s},
        {"no yields", u"UPDATE rv_bestypk SET VIAVK1 = NULL, VIAVK2 = NULL"_s,
         u"Optimering kan inte utföras då avkastningsnivåer saknas!"_s},
        {"feed outside the herd's table", u"UPDATE rv_besqlm SET IDFODNR = '009-0009-009' WHERE IDRADNR = 2"_s,
         u"Optimering kan inte utföras då fodermedel i besättningstabellen saknas!"_s},
        {"no feed rows", u"DELETE FROM rv_besqlm"_s,
         u"Optimering kan inte utföras då foder i foderstatsalternativ: 1 saknas!"_s},
        {"no price", u"UPDATE rv_besffod SET IDFODNR = '001-0003-001' WHERE IDRADNR = 2"_s, QString()},
    };
    for (const Case &c : cases) {
        Herd &hh = h;
        hh.exec(u"SAVEPOINT c"_s);
        hh.exec(c.sql);
        // The price is in the in-memory feed list, out of reach of the case's SQL and of the
        // rollback. Feed 13 therefore stays without a price, so this case has to come last or
        // restore the price itself.
        if (c.message.isEmpty())
            hh.herdFeeds.Locate(u"FeedStuffID"_s, 13), hh.herdFeeds.Edit(),
                hh.herdFeeds.FieldByName(u"Price_Kg"_s).Clear(), hh.herdFeeds.Post();
        hh.messages.clear();
        hh.calls->log.clear();
        auto o = hh.object();
        EXPECT_FALSE(o->CalcCowRation(where(), 1, 1, 99)) << c.name;
        EXPECT_FALSE(hh.calls->log.contains(u"OptimizeRation"_s)) << c.name;
        ASSERT_EQ(hh.messages.count(), 1) << c.name;
        EXPECT_EQ(hh.messages.at(0).text,
                  c.message.isEmpty() ? u"Optimering kan inte utföras då optimeringspris för foder 001-0003-001 saknas!"_s
                                      : c.message)
            << c.name;
        EXPECT_TRUE(status(u"KDOPTTYP1"_s).isNull()) << c.name;
        // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes it,
        // so the next case starts its own.
        hh.exec(u"ROLLBACK TO c"_s);
        hh.exec(u"RELEASE c"_s);
    }
}

// One object serves all four steps, so each also shows that the object still works after the
// failure before it. Messages are cleared between steps because every check counts the whole list.
TEST_F(CowRation, FailuresWriteNothing)
{
    // a NorFor error of the consequence call: shown, nothing written
    h.onCalculate = []() -> QString { throw platform::Exception(u"NorFor.Exception: Foderstaten går inte att beräkna"_s); };
    auto o = h.object();
    EXPECT_FALSE(o->CalcCowRation(where(), 0, 1, 1));
    ASSERT_EQ(h.messages.count(), 1);
    // The text after the fixed opening is NorFor's own, with the exception prefix removed by
    // CleanNorForError.
    EXPECT_EQ(h.messages.at(0).text, u"Fel vid konsekvensberäkning! Foderstaten går inte att beräkna"_s);
    EXPECT_DOUBLE_EQ(control(u"DMI"_s, u"FKVARDE1"_s).toDouble(), 99);
    EXPECT_EQ(value(u"SELECT count(*) FROM rv_besqlmk"_s).toInt(), 2);

    // a NorFor error of the optimisation: reported with the where clause, no status
    h.messages.clear();
    // The return type is spelled out because a lambda that only throws would deduce void and not
    // fit the handler.
    h.onOptimize = []() -> QString { throw platform::Exception(u"NorFor.Exception: Inga giltiga gränser"_s); };
    EXPECT_FALSE(o->CalcCowRation(where(), 1, 1, 1));
    ASSERT_EQ(h.messages.count(), 1);
    EXPECT_EQ(h.messages.at(0).text, u"Fel vid beräkning i NorFor (IDQLMST=1 AND IDQLMSTK=1) Inga giltiga gränser"_s);
    EXPECT_EQ(h.messages.at(0).kind, platform::ui::mtError);
    EXPECT_TRUE(status(u"KDOPTTYP1"_s).isNull());

    // a blank empty-document schema ends the calculation
    h.messages.clear();
    h.calls->log.clear();
    // Makes the component answer this document with spaces only. The calculation then stops before
    // any call is logged, the recommendations included.
    h.calls->blankSchemas << u"RationDataset"_s;
    EXPECT_FALSE(o->CalcCowRation(where(), 0, 1, 1));
    EXPECT_EQ(h.messages.texts(), QStringList{u"Kan inte skapa tomt dataset för fodergivor!"_s});
    EXPECT_TRUE(h.calls->log.isEmpty());
    h.calls->blankSchemas.clear();

    // every amount 0: no call, control values cleared, locked limits kept
    h.messages.clear();
    // With nothing fed there is nothing to calculate: the result is false without a message.
    // Unlike the failures above, the table does change here, and OLD loses its limits because it
    // is not locked.
    h.exec(u"UPDATE rv_besqlm SET VIGIVA1 = 0, VIGIVA2 = 0"_s);
    EXPECT_FALSE(o->CalcCowRation(where(), 0, 1, 99));
    EXPECT_TRUE(h.calls->log.isEmpty());
    EXPECT_EQ(h.messages.count(), 0);
    EXPECT_TRUE(control(u"DMI"_s, u"FKVARDE1"_s).isNull());
    EXPECT_DOUBLE_EQ(control(u"DMI"_s, u"MINVARDE1"_s).toDouble(), 10);
    EXPECT_TRUE(control(u"OLD"_s, u"MINVARDE1"_s).isNull());
}

// Both kinds of run fetch recommendations before their main call, so a failure there has to stop
// that call and be worded as the error of the kind being run.
TEST_F(CowRation, NorForsErrorOfTheRecommendationsIsShown)
{
    h.onRecommend = []() -> QString {
        throw platform::Exception(u"NorFor.Exception: Rekommendationer saknas för djurtypen"_s);
    };
    auto o = h.object();
    // an optimisation: in the form of the optimisation call's error, nothing written
    EXPECT_FALSE(o->CalcCowRation(where(), 1, 1, 1));
    EXPECT_EQ(h.messages.texts(),
              QStringList{u"Fel vid beräkning i NorFor (IDQLMST=1 AND IDQLMSTK=1) Rekommendationer saknas för djurtypen"_s});
    EXPECT_FALSE(h.calls->log.contains(u"OptimizeRation"_s));
    EXPECT_TRUE(status(u"KDOPTTYP1"_s).isNull());
    // a consequence calculation after an amount edit: in the form of the consequence call's error
    h.messages.clear();
    EXPECT_FALSE(o->CalcCowRation(where(), 0, 1, 1));
    EXPECT_EQ(h.messages.texts(), QStringList{u"Fel vid konsekvensberäkning! Rekommendationer saknas för djurtypen"_s});
    EXPECT_FALSE(h.calls->log.contains(u"CalculateRation"_s));
    EXPECT_DOUBLE_EQ(control(u"DMI"_s, u"FKVARDE1"_s).toDouble(), 99);
}

TEST_F(CowRation, RefusalsOfAWholeRationRunNameEachColumnsCategory)
{
    h.exec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, IDFSTTYP) VALUES (1, 2, 1, 5)"_s);
    h.exec(u"DELETE FROM rv_rappdefnf WHERE IDGROUP = 3"_s);
    auto o = h.object();
    // The refusals of all columns are gathered into one list window. Each text names its category,
    // which the message for a single column leaves out, so the user can tell the columns apart.
    EXPECT_FALSE(o->CalcAllCowLevels(1, 1));
    EXPECT_FALSE(h.calls->log.contains(u"OptimizeRation"_s));
    EXPECT_EQ(h.lists, QStringList{u"Information: Optimering kan inte utföras då optimeringsinställningar för Äldre kor "
                                   u"saknas! | Optimering kan inte utföras då optimeringsinställningar för Sinkor, "
                                   u"högdräktiga saknas!"_s});
}

TEST_F(CowRation, AllActiveColumnsUnderAProgressWindow)
{
    // Column 3 has KDAKTIV = 0 and is skipped, so the run makes two optimisation calls and the
    // gauge goes to 2.
    h.exec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, IDFSTTYP) VALUES (1, 2, 1, 5), (1, 3, 0, 4)"_s);
    h.exec(u"INSERT INTO rv_besqlm (IDQLMST, IDQLMSTK, IDRADNR, IDFODNR, VIGIVA1, VIGIVA2) VALUES (1, 2, 1, '001-0001-001', 20, 22)"_s);
    // The fake stores the animal document before it calls this handler, so the answer can name the
    // first animal of whichever column is being calculated.
    h.onOptimize = [this] {
        const QString animal = rowsOf(h.calls->animalXml, u"Animal"_s, {u"AnimalID"_s}).value(0);
        return replyOf(u"OptimizationResult"_s, {{u"OptimizationStatus"_s, {{animal, 1}}}});
    };
    auto o = h.object();
    EXPECT_TRUE(o->CalcAllCowLevels(1, 1));
    EXPECT_EQ(h.calls->log.count(u"OptimizeRation"_s), 2);
    EXPECT_EQ(h.host.progress,
              (QStringList{u"caption Beräknar quelmirastat"_s, u"info Vänta..."_s,
                           u"gauge Optimerar foderstat för alla avkastningsnivåer..."_s, u"max 2"_s, u"show"_s,
                           u"info Quelmiragrupp: Äldre kor 1-100"_s, u"step"_s,
                           u"info Quelmiragrupp: Sinkor, högdräktiga"_s, u"step"_s, u"close"_s}));
    // the close-up column without first-calvers among the cows: levels 1 to 4
    EXPECT_EQ(value(u"SELECT KDOPTTYP1 FROM rv_bestypk WHERE IDQLMSTK = 2"_s).toInt(), 2);
    EXPECT_FALSE(o->BatchMode);
    EXPECT_TRUE(h.lists.isEmpty());
}

TEST_F(CowRation, LevelRangesPerCategory)
{
    // category, first-calvers fed with the cows, the animals of level 99
    struct Case {
        int category;
        bool withCows;
        QStringList animals;
    };
    // Categories 4 and 5 have a fixed number of levels whatever the yields: 2 and 4, halved to 1
    // and 2 when the first-calvers are fed with the cows. Category 1 takes just the levels that
    // have a yield.
    const Case cases[] = {
        {4, true, {u"1-1"_s}},
        {4, false, {u"1-1"_s, u"1-2"_s}},
        {5, true, {u"1-1"_s, u"1-2"_s}},
        {5, false, {u"1-1"_s, u"1-2"_s, u"1-3"_s, u"1-4"_s}},
        {1, false, {u"1-2"_s, u"1-3"_s, u"1-5"_s}},   // level 1 without yield, a gap at 4
    };
    // An answer without values still counts as a successful calculation, which lets the test look
    // at the animals alone.
    h.onCalculate = [] { return replyOf(u"FRCResult"_s, {}); };
    for (const Case &c : cases) {
        h.exec(u"UPDATE rv_bestyp SET KDFKIKO = ?, PCFK = 30, VILVIKTFK = 560"_s, {c.withCows ? 1 : 0});
        // Every case overwrites the same columns, so nothing has to be reset between them. Level 1
        // and level 4 have no yield, yet categories 4 and 5 still send them.
        h.exec(u"UPDATE rv_bestypk SET IDFSTTYP = ?, VIAVK1 = NULL, VIAVK2 = 20, VIAVK3 = 25, VIAVK4 = NULL, VIAVK5 = 30"_s,
               {c.category});
        auto o = h.object();
        ASSERT_TRUE(o->CalcCowRation(where(), 0, 1, 99)) << c.category;
        EXPECT_EQ(rowsOf(h.calls->animalXml, u"Animal"_s, {u"AnimalID"_s}), c.animals) << c.category << c.withCows;
    }
}
