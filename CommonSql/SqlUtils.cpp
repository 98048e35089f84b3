/*
 * Manages connections to the databases of an instance, a folder of database files, and the
 * transactions, statements and upkeep run on them. Opening goes through reachInstance and
 * openInstanceDatabase, which refuse a missing folder or an empty file before SQLite touches it.
 * Transactions nest through TSqlTransaction records: starting one begins a real transaction or
 * sets a savepoint, and a commit or rollback ends it. The savepoint names sit in one list shared
 * by the connections. Depending on the function and its flags, a failure reaches the caller as an
 * exception, a message or a plain false.
 */
#include "CommonSql/SqlUtils.h"

#include "CommonSql/DbErrors.h"

#include "CommonSql/DbHost.h"
#include "platform/core/Exceptions.h"
#include "platform/sql/Admin.h"
#include "platform/sql/Backup.h"
#include "platform/sql/Instance.h"
#include "platform/sql/Sqlite.h"
#include "platform/sql/Version.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>


using platform::EDatabaseError;
namespace sql = platform::sql;

// ---- Index-definition indexSlots -------------------------------------------------

int FirstFreeSqlIndex(std::span<const TSqlIndex> indexSlots)
{
    // A slot is free while its TableName is empty: with slots 0 to 2 filled the result is 2 + 1 =
    // 3. An entry stored without a table name would therefore still count as free.
    for (size_t i = 0; i < indexSlots.size(); ++i)
        if (indexSlots[i].TableName.isEmpty())
            return int(i);
    return -1;
}

int AddSqlIndex(std::span<TSqlIndex> indexSlots, const QString &tableName, const QString &indexName, const QString &fields)
{
    const int slot = FirstFreeSqlIndex(indexSlots);
    // A full array raises an error instead of dropping the definition, and no slot is changed.
    if (slot < 0)
        throw platform::ERangeError(QStringLiteral("SqlIndexes out of range: ") + tableName + QLatin1Char('.') + indexName);
    indexSlots[slot] = TSqlIndex{tableName, indexName, fields};
    return slot;
}

// ---- Savepoint names ----------------------------------------------------------

namespace {
// Exists only while at least one name is in use.
std::unique_ptr<QStringList> &savepointNames()
{
    // Connections to different databases share this list; the database name at the front of an
    // entry tells them apart.
    static std::unique_ptr<QStringList> names;
    return names;
}
} // namespace

// Number 2 on a database X gives "X_Savepoint2". The connection must not be null.
QString SavepointName(const TSqlConnection *connection, int n)
{
    return connection->databaseName() + QStringLiteral("_Savepoint") + QString::number(n);
}

QString NewSavepointName(const TSqlConnection *connection)
{
    if (!connection || !connection->isOpen())
        throw EDatabaseError(QStringLiteral("No database connection."));
    auto &names = savepointNames();
    QString name;
    if (!names || names->isEmpty()) {
        name = SavepointName(connection, 1);
    } else {
        int n = 1;
        int lastFound = 0;
        // One pass in list order, in which n moves on only when an entry contains the name looked
        // for. With X_Savepoint1 and X_Savepoint2 in use, lastFound ends at 2 and the new name is
        // X_Savepoint3.
        for (const QString &entry : *names) {
            if (entry.contains(SavepointName(connection, n))) {
                lastFound = n;
                ++n;
            }
        }
        name = SavepointName(connection, lastFound + 1);
    }
    if (!names)
        names = std::make_unique<QStringList>();
    // The name is listed before the savepoint exists, so whoever takes it has to give it back with
    // ReleaseSavepointName, also when setting the savepoint fails.
    names->append(name);
    return name;
}

void ReleaseSavepointName(const QString &name)
{
    auto &names = savepointNames();
    if (!names || names->isEmpty())
        return;
    // Removes one entry without regard to case; a name that is not listed changes nothing.
    for (qsizetype i = 0; i < names->size(); ++i) {
        if (names->at(i).compare(name, Qt::CaseInsensitive) == 0) {
            names->removeAt(i);
            break;
        }
    }
    if (names->isEmpty())
        names.reset();
}

QStringList SavepointNamesInUse() { return savepointNames() ? *savepointNames() : QStringList(); }

// ---- Transactions -------------------------------------------------------------

void StartSqlTransaction(TSqlConnection *connection, TSqlTransaction &transaction)
{
    // The record is overwritten without a look at its earlier content, so end a transaction before
    // its record is used again.
    transaction.Connection = connection;
    transaction.Savepoint.clear();
    if (!connection || !connection->isOpen())
        throw EDatabaseError(QStringLiteral("No database connection."));
    // SQLite does not allow a transaction inside a transaction, so an inner level becomes a
    // savepoint. An empty Savepoint marks the outermost level, and the commit and rollback
    // functions choose their branch by it.
    if (connection->inTransaction()) {
        const QString name = NewSavepointName(connection);
        transaction.Savepoint = name;
        try {
            connection->setSavepoint(name);
        } catch (...) {
            // No savepoint was set, so its name must not stay listed as in use.
            ReleaseSavepointName(name);
            transaction.Savepoint.clear();
            throw;
        }
    } else {
        connection->startTransaction();
    }
}

namespace {
// Takes the connection and savepoint out of a started record whose connection
// is still in its transaction; nullptr when there is nothing to end.
TSqlConnection *takeTransaction(TSqlTransaction &transaction, QString &savepoint)
{
    if (!transaction.Connection)
        throw EDatabaseError(QStringLiteral("Transaction not started."));
    TSqlConnection *c = transaction.Connection;
    if (!c->inTransaction())
        return nullptr;
    savepoint = transaction.Savepoint;
    // Emptied before the caller commits or rolls back, so the record is finished even when that
    // fails. Ending it a second time raises "Transaction not started.".
    transaction.Savepoint.clear();
    transaction.Connection = nullptr;
    return c;
}
} // namespace

void CommitSqlTransaction(TSqlTransaction &transaction)
{
    QString savepoint;
    TSqlConnection *c = takeTransaction(transaction, savepoint);
    if (!c)
        return;
    if (!savepoint.isEmpty()) {
        // The savepoint's work joins the outer transaction.
        ReleaseSavepointName(savepoint);
        // When the release fails, this level's work is undone so that it does not slip into the
        // outer transaction. An error of the undo is swallowed, and the throw passes on the error
        // of the release.
        try {
            c->releaseSavepoint(savepoint);
        } catch (...) {
            try {
                c->rollbackToSavepoint(savepoint);
            } catch (...) {
            }
            throw;
        }
        return;
    }
    try {
        c->commit();
    } catch (...) {
        // Never leave a transaction open that no record stands for.
        try {
            // SQLite can leave the transaction open after a failed commit, for instance when the
            // database is busy, and in other cases has already ended it; hence the check. An error
            // here is dropped in favour of the commit's own.
            if (c->inTransaction())
                c->rollback();
        } catch (...) {
        }
        throw;
    }
}

// With a savepoint just this level is undone, and the outer transaction stays open for its owner
// to end. Without one the whole transaction is rolled back.
void RollbackSqlTransaction(TSqlTransaction &transaction)
{
    QString savepoint;
    TSqlConnection *c = takeTransaction(transaction, savepoint);
    if (!c)
        return;
    if (!savepoint.isEmpty()) {
        ReleaseSavepointName(savepoint);
        // A failure is passed on: the cancelled work must not be committed
        // with the outer transaction.
        c->rollbackToSavepoint(savepoint);
        return;
    }
    c->rollback();
}

bool SqlTransactionStarted(const TSqlTransaction &transaction) { return transaction.Connection != nullptr; }

// An inner level is named by its savepoint, the outermost by its database; a record that was not
// started gives an empty text.
QString SqlTransactionName(const TSqlTransaction &transaction)
{
    if (!transaction.Connection)
        return QString();
    return transaction.Savepoint.isEmpty() ? transaction.Connection->databaseName() : transaction.Savepoint;
}

// ---- SQL helpers --------------------------------------------------------------

QString SqlNString(const QString &text)
{
    QString quoted = text;
    // SQL writes a quote inside a literal as two: it's becomes 'it''s'. No N prefix is added.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString QuotedChoice(bool flag, const QString &first, const QString &second)
{
    return SqlNString(flag ? first : second);
}

// Any failure, a missing or closed handle included, becomes false; the caller learns that the
// statement failed but not why.
bool ExecSqlText(TSqlConnection *connection, const QString &text)
{
    try {
        if (!connection || !connection->handle())
            return false;
        sql::execRaw(connection->handle(), text);
        return true;
    } catch (...) {
        return false;
    }
}

// Binds the values instead of writing them into the text; errors end as false here too.
bool ExecSqlText(TSqlConnection *connection, const QString &text, const QVariantList &values)
{
    try {
        if (!connection)
            return false;
        connection->exec(text, values);
        return true;
    } catch (...) {
        return false;
    }
}

bool ExecSqlLines(TSqlConnection *connection, const QStringList &lines)
{
    // Joined with line breaks and not blanks, so that a "--" comment ends with its own line and
    // does not swallow the next one.
    return ExecSqlText(connection, lines.join(QLatin1Char('\n')));
}

// The result says whether a value was read, not what it is. Without a row, or with NULL in the
// first column, value keeps what the caller put in it, so a default can be set beforehand.
bool QueryBoolean(TSqlConnection *connection, const QString &text, bool &value, const QVariantList &values)
{
    if (!connection)
        throw EDatabaseError(QStringLiteral("No database connection."));
    QSqlQuery q = connection->query(text, values);
    if (!q.next())
        return false;
    const QVariant v = q.value(0);
    if (v.isNull())
        return false;
    value = v.toBool();
    return true;
}

bool DeleteTableRows(TSqlConnection *connection, const QString &tableName, const QString &condition,
                     const QVariantList &values)
{
    try {
        if (!connection)
            return false;
        const QString table = sql::quoteIdentifier(tableName);
        // A missing table counts as having no rows to delete, so the answer is true. NOCASE
        // matches SQLite, which takes table names without regard to case. A view is not of type
        // 'table', so its name also ends here, with nothing deleted.
        if (connection->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                               {tableName})
                .toInt()
            == 0)
            return true;
        QString text = QStringLiteral("DELETE FROM ") + table;
        // An empty condition deletes every row; otherwise its text goes in as written, with values
        // bound to its "?" marks.
        if (!condition.isEmpty())
            text += QStringLiteral(" WHERE ") + condition;
        connection->exec(text, values);
        return true;
    } catch (...) {
        return false;
    }
}

// ---- The instance -------------------------------------------------------------

namespace {
// The instance of a server text, which must exist as a folder (the server runs).
sql::Instance reachInstance(const QString &server)
{
    sql::Instance inst(server);
    // Two different errors: no folder is known for the server text, or the folder is known but is
    // not there.
    if (inst.folder().isEmpty() || !QFileInfo(inst.folder()).isDir())
        throw EDatabaseError(inst.folder().isEmpty()
                                 ? QStringLiteral("Databasservern %1 är okänd.").arg(inst.server())
                                 : QStringLiteral("Databasmappen %1 finns inte.").arg(QDir::toNativeSeparators(inst.folder())));
    return inst;
}

// Opens a database of the instance. An existing file of 0 bytes is a damaged
// database (a created one has its header at once): SQLite would take it as a
// new, empty database and write into it, so it is refused.
void openInstanceDatabase(TSqlConnection &connection, const sql::Instance &inst, const QString &database)
{
    const QString text = EmptyDatabaseFileText(inst.databaseFile(database));
    if (!text.isEmpty())
        throw EDatabaseError(text);
    connection.open(inst, database);
}

// Runs an operation that may fail: raised when asked, else shown; false then.
template <typename F>
bool guarded(bool passOnErrors, F &&operation)
{
    try {
        operation();
        // Reached when the operation raised nothing. Exceptions of types other than
        // platform::Exception leave this function whatever passOnErrors says.
        return true;
    } catch (const platform::Exception &e) {
        if (passOnErrors)
            throw;
        DbHost().PlainMessage(e.message(), dmkError, e.helpContext);
        return false;
    }
}
} // namespace

// The caller owns the connection. If opening fails, the smart pointer frees it and the error goes
// on; no message is shown here.
TSqlConnectionPtr NewSqlServerConnection(const QString &server, const QString &database)
{
    const sql::Instance inst = reachInstance(server);
    auto connection = std::make_unique<TSqlConnection>();
    openInstanceDatabase(*connection, inst, database);
    return connection;
}

QString EmptyDatabaseFileText(const QString &file)
{
    const QFileInfo info(file);
    // A missing file gives an empty text as well, so an empty result does not prove that the
    // database exists.
    if (!info.exists() || info.size() != 0)
        return QString();
    return QStringLiteral("Databasfilen %1 är tom (0 byte) och därför skadad. Databasen öppnas inte.\r\r"
                          "Återställ den från en säkerhetskopia.")
        .arg(QDir::toNativeSeparators(info.absoluteFilePath()));
}

bool OpenDatabaseConnection(TSqlConnectionPtr &connection, const QString &server, const QString &database,
                            bool passOnErrors, bool showErrors)
{
    try {
        if (connection) {
            // The object is kept and opened again rather than replaced, so pointers to it stay
            // valid. Its old database is closed first and is not reopened when the new one fails.
            connection->close();
            openInstanceDatabase(*connection, reachInstance(server), database);
        } else {
            // If this raises, the assignment is not reached and connection stays null.
            connection = NewSqlServerConnection(server, database);
        }
        return connection->isOpen();
    } catch (const platform::Exception &e) {
        // passOnErrors takes precedence over showErrors; with both off, a failure is a silent
        // false.
        if (passOnErrors)
            throw;
        if (showErrors)
            DbHost().PlainMessage(e.message(), dmkError, e.helpContext);
        return false;
    }
}

QString SqlServiceDisplayName(const QString &server)
{
    return QStringLiteral("SQL Server (%1)").arg(sql::instanceName(sql::Instance(server).server()));
}

QString ServerWithoutFolderText(const QString &server, const QString &settingsFile)
{
    QString text = QStringLiteral("Databasservern %1 anger ingen mapp för databaserna, så de kan inte användas.\r\r"
                                  "Rätta inställningen DBHostName")
                       .arg(server);
    // The file name is an insertion in the middle of the sentence, so the pieces around it carry
    // their own blanks and the text also reads on without it.
    if (!settingsFile.isEmpty())
        text += QStringLiteral(" i filen ") + QDir::toNativeSeparators(settingsFile);
    return text + QStringLiteral(" och försök igen!");
}

bool StartSqlServerService(const QString &server, const QString & /*productText*/)
{
    const sql::Instance inst(server);
    // Without a folder there is nothing to start, so this case ends early with a text that names
    // the setting to correct.
    if (inst.folder().isEmpty()) {
        DB_TRACE(SqlServiceDisplayName(server) + QStringLiteral(": no folder for the server \"") + inst.server()
                 + QLatin1Char('"'));
        DbHost().PlainMessage(ServerWithoutFolderText(inst.server(), DbHost().Settings().IniFile), dmkError);
        return false;
    }
    // Starting the service: the instance folder is made and its master database opened.
    try {
        QString why;
        if (!inst.ensureUsable(&why))
            throw EDatabaseError(why);
        // The master database is created only when it is missing, so starting again leaves an
        // existing one in place.
        if (!inst.exists(QStringLiteral("master")))
            inst.create(QStringLiteral("master"));
        // Opened as a test that the folder and the file can be used. The connection is not kept
        // and is freed at the end of the statement.
        NewSqlServerConnection(server, QStringLiteral("master"));
        return true;
    } catch (const platform::Exception &e) {
        DB_TRACE(SqlServiceDisplayName(server) + QStringLiteral(": ") + e.message());
        DbHost().PlainMessage(DatabaseFolderFailureText(inst.folder(), e.message()), dmkError);
        return false;
    }
}

// False means that the instance was reached and lacks the database; an instance that cannot be
// reached raises an error instead.
bool DatabaseExists(const QString &server, const QString &database)
{
    return reachInstance(server).exists(database);
}

bool CreateDatabase(const QString &server, const QString &database, bool passOnErrors)
{
    // Stands outside guarded, so a server that cannot be reached raises an error even with
    // passOnErrors false; the flag covers the operation itself. The drop, backup and restore
    // functions below work the same way.
    const sql::Instance inst = reachInstance(server);
    return guarded(passOnErrors, [&] { inst.create(database); });
}

bool DropDatabase(const QString &server, const QString &database, bool passOnErrors)
{
    const sql::Instance inst = reachInstance(server);
    return guarded(passOnErrors, [&] { inst.drop(database); });
}

bool BackupDatabase(const QString &server, const QString &database, bool passOnErrors, const QString &mediaDescription,
                    const QString &mediaName, const QString &file)
{
    const sql::Instance inst = reachInstance(server);
    return guarded(passOnErrors, [&] {
        // The label takes the name first and then the description, the reverse of this function's
        // parameters.
        sql::backupDatabase(inst.databaseFile(database), file, sql::BackupLabel{mediaName, mediaDescription, QString()});
    });
}

bool ReadBackupLabel(const QString &server, const QString &file, QString &mediaName, QString &mediaDescription)
{
    // Cleared first, so that an error does not leave the label of an earlier file behind. The
    // function returns true or raises.
    mediaName.clear();
    mediaDescription.clear();
    // Called for its check alone; the backup is read from the path in file, not from the instance
    // folder.
    reachInstance(server);
    const sql::BackupLabel label = sql::readBackupLabel(file);
    mediaName = label.mediaName;
    mediaDescription = label.description;
    return true;
}

bool RestoreDatabase(const QString &server, const QString &database, bool passOnErrors, const QString &file,
                     QString *keptAside)
{
    const sql::Instance inst = reachInstance(server);
    return guarded(passOnErrors, [&] {
        const QString aside = sql::restoreDatabase(file, inst.databaseFile(database));
        // Written only after a successful restore, so a failure leaves the caller's text
        // unchanged. Callers that do not need it pass null.
        if (keptAside)
            *keptAside = aside;
    });
}

bool GetServerVersion(TSqlConnection *connection, QString &productVersion, QString &fullVersion)
{
    // Both texts are emptied before the connection is checked, so an error leaves no earlier
    // version in them.
    productVersion.clear();
    fullVersion.clear();
    if (!connection || !connection->isOpen())
        throw EDatabaseError(QStringLiteral("No database connection."));
    productVersion = connection->scalar(QStringLiteral("SELECT sqlite_version()")).toString();
    fullVersion = QStringLiteral("SQLite ") + productVersion + QLatin1Char(' ')
                  + connection->scalar(QStringLiteral("SELECT sqlite_source_id()")).toString();
    return !productVersion.isEmpty();
}

bool RebuildAllIndexes(TSqlConnection *connection, bool passOnErrors)
{
    return guarded(passOnErrors, [&] {
        // Checked inside guarded, so that a missing connection is raised or shown according to
        // passOnErrors, like a failed rebuild.
        if (!connection)
            throw EDatabaseError(QStringLiteral("No database connection."));
        sql::reindex(*connection);
    });
}

bool RebuildAllIndexesOf(const QString &server, const QString &database, bool passOnErrors)
{
    // Opening is not covered by passOnErrors: a failure here raises an error either way. The
    // connection lives for this call only.
    TSqlConnectionPtr connection = NewSqlServerConnection(server, database);
    return RebuildAllIndexes(connection.get(), passOnErrors);
}

// Creates no procedure: it hands the key lists of the views to the connection. Unlike guarded, a
// failure without passOnErrors gives false with no message.
bool CreateGetPrimaryKeysProc(TSqlConnection *connection, const QStringList &viewKeys, bool passOnErrors)
{
    try {
        if (!connection || !connection->handle())
            throw EDatabaseError(QStringLiteral("No database connection."));
        // kept by the connection: one opened again for writing answers the same
        connection->setViewKeys(viewKeys);
        return true;
    } catch (const platform::Exception &) {
        if (passOnErrors)
            throw;
        return false;
    }
}

QString GetDbVersion(TSqlConnection *connection)
{
    // A closed or missing connection gives an empty text here, where GetServerVersion raises an
    // error.
    if (!connection || !connection->isOpen())
        return QString();
    return sql::readVersion(*connection);
}
