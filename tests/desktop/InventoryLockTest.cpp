// "Inventering" of "Fodermedelsuppgifter" under another program's lock of the
// herd's file, as the adviser meets it under a window manager: the editor
// opened by a double-click on a feed, the row typed at once after "Lägg till",
// then Alt+F4 on the editor or its "Stäng". The way out is held in one box
// that names it; the window manager taking the keyboard for the box and
// handing it back settles and writes nothing, so nothing waits for the lock while
// the box is up and it shows whole at once. Escape gives the row up, the same
// way out then closes the editor, and the herd table keeps its commands and
// opens the editor again by a double-click; nothing is written.
#include "DesktopSession.h"

#include "tests/programs/ProgramWindows.h"

#include "app/NewCtrls.h"
#include "platform/sql/Sqlite.h"
#include "registers/FeedInventory.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>

// (a namespace of its own: the folder's files are compiled in batches)
namespace inventorylock {

using namespace Qt::Literals::StringLiterals;
using namespace progtest;

// Waits for another program's lock begun while a box of the program's was up.
int waitsUnderABox = 0;

class InventoryUnderALock : public ProgramWindows {
protected:
    static registers::THerdFeedStuffEditForm *editor() { return registers::HerdFeedStuffEditForm.data(); }
    static bool gridHasFocus()
    {
        QWidget *focus = QApplication::focusWidget();
        return focus && editor() && (focus == editor()->dbgBesFodInv || editor()->dbgBesFodInv->isAncestorOf(focus));
    }
    // The text of the grid's cell being typed in.
    static QString typedInCell()
    {
        auto *cell = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        return cell && gridHasFocus() ? cell->text() : QString();
    }
    // The herd table's commands: Sök, Radera post and the arrows.
    bool commandsOn()
    {
        TDBNavigatorNew *arrows = frame().DBNavigatorNew();
        return frame().Button(shell::TBtn::FindBtn)->isEnabled() && frame().Button(shell::TBtn::DeleteBtn)->isEnabled() &&
               arrows->Button(nbPrior)->isEnabled() && arrows->Button(nbNext)->isEnabled();
    }
};

TEST_F(InventoryUnderALock, AltF4AndStangAreHeldInOneBoxNamingThemAndTheHerdTableKeepsItsCommands)
{
    // the program's own wait for the lock (the window manager's doings queue up meanwhile),
    // and the waits that begin while a box is up, which would leave it blank
    platform::sql::prepareHandle(herd->herdDb().handle());
    platform::sql::SetLockWaitNotice([] {
        if (QApplication::activeModalWidget())
            ++waitsUnderABox;
    });
    const auto noNotice = qScopeGuard([] { platform::sql::SetLockWaitNotice(nullptr); });
    auto *table = qobject_cast<registers::THerdFeedStuffForm *>(openTable());
    ASSERT_TRUE(table);
    platform::ds::DataGrid *grid = table->Grid();
    const testsupport::CellSpot feed =
        testsupport::CellShownAt(*grid, grid->Model()->index(0, grid->Model()->ColumnOfField(u"Name"_s)));
    ASSERT_TRUE(commandsOn());
    for (const bool altF4 : {true, false}) {
        SCOPED_TRACE(altF4 ? "Alt+F4" : "Stäng");
        const auto wayOut = [altF4] {
            if (altF4)
                desktop::Key(u"alt+F4"_s);
            else
                desktop::Click(editorButton(u"Stäng"_s));
        };
        desktop::DoubleClick(feed.viewport, feed.center);
        ASSERT_TRUE(desktop::WaitUntil([] { return editor() && editor()->isVisible(); }));
        QPointer<QWidget> page = editor();
        ASSERT_TRUE(desktop::WaitShown(page));
        QTabBar *tabs = editor()->tbsView;
        desktop::Click(tabs, tabs->tabRect(1).center());
        ASSERT_TRUE(desktop::WaitUntil([&] { return editor()->grpInventory->isVisible(); }));
        ASSERT_TRUE(desktop::WaitActive(page));
        desktop::Click(editorButton(u"Lägg till"_s));
        ASSERT_TRUE(desktop::WaitUntil([] { return editor()->Inventory().HoldsRow() && gridHasFocus(); }));
        desktop::Type(u"2026-12-01"_s);
        desktop::Key(u"Tab"_s);
        desktop::Key(u"Tab"_s);
        desktop::Type(u"5000"_s);
        ASSERT_TRUE(desktop::WaitUntil([] { return typedInCell() == u"5000"_s; })) << typedInCell().toStdString();
        HeldFault lock(*this, Fault::Locked, File::Herd);
        desktop::ModalScript boxes;
        boxes.click(u"OK"_s);
        wayOut();
        ASSERT_TRUE(desktop::WaitUntil([&] { return boxes.count() == 1 && !boxes.open(); }));
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(boxes.texts().first().startsWith(u"Databasen "_s)) << boxes.texts().first().toStdString();
        EXPECT_TRUE(boxes.texts().first().endsWith(heldSentence(Way::Stang))) << boxes.texts().first().toStdString();
        ASSERT_TRUE(page);
        EXPECT_TRUE(page->isVisible());
        ASSERT_TRUE(desktop::WaitActive(page));
        ASSERT_TRUE(desktop::WaitUntil([] { return gridHasFocus(); }));
        desktop::Key(u"Escape"_s);
        ASSERT_TRUE(desktop::WaitUntil([] { return !editor()->Inventory().HoldsRow(); }));
        wayOut();
        ASSERT_TRUE(desktop::WaitUntil([&] { return !page; }));
        EXPECT_EQ(boxes.count(), 1) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(waitsUnderABox, 0);
        EXPECT_TRUE(commandsOn());
        EXPECT_EQ(inHerd(u"SELECT count(*) FROM rv_besfodinv"_s), u"0"_s);
    }
}

} // namespace inventorylock
