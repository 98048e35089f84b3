#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace platform::ui {

namespace {
bool widgetApplication() { return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr; }

// The cursors the objects of this file have on the application's stack, and
// whether one of them is UntilIdle's (then the first).
int stacked = 0;
bool untilIdle = false;

void push(Qt::CursorShape shape)
{
    QApplication::setOverrideCursor(shape);
    ++stacked;
}

void pop()
{
    QApplication::restoreOverrideCursor();
    stacked = std::max(0, stacked - 1);
}

// UntilIdle's cursor goes once the cursors set after it have: they belong to work
// that runs its own event loop (a message) and puts them back itself.
void endUntilIdle()
{
    if (!untilIdle)
        return;
    if (stacked > 1) {
        QTimer::singleShot(50, qApp, endUntilIdle);
        return;
    }
    untilIdle = false;
    if (stacked == 1 && QApplication::overrideCursor())
        pop();
}
} // namespace

WaitCursor::WaitCursor(Qt::CursorShape shape) : active_(widgetApplication())
{
    if (active_)
        push(shape);
}

WaitCursor::~WaitCursor() { restore(); }

void WaitCursor::restore()
{
    if (!active_)
        return;
    active_ = false;
    pop();
}

void WaitCursor::UntilIdle()
{
    if (untilIdle || !widgetApplication() || QThread::currentThread() != qApp->thread() ||
        QApplication::overrideCursor())
        return;
    push(Qt::WaitCursor);
    untilIdle = true;
    QTimer::singleShot(0, qApp, endUntilIdle);
}

WaitCursor::Pause::Pause() : active_(widgetApplication() && QApplication::overrideCursor() != nullptr)
{
    if (active_)
        push(Qt::ArrowCursor);
}

WaitCursor::Pause::~Pause()
{
    if (active_)
        pop();
}

} // namespace platform::ui
