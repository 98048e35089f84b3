// The menu's keys reach the frame's commands while a data window's editor has the focus.
#include "ShellFakes.h"

#include "app/shell/MainWindow.h"
#include "tests/support/PrintQString.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace shell;
using namespace shelltest;

TEST(MenuKeys, EveryKeyOfTheMenuReachesItsCommandFromADataWindowsEditors)
{
    ClearWindowRegistry();
    HerdDbFixture herd;
    TMainForm frame;
    frame.show();
    QStringList shown;
    RegisterDialog(wnd::GrpEdit, [&](TMainForm &, QVariantMap &) {
        shown << wnd::GrpEdit;
        return int(QDialog::Rejected);
    });
    QLineEdit *cell = nullptr;
    QDoubleSpinBox *amount = nullptr;
    FakeChild *child = nullptr;
    RegisterChildWindow(wnd::Qlmst, [&](TMainForm &f) {
        child = new FakeChild(f, wnd::Qlmst, 1, kTypeRationCaps, 0, nullptr, u"Quelmirastat"_s);
        auto *layout = new QVBoxLayout(child);
        layout->addWidget(cell = new QLineEdit(child));
        layout->addWidget(amount = new QDoubleSpinBox(child));
        return child;
    });
    frame.OpenChildWindow(wnd::Qlmst);
    ProcessPendingMessages();
    ASSERT_NE(cell, nullptr);
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    cell->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), cell);
    ASSERT_TRUE(frame.Action(TCmd::InstGrp)->isEnabled());
    ASSERT_EQ(frame.Action(TCmd::InstGrp)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));

    // Ctrl+W: the groups, after the window posted what was typed
    child->log.clear();
    QTest::keyClick(cell, Qt::Key_W, Qt::ControlModifier);
    ProcessPendingMessages();
    EXPECT_EQ(shown, QStringList{wnd::GrpEdit});
    EXPECT_EQ(child->log.value(0), u"PostGrids"_s);
    EXPECT_EQ(frame.Children().size(), 1);   // the data window stays open

    // a line edit takes some of them for itself by the platform's key scheme
    // (Ctrl+A select all, Ctrl+Y redo; Ctrl+U, Ctrl+E on X11): an enabled
    // command of the menu has them; the edit commands' keys stay with the
    // control they act on
    int keys = 0;
    for (int c = 0; c < kCmdCount; ++c) {
        QAction *item = frame.Action(TCmd(c));
        if (item->shortcut().isEmpty())
            continue;
        ++keys;
        const bool was = item->isEnabled();
        item->setEnabled(true);
        if (!item->isEnabled()) {   // a command not shown
            item->setEnabled(was);
            continue;
        }
        const QKeyCombination key = item->shortcut()[0];
        const bool editCommand = c >= int(TCmd::EditUndo) && c <= int(TCmd::EditPaste);
        for (QWidget *editor : {static_cast<QWidget *>(cell), static_cast<QWidget *>(amount)}) {
            QKeyEvent override(QEvent::ShortcutOverride, key.key(), key.keyboardModifiers());
            QApplication::sendEvent(editor, &override);
            EXPECT_EQ(override.isAccepted(), editCommand)
                << item->text().toStdString() << " " << item->shortcut().toString().toStdString() << " in "
                << editor->metaObject()->className();
        }
        item->setEnabled(was);
    }
    EXPECT_EQ(keys, 29);
    // the key of a command not enabled does nothing in the control (the line
    // edit's redo on Ctrl+Y here), but select all stays the control's own
    cell->setText(QString());
    QTest::keyClicks(cell, u"12"_s);
    QTest::keyClick(cell, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(cell->text(), QString());
    frame.Action(TCmd::FuncQlmst)->setEnabled(false);
    QTest::keyClick(cell, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(cell->text(), QString());
    frame.UpdateMenuItems();
    ASSERT_FALSE(frame.Action(TCmd::EditSort)->isEnabled());
    QKeyEvent selectAll(QEvent::ShortcutOverride, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(cell, &selectAll);
    EXPECT_TRUE(selectAll.isAccepted());
    cell->setText(u"12"_s);
    QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(cell->selectedText(), u"12"_s);

    // Ctrl+Y, the line edit's redo here: the type-ration command runs, after the window posted
    cell->setFocus();
    child->log.clear();
    QTest::keyClick(cell, Qt::Key_Y, Qt::ControlModifier);
    ProcessPendingMessages();
    EXPECT_EQ(child->log.value(0), u"PostGrids"_s);
    EXPECT_EQ(frame.Children().size(), 1);
    ClearWindowRegistry();
}
