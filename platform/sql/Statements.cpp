/*
 * Lends compiled statements out of a store per connection name. The constructor takes an idle
 * statement with the same text or compiles one; the destructor resets it and puts it back, or
 * finalizes it when the store is gone, belongs to another handle or already has that text.
 * keepStatements must come first for a connection to have a store, and one mutex guards all
 * stores.
 */
#include "platform/sql/Statements.h"

#include "platform/core/Exceptions.h"
#include "platform/sql/Faults.h"

#include <QHash>
#include <QMutex>

#include <sqlite3.h>

namespace platform::sql {

namespace {

// Statements kept per connection; a text in use is out of the store until it
// is given back (a second use of the same text meanwhile prepares its own).
struct Store {
    sqlite3 *handle = nullptr;
    QHash<QString, sqlite3_stmt *> idle;
};

// More different texts than this on one connection (updates of ever other
// columns) start the store afresh.
constexpr int kMaxKept = 512;

QMutex &storeMutex()
{
    static QMutex m;
    return m;
}

QHash<QString, Store> &stores()
{
    static QHash<QString, Store> s;
    return s;
}

void finalizeAll(Store &store)
{
    for (sqlite3_stmt *st : std::as_const(store.idle))
        sqlite3_finalize(st);
    store.idle.clear();
}

} // namespace

PreparedStatement::PreparedStatement(const QString &connectionName, sqlite3 *handle, const QString &sql)
    : connection_(connectionName), sql_(sql), handle_(handle)
{
    {
        QMutexLocker lock(&storeMutex());
        const auto it = stores().find(connection_);
        // The name alone is not enough: a reopened connection can have the same name and a new
        // handle, and a statement works only on the handle that compiled it.
        if (it != stores().end() && it->handle == handle_) {
            const auto s = it->idle.find(sql_);
            if (s != it->idle.end()) {
                st_ = *s;
                it->idle.erase(s);
                return;
            }
        }
    }
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(handle_, utf8.constData(), int(utf8.size()), &st_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st_);
        st_ = nullptr;
        throw EDatabaseError(failureText(handle_));
    }
}

PreparedStatement::~PreparedStatement()
{
    if (!st_)
        return;
    // Reset ends the run and its hold on locks but keeps bound values, so they are cleared
    // separately and the next user starts with nulls.
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
    {
        QMutexLocker lock(&storeMutex());
        const auto it = stores().find(connection_);
        if (it != stores().end() && it->handle == handle_ && !it->idle.contains(sql_)) {
            // Only idle statements are finalized here; those in use are outside the store.
            if (it->idle.size() >= kMaxKept)
                finalizeAll(*it);
            it->idle.insert(sql_, st_);
            return;
        }
    }
    sqlite3_finalize(st_);
}

void keepStatements(const QString &connectionName, sqlite3 *handle)
{
    QMutexLocker lock(&storeMutex());
    Store &store = stores()[connectionName];
    if (store.handle != handle)
        finalizeAll(store);
    store.handle = handle;
}

void releaseStatements(const QString &connectionName)
{
    QMutexLocker lock(&storeMutex());
    const auto it = stores().find(connectionName);
    if (it == stores().end())
        return;
    finalizeAll(*it);
    stores().erase(it);
}

int keptStatementCount(const QString &connectionName)
{
    QMutexLocker lock(&storeMutex());
    return int(stores().value(connectionName).idle.size());
}

} // namespace platform::sql
