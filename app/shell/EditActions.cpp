/*
 * Reads a focused control's own state to tell which of undo, cut, copy and paste it can do now.
 * EditActionStates finds the kind of control by cast, and a line edit or text edit helper fills
 * the four flags in that order. Nothing is stored, so the answer holds only for the moment of the
 * call.
 */
#include "app/shell/EditActions.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace shell {
namespace {

bool clipboardHasText()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    // mimeData() may return null, so the pointer is tested first.
    return data && data->hasText();
}

std::array<bool, 4> lineEditStates(const QLineEdit *edit)
{
    const bool writable = !edit->isReadOnly();
    const bool selection = edit->hasSelectedText() && edit->echoMode() == QLineEdit::Normal;
    return {writable && edit->isUndoAvailable(), writable && selection, selection, writable && clipboardHasText()};
}

// QTextEdit and QPlainTextEdit share no base class with these members, hence a template.
template <typename Edit> std::array<bool, 4> textEditStates(const Edit *edit)
{
    const bool writable = !edit->isReadOnly();
    const bool selection = edit->textCursor().hasSelection();
    return {writable && edit->document()->isUndoAvailable(), writable && selection, selection,
            writable && edit->canPaste()};
}

} // namespace

std::array<bool, 4> EditActionStates(const QWidget *focus)
{
    if (!focus)
        return {};
    if (const auto *edit = qobject_cast<const QLineEdit *>(focus))
        return lineEditStates(edit);
    if (const auto *edit = qobject_cast<const QTextEdit *>(focus))
        return textEditStates(edit);
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(focus))
        return textEditStates(edit);
    // Spin boxes and editable combo boxes edit through a line edit of their own.
    if (qobject_cast<const QAbstractSpinBox *>(focus)) {
        if (const auto *edit = focus->findChild<const QLineEdit *>(QString(), Qt::FindDirectChildrenOnly))
            return lineEditStates(edit);
    }
    // lineEdit() is null for a combo box that is not editable; such a box ends in the all-false
    // return.
    if (const auto *combo = qobject_cast<const QComboBox *>(focus); combo && combo->lineEdit())
        return lineEditStates(combo->lineEdit());
    return {};
}

} // namespace shell
