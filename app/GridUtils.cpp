/*
 * Helpers that act on the grid or client data set the caller passes in: sorting through named
 * indexes, hit tests on a title row split into two halves, and edits of the tab-separated column
 * lines. Mouse-down and mouse-up go through one classifier, and the caller keeps the press
 * position between the two calls. The hint test remembers its last cell in one static record
 * instead. Group membership is read from the fifth tab field of the lines in Selected(), and
 * SetColumnsGroup replaces the text after the last tab.
 */
#include "app/GridUtils.h"

using namespace platform::ds;

bool SortByGridColumn(ClientDataSet &dataSet, const QString &fieldName, const QStringList &sortList)
{
    Field *f = dataSet.FindField(fieldName);
    if (!f || f->DataType() == FieldType::Blob || f->DataType() == FieldType::Unknown)
        return false;
    QString key;
    if (f->Kind() == FieldKind::Lookup)
        key = f->KeyFields();
    else if (f->Kind() == FieldKind::Data)
        key = f->FieldName();
    else
        return false;
    // The current index name is the toggle state: while NAME__IdxA is active the next call picks
    // NAME__IdxD, and with any other index active it goes back to NAME__IdxA.
    const bool ascending = dataSet.IndexName() != key + QStringLiteral("__IdxA");
    const QString wanted = key + (ascending ? QStringLiteral("__IdxA") : QStringLiteral("__IdxD"));
    if (!dataSet.FindIndexDef(wanted)) {
        QString fields = key;
        // An entry "NAME;DATE" serves the key NAME and adds DATE as a tie-breaker. A key that
        // itself holds a semicolon cannot equal a first part, so it is indexed by its own fields.
        for (const QString &entry : sortList)
            if (entry.section(QLatin1Char(';'), 0, 0).compare(key, Qt::CaseInsensitive) == 0) {
                fields = entry;
                break;
            }
        dataSet.AddIndex(wanted, fields, ascending ? IndexOptions(0) : IndexOptions(ixDescending));
    }
    dataSet.SetIndexName(wanted);
    return true;
}

int TitleMidY(const TwwDBGrid &grid)
{
    if (auto *header = qobject_cast<const platform::ds::GroupHeader *>(grid.horizontalHeader()))
        return header->y() + header->MidY();
    // Without a group header the title is taken to fill the space above the viewport: a viewport
    // starting at 40 gives 20.
    return grid.viewport()->geometry().top() / 2;
}

bool IsAlternateGridRow(const TwwDBGrid &grid) { return grid.IsAlternateRow(grid.PaintingRow()); }

bool IsGroupedColumn(const TwwDBGrid &grid, int column)
{
    if (column < 0)
        return false;
    const GridColumn c = grid.Model()->ColumnAt(column);
    if (c.FieldName.isEmpty())
        return false;
    for (const QString &line : grid.Selected())
        if (line.section(QLatin1Char('\t'), 0, 0).compare(c.FieldName, Qt::CaseInsensitive) == 0
            && !line.section(QLatin1Char('\t'), 4).isEmpty())
            return true;
    return false;
}

namespace {

int titleTest(TwwDBGrid &grid, int x, int y, int &column, QPoint &press, bool down)
{
    column = -1;
    const GridCoord c = grid.MouseCoord(x, y);
    if (c.X < 0 || c.Y < 0)
        return 0;
    const int ind = grid.ShowIndicator() ? 1 : 0;
    if (ind && c.X == 0 && c.Y == 0)
        return 1;
    column = grid.DataColumn(c.X);
    if (c.Y == 0 && y <= TitleMidY(grid) && IsGroupedColumn(grid, column))
        return 2;
    if (c.Y > 0 || c.X == 0)
        return 4;
    const bool movable = grid.ColumnMoving() && column >= grid.FixedCols();
    const bool near = std::abs(x - press.x()) < 5 && std::abs(y - press.y()) < 5;
    // A column that cannot be moved stores the point on press and compares on release: press at
    // (100, 8), release at (103, 9) gives 5. For a movable column the roles swap, so the release
    // stores and the next press compares. A distance of exactly 5 is no longer near.
    if (down == movable)
        return near ? 5 : 3;
    press = QPoint(x, y);
    return 3;
}

struct HintMemory {
    int col = -1, row = -1, half = -1;
};
HintMemory &hintMemory()
{
    static HintMemory m;
    return m;
}

} // namespace

int GridTitleMouseDown(TwwDBGrid &grid, int x, int y, int &column, QPoint &pressPosition)
{
    return titleTest(grid, x, y, column, pressPosition, true);
}

int GridTitleMouseUp(TwwDBGrid &grid, int x, int y, int &column, QPoint &pressPosition)
{
    return titleTest(grid, x, y, column, pressPosition, false);
}

int GridHintHitTest(TwwDBGrid &grid, int x, int y, int &column, int &row)
{
    const GridCoord c = grid.MouseCoord(x, y);
    const int half = c.Y == 0 ? (y > TitleMidY(grid) ? 1 : 0) : -1;   // 1 lower, 0 upper, -1 none
    HintMemory &m = hintMemory();
    // After a reset the memory holds -1 three times, so a point reported as cell (-1, -1) also
    // counts as unchanged and gives 0.
    if (c.X == m.col && c.Y == m.row && half == m.half) {
        column = c.X < 0 ? -1 : grid.DataColumn(c.X);
        row = c.Y < 0 ? -1 : c.Y - grid.TitleRowCount();
        return 0;
    }
    column = row = -1;
    int result = 1;
    if (c.X >= 0 && c.Y >= 0) {
        column = grid.DataColumn(c.X);
        // With one title row, grid row 1 is data row 0 and a title cell gives -1.
        row = c.Y - grid.TitleRowCount();
        if (column >= 0 && column < grid.ColumnCount()) {
            if (c.Y == 0)
                result = half == 1 ? 3 : (IsGroupedColumn(grid, column) ? 2 : 1);
            else
                result = 4;
        }
    }
    // Result 1 clears the memory, so coming back to the earlier cell reports it afresh instead of
    // as unchanged.
    if (result >= 2) {
        m.col = c.X;
        m.row = c.Y;
        m.half = half;
    } else {
        m = HintMemory();
    }
    return result;
}

QString FormatSelectedEntry(const QString &fieldName, int width, const QString &title, bool readOnly,
                            const QString &group)
{
    return FormatColumnLine(GridColumn{fieldName, width, title, readOnly, group});
}

void SetColumnsGroup(TwwDBGrid &grid, const QStringList &fieldNames, const QString &group)
{
    QStringList lines = grid.Selected();
    for (QString &line : lines) {
        const QString field = line.section(QLatin1Char('\t'), 0, 0);
        if (!fieldNames.contains(field, Qt::CaseInsensitive))
            continue;
        // Everything up to the last tab is kept, so the line must already carry its group field,
        // even an empty one.
        line = line.left(line.lastIndexOf(QLatin1Char('\t')) + 1) + group;
        grid.SetSelected(lines);
    }
}

bool IsFieldInGroup(const TwwDBGrid &grid, const QString &fieldName, const QString &group)
{
    for (const QString &line : grid.Selected())
        if (line.section(QLatin1Char('\t'), 0, 0).compare(fieldName, Qt::CaseInsensitive) == 0
            && line.section(QLatin1Char('\t'), 4) == group)
            return true;
    return false;
}

void SetGridColumnMoveSize(TwwDBGrid &grid, bool moving, bool sizing)
{
    grid.SetColumnMoving(moving);
    grid.SetColumnSizing(sizing);
}

namespace {
void setEditing(TwwDBGrid &grid, bool readOnly)
{
    // changing the editing option resets moving and sizing: keep them
    const bool moving = grid.ColumnMoving(), sizing = grid.ColumnSizing();
    grid.SetReadOnly(readOnly);
    SetGridColumnMoveSize(grid, moving, sizing);
}
} // namespace

void SetGridReadOnly(TwwDBGrid &grid) { setEditing(grid, true); }
void SetGridEditable(TwwDBGrid &grid) { setEditing(grid, false); }
