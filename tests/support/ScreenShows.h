#pragma once
// What the screen holds of a widget beside what the widget paints now: a part
// that was not painted anew after its data changed shows the old picture. On
// the offscreen platform the screen is the windows' backing stores, so this
// tells whether a change reached the widgets the user looks at.

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace testsupport {

// True when the screen shows `area` (coordinates of `widget`) as the widget
// paints it now.
inline bool ScreenShowsWhatIsPaintedNow(QWidget *widget, const QRect &area)
{
    QScreen *screen = widget->screen();
    if (!screen || area.isEmpty())
        return false;
    const QPoint at = widget->mapToGlobal(area.topLeft());
    const QImage shown = screen->grabWindow(0, at.x(), at.y(), area.width(), area.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage now = widget->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    return shown == now;
}

} // namespace testsupport
