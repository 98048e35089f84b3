// Speed of F12 on the young-stock window: every active interval of a heifer
// ration (12 intervals, 15 feeds) optimised by our NorFor component, once
// through the calculation object alone and once through the window's entry,
// which adds the stamps, the refreshed list, intervals, feed and control rows
// and the ration change. The difference is the window's share.

#include "tests/Udf/UdfComponentHerd.h"

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

void BM_CalcAllGrowthIntervalsAlone(benchmark::State &state)
{
    udftest::ComponentRations r(12, 15);
    udf::TUdFstFormCore &core = r.open();
    for (auto _ : state)
        benchmark::DoNotOptimize(r.calc->CalcAllGrowthIntervals(core.IdUdFst(), 1));
}

void BM_F12OverAllIntervalsToRefreshedGrids(benchmark::State &state)
{
    udftest::ComponentRations r(12, 15);
    udf::TUdFstFormCore &core = r.open();
    for (auto _ : state)
        core.RecalculateRation(1, u"ALL"_s);
}

// What the window adds around the calculation: the grids posted, the list
// refreshed and the ration change run again (feed rows resynchronised,
// intervals, feed and control rows re-read).
void BM_WindowStepsAlone(benchmark::State &state)
{
    udftest::ComponentRations r(12, 15);
    udf::TUdFstFormCore &core = r.open();
    core.RecalculateRation(1, u"ALL"_s);   // control rows as after F12
    for (auto _ : state)
        core.Refresh();
}

} // namespace

BENCHMARK(BM_WindowStepsAlone)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CalcAllGrowthIntervalsAlone)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_F12OverAllIntervalsToRefreshedGrids)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
