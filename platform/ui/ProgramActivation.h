#pragma once
// The program left for another program, and back. On a desktop the window
// system says that no window of the program is active also while the window
// manager itself holds the keyboard or passes the activation on: a window
// moved or resized by its frame or by the window manager's keys, the keyboard
// taken for Alt+F4 or for its window list, a box gone and the activation on
// its way back, a window minimised or restored. None of those is the program
// left. The program is left when the window manager names a window of another
// program the active one (its active window, or where it names none the
// window holding the keyboard), and it is back when one of its own windows is
// active after that. Where the window system tells nothing beyond the
// program's own windows (no X server: the offscreen platform, the tests), the
// program is left whenever none of its windows is active.
//
//     platform::ui::WatchProgramActivation(this, [this] { AppDeactivate(); }, [this] { AppActivate(); });

#include <QObject>

#include <functional>

namespace platform::ui {

// Calls `left` as the user leaves the program for another one and `back` as a
// window of the program is active again after that, while `context` lives.
void WatchProgramActivation(QObject *context, std::function<void()> left, std::function<void()> back);

// Whether the program is left for another program now.
bool ProgramLeft();

// Whether the program's windows are on a desktop, where a window manager acts
// on its own (an X server); not on the offscreen platform.
bool OnDesktop();

} // namespace platform::ui
