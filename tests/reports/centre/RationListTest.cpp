/*
 * Renders the ration list from a seeded herd database and checks the text, the row positions and
 * the page splits. A test adjusts choices, calls run() and then examines the returned lines or the
 * drawing operations. run() loads the data, builds the layout and produces the document, so
 * choices changed after it have no effect on the result. data, layout and doc stay in the fixture,
 * where band counts and baselines can be read. The tests of the section list and of an empty
 * choice build their own layouts and do not use run().
 */
#include "ListFixtures.h"

#include "reports/centre/RationList.h"

#include <QRegularExpression>

using namespace listtest;

namespace {

// The baselines of the yield cells 20 to 39 (with or without a limit marker).
QList<double> yieldBaselines(const platform::report::ReportPage &page)
{
    // The anchors make the whole text count: "21" and "¹ 25" match, while "120,5", "10,40" and the
    // footnotes that begin with "¹ generell" do not.
    static const QRegularExpression yield(QStringLiteral("^(¹ |² )?[23][0-9]$"));
    QList<double> y;
    // The list follows the order of the operations, so with interpolation y[0] belongs to yield 20
    // and y[10] to yield 30.
    for (const auto &op : page.ops)
        if (op.code == platform::report::OpCode::Text && yield.match(op.text).hasMatch())
            y << op.b;
    return y;
}

// Googletest builds a new fixture for each test, so rows added to the herd and changed choices do
// not reach the next one.
class RationListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        seedTypeRation(env);
        choices = typeRationChoices();
    }

    // interpolate goes both to the loader and to the layout, so the two agree. Ration 4 is the one
    // the seeding provides.
    QStringList run(bool interpolate = false, int id = 4)
    {
        data = LoadRationListData(env.herdDb(), id, env.g().IdPnr, interpolate);
        layout = std::make_unique<TRationListLayout>(choices, data, cat, page, interpolate);
        doc = runLayout(*layout, env.dir.file(QStringLiteral("RPFIL.RPT")));
        return docLines(doc);
    }

    herdtest::HerdEnv env;
    TReportJobChoices choices;
    TListCatalogues cat = catalogues();
    TReportPageSettings page;
    TRationListData data;
    std::unique_ptr<TRationListLayout> layout;
    ReportDocument doc;
};

TEST_F(RationListTest, SectionListDropsLeadingDoubledPageBreaksAndMissingColumns)
{
    // In these cases a selected row from 0 to 10 becomes the section one higher, while 11, 12, 13,
    // 15 and 20 are page breaks, written as 0. In the first case the break 11 is leading and goes,
    // 0 gives 1, the breaks 12 and 13 shrink to one 0, and 4 gives 5.
    struct Case {
        QList<int> rows;
        QList<int> sections;
    } cases[] = {
        {{11, 0, 12, 13, 4}, {1, 0, 5}},
        {{0, 1, 4, 20}, {1, 5, 0}},     // column 2 inactive, a trailing break kept
        {{3, 15, 9, 10}, {10, 11}},     // column 4 missing: no break before the dry cows
    };
    data = LoadRationListData(env.herdDb(), 4, 202601, false);
    for (const Case &c : cases) {
        choices.SelectedColumns = c.rows;
        // A new layout for each case keeps the sections of the previous case out of the
        // comparison.
        TRationListLayout l(choices, data, cat, page, false);
        l.BuildSectionList();
        EXPECT_EQ(l.Sections(), c.sections) << c.rows.size();
    }
}

TEST_F(RationListTest, RationIdZeroPrintsTheFirstRationWithItsNameInTheTitle)
{
    // The second ration gives id 0 something to choose between. By number 4 comes before 9, but by
    // name Sommar comes before Vinterstat, so an order by name would fail here.
    env.herdExec(QStringLiteral("INSERT INTO rv_bestyp (IDQLMST, BENAMN, IDFSTGRP) VALUES (9, 'Sommar', 1)"));
    const QStringList lines = run(false, 0);
    EXPECT_TRUE(lines.contains(QStringLiteral("Foderlista - Vinterstat"))) << lines.join('\n').toStdString();
    // The header must hold the id that was found, not the 0 that was asked for.
    EXPECT_EQ(data.Header.value(QStringLiteral("IDQLMST")).toInt(), 4);
}

TEST_F(RationListTest, LevelsStatusesControlsAndTheFixedHeadings)
{
    const QStringList lines = run();
    const QString all = lines.join('\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Äldre kor, fodergivor per dag"))) << all.toStdString();
    // lineStarting looks for a line with this beginning, so text after the prefix is not compared.
    // An empty result means that no line matched.
    EXPECT_FALSE(lineStarting(lines, QStringLiteral("Avkastning | 1-10-1 | 2-20-1 | 3-30-1 | NEL aktivi")).isEmpty()) << all.toStdString();
    EXPECT_FALSE(lineStarting(lines, QStringLiteral("kg ECM | Ensi | Kraf | Hö | MJ")).isEmpty());
    EXPECT_FALSE(lineStarting(lines, QStringLiteral("kg | kg ts | kg")).isEmpty()); // 100 % DM: "kg ts"
    // The heading has Hö between Kraf and MJ, but an empty cell leaves nothing in the joined line.
    // 120,5 therefore follows 5,00 directly.
    EXPECT_EQ(lineStarting(lines, QStringLiteral("20 |")), QStringLiteral("20 |  K | 10,00 | 5,00 | 120,5"));
    // first calvers fed with the older cows: their limit (25 kg) is met first
    // in column 1 and not marked again in column 5; the older cows' limit at 30
    EXPECT_EQ(lineStarting(lines, QStringLiteral("¹ 25")), QStringLiteral("¹ 25 |  O | 12,00 | 7,00 | 130,5"));
    EXPECT_EQ(lineStarting(lines, QStringLiteral("² 30")), QStringLiteral("² 30 |  A* | 14,00 | 9,00 | 140,0"));
    EXPECT_EQ(lineStarting(lines, QStringLiteral("25 |  O | 13,00")), QStringLiteral("25 |  O | 13,00"));
    // Exactly one is required because both printed sections reach the 25 kg level, and the
    // footnote must not come once per section.
    EXPECT_EQ(countStarting(lines, QStringLiteral("¹ generell maxgiva efter kalvning vid 25 kg ECM för 1:a kalvare 90 dagar efter kalvning")), 1);
    EXPECT_EQ(countStarting(lines, QStringLiteral("² generell maxgiva efter kalvning vid 30 kg ECM för Äldre kor 60 dagar efter kalvning")), 1);
    // only a decrease preset: no increase row
    EXPECT_EQ(lineStarting(lines, QStringLiteral("Minskning kg/ko")), QStringLiteral("Minskning kg/ko | 1,50"));
    EXPECT_TRUE(lineStarting(lines, QStringLiteral("Ökning")).isEmpty());
    EXPECT_FALSE(lineStarting(lines, QStringLiteral(" O = Optimerad foderstat")).isEmpty());
    EXPECT_FALSE(lineStarting(lines, QStringLiteral("Fodermedel")).isEmpty());
    EXPECT_FALSE(lineStarting(lines, QStringLiteral("1-10-1 | Ensilage vall")).isEmpty());
    // hay is not a feed of column 1 or 5: it is in the headings but never in the legend
    EXPECT_TRUE(lineStarting(lines, QStringLiteral("3-30-1 | Hö")).isEmpty());
}

TEST_F(RationListTest, PerMealHalvesByFeedingsAndCountsZeroFeedingsAsOne)
{
    // The value 0 is what turns "per dag" into "per mål" in the subtitle.
    choices.BesVar.insert(QStringLiteral("TUTPERMAL1"), 0);
    const QStringList lines = run();
    const QString all = lines.join('\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Äldre kor, fodergivor per mål"))) << all.toStdString();
    EXPECT_FALSE(lineStarting(lines, QStringLiteral("kg/2 | kg ts/1")).isEmpty()) << all.toStdString();
    // The silage is fed twice, 10,00 / 2 = 5,00. The concentrate counts as one feeding, 5,00 / 1 =
    // 5,00. The control value 120,5 is not an amount of feed and stays whole.
    EXPECT_EQ(lineStarting(lines, QStringLiteral("20 |")), QStringLiteral("20 |  K | 5,00 | 5,00 | 120,5"));
    // the decrease row is never divided
    EXPECT_EQ(lineStarting(lines, QStringLiteral("Minskning kg/ko")), QStringLiteral("Minskning kg/ko | 1,50"));
    // A floating point division by zero feedings would show up as "inf" in the text.
    EXPECT_FALSE(all.contains(QStringLiteral("inf")));
    // Per meal the legend gets a column with the feedings per day, the same divisors as in the
    // heading "kg/2 | kg ts/1".
    EXPECT_EQ(lineStarting(lines, QStringLiteral("Fodermedel")), QStringLiteral("Fodermedel | Utf/dag"));
    EXPECT_EQ(lineStarting(lines, QStringLiteral("1-10-1 |")), QStringLiteral("1-10-1 | Ensilage vall | 2"));
    EXPECT_EQ(lineStarting(lines, QStringLiteral("2-20-1 |")), QStringLiteral("2-20-1 | Kraftfoder, pellets | 1"));
}

TEST_F(RationListTest, InterpolationPrintsEveryWholeYieldWithStatusAndControlsOnlyOnLevels)
{
    // Row 0 is the first lactation section, 9 and 10 are the dry cow sections.
    choices.SelectedColumns = {0, 9, 10};
    const QStringList lines = run(true);
    QStringList yields;
    for (const QString &l : lines) {
        const QString first = l.section(QStringLiteral(" | "), 0, 0);
        bool ok = false;
        first.toInt(&ok);
        // toInt accepts "20" but not a marked yield such as "¹ 25", so those are found by their
        // prefix. Legend lines such as "1-10-1" fail both tests.
        if (ok || first.startsWith(QStringLiteral("¹ 2")) || first.startsWith(QStringLiteral("² 3")))
            yields << l;
    }
    // 20 to 30 inclusive makes eleven rows. The assertion stops the test before the indexing below
    // could pass the end of the list.
    ASSERT_EQ(yields.size(), 11) << lines.join('\n').toStdString();
    EXPECT_EQ(yields[0], QStringLiteral("20 |  K | 10,00 | 5,00 | 120,5"));
    // The silage rises from 10,00 at 20 to 12,00 at 25, which is 0,40 per kg, and the concentrate
    // from 5,00 to 7,00 likewise. Yield 21 is no level, so status and control are left out.
    EXPECT_EQ(yields[1], QStringLiteral("21 | 10,40 | 5,40"));
    EXPECT_EQ(yields[5], QStringLiteral("¹ 25 |  O | 12,00 | 7,00 | 130,5"));
    EXPECT_EQ(yields[10], QStringLiteral("² 30 |  A* | 14,00 | 9,00 | 140,0"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Äldre kor, fodergivor per dag (interpolerade)")));
    // dry cows, first calvers with the older cows: the two older-cow rows only
    EXPECT_FALSE(lineStarting(lines, QStringLiteral("Äldre kor -21 d f klv |  K")).isEmpty()) << lines.join('\n').toStdString();
    EXPECT_FALSE(lineStarting(lines, QStringLiteral("Äldre kor vid klv |  K")).isEmpty());
    EXPECT_TRUE(lineStarting(lines, QStringLiteral("1:a kalvare -14")).isEmpty());
    EXPECT_FALSE(lineStarting(lines, QStringLiteral("1:a kalvare |  K")).isEmpty()); // low-pregnant dry cows
}

TEST_F(RationListTest, BandsRepeatTheLeadingColumnsOnNewPagesWithTheSameRows)
{
    choices.ColumnMargin = 15; // three data columns a band
    choices.SelectedColumns = {0};
    const QStringList lines = run();
    // Three feeds and one control value make four data columns, split 3 + 1. The second page must
    // exist before it is indexed below.
    ASSERT_EQ(layout->BandCount(), 2);
    ASSERT_EQ(doc.pageCount(), 2);
    const QStringList page1 = pageLines(doc.pages[0]), page2 = pageLines(doc.pages[1]);
    EXPECT_FALSE(lineStarting(page1, QStringLiteral("Avkastning | 1-10-1 | 2-20-1 | 3-30-1")).isEmpty()) << lines.join('\n').toStdString();
    EXPECT_FALSE(lineStarting(page2, QStringLiteral("Avkastning | NEL aktivi")).isEmpty()) << lines.join('\n').toStdString();
    EXPECT_EQ(lineStarting(page2, QStringLiteral("20 |")), QStringLiteral("20 |  K | 120,5")) << page2.join(QLatin1Char(10)).toStdString();
    // the limits are marked once: not again in the second band
    EXPECT_EQ(lineStarting(page2, QStringLiteral("25 |")), QStringLiteral("25 |  O | 130,5"));
    EXPECT_EQ(countStarting(lines, QStringLiteral("¹ 25")), 1);
    EXPECT_EQ(countStarting(lines, QStringLiteral("¹ generell")), 1);
}

TEST_F(RationListTest, SectionsStartWithEightLinesLeftAndRowsContinueUnderRepeatedHeadings)
{
    // The large font forces page breaks. The single feed column matters for the counts below,
    // since a second band would print every yield again.
    choices.FontSize = 40;
    choices.ColumnMargin = 1;
    choices.ReportParams = {QStringLiteral("1_") + kSilage};
    choices.SelectedColumns = {0, 4, 9, 10};
    const QStringList lines = run(true);
    ASSERT_GT(doc.pageCount(), 2);
    // A yield can stand plain or with either marker, so the three counts are added. Yield 25 gives
    // "¹ 25" in the first section and a plain "25" in the other, together 2; yield 30 gives only
    // "² 30".
    for (int y = 20; y <= 30; ++y)
        EXPECT_EQ(countStarting(lines, QString::number(y) + QStringLiteral(" |")) +
                      countStarting(lines, QStringLiteral("¹ %1 |").arg(y)) + countStarting(lines, QStringLiteral("² %1 |").arg(y)),
                  y <= 25 ? 2 : 1) // the first calvers interpolate 20 to 25 as well
            << y << lines.join('\n').toStdString();
    for (int p = 0; p < doc.pageCount(); ++p) {
        const QStringList page = pageLines(doc.pages[p]);
        // Only pages with a yield row or a dry cow row must show the headings; a page with nothing
        // but explanations need not.
        const bool rows = !lineStarting(page, QStringLiteral("2")).isEmpty() || !lineStarting(page, QStringLiteral("Äldre kor |")).isEmpty();
        if (rows) // every page with rows shows the headings
            EXPECT_FALSE(lineStarting(page, QStringLiteral("Avkastning")).isEmpty()) << p;
        // no subtitle is left alone at the foot of a page
        EXPECT_FALSE(page.last().contains(QStringLiteral("fodergivor per"))) << p;
    }
}

TEST_F(RationListTest, WithoutShadingAnEmptyLineFollowsEveryFourRows)
{
    choices.ReportParams = {QStringLiteral("1_") + kSilage};
    choices.SelectedColumns = {0};
    run(true);
    const QList<double> y = yieldBaselines(doc.pages[0]);
    ASSERT_EQ(y.size(), 11);
    // The first two rows belong to the same group of four, so their distance is one plain line.
    const double step = y[1] - y[0];
    // y[3] is the fourth row, yield 23, and y[4] the fifth. The empty line between them doubles
    // the distance, and the same happens after yield 27.
    EXPECT_NEAR(y[4] - y[3], 2 * step, 0.01);
    EXPECT_NEAR(y[8] - y[7], 2 * step, 0.01);
    EXPECT_NEAR(y[5] - y[4], step, 0.01);
}

TEST_F(RationListTest, WithShadingEveryEvenRowIsShadedAndNoEmptyLinesAppear)
{
    choices.ReportParams = {QStringLiteral("1_") + kSilage};
    choices.SelectedColumns = {0};
    choices.Shade = true;
    run(true);
    const QList<double> y = yieldBaselines(doc.pages[0]);
    ASSERT_EQ(y.size(), 11);
    QList<bool> shaded;
    for (const double baseline : y) {
        bool any = false;
        // A row counts as shaded when its baseline lies within the vertical span of a filled
        // rectangle, from op.b to op.d.
        for (const auto &op : doc.pages[0].ops)
            any = any || (op.code == platform::report::OpCode::FillRect && op.b <= baseline && op.d >= baseline);
        shaded << any;
    }
    // Yields 20, 22 and so on to 30 are shaded. Here the position counted from 0 and the yield are
    // even together, so the check does not tell which of them decides.
    EXPECT_EQ(shaded, (QList<bool>{true, false, true, false, true, false, true, false, true, false, true}));
    // This is the place where the list without shading has its first empty line.
    EXPECT_NEAR(y[4] - y[3], y[1] - y[0], 0.01);
}

TEST_F(RationListTest, IncreaseAndDecreaseRowsFollowAnEmptyLineAndAreNeverDividedPerMeal)
{
    // The seeded ration has only a decrease, so the increase row appears because of this update.
    env.herdExec(QStringLiteral("UPDATE rv_besqnfsm SET VIOKN = 0.5"));
    // With two silage feedings a division would give 0,25 and 0,75, so the full 0,50 and 1,50
    // below show that these rows are left alone.
    choices.BesVar.insert(QStringLiteral("TUTPERMAL1"), 0);
    choices.SelectedColumns = {0};
    const QStringList lines = run();
    EXPECT_EQ(lineStarting(lines, QStringLiteral("Ökning kg/ko")), QStringLiteral("Ökning kg/ko | 0,50"));
    EXPECT_EQ(lineStarting(lines, QStringLiteral("Minskning kg/ko")), QStringLiteral("Minskning kg/ko | 1,50"));
    double y30 = 0, yUp = 0, yDown = 0;
    // The three baselines are found by exact cell text. Without interpolation "² 30" is the last
    // level, directly above the increase row.
    for (const auto &op : doc.pages[0].ops) {
        if (op.code != platform::report::OpCode::Text)
            continue;
        if (op.text == QStringLiteral("² 30"))
            y30 = op.b;
        else if (op.text == QStringLiteral("Ökning kg/ko"))
            yUp = op.b;
        else if (op.text == QStringLiteral("Minskning kg/ko"))
            yDown = op.b;
    }
    EXPECT_NEAR(yUp - y30, 2 * (yDown - yUp), 0.01); // an empty line before the increase row only
}

TEST_F(RationListTest, NothingChosenEndsWithoutPrinting)
{
    TReportJobChoices none = choices;
    none.ReportParams.clear();
    TRationListLayout l(none, data, cat, page, false);
    EXPECT_EQ(l.NothingToPrintText(), QStringLiteral("Inga kolumner valda!"));
    // Starting again from the full choices leaves only the rows missing, so the second message
    // cannot come from the cleared columns.
    none = choices;
    none.SelectedColumns.clear();
    TRationListLayout l2(none, data, cat, page, false);
    EXPECT_EQ(l2.NothingToPrintText(), QStringLiteral("Inga rader valda!"));

    TQlmodlRappForm form(env.dir.file(QStringLiteral("RPFIL.RPT")), env.herdDb(), cat, page, 202601);
    // none now lacks only the rows, which is why the job reports that text. It must end before any
    // report file is written.
    form.Choices = none;
    form.Choices.Preview = true;
    form.IdQlmst = 4;
    EXPECT_EQ(form.RunJob(), TReportForm::ResultAborted);
    EXPECT_EQ(env.messages.texts(), QStringList{QStringLiteral("Inga rader valda!")});
    EXPECT_FALSE(QFile::exists(env.dir.file(QStringLiteral("RPFIL.RPT"))));
}

} // namespace
