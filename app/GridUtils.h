#pragma once
// Common grid behaviour of the feed tables and ration windows: sorting a
// client data set by a column title (ascending, then descending), telling a
// title click from the start of a column drag, hint hit tests on grids whose
// title row is split into a group half and a column half, the alternating row
// colour test, and the column-definition lines (field, width, title, read-only
// flag, group).

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataGrid.h"

#include <QPoint>
#include <QStringList>

using TwwDBGrid = platform::ds::DataGrid;

// Sorts by the column's field (a lookup field by its key fields) with the
// index key + "__IdxA" or, when that is the current one, key + "__IdxD",
// created on first use from the sort-list entry whose first field is the key
// (all its fields), else from the key alone. False for a missing, calculated
// or non-sortable field.
bool SortByGridColumn(platform::ds::ClientDataSet &dataSet, const QString &fieldName, const QStringList &sortList);

// Title-click tests: 0 outside the cells, 1 the top-left title cell, 2 the
// upper half of a grouped column's title, 4 a data row or the first column,
// 3 a column title, 5 a click on a column title (released, or pressed again,
// within 5 pixels of the stored position). `column` gets the data column.
int GridTitleMouseDown(TwwDBGrid &grid, int x, int y, int &column, QPoint &pressPosition);
int GridTitleMouseUp(TwwDBGrid &grid, int x, int y, int &column, QPoint &pressPosition);

// 0 same cell (and title half) as the previous call; 2 upper title half of a
// grouped column; 3 lower title half; 4 a data cell; 1 anything else. The
// column and row are -1 outside the cells.
int GridHintHitTest(TwwDBGrid &grid, int x, int y, int &column, int &row);

// The line between the group half and the column half of the title row.
int TitleMidY(const TwwDBGrid &grid);
// True while the row being drawn has the grid's alternating colour.
bool IsAlternateGridRow(const TwwDBGrid &grid);

QString FormatSelectedEntry(const QString &fieldName, int width, const QString &title, bool readOnly,
                            const QString &group);
void SetColumnsGroup(TwwDBGrid &grid, const QStringList &fieldNames, const QString &group);
bool IsFieldInGroup(const TwwDBGrid &grid, const QString &fieldName, const QString &group);
bool IsGroupedColumn(const TwwDBGrid &grid, int column);

void SetGridColumnMoveSize(TwwDBGrid &grid, bool moving, bool sizing);
void SetGridReadOnly(TwwDBGrid &grid);
void SetGridEditable(TwwDBGrid &grid);
