#include "platform/ui/MainWindowRef.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace platform::ui {
namespace {
QPointer<QWidget> &mainWindowRef()
{
    static QPointer<QWidget> window;
    return window;
}
} // namespace

void setMainWindow(QWidget *window) { mainWindowRef() = window; }

QWidget *mainWindow() { return mainWindowRef().data(); }

void centreOver(QWidget *window, QWidget *over)
{
    if (!window)
        return;
    QRect area;
    if (over && over->isVisible()) {
        area = over->window()->frameGeometry();
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    } else {
        return;
    }
    const QSize size = window->frameGeometry().size().expandedTo(window->size());
    window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void centreOnMainWindow(QWidget *window) { centreOver(window, mainWindow()); }

} // namespace platform::ui
