/*
 * Decides whether a rebuild may run and then carries it through in a fixed order. RunRebuild works
 * only through the TRebuildSteps interface: locks first, then the settings objects, any cut-off
 * run, the disk and register checks, the run's mark, the databases and finally the dialog.
 * TVelkatunSteps supplies the real steps, which share the Globals and DbGlobals pointers, so
 * CreateGlobals has to come before any step that needs the database folder. From there on each
 * return passes through FreeGlobals, which also undoes a marked run that did not convert.
 */
#include "rebuild/Startup.h"

#include "rebuild/Conversion.h"
#include "rebuild/DbConvertDlg.h"
#include "rebuild/SpaceNeed.h"

#include "app/Globals.h"
#include "app/MessageDlg.h"
#include "app/RebuildSettle.h"
#include "CommonSql/DbDef.h"
#include "CommonSql/ExtSystem.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/WaitCursor.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileReplace.h"
#include "platform/core/NamedLock.h"
#include "platform/core/Process.h"
#include "platform/sql/Instance.h"
#include "platform/sql/Sqlite.h"
#include "platform/core/Paths.h"
#include "platform/core/VersionInfo.h"
#include "platform/dbf/DbfTable.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace rebuild {

namespace {
const QString kCR = QStringLiteral("\r");
} // namespace

int RunRebuild(TRebuildSteps &steps, const QStringList &arguments)
{
    if (!steps.OsSupported()) {
        steps.ShowMessage(QStringLiteral("Programmet kan inte startas under detta operativsystem!"));
        return -1;
    }
    steps.DisableGhosting();
    const QString product = steps.ProductName();
    const QString ownLock = QStringLiteral("Rekonstruera databas - ") + product;
    if (steps.OtherInstanceRunning(ownLock))
        return 0;
    const QString first = arguments.value(1);
    const bool allowStart = first == kAllowStart;
    auto refuse = [&steps](const QString &name) {
        steps.ShowMessage(QStringLiteral("Rekonstruktion kan inte utföras då ") + name + QStringLiteral(" körs.") + kCR
                          + kCR + QStringLiteral("Avsluta ") + name + QStringLiteral(" och försök igen!") + kCR);
    };
    // A confirmed hand-over skips both names, the backup program's included. With the switch
    // alone, or with a starter that does not hold the lock, both are still tested.
    if (!(allowStart && steps.StarterHoldsLock(kProgramLockName))) {
        for (const QString &name : {kProgramLockName, QStringLiteral("Säkerhetskopiera Quelmira")}) {
            if (steps.MutexExists(name)) {
                refuse(name);
                return 0;
            }
        }
    }
    steps.SetTitle(kRebuildTitle);
    steps.CreateGlobals();
    // A server name that gives no folder: its locks, its mark and its
    // databases would have no place. The server step tells it in one box.
    if (steps.DatabaseFolder().isEmpty()) {
        // Called for the message it shows; its result cannot change the outcome here.
        steps.EnsureServerRunning();
        steps.FreeGlobals();
        return 0;
    }
    // Another session's rebuild program or main program on the same databases.
    QString busy;
    // Also takes the folder lock for this process, so it must run before the first change to the
    // database folder. The main program's lock is only tested, and a hand-over starter may keep
    // it.
    if (steps.OtherInstanceOnDatabases(ownLock))
        busy = kRebuildTitle;
    else if (steps.DatabasesLockExists(kProgramLockName)
             && !(allowStart && steps.StarterHoldsDatabasesLock(kProgramLockName)))
        busy = kProgramLockName;
    if (!busy.isEmpty()) {
        refuse(busy);
        steps.FreeGlobals();
        return 0;
    }
    // Comes after the folder lock test, so that files another rebuild is still replacing are not
    // taken for leftovers.
    steps.RemoveLeftoverFiles();
    // Only None and Undone leave the switch and go on to convert. Failed and Finished end the run
    // here with exit code 0.
    switch (const TCutRebuild cut = steps.SettleCutRun(); cut.Outcome) {
    case TCutRebuildOutcome::None: break;
    case TCutRebuildOutcome::Undone: steps.ShowMessage(CutRebuildText(cut)); break;
    case TCutRebuildOutcome::Failed:
        steps.ShowMessage(CutRebuildText(cut));
        steps.FreeGlobals();
        return 0;
    case TCutRebuildOutcome::Finished:
        // every table was converted: the old data are gone, nothing to convert again
        if (steps.EnsureServerRunning())
            steps.BackupAllDatabases();
        steps.ShowMessage(kCutRunFinishedText);
        steps.FreeGlobals();
        return 0;
    }
    // Checked before the mark is made, so a refusal here leaves no marked run to undo. Apart from
    // the operating system test this is the only path that returns -1.
    if (!steps.CheckStartUp()) {
        steps.FreeGlobals();
        return -1;
    }
    // The mark has to precede OpenCommon, which may create Common: FreeGlobals undoes only a run
    // that was marked.
    if (const QString notMarked = steps.MarkRun(); !notMarked.isEmpty()) {
        steps.ShowMessage(notMarked);
        steps.FreeGlobals();
        return 0;
    }
    if (!steps.EnsureServerRunning()) {
        steps.FreeGlobals();
        return 0;
    }
    bool common = false;
    // Anything thrown counts as a database that did not open, so control still reaches FreeGlobals
    // and the marked run is undone.
    try {
        common = steps.OpenCommon();
    } catch (...) {
        common = false;
    }
    if (!common) {
        steps.FreeGlobals();
        return 0;
    }
    steps.RunConvertDialog(allowStart);
    steps.FreeGlobals();
    return 0;
}

// ---- Start checks ---------------------------------------------------------------

bool StorageFreeSpace(const QString &path, qint64 &freeBytes, QString &mountPoint)
{
    // A folder that does not exist yet lies on the file system of its nearest
    // existing parent.
    QString dir = QDir::cleanPath(path);
    // Each turn drops the last path part: for /data/kto/db with only /data present it tries
    // /data/kto, then /data. A path that is its own parent ends the search, since otherwise a
    // missing root would repeat for ever.
    while (!QFileInfo::exists(dir)) {
        const QString parent = QFileInfo(dir).path();
        if (parent == dir)
            return false;
        dir = parent;
    }
    const QStorageInfo storage(dir);
    if (!storage.isValid() || !storage.isReady())
        return false;
    freeBytes = storage.bytesAvailable();
    mountPoint = storage.rootPath();
    return freeBytes >= 0;
}

// Returns the figure and leaves the decision to the caller. The -1 for an unknown amount lies
// below any positive minimum, so a caller that compares with its minimum refuses it too. With
// 10,000,000 bytes free and a minimum of 10240 KB, freeKb is 9765 and the box asks for 475 KB
// more.
qint64 CheckDiskSpace(const QString &path, qint64 minimumKb, const TFreeSpaceProbe &probe)
{
    if (path.isEmpty() || QDir::isRelativePath(path))
        return -1;
    qint64 freeBytes = 0;
    QString mountPoint;
    if (!probe(path, freeBytes, mountPoint))
        return -1;
    const qint64 freeKb = freeBytes / 1024;
    if (freeKb >= minimumKb)
        return freeKb;
    platform::ui::MessageDlg(QStringLiteral("Det finns endast ") + QString::number(freeKb)
                                 + QStringLiteral(" kb ledigt på disk ") + mountPoint + QStringLiteral(":") + kCR
                                 + QStringLiteral("Du bör frigöra minst ") + QString::number(minimumKb - freeKb)
                                 + QStringLiteral("kb innan du fortsätter!"),
                             platform::ui::mtWarning, platform::ui::mbOKOnly);
    return freeKb;
}

bool CheckOldData(const TStartCheck &check, const TFreeSpaceProbe &probe)
{
    if (check.KtoDataPath.isEmpty() || QDir::isRelativePath(check.KtoDataPath))
        return false;   // no old data folder: refused without a message
    const qint64 needKb = std::max(check.NeedKb, kMinimumFreeKb);
    if (CheckDiskSpace(check.DatabaseFolder, needKb, probe) < needKb)
        return false;
    // the row logs and the renamed register go into the old data folder
    qint64 bytes = 0;
    QString databaseDisk, oldDisk;
    // Two folders with the same mount point share their free space, and the check above already
    // covers it. If either probe fails the disks count as different, and the second check then
    // decides.
    const bool sameDisk = probe(check.DatabaseFolder, bytes, databaseDisk) && probe(check.KtoDataPath, bytes, oldDisk)
                          && oldDisk == databaseDisk;
    if (!sameDisk && CheckDiskSpace(check.KtoDataPath, kMinimumFreeKb, probe) < kMinimumFreeKb)
        return false;
    try {
        const QString path = platform::paths::findNoCase(check.KtoDataPath, QStringLiteral("BESREG.DBF"));
        if (path.isEmpty())
            throw platform::Exception(QStringLiteral("BESREG.DBF saknas"));
        // Opening the table is the whole test; no row is asked for here. A missing file is thrown
        // into the same handler, so both cases give one message.
        platform::dbf::DbfTable table(path);
        return true;
    } catch (const platform::Exception &) {
        ShowMessageDlg(QStringLiteral("Felaktig sökväg till databas eller saknad BESREG.DBF|MDX.") + kCR + kCR
                           + QStringLiteral("Programmet kommer att avslutas!"),
                       mtInformation, mbOKOnly);
        return false;
    }
}

bool CheckBDESettings(bool, const QString &) { return true; }

bool CheckStartUp(const TStartCheck &check, const TFreeSpaceProbe &probe)
{
    return CheckOldData(check, probe) && CheckBDESettings(true, QStringLiteral("LOCALSHARE=TRUE"));
}

// ---- The real steps ----------------------------------------------------------------

namespace {

// Shared by the start check, the leftover clean-up and the dialog, so all three use the same old
// data folder, including the fallback when the setting is empty.
TRebuildSettings SettingsOf(const TGlobals &globals)
{
    TRebuildSettings s;
    s.KtoDataPath = globals.KtoDataPath.isEmpty() ? platform::paths::oldDataDir() : globals.KtoDataPath;
    s.DataPath = globals.DataPath();
    s.IniFile = globals.IniFileName;
    s.ImagesPath = globals.ImagesPath();
    s.DatabaseVersion = platform::version::Velkatun().value(QStringLiteral("DatabaseVersion"));
    s.PortalURL = TGlobals::DefaultPortalURL();
    return s;
}

} // namespace

bool TVelkatunSteps::OsSupported() { return IsWindows2000OrLater(); }
void TVelkatunSteps::DisableGhosting() { DisableWindowsGhosting(); }
QString TVelkatunSteps::ProductName() { return platform::version::Velkatun().value(QStringLiteral("ProductName")); }
bool TVelkatunSteps::OtherInstanceRunning(const QString &name) { return ::OtherInstanceRunning(name); }
bool TVelkatunSteps::MutexExists(const QString &name) { return ::MutexExists(name); }

namespace {

// The process that handed over to this one: the id the hand-over names, when
// that process started this one (and so still lives and waits for it); else 0.
qint64 handOverProcess()
{
    bool number = false;
    const qint64 pid = qEnvironmentVariable(kHandOverProcessVariable).toLongLong(&number);
    // On Unix process 1 adopts orphans, so it is not accepted as a starter. An unset or
    // non-numeric variable leaves number false and gives 0; a variable holding 4312 counts only
    // while the parent's id is 4312 as well.
    return number && pid > 1 && pid == platform::ParentProcessId() ? pid : 0;
}

} // namespace

bool TVelkatunSteps::StarterHoldsLock(const QString &name)
{
    const qint64 starter = handOverProcess();
    return starter != 0 && platform::NamedLockHeldBy(name, starter);
}

bool TVelkatunSteps::StarterHoldsDatabasesLock(const QString &name)
{
    const qint64 starter = handOverProcess();
    return starter != 0 && platform::FolderLockHeldBy(databaseFolder(), name, starter);
}
void TVelkatunSteps::ShowMessage(const QString &text) { ShowMessageDlg(text, mtInformation, mbOKOnly); }

void TVelkatunSteps::SetTitle(const QString &title)
{
    QApplication::setApplicationName(title);
    QApplication::setApplicationDisplayName(title);
}

void TVelkatunSteps::CreateGlobals()
{
    platform::paths::makeUserDirs();
    Globals = new TGlobals();   // it installs the database layer's host
    DbGlobals = new TDbGlobals();
}

QString TVelkatunSteps::databaseFolder() { return platform::sql::Instance(DbGlobals->DbHostName()).folder(); }

bool TVelkatunSteps::CheckStartUp()
{
    TStartCheck check;
    check.KtoDataPath = SettingsOf(*Globals).KtoDataPath;
    check.DatabaseFolder = databaseFolder();
    // Planned after a cut-off run has been settled, so databases dropped by that undo are counted
    // as new again.
    check.NeedKb = SpaceNeedKb(PlannedWork(check.KtoDataPath, *DbGlobals));
    // The qualifier is needed: inside the class the member of the same name hides the free
    // function.
    return rebuild::CheckStartUp(check, probe_);
}

bool TVelkatunSteps::EnsureServerRunning() { return DbGlobals->EnsureServerRunning(); }

bool TVelkatunSteps::OtherInstanceOnDatabases(const QString &name)
{
    // a lock that cannot be made at all blocks no one: the folder was found usable just before
    return platform::TakeFolderLock(databaseFolder(), name) == platform::NamedLockResult::HeldElsewhere;
}

bool TVelkatunSteps::DatabasesLockExists(const QString &name) { return platform::FolderLockExists(databaseFolder(), name); }

void TVelkatunSteps::RemoveLeftoverFiles()
{
    // the run's mark beside the databases, the settings file and its prepared copy
    for (const QString &folder : {databaseFolder(), QFileInfo(Globals->IniFileName).absolutePath()})
        platform::RemoveLeftReplacements(folder);
    // the row logs in the old data, where only the run's own files are its to remove
    RemoveCutRowLogs(SettingsOf(*Globals).KtoDataPath, *DbGlobals);
}

TCutRebuild TVelkatunSteps::SettleCutRun() { return SettleCutRebuildAtStart(*Globals, *DbGlobals); }

void TVelkatunSteps::BackupAllDatabases() { BackupAfterRebuild(*DbGlobals); }

QString TVelkatunSteps::MarkRun()
{
    try {
        BeginRebuildRun(DbGlobals->DbHostName(), {PreparedSettingsFile(Globals->IniFileName)});
        // Set only once the mark exists; if BeginRebuildRun raises, FreeGlobals has no run to
        // undo.
        marked_ = true;
        return {};
    } catch (const platform::Exception &e) {
        return QStringLiteral("Rekonstruktionen kan inte starta:") + kCR + e.message();
    }
}

bool TVelkatunSteps::OpenCommon()
{
    RebuildCutPoint("master");
    return DbGlobals->OpenCommon(false);
}

void TVelkatunSteps::RunConvertDialog(bool autoExit)
{
    TDBConvertDlg dialog(*DbGlobals, SettingsOf(*Globals));
    dialog.AutoExit = autoExit;
    dialog.exec();
    converted_ = dialog.Succeeded();
}

// Common is closed before the undo, because the undo drops databases this process may hold open.
// The host name is read while DbGlobals still exists. A run that converted, or was never marked,
// skips the undo, and a second call does nothing since both pointers are null by then.
void TVelkatunSteps::FreeGlobals()
{
    if (DbGlobals) {
        DbGlobals->CloseCommon();
        // what a failing run could not drop stays marked for the next start
        if (marked_ && !converted_)
            SettleCutRebuild(DbGlobals->DbHostName());
    }
    delete DbGlobals;
    DbGlobals = nullptr;
    delete Globals;
    Globals = nullptr;
}

int RunVelkatun(int argc, char **argv)
{
    QApplication app(argc, argv);
    platform::ui::InstallQtTranslations();
    platform::ui::InstallInputRules();
    // a write that waits for another program's lock of its file shows that it waits
    platform::sql::SetLockWaitNotice(&platform::ui::WaitCursor::UntilIdle);
    TVelkatunSteps steps;
    return RunRebuild(steps, QApplication::arguments());
}

} // namespace rebuild
