#pragma once
// Starting another program and waiting for it while the application's event
// loop keeps running (windows repaint, timers fire, a Cancel button works).
// The wait sleeps in the event loop until the program ends; nothing polls.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace platform {

// The exit code reported when the wait was given up while the program runs
// (the Windows "still active" code).
constexpr int kStillActive = 259;
// The exit code reported for a program that did not end by itself (killed,
// crashed); one that ends by itself reports 0 to 255.
constexpr int kCrashed = -1;

// Starts `program` with `arguments` in `workingDir` (empty: the current
// folder) and waits until it ends. When `continueFlag` is given it is looked
// at every 100 ms; once it is false the wait ends, the program keeps running
// and `exitCode` is kStillActive. The wait also ends when the application
// quits. A program that crashes reports kCrashed. The program's output
// goes to this process's output; its input is empty. `added` holds variables
// the program gets beside this process's environment.
// False when the program cannot be started, true otherwise.
bool RunAndWait(const QString &program, const QStringList &arguments, const QString &workingDir, int &exitCode,
                const bool *continueFlag = nullptr, const QProcessEnvironment &added = {});

// The same for a command line: the program and its arguments split as a
// shell splits them (blanks separate, double quotes group).
bool RunCommandLineAndWait(const QString &commandLine, const QString &workingDir, int &exitCode,
                           const bool *continueFlag = nullptr);

// Opens `file` with its default action and waits: a program (an executable
// file, or a program name found on the search path) is run with
// `parameters`; any other file is handed to the desktop's opener (xdg-open),
// whose end is what is waited for. False when nothing could be started.
bool OpenAndWait(const QString &file, const QString &parameters, const QString &directory, int &exitCode,
                 const bool *continueFlag = nullptr);

// The id of the process that started this one, while that process lives.
qint64 ParentProcessId();

} // namespace platform
