// The budget's calendar, the need from the plan, the supply from inventories
// and the stock-lasts hint, on a herd database made by the shipped scripts.

#include "BudgetHerd.h"

#include "CommonSql/SqlUtils.h"
#include "TestSupport.h"
#include "budget/FodBdgCalc.h"
#include "budget/FodBdgPeriod.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace budgettest;
using namespace fodbdg;

namespace {

// Checks the feed budget from the inside out: the period functions alone, the need from the plan,
// the supply from inventories, the hint, and last a whole TFodBdgCalc run. The database tests
// write a budget with its plan lines or inventories, call need() or supply(), and read the figures
// back by budget, animal kind, feedstuff and month; kind 0 is the row for all animals. Months are
// numbered from 1 within the budget's period, not by the calendar. The run tests build on the need
// fixture, so its period and its 50 cows apply there too.
QDate D(const char *text) { return QDate::fromString(QString::fromLatin1(text), Qt::ISODate); }

// Compares first whether there is a value and then the value, so an empty cell and a stored 0
// cannot pass for each other. The ASSERT leaves only this helper; the calling test goes on.
void ExpectNear(const std::optional<double> &actual, const std::optional<double> &expected, const char *what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (expected) {
        EXPECT_NEAR(*actual, *expected, 1e-6);
    }
}

} // namespace

TEST(FodBdgPeriod, MonthsOfAPeriod)
{
    // Calendar months touched are counted, not whole months: this period touches 13, with 31 - 14
    // = 17 days in the first and 14 in the last. A budget of one year can therefore fill 13 month
    // columns.
    const QDate from = D("2024-01-15"), to = D("2025-01-14");
    EXPECT_EQ(MonthCount(from, to), 13);
    EXPECT_EQ(MonthDays(from, to, 1), 17);
    EXPECT_EQ(MonthDays(from, to, 13), 14);
    EXPECT_EQ(MonthDays(from, to, 2), 29);   // February of a leap year
    EXPECT_EQ(MonthNumber(from, D("2024-02-01")), 2);
    EXPECT_EQ(MonthFirstDay(from, to, 1), from);
    EXPECT_EQ(MonthLastDay(from, to, 13), to);
    EXPECT_EQ(MonthCount(D("2024-05-03"), D("2024-05-20")), 1);
    EXPECT_EQ(MonthCount(D("2024-05-03"), D("2024-05-02")), 0);
}

TEST(FodBdgPeriod, AtMostOneYear)
{
    // The end must fall before the same date a year later, whatever the number of days: from
    // 2023-03-01 the limit is 2024-03-01, so 2024-02-29 is the last end allowed.
    const struct {
        const char *from, *to;
        bool allowed;
    } cases[] = {
        {"2023-03-01", "2024-02-29", true},    // 366 days
        {"2023-03-01", "2024-03-01", false},
        {"2024-03-01", "2025-02-28", true},
        {"2024-03-01", "2025-03-01", false},
        {"2024-02-29", "2025-02-27", true},    // a year after 29 February is 28 February
        {"2024-02-29", "2025-02-28", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PeriodWithinYear(D(c.from), D(c.to)), c.allowed) << c.from << " - " << c.to;
}

TEST(FodBdgPeriod, KgAsFed)
{
    EXPECT_DOUBLE_EQ(*KgAsFed(1000.0, 50.0), 2000.0);
    EXPECT_DOUBLE_EQ(*KgAsFed(1000.0, 40.0), 2500.0);
    // The dry matter is a percentage to divide by, so 0 gives no value, just as a missing one
    // does.
    EXPECT_FALSE(KgAsFed(1000.0, 0.0));
    EXPECT_FALSE(KgAsFed(std::nullopt, 40.0));
    EXPECT_FALSE(KgAsFed(1000.0, std::nullopt));
}

// Budget 2024-01-15 to 2024-03-31, 50 cows eating 10 kg DM of F at the mean level.
class FodBdgNeed : public BudgetHerd {
protected:
    // Levels 1 to 3 are 1 kg and only the mean is 10, so a calculation that picked the wrong level
    // would give 50 kg a day and not 500.
    void SetUp() override
    {
        budget(1, QStringLiteral("2024-01-15"), QStringLiteral("2024-03-31"));
        typeRation(1);
        column(1, 1, 50);
        typeFeed(1, 1, 1, F, 1, 1, 1, 10);
    }
};

TEST_F(FodBdgNeed, MonthsOfOneTypeRation)
{
    // Both ends count: 20 to 31 January is 12 days x 500 = 6000 kg, 1 to 10 February 10 x 500 =
    // 5000. March has no plan days and stays empty, not 0.
    planType(1, 1, 1, QStringLiteral("2024-01-20"), QStringLiteral("2024-02-10"));
    need(1);
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        ExpectNear(month(1, kind, F, 1), 6000.0, "January");
        ExpectNear(month(1, kind, F, 2), 5000.0, "February");
        ExpectNear(month(1, kind, F, 3), std::nullopt, "March");
        ExpectNear(value(1, kind, F, QStringLiteral("VIGIVAKGTSTOTAL")), 11000.0, "total");
    }
    EXPECT_EQ(resultRows(1), 2);

    // Spill on the all-animals row raises every figure of both rows, and stays.
    setSpill(1, F, 10);
    env.herdExec(QStringLiteral("UPDATE rv_besfbf SET PCTS = 35 WHERE IDFB = 1 AND KDDJTYP = 0"));
    // The spill is added to a need worked out anew from the plan, 6000 x 1.1 = 6600. The user's
    // spill and dry matter sit in the result rows themselves, so a recalculation must carry them
    // over.
    need(1);
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        ExpectNear(month(1, kind, F, 1), 6600.0, "January");
        ExpectNear(month(1, kind, F, 2), 5500.0, "February");
        ExpectNear(value(1, kind, F, QStringLiteral("VIGIVAKGTSTOTAL")), 12100.0, "total");
    }
    ExpectNear(value(1, 0, F, QStringLiteral("PCSPILL")), 10.0, "spill kept");
    ExpectNear(value(1, 0, F, QStringLiteral("PCTS")), 35.0, "dry matter kept");
}

TEST_F(FodBdgNeed, PlanDaysAddUpAndStayInsideThePeriod)
{
    // Two lines of one ration: 10 + 10 days in February, 5 of them twice.
    planType(1, 1, 1, QStringLiteral("2024-02-01"), QStringLiteral("2024-02-10"));
    planType(2, 1, 1, QStringLiteral("2024-02-06"), QStringLiteral("2024-02-15"));
    // A line that starts before the period counts from its first day.
    planType(3, 1, 1, QStringLiteral("2023-12-01"), QStringLiteral("2024-01-16"));
    need(1);
    ExpectNear(month(1, 1, F, 1), 2 * 500.0, "January: 15 and 16");
    ExpectNear(month(1, 1, F, 2), 20 * 500.0, "February");
}

TEST_F(FodBdgNeed, DryCowColumnsMixFirstCalvers)
{
    // pcfk is the percentage of first calvers, and kdfkiko = 1 turns the mixing off. Older cows
    // take level 1, first calvers level 2 in column 10 and level 3 in column 11. The levels have
    // defaults, so only the rows with an empty level name them.
    const struct {
        int column;
        QVariant pcfk, kdfkiko;
        double expected;
        QVariant l1 = 8, l2 = 6, l3 = 5;
    } cases[] = {
        {10, 30, 0, 7.4},          // 8 x 0.7 + 6 x 0.3
        {10, 30, 1, 8.0},          // first calvers counted with the older cows
        {10, QVariant(), 0, 8.0},  // no share
        {11, 30, 0, 7.1},          // 8 x 0.7 + 5 x 0.3: level 3 for the close-up column
        {11, 30, 1, 8.0},
        {3, 30, 0, 4.0},           // other columns: the mean level
        // an empty level counts as 0 in its own term only
        {10, 35, 0, 5.2, 8, QVariant(), 5},    // 8 x 0.65
        {11, 35, 0, 5.2, 8, 6, QVariant()},    // 8 x 0.65
        {10, 35, 0, 2.1, QVariant(), 6, 5},    // 6 x 0.35
    };
    int id = 10;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        ++id;
        // Each case gets a feedstuff of its own, 002-0000-011 for the first, so month() reads that
        // case's figure alone.
        const QString fod = QStringLiteral("002-0000-%1").arg(id, 3, 10, QLatin1Char('0'));
        typeRation(id, c.pcfk, c.kdfkiko);
        column(id, c.column, 1);
        // One animal for one day makes the month's figure equal to the daily ration. The mean is
        // 4, the figure expected for column 3 only.
        typeFeed(id, c.column, 1, fod, c.l1, c.l2, c.l3, 4);
        planType(id, 1, id, QStringLiteral("2024-03-01"), QStringLiteral("2024-03-01"));
        need(1);
        ExpectNear(month(1, 1, fod, 3), c.expected, "one cow, one day");
        // the line may go: only the next case's ration is planned
        env.herdExec(QStringLiteral("DELETE FROM rv_besfbplan WHERE IDFBPLAN = ?"), {id});
    }
}

TEST_F(FodBdgNeed, UncalculatedRationAddsNothing)
{
    // The last argument leaves the ration uncalculated. Its plan line covers 22 days, yet not even
    // a row with empty figures may be written.
    typeRation(2, 20, 0, false);
    column(2, 1, 50);
    typeFeed(2, 1, 1, A, 1, 1, 1, 10);
    planType(1, 1, 2, QStringLiteral("2024-01-20"), QStringLiteral("2024-02-10"));
    need(1);
    EXPECT_EQ(resultRows(1), 0);
}

TEST_F(FodBdgNeed, MixturesResolveToIngredients)
{
    // M = 60 A + 40 B; B = G + H in equal parts.
    env.herdExec(QStringLiteral("UPDATE rv_besqlm SET IDFODNR = ?"), {M});
    // The amounts are parts of their own sum and need not make 100: B's 5 and 5 are half each. Of
    // 10 kg, A gets 6, and G and H get 10 x 0.4 x 0.5 = 2 each.
    mix(M, A, 60, 1);
    mix(M, B, 40, 2);
    mix(B, G, 5, 1);
    mix(B, H, 5, 2);
    planType(1, 1, 1, QStringLiteral("2024-03-01"), QStringLiteral("2024-03-01"));
    need(1);
    ExpectNear(month(1, 1, A, 3), 50 * 6.0, "A");
    ExpectNear(month(1, 1, G, 3), 50 * 2.0, "G");
    ExpectNear(month(1, 1, H, 3), 50 * 2.0, "H");
    ExpectNear(month(1, 1, M, 3), std::nullopt, "M");
    ExpectNear(month(1, 1, B, 3), std::nullopt, "B");
}

// A chain of mixtures, each a quarter of its own feed and three quarters of
// the next: every level's share is the product of the shares above it. The
// need resolves three levels deep; a fourth mixture counts as a feedstuff.
TEST_F(FodBdgNeed, NestedMixturesCarryEveryShareAbove)
{
    const QString leaf[] = {QStringLiteral("004-0001-001"), QStringLiteral("004-0002-001"), QStringLiteral("004-0003-001"),
                            QStringLiteral("004-0004-001")};
    const QString mixture[] = {QStringLiteral("005-0001-001"), QStringLiteral("005-0002-001"), QStringLiteral("005-0003-001"),
                               QStringLiteral("005-0004-001")};
    const QString last = QStringLiteral("004-0009-001");
    // Of the 500 kg fed, the first leaf gets 1/4 = 125, the second 3/4 x 1/4 = 93.75 and the third
    // 9/16 x 1/4 = 70.3125. At depth 3 the remaining 27/64 = 210.9375 goes to the last feed. At
    // depth 4 the same amount stops at the fourth mixture, so neither its leaf nor the last feed
    // gets anything.
    const struct {
        int depth;
        std::optional<double> leaves[4], last, fourth;
    } cases[] = {
        {1, {125.0, std::nullopt, std::nullopt, std::nullopt}, 375.0, std::nullopt},
        {2, {125.0, 93.75, std::nullopt, std::nullopt}, 281.25, std::nullopt},
        {3, {125.0, 93.75, 70.3125, std::nullopt}, 210.9375, std::nullopt},
        {4, {125.0, 93.75, 70.3125, std::nullopt}, std::nullopt, 210.9375},
    };
    env.herdExec(QStringLiteral("UPDATE rv_besqlm SET IDFODNR = ?"), {mixture[0]});
    planType(1, 1, 1, QStringLiteral("2024-03-01"), QStringLiteral("2024-03-01"));   // 50 cows x 10 kg
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth);
        // Without this the mixtures would keep the rows of the depth before beside the new ones,
        // and the shares would be taken of a wrong sum.
        env.herdExec(QStringLiteral("DELETE FROM rv_besblandnf"));
        for (int level = 0; level < c.depth; ++level) {
            mix(mixture[level], leaf[level], 1, 1);
            mix(mixture[level], level + 1 < c.depth ? mixture[level + 1] : last, 3, 2);
        }
        need(1);
        for (int level = 0; level < 4; ++level)
            ExpectNear(month(1, 1, leaf[level], 3), c.leaves[level], qPrintable(leaf[level]));
        ExpectNear(month(1, 1, last, 3), c.last, "the last mixture's other feed");
        ExpectNear(month(1, 1, mixture[3], 3), c.fourth, "the fourth mixture");
        ExpectNear(month(1, 1, mixture[0], 3), std::nullopt, "the fed mixture");
    }
}

TEST_F(FodBdgNeed, EqualPathsAndEqualRationsAllCount)
{
    // M = B + C, both of them half G: G gets both shares.
    env.herdExec(QStringLiteral("UPDATE rv_besqlm SET IDFODNR = ?, VIGIVAKGTS21 = 8"), {M});
    // Only ration 1 existed when the feed was changed to 8 kg of M, so ration 2 below still feeds
    // F. Each path gives G 8 x 0.5 x 0.5 = 2 kg; dropping one of them as a duplicate would halve
    // the 4 kg.
    mix(M, B, 50, 1);
    mix(M, C, 50, 2);
    mix(B, G, 50, 1);
    mix(B, H, 50, 2);
    mix(C, G, 50, 1);
    mix(C, A, 50, 2);
    planType(1, 1, 1, QStringLiteral("2024-03-01"), QStringLiteral("2024-03-01"));
    // A young-stock ration of kind 1 that feeds exactly what the type ration feeds.
    typeRation(2);
    column(2, 1, 1);
    typeFeed(2, 1, 1, F, 1, 1, 1, 10);
    youngRation(5, kCows);
    interval(5, 1, 1);
    youngFeed(5, 1, F, 10);
    planType(2, 1, 2, QStringLiteral("2024-03-02"), QStringLiteral("2024-03-02"));
    planYoung(3, 1, 5, kCows, QStringLiteral("2024-03-02"), QStringLiteral("2024-03-02"));
    need(1);
    ExpectNear(month(1, 1, G, 3), 50 * 4.0, "G by two paths");
    ExpectNear(month(1, 1, F, 3), 20.0, "type and young-stock ration together");
    ExpectNear(month(1, 0, F, 3), 20.0, "all animals");
}

TEST_F(FodBdgNeed, YoungStockByInterval)
{
    youngRation(5, kHeifers);
    interval(5, 1, 10);
    interval(5, 2, 20);
    // The two amounts belong to intervals 1 and 2: 10 animals at 3 kg and 20 at 4 kg make 110 kg a
    // day, 220 for the two days.
    youngFeed(5, 1, A, 3, 4);
    planYoung(1, 1, 5, kHeifers, QStringLiteral("2024-03-01"), QStringLiteral("2024-03-02"));
    planType(2, 1, 1, QStringLiteral("2024-03-01"), QStringLiteral("2024-03-01"));
    need(1);
    ExpectNear(month(1, kHeifers, A, 3), 2 * (10 * 3.0 + 20 * 4.0), "two days");
    ExpectNear(month(1, 0, A, 3), 220.0, "all animals");
    ExpectNear(month(1, kCows, A, 3), std::nullopt, "no cows");
    ExpectNear(month(1, 0, F, 3), 500.0, "cows' feed");
}

TEST_F(FodBdgNeed, FeedstuffNoLongerNeededLosesItsRows)
{
    planType(1, 1, 1, QStringLiteral("2024-01-20"), QStringLiteral("2024-02-10"));
    need(1);
    setSpill(1, F, 10);
    // Another budget's rows stay.
    budget(2, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
    env.herdExec(QStringLiteral("INSERT INTO rv_besfbf (IDFB, KDDJTYP, IDFODNR, VIGIVAKGTSTOTAL) VALUES (2, 0, ?, 5)"), {F});
    // With the ration moved to A, F has no need left. Its row goes and the spill kept on it with
    // it, so A's 12 days in January give 6000 and not 6600.
    env.herdExec(QStringLiteral("UPDATE rv_besqlm SET IDFODNR = ?"), {A});
    need(1);
    ExpectNear(value(1, 0, F, QStringLiteral("VIGIVAKGTSTOTAL")), std::nullopt, "F gone");
    ExpectNear(value(1, 0, A, QStringLiteral("PCSPILL")), std::nullopt, "A starts without spill");
    ExpectNear(month(1, 0, A, 1), 6000.0, "A");
    EXPECT_EQ(resultRows(2), 1);
}

// Period 2024, F needing 3100 kg DM in every 31-day month and 3000 in every 30-day month.
class FodBdgSupply : public BudgetHerd {
protected:
    // Writes the need straight into the result table, so these tests do not depend on the need
    // calculation. The values are bound by position: the feedstuff, 12 months, an empty month 13
    // and the total, 366 x 100 = 36600.
    void SetUp() override
    {
        budget(1, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
        QVariantList values{F};
        double total = 0;
        for (int m = 1; m <= 12; ++m) {
            const double n = QDate(2024, m, 1).daysInMonth() * 100.0;
            values << n;
            total += n;
        }
        values << QVariant() << total;
        env.herdExec(QStringLiteral("INSERT INTO rv_besfbf (IDFB, KDDJTYP, IDFODNR, VIGIVAKGTSSUM1, VIGIVAKGTSSUM2, "
                                    "VIGIVAKGTSSUM3, VIGIVAKGTSSUM4, VIGIVAKGTSSUM5, VIGIVAKGTSSUM6, VIGIVAKGTSSUM7, "
                                    "VIGIVAKGTSSUM8, VIGIVAKGTSSUM9, VIGIVAKGTSSUM10, VIGIVAKGTSSUM11, VIGIVAKGTSSUM12, "
                                    "VIGIVAKGTSSUM13, VIGIVAKGTSTOTAL) VALUES (1, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     values);
    }
};

TEST_F(FodBdgSupply, StockFromOneInventory)
{
    inventory(F, QStringLiteral("2024-03-10"), 20000);
    inventory(F, QStringLiteral("2023-12-20"), 99999);   // before the period: no part
    supply(1);
    // The day of the inventory counts as a feeding day: 10 to 31 March is 22 days, 20000 - 2200 =
    // 17800. Each later month takes off its own need, which leaves 2500 in August and -500 in
    // September; the negative balance is kept, not cut off at 0.
    ExpectNear(stock(1, F, 1), std::nullopt, "January");
    ExpectNear(stock(1, F, 2), std::nullopt, "February");
    ExpectNear(stock(1, F, 3), 17800.0, "March");
    ExpectNear(stock(1, F, 4), 14800.0, "April");
    ExpectNear(stock(1, F, 5), 11700.0, "May");
    EXPECT_GE(*stock(1, F, 8), 0);
    EXPECT_LT(*stock(1, F, 9), 0);
    ExpectNear(value(1, 0, F, QStringLiteral("VITILLGKGTSTOTAL")), stock(1, F, 12), "total = December");
    ExpectNear(stock(1, F, 13), std::nullopt, "after the period");
}

TEST_F(FodBdgSupply, LaterInventoryReplacesTheBalance)
{
    inventory(F, QStringLiteral("2024-03-10"), 20000);
    inventory(F, QStringLiteral("2024-06-15"), 5000);
    supply(1);
    // June starts over from the new count: 15 to 30 June is 16 days, 5000 - 1600 = 3400. The
    // balance carried on from March, which would be 8700 here, plays no part.
    ExpectNear(stock(1, F, 6), 3400.0, "June");
    ExpectNear(stock(1, F, 7), 300.0, "July");
}

TEST_F(FodBdgSupply, NoInventoryInsideThePeriod)
{
    // An inventory on either side of the period gives no starting balance, not even the one 12
    // days before it. The cells stay empty instead of counting down from 0.
    inventory(F, QStringLiteral("2023-12-20"), 20000);
    inventory(F, QStringLiteral("2025-01-02"), 20000);
    supply(1);
    for (int m = 1; m <= 13; ++m)
        ExpectNear(stock(1, F, m), std::nullopt, "month");
    ExpectNear(value(1, 0, F, QStringLiteral("VITILLGKGTSTOTAL")), std::nullopt, "total");
}

TEST(FodBdgHint, StockLastsUntil)
{
    const QDate from = D("2024-01-01");
    TMonthValues need, stock;
    for (int m = 0; m < 12; ++m)
        need[size_t(m)] = 3100.0;
    stock[5] = 200.0;      // June
    stock[6] = -1550.0;    // July
    stock[7] = -4650.0;
    stock[8] = -7750.0;    // September
    // The arrays count from 0 but the month passed here from 1, so stock[6] is month 7. From month
    // 9 the hint goes back to July, the first month below zero. July lacks 1550 of its 3100 kg, so
    // the stock lasts 15.5 of 31 days, cut to the 15th. June's 200 kg is not used: at 100 kg a day
    // it would give 2 July.
    EXPECT_EQ(StockLastsUntil(from, stock, need, 9), D("2024-07-15"));
    EXPECT_EQ(StockLastsUntil(from, stock, need, 7), D("2024-07-15"));
    // A negative first month: the day before the first day of its calendar month.
    TMonthValues first;
    first[0] = -10.0;
    EXPECT_EQ(StockLastsUntil(from, first, need, 1), D("2023-12-31"));
    // An empty stock cell gives no hint.
    EXPECT_FALSE(StockLastsUntil(from, stock, need, 3));
}

// The whole run: ingredient read from a NorFor database, need, supply, time stamp.
class FodBdgRun : public FodBdgNeed {
protected:
    void SetUp() override
    {
        FodBdgNeed::SetUp();
        norForFile = env.dir.file(QStringLiteral("nf.sqlite"));
        {
            // The inner block closes the file before the connection opens it. An empty file is a
            // valid SQLite database without tables.
            QFile file(norForFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        norFor.open(norForFile, QStringLiteral("NorForOffline"));
        norFor.exec(QStringLiteral("CREATE TABLE HerdFeedStuff (FeedStuffID INTEGER PRIMARY KEY, FormattedFeedStuffID TEXT, HerdID INTEGER)"));
        norFor.exec(QStringLiteral("CREATE TABLE Ingredient (FeedMixtureID INTEGER, FeedStuffID INTEGER, Amount REAL, MixOrder INTEGER)"));
        const std::pair<int, QString> feeds[] = {{1, M}, {2, A}, {3, B}};
        for (const auto &[id, fod] : feeds)
            norFor.exec(QStringLiteral("INSERT INTO HerdFeedStuff VALUES (?, ?, 7000123)"), {id, fod});
        // B is stored before A although its MixOrder is later, so the run has to sort. Feedstuff
        // 99 has no row in HerdFeedStuff, hence no number to be stored under, and drops out.
        norFor.exec(QStringLiteral("INSERT INTO Ingredient VALUES (1, 3, 40, 2), (1, 2, 60, 1), (1, 99, 5, 3)"));
        env.herdExec(QStringLiteral("UPDATE rv_besqlm SET IDFODNR = ?"), {M});
        planType(1, 1, 1, QStringLiteral("2024-03-01"), QStringLiteral("2024-03-01"));
        mix(G, H, 1);   // stale rows that the run replaces
    }
    int rows(const QString &table) { return env.herdScalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

    QString norForFile;
    platform::sql::Connection norFor;
};

TEST_F(FodBdgRun, FullRunReadsIngredientsAndStamps)
{
    TFodBdgCalc calc(env.herdDb(), norFor.database(), 7000123);
    int started = 0;
    calc.OnRunStarting = [&] { ++started; };
    ASSERT_TRUE(calc.CalculateBudget(1, false));
    EXPECT_EQ(started, 1);
    QSqlQuery q = env.herdDb().query(QStringLiteral("SELECT IDFODNR, IDINGRIDNT, AMOUNT, MIXORDER FROM rv_besblandnf ORDER BY rowid"));
    QStringList got;
    while (q.next())
        got << QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toString(), q.value(1).toString()).arg(q.value(2).toDouble()).arg(q.value(3).toInt());
    EXPECT_EQ(got, (QStringList{M + QStringLiteral(" ") + A + QStringLiteral(" 60 1"), M + QStringLiteral(" ") + B + QStringLiteral(" 40 2")}));
    ExpectNear(month(1, 1, A, 3), 300.0, "A");
    EXPECT_FALSE(env.herdScalar(QStringLiteral("SELECT DTBER FROM rv_besfb WHERE IDFB = 1")).isNull());
    EXPECT_FALSE(env.herdDb().inTransaction());
}

TEST_F(FodBdgRun, FailingIngredientReadChangesNothing)
{
    norFor.exec(QStringLiteral("DROP TABLE Ingredient"));
    TFodBdgCalc calc(env.herdDb(), norFor.database(), 7000123);
    EXPECT_THROW(calc.CalculateBudget(1, false), platform::EDatabaseError);
    EXPECT_EQ(rows(QStringLiteral("rv_besblandnf")), 1);
    EXPECT_EQ(resultRows(1), 0);
    EXPECT_TRUE(env.herdScalar(QStringLiteral("SELECT DTBER FROM rv_besfb WHERE IDFB = 1")).isNull());
    // The busy mark must be cleared by a run that throws too; otherwise later runs would be
    // refused.
    EXPECT_FALSE(TFodBdgCalc::Busy());
}

TEST_F(FodBdgRun, FailureInsideTheCallersTransactionRollsBackOnlyTheRun)
{
    TSqlTransaction outer;
    StartSqlTransaction(&env.herdDb(), outer);
    env.herdExec(QStringLiteral("UPDATE rv_besfb SET BENAMN = 'Ändrad' WHERE IDFB = 1"));
    // the need fails after the ingredients were replaced
    env.herdExec(QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON rv_besfbf BEGIN SELECT RAISE(ABORT, 'nej'); END"));
    TFodBdgCalc calc(env.herdDb(), norFor.database(), 7000123);
    // RAISE(ABORT) undoes only the failing INSERT and leaves the transaction open. The ingredients
    // already replaced come back only because the run undoes its own work, without ending the
    // caller's transaction.
    EXPECT_THROW(calc.CalculateBudget(1, false), platform::EDatabaseError);
    EXPECT_TRUE(env.herdDb().inTransaction());
    EXPECT_EQ(rows(QStringLiteral("rv_besblandnf")), 1);   // the stale row, not the new ones
    EXPECT_EQ(env.herdScalar(QStringLiteral("SELECT BENAMN FROM rv_besfb WHERE IDFB = 1")).toString(), QStringLiteral("Ändrad"));
    CommitSqlTransaction(outer);
}

TEST_F(FodBdgRun, NothingRunsWhileBusyOrWithoutPeriod)
{
    TFodBdgCalc calc(env.herdDb(), norFor.database(), 7000123);
    bool inner = true;
    // Called while the first run is under way. The second object is refused although it is new,
    // since the busy mark belongs to the class and not to one object. inner starts as true, so
    // false can only come from that refusal.
    calc.OnRunStarting = [&] {
        TFodBdgCalc second(env.herdDb(), norFor.database(), 7000123);
        inner = second.CalculateBudget(1, true);
        EXPECT_TRUE(TFodBdgCalc::Busy());
    };
    EXPECT_TRUE(calc.CalculateBudget(1, false));
    EXPECT_FALSE(inner);
    EXPECT_FALSE(TFodBdgCalc::Busy());

    budget(2, QStringLiteral("2024-01-01"), QVariant());
    calc.OnRunStarting = nullptr;
    // A budget without an end date and one that does not exist are both answered with false, not
    // with an exception.
    EXPECT_FALSE(calc.CalculateBudget(2, false));
    EXPECT_FALSE(calc.CalculateBudget(99, false));
}
