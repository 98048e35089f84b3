#pragma once
// Rules for the user's mouse and keys that hold in every window and dialog
// of the program, kept by one application-wide event filter that the program
// installs at start (and the tests' common main): a window gets them without
// asking.
//
// The wheel acts only where the user aimed it. A control that shows a value
// (combo box, spin box, date edit, slider) changes by the wheel only while it
// has the focus, and the wheel never gives the focus to a control; over a
// control without the focus the wheel goes on to the control's scrolling
// parent as usual. Scroll bars keep the wheel. A cell editor open in a grid never steps by the wheel: the wheel
// scrolls the grid. The keys keep their steps. The wheel turns no tab strip:
// a tab changes by a click or the keys only, the way the window chooses it.
//
// A press in a window on something that takes no focus (a window tab, a
// title band, a tool button, the window's background) ends the edit in
// progress of the control that has the focus there, as a press that takes the
// focus into another control does: a grid's open cell is written, or refused
// with its message and kept, and then the press does nothing more. The keys
// that follow start anew. The control's own presses (a grid's cells, titles
// and scroll bars), a dialog's "Avbryt" and a window's own way out (a "Stäng"
// marked by MarkWayOut, whose click runs the window's close handling, which
// settles the edit itself) keep their rules. A press on the window's menu bar
// opens a menu and is no leave.
//
// Every window shows which control has the keyboard focus (its focus frame),
// also before the focus first moves by the keyboard.
//
// Escape in a dialog that holds data controls (controls that keep typed
// input until it is written, see PendingInput, and fields checked on leaving,
// platform/ui/LeaveCheck.h) undoes the edit in progress
// first: an open cell editor, a data control whose text differs from the
// value it holds stored, or a plain text box typed in since it took the focus
// (a search box) gets its value back at the first press, refused or not, with
// no refusal shown, and the dialog stays with every other input. Escape with
// nothing in progress, the dialog's "Avbryt" button and its close button are
// the dialog's way out at the first press: they drop what the controls hold
// unwritten, without checking it, before the dialog is rejected; the dialog's
// own reject then stores nothing of it. OK (accept) drops nothing: a dialog
// may still post what its controls hold as it closes. A click on "Avbryt"
// leaves the focus where it is, so that the press does not check the field
// being left first. A pop-up of the dialog (a drop-down list) and a window
// over it (a message) keep their own Escape.

#include <QString>

class QAbstractButton;
class QWidget;

namespace platform::ui {

// A control that keeps the user's input until it is written (a data-bound
// edit, a grid's cell editor).
class PendingInput {
public:
    virtual ~PendingInput() = default;
    // Whether the control holds an edit in progress: input typed and not
    // written yet (refused or not), or a cell editor open. Escape undoes it
    // before it leaves the dialog.
    virtual bool HoldsEditInProgress() const { return false; }
    // Discards what the control holds unwritten, as its own Escape would: the
    // stored value shows again, nothing is written and no refusal is shown.
    virtual void DropPendingInput() = 0;
    // Ends the edit in progress as leaving the control for another one does
    // (a grid's open cell editor: its text written, or refused with its
    // message and kept); false when it was refused. A control that keeps its
    // input until it is left by the focus does nothing here.
    virtual bool EndEditInProgress() { return true; }
    // The widget that shows the input held (a grid's open cell editor), where
    // the focus goes for the user to correct it or drop it by Escape.
    virtual QWidget *HeldField();
};

// The caption of the button that cancels a dialog.
inline const QString kCancelCaption = QStringLiteral("Avbryt");

// Installs the rules on the running application (once; later calls do nothing).
void InstallInputRules();

// Marks a button whose click closes its window through the window's own close
// handling, or runs a command that writes what is typed before it runs, which
// settles the edit in progress itself (written, told, or dropped when already
// refused and told): a press on it ends no edit first.
void MarkWayOut(QAbstractButton *button);

// Marks a control whose press chooses another window (the frame's strip of
// window tabs): the edit a press there ends, refused, is told in a box that
// names the way (kLeaveHeldNote, platform/ui/LeaveCheck.h).
void MarkWindowChoice(QWidget *control);

// Whether `window` holds a control with pending input (PendingInput) or a
// field checked on leaving (platform/ui/LeaveCheck.h).
bool HoldsDataControls(const QWidget *window);
// Drops the pending input of every such control in `window`.
void DropPendingInput(QWidget *window);
// Ends the edit in progress of every control of `window` that holds typed
// input (a grid's open cell editor, a data control), as leaving the control
// does, the one holding the focus last; false at the first one refused or not
// written (told, and the text kept in it; MarkHeldInput). Windows of their own inside it (a tool window) are not part of
// it; for a window inside another (an MDI window) its controls are its own.
bool EndPendingInput(QWidget *window);
// Marks the control (a data control, a grid, a field checked on leaving)
// whose text was just refused or not written, told, and kept in it: the
// control that holds the user.
void MarkHeldInput(QWidget *control);
// A quit or a herd switch held by input of `window` that could not be
// written: the focus goes into the field that holds it (HeldField), its window
// activated, so that the user's next key acts there and Escape drops it at
// once: the control marked last (MarkHeldInput) while it still holds its text,
// else the first control that holds input. With `selectCellText` (a command
// held), a grid's cell editor shows its text selected, so that what the user
// types replaces it. False when no control of `window` holds input.
bool FocusHeldInput(QWidget *window, bool selectCellText = false);

} // namespace platform::ui
