#include "platform/sql/Connection.h"
#include "platform/sql/Statements.h"

#include "platform/core/Exceptions.h"
#include "platform/sql/Admin.h"
#include "platform/sql/Faults.h"
#include "platform/sql/Instance.h"
#include "platform/sql/Monitor.h"
#include "platform/sql/Sqlite.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>

#include <sqlite3.h>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

namespace platform::sql {

namespace {
QMutex openFilesMutex;
QHash<QString, int> &openFiles()
{
    static QHash<QString, int> files;
    return files;
}

QString canonicalKey(const QString &path)
{
    const QFileInfo fi(path);
    const QString c = fi.canonicalFilePath();
    return c.isEmpty() ? fi.absoluteFilePath() : c;
}

// The connections of this process by their Qt connection names, for the
// layers that hold only the Qt connection (tables, queries, transactions).
QMutex liveMutex;
QHash<QString, Connection *> &liveConnections()
{
    static QHash<QString, Connection *> connections;
    return connections;
}

// How many open connections of this process are held read-only for their
// file: while none is, a write asks nothing more.
std::atomic<int> heldReadOnly{0};

// The -wal and -shm files SQLite keeps beside a database in WAL mode.
constexpr const char *kCompanions[] = {"-wal", "-shm"};

// A -wal or -shm file that is there and that this process may not write:
// SQLite opens it read-only, and a connection on it writes nothing.
bool companionWriteProtected(const QString &filePath)
{
    const QByteArray mainFile = QFile::encodeName(filePath);
    for (const char *suffix : kCompanions) {
        const QByteArray companion = mainFile + suffix;
        if (::access(companion.constData(), F_OK) == 0 && ::access(companion.constData(), W_OK) != 0)
            return true;
    }
    return false;
}

void registerOpen(const QString &path, int delta)
{
    QMutexLocker lock(&openFilesMutex);
    const QString key = canonicalKey(path);
    int &n = openFiles()[key];
    n += delta;
    if (n <= 0)
        openFiles().remove(key);
}

int traceStatement(unsigned type, void *ctx, void *, void *x)
{
    if (type != SQLITE_TRACE_STMT)
        return 0;
    auto *conn = static_cast<Connection *>(ctx);
    const char *text = static_cast<const char *>(x);
    // Statements inside triggers arrive as "-- ..." comments; keep top-level ones.
    if (conn->monitor() && text && !(text[0] == '-' && text[1] == '-'))
        conn->monitor()->record(conn->databaseName(), QString::fromUtf8(text));
    return 0;
}

[[noreturn]] void throwQueryError(const QSqlQuery &q, const QString &sql, sqlite3 *handle)
{
    const QSqlError e = q.lastError();
    QString text = e.databaseText();
    if (text.isEmpty())
        text = e.text();
    throw EDatabaseError(text.isEmpty() ? QStringLiteral("SQL error in: %1").arg(sql) : namingFault(text, handle));
}
} // namespace

bool isDatabaseFileOpen(const QString &filePath)
{
    QMutexLocker lock(&openFilesMutex);
    return openFiles().contains(canonicalKey(filePath));
}

QString quoteIdentifier(const QString &name)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,127}$"));
    if (!valid.match(name).hasMatch())
        throw EDatabaseError(QStringLiteral("Invalid identifier: '%1'").arg(name));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

bool reopenForWritingIfWritable(const QString &connectionName, sqlite3 *handle)
{
    // the common case, no connection held read-only, asks nothing more
    if (!handle || heldReadOnly.load() == 0)
        return false;
    Connection *connection = nullptr;
    {
        QMutexLocker lock(&liveMutex);
        connection = liveConnections().value(connectionName);
    }
    return connection && connection->handle() == handle && connection->reopenIfWritable();
}

Connection::Connection() : thread_(QThread::currentThread())
{
    static QAtomicInteger<quint64> counter;
    connectionName_ = QStringLiteral("qlm_sql_%1").arg(++counter);
    QMutexLocker lock(&liveMutex);
    liveConnections().insert(connectionName_, this);
}

Connection::~Connection()
{
    {
        QMutexLocker lock(&liveMutex);
        liveConnections().remove(connectionName_);
    }
    close();
    if (QSqlDatabase::contains(connectionName_))
        QSqlDatabase::removeDatabase(connectionName_);
}

void Connection::open(const Instance &instance, const QString &database)
{
    open(instance.databaseFile(database), database);
}

void Connection::open(const QString &filePath, const QString &databaseName)
{
    viewKeys_.clear();
    openFile(filePath, databaseName);
}

void Connection::openFile(const QString &filePath, const QString &databaseName)
{
    close();
    if (!QFileInfo::exists(filePath))
        throw EDatabaseError(QStringLiteral("Databasen %1 finns inte.")
                                 .arg(databaseName.isEmpty() ? QFileInfo(filePath).completeBaseName() : databaseName));
    QSqlDatabase db = QSqlDatabase::contains(connectionName_) ? QSqlDatabase::database(connectionName_, false)
                                                              : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db.setDatabaseName(filePath);
    if (!db.open())
        throw EDatabaseError(db.lastError().text());
    databaseName_ = databaseName.isEmpty() ? QFileInfo(filePath).completeBaseName() : databaseName;
    filePath_ = filePath;
    registerOpen(filePath_, +1);
    try {
        prepareHandle(handle());
    } catch (...) {
        close();
        throw;
    }
    fileKey_ = canonicalKey(filePath_);
    // Qt asks SQLite for a connection that reads and writes; SQLite gives a
    // read-only one where the file or its -wal or -shm cannot be written, and
    // one whose shared memory is read-only beside a connection of this
    // process that opened it so
    bool readOnly = sqlite3_db_readonly(handle(), "main") == 1 || companionWriteProtected(filePath_);
    if (!readOnly) {
        QMutexLocker lock(&liveMutex);
        for (const Connection *c : std::as_const(liveConnections()))
            if (c != this && c->readOnlyFile_ && c->fileKey_ == fileKey_)
                readOnly = true;
    }
    setReadOnlyFile(readOnly);
    keepStatements(connectionName_, handle());
    applyMonitor();
}

void Connection::setViewKeys(const QStringList &viewKeys)
{
    sqlite3 *h = handle();
    if (!h)
        throw EDatabaseError(QStringLiteral("No database connection."));
    registerPrimaryKeys(h, viewKeys);
    viewKeys_ = viewKeys;
}

void Connection::setReadOnlyFile(bool readOnly)
{
    if (readOnly == readOnlyFile_)
        return;
    readOnlyFile_ = readOnly;
    heldReadOnly += readOnly ? 1 : -1;
}

bool Connection::idle() const
{
    sqlite3 *h = handle();
    if (!h)
        return true;
    // a transaction (a read one too) or a statement still giving rows
    if (sqlite3_get_autocommit(h) == 0)
        return false;
    for (sqlite3_stmt *st = sqlite3_next_stmt(h, nullptr); st; st = sqlite3_next_stmt(h, st))
        if (sqlite3_stmt_busy(st))
            return false;
    return true;
}

bool Connection::reopenIfWritable()
{
    if (!readOnlyFile_ || !handle())
        return false;
    // Every connection of this process held read-only on the file closes
    // before any opens again: SQLite lets go of the file's shared memory only
    // when the last of them has. Work under way on any of them is never cut.
    QList<Connection *> held;
    {
        QMutexLocker lock(&liveMutex);
        for (Connection *c : std::as_const(liveConnections()))
            if (c->readOnlyFile_ && c->fileKey_ == fileKey_)
                held << c;
    }
    for (const Connection *c : std::as_const(held))
        if (c->thread_ != QThread::currentThread() || !c->idle())
            return false;
    // the file (and what SQLite writes beside it) takes writes again: a private
    // connection opened for writing is not made read-only
    try {
        RawDb probe(filePath_, RawDb::ReadWrite, false);
        if (sqlite3_db_readonly(probe.handle(), "main") != 0)
            return false;
    } catch (const EDatabaseError &) {
        return false;
    }
    // SQLite makes its -wal and -shm files with the rights of the database file:
    // those made while it was write-protected stay so after it was mended, and
    // a connection whose shared memory cannot be written writes nothing
    const QByteArray mainFile = QFile::encodeName(filePath_);
    struct stat main {};
    if (::stat(mainFile.constData(), &main) != 0)
        return false;
    for (const char *suffix : kCompanions) {
        const QByteArray companion = mainFile + suffix;
        struct stat st {};
        if (::stat(companion.constData(), &st) != 0 || (main.st_mode & ~st.st_mode & 0222) == 0)
            continue;
        if (st.st_uid != ::geteuid() || ::chmod(companion.constData(), main.st_mode & 07777) != 0)
            return false;
    }
    if (companionWriteProtected(filePath_))
        return false;
    struct Opening {
        Connection *connection;
        QString file;
        QString name;
        QStringList keys;
    };
    QList<Opening> openings;
    for (Connection *c : std::as_const(held)) {
        openings.append({c, c->filePath_, c->databaseName_, c->viewKeys_});
        c->close();
    }
    for (const Opening &o : std::as_const(openings)) {
        try {
            o.connection->openFile(o.file, o.name);
        } catch (const EDatabaseError &) {
            // as it was, if it opens at all; the caller's write then meets its own fault
            try {
                o.connection->openFile(o.file, o.name);
            } catch (const EDatabaseError &) {
                if (o.connection == this)
                    throw;
                continue;   // closed: its next use says so
            }
        }
        if (!o.keys.isEmpty())
            o.connection->setViewKeys(o.keys);
    }
    return !readOnlyFile_;
}

void Connection::close()
{
    if (!QSqlDatabase::contains(connectionName_))
        return;
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    // SQLite closes no connection that still has statements
    releaseStatements(connectionName_);
    if (db.isOpen()) {
        db.close();
        registerOpen(filePath_, -1);
    }
    setReadOnlyFile(false);
    fileKey_.clear();
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(connectionName_) && QSqlDatabase::database(connectionName_, false).isOpen();
}

QSqlDatabase Connection::database() const { return QSqlDatabase::database(connectionName_, false); }

sqlite3 *Connection::handle() const
{
    if (!isOpen())
        return nullptr;
    return sqliteHandle(database());
}

bool Connection::inTransaction() const
{
    sqlite3 *h = handle();
    return h && sqlite3_get_autocommit(h) == 0;
}

namespace {
sqlite3 *requireHandle(const Connection &c)
{
    sqlite3 *h = c.handle();
    if (!h)
        throw EDatabaseError(QStringLiteral("No database connection."));
    return h;
}
} // namespace

void Connection::startTransaction()
{
    reopenIfWritable();
    execRaw(requireHandle(*this), QStringLiteral("BEGIN"));
}

void Connection::commit() { execRaw(requireHandle(*this), QStringLiteral("COMMIT")); }

void Connection::rollback() { execRaw(requireHandle(*this), QStringLiteral("ROLLBACK")); }

void Connection::setSavepoint(const QString &name)
{
    reopenIfWritable();
    execRaw(requireHandle(*this), QStringLiteral("SAVEPOINT ") + quoteIdentifier(name));
}

void Connection::rollbackToSavepoint(const QString &name)
{
    const QString id = quoteIdentifier(name);
    sqlite3 *h = requireHandle(*this);
    execRaw(h, QStringLiteral("ROLLBACK TO SAVEPOINT ") + id);
    execRaw(h, QStringLiteral("RELEASE SAVEPOINT ") + id);
}

void Connection::releaseSavepoint(const QString &name)
{
    execRaw(requireHandle(*this), QStringLiteral("RELEASE SAVEPOINT ") + quoteIdentifier(name));
}

QSqlQuery Connection::query(const QString &sql, const QVariantList &values)
{
    reopenIfWritable();
    requireHandle(*this);
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throwQueryError(q, sql, handle());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throwQueryError(q, sql, handle());
    return q;
}

void Connection::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = query(sql, values);
    q.finish();
}

QVariant Connection::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = query(sql, values);
    QVariant v;
    if (q.next())
        v = q.value(0);
    q.finish();
    return v;
}

void Connection::setMonitor(SqlMonitor *monitor)
{
    monitor_ = monitor;
    applyMonitor();
}

void Connection::applyMonitor()
{
    if (sqlite3 *h = handle())
        sqlite3_trace_v2(h, monitor_ ? SQLITE_TRACE_STMT : 0, monitor_ ? traceStatement : nullptr, this);
}

} // namespace platform::sql
