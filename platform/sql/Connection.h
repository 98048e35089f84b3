#pragma once
// A connection to one database of the stand-in: a Qt QSQLITE connection with a
// unique connection name, prepared like every connection of the program (SV_CI
// collation, WAL, busy time-out). The data-set layer builds its tables and
// queries on database(); transactions and the script runner work through the
// same sqlite3 handle, so everything on one Connection shares its transaction.
//
// Transactions follow the server's model: startTransaction() is BEGIN, nested
// work uses savepoints, inTransaction() asks SQLite itself.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

struct sqlite3;

namespace platform::sql {

class Instance;
class SqlMonitor;

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens an existing database file (closing what was open). Throws
    // EDatabaseError when the file is missing or cannot be opened.
    void open(const QString &filePath, const QString &databaseName = QString());
    void open(const Instance &instance, const QString &database);
    // Closes; an open transaction is rolled back by SQLite.
    void close();
    bool isOpen() const;

    // The database name ("Common", "SE001234") and its file.
    QString databaseName() const { return databaseName_; }
    QString filePath() const { return filePath_; }
    // The Qt connection for tables and queries (valid while open).
    QSqlDatabase database() const;
    QString connectionName() const { return connectionName_; }
    sqlite3 *handle() const;

    // Transactions. All throw EDatabaseError with SQLite's text on failure.
    bool inTransaction() const;
    void startTransaction();
    void commit();
    void rollback();
    void setSavepoint(const QString &name);
    // Rolls back to the savepoint and releases it.
    void rollbackToSavepoint(const QString &name);
    void releaseSavepoint(const QString &name);

    // Runs one statement with bound values; throws EDatabaseError.
    void exec(const QString &sql, const QVariantList &values = {});
    // Prepares, binds and runs a query positioned before its first row.
    QSqlQuery query(const QString &sql, const QVariantList &values = {});
    // First field of the first row, or an invalid QVariant without a row.
    QVariant scalar(const QString &sql, const QVariantList &values = {});

    // Statements of this connection go to the monitor while it is active.
    void setMonitor(SqlMonitor *monitor);
    SqlMonitor *monitor() const { return monitor_; }

    // GetPrimaryKeys(name) with the fixed keys of these views (Admin.h), kept
    // on this connection until it opens another database.
    void setViewKeys(const QStringList &viewKeys);

    // A file that could not be written when the connection opened it (its
    // rights, a write-protected file) gives a read-only connection: SQLite
    // opens it so without a word, and it stays so after the file was made
    // writable. The same holds for a connection whose -wal or -shm file could
    // not be written, and for one opened beside such a connection of this
    // process: SQLite shares one shared memory per file among a process's
    // connections, read-only for all of them while one that opened it so is
    // open. True while the connection is read-only for one of those causes.
    bool readOnlyFile() const { return readOnlyFile_; }
    // Opens such a connection again for writing once its file can be
    // written, together with every other connection of this process held
    // read-only on the same file (the shared memory opens anew only when all
    // of them have closed it): only between units of work (outside a
    // transaction, no statement running, on any of them), so that nothing is
    // cut. Tables and queries on database() keep working on the new
    // connection. True when it was opened again and takes writes now; false
    // when nothing was done (a writable connection, a file still read-only,
    // work under way).
    bool reopenIfWritable();

private:
    void applyMonitor();
    void openFile(const QString &filePath, const QString &databaseName);
    void setReadOnlyFile(bool readOnly);
    // Nothing under way on the connection that closing it would cut.
    bool idle() const;

    QString connectionName_;
    QString databaseName_;
    QString filePath_;
    QString fileKey_;   // the open file's canonical path
    SqlMonitor *monitor_ = nullptr;
    QStringList viewKeys_;
    bool readOnlyFile_ = false;
    const void *thread_ = nullptr;   // the thread that made it, the only one that may close it
};

// True when a Connection of this process has the file open.
bool isDatabaseFileOpen(const QString &filePath);

// Before a write begins on a Qt connection (by its name and SQLite handle):
// a Connection opened read-only because its file could not be written is
// opened again for writing when the file can be written now
// (Connection::reopenIfWritable). Nothing for any other connection; costs one
// look at a counter while no connection of the process is held read-only.
// True when it was opened again, so that the caller takes the handle anew.
bool reopenForWritingIfWritable(const QString &connectionName, sqlite3 *handle);

// Quotes an identifier that code or a caller names ("rv_besreg", a savepoint):
// letters, digits and "_" only, else EDatabaseError. Never for outside text.
QString quoteIdentifier(const QString &name);

} // namespace platform::sql
