// Speed of a type ration recalculated by optimisation end to end: five active
// columns of 20 yield levels each of the whole herd below (CalcAllCowLevels: the herd tables read, the
// documents built, the component called, amounts, statuses and controls
// written back) against the time the component itself spends in the same
// calls, so that the share of our side shows.

#include "tests/norfor/WholeHerd.h"
#include "norfor/FoderstatNFComponent.h"
#include "norforplan/engine/LpSolver.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <ctime>

using namespace ftest;
using namespace Qt::StringLiterals;

namespace {

// CPU time of the calling thread: the share of our side stays readable on a
// loaded machine, where wall time also counts the waits for a processor.
qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The component with a clock (wall and CPU) around every call.
class TimedComponent : public TFoderstatComponent {
public:
    TimedComponent(std::unique_ptr<TFoderstatComponent> inner, qint64 *nanoseconds, qint64 *cpuNanoseconds)
        : inner_(std::move(inner)), ns_(nanoseconds), cpuNs_(cpuNanoseconds)
    {
    }
    QString GetEmptyDataSet(const QString &name) override { return timed([&] { return inner_->GetEmptyDataSet(name); }); }
    QString CalculateRation(const QString &l, qint64 h, const QString &a, const QString &r, const QStringList &p) override
    {
        return timed([&] { return inner_->CalculateRation(l, h, a, r, p); });
    }
    QString GetRecommendations(const QString &l, const QString &a, const QStringList &p) override
    {
        return timed([&] { return inner_->GetRecommendations(l, a, p); });
    }
    QString OptimizeRation(const QString &l, qint64 h, const QString &a, const QString &f, const QString &c, bool b) override
    {
        return timed([&] { return inner_->OptimizeRation(l, h, a, f, c, b); });
    }
    QString CalculateFeedingCheck(const QString &l, qint64 h, const QString &a, const QString &r, const QStringList &p,
                                  const QDateTime &w) override
    {
        return timed([&] { return inner_->CalculateFeedingCheck(l, h, a, r, p, w); });
    }
    bool TakesDocuments() const override { return inner_->TakesDocuments(); }
    std::unique_ptr<TDNDataSet> CalculateRationDocuments(const QString &l, qint64 h, TDNDataSet &a, TDNDataSet &r,
                                                         const QStringList &p) override
    {
        return timed([&] { return inner_->CalculateRationDocuments(l, h, a, r, p); });
    }
    std::unique_ptr<TDNDataSet> GetRecommendationsDocuments(const QString &l, TDNDataSet &a, const QStringList &p) override
    {
        return timed([&] { return inner_->GetRecommendationsDocuments(l, a, p); });
    }
    std::unique_ptr<TDNDataSet> OptimizeRationDocuments(const QString &l, qint64 h, TDNDataSet &a, TDNDataSet &f,
                                                        TDNDataSet &c, bool b) override
    {
        return timed([&] { return inner_->OptimizeRationDocuments(l, h, a, f, c, b); });
    }

private:
    template <class F> auto timed(F f) -> decltype(f())
    {
        QElapsedTimer t;
        const qint64 cpu = threadCpuNs();
        t.start();
        auto result = f();
        *ns_ += t.nsecsElapsed();
        *cpuNs_ += threadCpuNs() - cpu;
        return result;
    }
    std::unique_ptr<TFoderstatComponent> inner_;
    qint64 *ns_;
    qint64 *cpuNs_;
};

void BM_RecalculateTypeRationByOptimisation(benchmark::State &state)
{
    // one type ration of five columns with 20 yield levels (the herd of the result tests)
    WholeHerd w({1, 5, 20, 0, 12});
    qint64 componentNs = 0, componentCpuNs = 0;
    auto o = w.object([&] {
        return std::make_unique<TimedComponent>(NewComXmlClientComponent(w.component.settings), &componentNs,
                                                &componentCpuNs);
    });
    qint64 totalNs = 0, totalCpuNs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        const qint64 cpu = threadCpuNs();
        t.start();
        // inside the herd connection's transaction, as the main window runs it
        w.h.db.CurBesConnection->startTransaction();
        benchmark::DoNotOptimize(o->CalcAllCowLevels(1, 1));
        w.h.db.CurBesConnection->commit();
        totalNs += t.nsecsElapsed();
        totalCpuNs += threadCpuNs() - cpu;
    }
    const double runs = double(state.iterations());
    state.counters["levels"] = 100;
    state.counters["component_ms"] = componentNs / 1e6 / runs;
    state.counters["ours_ms"] = (totalNs - componentNs) / 1e6 / runs;
    state.counters["ours_pct"] = totalNs > 0 ? 100.0 * double(totalNs - componentNs) / double(totalNs) : 0;
    state.counters["cpu_component_ms"] = componentCpuNs / 1e6 / runs;
    state.counters["cpu_ours_ms"] = (totalCpuNs - componentCpuNs) / 1e6 / runs;
    state.counters["cpu_ours_pct"] =
        totalCpuNs > 0 ? 100.0 * double(totalCpuNs - componentCpuNs) / double(totalCpuNs) : 0;
}
BENCHMARK(BM_RecalculateTypeRationByOptimisation)->Unit(benchmark::kMillisecond)->Iterations(5);

// A whole herd: 3 type rations of 11 columns with 21 yield levels and 2 young-stock
// rations of 12 growth intervals, every ration recalculated as the main window's
// F11 (consequence, arg 0) or F12 (optimisation, arg 1) runs it. The time is the
// calling thread's CPU time.
void BM_WholeHerd(benchmark::State &state)
{
    WholeHerd w;
    auto o = w.object();
    const int kind = int(state.range(0));
    bool all = true;
    for (auto _ : state) {
        const qint64 cpu = threadCpuNs();
        all = w.calculateAll(*o, kind) && all;
        state.SetIterationTime(double(threadCpuNs() - cpu) / 1e9);
    }
    if (!all)
        state.SkipWithError("a ration was not calculated");
}
BENCHMARK(BM_WholeHerd)->Arg(0)->Arg(1)->ArgNames({"kind"})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One level's consequence calculation of a column (as a spin step or the feed-amount
// dialog makes it), inside the herd connection's transaction; thread CPU time.
void BM_OneLevelConsequence(benchmark::State &state)
{
    WholeHerd w({1, 11, 21, 0, 12});
    auto o = w.object();
    w.h.db.CurBesConnection->startTransaction();
    int level = 0;
    bool all = true;
    for (auto _ : state) {
        const qint64 cpu = threadCpuNs();
        all = o->CalcCowRation(u"IDQLMST=1 AND IDQLMSTK=2"_s, 0, 1, level % 21 + 1) && all;
        state.SetIterationTime(double(threadCpuNs() - cpu) / 1e9);
        ++level;
    }
    w.h.db.CurBesConnection->commit();
    if (!all)
        state.SkipWithError("a level was not calculated");
}
BENCHMARK(BM_OneLevelConsequence)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    norforplan::engine::keepSolverMemory();   // as the program does at its start
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
