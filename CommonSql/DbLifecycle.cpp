// The database lifecycle of TDbGlobals: the instance, the Common database and
// the herd databases.
#include "platform/ui/WaitCursor.h"
#include "CommonSql/DbDef.h"
#include "CommonSql/DbErrors.h"
#include "CommonSql/RebuildRun.h"

#include "platform/core/Exceptions.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/core/Process.h"
#include "platform/core/VersionInfo.h"
#include "platform/sql/Admin.h"
#include "platform/sql/Faults.h"
#include "platform/sql/Instance.h"
#include "platform/sql/Script.h"
#include "platform/sql/Transaction.h"
#include "platform/sql/Version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace sql = platform::sql;

namespace {
const QString Common = QStringLiteral("Common");
const QString CR2 = QStringLiteral("\r\r");

// Shows the information window for the life of the object.
class TInfoWindow {
public:
    explicit TInfoWindow(const QString &text) { DbHost().ShowInfoWindow(DbHost().Settings().AppTitle, text); }
    ~TInfoWindow() { DbHost().CloseInfoWindow(); }
};
// Rebuilds the database's indexes, which is housekeeping: where the disk has
// no room for it or fails writing, the database is used as it stands (the
// rebuild is undone as a whole) and only the trace keeps why; other errors
// are shown. The rebuild writes every index into the log first: the log's
// room goes back to the disk afterwards, for the other databases to open.
void rebuildIndexes(TSqlConnection *connection)
{
    try {
        RebuildAllIndexes(connection, true);
    } catch (const platform::Exception &e) {
        const sql::StorageFault fault = sql::faultOfText(e.message());
        if (fault != sql::StorageFault::DiskFull && fault != sql::StorageFault::IoError) {
            DbHost().PlainMessage(e.message(), dmkError, e.helpContext);
            return;
        }
        DB_TRACE(QStringLiteral("RebuildAllIndexes: ") + connection->databaseName() + QStringLiteral(": ") + e.message());
    }
    try {
        connection->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    } catch (const platform::Exception &e) {
        DB_TRACE(QStringLiteral("Checkpoint: ") + connection->databaseName() + QStringLiteral(": ") + e.message());
    }
}
// The message of a structure update that failed: the cause where the storage
// stopped it (a full disk needs room, not support), else the call to support.
QString updateFailureText(const QString &databaseName, const QString &failure, TSqlConnection *connection)
{
    const QString cause = SwedishDatabaseError(
        sql::faultOfFailure(failure, connection && connection->isOpen() ? connection->handle() : nullptr), databaseName);
    return QStringLiteral("Fel vid uppdatering av databas: ") + databaseName + CR2
           + (cause.isEmpty() ? QStringLiteral("Kontakta Kundsupport!") : cause);
}
// A herd database that does not open, or that its structure update could not
// bring to the program's version, is not opened. Where the storage stopped it
// (a write-protected file, a full disk), which the user can mend, the herd is
// named with where to open it then; empty for other databases.
QString herdNotOpenedText(TSqlConnection *common, const QString &databaseName)
{
    bool numeric = false;
    const int herd = databaseName.mid(2).toInt(&numeric);
    if (!databaseName.startsWith(QLatin1String("SE")) || !numeric || !common || !common->isOpen())
        return {};
    try {
        QSqlQuery q = common->query(QStringLiteral("SELECT idfornr, bebesnamn FROM rv_besreg WHERE idbesnr = ? "
                                                   "ORDER BY kdappl1 DESC, idfornr"),
                                    {herd});
        if (!q.next())
            return {};
        return CR2 + QStringLiteral("Besättningen ") + TDbGlobals::HerdNumberText(q.value(0).toInt(), herd)
               + QLatin1Char(' ') + q.value(1).toString()
               + QStringLiteral(" har inte öppnats.\rÖppna den med Arkiv - Besättningsval... när felet ovan är åtgärdat.");
    } catch (const platform::Exception &e) {
        DB_TRACE(QStringLiteral("herdNotOpenedText: ") + e.message());
        return {};
    }
}
} // namespace

// ---- The instance and the rebuild program --------------------------------------

bool TDbGlobals::EnsureServerRunning() { return StartSqlServerService(DbHostName()); }

bool TDbGlobals::CommonExists() { return DatabaseExists(DbHostName(), Common); }

bool TDbGlobals::OldDataExists(const QString &folder)
{
    // The old generation wrote its file names in any case ("BESREG.DBF").
    return !platform::paths::findNoCase(folder, QStringLiteral("besreg.dbf")).isEmpty();
}

QString TDbGlobals::RebuildProgramFile() const
{
    const QString fallback = ExeDir() + QStringLiteral("velkatun");
    const QString inst = InstIniFile();
    if (inst.isEmpty() || !QFileInfo::exists(inst))
        return fallback;
    try {
        return platform::IniFile(inst).ReadString(QStringLiteral("Sökvägar"), QStringLiteral("Rekonstruera databas"), fallback);
    } catch (...) {
        return fallback;
    }
}

bool TDbGlobals::RunRebuildProgram(bool *cutOff)
{
    if (cutOff)
        *cutOff = false;
    try {
        const QString file = RebuildProgramFile();
        if (!QFileInfo(file).isFile())
            return false;
        int exitCode = -1;
        // the rebuild program checks that this process, which holds the databases, started it
        QProcessEnvironment handOver;
        handOver.insert(QString::fromLatin1(kHandOverProcessVariable), QString::number(QCoreApplication::applicationPid()));
        if (!platform::RunAndWait(file, {QStringLiteral("/ALLOWSTART")}, QFileInfo(file).absolutePath(), exitCode,
                                  nullptr, handOver))
            return false;
        if (cutOff)
            *cutOff = exitCode == platform::kCrashed;
        return exitCode == 0;
    } catch (...) {
        return false;
    }
}

bool TDbGlobals::RebuildVersionMatches()
{
    try {
        const QString program = platform::version::ReadVersionValue(RebuildProgramFile(), QStringLiteral("DatabaseVersion"));
        const QString written = platform::IniFile(IniFile()).ReadString(QStringLiteral("Rekonstruktion"),
                                                                        QStringLiteral("Version"), program);
        return sql::compareVersions(program, written) <= 0;
    } catch (...) {
        return false;
    }
}

// ---- Common -------------------------------------------------------------------

void TDbGlobals::ShowVersionError(const QString &databaseName, bool flag)
{
    if (!flag)
        return;
    DbHost().MessageDlg(QStringLiteral("Fel version av databas: ") + databaseName + CR2 + RestoreAdvice(databaseName),
                        dmkError, dmbOK);
}

QString TDbGlobals::DamagedDatabaseText(const QString &databaseName) const
{
    QString text = SwedishDatabaseError(sql::StorageFault::Damaged, databaseName);
    // A herd that has no backup is told so, with what is left to do.
    if (const QString advice = RestoreAdvice(databaseName); databaseName != Common && text.endsWith(advice))
        text = text.chopped(advice.size()) + DamagedDatabaseAdvice(databaseName);
    // Without Common the program does not start, and a missing Common is made
    // anew: with the damaged file moved away the restore can be reached.
    if (databaseName == Common) {
        QString file;
        try {
            file = QDir::toNativeSeparators(sql::Instance(DbHostName()).databaseFile(Common));
        } catch (const platform::Exception &) {
        }
        const QString advice = RestoreAdvice(Common);
        if (text.endsWith(advice))
            text.chop(advice.size());
        text += QStringLiteral("Flytta filen ") + file + QStringLiteral(" till en annan mapp, starta Quelmira igen och återställ sedan gemensam data:\r") + advice;
    }
    return text;
}

bool TDbGlobals::DatabaseDamaged(const QString &databaseName)
{
    QString file;
    try {
        file = sql::Instance(DbHostName()).databaseFile(databaseName);
    } catch (const platform::Exception &) {
        return false;
    }
    if (!EmptyDatabaseFileText(file).isEmpty())
        return false;
    const sql::DatabaseCheck check = sql::checkDatabaseFile(file);
    if (check.condition != sql::DatabaseCondition::Damaged)
        return false;
    DB_TRACE(databaseName + QStringLiteral(" is damaged: ") + check.detail);
    return true;
}

bool TDbGlobals::UpdateStructure(TSqlConnection *connection, const QString &scriptFile)
{
    DbVersion = GetDbVersion(connection);
    const QString program = Settings().DatabaseVersion;
    if (DbVersion == program)
        return true;
    platform::ui::WaitCursor cursor;
    if (!QFileInfo(scriptFile).isFile())
        return false;
    TInfoWindow info(QStringLiteral("Uppdaterar databasstruktur..."));
    // One transaction (a savepoint inside the caller's): a failing statement
    // undoes the whole script, and its error goes to the caller.
    sql::runScriptFile(*connection, scriptFile);
    return GetDbVersion(connection) == program;
}

bool TDbGlobals::CreateCommon(TSqlConnectionPtr &connection)
{
    platform::ui::WaitCursor cursor;
    const QString script = ScriptFile(QStringLiteral("CreateCommonDbDefaultItems.sql"));
    if (!QFileInfo(script).isFile()) {
        cursor.restore();
        DbHost().MessageDlg(QStringLiteral("Skriptfil saknas: ") + script, dmkError, dmbOK);
        return false;
    }
    const QString server = DbHostName();
    const bool created = CreateDatabase(server, Common);
    bool open = created && OpenDatabaseConnection(connection, server, Common);
    if (!open && !OpenDatabaseConnection(connection, server, Common))
        return false;
    AttachMonitor(connection.get());
    TInfoWindow info(QStringLiteral("Skapar databas..."));
    try {
        sql::runScriptFile(*connection, script);
        return true;
    } catch (const platform::Exception &e) {
        // The script's error is the only account of why Common is missing.
        DB_TRACE(QStringLiteral("CreateCommon: ") + e.message());
        DbHost().MessageDlg(e.message(), dmkError, dmbOK);
        if (created) {
            connection.reset();
            DropDatabase(server, Common);
        }
        return false;
    }
}

bool TDbGlobals::OpenCommon(bool showVersionError)
{
    bool result = true;
    CommonCreated = false;
    const QString server = DbHostName();
    if (!DatabaseExists(server, Common)) {
        CommonCreated = CreateCommon(CommonConnection);
        if (!CommonConnection || !CommonConnection->isOpen()) {
            // The silent abort ends the start without a message; the trace keeps why.
            DB_TRACE(QStringLiteral("Error creating or connecting to database: Common"));
            throw platform::EAbort();
        }
    } else {
        if (CommonConnection && CommonConnection->inTransaction())
            DB_TRACE(QStringLiteral("CommonConnection.InTransaction"));
        // A damaged Common is not opened: nothing is read from it or written into it.
        if (DatabaseDamaged(Common)) {
            if (CommonConnection)
                CommonConnection->close();
            DbHost().MessageDlg(DamagedDatabaseText(Common), dmkError, dmbOK);
            return false;
        }
        // A connection that does not open is a failed open, with its reason shown.
        if (!OpenDatabaseConnection(CommonConnection, server, Common, false, true))
            return false;
    }
    AttachMonitor(CommonConnection.get());
    try {
        CommonVersionError = !UpdateStructure(CommonConnection.get(), ScriptFile(QStringLiteral("UpdateCommonDbItems.sql")));
        if (!CommonVersionError)
            rebuildIndexes(CommonConnection.get());
    } catch (const platform::Exception &e) {
        DB_TRACE(QStringLiteral("OpenCommon: ") + e.message());
        const QString text = updateFailureText(Common, e.message(), CommonConnection.get());
        CommonConnection->close();
        DbHost().MessageDlg(text, dmkError, dmbOK);
        result = false;
    }
    if (showVersionError)
        ShowVersionError(Common, CommonVersionError);
    if (result)
        CreateGetPrimaryKeysProc(CommonConnection.get(), ViewKeyColumns);
    return result;
}

bool TDbGlobals::ReopenCommon()
{
    if (DatabaseDamaged(Common) || !OpenDatabaseConnection(CommonConnection, DbHostName(), Common, false, false))
        return false;
    AttachMonitor(CommonConnection.get());
    CreateGetPrimaryKeysProc(CommonConnection.get(), ViewKeyColumns);
    return true;
}

namespace {
// Disconnects a connection (the object stays for the next open); a
// transaction still open is traced under the connection's name.
bool closeConnection(TSqlConnection *connection, const QString &traceName)
{
    if (!connection)
        return true;
    if (connection->inTransaction())
        DB_TRACE(traceName + QStringLiteral(".InTransaction"));
    connection->close();
    return !connection->isOpen();
}
} // namespace

bool TDbGlobals::CloseCommon() { return closeConnection(CommonConnection.get(), QStringLiteral("CommonConnection")); }

// ---- Herd databases -----------------------------------------------------------

bool TDbGlobals::HerdDbExists(int number) { return DatabaseExists(DbHostName(), DbNameOfHerd(number)); }

QString TDbGlobals::OpenFailureText(const QString &databaseName, const QString &failure) const
{
    QString file;
    try {
        file = sql::Instance(DbHostName()).databaseFile(databaseName);
    } catch (const platform::Exception &) {
        // a name that names no file: the usual message
    }
    // a file of 0 bytes is refused with a message of its own that names it
    if (const QString empty = EmptyDatabaseFileText(file); !file.isEmpty() && !empty.isEmpty())
        return empty;
    const QString head = QStringLiteral("Fel vid öppning av databas: ") + databaseName + CR2;
    // A file that is there and not damaged needs no restore: the cause is told
    // (a full disk, the folder's rights), and a herd is named with where to
    // open it once mended.
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        const QString cause = SwedishDatabaseError(failure, file);
        if (!cause.isEmpty())
            return head + cause + herdNotOpenedText(CommonConnection.get(), databaseName);
    }
    return head + RestoreAdvice(databaseName);
}

bool TDbGlobals::OpenDatabase(TSqlConnectionPtr &connection, bool &versionError, bool showErrors,
                              const QString &databaseName)
{
    if (connection && connection->inTransaction())
        DB_TRACE(QStringLiteral("CurBesConnection.InTransaction"));
    // A damaged herd is refused before anything reads or writes it.
    if (DatabaseDamaged(databaseName)) {
        if (connection)
            connection->close();
        if (showErrors)
            DbHost().MessageDlg(DamagedDatabaseText(databaseName), dmkError, dmbOK);
        return false;
    }
    QString failure;
    try {
        OpenDatabaseConnection(connection, DbHostName(), databaseName, true);
    } catch (const platform::Exception &e) {
        failure = e.message();
        DB_TRACE(QStringLiteral("OpenDatabase ") + databaseName + QStringLiteral(": ") + failure);
    }
    if (!connection || !connection->isOpen()) {
        if (showErrors)
            DbHost().MessageDlg(OpenFailureText(databaseName, failure), dmkError, dmbOK);
        return false;
    }
    AttachMonitor(connection.get());
    bool result = true;
    try {
        versionError = !UpdateStructure(connection.get(), ScriptFile(QStringLiteral("UpdateSeDbItems.sql")));
        if (versionError) {
            connection->close();
            result = false;
            if (showErrors)
                ShowVersionError(databaseName, versionError);
        } else {
            rebuildIndexes(connection.get());
        }
    } catch (const platform::Exception &e) {
        DB_TRACE(QStringLiteral("OpenDatabase: ") + e.message());
        QString text = updateFailureText(databaseName, e.message(), connection.get());
        if (sql::faultOfFailure(e.message(), connection->isOpen() ? connection->handle() : nullptr) != sql::StorageFault::None)
            text += herdNotOpenedText(CommonConnection.get(), databaseName);
        connection->close();
        result = false;
        DbHost().MessageDlg(text, dmkError, dmbOK);
    }
    if (result)
        CreateGetPrimaryKeysProc(connection.get(), ViewKeyColumns);
    return result;
}

bool TDbGlobals::OpenCurBes(const QString &databaseName, bool showErrors)
{
    return OpenDatabase(CurBesConnection, CurBesVersionError, showErrors, databaseName);
}

bool TDbGlobals::CloseCurBes() { return closeConnection(CurBesConnection.get(), QStringLiteral("CurBesConnection")); }

bool TDbGlobals::AddBesSQLDatabase(TSqlConnectionPtr &commonConnection, TSqlConnectionPtr &herdConnection,
                                   int association, int herd, const QString &herdName, bool doRegister,
                                   QString *failure)
{
    platform::ui::WaitCursor cursor;
    QStringList log{QStringLiteral("Start: AddBesSQLDatabase")};
    auto finish = [&](bool result) {
        log << QStringLiteral("End: AddBesSQLDatabase");
        for (const QString &line : log)
            DB_TRACE(line);
        return result;
    };
    const QString script = ScriptFile(QStringLiteral("CreateSeDbDefaultItems.sql"));
    if (!QFileInfo(script).isFile()) {
        cursor.restore();
        if (failure)
            *failure = QStringLiteral("Skriptfil saknas: ") + script;
        else
            DbHost().MessageDlg(QStringLiteral("Skriptfil saknas: ") + script, dmkError, dmbOK);
        return finish(false);
    }
    log << QStringLiteral("Scriptfile OK");
    const QString server = DbHostName();
    const QString database = HerdDbName(herd);
    const QString previous = herdConnection && herdConnection->isOpen() ? herdConnection->databaseName() : QString();
    log << QStringLiteral("CurBesDatabase saved");

    bool created = false;
    const bool passOn = failure != nullptr;
    bool failed = false;
    try {
        // A creation cut off (a kill, a power cut right after OK) left the
        // herd's file without its tables, and the herd unregistered: it holds
        // nothing and is made anew. One that cannot be dropped is told.
        if (sql::Instance(server).isUnmade(database, sql::Instance::Unmade::WithoutTables)) {
            if (!DropDatabase(server, database, passOn))
                return finish(false);
            log << QStringLiteral("Unmade database dropped");
        }
        if (DatabaseExists(server, database)) {
            if (OpenDatabaseConnection(herdConnection, server, database, passOn))
                log << QStringLiteral("Existing Database connected");
        } else if (CreateDatabase(server, database, passOn)) {
            created = true;
            log << QStringLiteral("Database created");
            if (OpenDatabaseConnection(herdConnection, server, database, passOn))
                log << QStringLiteral("Created Database connected");
        }
    } catch (const platform::Exception &e) {
        log << e.message();
        *failure = e.message();   // raised only with the failure asked for
        failed = true;
    }
    // a connection left on the database it was on before is not the herd's
    if (failed || !herdConnection || !herdConnection->isOpen()) {
        if (created)
            DropDatabase(server, database);
        return finish(false);
    }
    AttachMonitor(herdConnection.get());
    CreateGetPrimaryKeysProc(herdConnection.get(), ViewKeyColumns);

    // The herd's own database with its identity row comes first and is
    // committed; only then is the herd registered in Common. A failure of the
    // registration drops a database made here, so no registered herd is left
    // without its database.
    bool herdDone = false;
    try {
        {
            sql::Transaction herdTx(*herdConnection, sql::Transaction::Nested::JoinOuter);
            log << QStringLiteral("LocalCurBesTransaction started");
            if (created) {
                sql::runScriptFile(*herdConnection, script);
                log << QStringLiteral("Create script executed");
            }
            if (doRegister) {
                herdConnection->exec(QStringLiteral("INSERT INTO rv_besupp (idfornr, idbesnr) SELECT ?, ? "
                                                    "WHERE NOT EXISTS (SELECT 1 FROM rv_besupp)"),
                                     {association, herd});
                log << QStringLiteral("UPDATE/INSERT rv_besupp executed");
            }
            herdTx.commit();
            log << QStringLiteral("LocalCurBesTransaction commited");
        }
        herdDone = true;
        if (doRegister) {
            if (!commonConnection || !commonConnection->isOpen())
                throw platform::EDatabaseError(QStringLiteral("No database connection."));
            sql::Transaction commonTx(*commonConnection, sql::Transaction::Nested::JoinOuter);
            log << QStringLiteral("LocalCommonTransaction started");
            if (HerdRegisteredAnyFlag(commonConnection.get(), association, herd))
                commonConnection->exec(QStringLiteral("UPDATE rv_besreg SET bebesnamn = ?, kdappl1 = 1 "
                                                      "WHERE idfornr = ? AND idbesnr = ?"),
                                       {herdName, association, herd});
            else
                commonConnection->exec(QStringLiteral("INSERT INTO rv_besreg (idfornr, idbesnr, bebesnamn, kdappl1) "
                                                      "VALUES (?, ?, ?, 1)"),
                                       {association, herd, herdName});
            log << QStringLiteral("UPDATE/INSERT rv_besreg executed");
            commonTx.commit();
            log << QStringLiteral("LocalCommonTransaction commited");
        }
        return finish(true);
    } catch (const platform::Exception &e) {
        log << e.message();
        if (failure)
            *failure = e.message();
        log << (herdDone ? QStringLiteral("LocalCommonTransaction rolled back") : QStringLiteral("LocalCurBesTransaction rolled back"));
        if (created) {
            try {
                if (previous.isEmpty()) {
                    herdConnection->close();
                } else {
                    OpenDatabaseConnection(herdConnection, server, previous, true);
                }
                log << QStringLiteral("CurBesDatabase restored");
            } catch (...) {
                log << QStringLiteral("Error - Restore CurBesDatabase");
                herdConnection->close();
                log << QStringLiteral("Closing current connection");
            }
            if (database.compare(Common, Qt::CaseInsensitive) != 0 && DropDatabase(server, database))
                log << QStringLiteral("Database dropped");
            else
                log << QStringLiteral("Error - Dropping database");
        }
        return finish(false);
    }
}

bool TDbGlobals::HerdRegisteredAnyFlag(TSqlConnection *common, int association, int herd)
{
    return common->scalar(QStringLiteral("SELECT count(*) FROM rv_besreg WHERE idfornr = ? AND idbesnr = ?"),
                          {association, herd})
               .toInt()
           > 0;
}

bool TDbGlobals::HerdRegistered(TSqlConnection *common, int association, int herd)
{
    return common->scalar(QStringLiteral("SELECT count(*) FROM rv_besreg WHERE idfornr = ? AND idbesnr = ? AND kdappl1 = 1"),
                          {association, herd})
               .toInt()
           > 0;
}

bool TDbGlobals::ChangeHerd(TSqlConnection *commonConnection, TSqlConnection *herdConnection, int oldAssociation,
                            int newAssociation, int herd, const QString &herdName, bool imported)
{
    if (!commonConnection || !herdConnection)
        return false;
    try {
        if (newAssociation != oldAssociation && HerdRegistered(commonConnection, newAssociation, herd))
            return false;
        platform::ui::WaitCursor cursor;
        sql::Transaction herdTx(*herdConnection, sql::Transaction::Nested::JoinOuter);
        herdConnection->exec(QStringLiteral("UPDATE rv_besupp SET idfornr = ? WHERE idfornr = ? AND idbesnr = ?"),
                             {newAssociation, oldAssociation, herd});
        sql::Transaction commonTx(*commonConnection, sql::Transaction::Nested::JoinOuter);
        commonConnection->exec(QStringLiteral("UPDATE rv_besreg SET idfornr = ?, bebesnamn = ?, kdimport = ? "
                                              "WHERE idfornr = ? AND idbesnr = ?"),
                               {newAssociation, herdName, imported ? 1 : 0, oldAssociation, herd});
        const bool herdOwn = herdTx.owns();
        herdTx.commit();
        try {
            commonTx.commit();
        } catch (...) {
            // Two files, no common transaction: undo the herd's part.
            if (herdOwn && newAssociation != oldAssociation)
                herdConnection->exec(QStringLiteral("UPDATE rv_besupp SET idfornr = ? WHERE idfornr = ? AND idbesnr = ?"),
                                     {oldAssociation, newAssociation, herd});
            throw;
        }
        return true;
    } catch (const platform::Exception &e) {
        DB_TRACE(QStringLiteral("ChangeHerd: ") + e.message());
        return false;
    }
}

bool TDbGlobals::DeleteHerdDatabase(TSqlConnection *commonConnection, int association, int herd)
{
    if (!commonConnection)
        return false;
    platform::ui::WaitCursor cursor;
    const sql::Instance inst(DbHostName());
    const QString database = HerdDbName(herd);
    QString aside;
    try {
        sql::Transaction tx(*commonConnection, sql::Transaction::Nested::JoinOuter);
        commonConnection->exec(QStringLiteral("DELETE FROM rv_besreg WHERE idbesnr = ?"), {herd});
        for (const QString &entry : ImportDbfFiles) {
            if (!entry.endsWith(QStringLiteral(".DBF"), Qt::CaseInsensitive))
                continue;
            const QString table = sql::quoteIdentifier(DbTableName(2, entry.left(entry.size() - 4)));
            commonConnection->exec(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE idbforbes = ?"),
                                   {HerdKey(association, herd)});
        }
        // The database is moved aside, not dropped, until the register rows are
        // committed: a failure puts it back. An open database is refused.
        try {
            aside = inst.setAside(database);
        } catch (const platform::Exception &e) {
            DbHost().PlainMessage(e.message(), dmkError);
            return false;
        }
        tx.commit();
    } catch (const platform::Exception &e) {
        DB_TRACE(QStringLiteral("DeleteHerdDatabase: ") + e.message());
        try {
            inst.putBack(database, aside);
        } catch (const platform::Exception &back) {
            DbHost().PlainMessage(back.message(), dmkError);
        }
        return false;
    }
    inst.discard(aside);
    return true;
}
