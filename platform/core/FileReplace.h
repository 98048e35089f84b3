#pragma once
// Every file the program rewrites as a whole (settings, report settings, the
// report file, exported files) is written beside the old one and put in its
// place only when complete: a new file in the same folder (hidden, locked
// while it is written) takes every byte, reaches the disk (fsync) and is
// renamed over the old file. Whatever fails
// on the way (a full disk, a folder that may not be written, a disk error),
// the old file keeps its bytes and the new one is removed.
//
// A failure raises EFileWriteError with a Swedish text that names the file,
// the cause and what the user can do about it.

#include "platform/core/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// Why a file could not be written, from the system's error number.
enum class FileFault {
    None,
    DiskFull,   // ENOSPC, EDQUOT, EFBIG: no room for the file
    ReadOnly,   // EROFS, EACCES, EPERM: the folder or file may not be written
    IoError,    // EIO: the disk failed
    Other,      // anything else (a folder in the way, ...)
};
FileFault FileFaultOfErrno(int error);

class EFileWriteError : public EFCreateError {
public:
    EFileWriteError(const QString &message, FileFault fault, int error = 0)
        : EFCreateError(message), fault_(fault), error_(error)
    {
    }
    FileFault fault() const { return fault_; }
    int error() const { return error_; }   // the system's error number, 0 when unknown

private:
    FileFault fault_;
    int error_;
};

// Why a file could not be written and what to do, as it follows the file's
// name: ": disken är full.\rFrigör utrymme på disken och försök igen.", by the
// fault; a fault of no common kind names the system's cause in Swedish when
// its error number is given.
QString FileWriteFailureCause(const QString &fileName, FileFault fault, int error = 0);
// "Kan inte spara filen <file>" and the cause.
QString FileWriteFailureText(const QString &fileName, FileFault fault, int error = 0);
// Why a file could not be removed (its unlink failed with `error`) and what
// to do, as it follows the file's name. A refusal in a folder that may be
// written is the file's own protection, which is named (locked against
// changes with chattr +i or +a, write-protected, or another user's file in a
// folder where only owners remove files); else as FileWriteFailureCause.
QString FileRemovalFailureCause(const QString &fileName, int error);

// The replacement of one file, written in pieces (a copy of a large file):
// the constructor creates the new file beside the old one (and, when asked,
// the folder when it is missing), write() adds to it, commit() puts it in place. Without
// a commit the new file is removed and the old one stays. A symbolic link
// keeps pointing at the file it names, which is the one replaced; the old
// file's permissions are kept. Every step raises EFileWriteError.
enum class MissingFolder { Fail, Create };

class FileReplacement {
public:
    explicit FileReplacement(const QString &fileName, MissingFolder folder = MissingFolder::Fail);
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    void write(const char *data, qint64 size);
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }
    void commit();

private:
    [[noreturn]] void fail(int error);

    QString fileName_;
    QByteArray target_, temporary_, folder_;
    int fd_ = -1;
};

// Makes the renames and removals done in the folder reach the disk.
void SyncFolder(const QString &folder);

// Replaces the file's content by `bytes` in one step (FileReplacement).
void ReplaceFile(const QString &fileName, const QByteArray &bytes, MissingFolder folder = MissingFolder::Fail);

// Removes from the folder the new files that replacements cut short by a
// killed process left (".<name>.replace-<six letters>"); a replacement still
// running keeps its file. With `names` given, only the replacements of the
// files so named are removed. Returns how many were removed.
int RemoveLeftReplacements(const QString &folder, const QStringList &names = {});

} // namespace platform
