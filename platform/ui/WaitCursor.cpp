#include "platform/ui/WaitCursor.h"

#include <QApplication>

namespace platform::ui {

namespace {
bool widgetApplication() { return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr; }
} // namespace

WaitCursor::WaitCursor(Qt::CursorShape shape) : active_(widgetApplication())
{
    if (active_)
        QApplication::setOverrideCursor(shape);
}

WaitCursor::~WaitCursor() { restore(); }

void WaitCursor::restore()
{
    if (!active_)
        return;
    active_ = false;
    QApplication::restoreOverrideCursor();
}

WaitCursor::Pause::Pause() : active_(widgetApplication() && QApplication::overrideCursor() != nullptr)
{
    if (active_)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
}

WaitCursor::Pause::~Pause()
{
    if (active_)
        QApplication::restoreOverrideCursor();
}

} // namespace platform::ui
