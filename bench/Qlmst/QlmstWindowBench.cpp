// Speed of the type-ration window's calculations with our NorFor component:
// one spin step of an amount (the row posted, the level consequence-calculated
// in its own transaction, the grids re-read) on a column of 18 feeds and 20
// controls, and the feed-amount dialog's update of 8 columns x 20 levels
// against the same consequence calculations called directly.

#include "tests/norfor/ComponentHerd.h"

#include "Qlmst/QlmsmDlgCore.h"
#include "Qlmst/QlmstFormCore.h"
#include "norfor/FoderstatNFComponent.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

using namespace ftest;
using namespace Qt::StringLiterals;

namespace {

// Used both for the seeded feed rows and for the cores under test; the two must agree, or the
// cores would look at a plan without feeds.
constexpr int kPlan = 202701;
constexpr int kColumns = 8;

// A herd with one ration of eight columns, each holding 20 levels and a row for every test feed.
// The component is declared after the herd it is opened on.
struct Setup {
    Herd h;
    ComponentHerd component;
    QStringList feeds;

    Setup()
    {
        component.open(h);
        h.exec(u"INSERT INTO rv_besrasins (KDRAS, KDKOEN, VIFOEDVIKT, VIFVUXVIKT, VIKDHULL, KDHULLSTART, KDHULLSLUT) "
               "VALUES (1, 2, 40, 650, 40, 3.5, 3.25)"_s);
        const norforplan::engine::FeedTable table = enginetest::testFeeds();
        for (auto it = table.constBegin(); it != table.constEnd(); ++it)
            feeds << ComponentHerd::formatted(it.key());
        // Rows count from 1 in the order of feeds. The amounts below use the same i + 1, so a row
        // number means the same feed in both tables.
        for (int i = 0; i < feeds.size(); ++i)
            h.exec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (?, 1, ?, ?)"_s,
                   {kPlan, i + 1, feeds[i]});
        h.exec(u"INSERT INTO rv_bestyp (IDQLMST, BENAMN, IDFSTGRP, KDRAS, IDDJGRP, KDFKIKO, VILVIKTSKO, VILVIKTSFK) "
               u"VALUES (1, 'Bänk', 1, 1, 0, 0, 650, 560)"_s);
        for (int k = 1; k <= kColumns; ++k) {
            QString cols = u"IDQLMST, IDQLMSTK, KDAKTIV, IDFSTTYP, ANDAGEKLVF, ANDAGEKLVT, PCFETT, PCPROT, VILEVVIKT, "
                           u"ANDAGEKLV, ANDRDAG"_s;
            // Each column covers 40 days with a value near the middle: k = 1 gives 1 to 40 and 20,
            // k = 8 gives 281 to 320 and 300.
            QString values = u"1, %1, 1, 1, %2, %3, 4.2, 3.4, 650, %4, 30"_s.arg(k).arg(1 + 40 * (k - 1)).arg(40 * k)
                                 .arg(20 + 40 * (k - 1));
            for (int n = 1; n <= 20; ++n) {
                cols += u", VIAVK"_s + QString::number(n);
                // The levels rise in steps of 2, from 16 at n = 1 to 54 at n = 20.
                values += u", "_s + QString::number(14 + 2 * n);
            }
            h.exec(u"INSERT INTO rv_bestypk ("_s + cols + u") VALUES ("_s + values + u")"_s);
            for (int i = 0; i < feeds.size(); ++i) {
                QString amountCols, amountValues;
                for (int n = 1; n <= 20; ++n) {
                    amountCols += u", VIGIVA"_s + QString::number(n);
                    // The first two feeds get 20 at every level. The others rise slowly with the
                    // level, from 0.55 at n = 1 to 1.5 at n = 20.
                    amountValues += u", "_s + QString::number(i < 2 ? 20 : 0.5 + 0.05 * n);
                }
                h.exec(u"INSERT INTO rv_besqlm (IDQLMST, IDQLMSTK, IDRADNR, IDFODNR"_s + amountCols +
                           u") VALUES (1, ?, ?, ?"_s + amountValues + u")"_s,
                       {k, i + 1, feeds[i]});
            }
        }
        // The control parameters come from the component's own data, at most 20 in its sort order,
        // so the names are ones it knows.
        QSqlQuery q(component.offline->connection());
        q.exec(u"SELECT FRCParameterID FROM FRCParameter ORDER BY SortOrder LIMIT 20"_s);
        int order = 0;
        while (q.next())
            h.exec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID) VALUES (2, 51, ?, ?)"_s,
                   {order++, q.value(0)});
    }

    // The functions capture this Setup by pointer, so a calculator built from these sources must
    // not outlive it.
    TFoderstatNFSources sources()
    {
        TFoderstatNFSources s = h.sources();
        s.LoginId = [this] { return component.login; };
        s.NewComponent = [this] { return NewComXmlClientComponent(component.settings); };
        return s;
    }
};

void BM_SpinStepOfAnAmount(benchmark::State &state)
{
    Setup setup;
    TFoderstatNF calc(setup.sources());
    qlmst::TQlmstFormCore core(setup.h.db.CurBesConnection.get(), kPlan);
    core.Calc = &calc;
    core.Open();
    // Must match the level of the field edited in the loop, VIGIVA5; otherwise the level
    // calculated would not be the one changed.
    core.CurrentLevel = 5;
    double kg = 20;
    for (auto _ : state) {
        core.BesQlm.First();
        core.BesQlm.Edit();
        // A new amount on each pass, 20.1 up to about 22 after the 20 passes, so that every step
        // posts a real change.
        kg += 0.1;
        core.BesQlm.FieldByName(u"VIGIVA5"_s).SetAsFloat(kg);
        core.AmountEdited();
    }
    state.counters["feeds"] = core.BesQlm.RecordCount();
    state.counters["controls"] = core.BesQlmK.RecordCount();
}
BENCHMARK(BM_SpinStepOfAnAmount)->Unit(benchmark::kMillisecond)->Iterations(20);

// Times the two ways separately with its own clock. The benchmark's reported time also includes
// opening, editing and closing the dialog, so the comparison is to be read from the counters.
void BM_FeedAmountUpdateAgainstDirectCalls(benchmark::State &state)
{
    Setup setup;
    TFoderstatNF calc(setup.sources());
    qint64 updateNs = 0, directNs = 0;
    for (auto _ : state) {
        // the dialog: a preset copied into all 8 columns and 160 levels calculated
        qlmst::TQlmsmCore dlg(setup.h.db.CurBesConnection.get(), kPlan);
        dlg.Calc = &calc;
        dlg.IdQlmst = 1;
        dlg.IdQlmstK = 1;
        dlg.Activate();
        dlg.BesQNFsm.First();
        dlg.BesQNFsm.Edit();
        dlg.BesQNFsm.FieldByName(u"VIGIVA"_s).SetAsFloat(21);
        dlg.BesQNFsm.FieldByName(u"KDOVRLAAS"_s).SetAsBoolean(true);
        dlg.BesQNFsm.Post();
        dlg.SelectAll();
        QElapsedTimer t;
        // Started after the preset is posted and the selection made, so that only Update is
        // measured.
        t.start();
        const bool ok = dlg.Update();
        updateNs += t.nsecsElapsed();
        dlg.Close(false);
        if (!ok)
            state.SkipWithError("update failed");
        // the same calculations made directly
        t.start();
        setup.h.db.CurBesConnection->startTransaction();
        // 8 columns × 20 levels = 160 calls, the same number of levels as the dialog calculates.
        for (int k = 1; k <= kColumns; ++k)
            for (int n = 1; n <= 20; ++n)
                calc.CalcCowRation(u"IDQLMST=1 AND IDQLMSTK="_s + QString::number(k), 0, 1, n);
        // The direct results are thrown away, so they do not carry over into the next pass. The
        // rollback is part of the measured time.
        setup.h.db.CurBesConnection->rollback();
        directNs += t.nsecsElapsed();
    }
    const double runs = double(state.iterations());
    // Nanoseconds summed over all passes become milliseconds for one: 4,000,000,000 ns over 2
    // passes gives 2000.
    state.counters["update_ms"] = updateNs / 1e6 / runs;
    state.counters["direct_ms"] = directNs / 1e6 / runs;
    // Above 1 the dialog costs more than the bare calculations; 0 stands for no measured direct
    // time and avoids a division by zero.
    state.counters["ratio"] = directNs > 0 ? double(updateNs) / double(directNs) : 0;
}
BENCHMARK(BM_FeedAmountUpdateAgainstDirectCalls)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    // Has to precede QApplication, which reads the variable when it loads its platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
