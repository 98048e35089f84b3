#pragma once
// Low-level SQLite pieces shared by the stand-in: what every connection gets
// (collation, WAL, busy time-out) and a small owner of a private sqlite3
// connection for backups and checks. A statement that meets another
// connection's lock waits for it up to the busy time-out, and the program is
// told as the wait begins (SetLockWaitNotice), so that it shows it waits.

#include <QString>

class QSqlDatabase;
class QSqlQuery;
struct sqlite3;

namespace platform::sql {

// The Swedish case-insensitive order (a-z, then å ä ö; "A" equals "a") that
// the " CIS" index notation and name look-ups use. Registered as "SV_CI" on
// every connection.
int compareSvCi(QStringView a, QStringView b);

// Milliseconds a statement waits for another connection's lock: long enough
// for another program's short write, short enough that the program, whose
// thread waits meanwhile, is not taken for hung (a window manager offers to
// end a program that has not answered for a few seconds).
constexpr int BusyTimeoutMs = 2000;

// How long a statement that met a lock sleeps before its try number `tries`
// (0 the first), in milliseconds, SQLite's own steps; -1 once the busy
// time-out is spent, when the statement fails as locked.
int LockWaitStep(int tries);

// Called on the waiting thread each time a statement begins to wait for
// another connection's lock (the program shows a wait cursor); nullptr: none.
using LockWaitNotice = void (*)();
void SetLockWaitNotice(LockWaitNotice notice);

// Registers the collation SV_CI and sets the busy time-out, WAL and the sync
// level on a fresh connection. Throws EDatabaseError.
void prepareHandle(sqlite3 *db, bool wal = true);

// Throws EDatabaseError with the connection's last error text, prefixed.
[[noreturn]] void throwSqliteError(sqlite3 *db, const QString &what);

// Runs statements without results; throws EDatabaseError.
void execRaw(sqlite3 *db, const QString &sql);

// The SQLite handle under an open Qt SQLite connection; nullptr when it is
// closed or not SQLite.
sqlite3 *sqliteHandle(const QSqlDatabase &db);

// The text of the error a Qt query met, as its error gives it, a full disk
// that SQLite called a disk I/O error named as a full disk and a lock with its
// database (namingFault, Faults.h). Asked at once after the failure, while the
// connection keeps its cause.
QString queryFailureText(const QSqlQuery &query);

// A private connection (no Qt), closed when the object goes.
class RawDb {
public:
    enum Mode { ReadOnly, ReadWrite, Create };
    RawDb(const QString &file, Mode mode, bool wal = true);
    ~RawDb();
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;
    sqlite3 *handle() const { return db_; }
    void close();

private:
    sqlite3 *db_ = nullptr;
};

} // namespace platform::sql
