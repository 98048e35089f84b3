#include "ListHerd.h"

#include "reports/centre/RationList.h"

using namespace listtest;

namespace {

class RationListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.g().IdPnr = 202601;
        env.herdExec(QStringLiteral(
            "INSERT INTO rv_bestyp (IDQLMST, BENAMN, IDFSTGRP, KDAVKMJK, KDFKIKO, VITAVKKO, ANTDEKLVKO, VITAVKFK, "
            "ANTDEKLVFK, ANTDFKLVKO, ANTDFKLVFK) VALUES (4, 'Vinterstat', 1, 0, 1, 30, 60, 25, 90, 21, 14)"));
        // older cows: yields 20/25/30 (consequence, optimisation, failed balancing)
        column(1, 1, {20, 25, 30}, {1, 2, 3}, {0, 0, 51});
        column(2, 1, {22}, {1}, {0}, false); // inactive
        column(5, 2, {20, 25}, {2, 2}, {0, 0});
        column(10, 4, {}, {1, 1}, {0, 0});
        column(11, 5, {}, {1, 1, 1, 1}, {0, 0, 0, 0});
        feed(1, kSilage, {10, 12, 14});
        feed(1, kConc, {5, 7, 9});
        feed(5, kSilage, {11, 13});
        feed(10, kHay, {8, 6});
        feed(11, kHay, {7, 7, 7, 7});
        env.herdExec(QStringLiteral("INSERT INTO rv_besqlmk (IDQLMST, IDQLMSTK, IDRADNR, PARAMID, FKVARDE1, FKVARDE2, "
                                    "FKVARDE3) VALUES (4, 1, 1, 'NELAKTIV', 120.45, 130.5, 140)"));
        env.herdExec(QStringLiteral("INSERT INTO rv_besqnfsm (IDQLMST, IDQLMSTK, IDRADNR, IDFODNR, VIMINSKN) "
                                    "VALUES (4, 1, 1, ?, 1.5)"), {kConc});
        env.herdExec(QStringLiteral("INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR, ANUTFDAGQN) VALUES "
                                    "(202602, 1, 1, ?, 2), (202602, 1, 2, ?, 0)"), {kSilage, kConc});
        choices.GroupId = 8;
        choices.ReportId = 0;
        choices.ReportParams = {QStringLiteral("1_") + kSilage, QStringLiteral("1_") + kConc,
                                QStringLiteral("1_") + kHay, QStringLiteral("NELAKTIV")};
        choices.SelectedColumns = {0, 4};
    }

    void column(int k, int category, const QList<int> &yields, const QList<int> &kinds, const QList<int> &codes,
                bool active = true)
    {
        QStringList cols{QStringLiteral("IDQLMST"), QStringLiteral("IDQLMSTK"), QStringLiteral("KDAKTIV"),
                         QStringLiteral("IDFSTTYP")};
        QVariantList values{4, k, active, category};
        for (int n = 0; n < yields.size(); ++n) {
            cols << QStringLiteral("VIAVK%1").arg(n + 1);
            values << yields[n];
        }
        for (int n = 0; n < kinds.size(); ++n) {
            cols << QStringLiteral("KDOPTTYP%1").arg(n + 1) << QStringLiteral("KDOPTSTA%1").arg(n + 1);
            values << kinds[n] << codes[n];
        }
        env.herdExec(QStringLiteral("INSERT INTO rv_bestypk (%1) VALUES (%2)")
                         .arg(cols.join(QLatin1Char(',')), QStringList(cols.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                     values);
    }
    void feed(int k, const QString &id, const QList<double> &amounts)
    {
        static int row = 0;
        QStringList cols{QStringLiteral("IDQLMST"), QStringLiteral("IDQLMSTK"), QStringLiteral("IDRADNR"), QStringLiteral("IDFODNR")};
        QVariantList values{4, k, ++row, id};
        for (int n = 0; n < amounts.size(); ++n) {
            cols << QStringLiteral("VIGIVA%1").arg(n + 1);
            values << amounts[n];
        }
        env.herdExec(QStringLiteral("INSERT INTO rv_besqlm (%1) VALUES (%2)")
                         .arg(cols.join(QLatin1Char(',')), QStringList(cols.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                     values);
    }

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
        TRationListLayout l(choices, data, cat, page, false);
        l.BuildSectionList();
        EXPECT_EQ(l.Sections(), c.sections) << c.rows.size();
    }
}

TEST_F(RationListTest, RationIdZeroPrintsTheFirstRationWithItsNameInTheTitle)
{
    env.herdExec(QStringLiteral("INSERT INTO rv_bestyp (IDQLMST, BENAMN, IDFSTGRP) VALUES (9, 'Sommar', 1)"));
    const QStringList lines = run(false, 0);
    EXPECT_TRUE(lines.contains(QStringLiteral("Foderlista - Vinterstat"))) << lines.join('\n').toStdString();
    EXPECT_EQ(data.Header.value(QStringLiteral("IDQLMST")).toInt(), 4);
}

TEST_F(RationListTest, LevelsStatusesControlsAndTheFixedHeadings)
{
    const QStringList lines = run();
    const QString all = lines.join('\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Äldre kor, fodergivor per dag"))) << all.toStdString();
    EXPECT_FALSE(lineStarting(lines, QStringLiteral("Avkastning | 1-10-1 | 2-20-1 | 3-30-1 | NEL aktivi")).isEmpty()) << all.toStdString();
    EXPECT_FALSE(lineStarting(lines, QStringLiteral("kg ECM | Ensi | Kraf | Hö | MJ")).isEmpty());
    EXPECT_FALSE(lineStarting(lines, QStringLiteral("kg | kg ts | kg")).isEmpty()); // 100 % DM: "kg ts"
    EXPECT_EQ(lineStarting(lines, QStringLiteral("20 |")), QStringLiteral("20 |  K | 10,00 | 5,00 | 120,5"));
    // first calvers fed with the older cows: their limit (25 kg) is met first
    // in column 1 and not marked again in column 5; the older cows' limit at 30
    EXPECT_EQ(lineStarting(lines, QStringLiteral("¹ 25")), QStringLiteral("¹ 25 |  O | 12,00 | 7,00 | 130,5"));
    EXPECT_EQ(lineStarting(lines, QStringLiteral("² 30")), QStringLiteral("² 30 |  A* | 14,00 | 9,00 | 140,0"));
    EXPECT_EQ(lineStarting(lines, QStringLiteral("25 |  O | 13,00")), QStringLiteral("25 |  O | 13,00"));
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
    choices.BesVar.insert(QStringLiteral("TUTPERMAL1"), 0);
    const QStringList lines = run();
    const QString all = lines.join('\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Äldre kor, fodergivor per mål"))) << all.toStdString();
    EXPECT_FALSE(lineStarting(lines, QStringLiteral("kg/2 | kg ts/1")).isEmpty()) << all.toStdString();
    EXPECT_EQ(lineStarting(lines, QStringLiteral("20 |")), QStringLiteral("20 |  K | 5,00 | 5,00 | 120,5"));
    // the decrease row is never divided
    EXPECT_EQ(lineStarting(lines, QStringLiteral("Minskning kg/ko")), QStringLiteral("Minskning kg/ko | 1,50"));
    EXPECT_FALSE(all.contains(QStringLiteral("inf")));
    EXPECT_EQ(lineStarting(lines, QStringLiteral("Fodermedel")), QStringLiteral("Fodermedel | Utf/dag"));
    EXPECT_EQ(lineStarting(lines, QStringLiteral("1-10-1 |")), QStringLiteral("1-10-1 | Ensilage vall | 2"));
    EXPECT_EQ(lineStarting(lines, QStringLiteral("2-20-1 |")), QStringLiteral("2-20-1 | Kraftfoder, pellets | 1"));
}

TEST_F(RationListTest, InterpolationPrintsEveryWholeYieldWithStatusAndControlsOnlyOnLevels)
{
    choices.SelectedColumns = {0, 9, 10};
    const QStringList lines = run(true);
    QStringList yields;
    for (const QString &l : lines) {
        const QString first = l.section(QStringLiteral(" | "), 0, 0);
        bool ok = false;
        first.toInt(&ok);
        if (ok || first.startsWith(QStringLiteral("¹ 2")) || first.startsWith(QStringLiteral("² 3")))
            yields << l;
    }
    ASSERT_EQ(yields.size(), 11) << lines.join('\n').toStdString();
    EXPECT_EQ(yields[0], QStringLiteral("20 |  K | 10,00 | 5,00 | 120,5"));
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

TEST_F(RationListTest, NothingChosenEndsWithoutPrinting)
{
    TReportJobChoices none = choices;
    none.ReportParams.clear();
    TRationListLayout l(none, data, cat, page, false);
    EXPECT_EQ(l.NothingToPrintText(), QStringLiteral("Inga kolumner valda!"));
    none = choices;
    none.SelectedColumns.clear();
    TRationListLayout l2(none, data, cat, page, false);
    EXPECT_EQ(l2.NothingToPrintText(), QStringLiteral("Inga rader valda!"));

    TQlmodlRappForm form(env.dir.file(QStringLiteral("RPFIL.RPT")), env.herdDb(), cat, page, 202601);
    form.Choices = none;
    form.Choices.Preview = true;
    form.IdQlmst = 4;
    EXPECT_EQ(form.RunJob(), TReportForm::ResultAborted);
    EXPECT_EQ(env.messages.texts(), QStringList{QStringLiteral("Inga rader valda!")});
    EXPECT_FALSE(QFile::exists(env.dir.file(QStringLiteral("RPFIL.RPT"))));
}

} // namespace
