#pragma once
// The program's entry sequence, from process start until the message loop:
// one copy per user, not beside a running rebuild program, settings and
// command line, one program on its folder of databases whatever the session
// (what a killed run left there is removed then), a conversion that was cut
// off undone and told (it runs again when it had made Common; otherwise the
// user is told to run it and the start ends) or finished, before any
// database there is opened (the run may have been making master), and a
// master or Common that a start cut off while making it left unmade (master
// without its header, Common without its tables) made anew (a mark that
// cannot be removed ends the start instead), the
// database instance, the hand-over to the rebuild program when only old data exist,
// Common opened (created, upgraded), a backup after a rebuild, the main
// window and the message loop.
//
// The decisions live in RunStartup; every step that reaches outside (locks,
// messages, databases, processes, windows) is a virtual of TStartupSteps, so
// the tests run the sequence with fakes.

#include "app/RebuildSettle.h"

#include <QString>
#include <QStringList>

class TDbGlobals;

namespace shell {

// The switches of the command line (parameters 1 to 4 only).
struct TCommandLine {
    bool UseTestService = false;
    bool UseSweTestService = false;
    bool PrintXml = false;
    // A parameter held "/PASSWORD:". The databases have no login, so the value
    // is not kept anywhere; the flag only tells that the switch was there.
    bool PasswordGiven = false;
};

// Reads parameters 1 to 4 of the arguments (index 0 is the program); the first
// matching rule of each parameter applies.
TCommandLine ParseCommandLine(const QStringList &arguments);

// The message shown while the rebuild program runs.
QString RebuildRunningMessage();
// Start-up ends with it when the single-instance lock folder cannot be used.
QString LockFolderMessage(const QString &folder);
// The name of the rebuild program's running lock.
QString RebuildLockName();
// Start-up ends with it when another copy works on the same folder of databases.
QString DatabaseFolderInUseMessage(const QString &folder);
// Start-up ends with it when the rebuild program it handed over to was cut
// off (killed, crashed): the next start settles the run, converting again
// or finishing the renames where it was cut off in them.
QString RebuildCutOffMessage();

// The programs' locks in the folder of the databases hold across sessions and
// runtime folders: this program takes its own there for the life of the
// process, unless another copy holds it or the rebuild program holds its own.
enum class TDatabaseFolderUse { Ours, OtherCopy, RebuildRunning, Unusable };
TDatabaseFolderUse ClaimDatabaseFolder(const QString &folder);

// Removes what killed runs left: cut-short restores in the folder of the
// databases, cut-short backups in the backup folder and cut-short file
// replacements in all of them and in the other folders. Only while this
// program holds the folder of the databases.
void RemoveLeftoverFiles(const QString &databaseFolder, const QStringList &folders, const QString &backupFolder = {});

enum class TStartupMsgKind { Information, Error };

// How the rebuild program that start-up handed over to ended: by itself with
// exit code 0, by itself with another code or not started at all, or cut off.
enum class TRebuildProgramEnd { Done, Failed, CutOff };

class TStartupSteps {
public:
    virtual ~TStartupSteps() = default;
    virtual void TraceInit(const QString &text) = 0;
    virtual void Trace(const QString &text) = 0;
    virtual void ResetFpu() = 0;
    virtual bool OsSupported() = 0;
    virtual void DisableGhosting() = 0;
    // Creates and frees the chart control; throws when it cannot be made.
    virtual void ProbeChartControl() = 0;
    // Takes the single-instance lock; true when another copy holds it.
    virtual bool OtherInstanceRunning() = 0;
    // The folder of the single-instance lock when it cannot be used; empty when it can.
    virtual QString UnusableLockFolder() { return {}; }
    // Asks the running copy to come to the front.
    virtual void ActivateRunningInstance() = 0;
    virtual bool RebuildProgramRunning() = 0;
    virtual void ShowMessage(const QString &text, TStartupMsgKind kind) = 0;
    virtual void SetStartCursor() = 0;
    virtual void CreateDbGlobals() = 0;
    virtual void CreateGlobals() = 0;
    virtual void ApplyCommandLine(const TCommandLine &commandLine) = 0;
    virtual void InitApplication() = 0;
    virtual QString FileVersion() = 0;
    virtual bool EnsureServerRunning() = 0;
    // The folder of the databases, and this program's claim on it.
    virtual QString DatabaseFolder() = 0;
    virtual TDatabaseFolderUse ClaimDatabaseFolder() = 0;
    virtual void RemoveLeftoverFiles() = 0;
    // A conversion run of the rebuild program cut off before its end, settled
    // (CommonSql/RebuildRun.h); the settings are read again when it was finished.
    virtual TCutRebuild SettleCutRebuild() = 0;
    // The rebuild program as the user starts it.
    virtual QString RebuildProgramFile() = 0;
    virtual bool CommonExists() = 0;
    virtual bool OldDataExists() = 0;
    virtual TRebuildProgramEnd RunRebuildProgram() = 0;
    virtual bool RebuildVersionMatches() = 0;
    virtual bool OpenCommon() = 0;
    virtual void BackupAllDatabases() = 0;
    virtual void CreateMainWindow() = 0;
    virtual int RunMessageLoop() = 0;
};

// The start-up sequence; returns the process's exit code (0 on every path
// that ends the program early).
int RunStartup(TStartupSteps &steps, const QStringList &arguments);

// Runs the program: start-up, main window, message loop. Returns the exit code.
int RunQuelmira(int argc, char **argv);

} // namespace shell
