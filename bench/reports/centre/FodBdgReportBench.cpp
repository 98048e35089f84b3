// The feed budget report for a herd with 20 type rations (11 columns, 25
// feeds each, seven key-figure controls per column) and 10 young-stock
// rations planned over 12 months, printed to the report file; and the key
// figures alone, for their share of it.

#include "tests/app/HerdEnv.h"

#include "reports/ReportSettings.h"
#include "reports/centre/FodBdgReport.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// Formats n as a four-digit code in feed group 001: 7 gives 001-0007-001. Ration rows, budget rows
// and catalogue must share these ids to refer to the same feed.
QString feed(int n) { return QStringLiteral("001-%1-001").arg(n, 4, 10, QLatin1Char('0')); }

// One herd database with budget 1 filled in, plus the catalogues the report takes alongside it.
struct Setup {
    herdtest::HerdEnv env;
    TFodBdgCatalogues cat;

    Setup()
    {
        // Each type ration column and each young-stock ration gets one row per id in this list,
        // with the position in the list plus one as its row number.
        static const QStringList params = {QStringLiteral("CO2e_kg_NIN"), QStringLiteral("CH4_g_NIN"),
                                           QStringLiteral("CH4_ECM_NIN"), QStringLiteral("N_excreted"),
                                           QStringLiteral("P_excreted"),  QStringLiteral("CP_DM"),
                                           QStringLiteral("PBV_DM")};
        TSqlConnection &db = env.herdDb();
        // The many thousand inserts below are committed together, which avoids the cost of a
        // commit for each row.
        db.startTransaction();
        db.exec(QStringLiteral("INSERT INTO rv_besfb (IDFB, BENAMN, DAFOM, DATOM) VALUES (1, 'År', '2024-01-01', '2024-12-31')"));
        // Plan ids run on through both kinds of ration: the type rations take 1 to 240 and the
        // young-stock rations 241 to 360, so the second loop must not restart the count.
        int plan = 0;
        for (int r = 1; r <= 20; ++r) {
            db.exec(QStringLiteral("INSERT INTO rv_bestyp (IDQLMST, BENAMN, PCFK) VALUES (?, ?, 25)"), {r, QStringLiteral("Typ %1").arg(r)});
            for (int k = 1; k <= 11; ++k) {
                db.exec(QStringLiteral("INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, ANDJUR, VIAVK21, DAOPT21) "
                                       "VALUES (?, ?, 1, 20, 30, '2024-01-01')"),
                        {r, k});
                // Shifting by r gives the rations overlapping but different feeds: ration 1 uses 2
                // to 26 and ration 20 uses 21 to 45. That is why the budget rows and the catalogue
                // below run to 45; raising either count means raising that limit as well.
                for (int f = 1; f <= 25; ++f)
                    db.exec(QStringLiteral("INSERT INTO rv_besqlm (IDQLMST, IDQLMSTK, IDRADNR, IDFODNR, VIGIVAKGTS1, VIGIVAKGTS2, "
                                           "VIGIVAKGTS4, VIGIVAKGTS21) VALUES (?, ?, ?, ?, 1.2, 1.1, 1.0, 1.5)"),
                            {r, k, f, feed(f + r)});
                for (int p = 0; p < params.size(); ++p)
                    db.exec(QStringLiteral("INSERT INTO rv_besqlmk (IDQLMST, IDQLMSTK, IDRADNR, PARAMID, FKVARDE1, FKVARDE2, FKVARDE4, "
                                           "FKVARDE21) VALUES (?, ?, ?, ?, 300, 200, 100, 250)"),
                            {r, k, p + 1, params[p]});
            }
            // A month's last day is found by going one month ahead and one day back, so February
            // gives 2024-02-01 to 2024-02-29. The twelve periods meet without gaps or overlaps and
            // fill the budget year.
            for (int m = 1; m <= 12; ++m)
                db.exec(QStringLiteral("INSERT INTO rv_besfbplan (IDFBPLAN, IDFB, IDQLMST, DAFOM, DATOM) VALUES (?, 1, ?, ?, ?)"),
                        {++plan, r, QDate(2024, m, 1).toString(Qt::ISODate), QDate(2024, m, 1).addMonths(1).addDays(-1).toString(Qt::ISODate)});
        }
        for (int u = 1; u <= 10; ++u) {
            db.exec(QStringLiteral("INSERT INTO rv_besudf (IDUDFST, BENAMN, KDDJTYP, DAOPT1, DAOPT2, DAOPT3, DAOPT4, DAOPT5, DAOPT6) "
                                   "VALUES (?, ?, 2, '2024-01-01', '2024-01-01', '2024-01-01', '2024-01-01', '2024-01-01', '2024-01-01')"),
                    {u, QStringLiteral("Ungdjur %1").arg(u)});
            // The six columns match the six dates above and the six numbered amounts and key
            // figures in the rows below.
            for (int k = 1; k <= 6; ++k)
                db.exec(QStringLiteral("INSERT INTO rv_besudfk (IDUDFST, IDUDFSTK, KDAKTIV, ANDJUR) VALUES (?, ?, 1, 15)"), {u, k});
            for (int f = 1; f <= 12; ++f)
                db.exec(QStringLiteral("INSERT INTO rv_besudff (IDUDFST, IDRADNR, IDFODNR, VIGIVAKGTS1, VIGIVAKGTS2, VIGIVAKGTS3, "
                                       "VIGIVAKGTS4, VIGIVAKGTS5, VIGIVAKGTS6) VALUES (?, ?, ?, 1, 1.5, 2, 2.5, 3, 3.5)"),
                        {u, f, feed(f)});
            for (int p = 0; p < params.size(); ++p)
                db.exec(QStringLiteral("INSERT INTO rv_besudffk (IDUDFST, IDRADNR, PARAMID, FKVARDE1, FKVARDE2, FKVARDE3, FKVARDE4, "
                                       "FKVARDE5, FKVARDE6) VALUES (?, ?, ?, 10, 20, 30, 40, 50, 60)"),
                        {u, p + 1, params[p]});
            // The same twelve months, but with the ration id in IDUDFST where the type rations
            // fill IDQLMST.
            for (int m = 1; m <= 12; ++m)
                db.exec(QStringLiteral("INSERT INTO rv_besfbplan (IDFBPLAN, IDFB, IDUDFST, DAFOM, DATOM) VALUES (?, 1, ?, ?, ?)"),
                        {++plan, u, QDate(2024, m, 1).toString(Qt::ISODate), QDate(2024, m, 1).addMonths(1).addDays(-1).toString(Qt::ISODate)});
        }
        // Each of the 45 feeds gets a row for each of the kinds 0, 1 and 2, 135 in all. The total
        // grows with the feed number, so feed 3 has 3000.
        for (int f = 1; f <= 45; ++f)
            for (int kind = 0; kind <= 2; ++kind)
                db.exec(QStringLiteral("INSERT INTO rv_besfbf (IDFB, KDDJTYP, IDFODNR, VIGIVAKGTSTOTAL, PCTS, PCSPILL) VALUES (1, ?, ?, ?, 40, 3)"),
                        {kind, feed(f), 1000.0 * f});
        db.commit();
        // The values vary with f so the feeds differ: DM_pct runs from 36 to 80, and OrgFor is 100
        // for odd numbers and 0 for even ones.
        for (int f = 1; f <= 45; ++f)
            cat.Feeds.insert(feed(f), {QStringLiteral("Foder %1").arg(f),
                                       {{QStringLiteral("DM_pct"), 35.0 + f}, {QStringLiteral("OrgFor"), f % 2 ? 100.0 : 0.0},
                                        {QStringLiteral("PriceActual_KgDM"), 180.0}, {QStringLiteral("NELp20"), 6.5},
                                        {QStringLiteral("CP"), 150.0}}});
        cat.FstParams.insert(QStringLiteral("NELp20"), {QStringLiteral("NEL"), QStringLiteral("MJ/kg ts"), 1, 0.0, 20.0});
        cat.FstParams.insert(QStringLiteral("CP"), {QStringLiteral("Råprot"), QStringLiteral("g/kg ts"), 0, 0.0, 999.0});
    }
};

// The static local is built at the first call and kept for the second benchmark. Both call it
// before their loops, so filling the database is not timed.
Setup &shared()
{
    static Setup s;
    return s;
}

// Each iteration constructs a new report form and runs its job, so construction is part of the
// measured time. Page settings are loaded once, outside the loop.
void BudgetReportToFile(benchmark::State &state)
{
    Setup &s = shared();
    TReportPageSettings page = LoadReportPageSettings(s.env.g(), &s.env.herdDb(), 10);
    page.HeaderLogo = false;
    for (auto _ : state) {
        TFodBdgRappForm form(s.env.g().DataPath() + QStringLiteral("/RPFIL.RPT"), s.env.herdDb(), s.cat, page);
        form.Choices.GroupId = 10;
        form.Choices.Preview = true;
        form.Choices.Landscape = true;
        form.Choices.ColumnMargin = 2;
        // Selects the budget inserted by Setup; like the choices above, it has to be set before
        // RunJob.
        form.IdFb = 1;
        benchmark::DoNotOptimize(form.RunJob());
    }
}

// Works on the same database and the same budget 1 as the report benchmark, so the two times can
// be set against each other.
void KeyFiguresOnly(benchmark::State &state)
{
    Setup &s = shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(BudgetKeyFigures(s.env.herdDb(), 1));
}

// No iteration count is fixed here, so the library repeats each benchmark until its timing is
// stable enough.
BENCHMARK(BudgetReportToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(KeyFiguresOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must precede the QApplication constructor, which picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
