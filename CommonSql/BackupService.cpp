/*
 * Fills a hand-over folder with copies of finished backups and writes an XML list naming them.
 * Emptying and filling both begin with the same folder check, because the folder comes from a
 * setting and the files matched in it are deleted. The list is built from the copies that went
 * through, so it does not name a file whose copy threw.
 */
#include "CommonSql/BackupService.h"

#include "CommonSql/DbHost.h"
#include "CommonSql/FmxUtils.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileReplace.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString clean(const QString &path) { return QDir::cleanPath(QDir(path).absolutePath()); }

// True when folder is `protectedPath` or one of its parents.
bool covers(const QString &folder, const QString &protectedPath)
{
    if (protectedPath.isEmpty())
        return false;
    const QString f = clean(folder), p = clean(protectedPath);
    // The added slash keeps a sibling with the same beginning apart: /srv/dat does not cover
    // /srv/data, while /srv does. The root already ends in a slash and gets no second one.
    return p == f || p.startsWith(f == QStringLiteral("/") ? f : f + QLatin1Char('/'));
}

bool refused(const QString &folder)
{
    // QDir takes an empty path as the current directory, so a blank setting would otherwise aim
    // the deletion there.
    if (folder.trimmed().isEmpty())
        return true;
    const TDbSettings s = DbHost().Settings();
    const QStringList guarded{platform::paths::dataDir(), platform::paths::backupDir(), s.BackupPath,
                              platform::paths::databasesRoot(), platform::paths::programDir(), QDir::homePath()};
    for (const QString &g : guarded)
        if (covers(folder, g))
            return true;
    return false;
}

QString xmlEscaped(const QString &text) { return text.toHtmlEscaped(); }
} // namespace

bool TBackupServiceHandler::ClearFolder()
{
    if (refused(Folder))
        return false;
    try {
        // A folder that does not exist counts as emptied.
        if (QDir(Folder).exists())
            DeleteFilesMatching(Folder, QStringLiteral("*.*"));
        return true;
    } catch (...) {
        return false;
    }
}

QString TBackupServiceHandler::ListText(const QStringList &copies)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("<Configuration>") + crlf + QStringLiteral("  <BackupServiceSet>") + crlf
                   + QStringLiteral("    <FileSet>") + crlf;
    for (const QString &c : copies)
        text += QStringLiteral("      <PathFileName>") + xmlEscaped(c) + QStringLiteral("</PathFileName>") + crlf;
    text += QStringLiteral("    </FileSet>") + crlf + QStringLiteral("  </BackupServiceSet>") + crlf
            + QStringLiteral("</Configuration>") + crlf;
    return text;
}

bool TBackupServiceHandler::Execute()
{
    if (refused(Folder))
        return false;
    ClearFolder();
    if (!QFileInfo(QFileInfo(ListFile).absolutePath()).isDir())
        return false;
    QStringList copies;
    for (const QString &file : FileList) {
        if (!QDir().mkpath(Folder))
            continue;
        const QString copy = QDir(Folder).absoluteFilePath(QFileInfo(file).fileName());
        try {
            CopyFileKeepDate(file, copy, false);
            // Reached only when the copy did not throw, which keeps the list in step with the
            // folder.
            copies << copy;
        } catch (const platform::Exception &) {
            // left out of the list, the others go on
        }
    }
    // written whole or not at all: a failure keeps the former list and says why
    platform::ReplaceFile(ListFile, ListText(copies).toUtf8());
    return true;
}
