#include "platform/ui/WaitCursor.h"

#include <QApplication>

namespace platform::ui {

WaitCursor::WaitCursor(Qt::CursorShape shape) : active_(qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr)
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

} // namespace platform::ui
