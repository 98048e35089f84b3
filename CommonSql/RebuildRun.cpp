#include "CommonSql/RebuildRun.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileReplace.h"
#include "platform/core/IniFile.h"
#include "platform/sql/Instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <utility>
#include <unistd.h>

namespace {

const QString kMarkName = QStringLiteral("Rekonstruktion.ini");
const QString kRun = QStringLiteral("Rekonstruktion");
const QString kBefore = QStringLiteral("Databaser");
const QString kScratch = QStringLiteral("Arbetsfil");
const QString kFinish = QStringLiteral("Avslut");

QString line(const QString &key, const QString &value) { return key + QLatin1Char('=') + value + QLatin1Char('\n'); }

void writeMark(const QString &server, const QString &text)
{
    platform::ReplaceFile(RebuildMarkFile(server), text.toUtf8(), platform::MissingFolder::Create);
}

// Removes the mark; empty when it is gone, else why it stays, in Swedish.
QString removeMark(const QString &server)
{
    const QString file = RebuildMarkFile(server);
    if (::unlink(QFile::encodeName(file).constData()) != 0 && errno != ENOENT) {
        const int error = errno;
        return QStringLiteral("Kan inte ta bort filen ") + QDir::toNativeSeparators(file)
               + platform::FileRemovalFailureCause(file, error);
    }
    platform::SyncFolder(QFileInfo(file).absolutePath());
    return {};
}

// A mark that outlives its settling would drop, at every later start, every
// database made since: the start stops at it instead, naming the file.
TCutRebuild markStays(const QString &why)
{
    TCutRebuild cut;
    cut.Outcome = TCutRebuildOutcome::Failed;
    cut.Failure = why;
    return cut;
}

// A start cut off while it made master or Common, with no run marked, left
// it with nothing in it: master without its first page, Common without the
// tables its script writes in one transaction. The server step makes master
// anew as a missing one, and the open of Common makes Common. One that cannot
// be dropped is told by those steps.
void dropUnmadeDatabases(const QString &server)
{
    using Unmade = platform::sql::Instance::Unmade;
    const platform::sql::Instance instance(server);
    for (const auto &[name, what] : {std::pair{QStringLiteral("master"), Unmade::WithoutHeader},
                                     std::pair{QStringLiteral("Common"), Unmade::WithoutTables}}) {
        try {
            instance.dropUnmade(name, what);
        } catch (const platform::Exception &) {
        }
    }
}

void rename(const TRebuildRename &r)
{
    if (!QFileInfo::exists(r.From))
        return;   // done before the run was cut off
    // the prepared settings file takes the place of the old one in one step
    std::rename(QFile::encodeName(r.From).constData(), QFile::encodeName(r.To).constData());
    platform::SyncFolder(QFileInfo(r.To).absolutePath());
}

QString databaseList(const QStringList &names)
{
    if (names.size() == 1)
        return names.first();
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" och ") + names.last();
}

} // namespace

QString RebuildMarkFile(const QString &server)
{
    return platform::sql::Instance(server).folder() + QLatin1Char('/') + kMarkName;
}

void BeginRebuildRun(const QString &server, const QStringList &scratch)
{
    QString text = QLatin1Char('[') + kRun + QStringLiteral("]\n")
                   + line(kBefore, platform::sql::Instance(server).databases().join(QLatin1Char(',')));
    for (int i = 0; i < scratch.size(); ++i)
        text += line(kScratch + QString::number(i + 1), scratch.at(i));
    writeMark(server, text);
}

void FinishRebuildRun(const QString &server, const QList<TRebuildRename> &renames)
{
    QString text = QLatin1Char('[') + kFinish + QStringLiteral("]\n");
    for (int i = 0; i < renames.size(); ++i)
        text += line(QStringLiteral("Från") + QString::number(i + 1), renames.at(i).From)
                + line(QStringLiteral("Till") + QString::number(i + 1), renames.at(i).To);
    writeMark(server, text);
    for (const TRebuildRename &r : renames) {
        rename(r);
        RebuildCutPoint("finish");
    }
    // a mark that stays is a finished run's, which drops nothing: the next
    // start stops at it and names it
    removeMark(server);
}

TCutRebuild SettleCutRebuild(const QString &server)
{
    TCutRebuild cut;
    const QString file = RebuildMarkFile(server);
    if (!QFileInfo(file).isFile()) {
        // no mark (anything else in its place keeps the next run from marking itself)
        dropUnmadeDatabases(server);
        return cut;
    }
    const platform::IniFile mark(file);
    if (mark.SectionExists(kFinish)) {
        for (int i = 1; mark.ValueExists(kFinish, QStringLiteral("Från") + QString::number(i)); ++i)
            rename({mark.ReadString(kFinish, QStringLiteral("Från") + QString::number(i), QString()),
                    mark.ReadString(kFinish, QStringLiteral("Till") + QString::number(i), QString())});
        if (const QString stays = removeMark(server); !stays.isEmpty())
            return markStays(stays);
        dropUnmadeDatabases(server);
        cut.Outcome = TCutRebuildOutcome::Finished;
        return cut;
    }
    cut.Outcome = TCutRebuildOutcome::Undone;
    // A mark that does not name what was there drops nothing.
    if (mark.ValueExists(kRun, kBefore)) {
        const QStringList before = mark.ReadString(kRun, kBefore, QString()).split(QLatin1Char(','), Qt::SkipEmptyParts);
        const platform::sql::Instance instance(server);
        for (const QString &name : instance.databases()) {
            if (before.contains(name))
                continue;
            try {
                instance.drop(name);
            } catch (const platform::Exception &) {
                cut.Outcome = TCutRebuildOutcome::Failed;
                cut.Failure = QStringLiteral("Databasen %1 (filen %2) kan inte tas bort.\rStäng andra program som kan "
                                             "använda den och försök igen.")
                                  .arg(name, QDir::toNativeSeparators(instance.databaseFile(name)));
                return cut;   // the mark stays for the next start
            }
            cut.Dropped << name;
        }
    }
    for (int i = 1; mark.ValueExists(kRun, kScratch + QString::number(i)); ++i)
        QFile::remove(mark.ReadString(kRun, kScratch + QString::number(i), QString()));
    if (const QString stays = removeMark(server); !stays.isEmpty())
        return markStays(stays);
    dropUnmadeDatabases(server);
    return cut;
}

void RebuildCutPoint(const char *point)
{
    if (qgetenv("QUELMIRA_REBUILD_CUT") == point)
        ::raise(SIGKILL);
}

QString CutRebuildText(const TCutRebuild &cut, const QString &rebuildProgram)
{
    QString text = QStringLiteral("Den senaste rekonstruktionen av databaserna avbröts innan den var klar.\r\r");
    if (cut.Outcome == TCutRebuildOutcome::Failed)
        return text + cut.Failure;
    if (!cut.Dropped.isEmpty())
        text += (cut.Dropped.size() == 1 ? QStringLiteral("Databasen %1 som den hann skapa har tagits bort")
                                         : QStringLiteral("Databaserna %1 som den hann skapa har tagits bort"))
                    .arg(databaseList(cut.Dropped));
    else
        text += QStringLiteral("Den hann inte skapa någon databas");
    if (rebuildProgram.isEmpty())
        return text + QStringLiteral(" och rekonstruktionen görs nu om.");
    return text + QStringLiteral(". Kör rekonstruktionen igen med programmet Rekonstruera databas (")
           + QDir::toNativeSeparators(rebuildProgram) + QStringLiteral(") innan du startar Quelmira.\r\rQuelmira avslutas nu.");
}
