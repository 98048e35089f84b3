// Speed of the calculation engine: one animal's consequence calculation, an
// optimisation of 15 feeds under 20 constraint rows, and the bare CLP solve of
// that programme's first round (the rest of the whole call is the engine's own
// work: reading, rounds, evaluation).

#include "norforplan/engine/Engine.h"
#include "norforplan/engine/Optimizer.h"
#include "tests/norforplan/engine/EngineTestUtil.h"
#include "tests/norforplan/engine/TestFeeds.h"

#include <benchmark/benchmark.h>

using namespace enginetest;

namespace {

const QList<qint64> kFeeds = {GrassSilage1, GrassSilage2, CloverSilage, Hay, Straw, MaizeSilage, WholeCrop,
                              Barley, Oats, Wheat, BeetPulp, RapeseedMeal, RapeseedCake, SoybeanMeal, Concentrate18};

QList<FeedstuffLimit> bounds(const QString &a)
{
    return {{GrassSilage1, a, 4.0, 12.0}, {Straw, a, {}, 1.0}, {SoybeanMeal, a, {}, 0.0},
            {Hay, a, 1.0, 1.0}, {MaizeSilage, a, {}, 5.0}, {Concentrate18, a, {}, 4.0}};
}

QList<OptimizationConstraint> constraints(const QString &a)
{
    const auto l = [&](const char *id, std::optional<double> lo, std::optional<double> hi) {
        return OptimizationConstraint{id, a, lo, hi};
    };
    return {l("FV_IC", {}, 100.0), l("For_pct", 45.0, 75.0), l("NEL_bal", 98.0, 105.0), l("AAT_bal", 100.0, 112.0),
            l("PBV_DM", 0.0, 30.0), l("CP_DM", {}, 180.0), l("NDF_DM", 300.0, {}), l("NDFf_DM", 200.0, {}),
            l("ST_DM", {}, 250.0), l("Sug_DM", {}, 80.0), l("StSu_DM", {}, 300.0), l("CT_DM", 30.0, {}),
            l("Fat_DM", {}, 60.0), l("DMI", {}, 26.0), l("AAT_NEL", 12.0, 18.0), l("Ca_P", 1.0, {}),
            l("NEL", {}, {}), l("CH4_g_NIN", {}, {}), l("N_excreted", {}, {}), l("FCost", {}, {})};
}

void BM_ConsequenceOneAnimal(benchmark::State &state)
{
    const Engine engine;
    const FeedTable feeds = testFeeds();
    const QList<AnimalInput> animals = {cow("1-5", 650, 35, 100)};
    const auto r = ration("1-5", {{GrassSilage1, 11}, {Barley, 5}, {RapeseedMeal, 2.5}, {Concentrate18, 3}, {Mineral, 0.2}});
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.calculateRation(animals, r, feeds, Engine::parameterIds()));
}
BENCHMARK(BM_ConsequenceOneAnimal)->Unit(benchmark::kMicrosecond);

void BM_Optimise15Feeds20Constraints(benchmark::State &state)
{
    const Engine engine;
    const FeedTable feeds = testFeeds();
    const QList<AnimalInput> animals = {cow("1-5", 650, 35, 100)};
    const auto b = bounds("1-5");
    const auto c = constraints("1-5");
    int code = 0;
    for (auto _ : state) {
        const auto result = engine.optimizeRation(animals, kFeeds, b, c, feeds, state.range(0) != 0);
        code = result.statuses.first().code;
        benchmark::DoNotOptimize(result);
    }
    state.counters["status"] = code;
}
BENCHMARK(BM_Optimise15Feeds20Constraints)->Arg(0)->Arg(1)->ArgNames({"autobalance"})->Unit(benchmark::kMicrosecond);

void BM_RawClpSolve(benchmark::State &state)
{
    const FeedTable table = testFeeds();
    std::vector<std::unique_ptr<FeedModel>> models;
    AnimalProgramme p;
    p.animal = readAnimal(cow("1-5", 650, 35, 100));
    for (qint64 id : kFeeds) {
        models.push_back(std::make_unique<FeedModel>(id, table.value(id), PriceBasis::Optimisation));
        p.feeds.push_back(models.back().get());
        p.lower.push_back(0);
        p.upper.push_back(LpInfinity);
    }
    for (const auto &b : bounds("1-5")) {
        const int i = int(kFeeds.indexOf(b.feedStuffId));
        if (b.min)
            p.lower[i] = *b.min;
        if (b.max)
            p.upper[i] = *b.max;
    }
    for (const auto &c : constraints("1-5"))
        if (c.min || c.max)
            p.limits.push_back({RationModel::indexOf(c.parameterId), c.parameterId, c.min, c.max});
    double dmi = 0;
    const QuantityVector point = startingPoint(p, &dmi);
    const LpProblem lp = buildProgramme(p, dmi, point, ProgrammeMode::Main);
    for (auto _ : state)
        benchmark::DoNotOptimize(solveLp(lp, constants::SimplexMaxIterations));
    state.counters["rows"] = double(lp.rows.size());
    state.counters["columns"] = lp.columnCount();
}
BENCHMARK(BM_RawClpSolve)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
