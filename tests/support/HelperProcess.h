#pragma once
// Drives a test's second process: a helper program that prints a first line
// when it is ready and then works until its input closes or it is killed.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testsupport {

// Starts the helper with the arguments (and the environment, when given) and
// returns its first output line.
inline QString startHelper(QProcess &process, const QString &program, const QStringList &arguments,
                           const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.start();
    if (!process.waitForStarted(10000))
        return QStringLiteral("<not started>");
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(10000))
            return QStringLiteral("<no output>");
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

// Runs the helper to its end and returns its output, one line after another.
inline QString runHelper(const QString &program, const QStringList &arguments,
                         const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    const QString first = startHelper(process, program, arguments, environment);
    process.closeWriteChannel();
    process.waitForFinished(10000);
    const QString rest = QString::fromUtf8(process.readAll()).trimmed();
    return rest.isEmpty() ? first : first + u'\n' + rest;
}

} // namespace testsupport
