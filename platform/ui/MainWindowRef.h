#pragma once
// The program's main window as far as dialogs need it: the window they are
// centred on. The frame registers itself at start; tools without a main window
// (the rebuild program) leave it unset and their dialogs centre on the screen.

#include <QWidget>

namespace platform::ui {

void setMainWindow(QWidget *window);
QWidget *mainWindow();   // nullptr when none is registered (or it was destroyed)

// Places a top-level window centred over `over` (its frame), or on the primary
// screen when `over` is null or hidden.
void centreOver(QWidget *window, QWidget *over);
// The same over the registered main window.
void centreOnMainWindow(QWidget *window);

} // namespace platform::ui
