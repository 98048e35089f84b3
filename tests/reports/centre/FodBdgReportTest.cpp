// The feed budget report: feed rows in kg as fed, the sums, the key figures
// from the planned rations' controls, and the report rendered to a PDF.

#include "reports/centre/FodBdgReport.h"

#include "../../app/HerdEnv.h"
#include "PdfText.h"

#include "reports/ReportSettings.h"

using namespace Qt::StringLiterals;

namespace {

TFodBdgCatalogues catalogues()
{
    TFodBdgCatalogues c;
    c.Feeds.insert(u"001-0001-001"_s, {u"Ensilage, vall"_s, {{u"DM_pct"_s, 35.0}, {u"OrgFor"_s, 100.0},
                                                           {u"PriceActual_KgDM"_s, 150.0}, {u"NELp20"_s, 6.2}, {u"CP"_s, 160.0}}});
    c.Feeds.insert(u"002-0002-001"_s, {u"Kornkross"_s, {{u"DM_pct"_s, 87.0}, {u"PriceActual_KgDM"_s, 250.0}}});
    c.Feeds.insert(u"003-0003-001"_s, {u"Mineralfoder utan TS"_s, {{u"DM_pct"_s, 0.0}}});
    for (int i = 4; i <= 9; ++i)
        c.Feeds.insert(u"00%1-000%1-001"_s.arg(i), {u"Foder %1"_s.arg(i), {{u"DM_pct"_s, 88.0}, {u"OrgFor"_s, 50.0}}});
    c.FstParams.insert(u"NELp20"_s, {u"NEL"_s, u"MJ/kg ts"_s, 1, 0.0, 20.0});
    c.FstParams.insert(u"CP"_s, {u"Råprot"_s, u"g/kg ts"_s, 0, 0.0, 999.0});
    return c;
}

struct BudgetHerd : herdtest::HerdEnv {
    BudgetHerd()
    {
        herdExec(u"INSERT INTO rv_besfb (IDFB, BENAMN, DAFOM, DATOM, DTBER) VALUES "
                 u"(7, 'Budget 2026', '2026-01-01', '2026-12-31', '2026-01-02T10:00:00'), "
                 u"(8, 'Ungdjur', '2026-01-01', '2026-12-31', NULL), (9, 'Utan kontroller', '2026-01-01', '2026-12-31', NULL)"_s);
        // Nine needed feedstuffs; the silage at 30 % dry matter with 6000 kg dry matter for cows.
        herdExec(u"INSERT INTO rv_besfbf (IDFB, KDDJTYP, IDFODNR, VIGIVAKGTSTOTAL, PCTS, PCSPILL) VALUES "
                 u"(7, 0, '001-0001-001', 6000, 30, 5), (7, 1, '001-0001-001', 6000, NULL, NULL), "
                 u"(7, 0, '002-0002-001', 8700, NULL, NULL), (7, 0, '003-0003-001', 100, NULL, NULL), "
                 u"(7, 0, '099-0099-099', 500, NULL, NULL)"_s);
        for (int i = 4; i <= 8; ++i)
            herdExec(u"INSERT INTO rv_besfbf (IDFB, KDDJTYP, IDFODNR, VIGIVAKGTSTOTAL) VALUES (7, 0, ?, 880)"_s,
                     {u"00%1-000%1-001"_s.arg(i)});
        // A type ration with PCFK 25: column 10 for 20 cows at 30 kg ECM, planned for the whole year.
        herdExec(u"INSERT INTO rv_bestyp (IDQLMST, BENAMN, PCFK) VALUES (3, 'Mjölkkor', 25), (5, 'Utan', 25)"_s);
        herdExec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, ANDJUR, VIAVK21, DAOPT21) VALUES "
                 u"(3, 10, 1, 20, 30, '2026-01-01T00:00:00'), (5, 21, 1, 10, 25, '2026-01-01T00:00:00')"_s);
        herdExec(u"INSERT INTO rv_besqlm (IDQLMST, IDQLMSTK, IDRADNR, IDFODNR, VIGIVAKGTS1, VIGIVAKGTS2, VIGIVAKGTS21) VALUES "
                 u"(3, 10, 1, '001-0001-001', 10, 14, 0), (3, 10, 2, '002-0002-001', 8, 8, 0), "
                 u"(5, 21, 1, '001-0001-001', NULL, NULL, 20)"_s);
        herdExec(u"INSERT INTO rv_besqlmk (IDQLMST, IDQLMSTK, IDRADNR, PARAMID, FKVARDE1, FKVARDE2, FKVARDE21) VALUES "
                 u"(3, 10, 1, 'N_excreted', 300, 200, NULL), (3, 10, 2, 'CH4_ECM_NIN', 1.2, 1.0, NULL), "
                 u"(3, 10, 3, 'CP_DM', 160, 170, NULL)"_s);
        herdExec(u"INSERT INTO rv_besfbplan (IDFBPLAN, IDFB, IDQLMST, DAFOM, DATOM) VALUES "
                 u"(1, 7, 3, '2026-01-01', '2026-12-31'), (3, 9, 5, '2026-01-01', '2026-12-31')"_s);
        // Young stock only in budget 8.
        herdExec(u"INSERT INTO rv_besudf (IDUDFST, BENAMN, KDDJTYP, DAOPT1) VALUES (4, 'Kvigor', 2, '2026-01-01T00:00:00')"_s);
        herdExec(u"INSERT INTO rv_besudfk (IDUDFST, IDUDFSTK, KDAKTIV, ANDJUR) VALUES (4, 1, 1, 10)"_s);
        herdExec(u"INSERT INTO rv_besudff (IDUDFST, IDRADNR, IDFODNR, VIGIVAKGTS1) VALUES (4, 1, '001-0001-001', 5)"_s);
        herdExec(u"INSERT INTO rv_besudffk (IDUDFST, IDRADNR, PARAMID, FKVARDE1) VALUES (4, 1, 'CP_DM', 150)"_s);
        herdExec(u"INSERT INTO rv_besfbplan (IDFBPLAN, IDFB, IDUDFST, DAFOM, DATOM) VALUES (2, 8, 4, '2026-01-01', '2026-06-30')"_s);
    }
    QString rpt() { return g().DataPath() + u"/RPFIL.RPT"_s; }
    std::pair<int, QString> render(int id, bool urval, bool landscape = true, int columnMargin = 2)
    {
        TReportPageSettings page = LoadReportPageSettings(g(), &herdDb(), 10);
        page.HeaderLogo = false;
        TFodBdgRappForm form(rpt(), herdDb(), catalogues(), page);
        form.Choices.GroupId = 10;
        form.Choices.Preview = true;
        form.Choices.CreatePdf = true;
        form.Choices.Landscape = landscape;
        form.Choices.ColumnMargin = columnMargin;
        form.Choices.ExtraOption = urval;
        form.IdFb = id;
        const int result = form.RunJob();
        roughage = form.Roughage;
        concentrate = form.Concentrate;
        if (result != TReportForm::ResultDone)
            return {result, QString()};
        // The thousands separator (a no-break space) as pdftotext gives it.
        return {result, pctest::OutputPdfText(rpt(), u"budget%1%2.pdf"_s.arg(id).arg(urval)).replace(QChar(0xa0), u' ')};
    }
    std::array<double, 6> roughage{}, concentrate{};
};

} // namespace

TEST(FodBdgReport, FeedRowsInKgAsFed)
{
    BudgetHerd h;
    const auto rows = BudgetFeedRows(h.herdDb(), 7, catalogues(), false);
    ASSERT_EQ(rows.size(), 9);
    EXPECT_EQ(rows[0].FeedId, u"001-0001-001"_s);
    EXPECT_DOUBLE_EQ(*rows[0].PcTsCalc, 30);
    EXPECT_DOUBLE_EQ(*rows[0].Kg[0], 20000);
    EXPECT_DOUBLE_EQ(*rows[0].Cost, 9000);   // 6000 kg DM x 150 öre
    EXPECT_FALSE(rows[0].Kg[1]);             // no heifer row
    EXPECT_DOUBLE_EQ(*rows[1].PcTsCalc, 87); // the feed's own dry matter
    EXPECT_FALSE(rows[2].Kg[4]);             // no dry matter: no kg as fed
    const TFodBdgFeedRow &unknown = rows[8];
    EXPECT_EQ(unknown.FeedId, u"099-0099-099"_s);
    EXPECT_FALSE(unknown.Known);
    EXPECT_FALSE(unknown.Kg[4]);
    const auto marked = BudgetFeedRows(h.herdDb(), 7, catalogues(), true);
    EXPECT_TRUE(marked[0].PcTs75);
    EXPECT_DOUBLE_EQ(*marked[0].Kg[0], 6000);
    EXPECT_FALSE(marked[1].PcTs75);          // 87 %
}

TEST(FodBdgReport, KeyFigures)
{
    BudgetHerd h;
    const TBudgetKeyFigures k = BudgetKeyFigures(h.herdDb(), 7);
    // N: v = 300 x 0.75 + 200 x 0.25 = 275 g per cow and day, 20 cows all year.
    EXPECT_DOUBLE_EQ(*k[3][0], 275.0 * 20 / 1000);
    EXPECT_DOUBLE_EQ(*k[3][2], 275.0 * 20 / 1000);
    EXPECT_FALSE(k[3][1]);
    // CH4 MJ per kg ECM: v = 1.15.
    EXPECT_NEAR(*k[2][0], 1.15, 1e-12);
    // Crude protein weighted by dry matter: M = 10 x .75 + 14 x .25 + 8 = 19 kg; v = 162.5.
    EXPECT_NEAR(*k[5][0], 162.5, 1e-12);
    EXPECT_FALSE(k[0][0]);   // no CO2 control
    // Young stock only: cows empty, methane per ECM missing everywhere.
    const TBudgetKeyFigures y = BudgetKeyFigures(h.herdDb(), 8);
    EXPECT_FALSE(y[5][0]);
    EXPECT_DOUBLE_EQ(*y[5][1], 150);
    EXPECT_DOUBLE_EQ(*y[5][2], 150);
    EXPECT_FALSE(y[2][0] || y[2][1] || y[2][2]);
    // No controls: nothing.
    const TBudgetKeyFigures none = BudgetKeyFigures(h.herdDb(), 9);
    for (const auto &row : none)
        EXPECT_FALSE(row[0] || row[1] || row[2]);
    // No days in the budget.
    h.herdExec(u"UPDATE rv_besfb SET DATOM = '2025-12-01' WHERE IDFB = 7"_s);
    EXPECT_FALSE(BudgetKeyFigures(h.herdDb(), 7)[3][0]);
}

TEST(FodBdgReport, Rendered)
{
    BudgetHerd h;
    const auto [result, text] = h.render(7, false);
    ASSERT_EQ(result, TReportForm::ResultDone);
    for (const QString &s : {u"Foderbudget"_s, u"2026-01-01 - 2026-12-31 Budget 2026 (2026-01-02)"_s, u"Ensilage, vall"_s,
                             u"30,0"_s, u"20 000"_s, u"Summa grovfoder"_s, u"Summa kraftfoder"_s, u"Nyckeltal"_s,
                             u"Kväve utsöndrat i gödsel och urin, kg/dag"_s, u"5,5"_s, u"Råprot"_s,
                             u"** Nyckeltal måste vara med i foderstatskontroll"_s})
        EXPECT_TRUE(text.contains(s)) << s.toStdString();
    EXPECT_FALSE(text.contains(u"* Fodermedel med upp till 75% TS"_s));
    // OrgFor 100: the silage wholly roughage; OrgFor empty: the barley wholly concentrate.
    EXPECT_DOUBLE_EQ(h.roughage[0], 20000);
    EXPECT_DOUBLE_EQ(h.concentrate[0], 0);
    EXPECT_DOUBLE_EQ(h.concentrate[4], 10000 + 5 * 500);
    EXPECT_DOUBLE_EQ(h.roughage[4], 20000 + 5 * 500);

    const auto [r2, marked] = h.render(7, true);
    ASSERT_EQ(r2, TReportForm::ResultDone);
    EXPECT_TRUE(marked.contains(u"100,0"_s));
    EXPECT_TRUE(marked.contains(u"6 000"_s));
    EXPECT_TRUE(marked.contains(u"* Fodermedel med upp till 75% TS visas i kg TS genom att ändra TS-halten till 100%."_s));
}

TEST(FodBdgReport, MissingKeyFiguresAndTheWidthQuestion)
{
    BudgetHerd h;
    const auto [result, text] = h.render(9, false);
    ASSERT_EQ(result, TReportForm::ResultDone);
    EXPECT_EQ(text.count(u"**"_s), 8);   // seven rows and the footnote
    h.messages.answer(platform::ui::mrNo);
    EXPECT_EQ(h.render(7, false, false).first, TReportForm::ResultDone);
    EXPECT_EQ(h.messages.texts().count(u"Rapporten bredare än sidan. Ska utskriften avbrytas?"_s), 1);
    h.messages.clear();
    EXPECT_EQ(h.render(-1, false).first, TReportForm::ResultAborted);
    EXPECT_EQ(h.messages.texts(), QStringList{u"Ingen foderbudget vald!"_s});
}

TEST(FodBdgReport, AnEmptyColumnSpacingKeepsTheHeadingsApart)
{
    BudgetHerd h;
    // the options row of a report chosen for the first time: spacing empty
    const auto [result, text] = h.render(7, false, true, 0);
    ASSERT_EQ(result, TReportForm::ResultDone);
    for (const QStringList &line : {QStringList{u"Ts"_s, u"Spill"_s, u"Kor"_s, u"Kvigor"_s, u"Tjurar"_s, u"Stutar"_s,
                                                u"Totalt"_s, u"Kostnad"_s, u"NEL"_s, u"Råprot"_s},
                                    QStringList{u"id"_s, u"namn"_s, u"%"_s, u"%"_s, u"kg"_s, u"kg"_s, u"kg"_s, u"kg"_s,
                                                u"kg"_s, u"kr"_s, u"MJ/kg ts"_s, u"g/kg ts"_s},
                                    QStringList{u"Nyckeltal"_s, u"Kor"_s, u"Ungdjur"_s, u"Totalt"_s}})
        EXPECT_EQ(pctest::RunTogether(text, line), QStringList()) << text.toStdString();
}
