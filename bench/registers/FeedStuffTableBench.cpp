// Speed of the herd feedstuff table with 300 herd feedstuffs carrying every
// parameter of the set "Total": opening the window (clones, column list,
// column set, combos, filter), a change of the filter panel, and a switch of
// "Visa urval" (the shown view's columns stored, the other view's applied).

#include "tests/app/HerdEnv.h"

#include "app/shell/MainWindow.h"
#include "norfor/NorForDataModule.h"
#include "registers/HerdFeedStuffForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// The herd: 306 feedstuffs, two batches of every NorFor feed, with all their values.
struct BenchHerd {
    // Members are destroyed in reverse order, so the main form goes first, then the data module,
    // and last the environment whose directory holds the database files they use.
    herdtest::HerdEnv herd;
    TNorForConnectionSettings settings;
    std::unique_ptr<TNorForData> data;
    std::unique_ptr<shell::TMainForm> frame;

    BenchHerd()
    {
        // DBHost is a directory inside the environment's own, and it is created before
        // OpenBasicData so the offline database has a place to live.
        settings.DBHost = herd.dir.file(u"NORFOR"_s);
        QDir().mkpath(settings.DBHost);
        settings.DBName = u"NorForOffline"_s;
        settings.ServerStorePath = herd.dir.file(u"server/NorForServer.sqlite"_s);
        settings.ReferenceDataDir = testsupport::sourceDir() + u"/data/norfor"_s;
        settings.Log = [](const QString &) {};
        data = std::make_unique<TNorForData>(settings);
        data->OpenBasicData();
        QSqlQuery q(data->NorForConnection());
        // The cross join with b gives two rows per NorFor feed. The id is multiplied by ten to
        // free its last digit for the batch: feed 10023 becomes 100231 and 100232, with formatted
        // ids ending in -001 and -002.
        q.exec(u"INSERT INTO HerdFeedStuff (FeedStuffID, FormattedFeedStuffID, FeedGroupID, FeedCode, FeedTypeID, "
               "SequenceNumber, RegionID, CountryID, HerdID, Name, IsMixture, InUse, ProcessingID, SecretAnalysis) "
               "SELECT n.FeedStuffID * 10 + b.s, n.FormattedFeedStuffID || '-00' || b.s, n.FeedGroupID, n.FeedCode, "
               "n.FeedTypeID, b.s, n.RegionID, 'SE', "_s + QString::number(herd.g().HerdKey()) +
               u", n.Name, 0, 0, n.ProcessingID, n.SecretAnalysis FROM NorForFeedStuff n, "
               "(SELECT 1 AS s UNION SELECT 2) b"_s);
        // The batch digit makes the herd ids differ from NorFor's, so the join rebuilds the NorFor
        // id from group and code: group 1, code 23 gives 10023. Both batches thus get the same
        // values.
        q.exec(u"INSERT INTO HerdParameterValue (FeedStuffID, FSTParameterID, OriginID, Value) "
               "SELECT h.FeedStuffID, v.FSTParameterID, v.OriginID, v.Value FROM HerdFeedStuff h "
               "JOIN NorForParameterValue v ON v.FeedStuffID = h.FeedGroupID * 10000 + h.FeedCode"_s);
        data->LoadHerdFeedStuffs(herd.g().HerdKey());
        frame = std::make_unique<shell::TMainForm>();
        herd.g().SaveReportParams(0, {u"DM"_s, u"NEL20"_s, u"AAT20"_s, u"PBV20"_s, u"NDF"_s, u"Price_Kg"_s});
    }
};

std::unique_ptr<BenchHerd> theHerd;   // freed before the application

// Builds the herd at the first call and hands out the same one afterwards. The benchmarks call it
// ahead of their loops, so the costly inserts stay out of the timings. It creates a main form and
// therefore needs the QApplication to exist.
BenchHerd &benchHerd()
{
    if (!theHerd)
        theHerd = std::make_unique<BenchHerd>();
    return *theHerd;
}

void BM_OpenHerdFeedStuffTable(benchmark::State &state)
{
    BenchHerd &h = benchHerd();
    for (auto _ : state) {
        // The form is allocated on the heap so that its destruction can be placed in the paused
        // part, leaving only construction and activation timed.
        auto *form = new registers::THerdFeedStuffForm(*h.frame, *h.data);
        form->FormActivate(nullptr);
        state.PauseTiming();
        form->FormCloseQuery();
        delete form;
        state.ResumeTiming();
    }
    state.counters["rows"] = h.data->cdsHerdFeedStuffs.RecordCount();
    state.counters["columns"] = h.data->cdsHerdFeedStuffs.FieldCount();
}
BENCHMARK(BM_OpenHerdFeedStuffTable)->Unit(benchmark::kMillisecond)->Iterations(5);

// A click toggles the check box, so the 20 iterations alternate between setting and clearing the
// filter, and the reported time is the mean of both directions.
void BM_FilterChange(benchmark::State &state)
{
    BenchHerd &h = benchHerd();
    registers::THerdFeedStuffForm form(*h.frame, *h.data);
    form.FormActivate(nullptr);
    for (auto _ : state)
        form.chkConcentrates->click();
    form.FormCloseQuery();
}
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ShowSelectionSwitch(benchmark::State &state)
{
    BenchHerd &h = benchHerd();
    registers::THerdFeedStuffForm form(*h.frame, *h.data);
    form.FormActivate(nullptr);
    // Starting from the form's own state makes the first pass a real switch too.
    bool show = form.ShowSelection();
    for (auto _ : state) {
        show = !show;
        form.SetShowSelection(show);
    }
    form.FormCloseQuery();
}
BENCHMARK(BM_ShowSelectionSwitch)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform name when the application object is constructed, so this must come
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A namespace-scope object would otherwise outlive app, and widgets must be destroyed while
    // the application still exists.
    theHerd.reset();
    return 0;
}
