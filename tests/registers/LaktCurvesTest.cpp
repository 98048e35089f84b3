// The standard lactation curves, the window's in-memory curves (sums, month
// edits, spin buttons, chart values), the recalculation modes and the saves,
// on herd and Common databases made by the shipped scripts.
#include "registers/Laktk.h"
#include "registers/MedLakt.h"
#include "registers/MedLaktCurves.h"

#include "../app/HerdEnv.h"

#include "CommonSql/DbErrors.h"
#include "platform/core/Exceptions.h"

#include <QRadioButton>
#include <QSqlQuery>

using herdtest::HerdEnv;
using namespace Qt::Literals::StringLiterals;

namespace {

struct CurveHerd : HerdEnv {
    CurveHerd()
    {
        // breed 1 with a flat curve: ECM(t) = 0.003 x EcmStd
        commonExec(u"UPDATE rv_rasins SET a1 = 0, b1 = 0.003, c1 = 0, d1 = 0, a2 = 0, b2 = 0.003, c2 = 0, d2 = 0 "
                   u"WHERE KDRAS = 1"_s);
        EnsureMjkPrVarRow(&herdDb());
        herdExec(u"UPDATE rv_mjkprvar SET KDRAS = 1, VISTDAVK = 10000, PCSTDFETT = 4.0, PCSTDPROT = 3.4"_s);
    }
    double cell(const QString &column, int kdDjur, int kdBer)
    {
        return herdScalar(u"SELECT "_s + column + u" FROM rv_beslaktk WHERE KDDJUR = ? AND KDBER = ?"_s,
                          {kdDjur, kdBer})
            .toDouble();
    }
    TLaktCurves loaded()
    {
        TLaktCurves c;
        c.Load(&herdDb(), &commonDb());
        return c;
    }
};

} // namespace

TEST(StdCurves, FlatBreedGivesThirtyKgInMonthsOneToTenOfEveryCurve)
{
    CurveHerd h;
    // a herd whose curves came from test milking, and forecast indexes
    h.herdExec(u"INSERT INTO rv_beslaktk (KDDJUR, KDBER, DAPRSENBER, ANTDJUR3, PRVIMAN3, KGMLKMAN12, ANTSIN) "
               u"VALUES (2, 1, '2026-05-01', 7, 0.08, 11.5, 4)"_s);
    h.herdExec(u"INSERT INTO rv_indprog (IDFODID, IDBONR, PRINDEX) VALUES (1, 1, 1.5), (2, 2, 0.9)"_s);
    int steps = 0;
    ASSERT_TRUE(ComputeStandardCurves(&h.herdDb(), &h.commonDb(), [&] { ++steps; }));
    EXPECT_EQ(steps, 51);
    EXPECT_EQ(h.herdScalar(u"SELECT COUNT(*) FROM rv_beslaktk"_s).toInt(), 6);
    for (int kdBer = 0; kdBer <= 1; ++kdBer)
        for (int p = 1; p <= 3; ++p) {
            for (int m = 1; m <= 10; ++m) {
                EXPECT_DOUBLE_EQ(h.cell(u"KGMLKMAN"_s + QString::number(m), p, kdBer), 30.0) << p << " " << m;
                EXPECT_DOUBLE_EQ(h.cell(u"PCFETT"_s + QString::number(m), p, kdBer), 4.0);
                EXPECT_DOUBLE_EQ(h.cell(u"PCPROT"_s + QString::number(m), p, kdBer), 3.4);
            }
            for (int m = 11; m <= 15; ++m)
                EXPECT_EQ(h.cell(u"KGMLKMAN"_s + QString::number(m), p, kdBer), 0.0);
            EXPECT_EQ(h.cell(u"PCSANKHEL"_s, p, kdBer), 100);
        }
    // the test-milking basis is gone; the dry cows are not touched
    EXPECT_TRUE(h.herdScalar(u"SELECT DAPRSENBER FROM rv_beslaktk WHERE KDDJUR = 2 AND KDBER = 1"_s).isNull());
    EXPECT_EQ(h.cell(u"ANTDJUR3"_s, 2, 1), 0);
    EXPECT_TRUE(h.herdScalar(u"SELECT PRVIMAN3 FROM rv_beslaktk WHERE KDDJUR = 2 AND KDBER = 1"_s).isNull());
    EXPECT_EQ(h.cell(u"ANTSIN"_s, 2, 1), 4);
    EXPECT_EQ(h.herdScalar(u"SELECT COUNT(*) FROM rv_indprog WHERE PRINDEX IS NOT NULL"_s).toInt(), 0);

    const TLaktCurves c = h.loaded();
    EXPECT_FALSE(c.ProvMjk);
    EXPECT_EQ(c.BerAvkPar(1), 9132);   // 300 x 30.44
    EXPECT_EQ(c.BasisText[1], u"SRB Standardlaktationskurvor"_s);
}

TEST(StdCurves, BasisDefaultsLowFatAndMissingBreed)
{
    CurveHerd h;
    // fat below 1 % converts with 4.0 % but is written as it stands
    h.herdExec(u"UPDATE rv_mjkprvar SET PCSTDFETT = 0.5"_s);
    const TStdCurveBasis basis = ReadStdCurveBasis(&h.herdDb());
    EXPECT_DOUBLE_EQ(basis.PcStdFett, 0.5);
    TCurveParameters parameters{};
    ASSERT_TRUE(ReadCurveParameters(&h.commonDb(), 1, parameters));
    const TStdMilk milk = CalculateStdCurves(basis, parameters);
    // EcmStd with 0.5 % fat: 2500 + 12.2 x 50 + 7.7 x 340 = 5728; 0.003 x 5728 / 0.9998
    EXPECT_DOUBLE_EQ(milk[1][5], 17.2);
    ASSERT_TRUE(ComputeStandardCurves(&h.herdDb(), &h.commonDb()));
    EXPECT_DOUBLE_EQ(h.cell(u"PCFETT4"_s, 1, 1), 0.5);

    // an unreadable settings row keeps the defaults
    h.herdExec(u"UPDATE rv_mjkprvar SET KDRAS = NULL, VISTDAVK = NULL, PCSTDFETT = NULL, PCSTDPROT = NULL"_s);
    const TStdCurveBasis defaults = ReadStdCurveBasis(&h.herdDb());
    EXPECT_EQ(defaults.KdRas, 1);
    EXPECT_EQ(defaults.ViStdAvk, 10000);

    // a breed without a row in the register: a message and nothing written
    h.herdExec(u"DELETE FROM rv_beslaktk"_s);
    h.herdExec(u"UPDATE rv_mjkprvar SET KDRAS = 77"_s);
    EXPECT_FALSE(ComputeStandardCurves(&h.herdDb(), &h.commonDb()));
    ASSERT_EQ(h.messages.count(), 1);
    EXPECT_EQ(h.messages.last().text, MissingBreedMessage(77));
    EXPECT_TRUE(h.messages.last().text.startsWith(u"Ras nr 77"_s));
    EXPECT_EQ(h.herdScalar(u"SELECT COUNT(*) FROM rv_beslaktk"_s).toInt(), 0);
}

TEST(StdCurves, AWriteFailureLeavesTheOldCurvesAndForecasts)
{
    CurveHerd h;
    ASSERT_TRUE(ComputeStandardCurves(&h.herdDb(), &h.commonDb()));
    h.herdExec(u"UPDATE rv_beslaktk SET KGMLKMAN1 = 28.5"_s);
    h.herdExec(u"INSERT INTO rv_indprog (IDFODID, IDBONR, PRINDEX) VALUES (1, 1, 1.5)"_s);
    h.herdExec(u"CREATE TRIGGER fail_prx BEFORE UPDATE ON rv_indprog BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    EXPECT_THROW(ComputeStandardCurves(&h.herdDb(), &h.commonDb()), platform::Exception);
    EXPECT_EQ(h.herdScalar(u"SELECT COUNT(*) FROM rv_beslaktk WHERE KGMLKMAN1 = 28.5"_s).toInt(), 6);
    EXPECT_DOUBLE_EQ(h.herdScalar(u"SELECT PRINDEX FROM rv_indprog"_s).toDouble(), 1.5);
    EXPECT_FALSE(h.herdDb().inTransaction());
}

TEST(LaktCurves, MonthEditsSpinButtonsAndKeys)
{
    CurveHerd h;
    ASSERT_TRUE(ComputeStandardCurves(&h.herdDb(), &h.commonDb()));
    TLaktCurves c = h.loaded();
    struct Case {
        TLaktRow row;
        QString typed, enter, shown;
        bool changed;
        int messages;
    };
    const Case cases[] = {
        {TLaktRow::Milk, u"25"_s, u"25,0"_s, u"25,0"_s, false, 0},
        {TLaktRow::Milk, u"25,1"_s, u"25,0"_s, u"25,1"_s, true, 0},
        {TLaktRow::Milk, u""_s, u"30,0"_s, u"0,0"_s, true, 0},
        {TLaktRow::Milk, u"100"_s, u"30,0"_s, u"30,0"_s, false, 1},
        {TLaktRow::Fat, u"20"_s, u"4,00"_s, u"4,00"_s, false, 1},
        {TLaktRow::Fat, u"19,99"_s, u"4,00"_s, u"19,99"_s, true, 0},
        {TLaktRow::Protein, u"3,,4"_s, u"3,40"_s, u"3,40"_s, false, 1},
    };
    for (const Case &k : cases) {
        h.messages.clear();
        bool changed = false;
        EXPECT_EQ(c.ExitEdit(k.row, 1, 2, k.typed, k.enter, changed), k.shown) << k.typed.toStdString();
        EXPECT_EQ(changed, k.changed) << k.typed.toStdString();
        EXPECT_EQ(h.messages.count(), k.messages) << k.typed.toStdString();
    }
    h.messages.clear();
    bool changed = false;
    c.ExitEdit(TLaktRow::Fat, 1, 3, u"20"_s, u"4,00"_s, changed);
    ASSERT_EQ(h.messages.count(), 1);
    EXPECT_EQ(h.messages.last().text,
              u"20 är inte ett giltigt värde för fältet 'Fett %'. Giltigt område är 0,00 till 19,99"_s);
    EXPECT_DOUBLE_EQ(c.PcFett[1][3], 4.0);

    // the spin button holds the fat to 19.99
    c.PcFett[1][4] = 19.98;
    c.Spin(TLaktRow::Fat, 1, 4, 0.01);
    c.Spin(TLaktRow::Fat, 1, 4, 0.01);
    EXPECT_EQ(c.Text(TLaktRow::Fat, 1, 4), u"19,99"_s);
    c.KgMjk[1][4] = 0.05;
    c.Spin(TLaktRow::Milk, 1, 4, -0.1);
    EXPECT_EQ(c.KgMjk[1][4], 0.0);
    // only the comma serves as the decimal separator
    EXPECT_TRUE(LaktEditAcceptsKey(u','));
    EXPECT_TRUE(LaktEditAcceptsKey(u'7'));
    EXPECT_TRUE(LaktEditAcceptsKey(QChar(8)));
    EXPECT_TRUE(LaktEditAcceptsKey(u'-'));   // refused when the edit is left
    EXPECT_FALSE(LaktEditAcceptsKey(u'.'));
    EXPECT_FALSE(LaktEditAcceptsKey(u'a'));
}

TEST(LaktCurves, TestMilkingSumsAndChartValues)
{
    CurveHerd h;
    h.herdExec(u"INSERT INTO rv_beslaktk (KDDJUR, KDBER, DAPRSENBER, KGMLKMAN1, PCFETT1, PCPROT1, PRVIMAN1, ANTDJUR1, "
               u"ANTSIN) VALUES (1, 1, '2026-05-01', 30, 4, 3.4, 0.5, 0, 0)"_s);
    TLaktCurves c = h.loaded();
    EXPECT_TRUE(c.ProvMjk);
    EXPECT_EQ(c.BasisText[1], u"Provmjölkning:2026-05-01"_s);
    // cow numbers and dry cows all 0: both sums 0
    EXPECT_EQ(c.BerAvkPar(1), 0);
    EXPECT_EQ(c.BerEcmPar(1), 0);
    c.AntDjur[1][1] = 3;
    c.SumDjur[1] = 3;
    c.AntSin[1] = 1;
    EXPECT_EQ(c.BerAvkPar(1), 4106);   // 30 x 0.5 x 365 x 3 / 4 = 4106.25

    TLaktChartSettings s;
    s.Type = 2;
    EXPECT_EQ(c.ChartValue(s, 1, 1), 30.0);   // 30 kg, 4.00 %, 3.40 %: 30 kg ECM
    s.Type = 3;
    EXPECT_EQ(c.ChartValue(s, 1, 1), 4.0);
    s.Show[1] = false;
    EXPECT_EQ(c.ChartValue(s, 1, 1), kNoPoint);
    // the chart settings round trip, and fall back when unreadable
    WriteLaktChartSettings(&h.herdDb(), s);
    const TLaktChartSettings read = ReadLaktChartSettings(&h.herdDb());
    EXPECT_FALSE(read.Show[1]);
    EXPECT_TRUE(read.Show[2]);
    EXPECT_EQ(read.Type, 3);
    h.herdExec(u"DELETE FROM rv_mjkprvar"_s);
    EXPECT_EQ(ReadLaktChartSettings(&h.herdDb()).Type, 1);
}

// "Inställningar - diagram" whose OK the herd cannot store: the box tells the
// fault in Swedish, not in SQLite's words, and the dialog stays.
TEST(LaktCurves, ChartSettingsTheHerdCannotStoreAreToldInSwedish)
{
    CurveHerd h;
    h.failWrites(u"rv_mjkprvar"_s);
    TInstLaktDlg dlg;
    dlg.Radiobox1[1]->setChecked(true);
    dlg.accept();
    EXPECT_EQ(h.messages.texts(), QStringList{SwedishDatabaseError(platform::sql::StorageFault::DiskFull)});
    EXPECT_NE(dlg.result(), int(QDialog::Accepted));
    h.allowWrites(u"rv_mjkprvar"_s);
    EXPECT_EQ(ReadLaktChartSettings(&h.herdDb()).Type, 1);
}

TEST(LaktCurves, RecalculationModesAndRestore)
{
    CurveHerd h;
    ASSERT_TRUE(ComputeStandardCurves(&h.herdDb(), &h.commonDb()));
    TLaktCurves c = h.loaded();
    TLaktRecalc r;
    r.OmrLakt = {false, true, false, false};

    // raising the whole curve by 10 % twice
    r.OmrTyp = 2;
    r.OmrFaktor = 0.1;
    c.Recalculate(r, &h.herdDb());
    EXPECT_NEAR(c.KgMjk[1][5], 33.0, 1e-9);
    EXPECT_EQ(c.PcSankHel[1], 110);
    c.Recalculate(r, &h.herdDb());
    EXPECT_EQ(TLaktCurves::FormatValue(TLaktRow::Milk, c.KgMjk[1][5]), u"36,3"_s);
    EXPECT_EQ(c.PcSankHel[1], 121);
    EXPECT_EQ(c.SankHelText(1), u"+21% hela laktationen"_s);
    EXPECT_EQ(c.KgMjk[2][5], 30.0);   // a group not chosen stays

    // lowering after 150 days: 5 and -5 both lower months 6 to 15 by 5 %
    r.OmrTyp = 3;
    r.OmrFaktor = -std::abs(-5.0) / 100;
    r.OmrLakt = {false, false, true, false};
    c.Recalculate(r, &h.herdDb());
    EXPECT_EQ(c.KgMjk[2][5], 30.0);
    EXPECT_NEAR(c.KgMjk[2][6], 28.5, 1e-9);
    EXPECT_EQ(c.PcSank150[2], 95.0);
    EXPECT_EQ(c.Sank150Text(2), u"-5,0% efter 150 dagar"_s);

    // the fat content
    r.OmrTyp = 4;
    r.OmrFaktor = 0.1;
    r.OmrLakt = {false, false, false, true};
    c.Recalculate(r, &h.herdDb());
    EXPECT_EQ(TLaktCurves::FormatValue(TLaktRow::Fat, c.PcFett[3][1]), u"4,40"_s);
    EXPECT_EQ(c.SankFettText(3), u"+10,0% höjd fetthalt"_s);

    // back to the basis for all three groups, whatever the boxes say
    c.KdGrayed[1] = true;
    r.OmrTyp = 1;
    r.OmrLakt = {false, false, false, false};
    c.Recalculate(r, &h.herdDb());
    for (int p = 1; p <= 3; ++p) {
        EXPECT_EQ(c.KgMjk[p][6], 30.0);
        EXPECT_EQ(c.PcFett[p][1], 4.0);
        EXPECT_EQ(c.SankHelText(p), QString());
        EXPECT_EQ(c.Sank150Text(p), u" "_s);
        EXPECT_EQ(c.SankFettText(p), u" "_s);
        EXPECT_FALSE(c.KdGrayed[p]);
    }
}

TEST(LaktCurves, SaveWritesTheCurvesInUseOrNothing)
{
    CurveHerd h;
    ASSERT_TRUE(ComputeStandardCurves(&h.herdDb(), &h.commonDb()));
    TLaktCurves c = h.loaded();
    for (int p = 1; p <= 3; ++p)
        c.KgMjk[p][1] = 31.5;
    c.KdGrayed[2] = true;
    c.PcSankHel[3] = 105;
    c.Save(&h.herdDb());
    EXPECT_EQ(h.herdScalar(u"SELECT COUNT(*) FROM rv_beslaktk WHERE KGMLKMAN1 = 31.5 AND KDBER = 1"_s).toInt(), 3);
    EXPECT_EQ(h.herdScalar(u"SELECT COUNT(*) FROM rv_beslaktk WHERE KGMLKMAN1 = 31.5 AND KDBER = 0"_s).toInt(), 0);
    const TLaktCurves again = h.loaded();
    EXPECT_TRUE(again.KdGrayed[2]);
    EXPECT_EQ(again.PcSankHel[3], 105);

    // a failure on the third row leaves all three as they were
    for (int p = 1; p <= 3; ++p)
        c.KgMjk[p][1] = 20.0;
    h.herdExec(u"CREATE TRIGGER fail_lakt BEFORE UPDATE ON rv_beslaktk WHEN NEW.KDDJUR = 3 "
               u"BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    EXPECT_THROW(c.Save(&h.herdDb()), platform::Exception);
    EXPECT_EQ(h.herdScalar(u"SELECT COUNT(*) FROM rv_beslaktk WHERE KGMLKMAN1 = 31.5 AND KDBER = 1"_s).toInt(), 3);
    EXPECT_EQ(c.KgMjk[1][1], 20.0);   // the memory keeps the edits
}

// A save writes what differs from the rows as read or last written, and only
// that: curves nobody changed write nothing (a herd that refuses every write
// holds nothing), a month left with the text it showed keeps its value, a
// month changed writes that month of its row alone, and what a failed save
// left is written by the next. A month given up gets its stored value back,
// and its group its mark of a hand change when no other month differs.
TEST(LaktCurves, SaveWritesOnlyWhatChanged)
{
    CurveHerd h;
    ASSERT_TRUE(ComputeStandardCurves(&h.herdDb(), &h.commonDb()));
    h.herdExec(u"UPDATE rv_beslaktk SET KGMLKMAN2 = 25.04, KDGRAYED = 0"_s);
    TLaktCurves c = h.loaded();
    const QString refuseAll = u"CREATE TRIGGER refuse_all BEFORE UPDATE ON rv_beslaktk "
                              u"BEGIN SELECT RAISE(ABORT, 'attempt to write a readonly database'); END"_s;
    h.herdExec(refuseAll);
    EXPECT_NO_THROW(c.Save(&h.herdDb()));
    for (const QString &typed : {u"25,0"_s, u"25"_s}) {
        bool changed = true;
        EXPECT_EQ(c.ExitEdit(TLaktRow::Milk, 1, 2, typed, u"25,0"_s, changed), u"25,0"_s);
        EXPECT_FALSE(changed);
    }
    EXPECT_DOUBLE_EQ(c.KgMjk[1][2], 25.04);
    EXPECT_FALSE(c.Changed());
    EXPECT_NO_THROW(c.Save(&h.herdDb()));

    // month 3 of the first calvers changed by hand: a failed save keeps it for the next
    bool changed = false;
    c.ExitEdit(TLaktRow::Milk, 1, 3, u"31,5"_s, u"30,0"_s, changed);
    ASSERT_TRUE(changed);
    c.KdGrayed[1] = true;
    EXPECT_THROW(c.Save(&h.herdDb()), platform::Exception);
    EXPECT_TRUE(c.MonthChanged(TLaktRow::Milk, 1, 3));
    h.herdExec(u"DROP TRIGGER refuse_all"_s);
    // any other month or level of any row written would be refused
    QStringList others{u"PCSANKHEL"_s, u"PCSANK150"_s, u"PCSANKFETT"_s};
    for (int m = 1; m <= 15; ++m)
        for (const char *name : {"KGMLKMAN", "PCFETT", "PCPROT"})
            if (m != 3 || name != std::string("KGMLKMAN"))
                others << QString::fromLatin1(name) + QString::number(m);
    h.herdExec(u"CREATE TRIGGER refuse_others BEFORE UPDATE OF "_s + others.join(u", "_s) +
               u" ON rv_beslaktk BEGIN SELECT RAISE(ABORT, 'another column written'); END"_s);
    EXPECT_NO_THROW(c.Save(&h.herdDb()));
    EXPECT_DOUBLE_EQ(h.cell(u"KGMLKMAN3"_s, 1, 1), 31.5);
    EXPECT_DOUBLE_EQ(h.cell(u"KGMLKMAN2"_s, 1, 1), 25.04);
    EXPECT_EQ(h.cell(u"KDGRAYED"_s, 1, 1), 1);
    EXPECT_FALSE(c.Changed());
    h.herdExec(u"DROP TRIGGER refuse_others"_s);
    h.herdExec(refuseAll);
    EXPECT_NO_THROW(c.Save(&h.herdDb())) << "written once";

    // two months changed, each given up on its own
    const TLaktCurves stored = c;
    c.SetValue(TLaktRow::Fat, 2, 4, 4.5);
    c.SetValue(TLaktRow::Fat, 2, 5, 4.6);
    c.KdGrayed[2] = true;
    c.DropMonth(TLaktRow::Fat, 2, 5);
    EXPECT_EQ(c.PcFett[2][5], stored.PcFett[2][5]);
    EXPECT_EQ(c.PcFett[2][4], 4.5);
    EXPECT_TRUE(c.KdGrayed[2]) << "month 4 still changed by hand";
    c.DropMonth(TLaktRow::Fat, 2, 4);
    EXPECT_FALSE(c.KdGrayed[2]);
    EXPECT_FALSE(c.Changed());
}
