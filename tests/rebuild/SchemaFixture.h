#pragma once
// Helpers of the database-script checks: a database file opened on a QSQLITE connection that registers
// the SV_CI collation, a small script runner that keeps to the script conventions (batches split at "GO"
// lines, one transaction, version-tagged sections stamped in the one-row version table), and readers of
// the tab-separated data files.

#include "platform/sql/Connection.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <vector>

namespace schematest {

// One database of an instance folder, created empty, on a connection of the SQL stand-in.
class Db {
public:
    Db(const QString &instanceFolder, const QString &database);
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    platform::sql::Connection &conn() { return conn_; }
    // Runs one statement (no result rows wanted); returns the error text, empty on success.
    QString exec(const QString &sql);
    // First column of the first row, or an invalid value.
    QVariant scalar(const QString &sql);
    // Every row as a list of values.
    std::vector<QVariantList> rows(const QString &sql);

private:
    platform::sql::Connection conn_;
};

struct ColumnInfo {
    QString name;
    QString type;   // the declared type, upper-cased
    bool notNull = false;
    int pk = 0;     // position in the primary key, 0 when not part of it
    QString defaultValue;
};

struct IndexColumn {
    QString name;
    bool desc = false;
    QString collation;
};

std::map<QString, ColumnInfo> tableColumns(Db &db, const QString &table);      // keyed by upper-cased name
QStringList primaryKey(Db &db, const QString &table);                          // upper-cased, in key order
std::vector<std::vector<IndexColumn>> tableIndexes(Db &db, const QString &table);
QStringList objectNames(Db &db, const QString &type);                          // "table", "view", ...
QStringList schemaSql(Db &db);                                                 // every object's SQL, sorted

// Structure version as the scripts keep it; empty when the table or row is missing.
QString dbVersion(Db &db);

// Runs a script file. Without sections every batch runs; with sections ("-- version X") the batches
// before the first section always run and each section only when the database is older than X, after
// which X is stamped. Everything runs in one transaction; the first failing batch rolls all back.
// Returns the error text, empty on success.
QString runScript(Db &db, const QString &path);

// Decimal comparison of version texts ("6.4" above "6.36"; empty or non-numeric counts as 0).
int compareVersions(const QString &a, const QString &b);

// Lines of a tab-separated data file below the source tree, without comment lines.
std::vector<QStringList> readTsv(const QString &relativePath);

QString sqlDir();

} // namespace schematest
