// The child-window protocol driven offscreen: registration, binding, tabs,
// closing the herd windows and the application switch.
#include "ShellFakes.h"

#include "app/shell/MainWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QTabBar>
#include <QTest>

#include "app/NewCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/ScriptedMessages.h"
#include "app/shell/ShellSupport.h"
#include "tests/platform/dataset/CellTyping.h"
#include "tests/support/FocusTakingMessages.h"
#include "tests/support/WheelNotch.h"

using namespace shell;
using namespace shelltest;

namespace {

class ChildProtocol : public FrameTest {
protected:
    FakeChild *open(const QString &cls, int tag, std::uint16_t caps, std::uint8_t flags, TDataSource *source,
                    const QString &caption)
    {
        RegisterChildWindow(cls, [=](TMainForm &f) { return new FakeChild(f, cls, tag, caps, flags, source, caption); });
        auto *child = static_cast<FakeChild *>(frame->OpenChildWindow(cls));
        ProcessPendingMessages();
        return child;
    }

    // An in-memory list (the NorFor data module's kind of data set).
    struct Memory {
        std::unique_ptr<TClientDataSet> set = std::make_unique<TClientDataSet>();
        std::unique_ptr<TDataSource> source;
        explicit Memory(std::initializer_list<int> keys)
        {
            set->AddField(u"ID"_s, platform::ds::FieldType::Integer);
            set->CreateDataSet();
            for (int k : keys)
                set->AppendRecord({k});
            set->First();
            source = std::make_unique<TDataSource>(set.get());
        }
    };

    HerdDbFixture herd;
};

} // namespace

TEST_F(ChildProtocol, ActivationRegistersButtonsSourceAndTab)
{
    auto herdTable = herd.open(u"rv_bestyp"_s);
    FakeChild *child = open(wnd::Qlmst, 1, kTypeRationCaps, 12, herdTable.source.get(), u"Quelmirastat"_s);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(frame->ActiveChild(), child);
    EXPECT_EQ(frame->ChildButtons, kTypeRationCaps | cap::Memo);
    EXPECT_EQ(frame->ChildEnabled & en::AllButtons, en::AllButtons);
    EXPECT_EQ(frame->SourceFlags, 12);
    EXPECT_EQ(frame->BoundSource(), herdTable.source.get());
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
    auto table = herd.open(u"rv_bestyp"_s);
    FakeChild *child = open(wnd::Efk, 1, 0x0200, 12, table.source.get(), u"Endagars utfodringskontroll"_s);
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
    auto first = herd.open(u"RV_BESTYP"_s);
    auto second = herd.open(u"rv_bestyp"_s);
    auto other = herd.open(u"rv_besudf"_s);
    ASSERT_TRUE(first.table->Locate(u"IDQLMST"_s, 20));
    open(wnd::Qlmst, 1, kTypeRationCaps, 12, first.source.get(), u"Quelmirastat"_s);
    FakeChild *b = open(wnd::FodBdg, 1, 0x0200, 12, second.source.get(), u"Foderbudget"_s);
    EXPECT_TRUE(b->positioned);
    EXPECT_EQ(second.table->FieldByName(u"IDQLMST"_s).AsInteger(), 20);
    // Another table is left where it is.
    other.table->Last();
    FakeChild *c = open(wnd::UdFst, 1, kYoungStockCaps, 12, other.source.get(), u"Ungdjursfoderstat"_s);
    EXPECT_FALSE(c->positioned);
    EXPECT_EQ(other.table->FieldByName(u"IDUDFST"_s).AsInteger(), 30);
}

TEST_F(ChildProtocol, CloseHerdWindowsKeepsTheNorForTable)
{
    Memory norfor{1, 2};
    Memory herdFeed{1};
    auto rations = herd.open(u"rv_bestyp"_s);
    QPointer<FakeChild> nf = open(wnd::NorForFeed, 0, 0x3020, 1, norfor.source.get(), u"NorFor fodermedelstabell"_s);
    QPointer<FakeChild> hf =
        open(wnd::HerdFeed, 1, 0x3222, 9, herdFeed.source.get(), u"Besättningens fodermedelstabell"_s);
    QPointer<FakeChild> q = open(wnd::Qlmst, 1, kTypeRationCaps, 12, rations.source.get(), u"Quelmirastat"_s);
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
    EXPECT_EQ(frame->BoundSource(), norfor.source.get());
}

TEST_F(ChildProtocol, ApplicationSwitchReachesTheChildWithTheFrameAsSender)
{
    auto table = herd.open(u"rv_bestyp"_s);
    FakeChild *child = open(wnd::Qlmst, 1, kTypeRationCaps, 12, table.source.get(), u"Quelmirastat"_s);
    child->ignoresAppSwitch = true;
    child->log.clear();
    frame->AppDeactivate();
    frame->AppActivate();
    EXPECT_EQ(child->log, (QStringList{u"deactivate(app)"_s, u"activate(app)"_s}));
    EXPECT_FALSE(frame->AppActivating);
    EXPECT_FALSE(frame->AppDeactivating);
    // The ration window ignored the switch: still bound.
    EXPECT_EQ(frame->BoundSource(), table.source.get());
}

TEST_F(ChildProtocol, LeaveCheckOfTheHerdFeedTableCanKeepTheUserThere)
{
    Memory table{1};
    FakeChild *hf = open(wnd::HerdFeed, 1, 0x3222, 9, table.source.get(), u"Besättningens fodermedelstabell"_s);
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
    Memory mixes{1, 2, 3};
    FakeChild *mix = open(wnd::Mix, 1, 0x3022, 13, mixes.source.get(), u"Foderblandningar"_s);
    frame->RunCommand(TCmd::EditNew);
    EXPECT_EQ(mixes.set->State(), platform::ds::DataSetState::Insert);
    // An insert that cannot be posted refuses the commands that post.
    mixes.set->BeforePost = [](TDataSet &) { platform::Abort(); };
    mixes.set->FieldByName(u"ID"_s).SetValue(4);
    EXPECT_FALSE(frame->PostActiveData());
    mixes.set->BeforePost = nullptr;
    EXPECT_TRUE(frame->PostActiveData());
    EXPECT_EQ(mixes.set->RecordCount(), 4);

    // Navigator: Last then Prior.
    frame->RunCommand(TCmd::EditLast);
    EXPECT_FALSE(frame->Action(TCmd::EditNext)->isEnabled());
    frame->RunCommand(TCmd::EditPrior);
    EXPECT_TRUE(frame->Action(TCmd::EditNext)->isEnabled());
    EXPECT_TRUE(frame->Action(TCmd::EditFirst)->isEnabled());

    // Delete asks the navigator's question.
    int asked = 0;
    auto saved = TDBNavigatorNew::ConfirmHook();
    TDBNavigatorNew::ConfirmHook() = [&](const QString &text) {
        ++asked;
        EXPECT_EQ(text, u"Ta bort post?"_s);
        return true;
    };
    frame->RunCommand(TCmd::EditDelete);
    TDBNavigatorNew::ConfirmHook() = saved;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(mixes.set->RecordCount(), 3);

    // The type-ration window handles New itself.
    auto rations = herd.open(u"rv_bestyp"_s);
    FakeChild *q = open(wnd::Qlmst, 1, kTypeRationCaps, 12, rations.source.get(), u"Quelmirastat"_s);
    frame->RunCommand(TCmd::EditNew);
    EXPECT_TRUE(q->log.contains(u"EditRecord"_s));
    EXPECT_FALSE(mix->log.contains(u"EditRecord"_s));
}

// The window tab strip marks the window shown, whatever turns it: a wheel
// notch over it chooses nothing, an arrow key chooses the next window as a
// click on its tab does, and is refused as the click is.
TEST_F(ChildProtocol, TheTabStripMarksTheWindowShownWhateverTurnsIt)
{
    Memory feeds{1};
    auto rations = herd.open(u"rv_bestyp"_s);
    FakeChild *first = open(wnd::HerdFeed, 1, 0x3222, 9, feeds.source.get(), u"Besättningens fodermedelstabell"_s);
    FakeChild *second = open(wnd::Qlmst, 1, kTypeRationCaps, 12, rations.source.get(), u"Quelmirastat"_s);
    QTabBar *tabs = frame->TabSet();
    const auto marked = [&] { return tabs->tabText(tabs->currentIndex()); };
    ASSERT_EQ(tabs->count(), 2);
    ASSERT_EQ(frame->ActiveChild(), second);
    ASSERT_EQ(tabs->currentIndex(), 1);
    for (const int notches : {1, -1, 1}) {
        testsupport::WheelNotch(tabs, tabs->tabRect(0).center(), notches);
        ProcessPendingMessages();
        EXPECT_EQ(frame->ActiveChild(), second) << "after a notch of " << notches;
        EXPECT_EQ(marked(), u"Quelmirastat"_s);
    }
    QTest::keyClick(tabs, Qt::Key_Left);
    ProcessPendingMessages();
    EXPECT_EQ(frame->ActiveChild(), first);
    EXPECT_EQ(marked(), first->windowTitle());
    // the herd feed table asked first, and refusing: no other window, no other mark
    frame->LeaveCheckArmed = true;
    first->leaveAnswer = false;
    for (const auto &go : {std::function<void()>([&] { QTest::keyClick(tabs, Qt::Key_Right); }),
                           std::function<void()>([&] { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center()); })}) {
        first->log.clear();
        go();
        ProcessPendingMessages();
        EXPECT_EQ(first->log.count(u"CheckFeedStuffs"_s), 1);
        EXPECT_EQ(frame->ActiveChild(), first);
        EXPECT_EQ(marked(), first->windowTitle());
    }
    first->leaveAnswer = true;
    QTest::keyClick(tabs, Qt::Key_Right);
    ProcessPendingMessages();
    EXPECT_EQ(frame->ActiveChild(), second);
    EXPECT_EQ(marked(), u"Quelmirastat"_s);
}

// A press into another window, both restored side by side, over an amount the
// active window's grid refuses: on the other window's title band, on a label
// there that takes no focus, or on its edit, the press is held back: the
// refusal told once, no other window activated, the amount in its editor with
// the keys. Escape gives it up, and the next press chooses the other window.
TEST_F(ChildProtocol, APressIntoAnotherWindowOverARefusedAmountIsHeldAndToldOnce)
{
    platform::ui::ScriptedMessages messages;
    testsupport::FocusTakingMessages box;
    InstallDataErrorHandler();
    const auto handlerBack = qScopeGuard([] { platform::ds::SetDataErrorHandler(nullptr); });
    QStringList stored;
    RegisterChildWindow(wnd::Qlmst, [&stored](TMainForm &f) { return new GridChild(f, wnd::Qlmst, stored); });
    FakeChild *other = open(wnd::Efk, 1, 0x0200, 0, nullptr, u"Foderkontroll"_s);
    ASSERT_TRUE(other);
    auto *layout = new QVBoxLayout(other);
    auto *label = new QLabel(u"Kontroll"_s, other);
    auto *edit = new QLineEdit(other);
    layout->addWidget(label, 1);
    layout->addWidget(edit);
    auto *window = static_cast<GridChild *>(frame->OpenChildWindow(wnd::Qlmst));
    ASSERT_TRUE(window);
    ProcessPendingMessages();
    for (QMdiSubWindow *sub : frame->MdiArea()->subWindowList())
        sub->showNormal();
    window->SubWindow()->setGeometry(0, 0, 400, 400);
    other->SubWindow()->setGeometry(420, 0, 400, 400);
    frame->MdiArea()->setActiveSubWindow(window->SubWindow());
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    ASSERT_EQ(frame->ActiveChild(), window);
    // through the frame's window, as the window system delivers a press
    const auto pressAt = [&](QWidget *target, QPoint at) {
        QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, target->mapTo(frame.get(), at));
        ProcessPendingMessages();
    };
    const std::pair<const char *, std::function<void()>> presses[] = {
        {"the title band", [&] { pressAt(other->SubWindow(), QPoint(other->SubWindow()->width() / 2, 8)); }},
        {"a label", [&] { pressAt(label, label->rect().center()); }},
        {"an edit", [&] { pressAt(edit, edit->rect().center()); }},
    };
    for (const auto &[what, press] : presses) {
        SCOPED_TRACE(what);
        const QPointer<QWidget> editor = celltyping::TypeIntoCell(window->grid, 0, u"GIVA"_s, u"150"_s);
        ASSERT_TRUE(editor);
        messages.clear();
        other->log.clear();
        press();
        EXPECT_EQ(messages.count(), 1) << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(frame->ActiveChild(), window);
        EXPECT_FALSE(other->log.contains(u"activate"_s)) << other->log.join(u'|').toStdString();
        ASSERT_TRUE(editor);
        EXPECT_EQ(QApplication::focusWidget(), editor.data());
        EXPECT_EQ(celltyping::EditorText(editor), u"150"_s);
        QTest::keyClick(editor, Qt::Key_Escape);
        press();
        EXPECT_EQ(frame->ActiveChild(), other);
        frame->MdiArea()->setActiveSubWindow(window->SubWindow());
        ProcessPendingMessages();
    }
    EXPECT_TRUE(stored.isEmpty()) << stored.join(u'|').toStdString();
}

namespace {

// A window whose grids refuse to be written without a word of their own (a
// silent veto) while `refuses` is set.
class SilentRefusal : public FakeChild {
public:
    SilentRefusal(TMainForm &f, TDataSource *source) : FakeChild(f, wnd::Mix, 1, 0x3022, 13, source, u"Foderblandningar"_s) {}
    void PostGrids() override
    {
        FakeChild::PostGrids();
        if (refuses)
            platform::Abort();
    }
    bool refuses = true;
};

} // namespace

// What the window holds cannot be written and nothing said why: a command of
// the frame (Ny post) and Stäng wait all the same, each in one box that says a
// typed value cannot be saved and names the way; once it can be written the
// command runs.
TEST_F(ChildProtocol, AWaitWithoutARefusalOfItsOwnIsToldInOneBox)
{
    platform::ui::ScriptedMessages messages;
    Memory mixes{1, 2};
    RegisterChildWindow(wnd::Mix, [&](TMainForm &f) { return new SilentRefusal(f, mixes.source.get()); });
    const QPointer<SilentRefusal> window = static_cast<SilentRefusal *>(frame->OpenChildWindow(wnd::Mix));
    ASSERT_TRUE(window);
    ProcessPendingMessages();
    const QString untold = u"Ett inskrivet värde kan inte sparas.\r\r"_s;
    const struct {
        TCmd command;
        QString sentence;
    } ways[] = {
        {TCmd::EditNew, u"Fönstret lämnas inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s},
        {TCmd::FileClose, u"Fönstret stängs inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(int(way.command));
        messages.clear();
        frame->RunCommand(way.command);
        ProcessPendingMessages();
        EXPECT_EQ(messages.texts(), QStringList{untold + way.sentence});
        ASSERT_TRUE(window);
        EXPECT_EQ(frame->ActiveChild(), window);
        EXPECT_EQ(mixes.set->State(), platform::ds::DataSetState::Browse) << "no new row";
    }
    window->refuses = false;
    messages.clear();
    frame->RunCommand(TCmd::EditNew);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(mixes.set->State(), platform::ds::DataSetState::Insert);
}
