// The rules of a one-day feeding check that need no data set.

#include "EFK/EfkRules.h"

#include "tests/app/QStringPrint.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::Literals::StringLiterals;
using namespace efk;

namespace {

// An invalid QVariant, which isNull() also reports as null; nullInt() further down is the other
// kind, valid but null.
QVariant N() { return QVariant(); }

// Leaves out the KDLAAS and VIKONS keys, so a row built here starts with no locks and no divided
// amounts. A test that needs them adds them to the map afterwards.
QVariantMap feed(QVariant viutf, QVariant andag, QVariant spill, QVariant removed)
{
    return {{u"VIUTF"_s, viutf}, {u"ANDAG"_s, andag}, {u"PCSPILL"_s, spill}, {u"VIBORT"_s, removed}};
}

// Fills the categories in order from the first. Places past the end of the list keep their default
// state, which is how a test says that a category row is missing, as opposed to present with 0 or
// null animals.
TSplitCategories cats(std::initializer_list<QVariant> animals)
{
    TSplitCategories c;
    int i = 0;
    for (const QVariant &a : animals)
        c[i++] = {true, a};
    return c;
}

// Joins the categories' amounts with one decimal, and writes "-" for an amount that is absent or
// null. A stored 0 would read "0.0", so the expected texts tell an emptied amount from a zero one.
QString amounts(const QVariantMap &row)
{
    QStringList out;
    for (int n = 1; n <= kCategories; ++n) {
        const QVariant v = row.value(Cat("VIKONS", n));
        out << (v.isValid() && !v.isNull() ? QString::number(v.toDouble(), 'f', 1) : u"-"_s);
    }
    return out.join(u'/');
}

} // namespace

TEST(EfkDerived, FeedRowFigures)
{
    // Over the two days the net is (100 - 10 - 4) / 2 = 43, and what is left of the spill once the
    // removed amount is taken off is (10 - 4) / 2 = 3 a day.
    const QVariantMap row = feed(100, 2, 10, 4);
    EXPECT_DOUBLE_EQ(NetConsumption(row), 43.0);
    EXPECT_DOUBLE_EQ(RestPerDay(row), 3.0);
    // ANDAG null, 0 and 1 all count as one day
    for (const QVariant &d : {N(), QVariant(0), QVariant(1)})
        EXPECT_DOUBLE_EQ(NetConsumption(feed(31, d, 0, 0)), 31.0);
    // 31 / 3 is 10.333..., so the exact comparison with 10.3 holds only because the result itself
    // is rounded to one decimal.
    EXPECT_DOUBLE_EQ(NetConsumption(feed(31, 3, 0, 0)), 10.3);
}

TEST(EfkDerived, DividedAmountShownEmptyBelowHalfAndAtTheTie)
{
    struct Case { double value; bool shown; };
    // 0.5 is the tie: it goes down to 0 and shows as empty, like 0.4, while 0.6 goes up to 1 and
    // is shown.
    for (const Case c : {Case{0.4, false}, {0.5, false}, {0.6, true}}) {
        const QVariantMap row{{u"VIKONS2"_s, c.value}};
        EXPECT_EQ(!DividedAmountShown(row).isNull(), c.shown) << c.value;
    }
}

TEST(EfkDerived, DeliveryAndMilkValue)
{
    // Both ties are needed: rounding half up would turn 62.5 into 63, and cutting the decimals off
    // would turn 63.5 into 63.
    EXPECT_EQ(DailyDelivery({{u"VIMEJLEV"_s, 125}, {u"ANDAGLEV"_s, 2}}).toInt(), 62);   // 62.5, ties to even
    EXPECT_EQ(DailyDelivery({{u"VIMEJLEV"_s, 127}, {u"ANDAGLEV"_s, 2}}).toInt(), 64);   // 63.5
    // Without a positive delivery both figures are null, not 0, even though the produced amount
    // and the price are filled in.
    for (const QVariant &d : {QVariant(0), QVariant(-5)}) {
        const QVariantMap h{{u"VIMEJLEV"_s, d}, {u"ANDAGLEV"_s, 1}, {u"VIPRODMJK"_s, 30}, {u"PRORELEVKG"_s, 400}};
        EXPECT_TRUE(DailyDelivery(h).isNull());
        EXPECT_TRUE(ProducedMilkValue(h).isNull());
    }
    const QVariantMap h{{u"VIMEJLEV"_s, 56}, {u"ANDAGLEV"_s, 2}, {u"VIPRODMJK"_s, 30}, {u"VIMLKHEM"_s, 2},
                        {u"PRORELEVKG"_s, 400}, {u"PROREHEMKG"_s, 100}};
    EXPECT_EQ(ProducedMilkValue(h).toInt(), 380);   // (400 x 28 + 100 x 2) / 30
}

TEST(EfkDerived, CodeTablesAndLabels)
{
    EXPECT_EQ(AnimalTypeText(4), u"Stut"_s);
    EXPECT_EQ(AnimalTypeText(5), QString());
    EXPECT_EQ(StallTypeText(2), u"Uppbundet"_s);
    EXPECT_EQ(ConcentrateSystemText(1), u"Del av"_s);
    EXPECT_EQ(LiveText(QVariant()), QString());
    // A false value has a text of its own, so null must not be read as false here.
    EXPECT_EQ(LiveText(false), u"Slakt"_s);
    EXPECT_EQ(CategoryName(2), u"Äldre kor, sin"_s);
    // Only a weight flagged 0 gets the star; a null flag leaves the text as it is.
    EXPECT_EQ(WeightText(u"650"_s, 0), u"650*"_s);
    EXPECT_EQ(WeightText(u"650"_s, QVariant()), u"650"_s);
    EXPECT_EQ(MissingWeightHint(3), u"3 djur saknar vikt!"_s);
    EXPECT_TRUE(MissingWeightHint(0).isEmpty());
    // Each group of the feed number loses its leading zeros, and the name follows after a space
    // only when there is one.
    EXPECT_EQ(FeedLabel(u"001-0012-001"_s, QString()), u"1-12-1"_s);
    EXPECT_EQ(FeedLabel(u"001-0012-001"_s, u"Ensilage"_s), u"1-12-1 Ensilage"_s);
}

TEST(EfkDerived, IntervalDaysAndMidValue)
{
    QVariantMap byWeight{{u"FOM"_s, 200}, {u"TOM"_s, 299}, {u"VITILLVXTD"_s, 800}, {u"ANSTAALDER"_s, 300}};
    // Both ends count, so the interval spans 299 - 200 + 1 = 100 kg, and at 800 g a day that takes
    // 125 days.
    EXPECT_EQ(IntervalDays(byWeight, 0), 125);
    // The middle is 249.5 and the half is dropped.
    EXPECT_EQ(IntervalMidValue(byWeight).toInt(), 249);
    // Zero growth would mean dividing by zero; the answer is 0 days instead.
    byWeight[u"VITILLVXTD"_s] = 0;
    EXPECT_EQ(IntervalDays(byWeight, 0), 0);
    // With 1 as the second argument the bounds are themselves days of age, so 1 to 20 gives 20
    // days and no growth is needed. A missing end gives 0.
    EXPECT_EQ(IntervalDays({{u"FOM"_s, 1}, {u"TOM"_s, 20}}, 1), 20);
    EXPECT_EQ(IntervalDays({{u"FOM"_s, 1}}, 1), 0);
}

TEST(EfkSplit, CasesOfTheDivision)
{
    struct Case {
        const char *what;
        QVariantMap row;
        TSplitCategories categories;
        QString expected;
        bool balanced;
    };
    // The lock takes 4.0 of the net 10, and the 6.0 left is shared by the two unlocked categories
    // of equal size, 3.0 each.
    QVariantMap locked = feed(10, 1, 0, 0);
    locked[u"KDLAAS2"_s] = true;
    locked[u"VIKONS2"_s] = 4.0;
    // The locked 12.0 exceeds the net 10, so nothing is left to share. The unlocked 5.0 is there
    // to show that an old amount is emptied, while the locked one stays and the row counts as
    // unbalanced.
    QVariantMap over = feed(10, 1, 0, 0);
    over[u"KDLAAS1"_s] = true;
    over[u"VIKONS1"_s] = 12.0;
    over[u"VIKONS2"_s] = 5.0;
    TSplitCategories withoutRow3 = cats({1, 1});
    // With equal heads each share of 10 rounds to 3.3, and the last category takes 3.4 so that the
    // sum is still 10. With heads 10 and 30 the shares are 10/40 and 30/40 of the net. Null heads
    // count as none.
    const Case cases[] = {
        {"equal heads", feed(10, 1, 0, 0), cats({1, 1, 1}), u"3.3/3.3/3.4/-/-"_s, true},
        {"heads 10, 0, 30", feed(10, 1, 0, 0), cats({10, 0, 30}), u"2.5/-/7.5/-/-"_s, true},
        {"locked 4.0", locked, cats({20, 20, 20}), u"3.0/4.0/3.0/-/-"_s, true},
        {"locks above the net", over, cats({10, 10, 10}), u"12.0/-/-/-/-"_s, false},
        {"no animals", feed(10, 1, 0, 0), cats({0, QVariant(), 0}), u"-/-/-/-/-"_s, false},
        {"three days", feed(31, 3, 0, 0), cats({5}), u"10.3/-/-/-/-"_s, true},
        {"missing category row", feed(10, 1, 0, 0), withoutRow3, u"5.0/5.0/-/-/-"_s, true},
    };
    for (const Case &c : cases) {
        // SplitFeedRow writes its amounts into the map it is given, so each case works on a copy.
        QVariantMap row = c.row;
        SplitFeedRow(row, c.categories, true);
        EXPECT_EQ(amounts(row), c.expected) << c.what;
        EXPECT_EQ(FeedRowBalanced(row), c.balanced) << c.what;
    }
}

TEST(EfkSplit, WithoutSplittingOnlyUnlockedAmountsGo)
{
    QVariantMap row = feed(10, 1, 0, 0);
    row[u"VIKONS1"_s] = 2.0;
    row[u"VIKONS2"_s] = 3.0;
    row[u"KDLAAS2"_s] = true;
    SplitFeedRow(row, cats({1, 1}), false);
    EXPECT_EQ(amounts(row), u"-/3.0/-/-/-"_s);
}

TEST(EfkMilk, FiguresKeptConsistent)
{
    // The steps below share one map and build on each other, so their order matters. Delivered is
    // 50 / 2 = 25 a day throughout; at index 50 that means 25 / 0.50 = 50 produced, which leaves
    // 25 for home use.
    QVariantMap h{{u"VIMEJLEV"_s, 50}, {u"ANDAGLEV"_s, 2}, {u"LEVINDEX"_s, 50.0}};
    DeliveryChanged(h);   // 25 kg a day at index 50
    EXPECT_EQ(h.value(u"VIPRODMJK"_s).toInt(), 50);
    EXPECT_EQ(h.value(u"VIMLKHEM"_s).toInt(), 25);
    // Produced cannot be worked out from an index of 0, so produced and home use are both emptied
    // rather than left at their old values.
    h[u"LEVINDEX"_s] = 0.0;
    DeliveryChanged(h);
    EXPECT_TRUE(h.value(u"VIPRODMJK"_s).isNull());
    EXPECT_TRUE(h.value(u"VIMLKHEM"_s).isNull());
    // Now produced is the figure given: home use becomes 30 - 25 = 5 and the index 25 / 30 = 83.33
    // percent.
    h[u"VIPRODMJK"_s] = 30;
    ProducedChanged(h);
    EXPECT_EQ(h.value(u"VIMLKHEM"_s).toInt(), 5);
    EXPECT_NEAR(h.value(u"LEVINDEX"_s).toDouble(), 83.3333, 1e-3);   // unrounded
    h[u"VIPRODMJK"_s] = 20;   // less than delivered: no home use
    ProducedChanged(h);
    EXPECT_TRUE(h.value(u"VIMLKHEM"_s).isNull());
    // In this direction produced follows from home use: 25 + 7 = 32.
    h[u"VIMLKHEM"_s] = 7;
    HomeUseChanged(h);
    EXPECT_EQ(h.value(u"VIPRODMJK"_s).toInt(), 32);
    // 25 / 0.02 would be an index of 125000 percent.
    h[u"VIPRODMJK"_s] = 0.02;   // an index above 999.9 is emptied
    h[u"VIMEJLEV"_s] = 50;
    ProducedChanged(h);
    EXPECT_TRUE(h.value(u"LEVINDEX"_s).isNull());
}

TEST(EfkRemoved, SpreadOverTickedRows)
{
    // The rows are taken by value because SpreadRemoved fills in Removed on the rows themselves.
    auto spread = [](QVector<TRemovedRow> rows, double total) {
        SpreadRemoved(rows, total);
        QStringList out;
        for (const TRemovedRow &r : rows)
            out << (r.Removed.isNull() ? u"-"_s : QString::number(r.Removed.toDouble(), 'f', 1));
        return out.join(u'/');
    };
    // Shares follow the rows' amounts: 50 x 600 / 1000 = 30. In the next case the row marked false
    // is left out of the sum too, so the first gets 50 x 600 / 700 = 42.9 and the unticked one
    // stays null.
    EXPECT_EQ(spread({{600}, {300}, {100}}, 50), u"30.0/15.0/5.0"_s);
    EXPECT_EQ(spread({{600}, {300, false}, {100}}, 50), u"42.9/-/7.1"_s);
    // Unlike the division between categories, no last row is raised to 0.4 to make up the total.
    EXPECT_EQ(spread({{1}, {1}, {1}}, 1), u"0.3/0.3/0.3"_s);
    // A total of 0 is written as 0 on the ticked rows, not as null.
    EXPECT_EQ(spread({{600}, {300}}, 0), u"0.0/0.0"_s);
}

TEST(EfkEndWeight, LimitsOfLiveAndSlaughterAnimals)
{
    // For a live animal the limit on a switch lies 100 above the first argument, while on entry it
    // is that value itself.
    EXPECT_EQ(EndWeightLimitOnSwitch(500, true), 600);
    EXPECT_EQ(EndWeightLimitOnSwitch(500, false), 318);
    EXPECT_EQ(EndWeightLimitOnEnter(500, true, 2), 500);
    // For slaughter the limit on entry depends on the animal type. Type 1 has none and answers -1,
    // which must not be taken for a weight.
    EXPECT_EQ(EndWeightLimitOnEnter(500, false, 2), 258);
    EXPECT_EQ(EndWeightLimitOnEnter(500, false, 3), 283);
    EXPECT_EQ(EndWeightLimitOnEnter(500, false, 4), 275);
    EXPECT_EQ(EndWeightLimitOnEnter(500, false, 1), -1);
    EXPECT_EQ(EndWeightLimitOnSwitch(QVariant(), true), 0);
}

TEST(EfkValidate, OrderOfTheChecks)
{
    // Passes every rule, so that each case below can break a single one. Group 0 is a real choice
    // here; only a null group is refused.
    const QVariantMap good{{u"BENAMN"_s, u"Kontroll"_s}, {u"DAEFKFOM"_s, QDate(2027, 1, 1)},
                           {u"DAEFKTOM"_s, QDate(2027, 2, 14)}, {u"IDDJGRP"_s, 0}, {u"IDFSTGRP"_s, 1},
                           {u"KDRAS"_s, 1}, {u"KDEFKTYP"_s, 0}};
    const TCheckFacts facts{45, true, true, true};
    EXPECT_TRUE(ValidateHeader(good, facts).Message.isEmpty());   // 44 days between
    struct Case { QString field; QVariant value; QString message; };
    const Case cases[] = {
        {u"BENAMN"_s, u"  "_s, u"Namn måste anges!"_s},
        {u"DAEFKFOM"_s, QVariant(), u"Fr o m-datum måste anges!"_s},
        {u"DAEFKTOM"_s, QVariant(), u"T o m-datum måste anges!"_s},
        {u"DAEFKTOM"_s, QDate(2026, 12, 31), u"Om t o m-datum anges måste det vara lika eller senare än fr o m-datum!"_s},
        {u"DAEFKTOM"_s, QDate(2027, 2, 15), u"Perioden får inte vara längre än 45 dagar!"_s},
        {u"IDDJGRP"_s, QVariant(), u"Grupp måste anges!"_s},
        {u"IDFSTGRP"_s, QVariant(), u"Foderstatsalternativ måste anges!"_s},
        {u"KDRAS"_s, QVariant(), u"Ras måste anges!"_s},
    };
    for (const Case &c : cases) {
        QVariantMap h = good;
        h[c.field] = c.value;
        EXPECT_EQ(ValidateHeader(h, facts).Message, c.message) << qPrintable(c.field);
    }
    QVariantMap oneDay = good;
    oneDay[u"DAEFKTOM"_s] = QDate(2027, 1, 2);
    EXPECT_EQ(ValidateHeader(oneDay, {1, true, true, true}).Message, u"Perioden får inte vara längre än 1 dag!"_s);
    oneDay[u"DAEFKTOM"_s] = QDate(2027, 1, 1);
    EXPECT_TRUE(ValidateHeader(oneDay, {1, true, true, true}).Message.isEmpty());

    // Fills in one missing field at a time, so each message shows which rule comes next: animal
    // type, then end weight, then age. KDLIV decides whether the weight is asked for as live or as
    // carcass weight.
    QVariantMap young = good;
    young[u"KDEFKTYP"_s] = 1;
    EXPECT_EQ(ValidateHeader(young, facts).Message, u"Djurtyp måste anges!"_s);
    young[u"KDDJTYP"_s] = 2;
    young[u"KDLIV"_s] = true;
    EXPECT_EQ(ValidateHeader(young, facts).Message, u"Slutvikt (levande) måste anges!"_s);
    young[u"VISLVIKT"_s] = 550;
    EXPECT_EQ(ValidateHeader(young, facts).Focus, u"ANMANSL"_s);
    young[u"KDLIV"_s] = false;
    young.remove(u"VISLVIKT"_s);
    EXPECT_EQ(ValidateHeader(young, facts).Message, u"Slaktkroppsvikt måste anges!"_s);
    young[u"VISLVIKT"_s] = 280;
    EXPECT_EQ(ValidateHeader(young, facts).Message, u"Slaktålder måste anges!"_s);

    EXPECT_EQ(BreedWarning(40, QVariant()), u"Förväntat vuxenvikt saknas för vald ras!"_s);
    EXPECT_EQ(BreedWarning(QVariant(), QVariant()), u"Födelsevikt och förväntat vuxenvikt saknas för vald ras!"_s);
    EXPECT_TRUE(BreedWarning(40, 600).isEmpty());
}

namespace {
QVector<TInterval> intervals(std::initializer_list<TInterval> list) { return QVector<TInterval>(list); }
// Valid but null, unlike a default QVariant. PreviousEnd keeps the two apart, so the tests of the
// bounds need this one for an interval that exists but has no end.
QVariant nullInt() { return QVariant(QMetaType::fromType<int>()); }
} // namespace

TEST(EfkChain, StartDatesAndAgesByWeight)
{
    QVector<TInterval> v = intervals({{1, 200, 299, 10, QDate(2027, 3, 1), {}, 800},
                                      {2, 300, 399, 10, {}, {}, 1000},
                                      {3, 410, 499, 10, {}, {}, 1000}});
    // Interval 1 lasts 100 kg / 0.8 kg = 125 days, so interval 2 starts 125 days after 1 March, at
    // age 300 + 125 = 425. Interval 3 starts at 410 instead of 400, and the chain stops at that
    // gap.
    ChainStarts(v, 0, 300);
    EXPECT_EQ(v[0].StartAge.toInt(), 300);
    EXPECT_EQ(v[1].Start.toDate(), QDate(2027, 7, 4));
    EXPECT_EQ(v[1].StartAge.toInt(), 425);
    // the second interval lasts 100 days: it ends at age 525
    EXPECT_EQ(IntervalDays({{u"FOM"_s, 300}, {u"TOM"_s, 399}, {u"VITILLVXTD"_s, 1000}}, 0), 100);
    // a gap before interval 3
    EXPECT_TRUE(v[2].Start.isNull());
    EXPECT_TRUE(v[2].StartAge.isNull());
}

TEST(EfkChain, StartDatesByAgeGrowthZeroAndNoFirstDate)
{
    QVector<TInterval> age = intervals({{1, 200, 299, 5, QDate(2027, 1, 1)}, {2, 300, 399, 5}});
    // By age no growth is needed: 200 to 299 is 100 days, so the next interval starts 100 days
    // later at age 300.
    ChainStarts(age, 1, 200);
    EXPECT_EQ(age[1].StartAge.toInt(), 300);
    EXPECT_EQ(age[1].Start.toDate(), QDate(2027, 1, 1).addDays(100));

    // An interval with zero growth lasts 0 days, so the next one starts on the same date and at
    // the same age.
    QVector<TInterval> still = intervals({{1, 200, 299, 5, QDate(2027, 1, 1), {}, 0}, {2, 300, 399, 5, {}, {}, 800}});
    ChainStarts(still, 0, 250);
    EXPECT_EQ(still[1].Start.toDate(), QDate(2027, 1, 1));
    EXPECT_EQ(still[1].StartAge.toInt(), 250);

    // Ages are chained even without a first date: 250 + 125 = 375, while the dates stay null.
    QVector<TInterval> undated = intervals({{1, 200, 299, 5, {}, {}, 800}, {2, 300, 399, 5, {}, {}, 800}});
    ChainStarts(undated, 0, 250);
    EXPECT_TRUE(undated[1].Start.isNull());
    EXPECT_EQ(undated[1].StartAge.toInt(), 375);
}

TEST(EfkChain, BoundsFollowThePreviousEnd)
{
    QVector<TInterval> v = intervals({{1, 200, 299, 5}, {2, {}, 399, 5}, {3, 400, 499, 7}});
    // The empty start becomes the previous end plus one, 299 + 1 = 300.
    ChainBounds(v, 0);
    EXPECT_EQ(v[1].Fom.toInt(), 300);
    v[1].Tom = nullInt();   // interval 2 loses its end
    ChainBounds(v, 2);
    EXPECT_EQ(v[1].Fom.toInt(), 300);   // interval 2 itself keeps its start
    EXPECT_TRUE(v[2].Fom.isNull());
    EXPECT_TRUE(v[2].Animals.isNull());
    // PreviousEnd takes the interval's number, counted from 1, not its index. An invalid answer
    // means there is no interval before it; a valid null means there is one, but without an end.
    EXPECT_FALSE(PreviousEnd(v, 1).isValid());
    EXPECT_TRUE(PreviousEnd(v, 3).isValid() && PreviousEnd(v, 3).isNull());
    EXPECT_EQ(PreviousEnd(v, 2).toInt(), 299);
    EXPECT_EQ(ChainScope(5), QVector<int>{5});
    EXPECT_EQ(ChainScope(7), QVector<int>{7});
    // the first interval in scope without bounds loses its head count
    QVector<TInterval> empty = intervals({{1, {}, {}, 9}});
    ChainBounds(empty, 1);
    EXPECT_TRUE(empty[0].Animals.isNull());
}
