#include "app/GlobalsSupport.h"

#include "app/Globals.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"

#include <QFileInfo>

bool LogFileNeedsRotation(const QString &programDir)
{
    const QFileInfo file(platform::paths::join(programDir, QStringLiteral("Log-file.txt")));
    return file.exists() && file.size() > kLogFileRotateSize;
}

bool RotateLogFileAtStart(const QString &programDir)
{
    if (!LogFileNeedsRotation(programDir))
        return false;
    // ROTATION CALL SITE: the numbered-file rotation of the file utilities
    // (program folder, "Log-file", "txt", 5 generations, moving) goes here
    // once it is on main.
    return false;
}

QString InstallationDbPassword(const QString &installationFile)
{
    return platform::IniFile(installationFile).ReadString(QStringLiteral("Database"), QStringLiteral("Password"), QString());
}

QString ProgramVersionValue(const QString &name)
{
    Q_UNUSED(name);
    return QString();
}

QString InternetExplorerPath()
{
    return QString();
}
