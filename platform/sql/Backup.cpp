#include "platform/sql/Backup.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileReplace.h"
#include "platform/sql/Admin.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Faults.h"
#include "platform/sql/Instance.h"
#include "platform/sql/Sqlite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <QThread>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform::sql {

namespace {
// "<what><name>: <cause>.\r<what to do>": a file operation that failed, the
// system's cause in Swedish; `file` is the file the folder advice is for.
QString cannotWrite(const QString &what, const QString &name, const QString &file, int error)
{
    return what + QDir::toNativeSeparators(name) + FileWriteFailureCause(file, FileFaultOfErrno(error), error);
}

// Copies all of source's main database into destination's, in one step,
// retrying while another connection holds a lock.
void copyDatabase(sqlite3 *source, sqlite3 *destination)
{
    sqlite3_backup *b = sqlite3_backup_init(destination, "main", source, "main");
    if (!b)
        throwSqliteError(destination, QStringLiteral("Backup"));
    int rc;
    int waited = 0;
    while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (waited >= BusyTimeoutMs)
            break;
        QThread::msleep(50);
        waited += 50;
    }
    const int finish = sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE || finish != SQLITE_OK) {
        const int code = rc != SQLITE_DONE ? rc : finish;
        // a fault of the storage keeps SQLite's text, which the callers word
        // in Swedish with what to do (Faults.h)
        if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
            throw EDatabaseError(QStringLiteral("Databasen används av ett annat program och kan inte kopieras just nu.\r"
                                                "Försök igen om en stund."));
        throw EDatabaseError(QStringLiteral("Backup: %1").arg(QString::fromUtf8(sqlite3_errstr(code))));
    }
}

QString textColumn(sqlite3_stmt *stmt, int i)
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
    return t ? QString::fromUtf8(t) : QString();
}

BackupLabel readLabel(sqlite3 *db, const QString &file)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT medianame, mediadescription, version FROM backup_label", -1, &stmt, nullptr)
        != SQLITE_OK) {
        // a file that cannot be read keeps SQLite's text of the fault
        const int code = sqlite3_extended_errcode(db);
        const QString why = faultOfResultCode(code) != StorageFault::None ? QString::fromUtf8(sqlite3_errmsg(db))
                                                                          : QStringLiteral("etiketten saknas");
        throw EDatabaseError(QStringLiteral("Filen %1 är ingen säkerhetskopia (%2).").arg(QDir::toNativeSeparators(file), why));
    }
    BackupLabel label;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        label.mediaName = textColumn(stmt, 0);
        label.description = textColumn(stmt, 1);
        label.version = textColumn(stmt, 2);
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW)
        throw EDatabaseError(QStringLiteral("Filen %1 är ingen säkerhetskopia (etiketten saknas).").arg(QDir::toNativeSeparators(file)));
    return label;
}

void bindText(sqlite3_stmt *stmt, int i, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt, i, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
}

QString stampedVersion(sqlite3 *db)
{
    sqlite3_stmt *stmt = nullptr;
    QString v;
    if (sqlite3_prepare_v2(db, "SELECT version FROM dbversion WHERE id = 1", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        v = textColumn(stmt, 0);
    sqlite3_finalize(stmt);
    return v;
}

// ---- the temporary file of a running backup

// ".bak-" and six letters in the backup's folder; SQLite adds its companions.
constexpr QLatin1StringView TemporaryPrefix(".bak-");
constexpr int TemporaryTagLength = 6;

// The temporary file's name of a file name of that form or of one of its
// companions; empty for any other name.
QString temporaryBaseName(const QString &fileName)
{
    static const QRegularExpression form(QStringLiteral("^(\\.bak-[A-Za-z]{6})(?:-journal|-wal|-shm)?$"));
    const QRegularExpressionMatch m = form.match(fileName);
    return m.hasMatch() ? m.captured(1) : QString();
}

int openNoFollow(const QString &path, int flags, mode_t mode = 0)
{
    return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NOFOLLOW, mode);
}

// The file a backup writes before it takes the backup's name: created new,
// and locked (flock, apart from SQLite's own locks) for as long as the backup
// runs, so that another backup's sweep of the folder leaves it alone. Unless
// kept, it and its journal go when the object does.
class TemporaryBackupFile {
public:
    explicit TemporaryBackupFile(const QString &folder)
    {
        static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        for (int attempt = 0; attempt < 100; ++attempt) {
            QString name = folder + QLatin1Char('/') + TemporaryPrefix;
            for (int i = 0; i < TemporaryTagLength; ++i)
                name += QLatin1Char(letters[QRandomGenerator::global()->bounded(52)]);
            const int fd = openNoFollow(name, O_RDWR | O_CREAT | O_EXCL, 0600);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                throw EDatabaseError(cannotWrite(QStringLiteral("Kan inte skapa en tillfällig fil i mappen "), folder,
                                                 folder + QStringLiteral("/.bak"), errno));
            }
            // A sweep may have taken the new file between its creation and
            // the lock: then its name no longer leads to it.
            struct stat held {}, named {};
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0
                && ::stat(QFile::encodeName(name).constData(), &named) == 0 && held.st_ino == named.st_ino
                && held.st_dev == named.st_dev) {
                fd_ = fd;
                name_ = name;
                return;
            }
            ::close(fd);
        }
        throw EDatabaseError(cannotWrite(QStringLiteral("Kan inte skapa en tillfällig fil i mappen "), folder,
                                         folder + QStringLiteral("/.bak"), EEXIST));
    }
    ~TemporaryBackupFile()
    {
        if (!kept_) {
            QFile::remove(name_);
            for (const QString &f : companionFiles(name_))
                QFile::remove(f);
        }
        ::close(fd_);
    }
    TemporaryBackupFile(const TemporaryBackupFile &) = delete;
    TemporaryBackupFile &operator=(const TemporaryBackupFile &) = delete;

    const QString &name() const { return name_; }
    // The file has taken the backup's name.
    void keep() { kept_ = true; }

private:
    QString name_;
    int fd_ = -1;
    bool kept_ = false;
};

// ---- a restore that replaces the file

// The name a damaged database keeps beside its folder's databases: its own
// name, "skadad" and the time ("SE001234 skadad 20240131 120000.sqlite"),
// which the instance does not list as a database.
QString damagedFileName(const QString &databaseFile)
{
    const QFileInfo info(databaseFile);
    const QString lead = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(" skadad ")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd HHmmss"));
    QString name = lead + QStringLiteral(".sqlite");
    for (int n = 2; QFileInfo::exists(name) || QFileInfo::exists(name + QStringLiteral("-wal")); ++n)
        name = lead + QStringLiteral(" (%1).sqlite").arg(n);
    return name;
}

bool renameFile(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The files of a database that exist: the file itself, -wal, -shm, -journal.
QStringList presentFiles(const QString &databaseFile)
{
    QStringList files;
    for (const QString &f : QStringList{databaseFile} + companionFiles(databaseFile))
        if (QFileInfo::exists(f))
            files << f;
    return files;
}

// Moves what is left of a damaged or missing database (the file with its
// companions, or companions alone) to the damaged name, so that no old WAL
// is ever read into the restored file. Returns the new name of the file,
// empty when nothing was there; undone when a file cannot be moved.
QString moveDamagedAside(const QString &databaseFile)
{
    const QStringList files = presentFiles(databaseFile);
    if (files.isEmpty())
        return QString();
    const QString aside = damagedFileName(databaseFile);
    QStringList moved;
    for (const QString &f : files) {
        const QString to = aside + f.mid(databaseFile.size());
        if (!renameFile(f, to)) {
            const int error = errno;
            for (const QString &m : std::as_const(moved))
                renameFile(aside + m.mid(databaseFile.size()), m);
            throw EDatabaseError(cannotWrite(QStringLiteral("Kan inte flytta undan den skadade filen "), f, f, error));
        }
        moved << f;
    }
    return aside;
}

// Writes the backup's content beside the target under a hidden name and puts
// it in the target's place; the target's old files go aside first. Returns
// the name they were kept under (empty when there were none).
QString replaceDatabaseFile(sqlite3 *source, const QString &databaseFile)
{
    if (isDatabaseFileOpen(databaseFile))
        throw EDatabaseError(QStringLiteral("Databasen %1 kan inte återställas eftersom den används.")
                                 .arg(QFileInfo(databaseFile).completeBaseName()));
    const QFileInfo info(databaseFile);
    QTemporaryFile reserved(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".restore-XXXXXX"));
    if (!reserved.open()) {
        const int error = errno;
        throw EDatabaseError(cannotWrite(QStringLiteral("Kan inte skapa en tillfällig fil i mappen "), info.absolutePath(),
                                         databaseFile, error));
    }
    const QString copyName = reserved.fileName();
    reserved.close();
    auto removeCopy = [&copyName] {
        QFile::remove(copyName);
        for (const QString &f : companionFiles(copyName))
            QFile::remove(f);
    };
    try {
        RawDb copy(copyName, RawDb::ReadWrite, false);
        copyDatabase(source, copy.handle());
        execRaw(copy.handle(), QStringLiteral("DROP TABLE IF EXISTS backup_label"));
        copy.close();
    } catch (...) {
        removeCopy();
        throw;
    }
    reserved.setAutoRemove(false);
    // The restored file is readable as the one it replaces was (a temporary
    // file is the owner's alone).
    QFile::setPermissions(copyName, info.exists() ? info.permissions()
                                                  : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                        | QFileDevice::ReadOther);
    QString aside;
    try {
        aside = moveDamagedAside(databaseFile);
    } catch (...) {
        removeCopy();
        throw;
    }
    if (!renameFile(copyName, databaseFile)) {
        const int error = errno;
        removeCopy();
        if (!aside.isEmpty())
            for (const QString &f : presentFiles(aside))
                renameFile(f, databaseFile + f.mid(aside.size()));
        throw EDatabaseError(cannotWrite(QStringLiteral("Kan inte skriva filen "), databaseFile, databaseFile, error));
    }
    return aside;
}

void requireExisting(const QString &file)
{
    if (!QFileInfo(file).isFile())
        throw EDatabaseError(QStringLiteral("Säkerhetskopian %1 finns inte.").arg(QDir::toNativeSeparators(file)));
}
} // namespace

void backupDatabase(const QString &databaseFile, const QString &backupFile, const BackupLabel &label)
{
    if (!QFileInfo(databaseFile).isFile())
        throw EDatabaseError(QStringLiteral("Databasfilen %1 finns inte.").arg(QDir::toNativeSeparators(databaseFile)));
    const QString folder = QFileInfo(backupFile).absolutePath();
    if (!QFileInfo(folder).isDir())
        throw EDatabaseError(cannotWrite(QStringLiteral("Kan inte skriva säkerhetskopian "), backupFile, backupFile,
                                         QFileInfo::exists(folder) ? ENOTDIR : ENOENT));
    removeLeftBackupFiles(folder);
    // Declared before the connections, so that it outlives them: closing its
    // descriptor before SQLite's would drop SQLite's locks on the file.
    TemporaryBackupFile tmp(folder);
    const QString &tmpName = tmp.name();
    {
        RawDb source(databaseFile, RawDb::ReadWrite, false);
        RawDb copy(tmpName, RawDb::ReadWrite, false);
        copyDatabase(source.handle(), copy.handle());
        source.close();
        sqlite3 *db = copy.handle();
        execRaw(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
        execRaw(db, QStringLiteral("DROP TABLE IF EXISTS backup_label;"
                                   "CREATE TABLE backup_label (medianame TEXT, mediadescription TEXT, version TEXT)"));
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "INSERT INTO backup_label VALUES (?1, ?2, ?3)", -1, &stmt, nullptr) != SQLITE_OK)
            throwSqliteError(db, QStringLiteral("Backup label"));
        bindText(stmt, 1, label.mediaName);
        bindText(stmt, 2, label.description);
        bindText(stmt, 3, stampedVersion(db));
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            throwSqliteError(db, QStringLiteral("Backup label"));
        // The backup API copies pages as they are: a damaged database gives a
        // damaged copy, which never takes the backup's name.
        const QStringList problems = quickCheckProblems(db);
        if (!problems.isEmpty())
            throw EDatabaseError(QStringLiteral("Kopian av databasen %1 är skadad och har inte sparats.")
                                     .arg(QFileInfo(databaseFile).completeBaseName()));
        copy.close();
    }
    // Replaces an older file of that name in one step.
    if (std::rename(QFile::encodeName(tmpName).constData(), QFile::encodeName(backupFile).constData()) != 0)
        throw EDatabaseError(cannotWrite(QStringLiteral("Kan inte skriva säkerhetskopian "), backupFile, backupFile, errno));
    tmp.keep();
}

BackupLabel readBackupLabel(const QString &backupFile)
{
    requireExisting(backupFile);
    RawDb db(backupFile, RawDb::ReadOnly, false);
    return readLabel(db.handle(), backupFile);
}

bool isDamagedBackup(const QString &backupFile)
{
    QFile f(backupFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray header("SQLite format 3", 16);   // with its closing zero byte
    const QByteArray start = f.read(header.size());
    f.close();
    const bool database = start == header || (start.size() == header.size() && start.count('\0') == start.size());
    return database && checkDatabaseFile(backupFile).condition == DatabaseCondition::Damaged;
}

int removeLeftBackupFiles(const QString &folder)
{
    const QDir dir(folder);
    QSet<QString> bases;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString base = temporaryBaseName(name);
        if (!base.isEmpty())
            bases.insert(base);
    }
    int removed = 0;
    const auto remove = [&removed](const QString &file) {
        if (QFile::remove(file))
            ++removed;
    };
    for (const QString &base : std::as_const(bases)) {
        const QString path = dir.filePath(base);
        const int fd = openNoFollow(path, O_RDONLY);
        if (fd < 0 && errno != ENOENT)
            continue;   // not ours to judge (a link, no access)
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;   // a running backup's
        }
        for (const QString &f : companionFiles(path))
            remove(f);
        remove(path);
        if (fd >= 0)
            ::close(fd);
    }
    return removed;
}

int removeLeftRestoreFiles(const QString &folder)
{
    static const QRegularExpression form(QStringLiteral("^\\..+\\.sqlite\\.restore-[A-Za-z0-9]{6}(?:-journal|-wal|-shm)?$"));
    const QDir dir(folder);
    int removed = 0;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (form.match(name).hasMatch() && QFile::remove(dir.filePath(name)))
            ++removed;
    return removed;
}

QString restoreDatabase(const QString &backupFile, const QString &databaseFile)
{
    requireExisting(backupFile);
    RawDb source(backupFile, RawDb::ReadOnly, false);
    readLabel(source.handle(), backupFile);
    const QStringList problems = integrityProblems(source.handle());
    if (!problems.isEmpty())
        throw EDatabaseError(QStringLiteral("Säkerhetskopian %1 är skadad.").arg(QDir::toNativeSeparators(backupFile)));

    const DatabaseCondition target = checkDatabaseFile(databaseFile).condition;
    if (target == DatabaseCondition::Damaged || target == DatabaseCondition::Missing)
        return replaceDatabaseFile(source.handle(), databaseFile);
    // A sound database takes the content in one step of the backup API,
    // under any connection that stays open on it.
    RawDb open(databaseFile, RawDb::ReadWrite, true);
    copyDatabase(source.handle(), open.handle());
    execRaw(open.handle(), QStringLiteral("DROP TABLE IF EXISTS backup_label"));
    return QString();
}

QString setDamagedDatabaseAside(const QString &databaseFile)
{
    if (isDatabaseFileOpen(databaseFile))
        throw EDatabaseError(QStringLiteral("Cannot move database \"%1\" aside because it is currently in use.")
                                 .arg(QFileInfo(databaseFile).completeBaseName()));
    return moveDamagedAside(databaseFile);
}

} // namespace platform::sql
