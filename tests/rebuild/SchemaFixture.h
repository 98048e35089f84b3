#pragma once
// Helpers of the database-script checks: a database of a temporary instance folder on a connection of
// the SQL stand-in, structure queries, and readers of the tab-separated data files.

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

// Runs a script file through the SQL stand-in's runner; returns the error text, empty on success.
QString runScript(Db &db, const QString &path);
// The stamped structure version.
QString dbVersion(Db &db);

// Lines of a tab-separated data file below the source tree, without comment lines.
std::vector<QStringList> readTsv(const QString &relativePath);

QString sqlDir();

} // namespace schematest
