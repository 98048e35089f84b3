#pragma once
// The grid's cell delegate: paints a cell through the grid's colour hooks and
// makes, fills, writes and ends the cell editors of the grid and of its frozen
// part. Commit keys and leaving the cell write the typed text first; a refused
// text keeps its editor open with the text as typed. A write that the disk or
// the database failed (told by the write) is no refusal: the text stays in its
// editor and the next Enter, leave or posting writes it again. A menu opening,
// the menu bar taking the keys or another window taking the focus is no leave:
// the text waits in its editor, refused or not; the grid's window going is no
// new try of a refused or failed text.

#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

namespace platform::ds {

class DataGrid;

class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(DataGrid *grid);

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // An editor the grid let go (closed, or taken away by a refresh of the rows).
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;

    void setEditorData(QWidget *editor, const QModelIndex &index) const override;

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // Commit keys and leaving the cell: the typed text is written first; a
    // refused text keeps the editor open with the text as typed.
    bool eventFilter(QObject *object, QEvent *event) override;

    // Closes every open editor as Escape does: what it holds is dropped, nothing is written.
    void CancelOpenEditors();

    bool HasOpenEditor() const { return !open_.isEmpty(); }

    // The grid is going: an editor losing the focus as Qt tears the widgets down writes nothing.
    void Detach() { grid_ = nullptr; }

    // The cell of an open editor (invalid without one).
    QModelIndex OpenCell() const;

    // Ends every open editor as leaving its cell does: a changed text is written
    // and the editor closes, an unchanged one closes too; false when a text was
    // refused (reported, and the editor keeps it and takes the focus).
    bool EndOpenEditors() { return endEditors(true); }

    // The cell of an open editor (invalid for one that is not open).
    QModelIndex CellOf(QWidget *editor) const;

    // The open editor whose text was refused, or nullptr.
    QWidget *RefusedEditor() const;

    // The open editor whose last write the disk or the database failed, or nullptr.
    QWidget *FailedEditor() const { return failed_ && open_.contains(failed_.data()) ? failed_.data() : nullptr; }

    // A posting of the data set: an open editor's changed text is written as
    // Enter writes it and the editor closes; false when the text was refused
    // (reported, and the editor keeps the text and takes the focus). Inside
    // the write of an editor (its hook posting the row) there is nothing to do.
    bool CommitOpenEditors() { return endEditors(false); }

private:
    // Writes the changed texts of the open editors and closes those editors, and
    // with `unchangedToo` the others as well; false at a refused text, whose
    // editor takes the focus. Inside the write of an editor there is nothing to do.
    bool endEditors(bool unchangedToo);

    bool writeEditor(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const;

    // Whether an editor holds text that is not written yet.
    bool pending(QWidget *editor, const QPersistentModelIndex &index) const;

    bool commit(QWidget *editor);

    // What an editor shows.
    static QString textOf(QWidget *editor);

    // Closes the editor through the grid unless the commit's own refresh of the grid took it away.
    void close(QWidget *editor, EndEditHint hint);

    DataGrid *grid_;
    mutable bool committed_ = true;
    bool committing_ = false;
    QPointer<QWidget> refused_;
    QString refusedText_;   // the text refused_ held when it was refused
    QPointer<QWidget> failed_;   // the open editor whose last write failed (told)
    mutable QHash<QObject *, QPersistentModelIndex> open_;
};

} // namespace platform::ds
