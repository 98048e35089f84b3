/*
 * Prepares the settings file and the list of renames that end a conversion, then hands the list to
 * FinishRebuildRun. RunFinishingSteps gives the step functions a settings struct whose IniFile
 * names the prepared copy, so they edit that copy as if it were the real file. The old settings
 * file must be taken over first, since it replaces the whole file and would wipe out migrated keys
 * and the version. A settings step that fails returns false and the next one still runs. Stamping
 * a database is separate and needs an open connection.
 */
#include "rebuild/Finish.h"

#include "CommonSql/FmxUtils.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileReplace.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/sql/Version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rebuild {

bool CreateDBVersionProc(TSqlConnection *connection, const QString &version, bool reraise)
{
    try {
        // A null or closed connection is raised inside the guard, so `reraise` decides about it
        // just as about a failed stamp.
        if (!connection || !connection->isOpen())
            throw platform::EDatabaseError(QStringLiteral("Ingen databasanslutning."));
        platform::sql::stampVersion(*connection, version);
        return true;
    } catch (const platform::Exception &) {
        if (reraise)
            throw;
        return false;
    }
}

QString OldInstallFolder(const QString &ktoDataPath)
{
    // After this only "/" separates folders, and a trailing separator is gone, so "Prog/Data/"
    // does not count as one level more.
    QString path = QDir::cleanPath(QString(ktoDataPath).replace(QLatin1Char('\\'), QLatin1Char('/')));
    for (int up = 0; up < 2; ++up) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        // Too few levels give an empty result: "Prog/Data" becomes "Prog", which has no slash
        // left. The caller takes that as no old installation.
        if (slash < 0)
            return QString();
        // The root keeps its slash: "/Old/Data" becomes "/Old" and then "/", not an empty string.
        path = slash == 0 ? QStringLiteral("/") : path.left(slash);
    }
    return path;
}

bool CopyOldSettingsFile(const TRebuildSettings &settings)
{
    const QString root = OldInstallFolder(settings.KtoDataPath);
    const QString old = root.isEmpty() ? QString() : platform::paths::findNoCase(root, QStringLiteral("Quelmira/quelmira.ini"));
    if (old.isEmpty() || !QFileInfo(old).isFile())
        return false;
    try {
        CopyFileKeepDate(old, settings.IniFile, false);
        return true;
    } catch (...) {
        return false;
    }
}

QList<TRebuildRename> OldHerdRegisterRenames(const QString &ktoDataPath)
{
    QList<TRebuildRename> renames;
    for (const QString &name : {QStringLiteral("BESREG.DBF"), QStringLiteral("BESREG.MDX")}) {
        const QString found = platform::paths::findNoCase(ktoDataPath, name);
        if (found.isEmpty())
            continue;
        const QFileInfo info(found);
        // The search ignores case, so an existing "_besreg.dbf" also blocks the rename of
        // "BESREG.DBF".
        if (!platform::paths::findNoCase(info.path(), QLatin1Char('_') + info.fileName()).isEmpty())
            continue;   // the new name is taken: the file stays as it is
        // The spelling on disk is kept: "Besreg.dbf" is to become "_Besreg.dbf". Nothing is
        // renamed here, only listed.
        renames.append({found, platform::paths::join(info.path(), QLatin1Char('_') + info.fileName())});
    }
    return renames;
}

bool MigrateSettings(const TRebuildSettings &settings)
{
    try {
        platform::IniFile ini(settings.IniFile);
        const QString paths = QStringLiteral("Sökvägar");
        for (const QString &key : {QStringLiteral("KtoDataPath"), QStringLiteral("Enhet"), QStringLiteral("KommDataPath")})
            ini.DeleteKey(paths, key);
        ini.WriteString(paths, QStringLiteral("KommURL"), settings.PortalURL);
        QString logo = ini.ReadString(QStringLiteral("Reg"), QStringLiteral("Logo"), QString());
        // Cuts the path down to the file name. In "C:\Bilder\logo.bmp" the last separator is at
        // index 9, so the text from 10 on stays; without a separator both searches give -1 and the
        // whole text stays.
        logo = logo.mid(qMax(logo.lastIndexOf(QLatin1Char('\\')), logo.lastIndexOf(QLatin1Char('/'))) + 1);
        // With no logo, or a path ending in a separator, the key is left as it is.
        if (!logo.trimmed().isEmpty()) {
            if (!QFileInfo(platform::paths::join(settings.ImagesPath, logo)).isFile())
                logo = QStringLiteral("tarno.bmp");
            ini.WriteString(QStringLiteral("Reg"), QStringLiteral("Logo"), platform::paths::join(settings.ImagesPath, logo));
        }
        ini.UpdateFile();
        return true;
    } catch (...) {
        return false;
    }
}

bool WriteRebuildVersion(const TRebuildSettings &settings)
{
    try {
        platform::IniFile ini(settings.IniFile);
        ini.WriteString(QStringLiteral("Rekonstruktion"), QStringLiteral("Version"), settings.DatabaseVersion);
        ini.UpdateFile();
        return true;
    } catch (...) {
        return false;
    }
}

QString PreparedSettingsFile(const QString &iniFile) { return iniFile + QStringLiteral(".rekonstruktion"); }

namespace {

// The prepared settings file starts as the settings file is.
void startPrepared(const QString &iniFile, const QString &prepared)
{
    // QFile::copy does not overwrite, so a file left by an earlier run has to go first. Without a
    // settings file no prepared file is made here.
    QFile::remove(prepared);
    if (QFileInfo(iniFile).isFile())
        QFile::copy(iniFile, prepared);
}

// The prepared file is on the disk before the mark names it; false when it cannot be.
bool keepPrepared(const QString &prepared)
{
    QFile file(prepared);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The content does not change; it is written again through ReplaceFile so that a write error
    // shows up here. The file is closed first, since Windows can refuse to replace an open one.
    const QByteArray bytes = file.readAll();
    file.close();
    try {
        platform::ReplaceFile(prepared, bytes);
        return true;
    } catch (const platform::Exception &) {
        // No rename will name this file, so it is not left behind.
        QFile::remove(prepared);
        return false;
    }
}

} // namespace

void RunFinishingSteps(const TRebuildSettings &settings, const QString &server)
{
    // Only IniFile differs in the copy; the logo is still looked up in the real images folder.
    TRebuildSettings prepared = settings;
    prepared.IniFile = PreparedSettingsFile(settings.IniFile);
    startPrepared(settings.IniFile, prepared.IniFile);
    CopyOldSettingsFile(prepared);
    MigrateSettings(prepared);
    WriteRebuildVersion(prepared);
    QList<TRebuildRename> renames = OldHerdRegisterRenames(settings.KtoDataPath);
    // If the prepared file cannot be kept, its rename is left out: the settings file stays as it
    // was and the herd register renames go on alone.
    if (keepPrepared(prepared.IniFile))
        renames.append({prepared.IniFile, settings.IniFile});
    FinishRebuildRun(server, renames);
}

} // namespace rebuild
