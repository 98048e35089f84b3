#include "platform/sql/Backup.h"

#include "platform/core/Exceptions.h"
#include "platform/sql/Admin.h"
#include "platform/sql/Instance.h"
#include "platform/sql/Sqlite.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>

#include <sqlite3.h>

#include <cstdio>

namespace platform::sql {

namespace {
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
        const char *why = sqlite3_errstr(rc != SQLITE_DONE ? rc : finish);
        throw EDatabaseError(QStringLiteral("Backup: %1").arg(QString::fromUtf8(why)));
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
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        throw EDatabaseError(QStringLiteral("%1 is not a valid backup file (%2).").arg(file, why));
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
        throw EDatabaseError(QStringLiteral("%1 is not a valid backup file (no label).").arg(file));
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

void requireExisting(const QString &file)
{
    if (!QFileInfo(file).isFile())
        throw EDatabaseError(QStringLiteral("Cannot open backup device '%1'. The file does not exist.").arg(file));
}
} // namespace

void backupDatabase(const QString &databaseFile, const QString &backupFile, const BackupLabel &label)
{
    if (!QFileInfo(databaseFile).isFile())
        throw EDatabaseError(QStringLiteral("Database file %1 does not exist.").arg(databaseFile));
    const QString folder = QFileInfo(backupFile).absolutePath();
    if (!QFileInfo(folder).isDir())
        throw EDatabaseError(QStringLiteral("Cannot open backup device '%1'. The folder does not exist.").arg(backupFile));
    QString tmpName;
    {
        QTemporaryFile tmp(folder + QStringLiteral("/.bak-XXXXXX"));
        if (!tmp.open())
            throw EDatabaseError(QStringLiteral("Cannot create %1: %2").arg(backupFile, tmp.errorString()));
        tmp.setAutoRemove(false);
        tmpName = tmp.fileName();
    }
    auto cleanup = [&] {
        QFile::remove(tmpName);
        QFile::remove(tmpName + QStringLiteral("-journal"));
    };
    try {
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
        copy.close();
        // Replaces an older file of that name in one step.
        if (std::rename(QFile::encodeName(tmpName).constData(), QFile::encodeName(backupFile).constData()) != 0)
            throw EDatabaseError(QStringLiteral("Cannot write %1").arg(backupFile));
    } catch (...) {
        cleanup();
        throw;
    }
}

BackupLabel readBackupLabel(const QString &backupFile)
{
    requireExisting(backupFile);
    RawDb db(backupFile, RawDb::ReadOnly, false);
    return readLabel(db.handle(), backupFile);
}

void restoreDatabase(const QString &backupFile, const QString &databaseFile)
{
    requireExisting(backupFile);
    RawDb source(backupFile, RawDb::ReadOnly, false);
    readLabel(source.handle(), backupFile);
    const QStringList problems = integrityProblems(source.handle());
    if (!problems.isEmpty())
        throw EDatabaseError(QStringLiteral("The backup file %1 is damaged: %2").arg(backupFile, problems.first()));

    const bool existed = QFileInfo::exists(databaseFile);
    try {
        RawDb target(databaseFile, existed ? RawDb::ReadWrite : RawDb::Create, true);
        copyDatabase(source.handle(), target.handle());
        execRaw(target.handle(), QStringLiteral("DROP TABLE IF EXISTS backup_label"));
    } catch (...) {
        if (!existed) {
            QFile::remove(databaseFile);
            for (const QString &f : companionFiles(databaseFile))
                QFile::remove(f);
        }
        throw;
    }
}

} // namespace platform::sql
