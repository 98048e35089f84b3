#include "platform/dataset/FrozenColumnsView.h"

#include "platform/dataset/DataGrid.h"

#include <QKeyEvent>
#include <QScopedValueRollback>

namespace platform::ds {

FrozenColumnsView::FrozenColumnsView(DataGrid *grid) : QTableView(grid), grid_(grid)
{
    setFocusPolicy(Qt::NoFocus);
    setFocusProxy(grid);
    // the grid brings its current cell into view; this part follows its rows
    setAutoScroll(false);
}

bool FrozenColumnsView::OpenEditor(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    return QTableView::edit(index, trigger, event);
}

QModelIndex FrozenColumnsView::MoveFrom(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    return QTableView::moveCursor(action, modifiers);
}

bool FrozenColumnsView::Holds(const QWidget *editor) const { return editor && viewport()->isAncestorOf(editor); }

void FrozenColumnsView::CommitOwnEditor(QWidget *editor) { QTableView::commitData(editor); }

void FrozenColumnsView::CloseOwnEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // the focus goes back to the grid before the editor goes (this part takes none of its
    // own: it would pass it on to the window's next control). No focus policy is set here:
    // set on this part it would pass on to the grid, its focus proxy, and leave the grid
    // taking no click. The editor's leave is this close: it hears no focus loss of its own.
    if (editor && editor->hasFocus()) {
        editor->removeEventFilter(itemDelegate());
        grid_->setFocus(Qt::OtherFocusReason);
    }
    QTableView::closeEditor(editor, hint);
}

bool FrozenColumnsView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // under the grid's rules (a double-click with an action, a number cell's keys), which
    // open the editor here through OpenEditor
    return grid_->editCell(index, trigger, event);
}

void FrozenColumnsView::keyPressEvent(QKeyEvent *event)
{
    // this part takes no focus: a key here comes from one of its editors, and goes on to the
    // grid, this part's parent, whose rules take it as they take one from the grid's own editors
    event->ignore();
}

void FrozenColumnsView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // the editor left behind ends under the grid's rules first; what Qt then does on a move (write
    // the editor it finds and close it) is none of this part's: it would write a refused text
    // again, tell it again and drop it
    // (a refused text told already waits in its editor)
    if (previous.isValid() && indexWidget(previous) && !grid_->HoldsRefusedText())
        grid_->EndEditInProgress();
    const QScopedValueRollback<bool> moving(moving_, true);
    QTableView::currentChanged(current, previous);
}

void FrozenColumnsView::commitData(QWidget *editor)
{
    if (!moving_)
        grid_->commitCellEditor(editor);
}

void FrozenColumnsView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (!moving_)
        grid_->closeCellEditor(editor, hint);
}

} // namespace platform::ds
