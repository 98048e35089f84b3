// Young-stock rations over their intervals and one-day feeding checks per
// category and for the whole group, end to end on a herd database; the
// calculation choice dialog; the documents of "/PRINTXML".

#include "FoderstatFixture.h"

#include "norfor/FstBerVal.h"
#include "app/KtoBer.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Paths.h"

#include <QComboBox>
#include <QDir>
#include <QRadioButton>
#include <QCheckBox>

#include <gtest/gtest.h>

using namespace ftest;
using namespace Qt::StringLiterals;

namespace {

class YoungStock : public ::testing::Test {
protected:
    Herd h;

    void SetUp() override
    {
        h.addFeed(11, u"001-0001-001"_s, 500, 150.0);
        h.addFeed(12, u"001-0002-001"_s, 880, 300.0);
        h.frcParams.AppendRecord({u"DMI"_s, 1});
        h.exec(u"INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN, KDUFSYSKRF) VALUES (202701, 2, 'Två', 0)"_s);
        h.exec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (202701, 2, 1, '001-0001-001'), "
               "(202701, 2, 2, '001-0002-001')"_s);
        h.exec(u"INSERT INTO rv_besudf (IDUDFST, KDUDFTYP, KDDJTYP, KDRAS, IDFSTGRP, KDLIV, KDSTALLTYP, VISTVIKT, VISLVIKT, "
               "ANMANSL, PRAVRAKN) VALUES (1, 0, 2, 1, 2, 1, 0, 40, 600, 26, 15)"_s);
        h.exec(u"INSERT INTO rv_besudfk (IDUDFST, IDUDFSTK, KDAKTIV, FOM, TOM, VITILLVXTD, ANDJUR, ANSTAALDER) VALUES "
               "(1, 1, 1, 100, 200, 800, 10, 120), (1, 2, 1, 200, 300, 850, 10, 245), (1, 3, 0, 300, 400, 850, 10, 370)"_s);
        h.exec(u"INSERT INTO rv_besudff (IDUDFST, IDRADNR, IDFODNR, VIGIVA1, VIGIVA2, KDLAASGI2, VIGIVA3) VALUES "
               "(1, 1, '001-0001-001', 5, 6, 1, 7)"_s);
        h.exec(u"INSERT INTO rv_besudff (IDUDFST, IDRADNR, IDFODNR, VIGIVA1, VIGIVA2, VIMAXGIV2) VALUES "
               "(1, 2, '001-0002-001', 1, 0, 0)"_s);
        h.exec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID) VALUES (2, 52, 0, 'DMI'), (2, 52, 1, 'ADG_bal')"_s);
        h.exec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID, MINVALUE, MAXVALUE, KDCALC) VALUES "
               "(3, 2, 0, 'DMI', NULL, NULL, 1), (3, 2, 1, 'ADG_bal', -10, 10, 0)"_s);
    }
    QVariant value(const QString &sql, const QVariantList &bind = {}) { return h.scalar(sql, bind); }
    QVariant feed(const QString &id, const QString &column)
    {
        return value(u"SELECT "_s + column + u" FROM rv_besudff WHERE IDUDFST = 1 AND IDFODNR = ?"_s, {id});
    }
    QVariant control(const QString &param, const QString &column)
    {
        return value(u"SELECT "_s + column + u" FROM rv_besudffk WHERE IDUDFST = 1 AND PARAMID = ?"_s, {param});
    }
};

} // namespace

TEST_F(YoungStock, ConsequenceOfOneInterval)
{
    h.onCalculate = [] {
        return replyOf(u"FRCResult"_s, {{u"FRCParameterValue"_s, {{u"1"_s, u"DMI"_s, 4.27}, {u"1"_s, u"ADG_bal"_s, 2.0}}}});
    };
    auto o = h.object();
    ASSERT_TRUE(o->CalcYoungStockRation(u"IDUDFST=1 AND IDUDFSTK=1"_s, 0, 1));
    EXPECT_EQ(rowsOf(h.calls->rationXml, u"RationIngredient"_s, {u"FeedStuffID"_s, u"AnimalID"_s, u"Amount"_s}),
              (QStringList{u"11|1|2.5"_s, u"12|1|0.88"_s}));
    EXPECT_EQ(rowsOf(h.calls->animalXml, u"Animal"_s, {u"AnimalID"_s, u"AnimalTypeID"_s}), QStringList{u"1|2"_s});
    EXPECT_DOUBLE_EQ(feed(u"001-0001-001"_s, u"VIGIVAKGTS1"_s).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(control(u"DMI"_s, u"FKVARDE1"_s).toDouble(), 4.3);
    EXPECT_EQ(control(u"ADG_bal"_s, u"IDRADNR"_s).toInt(), 2);
    EXPECT_DOUBLE_EQ(control(u"ADG_bal"_s, u"MINVARDE1"_s).toDouble(), -10);
    EXPECT_TRUE(value(u"SELECT KDOPTTYP1 FROM rv_besudf"_s).isNull());   // the window stamps consequence calculations
    EXPECT_EQ(h.messages.count(), 0);
}

TEST_F(YoungStock, OptimisationOfOneInterval)
{
    h.onOptimize = [] {
        return replyOf(u"OptimizationResult"_s,
                       {{u"OptimizationStatus"_s, {{u"2"_s, 1}}},
                        {u"OptimizedRation"_s, {{u"2"_s, 11, 3.0}, {u"2"_s, 12, 0.0}}},
                        {u"OptimizationParameterValue"_s, {{u"2"_s, u"DMI"_s, 7.46}}}});
    };
    auto o = h.object();
    ASSERT_TRUE(o->CalcYoungStockRation(u"IDUDFST=1 AND IDUDFSTK=2"_s, 1, 1));
    EXPECT_EQ(rowsOf(h.calls->feedXml, u"FeedstuffLimit"_s, {u"FeedStuffId"_s, u"AnimalID"_s, u"Min"_s, u"Max"_s}),
              (QStringList{u"11|2|3|3"_s, u"12|2||0"_s}));
    const QStringList constraints =
        rowsOf(h.calls->constraintXml, u"OptimizationConstraint"_s, {u"ParameterID"_s, u"AnimalID"_s, u"Min"_s, u"Max"_s});
    EXPECT_TRUE(constraints.contains(u"ADG_bal|2|-10|10"_s));
    EXPECT_EQ(value(u"SELECT KDOPTTYP2 FROM rv_besudf"_s).toInt(), 2);
    EXPECT_EQ(value(u"SELECT KDOPTSTA2 FROM rv_besudf"_s).toInt(), 1);
    EXPECT_TRUE(value(u"SELECT KDOPTTYP1 FROM rv_besudf"_s).isNull());
    EXPECT_DOUBLE_EQ(feed(u"001-0001-001"_s, u"VIGIVA2"_s).toDouble(), 6);
    EXPECT_DOUBLE_EQ(feed(u"001-0001-001"_s, u"VIGIVA1"_s).toDouble(), 5);   // other intervals untouched
    EXPECT_DOUBLE_EQ(feed(u"001-0002-001"_s, u"VIGIVA2"_s).toDouble(), 0);
    EXPECT_DOUBLE_EQ(control(u"DMI"_s, u"FKVARDE2"_s).toDouble(), 7.5);
    EXPECT_EQ(h.messages.count(), 0);
}

TEST_F(YoungStock, RefusalsAndFailures)
{
    h.exec(u"DELETE FROM rv_besudff"_s);
    auto o = h.object();
    EXPECT_FALSE(o->CalcYoungStockRation(u"IDUDFST=1 AND IDUDFSTK=1"_s, 1, 1));
    EXPECT_EQ(h.messages.texts(), QStringList{u"Optimering kan inte utföras då foder i foderstatsalternativ: 2 saknas!"_s});
    h.messages.clear();
    EXPECT_FALSE(o->CalcYoungStockRation(u"IDUDFST=1 AND IDUDFSTK=1"_s, 0, 1));
    EXPECT_EQ(h.messages.count(), 0);
    EXPECT_TRUE(h.calls->log.isEmpty());

    // without optimisation settings too: every missing item in the one refusal
    h.messages.clear();
    h.exec(u"DELETE FROM rv_rappdefnf WHERE IDGROUP = 3"_s);
    EXPECT_FALSE(o->CalcYoungStockRation(u"IDUDFST=1 AND IDUDFSTK=1"_s, 1, 1));
    EXPECT_EQ(h.messages.texts(),
              QStringList{u"Optimering kan inte utföras då optimeringsinställningar, foder i foderstatsalternativ: 2 saknas!"_s});
    EXPECT_TRUE(h.calls->log.isEmpty());

    // an inactive interval is not calculated even when selected
    EXPECT_FALSE(o->CalcYoungStockRation(u"IDUDFST=1 AND IDUDFSTK=3"_s, 1, 1));
    EXPECT_TRUE(h.calls->log.isEmpty());
}

TEST_F(YoungStock, NorForsErrorOfTheRecommendationsIsShown)
{
    h.onRecommend = []() -> QString { throw platform::Exception(u"NorFor.Exception: Okänd djurtyp"_s); };
    auto o = h.object();
    EXPECT_FALSE(o->CalcYoungStockRation(u"IDUDFST=1 AND IDUDFSTK=2"_s, 1, 1));
    EXPECT_EQ(h.messages.texts(), QStringList{u"Fel vid beräkning i NorFor (IDUDFST=1 AND IDUDFSTK=2) Okänd djurtyp"_s});
    h.messages.clear();
    EXPECT_FALSE(o->CalcYoungStockRation(u"IDUDFST=1 AND IDUDFSTK=2"_s, 0, 1));
    EXPECT_EQ(h.messages.texts(), QStringList{u"Fel vid konsekvensberäkning! Okänd djurtyp"_s});
    EXPECT_TRUE(value(u"SELECT KDOPTTYP2 FROM rv_besudf"_s).isNull());
}

TEST_F(YoungStock, AllActiveIntervals)
{
    h.onOptimize = [this] {
        const QString animal = rowsOf(h.calls->animalXml, u"Animal"_s, {u"AnimalID"_s}).value(0);
        // every offered feed comes back for every animal, amount 0 included
        return replyOf(u"OptimizationResult"_s, {{u"OptimizationStatus"_s, {{animal, animal == u"2"_s ? 11 : 1}}},
                                                {u"OptimizedRation"_s, {{animal, 11, 2.0}, {animal, 12, 0.0}}}});
    };
    auto o = h.object();
    EXPECT_TRUE(o->CalcAllGrowthIntervals(1, 2));
    EXPECT_EQ(h.calls->log.count(u"OptimizeRation"_s), 2);
    EXPECT_TRUE(h.calls->autoBalance);
    EXPECT_EQ(h.host.progress,
              (QStringList{u"caption Beräknar ungdjursfoderstat"_s, u"info Vänta..."_s,
                           u"gauge Optimerar foderstat för alla tillväxtintervall..."_s, u"max 2"_s, u"show"_s,
                           u"info Tillväxtgrupp: Beräkna på vikt 100-200 kg"_s, u"step"_s,
                           u"info Tillväxtgrupp: Beräkna på vikt 200-300 kg"_s, u"step"_s, u"close"_s}));
    EXPECT_EQ(h.lists, QStringList{u"Information: Tillväxtintervall: Beräkna på vikt 200-300 kg "_s + LpStatusText(11)});
    EXPECT_EQ(value(u"SELECT KDOPTTYP1 FROM rv_besudf"_s).toInt(), 3);
    EXPECT_EQ(value(u"SELECT KDOPTSTA2 FROM rv_besudf"_s).toInt(), 11);
    EXPECT_TRUE(value(u"SELECT KDOPTTYP3 FROM rv_besudf"_s).isNull());
    EXPECT_DOUBLE_EQ(feed(u"001-0001-001"_s, u"VIGIVA2"_s).toDouble(), 4);
    EXPECT_DOUBLE_EQ(feed(u"001-0001-001"_s, u"VIGIVA3"_s).toDouble(), 7);
}

// ---- Feeding checks --------------------------------------------------------------------------------

namespace {

class FeedingCheck : public ::testing::Test {
protected:
    Herd h;

    void SetUp() override
    {
        h.addFeed(11, u"001-0001-001"_s, 350, 150.0, 120.0);
        h.addFeed(12, u"001-0002-001"_s, 880, 300.0, 250.0);
        h.ofcParams.AppendRecord({u"DMI"_s, 1});
        h.ofcParams.AppendRecord({u"NEL_bal"_s, 0});
        h.exec(u"INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN, KDUFSYSKRF) VALUES (202701, 2, 'Två', 0)"_s);
        h.exec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (202701, 2, 1, '001-0001-001'), "
               "(202701, 2, 2, '001-0002-001')"_s);
        h.exec(u"INSERT INTO rv_besefk (IDEFK, KDEFKTYP, IDFSTGRP, KDRAS, IDDJGRP, KDDJTYP, VIPRODMJK, PCFETT, PCPROT, PRORELEVKG) "
               "VALUES (1, 0, 2, 1, 0, 1, 300, 4.2, 3.4, 400)"_s);
        h.exec(u"INSERT INTO rv_besefkk (IDEFK, IDEFKTYP, ANDJUR, VILEVVIKT, ANDAGEKLV) VALUES (1, 1, 10, 650, 150), "
               "(1, 2, 0, 700, 0), (1, 3, 5, 560, 150), (1, 4, 0, 600, 0), (1, 5, 0, 500, 0)"_s);
        h.exec(u"INSERT INTO rv_besefkf (IDEFK, IDRADNR, IDFODNR, VIKONS1, VIKONS3) VALUES (1, 1, '001-0001-001', 300, 100), "
               "(1, 2, '001-0002-001', 80, 0)"_s);
        h.exec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID) VALUES (9, 51, 0, 'DMI'), (9, 51, 1, 'NEL_bal')"_s);
        h.onCheck = [this] {
            const QStringList animals = rowsOf(h.calls->animalXml, u"Animal"_s, {u"AnimalID"_s});
            const double dmi = animals.size() > 1 ? 20.0 : animals.value(0) == u"1"_s ? 21.04 : 17.0;
            return replyOf(u"OFCResult"_s, {{u"OFCParameterValue"_s,
                                            {{u"DMI"_s, dmi, 18.0, 24.0, u"0"_s}, {u"NEL_bal"_s, 1e180, QVariant(), QVariant(), u"0"_s},
                                             {u"UNSELECTED"_s, 1.0, QVariant(), QVariant(), u"0"_s}}}});
        };
    }
    QVariant result(const QString &param, const QString &column)
    {
        return h.scalar(u"SELECT "_s + column + u" FROM rv_besefkfk WHERE IDEFK = 1 AND PARAMID = ?"_s, {param});
    }
};

} // namespace

TEST_F(FeedingCheck, WholeGroupAndEachCategory)
{
    auto o = h.object();
    QStringList rations;
    h.onCheck = [this, base = h.onCheck, &rations] {
        rations << rowsOf(h.calls->rationXml, u"RationIngredient"_s, {u"FeedStuffID"_s, u"AnimalID"_s, u"Amount"_s}).join(u' ');
        return base();
    };
    EXPECT_TRUE(o->RunFeedingCheck(1, 0));
    // categories 2, 4 and 5 have no animals: the group, category 1 and category 3
    EXPECT_EQ(h.calls->log.count(u"CalculateFeedingCheck"_s), 3);
    EXPECT_EQ(rations, (QStringList{u"11|1|10.5 12|1|7.04 11|3|7"_s, u"11|1|10.5 12|1|7.04"_s, u"11|3|7"_s}));
    EXPECT_EQ(h.calls->params, (QStringList{u"DMI"_s, u"NEL_bal"_s}));
    EXPECT_DOUBLE_EQ(result(u"DMI"_s, u"FKVARDE"_s).toDouble(), 20);
    EXPECT_DOUBLE_EQ(result(u"DMI"_s, u"MINVARDE"_s).toDouble(), 18);
    EXPECT_DOUBLE_EQ(result(u"DMI"_s, u"FKVARDE1"_s).toDouble(), 21);
    EXPECT_DOUBLE_EQ(result(u"DMI"_s, u"FKVARDE3"_s).toDouble(), 17);
    EXPECT_TRUE(result(u"DMI"_s, u"FKVARDE2"_s).isNull());
    EXPECT_TRUE(result(u"NEL_bal"_s, u"FKVARDE"_s).isNull());
    EXPECT_EQ(result(u"NEL_bal"_s, u"IDRADNR"_s).toInt(), 2);
    EXPECT_EQ(h.scalar(u"SELECT count(*) FROM rv_besefkfk"_s).toInt(), 2);
    EXPECT_EQ(h.host.progress.value(0), u"caption Beräknar endagars utfodringskontroll"_s);
    EXPECT_EQ(h.host.progress.count(u"step"_s), 6);
    EXPECT_TRUE(h.lists.isEmpty());
    // the milk of the lactating categories per animal: 300 kg over 15 cows
    EXPECT_TRUE(rowsOf(h.calls->animalXml, u"AnimalParameterValue"_s, {u"AnimalParameterID"_s, u"DecimalValue"_s})
                    .contains(u"milk|20"_s));
}

TEST_F(FeedingCheck, NothingStampedWhenSomethingWasMissingOrFailed)
{
    // category 3 has animals but no consumption: the group is evaluated without it,
    // the category reports the missing amounts, and the run answers false
    h.exec(u"UPDATE rv_besefkf SET VIKONS3 = 0"_s);
    auto o = h.object();
    EXPECT_FALSE(o->RunFeedingCheck(1, 0));
    EXPECT_EQ(h.calls->log.count(u"CalculateFeedingCheck"_s), 2);
    EXPECT_EQ(h.lists, QStringList{u"Felmeddelanden från beräkningen!: Beräkning kan inte utföras då fodermängder saknas!"_s});

    // a NorFor error: shown, the category's values cleared, the run answers false
    h.exec(u"UPDATE rv_besefkf SET VIKONS3 = 100 WHERE IDRADNR = 1"_s);
    h.lists.clear();
    h.onCheck = [this, base = h.onCheck]() -> QString {
        if (rowsOf(h.calls->animalXml, u"Animal"_s, {u"AnimalID"_s}) == QStringList{u"3"_s})
            throw platform::Exception(u"NorFor.Exception: Ogiltigt foder"_s);
        return base();
    };
    h.exec(u"UPDATE rv_besefkfk SET FKVARDE3 = 5"_s);
    EXPECT_FALSE(o->RunFeedingCheck(1, 0));
    EXPECT_EQ(h.messages.texts(), QStringList{u"Fel vid beräkning! Ogiltigt foder"_s});
    EXPECT_TRUE(result(u"DMI"_s, u"FKVARDE3"_s).isNull());
    EXPECT_DOUBLE_EQ(result(u"DMI"_s, u"FKVARDE1"_s).toDouble(), 21);

    // an empty selection of result measures
    h.messages.clear();
    h.exec(u"DELETE FROM rv_rappdefnf"_s);
    h.calls->log.clear();
    EXPECT_FALSE(o->RunFeedingCheck(1, 0));
    EXPECT_TRUE(h.calls->log.isEmpty());
    EXPECT_TRUE(h.lists.last().endsWith(u"Beräkning kan inte utföras då resultatmått saknas!"_s));

    // no animals at all: untouched, no message, nothing evaluated
    h.lists.clear();
    h.exec(u"UPDATE rv_besefkk SET ANDJUR = 0"_s);
    EXPECT_FALSE(o->RunFeedingCheck(1, 0));
    EXPECT_TRUE(h.lists.isEmpty());
}

TEST_F(FeedingCheck, MilkingCowsWithoutTheirMilkProducedAreNotEvaluated)
{
    // a delivery typed without its delivery index: the milk produced cannot be worked out;
    // the dry cows are still evaluated
    h.exec(u"UPDATE rv_besefk SET VIPRODMJK = NULL, VIMEJLEV = 1500, ANDAGLEV = 1, LEVINDEX = NULL"_s);
    h.exec(u"UPDATE rv_besefkk SET ANDJUR = 4 WHERE IDEFKTYP = 2"_s);
    h.exec(u"UPDATE rv_besefkf SET VIKONS2 = 40 WHERE IDRADNR = 1"_s);
    auto o = h.object();
    EXPECT_FALSE(o->RunFeedingCheck(1, 0));
    EXPECT_EQ(h.calls->log.count(u"CalculateFeedingCheck"_s), 1);
    EXPECT_EQ(rowsOf(h.calls->animalXml, u"Animal"_s, {u"AnimalID"_s}), QStringList{u"2"_s});
    EXPECT_EQ(h.lists,
              QStringList{u"Felmeddelanden från beräkningen!: Beräkning kan inte utföras då producerad mjölk saknas!"_s});
    EXPECT_DOUBLE_EQ(result(u"DMI"_s, u"FKVARDE2"_s).toDouble(), 17);
    EXPECT_TRUE(result(u"DMI"_s, u"FKVARDE"_s).isNull());
    EXPECT_TRUE(result(u"DMI"_s, u"FKVARDE1"_s).isNull());
}

// ---- The documents on file -------------------------------------------------------------------------------

TEST_F(FeedingCheck, PrintXmlWritesTheDocuments)
{
    Globals->PrintXml = true;
    const QDir dir(platform::paths::xmlDumpDir());
    auto o = h.object();
    EXPECT_TRUE(o->CalcFeedingCheck(1, 1, 0));
    const QStringList files = dir.entryList({u"ofc*.xml"_s}, QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{u"ofcan_1.xml"_s, u"ofcra_1.xml"_s, u"ofcres_1.xml"_s}));
    Globals->PrintXml = false;
}

// ---- The calculation choice dialog ---------------------------------------------------------------------------

TEST(CalculationChoice, TypeRationColumnsAndKinds)
{
    Herd h;
    h.exec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, IDFSTTYP, ANDAGEKLVF, ANDAGEKLVT) VALUES "
           "(4, 1, 1, 1, 1, 100), (4, 2, 0, 2, NULL, NULL), (4, 3, 1, 5, NULL, 60)"_s);
    TFstBerValDlg dlg;
    dlg.SetMode(1);
    dlg.RationKey = 4;
    dlg.SetSelection(2);   // a column that is no longer active
    dlg.FormActivate();
    EXPECT_EQ(dlg.cboFstGrp->count(), 2);
    EXPECT_EQ(dlg.cboFstGrp->itemText(0), u"Äldre kor 1-100"_s);
    EXPECT_EQ(dlg.cboFstGrp->itemText(1), u"Sinkor, högdräktiga 60"_s);
    EXPECT_TRUE(dlg.rbnFstGrp->isChecked());
    EXPECT_EQ(dlg.GetSelection(), 1);
    dlg.cboFstGrp->setCurrentIndex(1);
    dlg.rbnAlla->setChecked(true);
    dlg.rbnDjurValClick(dlg.rbnAlla);
    EXPECT_FALSE(dlg.cboFstGrp->isEnabled());
    EXPECT_EQ(dlg.GetSelection(), 99);
    dlg.rbnFstGrp->setChecked(true);
    dlg.rbnDjurValClick(dlg.rbnFstGrp);
    EXPECT_TRUE(dlg.cboFstGrp->isEnabled());
    EXPECT_EQ(dlg.GetSelection(), 3);
    dlg.rbnAktuellt->setChecked(true);
    EXPECT_EQ(dlg.GetSelection(), -1);
    EXPECT_EQ(dlg.Kind(), 1);
    dlg.rbnOptValClick(dlg.rbAuto);
    EXPECT_EQ(dlg.Kind(), 2);
    dlg.rbnOptValClick(dlg.rbOpt);
    EXPECT_EQ(dlg.Kind(), 1);

    // the check box reaches the settings object only with OK
    ASSERT_TRUE(Globals->ShowErrors);
    dlg.chbShowErrors->setChecked(false);
    dlg.FormCloseQuery(QDialog::Rejected);
    EXPECT_TRUE(Globals->ShowErrors);
    dlg.FormCloseQuery(QDialog::Accepted);
    EXPECT_FALSE(Globals->ShowErrors);
}

TEST(CalculationChoice, YoungStockMode)
{
    Herd h;
    TFstBerValDlg dlg;
    dlg.SetMode(2);
    dlg.SetSelection(99);
    EXPECT_TRUE(dlg.rbnFstGrp->isHidden());
    EXPECT_EQ(dlg.rbnAlla->text(), u"&Alla foderstater för samtliga tillväxtintervall"_s);
    EXPECT_EQ(dlg.GetSelection(), 99);
    dlg.rbnAktuellt->setChecked(true);
    EXPECT_EQ(dlg.GetSelection(), -1);
    EXPECT_EQ(dlg.windowTitle(), u"Beräkna foderstat"_s);
}
