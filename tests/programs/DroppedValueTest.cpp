// A value typed in a grid over a data set, whose Enter is refused or whose write
// fails (a full disk, another program's lock of the file), and dropped by Escape
// in its cell: the cell shows the stored value at once, and nothing writes the
// dropped value afterwards, the fault gone: not a later write of another column
// of the row, not the window's close, the quit or a herd switch. A valid text is
// stored by its Enter and stays. The grids are described by small descriptors
// (how to open the window with the row current, which cell, what the file holds),
// so the table below is data.
#include "ProgramWindows.h"

#include "EFK/EfkForm.h"
#include "app/DBGridNew.h"
#include "budget/FodBdgForm.h"
#include "registers/FeedMixtureForm.h"
#include "tests/support/FocusTakingMessages.h"
#include "tests/support/PrintQString.h"

#include <QPointer>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace progtest;

namespace {

// What comes after the dropped value, with the fault gone.
enum class Later { OtherColumn, CtrlF4, Quit, HerdSwitch };

const char *laterName(Later later)
{
    switch (later) {
    case Later::OtherColumn: return "another column of the row written";
    case Later::CtrlF4: return wayName(Way::CtrlF4);
    case Later::Quit: return wayName(Way::Quit);
    case Later::HerdSwitch: return wayName(Way::HerdSwitch);
    }
    return "";
}

class DroppedValue : public ProgramWindows {
protected:
    // A grid of the table: its window opened with the row current, the cell typed
    // in, two valid texts and a refused one, what the file holds for the cell; and
    // the later write of the row: another cell written (typed and Enter), which
    // stores what it is given.
    struct Grid {
        const char *name;
        File file;
        QString field;
        QString refused;
        QString valid, otherValid;   // each case types one the file does not hold
        std::function<platform::ds::DataGrid *()> open;
        std::function<QString()> stored;
        // another cell of the row written, each time with a text the file does not hold; what is stored there
        std::function<void(const QString &)> writeOther;
        std::function<QString()> otherStored;
        QString otherText, otherText2;
        bool typedOnCell = false;   // typed on the cell (its editor takes no text typed over its own)
        // Enter writes the cell; else the row is written as it is left (the close tries it)
        bool writesOnEnter = true;
    };

    void tryCase(const Grid &g, Later later, Fault fault)
    {
        SCOPED_TRACE(std::string(g.name) + ", " + faultName(fault) + ", " + laterName(later));
        QPointer<platform::ds::DataGrid> grid = g.open();
        ASSERT_TRUE(grid);
        settle();
        const QString before = g.stored();
        const QString text = fault == Fault::Refused ? g.refused : before == g.valid ? g.otherValid : g.valid;
        ASSERT_NE(before, text);
        const int row = grid->currentIndex().row();
        const QPersistentModelIndex cell = grid->Model()->index(row, grid->Model()->ColumnOfField(g.field));
        ASSERT_TRUE(cell.isValid());
        const QString shownBefore = cell.data().toString();
        herd->messages.clear();
        {
            const HeldFault held(*this, fault, g.file);
            typeIn(grid, cell, text, g.typedOnCell);
            QPointer<QWidget> editor = grid->CellEditor(cell);
            ASSERT_TRUE(editor);
            ASSERT_EQ(celltyping::EditorText(editor), text);
            QTest::keyClick(editor, Qt::Key_Return);
            settle();
            const bool tried = g.writesOnEnter || fault == Fault::Refused;
            if (!tried && fault != Fault::None)
                run(Way::CtrlF4);
            if (fault == Fault::None) {
                EXPECT_EQ(herd->messages.texts(), QStringList());
            } else {
                // told once, the text held in its cell (or its row); Escape there, as the box teaches
                ASSERT_EQ(herd->messages.count(), 1) << herd->messages.texts().join(u'|').toStdString();
                ASSERT_TRUE(grid);
                if (tried)
                    ASSERT_TRUE(grid->HoldsEditInProgress());
                QTest::keyClick(editor ? editor.data() : QApplication::focusWidget(), Qt::Key_Escape);
                settle();
                ASSERT_TRUE(grid);
                EXPECT_FALSE(grid->HoldsEditInProgress());
                EXPECT_EQ(cell.data().toString(), shownBefore) << "the stored value shown at once";
            }
            if (fault != Fault::None || g.writesOnEnter)
                EXPECT_EQ(g.stored(), fault == Fault::None ? text : before);
        }
        herd->messages.clear();
        QString otherWritten;
        switch (later) {
        case Later::OtherColumn: {
            const QString other = g.otherStored() == g.otherText ? g.otherText2 : g.otherText;
            g.writeOther(other);
            settle();
            otherWritten = other;
            if (grid && fault != Fault::None)
                EXPECT_EQ(cell.data().toString(), shownBefore) << "the stored value still shown";
            break;
        }
        case Later::CtrlF4:
            if (grid)
                grid->setFocus();
            run(Way::CtrlF4);
            EXPECT_FALSE(grid && grid->isVisible()) << "the window is closed";
            break;
        case Later::Quit: run(Way::Quit); break;
        case Later::HerdSwitch: run(Way::HerdSwitch); break;
        }
        const QStringList told = herd->messages.texts();
        EXPECT_EQ(told, later == Later::Quit ? QStringList{u" Avsluta Quelmira ? "_s} : QStringList())
            << told.join(u'|').toStdString();
        if (fault != Fault::None || g.writesOnEnter || later != Later::OtherColumn)
            EXPECT_EQ(g.stored(), fault == Fault::None ? text : before);
        // a close of what is left writes nothing more either
        frame().CloseHerdWindows();
        settle();
        EXPECT_EQ(g.stored(), fault == Fault::None ? text : before);
        if (!otherWritten.isEmpty())
            EXPECT_EQ(g.otherStored(), otherWritten) << "the other cell is written";
    }

    void runTable(const Grid &g)
    {
        testsupport::FocusTakingMessages boxes;
        for (Later later : {Later::OtherColumn, Later::CtrlF4, Later::Quit, Later::HerdSwitch})
            for (Fault fault : {Fault::Refused, Fault::FullDisk, Fault::Locked, Fault::None}) {
                tryCase(g, later, fault);
                if (HasFatalFailure())
                    return;
            }
    }

    // A cell typed in and Enter.
    static void typeAndEnter(platform::ds::DataGrid *grid, int row, const QString &field, const QString &text,
                             bool onCell = false)
    {
        ASSERT_TRUE(grid);
        const QModelIndex cell = grid->Model()->index(row, grid->Model()->ColumnOfField(field));
        typeIn(grid, cell, text, onCell);
        QWidget *editor = grid->CellEditor(cell);
        ASSERT_TRUE(editor);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    QString storedParameter(qint64 feedStuffId, const QString &parameter)
    {
        platform::sql::Connection c;
        c.open(norForFile, u"read"_s);
        return c.scalar(u"SELECT Value FROM HerdParameterValue WHERE FeedStuffID = ? AND FSTParameterID = ?"_s,
                        {feedStuffId, parameter})
            .toString();
    }

    // The herd table's "Gårdspris" of the barley, typed and Enter.
    void typeFarmPrice(const QString &text)
    {
        registers::THerdFeedStuffForm *table = openTable();
        ASSERT_TRUE(table);
        typeAndEnter(table->Grid(), table->Grid()->currentIndex().row(), u"PriceActual_Kg"_s, text);
    }

    platform::ds::DataGrid *rationGridOf(const QString &windowClass)
    {
        auto *w = qobject_cast<qlmst::TRationWindow *>(frame().FindChild(windowClass));
        return w ? w->FeedGrid() : nullptr;
    }
};

// The herd feedstuff table's "Opt pris" of the barley; the later write its "Gårdspris".
TEST_F(DroppedValue, TheHerdFeedStuffTablesPrice)
{
    runTable({"the herd feedstuff table", File::NorFor, u"Price_Kg"_s, u"-5"_s, u"82"_s, u"93"_s,
              [this]() -> platform::ds::DataGrid * {
                  registers::THerdFeedStuffForm *table = openTable();
                  return table ? table->Grid() : nullptr;
              },
              [this] { return storedPrice(); },
              [this](const QString &text) { typeFarmPrice(text); },
              [this] { return storedParameter(barley, u"PriceActual_Kg"_s); }, u"43"_s, u"47"_s});
}

// The mixture window's "Namn" (emptied: refused); the later write a price of
// another feedstuff in the herd table, whose save stores every mixture edited.
TEST_F(DroppedValue, TheMixtureWindowsName)
{
    const auto mixtureGrid = [this]() -> platform::ds::DataGrid * {
        auto *w = qobject_cast<registers::TFeedMixtureForm *>(frame().OpenChildWindow(shell::wnd::Mix));
        if (!w || !data->cdsFeedMixtures.Locate(u"FeedStuffID"_s, mixture))
            return nullptr;
        w->Grid()->setFocus();
        w->Grid()->setCurrentIndex(
            w->Grid()->Model()->index(w->Grid()->currentIndex().row(), w->Grid()->Model()->ColumnOfField(u"Name"_s)));
        return w->Grid();
    };
    runTable({"the mixture window", File::NorFor, u"Name"_s, u""_s, u"Blandning Y"_s, u"Blandning Z"_s, mixtureGrid,
              [this] { return inNorFor(u"SELECT Name FROM HerdFeedStuff WHERE FeedStuffID = ?"_s, mixture); },
              [this](const QString &text) { typeFarmPrice(text); },
              [this] { return storedParameter(barley, u"PriceActual_Kg"_s); }, u"43"_s, u"47"_s});
}

// The type-ration window's "Giva" of the first level for the first feed; the later write the second level's.
TEST_F(DroppedValue, TheTypeRationsAmount)
{
    runTable({"the type-ration window", File::Herd, u"VIGIVA1"_s, u"-5"_s, u"4"_s, u"6"_s,
              [this] { return rationGrid(shell::TCmd::FuncQlmst, shell::wnd::Qlmst); },
              [this] {
                  return inHerd(u"SELECT VIGIVA1 FROM rv_besqlm WHERE IDQLMST = 1 AND IDQLMSTK = 1 AND IDRADNR = 1"_s);
              },
              [this](const QString &text) { typeAndEnter(rationGridOf(shell::wnd::Qlmst), 0, u"VIGIVA2"_s, text); },
              [this] {
                  return inHerd(u"SELECT VIGIVA2 FROM rv_besqlm WHERE IDQLMST = 1 AND IDQLMSTK = 1 AND IDRADNR = 1"_s);
              },
              u"3"_s, u"5"_s});
}

// The young-stock window's "Giva" of the first interval for the first feed; the later write the second interval's.
TEST_F(DroppedValue, TheYoungStockRationsAmount)
{
    runTable({"the young-stock window", File::Herd, u"VIGIVA1"_s, u"-5"_s, u"4"_s, u"6"_s,
              [this] { return rationGrid(shell::TCmd::FuncUdFst, shell::wnd::UdFst); },
              [this] { return inHerd(u"SELECT VIGIVA1 FROM rv_besudff WHERE IDUDFST = 1 AND IDRADNR = 1"_s); },
              [this](const QString &text) { typeAndEnter(rationGridOf(shell::wnd::UdFst), 0, u"VIGIVA2"_s, text); },
              [this] { return inHerd(u"SELECT VIGIVA2 FROM rv_besudff WHERE IDUDFST = 1 AND IDRADNR = 1"_s); },
              u"3"_s, u"5"_s});
}

// The one-day check's "Kons, kg" of the first kind for the protein feed; the later write the second kind's.
TEST_F(DroppedValue, TheOneDayChecksAmount)
{
    const auto checkGrid = [this]() -> TDBGridNew * {
        auto *w = qobject_cast<efk::TEfkForm *>(frame().FindChild(shell::wnd::Efk));
        return w ? w->FeedGrid() : nullptr;
    };
    runTable({"the one-day check", File::Herd, u"VIKONS1"_s, u"-5"_s, u"320"_s, u"340"_s,
              [this, checkGrid]() -> platform::ds::DataGrid * {
                  frame().FuncEfkItemClick();
                  TDBGridNew *grid = checkGrid();
                  if (!grid)
                      return nullptr;
                  grid->setFocus();
                  grid->setCurrentIndex(grid->Model()->index(1, grid->Model()->ColumnOfField(u"VIKONS1"_s)));
                  return grid;
              },
              [this] { return inHerd(u"SELECT VIKONS1 FROM rv_besefkf WHERE IDEFK = 1 AND IDRADNR = 2"_s); },
              [checkGrid](const QString &text) { typeAndEnter(checkGrid(), 1, u"VIKONS2"_s, text, true); },
              [this] { return inHerd(u"SELECT VIKONS2 FROM rv_besefkf WHERE IDEFK = 1 AND IDRADNR = 2"_s); },
              u"310"_s, u"330"_s, true, false});
}

// The feed budget's inventory of the barley: its "Mängd kg"; the later write its "TS %".
TEST_F(DroppedValue, TheFeedBudgetsInventory)
{
    // the budget's need of the barley, as a calculation leaves it
    herd->herdExec(u"INSERT INTO rv_besfbf (IDFB, KDDJTYP, IDFODNR, VIGIVAKGTSTOTAL) VALUES (1, 0, '010-0001-001', 0)"_s);
    herd->herdExec(u"INSERT INTO rv_besfodinv (IDFODNR, DAINV, PCTS, VIFOD, VIFODKGTS) "
                   u"VALUES ('010-0001-001', '2027-03-10', 40, 50000, 20000)"_s);
    const auto inventoryGrid = [this]() -> platform::ds::DataGrid * {
        auto *w = qobject_cast<fodbdg::TFodBdgForm *>(frame().FindChild(shell::wnd::FodBdg));
        return w ? w->dbgFodInv : nullptr;
    };
    runTable({"the feed budget's inventory", File::Herd, u"VIFOD"_s, u"-5"_s, u"30000"_s, u"35000"_s,
              [this, inventoryGrid]() -> platform::ds::DataGrid * {
                  frame().RunCommand(shell::TCmd::FuncFodBdg);
                  auto *w = qobject_cast<fodbdg::TFodBdgForm *>(frame().FindChild(shell::wnd::FodBdg));
                  // the inventories of the feeds the budget needs, shown once it is calculated
                  if (!w)
                      return nullptr;
                  platform::ds::DataGrid *grid = inventoryGrid();
                  if (!grid || grid->Model()->rowCount() < 1)
                      return nullptr;
                  grid->setFocus();
                  grid->setCurrentIndex(grid->Model()->index(0, grid->Model()->ColumnOfField(u"VIFOD"_s)));
                  return grid;
              },
              [this] { return inHerd(u"SELECT VIFOD FROM rv_besfodinv"_s); },
              [inventoryGrid](const QString &text) { typeAndEnter(inventoryGrid(), 0, u"PCTS"_s, text); },
              [this] { return inHerd(u"SELECT PCTS FROM rv_besfodinv"_s); }, u"45"_s, u"50"_s, false, false});
}

} // namespace
