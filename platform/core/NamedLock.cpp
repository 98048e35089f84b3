/*
 * Maps a lock name to a file path and holds a kernel write lock on that file through an open
 * descriptor. The named and the folder functions differ only in the folder they pass to
 * fileNameFor; the resulting path goes to the same four helpers. Taking a lock stores its
 * descriptor in a process-wide table under that path, and releasing closes it, so both must arrive
 * at the same path. A mutex guards the table.
 */
#include "platform/core/NamedLock.h"

#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

QMutex &registryMutex()
{
    static QMutex m;
    return m;
}

// Held locks of this process: lock file -> file descriptor.
QHash<QString, int> &heldLocks()
{
    static QHash<QString, int> held;
    return held;
}

// Mutex names may hold any character but "\"; a file name may not hold "/".
QString fileNameFor(const QString &folder, const QString &name)
{
    // Escaping "%" as well keeps distinct names distinct: "a/b" becomes "a%2fb", while a name
    // spelled "a%2fb" becomes "a%252fb". A leading dot becomes "%2e", so the file is not hidden.
    QString safe;
    for (QChar c : name) {
        if (c == u'/' || c == u'%' || c.unicode() < 0x20)
            safe += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            safe += c;
    }
    if (safe.startsWith(u'.'))
        safe.replace(0, 1, QStringLiteral("%2e"));
    return paths::join(folder, safe + QStringLiteral(".lock"));
}

int openLockFile(const QString &file)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QByteArray path = QFile::encodeName(file);
    int fd;
    do {
        // Without O_CLOEXEC a started program would inherit the descriptor and keep the lock alive
        // after this process ended.
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

struct flock wholeFile(short type)
{
    // A length of 0 covers the file to its end however long it is, so an empty file can be locked.
    // The OFD commands require l_pid to be 0.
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
    // Worked out anew on each call, so XDG_RUNTIME_DIR must stay the same between taking a lock
    // and releasing it.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return paths::join(runtime, QStringLiteral("Quelmira/locks"));
    return paths::join(paths::cacheDir(), QStringLiteral("locks"));
}

namespace {

NamedLockResult takeLock(const QString &file)
{
    // The mutex stays held from the look-up to the insert. A second descriptor on the same file
    // would conflict with this process's own lock and give HeldElsewhere, so the table has to
    // answer first.
    QMutexLocker guard(&registryMutex());
    if (heldLocks().contains(file))
        return NamedLockResult::Taken;
    const int fd = openLockFile(file);
    if (fd < 0)
        return NamedLockResult::Unusable;
    struct flock fl = wholeFile(F_WRLCK);
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &fl);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        // close() may change errno, so it is saved first.
        const int error = errno;
        ::close(fd);
        // Only a conflicting lock means that another process holds it.
        return error == EAGAIN || error == EACCES ? NamedLockResult::HeldElsewhere : NamedLockResult::Unusable;
    }
    // The descriptor stays open on purpose: closing it is what ends the lock.
    heldLocks().insert(file, fd);
    return NamedLockResult::Taken;
}

bool lockExists(const QString &file)
{
    QMutexLocker guard(&registryMutex());
    if (heldLocks().contains(file))
        return true;
    // Opened without O_CREAT, so asking about a lock leaves no file behind.
    const QByteArray path = QFile::encodeName(file);
    int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);   // another user's lock file
    if (fd < 0)
        return false;   // never taken since the folder was set up
    struct flock fl = wholeFile(F_WRLCK);
    // F_OFD_GETLK takes no lock: it sets l_type to F_UNLCK when the write lock could be had, and
    // otherwise describes the conflicting one.
    const int rc = ::fcntl(fd, F_OFD_GETLK, &fl);
    ::close(fd);
    return rc == 0 && fl.l_type != F_UNLCK;
}

// The lock of a file is held by a process when one of its open files is that
// file and carries the write lock: the system lists the locks of each open
// file description of a process ("lock: 1: OFDLCK ADVISORY WRITE ...").
bool lockHeldBy(const QString &file, qint64 pid)
{
    if (pid <= 0)
        return false;
    struct stat lockFile {};
    if (::stat(QFile::encodeName(file).constData(), &lockFile) != 0)
        return false;
    const QString process = QStringLiteral("/proc/%1").arg(pid);
    const QDir fds(process + QStringLiteral("/fd"));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat open {};
        // stat follows the /proc link to the open file; device and inode together identify it,
        // whatever path it was opened by.
        if (::stat(QFile::encodeName(fds.filePath(fd)).constData(), &open) != 0 || open.st_dev != lockFile.st_dev
            || open.st_ino != lockFile.st_ino)
            continue;
        QFile info(process + QStringLiteral("/fdinfo/") + fd);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : info.readAll().split('\n'))
            if (line.startsWith("lock:") && line.contains("OFDLCK") && line.contains("WRITE"))
                return true;
    }
    return false;
}

void releaseLock(const QString &file)
{
    QMutexLocker guard(&registryMutex());
    const auto it = heldLocks().find(file);
    if (it == heldLocks().end())
        return;
    ::close(it.value());
    // The file itself stays on disk. Were it deleted, one process could hold the old inode while
    // another locked a new file of the same name.
    heldLocks().erase(it);
}

} // namespace

NamedLockResult TakeNamedLock(const QString &name) { return takeLock(fileNameFor(NamedLockDir(), name)); }

bool AcquireNamedLock(const QString &name) { return TakeNamedLock(name) == NamedLockResult::Taken; }

bool NamedLockExists(const QString &name) { return lockExists(fileNameFor(NamedLockDir(), name)); }

bool NamedLockHeldHere(const QString &name)
{
    // Answers from the table alone, without touching the disk.
    QMutexLocker guard(&registryMutex());
    return heldLocks().contains(fileNameFor(NamedLockDir(), name));
}

bool NamedLockHeldBy(const QString &name, qint64 pid) { return lockHeldBy(fileNameFor(NamedLockDir(), name), pid); }

void ReleaseNamedLock(const QString &name) { releaseLock(fileNameFor(NamedLockDir(), name)); }

NamedLockResult TakeFolderLock(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return NamedLockResult::Unusable;   // no folder: no file made anywhere else
    return takeLock(fileNameFor(folder, name));
}

bool FolderLockExists(const QString &folder, const QString &name)
{
    return !folder.isEmpty() && lockExists(fileNameFor(folder, name));
}

void ReleaseFolderLock(const QString &folder, const QString &name) { releaseLock(fileNameFor(folder, name)); }

bool FolderLockHeldBy(const QString &folder, const QString &name, qint64 pid)
{
    return lockHeldBy(fileNameFor(folder, name), pid);
}

} // namespace platform
