#pragma once
// The frozen columns of a grid: a view of their own over the grid's rows and
// selection, at the grid's left. It takes no focus of its own (a click on it
// gives the grid the focus); its cell editors are the grid's, opened through
// the grid.

#include <QTableView>

namespace platform::ds {

class DataGrid;

class FrozenColumnsView : public QTableView {
public:
    explicit FrozenColumnsView(DataGrid *grid);

    // The grid's edit of a frozen cell: the editor opens here, where the cell shows.
    bool OpenEditor(const QModelIndex &index, EditTrigger trigger, QEvent *event);
    // A move up or down from a frozen current cell, as this part lays its rows out.
    QModelIndex MoveFrom(CursorAction action, Qt::KeyboardModifiers modifiers);

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    DataGrid *grid_;
};

} // namespace platform::ds
