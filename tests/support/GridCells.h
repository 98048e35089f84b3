#pragma once
// Where a grid shows a cell, for a mouse that acts on it as the user's does: a
// frozen column's cell shows in the grid's frozen part, any other in the grid's
// scrolling part.

#include "platform/dataset/DataGrid.h"

#include <QTest>

namespace testsupport {

struct CellSpot {
    QWidget *viewport = nullptr;   // the part's viewport, which the mouse events go to
    QPoint center;                 // the cell's middle there
};

inline CellSpot CellShownAt(const platform::ds::DataGrid &grid, const QModelIndex &index)
{
    const QTableView *part = &grid;
    if (grid.IsFrozenColumn(index.column()))
        part = grid.findChild<QTableView *>(QString(), Qt::FindDirectChildrenOnly);
    return {part->viewport(), part->visualRect(index).center()};
}

// A click on a cell where the grid shows it.
inline void ClickCell(const platform::ds::DataGrid &grid, const QModelIndex &index)
{
    const CellSpot spot = CellShownAt(grid, index);
    QTest::mouseClick(spot.viewport, Qt::LeftButton, {}, spot.center);
}

// The mouse moved over a cell where the grid shows it.
inline void HoverCell(const platform::ds::DataGrid &grid, const QModelIndex &index)
{
    const CellSpot spot = CellShownAt(grid, index);
    QTest::mouseMove(spot.viewport, spot.center);
}

} // namespace testsupport
