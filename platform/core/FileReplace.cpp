/*
 * Writes a file under a temporary name in the target's folder and renames it over the target, so a
 * reader finds either the old content or the complete new one. A FileReplacement creates and locks
 * the temporary file in its constructor, write() adds to it, and commit() syncs, renames and
 * closes. An open fd_ marks a replacement still under way, and the destructor goes by it. Failing
 * steps end in fail(), which cleans up and throws a text chosen by the errno's FileFault.
 * RemoveLeftReplacements tells abandoned files from running ones by the same flock.
 */
#include "platform/core/FileReplace.h"

#include "platform/core/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace platform {

namespace {

// Creates the folder and its missing parents; 0 or the error number of the
// first level that could not be made.
int makeFolders(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return 0;
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent != folder) {
        if (const int error = makeFolders(parent))
            return error;
    }
    // EEXIST is no failure: another process may have made the folder since the check above.
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

// The new file beside the target: ".<name>.replace-<six letters>", created
// here and locked (flock) until it has taken the target's name, so that the
// sweep of a later start leaves a running replacement alone.
constexpr char kReplacementTag[] = ".replace-";
// Used both to build the names and in the sweep's pattern; files named with another length are not
// swept.
constexpr int kReplacementTagLength = 6;

int createBeside(const QByteArray &target, QByteArray &temporary, int &error)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const int slash = target.lastIndexOf('/');
    // For "/d/a.ini" slash is 2 and the lead becomes "/d/.a.ini.replace-". The same folder means
    // the same file system, which rename needs.
    const QByteArray lead = target.left(slash + 1) + '.' + target.mid(slash + 1) + kReplacementTag;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = lead;
        // The array's closing zero is left out of the draw: 62 characters, indexes 0 to 61.
        for (int i = 0; i < kReplacementTagLength; ++i)
            temporary += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
        // O_EXCL refuses a name already in use, even by a link. O_CLOEXEC keeps the descriptor,
        // and the lock that goes with it, from programs started meanwhile.
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            error = errno;
            return -1;
        }
        // A sweep may have taken the new file between its creation and the
        // lock: then its name no longer leads to it.
        struct stat held {}, named {};
        // LOCK_NB gives up at once when a sweep holds the lock; the next round then draws a new
        // name.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::stat(temporary.constData(), &named) == 0
            && held.st_ino == named.st_ino && held.st_dev == named.st_dev)
            return fd;
        ::close(fd);
    }
    error = EEXIST;
    return -1;
}

} // namespace

FileFault FileFaultOfErrno(int error)
{
    switch (error) {
    case 0: return FileFault::None;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FileFault::DiskFull;
    case EROFS:
    case EACCES:
    case EPERM: return FileFault::ReadOnly;
    case EIO: return FileFault::IoError;
    default: return FileFault::Other;
    }
}

QString FileWriteFailureCause(const QString &fileName, FileFault fault, int error)
{
    const QString folder = QDir::toNativeSeparators(QFileInfo(fileName).absolutePath());
    switch (fault) {
    case FileFault::DiskFull:
        return QStringLiteral(": disken är full.\rFrigör utrymme på disken och försök igen.");
    case FileFault::ReadOnly:
        return QStringLiteral(": mappen är skrivskyddad.\rKontrollera att du har behörighet att skriva i mappen ") + folder + u'.';
    case FileFault::IoError:
        return QStringLiteral(": fel vid skrivning till disken.\rKontrollera disken och försök igen.");
    case FileFault::None:
    case FileFault::Other: break;
    }
    // Without an error number the text begins at the full stop and so closes the sentence right
    // after the file name.
    const QString cause = error != 0 ? QStringLiteral(": ") + SwedishSystemError(error) : QString();
    return cause + QStringLiteral(".\rKontrollera att mappen ") + folder
           + QStringLiteral(" finns och att du har behörighet att skriva i den.");
}

QString FileWriteFailureText(const QString &fileName, FileFault fault, int error)
{
    return QStringLiteral("Kan inte spara filen ") + QDir::toNativeSeparators(fileName)
           + FileWriteFailureCause(fileName, fault, error);
}

QString FileRemovalFailureCause(const QString &fileName, int error)
{
    const FileFault fault = FileFaultOfErrno(error);
    const QByteArray file = QFile::encodeName(fileName);
    const QByteArray folder = QFile::encodeName(QFileInfo(fileName).absolutePath());
    // Removing a file takes write permission on its folder, not on the file. Only EACCES or EPERM
    // in a writable folder therefore leads on to the file's own protection.
    if (fault != FileFault::ReadOnly || error == EROFS || ::access(folder.constData(), W_OK) != 0)
        return FileWriteFailureCause(fileName, fault, error);
    int flags = 0;
    // O_NONBLOCK keeps the open from waiting on a named pipe. If the file can't be opened or its
    // file system has no such flags, flags stays 0 and the checks below decide.
    if (const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK); fd >= 0) {
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
            flags = 0;
        ::close(fd);
    }
    if (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) {
        const QString attribute = (flags & FS_IMMUTABLE_FL) ? QStringLiteral("i") : QStringLiteral("a");
        return QStringLiteral(": filen är låst mot ändringar (chattr +") + attribute
               + QStringLiteral(").\rTa bort låsningen med chattr -") + attribute + QStringLiteral(" och försök igen.");
    }
    if (::access(file.constData(), W_OK) != 0)
        return QStringLiteral(": filen är skrivskyddad.\rTa bort skrivskyddet från filen och försök igen.");
    return QStringLiteral(": filen tillhör en annan användare och mappen tillåter bara ägaren att ta bort den.\r"
                          "Be filens ägare ta bort den och försök igen.");
}

FileReplacement::FileReplacement(const QString &fileName, MissingFolder folder) : fileName_(fileName)
{
    // A dangling link has no canonical path, so there the link itself is replaced.
    QFileInfo info(fileName);
    // a link keeps pointing at its file, which is the one replaced
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
        info = QFileInfo(info.canonicalFilePath());
    // Absolute paths keep commit() on the same file even if the working directory changes before
    // it.
    target_ = QFile::encodeName(info.absoluteFilePath());
    folder_ = QFile::encodeName(info.absolutePath());
    if (folder == MissingFolder::Create) {
        if (const int error = makeFolders(info.absolutePath()))
            fail(error);
    }
    int error = 0;
    fd_ = createBeside(target_, temporary_, error);
    if (fd_ < 0)
        fail(error);
    // A target that does not exist yet keeps the mode given at creation, 0666 less the umask. The
    // descriptor stays writable even when the copied mode has no write bit.
    struct stat old {};
    if (::stat(target_.constData(), &old) == 0)
        ::fchmod(fd_, old.st_mode & 07777);
}

FileReplacement::~FileReplacement()
{
    // After commit() or fail() fd_ is -1 and nothing is left to remove.
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporary_.constData());
    }
}

// Must clean up by itself, since a constructor that throws gets no destructor call. With fd_ at
// -1, a later write() or commit() ends in EBADF.
void FileReplacement::fail(int error)
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.isEmpty())
        ::unlink(temporary_.constData());
    const FileFault fault = FileFaultOfErrno(error);
    throw EFileWriteError(FileWriteFailureText(fileName_, fault, error), fault, error);
}

void FileReplacement::write(const char *data, qint64 size)
{
    if (fd_ < 0)
        fail(EBADF);
    // The system may take fewer bytes than asked: of 10 bytes with 4 taken, the next round offers
    // the remaining 6. A signal that interrupts before any byte is taken just repeats the call.
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(n < 0 ? errno : ENOSPC);   // a write that takes nothing: no room
        data += n;
        size -= n;
    }
}

void FileReplacement::commit()
{
    if (fd_ < 0)
        fail(EBADF);
    // The bytes must be on disk before the rename; otherwise a crash could leave the target's name
    // on an incomplete file.
    if (::fsync(fd_) != 0)
        fail(errno);
    // renamed while still locked: no sweep takes it on its way
    if (::rename(temporary_.constData(), target_.constData()) != 0)
        fail(errno);
    // The temporary name is gone; cleared, it can't be unlinked by a fail() from a second
    // commit().
    temporary_.clear();
    ::close(std::exchange(fd_, -1));
    // the rename itself reaches the disk with the folder
    SyncFolder(QFile::decodeName(folder_));
}

void SyncFolder(const QString &folder)
{
    // A folder that can't be opened or synced is passed over silently; in commit() the new file
    // already stands in place by then.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void ReplaceFile(const QString &fileName, const QByteArray &bytes, MissingFolder folder)
{
    FileReplacement file(fileName, folder);
    file.write(bytes);
    file.commit();
}

int RemoveLeftReplacements(const QString &folder, const QStringList &names)
{
    // Must match the names createBeside makes. ".a.ini.replace-Ab3xY9" captures "a.ini", which is
    // compared with `names` without a folder and by exact case.
    static const QRegularExpression form(QStringLiteral("^\\.(.+)\\.replace-[A-Za-z0-9]{%1}$").arg(kReplacementTagLength));
    int removed = 0;
    const QDir dir(folder);
    // The names begin with a dot, so they are listed only with QDir::Hidden.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = form.match(name);
        if (!match.hasMatch() || (!names.isEmpty() && !names.contains(match.captured(1))))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;   // a link, no access: not ours to judge
        // Unlinked while the lock is held; a replacement that gets the lock afterwards finds its
        // name gone and starts over.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);    // a running replacement's lock kept it
    }
    return removed;
}

} // namespace platform
