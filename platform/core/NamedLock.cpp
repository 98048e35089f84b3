#include "platform/core/NamedLock.h"

#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

QMutex &registryMutex()
{
    static QMutex m;
    return m;
}

// Held locks of this process: name -> file descriptor.
QHash<QString, int> &heldLocks()
{
    static QHash<QString, int> held;
    return held;
}

// Mutex names may hold any character but "\"; a file name may not hold "/".
QString fileNameFor(const QString &name)
{
    QString safe;
    for (QChar c : name) {
        if (c == u'/' || c == u'%' || c.unicode() < 0x20)
            safe += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            safe += c;
    }
    if (safe.startsWith(u'.'))
        safe.replace(0, 1, QStringLiteral("%2e"));
    return paths::join(NamedLockDir(), safe + QStringLiteral(".lock"));
}

int openLockFile(const QString &name)
{
    QDir().mkpath(NamedLockDir());
    const QByteArray path = QFile::encodeName(fileNameFor(name));
    int fd;
    do {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

struct flock wholeFile(short type)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    fl.l_pid = 0;
    return fl;
}

} // namespace

QString NamedLockDir()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return paths::join(runtime, QStringLiteral("Quelmira/locks"));
    return paths::join(paths::cacheDir(), QStringLiteral("locks"));
}

NamedLockResult TakeNamedLock(const QString &name)
{
    QMutexLocker guard(&registryMutex());
    if (heldLocks().contains(name))
        return NamedLockResult::Taken;
    const int fd = openLockFile(name);
    if (fd < 0)
        return NamedLockResult::Unusable;
    struct flock fl = wholeFile(F_WRLCK);
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &fl);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        const int error = errno;
        ::close(fd);
        // Only a conflicting lock means that another process holds it.
        return error == EAGAIN || error == EACCES ? NamedLockResult::HeldElsewhere : NamedLockResult::Unusable;
    }
    heldLocks().insert(name, fd);
    return NamedLockResult::Taken;
}

bool AcquireNamedLock(const QString &name) { return TakeNamedLock(name) == NamedLockResult::Taken; }

bool NamedLockExists(const QString &name)
{
    QMutexLocker guard(&registryMutex());
    if (heldLocks().contains(name))
        return true;
    const QByteArray path = QFile::encodeName(fileNameFor(name));
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;   // never taken since the runtime folder was set up
    struct flock fl = wholeFile(F_WRLCK);
    const int rc = ::fcntl(fd, F_OFD_GETLK, &fl);
    ::close(fd);
    return rc == 0 && fl.l_type != F_UNLCK;
}

bool NamedLockHeldHere(const QString &name)
{
    QMutexLocker guard(&registryMutex());
    return heldLocks().contains(name);
}

void ReleaseNamedLock(const QString &name)
{
    QMutexLocker guard(&registryMutex());
    const auto it = heldLocks().find(name);
    if (it == heldLocks().end())
        return;
    ::close(it.value());
    heldLocks().erase(it);
}

} // namespace platform
