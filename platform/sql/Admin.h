#pragma once
// Maintenance of one database: primary keys (what the server's GetPrimaryKeys
// procedure answered), index rebuild, integrity check, the engine's version.

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace platform::sql {

class Connection;

// Registers the SQL function GetPrimaryKeys(name) on the connection: the
// primary-key columns of a table joined by ";" in key order (empty without a
// key), or for a listed view its fixed column list. viewKeys entries have the
// form "view name|col1;col2" (view names matched without regard to case).
// Every connection gets it without views; registering again replaces the list.
void registerPrimaryKeys(sqlite3 *db, const QStringList &viewKeys = {});

// GetPrimaryKeys(table) on the connection; empty on any error.
QString primaryKeyFields(const QSqlDatabase &db, const QString &table);

// Rebuilds every index of the database (REINDEX). Throws EDatabaseError.
void reindex(Connection &connection);

// PRAGMA integrity_check: an empty list when the database is sound, else the
// problems reported.
QStringList integrityProblems(sqlite3 *db);
// PRAGMA quick_check: the same page and record checks without comparing each
// index with its table, in about the time of one read of the file.
QStringList quickCheckProblems(sqlite3 *db);

// What a look at a database file finds.
enum class DatabaseCondition {
    Sound,        // it opens and passes the quick check
    Missing,      // there is no such file
    Damaged,      // empty, not a database, or the check finds faults
    Unreadable,   // it cannot be read for another cause (rights, a lock, a disk fault)
};

struct DatabaseCheck {
    DatabaseCondition condition = DatabaseCondition::Sound;
    QString detail;   // SQLite's first complaint, empty when sound
};

// Opens the file read-only on a private connection (WAL content included)
// and runs the quick check. Nothing is written into the file.
DatabaseCheck checkDatabaseFile(const QString &file);

// The engine's version text ("3.40.1").
QString engineVersion();

} // namespace platform::sql
