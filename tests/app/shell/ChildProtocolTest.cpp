// The child-window protocol driven offscreen: registration, binding, tabs,
// closing the herd windows and the application switch.
#include "ShellFakes.h"

#include "app/shell/MainWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QTabBar>

using namespace shell;
using namespace shelltest;

namespace {

class ChildProtocol : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearWindowRegistry();
        frame = std::make_unique<TMainForm>();
        frame->resize(1000, 700);
        frame->show();
    }
    void TearDown() override
    {
        frame.reset();
        ClearWindowRegistry();
    }

    FakeChild *open(const QString &cls, int tag, std::uint16_t caps, std::uint8_t flags, FakeSource *source,
                    const QString &caption)
    {
        RegisterChildWindow(cls, [=](TMainForm &f) { return new FakeChild(f, cls, tag, caps, flags, source, caption); });
        auto *child = static_cast<FakeChild *>(frame->OpenChildWindow(cls));
        ProcessPendingMessages();
        return child;
    }

    std::unique_ptr<TMainForm> frame;
};

} // namespace

TEST_F(ChildProtocol, ActivationRegistersButtonsSourceAndTab)
{
    FakeSource herdTable(u"rv_bestyp"_s, {1, 2, 3});
    FakeChild *child = open(wnd::Qlmst, 1, 0x4680, 12, &herdTable, u"Quelmirastat"_s);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(frame->ActiveChild(), child);
    EXPECT_EQ(frame->ChildButtons, 0x4680 | cap::Memo);
    EXPECT_EQ(frame->ChildEnabled & en::AllButtons, en::AllButtons);
    EXPECT_EQ(frame->SourceFlags, 12);
    EXPECT_EQ(frame->BoundSource(), &herdTable);
    EXPECT_TRUE(frame->TabSet()->isVisible());
    EXPECT_EQ(frame->TabSet()->tabText(frame->TabSet()->currentIndex()), u"Quelmirastat"_s);
    EXPECT_TRUE(frame->Button(TBtn::CreateFeedMixBtn)->isVisible());
    EXPECT_FALSE(frame->Button(TBtn::HideBtn)->isVisible());

    // The enable word trims the commands; capability bits stay.
    frame->SetChildEnabled(frame->ChildEnabled & ~en::CreateFeedMix);
    EXPECT_FALSE(frame->Button(TBtn::CreateFeedMixBtn)->isEnabled());

    // Opening again keeps the one window.
    EXPECT_EQ(frame->OpenChildWindow(wnd::Qlmst), child);
    EXPECT_EQ(frame->Children().size(), 1);
}

TEST_F(ChildProtocol, ClosingTheOnlyChildUnbindsAndHidesTheTabs)
{
    FakeSource table(u"rv_besefk"_s, {1});
    FakeChild *child = open(wnd::Efk, 1, 0x0200, 12, &table, u"Endagars utfodringskontroll"_s);
    ASSERT_NE(child, nullptr);
    QPointer<FakeChild> watch = child;
    frame->RunCommand(TCmd::FileClose);
    ProcessPendingMessages();
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(frame->BoundSource(), nullptr);
    EXPECT_EQ(frame->SourceFlags, 0);
    EXPECT_FALSE(frame->TabSet()->isVisible());
    EXPECT_EQ(frame->ChildButtons, cap::NoChild | cap::Memo);
    EXPECT_FALSE(frame->Button(TBtn::CalcBtn)->isVisible());
}

TEST_F(ChildProtocol, SecondWindowOnTheSameTableTakesTheRememberedRecord)
{
    FakeSource first(u"RV_BESTYP"_s, {10, 20, 30});
    FakeSource second(u"rv_bestyp"_s, {30, 20, 10});
    FakeSource other(u"rv_besudf"_s, {20, 30});
    first.SetPos(1);   // record 20
    open(wnd::Qlmst, 1, 0x4680, 12, &first, u"Quelmirastat"_s);
    FakeChild *b = open(wnd::FodBdg, 1, 0x0200, 12, &second, u"Foderbudget"_s);
    EXPECT_TRUE(b->positioned);
    EXPECT_EQ(second.Current(), 20);
    // Another table name is left where it is.
    FakeChild *c = open(wnd::UdFst, 1, 0x4600, 12, &other, u"Ungdjursfoderstat"_s);
    EXPECT_FALSE(c->positioned);
    EXPECT_EQ(other.Current(), 20);
}

TEST_F(ChildProtocol, CloseHerdWindowsKeepsTheNorForTable)
{
    FakeSource norfor(u""_s, {1}, false);
    FakeSource herdFeed(u""_s, {1}, false);
    FakeSource rations(u"rv_bestyp"_s, {1});
    QPointer<FakeChild> nf = open(wnd::NorForFeed, 0, 0x3020, 1, &norfor, u"NorFor fodermedelstabell"_s);
    QPointer<FakeChild> hf = open(wnd::HerdFeed, 1, 0x3222, 9, &herdFeed, u"Besättningens fodermedelstabell"_s);
    QPointer<FakeChild> q = open(wnd::Qlmst, 1, 0x4680, 12, &rations, u"Quelmirastat"_s);
    EXPECT_TRUE(frame->HerdWindowsOpen());
    EXPECT_TRUE(frame->CloseHerdWindows());
    ProcessPendingMessages();
    EXPECT_TRUE(hf.isNull());
    EXPECT_TRUE(q.isNull());
    ASSERT_FALSE(nf.isNull());
    EXPECT_FALSE(frame->HerdWindowsOpen());
    EXPECT_EQ(frame->Children().size(), 1);
    EXPECT_EQ(frame->TabSet()->count(), 1);
    EXPECT_EQ(frame->ActiveChild(), nf.data());
    EXPECT_EQ(frame->BoundSource(), &norfor);
}

TEST_F(ChildProtocol, ApplicationSwitchReachesTheChildWithTheFrameAsSender)
{
    FakeSource table(u"rv_bestyp"_s, {1});
    FakeChild *child = open(wnd::Qlmst, 1, 0x4680, 12, &table, u"Quelmirastat"_s);
    child->ignoresAppSwitch = true;
    child->log.clear();
    frame->AppDeactivate();
    frame->AppActivate();
    EXPECT_EQ(child->log, (QStringList{u"deactivate(app)"_s, u"activate(app)"_s}));
    EXPECT_FALSE(frame->AppActivating);
    EXPECT_FALSE(frame->AppDeactivating);
    // The ration window ignored the switch: still bound.
    EXPECT_EQ(frame->BoundSource(), &table);
}

TEST_F(ChildProtocol, LeaveCheckOfTheHerdFeedTableCanKeepTheUserThere)
{
    FakeSource table(u""_s, {1}, false);
    FakeChild *hf = open(wnd::HerdFeed, 1, 0x3222, 9, &table, u"Besättningens fodermedelstabell"_s);
    frame->LeaveCheckArmed = true;
    hf->leaveAnswer = false;
    RegisterChildWindow(wnd::Mix, [](TMainForm &f) {
        return new FakeChild(f, wnd::Mix, 1, 0x3022, 13, nullptr, u"Foderblandningar"_s);
    });
    EXPECT_EQ(frame->OpenChildWindow(wnd::Mix), nullptr);
    EXPECT_EQ(frame->ActiveChild(), hf);
    hf->leaveAnswer = true;
    EXPECT_NE(frame->OpenChildWindow(wnd::Mix), nullptr);
}

TEST_F(ChildProtocol, RecordCommandsActOnTheSourceOrTheActiveWindow)
{
    FakeSource mixes(u""_s, {1, 2, 3}, false);
    FakeChild *mix = open(wnd::Mix, 1, 0x3022, 13, &mixes, u"Foderblandningar"_s);
    frame->RunCommand(TCmd::EditNew);
    EXPECT_EQ(mixes.inserts, 1);
    // A pending insert that cannot be posted refuses the commands that post.
    mixes.stayEditing = true;
    EXPECT_FALSE(frame->PostActiveData());
    mixes.stayEditing = false;
    EXPECT_TRUE(frame->PostActiveData());

    // Navigator: Last then Prior.
    frame->RunCommand(TCmd::EditLast);
    EXPECT_EQ(mixes.Current(), 3);
    EXPECT_FALSE(frame->Action(TCmd::EditNext)->isEnabled());
    frame->RunCommand(TCmd::EditPrior);
    EXPECT_EQ(mixes.Current(), 2);
    EXPECT_TRUE(frame->Action(TCmd::EditNext)->isEnabled());

    // The type-ration window handles New itself.
    FakeSource rations(u"rv_bestyp"_s, {1});
    FakeChild *q = open(wnd::Qlmst, 1, 0x4680, 12, &rations, u"Quelmirastat"_s);
    frame->RunCommand(TCmd::EditNew);
    EXPECT_TRUE(q->log.contains(u"EditRecord"_s));
    EXPECT_FALSE(mix->log.contains(u"EditRecord"_s));
}
