#include "DesktopSession.h"
#include "XSession.h"

#include "platform/ui/MessageDialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

// Xlib's macros (None, Bool, KeyPress ...) come after every Qt header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace desktop {
namespace {

Display *dpy()
{
    XSession *session = XSession::current();
    return session ? session->connection() : nullptr;
}

Window root() { return DefaultRootWindow(dpy()); }

Atom atom(const char *name)
{
    static QHash<QByteArray, Atom> atoms;
    const QByteArray key(name);
    auto it = atoms.find(key);
    if (it == atoms.end())
        it = atoms.insert(key, XInternAtom(dpy(), name, False));
    return *it;
}

// A property of 32-bit items (windows, cardinals) of a window.
QVector<unsigned long> longs(Window w, const char *name, Atom type)
{
    QVector<unsigned long> items;
    if (!w)
        return items;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy(), w, atom(name), 0, 4096, False, type, &actual, &format, &count, &after, &data)
            == Success
        && data && format == 32) {
        const auto *values = reinterpret_cast<const unsigned long *>(data);
        for (unsigned long i = 0; i < count; ++i)
            items << values[i];
    }
    if (data)
        XFree(data);
    return items;
}

// The window's ancestor that is a child of the root: the window manager's frame
// around it (the window itself while it is not managed).
Window frameOf(Window w)
{
    Window current = w;
    for (;;) {
        Window rootReturn = 0, parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy(), current, &rootReturn, &parent, &children, &count))
            return w;
        if (children)
            XFree(children);
        if (!parent || parent == rootReturn)
            return current;
        current = parent;
    }
}

QRect areaOf(Window w)
{
    XWindowAttributes a{};
    if (!w || !XGetWindowAttributes(dpy(), w, &a))
        return QRect();
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(dpy(), w, root(), 0, 0, &x, &y, &child);
    return QRect(x, y, a.width, a.height);
}

void sync() { XSync(dpy(), False); }

// Shown as the window manager shows it: mapped in its frame, at the place Qt has for it.
bool shownByManager(QWidget *w)
{
    const Window x = w && w->isVisible() ? Window(w->window()->internalWinId()) : 0;
    return x && Viewable(x) && frameOf(x) != x && areaOf(x) == w->geometry();
}

// ---- keys ----

// The keysym of a key name or a single character.
KeySym keysymOf(const QString &name)
{
    if (name.size() == 1) {
        const char16_t c = name.at(0).unicode();
        if (c == u'\n')
            return XK_Return;
        if (c == u'\t')
            return XK_Tab;
        if ((c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff))
            return KeySym(c);
        return KeySym(0x01000000 | c);
    }
    return XStringToKeysym(name.toLatin1().constData());
}

struct KeyStroke {
    KeyCode code = 0;
    bool shift = false;
};

// The key that gives a keysym, with Shift or without; a letter the keyboard
// map lacks gets a key of its own that gave nothing (kept for the session, so
// that the map changes once per letter).
KeyStroke strokeOf(KeySym sym)
{
    Display *d = dpy();
    int low = 0, high = 0;
    XDisplayKeycodes(d, &low, &high);
    int perCode = 0;
    KeySym *map = XGetKeyboardMapping(d, KeyCode(low), high - low + 1, &perCode);
    KeyStroke stroke;
    int spare = 0;
    for (int code = low; code <= high && map; ++code) {
        const KeySym *syms = map + (code - low) * perCode;
        if (syms[0] == sym || (perCode > 1 && syms[1] == sym)) {
            stroke.code = KeyCode(code);
            stroke.shift = syms[0] != sym;
            break;
        }
        bool empty = true;
        for (int i = 0; i < perCode; ++i)
            empty = empty && syms[i] == NoSymbol;
        if (empty)
            spare = code;
    }
    if (map)
        XFree(map);
    if (stroke.code || !spare)
        return stroke;
    KeySym lower = 0, upper = 0;
    XConvertCase(sym, &lower, &upper);
    KeySym pair[2] = {lower, upper};
    XChangeKeyboardMapping(d, spare, 2, pair, 1);
    sync();
    // the window manager grabs its keys anew for the new map; a key sent meanwhile would pass
    // its bindings by (Alt+F4 reaching the program itself)
    SyncWindowManager();
    stroke.code = KeyCode(spare);
    stroke.shift = lower != sym;
    return stroke;
}

void keyEvent(KeySym sym, bool down)
{
    const KeyStroke stroke = strokeOf(sym);
    XTestFakeKeyEvent(dpy(), stroke.code, down, CurrentTime);
}

// One key with its modifiers held.
void stroke(KeySym sym, QVector<KeySym> modifiers)
{
    const KeyStroke key = strokeOf(sym);
    if (!key.code) {
        ADD_FAILURE() << "no key gives keysym 0x" << std::hex << sym;
        return;
    }
    if (key.shift && !modifiers.contains(XK_Shift_L))
        modifiers << XK_Shift_L;
    for (KeySym m : modifiers)
        keyEvent(m, true);
    XTestFakeKeyEvent(dpy(), key.code, True, CurrentTime);
    XTestFakeKeyEvent(dpy(), key.code, False, CurrentTime);
    for (auto m = modifiers.crbegin(); m != modifiers.crend(); ++m)
        keyEvent(*m, false);
    sync();
}

} // namespace

// ---- waiting ----

bool WaitUntil(const std::function<bool()> &condition, int deadlineMs)
{
    return QTest::qWaitFor(
        [&] {
            if (dpy())
                sync();
            return condition();
        },
        deadlineMs);
}

bool WaitShown(QWidget *window)
{
    const QPointer<QWidget> w(window);
    return WaitUntil([&] { return shownByManager(w); });
}

bool WaitActive(QWidget *window)
{
    const QPointer<QWidget> w(window);
    return WaitUntil([&] { return w && ActiveWindow() == XWindowOf(w) && QApplication::activeWindow() == w; });
}

// ---- input ----

void MoveTo(QPoint rootPos)
{
    XTestFakeMotionEvent(dpy(), -1, rootPos.x(), rootPos.y(), CurrentTime);
    sync();
}

void Press(int button)
{
    XTestFakeButtonEvent(dpy(), unsigned(button), True, CurrentTime);
    sync();
}

void Release(int button)
{
    XTestFakeButtonEvent(dpy(), unsigned(button), False, CurrentTime);
    sync();
}

void Click(QPoint rootPos, int button)
{
    MoveTo(rootPos);
    Press(button);
    Release(button);
    // as a hand clicks: the window manager, which holds the pointer while it decides what a
    // press on a window means, is done with the click before the next one comes (a second
    // press sent meanwhile can be lost)
    SyncWindowManager();
}

void DoubleClick(QPoint rootPos)
{
    MoveTo(rootPos);
    // the four button events go to the server together, so that the two clicks are as close
    // in time as a user's however loaded the machine is (a wait between them may outlast the
    // double-click's interval)
    for (const bool down : {true, false, true, false})
        XTestFakeButtonEvent(dpy(), 1, down ? True : False, CurrentTime);
    sync();
    SyncWindowManager();
}

QPoint RootPos(QWidget *widget, QPoint local)
{
    if (local == QPoint(-1, -1))
        local = widget->rect().center();
    QWidget *top = widget->window();
    const QPoint inTop = widget->mapTo(top, local);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(dpy(), XWindowOf(top), root(), inTop.x(), inTop.y(), &x, &y, &child);
    return QPoint(x, y);
}

void Click(QWidget *widget, QPoint local, int button) { Click(RootPos(widget, local), button); }

void DoubleClick(QWidget *widget, QPoint local) { DoubleClick(RootPos(widget, local)); }

void Key(const QString &keys)
{
    QStringList parts = keys.split(QLatin1Char('+'));
    // "ctrl++" names the plus key
    if (keys.endsWith(QStringLiteral("++"))) {
        parts.removeLast();
        parts.last() = QStringLiteral("+");
    }
    const QString name = parts.takeLast();
    QVector<KeySym> modifiers;
    for (const QString &part : parts) {
        const QString m = part.toLower();
        if (m == QLatin1String("ctrl") || m == QLatin1String("control"))
            modifiers << XK_Control_L;
        else if (m == QLatin1String("alt"))
            modifiers << XK_Alt_L;
        else if (m == QLatin1String("shift"))
            modifiers << XK_Shift_L;
        else if (m == QLatin1String("super"))
            modifiers << XK_Super_L;
        else
            ADD_FAILURE() << "unknown modifier " << part.toStdString() << " in " << keys.toStdString();
    }
    const KeySym sym = keysymOf(name);
    if (sym == NoSymbol) {
        ADD_FAILURE() << "unknown key " << name.toStdString();
        return;
    }
    stroke(sym, modifiers);
}

void Type(const QString &text)
{
    for (const QChar c : text)
        stroke(keysymOf(QString(c)), {});
}

bool SyncWindowManager()
{
    // a window of our own, never mapped, whose frame extents the manager is asked for:
    // it answers in order, after every event that came before the question
    static Window probe = 0;
    if (!probe)
        probe = XCreateSimpleWindow(dpy(), root(), 0, 0, 1, 1, 0, 0, 0);
    XDeleteProperty(dpy(), probe, atom("_NET_FRAME_EXTENTS"));
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = probe;
    e.xclient.message_type = atom("_NET_REQUEST_FRAME_EXTENTS");
    e.xclient.format = 32;
    XSendEvent(dpy(), root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    sync();
    return WaitUntil([] { return longs(probe, "_NET_FRAME_EXTENTS", XA_CARDINAL).size() == 4; });
}

bool DragByTitle(QWidget *window, QPoint by, int steps)
{
    const Window x = XWindowOf(window);
    const QRect frame = FrameGeometry(x);
    const QMargins extents = FrameExtents(x);
    if (!x || extents.top() <= 0)
        return false;
    const QPoint start(frame.center().x(), frame.top() + extents.top() / 2);
    MoveTo(start);
    Press();
    // each move after the window manager took the one before, as a hand moves: the
    // manager takes the pointer at the first, and moves sent before it holds it pass it by
    bool taken = SyncWindowManager();
    for (int i = 1; taken && i <= steps; ++i) {
        MoveTo(start + by * i / steps);
        taken = SyncWindowManager();
    }
    Release();
    // the move ends with the release the manager took: a press before that would end the move
    taken = SyncWindowManager() && taken;
    return taken && WaitUntil([&] { return FrameGeometry(x).topLeft() == frame.topLeft() + by; });
}

void CloseByFrame(XWindow window)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = atom("_NET_CLOSE_WINDOW");
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = 1;   // from the application's side, as its title bar
    XSendEvent(dpy(), root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    sync();
}

// ---- the window manager's view ----

XWindow ActiveWindow()
{
    const QVector<unsigned long> active = longs(root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return active.isEmpty() ? 0 : active.first();
}

QVector<XWindow> Stacking() { return longs(root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW); }

bool StackedAbove(XWindow upper, XWindow lower)
{
    const QVector<XWindow> order = Stacking();
    const qsizetype u = order.indexOf(upper), l = order.indexOf(lower);
    return u >= 0 && l >= 0 && u > l;
}

QRect FrameGeometry(XWindow window) { return window ? areaOf(frameOf(window)) : QRect(); }

QRect WindowGeometry(XWindow window) { return areaOf(window); }

QMargins FrameExtents(XWindow window)
{
    const QVector<unsigned long> e = longs(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (e.size() != 4)
        return QMargins();
    return QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3]));
}

XWindow FocusWindow()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy(), &focus, &revert);
    if (focus == None || focus == PointerRoot)
        return 0;
    const QVector<XWindow> managed = Stacking();
    // the managed window the focus is in (a window of its own or one of its children)
    for (Window w = focus; w && w != root();) {
        if (managed.contains(w))
            return w;
        Window rootReturn = 0, parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy(), w, &rootReturn, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        w = parent;
    }
    return 0;
}

QString WindowTitle(XWindow window)
{
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QString title;
    if (XGetWindowProperty(dpy(), window, atom("_NET_WM_NAME"), 0, 1024, False, atom("UTF8_STRING"), &actual,
                           &format, &count, &after, &data)
            == Success
        && data && format == 8)
        title = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
    if (data)
        XFree(data);
    if (title.isEmpty()) {
        char *name = nullptr;
        if (XFetchName(dpy(), window, &name) && name) {
            title = QString::fromLocal8Bit(name);
            XFree(name);
        }
    }
    return title;
}

bool Viewable(XWindow window)
{
    XWindowAttributes a{};
    return window && XGetWindowAttributes(dpy(), window, &a) && a.map_state == IsViewable;
}

QRect ScreenGeometry() { return areaOf(root()); }

XWindow XWindowOf(const QWidget *widget)
{
    return widget ? XWindow(widget->window()->internalWinId()) : 0;
}

QWidget *WidgetOf(XWindow window)
{
    if (!window)
        return nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (XWindow(w->internalWinId()) == window)
            return w;
    return nullptr;
}

QString ShownText(QWidget *window)
{
    if (!window)
        return QString();
    if (auto *box = qobject_cast<QMessageBox *>(window))
        return box->text();
    if (auto *message = window->findChild<QLabel *>(QStringLiteral("Message")))
        return message->text();
    return window->windowTitle();
}

// ---- modal windows ----

// The watch over modal windows: a timer that runs in every event loop (the
// modal windows' own too) meets each modal window once the window manager
// shows it, with the innermost script's next reaction; the seam's messages
// pass through it to the real windows, noted by that script.
class ModalWatch : public QObject, public platform::ui::MessagePresenter {
public:
    static ModalWatch &instance()
    {
        static ModalWatch *watch = new ModalWatch;
        return *watch;
    }

    int present(const platform::ui::MessageRequest &request) override
    {
        if (script)
            script->messages_ << request;
        return real_->present(request);
    }

    ModalScript *script = nullptr;

private:
    struct Met {
        QPointer<QWidget> window;
        QElapsedTimer since;
    };

    ModalWatch()
    {
        // the real windows: what the seam shows with no presenter installed
        platform::ui::MessagePresenter *before = platform::ui::setMessagePresenter(nullptr);
        real_ = platform::ui::messagePresenter();
        platform::ui::setMessagePresenter(before);
        auto *timer = new QTimer(this);
        timer->setInterval(20);
        connect(timer, &QTimer::timeout, this, [this] { tick(); });
        timer->start();
    }

    void tick()
    {
        if (!dpy())
            return;
        met_.removeIf([](const Met &m) { return !m.window || !m.window->isVisible(); });
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            waiting_ = nullptr;
            return;
        }
        for (Met &m : met_) {
            if (m.window != modal)
                continue;
            if (m.since.elapsed() <= kDeadlineMs)
                return;
            m.since.restart();
            ADD_FAILURE() << "the modal window \"" << modal->windowTitle().toStdString() << "\" is still open "
                          << kDeadlineMs / 1000 << " s after it was met: " << ShownText(modal).toStdString();
            endByForce(modal);
            return;
        }
        if (waiting_ != modal) {
            waiting_ = modal;
            waitingSince_.start();
        }
        sync();
        if (!shownByManager(modal)) {
            if (waitingSince_.elapsed() > kDeadlineMs) {
                ADD_FAILURE() << "the modal window \"" << modal->windowTitle().toStdString()
                              << "\" was never shown by the window manager";
                waiting_ = nullptr;
                endByForce(modal);
            }
            return;
        }
        waiting_ = nullptr;
        Met met{modal, {}};
        met.since.start();
        met_ << met;
        ModalScript *s = script;
        ModalScript::Reaction reaction;
        if (s) {
            s->titles_ << modal->windowTitle();
            if (!s->reactions_.isEmpty())
                reaction = s->reactions_.takeFirst();
        }
        if (reaction) {
            reaction(modal);
            return;
        }
        // a box waits for its answer; another modal window may end on its own (a
        // progress window) and fails only if it is still open at the deadline
        if (!isBox(modal))
            return;
        ADD_FAILURE() << "a box no test expected: \"" << modal->windowTitle().toStdString()
                      << "\": " << ShownText(modal).toStdString();
        CloseByFrame(XWindowOf(modal));
    }

    static bool isBox(QWidget *w)
    {
        return qobject_cast<QMessageBox *>(w) || qobject_cast<platform::ui::MessageDialog *>(w);
    }

    static void endByForce(QWidget *w)
    {
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
        else
            w->close();
    }

    platform::ui::MessagePresenter *real_ = nullptr;
    QVector<Met> met_;
    QPointer<QWidget> waiting_;
    QElapsedTimer waitingSince_;
};

void StartModalWatch() { ModalWatch::instance(); }

ModalScript::ModalScript()
{
    ModalWatch &watch = ModalWatch::instance();
    outer_ = watch.script;
    watch.script = this;
    previous_ = platform::ui::setMessagePresenter(&watch);
}

ModalScript::~ModalScript()
{
    ModalWatch &watch = ModalWatch::instance();
    platform::ui::setMessagePresenter(previous_);
    watch.script = outer_;
    if (!reactions_.isEmpty())
        ADD_FAILURE() << reactions_.size() << " reaction(s) met no modal window; windows met: ["
                      << titles_.join(QStringLiteral(" | ")).toStdString() << "]";
}

ModalScript &ModalScript::then(Reaction reaction)
{
    reactions_ << std::move(reaction);
    return *this;
}

ModalScript &ModalScript::click(const QString &button)
{
    return then([button](QWidget *window) {
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
            if (b->isVisible() && b->text().remove(QLatin1Char('&')) == button) {
                Click(b);
                return;
            }
        }
        ADD_FAILURE() << "no button \"" << button.toStdString() << "\" in \"" << window->windowTitle().toStdString()
                      << "\"";
        CloseByFrame(XWindowOf(window));
    });
}

ModalScript &ModalScript::key(const QString &keys)
{
    return then([keys](QWidget *window) {
        const QPointer<QWidget> w(window);
        if (!WaitActive(w))
            ADD_FAILURE() << "the modal window \"" << (w ? w->windowTitle().toStdString() : std::string())
                          << "\" never held the keyboard";
        Key(keys);
    });
}

ModalScript &ModalScript::closeByFrame()
{
    return then([](QWidget *window) { CloseByFrame(XWindowOf(window)); });
}

QStringList ModalScript::texts() const
{
    QStringList all;
    for (const platform::ui::MessageRequest &m : messages_)
        all << m.text;
    return all;
}

QWidget *ModalScript::open() const { return QApplication::activeModalWidget(); }

} // namespace desktop
