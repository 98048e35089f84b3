// Stepping through the mixture list as a held arrow key does: 200 mixtures of
// 30 ingredients each, the herd's parameter set "Total", every step reloading
// the current mixture's ingredients through the mixture list's after-scroll
// hook, as the feed-mixture window has it. A step must stay below the 30-50 ms
// of the keyboard's repeat.

#include "tests/norfor/NorForDataFixture.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr int kMixtures = 200;
constexpr int kIngredients = 30;

struct Herd : nfdtest::NorForDataTest {
    Herd()
    {
        SetUp();
        QSqlDatabase db = data->NorForConnection();
        db.transaction();
        // a value of every parameter of the set for every feedstuff and mixture
        std::map<QString, double> values;
        QSqlQuery set(db);
        set.exec(QStringLiteral("SELECT FSTParameterID FROM FSTParameterSetting WHERE SetName = 'Total'"));
        while (set.next())
            values[set.value(0).toString()] = 100;
        values[QStringLiteral("DM")] = 350;
        for (int f = 1; f <= kIngredients; ++f)
            herdFeed(f, QStringLiteral("001-%1-001").arg(f, 4, 10, QLatin1Char('0')), QStringLiteral("Foder %1").arg(f),
                     false, values);
        for (int m = 1; m <= kMixtures; ++m) {
            const qint64 id = 1000 + m;
            herdFeed(id, QStringLiteral("099-%1-001").arg(m, 4, 10, QLatin1Char('0')),
                     QStringLiteral("Blandning %1").arg(m), true, values, 91);
            for (int f = 1; f <= kIngredients; ++f)
                ingredient(id, f, 0.5, f);
        }
        db.commit();
        loadHerd();
        data->OnFeedMixturesAfterScroll.Set(&window_, [this](platform::ds::DataSet &ds) {
            data->LoadIngredients(ds.FieldByName(QStringLiteral("FeedStuffID")).Value());
            loaded += data->cdsIngredientFeedStuffs.RecordCount();
        });
    }
    ~Herd() override { TearDown(); }
    int valueRows() { return scalar(QStringLiteral("SELECT COUNT(*) FROM HerdParameterValue")).toInt(); }
    void TestBody() override {}
    TNorForData &module() { return *data; }
    int loaded = 0;

private:
    QObject window_;   // the owner of the list's after-scroll handler, as a window would be
};

void StepThroughMixtures(benchmark::State &state)
{
    Herd h;
    platform::ds::ClientDataSet &mixtures = h.module().cdsFeedMixtures;
    if (mixtures.RecordCount() != kMixtures) {
        state.SkipWithError("the mixtures were not loaded");
        return;
    }
    mixtures.First();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        mixtures.Next();
        if (mixtures.Eof())
            mixtures.First();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    state.counters["values"] = h.valueRows();
    state.counters["ingredients per step"] = benchmark::Counter(double(h.loaded) / double(state.iterations()));
}

} // namespace

BENCHMARK(StepThroughMixtures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kMixtures);
