// Speed of the one-day feeding checks on a herd wired to our NorFor Plan
// component: F11 on a cow check of five categories and 15 feedstuffs (split,
// balance, evaluation of the group and each category, results and date
// written), and the editor's OK refreshing 50 changed checks (each brought in
// line with its alternative and divided again).

#include "tests/norfor/ComponentHerd.h"

#include "EFK/EfkCalc.h"
#include "norfor/FoderstatNFComponent.h"

#include <QApplication>
#include <QDate>

#include <benchmark/benchmark.h>

using namespace ftest;
using namespace Qt::StringLiterals;

namespace {

// The order matters: the position in this list becomes the row number, and addCheck gives rows 1
// to 7, GrassSilage1 to WholeCrop, a larger amount than rows 8 to 15.
const qint64 kUsed[] = {enginetest::GrassSilage1, enginetest::GrassSilage2, enginetest::CloverSilage,
                        enginetest::Hay,          enginetest::Straw,        enginetest::MaizeSilage,
                        enginetest::WholeCrop,    enginetest::Barley,       enginetest::Oats,
                        enginetest::Wheat,        enginetest::BeetPulp,     enginetest::RapeseedMeal,
                        enginetest::RapeseedCake, enginetest::SoybeanMeal,  enginetest::Concentrate18};

// A herd with the component opened on it, the 15 feedstuffs and ten report parameters. The
// component is declared after the herd it was opened on and is therefore destroyed before it.
struct Setup {
    Herd h;
    ComponentHerd component;

    Setup()
    {
        component.open(h);
        int row = 0;
        for (qint64 feed : kUsed)
            h.exec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (202701, 1, ?, ?)"_s,
                   {++row, ComponentHerd::formatted(feed)});
        int order = 0;
        for (const char *id : {"DMI", "NEL_bal", "AAT_bal", "PBV_DM", "NDF_DM", "ST_DM", "Fat_DM", "ECM_NEL", "FCost", "IOFC"})
            h.exec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID) VALUES (9, 51, ?, ?)"_s,
                   {order++, QString::fromLatin1(id)});
    }

    // Adds one check with its five categories and a row for each feedstuff. Callers give each
    // check an id of its own.
    void addCheck(int id)
    {
        h.exec(u"INSERT INTO rv_besefk (IDEFK, BENAMN, KDEFKTYP, KDUDFTYP, DAEFKFOM, DAEFKTOM, IDFSTGRP, KDRAS, IDDJGRP, "
               u"KDDJTYP, VIPRODMJK, PCFETT, PCPROT, VIMEJLEV, ANDAGLEV, PRORELEVKG) "
               u"VALUES (?, ?, 0, 0, '2027-01-10', '2027-01-10', 1, 1, 0, 1, 31, 4.2, 3.4, 1500, 1, 400)"_s,
               {id, u"Kontroll "_s + QString::number(id)});
        const int heads[] = {40, 8, 15, 3, 6};
        // Category n takes heads[n - 1]. Category 1 gets 40 animals and the values 650, 150 and
        // 60; category 5 gets 6 animals and 560, 0 and 200.
        for (int n = 1; n <= 5; ++n)
            h.exec(u"INSERT INTO rv_besefkk (IDEFK, IDEFKTYP, ANDJUR, VILEVVIKT, ANDAGEKLV, ANDRDAG) VALUES (?, ?, ?, ?, ?, ?)"_s,
                   {id, n, heads[n - 1], n <= 2 ? 650 : 560, n == 1 || n == 3 ? 150 : 0, n == 5 ? 200 : 60});
        int row = 0;
        // Row 7 still gets 400 and row 8 is the first with 60, so a check holds 7 × 400 + 8 × 60 =
        // 3280 in all.
        for (qint64 feed : kUsed) {
            ++row;
            h.exec(u"INSERT INTO rv_besefkf (IDEFK, IDRADNR, IDFODNR, VIUTF, ANDAG) VALUES (?, ?, ?, ?, 1)"_s,
                   {id, row, ComponentHerd::formatted(feed), row <= 7 ? 400.0 : 60.0});
        }
    }

    // The sources capture this Setup by pointer, so the object returned must not outlive it. The
    // benchmark declares it after the Setup for that reason.
    std::unique_ptr<TFoderstatNF> object()
    {
        TFoderstatNFSources s = h.sources();
        s.LoginId = [this] { return component.login; };
        s.NewComponent = [this] { return NewComXmlClientComponent(component.settings); };
        return std::make_unique<TFoderstatNF>(s);
    }
};

void BM_CalculateCowCheck(benchmark::State &state)
{
    Setup setup;
    setup.addCheck(1);
    auto o = setup.object();
    TUniTable list(setup.h.db.CurBesConnection->database(), u"rv_besefk"_s);
    list.Open();
    // Each pass commits, so from the second pass on the calculation meets the results of the one
    // before.
    for (auto _ : state) {
        // inside the herd connection's transaction, as the main window runs F11
        setup.h.db.CurBesConnection->startTransaction();
        efk::CalculateCheck(list, *o);
        setup.h.db.CurBesConnection->commit();
    }
    // Guards against timing a calculation that did nothing: the check must carry today's date
    // afterwards, or the benchmark reports an error.
    if (list.FieldByName(u"DAEFKBER"_s).AsDateTime().date() != QDate::currentDate())
        state.SkipWithError("the check was not calculated");
    state.counters["results"] = setup.h.scalar(u"SELECT COUNT(*) FROM rv_besefkfk"_s).toDouble();
}
BENCHMARK(BM_CalculateCowCheck)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_EditorOkRefreshes50Checks(benchmark::State &state)
{
    Setup setup;
    for (int id = 1; id <= 50; ++id)
        setup.addCheck(id);
    efk::TEfkSnapshots snapshots;
    // Taken before any change, so that the update in the loop makes all 50 checks differ from
    // their snapshots.
    snapshots.Take();
    TSqlConnection &db = *setup.h.db.CurBesConnection;
    for (auto _ : state) {
        state.PauseTiming();
        db.startTransaction();
        // Raises category 1 of every check from 40 to 41 animals, outside the measured time. The
        // rollback restores 40, so each pass starts from the same data.
        db.exec(u"UPDATE rv_besefkk SET ANDJUR = ANDJUR + 1 WHERE IDEFKTYP = 1"_s);
        state.ResumeTiming();
        efk::RecalcChangedChecks(snapshots);
        state.PauseTiming();
        db.rollback();
        state.ResumeTiming();
    }
    state.counters["checks"] = 50;
}
BENCHMARK(BM_EditorOkRefreshes50Checks)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // The platform plugin is chosen when QApplication is constructed, so this must come first;
    // "offscreen" lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
