#pragma once
// The rule of a field whose text is checked as the user leaves it (a
// data-aware edit, a date edit, a masked edit, a line edit a window checks on
// leaving), outside a grid. A text the check refuses is told once, by the
// check, quoting the text as typed; the field takes the focus back with that
// text selected, so that what the user types next replaces it there; and the
// key or press that tried to leave does nothing more: Tab moves nowhere, a
// press on a button, a list line or a grid row does not act.
//
// A message, a dialog, a menu or a drop-down list taking the focus for a
// while is no leave, nor is the program losing the focus to another
// program: the focus comes back to the field and nothing is checked (a
// press on another control of the field's window while the program was
// inactive is a leave, checked as the window is active again). Nor is
// what the window manager does on its own: a window moved or resized by its
// frame, minimised or restored, the keyboard taken for its keys, the
// activation handed to another window of the program as a box closes. Another
// window of the program is chosen by the user's press or key there (a click
// into it, on its menu): that is the leave, checked once before the press or
// key acts, and a refusal there holds it with one box that names the way
// (kLeaveHeldNote), the field's window active again. A
// window or control being destroyed (or the program taking the focus away
// with nothing to go to) is no leave either: no check runs on its way out.
// A window that closes settles its fields in its own close handling
// (RunLeaveCheck) before it goes; the focus leaving as it is hidden is no
// leave. A data window inside the main window (an MDI window) counts as a
// window of its own here: its closing hides it while the main window stays. A field whose page is switched away within its window is left.
// Escape and a dialog's Avbryt still get out (platform/ui/InputRules.h): a
// dialog that holds a checked field counts as one holding data controls, so
// a click on its Avbryt leaves the focus in the field and checks nothing.
//
//     platform::ui::CheckOnLeave(edtTotal, [this] { return totalLeft(); });
//
// A control that checks itself as its focus goes (the data-aware controls)
// asks IsLeave and, on a refusal, calls KeepRefusedField.

#include "platform/ui/MessageSeam.h"

#include <QFocusEvent>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace platform::ui {

// Whether a focus-out of `field` is the user leaving it: not a pop-up, a
// menu, a message or a dialog over the window, the program losing the focus,
// the window manager's doings, the field's window hidden or closing, the field
// or its window being destroyed (the focus taken away with nothing to go to),
// nor a refused field taking the focus back. The field's page switched away is
// a leave. A field whose window lost the activation is watched until the
// user's choice is known: where its window gives the focus to another control
// (a press there while the program was inactive), or the user's press or key
// arrives in another window of the program, the field gets the focus-out of
// that leave then (before that press or key acts).
bool IsLeave(QWidget &field, const QFocusEvent &event);

// A window that lost the activation (its own controls watch themselves,
// IsLeave): `leave` runs once the user is known to have left it, by a press or
// key in another window of the program (before that press or key acts) or by
// leaving the program for another (platform/ui/ProgramActivation.h). Nothing
// runs when the activation comes back to the window first: the window
// manager's doings, a message or a menu over the program are no leave.
void WhenWindowLeft(QWidget *window, std::function<void()> leave);

// What the box of a text that holds its field says of the way, when the user
// chose another window over it.
inline const QString kLeaveHeldNote =
    QStringLiteral("Fönstret lämnas inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat.");

// The top-level window of the program a press or key given to `receiver`
// (a widget, or the window system's window of a top-level widget) is for.
QWidget *InputWindowOf(QObject *receiver);

// A field whose text was refused as the focus left it (`reason`: that of the
// focus-out): it takes the focus back with its text selected, and a press
// that was taking the focus elsewhere does nothing more. The field's window
// takes the activation back when another window of the program had it.
void KeepRefusedField(QWidget *field, Qt::FocusReason reason);

// Checks the field each time the user leaves it: `check` tells a refusal
// itself and returns false, and the field keeps the focus and the text
// (KeepRefusedField). The check runs once per leave, also when a refusal's
// message takes the focus. The field owns what is installed.
void CheckOnLeave(QWidget *field, std::function<bool()> check);

// Whether the field's text is checked on leaving by CheckOnLeave.
bool HasLeaveCheck(const QWidget *field);

// Runs the field's check now, as leaving it does (Enter in the field, the
// window's own close handling or page switch): true when the text is taken
// (or the field has no check); a refusal is told by the check and the field
// keeps the focus and the text, selected.
bool RunLeaveCheck(QWidget *field);

// Whether the field holds the very text its last check refused (and told):
// a window's way out drops such a text instead of telling it again.
bool HoldsToldRefusal(const QWidget *field);
// Selects the text of a field that holds a told refusal (HoldsToldRefusal),
// as the refusal left it: the focus given back to it later (a held quit
// brings it in front) finds the text ready to be typed over.
void SelectToldRefusal(QWidget *field);

// The mouse press now on its way to the widget it gave the focus to does
// nothing more (a leave that press caused was refused: no row, list line or
// button acts on it); gone by the next turn of the event loop if none comes.
void SwallowPressAfterRefusal();

// A write the user's leave for another window of the program started (a
// field or a window left for the frame, a press on its menu). While an object
// of this class lives, the box a failure of the write tells waits
// (MessageNote). A failure the next try writes again (a full disk, a lock) is
// held (Hold): its box waits while a menu is open or a mouse button is down,
// so that a way out chosen there (the program's end, a herd switch), trying
// the write again, tells it in its own one box with what stays; with nothing
// chosen `told` runs, which gives the text its window and the focus back, and
// the held box shows on its own, naming the way (kLeaveHeldNote).
// Anything told and not held shows as the object ends.
class LeaveWrite {
public:
    // `owner`: whose write it is (DropLeaveFailure); the held box goes with it.
    explicit LeaveWrite(QObject *owner);
    LeaveWrite(const LeaveWrite &) = delete;
    LeaveWrite &operator=(const LeaveWrite &) = delete;
    void Hold(std::function<void()> told = {});
    // A refusal: what was told shows now, or waits with what holds the leave
    // around the write (a MessageNote living outside this object).
    void Tell();

private:
    QPointer<QObject> owner_;
    std::optional<MessageNote> note_;
};

// A new try of the owner's write: the failure a leave held, not shown yet,
// goes untold (the try tells its own).
void DropLeaveFailure(QObject *owner);

} // namespace platform::ui
