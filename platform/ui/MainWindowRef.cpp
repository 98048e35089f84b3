#include "platform/ui/MainWindowRef.h"

#include "platform/ui/MessageSeam.h"
#include "platform/ui/ProgramActivation.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace platform::ui {
namespace {
// The window asked to be active, until its activation arrives or the user presses or types.
QPointer<QWidget> &askedWindow()
{
    static QPointer<QWidget> window;
    return window;
}

QPointer<QWidget> &mainWindowRef()
{
    static QPointer<QWidget> window;
    return window;
}

// The top-level windows in the order they were last shown or activated.
QList<QPointer<QWidget>> &recentWindows()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

void touch(QWidget *window)
{
    QList<QPointer<QWidget>> &recent = recentWindows();
    recent.removeIf([window](const QPointer<QWidget> &w) { return w.isNull() || w == window; });
    recent.append(window);
}

int recency(const QWidget *window)
{
    const QList<QPointer<QWidget>> &recent = recentWindows();
    for (qsizetype i = recent.size() - 1; i >= 0; --i)
        if (recent.at(i) == window)
            return int(i);
    return -1;
}

// Calls `step` for a window and each window it is a transient of, nearest first,
// until `step` answers true; a loop of transients ends the walk.
template <typename Step>
bool anyInTransientChain(const QWindow *window, Step step)
{
    for (int depth = 0; window && depth < 32; ++depth, window = window->transientParent())
        if (step(window))
            return true;
    return false;
}

// A shown window of the program that a box or dialog can be stacked over.
bool canOwn(const QWidget *window, const QWidget *shown)
{
    if (!window || window == shown || !window->isWindow() || !window->isVisible() || window->isMinimized())
        return false;
    // a splash screen goes by itself, maybe under the box
    const Qt::WindowType type = window->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen)
        return false;
    // never a window already stacked over the one about to show
    const QWindow *self = shown ? shown->windowHandle() : nullptr;
    return !self || !anyInTransientChain(window->windowHandle(), [self](const QWindow *w) { return w == self; });
}

// A top-level window's frame, as far as the window system has told it.
QMargins marginsOf(const QWidget *window)
{
    const QRect outer = window->frameGeometry(), inner = window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

class DialogStacking : public QObject {
public:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress || (type == QEvent::WindowActivate && object == askedWindow()))
            askedWindow() = nullptr;
        if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::WindowActivate)
            return false;
        auto *window = qobject_cast<QWidget *>(object);
        if (!window || !window->isWindow())
            return false;
        const bool modal = !event->spontaneous() && window->windowModality() == Qt::ApplicationModal;
        if (type == QEvent::Hide) {
            // the activation goes back to the window the modal one was opened over
            if (modal && OnDesktop())
                HandActivationBack(openedOver_.take(window));
            return false;
        }
        if (type == QEvent::Show && modal) {
            place(window);
            if (QWidget *active = QApplication::activeWindow(); active && active != window)
                openedOver_.insert(window, active);
        }
        touch(window);
        return false;
    }

private:
    // Sent before the window is mapped: stacked over its owner, and a dialog
    // that Qt would centre on a parent of another window centred on the owner.
    static void place(QWidget *window)
    {
        QWidget *owner = dialogOwner(window);
        if (!owner)
            return;
        stackOver(window, owner);
        const QWidget *parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        if (parent && parent != owner && qobject_cast<QDialog *>(window) && !window->testAttribute(Qt::WA_Moved))
            centreOver(window, owner);
    }

    // The window that was active as each modal window showed.
    QHash<QWidget *, QPointer<QWidget>> openedOver_;
};
} // namespace

void setMainWindow(QWidget *window)
{
    mainWindowRef() = window;
    if (window)
        installDialogStacking();
}

QWidget *mainWindow() { return mainWindowRef().data(); }

void centreOver(QWidget *window, QWidget *over)
{
    if (!window)
        return;
    QRect area;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (over && over->isVisible()) {
        area = over->window()->frameGeometry();
        if (QScreen *under = QGuiApplication::screenAt(area.center()))
            screen = under;
    } else if (screen) {
        area = screen->availableGeometry();
    } else {
        return;
    }
    // the frame the window manager puts around it: its own once it has one, before that the
    // one around the window it is centred over (the same decorations)
    QMargins frame = marginsOf(window);
    if (frame.isNull() && !(window->windowFlags() & Qt::FramelessWindowHint) && over && over->isVisible())
        frame = marginsOf(over->window());
    const QSize size = window->size().grownBy(frame);
    QPoint topLeft = area.center() - QPoint(size.width() / 2, size.height() / 2);
    // whole on the screen, even over a window moved partly off it
    if (screen) {
        const QRect room = screen->availableGeometry();
        topLeft.setX(qMax(room.left(), qMin(topLeft.x(), room.right() + 1 - size.width())));
        topLeft.setY(qMax(room.top(), qMin(topLeft.y(), room.bottom() + 1 - size.height())));
    }
    // placed by its own area, which means the same before and after the window system
    // framed it
    window->setGeometry(QRect(topLeft + QPoint(frame.left(), frame.top()), window->size()));
}

void centreOnMainWindow(QWidget *window) { centreOver(window, mainWindow()); }

void AskActivation(QWidget *window)
{
    if (!window)
        return;
    installDialogStacking();
    window = window->window();
    window->activateWindow();
    askedWindow() = QApplication::activeWindow() == window ? nullptr : window;
}

QWidget *ActivationAsked()
{
    QWidget *window = askedWindow();
    return window && window->isVisible() && QApplication::activeWindow() != window ? window : nullptr;
}

QWidget *dialogOwner(const QWidget *shown)
{
    installDialogStacking();
    QWidget *above = nullptr;
    int aboveRank = -1;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!canOwn(window, shown) || !isKeptAbove(window))
            continue;
        const int rank = recency(window);
        if (!above || rank > aboveRank) {
            above = window;
            aboveRank = rank;
        }
    }
    if (above)
        return above;
    for (QWidget *window : {QApplication::activeModalWidget(), QApplication::activeWindow(), mainWindow()})
        if (canOwn(window, shown))
            return window;
    return nullptr;
}

bool isKeptAbove(const QWidget *window)
{
    if (window->windowFlags() & Qt::WindowStaysOnTopHint)
        return true;
    return anyInTransientChain(window->windowHandle(),
                               [](const QWindow *w) { return bool(w->flags() & Qt::WindowStaysOnTopHint); });
}

void stackOver(QWidget *window, QWidget *owner)
{
    if (!window || !owner || !window->isWindow())
        return;
    QWidget *ownerWindow = owner->window();
    if (ownerWindow == window || !ownerWindow->windowHandle())
        return;
    window->winId();   // the window exists before it is shown
    if (QWindow *handle = window->windowHandle())
        handle->setTransientParent(ownerWindow->windowHandle());
}

void installDialogStacking()
{
    static QPointer<DialogStacking> filter;
    if (filter || !qApp)
        return;
    filter = new DialogStacking;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}

} // namespace platform::ui
