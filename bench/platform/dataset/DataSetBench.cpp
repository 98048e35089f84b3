// Speed of the data sets: locate on an indexed field, index switch and filter
// on a 100 000-row in-memory table; loading 10 000 rows from SQLite.
#include <benchmark/benchmark.h>

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/SqlDataSet.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace platform::ds;

namespace {

// Builds one table of 100 000 rows on first use and times locating, index switching and filtering
// on it, then times loading 10 000 rows from a temporary SQLite file. The table is shared through
// a static pointer, so index and filter stay as the last user left them. Each benchmark therefore
// sets the state it depends on before its loop, which also keeps the first, slow build out of the
// timing. The SQLite benchmark shares nothing with the others and makes its own database at each
// call.
ClientDataSet &bigTable()
{
    static ClientDataSet *cds = [] {
        auto *t = new ClientDataSet;
        t->AddField("ID", FieldType::Integer);
        t->AddField("Name", FieldType::String, 40);
        t->AddField("Group", FieldType::Integer);
        t->AddField("Amount", FieldType::Float);
        t->AddField("Deleted", FieldType::Boolean);
        t->CreateDataSet();
        t->SetLogChanges(false);
        t->DisableControls();
        static const char *words[] = {"Korn", "Vete", "Ärtor", "åkerböna", "Havre", "Råg", "Ensilage", "Öl-drav"};
        // 7919 has no factor in common with 100 000, so each id from 0 to 99 999 turns up exactly
        // once: row 1 gets 7919, row 13 gets 2947 (102 947 less 100 000). The locate benchmark
        // relies on this, since it treats a missing id as an error.
        for (int i = 0; i < 100000; ++i) {
            // scatter the ids so that no order is natural
            const int id = int((qint64(i) * 7919) % 100000);
            t->AppendRecord({id, QStringLiteral("%1 %2").arg(QString::fromUtf8(words[i % 8])).arg(i),
                             i % 99, (i % 1000) / 10.0, i % 7 == 0});
        }
        t->EnableControls();
        return t;
    }();
    return *cds;
}

void BM_LocateOnIndexedField(benchmark::State &state)
{
    ClientDataSet &t = bigTable();
    t.SetFiltered(false);
    t.SetIndexFieldNames("ID");
    int id = 0;
    for (auto _ : state) {
        // A step of 7777 visits all 100 000 ids before one repeats, so consecutive searches land
        // far apart.
        id = (id + 7777) % 100000;
        if (!t.Locate("ID", id))
            state.SkipWithError("not found");
    }
}
BENCHMARK(BM_LocateOnIndexedField)->Unit(benchmark::kMicrosecond);

void BM_LocateTextCaseInsensitiveOnCisIndex(benchmark::State &state)
{
    ClientDataSet &t = bigTable();
    t.SetFiltered(false);
    t.SetIndexFieldNames("Name CIS");
    int i = 0;
    for (auto _ : state) {
        i = (i + 7777) % 100000;
        // These are the words of bigTable in capitals and must keep its order: number 7777 gives
        // 7777 % 8 = 1, so "VETE 7777" has to find "Vete 7777".
        static const char *words[] = {"KORN", "VETE", "ÄRTOR", "ÅKERBÖNA", "HAVRE", "RÅG", "ENSILAGE", "ÖL-DRAV"};
        if (!t.Locate("Name", QStringLiteral("%1 %2").arg(QString::fromUtf8(words[i % 8])).arg(i), loCaseInsensitive))
            state.SkipWithError("not found");
    }
}
BENCHMARK(BM_LocateTextCaseInsensitiveOnCisIndex)->Unit(benchmark::kMicrosecond);

void BM_SwitchIndex(benchmark::State &state)
{
    ClientDataSet &t = bigTable();
    t.SetFiltered(false);
    bool flip = false;
    for (auto _ : state) {
        // The first pass sets the group index and the next goes back to ID, so every pass really
        // changes the order and the reported time is the mean of both directions.
        t.SetIndexFieldNames(flip ? "ID" : "Group;Amount DESC");
        flip = !flip;
    }
}
BENCHMARK(BM_SwitchIndex)->Unit(benchmark::kMillisecond);

void BM_SwitchIndexText(benchmark::State &state)
{
    ClientDataSet &t = bigTable();
    t.SetFiltered(false);
    bool flip = false;
    for (auto _ : state) {
        t.SetIndexFieldNames(flip ? "ID" : "Name CIS");
        flip = !flip;
    }
}
BENCHMARK(BM_SwitchIndexText)->Unit(benchmark::kMillisecond);

void BM_ApplyFilter(benchmark::State &state)
{
    ClientDataSet &t = bigTable();
    t.SetIndexFieldNames("ID");
    t.SetFiltered(true);
    int g = 0;
    for (auto _ : state) {
        g = (g + 1) % 99;
        // A new group number each pass changes the filter text. Amount runs from 0 to 99.9, so the
        // second condition holds for 99 rows in every 1000, whatever the group.
        t.SetFilter(QStringLiteral("Deleted = 'False' AND (Group = %1 OR Amount > 90)").arg(g));
        benchmark::DoNotOptimize(t.RecordCount());
    }
    t.SetFiltered(false);
}
BENCHMARK(BM_ApplyFilter)->Unit(benchmark::kMillisecond);

void BM_LoadTenThousandRowsFromSqlite(benchmark::State &state)
{
    QTemporaryDir dir;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(dir.filePath(QStringLiteral("bench.sqlite")));
    db.open();
    {
        // The query lives in its own block so that it is gone before the connection is removed
        // below.
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE rv_besfod (IDFODNR INTEGER PRIMARY KEY, BENAMN VARCHAR(40), VIPRIS REAL,"
                              " KDAKTIV BOOLEAN NOT NULL DEFAULT 0, DAINK DATE, ANTAL INTEGER)"));
        // One transaction round all inserts spares SQLite a commit for each row.
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO rv_besfod VALUES (?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < 10000; ++i) {
            q.addBindValue(i);
            q.addBindValue(QStringLiteral("Fodermedel %1").arg(i));
            q.addBindValue(i / 3.0);
            q.addBindValue(i % 2);
            q.addBindValue(QStringLiteral("2024-01-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
            q.addBindValue(i * 3);
            q.exec();
        }
        db.commit();
    }
    for (auto _ : state) {
        SqlTable t(db, QStringLiteral("rv_besfod"));
        t.Open();
        benchmark::DoNotOptimize(t.RecordCount());
    }
    // Qt wants no handle left on a connection when it is removed, hence the empty assignment
    // first. Removal frees the name "bench" for the next call, as the library may run this
    // function several times.
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
}
BENCHMARK(BM_LoadTenThousandRowsFromSqlite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
