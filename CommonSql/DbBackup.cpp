// Backup and restore of TDbGlobals.
#include "platform/ui/WaitCursor.h"
#include "CommonSql/BackupService.h"
#include "CommonSql/DbDef.h"
#include "CommonSql/DbErrors.h"
#include "CommonSql/FmxUtils.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Paths.h"
#include "platform/sql/Admin.h"
#include "platform/sql/Backup.h"
#include "platform/sql/Instance.h"
#include "platform/sql/Transaction.h"
#include "platform/sql/Version.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlQuery>

#include <algorithm>
#include <functional>
#include <utility>

namespace sql = platform::sql;

namespace {
const QString Master = QStringLiteral("master");
const QString Common = QStringLiteral("Common");

QString normalFolder(const QString &folder) { return QDir::cleanPath(QDir(folder).absolutePath()).toLower() + QLatin1Char('/'); }

// The herd number of a herd database name ("SE001234" -> 1234), -1 for others.
int herdNumberOf(const QString &database)
{
    bool ok = false;
    const int n = database.mid(2, 6).toInt(&ok);
    return ok && database.mid(2, 6).size() > 0 ? n : -1;
}

// Whether a file name is one of the backups of a mask ("QN 07001234*.bak"): the
// name up to the mask's "*", a blank, a backup's date and time and ".bak".
bool isBackupGenerationName(const QString &name, const QString &mask)
{
    static const QString tail = QStringLiteral("*.bak");
    if (!mask.endsWith(tail, Qt::CaseInsensitive))
        return false;
    const QString lead = mask.left(mask.size() - tail.size()) + QLatin1Char(' ');
    const QString stamp = name.mid(lead.size(), 15);
    return name.size() == lead.size() + 15 + 4 && name.startsWith(lead, Qt::CaseInsensitive)
           && name.endsWith(QStringLiteral(".bak"), Qt::CaseInsensitive)
           && QDateTime::fromString(stamp, QStringLiteral("yyyyMMdd HHmmss")).isValid();
}
} // namespace

QString TDbGlobals::BackupTimeStamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd HHmmss")); }

QString TDbGlobals::BackupFileNameAt(const QString &database, const QString &stamp) const
{
    QString name = Settings().ShortName + QLatin1Char(' ');
    if (database == Master)
        name += QStringLiteral("master ") + stamp;
    else if (database == Common)
        name += QStringLiteral("Gemensam ") + stamp;
    else
        name += database + QLatin1Char(' ') + stamp;
    return name + QStringLiteral(".bak");
}

QString TDbGlobals::BackupFileName(const QString &database) const { return BackupFileNameAt(database, BackupTimeStamp()); }

QString TDbGlobals::BackupFileNameOfHerd(int association, int herd) const
{
    if (association == -2 || herd == -2)
        return BackupFileName(Master);
    if (association == -1 || herd == -1)
        return BackupFileName(Common);
    return BackupFileName(PaddedHerdId(association, herd));
}

QString TDbGlobals::BackupFileMask(const QString &label) const
{
    QString mask = Settings().ShortName + QLatin1Char(' ');
    if (label == Master)
        return mask + QStringLiteral("master*.bak");
    if (label == Common)
        return mask + QStringLiteral("Gemensam*.bak");
    return mask + label + QStringLiteral("*") + QStringLiteral(".bak");
}

QString TDbGlobals::BackupFileMaskOfHerd(int association, int herd) const
{
    if (association == -1 || herd == -1)
        return BackupFileMask(Common);
    return BackupFileMask(PaddedHerdId(association, herd));
}

QString TDbGlobals::BackupMediaName(const QString &database) const
{
    return sql::instanceName(sql::Instance(DbHostName()).server()) + QLatin1Char('.') + database;
}

QString TDbGlobals::BackupDescription(const QString &database) const
{
    return QStringLiteral("Full backup instance [") + sql::instanceName(sql::Instance(DbHostName()).server())
           + QStringLiteral("] database [") + database + QStringLiteral("] version ") + Settings().DatabaseVersion;
}

QString TDbGlobals::BackupDescriptionVersion(const QString &description)
{
    const qsizetype at = description.indexOf(QStringLiteral("version "));
    return at < 0 ? QStringLiteral("0.00") : description.mid(at + 8);
}

void TDbGlobals::PruneBackups(const QString &file, const QString &mask)
{
    const TDbSettings s = Settings();
    const QString folder = QFileInfo(file).absolutePath();
    if (s.NoAutoBackup || normalFolder(folder) != normalFolder(s.BackupPath))
        return;
    // A setting of 0 or below would delete the backup just made as well: it
    // counts as the default.
    const int keep = s.AutoBackupMaxGenerations > 0 ? s.AutoBackupMaxGenerations : DefaultBackupGenerations;
    // Only the database's backups count: the names of the mask that end in a
    // backup's date and time. Any other file the mask happens to match ("QN
    // 07000123 kopia.bak") is no generation: it is neither counted nor deleted.
    QStringList files;
    ListMatchingFiles(folder, mask, files);
    files.removeIf([&mask](const QString &f) { return !isBackupGenerationName(QFileInfo(f).fileName(), mask); });
    // Name order is age order within one database: the oldest go first.
    for (qsizetype i = 0; i < files.size() - keep; ++i)
        QFile::remove(files.at(i));
}

namespace {
const QString BackupCR2 = QStringLiteral("\r\r");
const QString RestoreFailed = QStringLiteral("Fel vid återställning!");

// A backup that cannot be restored because it is damaged, and what to do.
QString damagedBackupText(const QString &file)
{
    return QStringLiteral("Säkerhetskopian ") + QDir::toNativeSeparators(file)
           + QStringLiteral(" är skadad och kan inte återställas.\r"
                            "Välj en annan säkerhetskopia, till exempel en äldre, och försök igen.");
}

// A message of the backup and, below it, the fault of the disk or database
// behind the error in Swedish; the error's own text goes to the trace only.
QString withStorageCause(const QString &text, const platform::Exception &e, const QString &database)
{
    const QString cause = SwedishDatabaseError(e.message(), database);
    return cause.isEmpty() ? text : text + BackupCR2 + cause;
}

// The folder of the instance's databases; empty when the server names none.
QString databaseFolder(const QString &server)
{
    try {
        return sql::Instance(server).folder();
    } catch (const platform::Exception &) {
        return QString();
    }
}

// The fault of the storage behind an error met writing into the folder. A
// full disk is called so, though SQLite names it a write error where it
// cannot grow a file (the shared-memory file of a database it opens).
sql::StorageFault writeFault(const platform::Exception &e, const QString &writtenFolder)
{
    const sql::StorageFault fault = sql::faultOfText(e.message());
    if (fault == sql::StorageFault::IoError && !writtenFolder.isEmpty()
        && DatabaseFolderFault(writtenFolder, e.message()) == sql::StorageFault::DiskFull)
        return sql::StorageFault::DiskFull;
    return fault;
}

// Why an operation on a database file failed, in words for the user: a
// damaged file says so; a fault of the storage (a full disk, ...) is told in
// Swedish with what to do; anything else keeps the error's own text.
QString databaseFailure(const QString &file, const platform::Exception &e, const QString &damagedText,
                        const QString &database, const QString &writtenFolder)
{
    if (!file.isEmpty() && sql::checkDatabaseFile(file).condition == sql::DatabaseCondition::Damaged)
        return damagedText;
    const QString swedish = SwedishDatabaseError(writeFault(e, writtenFolder), database);
    return swedish.isEmpty() ? e.message() : swedish;
}
} // namespace

bool TDbGlobals::BackupOne(const QString &database, const QString &mask, const QString &file, QString &failure)
{
    try {
        ::BackupDatabase(DbHostName(), database, true, BackupDescription(database), BackupMediaName(database), file);
    } catch (const platform::Exception &e) {
        DB_TRACE(QStringLiteral("Backup ") + database + QStringLiteral(": ") + e.message());
        // A copy that is not sound is never written, so no generation goes for it.
        QString source;
        try {
            source = sql::Instance(DbHostName()).databaseFile(database);
        } catch (const platform::Exception &) {
        }
        QString damaged = QStringLiteral("Databasen ") + database
                          + QStringLiteral(" är skadad. Ingen säkerhetskopia har gjorts och inga äldre "
                                           "säkerhetskopior har tagits bort.");
        if (database != Master)
            damaged += BackupCR2 + DamagedDatabaseAdvice(database);
        failure = databaseFailure(source, e, damaged, database, QFileInfo(file).absolutePath());
        return false;
    }
    PruneBackups(file, mask);
    return true;
}

namespace {
// One backup with its status text, cursor and closing message; a failure is
// told in one box, with its cause.
bool singleBackup(bool quiet, QWidget *statusBar, const std::function<bool(QString &)> &backup)
{
    platform::ui::WaitCursor cursor;
    DbHost().StatusText(statusBar, QStringLiteral("Säkerhetskopierar databas..."));
    QString failure;
    if (backup(failure)) {
        if (!quiet) {
            cursor.restore();
            DbHost().StatusText(statusBar, QString());
            DbHost().MessageDlg(QStringLiteral("Säkerhetskopiering klar!"), dmkInformation, dmbOK);
        }
        return true;
    }
    cursor.restore();
    DbHost().StatusText(statusBar, QString());
    DbHost().MessageDlg(QStringLiteral("Fel vid säkerhetskopiering!") + (failure.isEmpty() ? QString() : BackupCR2 + failure),
                        dmkError, dmbOK);
    return false;
}
} // namespace

bool TDbGlobals::BackupHerd(int association, int herd, bool quiet, QWidget *statusBar, const QString &file)
{
    const QString database = DbNameOfHerd(herd);
    const QString mask = BackupFileMaskOfHerd(association, herd);
    return singleBackup(quiet, statusBar, [&](QString &failure) { return BackupOne(database, mask, file, failure); });
}

bool TDbGlobals::BackupDatabase(const QString &database, const QString &file, bool quiet, QWidget *statusBar)
{
    const QString mask = BackupFileMask(database);
    return singleBackup(quiet, statusBar, [&](QString &failure) { return BackupOne(database, mask, file, failure); });
}

bool TDbGlobals::ListDatabases(QStringList &names, QStringList &labels, bool onlyMarked)
{
    struct Reg {
        int association, herd;
        bool marked;
    };
    const QString server = DbHostName();
    const sql::Instance inst(server);
    // The instance must be reachable; "master" is always there.
    NewSqlServerConnection(server, Master);
    const QStringList databases = inst.databases();

    QList<Reg> register_;
    if (databases.contains(Common)) {
        try {
            TSqlConnectionPtr common = NewSqlServerConnection(server, Common);
            QSqlQuery q = common->query(QStringLiteral("SELECT idfornr, idbesnr, kdappl3 FROM rv_besreg"));
            while (q.next())
                register_.append(Reg{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt() == 1});
        } catch (const platform::Exception &e) {
            // Without the register no herd can be joined; master and Common
            // are still listed, and the user learns why the herds are missing.
            DB_TRACE(QStringLiteral("ListDatabases: ") + e.message());
            DbHost().MessageDlg(withStorageCause(QStringLiteral("Besättningsregistret (rv_besreg) i Common kan inte läsas. "
                                                                "Besättningarna säkerhetskopieras inte."),
                                                 e, Common),
                                dmkError, dmbOK);
        }
    }
    struct Row {
        QString name, label;
    };
    QList<Row> rows;
    for (const QString &name : databases) {
        const int herd = herdNumberOf(name);
        bool joined = false;
        for (const Reg &r : register_) {
            if (herd < 0 || r.herd != herd)
                continue;
            joined = true;
            if (!onlyMarked || name == Master || name == Common || r.marked)
                rows.append(Row{name, PaddedHerdId(r.association, r.herd)});
        }
        if (!joined && (!onlyMarked || name == Master || name == Common))
            rows.append(Row{name, name});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row &a, const Row &b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; });
    for (const Row &r : rows) {
        names << r.name;
        labels << r.label;
    }
    return !rows.isEmpty();
}

namespace {
// Why the databases to back up could not be listed.
QString listingFailureText(const QString &folder, const platform::Exception &e)
{
    if (writeFault(e, folder) == sql::StorageFault::DiskFull)
        return QStringLiteral("Databaserna kan inte säkerhetskopieras.") + BackupCR2
               + SwedishDatabaseError(sql::StorageFault::DiskFull);
    return withStorageCause(QStringLiteral("Databaserna kan inte säkerhetskopieras eftersom databasmappen inte kan nås."), e,
                            Master);
}

// "master", "master och Common", "master, Common och SE001234".
QString namesInText(const QStringList &names)
{
    if (names.size() < 2)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" och ") + names.last();
}

// The databases a run could not back up, each with its cause, in one text:
// the databases of one cause named together, under the heading when the run
// shows its progress.
QString backupFailuresText(const QList<std::pair<QString, QString>> &failed, bool heading)
{
    QStringList causes;
    QList<QStringList> namesOf;
    for (const auto &[name, cause] : failed) {
        const qsizetype at = causes.indexOf(cause);
        if (at >= 0) {
            namesOf[at] << name;
            continue;
        }
        causes << cause;
        namesOf << QStringList{name};
    }
    QStringList parts;
    for (qsizetype i = 0; i < causes.size(); ++i)
        parts << (heading ? QStringLiteral("Fel vid säkerhetskopiering av ") + namesInText(namesOf[i]) + BackupCR2 + causes[i]
                          : causes[i]);
    return parts.join(BackupCR2);
}
} // namespace

bool TDbGlobals::BackupAllDatabases(const QString &folder, QWidget *statusBar, bool noClosingMessage, bool onlyMarked,
                                    bool showProgress)
{
    std::unique_ptr<TDbProgress> progress;
    bool statusShown = false;
    if (showProgress) {
        progress = DbHost().NewProgress();
        DbHost().StatusText(statusBar, QStringLiteral("Säkerhetskopierar databas..."));
        statusShown = true;
    }
    // The status text goes however the backup ends, before its closing message.
    auto clearStatus = [&] {
        if (std::exchange(statusShown, false))
            DbHost().StatusText(statusBar, QString());
    };
    const auto clearStatusAtEnd = qScopeGuard(clearStatus);
    platform::ui::WaitCursor cursor;
    QStringList names, labels;
    bool listed = false;
    QString failure;
    try {
        listed = ListDatabases(names, labels, onlyMarked);
    } catch (const platform::Exception &e) {
        DB_TRACE(QStringLiteral("BackupAllDatabases: ") + e.message());
        failure = listingFailureText(databaseFolder(DbHostName()), e);
    }
    if (!listed) {
        if (progress)
            progress->Close();
        clearStatus();
        cursor.restore();
        if (!failure.isEmpty())
            DbHost().PlainMessage(failure, dmkError);
        return false;
    }
    if (progress) {
        progress->SetMax(int(names.size()));
        progress->SetCaption(QStringLiteral("Säkerhetskopiering"));
        progress->SetInfo(QStringLiteral("Vänta..."));
        progress->Show();
    }
    bool allOk = true;
    QStringList files;
    QList<int> backedUpHerds;
    QList<std::pair<QString, QString>> failed;   // a database not backed up, and why
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names[i];
        if (progress)
            progress->SetGauge(QStringLiteral("Säkerhetskopierar ") + name);
        const QString file = QDir::cleanPath(folder) + QLatin1Char('/') + BackupFileName(labels[i]);
        QString failure;
        if (BackupOne(name, BackupFileMask(labels[i]), file, failure)) {
            files << file;
            if (herdNumberOf(name) >= 0)
                backedUpHerds << herdNumberOf(name);
        } else {
            allOk = false;
            failed.append({name, failure});
        }
        if (progress)
            progress->StepIt();
    }

    // Only the herds whose backup succeeded lose their mark.
    if (!backedUpHerds.isEmpty()) {
        try {
            TSqlConnectionPtr common = NewSqlServerConnection(DbHostName(), Common);
            platform::sql::Transaction transaction(*common);
            for (int herd : backedUpHerds)
                common->exec(QStringLiteral("UPDATE rv_besreg SET kdappl3 = 0 WHERE kdappl3 = 1 AND idbesnr = ?"), {herd});
            transaction.commit();
        } catch (const platform::Exception &e) {
            DB_TRACE(QStringLiteral("Backup marks: ") + e.message());
            DbHost().MessageDlg(withStorageCause(QStringLiteral("Säkerhetskopieringen kan inte noteras i besättningsregistret."),
                                                 e, Common),
                                dmkError, dmbOK);
        }
    }

    const TDbSettings s = Settings();
    if (s.UseBackupService) {
        TBackupServiceHandler handler;
        handler.FileList = files;
        handler.Folder = s.BackupServiceLocalDataPath;
        handler.ListFile = platform::paths::join(s.BackupServiceDataPath, QStringLiteral("quelmira.config"));
        try {
            handler.Execute();
        } catch (const platform::Exception &e) {
            DB_TRACE(QStringLiteral("Backup service: ") + e.message());
        }
    }
    if (progress)
        progress->Close();
    clearStatus();
    // what could not be backed up is told once the others are done, in one box
    if (!failed.isEmpty()) {
        cursor.restore();
        if (progress)
            DbHost().MessageDlg(backupFailuresText(failed, true), dmkError, dmbOK);
        else
            DbHost().PlainMessage(backupFailuresText(failed, false), dmkError);
    }
    if (showProgress && !noClosingMessage && allOk) {
        cursor.restore();
        DbHost().MessageDlg(QStringLiteral("Säkerhetskopiering klar!"), dmkInformation, dmbOK);
    }
    return allOk;
}

void TDbGlobals::BackupOnExit(QWidget *statusBar)
{
    if (!NoAutoBackup())
        BackupAllDatabases(BackupPath(), statusBar, true, true, true);
}

bool TDbGlobals::CheckRestoreFile(const QString &database, const QString &file)
{
    QString mediaName, description;
    ReadBackupLabel(DbHostName(), file, mediaName, description);
    if (SkipRestoreChecks())
        return true;
    auto versionAccepted = [&] {
        const QString version = BackupDescriptionVersion(description);
        if (sql::compareVersions(version, Settings().DatabaseVersion) > 0) {
            DbHost().MessageDlg(QStringLiteral("Felaktigt databasversion '") + version
                                    + QStringLiteral("', säkerhetskopian kan inte återställas!"),
                                dmkError, dmbOK);
            return false;
        }
        return true;
    };
    if (mediaName == BackupMediaName(database))
        return versionAccepted();
    // A backup of the same database made under another instance.
    const qsizetype dot = mediaName.indexOf(QLatin1Char('.'));
    if (dot >= 0 && mediaName.mid(dot + 1) == database)
        return versionAccepted();
    DbHost().MessageDlg(QStringLiteral("Felaktigt medianamn '") + mediaName
                            + QStringLiteral("', säkerhetskopian kan inte återställas!"),
                        dmkError, dmbOK);
    return false;
}

QString TDbGlobals::DamagedDatabaseAdvice(const QString &database) const
{
    const int herd = herdNumberOf(database);
    if (herd < 0 || database == Common || !CommonConnection || !CommonConnection->isOpen())
        return RestoreAdvice(database);
    // The herd's backups in the standard folder, under each association it is registered with.
    bool registered = false;
    try {
        QSqlQuery q = CommonConnection->query(QStringLiteral("SELECT idfornr FROM rv_besreg WHERE idbesnr = ?"), {herd});
        while (q.next()) {
            registered = true;
            QStringList files;
            ListMatchingFiles(BackupPath(), BackupFileMaskOfHerd(q.value(0).toInt(), herd), files);
            if (!files.isEmpty())
                return RestoreAdvice(database);
        }
    } catch (const platform::Exception &e) {
        DB_TRACE(QStringLiteral("DamagedDatabaseAdvice: ") + e.message());
        return RestoreAdvice(database);
    }
    if (!registered)
        return RestoreAdvice(database);
    return QStringLiteral("Det finns ingen säkerhetskopia av besättningen i mappen ") + QDir::toNativeSeparators(BackupPath())
           + QStringLiteral(".\rHar du sparat en säkerhetskopia i en annan mapp, återställ den med "
                            "Arkiv - Återställning - Aktuell besättning...\r"
                            "Annars kan besättningen inte återställas: kontakta Kundsupport, eller radera besättningen "
                            "under Arkiv - Besättningsval... och lägg upp den på nytt.");
}

QString TDbGlobals::UnreadableBackupText(const QString &file)
{
    if (sql::isDamagedBackup(file))
        return RestoreFailed + BackupCR2 + damagedBackupText(file);
    return QStringLiteral("Felaktigt medianamn '', säkerhetskopian kan inte återställas!");
}

bool TDbGlobals::RestoreDatabase(const QString &database, const QString &file, QWidget *statusBar, QString *failureText)
{
    platform::ui::WaitCursor cursor;
    DbHost().StatusText(statusBar, QStringLiteral("Återställer databas..."));
    QString failure, keptAside;
    bool ok = true;
    try {
        ::RestoreDatabase(DbHostName(), database, true, file, &keptAside);
    } catch (const platform::Exception &e) {
        ok = false;
        DB_TRACE(QStringLiteral("Restore ") + database + QStringLiteral(": ") + e.message());
        failure = databaseFailure(file, e, damagedBackupText(file), database, databaseFolder(DbHostName()));
    }
    cursor.restore();
    DbHost().StatusText(statusBar, QString());
    if (!ok) {
        const QString text = RestoreFailed + (failure.isEmpty() ? QString() : BackupCR2 + failure);
        if (failureText)
            *failureText = text;
        else
            DbHost().MessageDlg(text, dmkError, dmbOK);
        return false;
    }
    QString done = QStringLiteral("Återställning klar!");
    if (!keptAside.isEmpty() && QFileInfo::exists(keptAside))
        done += BackupCR2 + QStringLiteral("Den skadade databasen har sparats som ") + QDir::toNativeSeparators(keptAside)
                + QLatin1Char('.');
    DbHost().MessageDlg(done, dmkInformation, dmbOK);
    return true;
}
