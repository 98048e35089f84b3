#pragma once
// The close button of a window's title bar as the window system delivers it:
// a spontaneous close event to the window; and the close button of a
// maximised MDI window, which its frame shows among the window's buttons in
// its menu bar, clicked.

#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QWidget>

namespace testsupport {

inline void PressCloseButton(QWidget *window)
{
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    qApp->notify(window, &close);
}

// False when the menu bar shows no window's buttons.
inline bool ClickMaximisedWindowsClose(QMainWindow &frame)
{
    QWidget *buttons = nullptr;
    for (QWidget *w : frame.menuBar()->findChildren<QWidget *>())
        if (qstrcmp(w->metaObject()->className(), "QMdi::ControllerWidget") == 0 && w->isVisible())
            buttons = w;
    if (!buttons)
        return false;
    QStyleOptionComplex option;
    option.initFrom(buttons);
    option.subControls = QStyle::SC_MdiMinButton | QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
    const QRect close = buttons->style()->subControlRect(QStyle::CC_MdiControls, &option, QStyle::SC_MdiCloseButton, buttons);
    QTest::mouseClick(buttons, Qt::LeftButton, {}, close.center());
    return true;
}

} // namespace testsupport
