/*
 * Shared behaviour of the ration editors: which keys a field or grid takes, where typing starts in
 * a row, how an editor closes, and how its buttons, list and splitters are laid out. The key
 * handling works through event filters, where returning true swallows the key and false lets it go
 * on to the control. Closing with OK first moves the focus so that the field being typed in is
 * checked, then runs the editor's own query; cancelling drops unwritten input instead. The widgets
 * built here are children of the panel passed in, which owns them.
 */
#include "Qlmst/EditorDialog.h"

#include "CommonSql/FormatSettings.h"
#include "app/shell/ShellSupport.h"
#include "platform/dataset/DataGrid.h"
#include "platform/ui/FormGeometry.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/MessageSeam.h"
#include "platform/ui/WaitCursor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QChildEvent>
#include <QDialog>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

using namespace Qt::Literals::StringLiterals;

namespace qlmst {

TFieldKeys FieldKeys(const TField *field)
{
    return field && platform::ds::IsFloatType(field->DataType()) ? TFieldKeys::Decimals : TFieldKeys::Digits;
}

// The filter puts itself on a view's viewport but not on the parent itself; whoever creates it
// must install it there.
TDigitKeyFilter::TDigitKeyFilter(QObject *parent, std::function<TFieldKeys()> keys)
    : QObject(parent), keys_(std::move(keys))
{
    // the keys typed after the one that opened a cell go to the cell's editor
    if (auto *view = qobject_cast<QAbstractItemView *>(parent))
        view->viewport()->installEventFilter(this);
}

// The tests run from what passes everywhere (digits, control keys) to what depends on the field,
// and a key that no test lets through ends at the beep.
bool TDigitKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded) {
        // a cell editor the grid puts on its viewport
        QObject *child = static_cast<QChildEvent *>(event)->child();
        // ChildAdded can arrive while the child is still being constructed, so it is asked no more
        // than whether it is a widget. Once watched, the child reports its own new children here
        // too, which covers widgets added later inside an editor.
        if (child && child->isWidgetType())
            child->installEventFilter(this);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const QString text = static_cast<QKeyEvent *>(event)->text();
    // Arrow and function keys carry no text, while Backspace, Enter and most Ctrl combinations
    // carry a control character; swallowing them would block moving and editing.
    if (text.isEmpty() || text.at(0).isDigit() || text.at(0).category() == QChar::Other_Control)
        return false;
    const auto *grid = qobject_cast<const platform::ds::DataGrid *>(parent());
    // Worked out anew at every key, because the grid's current field may have changed since the
    // last one. A given function goes before the grid's field.
    const TFieldKeys keys = keys_ ? keys_() : grid ? FieldKeys(grid->SelectedField()) : TFieldKeys::Digits;
    if (keys == TFieldKeys::Any)
        return false;
    if (text == u"-" && keys == TFieldKeys::RangedDecimals)
        return false;
    if ((text == u"," || text == u".") && (keys == TFieldKeys::Decimals || keys == TFieldKeys::RangedDecimals)) {
        // the keypad's point is the decimal separator too
        if (auto *edit = qobject_cast<QLineEdit *>(watched); edit && text == u".") {
            // The point is replaced by the configured separator and the original key is swallowed,
            // or both would be entered. On a grid with no editor open the watched object is no
            // line edit, and the key goes on unchanged.
            edit->insert(QString(FormatSettings().DecimalSeparator));
            return true;
        }
        return false;
    }
    QApplication::beep();
    return true;
}

namespace {

// The first cell of `row` (in the grid's visual column order) that takes
// input and holds no value; -1 when every input cell of the row holds one.
int RowStartColumn(const platform::ds::DataGrid &grid, int row)
{
    // Without a data set the loop is not entered and the result is -1.
    const platform::ds::DataSet *ds = grid.GetDataSet();
    const QHeaderView *header = grid.horizontalHeader();
    for (int visual = 0; ds && visual < grid.ColumnCount(); ++visual) {
        // Columns may have been dragged, so the visual position is turned into the logical index
        // that the grid's other calls take.
        const int column = header->logicalIndex(visual);
        if (column < 0 || !grid.ColumnShown(column) || !grid.CellTakesInput(row, column))
            continue;
        const QVariant value = ds->BufferValue(row, *grid.ColumnField(column));
        // A stored 0 is a value; a cell counts as empty when its value is null or invalid.
        if (!value.isValid() || value.isNull())
            return column;
    }
    return -1;
}

// Refuses, beeping, a character typed on a grid's cell that takes no input.
class TClosedCellKeys : public QObject {
public:
    explicit TClosedCellKeys(platform::ds::DataGrid *grid) : QObject(grid), grid_(grid) { grid->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != grid_ || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Shortcuts with Ctrl or Alt pass, as do keys without a printable character, so moving
        // about from a closed cell still works.
        if (text.isEmpty() || !text.at(0).isPrint() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        const QModelIndex at = grid_->currentIndex();
        if (!at.isValid() || grid_->HoldsEditInProgress() || grid_->CellTakesInput(at.row(), at.column()))
            return false;
        QApplication::beep();
        return true;
    }

private:
    platform::ds::DataGrid *grid_;
};

} // namespace

// Wraps the OnMouseUp handler found at the time of the call. A handler assigned afterwards would
// displace this one, so the grid's own must be set before.
void StartRowsWhereTheyBegin(platform::ds::DataGrid *grid)
{
    using platform::ds::DataGrid;
    new TClosedCellKeys(grid);
    auto earlier = grid->OnMouseUp;
    grid->OnMouseUp = [earlier](DataGrid &g, Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) {
        if (earlier)
            earlier(g, button, mods, x, y);
        // Moving the current cell during an edit would end that edit, so the click is left alone.
        if (button != Qt::LeftButton || g.HoldsEditInProgress())
            return;
        const platform::ds::GridCoord at = g.MouseCoord(x, y);
        // Mouse coordinates count the title rows and the indicator column. With one title row, Y =
        // 3 is data row 2; with the indicator shown, X = 0 is no data column.
        const int firstDataColumn = g.ShowIndicator() ? 1 : 0;
        if (at.Y < g.TitleRowCount() || at.X < firstDataColumn)
            return;
        const int row = at.Y - g.TitleRowCount();
        const int column = g.horizontalHeader()->logicalIndex(g.DataColumn(at.X));
        // the press made the clicked cell current (a refused move left the current cell elsewhere)
        const QModelIndex current = g.currentIndex();
        if (current.row() != row || current.column() != column || g.CellTakesInput(row, column))
            return;
        const int start = RowStartColumn(g, row);
        if (start >= 0)
            g.setCurrentIndex(g.Model()->index(row, start));
    };
}

bool EntersControl(const QEvent *event)
{
    if (event->type() != QEvent::FocusIn)
        return false;
    const Qt::FocusReason reason = static_cast<const QFocusEvent *>(event)->reason();
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

// The buttons stand in the order they are added. The map is held by reference, so it must outlive
// this object, which writes to it at later calls of Add too.
TEditorButtonColumn::TEditorButtonColumn(QDialog *dialog, QWidget *panel, QHash<QString, QPushButton *> &buttons,
                                         int helpContext)
    : panel_(panel), layout_(new QVBoxLayout(panel)), buttons_(buttons)
{
    auto *ok = Add(u"btnOK"_s, u"OK"_s);
    ok->setDefault(true);
    auto *cancel = Add(u"btnCancel"_s, u"Avbryt"_s);
    KeepFocusOnClick(ok);
    auto *help = Add(u"btnHelp"_s, u"&Hjälp"_s);
    layout_->addSpacing(12);
    New = Add(u"btnNew"_s, u"&Lägg till"_s);
    Delete = Add(u"btnDelete"_s, u"&Radera"_s);
    Archive = Add(u"btnArchive"_s, u"Ar&kivera"_s);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(help, &QPushButton::clicked, dialog,
                     [helpContext] { platform::ui::showHelpContext(helpContext); });
}

QPushButton *TEditorButtonColumn::Add(const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, panel_);
    b->setObjectName(name);
    b->setAutoDefault(true);
    layout_->addWidget(b);
    buttons_.insert(name, b);
    return b;
}

// To be called after the last Add, since a button added later would land below the stretch, away
// from the others.
void TEditorButtonColumn::Finish() { layout_->addStretch(1); }

// Tab still reaches the button, and so does setFocus from code, which EditorMayClose relies on.
void KeepFocusOnClick(QPushButton *button) { button->setFocusPolicy(Qt::TabFocus); }

// The controls let go of their text first, so that it is not written into a data set whose edit is
// then cancelled. Null and closed data sets are skipped.
void DropPendingInput(QWidget *dialog, std::initializer_list<TDataSet *> dataSets)
{
    platform::ui::DropPendingInput(dialog);
    for (TDataSet *ds : dataSets)
        if (ds && ds->Active())
            platform::ds::GuardDataAction([ds] { ds->Cancel(); });
}

void FocusRefusedField(const QString &field, QWidget *control, QWidget *newButton)
{
    // A closed name field cannot take the focus, so the new button stands in for it. Should that
    // button be null, the check below ends the call.
    if (field == u"BENAMN" && control && !control->isEnabled())
        control = newButton;
    if (!control)
        return;
    control->setFocus();
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->selectAll();
}

// True lets the editor close; a refused field, a false answer from the query or an exception keeps
// it open.
bool EditorMayClose(QWidget *dialog, QPushButton *ok, const std::function<bool()> &closeQuery)
{
    if (ok && dialog->focusWidget()) {
        QWidget *typing = dialog->focusWidget();
        ok->setFocus();
        // the field refused what was typed (the refusal is shown) and kept the focus; the
        // dialog may not be the active window again yet when the refusal's box has just closed
        if (typing != ok && ok->isEnabled() && dialog->focusWidget() == typing)
            return false;
    }
    platform::ui::WaitCursor wait;
    try {
        return closeQuery();
    } catch (...) {
        // a refused input stops the closing silently (it was shown); any other error is reported
        shell::ReportException(std::current_exception());
        return false;
    }
}

QToolButton *NewShowArchivedButton(QWidget *panel)
{
    auto *b = new QToolButton(panel);
    b->setObjectName(u"sbnShowArchived"_s);
    b->setCheckable(true);
    b->setText(u"Visar inte arkiverade"_s);
    return b;
}

// setChecked emits toggled when the state changes, but not clicked, so a handler connected to
// toggled also runs from here, before the text is set.
void SetArchivedToggle(QToolButton *toggle, bool show)
{
    toggle->setChecked(show);
    toggle->setText(show ? u"Visar arkiverade"_s : u"Visar inte arkiverade"_s);
}

platform::ds::DataGrid *NewSelectGrid(QWidget *panel, TDataSource *source, const QStringList &columns,
                                      int minimumWidth)
{
    auto *grid = new platform::ds::DataGrid(panel);
    grid->setObjectName(u"dbgSelect"_s);
    grid->SetDataSource(source);
    grid->SetSelected(columns);
    grid->SetReadOnly(true);
    grid->SetRowSelect(true);
    grid->SetShowIndicator(false);
    grid->SetFillLastColumn(true);
    grid->setMinimumWidth(minimumWidth);
    return grid;
}

// The toggle takes the width the arrows leave, and the grid takes the height below that row.
TRationListWidgets BuildRationList(QWidget *panel, TDataSource *source, const QStringList &columns, int minimumWidth)
{
    TRationListWidgets w;
    auto *layout = new QVBoxLayout(panel);
    auto *arrows = new QHBoxLayout;
    w.MoveUp = new QToolButton(panel);
    w.MoveUp->setObjectName(u"sbnMoveUp"_s);
    w.MoveUp->setArrowType(Qt::UpArrow);
    w.MoveDown = new QToolButton(panel);
    w.MoveDown->setObjectName(u"sbnMoveDown"_s);
    w.MoveDown->setArrowType(Qt::DownArrow);
    w.ShowArchived = NewShowArchivedButton(panel);
    arrows->addWidget(w.MoveUp);
    arrows->addWidget(w.MoveDown);
    arrows->addWidget(w.ShowArchived, 1);
    layout->addLayout(arrows);
    w.Grid = NewSelectGrid(panel, source, columns, minimumWidth);
    layout->addWidget(w.Grid, 1);
    return w;
}

// With panes of 200, 500 and 300 (1000 in all), SplitHL 250 and SplitH 600 give 250, 600 and 150.
// A vertical pair of 300 and 400 with SplitV 350 becomes 350 and 350. The totals are kept because
// the last pane takes the remainder; when the stored sizes exceed the total it turns negative,
// which is left to the fit check. The horizontal splitter needs at least two panes.
void RestoreRationSplitters(QSplitter *horizontal, QSplitter *vertical, const TRationWindowLayout &layout)
{
    QList<int> across = horizontal->sizes();
    const int wide = std::accumulate(across.begin(), across.end(), 0);
    if (layout.SplitHL > 0)
        across[0] = layout.SplitHL;
    if (layout.SplitH > 0)
        across[1] = layout.SplitH;
    if (across.size() > 2 && wide > 0)
        across[2] = wide - across[0] - across[1];
    QList<int> down = vertical->sizes();
    if (layout.SplitV > 0 && down.size() == 2)
        down = {layout.SplitV, down[0] + down[1] - layout.SplitV};
    // sizes from another screen that would squeeze a pane leave that splitter as designed
    const int least = platform::ui::DesignedHeight(vertical, kLeastRationPane);
    // The two splitters are judged separately, so a stored size that fits one is used even when
    // the other is refused.
    if (platform::ui::SplitterSizesFit(horizontal, across, least))
        horizontal->setSizes(across);
    if (platform::ui::SplitterSizesFit(vertical, down, least))
        vertical->setSizes(down);
}

// Rows count from 0 within the buffer. Lookups in the map must use upper-case names, whatever the
// case of the field's own name.
QVariantMap BufferRowValues(TDataSet &ds, int row)
{
    QVariantMap map;
    if (row < 0 || row >= ds.BufferRowCount())
        return map;
    for (TField *f : ds.Fields())
        map.insert(f->FieldName().toUpper(), ds.BufferValue(row, *f));
    return map;
}

} // namespace qlmst
