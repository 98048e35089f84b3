#pragma once
// What the editor dialogs of type rations, young-stock rations and one-day
// checks share in their windows.
//
// TEditorButtonColumn lays out the column of buttons at the editor's side:
// OK (the default), Avbryt, Hjälp, a gap, Lägg till, Radera and Arkivera, then
// whatever the editor adds with Add, then a stretch (Finish). Enter presses the
// button that has the focus (each is an auto-default), and OK wherever else
// the focus is that leaves Enter to the dialog; each button is kept by its
// object name in the dialog's own map. OK
// accepts, Avbryt rejects and Hjälp opens the help context; Lägg till,
// Radera, Arkivera and the added buttons are the editor's to connect.
//
// The list panel (the rations, their archived toggle and, for numbered
// rations, the arrows that move one) is built by the functions below; what
// the arrows, the toggle and a drag do stays with each editor.
//
// RestoreRationSplitters serves the type-ration and young-stock windows.
//
// TFocusFilter, an event filter, runs a function when its widget gets or
// loses the focus; EntersControl tells the user's entering a control from
// the focus coming back to it. TDigitKeyFilter keeps the keys of amount
// fields and grids of amounts. StartRowsWhereTheyBegin keeps typing in a
// grid of ration rows in the row the user chose.

#include "CommonSql/SqlDataSets.h"
#include "Qlmst/RationNumbers.h"

#include <QEvent>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <initializer_list>

class QDialog;
class QPushButton;
class QSplitter;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace platform::ds {
class DataGrid;
}

namespace qlmst {

// Runs a function when the watched widget gets (or loses) the focus, as
// `type` says (QEvent::FocusIn or FocusOut); the event goes on.
class TFocusFilter : public QObject {
public:
    TFocusFilter(QObject *parent, QEvent::Type type, std::function<void()> fn)
        : QObject(parent), type_(type), fn_(std::move(fn))
    {
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == type_)
            fn_();
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> fn_;
};

// What an amount field or a grid cell takes besides digits and control keys:
//  - Digits: nothing else; a minus is dropped like any other key.
//  - Decimals: "," and the keypad's "." (the decimal separator).
//  - RangedDecimals: as Decimals, and a minus, for a field whose range starts
//    at 0: it refuses the text with its range message when it is left, and
//    nothing of it is stored.
//  - Any: every key.
enum class TFieldKeys { Digits, Decimals, RangedDecimals, Any };

// What a field of amounts takes: Decimals for a field with decimals (a real),
// Digits for a whole number (and for no field).
TFieldKeys FieldKeys(const TField *field);

// Drops, beeping, every key an amount field or the current cell of a grid of
// amounts does not take (`keys`; when not given, FieldKeys of a grid's current
// field, Digits for any other control). Installed on a grid, it keeps the keys
// of the cell editor the grid opens the same way.
class TDigitKeyFilter : public QObject {
public:
    explicit TDigitKeyFilter(QObject *parent, std::function<TFieldKeys()> keys = {});
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<TFieldKeys()> keys_;
};

// A grid of rows filled in from their first cell that takes input (a type
// ration's columns, a young-stock ration's intervals; a cell takes input by
// DataGrid::CellTakesInput). A left click that makes a cell that takes no
// input current, in a row with an input cell that holds no value, puts the
// current cell on the row's first such empty cell in the grid's visual column
// order, whether the row is empty or holds values the editor chained into it:
// what is typed next, with Tab between the values, lands in the row clicked,
// never (by Tab past the closed cells) in a later one. In a row whose input
// cells all hold values the click stays where it is, so that no stored value
// is typed over unasked; a click on a cell that takes input stays on that
// cell. A character typed on a cell that takes no input is refused with a
// beep. The grid's OnMouseUp hook is kept and runs first.
void StartRowsWhereTheyBegin(platform::ds::DataGrid *grid);

// Whether `event` is the user entering a control: a focus-in that neither a
// closing pop-up (the control's own drop-down list, a menu) nor the
// window's activation brought back to the control that had the focus.
bool EntersControl(const QEvent *event);

class TEditorButtonColumn {
public:
    TEditorButtonColumn(QDialog *dialog, QWidget *panel, QHash<QString, QPushButton *> &buttons, int helpContext);
    // A button below the last one, kept under `name`.
    QPushButton *Add(const QString &name, const QString &caption);
    // The stretch below the last button.
    void Finish();

    QPushButton *New = nullptr;
    QPushButton *Delete = nullptr;
    QPushButton *Archive = nullptr;

private:
    QWidget *panel_;
    QVBoxLayout *layout_;
    QHash<QString, QPushButton *> &buttons_;
};

// Puts the focus on the control of a refused field, its text selected. A
// name that is closed (the list's only row has none yet: the user gives it
// through "Lägg till") sends the focus to `newButton`.
void FocusRefusedField(const QString &field, QWidget *control, QWidget *newButton);

// Whether an editor may close: its OK button takes the focus first (so that a
// field being typed in ends its edit; a field that refuses it keeps the focus
// and the editor stays), then `closeQuery` runs under an hourglass. An error
// of `closeQuery` is reported (a refusal already shown stays silent) and the
// editor stays. Without `ok` (Avbryt) no field is ended.
bool EditorMayClose(QWidget *dialog, QPushButton *ok, const std::function<bool()> &closeQuery);

// A dialog's OK that a mouse click does not give the focus: the field being
// typed in is not left by the press (which would check its text once more),
// the dialog decides what becomes of it. (Avbryt is kept so by the program's
// input rules, platform/ui/InputRules.h.)
void KeepFocusOnClick(QPushButton *button);

// Avbryt: what the dialog's grid cells and fields hold unwritten is dropped
// (platform/ui/InputRules.h; also when the dialog is rejected from code), and
// the pending edits of `dataSets` are cancelled; nothing is written and no
// refusal is shown again.
void DropPendingInput(QWidget *dialog, std::initializer_list<TDataSet *> dataSets);

// The toggle above an editor's list that shows the archived rows too:
// checkable, "Visar inte arkiverade" while up.
QToolButton *NewShowArchivedButton(QWidget *panel);
// The editor's list: read-only, whole rows selected, no indicator, the last
// column filling the width; `columns` in the grid's selection notation.
// The toggle pressed (archived rows shown) or up, with its text.
void SetArchivedToggle(QToolButton *toggle, bool show);
platform::ds::DataGrid *NewSelectGrid(QWidget *panel, TDataSource *source, const QStringList &columns,
                                      int minimumWidth);

// The list panel of an editor of numbered rations: a row with the arrows that
// move the current ration up and down and the archived toggle, above the list.
struct TRationListWidgets {
    QToolButton *MoveUp = nullptr;
    QToolButton *MoveDown = nullptr;
    QToolButton *ShowArchived = nullptr;
    platform::ds::DataGrid *Grid = nullptr;
};
TRationListWidgets BuildRationList(QWidget *panel, TDataSource *source, const QStringList &columns, int minimumWidth);

// Gives a ration window's splitters their stored sizes (0 keeps a size): the
// list and panel widths of the horizontal one, the top height of the vertical
// one. Stored sizes that do not fit the window (a pane below its minimum or
// kLeastRationPane designed pixels, or more than the window holds) are left
// out: that splitter keeps its default layout.
inline constexpr int kLeastRationPane = 80;
void RestoreRationSplitters(QSplitter *horizontal, QSplitter *vertical, const TRationWindowLayout &layout);

// The values of a row of the data set's buffer by upper-case field name;
// empty for a row outside the buffer.
QVariantMap BufferRowValues(TDataSet &ds, int row);

} // namespace qlmst
