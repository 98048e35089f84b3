#pragma once
// The close button of a window's title bar as the window system delivers it:
// a spontaneous close event to the window; the close button of a maximised
// MDI window, which its frame shows among the window's buttons in its menu
// bar, clicked; and the close button in the title band of an MDI window that
// is not maximised, clicked. The clicks come through the frame's window, as
// the window system gives them, so the frame sees them before the widget.

#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QWidget>

namespace testsupport {

inline void ClickThroughWindow(QWidget &target, QPoint at)
{
    QWidget *top = target.window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, target.mapTo(top, at));
}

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
    ClickThroughWindow(*buttons, close.center());
    return true;
}

// The title band laid out as the MDI window lays it out to draw it.
inline void ClickRestoredWindowsClose(QMdiSubWindow &window)
{
    QStyleOptionTitleBar option;
    option.initFrom(&window);
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = window.windowFlags();
    option.titleBarState = window.windowState();
    QStyle *style = window.style();
    const int border = style->styleHint(QStyle::SH_TitleBar_NoBorder, &option, &window) ? 0 : 4;
    const int height = style->pixelMetric(QStyle::PM_TitleBarHeight, &option, &window) + (border ? 4 : 0) - border;
    option.rect = QRect(border, border, window.width() - 2 * border, height);
    const QRect close = style->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarCloseButton, &window);
    ClickThroughWindow(window, close.center());
}

} // namespace testsupport
