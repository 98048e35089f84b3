/*
 * Brings up a private X server and a window manager for one test process and takes both down
 * again. The server is started first and reports its display number through a pipe; that number
 * gives the Xlib connection and the DISPLAY variable, both needed by the window manager's start
 * that follows. Readiness is seen in properties on the root window, read over the same connection.
 * A failed step fills in a reason, mostly with the tail of the child's log, and leaves what was
 * already started to the destructor.
 */
#include "XSession.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace desktop {
namespace {

// Each of the two waits runs its own clock against this limit, so a whole start can take about 40
// s.
constexpr int kStartMs = 20000;

XSession *running = nullptr;

// A request on a window that has gone (a window read back as it closes) is
// answered with an error that must not end the test program.
int ignoreError(Display *, XErrorEvent *) { return 0; }

// The last lines of a log, for the reason a start failed.
QString logTail(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QStringList lines = QString::fromLocal8Bit(f.readAll()).trimmed().split(QLatin1Char('\n'));
    // Of 5 lines, mid(2) keeps the last three; a shorter log is kept whole.
    return lines.mid(qMax(0, int(lines.size()) - 3)).join(QStringLiteral(" / "));
}

// Starts a program whose output goes to `log`; it gets SIGKILL when this
// process ends. `keepFd` stays open in it (-1: none).
pid_t spawn(const QStringList &args, const QString &log, int keepFd)
{
    // argv points into these byte arrays, so they must stay alive and unchanged until the exec.
    std::vector<QByteArray> storage;
    for (const QString &arg : args)
        storage.push_back(arg.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &arg : storage)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Close-on-exec keeps these descriptors out of the started program; the copies dup2 makes on
    // 0, 1 and 2 don't carry the flag and stay open.
    const int logFd = ::open(QFile::encodeName(log).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that ended before the prctl sends no death signal any more; the changed parent
        // id shows that case.
        if (::getppid() != parent)
            ::_exit(127);
        if (nullFd >= 0)
            ::dup2(nullFd, 0);
        if (logFd >= 0) {
            ::dup2(logFd, 1);
            ::dup2(logFd, 2);
        }
        // Cleared in the child alone; the parent's descriptor keeps its close-on-exec flag.
        if (keepFd >= 0)
            ::fcntl(keepFd, F_SETFD, 0);
        ::execvp(argv[0], argv.data());
        // Reached only when the exec failed. The words go to the log, where logTail finds them for
        // the reason.
        const char cannot[] = "cannot run ";
        ::write(2, cannot, sizeof cannot - 1);
        ::write(2, argv[0], ::strlen(argv[0]));
        ::write(2, "\n", 1);
        ::_exit(127);
    }
    if (logFd >= 0)
        ::close(logFd);
    if (nullFd >= 0)
        ::close(nullFd);
    return pid;
}

// True also reaps the child, so its pid must not be waited for or signalled afterwards.
bool ended(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

// Never negative, as poll takes a negative timeout for an endless wait.
int remaining(const QElapsedTimer &clock) { return int(qMax<qint64>(0, kStartMs - clock.elapsed())); }

// The window a window manager names as its own, when it is up.
Window supportingCheck(Display *d, Window w)
{
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    Window found = 0;
    // Xlib hands over 32-bit items as unsigned longs, also where a long has 64 bits, hence the
    // cast below.
    if (XGetWindowProperty(d, w, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success
        && data && count == 1 && format == 32)
        found = *reinterpret_cast<unsigned long *>(data);
    if (data)
        XFree(data);
    return found;
}

} // namespace

XSession *XSession::current() { return running; }

bool XSession::Start(const QString &logFolder, QString *why)
{
    logFolder_ = logFolder;
    QDir().mkpath(logFolder);
    if (!startServer(why) || !startWindowManager(why))
        return false;
    running = this;
    return true;
}

bool XSession::startServer(QString *why)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *why = QStringLiteral("no pipe for Xvfb's display number");
        return false;
    }
    const QString log = logFolder_ + QStringLiteral("/xvfb.log");
    server_ = spawn({QStringLiteral("Xvfb"), QStringLiteral("-displayfd"), QString::number(fds[1]),
                     QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1366x768x24"),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")},
                    log, fds[1]);
    ::close(fds[1]);
    // Xvfb writes its display number once it takes connections
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    // The parent's write end is closed by now, so a server that dies early gives end of file here
    // instead of using up the whole time.
    while (!number.endsWith('\n')) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, remaining(clock));
        if (ready < 0 && errno == EINTR)
            continue;
        char c = 0;
        if (ready <= 0 || ::read(fds[0], &c, 1) != 1)
            break;
        number.append(c);
    }
    ::close(fds[0]);
    if (!number.endsWith('\n')) {
        *why = QStringLiteral("Xvfb did not start (%1)").arg(logTail(log));
        return false;
    }
    // "7\n" read from the pipe becomes ":7".
    display_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    connection_ = XOpenDisplay(display_.toLatin1().constData());
    if (!connection_) {
        *why = QStringLiteral("no connection to Xvfb on %1").arg(display_);
        return false;
    }
    XSetErrorHandler(ignoreError);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(connection_, &event, &error, &major, &minor)) {
        *why = QStringLiteral("Xvfb on %1 has no XTEST extension").arg(display_);
        return false;
    }
    // The window manager spawned next inherits this.
    qputenv("DISPLAY", display_.toLatin1());
    return true;
}

bool XSession::startWindowManager(QString *why)
{
    Display *d = connection_;
    const Window root = DefaultRootWindow(d);
    // Asked for before the first check, so that a property set between a check and the poll still
    // wakes it.
    XSelectInput(d, root, PropertyChangeMask);
    XSync(d, False);
    const QString log = logFolder_ + QStringLiteral("/openbox.log");
    windowManager_ = spawn({QStringLiteral("openbox"), QStringLiteral("--sm-disable")}, log, -1);
    // managing once the window it names as its own names itself too
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const Window check = supportingCheck(d, root);
        if (check && supportingCheck(d, check) == check)
            break;
        if (ended(windowManager_)) {
            // Already reaped; zero keeps end() from signalling a pid the system may have given to
            // another process.
            windowManager_ = 0;
            *why = QStringLiteral("openbox ended at its start (%1)").arg(logTail(log));
            return false;
        }
        if (!remaining(clock)) {
            *why = QStringLiteral("openbox did not take the screen within %1 s (%2)").arg(kStartMs / 1000).arg(logTail(log));
            return false;
        }
        // a property change on the root wakes the wait; the manager's end is seen in a tenth
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        ::poll(&p, 1, qMin(100, remaining(clock)));
        // Emptied each round, or unread events would make the next poll return at once.
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
        }
    }
    XSelectInput(d, root, NoEventMask);
    XSync(d, False);
    return true;
}

void XSession::end(pid_t &pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    // a server that does not end on its own is killed after a while
    bool gone = false;
    // 500 rounds of 10 ms give the process about 5 s to end.
    for (int i = 0; i < 500 && !(gone = ended(pid)); ++i) {
        const timespec tick{0, 10 * 1000 * 1000};
        ::nanosleep(&tick, nullptr);
    }
    if (!gone) {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    pid = 0;
}

XSession::~XSession()
{
    if (running == this)
        running = nullptr;
    // Closed while the server still runs, since Xlib ends the whole process when it finds its
    // connection broken.
    if (connection_)
        XCloseDisplay(connection_);
    end(windowManager_);
    end(server_);
}

} // namespace desktop
