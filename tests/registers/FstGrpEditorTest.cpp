#include "FstGrpEditorFixture.h"

#include "CommonSql/ExtData.h"
#include "platform/core/Exceptions.h"

using namespace fsgtest;

TEST(FstGrpEditor, AHerdWithoutAlternativesAsksForOneAndCancelWritesNothing)
{
    EditorHerd h;
    TFstGrpEditor &e = h.open();
    EXPECT_FALSE(e.Activate());
    EXPECT_TRUE(e.AutoClose);
    EXPECT_TRUE(e.CloseQuery(true));   // no feeding-system message on the automatic close
    EXPECT_TRUE(e.Close(false));
    EXPECT_EQ(h.messages.count(), 0);
    EXPECT_EQ(h.count("SELECT COUNT(*) FROM rv_besfgrp"), 0);
    EXPECT_FALSE(h.herdDb().inTransaction());
}

TEST(FstGrpEditor, AddCopyRenameAndNoFifteenth)
{
    EditorHerd h;
    h.addAlternative(1, {1, 2, 3, 4, 5}, kPlan, 0, 2);
    h.addAlternative(1, {1}, kCurrent);   // another period is left alone
    TFstGrpEditor &e = h.open();
    ASSERT_TRUE(e.Activate());
    EXPECT_EQ(e.TransactionName(), h.herdDb().databaseName());

    // a new empty alternative: named as proposed, systems from the herd facts (21 -> 2, concentrate as it is)
    h.newAnswers = {{"Alt 2", 0}};
    ASSERT_TRUE(e.AddAlternative());
    EXPECT_EQ(e.CurrentAlternative(), 2);
    EXPECT_EQ(e.RoughageSystem(), 2);
    EXPECT_EQ(e.ConcentrateSystem(), 1);
    EXPECT_FALSE(e.IsChanged(2));
    // a copy of alternative 1: the same feeds, numbers, feedings per day and systems
    h.newAnswers = {{"Kopia", 1}};
    ASSERT_TRUE(e.AddAlternative());
    EXPECT_EQ(h.list(3), h.list(1));
    EXPECT_EQ(h.count("SELECT COUNT(*) FROM rv_besffod WHERE IDPNR = ? AND IDFSTGRP = 3 AND ANUTFDAG = 1 AND "
                      "ANUTFDAGQN = 2 AND ANUTFDAGUD = 3",
                      {kPlan}),
              5);
    EXPECT_EQ(e.RoughageSystem(), 0);
    EXPECT_EQ(e.ConcentrateSystem(), 2);
    EXPECT_EQ(e.Tabs(), QStringList({"1 Alt 1", "2 Alt 2", "3 Kopia"}));

    // rename
    e.AskNewName = [](QString &name) {
        EXPECT_EQ(name, "Kopia");
        name = "Bete";
        return true;
    };
    e.RenameAlternative();
    EXPECT_EQ(e.Tabs().value(2), "3 Bete");
    EXPECT_EQ(h.names(), QStringList({"1 Alt 1", "2 Alt 2", "3 Bete"}));
    EXPECT_FALSE(e.IsChanged(3));

    // up to fourteen, then refused
    for (int n = 4; n <= 14; ++n)
        h.newAnswers << TNewAlternativeAnswer{QStringLiteral("Alt %1").arg(n), 0};
    for (int n = 4; n <= 14; ++n)
        ASSERT_TRUE(e.AddAlternative());
    h.newAnswers = {{"För många", 0}};
    EXPECT_FALSE(e.AddAlternative());
    EXPECT_EQ(h.messages.last().text, "Man kan inte ha fler än 14 foderstatsalternativ!");
    EXPECT_EQ(h.newAnswers.size(), 1);   // the dialog was not asked
    h.newAnswers.clear();

    // Cancel undoes all of it
    EXPECT_TRUE(e.Close(false));
    EXPECT_EQ(h.names(), QStringList({"1 Alt 1"}));
    EXPECT_EQ(h.count("SELECT COUNT(*) FROM rv_besffod"), 6);
}

TEST(FstGrpEditor, HerdFactsRoughageSystemOfANewAlternative)
{
    const std::pair<QVariant, int> cases[] = {{20, 1}, {21, 2}, {10, 0}, {QVariant(), 0}};
    for (const auto &[herdFacts, expected] : cases) {
        EditorHerd h;
        h.herdExec("UPDATE rv_besupp SET UTFSYSGRF = ?, UTFSYSKRF = NULL", {herdFacts});
        TFstGrpEditor &e = h.open();
        h.newAnswers = {{"Alt 1", 0}};
        ASSERT_TRUE(e.Activate());
        EXPECT_EQ(e.RoughageSystem(), expected) << herdFacts.toString().toStdString();
        EXPECT_EQ(e.ConcentrateSystem(), 0);
        EXPECT_TRUE(e.Close(true));
    }
}

TEST(FstGrpEditor, StartTabCycleAndAMissingFeedingSystemBlocksLeavingAndOk)
{
    EditorHerd h;
    h.addAlternative(1, {1});
    h.addAlternative(2, {2}, kPlan, 1, QVariant());
    h.addAlternative(3, {3});
    for (const auto &[start, tab] : {std::pair{0, 0}, {15, 0}, {3, 2}, {4, 0}}) {
        TFstGrpEditor &e = h.open(start);
        ASSERT_TRUE(e.Activate());
        EXPECT_EQ(e.TabIndex(), tab) << start;
        e.Close(false);
    }
    TFstGrpEditor &e = h.open(3);
    QStringList focus;
    e.FocusControl = [&](const QString &c) { focus << c; };
    ASSERT_TRUE(e.Activate());
    e.CycleTab(false);   // after the last: the first
    EXPECT_EQ(e.TabIndex(), 0);
    e.CycleTab(true);    // before the first: the last
    EXPECT_EQ(e.TabIndex(), 2);
    EXPECT_TRUE(e.ChangeTab(1));
    EXPECT_FALSE(e.ChangeTab(0));
    EXPECT_EQ(e.TabIndex(), 1);
    EXPECT_EQ(h.messages.last().text, "Utfodring - Kraftfoder måste anges!");
    EXPECT_EQ(focus, QStringList({"krf"}));
    EXPECT_FALSE(e.CloseQuery(true));
    EXPECT_TRUE(e.CloseQuery(false));
    h.herdExec("UPDATE rv_besfgrp SET KDUFSYSGRF = NULL WHERE IDFSTGRP = 2");
    RefreshDataSet(e.uteBesFGrp, true);
    EXPECT_FALSE(e.CheckFeedingSystems());
    EXPECT_EQ(h.messages.last().text, "Utfodring - Grovfoder måste anges!");
    EXPECT_TRUE(e.Close(false));
}

TEST(FstGrpEditor, IncludeExcludeAndMoveKeepTheListNumberedWithoutGaps)
{
    EditorHerd h;
    h.addAlternative(1, {1, 2, 3, 4});
    TFstGrpEditor &e = h.open();
    ASSERT_TRUE(e.Activate());

    // a herd feedstuff dropped on row 2 takes its place
    h.pick(5);
    e.DropOnFeedGrid(TFeedDragSource::HerdList, 2);
    EXPECT_EQ(h.list(1), QList<int>({1, 5, 2, 3, 4}));
    EXPECT_EQ(e.ChangedAlternatives[1], unsigned(fcFeedRows));
    // twice is refused
    e.IncludeFeed(-1);
    EXPECT_EQ(h.messages.last().text, "Fodermedel '1-5-1' finns redan!");
    EXPECT_EQ(h.list(1).size(), 5);
    // dropped below the rows: appended; a feed row dropped there does nothing
    h.pick(6);
    e.DropOnFeedGrid(TFeedDragSource::HerdList, -1);
    e.DragSource = 1;
    e.DropOnFeedGrid(TFeedDragSource::FeedGrid, -1);
    EXPECT_EQ(h.list(1), QList<int>({1, 5, 2, 3, 4, 6}));
    EXPECT_EQ(e.FeedIds.size(), 6);

    // taking out row 2 of six makes the former row 3 current; the last renumbers nothing
    e.DragSource = 2;
    e.ExcludeFeed();
    EXPECT_EQ(h.list(1), QList<int>({1, 2, 3, 4, 6}));
    EXPECT_EQ(e.uteBesFFod.FieldByName("IDFODNR").AsString(), feed(2));
    EXPECT_EQ(e.uteBesFFod.FieldByName("IDRADNR").AsInteger(), 2);
    e.DragSource = 5;
    e.ExcludeFeed();
    EXPECT_EQ(h.list(1), QList<int>({1, 2, 3, 4}));
    EXPECT_EQ(e.uteBesFFod.FieldByName("IDFODNR").AsString(), feed(4));
    EXPECT_FALSE(e.FeedIds.contains(feed(6)));

    // moves by drops within the grid
    h.pick(5);
    e.IncludeFeed(-1);
    struct Move { int from, to; QList<int> order; };
    const Move moves[] = {{1, 4, {2, 3, 4, 1, 5}}, {4, 1, {1, 2, 3, 4, 5}}, {5, 2, {1, 5, 2, 3, 4}},
                          {2, 5, {1, 2, 3, 4, 5}}, {2, 9, {1, 3, 4, 5, 2}}};
    for (const Move &m : moves) {
        e.DragSource = m.from;
        if (m.to <= 5)
            e.DropOnFeedGrid(TFeedDragSource::FeedGrid, m.to);
        else
            e.MoveFeedRow(m.from, m.to);
        EXPECT_EQ(h.list(1), m.order) << m.from << "->" << m.to;
    }
    h.messages.clear();
    e.MoveFeedRow(7, 1);
    EXPECT_EQ(h.messages.texts(), QStringList({"Hittade ej post"}));
    EXPECT_TRUE(e.Close(false));
    EXPECT_EQ(h.list(1), QList<int>({1, 2, 3, 4}));
}

TEST(FstGrpEditor, PeriodClosingKeepsTheClosedPeriodsFeeds)
{
    EditorHerd h;
    h.addAlternative(1, {1, 2});
    h.setList(1, {2}, kCurrent);
    TFstGrpEditor &e = h.open(1, true);
    ASSERT_TRUE(e.Activate());
    e.DragSource = 2;
    e.ExcludeFeed();
    EXPECT_EQ(h.messages.last().text, "Fodermedel '001-0002-001' kan inte tas bort\reftersom det ingår i föregående "
                                      "periodavslut!");
    e.DragSource = 1;
    e.ExcludeFeed();
    EXPECT_EQ(h.list(1), QList<int>({2}));
    e.Close(false);
}

TEST(FstGrpEditor, HerdListFilterLimitRuleTicksAndFieldMessages)
{
    EditorHerd h;
    h.herdFeeds.First();
    h.herdFeeds.Edit();
    h.herdFeeds.FieldByName("InUse").SetAsInteger(32768);
    h.herdFeeds.Post();
    h.addAlternative(1, {1, 2});
    h.addAlternative(2, {3});
    TFstGrpEditor &e = h.open();
    ASSERT_TRUE(e.Activate());
    EXPECT_EQ(e.HerdFeedCaption(), "Besättningens fodermedel");
    e.SetHerdFeedFilter(1);
    EXPECT_EQ(e.cdsHerdFeedStuffs.RecordCount(), 2);   // unused (0) and old history only (32768)
    EXPECT_EQ(e.HerdFeedCaption(), "Besättningens fodermedel (2 i urval)");
    e.SetHerdFeedFilter(0);
    EXPECT_EQ(e.cdsHerdFeedStuffs.RecordCount(), 6);

    // the description and the limit rule
    TDataSet &rows = e.uteBesFFod;
    rows.First();
    EXPECT_EQ(rows.FieldByName("FeedDesc").AsString(), "1-1-1 Korn");
    rows.Edit();
    rows.FieldByName("VIMAXGIVA").SetAsFloat(2);
    EXPECT_THROW(rows.FieldByName("VIMINGIVA").SetAsFloat(3), platform::EAbort);
    EXPECT_EQ(h.messages.last().text, "Mingiva måste vara mindre än maxgiva!");
    EXPECT_TRUE(rows.FieldByName("VIMINGIVA").IsNull());
    rows.FieldByName("VIMINGIVA").SetAsFloat(1.5);
    EXPECT_THROW(rows.FieldByName("VIMAXGIVA").SetAsFloat(1), platform::EAbort);
    EXPECT_EQ(h.messages.last().text, "Maxgiva måste vara större än mingiva!");
    e.FeedFieldChanged(rows.FieldByName("VIMINGIVA"));
    EXPECT_EQ(e.ChangedAlternatives[1], unsigned(fcLimits));

    // the field messages with the field's label
    try {
        rows.FieldByName("ANUTFDAGQN").SetAsString("10");
        ADD_FAILURE();
    } catch (const platform::Exception &x) {
        EXPECT_EQ(TranslateDbErrorText(x.message()),
                  "10 är inte ett giltigt värde för fältet 'Quelmirastat'. Tillåtna värden är mellan 1 och 9");
    }
    rows.FieldByName("ANUTFDAGUD").Clear();
    try {
        rows.Post();
        ADD_FAILURE();
    } catch (const platform::Exception &x) {
        EXPECT_EQ(TranslateDbErrorText(x.message()), "Fältet 'Ungdjursfoderst.' måste ha ett värde");
    }
    EXPECT_EQ(rows.State(), platform::ds::DataSetState::Edit);
    rows.Cancel();

    // a lock-removal tick stays with its row across tab changes and marks the alternative
    rows.Last();
    rows.Edit();
    rows.FieldByName("KDREMLAAS").SetAsBoolean(true);
    e.FeedFieldChanged(rows.FieldByName("KDREMLAAS"));
    rows.Cancel();
    EXPECT_TRUE(e.ChangedAlternatives[1] & fcLockRemoval);
    ASSERT_TRUE(e.ChangeTab(1));
    rows.First();
    EXPECT_FALSE(rows.FieldByName("KDREMLAAS").AsBoolean());
    ASSERT_TRUE(e.ChangeTab(0));
    rows.Last();
    EXPECT_TRUE(rows.FieldByName("KDREMLAAS").AsBoolean());
    rows.First();
    EXPECT_FALSE(rows.FieldByName("KDREMLAAS").AsBoolean());
    e.Close(false);
}
