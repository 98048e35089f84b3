/*
 * Exercises the report layout helpers in two ways: plain arithmetic and lookups are called
 * directly, while anything that needs font metrics or a current page runs inside the OnPrint
 * callback of a ReportFiler. Execute is what calls that callback, so geometry, margins and
 * callbacks have to be in place first, and the recorded page is read afterwards with opsOf.
 * Positions and widths are in millimetres, font sizes in points. The last tests use a data set in
 * memory and an ini file in a temporary directory.
 */
#include "platform/core/IniFile.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/report/ReportOutputs.h"
#include "reports/PReport.h"
#include "PageOps.h"
#include "TestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace platform::report;

TEST(ReportSizes, BaseTitleHeaderAndCoverArithmetic)
{
    // Zero and negative values fall back to base 9; positive values give one less than themselves,
    // so 1 gives a base of 0.
    struct {
        int kdtypsn, base;
    } bases[] = {{0, 9}, {-2, 9}, {1, 0}, {11, 10}, {20, 19}};
    for (const auto &b : bases)
        EXPECT_EQ(ReportBaseSize(b.kdtypsn), b.base) << b.kdtypsn;

    // Base 9: product line 12 pt, title line 15 mm below the top margin,
    // organisation line 12 pt; base 19: organisation 21 pt, product line 25 pt.
    EXPECT_EQ(ScaledFontSize(9, 12), 12);
    EXPECT_DOUBLE_EQ(9 * 15 / 9.0, 15.0);
    EXPECT_EQ(CoverOrgSize(9), 12);
    EXPECT_EQ(CoverOrgSize(19), 21);
    // 19 * 12 / 9 is 25.33, and the expected 25 shows that the fraction is dropped.
    EXPECT_EQ(ScaledFontSize(19, 12), 25);
    EXPECT_EQ(ScaledFontSize(9, 16), 16); // title font of the forms

    // Notes sizes stop at 9 pt, which is why 1 and 0 give the same row. The title size is worked
    // out from the notes size and not from the memo size: 14 gives 17, and 17 gives 22.
    struct {
        int memo, notes, title;
    } covers[] = {{14, 17, 22}, {10, 12, 16}, {1, 9, 12}, {0, 9, 12}};
    for (const auto &c : covers) {
        EXPECT_EQ(CoverNotesSize(c.memo), c.notes) << c.memo;
        EXPECT_EQ(CoverTitleSize(CoverNotesSize(c.memo)), c.title) << c.memo;
    }
}

namespace {

// A filer with a 15 mm left and a 10 mm right margin, which the expected positions below build on.
// page() needs a page to exist, so call it after Execute.
struct Job {
    ReportFiler r;
    Job() { r.SetPortraitGeometry({}); r.SetMarginLeft(15); r.SetMarginRight(10); }
    const ReportPage &page() { return r.Document().pages.at(0); }
};

} // namespace

TEST(ReportColumnsTest, TabbedLineStylesAndTabMapping)
{
    Job job;
    job.r.OnPrint = [](BaseReport &r) {
        r.SetFont(QStringLiteral("Arial"), 9);
        std::array<TReportColumn, 5> cols;
        // Columns are numbered from 1. Slots 1 to 3 are filled below and slot 4 stays cleared,
        // which gives the three tabs counted after the run.
        ClearColumnWidths(cols, 4);
        cols[1] = {30, 1};
        cols[2] = {20, 1};
        cols[3] = {20, 2};
        SetColumnTabs(r, cols, 2);
        TStyleBytes styles;
        ClearStyleBytes(styles, 100);
        styles[1] = 1;
        styles[2] = 2;
        PrintTabbedLine(r, QStringLiteral("\tA\tB"), styles);
        // The style of the last cell stays in force after the line: B was printed in style 2, so
        // the font is left italic and code that prints next must set its own style.
        EXPECT_FALSE(r.Bold());
        EXPECT_TRUE(r.Italic());
    };
    job.r.Execute();
    EXPECT_EQ(job.r.TabCount(), 3);
    EXPECT_NEAR(job.r.GetTab(0).left, 15, 1e-9);
    EXPECT_NEAR(job.r.GetTab(0).margin, 0, 1e-9); // left-justified first column
    // The second tab starts where the first column ends: the 15 mm margin plus its width of 30.
    EXPECT_NEAR(job.r.GetTab(1).left, 45, 1e-9);
    EXPECT_NEAR(job.r.GetTab(1).margin, 6, 1e-9); // other left-justified: 3 x margin
    EXPECT_NEAR(job.r.GetTab(2).margin, 2, 1e-9); // right-justified: the margin
    EXPECT_EQ(job.r.GetTab(2).justify, Justify::Right);

    const auto fonts = opsOf(job.page(), OpCode::Font);
    const auto texts = opsOf(job.page(), OpCode::Text);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0].text, QStringLiteral("A"));
    EXPECT_NEAR(texts[0].a, 15, 1e-4);
    EXPECT_NEAR(texts[1].a, 45 + 6, 1e-4);
    // The plain font set at the start leaves no operation of its own, since no text was drawn in
    // it. The recorded fonts are the ones A and B were printed in.
    ASSERT_EQ(fonts.size(), 2);
    EXPECT_EQ(fonts[0].style, StyleBold);
    EXPECT_EQ(fonts[1].style, StyleItalic);
}

TEST(ReportColumnsTest, MeasuredWidthsPairsAndMargin)
{
    Job job;
    job.r.OnPrint = [](BaseReport &r) {
        const TReportFont normal{QStringLiteral("Arial"), 9, 0};
        const TReportFont heading{QStringLiteral("Arial"), 9, 1};
        r.SetFont(QStringLiteral("Arial"), 9);
        TReportColumns cols;
        const int a = cols.AddColumn(r, heading, normal, 1.5, {QStringLiteral("Fodermedel"), QStringLiteral("id")},
                                     QStringLiteral("999-9999-999"), Justify::Left);
        // The heading font has style 1, so the heading is measured in bold and the sample in the
        // normal font. The wider of the two plus the 1.5 mm margin is the expected column width.
        r.SetBold(true);
        const double headingWidth = r.TextWidth(QStringLiteral("Fodermedel"));
        r.SetBold(false);
        const double sampleWidth = r.TextWidth(QStringLiteral("999-9999-999"));
        EXPECT_NEAR(cols.Column(a).Width, qMax(headingWidth, sampleWidth) + 1.5, 1e-9);
        const int b = cols.AddColumn(r, heading, normal, 1.5, {}, QStringLiteral("999"), Justify::Right);
        // The last argument ties this column to b: the sample text spans both, so it is the sum of
        // their widths that has to hold it, within half a millimetre.
        const int c = cols.AddColumn(r, heading, normal, 1.5, {QStringLiteral("Vikt kg"), QStringLiteral("t o m")},
                                     QStringLiteral("t o m   fr o m"), Justify::Right, -1, b);
        const double pair = r.TextWidth(QStringLiteral("t o m   fr o m")) + 1.5;
        EXPECT_NEAR(cols.Column(b).Width + cols.Column(c).Width, qMax(pair, 0.0), 0.5);
        // Three columns have been added, so slot 4 still holds -1, the mark of an unused column.
        EXPECT_EQ(cols.Column(4).Width, -1);
        // A given width replaces measuring, but the margin is still added: 12 + 1.5 = 13.5.
        const int d = cols.AddColumn(r, heading, normal, 1.5, {}, QString(), Justify::Center, 12);
        EXPECT_NEAR(cols.Column(d).Width, 13.5, 1e-9);
        // Each column contributes a tab even when its heading is empty, as for b and d here;
        // without it the later headings would move to the wrong column.
        EXPECT_EQ(cols.Heading(0), QStringLiteral("\tFodermedel\t\tVikt kg\t"));
        EXPECT_EQ(cols.Heading(1), QStringLiteral("\tid\t\tt o m\t"));
        EXPECT_FALSE(r.Bold()); // measuring leaves the report's font as it was
    };
    job.r.Execute();
}

TEST(ColumnBands, SplitByUsableWidthAndLeadingColumn)
{
    // W 100, leading 20: 30 + 30 fit (80), the third starts band 2.
    TColumnBands bands(100, 9);
    // Counts the calls to the leading-column callback, which should run once however many units
    // are offered.
    int measured = 0;
    auto leading = [&] {
        ++measured;
        return 20.0;
    };
    // Unit 3 would bring band 1 to 20 + 30 + 30 + 30 = 110, so it opens band 2. Unit 5 would bring
    // that one to 110 and opens band 3.
    for (auto [unit, w] : std::vector<std::pair<int, double>>{{1, 30}, {2, 30}, {3, 30}, {4, 50}, {5, 10}})
        EXPECT_TRUE(bands.Offer(unit, w, leading));
    EXPECT_EQ(measured, 1);
    ASSERT_EQ(bands.Count(), 3);
    EXPECT_EQ(bands.First(1), 1);
    EXPECT_EQ(bands.Last(1), 2);
    EXPECT_EQ(bands.First(2), 3);
    EXPECT_EQ(bands.Last(2), 4); // 20 + 30 + 50 = 100 fits exactly
    EXPECT_EQ(bands.First(3), 5);

    // The maximum reached: the set closes and later units are dropped.
    TColumnBands two(100, 2);
    // Two units fill a band exactly, 20 + 40 + 40 = 100, so units 1 to 4 use up both bands.
    for (int u = 1; u <= 4; ++u)
        EXPECT_TRUE(two.Offer(u, 40, [] { return 20.0; }));
    // The callback can be empty here because the leading width is already known from the first
    // offer.
    EXPECT_FALSE(two.Offer(5, 40, {}));
    EXPECT_TRUE(two.Closed());
    EXPECT_FALSE(two.Offer(6, 1, {}));
    EXPECT_EQ(two.Count(), 2);
    EXPECT_EQ(two.Last(2), 4);

    // A unit wider than a band gets a band of its own, and printing starts.
    TColumnBands wide(100, 9);
    // 20 + 150 exceeds 100 even in an empty band. The unit is still accepted, and nothing more is
    // put beside it.
    wide.Offer(1, 150, [] { return 20.0; });
    wide.Offer(2, 10, {});
    ASSERT_EQ(wide.Count(), 2);
    EXPECT_EQ(wide.First(1), 1);
    EXPECT_EQ(wide.Last(1), 1);
    EXPECT_EQ(wide.First(2), 2);

    ReportFiler r;
    r.SetPortraitGeometry({});
    r.SetMarginLeft(15);
    r.SetMarginRight(10);
    double usable = 0;
    r.OnPrint = [&](BaseReport &rep) { usable = TColumnBands::UsableWidth(rep); };
    r.Execute();
    // The usable width is the paper less both margins and 1 mm more: 184 for these values.
    EXPECT_DOUBLE_EQ(usable, 210 - 15 - 10 - 1);
}

TEST(ReportShading, AlternateRowsStartShaded)
{
    EXPECT_EQ(ShadePercent(0), 5);
    EXPECT_EQ(ShadePercent(1), 0);
    EXPECT_EQ(ShadePercent(2), 5);
}

TEST(ReportStatus, InitSetsTheFormatAndTwoLines)
{
    ReportFiler r;
    InitReportStatus(r);
    EXPECT_EQ(r.StatusText().size(), 2);
    r.StatusText()[0] = QStringLiteral("Skriver Foder");
    // No page has been started, so the page number is 0. The page line comes from the format, and
    // the text set above follows it.
    EXPECT_EQ(r.StatusString(), QStringLiteral("Skriver sidan 0\nSkriver Foder\n"));
}

TEST(ReportCatalogues, TitlesRowNamesAndColumnTable)
{
    struct {
        int group, index;
        const char *title;
    } cases[] = {{0, 0, "NorFor fodermedel - kolumnvis"}, {0, 5, "Recept foderblandning"},
                 {2, 0, "Besättningens anteckningar"},     {7, 2, "Beräknad foderåtgång"},
                 {8, 3, "Foderstatskontroll"},            {9, 0, "Endagars utfodringskontroll"},
                 {10, 0, "Foderbudget"},                  {8, 4, ""},
                 {9, 1, ""},                              {10, 1, ""}};
    for (const auto &c : cases) {
        // A fresh string for each case keeps a title from carrying over to the next. The pairs
        // with no title leave it empty.
        QString t;
        ReportTitle(c.group, c.index, t);
        EXPECT_EQ(t, QString::fromUtf8(c.title)) << c.group << "/" << c.index;
    }
    QString kept = QStringLiteral("oförändrad");
    // Group 3 has no titles and the argument is left as it was, so callers must give it a sensible
    // value beforehand.
    ReportTitle(3, 0, kept);
    EXPECT_EQ(kept, QStringLiteral("oförändrad"));

    EXPECT_EQ(RationListRowName(0), QStringLiteral("Äldre kor intervall 1"));
    EXPECT_EQ(RationListRowName(7), QStringLiteral("1:a kalvare intervall 4"));
    EXPECT_EQ(RationListRowName(9), QStringLiteral("Sinkor, lågdräktiga"));
    EXPECT_EQ(RationListRowName(20), QStringLiteral("Sidbrytning 10"));
    EXPECT_EQ(RationListRowName(21), QString());

    platform::ds::ClientDataSet table;
    ASSERT_TRUE(CreateColumnTable(table));
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(table.FieldCount(), 11);
    EXPECT_EQ(table.IndexFieldNames(), QStringLiteral("ColNr"));
    // Added out of order, so that finding 1 first proves the ColNr index is in use.
    for (int n : {3, 1, 2}) {
        table.Append();
        table.FieldByName(QStringLiteral("ColNr")).SetValue(n);
        table.Post();
    }
    table.First();
    EXPECT_EQ(table.FieldByName(QStringLiteral("ColNr")).AsInteger(), 1);
    // A second call on the open table starts it afresh, and the three records are gone.
    ASSERT_TRUE(CreateColumnTable(table));
    EXPECT_EQ(table.RecordCount(), 0);
}

TEST(LogoKeys, OldKeysMoveToThePrintSection)
{
    testsupport::TempDir dir;
    platform::IniFile ini(dir.file(QStringLiteral("quelmira.ini")));
    ini.WriteString(QStringLiteral("Reg"), QStringLiteral("Logo"), QStringLiteral("/bilder/logo.bmp"));
    ini.WriteInteger(QStringLiteral("Reg"), QStringLiteral("LogoBredd"), 35);
    ini.WriteString(QStringLiteral("Reg"), QStringLiteral("Namn"), QStringLiteral("Åsa"));
    MigrateLogoKeys(ini);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Utskrift"), QStringLiteral("Logo"), {}), QStringLiteral("/bilder/logo.bmp"));
    // The width key also changes name in the move. The default of 40 differs from 35, so a value
    // that was not moved would show.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Utskrift"), QStringLiteral("LogoWidth"), 40), 35);
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Reg"), QStringLiteral("Logo")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Reg"), QStringLiteral("LogoBredd")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Reg"), QStringLiteral("Namn"), {}), QStringLiteral("Åsa"));

    // Nothing to move: the print section keeps its values.
    MigrateLogoKeys(ini);
    // With the old keys gone, a second run must not write a default over the moved width.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Utskrift"), QStringLiteral("LogoWidth"), 40), 35);
}
