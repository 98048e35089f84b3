// The young-stock window's rules against our NorFor component: the ration
// change, F11 and F12, the stamps, an amount edit, the removal scopes, the
// clipboard and the feed mixture's refusal of a new batch.
#include "UdfComponentHerd.h"

#include "Qlmst/CreateFeedMixture.h"
#include "app/shell/CommandTable.h"
#include "norfor/NorForDataModule.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace udftest;
using qlmst::TGridKind;
using qlmst::TRemoval;

TEST(UdfFormCore, ARationByWeightShowsItsActiveIntervals)
{
    ComponentRations r;
    udf::TUdFstFormCore &core = r.open();
    const QStringList titles = core.IntervalTitles();
    EXPECT_EQ(titles.mid(0, 5), (QStringList{u"50 - 94 kg"_s, u"95 - 139 kg"_s, u"140 - 184 kg"_s,
                                             u"185 - 229 kg"_s, u"230 - 274 kg"_s}));
    EXPECT_TRUE(titles.value(5).isEmpty());
    EXPECT_EQ(core.EnableBits(), shell::en::Calc | shell::en::CalcMany | shell::en::CreateFeedMix);
    EXPECT_EQ(core.BesUdfF.RecordCount(), 4);
    EXPECT_EQ(core.AdultWeight().toInt(), 650);
    core.EnterInterval(3);
    EXPECT_EQ(core.IdUdFstK(), 3);
    const udf::TIntervalView v = core.View();
    EXPECT_EQ(v.Days.toInt(), 56);   // 45 kg at 800 g a day
    EXPECT_EQ(v.EndAge.toInt(), 172 + 56);
    EXPECT_GT(v.GestDay, -1);
    // a ration whose alternative lost a feed follows the list
    r.h.exec(u"DELETE FROM rv_besffod WHERE IDRADNR = 4"_s);
    core.Refresh();
    EXPECT_EQ(core.BesUdfF.RecordCount(), 3);
    EXPECT_EQ(core.IdUdFstK(), 3);   // the interval stays current
}

TEST(UdfFormCore, F11AndF12OverAllIntervals)
{
    ComponentRations r;
    udf::TUdFstFormCore &core = r.open();
    core.EnterInterval(2);
    core.RecalculateRation(1, QString());   // F11: optimise the current interval
    EXPECT_EQ(r.head(u"KDOPTTYP2"_s).toInt(), 2);
    EXPECT_FALSE(r.head(u"KDOPTSTA2"_s).isNull());
    EXPECT_TRUE(r.head(u"KDOPTTYP1"_s).isNull());
    EXPECT_GT(r.count(u"rv_besudffk"_s, u"IDUDFST = 1 AND FKVARDE2 IS NOT NULL"_s), 0);

    core.RecalculateRation(1, u"ALL"_s);   // F12, every interval of the ration
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(r.head(u"KDOPTTYP"_s + QString::number(n)).toInt(), 2) << n;
    EXPECT_TRUE(r.head(u"KDOPTTYP6"_s).isNull());
    EXPECT_EQ(core.IdUdFstK(), 2);
}

TEST(UdfFormCore, ConsequenceStampsOnlyWhatRan)
{
    ComponentRations r;
    udf::TUdFstFormCore &core = r.open();
    core.EnterInterval(1);
    core.RecalculateRation(0, QString());
    EXPECT_EQ(r.head(u"KDOPTTYP1"_s).toInt(), 1);
    EXPECT_FALSE(r.head(u"DAOPT1"_s).isNull());
    EXPECT_TRUE(r.head(u"KDOPTSTA1"_s).isNull());

    // the calculation refuses (no feeds at all): the stamps go
    r.h.exec(u"UPDATE rv_besudff SET VIGIVA1 = NULL"_s);
    r.h.messages.clear();
    core.RecalculateRation(0, QString());
    EXPECT_TRUE(r.head(u"KDOPTTYP1"_s).isNull());
    EXPECT_TRUE(r.head(u"DAOPT1"_s).isNull());
}

TEST(UdfFormCore, NoAlternativeClearsOnlyTheIntervalsResults)
{
    ComponentRations r;
    r.h.exec(u"INSERT INTO rv_besudffk (IDUDFST, IDRADNR, PARAMID, FKVARDE1, FKVARDE2, KDLAASFK1, MINVARDE1, MAXVARDE1, "
             u"MINVARDE2) VALUES (1, 1, 'ADG_bal', 5, 6, 1, 2, 9, 3), (1, 2, 'DMI', 7, 8, 0, 1, 10, 4)"_s);
    r.h.exec(u"UPDATE rv_besudf SET IDFSTGRP = NULL, KDOPTTYP1 = 1, DAOPT1 = '2027-01-01T00:00:00', KDOPTTYP2 = 1"_s);
    udf::TUdFstFormCore &core = r.open();
    core.EnterInterval(1);
    r.h.messages.clear();
    core.RecalculateRation(0, QString());
    EXPECT_EQ(r.h.messages.count(), 0);
    EXPECT_TRUE(r.head(u"KDOPTTYP1"_s).isNull());
    EXPECT_EQ(r.head(u"KDOPTTYP2"_s).toInt(), 1);
    EXPECT_EQ(r.count(u"rv_besudffk"_s, u"IDUDFST = 1"_s), 2);                   // rows stay
    EXPECT_EQ(r.count(u"rv_besudffk"_s, u"FKVARDE1 IS NULL"_s), 2);              // values go
    EXPECT_EQ(r.value(u"SELECT MINVARDE1 FROM rv_besudffk WHERE IDRADNR = 1"_s).toInt(), 2);   // locked limit stays
    EXPECT_TRUE(r.value(u"SELECT MINVARDE1 FROM rv_besudffk WHERE IDRADNR = 2"_s).isNull());
    EXPECT_EQ(r.value(u"SELECT FKVARDE2 FROM rv_besudffk WHERE IDRADNR = 2"_s).toInt(), 8);    // other intervals stay
    // the window's calculation line says why, while the interval is shown
    EXPECT_TRUE(core.CalcNote.Applies(1, 1));
    EXPECT_FALSE(core.CalcNote.Applies(1, 2));
    EXPECT_EQ(core.CalcNote.Text(), u"Saknas: foderstatsalternativ"_s);
}

TEST(UdfFormCore, AnAmountEditCalculatesItsInterval)
{
    ComponentRations r;
    udf::TUdFstFormCore &core = r.open();
    core.EnterInterval(3);
    ASSERT_TRUE(core.BesUdfF.Locate(u"IDRADNR"_s, 2));
    core.BesUdfF.Edit();
    core.BesUdfF.FieldByName(u"VIGIVA3"_s).SetValue(2.5);
    core.AmountEdited();
    EXPECT_DOUBLE_EQ(r.value(u"SELECT VIGIVA3 FROM rv_besudff WHERE IDRADNR = 2"_s).toDouble(), 2.5);
    EXPECT_EQ(r.head(u"KDOPTTYP3"_s).toInt(), 1);
    EXPECT_GT(r.count(u"rv_besudffk"_s, u"IDUDFST = 1 AND FKVARDE3 IS NOT NULL"_s), 0);
    EXPECT_FALSE(udf::TUdFstFormCore::AmountCalcRunning);
}

TEST(UdfFormCore, RemovalScopesAndTheirQuestions)
{
    ComponentRations r;
    r.h.exec(u"UPDATE rv_besudff SET KDLAASGI1 = 1, KDLAASGI2 = 1, VIMINGIV2 = 0.1, VIMINGIV3 = 0.1"_s);
    udf::TUdFstFormCore &core = r.open();
    EXPECT_EQ(udf::IntervalRemovalCaptions(TGridKind::Feed, TRemoval::Lower),
              (QStringList{u"Ta bort mingivor för aktuellt tillväxtintervall"_s,
                           u"Ta bort mingivor för alla tillväxtintervall"_s}));
    EXPECT_EQ(udf::IntervalRemovalQuestion(TGridKind::Control, TRemoval::Upper),
              u"Ta bort maxvärde för alla tillväxtintervall?"_s);
    core.EnterInterval(2);
    EXPECT_TRUE(core.RemoveSettings(TGridKind::Feed, TRemoval::Lock, false, core.Level()));
    EXPECT_EQ(r.count(u"rv_besudff"_s, u"KDLAASGI2 = 1"_s), 0);
    EXPECT_EQ(r.count(u"rv_besudff"_s, u"KDLAASGI1 = 1"_s), 4);
    EXPECT_EQ(r.h.messages.count(), 0);   // the current interval is not asked
    r.h.messages.answer(platform::ui::mrCancel);
    EXPECT_FALSE(core.RemoveSettings(TGridKind::Feed, TRemoval::Lower, true, core.Level()));
    EXPECT_EQ(r.count(u"rv_besudff"_s, u"VIMINGIV3 IS NOT NULL"_s), 4);
    r.h.messages.answer(platform::ui::mrOk);
    EXPECT_TRUE(core.RemoveSettings(TGridKind::Feed, TRemoval::Lower, true, core.Level()));
    EXPECT_EQ(r.h.messages.last().text, u"Ta bort mingivor för alla tillväxtintervall?"_s);
    EXPECT_EQ(r.count(u"rv_besudff"_s, u"VIMINGIV2 IS NOT NULL OR VIMINGIV3 IS NOT NULL"_s), 0);
}

TEST(UdfFormCore, ANewBatchIsRefused)
{
    ComponentRations r;
    udf::TUdFstFormCore &core = r.open();
    bool offered = false;
    qlmst::SetNewMixtureAsker([&](QWidget *, qlmst::TNewMixtureChoice &c) {
        offered = c.AllowNewBatch;
        c.NewBatch = true;
        return true;
    });
    TNorForConnectionSettings settings;
    settings.DBHost = r.component.settings.dbHost;
    settings.DBName = r.component.settings.dbName;
    settings.ServerStorePath = r.component.settings.serverStorePath;
    settings.ReferenceDataDir = r.component.settings.referenceDataDir;
    TNorForData norFor(settings);
    const int mixtures = norFor.cdsFeedMixtures.Active() ? norFor.cdsFeedMixtures.RecordCount() : 0;
    EXPECT_FALSE(core.CreateFeedMixture(norFor));
    EXPECT_EQ(norFor.cdsFeedMixtures.Active() ? norFor.cdsFeedMixtures.RecordCount() : 0, mixtures);
    qlmst::SetNewMixtureAsker({});
    EXPECT_TRUE(offered);
    EXPECT_EQ(r.h.messages.last().text, u"Kopiering orimligt val !"_s);
}
