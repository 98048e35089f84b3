// OK of the alternative editor after one feed was added to an alternative
// that 20 type rations (5 columns, 25 feeds), 10 young-stock rations and 30
// one-day checks use: the changed list carried into 140 owners' feed rows
// inside the herd transaction (the commit excluded: each run is rolled back).

#include "tests/registers/FstGrpEditorFixture.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using namespace fsgtest;

namespace {

constexpr int kFeeds = 25;

struct Setup : EditorHerd {
    Setup()
    {
        for (int n = 7; n <= kFeeds + 1; ++n)
            herdFeeds.AppendRecord({feed(n), QStringLiteral("Foder %1").arg(n), 1});
        QList<int> feeds;
        for (int n = 1; n <= kFeeds; ++n)
            feeds << n;
        herdDb().startTransaction();
        addAlternative(1, feeds);
        for (int r = 1; r <= 20; ++r)
            typeRation(r, 1, feeds, 5);
        for (int u = 1; u <= 10; ++u) {
            herdExec("INSERT INTO rv_besudf (IDUDFST, IDFSTGRP) VALUES (?, 1)", {u});
            for (int i = 0; i < kFeeds; ++i)
                herdExec("INSERT INTO rv_besudff (IDUDFST, IDRADNR, IDFODNR, VIGIVA1) VALUES (?, ?, ?, 1.5)",
                         {u, i + 1, feed(feeds[i])});
        }
        for (int c = 1; c <= 30; ++c) {
            herdExec("INSERT INTO rv_besefk (IDEFK, IDFSTGRP) VALUES (?, 1)", {c});
            for (int i = 0; i < kFeeds; ++i)
                herdExec("INSERT INTO rv_besefkf (IDEFK, IDRADNR, IDFODNR, VIUTF, ANDAG) VALUES (?, ?, ?, 2.5, 1)",
                         {c, i + 1, feed(feeds[i])});
        }
        herdDb().commit();
    }
};

void OkAfterAddingAFeed(benchmark::State &state)
{
    Setup s;
    const int position = int(state.range(0));
    for (auto _ : state) {
        s.herdDb().startTransaction();   // the editor's transaction becomes a savepoint, rolled back below
        TFstGrpEditor &e = s.open();
        e.Activate();
        e.cdsHerdFeedStuffs.Locate("FormattedFeedStuffID", feed(kFeeds + 1));
        e.IncludeFeed(position);
        QElapsedTimer t;
        t.start();
        const bool closed = e.Close(true);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (!closed)
            state.SkipWithError("OK failed");
        s.editor.reset();
        s.herdDb().rollback();
    }
    state.counters["rows"] = double((20 * 5 + 10 + 30) * (kFeeds + 1));
}

} // namespace

// a feed appended at the end and one put first (every row renumbered)
BENCHMARK(OkAfterAddingAFeed)->Arg(-1)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
