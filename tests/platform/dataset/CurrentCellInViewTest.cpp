// The current cell of a grid with frozen columns is where the user sees it:
// a move by key, click or sort that makes a scrolling cell current brings it
// beside the frozen columns, never under them, and a key typed on a current
// cell that the scroll bar took out of view brings it back before its value
// is written, so the value lands in the cell the user sees.
#include <gtest/gtest.h>

#include "CurrentCellShown.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataGrid.h"
#include "tests/support/TypeKeys.h"

#include <QApplication>
#include <QScrollBar>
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

    FrozenFeeds()
    {
        cds.AddField("NR", FieldType::Integer);
        cds.AddField("NAMN", FieldType::String, 40);
        for (int c = 1; c <= 6; ++c)
            cds.AddField(QStringLiteral("V%1").arg(c), FieldType::Float);
        cds.CreateDataSet();
        for (int r = 1; r <= 30; ++r)
            cds.AppendRecord({r, QStringLiteral("Fodermedel %1").arg(r), 1.0, 2.0, 3.0, 4.0, 5.0, 6.0});
        cds.First();
        grid.SetDataSource(&src);
        QStringList lines{"NR\t4\tNr\tT\t", "NAMN\t20\tNamn\tT\t"};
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
    // Scrolled sideways by the scroll bar as far as it goes: the first amounts lie under the frozen columns.
    void scrollAcross()
    {
        grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
        QApplication::processEvents();
    }
};

} // namespace



TEST(CurrentCellInView, AMoveByKeyClickOrSortBringsTheCellBesideTheFrozenColumns)
{
    FrozenFeeds f;
    ASSERT_TRUE(f.frozen);
    f.scrollAcross();
    ASSERT_GT(f.grid.horizontalScrollBar()->value(), 0);
    // the point where the frozen part ends, and a column partly under it
    const int cover = f.frozen->geometry().right() + 1 - f.grid.viewport()->x();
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
        {"click on the part beside the frozen columns", 2, kFeedNrCol,
         [&f, cover] {
             // the second amount half under the frozen part, clicked where it shows
             QScrollBar *across = f.grid.horizontalScrollBar();
             across->setValue(f.grid.horizontalHeader()->sectionPosition(kV2) - cover + f.grid.columnWidth(kV2) / 2);
             QApplication::processEvents();
             ASSERT_EQ(f.grid.columnAt(cover + 3), kV2);
             QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, QPoint(cover + 3, f.grid.rowViewportPosition(4) + 3));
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
        const int left = f.grid.columnViewportPosition(f.grid.currentIndex().column());
        if (c.column2 >= kV1)
            EXPECT_GE(left, cover);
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

    // the current amount scrolled out under the frozen part by the scroll bar, then "7" Enter
    f.grid.setFocus();
    f.grid.setCurrentIndex(f.cell(4, kV2));
    f.scrollAcross();
    ASSERT_LT(f.grid.columnViewportPosition(kV2), f.frozen->geometry().right() + 1 - f.grid.viewport()->x());
    testsupport::TypeKeys("7");
    EXPECT_TRUE(gridview::CurrentCellShown(f.grid));
    testsupport::TypeKeys("\n");
    QApplication::processEvents();
    f.cds.CheckBrowseMode();
    ASSERT_TRUE(f.cds.Locate("NR", 5));
    EXPECT_EQ(f.cds.FieldByName("V2").AsFloat(), 7.0);
}
