/*
 * Starts another program and waits for it while the application's event loop keeps running. The
 * command-line and open-a-file variants only work out program and arguments and then call
 * RunAndWait. A true result means the program started; whether it also ended is told by exitCode,
 * which stays kStillActive until then.
 */
#include "platform/core/Process.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

namespace platform {

bool RunAndWait(const QString &program, const QStringList &arguments, const QString &workingDir, int &exitCode,
                const bool *continueFlag, const QProcessEnvironment &added)
{
    exitCode = kStillActive;
    if (program.isEmpty())
        return false;
    auto *process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    // The added variables go on top of the inherited environment and replace those of the same
    // name.
    if (!added.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(added);
        process->setProcessEnvironment(environment);
    }
    if (!workingDir.isEmpty())
        process->setWorkingDirectory(workingDir);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // A program that reads its standard input gets end of file at once instead of waiting.
    process->setStandardInputFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted(-1)) {
        delete process;
        return false;
    }

    // Without an application object the wait simply blocks, and continueFlag is not looked at.
    if (!QCoreApplication::instance()) {
        process->waitForFinished(-1);
    } else if (process->state() != QProcess::NotRunning) {
        QEventLoop loop;
        QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
        QTimer poll;
        // The flag is read through the caller's pointer every 100 ms, so it must outlive this
        // call. Code run by the loop can clear it to end the wait.
        if (continueFlag) {
            poll.setInterval(100);
            QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                if (!*continueFlag)
                    loop.quit();
            });
            poll.start();
        }
        // A flag cleared beforehand skips the loop, leaving the program running.
        if (!continueFlag || *continueFlag)
            loop.exec();
    }

    if (process->state() != QProcess::NotRunning) {
        // Given up: the program runs on; the object goes when it ends.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        exitCode = kStillActive;
        return true;
    }
    exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : kCrashed;
    delete process;
    return true;
}

bool RunCommandLineAndWait(const QString &commandLine, const QString &workingDir, int &exitCode,
                           const bool *continueFlag)
{
    // Splits at blanks and respects double quotes, with no shell involved: "my tool" -x in quotes
    // as shown gives the program my tool and one argument.
    QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty()) {
        exitCode = kStillActive;
        return false;
    }
    const QString program = parts.takeFirst();
    return RunAndWait(program, parts, workingDir, exitCode, continueFlag);
}

bool OpenAndWait(const QString &file, const QString &parameters, const QString &directory, int &exitCode,
                 const bool *continueFlag)
{
    exitCode = kStillActive;
    if (file.isEmpty())
        return false;
    QString program;
    // A relative file is looked up in directory when one is given; only a bare name without "/" is
    // then searched for in PATH.
    const QFileInfo info(directory.isEmpty() || QFileInfo(file).isAbsolute() ? file : directory + u'/' + file);
    if (info.isFile() && info.isExecutable())
        program = info.absoluteFilePath();
    else if (!file.contains(u'/'))
        program = QStandardPaths::findExecutable(file);
    if (!program.isEmpty())
        return RunAndWait(program, QProcess::splitCommand(parameters), directory, exitCode, continueFlag);
    if (!info.exists())
        return false;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    // What is waited for is xdg-open, whose exit code is returned; parameters are not passed on to
    // it.
    return RunAndWait(opener, {info.absoluteFilePath()}, directory, exitCode, continueFlag);
}

qint64 ParentProcessId() { return ::getppid(); }

} // namespace platform
