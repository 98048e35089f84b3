#pragma once
// File routines of the settings object, the backup and the backup-service
// hand-over. File masks ("*.bak", "QN Common*.bak", "*.*") are matched without
// regard to case, as on Windows; folders are listed in name order (case
// ignored), which puts time-stamped backup names in age order.

#include <QString>
#include <QStringList>

// Copies source to target in blocks of 8192 bytes, replacing the target; a
// target that is an existing folder gets the source's file name. Unless
// keepCurrentDate is set, the copy gets the source's modification time.
// Raises platform::EFOpenError "Kan inte öppna filen <source>: <cause>."
// (or "Kan inte läsa filen ..."), and platform::EFileWriteError (a
// platform::EFCreateError) "Kan inte skapa filen <target>" or "Kan inte
// skriva filen <target>" followed by the cause and what to do (a full disk, a
// folder that may not be written, ...). The copy is written beside the target
// and replaces it only when complete: a failed copy leaves the target as it
// was. A file copied onto itself is left as it is.
void CopyFileKeepDate(const QString &source, const QString &target, bool keepCurrentDate);

// Deletes every entry of the folder matching the mask; entries that cannot be
// deleted (folders, files in use) are left without error.
void DeleteFilesMatching(const QString &folder, const QString &mask);

// Size in bytes of the first entry matching the name (which may hold
// wildcards); -1 when there is none.
qint64 FileSizeOf(const QString &fileName);

// Windows file attribute bits, as HasFileAttr takes them.
enum : int {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faDirectory = 0x10,
    faArchive = 0x20,
};
// The file's attributes can be read and share a bit with `attributes`. On
// Linux: read-only = not writable, hidden = name begins with ".", directory,
// archive = a regular file (the archive bit that every new file has).
bool HasFileAttr(const QString &fileName, int attributes);

// Appends folder + "/" + name of every file (no folders) matching the mask,
// in name order.
void ListMatchingFiles(const QString &folder, const QString &mask, QStringList &list);

// Numbered copies: folder/base.001 (newest) ... folder/base.<count>. Deletes
// the oldest, moves each copy one number up (a failed move is skipped) and
// makes folder/base.<extension> copy .001: moved, or copied with its date
// when `copy` is set. False when there was no file to rotate or it could not
// be moved or copied.
bool RotateNumberedFiles(const QString &folder, const QString &base, const QString &extension, int count,
                         bool copy);

// Keeps the last `keep` files matching the mask (in name order) and deletes
// the ones before them.
bool PruneOldFiles(const QString &folder, const QString &mask, int keep);

// Case-insensitive Windows wildcard match of a file name: "*" and "?" only
// ("*.*" matches every name).
bool MatchesFileMask(const QString &name, const QString &mask);
