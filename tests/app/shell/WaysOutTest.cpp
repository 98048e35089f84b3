// The ways a data window is closed with what it holds: a close that throws,
// and the stay-on-top editor beside the herd table holding a refused text
// when the table is closed.
#include "ShellFakes.h"

#include "app/shell/MainWindow.h"
#include "app/shell/ShellSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/ScriptedMessages.h"
#include "tests/platform/dataset/CellTyping.h"
#include "tests/support/CloseButton.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScopeGuard>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <QTest>

using namespace shell;
using namespace shelltest;

namespace {

const QString kCloseHeldNote =
    u"\r\rFönstret stängs inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s;
const QString kLeaveHeldNote =
    u"\r\rFönstret lämnas inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s;

// The herd table: its check on leaving, and its editor closed with it.
class TableWithEditor : public FakeChild {
public:
    TableWithEditor(TMainForm &f, QStringList &log)
        : FakeChild(f, wnd::HerdFeed, 1, 0x3222, 0, nullptr, u"Besättningens fodermedelstabell"_s), log_(log)
    {
    }
    bool CheckFeedStuffs() override
    {
        log_ << u"Kontroll av fodermedel"_s;
        return true;
    }
    bool FormCloseQuery() override { return !editor || editor->close(); }
    QPointer<QWidget> editor;
    QLineEdit *cell = new QLineEdit(this);

private:
    QStringList &log_;
};

// A window whose own close query fails on the database.
class FailingClose : public FakeChild {
public:
    explicit FailingClose(TMainForm &f) : FakeChild(f, wnd::Efk, 1, 0x0200, 0, nullptr, u"Foderkontroll"_s) {}
    bool FormCloseQuery() override { throw platform::EDatabaseError(u"disk I/O error"_s); }
};

class WaysOut : public FrameTest {
protected:
    // The herd table, its check on leaving armed, and the editor beside it holding an emptied name.
    void openTableWithEditor()
    {
        RegisterChildWindow(wnd::HerdFeed, [this](TMainForm &f) { return new TableWithEditor(f, log); });
        table = static_cast<TableWithEditor *>(frame->OpenChildWindow(wnd::HerdFeed));
        ASSERT_TRUE(table);
        frame->LeaveCheckArmed = true;
        editor = new StayOnTopEditor(*frame, log);
        table->editor = editor;
        editor->show();
        ProcessPendingMessages();
        editor->name->clear();
    }

    platform::ui::ScriptedMessages messages;
    QStringList log;   // what the table and the editor did
    QPointer<TableWithEditor> table;
    QPointer<StayOnTopEditor> editor;
};

} // namespace

// A window whose close throws, closed by Stäng or by its own close: the error
// is told once, nothing leaves the close, and the window stays.
TEST_F(WaysOut, ACloseThatThrowsIsToldOnceAndKeepsTheWindow)
{
    RegisterChildWindow(wnd::Efk, [](TMainForm &f) { return new FailingClose(f); });
    const QPointer<TShellChild> window = frame->OpenChildWindow(wnd::Efk);
    ASSERT_TRUE(window);
    ProcessPendingMessages();
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"Arkiv > Stäng", [&] { frame->RunCommand(TCmd::FileClose); }},
        {"the window's own close", [&] { window->SubWindow()->close(); }},
    };
    for (const auto &[way, close] : ways) {
        SCOPED_TRACE(way);
        messages.clear();
        EXPECT_NO_THROW(close());
        ProcessPendingMessages();
        EXPECT_EQ(messages.count(), 1) << messages.texts().join(u'|').toStdString();
        ASSERT_TRUE(window);
        EXPECT_FALSE(window->Closing());
        EXPECT_EQ(frame->ActiveChild(), window);
    }
}

// The editor beside the herd table holding an emptied name: Stäng and Stäng
// alla tell its refusal once, with the close, before the table's check on
// leaving, which does not run; the table and the editor stay. With a name the
// check runs and both close.
TEST_F(WaysOut, AnEditorsRefusedNameHoldsTheTablesCloseBeforeItsCheck)
{
    ASSERT_NO_FATAL_FAILURE(openTableWithEditor());
    for (TCmd way : {TCmd::FileClose, TCmd::FileCloseAll}) {
        SCOPED_TRACE(int(way));
        log.clear();
        messages.clear();
        frame->RunCommand(way);
        ProcessPendingMessages();
        EXPECT_EQ(messages.texts(), QStringList{StayOnTopEditor::kNameRequired + kCloseHeldNote});
        EXPECT_EQ(log, QStringList{u"editor settles ''"_s});
        EXPECT_TRUE(table);
        EXPECT_TRUE(editor);
    }
    ASSERT_TRUE(editor);
    editor->name->setText(u"Korn egen"_s);
    log.clear();
    messages.clear();
    frame->RunCommand(TCmd::FileClose);
    ProcessPendingMessages();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(log.first(), u"editor settles 'Korn egen'"_s);
    EXPECT_TRUE(log.contains(u"Kontroll av fodermedel"_s)) << log.join(u'|').toStdString();
    EXPECT_FALSE(table);
    EXPECT_FALSE(editor);
}

// The editor beside the herd table holding an emptied name, and another window
// chosen by its tab or by Ctrl+Tab: nothing closes, so the editor's refusal is
// told once, naming the way and not the close, and holds the choice before the
// table's check on leaving: the table stays in front with its editor, the keys
// in its name.
TEST_F(WaysOut, AnEditorsRefusedNameHoldsTheChoiceOfAnotherWindowNamingTheWayNotAClose)
{
    RegisterChildWindow(wnd::Qlmst, [](TMainForm &f) {
        return new FakeChild(f, wnd::Qlmst, 1, kTypeRationCaps, 0, nullptr, u"Quelmirastat"_s);
    });
    ASSERT_TRUE(frame->OpenChildWindow(wnd::Qlmst));
    ASSERT_NO_FATAL_FAILURE(openTableWithEditor());
    QTabBar *tabs = frame->TabSet();
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"Ctrl+Tab",
         [&] {
             frame->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
             ProcessPendingMessages();
             table->cell->setFocus();
             ASSERT_EQ(QApplication::focusWidget(), table->cell);
             QTest::keyClick(table->cell, Qt::Key_Tab, Qt::ControlModifier);
         }},
        {"the other window's tab",
         [&] {
             for (int i = 0; i < tabs->count(); ++i)
                 if (tabs->tabText(i) == u"Quelmirastat"_s)
                     QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
         }},
    };
    for (const auto &[way, choose] : ways) {
        SCOPED_TRACE(way);
        log.clear();
        messages.clear();
        choose();
        ProcessPendingMessages();
        EXPECT_EQ(messages.texts(), QStringList{StayOnTopEditor::kNameRequired + kLeaveHeldNote});
        EXPECT_EQ(log, QStringList{u"editor settles ''"_s});
        EXPECT_EQ(frame->ActiveChild(), table);
        ASSERT_TRUE(editor);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), editor->name);
    }
}

// "150" typed in a window's cell (no Enter) and a click on the window's close
// button, among the maximised window's buttons in the menu bar or in the title
// band of the window restored: the close runs as Ctrl+F4, its one box naming
// the close, and the window stays with the text and the keys; Escape drops it
// and the next click closes.
TEST_F(WaysOut, AClickOnTheWindowsCloseButtonOverARefusedTextNamesTheClose)
{
    InstallDataErrorHandler();
    const auto handlerBack = qScopeGuard([] { platform::ds::SetDataErrorHandler(nullptr); });
    QStringList stored;
    RegisterChildWindow(wnd::Qlmst, [&stored](TMainForm &f) { return new GridChild(f, wnd::Qlmst, stored); });
    const QString refusal = u"150 är inte ett giltigt värde för fältet 'Giva'. Tillåtna värden är mellan 0 och 99"_s;
    for (const bool maximised : {true, false}) {
        SCOPED_TRACE(maximised ? "maximised" : "restored");
        const QPointer<GridChild> window = static_cast<GridChild *>(frame->OpenChildWindow(wnd::Qlmst));
        ASSERT_TRUE(window);
        if (!maximised)
            window->SubWindow()->showNormal();
        ProcessPendingMessages();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        ASSERT_EQ(window->SubWindow()->isMaximized(), maximised);
        const auto clickClose = [&] {
            if (maximised)
                ASSERT_TRUE(testsupport::ClickMaximisedWindowsClose(*frame)) << "the maximised window's buttons in the menu bar";
            else
                testsupport::ClickRestoredWindowsClose(*window->SubWindow());
            ProcessPendingMessages();
        };
        const QPointer<QWidget> editor = celltyping::TypeIntoCell(window->grid, 0, u"GIVA"_s, u"150"_s);
        ASSERT_TRUE(editor);
        messages.clear();
        clickClose();
        EXPECT_EQ(messages.texts(), QStringList{refusal + kCloseHeldNote});
        ASSERT_TRUE(window);
        ASSERT_TRUE(editor);
        EXPECT_EQ(celltyping::EditorText(editor), u"150"_s);
        EXPECT_EQ(QApplication::focusWidget(), editor.data());
        QTest::keyClick(editor, Qt::Key_Escape);
        messages.clear();
        clickClose();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        EXPECT_FALSE(window);
        EXPECT_TRUE(stored.isEmpty()) << stored.join(u'|').toStdString();
    }
}
