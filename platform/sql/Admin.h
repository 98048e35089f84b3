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

// The engine's version text ("3.40.1").
QString engineVersion();

} // namespace platform::sql
