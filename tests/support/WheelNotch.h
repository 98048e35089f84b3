#pragma once
// One notch of the mouse wheel as the window system delivers it: a wheel event
// to the widget under the pointer, spontaneous, through the application's
// delivery, so that Qt gives the focus by the wheel's focus policy and passes
// an event the widget ignores on to its parents, as in the running program.

#include <QApplication>
#include <QComboBox>
#include <QStringList>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

namespace testsupport {

// A turn of the wheel by `angle` (eighths of a degree, x sideways, y up and
// down) over `at` (coordinates of `over`); the widget under the pointer
// receives it. That widget.
inline QWidget *WheelTurn(QWidget *over, QPoint at, QPoint angle)
{
    QWidget *window = over->window();
    const QPoint inWindow = over->mapTo(window, at);
    QWidget *target = window->childAt(inWindow);
    if (!target)
        target = window;
    const QPointF local = target->mapFrom(window, inWindow);
    QWheelEvent event(local, target->mapToGlobal(local), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(target, &event);
    return target;
}

// A notch over `at` (coordinates of `over`), away from the user when `notches`
// is positive; the widget under the pointer receives it. That widget.
inline QWidget *WheelNotch(QWidget *over, QPoint at, int notches = -1)
{
    return WheelTurn(over, at, QPoint(0, 120 * notches));
}

// A sideways swipe of a notch on a touchpad (the horizontal wheel) over `at`,
// towards the right-hand columns when `notches` is negative. The widget under
// the pointer.
inline QWidget *SwipeNotch(QWidget *over, QPoint at, int notches = -1)
{
    return WheelTurn(over, at, QPoint(120 * notches, 0));
}

// A notch over the middle of `widget`.
inline QWidget *WheelNotch(QWidget *widget, int notches = -1)
{
    return WheelNotch(widget, widget->rect().center(), notches);
}

// A notch away and one towards over every shown combo box of `window` while
// `focus` holds the focus (given back before each notch); `checked` counts the
// combos. The combos the wheel changed or gave the focus, by object name.
inline QStringList CombosMovedByTheWheel(QWidget *window, QWidget *focus, int *checked = nullptr)
{
    QStringList moved;
    int count = 0;
    for (QComboBox *combo : window->findChildren<QComboBox *>()) {
        if (!combo->isVisible() || combo == focus || combo->isAncestorOf(focus))
            continue;
        ++count;
        for (const int notches : {-1, 1}) {
            focus->setFocus();
            const int before = combo->currentIndex();
            WheelNotch(combo, notches);
            if (combo->currentIndex() != before || QApplication::focusWidget() != focus)
                moved << combo->objectName() + QStringLiteral(" (") + combo->currentText() + QLatin1Char(')');
        }
    }
    if (checked)
        *checked = count;
    return moved;
}

} // namespace testsupport
