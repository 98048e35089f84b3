#pragma once
// Whether the user sees a grid's current cell where the grid shows it, and a
// walk across a grid with frozen columns by the arrow keys that looks at the
// current cell after every key.

#include "platform/dataset/DataGrid.h"
#include "tests/support/TypeKeys.h"
#include "tests/support/WheelNotch.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

namespace gridview {

// The grid's frozen columns (a view of their own over the scrolling part), or nullptr.
inline QTableView *FrozenPart(const platform::ds::DataGrid &grid)
{
    return grid.findChild<QTableView *>(QString(), Qt::FindDirectChildrenOnly);
}

// Whether the user sees the current cell where the grid shows it: at its left end, and at its
// right end when it fits beside the frozen columns, the grid shows the view that holds it (the
// frozen part for a frozen column), or the cell's editor.
inline bool CurrentCellShown(const platform::ds::DataGrid &grid)
{
    const QModelIndex at = grid.currentIndex();
    if (!at.isValid())
        return false;
    QTableView *frozen = FrozenPart(grid);
    const bool isFrozen = frozen && !frozen->isHidden() && grid.horizontalHeader()->visualIndex(at.column()) < grid.FixedCols();
    const QTableView *view = isFrozen ? frozen : &grid;
    const QRect r = view->visualRect(at);
    const int cover = frozen && !frozen->isHidden() ? frozen->geometry().right() + 1 - grid.viewport()->x() : 0;
    QList<QPoint> ends{QPoint(r.left() + 2, r.center().y())};
    if (isFrozen || r.width() <= grid.viewport()->width() - cover)
        ends << QPoint(r.right() - 2, r.center().y());
    for (const QPoint p : ends) {
        const QWidget *seen = grid.childAt(view->viewport()->mapTo(&grid, p));
        if (!seen || !(seen == view->viewport() || view->viewport()->isAncestorOf(seen)))
            return false;
    }
    return true;
}

// The grid scrolled sideways by its scroll bar as far as it goes, then a click on the first
// cell of `row` where the user sees it (in the frozen part); the cell clicked.
inline QModelIndex ClickFirstCellScrolledAcross(platform::ds::DataGrid &grid, int row)
{
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    QApplication::processEvents();
    const QModelIndex first = grid.Model()->index(row, grid.horizontalHeader()->logicalIndex(0));
    if (QTableView *frozen = FrozenPart(grid); frozen && !frozen->isHidden())
        QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, frozen->visualRect(first).center());
    else
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(first).center());
    QApplication::processEvents();
    return first;
}

// From the first column of `row`, with the grid scrolled sideways by its scroll bar as far as
// it goes, Right to the last column and Left back to the first, as real keys: the titles of
// the columns where the current cell was not shown (none when every key showed it).
inline QStringList ColumnsHiddenWalkingAcross(platform::ds::DataGrid &grid, int row)
{
    QStringList hidden;
    const QHeaderView *header = grid.horizontalHeader();
    grid.setFocus();
    grid.setCurrentIndex(grid.Model()->index(row, header->logicalIndex(0)));
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    QApplication::processEvents();
    auto look = [&] {
        if (!CurrentCellShown(grid))
            hidden << grid.Model()->headerData(grid.currentIndex().column(), Qt::Horizontal).toString();
    };
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Left}) {
        for (int steps = 0; steps < grid.ColumnCount(); ++steps) {
            const QModelIndex before = grid.currentIndex();
            QTest::keyClick(&grid, key);
            QApplication::processEvents();
            if (grid.currentIndex() == before)
                break;
            look();
        }
    }
    return hidden;
}

// The positions of the grid's sideways scroll bar at which anything of a scrolled column
// shows beside or under the frozen columns: a cut strip of the first column at the frozen
// edge, a scrolling part that does not begin where the frozen part ends, or a frozen column
// in the scrolling part. Every position is tried; the bar is left at its start.
inline QList<int> PositionsWithACutColumn(platform::ds::DataGrid &grid)
{
    QList<int> cut;
    QScrollBar *across = grid.horizontalScrollBar();
    const QTableView *frozen = FrozenPart(grid);
    for (int value = across->minimum(); value <= across->maximum(); ++value) {
        across->setValue(value);
        QApplication::processEvents();
        const int first = grid.columnAt(0);
        const bool edgeClear = !frozen || frozen->isHidden() || frozen->geometry().right() + 1 == grid.viewport()->x();
        if (!edgeClear || first < 0 || grid.columnViewportPosition(first) != 0 || grid.IsFrozenColumn(first)
            || grid.horizontalHeader()->logicalIndexAt(0) != first)
            cut << value;
    }
    across->setValue(across->minimum());
    QApplication::processEvents();
    return cut;
}

// An open cell and a sideways swipe: `before` typed on the current cell, one swipe of the
// touchpad over the middle of the scrolling part, then `after` and Enter, as real events.
// Empty when the swipe ended the edit first and every key went into an editor the user saw;
// else what went wrong.
inline QString TypedAcrossASwipe(platform::ds::DataGrid &grid, const QString &before, const QString &after)
{
    grid.setFocus();
    testsupport::TypeKeys(before);
    if (!grid.HoldsEditInProgress() || !CurrentCellShown(grid))
        return QStringLiteral("no editor opened where it is seen");
    testsupport::SwipeNotch(grid.viewport(), QPoint(grid.viewport()->width() / 2, grid.viewport()->height() / 2));
    QApplication::processEvents();
    if (grid.HoldsEditInProgress())
        return QStringLiteral("the editor stayed open through the swipe");
    testsupport::TypeKeys(after);
    if (!grid.HoldsEditInProgress() || !CurrentCellShown(grid))
        return QStringLiteral("the keys after the swipe went to no editor the user sees");
    testsupport::TypeKeys(QStringLiteral("\n"));
    QApplication::processEvents();
    return QString();
}

// The fields of the frozen columns, in the order the frozen part shows them.
inline QStringList FrozenFields(const platform::ds::DataGrid &grid)
{
    QStringList fields;
    const QHeaderView *header = grid.horizontalHeader();
    for (int v = 0; v < grid.ColumnCount(); ++v)
        if (const int c = header->logicalIndex(v); grid.IsFrozenColumn(c))
            fields << grid.ColumnField(c)->FieldName();
    return fields;
}

// A scrolling column's title dragged with the mouse as the user drags it, over the frozen
// columns' titles: pressed in its middle, moved left a few pixels at a time across the scrolling
// titles and on over the frozen part's, released over the middle of the first frozen title. The
// events go to the window, as from the window system: the press holds the mouse, so the moves
// and the release reach the title row it was pressed in, left of its edge.
inline void DragTitleOverTheFrozenTitles(platform::ds::DataGrid &grid, int column)
{
    QHeaderView *header = grid.horizontalHeader();
    QWidget *top = grid.window();
    QWindow *window = top->windowHandle();
    QTableView *frozen = FrozenPart(grid);
    if (!window || !frozen)
        return;
    const QHeaderView *frozenTitles = frozen->horizontalHeader();
    // the title brought into view first, as by the scroll bar
    static_cast<QAbstractItemView &>(grid).scrollTo(grid.Model()->index(0, column));
    QApplication::processEvents();
    const int y = header->height() - 4;
    const QPoint from = header->viewport()->mapTo(
        top, QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, y));
    const int first = frozenTitles->logicalIndex(0);
    const QPoint to = frozenTitles->viewport()->mapTo(
        top, QPoint(frozenTitles->sectionViewportPosition(first) + frozenTitles->sectionSize(first) / 2, y));
    // the pointer where the events say it is: the title row scrolls the grid by itself while
    // a title is dragged near its edge, as long as the pointer stays there
    auto moveTo = [&](QPoint p) {
        QCursor::setPos(window->mapToGlobal(p));
        QTest::mouseMove(window, p);
    };
    QCursor::setPos(window->mapToGlobal(from));
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (QPoint p = from - QPoint(QApplication::startDragDistance() + 2, 0); p.x() > to.x(); p.rx() -= 6)
        moveTo(p);
    moveTo(to);
    QTest::qWait(100);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    // the pointer moved on to the middle of the scrolling titles, where that scrolling stops
    QCursor::setPos(header->viewport()->mapToGlobal(header->viewport()->rect().center()));
    QTest::qWait(200);
}

} // namespace gridview
