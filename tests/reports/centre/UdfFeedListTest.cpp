/*
 * Runs the young stock feed list from a seeded herd database to the text lines of the finished
 * report and compares these with amounts worked out by hand. A test first changes the choices or
 * the database rows and then calls run(), which loads the data, lays out the report and returns
 * its lines. The report number selects the feed list (0), the group list (1) or the consumption
 * over a period (2), all from the same ration. The last test goes through the form instead, for
 * the result code and the message.
 */
#include "ListFixtures.h"

#include "norfor/FoderstatNF.h"
#include "reports/centre/UdfFeedList.h"

using namespace listtest;

namespace {

class UdfFeedListTest : public ::testing::Test {
protected:
    // Google Test builds a new fixture for each test, so the choices a test edits start from these
    // again in the next.
    void SetUp() override
    {
        seedYoungStock(env);
        choices = youngStockChoices();
    }
    // Changes to the database or the choices must come before this call, because the data is
    // loaded and the layout built here. The layout is kept in a member so that a test can still
    // ask for its columns afterwards.
    QStringList run(int report)
    {
        choices.ReportId = report;
        data = LoadUdfFeedListData(env.herdDb(), &env.commonDb(), 7, env.g().IdPnr);
        layout = std::make_unique<TUdfFeedListLayout>(choices, data, cat, page);
        doc = runLayout(*layout, env.dir.file(QStringLiteral("RPFIL.RPT")));
        return docLines(doc);
    }

    herdtest::HerdEnv env;
    TReportJobChoices choices;
    TListCatalogues cat = catalogues();
    TReportPageSettings page;
    TUdfFeedListData data;
    std::unique_ptr<TUdfFeedListLayout> layout;
    ReportDocument doc;
};

// Two intervals print with complete figures and one with its growth missing; those from 250 and
// 300 are left out. The amounts are per meal, so a feed's daily kg is divided by its feedings per
// day.
TEST_F(UdfFeedListTest, FeedListPerMealDividesByFeedingsAndSkipsIntervalsWithoutLimitsOrInactive)
{
    // With 0 the heading says "per mål" and the amounts are divided.
    choices.BesVar.insert(QStringLiteral("UUTPERMAL5"), 0);
    const QStringList lines = run(0);
    const QString all = lines.join('\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Foderlista - Kvigor vikt"))) << all.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Beräkna på vikt - Kviga, SRB, Lösdrift - kall, fodergivor per mål")));
    EXPECT_FALSE(lineStarting(lines, QStringLiteral("Tillväxt- | Antal | Tillväxt | Dräkt | Antal | 1-10-1 | 2-20-1")).isEmpty())
        << all.toStdString();
    // The divisor stands in the unit row: three feedings for the first feed, and 1 for the
    // concentrate, for which none is given.
    EXPECT_FALSE(lineStarting(lines, QStringLiteral("kg | kg/3 | kg ts/1")).isEmpty());
    // 50 kg at 700 g/day: 71 days; a third of 3 kg; the concentrate without feedings per day as 1
    const QString first = lineStarting(lines, QStringLiteral("100-149"));
    EXPECT_TRUE(first.startsWith(QStringLiteral("100-149 | O | 71 | 700 |"))) << first.toStdString();
    EXPECT_TRUE(first.endsWith(QStringLiteral("| 20 | 1,00 | 1,50"))) << first.toStdString();
    // missing growth: "1" day, animals "1"
    EXPECT_EQ(lineStarting(lines, QStringLiteral("200-249")), QStringLiteral("200-249 | 1 | 1 | 1,67 | 2,50"));
    EXPECT_TRUE(lineStarting(lines, QStringLiteral("250-")).isEmpty());
    EXPECT_TRUE(lineStarting(lines, QStringLiteral("300-")).isEmpty());
    // Days are weight gain divided by growth, so a missing growth must be caught before the
    // division or the row would show "inf".
    EXPECT_FALSE(all.contains(QStringLiteral("inf")));
    // section 2: the controls under their own heading
    EXPECT_FALSE(lineStarting(lines, QStringLiteral("Tillväxt- | NEL aktivi")).isEmpty());
    // The whole row is compared, so the second section must hold the control value alone, without
    // feed amounts.
    EXPECT_EQ(lineStarting(lines, QStringLiteral("150-199 | A* | 60,0")), QStringLiteral("150-199 | A* | 60,0"));
    EXPECT_EQ(lineStarting(lines, QStringLiteral("Fodermedel")), QStringLiteral("Fodermedel | Utf/dag"));
    EXPECT_EQ(lineStarting(lines, QStringLiteral("1-10-1 |")), QStringLiteral("1-10-1 | Ensilage vall | 3"));
    EXPECT_TRUE(lineStarting(lines, QStringLiteral("Summa:")).isEmpty());
}

// Amounts are for the whole group: 20 animals at 3 and 1.5 kg give 60 and 30, and 10 animals at 4
// and 2 kg give 40 and 20.
TEST_F(UdfFeedListTest, GroupListMultipliesByAnimalsAndSumsAndMeansOverPrintedIntervals)
{
    const QStringList lines = run(1);
    const QString all = lines.join('\n');
    EXPECT_TRUE(lineStarting(lines, QStringLiteral("100-149")).endsWith(QStringLiteral("| 20 | 60,00 | 30,00"))) << all.toStdString();
    EXPECT_TRUE(lineStarting(lines, QStringLiteral("150-199")).endsWith(QStringLiteral("| 10 | 40,00 | 20,00")));
    // 60 + 40 + 5 (no animal count: once); days 71 + 62 + "1" counted as 0
    EXPECT_TRUE(lineStarting(lines, QStringLiteral("Summa:")).endsWith(QStringLiteral("| 133 | 30 | 105 | 52,5"))) << all.toStdString();
    // The mean divides by the three printed intervals, including the one without an animal count:
    // 105 / 3 and 52.5 / 3.
    EXPECT_TRUE(lineStarting(lines, QStringLiteral("Medel:")).endsWith(QStringLiteral("| 35,0 | 17,5"))) << all.toStdString();
}

// The selection cuts the intervals at its limits, and days are counted on the part that is left.
// Both limits belong to an interval: 150-180 is 31 kg, which at 0.8 kg a day gives 38.75, rounded
// to 39.
TEST_F(UdfFeedListTest, ConsumptionClipsToTheRangeAndLeavesOutsideIntervalsOutOfTheMeans)
{
    choices.Urval[0].Low.Number = 120;
    choices.Urval[0].High.Number = 180;
    choices.Urval[0].Active = true;
    choices.Urval[0].Description = QStringLiteral("Vikt 120 - 180");
    const QStringList lines = run(2);
    const QString all = lines.join('\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Beräkna på vikt - Kviga, SRB, Lösdrift - kall, fodergivor per dag,  Vikt 120 - 180")))
        << all.toStdString();
    // 120-149 at 700 g/day: Round(30 / 0.7) = 43 days, 43 x 3 kg
    EXPECT_TRUE(lineStarting(lines, QStringLiteral("120-149 | O | 43 |")).endsWith(QStringLiteral("| 129,00 | 64,50"))) << all.toStdString();
    // 150-180 at 800 g/day: 39 days
    EXPECT_TRUE(lineStarting(lines, QStringLiteral("150-180 | A* | 39 |")).endsWith(QStringLiteral("| 156,00 | 78,00")));
    EXPECT_TRUE(lineStarting(lines, QStringLiteral("200-")).isEmpty());
    // Means of the two clipped rows only: (129 + 156) / 2 = 142.5 and (64.5 + 78) / 2 = 71.25,
    // printed as 143 and 71,3. Growth is the mean of 700 and 800.
    EXPECT_TRUE(lineStarting(lines, QStringLiteral("Medel:")).endsWith(QStringLiteral("Medel: | 750 | 143 | 71,3"))) << all.toStdString();
}

// Two separate reasons for a column to be missing: type 3 animals drop "Dräkt", and a parameter
// that is not a usable feed key drops its own column while the feeds around it remain.
TEST_F(UdfFeedListTest, BullsHaveNoGestationColumnAndABadAlternativeLeavesOnlyItsColumnOut)
{
    env.herdExec(QStringLiteral("UPDATE rv_besudf SET KDDJTYP = 3"));
    choices.ReportParams.insert(5, QStringLiteral("x_") + kHay);
    const QStringList lines = run(0);
    const QString heading = lineStarting(lines, QStringLiteral("Tillväxt- |"));
    EXPECT_EQ(heading, QStringLiteral("Tillväxt- | Antal | Tillväxt | Antal | 1-10-1 | 2-20-1")) << lines.join('\n').toStdString();
    // Six as in the heading, so the rejected parameter leaves no empty column behind.
    EXPECT_EQ(layout->Columns().size(), 6);
}

// When the ration goes by age, the limits are days already, both included: 699 - 600 + 1 = 100.
// The growth of 700 is still printed but no longer decides the number of days.
TEST_F(UdfFeedListTest, AgeRationCountsDaysFromItsLimitsAndShowsTheGestationDay)
{
    env.herdExec(QStringLiteral("UPDATE rv_besudf SET KDUDFTYP = 1"));
    env.herdExec(QStringLiteral("UPDATE rv_besudfk SET FOM = 600, TOM = 699 WHERE IDUDFSTK = 1"));
    const QStringList lines = run(2);
    EXPECT_TRUE(lines.contains(QStringLiteral("Beräkna på ålder - Kviga, SRB, Lösdrift - kall, fodergivor per dag")))
        << lines.join('\n').toStdString();
    EXPECT_FALSE(lineStarting(lines, QStringLiteral("dagar | kg | kg ts")).isEmpty());
    const int gestation = HeiferGestDay(2, true, 600, 699, 1, 24);
    // The expected row is built from this value, so without the check a 0 could match a row that
    // shows no real gestation day.
    ASSERT_GT(gestation, 0);
    // 100 days; 100 x 3 kg
    EXPECT_EQ(lineStarting(lines, QStringLiteral("600-699")),
              QStringLiteral("600-699 | O | 100 | 700 | %1 | 20 | 300,00 | 150,00").arg(gestation));
}

// With no parameters there is nothing to print in columns. The job ends as aborted and shows
// exactly one message.
TEST_F(UdfFeedListTest, NoColumnsEndsWithResultTwo)
{
    choices.ReportParams.clear();
    TUdfFodlRappForm form(env.dir.file(QStringLiteral("RPFIL.RPT")), env.herdDb(), &env.commonDb(), cat, page, 202601);
    form.Choices = choices;
    form.Choices.CreatePdf = true;
    form.IdUdFst = 7;
    EXPECT_EQ(form.RunJob(), TReportForm::ResultAborted);
    EXPECT_EQ(env.messages.texts(), QStringList{QStringLiteral("Inga kolumner valda!")});
}

} // namespace
