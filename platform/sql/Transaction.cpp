/*
 * Guards a stretch of work on a SQLite connection. The constructor looks at autocommit: outside a
 * transaction it begins one, inside it sets a savepoint or joins. open_ is true while the object
 * still has something of its own to end; commit and rollback clear it, and the destructor rolls
 * back if it is still set. A joined object never sets it, so all three return at once.
 */
#include "platform/sql/Transaction.h"

#include "platform/core/Exceptions.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Sqlite.h"

#include <sqlite3.h>

#include <atomic>

namespace platform::sql {

namespace {
QString newSavepointName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("transaction_guard_%1").arg(++counter);
}

sqlite3 *requireHandle(const QSqlDatabase &db)
{
    sqlite3 *h = sqliteHandle(db);
    if (!h)
        throw EDatabaseError(QStringLiteral("No database connection."));
    return h;
}

bool inTransaction(const QSqlDatabase &db)
{
    sqlite3 *h = sqliteHandle(db);
    return h && sqlite3_get_autocommit(h) == 0;
}
} // namespace

Transaction::Transaction(Connection &connection, Nested nested, Begin begin)
    : Transaction(connection.database(), nested, begin)
{
}

Transaction::Transaction(const QSqlDatabase &database, Nested nested, Begin begin) : db_(database)
{
    sqlite3 *h = requireHandle(db_);
    if (sqlite3_get_autocommit(h) != 0) {
        // a connection opened read-only for its file takes writes again once the file does
        if (reopenForWritingIfWritable(db_.connectionName(), h))
            h = requireHandle(db_);
        // A plain BEGIN takes no lock until the first read or write.
        execRaw(h, begin == Begin::Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        own_ = open_ = true;
    } else if (nested == Nested::Savepoint) {
        savepoint_ = newSavepointName();
        execRaw(h, QStringLiteral("SAVEPOINT ") + quoteIdentifier(savepoint_));
        own_ = open_ = true;
    }
}

Transaction::~Transaction()
{
    if (!open_)
        return;
    try {
        rollback();
    } catch (...) {
    }
}

void Transaction::commit()
{
    if (!open_)
        return;
    if (!savepoint_.isEmpty())
        execRaw(requireHandle(db_), QStringLiteral("RELEASE SAVEPOINT ") + quoteIdentifier(savepoint_));
    else if (inTransaction(db_))
        execRaw(requireHandle(db_), QStringLiteral("COMMIT"));
    // Reached only when nothing threw, so after a failed commit the destructor still rolls back.
    open_ = false;
}

void Transaction::rollback()
{
    if (!open_)
        return;
    // Cleared first, so a rollback that throws is not tried again by the destructor.
    open_ = false;
    sqlite3 *h = sqliteHandle(db_);
    if (!h)
        return;   // closed: SQLite rolled back already
    if (!savepoint_.isEmpty()) {
        const QString id = quoteIdentifier(savepoint_);
        // ROLLBACK TO undoes the work but leaves the savepoint standing; the RELEASE removes it.
        execRaw(h, QStringLiteral("ROLLBACK TO SAVEPOINT ") + id);
        execRaw(h, QStringLiteral("RELEASE SAVEPOINT ") + id);
    } else if (sqlite3_get_autocommit(h) == 0) {
        execRaw(h, QStringLiteral("ROLLBACK"));
    }
}

} // namespace platform::sql
