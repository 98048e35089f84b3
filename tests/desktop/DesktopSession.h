#pragma once
// The desktop test group: each test program runs its windows on an X server of
// its own (Xvfb, 1366 x 768) under a real window manager (openbox), started by
// the group's main before the QApplication (DesktopMain.cpp). The tests work
// the windows as a user does, through the X server: the mouse and the keys
// arrive as XTest input, so the window manager sees them and acts on them
// (activation, stacking, a move by the title bar, Alt+F4), and what the window
// manager decided is read back from it (_NET_ACTIVE_WINDOW,
// _NET_CLIENT_LIST_STACKING, frame geometry, the keyboard focus).
//
// Nothing here sleeps for a fixed time: WaitUntil processes Qt events until a
// condition holds or its deadline passes. A modal window (a box told through
// the message seam, a modal dialog) runs its own event loop under the call that
// opened it; a ModalScript answers it from inside that loop, as a user would,
// so that no test blocks on it.
//
//     desktop::ModalScript boxes;          // the program's real boxes, answered:
//     boxes.click(u"OK"_s);                //   the first by a click on OK
//     desktop::Type(u"-5"_s);
//     desktop::Key("Tab");
//     ASSERT_TRUE(desktop::WaitUntil([&] { return boxes.count() == 1 && !boxes.open(); }));

#include "platform/ui/MessageSeam.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QWidget;

namespace desktop {

// How long a wait may take before it counts as failed: generous, so that a
// loaded machine gives the same result as a quiet one.
inline constexpr int kDeadlineMs = 20000;

// X window ids (the X protocol's 32-bit window numbers).
using XWindow = unsigned long;

// ---- waiting ---------------------------------------------------------------

// Processes Qt events (after the X server has taken all that was sent to it)
// until `condition` holds; false when the deadline passed first.
bool WaitUntil(const std::function<bool()> &condition, int deadlineMs = kDeadlineMs);

// The top-level window on the screen as the window manager shows it: mapped,
// inside the manager's frame, and at the place Qt has for it.
bool WaitShown(QWidget *window);
// The top-level window the window manager's active window, and Qt's too.
bool WaitActive(QWidget *window);

// ---- input, as a user's arrives --------------------------------------------

// Points in root (screen) coordinates. A click returns once the window manager
// has taken it (SyncWindowManager), as the next click of a hand comes after it;
// so does a double-click, whose two clicks reach the server together.
void MoveTo(QPoint rootPos);
void Press(int button = 1);
void Release(int button = 1);
void Click(QPoint rootPos, int button = 1);
void DoubleClick(QPoint rootPos);
// The same on a widget, at `local` (its centre when none), mapped through the
// X server's idea of where its window is.
void Click(QWidget *widget, QPoint local = QPoint(-1, -1), int button = 1);
void DoubleClick(QWidget *widget, QPoint local = QPoint(-1, -1));
QPoint RootPos(QWidget *widget, QPoint local = QPoint(-1, -1));

// A key with its modifiers, pressed and released: "Escape", "Tab", "Return",
// "ctrl+u", "alt+F4", "shift+Tab", "ctrl+shift+F4". Key names are X key
// names (XStringToKeysym) or one character; modifiers are ctrl, alt, shift and
// super.
void Key(const QString &keys);
// Text typed key by key, capitals with Shift; letters the keyboard map lacks
// (å, ä, ö, é ...) get a free key of their own first, as a Swedish keyboard has.
void Type(const QString &text);

// Waits until the window manager has handled all that was sent to the X
// server before (it answers a question of ours in turn).
bool SyncWindowManager();

// A window moved by its title bar: pressed on the window manager's title, moved
// by `by` in steps and released. True when the frame arrived there.
bool DragByTitle(QWidget *window, QPoint by, int steps = 10);
// The window manager's close of a window (the title bar's close button).
void CloseByFrame(XWindow window);

// ---- the window manager's view ---------------------------------------------

XWindow ActiveWindow();                 // _NET_ACTIVE_WINDOW, 0 for none
QVector<XWindow> Stacking();            // _NET_CLIENT_LIST_STACKING, bottom first
bool StackedAbove(XWindow upper, XWindow lower);   // upper stacked over lower
QRect FrameGeometry(XWindow window);    // the frame around it, in root coordinates
QRect WindowGeometry(XWindow window);   // its own area, in root coordinates
QMargins FrameExtents(XWindow window);  // _NET_FRAME_EXTENTS
XWindow FocusWindow();                  // the managed window holding the keyboard, 0 for none
QString WindowTitle(XWindow window);    // _NET_WM_NAME (WM_NAME without it)
bool Viewable(XWindow window);      // mapped and shown
QRect ScreenGeometry();                 // the root window

// A widget's top-level window as the X server knows it, and back.
XWindow XWindowOf(const QWidget *widget);
QWidget *WidgetOf(XWindow window);

// ---- modal windows ---------------------------------------------------------

// While a script lives, the program's boxes are its real windows (a ScriptedMessages
// installed before is set aside and comes back as the script ends), and each
// modal window that opens (a box, a dialog, a progress window shown modally) is
// met by the next reaction queued, once the window manager shows it; a
// reaction that sends input sends it last and returns (the window's own loop
// runs what it sent). A box with no reaction left fails the test with its
// title and text and is closed by its frame; any modal window still open the
// deadline after it was met fails the test and is rejected. Without a living
// script the same holds. Scripts nest; the innermost takes the windows.
class ModalScript {
public:
    using Reaction = std::function<void(QWidget *window)>;
    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript &) = delete;
    ModalScript &operator=(const ModalScript &) = delete;

    // Reactions for the next modal windows, in order.
    ModalScript &then(Reaction reaction);
    ModalScript &click(const QString &button);   // its button with this caption, by the mouse
    ModalScript &key(const QString &keys);       // keys, once it holds the keyboard
    ModalScript &closeByFrame();                 // the title bar's close

    int count() const { return int(titles_.size()); }   // modal windows met
    QStringList titles() const { return titles_; }
    // The messages told through the seam while the script lived (caption and text).
    const QVector<platform::ui::MessageRequest> &messages() const { return messages_; }
    QStringList texts() const;
    int pending() const { return int(reactions_.size()); }
    // A modal window open now (met or not yet), else nullptr.
    QWidget *open() const;

private:
    friend class ModalWatch;
    QVector<Reaction> reactions_;
    QStringList titles_;
    QVector<platform::ui::MessageRequest> messages_;
    ModalScript *outer_ = nullptr;
    platform::ui::MessagePresenter *previous_ = nullptr;
};

// The text a modal window shows (a box's message, else its title).
QString ShownText(QWidget *window);

// Starts the watch over modal windows; the group's main calls it once the
// QApplication exists.
void StartModalWatch();

} // namespace desktop
