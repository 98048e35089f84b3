#pragma once
// The frozen columns of a grid: a view of their own over the grid's rows and
// selection, at the grid's left. It takes no focus of its own (a click on it
// gives the grid the focus); its cell editors are the grid's, opened, written
// and closed through the grid and its rules, and the keys they pass on and a
// move of the current cell away from them are the grid's too.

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
    // Whether an editor is one of this part's.
    bool Holds(const QWidget *editor) const;
    // The grid's write and close of an editor of this part (the grid's rules come after).
    void CommitOwnEditor(QWidget *editor);
    void CloseOwnEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint);

protected:
    // Edits asked of this part (a double-click) go through the grid's rules.
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    // A key an editor of this part passes on (an arrow, a page key) is the grid's, under its
    // rules: the text is written before the current cell moves, and a refused one moves nothing.
    void keyPressEvent(QKeyEvent *event) override;
    // A move of the current cell away from an open editor of this part ends the editor through
    // the grid's rules (written, or refused, told once and kept), never by Qt's own write and
    // close of the editor at a move.
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    // A write or close asked of this part goes through the grid as every other.
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    DataGrid *grid_;
    bool moving_ = false;   // Qt's handling of a move of the current cell runs
};

} // namespace platform::ds
