// Timings of the SQL stand-in: creating a herd database from its script,
// opening a database, and backing up and restoring a 50 MB database.
#include "platform/sql/Backup.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Instance.h"
#include "platform/sql/Script.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace platform::sql;

namespace {
// Times the creation, opening, backup and restore of databases in an instance inside a temporary
// folder. The folder, the instance and the large database are function statics, each built on
// first use from the one before, and they serve every benchmark in the process. Benchmarks that
// need the large database ask for it before their loop, so that building it is not timed. The
// creation benchmark makes and drops small databases of its own.
QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

const Instance &instance()
{
    static const Instance inst(workDir().path() + QStringLiteral("/QUELMIRA"));
    // As a static initialiser this runs once, at the first call, however often the instance is
    // asked for.
    static const bool ready = inst.ensureUsable();
    Q_UNUSED(ready);
    return inst;
}

QString herdScript() { return QStringLiteral(QUELMIRA_SOURCE_DIR) + QStringLiteral("/sql/CreateSeDbDefaultItems.sql"); }

// A database of about 50 MB: 100 000 rows of 500 bytes with an index.
const QString &bigDatabase()
{
    static const QString name = [] {
        const QString db = QStringLiteral("SE050000");
        instance().create(db);
        Connection c;
        c.open(instance(), db);
        c.exec(QStringLiteral("CREATE TABLE rv_rows (id INTEGER PRIMARY KEY, idfodnr INTEGER, benamn TEXT COLLATE SV_CI, pad TEXT)"));
        c.exec(QStringLiteral("CREATE INDEX ix_rows ON rv_rows (benamn COLLATE SV_CI)"));
        // A single transaction holds all the inserts; a commit per row would make the preparation
        // far slower.
        c.startTransaction();
        // The names repeat after 5003 rows, so the index holds each one 19 or 20 times.
        for (int i = 0; i < 100000; ++i)
            c.exec(QStringLiteral("INSERT INTO rv_rows (idfodnr, benamn, pad) VALUES (?, ?, ?)"),
                   {i % 977, QStringLiteral("Fodermedel %1 ö").arg(i % 5003), QString(440, QLatin1Char('x'))});
        c.commit();
        return db;
    }();
    return name;
}

void CreateHerdDatabaseFromScript(benchmark::State &state)
{
    if (!QFileInfo::exists(herdScript())) {
        state.SkipWithError("the herd creation script is missing");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        // The number is padded to six digits, giving SE000001, SE000002 and so on. It starts again
        // when the library calls the function anew, which works because each pass drops its
        // database.
        const QString db = QStringLiteral("SE%1").arg(++n, 6, 10, QLatin1Char('0'));
        instance().create(db);
        Connection c;
        c.open(instance(), db);
        runScriptFile(c, herdScript());
        // Clean-up is kept out of the timing, and the connection is closed before its database is
        // dropped.
        state.PauseTiming();
        c.close();
        instance().drop(db);
        state.ResumeTiming();
    }
}
// Wall-clock time is reported, since time spent waiting for the disk does not show as processor
// time.
BENCHMARK(CreateHerdDatabaseFromScript)->Unit(benchmark::kMillisecond)->UseRealTime();

void OpenDatabase(benchmark::State &state)
{
    const QString &db = bigDatabase();
    for (auto _ : state) {
        Connection c;
        c.open(instance(), db);
        // SQLite reads the file only when first needed, so a query on the schema makes the opening
        // real.
        benchmark::DoNotOptimize(c.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master")));
    }
}
BENCHMARK(OpenDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

void Backup50MB(benchmark::State &state)
{
    const QString file = instance().databaseFile(bigDatabase());
    const QString bak = workDir().path() + QStringLiteral("/QN 07050000 20240101 000000.bak");
    for (auto _ : state)
        backupDatabase(file, bak, {QStringLiteral("QUELMIRA.SE050000"), QStringLiteral("bench version 6.40"), QString()});
    state.counters["MB"] = double(QFileInfo(bak).size()) / (1024 * 1024);
}
BENCHMARK(Backup50MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void Restore50MB(benchmark::State &state)
{
    const QString file = instance().databaseFile(bigDatabase());
    const QString bak = workDir().path() + QStringLiteral("/restore.bak");
    // Makes its own backup, so the benchmark does not depend on Backup50MB having run.
    backupDatabase(file, bak, {QStringLiteral("QUELMIRA.SE050000"), QStringLiteral("bench version 6.40"), QString()});
    // The target has another name than the source, which leaves the shared database untouched by
    // the restore.
    const QString target = instance().databaseFile(QStringLiteral("SE050001"));
    for (auto _ : state)
        restoreDatabase(bak, target);
    state.counters["MB"] = double(QFileInfo(target).size()) / (1024 * 1024);
}
BENCHMARK(Restore50MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
