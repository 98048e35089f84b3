/*
 * Finds files by wildcard mask and copies, deletes, measures, lists, rotates and prunes them.
 * Deletion, size lookup and listing go through matchingEntries, which filters with MatchesFileMask
 * and sorts by name; pruning deletes from the front of that listing, so name order decides what
 * counts as old. Rotation shifts its numbered copies and then renames the current file or hands it
 * to CopyFileKeepDate. No state is kept between calls. CopyFileKeepDate throws on failure, whereas
 * the other routines ignore it or report it in their result.
 */
#include "CommonSql/FmxUtils.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileReplace.h"
#include "platform/core/SystemError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace {

constexpr qint64 kCopyBlock = 8192;

// An empty folder gives the bare name, relative to the current directory; adding the slash there
// would point at the root.
QString joinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The folder's entries matching the mask, in name order (case ignored, then exact).
QFileInfoList matchingEntries(const QString &folder, const QString &mask, QDir::Filters filters)
{
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    // Hidden is asked for because names beginning with a dot are otherwise skipped. The mask is
    // applied afterwards, since QDir's own name filters give brackets a meaning.
    QFileInfoList entries = dir.entryInfoList(filters | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                              QDir::NoSort);
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&mask](const QFileInfo &fi) { return !MatchesFileMask(fi.fileName(), mask); }),
                  entries.end());
    std::sort(entries.begin(), entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
        // The exact comparison breaks ties between names that differ in case alone, so the order
        // doesn't depend on how the disk lists them.
        const int c = a.fileName().compare(b.fileName(), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.fileName() < b.fileName();
    });
    return entries;
}

QString numberedName(const QString &folder, const QString &base, int n)
{
    return joinPath(folder, base + QStringLiteral(".%1").arg(n, 3, 10, QLatin1Char('0')));
}

} // namespace

bool MatchesFileMask(const QString &name, const QString &mask)
{
    // Taken literally, "*.*" would demand a dot and miss a name such as "README".
    const QString m = mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
    // Only "*" and "?" are wildcards; every other character ("[", "]" too) stands for itself.
    QString pattern;
    for (QChar c : m) {
        if (c == u'*')
            pattern += QLatin1String(".*");
        else if (c == u'?')
            pattern += u'.';
        else
            pattern += QRegularExpression::escape(QString(c));
    }
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern),
                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return re.match(name).hasMatch();
}

void CopyFileKeepDate(const QString &source, const QString &target, bool keepCurrentDate)
{
    QString targetPath = QFileInfo(target).absoluteFilePath();
    if (QFileInfo(targetPath).isDir())
        targetPath = joinPath(targetPath, QFileInfo(source).fileName());

    // Copying a file onto itself would truncate it before reading: it already holds its content.
    const QString canonicalSource = QFileInfo(source).canonicalFilePath();
    // A missing file has an empty canonical path; without the first test a missing source and a
    // missing target would look equal and return without the open error.
    if (!canonicalSource.isEmpty() && canonicalSource == QFileInfo(targetPath).canonicalFilePath())
        return;

    const QDateTime sourceDate = QFileInfo(source).lastModified();
    QFile in(source);
    if (!QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly)) {
        // For a folder or a missing source the open is not tried, so errno says nothing about them
        // and the code is chosen here.
        const int error = QFileInfo(source).isDir() ? EISDIR : !QFileInfo::exists(source) ? ENOENT : errno;
        throw platform::EFOpenError(QStringLiteral("Kan inte öppna filen %1: %2.")
                                        .arg(QDir::toNativeSeparators(source), platform::SwedishSystemError(error)));
    }
    // the copy replaces the target only when complete: a failed copy leaves it
    // as it was; a failure keeps its cause
    auto failure = [&targetPath](const QString &head, const platform::EFileWriteError &e) {
        return platform::EFileWriteError(head + QDir::toNativeSeparators(targetPath)
                                             + platform::FileWriteFailureCause(targetPath, e.fault(), e.error()),
                                         e.fault(), e.error());
    };
    std::optional<platform::FileReplacement> out;
    try {
        out.emplace(targetPath);
    } catch (const platform::EFileWriteError &e) {
        throw failure(QStringLiteral("Kan inte skapa filen "), e);
    }
    QByteArray buffer(kCopyBlock, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), kCopyBlock);
        if (n < 0)
            throw platform::EFOpenError(QStringLiteral("Kan inte läsa filen %1: %2.")
                                            .arg(QDir::toNativeSeparators(source), platform::SwedishSystemError(EIO)));
        try {
            out->write(buffer.constData(), n);
        } catch (const platform::EFileWriteError &e) {
            throw failure(QStringLiteral("Kan inte skriva filen "), e);
        }
        // A short block marks the end: 16384 bytes take two full reads and a third of 0 bytes, and
        // an empty source still reaches the commit.
        if (n < kCopyBlock)
            break;
    }
    try {
        out->commit();
    } catch (const platform::EFileWriteError &e) {
        throw failure(QStringLiteral("Kan inte skriva filen "), e);
    }
    QFile copy(targetPath);
    // Must follow the commit, which puts the new file in place. Append opens it without
    // truncating; if that fails, the copy keeps its current date.
    if (!keepCurrentDate && sourceDate.isValid() && copy.open(QIODevice::Append))
        copy.setFileTime(sourceDate, QFileDevice::FileModificationTime);
}

void DeleteFilesMatching(const QString &folder, const QString &mask)
{
    const QFileInfoList entries = matchingEntries(folder, mask, QDir::AllEntries);
    for (const QFileInfo &fi : entries)
        if (!fi.isDir())
            QFile::remove(fi.absoluteFilePath());
}

qint64 FileSizeOf(const QString &fileName)
{
    const QFileInfo info(QFileInfo(fileName).absoluteFilePath());
    const QString name = info.fileName();
    // A plain name that exists is answered directly; otherwise the folder is searched, which also
    // finds a name differing in case.
    if (!name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?')) && info.exists())
        return info.isDir() ? 0 : info.size();
    const QFileInfoList entries = matchingEntries(info.absolutePath(), name, QDir::AllEntries);
    if (entries.isEmpty())
        return -1;
    return entries.first().isDir() ? 0 : entries.first().size();
}

bool HasFileAttr(const QString &fileName, int attributes)
{
    const QFileInfo fi(fileName);
    if (!fi.exists())
        return false;
    int attr = 0;
    if (!fi.isWritable())
        attr |= faReadOnly;
    if (fi.fileName().startsWith(QLatin1Char('.')))
        attr |= faHidden;
    if (fi.isDir())
        attr |= faDirectory;
    else if (fi.isFile())
        attr |= faArchive;
    // faSysFile is not set above, so asking for it alone gives false, as does a mask of 0.
    return (attr & attributes) != 0;
}

void ListMatchingFiles(const QString &folder, const QString &mask, QStringList &list)
{
    const QFileInfoList entries = matchingEntries(folder, mask, QDir::Files);
    for (const QFileInfo &fi : entries)
        list << joinPath(folder, fi.fileName());
}

bool RotateNumberedFiles(const QString &folder, const QString &base, const QString &extension, int count, bool copy)
{
    if (count >= 1)
        QFile::remove(numberedName(folder, base, count));
    // Highest number first: with count 3, .002 becomes .003 before .001 becomes .002. The other
    // way round a rename would meet an existing name, and QFile::rename doesn't overwrite.
    for (int n = count - 1; n >= 1; --n) {
        const QString from = numberedName(folder, base, n);
        if (QFileInfo::exists(from))
            QFile::rename(from, numberedName(folder, base, n + 1));   // a failed move is skipped
    }
    const QString file = joinPath(folder, base + QLatin1Char('.') + extension);
    if (!QFileInfo::exists(file))
        return false;
    const QString first = numberedName(folder, base, 1);
    if (copy) {
        try {
            CopyFileKeepDate(file, first, false);
        } catch (const platform::Exception &) {
            return false;
        }
        return true;
    }
    // Fails if .001 is still there because its own move was skipped; the copy branch replaces it
    // instead.
    return QFile::rename(file, first);
}

bool PruneOldFiles(const QString &folder, const QString &mask, int keep)
{
    QStringList files;
    ListMatchingFiles(folder, mask, files);
    // Signed, so fewer files than keep gives a negative excess and no deletion. Ten files with
    // keep 3 delete indexes 0 to 6; a negative keep counts as 0.
    const qsizetype excess = files.size() - std::max(keep, 0);
    for (qsizetype i = 0; i < excess; ++i)
        QFile::remove(files.at(i));
    return true;
}
