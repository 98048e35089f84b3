#pragma once
// The faults of the storage under a database that a user meets and can mend
// himself: a full disk, a failing disk, a file or folder that may not be
// written, a damaged file, a file that cannot be opened, a file another
// program holds locked past the busy time-out. SQLite names each
// by a result code and a fixed English text ("database or disk is full");
// the texts travel inside the database layer's error messages, so a fault is
// found from the code where one is at hand and from the text everywhere else.

#include <QString>

class QSqlError;
struct sqlite3;

namespace platform {
class Exception;
}

namespace platform::sql {

enum class StorageFault {
    None,        // no storage fault (a constraint, a syntax error, ...)
    DiskFull,    // SQLITE_FULL: "database or disk is full"
    IoError,     // SQLITE_IOERR: "disk I/O error"
    ReadOnly,    // SQLITE_READONLY: "attempt to write a readonly database"
    Damaged,     // SQLITE_CORRUPT, SQLITE_NOTADB: "database disk image is malformed"
    CannotOpen,  // SQLITE_CANTOPEN: "unable to open database file"
    Locked,      // SQLITE_BUSY, SQLITE_LOCKED: "database is locked", "database table is locked"
};

// The fault of an SQLite result code, primary or extended.
StorageFault faultOfResultCode(int code);
// The fault whose SQLite text the message holds; None when it holds none.
StorageFault faultOfText(const QString &message);
// The fault of a Qt SQL error (its native code, else its texts).
StorageFault faultOf(const QSqlError &error);
// The fault of a failure met on a connection, from its message: an I/O error
// whose system cause the connection kept is a full disk, a disk quota or a
// file-size limit (ENOSPC, EDQUOT, EFBIG) is a full disk, as SQLite itself
// calls a short write.
StorageFault faultOfFailure(const QString &message, sqlite3 *handle);

// The message of a failure met on a connection, as the error raised carries
// it: an I/O error whose system cause is a full disk (as faultOfFailure finds
// it) names SQLite's full disk instead ("database or disk is full"), so that
// whoever reads the message later, without the connection, finds a full disk.
// Any other message stays as it is. Made where the failure is met, while the
// connection still holds its cause.
QString namingFullDisk(const QString &message, sqlite3 *handle);
// The message of a failure met on a connection as every error raised on one
// carries it: a full disk named so (namingFullDisk), and a lock followed by the
// name of the database the connection has open ("database is locked (database
// SE001234)"), which SQLite's text leaves out and the box that tells the lock
// names (lockedDatabaseOf).
QString namingFault(const QString &message, sqlite3 *handle);
// The database a lock's message names (namingFault), empty when it names none.
QString lockedDatabaseOf(const QString &message);
// SQLite's text of the connection's last failure, as namingFault words it.
QString failureText(sqlite3 *handle);

// Whether an exception met while writing what the user typed is a failure of
// the disk or the database, not a refusal of the input: a database error
// (EDatabaseError) or any exception whose text names a storage fault (a full
// disk, a lock, ...). Such input is kept and told, and the next try writes it
// again; a silent abort, a required field left empty (ERequiredField) and
// every other exception refuse the input.
bool isWriteFailure(const platform::Exception &error);

} // namespace platform::sql
