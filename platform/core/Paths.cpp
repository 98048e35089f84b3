/*
 * Works out the program's folders and finds files below a folder without regard to case. The
 * folder functions build on one another through join, starting from the XDG locations Qt reports,
 * and only compute paths; makeDir and makeUserDirs do the creating. The program folder is separate
 * and may be overridden at run time.
 */
#include "platform/core/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform::paths {
namespace {
QString &programDirOverride()
{
    static QString dir;
    return dir;
}

QString xdg(QStandardPaths::StandardLocation loc)
{
    return QStandardPaths::writableLocation(loc);
}
} // namespace

QString programDir()
{
    // The first source that is set wins: setProgramDir, the environment variable, the executable's
    // folder, the current folder. Qt knows the executable's folder only once an application object
    // exists.
    if (!programDirOverride().isEmpty())
        return programDirOverride();
    const QString env = qEnvironmentVariable("QUELMIRA_PROGRAM_DIR");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void setProgramDir(const QString &dir) { programDirOverride() = dir.isEmpty() ? QString() : QDir::cleanPath(dir); }

// An empty dir gives a path from the root: join("", "x") is "/x".
QString join(const QString &dir, const QString &name) { return QDir::cleanPath(dir + QLatin1Char('/') + name); }

QString findNoCase(const QString &dir, const QString &name)
{
    if (dir.isEmpty())
        return QString();
    QString path = dir;
    // Backslashes count as separators, so "moskel\besvar.dbf" is looked up in two steps. An empty
    // name returns dir itself, unchecked.
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString exact = join(path, part);
        if (QFileInfo::exists(exact)) {
            path = exact;
            continue;
        }
        // Only a part without an exact match costs a folder listing; the first entry that matches
        // is taken, and the next part is searched below it.
        const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QString found;
        for (const QString &entry : entries) {
            if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                found = entry;
                break;
            }
        }
        if (found.isEmpty())
            return QString();
        path = join(path, found);
    }
    return path;
}

QString dataDir() { return join(xdg(QStandardPaths::GenericDataLocation), QStringLiteral("Quelmira/Data")); }
QString backupDir() { return join(dataDir(), QStringLiteral("Backup")); }
QString kommDataDir() { return join(dataDir(), QStringLiteral("KommData")); }
QString oldDataDir() { return join(dataDir(), QStringLiteral("KtoData")); }
QString xmlDumpDir() { return join(dataDir(), QStringLiteral("Xml")); }
QString backupServiceDir() { return join(dataDir(), QStringLiteral("BackupService")); }
QString backupServiceLocalDir() { return join(backupServiceDir(), QStringLiteral("Local")); }
QString databasesRoot() { return join(xdg(QStandardPaths::GenericDataLocation), QStringLiteral("Quelmira/Databases")); }
QString configDir() { return join(xdg(QStandardPaths::GenericConfigLocation), QStringLiteral("Quelmira")); }
QString cacheDir() { return join(xdg(QStandardPaths::GenericCacheLocation), QStringLiteral("Quelmira")); }

bool makeDir(const QString &dir) { return !dir.isEmpty() && QDir().mkpath(dir); }

bool makeUserDirs()
{
    bool ok = true;
    // makeDir stands before "&& ok" so that the remaining folders are still attempted after one
    // fails.
    for (const QString &dir : {dataDir(), backupDir(), kommDataDir(), xmlDumpDir(), configDir(), cacheDir(), databasesRoot()})
        ok = makeDir(dir) && ok;
    return ok;
}

} // namespace platform::paths
