#include "platform/dataset/CellDelegate.h"

#include "platform/core/Exceptions.h"
#include "platform/dataset/DataGrid.h"
#include "platform/dataset/SpinCellEditor.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QScopedValueRollback>
#include <QSpinBox>

namespace platform::ds {

CellDelegate::CellDelegate(DataGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

void CellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!grid_)
        return;   // the grid is going
    CellAttributes attrs;
    attrs.Font = option->font;
    attrs.Text = option->palette.color(QPalette::Text);
    const bool highlight = option->state & QStyle::State_Selected;
    grid_->calcCellAttributes(index.row(), index.column(), highlight, attrs);
    option->font = attrs.Font;
    option->palette.setColor(QPalette::Text, attrs.Text);
    if (highlight)
        option->palette.setColor(QPalette::HighlightedText, attrs.Text == grid_->palette().color(QPalette::Text)
                                                                ? grid_->palette().color(QPalette::HighlightedText)
                                                                : attrs.Text);
    if (attrs.Background.isValid())
        option->backgroundBrush = attrs.Background;
}

QWidget *CellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // a check-box cell changes by Space or a click, never in a text editor
    if (index.flags().testFlag(Qt::ItemIsUserCheckable))
        return nullptr;
    QWidget *editor = nullptr;
    if (Field *f = grid_->Model()->FieldAt(index.column()))
        editor = grid_->createCellEditor(f->FieldName(), parent);
    if (!editor)
        editor = QStyledItemDelegate::createEditor(parent, option, index);
    // a list opens with nothing chosen; setEditorData then shows the stored entry, if any
    if (auto *list = qobject_cast<QComboBox *>(editor); list && !list->isEditable())
        list->setCurrentIndex(-1);
    if (editor)
        open_.insert(editor, index);
    return editor;
}

void CellDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    open_.remove(editor);
    QStyledItemDelegate::destroyEditor(editor, index);
}

void CellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (!grid_)
        return;
    Field *f = grid_->Model()->FieldAt(index.column());
    if (auto *spin = qobject_cast<SpinCellEditor *>(editor); spin && f) {
        // a text being typed is never replaced under the typist
        if (!spin->Modified())
            spin->ShowValue(grid_->GetDataSet()->BufferValue(index.row(), *f));
        return;
    }
    if (auto *line = qobject_cast<QLineEdit *>(editor); line && line->isModified())
        return;
    if (auto *list = qobject_cast<QComboBox *>(editor); list && !list->isEditable()) {
        // the stored entry, or none (an empty cell, a value the list does not hold);
        // a choice the user made and that is not written yet stays
        if (!pending(list, index))
            list->setCurrentIndex(list->findText(index.data(Qt::EditRole).toString()));
        return;
    }
    if (auto *d = qobject_cast<QDoubleSpinBox *>(editor); d && f) {
        d->setValue(grid_->GetDataSet()->BufferValue(index.row(), *f).toDouble());
        return;
    }
    if (auto *s = qobject_cast<QSpinBox *>(editor); s && f) {
        s->setValue(grid_->GetDataSet()->BufferValue(index.row(), *f).toInt());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void CellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (!grid_)
        return;
    committed_ = writeEditor(editor, model, index);
}

bool CellDelegate::eventFilter(QObject *object, QEvent *event)
{
    if (!grid_)
        return false;
    auto *editor = qobject_cast<QWidget *>(object);
    if (!editor)
        return QStyledItemDelegate::eventFilter(object, event);
    if (!open_.contains(editor))
        return false;
    // focus or keys that move while the editor's own text is being written commit nothing again
    if (committing_ && (event->type() == QEvent::FocusOut || event->type() == QEvent::KeyPress))
        return false;
    if (event->type() == QEvent::KeyPress) {
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        const int key = keyEvent->key();
        EndEditHint hint = NoHint;
        if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && (keyEvent->modifiers() & Qt::ShiftModifier)))
            hint = EditPreviousItem;
        else if (key == Qt::Key_Tab)
            hint = EditNextItem;
        else if (key == Qt::Key_Enter || key == Qt::Key_Return)
            hint = SubmitModelCache;
        else if (key == Qt::Key_Escape) {
            close(editor, RevertModelCache);
            return true;
        } else
            return QStyledItemDelegate::eventFilter(object, event);
        if (commit(editor))
            close(editor, hint);
        return true;
    }
    if (event->type() == QEvent::FocusOut) {
        // another window taking the activation (a message, a dialog, another
        // program), a menu opening or the menu bar taking the keys (Alt, a
        // press on it) is no leave either: the text waits in the cell for the
        // user's next key or for what posts next (the command chosen there
        // posts what it needs), refused or not
        if (const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason)
            return false;
        // focus that moves within the editor or into its pop-up is no leave
        for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (w == editor)
                return false;
        // the grid hidden with its window (minimised, hidden, closing), or the
        // focus moved on under a pop-up: what is typed is written as on leaving
        // the cell, through the grid that owns the editor only (the frozen
        // columns' view shares this delegate but not the editor); a refused text
        // is not refused again as its window goes and waits in the cell for the
        // return (a text whose write failed waits for the user's Enter, leave or
        // posting: its window going is no new try, and tells nothing)
        if (QApplication::activePopupWidget() || !grid_->isVisible()) {
            if (editor != refused_ && editor != failed_ && commit(editor))
                close(editor, NoHint);
            return false;
        }
        // a message or a dialog over the window is no leave either: a refused
        // text is not refused again under it
        if (editor == refused_ && (!QApplication::focusWidget() || QApplication::focusWidget()->window() != editor->window()))
            return false;
        // a refused text was told once in its grid: a press on the grid or a grid that
        // scrolls with it (a cell, a title, a scroll bar) leaving it unchanged is refused
        // again without a word (a press on another control, an action of the window, is told)
        const bool toldAlready = editor == refused_ && textOf(editor) == refusedText_
                                 && grid_->ScrollsWith(QApplication::focusWidget());
        if (toldAlready || !commit(editor)) {
            // the press that took the focus met the refusal: it does nothing
            // more (no other row, list line or button acts on it)
            if (static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason)
                SwallowPressAfterRefusal();
            editor->setFocus();
            return true;
        }
        close(editor, NoHint);
        return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void CellDelegate::CancelOpenEditors()
{
    const QList<QObject *> editors = open_.keys();
    for (QObject *object : editors)
        if (auto *editor = qobject_cast<QWidget *>(object); editor && open_.contains(object))
            close(editor, RevertModelCache);
    refused_ = nullptr;
    failed_ = nullptr;
}

QModelIndex CellDelegate::OpenCell() const
{
    for (auto it = open_.cbegin(); it != open_.cend(); ++it)
        if (it.value().isValid())
            return it.value();
    return QModelIndex();
}

QWidget *CellDelegate::RefusedEditor() const
{
    return refused_ && open_.contains(refused_.data()) ? refused_.data() : nullptr;
}

bool CellDelegate::endEditors(bool unchangedToo)
{
    if (committing_)
        return true;
    const QList<QObject *> editors = open_.keys();
    for (QObject *object : editors) {
        auto *editor = qobject_cast<QWidget *>(object);
        if (!editor || !open_.contains(object))
            continue;
        if (!unchangedToo && !pending(editor, open_.value(object)))
            continue;
        // an unchanged editor writes nothing by commit's own rule
        if (!commit(editor)) {
            editor->setFocus();
            return false;
        }
        close(editor, NoHint);
    }
    return true;
}

bool CellDelegate::writeEditor(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *spin = qobject_cast<SpinCellEditor *>(editor)) {
        if (!spin->Modified())
            return true;
        QString text;
        try {
            text = spin->CheckedText(grid_->Model()->ColumnLabel(index.column()));
        } catch (const platform::Exception &e) {
            ReportDataError(e.message());
            return false;
        }
        if (!model->setData(index, text))
            return false;
        spin->MarkCommitted();
        return true;
    }
    if (auto *d = qobject_cast<QDoubleSpinBox *>(editor)) {
        d->interpretText();
        return model->setData(index, FloatToText(d->value()));
    }
    if (auto *s = qobject_cast<QSpinBox *>(editor)) {
        s->interpretText();
        return model->setData(index, QString::number(s->value()));
    }
    // a list where nothing is chosen writes nothing
    if (auto *list = qobject_cast<QComboBox *>(editor); list && !list->isEditable() && list->currentIndex() < 0)
        return true;
    const QByteArray property = editor->metaObject()->userProperty().name();
    return model->setData(index, editor->property(property.isEmpty() ? "text" : property.constData()),
                          Qt::EditRole);
}

bool CellDelegate::pending(QWidget *editor, const QPersistentModelIndex &index) const
{
    if (auto *spin = qobject_cast<SpinCellEditor *>(editor))
        return spin->Modified();
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->isModified();
    if (!index.isValid())
        return false;
    const QString stored = index.data(Qt::EditRole).toString();
    // a list holds something to write only once an entry other than the stored one is chosen
    if (auto *list = qobject_cast<QComboBox *>(editor); list && !list->isEditable())
        return list->currentIndex() >= 0 && list->currentText() != stored;
    if (auto *d = qobject_cast<QDoubleSpinBox *>(editor))
        return FloatToText(d->value()) != stored;
    if (auto *n = qobject_cast<QSpinBox *>(editor))
        return QString::number(n->value()) != stored;
    const QByteArray property = editor->metaObject()->userProperty().name();
    return editor->property(property.isEmpty() ? "text" : property.constData()).toString() != stored;
}

bool CellDelegate::commit(QWidget *editor)
{
    // an editor left as it stands writes nothing: the record is not taken into editing
    if (!pending(editor, open_.value(editor))) {
        refused_ = nullptr;
        refusedText_.clear();
        failed_ = nullptr;
        return true;
    }
    committed_ = true;
    QPointer<QWidget> alive(editor);
    const QScopedValueRollback<bool> writing(committing_, true);
    // through the grid, which hands an editor of its frozen part to that part
    grid_->TakeWriteFailure();
    grid_->commitCellEditor(editor);
    const bool ok = committed_ || !alive;
    // a write the disk or the database failed (told) is no refusal: the text stays in its
    // editor, and the next Enter, leave or posting tries it again, told again if it fails again
    const bool failed = !ok && grid_->TakeWriteFailure();
    refused_ = ok || failed ? nullptr : editor;
    refusedText_ = refused_ ? textOf(editor) : QString();
    failed_ = failed ? editor : nullptr;
    if (!ok)
        platform::ui::MarkHeldInput(grid_);
    return ok;
}

void CellDelegate::close(QWidget *editor, EndEditHint hint)
{
    // every editor, frozen or not, closes through the grid's own rules (Tab's next
    // input cell, Enter's move down); one the commit's own refresh of the grid took
    // away leaves the focus in the grid
    if (open_.contains(editor))
        grid_->closeCellEditor(editor, hint);
    else if (!grid_->hasFocus() && grid_->isVisible())
        grid_->setFocus();
}

QString CellDelegate::textOf(QWidget *editor)
{
    if (auto *list = qobject_cast<QComboBox *>(editor))
        return list->currentText();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(editor))
        return spin->text();
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->text();
    const QByteArray property = editor->metaObject()->userProperty().name();
    return editor->property(property.isEmpty() ? "text" : property.constData()).toString();
}

QModelIndex CellDelegate::CellOf(QWidget *editor) const { return open_.value(editor); }

} // namespace platform::ds
