// Speed of reordering type rations in the editor: the first ration moved onto
// the last in a herd of 100 rations, each with 11 columns, 20 feed rows and 20
// control rows per column (five tables and both snapshots renumbered, the
// list and columns re-read).

#include "Qlmst/QlmstEditCore.h"
#include "TestSupport.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Instance.h"
#include "platform/sql/Script.h"

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRations = 100;
constexpr int kRows = 20;

// Fills the herd in one transaction, since a commit for each row would slow the set-up greatly. It
// makes 100 rations, 1,100 columns, and 100 × 11 × 20 = 22,000 rows each of feeds and controls.
void seed(TSqlConnection &herd)
{
    herd.startTransaction();
    herd.exec(u"INSERT INTO rv_besdjgrp (IDDJGRP, BENAMN) VALUES (0, 'Besättning')"_s);
    for (int r = 1; r <= kRations; ++r) {
        herd.exec(u"INSERT INTO rv_bestyp (IDQLMST, BENAMN, IDFSTGRP, IDDJGRP, KDRAS, KDFKIKO, KDAVKMJK) "
                  u"VALUES (?, ?, 1, 0, 1, 0, 0)"_s,
                  {r, u"Ranson "_s + QString::number(r)});
        for (int k = 1; k <= 11; ++k) {
            herd.exec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, IDFSTTYP, VIAVK1, VIAVK2) VALUES (?, ?, 1, 24, 26)"_s,
                      {r, k});
            for (int n = 1; n <= kRows; ++n) {
                // The row number is padded to four digits to form the feed number: n = 7 gives
                // "001-0007-001".
                herd.exec(u"INSERT INTO rv_besqlm (IDQLMST, IDQLMSTK, IDRADNR, IDFODNR, VIGIVA1, VIGIVA2) "
                          u"VALUES (?, ?, ?, ?, 1.5, 2.5)"_s,
                          {r, k, n, u"001-%1-001"_s.arg(n, 4, 10, QLatin1Char('0'))});
                herd.exec(u"INSERT INTO rv_besqlmk (IDQLMST, IDQLMSTK, IDRADNR, PARAMID, FKVARDE1) "
                          u"VALUES (?, ?, ?, ?, 10)"_s,
                          {r, k, n, u"P"_s + QString::number(n)});
            }
        }
    }
    herd.commit();
}

void BM_MoveFirstRationOntoLast(benchmark::State &state)
{
    // Declared first and so destroyed last: the connections are gone before the temporary folder
    // that holds their databases.
    testsupport::TempDir dir;
    const platform::sql::Instance instance(dir.file(u"inst"_s));
    instance.create(u"Common"_s);
    instance.create(u"SE000123"_s);
    TSqlConnection common, herd;
    common.open(instance, u"Common"_s);
    herd.open(instance, u"SE000123"_s);
    platform::sql::runScriptFile(common, testsupport::sourceDir() + u"/sql/CreateCommonDbDefaultItems.sql"_s);
    platform::sql::runScriptFile(herd, testsupport::sourceDir() + u"/sql/CreateSeDbDefaultItems.sql"_s);
    seed(herd);

    qlmst::TQlmstEditCore core(&herd, &common, 202612);
    // The core works on both connections, and ration 1 is chosen before Activate.
    core.Create({});
    core.SetIdQlmst(1);
    core.Activate();
    for (auto _ : state) {
        core.MoveQlmst(1, kRations);
        state.PauseTiming();
        // Moves the ration back without timing it, so that every timed move again takes the first
        // ration onto the last.
        core.MoveQlmst(kRations, 1);
        state.ResumeTiming();
    }
    core.Close(false);
}

} // namespace

BENCHMARK(BM_MoveFirstRationOntoLast)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    // Set before QApplication is constructed, because the platform plugin is picked there; no
    // display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
