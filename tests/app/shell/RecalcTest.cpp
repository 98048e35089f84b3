// F11 and F12: the recalculation of the active child in one herd transaction,
// committed, rolled back, nested as a savepoint, and the F12 selection texts.
#include "ShellFakes.h"
#include "platform/ui/ScriptedMessages.h"

#include "app/shell/ShellSupport.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

#include <QAction>

using namespace shell;
using namespace shelltest;

namespace {

// Each test runs against its own herd database and a shown frame whose one open child is a fake
// ration window. A test puts the calculation's work or failure into child->onCalc, runs the
// command, then checks child->log for the calls the frame made and the rv_besudf rows for what was
// kept.
class Recalc : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearWindowRegistry();
        frame = std::make_unique<TMainForm>();
        frame->show();
        rations = herd.open(u"rv_bestyp"_s);
        // The factory captures this and is run by OpenChildWindow below, so the registration must
        // not outlive the fixture; TearDown clears it.
        RegisterChildWindow(wnd::Qlmst, [this](TMainForm &f) {
            auto *c = new FakeChild(f, wnd::Qlmst, 1, kTypeRationCaps, 12, rations.source.get(), u"Quelmirastat"_s);
            c->values = {{u"IDQLMST"_s, 20}, {u"IDQLMSTK"_s, 2}, {u"IDFSTGRP"_s, 1}};
            return c;
        });
        child = static_cast<FakeChild *>(frame->OpenChildWindow(wnd::Qlmst));
        ProcessPendingMessages();
        frame->SetChildEnabled(kTypeRationEnables);
        // The fake logs its activations too, so the log is emptied last; the tests compare it in
        // full.
        child->log.clear();
    }
    void TearDown() override
    {
        // The child holds a bare pointer to rations.source, so the frame goes while the table and
        // the database still exist.
        frame.reset();
        ClearWindowRegistry();
    }
    // The fixture's table starts with the rows 20 and 30: one kept insert gives 3, a rolled back
    // one leaves 2.
    int rowCount() { return herd.scalar(u"SELECT COUNT(*) FROM rv_besudf"_s).toInt(); }
    // The id is the primary key, so it must differ from 20, 30 and the ids already inserted in the
    // test.
    void insertRow(int id) { herd.herd()->exec(u"INSERT INTO rv_besudf VALUES (?, 'ny')"_s, {id}); }

    HerdDbFixture herd;
    HerdDbFixture::Table rations;
    platform::ui::ScriptedMessages messages;
    std::unique_ptr<TMainForm> frame;
    FakeChild *child = nullptr;
};

} // namespace

TEST_F(Recalc, F11CommitsWhatTheWindowWrote)
{
    ASSERT_TRUE(frame->Action(TCmd::EditCalc)->isEnabled());
    child->onCalc = [&] {
        EXPECT_TRUE(herd.herd()->inTransaction());
        insertRow(40);
    };
    frame->RunCommand(TCmd::EditCalc);
    EXPECT_EQ(child->log, (QStringList{u"PostGrids"_s, u"RecalculateRation 1 []"_s}));
    EXPECT_FALSE(herd.herd()->inTransaction());
    EXPECT_EQ(rowCount(), 3);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(Recalc, F11RollsBackAndShowsAnErrorThatReachedTheFrame)
{
    // The row goes in before the throw, so a count of 2 afterwards shows that a real write was
    // undone.
    child->onCalc = [&] {
        insertRow(41);
        throw platform::EDatabaseError(u"UNIQUE constraint failed: rv_besqlm.IDRADNR"_s);
    };
    frame->RunCommand(TCmd::EditCalc);
    EXPECT_FALSE(herd.herd()->inTransaction());
    EXPECT_EQ(rowCount(), 2);
    // in Swedish, as every database error the user reads
    EXPECT_EQ(messages.texts(), QStringList{u"Det finns redan en rad med samma nyckel."_s});

    // A silent abort is rolled back and shows nothing.
    messages.clear();
    child->onCalc = [&] {
        insertRow(42);
        platform::Abort();
    };
    frame->RunCommand(TCmd::EditCalc);
    EXPECT_EQ(rowCount(), 2);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(Recalc, InsideAnOpenTransactionOnlyTheSavepointIsUndone)
{
    TSqlTransaction outer;
    StartSqlTransaction(herd.herd(), outer);
    // Written by the outer transaction before the recalculation, so the inner rollback must leave
    // it.
    insertRow(50);
    child->onCalc = [&] {
        insertRow(51);
        throw platform::Exception(u"Fel i beräkningen"_s);
    };
    frame->RunCommand(TCmd::EditCalc);
    EXPECT_TRUE(herd.herd()->inTransaction());
    // Row 50 stays and row 51 went with the savepoint, hence 1.
    EXPECT_EQ(herd.scalar(u"SELECT COUNT(*) FROM rv_besudf WHERE IDUDFST IN (50, 51)"_s).toInt(), 1);
    child->onCalc = [&] { insertRow(52); };
    frame->RunCommand(TCmd::EditCalc);
    EXPECT_TRUE(herd.herd()->inTransaction());
    CommitSqlTransaction(outer);
    // Rows 50 and 52 are committed together by the outer transaction; 51 stays undone, hence 2.
    EXPECT_EQ(herd.scalar(u"SELECT COUNT(*) FROM rv_besudf WHERE IDUDFST IN (50, 51, 52)"_s).toInt(), 2);
}

TEST_F(Recalc, ClosedGateOrAFailedPostDoesNothing)
{
    frame->SetCalcAllowed(false);
    EXPECT_FALSE(frame->Action(TCmd::EditCalc)->isEnabled());
    // Called directly, past the disabled action, so that the handler's own check of the gate is
    // tested.
    frame->EditCalcItemClick();
    EXPECT_TRUE(child->log.isEmpty());
    frame->SetCalcAllowed(true);

    // A pending edit whose BeforePost aborts makes posting fail. The fake's PostGrids only logs,
    // so the log ends there and RecalculateRation is not reached.
    rations.table->Edit();
    rations.table->FieldByName(u"BENAMN"_s).SetAsString(u"Ändrad"_s);
    rations.table->BeforePost = [](TDataSet &) { platform::Abort(); };
    frame->EditCalcItemClick();
    EXPECT_EQ(child->log, QStringList{u"PostGrids"_s});
    rations.table->BeforePost = nullptr;
    rations.table->Cancel();
}

TEST_F(Recalc, F12BuildsTheSelectionFromTheChoice)
{
    EXPECT_FALSE(frame->Action(TCmd::EditCalcMany)->isEnabled());   // no choice dialog yet
    QVariantMap seen;
    // The dialog captures both by reference, so assigning them later changes its next answer.
    int choice = 99, kind = 2;
    RegisterDialog(wnd::FstBerVal, [&](TMainForm &, QVariantMap &io) {
        seen = io;
        io[u"Choice"_s] = choice;
        io[u"Kind"_s] = kind;
        return int(srOk);
    });
    frame->UpdateMenuItems();
    ASSERT_TRUE(frame->Action(TCmd::EditCalcMany)->isEnabled());
    frame->RunCommand(TCmd::EditCalcMany);
    EXPECT_EQ(seen.value(u"Mode"_s).toInt(), 1);
    EXPECT_EQ(seen.value(u"Id"_s).toInt(), 20);
    EXPECT_EQ(seen.value(u"Column"_s).toInt(), 2);
    EXPECT_EQ(seen.value(u"Alternative"_s).toInt(), 1);
    choice = 3;
    kind = 1;
    frame->RunCommand(TCmd::EditCalcMany);
    choice = 0;
    frame->RunCommand(TCmd::EditCalcMany);
    // Choice 99 gives ALL, choice 3 gives column 3 of the current IDQLMST 20, and choice 0 gives
    // an empty selection as F11 does; kind is passed on as the first argument. The filter drops
    // the other logged calls.
    EXPECT_EQ(child->log.filter(u"Recalculate"_s),
              (QStringList{u"RecalculateRation 2 [ALL]"_s, u"RecalculateRation 1 [IDQLMST=20 AND IDQLMSTK=3]"_s,
                           u"RecalculateRation 1 []"_s}));
    EXPECT_FALSE(herd.herd()->inTransaction());
}
