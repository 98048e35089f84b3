// The checks, defaults, timeline geometry, information lines and column
// layouts of the feed budget window, and the "Ny foderbudget" dialog.

#include "BudgetHerd.h"

#include "app/shell/ShellSupport.h"
#include "budget/AddFodBdg.h"
#include "budget/FodBdgRules.h"

#include "platform/dataset/DataGrid.h"
#include "platform/dataset/DataSetModel.h"

#include <QLineEdit>
#include <QPushButton>

using namespace budgettest;
using namespace fodbdg;

namespace {
// Reads an ISO day such as 2024-03-01. A mistyped text gives an invalid QDate and no error, which
// the rules would then see as a date not yet entered.
QDate D(const char *text) { return QDate::fromString(QString::fromLatin1(text), Qt::ISODate); }
const QString kUnique = QStringLiteral("Foderbudgeten måste ha ett unikt namn!");
const QString kYear = QStringLiteral("Periodlängden får vara högst ett år!");
} // namespace

// Fixture for the rules that read the herd database. Each test builds its budgets, rations and
// plan lines with the helpers of the base class or with plain SQL, then calls the rule functions
// directly, without the budget window. A check answers with an empty string when the value is
// accepted, otherwise with the text for the user.
class FodBdgRules : public BudgetHerd {
protected:
    TSqlConnection &db() { return env.herdDb(); }
};

TEST_F(FodBdgRules, BudgetNamesAndNumbers)
{
    // With no budgets at all, numbering starts at 1.
    EXPECT_EQ(NextBudgetId(db()), 1);
    budget(3, QVariant(), QVariant(), QStringLiteral("Vinter"));
    budget(1, QVariant(), QVariant(), QStringLiteral("Arkiv"));
    env.herdExec(QStringLiteral("UPDATE rv_besfb SET KDARKIV = 1 WHERE IDFB = 1"));
    // The next number is the highest plus one, 3 + 1 = 4. The gap at 2 is not filled, and
    // archiving budget 1 does not free its number.
    EXPECT_EQ(NextBudgetId(db()), 4);
    EXPECT_EQ(CheckBudgetName(db(), 3, QStringLiteral("Vinter")), QString());    // its own name
    EXPECT_EQ(CheckBudgetName(db(), 3, QStringLiteral("Arkiv")), kUnique);       // an archived budget's
    // A name of blanks only is refused with the same text as a duplicate, although no other budget
    // has it.
    EXPECT_EQ(CheckBudgetName(db(), 3, QStringLiteral("   ")), kUnique);
    EXPECT_EQ(CheckBudgetName(db(), 3, QStringLiteral("arkiv")), QString());     // case counts
    EXPECT_EQ(CheckBudgetName(db(), 3, QStringLiteral("Arkiv ")), QString());    // so do blanks
    // a budget made after deleting the highest gets that number again, and starts empty
    env.herdExec(QStringLiteral("INSERT INTO rv_besfbplan (IDFBPLAN, IDFB, IDQLMST, DAFOM, DATOM) VALUES (1, 3, 1, '2024-01-01', '2024-01-02')"));
    env.herdExec(QStringLiteral("INSERT INTO rv_besfbf (IDFB, KDDJTYP, IDFODNR, VIGIVAKGTSTOTAL) VALUES (3, 0, ?, 5)"), {F});
    // The statement names only rv_besfb, so the plan line and the result row inserted above have
    // to disappear along with their budget. If they stayed, a new budget given number 3 would
    // start with them.
    env.herdExec(QStringLiteral("DELETE FROM rv_besfb WHERE IDFB = 3"));
    // Budget 1 is now the highest, hence 2.
    EXPECT_EQ(NextBudgetId(db()), 2);
    EXPECT_EQ(env.herdScalar(QStringLiteral("SELECT COUNT(*) FROM rv_besfbplan WHERE IDFB = 3")).toInt(), 0);
    EXPECT_EQ(resultRows(3), 0);
}

TEST_F(FodBdgRules, PeriodChecks)
{
    budget(1, QVariant(), QVariant());
    // a new budget: the end may come first; the length is checked with the start
    EXPECT_EQ(CheckBudgetTo(db(), 1, D("2025-03-01"), QDate()), QString());
    // Both ends count: 2024-03-01 to 2025-03-01 is a year and one day, so it is refused. Moving
    // the start one day later, as in the next check, gives exactly one year, which is the longest
    // period allowed.
    EXPECT_EQ(CheckBudgetFrom(db(), 1, D("2024-03-01"), D("2025-03-01")), kYear);
    EXPECT_EQ(CheckBudgetFrom(db(), 1, D("2024-03-02"), D("2025-03-01")), QString());
    // The same limit seen from the other end: here the end has to move back one day, to
    // 2025-02-28.
    EXPECT_EQ(CheckBudgetTo(db(), 1, D("2025-03-01"), D("2024-03-01")), kYear);
    EXPECT_EQ(CheckBudgetTo(db(), 1, D("2025-02-28"), D("2024-03-01")), QString());
    // The two ends may be the same day but not cross. The message quotes the other end, which is
    // the last day the start could take.
    EXPECT_EQ(CheckBudgetFrom(db(), 1, D("2024-05-01"), D("2024-04-30")),
              QStringLiteral("Fr o m-datum ska vara tidigare eller lika med '2024-04-30'"));
    EXPECT_EQ(CheckBudgetTo(db(), 1, D("2024-04-30"), D("2024-05-01")),
              QStringLiteral("T o m-datum ska vara senare eller lika med '2024-05-01'"));
    // plan lines bound the period
    planType(1, 1, 1, QStringLiteral("2024-02-01"), QStringLiteral("2024-06-30"));
    // The period itself would be valid here. It is refused because the plan line starting
    // 2024-02-01 would lose its first day.
    EXPECT_EQ(CheckBudgetFrom(db(), 1, D("2024-02-02"), D("2024-12-31")),
              QStringLiteral("Fr o m-datum ska vara tidigare eller lika med '2024-02-01'"));
    // Likewise the end may not cut into the last plan line, which runs through 2024-06-30.
    EXPECT_EQ(CheckBudgetTo(db(), 1, D("2024-06-29"), D("2024-01-01")),
              QStringLiteral("T o m-datum ska vara senare eller lika med '2024-06-30'"));
}

TEST_F(FodBdgRules, PlanDefaultsAndDateRules)
{
    budget(1, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
    const QDate from = D("2024-01-01"), to = D("2024-12-31");
    // A plan line in memory: its number, the budget, the cow ration, the young stock ration, the
    // animal kind and the two dates. A line fills one of the two ration fields and leaves the
    // other 0.
    TPlanLine first{NextPlanLineId(db()), 1, 1, 0, 0, {}, {}};
    // With no lines stored yet, the first one is offered the whole budget period.
    DefaultPlanDates(db(), from, to, first);
    EXPECT_EQ(first.from, from);
    EXPECT_EQ(first.to, to);
    // Stored with an earlier end than the default in first, so that there is time left for the
    // second line. The struct itself still holds 2024-12-31.
    planType(first.idfbplan, 1, 1, QStringLiteral("2024-01-01"), QStringLiteral("2024-04-30"));
    TPlanLine second{NextPlanLineId(db()), 1, 2, 0, 0, {}, {}};
    EXPECT_EQ(second.idfbplan, 2);
    DefaultPlanDates(db(), from, to, second);
    // The default start is the day after the stored line ends, 2024-04-30 + 1, and the end is that
    // of the budget.
    EXPECT_EQ(second.from, D("2024-05-01"));
    EXPECT_EQ(second.to, to);
    // a line without its ration gets nothing
    TPlanLine none{3, 1, 0, 0, 0, {}, {}};
    // Both ration fields are 0, so it is not known which lines this one would have to avoid, and
    // the dates stay invalid.
    DefaultPlanDates(db(), from, to, none);
    EXPECT_FALSE(none.from.isValid());

    // The day on which the previous line ends is taken, so the text says later than, not later
    // than or equal to.
    EXPECT_EQ(CheckPlanFrom(db(), from, to, second, D("2024-04-30")),
              QStringLiteral("Fr o m-datum ska vara senare än '2024-04-30'"));
    EXPECT_EQ(CheckPlanFrom(db(), from, to, second, D("2024-05-01")), QString());
    // The line's own end also bounds its start. It is set here because the default of 2024-12-31
    // would have let 2024-07-01 through.
    second.to = D("2024-06-30");
    EXPECT_EQ(CheckPlanFrom(db(), from, to, second, D("2024-07-01")),
              QStringLiteral("Fr o m-datum ska vara tidigare eller lika med '2024-06-30'"));
    // Until now the second line existed only in memory. It has to be in the table before it can
    // bound the end of the first line below.
    planType(second.idfbplan, 1, 2, QStringLiteral("2024-05-01"), QStringLiteral("2024-06-30"));
    first.from = D("2024-01-01");
    // The next line starts on 2024-05-01, so the first may run through 2024-04-30 at the latest.
    EXPECT_EQ(CheckPlanTo(db(), to, first, D("2024-05-01")), QStringLiteral("T o m-datum ska vara tidigare än '2024-05-01'"));
    EXPECT_EQ(CheckPlanTo(db(), to, first, D("2024-04-30")), QString());
    // No line follows the second one, so the end of the budget is its bound.
    EXPECT_EQ(CheckPlanTo(db(), to, second, D("2025-01-01")),
              QStringLiteral("T o m-datum ska vara tidigare eller lika med '2024-12-31'"));
    second.from = D("2024-05-01");
    EXPECT_EQ(CheckPlanTo(db(), to, second, D("2024-04-30")),
              QStringLiteral("T o m-datum ska vara senare eller lika med '2024-05-01'"));
    TPlanLine outside{9, 1, 3, 0, 0, {}, {}};
    // With every plan line removed, only the budget's own start can refuse the date that follows.
    env.herdExec(QStringLiteral("DELETE FROM rv_besfbplan"));
    EXPECT_EQ(CheckPlanFrom(db(), from, to, outside, D("2023-12-31")),
              QStringLiteral("Fr o m-datum ska vara senare eller lika med '2024-01-01'"));
    EXPECT_EQ(MissingRationText(true), QStringLiteral("Fältet 'Quelmirastat' måste ha ett värde"));
    EXPECT_EQ(MissingRationText(false), QStringLiteral("Fältet 'Ungdjursfoderstat' måste ha ett värde"));
}

// Lines of different kinds may run at the same time, while two lines of the same kind may not
// share a day. The kind is taken from the ration, so it has to be known before the dates can be
// checked.
TEST_F(FodBdgRules, YoungStockKindsOverlapOnlyAcrossKinds)
{
    budget(1, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
    youngRation(5, kHeifers);
    youngRation(6, kSteers);
    ASSERT_EQ(YoungStockKind(db(), 6), kSteers);
    // A ration that does not exist has no kind, which is told apart from a kind of 0.
    EXPECT_FALSE(YoungStockKind(db(), 99));
    planYoung(1, 1, 5, kHeifers, QStringLiteral("2024-01-01"), QStringLiteral("2024-06-30"));
    TPlanLine steer{2, 1, 0, 6, kSteers, {}, {}};
    // 2024-03-01 lies inside the heifer line, yet a steer line may start there. The same day is
    // refused for a second heifer line just below.
    EXPECT_EQ(CheckPlanFrom(db(), D("2024-01-01"), D("2024-12-31"), steer, D("2024-03-01")), QString());
    TPlanLine heifer{3, 1, 0, 5, kHeifers, {}, {}};
    EXPECT_EQ(CheckPlanFrom(db(), D("2024-01-01"), D("2024-12-31"), heifer, D("2024-03-01")),
              QStringLiteral("Fr o m-datum ska vara senare än '2024-06-30'"));
    // a type-ration line does not bound young stock
    planType(4, 1, 1, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
    TPlanLine steer2{5, 1, 0, 6, kSteers, {}, {}};
    DefaultPlanDates(db(), D("2024-01-01"), D("2024-12-31"), steer2);
    // Neither the heifer line nor the cow line over the whole year moves the default start for
    // steers.
    EXPECT_EQ(steer2.from, D("2024-01-01"));
}

TEST_F(FodBdgRules, TimelineSegments)
{
    budget(1, QStringLiteral("2023-03-01"), QStringLiteral("2024-02-29"));   // 366 days
    const QDate from = D("2023-03-01"), to = D("2024-02-29");
    // One pixel a day plus two: 366 + 2 = 368.
    EXPECT_EQ(TimelineBarWidth(from, to), 368);
    // A period of more than four years does not widen the bar beyond 369.
    EXPECT_EQ(TimelineBarWidth(D("2020-01-01"), D("2024-02-29")), 369);
    // Without both dates there is nothing to draw, so the width is 0.
    EXPECT_EQ(TimelineBarWidth(QDate(), to), 0);
    typeRation(1, QVariant(), 0, true, QStringLiteral("Utan andel"));   // calculated, no share: red
    typeRation(2, 25, 0, true, QStringLiteral("Sommar"));
    typeRation(3, 25, 0, false, QStringLiteral("Ej beräknad"));
    column(3, 1, 10);
    // Rations 1 and 2 get the same calculated column, so the missing share alone decides that the
    // first is drawn as not calculated.
    env.herdExec(QStringLiteral("INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, DAOPT21) VALUES (1, 1, 1, '2024-01-01'), "
                                "(2, 1, 1, '2024-01-01')"));
    planType(1, 1, 1, QStringLiteral("2023-03-01"), QStringLiteral("2024-02-29"));
    auto whole = TimelineSegments(db(), 1, from, to, kCows);
    ASSERT_EQ(whole.size(), 1u);
    // The first day lies at pixel 1, after the left edge, and 366 days give 366 pixels. A
    // separatorLeft of -1 means that no separator is drawn.
    EXPECT_EQ(whole[0].left, 1);
    EXPECT_EQ(whole[0].width, 366);
    EXPECT_FALSE(whole[0].calculated);
    EXPECT_EQ(whole[0].separatorLeft, -1);

    // No WHERE is needed, since this is still the only plan line. It is cut to ten days to make
    // room for two more.
    env.herdExec(QStringLiteral("UPDATE rv_besfbplan SET DATOM = '2023-03-10'"));
    planType(2, 1, 2, QStringLiteral("2023-03-11"), QStringLiteral("2023-03-20"));
    planType(3, 1, 3, QStringLiteral("2023-03-21"), QStringLiteral("2024-02-29"));
    auto three = TimelineSegments(db(), 1, from, to, kCows);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0].width, 9);            // 10 days, one pixel for the separator
    // Days 1 to 10 take pixels 1 to 10: nine for the bar, the tenth for the separator. The next
    // segment therefore starts at 11 and no day is shifted.
    EXPECT_EQ(three[0].separatorLeft, 10);
    EXPECT_EQ(three[1].left, 11);
    EXPECT_TRUE(three[1].calculated);
    EXPECT_EQ(three[1].name, QStringLiteral("Sommar"));
    EXPECT_FALSE(three[2].calculated);
    EXPECT_EQ(three[2].separatorLeft, -1);   // the last has none

    youngRation(5, kHeifers, true, QStringLiteral("Kvigor"));
    interval(5, 1, 10);
    youngRation(6, kSteers, false);
    planYoung(4, 1, 5, kHeifers, QStringLiteral("2023-04-01"), QStringLiteral("2023-04-30"));
    planYoung(5, 1, 6, kSteers, QStringLiteral("2023-04-01"), QStringLiteral("2023-05-30"));
    auto heifers = TimelineSegments(db(), 1, from, to, kHeifers);
    ASSERT_EQ(heifers.size(), 1u);
    // 2023-04-01 is 31 days after the start of the budget, and 1 + 31 = 32. The cow lines have no
    // part in it: the geometry is worked out for one kind at a time.
    EXPECT_EQ(heifers[0].left, 32);
    EXPECT_TRUE(heifers[0].calculated);
    // The steer line overlaps the heifer line in time but comes back only when its own kind is
    // asked for.
    EXPECT_EQ(TimelineSegments(db(), 1, from, to, kSteers).size(), 1u);
    EXPECT_TRUE(TimelineSegments(db(), 1, from, to, kBulls).empty());
}

TEST_F(FodBdgRules, InfoLines)
{
    budget(1, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
    // The second argument is the share of first-calvers. Rations 1 and 2 have none and should be
    // named, while ration 3 has 20 and should not.
    typeRation(1, QVariant(), 0, true, QStringLiteral("Vinter"));
    typeRation(2, QVariant(), 0, true, QStringLiteral("Gammal"));
    typeRation(3, 20, 0, true, QStringLiteral("Med andel"));
    env.herdExec(QStringLiteral("UPDATE rv_bestyp SET KDARKIV = 1 WHERE IDQLMST = 2"));
    // Each ration gets a column, so that the lines expected below are about the share alone.
    for (int id : {1, 2, 3})
        column(id, 1, 10);
    planType(1, 1, 1, QStringLiteral("2024-01-01"), QStringLiteral("2024-03-31"));
    planType(2, 1, 3, QStringLiteral("2024-04-01"), QStringLiteral("2024-05-31"));
    planType(3, 1, 2, QStringLiteral("2024-06-01"), QStringLiteral("2024-12-31"));
    // Three plan lines give two information lines, as ration 3 lacks nothing.
    const auto lines = InfoLines(db(), 1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, QStringLiteral("Quelmirastaten 'Vinter' saknar inställning för andel 1:a kalvare!"));
    EXPECT_EQ(lines[0].idqlmst, 1);
    // An archived ration is still named, since the plan uses it, but the text adds that it cannot
    // be changed and the archived flag is set.
    EXPECT_EQ(lines[1].text,
              QStringLiteral("Quelmirastaten 'Gammal' saknar inställning för andel 1:a kalvare, men är arkiverad och kan inte ändras!"));
    EXPECT_TRUE(lines[1].archived);
}

// Each ration lacks one thing, and the text should name the most precise place: the whole ration,
// a column, a level or the mean level. All the cow rations have a share of 20, which keeps the
// lines about a missing share out of the result.
TEST_F(FodBdgRules, InfoLinesNameWhatGivesTheBudgetNothing)
{
    budget(1, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
    // not calculated at all, with and without an active column
    typeRation(1, 20, 0, false, QStringLiteral("Ny stat"));
    column(1, 1, 10);
    // No column at all, and still the same text as for ration 1: the missing calculation of the
    // ration is told first.
    typeRation(2, 20, 0, false, QStringLiteral("Tom"));
    // calculated, but one column has no calculation at all
    typeRation(3, 20, 0, true, QStringLiteral("Vinter"));
    column(3, 1, 10);
    // The second column has no calculation dates, while the first is complete. Only the second
    // should be named.
    env.herdExec(QStringLiteral("INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, IDFSTTYP, KDAKTIV, ANDJUR) VALUES (3, 2, 2, 1, 5)"));
    // a level with a yield but no calculation
    typeRation(4, 20, 0, true, QStringLiteral("Sommar"));
    // Level 1 has a yield and a date, level 2 has the yield 35 but no date. DAOPT21 is filled, so
    // the mean level is not what is missing here.
    env.herdExec(QStringLiteral("INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, IDFSTTYP, KDAKTIV, VIAVK1, DAOPT1, VIAVK2, "
                                "DAOPT21) VALUES (4, 1, 1, 1, 30, '2024-01-01', 35, '2024-01-01')"));
    // calculated, but the mean level the budget takes is not; the dry-cow column needs none
    typeRation(5, 20, 0, true, QStringLiteral("Höst"));
    // Both columns have DAOPT1 but no DAOPT21. Only the first, of type 1, should be reported; the
    // one of type 4 is the dry-cow column.
    env.herdExec(QStringLiteral("INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, IDFSTTYP, KDAKTIV, DAOPT1) VALUES "
                                "(5, 1, 1, 1, '2024-01-01'), (5, 10, 4, 1, '2024-01-01')"));
    // a calculated ration and an archived one
    typeRation(6, 20, 0, true, QStringLiteral("Klar"));
    column(6, 1, 10);
    typeRation(7, 20, 0, false, QStringLiteral("Arkiv"));
    env.herdExec(QStringLiteral("UPDATE rv_bestyp SET KDARKIV = 1 WHERE IDQLMST = 7"));
    youngRation(8, 2, false, QStringLiteral("Kvigor"));
    interval(8, 1, 10);
    youngRation(9, 2, true, QStringLiteral("Kalvar"));
    interval(9, 1, 10);
    int line = 0;
    // Ration 1 comes twice, on the first and the eighth of January. It should still be named only
    // once.
    for (int id : {1, 2, 3, 4, 5, 6, 7, 1}) {
        ++line;
        // One day for each line, 2024-01-01 to 2024-01-08, so that the cow lines do not overlap.
        const QString day = QStringLiteral("2024-01-%1").arg(line, 2, 10, QLatin1Char('0'));
        planType(line, 1, id, day, day);
    }
    // The counter goes on from 8, giving the young stock lines the numbers 9 and 10. Plan line
    // numbers are shared by both sorts of line.
    planYoung(++line, 1, 8, 2, QStringLiteral("2024-01-01"), QStringLiteral("2024-06-30"));
    planYoung(++line, 1, 9, 2, QStringLiteral("2024-07-01"), QStringLiteral("2024-12-31"));
    QStringList texts;
    for (const TInfoLine &l : InfoLines(db(), 1)) {
        texts << l.text;
        // This flag separates these lines from those about a missing share, which are also
        // InfoLines.
        EXPECT_TRUE(l.notCalculated) << l.text.toStdString();
    }
    // Ten plan lines give seven texts: the calculated rations 'Klar' and 'Kalvar' give none, and
    // the second line with 'Ny stat' adds nothing. The order is that of the plan, cows before
    // young stock.
    EXPECT_EQ(texts, (QStringList{
                         QStringLiteral("Quelmirastaten 'Ny stat' är inte beräknad!"),
                         QStringLiteral("Quelmirastaten 'Tom' är inte beräknad!"),
                         QStringLiteral("Quelmirastaten 'Vinter': kolumnen '1:a kalvare' är inte beräknad!"),
                         QStringLiteral("Quelmirastaten 'Sommar': nivå 2 i kolumnen 'Äldre kor' är inte beräknad!"),
                         QStringLiteral("Quelmirastaten 'Höst': medelnivån M i kolumnen 'Äldre kor' är inte beräknad!"),
                         QStringLiteral("Quelmirastaten 'Arkiv' är inte beräknad, men är arkiverad och kan inte ändras!"),
                         QStringLiteral("Ungdjursfoderstaten 'Kvigor' är inte beräknad!"),
                     }));
}

TEST(FodBdgColumns, MonthGroupsAndFields)
{
    const QStringList names{"Jan", "Feb", "Mar", "Apr", "Maj", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dec"};
    // The period begins and ends in the middle of a month and crosses New Year. Every month it
    // touches gets its columns, so this is four months: November to February.
    const QStringList stock = ResultColumns(TResultTab::StockComparison, D("2024-11-15"), D("2025-02-10"), names);
    // three fixed columns, per month need and stock, then the totals
    ASSERT_EQ(stock.size(), 3 + 4 * 2 + 2);
    QStringList groups;
    for (const QString &line : stock) {
        platform::ds::GridColumn c;
        ASSERT_TRUE(platform::ds::ParseColumnLine(line, c));
        // The fixed columns have no group. Need and stock share the group of their month, so each
        // name is kept once, in the order it first appears.
        if (!c.Group.isEmpty() && !groups.contains(c.Group))
            groups << c.Group;
    }
    EXPECT_EQ(groups, (QStringList{"Nov", "Dec", "Jan", "Feb", "Totalt"}));
    platform::ds::GridColumn c;
    ASSERT_TRUE(platform::ds::ParseColumnLine(stock.at(2), c));
    EXPECT_EQ(c.FieldName, QStringLiteral("pcspill"));
    // The waste percentage can be edited in the stock comparison. The cow tab shows PcSpillCalc in
    // the same place, and that one is locked.
    EXPECT_FALSE(c.ReadOnly);
    const QStringList cows = ResultColumns(TResultTab::Cows, D("2024-11-15"), D("2025-02-10"), names);
    // A tab for one kind has a single column per month and one total: 3 + 4 + 1 = 8.
    EXPECT_EQ(cows.size(), 3 + 4 + 1);
    ASSERT_TRUE(platform::ds::ParseColumnLine(cows.at(2), c));
    EXPECT_EQ(c.FieldName, QStringLiteral("PcSpillCalc"));
    EXPECT_TRUE(c.ReadOnly);
    const QStringList overview = NeedOverviewColumns(D("2024-11-15"), D("2025-02-10"), names);
    // The overview has five columns per month and five totals: 3 + 20 + 5 = 28.
    EXPECT_EQ(overview.size(), 3 + 4 * 5 + 5);
    // Index 3 is the first column after the three fixed ones, that is, the first column of the
    // first month.
    ASSERT_TRUE(platform::ds::ParseColumnLine(overview.at(3), c));
    EXPECT_EQ(c.FieldName, QStringLiteral("vigivasum1_1"));
    EXPECT_EQ(c.Title, QStringLiteral("Kor"));
    // the tabs: their kinds and captions
    const std::pair<TResultTab, TAnimalKind> kinds[] = {{TResultTab::NeedOverview, kAllAnimals},
                                                        {TResultTab::StockComparison, kAllAnimals},
                                                        {TResultTab::Cows, kCows}, {TResultTab::Heifers, kHeifers},
                                                        {TResultTab::Bulls, kBulls}, {TResultTab::Steers, kSteers}};
    for (const auto &[tab, kind] : kinds)
        EXPECT_EQ(ResultAnimalKind(tab), kind) << int(tab);
    QStringList captions;
    // Runs to kResultTabCount and not over a list written here, so a tab added later fails the
    // comparison until its caption is listed below.
    for (int tab = 0; tab < kResultTabCount; ++tab)
        captions << ResultTabCaption(TResultTab(tab));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Behovsberäkning"), QStringLiteral("Lagerjämförelse"),
                                     QStringLiteral("Behov Mjölkkor"), QStringLiteral("Behov Kvigor"),
                                     QStringLiteral("Behov Tjurar"), QStringLiteral("Behov Stutar")}));
}

TEST(FodBdgColumns, ListPlanAndInventoryColumns)
{
    // the titles, and which columns the user cannot edit
    auto described = [](const QStringList &lines) {
        QStringList out;
        for (const QString &line : lines) {
            platform::ds::GridColumn c;
            // A line that cannot be parsed replaces the whole result, so the failed comparison
            // prints the line itself instead of a list that is one title short.
            if (!platform::ds::ParseColumnLine(line, c))
                return QStringList{QStringLiteral("unreadable: ") + line};
            out << c.Title + (c.ReadOnly ? QStringLiteral(" (låst)") : QString());
        }
        return out;
    };
    EXPECT_EQ(described(BudgetListColumns()), (QStringList{"Namn (låst)", "Fr o m (låst)", "T o m (låst)", "Beräknad (låst)"}));
    // The ration and its dates can be edited, while the calculated mark is locked. The young stock
    // layout below adds the animal kind, locked as well.
    EXPECT_EQ(described(PlanColumns(true)), (QStringList{"Quelmirastat", "Fr o m", "T o m", "Beräknad (låst)"}));
    EXPECT_EQ(described(PlanColumns(false)),
              (QStringList{"Ungdjursfoderstat", "Djurtyp (låst)", "Fr o m", "T o m", "Beräknad (låst)"}));
    EXPECT_EQ(described(InventoryColumns()),
              (QStringList{"Fodermedel~ ", "Inventerings-~datum", "TS~%", "Mängd~kg", "Mängd~kg TS", "Skördad~mängd?"}));
    EXPECT_EQ(ShowArchivedCaption(true), QStringLiteral("Visar arkiverade"));
    EXPECT_EQ(ShowArchivedCaption(false), QStringLiteral("Visar inte arkiverade"));
}

TEST(FodBdgDisplay, DryMatterAndInventoryConversions)
{
    // 1000 kg dry matter with the user's 50 % and with NorFor's 40 %
    EXPECT_DOUBLE_EQ(*KgAsFed(1000.0, EffectiveDryMatter(50.0, 40.0)), 2000.0);
    // Without a value of the user's own, NorFor's is taken: 1000 / 0.40 = 2500.
    EXPECT_DOUBLE_EQ(*KgAsFed(1000.0, EffectiveDryMatter(std::nullopt, 40.0)), 2500.0);
    // With neither value the result is empty, not 0, so an unknown amount cannot be read as none.
    EXPECT_FALSE(KgAsFed(1000.0, EffectiveDryMatter(std::nullopt, std::nullopt)));

    // Dry matter percent, kg as fed and kg dry matter. The 123 deliberately does not fit the other
    // two, which shows which amount each conversion replaces.
    const TInventoryAmounts in{40.0, 1000.0, 123.0};
    // The field name tells what the user has just changed. A new amount or percentage recalculates
    // the dry matter, 1000 × 0.40 = 400, and the 123 is overwritten.
    EXPECT_DOUBLE_EQ(*ConvertInventory(in, QStringLiteral("VIFOD"), true).vifodkgts, 400.0);
    EXPECT_DOUBLE_EQ(*ConvertInventory(in, QStringLiteral("PCTS"), true).vifodkgts, 400.0);
    // Changed dry matter works the other way: 123 / 0.40 = 307.5 kg as fed.
    EXPECT_DOUBLE_EQ(*ConvertInventory(in, QStringLiteral("VIFODKGTS"), true).vifod, 307.5);
    EXPECT_DOUBLE_EQ(*ConvertInventory(in, QStringLiteral("VIFOD"), false).vifodkgts, 123.0);   // no NorFor value
    const TInventoryAmounts zero{0.0, 1000.0, 123.0};
    // At 0 % the amount cannot be derived from the dry matter, so the 1000 already there is kept.
    EXPECT_DOUBLE_EQ(*ConvertInventory(zero, QStringLiteral("VIFODKGTS"), true).vifod, 1000.0); // no division by 0
    EXPECT_DOUBLE_EQ(InventoryDmLimit(50), 49999999.5);
}

// The dialog checks in two steps. The OK button follows the text and needs only something other
// than blanks; whether the name is unique is asked of the database when the dialog is about to
// close.
TEST_F(FodBdgRules, NewBudgetDialog)
{
    budget(1, QVariant(), QVariant(), QStringLiteral("Arkiverad"));
    env.herdExec(QStringLiteral("UPDATE rv_besfb SET KDARKIV = 1"));
    TAddFodBdgDlg dlg(db());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Ny foderbudget"));
    EXPECT_FALSE(dlg.btnOk->isEnabled());
    dlg.edtName->setText(QStringLiteral("   "));
    EXPECT_FALSE(dlg.btnOk->isEnabled());
    dlg.edtName->setText(QStringLiteral("Arkiverad"));
    // The name is taken, but the button does not know that yet.
    EXPECT_TRUE(dlg.btnOk->isEnabled());
    // A false answer keeps the dialog open, and the reason has gone out as a message.
    EXPECT_FALSE(dlg.FormCloseQuery());
    EXPECT_EQ(env.messages.texts(), QStringList{kUnique});
    // Another case or a trailing blank makes another name, as in CheckBudgetName.
    for (const QString &name : {QStringLiteral("arkiverad"), QStringLiteral("Arkiverad ")}) {
        dlg.edtName->setText(name);
        EXPECT_TRUE(dlg.FormCloseQuery());
        // The name is returned as typed. If it were trimmed here, 'Arkiverad ' would become the
        // name just refused, after the check had passed.
        EXPECT_EQ(dlg.BudgetName(), name);
    }
}
