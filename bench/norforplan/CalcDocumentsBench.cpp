// Speed of the component's calculation operations with their documents: one
// animal's consequence calculation and an optimisation of 15 feeds under 20
// constraint rows, each including the reading of the program's documents, the
// herd's feedstuffs from the offline database and the reply written; and the
// bare CLP solve of that programme's first round, so that the ratio of the
// whole call to the solve shows the overhead; and the four side by side in one
// run (BM_OptimisationRatios).

#include "norforplan/CalcDocuments.h"
#include "norforplan/OfflineDatabase.h"
#include "norforplan/engine/LpSolver.h"
#include "norforplan/engine/Engine.h"
#include "norforplan/engine/Optimizer.h"
#include "tests/norforplan/CalcDocFixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>

using namespace calctest;
using namespace norforplan::engine;

namespace {

// Opens the offline database on the first call and returns the same one afterwards, so opening it
// and inserting the herd's feeds happen once per run and, since the callers fetch it before their
// loops, outside the timing.
norforplan::OfflineDatabase &database()
{
    // Declared before db on purpose: statics are destroyed in reverse order, so the database
    // object is gone before its temporary directory is removed.
    static QTemporaryDir dir;
    static std::unique_ptr<norforplan::OfflineDatabase> db = [] {
        norforplan::OfflineDatabase::Options o;
        o.host = dir.path();
        o.referenceDataDir = QStringLiteral(QUELMIRA_SOURCE_DIR "/data/norfor");
        auto d = std::make_unique<norforplan::OfflineDatabase>(o);
        d->open();
        insertHerdFeeds(*d);
        return d;
    }();
    return *db;
}

// The 15 feeds offered. The document benchmarks pass them through hf() to get the herd's
// identifiers, while firstRoundProgramme() uses them unchanged as keys of testFeeds().
const QList<qint64> kFeeds = {GrassSilage1, GrassSilage2, CloverSilage, Hay, Straw, MaizeSilage, WholeCrop,
                              Barley, Oats, Wheat, BeetPulp, RapeseedMeal, RapeseedCake, SoybeanMeal, Concentrate18};

// An amount range for one feed; an empty optional means no bound on that side.
struct FeedBound {
    qint64 feed;
    std::optional<double> min, max;
};
// Covers the different cases: Hay is fixed at 1 because both bounds are equal, SoybeanMeal is kept
// out by an upper bound of 0, and Straw has only an upper bound. The nine feeds not listed here
// are offered without bounds.
const QList<FeedBound> kBounds = {{GrassSilage1, 4.0, 12.0}, {Straw, {}, 1.0},       {SoybeanMeal, {}, 0.0},
                                  {Hay, 1.0, 1.0},           {MaizeSilage, {}, 5.0}, {Concentrate18, {}, 4.0}};

struct Row {
    const char *id;
    std::optional<double> min, max;
};
// 16 of the 20 rows carry a bound. The last four, NEL, CH4_g_NIN, N_excreted and FCost, have
// neither; they are sent in the constraint document but left out of the programme built by
// firstRoundProgramme().
const QList<Row> kConstraints = {
    {"FV_IC", {}, 100.0},   {"For_pct", 45.0, 75.0}, {"NEL_bal", 98.0, 105.0}, {"AAT_bal", 100.0, 112.0},
    {"PBV_DM", 0.0, 30.0},  {"CP_DM", {}, 180.0},    {"NDF_DM", 300.0, {}},    {"NDFf_DM", 200.0, {}},
    {"ST_DM", {}, 250.0},   {"Sug_DM", {}, 80.0},    {"StSu_DM", {}, 300.0},   {"CT_DM", 30.0, {}},
    {"Fat_DM", {}, 60.0},   {"DMI", {}, 26.0},       {"AAT_NEL", 12.0, 18.0},  {"Ca_P", 1.0, {}},
    {"NEL", {}, {}},        {"CH4_g_NIN", {}, {}},   {"N_excreted", {}, {}},   {"FCost", {}, {}}};

// Turns an absent bound into an invalid QVariant. The test is for presence and not for a nonzero
// value, so SoybeanMeal's upper bound of 0 survives as a real bound.
QVariant opt(const std::optional<double> &v) { return v ? QVariant(*v) : QVariant(); }

void BM_CalculateRationDocument(benchmark::State &state)
{
    auto &db = database();
    // Both documents are built once before the loop; a pass starts from finished text and ends
    // with the finished reply. The ration rows must name the same animal, 1-5, as the animal
    // document.
    const QString animal = animalDocument({cowAnimal("1-5", 650, 35, 100)});
    const QString ration = rationDocument({{hf(GrassSilage1), "1-5", 11}, {hf(Barley), "1-5", 5},
                                           {hf(RapeseedMeal), "1-5", 2.5}, {hf(Concentrate18), "1-5", 3},
                                           {hf(Mineral), "1-5", 0.2}});
    // Asks for every parameter the engine lists, so the time and the reply's size grow when
    // parameters are added; the ids counter shows how many there were.
    const QStringList ids = Engine::parameterIds();
    qsizetype chars = 0;
    for (auto _ : state) {
        const QString reply = norforplan::CalculateRationDocument(db, kHerd, animal, ration, ids, {});
        chars = reply.size();
        benchmark::DoNotOptimize(reply);
    }
    state.counters["ids"] = double(ids.size());
    state.counters["reply_chars"] = double(chars);
}
BENCHMARK(BM_CalculateRationDocument)->Unit(benchmark::kMicrosecond);

void BM_OptimizeRationDocument15Feeds20Constraints(benchmark::State &state)
{
    auto &db = database();
    const QString a = QStringLiteral("1-5");
    const QString animal = animalDocument({cowAnimal(a, 650, 35, 100)});
    QList<qint64> offered;
    for (qint64 f : kFeeds)
        offered << hf(f);
    // Only the six feeds in kBounds get a limit row, although all 15 are offered.
    QList<Limit> limits;
    for (const auto &b : kBounds)
        limits.append({hf(b.feed), a, opt(b.min), opt(b.max)});
    QList<Constraint> rows;
    for (const auto &c : kConstraints)
        rows.append({QString::fromLatin1(c.id), a, opt(c.min), opt(c.max)});
    const QString feeds = feedstuffDocument(offered, limits);
    const QString constraints = constraintDocument(rows);
    // Takes the argument of the registration below: 0 runs without automatic balancing, 1 with it.
    const bool autoBalance = state.range(0) != 0;
    QString reply;
    for (auto _ : state) {
        reply = norforplan::OptimizeRationDocument(db, kHerd, animal, feeds, constraints, autoBalance, {});
        benchmark::DoNotOptimize(reply);
    }
    // Read from the last pass's reply after the loop, so parsing the reply is not timed. It shows
    // how the optimisation ended next to how long it took.
    state.counters["status"] = ReplyDocument(reply).rows("OptimizationStatus").value(0).value("Code").toInt();
}
BENCHMARK(BM_OptimizeRationDocument15Feeds20Constraints)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"autobalance"})
    ->Unit(benchmark::kMicrosecond);

// The first round's linear programme of the optimisation above.
LpProblem firstRoundProgramme()
{
    const FeedTable table = testFeeds();
    // Owns the feed models. p.feeds holds plain pointers to them, so this vector must live until
    // buildProgramme has returned. Growing it is harmless, since only the owning pointers move and
    // not the models.
    std::vector<std::unique_ptr<FeedModel>> models;
    AnimalProgramme p;
    p.animal = readAnimal(engineInput(cowAnimal("1-5", 650, 35, 100)));
    for (qint64 id : kFeeds) {
        models.push_back(std::make_unique<FeedModel>(id, table.value(id), PriceBasis::Optimisation));
        p.feeds.push_back(models.back().get());
        // Each feed appends one entry to feeds, lower and upper, so the three stay parallel by
        // index. A missing bound becomes 0 below or LpInfinity above: Straw gets 0 to 1, Hay 1 to
        // 1, and Barley, which has no entry, 0 to infinity.
        const auto b = std::find_if(kBounds.begin(), kBounds.end(), [&](const FeedBound &x) { return x.feed == id; });
        const bool bounded = b != kBounds.end();
        p.lower.push_back(bounded && b->min ? *b->min : 0.0);
        p.upper.push_back(bounded && b->max ? *b->max : LpInfinity);
    }
    // Rows without any bound restrict nothing and are skipped, which leaves 16 limits.
    for (const auto &c : kConstraints)
        if (c.min || c.max)
            p.limits.push_back({RationModel::indexOf(QString::fromLatin1(c.id)), QString::fromLatin1(c.id), c.min, c.max});
    double dmi = 0;
    // Also fills dmi through the pointer, so it has to run before buildProgramme, which needs both
    // the point and dmi.
    const QuantityVector point = startingPoint(p, &dmi);
    return buildProgramme(p, dmi, point, ProgrammeMode::Main);
}

// That programme solved alone.
void BM_RawClpSolveOfTheSameProgramme(benchmark::State &state)
{
    // Built once and const, so each pass solves the same programme and the building is not timed.
    const LpProblem lp = firstRoundProgramme();
    for (auto _ : state)
        benchmark::DoNotOptimize(solveLp(lp, constants::SimplexMaxIterations));
    state.counters["rows"] = double(lp.rows.size());
    state.counters["columns"] = lp.columnCount();
}
BENCHMARK(BM_RawClpSolveOfTheSameProgramme)->Unit(benchmark::kMicrosecond);

// CPU time of the calling thread.
qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // The seconds are widened to 64 bits before the multiplication, so it cannot overflow in a
    // narrower type: 2 s and 5 ns give 2000000005. Only the difference between two readings on the
    // same thread is meaningful.
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The optimisation of 15 feeds under 20 constraint rows four ways in one run: through the
// documents as text, through the documents in process, by the engine itself on the same
// inputs, and the bare CLP solve of its first round. Each way is timed over a batch of calls
// (thread CPU time per call), five repetitions in turn; the counters are the medians, their
// ratios and each way's spread ((largest - smallest) / median) over the repetitions.
void BM_OptimisationRatios(benchmark::State &state)
{
    auto &db = database();
    const QString a = QStringLiteral("1-5");
    const Animal cow = cowAnimal(a, 650, 35, 100);
    const QString animalXml = animalDocument({cow});
    QList<qint64> offered;
    for (qint64 f : kFeeds)
        offered << hf(f);
    QList<Limit> limits;
    // The limits and constraints are kept in two forms filled from the same tables: with QVariant
    // bounds for the documents and with optional bounds for the engine. This keeps the ways
    // comparable, so a change to one form belongs in the other too.
    QList<FeedstuffLimit> engineLimits;
    for (const auto &b : kBounds) {
        limits.append({hf(b.feed), a, opt(b.min), opt(b.max)});
        engineLimits.append({hf(b.feed), a, b.min, b.max});
    }
    QList<Constraint> rows;
    QList<OptimizationConstraint> engineRows;
    for (const auto &c : kConstraints) {
        rows.append({QString::fromLatin1(c.id), a, opt(c.min), opt(c.max)});
        engineRows.append({QString::fromLatin1(c.id), a, c.min, c.max});
    }
    const QString feedXml = feedstuffDocument(offered, limits);
    const QString constraintXml = constraintDocument(rows);
    TDNDataSet animalDoc, feedDoc, constraintDoc;
    // Parsed once before the timing, so the in-process way does not pay for reading text, which
    // the text way does in every call.
    animalDoc.ReadXML(animalXml);
    feedDoc.ReadXML(feedXml);
    constraintDoc.ReadXML(constraintXml);
    FeedTable feeds;
    const FeedTable table = testFeeds();
    // The test table is keyed by the plain feed numbers, while the offered feeds and limits use
    // hf(). Rekeying lets the engine find each offered feed.
    for (auto it = table.constBegin(); it != table.constEnd(); ++it)
        feeds.insert(hf(it.key()), it.value());
    const QList<AnimalInput> animals = {engineInput(cow)};

    const LpProblem lp = firstRoundProgramme();

    // The order matters: names, perCall and median are indexed by the same position, and the
    // ratios at the end rely on 0 text, 1 in process, 2 engine, 3 solve. The first three all run
    // without automatic balancing, so they do the same task.
    const std::function<void()> ways[] = {
        [&] { benchmark::DoNotOptimize(norforplan::OptimizeRationDocument(db, kHerd, animalXml, feedXml, constraintXml, false, {})); },
        [&] { benchmark::DoNotOptimize(norforplan::OptimizeRationDataSet(db, kHerd, animalDoc, feedDoc, constraintDoc, false, {})); },
        [&] { benchmark::DoNotOptimize(Engine().optimizeRation(animals, offered, engineLimits, engineRows, feeds, false)); },
        [&] { benchmark::DoNotOptimize(solveLp(lp, constants::SimplexMaxIterations)); },
    };
    constexpr int kWays = 4, kRepetitions = 5, kCalls = 40;
    std::vector<double> perCall[kWays];
    for (auto _ : state) {
        // Every pass starts with empty lists, so the medians come from the five repetitions of a
        // single pass.
        for (auto &w : perCall)
            w.clear();
        // The ways take turns within each repetition instead of running all five in a row. A slow
        // drift of the machine then touches all four ways and distorts their ratios less.
        for (int r = 0; r < kRepetitions; ++r)
            for (int w = 0; w < kWays; ++w) {
                // An untimed call first brings caches and memory into the state the 40 timed calls
                // will see.
                ways[w]();   // warm
                const qint64 cpu = threadCpuNs();
                for (int i = 0; i < kCalls; ++i)
                    ways[w]();
                // Nanoseconds for the batch become microseconds per call: 8,000,000 ns / 40 / 1000
                // = 200.
                perCall[w].push_back(double(threadCpuNs() - cpu) / kCalls / 1000.0);
            }
    }
    const char *names[kWays] = {"text", "inprocess", "engine", "clp"};
    double median[kWays];
    for (int w = 0; w < kWays; ++w) {
        // Sorts a copy. With five values the median is index 2, and front and back are the
        // smallest and largest needed for the spread: 190, 195, 200, 205 and 210 give a median of
        // 200 and a spread of 10 percent.
        std::vector<double> v = perCall[w];
        std::sort(v.begin(), v.end());
        median[w] = v[v.size() / 2];
        state.counters[std::string(names[w]) + "_us"] = median[w];
        state.counters[std::string(names[w]) + "_spread_pct"] = 100.0 * (v.back() - v.front()) / median[w];
    }
    // A ratio of 1.2 in text_to_engine means the whole call through text takes 20 percent more CPU
    // time than the engine alone.
    state.counters["text_to_engine"] = median[0] / median[2];
    state.counters["inprocess_to_engine"] = median[1] / median[2];
    state.counters["engine_to_clp"] = median[2] / median[3];
}
// One pass is enough, because the function does its own repetitions. The time the library reports
// covers all the batches together; the results to read are the counters.
BENCHMARK(BM_OptimisationRatios)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    norforplan::engine::keepSolverMemory();   // as the program does at its start
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
