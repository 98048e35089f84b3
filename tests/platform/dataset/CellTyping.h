#pragma once
// Typing into a grid's cell as a user does: the cell is made current and its
// real editor opened, as a click or a key would, with its text selected so the
// keys that follow replace it.

#include "platform/dataset/DataGrid.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QTest>

namespace celltyping {

inline QWidget *OpenCellEditor(platform::ds::DataGrid *grid, int row, const QString &field)
{
    const QModelIndex index = grid->Model()->index(row, grid->Model()->ColumnOfField(field));
    grid->setFocus();
    grid->setCurrentIndex(index);
    grid->edit(index);
    QWidget *editor = grid->CellEditor(index);
    if (!editor)
        return nullptr;
    editor->setFocus();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(editor))
        spin->selectAll();
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->selectAll();
    return editor;
}

// The text an editor shows: a spin box's or a line edit's, else its "text" property.
inline QString EditorText(QWidget *editor)
{
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(editor))
        return spin->text();
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->text();
    return editor ? editor->property("text").toString() : QString();
}

// Opens a cell's editor as above and types `text` into it (not committed); the editor.
inline QWidget *TypeIntoCell(platform::ds::DataGrid *grid, int row, const QString &field, const QString &text)
{
    QWidget *editor = OpenCellEditor(grid, row, field);
    if (editor)
        QTest::keyClicks(editor, text);
    return editor;
}

} // namespace celltyping
