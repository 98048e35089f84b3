#pragma once
// Drives the second process of the platform core tests.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace coretest {

// Starts the helper with the arguments and returns its first output line.
inline QString startHelper(QProcess &process, const QStringList &arguments)
{
    process.setProgram(QStringLiteral(CORE_TEST_HELPER));
    process.setArguments(arguments);
    process.start();
    if (!process.waitForStarted(10000))
        return QStringLiteral("<not started>");
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(10000))
            return QStringLiteral("<no output>");
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

// Runs the helper to its end and returns its output.
inline QString runHelper(const QStringList &arguments)
{
    QProcess process;
    const QString first = startHelper(process, arguments);
    process.closeWriteChannel();
    process.waitForFinished(10000);
    return first + QString::fromUtf8(process.readAll()).trimmed();
}

} // namespace coretest
