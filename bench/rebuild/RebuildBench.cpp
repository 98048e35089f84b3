// The conversion of one herd folder of 50,000 old rows into a new herd
// database, and the reading of the same folder timed apart. The old tables
// are written once per process by the tests' own dBase writer.

#include "OldData.h"

#include "rebuild/Conversion.h"
#include "CommonSql/DbDef.h"
#include "platform/core/Paths.h"
#include "platform/dbf/DbfTable.h"
#include "platform/ui/ScriptedMessages.h"

#include <QApplication>
#include <QDirIterator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Writes one old herd folder into a temporary directory, then times reading all its values and
// converting it into a new database. The fixture is built once, by whichever benchmark runs first,
// and also installs the settings that the database layer works with. These two numbers name the
// herd both when the folder is written and when it is converted, so the two steps must use the
// same pair.
constexpr int kAssociation = 7;
constexpr int kHerd = 4711;

// The database layer's settings: an instance in the temporary folder.
class BenchHost : public TDbHost {
public:
    TDbSettings settings;
    TDbSettings Settings() const override { return settings; }
    // Answers every question with OK at once, so a run never waits for a user.
    int MessageDlg(const QString &, TDbMsgKind, TDbMsgButtons, int) override { return DbMrOK; }
    void PlainMessage(const QString &, TDbMsgKind, int) override {}
};

// Takes the progress calls of the conversion and drops them, so no drawing is timed.
struct NullView : rebuild::TConversionView {
    void SetInfo(const QString &) override {}
    void SetGauge(const QString &) override {}
    void HideGauge() override {}
    void SetProgressMax(int) override {}
    void StepProgress() override {}
    void Repaint() override {}
};

// The herd folder: 50,000 rows over a herd's usual tables, the wide ration
// rows and the send log being the largest.
struct Fixture {
    // Declared first and so destroyed last: the other members hold paths inside this folder.
    QTemporaryDir dir;
    BenchHost host;
    rebuild::TRebuildSettings settings;
    QString herdFolder;

    Fixture()
    {
        host.settings.DbHostName = dir.filePath(QStringLiteral("instance/QUELMIRA"));
        host.settings.IniFile = dir.filePath(QStringLiteral("quelmira.ini"));
        host.settings.DatabaseVersion = QStringLiteral("6.40");
        // The host is registered by address once its settings are filled in. The fixture must
        // therefore stay where it is, which the static in fixture() ensures.
        SetDbHost(&host);
        platform::paths::setProgramDir(QStringLiteral(QUELMIRA_SOURCE_DIR));
        settings.KtoDataPath = dir.filePath(QStringLiteral("KtoData"));
        settings.DatabaseVersion = QStringLiteral("6.00");
        herdFolder = rebuild::TDbConversion::HerdFolder(settings.KtoDataPath, kAssociation, kHerd);
        testsupport::WriteLargeHerdFolder(herdFolder);
    }

};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_ReadHerdFolder(benchmark::State &state)
{
    Fixture &f = fixture();
    qint64 rows = 0;
    for (auto _ : state) {
        // An iterator is used up by one walk through the folder, so each pass needs a new one.
        QDirIterator it(f.herdFolder, {QStringLiteral("*.DBF")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            platform::dbf::DbfTable table(it.next());
            for (table.First(); !table.Eof(); table.Next(), ++rows)
                for (int i = 0; i < table.fields().size(); ++i)
                    benchmark::DoNotOptimize(table.value(i));
        }
    }
    // The total is divided by the number of passes: 150,000 rows read in three passes show as
    // 50,000.
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReadHerdFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ConvertHerdFolder(benchmark::State &state)
{
    // Has to come before the database objects below, because building the fixture installs the
    // host they get their settings from.
    Fixture &f = fixture();
    platform::ui::ScriptedMessages messages;
    TDbGlobals db;
    db.EnsureServerRunning();
    db.OpenCommon(false);
    NullView view;
    for (auto _ : state) {
        rebuild::TDbConversion run(db, f.settings, view);
        if (!run.ConvertHerd(kAssociation, kHerd, true))
            state.SkipWithError("conversion failed");
        state.PauseTiming();
        // The connection to the new database is released before the database is dropped. Dropping
        // it lets the next pass convert into a new one again, and neither step is timed.
        run.TargetConnection.reset();
        DropDatabase(db.DbHostName(), TDbGlobals::HerdDbName(kHerd));
        state.ResumeTiming();
    }
    // A message raised during any pass fails the benchmark, even if every conversion reported
    // success; the last text is shown as the reason.
    if (messages.count() > 0)
        state.SkipWithError(messages.last().text.toStdString().c_str());
    db.CloseCommon();
}
BENCHMARK(BM_ConvertHerdFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The data, settings and cache folders are redirected before the application starts, which
    // keeps the run away from the user's own files. The directory is declared before the
    // application and so outlives it.
    QTemporaryDir xdg;
    qputenv("XDG_DATA_HOME", xdg.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", xdg.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CACHE_HOME", xdg.filePath(QStringLiteral("cache")).toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
