/*
 * Maps a server text to a folder and the databases of that server to SQLite files in it, then
 * creates, lists, removes and moves those files. The constructor settles the folder once; an
 * unusable server text leaves it empty, which databaseFile turns into an exception and the lookups
 * into "not found". Names pass isValidDatabaseName before they become paths. Companion files
 * follow their main file through creation clean-up, removal and moving. A deletion that can be
 * undone runs setAside first, then either putBack or discard with the path it returned.
 */
#include "platform/sql/Instance.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileReplace.h"
#include "platform/core/Paths.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Sqlite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace platform::sql {

namespace {
const QString Suffix = QStringLiteral(".sqlite");
// The database header that starts the first page of every database file.
constexpr qint64 HeaderSize = 100;

bool isAbsoluteServer(const QString &server) { return QDir::isAbsolutePath(server.trimmed()); }

QString instancePart(const QString &server)
{
    const qsizetype slash = server.indexOf(QLatin1Char('\\'));
    return slash < 0 ? QString() : server.mid(slash + 1).trimmed();
}

QString inUse(const QString &database)
{
    return QStringLiteral("Databasen %1 kan inte tas bort eftersom den används.").arg(database);
}

// "<what><file>: <cause>.\r<what to do>", the system's cause in Swedish.
QString cannotChange(const QString &what, const QString &file, int error)
{
    return what + QDir::toNativeSeparators(file) + FileWriteFailureCause(file, FileFaultOfErrno(error), error);
}

// "Kan inte ta bort filen <file>: <cause>.\r<what to do>", the file's own
// protection named where the folder may be written.
QString cannotRemove(const QString &file, int error)
{
    return QStringLiteral("Kan inte ta bort filen ") + QDir::toNativeSeparators(file) + FileRemovalFailureCause(file, error);
}
} // namespace

QString instanceName(const QString &server)
{
    // cleanPath drops a closing slash, so "/srv/data/" gives "data" and not an empty name.
    if (isAbsoluteServer(server))
        return QFileInfo(QDir::cleanPath(server.trimmed())).fileName();
    return instancePart(server);
}

QString instanceFolder(const QString &server)
{
    if (isAbsoluteServer(server))
        return QDir::cleanPath(server.trimmed());
    const QString inst = instancePart(server);
    // Without slashes and dots in the pattern, the instance part cannot lead out of the databases
    // root. An empty part fails too, since at least one character is required.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_$#-]{1,64}$"));
    if (!valid.match(inst).hasMatch())
        return QString();
    return paths::join(paths::databasesRoot(), inst.toUpper());
}

bool isValidDatabaseName(const QString &name)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9_.-]{0,127}$"));
    // Inner dots are allowed, but not two in a row: "a.b" passes, "a..b" does not.
    return valid.match(name).hasMatch() && !name.contains(QStringLiteral(".."));
}

QStringList companionFiles(const QString &databaseFile)
{
    return {databaseFile + QStringLiteral("-wal"), databaseFile + QStringLiteral("-shm"),
            databaseFile + QStringLiteral("-journal")};
}

// Members are initialised in the order of their declaration. server_ has to stay first, because
// name_ and folder_ are computed from it.
Instance::Instance(const QString &server)
    : server_(server.trimmed().isEmpty() ? defaultServer() : server.trimmed()),
      name_(instanceName(server_)),
      folder_(instanceFolder(server_))
{
}

QString Instance::defaultServer() { return QStringLiteral("(local)\\QUELMIRA"); }

bool Instance::ensureUsable(QString *error) const
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (folder_.isEmpty())
        return fail(QStringLiteral("No instance folder for \"%1\"").arg(server_));
    if (!QDir().mkpath(folder_))
        return fail(QStringLiteral("Kan inte skapa mappen %1.").arg(QDir::toNativeSeparators(folder_)));
    // Creating a real file tests what permission bits alone may not show, such as a full disk or a
    // read-only mount. The probe is deleted when it goes out of scope.
    QTemporaryFile probe(folder_ + QStringLiteral("/.probe-XXXXXX"));
    if (!probe.open()) {
        // Saved at once, because the calls that build the message may change errno.
        const int error = errno;
        return fail(QStringLiteral("Kan inte skriva i mappen ") + QDir::toNativeSeparators(folder_)
                    + FileWriteFailureCause(probe.fileTemplate(), FileFaultOfErrno(error), error));
    }
    return true;
}

QString Instance::databaseFile(const QString &database) const
{
    if (!isValidDatabaseName(database))
        throw EDatabaseError(QStringLiteral("Invalid database name: '%1'").arg(database));
    if (folder_.isEmpty())
        throw EDatabaseError(QStringLiteral("No instance folder for \"%1\"").arg(server_));
    return folder_ + QLatin1Char('/') + database + Suffix;
}

bool Instance::exists(const QString &database) const
{
    if (!isValidDatabaseName(database) || folder_.isEmpty())
        return false;
    // The folder listing gives the exact spelling, so "common" does not find "Common".
    return databases().contains(database);
}

namespace {
// The file holds no table of its own once SQLite has rolled back what was not
// committed: its first read under the write lock plays a hot journal back or
// leaves the uncommitted end of the log out. A file that may not be written
// is read as it stands (nothing writes it, and a hot journal that cannot be
// rolled back refuses the read). Nothing is written. False when that cannot
// be told for certain.
bool holdsNoTable(const QString &file)
{
    if (isDatabaseFileOpen(file))
        return false;
    try {
        RawDb db(file, RawDb::ReadWrite, false);
        sqlite3 *handle = db.handle();
        // another connection's lock means the file is in use: no waiting for it
        sqlite3_busy_timeout(handle, 0);
        const bool readOnly = sqlite3_db_readonly(handle, "main") != 0;
        // BEGIN IMMEDIATE takes the write lock here, so a database locked elsewhere fails at this
        // point and ends in the catch as "not certain". A read-only file cannot give that lock;
        // its plain BEGIN leaves the locking to the SELECT.
        execRaw(handle, readOnly ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
        sqlite3_stmt *count = nullptr;
        bool none = false;
        // "_" is a wildcard in LIKE, hence the escape: without it a table called "sqlitedata"
        // would pass for one of SQLite's own and a database holding it would count as empty.
        if (sqlite3_prepare_v2(handle,
                               "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                               "ESCAPE '\\'",
                               -1, &count, nullptr)
                == SQLITE_OK
            && sqlite3_step(count) == SQLITE_ROW)
            none = sqlite3_column_int64(count, 0) == 0;
        // none is still false when the prepare or the step failed, so an unreadable schema is not
        // taken for an empty one. Finalizing a null statement does nothing.
        sqlite3_finalize(count);
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        return none;
    } catch (const Exception &) {
        return false;
    }
}
} // namespace

bool Instance::isUnmade(const QString &database, Unmade what) const
{
    if (!exists(database))
        return false;
    const QString file = databaseFile(database);
    const QFileInfo info(file);
    if (!info.isFile())
        return false;
    // A file of 0 to 99 bytes is settled by its size without being opened. From 100 bytes on,
    // WithoutHeader answers false and WithoutTables looks inside.
    if (info.size() < HeaderSize)
        return true;
    return what == Unmade::WithoutTables && holdsNoTable(file);
}

bool Instance::dropUnmade(const QString &database, Unmade what) const
{
    // False means that nothing was unmade. A removal that fails leaves through drop's exception
    // instead, so the two cannot be confused.
    if (!isUnmade(database, what))
        return false;
    drop(database);
    return true;
}

void Instance::create(const QString &database) const
{
    const QString file = databaseFile(database);
    // Stricter than exists: with "Common" present, "common" is refused here although
    // exists("common") is false. Two names differing in case alone would be one database to the
    // server.
    if (databases().contains(database, Qt::CaseInsensitive))
        throw EDatabaseError(QStringLiteral("Database '%1' already exists.").arg(database));
    QString why;
    if (!ensureUsable(&why))
        throw EDatabaseError(why);
    // A half-made file would be listed as a database and block the next attempt, so a failure
    // removes what was written and passes the same exception on. db is destroyed before the
    // handler runs.
    try {
        RawDb db(file, RawDb::Create);
        // Writes the file header, so the database is a real file from now on.
        execRaw(db.handle(), QStringLiteral("PRAGMA user_version=0"));
    } catch (...) {
        QFile::remove(file);
        for (const QString &f : companionFiles(file))
            QFile::remove(f);
        throw;
    }
}

void Instance::drop(const QString &database) const
{
    const QString file = databaseFile(database);
    if (!QFileInfo::exists(file))
        return;
    if (isDatabaseFileOpen(file))
        throw EDatabaseError(inUse(database));
    // The main file goes first. If that fails, the log and journal are still beside it and the
    // database keeps its committed data. unlink is called directly because its errno supplies the
    // cause in the message.
    if (::unlink(QFile::encodeName(file).constData()) != 0)
        throw EDatabaseError(cannotRemove(file, errno));
    for (const QString &f : companionFiles(file))
        QFile::remove(f);
}

QStringList Instance::databases() const
{
    if (folder_.isEmpty())
        return {};
    QStringList names;
    const QStringList files = QDir(folder_).entryList({QStringLiteral("*") + Suffix}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &f : files) {
        const QString name = f.left(f.size() - Suffix.size());
        // QDir matches name filters without regard to case, so "X.SQLITE" gets through the listing
        // and is dropped by endsWith. For "SE001234.sqlite", 15 characters less the suffix's 7
        // leave "SE001234".
        if (isValidDatabaseName(name) && f.endsWith(Suffix))
            names << name;
    }
    return names;
}

QString Instance::setAside(const QString &database) const
{
    const QString file = databaseFile(database);
    if (!QFileInfo::exists(file))
        return QString();
    if (isDatabaseFileOpen(file))
        throw EDatabaseError(inUse(database));
    // The new name stays in the same folder, so the move is a plain rename within one file system.
    // With its leading dot and no ".sqlite" at the end, databases() does not list it. The
    // milliseconds keep successive set-asides of one database apart.
    const QString aside = folder_ + QStringLiteral("/.") + database + QStringLiteral(".dropped-")
                          + QString::number(QDateTime::currentMSecsSinceEpoch());
    // The -shm file is just an index of the log, which SQLite rebuilds. The -wal file may hold
    // committed transactions not yet in the main file, so it has to move along.
    QFile::remove(file + QStringLiteral("-shm"));
    if (::rename(QFile::encodeName(file).constData(), QFile::encodeName(aside).constData()) != 0)
        throw EDatabaseError(cannotChange(QStringLiteral("Kan inte flytta undan filen "), file, errno));
    // SQLite finds these files by adding the suffix to the main file's name, so they become aside
    // + "-wal" and aside + "-journal" to stay attached to it.
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-journal")})
        if (QFileInfo::exists(file + suffix))
            QFile::rename(file + suffix, aside + suffix);
    return aside;
}

void Instance::putBack(const QString &database, const QString &asidePath) const
{
    // setAside returns an empty path for a database that did not exist, so its result can be
    // passed here unchecked.
    if (asidePath.isEmpty())
        return;
    const QString file = databaseFile(database);
    // The main file returns first; if that fails, the log and journal stay with it under the
    // hidden name and the set is not split.
    if (::rename(QFile::encodeName(asidePath).constData(), QFile::encodeName(file).constData()) != 0)
        throw EDatabaseError(cannotChange(QStringLiteral("Kan inte flytta tillbaka filen "), file, errno));
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-journal")})
        if (QFileInfo::exists(asidePath + suffix))
            QFile::rename(asidePath + suffix, file + suffix);
}

void Instance::discard(const QString &asidePath) const
{
    if (asidePath.isEmpty())
        return;
    // Results are not looked at: a companion that does not exist is the normal case, and a file
    // left behind keeps its hidden name, outside the list of databases.
    QFile::remove(asidePath);
    for (const QString &f : companionFiles(asidePath))
        QFile::remove(f);
}

} // namespace platform::sql
