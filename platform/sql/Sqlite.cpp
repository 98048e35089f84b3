/*
 * Prepares SQLite connections for the program and turns their failures into EDatabaseError.
 * prepareHandle gives a connection its collation, its lock waiting and, when it may write, WAL
 * with full sync; RawDb runs it on each file it opens. While a lock is held elsewhere SQLite calls
 * waitForLock, which asks LockWaitStep how long to sleep and calls the registered notice at the
 * first try.
 */
#include "platform/sql/Sqlite.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SwedishCollation.h"
#include "platform/sql/Admin.h"
#include "platform/sql/Faults.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <iterator>

namespace platform::sql {

int compareSvCi(QStringView a, QStringView b)
{
    const int r = SwedishCompare(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

namespace {
int svCiCollation(void *, int lenA, const void *a, int lenB, const void *b)
{
    // SQLite passes lengths in bytes, and UTF-16 units take two: "å" comes as length 2 and gives a
    // view of one character.
    const QStringView va(static_cast<const char16_t *>(a), lenA / 2);
    const QStringView vb(static_cast<const char16_t *>(b), lenB / 2);
    return compareSvCi(va, vb);
}
} // namespace

[[noreturn]] void throwSqliteError(sqlite3 *db, const QString &what)
{
    const QString text = db ? failureText(db) : QStringLiteral("no connection");
    throw EDatabaseError(what.isEmpty() ? text : what + QStringLiteral(": ") + text);
}

namespace {
sqlite3 *handleOfDriver(const QSqlDriver *driver)
{
    if (!driver)
        return nullptr;
    const QVariant v = driver->handle();
    // The cast below is valid only when the variant holds a sqlite3*, so its type name is checked
    // first; another driver gives nullptr.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}
} // namespace

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    return db.isOpen() ? handleOfDriver(db.driver()) : nullptr;
}

QString queryFailureText(const QSqlQuery &query)
{
    return namingFault(query.lastError().text(), handleOfDriver(query.driver()));
}

void execRaw(sqlite3 *db, const QString &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString text = err ? namingFault(QString::fromUtf8(err), db) : failureText(db);
        sqlite3_free(err);
        throw EDatabaseError(text);
    }
}

namespace {

std::atomic<LockWaitNotice> lockWaitNotice{nullptr};

// The busy handler of every connection: SQLite's own waiting steps up to the
// busy time-out, the program told as the wait begins.
int waitForLock(void *, int tries)
{
    const int step = LockWaitStep(tries);
    // Returning 0 makes SQLite give up with a busy error; returning 1 makes it try the lock again.
    if (step < 0)
        return 0;
    if (tries == 0)
        if (const LockWaitNotice notice = lockWaitNotice.load())
            notice();
    sqlite3_sleep(step);
    return 1;
}

} // namespace

int LockWaitStep(int tries)
{
    static constexpr int steps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int count = int(std::size(steps));
    // Adds up the sleeps of earlier tries; the twelve steps make 328 ms and each later one 100.
    // Try 28 has waited 328 + 16 * 100 = 1928 ms and so sleeps only the remaining 72; try 29
    // counts 2028 and gets -1.
    int waited = 0;
    for (int i = 0; i < std::min(tries, count); ++i)
        waited += steps[i];
    if (tries > count)
        waited += (tries - count) * steps[count - 1];
    if (waited >= BusyTimeoutMs)
        return -1;
    return std::min(steps[std::min(tries, count - 1)], BusyTimeoutMs - waited);
}

void SetLockWaitNotice(LockWaitNotice notice) { lockWaitNotice.store(notice); }

void prepareHandle(sqlite3 *db, bool wal)
{
    if (sqlite3_create_collation_v2(db, "SV_CI", SQLITE_UTF16, nullptr, svCiCollation, nullptr) != SQLITE_OK)
        throwSqliteError(db, QStringLiteral("SV_CI"));
    registerPrimaryKeys(db);
    sqlite3_busy_handler(db, waitForLock, nullptr);
    sqlite3_extended_result_codes(db, 1);
    if (wal && !sqlite3_db_readonly(db, "main")) {
        execRaw(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        // Every commit reaches the disk before it returns: a crash or a power
        // cut never takes a committed row.
        execRaw(db, QStringLiteral("PRAGMA synchronous=FULL"));
    }
}

RawDb::RawDb(const QString &file, Mode mode, bool wal)
{
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    case ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case Create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    }
    if (sqlite3_open_v2(file.toUtf8().constData(), &db_, flags, nullptr) != SQLITE_OK) {
        const QString text = db_ ? failureText(db_) : QStringLiteral("out of memory");
        // A failed open usually still yields a handle, which must be closed; its error text is
        // read first.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        // SQLite's text names the fault, which the callers word in Swedish (Faults.h)
        throw EDatabaseError(QStringLiteral("Kan inte öppna databasfilen %1: %2").arg(QDir::toNativeSeparators(file), text));
    }
    // A constructor that throws gets no destructor call, so the handle is closed here.
    try {
        prepareHandle(db_, wal && mode != ReadOnly);
    } catch (...) {
        close();
        throw;
    }
}

RawDb::~RawDb() { close(); }

void RawDb::close()
{
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

} // namespace platform::sql
