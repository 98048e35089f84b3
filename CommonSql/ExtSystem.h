#pragma once
// Operating-system helpers: starting another program and waiting for it,
// the single-instance locks, special folders, the folder picker, whole-text
// files, version blocks, the internet probe and the state of the database
// service.
//
// The Windows-only queries answer from their Linux counterparts:
// - the operating-system check is always met and window ghosting does not
//   exist;
// - the named mutexes are the named locks of platform/core/NamedLock.h;
// - a program's version block is its "<program>.version" file
//   (platform/core/VersionInfo.h);
// - the SQL Server service "MSSQL$<INSTANCE>" is the SQL stand-in's instance
//   folder: running while the folder exists and is writable, not installed
//   otherwise (InstanceServiceState).

#include <QString>

class QWidget;

// Show modes of a started program; a Linux program decides its own window,
// so the mode is accepted and not used.
constexpr int kShowNormal = 1;

// Windows service states.
enum ServiceState {
    kServiceStopped = 1,
    kServiceStartPending = 2,
    kServiceStopPending = 3,
    kServiceRunning = 4,
    kServiceContinuePending = 5,
    kServicePausePending = 6,
    kServicePaused = 7,
};

// ---- Processes and instances ------------------------------------------------

// Starts the command line (program and arguments, double quotes group) and
// waits while the event loop runs; with a continue flag the wait ends once the
// flag is false (exit code 259, the program keeps running). False when the
// program cannot be started, true otherwise.
bool RunAndWait(const QString &commandLine, int showMode, const bool *continueFlag, int &exitCode);

// Opens the file with its default action (a program is run with the
// parameters in the directory) and waits like RunAndWait; true when the exit
// code is 0.
bool ShellExecuteAndWait(const QString &file, const QString &parameters, const QString &directory, int &exitCode,
                         const bool *continueFlag = nullptr, int showMode = kShowNormal);

// True when the named lock is held (by another program, or by this one).
bool MutexExists(const QString &name);

// Takes the named lock for the life of the process; true when another process
// holds it. Called again in the owning process it stays false.
bool OtherInstanceRunning(const QString &name);

bool IsWindows2000OrLater();
void DisableWindowsGhosting();

// ---- Folders and files -----------------------------------------------------------

// The path of a program: the registry store's App Paths entry for it, else
// the program found on the search path (name in lower case, ".exe" dropped);
// empty when neither knows it.
QString GetAppPath(const QString &exeName);

// The folder of a shell folder number (CSIDL); nothing is created; empty for
// a number without a Linux counterpart. 35 (common application data) is the
// user's data location, 36 (the Windows folder) the configuration folder of
// the program, 38 (program files) "/opt".
QString GetShellFolder(int csidl);
QString GetCommonAppDataFolder();
QString GetProgramFilesFolder();

// The folder picker; the chosen folder, or empty text when cancelled. Without
// `allowNewFolder` no folder can be made in it.
QString BrowseForFolder(QWidget *owner, const QString &title, const QString &initialFolder, bool allowNewFolder);

// Writes the text and a line break into the file (created or replaced), in
// code page 1252 like the XML documents it is used for; false on any error.
bool SaveTextToFile(const QString &text, const QString &fileName);

// The file's lines, each followed by the separator; empty text when the file
// cannot be read. UTF-8 and code page 1252 files are both read.
QString LoadTextFileJoined(const QString &fileName, const QString &separator);

// A value of a program file's version block; empty when there is none.
QString GetVersionInfoValue(const QString &fileName, const QString &valueName);

// ---- Network and services ------------------------------------------------------

// True when the system has a default route (a network connection).
bool IsInternetConnected();

// The service's state (ServiceState). Raises platform::Exception with
// "QueryServiceState OpenSCManager failed: " for another machine and
// "QueryServiceState OpenService failed: " for a service that is not installed.
int QueryServiceState(const QString &machine, const QString &service);
bool IsServiceRunning(const QString &machine, const QString &service);
// "SQL Server (<INSTANCE>)"; the errors as QueryServiceState, beginning with
// "ServiceDisplayName ".
QString GetServiceDisplayName(const QString &machine, const QString &service);

// The instance folder behind a service name "MSSQL$<INSTANCE>"; empty for any
// other name.
QString InstanceFolderOfService(const QString &service);
// The one place that decides a service's state from its instance folder:
// kServiceRunning when the folder exists and is writable, 0 (not installed)
// otherwise.
int InstanceServiceState(const QString &service);
