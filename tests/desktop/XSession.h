#pragma once
// The X server and window manager of one desktop test program: Xvfb on a
// display number it picks itself (-displayfd, so programs run side by side
// never meet), 1366 x 768 x 24, no TCP, and openbox on it. Both die with the
// test program, a crash included (they get SIGKILL as their parent ends).

#include <QString>

#include <sys/types.h>

struct _XDisplay;

namespace desktop {

class XSession {
public:
    XSession() = default;
    ~XSession();   // the window manager and the server ended
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    // Starts the server and the window manager and waits until the window
    // manager manages the screen; DISPLAY names the server from then on.
    // False with the reason when either cannot start. Their output goes to
    // xvfb.log and openbox.log in `logFolder`.
    bool Start(const QString &logFolder, QString *why);

    QString displayName() const { return display_; }
    // The session's own connection, for input and the window manager's view.
    _XDisplay *connection() const { return connection_; }
    // The session of this process, while one is started.
    static XSession *current();

private:
    bool startServer(QString *why);
    bool startWindowManager(QString *why);
    static void end(pid_t &pid);
    QString logFolder_;
    QString display_;
    pid_t server_ = 0;
    pid_t windowManager_ = 0;
    _XDisplay *connection_ = nullptr;
};

} // namespace desktop
