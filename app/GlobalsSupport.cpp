/*
 * Stateless helpers that rotate the program folder's log by size and look up single values in the
 * installation file, the running executable's version data and the application paths.
 */
#include "app/GlobalsSupport.h"

#include "CommonSql/ExtSystem.h"
#include "CommonSql/FmxUtils.h"
#include "app/Globals.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"

#include <QCoreApplication>

bool LogFileNeedsRotation(const QString &programDir)
{
    // Strictly greater: a log of exactly the limit is kept.
    return FileSizeOf(platform::paths::join(programDir, QStringLiteral("Log-file.txt"))) > kLogFileRotateSize;
}

bool RotateLogFileAtStart(const QString &programDir)
{
    // False here means nothing was due, not that a rotation failed.
    if (!LogFileNeedsRotation(programDir))
        return false;
    return RotateNumberedFiles(programDir, QStringLiteral("Log-file"), QStringLiteral("txt"), 5, false);
}

QString InstallationDbPassword(const QString &installationFile)
{
    return platform::IniFile(installationFile).ReadString(QStringLiteral("Database"), QStringLiteral("Password"), QString());
}

QString ProgramVersionValue(const QString &name)
{
    return GetVersionInfoValue(QCoreApplication::applicationFilePath(), name);
}

QString InternetExplorerPath()
{
    try {
        // Upper-cased before the search, so the name matches in whatever case it was registered.
        QString path = GetAppPath(QStringLiteral("IEXPLORE.EXE")).toUpper();
        const QString exe = QStringLiteral("\\IEXPLORE.EXE");
        const int at = path.indexOf(exe);
        if (at >= 0)
            path.remove(at, exe.size());
        return path;
    } catch (...) {
        return QString();
    }
}
