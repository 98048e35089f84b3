#pragma once
// TDbGlobals: the one database object of both programs. It holds the
// connections to "Common" and to the current herd's database, names databases,
// herd folders and tables, keeps the table of former index definitions, lists
// the data files of the older dBase generation, and carries the database
// lifecycle (Common, herd databases) and backup and restore.
//
// Settings come from the host (DbHost.h) at each call; messages, trace lines,
// status texts and small windows go to the host as well.

#include "CommonSql/DbHost.h"
#include "CommonSql/SqlDataSets.h"
#include "CommonSql/SqlUtils.h"
#include "platform/sql/Monitor.h"

#include <QString>
#include <QStringList>

#include <array>

class QWidget;

// "rv_" + the former table name, lower-cased (kind 2, every table of the system).
QString DbTableName(int kind, const QString &name);

class TDbGlobals {
public:
    static constexpr int SqlIndexSlots = 263;
    static constexpr int DefaultBackupGenerations = 30;

    TDbGlobals();
    ~TDbGlobals();
    TDbGlobals(const TDbGlobals &) = delete;
    TDbGlobals &operator=(const TDbGlobals &) = delete;

    // The data files of the older dBase generation (the rebuild program names
    // them OldCommonFiles, OldHerdFiles and OldHerdSubFiles).
    QStringList CommonDbfFiles;    // 33
    QStringList ImportDbfFiles;    // never filled
    QStringList HerdDbfFiles;      // 28
    QStringList HerdSubDbfFiles;   // 20
    QStringList &OldCommonFiles = CommonDbfFiles;
    QStringList &OldHerdFiles = HerdDbfFiles;
    QStringList &OldHerdSubFiles = HerdSubDbfFiles;

    QString DbVersion;   // the version last read by UpdateStructure, before its update
    std::array<TSqlIndex, SqlIndexSlots> SqlIndexes;
    QStringList ViewKeyColumns;   // "rv_view_indpm2|idfodid;idpnr1;idpnr2"

    TSqlConnectionPtr CommonConnection;
    TSqlConnectionPtr CurBesConnection;
    bool CommonCreated = false;
    bool CommonVersionError = false;
    bool CurBesVersionError = false;

    // The SQL monitor of the Common and herd connections (DBMonitorMoskel).
    platform::sql::SqlMonitor Monitor;

    bool CurBesConnected() const;
    // The program folder with a trailing "/"; the scripts lie in its "sql/".
    QString ExeDir() const;
    QString ScriptFile(const QString &name) const;

    // Settings passed on from the settings object, read at each call.
    TDbSettings Settings() const { return DbHost().Settings(); }
    QString BackupPath() const { return Settings().BackupPath; }
    QString BackupServiceDataPath() const { return Settings().BackupServiceDataPath; }
    QString BackupServiceLocalDataPath() const { return Settings().BackupServiceLocalDataPath; }
    bool UseBackupService() const { return Settings().UseBackupService; }
    bool NoAutoBackup() const { return Settings().NoAutoBackup; }
    int AutoBackupMaxGenerations() const { return Settings().AutoBackupMaxGenerations; }
    bool SkipRestoreChecks() const { return Settings().SkipRestoreChecks; }
    QString InstIniFile() const { return Settings().InstIniFile; }
    QString IniFile() const { return Settings().IniFile; }
    QString DbHostName() const { return Settings().DbHostName; }
    QString DbUserName() const { return Settings().DbUserName; }

    // Naming rules.
    static qint64 HerdKey(int association, int herd);
    static QString PaddedHerdId(int association, int herd);
    static QString HerdNumberText(int association, int herd);
    static QString HerdDbName(int herd);
    static QString HerdDbNameFromText(const QString &herd);
    static QString HerdDataFolder(const QString &folder, int herd);
    static QString DbNameOfHerd(int number);
    static QString DbTableName(int kind, const QString &name) { return ::DbTableName(kind, name); }

    // Index look-up (names compared after upper-casing; the first row wins).
    QString IndexFields(const QString &tableName, const QString &indexName) const;
    void IndexFieldsList(QStringList &list, const QString &tableName, const QStringList &indexNames) const;
    void TableIndexNames(QStringList &list, const QString &tableName) const;
    void SingleFieldIndexNames(QStringList &list, const QString &tableName) const;
    QString IndexNameOfFields(const QString &tableName, const QString &fields) const;

    // Choosing a sort order by a former index name: the table's IndexFieldNames
    // become the index's fields (with the table's "_SF" sort columns), set only
    // when they differ. A name the table does not have shows "Index: <name> not
    // found for table <table>" and clears the order.
    void SetIndex(TUniTable &table, const QString &indexName) const;
    // The same for a data set whose table name the caller gives, without the message.
    void SetQueryIndex(TDataSet &dataSet, const QString &tableName, const QString &indexName) const;
    // IndexFieldNames from a field list in index notation, when it differs.
    void SetIndexFields(TDataSet &dataSet, const QString &fields) const;

    // Common database lifecycle.
    bool EnsureServerRunning();
    bool CommonExists();
    static bool OldDataExists(const QString &folder);
    // True when the rebuild program ended by itself with exit code 0. `cutOff`
    // tells a program that did not end by itself (killed, crashed).
    bool RunRebuildProgram(bool *cutOff = nullptr);
    bool RebuildVersionMatches();
    QString RebuildProgramFile() const;
    bool OpenCommon(bool showVersionError);
    // Connects "Common" again as it was before a restore that failed and left
    // it untouched: no structure update, no index rebuild, no message; false
    // when it does not open or is damaged.
    bool ReopenCommon();
    bool CreateCommon(TSqlConnectionPtr &connection);
    bool UpdateStructure(TSqlConnection *connection, const QString &scriptFile);
    void ShowVersionError(const QString &databaseName, bool flag);
    // The message that refuses a database SQLite finds damaged: it is not used
    // until it is restored. For Common, which the start needs, it names the
    // file to move aside first.
    QString DamagedDatabaseText(const QString &databaseName) const;
    // Whether the database's file fails the quick check (SQLite's complaint
    // goes to the trace). A missing or empty file is not judged here: the
    // open refuses it with its own message.
    bool DatabaseDamaged(const QString &databaseName);
    // The message of a herd database that does not open: the restore command
    // for a missing file, the cause for a file that is there (a full disk)
    // with the herd named and where to open it once mended.
    QString OpenFailureText(const QString &databaseName, const QString &failure) const;
    bool CloseCommon();

    // Herd databases.
    bool HerdDbExists(int number);
    bool OpenDatabase(TSqlConnectionPtr &connection, bool &versionError, bool showErrors, const QString &databaseName);
    bool OpenCurBes(const QString &databaseName, bool showErrors);
    bool CloseCurBes();
    // With `failure` given, a failure's cause (the database layer's text) is
    // put there for the caller to tell, and no box of its own is shown. A
    // herd's file that a creation cut off left without its tables is made
    // anew; one with a table of its own is opened and registered as it is.
    bool AddBesSQLDatabase(TSqlConnectionPtr &commonConnection, TSqlConnectionPtr &herdConnection, int association,
                           int herd, const QString &herdName = QString(), bool doRegister = false,
                           QString *failure = nullptr);
    bool ChangeHerd(TSqlConnection *commonConnection, TSqlConnection *herdConnection, int oldAssociation,
                    int newAssociation, int herd, const QString &herdName, bool imported);
    bool DeleteHerdDatabase(TSqlConnection *commonConnection, int association, int herd);

    // Backup and restore.
    static QString BackupTimeStamp();
    QString BackupFileNameAt(const QString &database, const QString &stamp) const;
    QString BackupFileName(const QString &database) const;
    QString BackupFileNameOfHerd(int association, int herd) const;
    QString BackupFileMask(const QString &label) const;
    QString BackupFileMaskOfHerd(int association, int herd) const;
    QString BackupMediaName(const QString &database) const;
    QString BackupDescription(const QString &database) const;
    static QString BackupDescriptionVersion(const QString &description);
    bool BackupHerd(int association, int herd, bool quiet, QWidget *statusBar, const QString &file);
    bool BackupDatabase(const QString &database, const QString &file, bool quiet, QWidget *statusBar);
    bool ListDatabases(QStringList &names, QStringList &labels, bool onlyMarked);
    bool BackupAllDatabases(const QString &folder, QWidget *statusBar, bool noClosingMessage, bool onlyMarked,
                            bool showProgress);
    void BackupOnExit(QWidget *statusBar);
    bool CheckRestoreFile(const QString &database, const QString &file);
    // What the user can do about a damaged database: the restore command, or,
    // for a herd without a backup in the standard backup folder, that there is
    // none there and what is left to do.
    QString DamagedDatabaseAdvice(const QString &database) const;
    // The message for a file offered for a restore whose label cannot be
    // read: a damaged backup is called so, with the advice to choose another;
    // any other file is refused as a backup of another database.
    static QString UnreadableBackupText(const QString &file);
    // With `failureText` given, a failure's message is put there for the
    // caller to tell, completed with what became of the database, and no box
    // of its own is shown.
    bool RestoreDatabase(const QString &database, const QString &file, QWidget *statusBar,
                         QString *failureText = nullptr);

private:
    void InitIndexDefs();
    void AttachMonitor(TSqlConnection *connection);
    // One backup with pruning; on failure false and failure holds why, in
    // words for the user.
    bool BackupOne(const QString &database, const QString &mask, const QString &file, QString &failure);
    void PruneBackups(const QString &file, const QString &mask);
    bool HerdRegistered(TSqlConnection *common, int association, int herd);
    bool HerdRegisteredAnyFlag(TSqlConnection *common, int association, int herd);
};

// The one database object, created by the program start.
extern TDbGlobals *DbGlobals;
