// Speed of the calculation engine: one animal's consequence calculation, an
// optimisation of 15 feeds under 20 constraint rows, and the bare CLP solve of
// that programme's first round on a new model and on a session's kept one (the
// rest of the whole call is the engine's own work: reading, rounds,
// evaluation); and the optimisation's time counted in
// raw CLP solves of its own programme, timed in the same loop.

#include "norforplan/engine/Engine.h"
#include "norforplan/engine/Optimizer.h"
#include "tests/norforplan/engine/EngineTestUtil.h"
#include "tests/norforplan/engine/TestFeeds.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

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
    const LpProblem lp = Programme(cow("1-5", 650, 35, 100), kFeeds, bounds("1-5"), constraints("1-5"), testFeeds()).firstRound();
    for (auto _ : state)
        benchmark::DoNotOptimize(solveLp(lp, constants::SimplexMaxIterations));
    state.counters["rows"] = double(lp.rows.size());
    state.counters["columns"] = lp.columnCount();
}
BENCHMARK(BM_RawClpSolve)->Unit(benchmark::kMicrosecond);

// The same programme solved again and again on one session's model, as the
// optimiser's rounds solve theirs: the same answer, without a new model.
void BM_SessionClpSolve(benchmark::State &state)
{
    const LpProblem lp = Programme(cow("1-5", 650, 35, 100), kFeeds, bounds("1-5"), constraints("1-5"), testFeeds()).firstRound();
    LpSession session;
    for (auto _ : state)
        benchmark::DoNotOptimize(session.solve(lp, constants::SimplexMaxIterations));
}
BENCHMARK(BM_SessionClpSolve)->Unit(benchmark::kMicrosecond);

// A ration as the type-ration window sends it: grass silage, barley, rapeseed
// meal and a mineral feed for a 650 kg cow at 38 kg ECM, the control rows with
// their recommended limits.
QList<OptimizationConstraint> controlLimits(const AnimalInput &animal)
{
    QList<OptimizationConstraint> out;
    for (const auto &r : Engine().getRecommendations({animal}, {"FV_IC", "NEL_bal", "AAT_bal", "PBV_DM", "NDF_DM"}))
        out.append({r.parameterId, animal.animalId,
                    hasValue(r.minRecommendation) ? std::optional(r.minRecommendation) : std::nullopt,
                    hasValue(r.maxRecommendation) ? std::optional(r.maxRecommendation) : std::nullopt});
    return out;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// The whole optimisation against a raw CLP solve of its first-round programme,
// the two timed alternately in the same loop: the ratio of their medians
// ("per_clp") is the engine's cost in CLP solves and holds while the load of
// the machine varies. programme 0: the 15 feeds above; 1: the type ration;
// 2: an infeasible one (code 11 and the compromise).
void BM_OptimisationPerClpSolve(benchmark::State &state)
{
    const bool autoBalance = state.range(0) != 0;
    const Engine engine;
    const FeedTable feeds = testFeeds();
    const int which = int(state.range(1));
    const AnimalInput animal = cow("1-5", 650, which == 1 ? 38 : 35, 100);
    QList<qint64> offered = kFeeds;
    QList<FeedstuffLimit> b = bounds("1-5");
    QList<OptimizationConstraint> c = constraints("1-5");
    if (which == 1) {
        offered = {GrassSilage1, Barley, RapeseedMeal, Mineral};
        b.clear();
        c = controlLimits(animal);
    } else if (which == 2) {
        // Too little of every feed for the energy: no intake has an answer.
        offered = {GrassSilage1, Barley, RapeseedMeal};
        b = {{GrassSilage1, "1-5", {}, 6.0}, {Barley, "1-5", {}, 2.0}, {RapeseedMeal, "1-5", {}, 1.0}};
        c = {{"FV_IC", "1-5", {}, 100.0}, {"For_pct", "1-5", 45.0, {}}, {"NEL_bal", "1-5", 98.0, 105.0},
             {"AAT_bal", "1-5", 100.0, {}}};
    }
    Programme programme(animal, offered, b, c, feeds);
    programme.p.autoBalance = autoBalance;
    const LpProblem lp = programme.firstRound();
    std::vector<double> engineTimes, clpTimes;
    int code = 0;
    using clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = clock::now();
        const auto result = engine.optimizeRation({animal}, offered, b, c, feeds, autoBalance);
        const auto t1 = clock::now();
        benchmark::DoNotOptimize(solveLp(lp, constants::SimplexMaxIterations));
        const auto t2 = clock::now();
        code = result.statuses.first().code;
        engineTimes.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        clpTimes.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    state.counters["status"] = code;
    state.counters["solves"] = optimiseAnimal(programme.p, {}).rounds;
    state.counters["engine_us"] = median(engineTimes);
    state.counters["clp_us"] = median(clpTimes);
    state.counters["per_clp"] = median(engineTimes) / std::max(1e-9, median(clpTimes));
}
BENCHMARK(BM_OptimisationPerClpSolve)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->ArgNames({"autobalance", "programme"})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
