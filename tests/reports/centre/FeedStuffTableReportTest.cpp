#include "ListFixtures.h"

#include "reports/centre/FeedStuffTableReport.h"

using namespace listtest;
using platform::ds::FieldType;

namespace {

class FeedTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        seedFeedTable(feeds, data);
        choices = feedTableChoices();
    }
    QStringList ids(const TFeedTableLayout &l)
    {
        QStringList out;
        for (int pos : l.Included()) {
            data.Feeds.First();
            for (int i = 0; i < pos; ++i)
                data.Feeds.Next();
            out << data.Feeds.FieldByName(QStringLiteral("FormattedFeedStuffID")).AsString().left(3);
        }
        return out;
    }
    QStringList run(int report)
    {
        choices.ReportId = report;
        layout = std::make_unique<TFeedTableLayout>(choices, data, page);
        doc = runLayout(*layout, dir.file(QStringLiteral("RPFIL.RPT")));
        return docLines(doc);
    }

    testsupport::TempDir dir;
    platform::ds::ClientDataSet feeds;
    TFeedTableData data;
    TReportJobChoices choices;
    TReportPageSettings page;
    std::unique_ptr<TFeedTableLayout> layout;
    ReportDocument doc;
};

TEST_F(FeedTableTest, CellsHideSecretAnalysesMarkMissingValuesAndRoundHalfUp)
{
    TFeedTableLayout l(choices, data, page);
    struct Case {
        int row;
        const char *param;
        QString text;
    } cases[] = {
        {0, "NF_FodNamn", QStringLiteral("Ensilage, vall 1:a s")},
        {0, "DM", QStringLiteral("35,4")},
        {0, "NELp20", QStringLiteral("6,12")},
        {0, "Ca", QStringLiteral("3")},          // 2.5 with no decimals
        {0, "NF_FodTyp", QStringLiteral("10")},
        {1, "NELp20", QString()},                // secret analysis
        {1, "DM", QStringLiteral("88,0")},
        {2, "DM", QStringLiteral("nan")},        // 1e180
        {2, "Ca", QString()},                    // null
        {0, "OKAND", QString()},                 // not in the catalogue
    };
    for (const Case &c : cases) {
        data.Feeds.First();
        for (int i = 0; i < c.row; ++i)
            data.Feeds.Next();
        EXPECT_EQ(l.CellText(QString::fromLatin1(c.param)), c.text) << c.row << c.param;
    }
}

TEST_F(FeedTableTest, InclusionByBoundsFilterAndAlternativeKeepsÅÄÖUnderAnEmptyUpperName)
{
    choices.ReportId = 1;
    EXPECT_EQ(ids(TFeedTableLayout(choices, data, page)),
              (QStringList{"001", "002", "003", "004", "005", "006"}));
    choices.Urval[2].Low.Text = QStringLiteral("b");
    EXPECT_EQ(ids(TFeedTableLayout(choices, data, page)), (QStringList{"001", "002", "003", "004", "005"}));
    choices.Urval[2].Low.Text.clear();
    choices.Urval[0].Low.Number = 2;
    choices.Urval[0].High.Number = 3;
    EXPECT_EQ(ids(TFeedTableLayout(choices, data, page)), (QStringList{"002", "003", "004", "005"}));
    // the feed-kind filter goes through the data set's own filter language
    SetFeedTableFeeds(data, feeds, QStringLiteral("FormattedFeedStuffID"), QStringLiteral("FeedTypeID = 10"));
    EXPECT_EQ(ids(TFeedTableLayout(choices, data, page)), (QStringList{"003", "004"}));
    // herd tables with an alternative: only its feeds
    choices.ReportId = 3;
    data.AlternativeChosen = true;
    data.AlternativeFeeds = {QStringLiteral("004-0040-001")};
    EXPECT_EQ(ids(TFeedTableLayout(choices, data, page)), QStringList{"004"});
    choices.ReportId = 1; // NorFor tables ignore the alternative
    EXPECT_EQ(ids(TFeedTableLayout(choices, data, page)), (QStringList{"003", "004"}));
    choices.Urval[0].Low.Number = 7;
    choices.Urval[0].High.Number = 9;
    EXPECT_EQ(TFeedTableLayout(choices, data, page).NothingToPrintText(),
              QStringLiteral("Ingen utskrift skapas. Data som matchar din sökning saknas."));
}

TEST_F(FeedTableTest, ColumnWiseTakesTheFirst1501FeedstuffsRowWiseAll)
{
    for (int i = 0; i < 1600; ++i)
        feeds.AppendRecord({QStringLiteral("100-%1-001").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("Foder %1").arg(i), 100, i, 10,
                            false, 30.0, 6.0, 2.0});
    choices.ReportId = 2;
    EXPECT_EQ(TFeedTableLayout(choices, data, page).Included().size(), 1501);
    choices.ReportId = 3;
    EXPECT_EQ(TFeedTableLayout(choices, data, page).Included().size(), 1606);
}

TEST_F(FeedTableTest, FeedColumnHeadingsSplitAfterACommaWithinSixteen)
{
    const struct {
        QString name;
        QStringList lines;
    } cases[] = {
        {QStringLiteral("Ensilage, vall"), {QStringLiteral("Ensilage,"), QStringLiteral("vall"), QStringLiteral("1-1-1")}},
        {QStringLiteral("ABCDEFGHIJKLMNOPQRST"), {QStringLiteral("ABCDEFGHIJKLMNOP"), QStringLiteral("QRST"), QStringLiteral("1-1-1")}},
        {QStringLiteral("Korn, valsat, torkat, extra"), {QStringLiteral("Korn, valsat,"), QStringLiteral("torkat,"), QStringLiteral("1-1-1")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TFeedTableLayout::FeedColumnHeadings(c.name, QStringLiteral("1-1-1")), c.lines) << c.name.toStdString();
}

TEST_F(FeedTableTest, RowWisePrintsGroupsOfFourAndTheCount)
{
    const QStringList lines = run(3);
    const QString all = lines.join('\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Besättningens fodermedel - radvis"))) << all.toStdString();
    EXPECT_FALSE(lineStarting(lines, QStringLiteral("Fodermedel | TS | NEL20 | Ca")).isEmpty()) << all.toStdString();
    EXPECT_EQ(lineStarting(lines, QStringLiteral("1-10-1 |")), QStringLiteral("1-10-1 | Ensilage, vall 1:a s | 35,4 | 6,12 | 3"));
    EXPECT_EQ(lineStarting(lines, QStringLiteral("2-20-1 |")), QStringLiteral("2-20-1 | Kraftfoder pellets | 88,0 | 8"));
    EXPECT_EQ(lineStarting(lines, QStringLiteral("3-30-1 |")), QStringLiteral("3-30-1 | Åkerböna | nan | 6,00"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Antal foder:  6")));
    // an empty line between the fourth and the fifth row
    QList<double> y;
    for (const auto &op : doc.pages[0].ops)
        if (op.code == platform::report::OpCode::Text && op.text.contains(QStringLiteral("0-1")))
            y << op.b;
    ASSERT_EQ(y.size(), 6);
    EXPECT_NEAR(y[4] - y[3], 2 * (y[3] - y[2]), 0.01);
    EXPECT_NEAR(y[2] - y[1], y[1] - y[0], 0.01);
}

TEST_F(FeedTableTest, ColumnWisePrintsTypeGroupsAndAtMostTwoHundredParameterRows)
{
    QStringList lines = run(2);
    QString all = lines.join('\n');
    EXPECT_FALSE(lineStarting(lines, QStringLiteral("Parameter | Enhet | Ensilage, | Kraftfoder pelle | Åkerböna")).isEmpty()) << all.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Energi")));
    // a name without a comma is cut after 16; the secret NEL value stays empty
    EXPECT_FALSE(lineStarting(lines, QStringLiteral("vall 1:a skörd | ts")).isEmpty());
    EXPECT_FALSE(lineStarting(lines, QStringLiteral("  NEL vid 20 kg ts | MJ/kg ts | 6,12 | 6,00 | 6,50")).isEmpty()) << all.toStdString();

    for (int i = 0; i < 250; ++i)
        data.Params.insert(QStringLiteral("X%1").arg(i), {QStringLiteral("X%1").arg(i), QStringLiteral("Par %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("g"), 1, 0, 10, 3});
    choices.ReportParams.clear();
    for (int i = 0; i < 250; ++i)
        choices.ReportParams << QStringLiteral("X%1").arg(i);
    lines = run(2);
    // 200 rows in each of the two bands; parameter 200 and later never
    EXPECT_EQ(countStarting(lines, QStringLiteral("  Par ")), 400);
    EXPECT_TRUE(lineStarting(lines, QStringLiteral("  Par 200")).isEmpty());
    EXPECT_FALSE(lineStarting(lines, QStringLiteral("  Par 199")).isEmpty());
}

TEST_F(FeedTableTest, ACoverPageHoldsPageOneAndTheColumnsStartOnPageTwo)
{
    choices.PrePage = true;
    const QStringList lines = run(2);
    ASSERT_GE(doc.pageCount(), 2);
    const QStringList cover = pageLines(doc.pages[0]), first = pageLines(doc.pages[1]);
    EXPECT_TRUE(cover.contains(QStringLiteral("Besättningens fodermedel - kolumnvis"))) << cover.join('\n').toStdString();
    EXPECT_TRUE(lineStarting(cover, QStringLiteral("Parameter")).isEmpty());
    EXPECT_FALSE(lineStarting(first, QStringLiteral("Parameter | Enhet | Ensilage,")).isEmpty()) << first.join('\n').toStdString();
}

TEST_F(FeedTableTest, MixtureIngredientsWithTheTwoMixtureLines)
{
    data.Ingredients = {QStringLiteral("002-0020-001"), QStringLiteral("005-0050-001")};
    data.MixtureShortId = QStringLiteral("9-1-1");
    data.MixtureName = QStringLiteral("Egen blandning");
    choices.Urval[0].High.Number = 0; // the selection rows are not applied
    const QStringList lines = run(4);
    EXPECT_TRUE(lines.contains(QStringLiteral("Fodermedelsnummer: 9-1-1"))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Fodermedelsnamn: Egen blandning")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Antal foder:  2")));
    EXPECT_TRUE(lineStarting(lines, QStringLiteral("1-10-1")).isEmpty());
}

} // namespace
