#include "platform/core/FileReplace.h"

#include "platform/core/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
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
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

// The new file beside the target: "<name>.<six letters>", created here.
int createBeside(const QByteArray &target, QByteArray &temporary, int &error)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target + '.';
        for (int i = 0; i < 6; ++i)
            temporary += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST) {
            error = errno;
            return -1;
        }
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
    const QString cause = error != 0 ? QStringLiteral(": ") + SwedishSystemError(error) : QString();
    return cause + QStringLiteral(".\rKontrollera att mappen ") + folder
           + QStringLiteral(" finns och att du har behörighet att skriva i den.");
}

QString FileWriteFailureText(const QString &fileName, FileFault fault, int error)
{
    return QStringLiteral("Kan inte spara filen ") + QDir::toNativeSeparators(fileName)
           + FileWriteFailureCause(fileName, fault, error);
}

FileReplacement::FileReplacement(const QString &fileName, MissingFolder folder) : fileName_(fileName)
{
    QFileInfo info(fileName);
    // a link keeps pointing at its file, which is the one replaced
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
        info = QFileInfo(info.canonicalFilePath());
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
    struct stat old {};
    if (::stat(target_.constData(), &old) == 0)
        ::fchmod(fd_, old.st_mode & 07777);
}

FileReplacement::~FileReplacement()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporary_.constData());
    }
}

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
    if (::fsync(fd_) != 0)
        fail(errno);
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0)
        fail(errno);
    if (::rename(temporary_.constData(), target_.constData()) != 0)
        fail(errno);
    temporary_.clear();
    // the rename itself reaches the disk with the folder
    const int folder = ::open(folder_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void ReplaceFile(const QString &fileName, const QByteArray &bytes, MissingFolder folder)
{
    FileReplacement file(fileName, folder);
    file.write(bytes);
    file.commit();
}

} // namespace platform
