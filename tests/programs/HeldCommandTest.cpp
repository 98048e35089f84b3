// A value typed in a grid of a data window that the window refuses, or whose
// write fails on a full disk or on another program's lock of the file, told at
// its Enter and kept; then a command of the frame chosen over it: a menu key
// (Ctrl+Y, or Ctrl+D over the type rations), the tool bar's "Anteckningar",
// or a window chosen in the Register menu; over the herd table also the tool
// buttons that have no menu command ("Detaljer", "Inställningar", "Inställning
// av urval"). The command waits: one box over the
// grid tells why the value holds and that the window is not left, the value
// stays in its cell, selected, with the keys, and nothing else opens (not the
// window, not the herd table's feedstuff check). Escape there gives a refused
// value up, and the command then runs; a failed write is written by the
// command once the fault is gone. A valid value only typed is written by the
// command, which runs. The grids are described by small descriptors (how to
// open the window with the cell current, what the file holds), so the table
// below is data.
#include "ProgramWindows.h"

#include "EFK/EfkForm.h"
#include "app/DBGridNew.h"
#include "budget/FodBdgForm.h"
#include "registers/FeedMixtureForm.h"
#include "registers/HerdFeedStuffEditForm.h"
#include "reports/centre/Memo.h"
#include "tests/support/FocusTakingMessages.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace progtest;

namespace {

const QString kHeldCommandSentence = u"Fönstret lämnas inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s;

enum class Command { MenuKey, ToolButton, RegisterMenu, DetailsButton, SettingsButton, SelectionButton };

const QList<Command> kMenuCommands = {Command::MenuKey, Command::ToolButton, Command::RegisterMenu};

const char *commandName(Command command)
{
    switch (command) {
    case Command::MenuKey: return "a menu key";
    case Command::ToolButton: return "the tool bar's Anteckningar";
    case Command::RegisterMenu: return "a window chosen in the Register menu";
    case Command::DetailsButton: return "the tool bar's Detaljer";
    case Command::SettingsButton: return "the tool bar's Inställningar";
    case Command::SelectionButton: return "the tool bar's Inställning av urval";
    }
    return "";
}

// The text the control with the focus holds, and the part of it selected: a
// cell editor's, or the current cell's of a grid that holds its row unwritten.
std::pair<QString, QString> heldCellText()
{
    QWidget *w = QApplication::focusWidget();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
        w = spin->findChild<QLineEdit *>();
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return {line->text(), line->selectedText()};
    if (auto *grid = qobject_cast<platform::ds::DataGrid *>(w)) {
        const QString shown = grid->currentIndex().data(Qt::EditRole).toString();
        return {shown, shown};
    }
    return {};
}

class HeldCommand : public ProgramWindows {
protected:
    // A grid of the table: its window opened with the cell current, a refused text and
    // two valid ones, what the file holds for the cell.
    struct Grid {
        const char *name;
        QString windowClass;
        File file;
        QString refused;
        QString valid, otherValid;   // each case types one the file does not hold
        std::function<platform::ds::DataGrid *()> open;
        std::function<QString()> stored;
        bool typedOnCell = false;   // typed on the cell (its editor takes no text typed over its own)
        QList<Fault> faults = {Fault::Refused, Fault::FullDisk, Fault::Locked, Fault::None};
    };

    // The window a command opens over the grid's, and the command.
    void choose(const Grid &g, Command command)
    {
        shell::TMainForm &f = frame();
        switch (command) {
        case Command::MenuKey:
            QTest::keyClick(QApplication::focusWidget(), g.windowClass == shell::wnd::Qlmst ? Qt::Key_D : Qt::Key_Y,
                            Qt::ControlModifier);
            break;
        case Command::ToolButton: clickButton(shell::TBtn::MemoBtn); break;
        case Command::DetailsButton: clickButton(shell::TBtn::FormBtn); break;
        case Command::SettingsButton: clickButton(shell::TBtn::InstBtn); break;
        case Command::SelectionButton: clickButton(shell::TBtn::SelectionBtn); break;
        case Command::RegisterMenu: {
            QMenu *menu = f.Menu(shell::TMenu::Register);
            QAction *item = f.Action(g.windowClass == shell::wnd::Mix ? shell::TCmd::RegHerdFeed : shell::TCmd::RegMix);
            menu->popup(f.mapToGlobal(QPoint(10, 10)));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            break;
        }
        }
        settle();
    }
    void clickButton(shell::TBtn which)
    {
        QToolButton *button = nullptr;
        for (QObject *shown : frame().Button(which)->associatedObjects())
            if (auto *b = qobject_cast<QToolButton *>(shown); b && b->isVisible())
                button = b;
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Whether what the command opens is open (a dialog: asked for).
    bool opened(const Grid &g, Command command)
    {
        if (command == Command::DetailsButton)
            return registers::HerdFeedStuffEditForm && registers::HerdFeedStuffEditForm->isVisible();
        if (command == Command::SettingsButton || command == Command::SelectionButton)
            return !dialogs.isEmpty();
        if (command == Command::ToolButton) {
            auto *notes = frame().findChild<TMemoForm *>();
            return notes && notes->isVisible();
        }
        if (command == Command::MenuKey)
            return frame().FindChild(g.windowClass == shell::wnd::Qlmst ? shell::wnd::Mix : shell::wnd::Qlmst);
        return frame().FindChild(g.windowClass == shell::wnd::Mix ? shell::wnd::HerdFeed : shell::wnd::Mix);
    }

    void tryCase(const Grid &g, Command command, Fault fault)
    {
        SCOPED_TRACE(std::string(g.name) + ", " + commandName(command) + ", " + faultName(fault));
        // from no window but the grid's
        frame().CloseMemoWindow();
        frame().RunCommand(shell::TCmd::FileCloseAll);
        settle();
        ASSERT_TRUE(frame().Children().isEmpty());
        frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame()));
        QPointer<platform::ds::DataGrid> grid = g.open();
        ASSERT_TRUE(grid);
        settle();
        const QPointer<shell::TShellChild> window = frame().ActiveChild();
        ASSERT_TRUE(window);
        ASSERT_EQ(window->ChildClass(), g.windowClass);
        const QString before = g.stored();
        const QString text = fault == Fault::Refused ? g.refused : before == g.valid ? g.otherValid : g.valid;
        ASSERT_NE(before, text);
        const QPersistentModelIndex cell = grid->currentIndex();
        const QString shownBefore = cell.data().toString();
        herd->messages.clear();
        dialogs.clear();
        {
            const HeldFault held(*this, fault, g.file);
            typeIn(grid, cell, text, g.typedOnCell);
            // a valid value only typed; any other one told at its Enter (or the row left
            // unwritten where Enter writes nothing), and kept
            if (fault != Fault::None) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                settle();
                ASSERT_LE(herd->messages.count(), 1) << herd->messages.texts().join(u'|').toStdString();
                herd->messages.clear();
                for (int tries = 1; tries <= 2; ++tries) {
                    SCOPED_TRACE(tries);
                    choose(g, command);
                    const QStringList told = herd->messages.texts();
                    ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
                    EXPECT_TRUE(told.constFirst().endsWith(u"\r\r"_s + kHeldCommandSentence)) << told.constFirst().toStdString();
                    herd->messages.clear();
                    EXPECT_FALSE(opened(g, command)) << "nothing opens";
                    EXPECT_EQ(frame().Children().size(), 1);
                    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(u'|').toStdString();
                    ASSERT_TRUE(grid);
                    EXPECT_EQ(frame().ActiveChild(), window.data());
                    EXPECT_TRUE(grid->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == grid)
                        << "the keys in the grid";
                    EXPECT_EQ(heldCellText(), std::make_pair(text, text)) << "the value kept selected in its cell";
                }
                EXPECT_EQ(g.stored(), before);
                // a refused value given up by Escape, as the box teaches
                if (fault == Fault::Refused) {
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                    settle();
                    EXPECT_EQ(cell.data().toString(), shownBefore) << "the stored value shown at once";
                }
            }
        }
        // the fault gone (or the value given up): the command writes what is typed and runs
        choose(g, command);
        EXPECT_TRUE(herd->messages.texts().isEmpty()) << herd->messages.texts().join(u'|').toStdString();
        EXPECT_TRUE(opened(g, command)) << "the command runs";
        EXPECT_EQ(g.stored(), fault == Fault::Refused ? before : text);
        frame().CloseMemoWindow();
    }

    // "Opt pris" of the herd feedstuff table.
    Grid herdTablePrice()
    {
        return {"the herd feedstuff table", shell::wnd::HerdFeed, File::NorFor, u"-5"_s, u"82"_s, u"93"_s,
                [this]() -> platform::ds::DataGrid * {
                    registers::THerdFeedStuffForm *table = openTable();
                    if (!table)
                        return nullptr;
                    platform::ds::DataGrid *grid = table->Grid();
                    grid->setFocus();
                    grid->setCurrentIndex(
                        grid->Model()->index(grid->currentIndex().row(), grid->Model()->ColumnOfField(u"Price_Kg"_s)));
                    return grid;
                },
                [this] { return storedPrice(); }};
    }

    void runTable(const Grid &g, const QList<Command> &commands = kMenuCommands)
    {
        testsupport::FocusTakingMessages boxes;
        for (Command command : commands)
            for (Fault fault : g.faults) {
                tryCase(g, command, fault);
                if (HasFatalFailure())
                    return;
            }
    }
};

TEST_F(HeldCommand, TheHerdFeedStuffTablesPrice) { runTable(herdTablePrice()); }

// The tool buttons of their own, with no menu command, wait as the menu commands do.
TEST_F(HeldCommand, TheHerdFeedStuffTablesPriceUnderButtonsWithoutAMenuCommand)
{
    runTable(herdTablePrice(), {Command::DetailsButton, Command::SettingsButton, Command::SelectionButton});
}

// The mixture window's "Namn" (emptied: refused; the name's write tells no failed write).
TEST_F(HeldCommand, TheMixtureWindowsName)
{
    runTable({"the mixture window", shell::wnd::Mix, File::NorFor, u""_s, u"Blandning Y"_s, u"Blandning Z"_s,
              [this]() -> platform::ds::DataGrid * {
                  auto *w = qobject_cast<registers::TFeedMixtureForm *>(frame().OpenChildWindow(shell::wnd::Mix));
                  if (!w || !data->cdsFeedMixtures.Locate(u"FeedStuffID"_s, mixture))
                      return nullptr;
                  w->Grid()->setFocus();
                  w->Grid()->setCurrentIndex(w->Grid()->Model()->index(w->Grid()->currentIndex().row(),
                                                                       w->Grid()->Model()->ColumnOfField(u"Name"_s)));
                  return w->Grid();
              },
              [this] { return inNorFor(u"SELECT Name FROM HerdFeedStuff WHERE FeedStuffID = ?"_s, mixture); }, false,
              {Fault::Refused, Fault::None}});
}

TEST_F(HeldCommand, TheTypeRationsAmount)
{
    runTable({"the type-ration window", shell::wnd::Qlmst, File::Herd, u"-5"_s, u"4"_s, u"6"_s,
              [this] { return rationGrid(shell::TCmd::FuncQlmst, shell::wnd::Qlmst); },
              [this] {
                  return inHerd(u"SELECT VIGIVA1 FROM rv_besqlm WHERE IDQLMST = 1 AND IDQLMSTK = 1 AND IDRADNR = 1"_s);
              }});
}

TEST_F(HeldCommand, TheYoungStockRationsAmount)
{
    runTable({"the young-stock window", shell::wnd::UdFst, File::Herd, u"-5"_s, u"4"_s, u"6"_s,
              [this] { return rationGrid(shell::TCmd::FuncUdFst, shell::wnd::UdFst); },
              [this] { return inHerd(u"SELECT VIGIVA1 FROM rv_besudff WHERE IDUDFST = 1 AND IDRADNR = 1"_s); }});
}

// The one-day check's "Kons, kg" (its row written as it is left, not by Enter).
TEST_F(HeldCommand, TheOneDayChecksAmount)
{
    runTable({"the one-day check", shell::wnd::Efk, File::Herd, u"-5"_s, u"320"_s, u"340"_s,
              [this]() -> platform::ds::DataGrid * {
                  frame().FuncEfkItemClick();
                  auto *w = qobject_cast<efk::TEfkForm *>(frame().FindChild(shell::wnd::Efk));
                  if (!w)
                      return nullptr;
                  TDBGridNew *grid = w->FeedGrid();
                  grid->setFocus();
                  grid->setCurrentIndex(grid->Model()->index(1, grid->Model()->ColumnOfField(u"VIKONS1"_s)));
                  return grid;
              },
              [this] { return inHerd(u"SELECT VIKONS1 FROM rv_besefkf WHERE IDEFK = 1 AND IDRADNR = 2"_s); }, true});
}

// The feed budget's inventory of the barley: its "Mängd kg" (its row written as it is left).
TEST_F(HeldCommand, TheFeedBudgetsInventory)
{
    herd->herdExec(u"INSERT INTO rv_besfbf (IDFB, KDDJTYP, IDFODNR, VIGIVAKGTSTOTAL) VALUES (1, 0, '010-0001-001', 0)"_s);
    herd->herdExec(u"INSERT INTO rv_besfodinv (IDFODNR, DAINV, PCTS, VIFOD, VIFODKGTS) "
                   u"VALUES ('010-0001-001', '2027-03-10', 40, 50000, 20000)"_s);
    runTable({"the feed budget's inventory", shell::wnd::FodBdg, File::Herd, u"-5"_s, u"30000"_s, u"35000"_s,
              [this]() -> platform::ds::DataGrid * {
                  frame().RunCommand(shell::TCmd::FuncFodBdg);
                  auto *w = qobject_cast<fodbdg::TFodBdgForm *>(frame().FindChild(shell::wnd::FodBdg));
                  if (!w || w->dbgFodInv->Model()->rowCount() < 1)
                      return nullptr;
                  platform::ds::DataGrid *grid = w->dbgFodInv;
                  grid->setFocus();
                  grid->setCurrentIndex(grid->Model()->index(0, grid->Model()->ColumnOfField(u"VIFOD"_s)));
                  return grid;
              },
              [this] { return inHerd(u"SELECT VIFOD FROM rv_besfodinv"_s); }});
}

} // namespace
