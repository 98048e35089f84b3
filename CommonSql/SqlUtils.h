#pragma once
// The small record layer and the server routines of the database layer: the
// index-definition indexSlots, transactions with savepoints, SQL helpers, and the
// routines that act on the instance itself (service, databases, backups,
// versions, indexes, primary keys).
//
// The instance is the SQL stand-in of platform/sql: the server text
// ("(local)\QUELMIRA", the setting DBHostName) names a folder of SQLite files.
// There is no login: the routines take no login name or password.

#include "platform/sql/Connection.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <span>

using TSqlConnection = platform::sql::Connection;
using TSqlConnectionPtr = std::unique_ptr<platform::sql::Connection>;

// ---- Index-definition indexSlots -------------------------------------------------

struct TSqlIndex {
    QString TableName;   // "RV_BESREG"; empty marks a free slot
    QString IndexName;   // "BESNR"
    QString Fields;      // "IDFORNR;IDBESNR", modifiers " DESC" and " CIS"
};

// The lowest free slot, or -1 when all are taken.
int FirstFreeSqlIndex(std::span<const TSqlIndex> indexSlots);
// Stores the row in the first free slot and returns its number; no free slot
// raises ERangeError "SqlIndexes out of range: " + table + "." + index.
int AddSqlIndex(std::span<TSqlIndex> indexSlots, const QString &tableName, const QString &indexName, const QString &fields);

// ---- Transactions -------------------------------------------------------------

// A connection and, when the transaction was started inside an open one, the
// name of the savepoint that stands for it. Started while Connection is set.
struct TSqlTransaction {
    TSqlConnection *Connection = nullptr;
    QString Savepoint;
};

// BEGIN on a connection outside a transaction, else a savepoint with a new name.
void StartSqlTransaction(TSqlConnection *connection, TSqlTransaction &transaction);
// Commits (a savepoint is released into the outer transaction). A commit that
// fails is rolled back and its error passed on; the record is empty afterwards.
void CommitSqlTransaction(TSqlTransaction &transaction);
// Rolls back (to the savepoint, which is then released). An error is passed on,
// so that the outer level rolls back too; the record is empty afterwards.
void RollbackSqlTransaction(TSqlTransaction &transaction);
bool SqlTransactionStarted(const TSqlTransaction &transaction);
// The trace name of a started record: its savepoint, else its database's name.
QString SqlTransactionName(const TSqlTransaction &transaction);

// Savepoint names: <database>_Savepoint<n>, kept in one process-wide list while in use.
QString SavepointName(const TSqlConnection *connection, int n);
QString NewSavepointName(const TSqlConnection *connection);
void ReleaseSavepointName(const QString &name);
QStringList SavepointNamesInUse();

// ---- SQL helpers --------------------------------------------------------------

// A string literal: the text in single quotes, inner quotes doubled. (The
// server's N prefix has no meaning in SQLite.) Values from outside are bound
// as parameters instead.
QString SqlNString(const QString &text);
// The first text quoted when the flag is set, else the second.
QString QuotedChoice(bool flag, const QString &first, const QString &second);
// Executes SQL text (one or more statements, no results); false on any error,
// nothing shown. The form with values runs one statement with bound values.
bool ExecSqlText(TSqlConnection *connection, const QString &text);
bool ExecSqlText(TSqlConnection *connection, const QString &text, const QVariantList &values);
bool ExecSqlLines(TSqlConnection *connection, const QStringList &lines);
// First field of the first row as a Boolean: true when there is a row whose
// field is not Null (value set), false otherwise (value untouched). Errors pass.
bool QueryBoolean(TSqlConnection *connection, const QString &text, bool &value, const QVariantList &values = {});
// Deletes the rows of a table (those matching the condition, all without one);
// a missing table deletes nothing and succeeds; false on any error.
bool DeleteTableRows(TSqlConnection *connection, const QString &tableName, const QString &condition,
                     const QVariantList &values = {});

// ---- The instance -------------------------------------------------------------

// The message that refuses an existing database file of 0 bytes (a damaged
// database, never opened or written); empty for any other file.
QString EmptyDatabaseFileText(const QString &file);
// A new connection to the database; the caller owns it. Errors are passed on.
TSqlConnectionPtr NewSqlServerConnection(const QString &server, const QString &database);
// Points the variable's connection (made when absent) at the database. On an
// error: raised when passOnErrors, else shown when showErrors; false.
bool OpenDatabaseConnection(TSqlConnectionPtr &connection, const QString &server, const QString &database,
                            bool passOnErrors = false, bool showErrors = false);

// The instance's "service" is its folder: it is made when missing and must take
// files; then "master" (created when missing) is opened and closed. When that
// fails, one error box names the folder and the real cause (a folder that may
// not be written, a full disk, a damaged master; DatabaseFolderFailureText);
// false then. There is no product to install, so productText names nothing.
// A server text that gives no folder (ServerWithoutFolderText) is told the
// same way.
bool StartSqlServerService(const QString &server, const QString &productText = QStringLiteral("Microsoft SQL Server"));
// The box of a server text that gives no folder, with the settings file that holds it.
QString ServerWithoutFolderText(const QString &server, const QString &settingsFile);
// "SQL Server (QUELMIRA)": how the instance is named to the user.
QString SqlServiceDisplayName(const QString &server);

// The routines below raise when the instance cannot be reached; a failing
// operation raises when passOnErrors is set, else shows its error text in the
// standard error box and answers false.
bool DatabaseExists(const QString &server, const QString &database);
bool CreateDatabase(const QString &server, const QString &database, bool passOnErrors = false);
bool DropDatabase(const QString &server, const QString &database, bool passOnErrors = false);
bool BackupDatabase(const QString &server, const QString &database, bool passOnErrors, const QString &mediaDescription,
                    const QString &mediaName, const QString &file);
// The media name and description of a backup file; errors are passed on.
bool ReadBackupLabel(const QString &server, const QString &file, QString &mediaName, QString &mediaDescription);
// A damaged or missing database is replaced by the backup's file and what was
// there is kept aside (keptAside: the name of the kept file, empty when none;
// platform/sql/Backup.h).
bool RestoreDatabase(const QString &server, const QString &database, bool passOnErrors, const QString &file,
                     QString *keptAside = nullptr);

bool GetServerVersion(TSqlConnection *connection, QString &productVersion, QString &fullVersion);
bool RebuildAllIndexes(TSqlConnection *connection, bool passOnErrors = false);
bool RebuildAllIndexesOf(const QString &server, const QString &database, bool passOnErrors = false);
// Makes GetPrimaryKeys(table) answer on the connection, with the fixed key
// columns of the listed views ("view|col1;col2").
bool CreateGetPrimaryKeysProc(TSqlConnection *connection, const QStringList &viewKeys, bool passOnErrors = false);
// The database's structure version; empty on any error.
QString GetDbVersion(TSqlConnection *connection);
