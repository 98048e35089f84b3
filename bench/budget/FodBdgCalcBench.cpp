// A full feed budget calculation over one year for 10 type rations (11
// columns, 20 feeds each, mixtures three levels deep), 5 young-stock rations
// and 30 inventories, timed as a whole and step by step.

#include "tests/app/HerdEnv.h"

#include "budget/FodBdgCalc.h"

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

// The number is zero-padded to four digits: feed(7) gives 001-0007-001. Rations, inventories and
// HerdFeedStuff build their feed numbers here, so the texts match between the two databases.
QString feed(int n) { return QStringLiteral("001-%1-001").arg(n, 4, 10, QLatin1Char('0')); }
// The 099 prefix keeps mixtures apart from plain feeds with the same number: mixture(2) is
// 099-0002-001.
QString mixture(int n) { return QStringLiteral("099-%1-001").arg(n, 4, 10, QLatin1Char('0')); }

// Holds both databases the calculation reads: the herd database in env and a small feed database
// in norFor. The constructor fills them completely, so a benchmark only has to ask calc() for an
// object.
struct Setup {
    herdtest::HerdEnv env;
    platform::sql::Connection norFor;

    Setup()
    {
        // All herd rows go into one transaction; otherwise SQL would commit each of the many
        // single inserts by itself and the setup would take much longer.
        TSqlConnection &db = env.herdDb();
        db.startTransaction();
        db.exec(QStringLiteral("INSERT INTO rv_besfb (IDFB, BENAMN, DAFOM, DATOM) VALUES (1, 'År', '2024-01-01', '2024-12-31')"));
        // rations feed 17 plain feeds and mixtures 1 to 3: mixture 1 holds mixture 2 holds mixture 3
        for (int r = 1; r <= 10; ++r) {
            db.exec(QStringLiteral("INSERT INTO rv_bestyp (IDQLMST, BENAMN, PCFK, KDFKIKO) VALUES (?, ?, 25, 0)"),
                    {r, QStringLiteral("Typ %1").arg(r)});
            for (int k = 1; k <= 11; ++k) {
                db.exec(QStringLiteral("INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, ANDJUR, DAOPT21) VALUES (?, ?, 1, 20, '2024-01-01')"),
                        {r, k});
                // Feeds 4 to 20 of ration r are shifted by r: ration 1 uses feeds 5 to 21 and
                // ration 10 feeds 14 to 30. They stay within the 40 plain feeds entered in
                // HerdFeedStuff below.
                for (int f = 1; f <= 20; ++f)
                    db.exec(QStringLiteral("INSERT INTO rv_besqlm (IDQLMST, IDQLMSTK, IDRADNR, IDFODNR, VIGIVAKGTS1, VIGIVAKGTS2, "
                                           "VIGIVAKGTS3, VIGIVAKGTS21) VALUES (?, ?, ?, ?, 1.2, 1.1, 1.0, 1.5)"),
                            {r, k, f, f <= 3 ? mixture(f) : feed(f + r)});
            }
            // The ten plans cover the year without gap or overlap. Each of the first nine takes 36
            // days, ration 1 from 1 January to 5 February and ration 2 from 6 February. The last
            // starts 324 days into the year, on 20 November, and is stretched to 31 December.
            const QDate from = QDate(2024, 1, 1).addDays((r - 1) * 36);
            const QDate to = r == 10 ? QDate(2024, 12, 31) : from.addDays(35);
            db.exec(QStringLiteral("INSERT INTO rv_besfbplan (IDFBPLAN, IDFB, IDQLMST, DAFOM, DATOM) VALUES (?, 1, ?, ?, ?)"),
                    {r, r, from.toString(Qt::ISODate), to.toString(Qt::ISODate)});
        }
        for (int u = 1; u <= 5; ++u) {
            // The kinds cycle through 2, 3, 4, 2, 3 for the five rations. The plan row below
            // repeats the ration's kind.
            const int kind = 2 + (u - 1) % 3;
            db.exec(QStringLiteral("INSERT INTO rv_besudf (IDUDFST, BENAMN, KDDJTYP, DAOPT1, DAOPT2, DAOPT3, DAOPT4, DAOPT5, DAOPT6) "
                                   "VALUES (?, ?, ?, '2024-01-01', '2024-01-01', '2024-01-01', '2024-01-01', '2024-01-01', '2024-01-01')"),
                    {u, QStringLiteral("Ungdjur %1").arg(u), kind});
            for (int k = 1; k <= 6; ++k)
                db.exec(QStringLiteral("INSERT INTO rv_besudfk (IDUDFST, IDUDFSTK, KDAKTIV, ANDJUR) VALUES (?, ?, 1, 15)"), {u, k});
            for (int f = 1; f <= 12; ++f)
                db.exec(QStringLiteral("INSERT INTO rv_besudff (IDUDFST, IDRADNR, IDFODNR, VIGIVAKGTS1, VIGIVAKGTS2, VIGIVAKGTS3, "
                                       "VIGIVAKGTS4, VIGIVAKGTS5, VIGIVAKGTS6) VALUES (?, ?, ?, 1, 1.5, 2, 2.5, 3, 3.5)"),
                        {u, f, f == 1 ? mixture(1) : feed(f)});
            // Plan numbers 101 to 105 keep clear of 1 to 10, taken by the type rations. These five
            // plans all run the whole year side by side.
            db.exec(QStringLiteral("INSERT INTO rv_besfbplan (IDFBPLAN, IDFB, IDUDFST, KDDJTYP, DAFOM, DATOM) "
                                   "VALUES (?, 1, ?, ?, '2024-01-01', '2024-12-31')"), {100 + u, u, kind});
        }
        // The 30 inventories are 15 feeds counted twice: i % 15 gives feeds 4 to 18, and the
        // integer division i / 15 * 5 gives month 1 for the first 15 and month 6 for the rest.
        for (int i = 0; i < 30; ++i)
            db.exec(QStringLiteral("INSERT INTO rv_besfodinv (IDFODNR, DAINV, PCTS, VIFOD, VIFODKGTS) VALUES (?, ?, 40, 250000, 100000)"),
                    {feed(4 + i % 15), QDate(2024, 1 + i / 15 * 5, 10).toString(Qt::ISODate)});
        db.commit();

        const QString file = env.dir.file(QStringLiteral("nf.sqlite"));
        // Creates an empty file, which SQLite accepts as an empty database. The temporary QFile
        // closes it at the end of the statement, before the connection opens it.
        QFile(file).open(QIODevice::WriteOnly);
        norFor.open(file, QStringLiteral("NorForOffline"));
        norFor.exec(QStringLiteral("CREATE TABLE HerdFeedStuff (FeedStuffID INTEGER PRIMARY KEY, FormattedFeedStuffID TEXT, HerdID INTEGER)"));
        norFor.exec(QStringLiteral("CREATE TABLE Ingredient (FeedMixtureID INTEGER, FeedStuffID INTEGER, Amount REAL, MixOrder INTEGER)"));
        norFor.startTransaction();
        // The herd number must be the one calc() passes, 7000123. Plain feeds get the keys 1 to
        // 40, mixtures 1001 to 1003, so the two ranges cannot collide.
        for (int n = 1; n <= 40; ++n)
            norFor.exec(QStringLiteral("INSERT INTO HerdFeedStuff VALUES (?, ?, 7000123)"), {n, feed(n)});
        for (int m = 1; m <= 3; ++m)
            norFor.exec(QStringLiteral("INSERT INTO HerdFeedStuff VALUES (?, ?, 7000123)"), {1000 + m, mixture(m)});
        // Mixture 1 gets feeds 32 and 33, mixture 2 feeds 34 and 35, mixture 3 feeds 36 and 37. No
        // ration feeds these directly, so they are reached only through the mixtures. Mixtures 1
        // and 2 also take the next mixture as their third ingredient, which makes the chain three
        // levels deep.
        for (int m = 1; m <= 3; ++m) {
            int order = 0;
            for (int f = 30 + m * 2; f < 32 + m * 2; ++f)
                norFor.exec(QStringLiteral("INSERT INTO Ingredient VALUES (?, ?, 40, ?)"), {1000 + m, f, ++order});
            if (m < 3)
                norFor.exec(QStringLiteral("INSERT INTO Ingredient VALUES (?, ?, 20, ?)"), {1000 + m, 1001 + m, ++order});
        }
        norFor.commit();
    }
    fodbdg::TFodBdgCalc calc() { return fodbdg::TFodBdgCalc(env.herdDb(), norFor.database(), 7000123); }
};

Setup &shared()
{
    // Built on the first call, which comes from a running benchmark and so after main has created
    // the application. All benchmarks share it, so rows committed by one are still there for the
    // next.
    static Setup s;
    return s;
}

void FullRun(benchmark::State &state)
{
    Setup &s = shared();
    auto calc = s.calc();
    for (auto _ : state)
        calc.CalculateBudget(1, false);
    // Counted after the loop and so outside the timing; shows how many result rows the budget has.
    state.counters["rows"] = s.env.herdScalar(QStringLiteral("SELECT COUNT(*) FROM rv_besfbf WHERE IDFB = 1")).toDouble();
}

void StepIngredients(benchmark::State &state)
{
    Setup &s = shared();
    auto calc = s.calc();
    // The transaction is opened and committed inside the loop, so the time includes the cost of
    // the commit.
    for (auto _ : state) {
        s.env.herdDb().startTransaction();
        calc.RefreshIngredients();
        s.env.herdDb().commit();
    }
}

void StepNeedStatement(benchmark::State &state)
{
    Setup &s = shared();
    auto calc = s.calc();
    // Runs without a transaction of its own; DoNotOptimize keeps the otherwise unused result from
    // being optimised away.
    for (auto _ : state)
        benchmark::DoNotOptimize(calc.ComputeNeed(1));
}

void StepStoreNeed(benchmark::State &state)
{
    Setup &s = shared();
    auto calc = s.calc();
    // The need is computed once before the loop, so the timing covers only the storing. Every pass
    // stores the same rows for the same budget.
    const auto rows = calc.ComputeNeed(1);
    for (auto _ : state) {
        s.env.herdDb().startTransaction();
        calc.StoreNeed(1, rows);
        s.env.herdDb().commit();
    }
}

void StepSupply(benchmark::State &state)
{
    Setup &s = shared();
    auto calc = s.calc();
    for (auto _ : state) {
        s.env.herdDb().startTransaction();
        calc.CalculateSupply(1);
        s.env.herdDb().commit();
    }
}

// No iteration count is fixed, so the library may call each function several times while it looks
// for one. The costly setup is therefore kept in shared() and not in the functions.
BENCHMARK(FullRun)->Unit(benchmark::kMillisecond);
BENCHMARK(StepIngredients)->Unit(benchmark::kMillisecond);
BENCHMARK(StepNeedStatement)->Unit(benchmark::kMillisecond);
BENCHMARK(StepStoreNeed)->Unit(benchmark::kMillisecond);
BENCHMARK(StepSupply)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, which picks its platform plugin then;
    // offscreen lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
