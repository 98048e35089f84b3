#pragma once
// The close button of a window's title bar as the window system delivers it:
// a spontaneous close event to the window.

#include <QApplication>
#include <QCloseEvent>
#include <QTest>
#include <QWidget>

namespace testsupport {

inline void PressCloseButton(QWidget *window)
{
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    qApp->notify(window, &close);
}

} // namespace testsupport
