#pragma once
// One notch of the mouse wheel as the window system delivers it: a wheel event
// to the widget under the pointer, spontaneous, through the application's
// delivery, so that Qt gives the focus by the wheel's focus policy and passes
// an event the widget ignores on to its parents, as in the running program.

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

namespace testsupport {

// A notch over `at` (coordinates of `over`), away from the user when `notches`
// is positive; the widget under the pointer receives it. That widget.
inline QWidget *WheelNotch(QWidget *over, QPoint at, int notches = -1)
{
    QWidget *window = over->window();
    const QPoint inWindow = over->mapTo(window, at);
    QWidget *target = window->childAt(inWindow);
    if (!target)
        target = window;
    const QPointF local = target->mapFrom(window, inWindow);
    QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(target, &event);
    return target;
}

// A notch over the middle of `widget`.
inline QWidget *WheelNotch(QWidget *widget, int notches = -1)
{
    return WheelNotch(widget, widget->rect().center(), notches);
}

} // namespace testsupport
