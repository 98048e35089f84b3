#pragma once
// The program's main window as far as dialogs need it, and where every box and
// modal dialog is stacked and placed. The frame registers itself at start;
// tools without a main window (the rebuild program) leave it unset and their
// dialogs centre on the screen.
//
// Stacking: a window manager keeps a window kept above the others (the
// feedstuff editors, the notes window kept above, the search and progress
// windows) over every normal window, a transient of the main window too. So
// every box and modal dialog is made a transient of the window it belongs to,
// `dialogOwner`, before it is mapped; a window manager keeps a transient over
// its window, in that window's layer. The messages of the seam are stacked
// where they are shown; every other modal window of the program as it shows,
// by the filter that `setMainWindow` installs.

#include <QWidget>

namespace platform::ui {

void setMainWindow(QWidget *window);
QWidget *mainWindow();   // nullptr when none is registered (or it was destroyed)

// Places a top-level window centred over `over` (its frame), or on the primary
// screen when `over` is null or hidden, kept whole on that screen, its frame
// with it (before the window is first shown, its frame is taken to be as wide
// as the one around `over`).
void centreOver(QWidget *window, QWidget *over);
// The same over the registered main window.
void centreOnMainWindow(QWidget *window);

// The window a box or modal dialog about to show belongs to: the uppermost
// shown window of the program that is kept above (a keep-above window, or a
// modal window stacked over one), else the modal window in front, else the
// active window, else the main window; nullptr when there is none. The window
// about to show (`shown`) and windows stacked over it are never its owner,
// nor is a splash screen, which goes by itself while the box is up. Of the
// windows kept above, the one shown or activated last is uppermost.
QWidget *dialogOwner(const QWidget *shown = nullptr);

// Whether a shown top-level window is kept above the others: it has the hint
// itself, or it is stacked over a window that has it.
bool isKeptAbove(const QWidget *window);

// Makes `window` (a top-level window) a transient of `owner`, created if it was
// not yet; set before the window is mapped, the window system stacks it over
// the owner. A null owner leaves the window as it is.
void stackOver(QWidget *window, QWidget *owner);

// Asks the window system to activate `window` (a top-level window of the
// program), as QWidget::activateWindow does, and keeps it as the window asked
// until it is active or the user's next press or key: a box told before the
// activation arrived gives it back to this window as it closes
// (ActivationReturn, MessageSeam.h), not to the one active as it opened.
void AskActivation(QWidget *window);
// The window asked to be active whose activation has not arrived yet; nullptr when none.
QWidget *ActivationAsked();

// Installs, once, the application's filter that stacks every application-modal
// window over its owner as it shows, and centres a dialog that Qt would centre
// on its parent over that owner instead. It also keeps which windows were shown
// or activated last, and on a desktop gives the activation back, as a modal
// window hides, to the window it was opened over (HandActivationBack,
// MessageSeam.h). setMainWindow installs it.
void installDialogStacking();

} // namespace platform::ui
