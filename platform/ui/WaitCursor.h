#pragma once
// The wait cursor for the life of the object: set when it is made and put
// back when it ends, however the work leaves (return or exception), or
// earlier by restore(). Objects nest like the application's cursor stack.
// Without a widget application (a console run) the object does nothing.
//
//     platform::ui::WaitCursor wait;
//     runTheLongWork();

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

private:
    bool active_;
};

} // namespace platform::ui
