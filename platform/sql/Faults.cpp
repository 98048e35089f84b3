/*
 * Sorts SQLite failures into a few storage faults, from a result code or by looking for SQLite's
 * own wording in a message, and rewords messages so that the cause can still be read from the text
 * alone. One table serves both lookups. For a live connection, failureText passes SQLite's text
 * through namingFault, which first names a full disk and then adds the database to a lock. These
 * steps read the error state the handle keeps, so they belong right after the failure, before
 * another call on that handle replaces it.
 */
#include "platform/sql/Faults.h"

#include "platform/core/Exceptions.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>

#include <sqlite3.h>

#include <cerrno>

namespace platform::sql {

namespace {

struct FaultText {
    StorageFault fault;
    int code;   // the primary code whose sqlite3_errstr the text is
};

// Also "malformed database schema (...)", which SQLite reports for a damaged
// schema page, and the text of a file that is no database at all.
constexpr FaultText kFaultTexts[] = {
    {StorageFault::DiskFull, SQLITE_FULL},      {StorageFault::IoError, SQLITE_IOERR},
    {StorageFault::ReadOnly, SQLITE_READONLY},  {StorageFault::Damaged, SQLITE_CORRUPT},
    {StorageFault::Damaged, SQLITE_NOTADB},     {StorageFault::CannotOpen, SQLITE_CANTOPEN},
    {StorageFault::Locked, SQLITE_BUSY},        {StorageFault::Locked, SQLITE_LOCKED},
};

} // namespace

StorageFault faultOfResultCode(int code)
{
    for (const FaultText &f : kFaultTexts) {
        // An extended code keeps its primary code in the low byte: SQLITE_IOERR_WRITE is 778, and
        // 778 & 0xff gives 10, SQLITE_IOERR.
        if ((code & 0xff) == f.code)
            return f.fault;
    }
    return StorageFault::None;
}

StorageFault faultOfText(const QString &message)
{
    for (const FaultText &f : kFaultTexts) {
        // The texts come from the SQLite library in use, so the search follows its wording. A
        // message holding several of them gets the fault that stands first in the table.
        if (message.contains(QLatin1String(sqlite3_errstr(f.code)), Qt::CaseInsensitive))
            return f.fault;
    }
    if (message.contains(QLatin1String("malformed database schema"), Qt::CaseInsensitive))
        return StorageFault::Damaged;
    return StorageFault::None;
}

StorageFault faultOf(const QSqlError &error)
{
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric);
    // A code that is missing, zero or not in the table, such as a constraint's 19, leaves the
    // decision to the text.
    if (numeric && code != 0) {
        if (const StorageFault f = faultOfResultCode(code); f != StorageFault::None)
            return f;
    }
    return faultOfText(error.text());
}

StorageFault faultOfFailure(const QString &message, sqlite3 *handle)
{
    const StorageFault fault = faultOfText(message);
    // The system's errno is consulted for an I/O error alone; with another fault it could be left
    // from something unrelated.
    if (fault != StorageFault::IoError || !handle)
        return fault;
    switch (sqlite3_system_errno(handle)) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return StorageFault::DiskFull;
    default: return fault;
    }
}

QString namingFullDisk(const QString &message, sqlite3 *handle)
{
    if (faultOfText(message) != StorageFault::IoError || faultOfFailure(message, handle) != StorageFault::DiskFull)
        return message;
    QString named = message;
    // Replaces just SQLite's phrase, so "disk I/O error: x" becomes "database or disk is full: x"
    // and the rest of the message survives.
    return named.replace(QLatin1String(sqlite3_errstr(SQLITE_IOERR)), QLatin1String(sqlite3_errstr(SQLITE_FULL)),
                         Qt::CaseInsensitive);
}

namespace {
const QString kDatabaseOfLock = QStringLiteral(" (database %1)");
} // namespace

QString namingFault(const QString &message, sqlite3 *handle)
{
    const QString named = namingFullDisk(message, handle);
    // a lock the connection met itself (a text raised by a trigger is none)
    if (!handle || faultOfResultCode(sqlite3_extended_errcode(handle)) != StorageFault::Locked
        || faultOfText(named) != StorageFault::Locked || !lockedDatabaseOf(named).isEmpty())
        return named;
    // "/data/SE001234.sqlite" yields "SE001234". A database in memory has an empty file name, so
    // its message gets no suffix.
    const char *file = sqlite3_db_filename(handle, "main");
    const QString name = file ? QFileInfo(QString::fromUtf8(file)).completeBaseName() : QString();
    return name.isEmpty() ? named : named + kDatabaseOfLock.arg(name);
}

QString lockedDatabaseOf(const QString &message)
{
    static const QRegularExpression named(QStringLiteral("\\(database ([^()\\s]+)\\)"));
    if (faultOfText(message) != StorageFault::Locked)
        return QString();
    const QRegularExpressionMatch m = named.match(message);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString failureText(sqlite3 *handle)
{
    return handle ? namingFault(QString::fromUtf8(sqlite3_errmsg(handle)), handle) : QString();
}

bool isWriteFailure(const platform::Exception &error)
{
    // Tested first, so that neither the class nor the text of these two can make them count as a
    // write failure below.
    if (dynamic_cast<const EAbort *>(&error) || dynamic_cast<const ERequiredField *>(&error))
        return false;
    return dynamic_cast<const EDatabaseError *>(&error) || faultOfText(error.message()) != StorageFault::None;
}

} // namespace platform::sql
