#pragma once
// The wait cursor for the life of the object: set when it is made and put
// back when it ends, however the work leaves (return or exception), or
// earlier by restore(). Objects nest like the application's cursor stack.
// Without a widget application (a console run) the object does nothing.
//
//     platform::ui::WaitCursor wait;
//     runTheLongWork();
//
// A message in the middle of the work shows the normal cursor under a Pause,
// whoever set the wait cursor; the wait cursor comes back when it ends:
//
//     platform::ui::WaitCursor::Pause normal;
//     ShowMessageDlg(...);
//
// A wait no caller planned (a write that meets another program's lock of its
// file and waits for it) shows the wait cursor from its start until the
// program is idle again (UntilIdle): the program's start hands it to the
// database connections (platform::sql::SetLockWaitNotice).

#include <Qt>

namespace platform::ui {

class WaitCursor {
public:
    explicit WaitCursor(Qt::CursorShape shape = Qt::WaitCursor);
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

    // Puts the cursor back now; the end of the object then does nothing.
    void restore();

    // The wait cursor from now until the event loop of the program's thread
    // runs again with every object made since ended; nothing when a cursor of
    // the program's shows already, or on another thread.
    static void UntilIdle();

    // The normal cursor over any wait cursor for the life of the object; it
    // does nothing when no cursor is set.
    class Pause {
    public:
        Pause();
        ~Pause();
        Pause(const Pause &) = delete;
        Pause &operator=(const Pause &) = delete;

    private:
        bool active_;
    };

private:
    bool active_;
};

} // namespace platform::ui
