/*
 * Turns Qt's application state and the X server's notice of a new active window into leave and
 * return callbacks. Both signals end in review(), which alone changes the remembered state and
 * then runs the registered functions, so a repeated signal tells nobody twice. One watch object,
 * made at first use, serves the whole application. Without an application nothing is registered
 * and the program counts as not left.
 */
#include "platform/ui/ProgramActivation.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace platform::ui {
namespace {

// The X server behind the program's windows; none on the offscreen platform.
xcb_connection_t *xConnection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

bool ownWindow(quint32 id)
{
    if (id == XCB_NONE)
        return false;
    const QWindowList windows = QGuiApplication::allWindows();
    // handle() is tested first because winId() would create a native window for a QWindow that has
    // none yet.
    return std::any_of(windows.begin(), windows.end(), [id](const QWindow *w) { return w->handle() && w->winId() == id; });
}

// xcb hands out replies allocated with malloc that the caller must free; a null reply is never
// passed to free.
template <typename Reply>
using XReply = std::unique_ptr<Reply, decltype(&std::free)>;

class ActivationWatch : public QObject, public QAbstractNativeEventFilter {
public:
    static ActivationWatch &instance()
    {
        // The application owns the watch and deletes it as it ends. The QPointer then turns null,
        // so a later application gets a fresh watch instead of a dangling pointer.
        static QPointer<ActivationWatch> watch;
        if (!watch)
            watch = new ActivationWatch;
        return *watch;
    }

    bool left() const { return left_; }

    void add(QObject *context, std::function<void()> left, std::function<void()> back)
    {
        watchers_.push_back({context, std::move(left), std::move(back)});
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit only marks an event sent by another client, so it is masked off: 28 and 156
        // (28 + 128) both count as a property notice.
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        // the window manager names another active window: looked at once this event is done
        if (change->window == root_ && change->atom == activeAtom_)
            QMetaObject::invokeMethod(this, &ActivationWatch::review, Qt::QueuedConnection);
        // False leaves the event to Qt, which still has to handle it itself.
        return false;
    }

private:
    struct Watcher {
        QPointer<QObject> context;
        std::function<void()> left, back;
    };

    ActivationWatch() : QObject(qApp)
    {
        // Connected before the test for an X server, so that state changes are reviewed on the
        // offscreen platform too.
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ActivationWatch::review);
        xcb_connection_t *c = xConnection();
        if (!c)
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const char *name = "_NET_ACTIVE_WINDOW";
        // The 0 asks the server to create the atom if it is unknown, so the number also fits a
        // window manager started later.
        const XReply<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
        activeAtom_ = atom ? atom->atom : XCB_NONE;
        // the root window's property changes (the window manager's active window) reach the program
        const XReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root_), nullptr), &std::free);
        if (attributes && !(attributes->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE)) {
            // Setting a mask replaces the one this connection had, so the bits already selected
            // are kept; without them Qt would lose its own root window events.
            const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(c);
        }
        qGuiApp->installNativeEventFilter(this);
    }

    // Whether a window of another program is the active one now.
    bool anotherProgramActive() const
    {
        xcb_connection_t *c = xConnection();
        if (!c)
            return true;   // the program's own windows are all there is to know
        if (activeAtom_ != XCB_NONE) {
            const XReply<xcb_get_property_reply_t> active(
                xcb_get_property_reply(c, xcb_get_property(c, 0, root_, activeAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr),
                &std::free);
            // The length is counted in bytes, so 4 means that one whole window id is there to
            // read.
            if (active && active->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(active.get()) >= 4) {
                const quint32 id = *static_cast<const quint32 *>(xcb_get_property_value(active.get()));
                // none active: the window manager passes the activation on, or holds it itself
                return id != XCB_NONE && !ownWindow(id);
            }
        }
        // a window manager that names no active window: the window that holds the keyboard
        const XReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr),
                                                        &std::free);
        // No focus, focus following the pointer and focus on the root window name no program's
        // window, so none of them counts as leaving.
        return focus && focus->focus != XCB_NONE && focus->focus != XCB_INPUT_FOCUS_POINTER_ROOT
               && focus->focus != root_ && !ownWindow(focus->focus);
    }

    void review()
    {
        // An active window of the program settles the matter without asking the server. While
        // inactive, left_ changes only once another program is found active. Qt may report the
        // inactive state before the window manager names the next window; nothing changes then,
        // and the property notice brings a second review.
        if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
            if (left_) {
                left_ = false;
                tell(&Watcher::back);
            }
            return;
        }
        if (!left_ && anotherProgramActive()) {
            left_ = true;
            tell(&Watcher::left);
        }
    }

    void tell(std::function<void()> Watcher::*what)
    {
        std::erase_if(watchers_, [](const Watcher &w) { return !w.context; });
        // The functions run from a copy because one of them may register a watcher and so move the
        // vector's storage. Each context is tested again in the loop, as an earlier function may
        // have deleted it.
        const std::vector<Watcher> now = watchers_;
        for (const Watcher &w : now)
            if (w.context && w.*what)
                (w.*what)();
    }

    std::vector<Watcher> watchers_;
    bool left_ = false;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t activeAtom_ = XCB_NONE;
};

} // namespace

void WatchProgramActivation(QObject *context, std::function<void()> left, std::function<void()> back)
{
    if (qGuiApp)
        ActivationWatch::instance().add(context, std::move(left), std::move(back));
}

bool ProgramLeft() { return qGuiApp && ActivationWatch::instance().left(); }

bool OnDesktop() { return xConnection() != nullptr; }

} // namespace platform::ui
