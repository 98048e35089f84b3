#pragma once
// What the database layer needs of the program around it. CommonSql sits
// beside app/ and is linked by both programs, so it reaches the settings
// object, the message dialog, the trace log, the status bar and the small
// windows of app/ only through this interface, which the program installs
// (SetDbHost) when it creates its settings object. Without a host the layer
// uses the defaults below and shows nothing.

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

// Dialog kinds and buttons, numbered as ShowMessageDlg numbers them.
enum TDbMsgKind { dmkWarning = 0, dmkError = 1, dmkInformation = 2, dmkConfirmation = 3 };
enum TDbMsgButtons { dmbYesNo = 3, dmbOK = 4, dmbOKCancel = 12 };
constexpr int DbMrOK = 1;

// The settings the database layer reads, at each call, from the settings
// object (quelmira.ini, quelmirainst.ini and the version block).
struct TDbSettings {
    QString DbHostName = QStringLiteral("(local)\\QUELMIRA");   // Settings/DBHostName
    QString DbUserName;                                         // no login with the file databases
    QString BackupPath;                                         // standard backup folder
    QString BackupServiceDataPath;
    QString BackupServiceLocalDataPath;
    bool UseBackupService = true;        // Settings/BackupService = "1"
    bool NoAutoBackup = false;           // Special/Param1 = "1"
    int AutoBackupMaxGenerations = 30;   // Settings/AutoBackupMaxGenerations
    bool SkipRestoreChecks = false;      // Special/Param2 = "1"
    bool DbMonitor = false;              // Special/DBMonitorMoskel = "1"
    QString InstIniFile;                 // path of quelmirainst.ini
    QString IniFile;                     // path of quelmira.ini
    QString DatabaseVersion;             // the program's "DatabaseVersion"
    QString ShortName = QStringLiteral("QN");
    QString AppTitle = QStringLiteral("Quelmira");
};

// The small window that shows "Skapar databas..." or "Uppdaterar databasstruktur..." while a
// script runs, and the progress window of the backup of all databases.
class TDbProgress {
public:
    virtual ~TDbProgress() = default;
    virtual void SetMax(int steps) = 0;
    virtual void SetCaption(const QString &caption) = 0;
    virtual void SetInfo(const QString &text) = 0;    // LabelInfo
    virtual void SetGauge(const QString &text) = 0;   // LabelGauge
    virtual void Show() = 0;
    virtual void StepIt() = 0;
    virtual void Close() = 0;
};

class TDbHost {
public:
    virtual ~TDbHost() = default;
    virtual TDbSettings Settings() const;
    // The platform's standard message box (the SQL routines use it).
    virtual void PlainMessage(const QString &text, TDbMsgKind kind, int helpContext = 0);
    // ShowMessageDlg: the program's message dialog; returns the button pressed.
    virtual int MessageDlg(const QString &text, TDbMsgKind kind, TDbMsgButtons buttons, int helpContext = 0);
    // One line of the trace log (when tracing is on).
    virtual void Trace(const QString &text, const char *file, int line);
    // The status text of a status bar (nothing without one).
    virtual void StatusText(QWidget *statusBar, const QString &text);
    // The information window that stays on top while a script runs.
    virtual void ShowInfoWindow(const QString &caption, const QString &text);
    virtual void CloseInfoWindow();
    // A progress window (nullptr: no progress shown).
    virtual std::unique_ptr<TDbProgress> NewProgress();
};

// The installed host (a default one when none was installed). Not owned.
TDbHost &DbHost();
void SetDbHost(TDbHost *host);

#define DB_TRACE(text) DbHost().Trace((text), __FILE__, __LINE__)

