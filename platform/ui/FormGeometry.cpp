/*
 * Converts designed sizes into pixels of the running font and keeps windows within their screen or
 * MDI area. An application-wide event filter catches Show and hands the window to
 * ApplyDesignedGeometry, which measures the font, scales the controls that no layout places, and
 * then settles the window's own size and position. Dynamic properties on the window carry the
 * state between calls: already done, scales itself, or has a kept size. The other functions offer
 * callers the same ratio and screen limits, check stored splitter sizes, and wrap a long layout in
 * a scrolling frame.
 */
#include "platform/ui/FormGeometry.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

// Set on a window once it has been handled; without it each later Show would scale the window
// again.
constexpr char kAppliedProperty[] = "DesignedGeometryApplied";
constexpr char kKeptSizeProperty[] = "KeptSize";

// One area shared by ScreenArea and ScreenAreaAt; while it is null, the real screens count.
QRect &screenOverride()
{
    static QRect area;
    return area;
}

// Whether a layout (or one nested in it) places the widget.
bool layoutPlaces(const QLayout *layout, const QWidget *widget)
{
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget)
            return true;
        if (item->layout() && layoutPlaces(item->layout(), widget))
            return true;
    }
    return false;
}

// Controls whose children the control itself places (editors, buttons, views).
bool placesOwnChildren(const QWidget *w)
{
    // QScrollArea is itself a QAbstractScrollArea, so it has to be answered before the wider test
    // below catches it.
    if (qobject_cast<const QScrollArea *>(w))
        return false;
    return qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QComboBox *>(w)
           || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractButton *>(w)
           || qobject_cast<const QLineEdit *>(w) || qobject_cast<const QLabel *>(w) || qobject_cast<const QTabBar *>(w)
           || qobject_cast<const QSplitter *>(w);
}

// Qt gives its own helper children names such as qt_scrollarea_viewport; their owner positions
// them, so they must not be scaled.
bool isInternal(const QWidget *w) { return w->objectName().startsWith(QLatin1String("qt_")); }

// Scales the children of a container that it places by coordinates, and goes
// down into the containers below.
void scaleCoordinateChildren(QWidget *container, const DesignRatio &ratio)
{
    if (placesOwnChildren(container))
        return;
    const QLayout *layout = container->layout();
    // The pages of a stack or tab widget take their size from it, so only what lies inside them is
    // scaled.
    const bool stacked = qobject_cast<QStackedWidget *>(container) || qobject_cast<QTabWidget *>(container);
    for (QObject *object : container->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child || child->isWindow())
            continue;
        if (auto *area = qobject_cast<QScrollArea *>(child); area && area->widget()) {
            if (!area->widgetResizable())
                area->widget()->resize(ScaleDesigned(area->widget()->size(), ratio));
            scaleCoordinateChildren(area->widget(), ratio);
        }
        if (!stacked && !isInternal(child) && !layoutPlaces(layout, child))
            child->setGeometry(ScaleDesigned(child->geometry(), ratio));
        scaleCoordinateChildren(child, ratio);
    }
}

bool isDataWindow(const QWidget *w)
{
    return !w->isWindow() && qobject_cast<const QMdiSubWindow *>(w->parentWidget()) != nullptr;
}

// Main windows, popups, tool tips and splash screens fall through to false and keep the size they
// have.
bool isFittedWindow(const QWidget *w)
{
    if (isDataWindow(w))
        return true;
    if (!w->isWindow() || qobject_cast<const QMainWindow *>(w))
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool;
}

class DesignedGeometryFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // An application filter hears Show before the window's own showEvent, which therefore already
    // sees the scaled size. Returning false lets the event go on.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (isFittedWindow(w))
                ApplyDesignedGeometry(w);
        }
        return false;
    }
};

} // namespace

DesignRatio DesignRatioOf(const QFont &font)
{
    const QFontMetrics fm(font);
    // the base units as the original platform measured them: the mean width of
    // the 52 letters, and the font's height
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Integer division on purpose of rounding: adding 26, half of 52, gives the nearest whole
    // pixel. Letters 390 wide give 416 / 52 = 8, a ratio of 8 / 6 = 1.33; a height of 16 gives 16
    // / 13 = 1.23.
    const double unitX = (fm.horizontalAdvance(letters) + 26) / 52;
    const double unitY = fm.height();
    return {std::max(1.0, unitX / kDesignCharWidth), std::max(1.0, unitY / kDesignLineHeight)};
}

QSize ScaleDesigned(const QSize &designed, const DesignRatio &ratio)
{
    return {int(std::lround(designed.width() * ratio.X)), int(std::lround(designed.height() * ratio.Y))};
}

// Scales the edges and takes the size from their difference, so controls that touch still touch.
// At ratio 1.5 a control at 5 with width 5 runs from 8 to 15, and its neighbour at 10 starts at
// 15; scaling the width alone would give 8 and an overlap of one pixel.
QRect ScaleDesigned(const QRect &designed, const DesignRatio &ratio)
{
    const int left = int(std::lround(designed.left() * ratio.X));
    const int top = int(std::lround(designed.top() * ratio.Y));
    const int right = int(std::lround((designed.left() + designed.width()) * ratio.X));
    const int bottom = int(std::lround((designed.top() + designed.height()) * ratio.Y));
    return {left, top, right - left, bottom - top};
}

// Measures the font the widget has at the time of the call; after a font change the result has to
// be asked for again.
int DesignedWidth(const QWidget *widget, int designed)
{
    return int(std::lround(designed * DesignRatioOf(widget->font()).X));
}

int DesignedHeight(const QWidget *widget, int designed)
{
    return int(std::lround(designed * DesignRatioOf(widget->font()).Y));
}

int GridCharWidth(const QFontMetrics &metrics)
{
    return std::max({1, metrics.averageCharWidth(), metrics.horizontalAdvance(QLatin1Char('0'))});
}

QRect ScreenArea()
{
    if (!screenOverride().isNull())
        return screenOverride();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return {0, 0, 1366, 768};
}

void SetScreenArea(const QRect &area) { screenOverride() = area; }

QRect ScreenAreaAt(const QPoint &point)
{
    if (!screenOverride().isNull())
        return screenOverride();
    if (QScreen *screen = QGuiApplication::screenAt(point))
        return screen->availableGeometry();
    return ScreenArea();
}

// The size is cut down first, so the upper limit given to std::clamp cannot fall below the lower
// one. With an inner area starting at 5 and 990 wide, a window 300 wide at 900 moves to 5 + 990 -
// 300 = 695.
QRect KeepInside(const QRect &bounds, const QMargins &frame, const QRect &area)
{
    const QRect inner = area.marginsRemoved(frame);
    const QSize size = bounds.size().boundedTo(inner.size());
    const int left = std::clamp(bounds.left(), inner.left(), inner.left() + inner.width() - size.width());
    const int top = std::clamp(bounds.top(), inner.top(), inner.top() + inner.height() - size.height());
    return {QPoint(left, top), size};
}

QSize RoomFor(const QWidget *window)
{
    if (isDataWindow(window)) {
        // The parent is the QMdiSubWindow, and its parent is the widget the subwindows lie in.
        const QWidget *area = window->parentWidget()->parentWidget();
        if (area)
            return area->size();
    }
    const QRect screen = ScreenArea();
    return {screen.width() - kFrameAllowanceWidth, screen.height() - kFrameAllowanceHeight};
}

bool SplitterSizesFit(const QSplitter *splitter, const QList<int> &sizes, int leastPane)
{
    if (sizes.size() != splitter->count())
        return false;
    const bool across = splitter->orientation() == Qt::Horizontal;
    const int length = across ? splitter->width() : splitter->height();
    int used = 0;
    for (int i = 0; i < splitter->count(); ++i) {
        const QWidget *pane = splitter->widget(i);
        if (pane->isHidden())
            continue;
        // the least a pane was given; its size hint is what the default layout squeezes too
        const int given = across ? pane->minimumWidth() : pane->minimumHeight();
        if (sizes[i] < std::max(leastPane, given))
            return false;
        // A handle is added once some length is used, so none precedes the first pane. Panes of
        // 200 and 300 with a handle of 5 need 505. Hidden panes were skipped above and take
        // neither length nor handle.
        used += sizes[i] + (used ? splitter->handleWidth() : 0);
    }
    return length <= 0 || used <= length;
}

namespace {

// A scroll area that takes the size of its controls across the direction it scrolls.
class AlongScrollArea : public QScrollArea {
public:
    AlongScrollArea(Qt::Orientation along, QWidget *parent) : QScrollArea(parent), across_(along == Qt::Horizontal)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(across_ ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        setHorizontalScrollBarPolicy(across_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        // Keeps a parent layout from stretching the row beyond the height that sizeHint gives.
        if (across_)
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void Hold(QWidget *holder)
    {
        setWidget(holder);
        holder->installEventFilter(this);
    }
    QSize minimumSizeHint() const override { return fitted(QScrollArea::minimumSizeHint()); }
    QSize sizeHint() const override { return fitted(QScrollArea::sizeHint()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The controls' needs have changed, so the layout around this area must ask for its size
        // hints again.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    // Adds the scroll bar's thickness whether or not the bar is showing, so that its appearance
    // takes no room from the controls: a row 30 high with a bar of 16 asks for 46.
    QSize fitted(QSize size) const
    {
        if (!widget())
            return size;
        const QSize inner = widget()->minimumSizeHint().expandedTo(widget()->sizeHint());
        if (across_)
            size.setHeight(inner.height() + horizontalScrollBar()->sizeHint().height());
        else
            size.setWidth(inner.width() + verticalScrollBar()->sizeHint().width());
        return size;
    }

    // True when the area scrolls horizontally, which makes the height the side that follows the
    // controls.
    bool across_;
};

} // namespace

// The layout must not belong to a widget or another layout yet, since addLayout takes it over. The
// area owns the holder, and `parent` owns the area. The stretch at the end takes up spare length,
// so the controls stay together at the start.
QWidget *ScrolledLayout(QLayout *layout, QWidget *parent, Qt::Orientation along)
{
    auto *holder = new QWidget;
    auto *box = new QBoxLayout(along == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->addLayout(layout, 0);
    box->addStretch(1);
    auto *area = new AlongScrollArea(along, parent);
    area->Hold(holder);
    return area;
}

// Call it before the first showing. setGeometry sets WA_Resized just as a designed size does, so
// only the property tells ApplyDesignedGeometry not to scale these bounds.
void SetKeptGeometry(QWidget *window, const QRect &bounds)
{
    window->setProperty(kKeptSizeProperty, true);
    window->setGeometry(bounds);
}

void ApplyDesignedGeometry(QWidget *window)
{
    if (!window || window->property(kAppliedProperty).toBool() || window->property(kOwnScalingProperty).toBool())
        return;
    window->setProperty(kAppliedProperty, true);
    const DesignRatio ratio = DesignRatioOf(window->font());
    scaleCoordinateChildren(window, ratio);
    if (isDataWindow(window))
        return;   // the MDI area sizes its data windows
    const QSize room = RoomFor(window);
    QSize size = window->size();
    // Only a size set explicitly or fixed is in design pixels; one that came from the layout's
    // hints already suits the running font. At ratios 8/6 and 16/13 a designed 300 x 200 becomes
    // 400 x 246.
    if ((window->testAttribute(Qt::WA_Resized) || window->minimumSize() == window->maximumSize())
        && !window->property(kKeptSizeProperty).toBool())
        size = ScaleDesigned(size, ratio);
    if (window->layout())
        size = size.expandedTo(window->minimumSizeHint());
    // Coming after the layout's minimum, the room wins over it here; the queued step below lets
    // the minimum win again.
    size = size.boundedTo(room);
    // a fixed designed size grows with its controls
    if (!window->layout() && window->minimumWidth() == window->maximumWidth())
        window->setFixedWidth(size.width());
    if (!window->layout() && window->minimumHeight() == window->maximumHeight())
        window->setFixedHeight(size.height());
    // Reads the limits after the fixed sizes were renewed above; the old ones would hold the
    // window at its designed pixels. Limits set on the window go before the room.
    size = size.expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
    window->resize(size);
    // what the window's own showing sets up (its grids' columns) may change
    // its least size: once that is done it is brought back into its room
    QMetaObject::invokeMethod(
        window,
        [window, room] {
            // With `window` as its context, the queued call is dropped if the window is deleted
            // first. The least size is applied after the room and so wins: 1400 x 700 in a room of
            // 1356 x 730 with a least size of 500 x 750 becomes 1356 x 750.
            const QSize least = window->layout() ? window->minimumSizeHint() : window->minimumSize();
            const QSize fitted = window->size().boundedTo(room).expandedTo(least).expandedTo(window->minimumSize());
            if (fitted != window->size())
                window->resize(fitted);
        },
        Qt::QueuedConnection);
    // inside the screen
    const QRect screen = ScreenArea();
    QPoint pos = window->pos();
    // A window nobody positioned is left to the window manager's placement.
    if (window->testAttribute(Qt::WA_Moved)) {
        // std::max keeps the upper limit from falling below the lower one, so a window too wide
        // for the screen sits at its left edge. On a screen 1366 wide, a window of 400 may start
        // at 1365 - 400 - 10 = 955 at most.
        pos.setX(std::clamp(pos.x(), screen.left(), std::max(screen.left(), screen.right() - size.width() - kFrameAllowanceWidth)));
        pos.setY(std::clamp(pos.y(), screen.top(), std::max(screen.top(), screen.bottom() - size.height() - kFrameAllowanceHeight)));
        window->move(pos);
    }
}

void InstallDesignedGeometry()
{
    static DesignedGeometryFilter *filter = nullptr;
    // A call made before the application object exists installs nothing and leaves a later call
    // free to do it.
    if (filter || !qApp)
        return;
    filter = new DesignedGeometryFilter(qApp);
    qApp->installEventFilter(filter);
}

} // namespace platform::ui
