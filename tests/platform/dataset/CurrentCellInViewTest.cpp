// The current cell of a grid with frozen columns is where the user sees it:
// a move by key, click or sort that makes a scrolling cell current brings it
// into view beside the frozen columns, and a key typed on a current cell that
// the scroll bar took out of view brings it back before its value is written,
// so the value lands in the cell the user sees. The scrolling part begins
// whole where the frozen columns end; an open cell editor never moves out of
// sight (a scroll ends the edit first, a refusal keeps the grid where it is);
// a frozen cell is typed into where it shows; a double-click with an action
// opens no editor, and a key typed after it none until a cell is chosen again.
#include <gtest/gtest.h>

#include "CurrentCellShown.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataGrid.h"
#include "platform/ui/ScriptedMessages.h"
#include "tests/support/TypeKeys.h"
#include "tests/support/WheelNotch.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>

#include <functional>

using namespace platform::ds;

namespace {

constexpr int kFeedNrCol = 0, kFeedNameCol = 1, kV1 = 2, kV2 = 3, kV3 = 4, kV6 = 7;

// Feeds with a number and a name frozen at the left and six amounts beside them, in a grid
// too narrow for all of them.
struct FrozenFeeds {
    ClientDataSet cds;
    DataSource src{&cds};
    DataGrid grid;
    QTableView *frozen = nullptr;

    // `nameTakesInput`: the name can be typed in (as in the herd's feedstuff table)
    explicit FrozenFeeds(bool nameTakesInput = false)
    {
        cds.AddField("NR", FieldType::Integer);
        cds.AddField("NAMN", FieldType::String, 40);
        for (int c = 1; c <= 6; ++c)
            cds.AddField(QStringLiteral("V%1").arg(c), FieldType::Float).SetMaxValue(100);
        cds.CreateDataSet();
        for (int r = 1; r <= 30; ++r)
            cds.AppendRecord({r, QStringLiteral("Fodermedel %1").arg(r), 1.0, 2.0, 3.0, 4.0, 5.0, 6.0});
        cds.First();
        grid.SetDataSource(&src);
        QStringList lines{"NR\t4\tNr\tT\t", nameTakesInput ? "NAMN\t20\tNamn\tF\t" : "NAMN\t20\tNamn\tT\t"};
        for (int c = 1; c <= 6; ++c)
            lines << QStringLiteral("V%1\t8\tNivå %1\tF\t").arg(c);
        grid.SetSelected(lines);
        grid.SetFixedCols(2);
        grid.resize(grid.CharWidth() * 44 + 80, 240);
        grid.show();
        QApplication::setActiveWindow(&grid);
        grid.setFocus();
        QApplication::processEvents();
        frozen = gridview::FrozenPart(grid);
    }
    QModelIndex cell(int row, int column) const { return grid.Model()->index(row, column); }
    // Scrolled sideways by the scroll bar as far as it goes: the first amounts are out of view.
    void scrollAcross()
    {
        grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
        QApplication::processEvents();
    }
    // The stored amounts of a feed, V1 to V6.
    QList<double> amounts(int nr)
    {
        cds.CheckBrowseMode();
        EXPECT_TRUE(cds.Locate("NR", nr));
        QList<double> values;
        for (int c = 1; c <= 6; ++c)
            values << cds.FieldByName(QStringLiteral("V%1").arg(c)).AsFloat();
        return values;
    }
    // The open cell editor's widget, in whichever part it is, or nullptr.
    QWidget *editor() const { return grid.CellEditor(grid.currentIndex()); }
    // Whether the open editor lies wholly in the part of the grid that shows its cell.
    bool editorShown() const
    {
        QWidget *w = editor();
        if (!w || !w->isVisible())
            return false;
        const QWidget *part = w->parentWidget();
        return part->rect().contains(QRect(w->mapTo(part, QPoint(0, 0)), w->size())) && gridview::CurrentCellShown(grid);
    }
};

} // namespace



TEST(CurrentCellInView, AMoveByKeyClickOrSortBringsTheCellBesideTheFrozenColumns)
{
    FrozenFeeds f;
    ASSERT_TRUE(f.frozen);
    f.scrollAcross();
    ASSERT_GT(f.grid.horizontalScrollBar()->value(), 0);
    const struct {
        const char *name;
        int row, column;             // the current cell before, the grid then scrolled across
        std::function<void()> move;
        int column2;                 // the current column after
    } cases[] = {
        {"Right from the name", 2, kFeedNameCol, [] { testsupport::PressKey(Qt::Key_Right); }, kV1},
        {"Left", 2, kV3, [] { testsupport::PressKey(Qt::Key_Left); }, kV2},
        {"Down in an amount scrolled under", 2, kV1, [] { testsupport::PressKey(Qt::Key_Down); }, kV1},
        {"Tab from the name", 2, kFeedNameCol, [] { testsupport::PressKey(Qt::Key_Tab); }, kV1},
        {"Shift+Tab", 2, kV2, [] { testsupport::PressKey(Qt::Key_Backtab, Qt::ShiftModifier); }, kV1},
        {"End", 2, kFeedNameCol, [] { testsupport::PressKey(Qt::Key_End); }, kV6},
        {"Home", 2, kV6, [] { testsupport::PressKey(Qt::Key_Home); }, kFeedNrCol},
        {"click on the column beside the frozen columns", 2, kFeedNrCol,
         [&f] {
             f.grid.horizontalScrollBar()->setValue(1);
             QApplication::processEvents();
             ASSERT_EQ(f.grid.columnAt(0), kV2);
             QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, QPoint(3, f.grid.rowViewportPosition(4) + 3));
         },
         kV2},
        {"sort", 2, kV1, [&f] { f.cds.SetIndexFieldNames("NAMN DESC"); }, kV1},
    };
    // every column by Right and back by Left
    EXPECT_EQ(gridview::ColumnsHiddenWalkingAcross(f.grid, 2), QStringList());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        f.grid.CancelEditing();
        f.cds.SetIndexFieldNames("NR");
        f.grid.setFocus();
        f.grid.setCurrentIndex(f.cell(c.row, c.column));
        f.scrollAcross();
        c.move();
        QApplication::processEvents();
        EXPECT_EQ(f.grid.currentIndex().column(), c.column2);
        EXPECT_TRUE(gridview::CurrentCellShown(f.grid));
    }
}

// The type-ration window's case: the amounts scrolled sideways, a click on a feed's name,
// Right and "5" Enter: the 5 is written into the amount the Right made current, which the
// user sees beside the name. Also a key typed on a current amount that the scroll bar
// moved out of view afterwards brings the amount back before it is written.
TEST(CurrentCellInView, AValueTypedAfterAMoveLandsInTheCellTheUserSees)
{
    FrozenFeeds f;
    ASSERT_TRUE(f.frozen);
    f.scrollAcross();
    QTest::mouseClick(f.frozen->viewport(), Qt::LeftButton, {}, f.frozen->visualRect(f.cell(2, kFeedNameCol)).center());
    ASSERT_EQ(f.grid.currentIndex(), f.cell(2, kFeedNameCol));
    testsupport::PressKey(Qt::Key_Right);
    ASSERT_TRUE(gridview::CurrentCellShown(f.grid));
    testsupport::TypeKeys("5");
    QWidget *editor = f.grid.indexWidget(f.grid.currentIndex());
    ASSERT_TRUE(editor);
    EXPECT_TRUE(gridview::CurrentCellShown(f.grid)) << "the editor is where the user sees the cell";
    testsupport::TypeKeys("\n");
    QApplication::processEvents();
    f.cds.CheckBrowseMode();
    ASSERT_TRUE(f.cds.Locate("NR", 3));
    EXPECT_EQ(f.cds.FieldByName("V1").AsFloat(), 5.0);
    EXPECT_EQ(f.cds.FieldByName("V2").AsFloat(), 2.0);

    // the current amount scrolled out of view by the scroll bar, then "7" Enter
    f.grid.setFocus();
    f.grid.setCurrentIndex(f.cell(4, kV2));
    f.scrollAcross();
    ASSERT_FALSE(gridview::CurrentCellShown(f.grid));
    testsupport::TypeKeys("7");
    EXPECT_TRUE(gridview::CurrentCellShown(f.grid));
    testsupport::TypeKeys("\n");
    QApplication::processEvents();
    f.cds.CheckBrowseMode();
    ASSERT_TRUE(f.cds.Locate("NR", 5));
    EXPECT_EQ(f.cds.FieldByName("V2").AsFloat(), 7.0);
}

// The scrolling part begins where the frozen columns end and moves by whole columns: at
// every position of the scroll bar, the end included, its first column shows whole beside
// them, and the last column can be brought into view whole.
TEST(CurrentCellInView, NothingOfAScrolledColumnShowsBesideTheFrozenColumns)
{
    FrozenFeeds f;
    ASSERT_TRUE(f.frozen);
    QScrollBar *across = f.grid.horizontalScrollBar();
    ASSERT_GT(across->maximum(), 0);
    EXPECT_EQ(f.frozen->width(), DataGrid::kIndicatorWidth + f.grid.ColumnWidth(kFeedNrCol) + f.grid.ColumnWidth(kFeedNameCol));
    EXPECT_EQ(gridview::PositionsWithACutColumn(f.grid), QList<int>());
    // by whole columns: each step of the bar moves the next amount to the frozen edge, the last one in view at the end
    for (int value = 0; value <= across->maximum(); ++value) {
        across->setValue(value);
        EXPECT_EQ(f.grid.columnAt(0), kV1 + value);
    }
    EXPECT_LE(f.grid.columnViewportPosition(kV6) + f.grid.columnWidth(kV6), f.grid.viewport()->width());
    // the frozen columns never show in the scrolling part
    across->setValue(0);
    for (int x = 0; x < f.grid.viewport()->width(); x += 5)
        EXPECT_GE(f.grid.columnAt(x), kV1) << x;
}

// "3" typed in an amount, then a scroll the user makes: the 3 is stored in the cell where it
// was typed and seen, the editor closes; "5" Enter then brings the current cell back into
// view before it opens, so every value lands in a cell the user sees.
TEST(CurrentCellInView, AScrollWithAnOpenEditorEndsTheEditFirst)
{
    const struct {
        const char *name;
        std::function<void(FrozenFeeds &)> scroll;
    } cases[] = {
        {"a sideways swipe over the amounts",
         [](FrozenFeeds &f) { testsupport::SwipeNotch(f.grid.viewport(), QPoint(f.grid.viewport()->width() - 5, 10)); }},
        {"a sideways swipe over the open editor", [](FrozenFeeds &f) { testsupport::SwipeNotch(f.editor(), QPoint(3, 3)); }},
        {"a sideways swipe over the frozen columns", [](FrozenFeeds &f) { testsupport::SwipeNotch(f.frozen->viewport(), QPoint(20, 10)); }},
        {"the wheel down", [](FrozenFeeds &f) { testsupport::WheelNotch(f.grid.viewport(), -3); }},
        {"the wheel down over the frozen columns", [](FrozenFeeds &f) { testsupport::WheelNotch(f.frozen->viewport(), -3); }},
        {"a held scroll arrow", [](FrozenFeeds &f) {
             f.grid.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
             f.grid.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
         }},
        {"the scroll bar down", [](FrozenFeeds &f) { f.grid.verticalScrollBar()->setValue(20); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FrozenFeeds f;
        f.grid.setCurrentIndex(f.cell(2, kV1));
        testsupport::TypeKeys("3");
        ASSERT_TRUE(f.editorShown());
        c.scroll(f);
        QApplication::processEvents();
        EXPECT_FALSE(f.grid.HoldsEditInProgress()) << "the edit ended before the cell moved";
        EXPECT_EQ(f.grid.currentIndex(), f.cell(2, kV1));
        EXPECT_EQ(f.amounts(3), (QList<double>{3, 2, 3, 4, 5, 6}));
        EXPECT_TRUE(f.grid.hasFocus());
        testsupport::TypeKeys("5");
        EXPECT_TRUE(f.editorShown()) << "the next key opens its editor where it is seen";
        testsupport::TypeKeys("\n");
        QApplication::processEvents();
        EXPECT_EQ(f.amounts(3), (QList<double>{5, 2, 3, 4, 5, 6}));
        for (int nr : {1, 2, 4})
            EXPECT_EQ(f.amounts(nr), (QList<double>{1, 2, 3, 4, 5, 6})) << nr;
    }
}

// A text the grid refuses stops the scroll: the user is told once, the grid stays where the
// editor is seen, more scrolling is held back silently until the text is corrected or dropped,
// and Escape stores nothing.
TEST(CurrentCellInView, ARefusedTextStopsTheScrollAndIsToldOnce)
{
    FrozenFeeds f;
    platform::ui::ScriptedMessages answers;
    SetDataErrorHandler([](const QString &m) { platform::ui::MessageDlg(m, platform::ui::mtError, platform::ui::mbOKOnly); });
    f.grid.setCurrentIndex(f.cell(2, kV1));
    testsupport::TypeKeys("500");
    QScrollBar *across = f.grid.horizontalScrollBar();
    QScrollBar *down = f.grid.verticalScrollBar();
    const int acrossBefore = across->value(), downBefore = down->value();
    testsupport::SwipeNotch(f.grid.viewport(), QPoint(f.grid.viewport()->width() - 5, 10));
    EXPECT_EQ(answers.count(), 1);
    for (int repeat = 0; repeat < 3; ++repeat) {
        testsupport::SwipeNotch(f.grid.viewport(), QPoint(f.grid.viewport()->width() - 5, 10));
        testsupport::WheelNotch(f.grid.viewport(), -3);
        across->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    }
    QApplication::processEvents();
    EXPECT_EQ(answers.count(), 1) << "told once";
    EXPECT_EQ(across->value(), acrossBefore);
    EXPECT_EQ(down->value(), downBefore);
    ASSERT_TRUE(f.grid.HoldsRefusedText());
    EXPECT_TRUE(f.editorShown());
    testsupport::PressKey(Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(f.grid.HoldsEditInProgress());
    EXPECT_EQ(f.amounts(3), (QList<double>{1, 2, 3, 4, 5, 6}));
    // the grid scrolls again
    across->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(across->value(), acrossBefore + 1);
    EXPECT_EQ(answers.count(), 1);
    SetDataErrorHandler(nullptr);
}

// The window made smaller while the last amount is typed in, even narrower than the frozen
// columns: the edit stays open and the cell in view; written, it stays whole in view as long
// as it is current, and a move to another column brings every frozen column back.
TEST(CurrentCellInView, AGridMadeSmallerKeepsTheCellBeingTypedInView)
{
    FrozenFeeds f;
    f.grid.setCurrentIndex(f.cell(20, kV6));
    testsupport::TypeKeys("4");
    ASSERT_TRUE(f.editorShown());
    f.grid.resize(f.grid.width() - f.grid.columnWidth(kV6), f.grid.height() - 120);
    QApplication::processEvents();
    EXPECT_TRUE(f.editorShown());
    testsupport::TypeKeys("2\n");
    EXPECT_EQ(f.amounts(21), (QList<double>{1, 2, 3, 4, 5, 42}));
    // made narrower than the frozen columns: the edit stays open, nothing is written, and the
    // frozen columns give the cell room beside them by whole columns until the edit ends
    f.grid.setCurrentIndex(f.cell(20, kV6));
    testsupport::TypeKeys("7");
    const int frozenWidth = f.frozen->width();
    f.grid.resize(frozenWidth + 2 * f.grid.frameWidth(), f.grid.height());
    QApplication::processEvents();
    ASSERT_TRUE(f.grid.HoldsEditInProgress());
    EXPECT_TRUE(f.editorShown());
    EXPECT_LT(f.frozen->width(), frozenWidth);
    EXPECT_EQ(gridview::ColumnsMisdrawn(f.grid), "");
    testsupport::TypeKeys("5\n");
    EXPECT_FALSE(f.grid.HoldsEditInProgress());
    EXPECT_EQ(f.grid.currentIndex(), f.cell(20, kV6));
    EXPECT_TRUE(gridview::CurrentCellShown(f.grid)) << gridview::SeenInWords(f.grid);
    EXPECT_EQ(gridview::ColumnsMisdrawn(f.grid), "");
    EXPECT_EQ(f.amounts(21), (QList<double>{1, 2, 3, 4, 5, 75}));
    testsupport::PressKey(Qt::Key_Home);
    QApplication::processEvents();
    EXPECT_EQ(f.grid.currentIndex().column(), kFeedNrCol);
    EXPECT_EQ(f.frozen->width(), frozenWidth);
    EXPECT_EQ(gridview::ColumnsMisdrawn(f.grid), "");
}

// A frozen cell that takes input opens its editor in the frozen part, where the user sees
// it, however far the amounts are scrolled; the keys move across both parts.
TEST(CurrentCellInView, AFrozenCellIsTypedIntoWhereItShows)
{
    FrozenFeeds f(true);
    f.scrollAcross();
    f.grid.setCurrentIndex(f.cell(3, kFeedNameCol));
    testsupport::TypeKeys("Havre");
    ASSERT_TRUE(f.editor());
    EXPECT_EQ(f.editor()->parentWidget(), f.frozen->viewport());
    EXPECT_TRUE(f.editorShown());
    testsupport::TypeKeys("\n");
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), &f.grid) << "the keys go on in the grid";
    f.cds.CheckBrowseMode();
    ASSERT_TRUE(f.cds.Locate("NR", 4));
    EXPECT_EQ(f.cds.FieldByName("NAMN").AsString(), "Havre");
    // Down in the frozen column, Right into the amounts, Left back, Home, Right: the selection is
    // the current cell at every step (never a cell of the scrolling part's corner)
    f.grid.setCurrentIndex(f.cell(3, kFeedNameCol));
    const struct {
        Qt::Key key;
        int row, column;
    } moves[] = {{Qt::Key_Down, 4, kFeedNameCol}, {Qt::Key_Right, 4, kV1}, {Qt::Key_Left, 4, kFeedNameCol},
                 {Qt::Key_Home, 4, kFeedNrCol}, {Qt::Key_Right, 4, kFeedNameCol}};
    for (const auto &move : moves) {
        SCOPED_TRACE(move.key);
        testsupport::PressKey(move.key);
        EXPECT_EQ(f.grid.currentIndex(), f.cell(move.row, move.column));
        EXPECT_EQ(f.grid.selectionModel()->selectedIndexes(), QModelIndexList{f.cell(move.row, move.column)});
        EXPECT_TRUE(gridview::CurrentCellShown(f.grid));
    }
}

// A double-click in a grid with a double-click action does the action only; without one it
// opens the cell's editor as before. After the action the cell under it is not chosen for
// typing: a letter opens no editor there, and an Alt+letter (the window's shortcut to another
// control, the focus then brought back by Tab) opens none, changes no cell and leaves the cell
// unchosen, so that a letter typed after it opens none either.
TEST(CurrentCellInView, ADoubleClickWithAnActionOpensNoCellEditor)
{
    for (const bool action : {true, false}) {
        SCOPED_TRACE(action ? "with an action" : "without an action");
        FrozenFeeds f(true);
        int actions = 0;
        QDialog details;   // the action's window, closed again before the keys
        if (action)
            f.grid.OnDblClick = [&](DataGrid &) {
                ++actions;
                details.show();
                details.hide();
            };
        const struct {
            QTableView *view;
            int column;
        } cells[] = {{&f.grid, kV1}, {f.frozen, kFeedNameCol}};
        for (const auto &cell : cells) {
            SCOPED_TRACE(cell.column);
            f.grid.CancelEditing();
            const QPoint at = cell.view->visualRect(f.cell(5, cell.column)).center();
            QTest::mouseClick(cell.view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(cell.view->viewport(), Qt::LeftButton, {}, at);
            QApplication::processEvents();
            EXPECT_EQ(f.grid.currentIndex(), f.cell(5, cell.column));
            EXPECT_EQ(f.grid.HoldsEditInProgress(), !action);
        }
        EXPECT_EQ(actions, action ? 2 : 0);
        if (!action)
            continue;
        // the action's window closed, the grid's window is active again with the grid taking the
        // keys; the name was double-clicked last: "f" opens nothing there
        f.grid.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.grid));
        ASSERT_EQ(QApplication::focusWidget(), &f.grid);
        testsupport::TypeKeys("f");
        ASSERT_FALSE(f.grid.HoldsEditInProgress()) << "a letter after the action";
        // Alt+F, the window's shortcut to its search box, as in the program; Tab back to the
        // grid, then "f" and Enter: the cell is still not chosen for typing
        QLineEdit search(&f.grid);
        search.setGeometry(0, f.grid.height() - 20, 60, 20);
        search.show();
        QShortcut toSearch(QKeySequence(Qt::ALT | Qt::Key_F), &f.grid);
        QObject::connect(&toSearch, &QShortcut::activated, &search, [&search] { search.setFocus(Qt::ShortcutFocusReason); });
        testsupport::PressKey(Qt::Key_F, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), &search) << "the Alt+letter went to the grid";
        EXPECT_FALSE(f.grid.HoldsEditInProgress()) << "an editor opened by the Alt+letter";
        f.grid.setFocus(Qt::TabFocusReason);   // back as by Tab (the grid is the window here)
        ASSERT_EQ(QApplication::focusWidget(), &f.grid);
        EXPECT_EQ(f.grid.currentIndex(), f.cell(5, kFeedNameCol)) << "the Alt+letter changed the cell";
        testsupport::TypeKeys("f");
        EXPECT_FALSE(f.grid.HoldsEditInProgress()) << "the Alt+letter and the way back chose the cell for typing";
        testsupport::TypeKeys("\n");
        ASSERT_TRUE(f.cds.Locate("NR", 6));
        EXPECT_EQ(f.cds.FieldByName("NAMN").AsString(), "Fodermedel 6");
    }
}
