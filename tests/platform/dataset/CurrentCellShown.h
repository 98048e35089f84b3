#pragma once
// Whether the user sees a grid's current cell where the grid shows it, and its
// columns whole beside each other; and a walk across a grid with frozen columns
// by the arrow keys that looks at the current cell after every key.

#include "platform/dataset/DataGrid.h"
#include "tests/support/TypeKeys.h"
#include "tests/support/WheelNotch.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <string>
#include <vector>

namespace gridview {

// The grid's frozen columns (a view of their own over the scrolling part), or nullptr.
inline QTableView *FrozenPart(const platform::ds::DataGrid &grid)
{
    return grid.findChild<QTableView *>(QString(), Qt::FindDirectChildrenOnly);
}

// A column as the user sees it in a grid, in grid coordinates: where the whole column lies
// (right end excluded) and the part of it that shows, in the frozen part or the scrolling one.
struct SeenColumn {
    int column = -1;
    bool frozen = false;
    int left = 0, right = 0;
    int shownLeft = 0, shownRight = 0;
};

// The right edge of what a grid shows of its columns (grid coordinates): its frame or its
// upright scroll bar.
inline int ColumnsRightEdge(const platform::ds::DataGrid &grid)
{
    const QScrollBar *down = grid.verticalScrollBar();
    return grid.contentsRect().right() + 1 - (down->isVisible() ? down->width() : 0);
}

// The columns the user sees in `grid`, left to right: the frozen part's as far as it reaches,
// then the scrolling part's from where the frozen part ends, each cut by the grid's edges.
inline std::vector<SeenColumn> SeenColumns(const platform::ds::DataGrid &grid)
{
    std::vector<SeenColumn> seen;
    const int edge = ColumnsRightEdge(grid);
    auto add = [&](const QTableView &view, bool frozen, int from, int to) {
        const QHeaderView *titles = view.horizontalHeader();
        for (int v = 0; v < titles->count(); ++v) {
            const int c = titles->logicalIndex(v);
            if (titles->isSectionHidden(c))
                continue;
            const int left = view.viewport()->mapTo(&grid, QPoint(titles->sectionViewportPosition(c), 0)).x();
            const int right = left + titles->sectionSize(c);
            const int shownLeft = std::max(left, from), shownRight = std::min(right, to);
            if (shownLeft < shownRight)
                seen.push_back({c, frozen, left, right, shownLeft, shownRight});
        }
    };
    int scrolledFrom = grid.viewport()->x();
    if (const QTableView *frozen = FrozenPart(grid); frozen && !frozen->isHidden()) {
        const int from = frozen->viewport()->mapTo(&grid, QPoint(0, 0)).x();
        add(*frozen, true, from, std::min({from + frozen->viewport()->width(), frozen->geometry().right() + 1, edge}));
        scrolledFrom = std::max(scrolledFrom, frozen->geometry().right() + 1);
    }
    add(grid, false, scrolledFrom, std::min(grid.viewport()->x() + grid.viewport()->width(), edge));
    return seen;
}

// Whether the user sees the whole of a column of `grid`, from its left edge to its right one.
inline bool ColumnShownWhole(const platform::ds::DataGrid &grid, int column)
{
    for (const SeenColumn &c : SeenColumns(grid))
        if (c.column == column)
            return c.shownLeft == c.left && c.shownRight == c.right;
    return false;
}

// What the user sees of `grid`'s columns in words: "'Namn' 2..250 | 'Kons, kg' 251..346 (of 251..400)".
inline std::string SeenInWords(const platform::ds::DataGrid &grid)
{
    QStringList words;
    for (const SeenColumn &c : SeenColumns(grid)) {
        QString word = QStringLiteral("'%1' %2..%3")
                           .arg(grid.Model()->headerData(c.column, Qt::Horizontal).toString().simplified())
                           .arg(c.shownLeft)
                           .arg(c.shownRight);
        if (c.shownLeft != c.left || c.shownRight != c.right)
            word += QStringLiteral(" (of %1..%2)").arg(c.left).arg(c.right);
        words << word;
    }
    return words.join(QStringLiteral(" | ")).toStdString();
}

// What is wrong with the columns the user sees in `grid`: empty when each shows whole right
// beside the one before it (the frozen ones, then the scrolling ones from where the frozen
// part ends), none over another and none cut but the last one, by the grid's right edge.
inline std::string ColumnsMisdrawn(const platform::ds::DataGrid &grid)
{
    const std::vector<SeenColumn> seen = SeenColumns(grid);
    const int edge = ColumnsRightEdge(grid);
    bool wrong = false;
    for (size_t i = 0; i < seen.size(); ++i) {
        const SeenColumn &c = seen[i];
        const bool lastCutByTheEdge = i + 1 == seen.size() && c.shownRight == edge;
        if (c.shownLeft != c.left || (c.shownRight != c.right && !lastCutByTheEdge))
            wrong = true;
        if (i > 0 && c.shownLeft != seen[i - 1].shownRight)
            wrong = true;
    }
    return wrong ? grid.objectName().toStdString() + " shows " + SeenInWords(grid) : std::string();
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
