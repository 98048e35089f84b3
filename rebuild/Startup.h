#pragma once
// The rebuild program's entry: whether the conversion may run at all (one
// copy, not beside the main program or the backup program unless the running
// program started it for its hand-over), the settings and database objects,
// the same one-copy rules on the folder of the databases whatever the
// session (a server name that gives no folder is told by the server step in
// one box, and nothing is written anywhere), a run found cut off settled, the start checks (disk space and the
// old herd register), the database instance, Common opened or created, and
// the conversion dialog. The exit code tells the main
// program whether its start or operating-system check failed (-1, which a
// parent sees as 255) or not (0); whether the conversion completed is told by
// the settings file's `Rekonstruktion` `Version` alone.
//
// "/ALLOWSTART" lets the run go on beside a running program only when that
// program handed over to it: the process that started this one, whose id the
// hand-over names (kHandOverProcessVariable), holds the program's locks. Any
// other start beside a running program is refused as a start without it.
//
// Before anything is written into the folder of the databases the run takes
// that folder; a run found cut off is settled before any other check: one cut
// off while converting is undone, told in one message, and the conversion
// then runs again; one cut off in its finishing renames is finished as the
// program's start finishes it (the settings read again, every database backed
// up) and told, and nothing is converted. This run marks itself before its
// first write there.
//
// The decisions live in RunRebuild; everything that reaches outside is a
// virtual of TRebuildSteps, so the tests run the sequence with fakes.

#include "CommonSql/RebuildRun.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace rebuild {

inline const QString kAllowStart = QStringLiteral("/ALLOWSTART");
inline const QString kRebuildTitle = QStringLiteral("Rekonstruera databas");
// The running program's lock, in the session and in the folder of the databases.
inline const QString kProgramLockName = QStringLiteral("Quelmira");
inline const QString kCutRunFinishedText =
    QStringLiteral("Den senaste rekonstruktionen av databaserna avbröts i sitt sista steg.\r\r"
                   "Den har nu slutförts och rekonstruktionen är klar.");

class TRebuildSteps {
public:
    virtual ~TRebuildSteps() = default;
    virtual bool OsSupported() = 0;
    virtual void DisableGhosting() = 0;
    virtual QString ProductName() = 0;
    // Takes the named lock for the process's life; true when another holds it.
    virtual bool OtherInstanceRunning(const QString &name) = 0;
    virtual bool MutexExists(const QString &name) = 0;
    // True when the process that handed over to this one started it and
    // holds the lock (in the session, or in the folder of the databases).
    virtual bool StarterHoldsLock(const QString &name) = 0;
    virtual bool StarterHoldsDatabasesLock(const QString &name) = 0;
    // An information message with OK (ShowMessageDlg).
    virtual void ShowMessage(const QString &text) = 0;
    virtual void SetTitle(const QString &title) = 0;
    virtual void CreateGlobals() = 0;
    // The folder of the databases that the settings' server names; empty
    // when it names none.
    virtual QString DatabaseFolder() = 0;
    virtual bool CheckStartUp() = 0;
    virtual bool EnsureServerRunning() = 0;
    // The same locks in the folder of the databases, which hold across
    // sessions: taken for the process's life (true when another process holds
    // it), and tested.
    virtual bool OtherInstanceOnDatabases(const QString &name) = 0;
    virtual bool DatabasesLockExists(const QString &name) = 0;
    // The new files that replacements cut short by a killed process left
    // beside the files this program replaces (platform/core/FileReplace.h):
    // its mark and settings, and its row logs in the old data.
    virtual void RemoveLeftoverFiles() = 0;
    // A run cut off before its end is settled (CommonSql/RebuildRun.h); the
    // settings are read again when it was finished.
    virtual TCutRebuild SettleCutRun() = 0;
    // Every database backed up after a rebuild (app/RebuildSettle.h).
    virtual void BackupAllDatabases() = 0;
    // Marks this run before its first write to the folder of the databases;
    // empty when marked, else why not, in Swedish.
    virtual QString MarkRun() = 0;
    // Opens or creates Common; may raise.
    virtual bool OpenCommon() = 0;
    virtual void RunConvertDialog(bool autoExit) = 0;
    virtual void FreeGlobals() = 0;
};

// The entry sequence; returns the exit code (-1 or 0).
int RunRebuild(TRebuildSteps &steps, const QStringList &arguments);

// ---- Start checks ---------------------------------------------------------------

// The free space of a folder's file system: bytes available and its mount
// point; false when it cannot be told. Tests replace it.
using TFreeSpaceProbe = std::function<bool(const QString &path, qint64 &freeBytes, QString &mountPoint)>;
bool StorageFreeSpace(const QString &path, qint64 &freeBytes, QString &mountPoint);

// The free space in KB (64 bits) of the file system the path lies on; -1
// without a message for an empty or relative path or one whose space cannot be
// told. Below the minimum the plain box warns, naming the mount point.
qint64 CheckDiskSpace(const QString &path, qint64 minimumKb, const TFreeSpaceProbe &probe = StorageFreeSpace);

// Where the conversion reads and writes, and what it needs there.
struct TStartCheck {
    QString KtoDataPath;      // the old data
    QString DatabaseFolder;   // the databases' instance folder
    qint64 NeedKb = 0;        // what the conversion needs there (SpaceNeed.h)
};

// The space the conversion needs on the databases' file system and, when the
// old data lie on another one, 10240 KB there; then BESREG.DBF readable in the
// old data folder (found in any case). Nothing is written. The refusals show
// their messages.
bool CheckOldData(const TStartCheck &check, const TFreeSpaceProbe &probe = StorageFreeSpace);

// There is no database engine to configure: the dBase reader needs no
// settings, so the check always passes.
bool CheckBDESettings(bool showMessage, const QString &overrides);

// CheckOldData, then the engine check.
bool CheckStartUp(const TStartCheck &check, const TFreeSpaceProbe &probe = StorageFreeSpace);

// The real steps: the settings and database objects, the checks on the real
// disk (or the probe given), the mark of the run, the instance and Common, the
// dialog. A run that did not complete is undone by its mark: every database
// it made, the instance's "master" included, is dropped, so the instance is
// left as it was found.
class TVelkatunSteps : public TRebuildSteps {
public:
    explicit TVelkatunSteps(TFreeSpaceProbe probe = StorageFreeSpace) : probe_(std::move(probe)) {}
    bool OsSupported() override;
    void DisableGhosting() override;
    QString ProductName() override;
    bool OtherInstanceRunning(const QString &name) override;
    bool MutexExists(const QString &name) override;
    bool StarterHoldsLock(const QString &name) override;
    bool StarterHoldsDatabasesLock(const QString &name) override;
    void ShowMessage(const QString &text) override;
    void SetTitle(const QString &title) override;
    void CreateGlobals() override;
    QString DatabaseFolder() override { return databaseFolder(); }
    bool CheckStartUp() override;
    bool EnsureServerRunning() override;
    bool OtherInstanceOnDatabases(const QString &name) override;
    bool DatabasesLockExists(const QString &name) override;
    void RemoveLeftoverFiles() override;
    TCutRebuild SettleCutRun() override;
    void BackupAllDatabases() override;
    QString MarkRun() override;
    bool OpenCommon() override;
    void RunConvertDialog(bool autoExit) override;
    void FreeGlobals() override;

private:
    static QString databaseFolder();
    TFreeSpaceProbe probe_;
    bool marked_ = false;
    bool converted_ = false;
};

// Runs the rebuild program: the real steps. Returns the exit code.
int RunVelkatun(int argc, char **argv);

} // namespace rebuild
