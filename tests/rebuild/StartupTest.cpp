// The rebuild program's entry with fakes (order, exit codes, refusals), the
// start checks with a fake disk, and the finishing steps.

#include "RebuildEnv.h"

#include "OldDataTree.h"

#include "rebuild/Finish.h"
#include "rebuild/SpaceNeed.h"
#include "rebuild/Startup.h"
#include "platform/core/IniFile.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace rebuild;

namespace {

struct FakeSteps : TRebuildSteps {
    QStringList log;
    bool os = true, otherInstance = false, checkStartUp = true, server = true, common = true, commonThrows = false;
    // Names that MutexExists reports as held in this session. databaseLocks is the counterpart for
    // the folder of the databases; the two are separate lists so that a case can hold a lock in
    // one place and not in the other.
    QStringList heldLocks;
    bool otherOnDatabases = false;
    QStringList databaseLocks;   // held in the folder of the databases by another session
    bool OsSupported() override { log << QStringLiteral("os"); return os; }
    void DisableGhosting() override { log << QStringLiteral("ghosting"); }
    QString ProductName() override { return QStringLiteral("Quelmira"); }
    bool OtherInstanceRunning(const QString &name) override { log << QStringLiteral("instance ") + name; return otherInstance; }
    bool MutexExists(const QString &name) override { log << QStringLiteral("mutex ") + name; return heldLocks.contains(name); }
    // Asked in addition to heldLocks and databaseLocks: a lock that is held lets the run go on
    // only when the starting process is the one holding it, and that is decided for the session
    // and for the folder separately.
    QStringList starterLocks, starterDatabaseLocks;   // held by the process that handed over
    bool StarterHoldsLock(const QString &name) override
    {
        log << QStringLiteral("starter ") + name;
        return starterLocks.contains(name);
    }
    bool StarterHoldsDatabasesLock(const QString &name) override
    {
        log << QStringLiteral("starter folder ") + name;
        return starterDatabaseLocks.contains(name);
    }
    void ShowMessage(const QString &text) override { log << QStringLiteral("message ") + text; }
    void SetTitle(const QString &title) override { log << QStringLiteral("title ") + title; }
    void CreateGlobals() override { log << QStringLiteral("globals"); }
    QString folder = QStringLiteral("/data/Databases/QUELMIRA");   // empty: the server names none
    QString DatabaseFolder() override { return folder; }
    bool CheckStartUp() override { log << QStringLiteral("check"); return checkStartUp; }
    bool EnsureServerRunning() override { log << QStringLiteral("server"); return server; }
    bool OtherInstanceOnDatabases(const QString &name) override
    {
        log << QStringLiteral("folder instance ") + name;
        return otherOnDatabases;
    }
    bool DatabasesLockExists(const QString &name) override
    {
        log << QStringLiteral("folder lock ") + name;
        return databaseLocks.contains(name);
    }
    // Left as constructed, it stands for no cut run: the full sequence then goes from "cut?"
    // straight to "check" without a message.
    TCutRebuild cut;
    // Empty means that the run was marked. Any text is a failure, which is shown to the user as it
    // stands and ends the run before the server is started.
    QString markFailure;
    TCutRebuild SettleCutRun() override
    {
        log << QStringLiteral("cut?");
        return cut;
    }
    void BackupAllDatabases() override { log << QStringLiteral("backup"); }
    void RemoveLeftoverFiles() override { log << QStringLiteral("leftovers"); }
    QString MarkRun() override
    {
        log << QStringLiteral("mark");
        return markFailure;
    }
    bool OpenCommon() override
    {
        log << QStringLiteral("common");
        // The entry is logged before the throw, so "common" is still the last step when the case
        // "common raises" looks at the log.
        if (commonThrows)
            throw platform::EAbort();
        return common;
    }
    // The flag ends up as a digit in the entry: "dialog 1" for a run that was handed over with
    // kAllowStart, "dialog 0" for one started in another way.
    void RunConvertDialog(bool autoExit) override { log << QStringLiteral("dialog %1").arg(autoExit); }
    void FreeGlobals() override { log << QStringLiteral("free"); }
};

// The argument list begins with the program's own name, as on a command line; the tests append the
// parameters after it.
const QStringList kProgram = {QStringLiteral("velkatun")};

} // namespace

// The running program's hand-over: the process that started the run holds
// the program's locks, in the session and in the folder of the databases.
TEST(RebuildStartup, FullSequenceStartedByTheMainProgram)
{
    FakeSteps steps;
    // All four lists must hold the name. Taking it out of starterDatabaseLocks alone gives the
    // refusal tested in the case "starter holds the session's lock, not the folder's".
    steps.heldLocks = steps.databaseLocks = steps.starterLocks = steps.starterDatabaseLocks = {QStringLiteral("Quelmira")};
    EXPECT_EQ(RunRebuild(steps, kProgram + QStringList{QStringLiteral("/ALLOWSTART")}), 0);
    // The whole log is compared, so an extra call fails as well as a missing one. The starter's
    // session lock is accepted without any "mutex" entry, while in the folder the lock is looked
    // up first and the starter asked after it. Leftovers and a cut run are handled before the
    // start check, the run is marked before the server is started, and "backup" does not occur in
    // an ordinary run.
    EXPECT_EQ(steps.log, (QStringList{QStringLiteral("os"), QStringLiteral("ghosting"),
                                      QStringLiteral("instance Rekonstruera databas - Quelmira"),
                                      QStringLiteral("starter Quelmira"),
                                      QStringLiteral("title Rekonstruera databas"), QStringLiteral("globals"),
                                      QStringLiteral("folder instance Rekonstruera databas - Quelmira"),
                                      QStringLiteral("folder lock Quelmira"), QStringLiteral("starter folder Quelmira"),
                                      QStringLiteral("leftovers"), QStringLiteral("cut?"), QStringLiteral("check"), QStringLiteral("mark"),
                                      QStringLiteral("server"), QStringLiteral("common"),
                                      QStringLiteral("dialog 1"), QStringLiteral("free")}));
}

// Runs RunRebuild once per table row and checks three things: the exit code, the step at which the
// run stopped, and whether the conversion dialog was reached.
TEST(RebuildStartup, RefusalsAndExitCodes)
{
    struct Case {
        const char *what;
        QStringList arguments;
        // Changes a fresh FakeSteps whose defaults let everything pass, so a row states only what
        // differs from a run that succeeds.
        std::function<void(FakeSteps &)> setUp;
        int exitCode;
        QString lastStep;   // the last step before the objects are freed
        bool converted = false;
    };
    // This is the complete log entry, with the "message " prefix that ShowMessage adds. The name
    // of the program in the way occurs twice in the text; the rows for the other programs spell
    // out the same sentence with their own names.
    const QString refusal = QStringLiteral("message Rekonstruktion kan inte utföras då Quelmira körs.\r\rAvsluta Quelmira och försök igen!\r");
    const QStringList quelmira = {QStringLiteral("Quelmira")};
    // Only an unsupported operating system and a failed start check end with -1. Refusals end with
    // 0, and so do a server that does not start and a common database that does not open.
    // kAllowStart alone never gets past a held lock, and neither does the number of parameters:
    // the starter has to hold the lock too.
    const std::vector<Case> cases = {
        {"os", {}, [](FakeSteps &s) { s.os = false; }, -1,
         QStringLiteral("message Programmet kan inte startas under detta operativsystem!")},
        {"second copy", {}, [](FakeSteps &s) { s.otherInstance = true; }, 0,
         QStringLiteral("instance Rekonstruera databas - Quelmira")},
        {"main program by hand", {}, [&](FakeSteps &s) { s.heldLocks = quelmira; }, 0, refusal},
        {"main program, \"/ALLOWSTART\" by hand", {kAllowStart},
         [&](FakeSteps &s) { s.heldLocks = s.databaseLocks = quelmira; }, 0, refusal},
        {"main program, two parameters", {QStringLiteral("a"), QStringLiteral("b")},
         [&](FakeSteps &s) { s.heldLocks = s.databaseLocks = quelmira; }, 0, refusal},
        {"starter holds the session's lock, not the folder's", {kAllowStart},
         [&](FakeSteps &s) { s.heldLocks = s.databaseLocks = s.starterLocks = quelmira; }, 0, refusal},
        {"two parameters, nothing running", {QStringLiteral("a"), QStringLiteral("b")}, [](FakeSteps &) {}, 0,
         QStringLiteral("dialog 0"), true},
        {"backup program", {QStringLiteral("/allowstart")},
         [](FakeSteps &s) { s.heldLocks = {QStringLiteral("Säkerhetskopiera Quelmira")}; }, 0,
         QStringLiteral("message Rekonstruktion kan inte utföras då Säkerhetskopiera Quelmira körs.\r\r"
                        "Avsluta Säkerhetskopiera Quelmira och försök igen!\r")},
        {"main program of another session", {}, [&](FakeSteps &s) { s.databaseLocks = quelmira; }, 0, refusal},
        {"main program of another session, \"/ALLOWSTART\"", {kAllowStart},
         [&](FakeSteps &s) { s.databaseLocks = quelmira; }, 0, refusal},
        {"rebuild program of another session", {QStringLiteral("/ALLOWSTART")},
         [](FakeSteps &s) { s.otherOnDatabases = true; }, 0,
         QStringLiteral("message Rekonstruktion kan inte utföras då Rekonstruera databas körs.\r\r"
                        "Avsluta Rekonstruera databas och försök igen!\r")},
        {"server without a folder", {}, [](FakeSteps &s) { s.folder.clear(); s.server = false; }, 0,
         QStringLiteral("server")},
        {"start check", {QStringLiteral("/ALLOWSTART")}, [](FakeSteps &s) { s.checkStartUp = false; }, -1, QStringLiteral("check")},
        {"server", {QStringLiteral("/ALLOWSTART")}, [](FakeSteps &s) { s.server = false; }, 0, QStringLiteral("server")},
        {"common", {QStringLiteral("/ALLOWSTART")}, [](FakeSteps &s) { s.common = false; }, 0, QStringLiteral("common")},
        {"common raises", {QStringLiteral("/ALLOWSTART")}, [](FakeSteps &s) { s.commonThrows = true; }, 0, QStringLiteral("common")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new fake for each row keeps the log and the locks of one case out of the next.
        FakeSteps steps;
        c.setUp(steps);
        EXPECT_EQ(RunRebuild(steps, kProgram + c.arguments), c.exitCode);
        QStringList log = steps.log;
        // "free" is there only when the run got far enough to need it, so it is taken off if
        // present and the entry before it is compared. The message on failure still prints the
        // untouched log.
        if (log.last() == QLatin1String("free"))
            log.removeLast();
        EXPECT_EQ(log.last(), c.lastStep) << steps.log.join(u'|').toStdString();
        // Either digit counts as a conversion, since a row may start the dialog with or without
        // automatic exit. The row with two parameters and nothing running is the one expected to
        // get there.
        const bool converted = steps.log.contains(QStringLiteral("dialog 0")) || steps.log.contains(QStringLiteral("dialog 1"));
        EXPECT_EQ(converted, c.converted);
        // a refusal comes before any run is settled or marked; a server
        // without a folder before any lock in the folder too
        if (c.lastStep.startsWith(QLatin1String("message Rekonstruktion kan inte utföras")))
            EXPECT_FALSE(steps.log.contains(QStringLiteral("leftovers")) || steps.log.contains(QStringLiteral("cut?")));
        // Without a folder the server comes first instead of after the checks. As it fails to
        // start in this row, none of the steps that work on the folder may have left an entry.
        if (steps.folder.isEmpty())
            EXPECT_EQ(steps.log.filter(QRegularExpression(QStringLiteral("^(folder|leftovers|cut|check|mark)"))),
                      QStringList());
    }
}

// A run found cut off is settled before any other check. One cut off while
// converting is told once and the conversion runs again; one cut off in its
// renames is finished with the backup and told, and nothing is converted; one
// that cannot be undone, or a run that cannot be marked, converts nothing.
TEST(RebuildStartup, ACutRunIsSettledBeforeTheChecks)
{
    const QStringList allow = kProgram + QStringList{kAllowStart};
    FakeSteps undone;
    undone.cut.Outcome = TCutRebuildOutcome::Undone;
    undone.cut.Dropped = {QStringLiteral("Common"), QStringLiteral("SE001234"), QStringLiteral("master")};
    EXPECT_EQ(RunRebuild(undone, allow), 0);
    // Only the part from "cut?" on is compared here; the steps before it are covered by the full
    // sequence.
    const QStringList tail = undone.log.mid(undone.log.indexOf(QStringLiteral("cut?")));
    // The message comes directly after the run is settled, and the rest is the ordinary sequence
    // from the start check to the dialog: an undone run leads to a complete new conversion.
    EXPECT_EQ(tail, (QStringList{QStringLiteral("cut?"), QStringLiteral("message ") + CutRebuildText(undone.cut),
                                 QStringLiteral("check"), QStringLiteral("mark"), QStringLiteral("server"),
                                 QStringLiteral("common"), QStringLiteral("dialog 1"), QStringLiteral("free")}));
    // The names are joined with commas and with "och" before the last one, so three dropped
    // databases read "Common, SE001234 och master".
    EXPECT_EQ(CutRebuildText(undone.cut),
              QStringLiteral("Den senaste rekonstruktionen av databaserna avbröts innan den var klar.\r\r"
                             "Databaserna Common, SE001234 och master som den hann skapa har tagits bort "
                             "och rekonstruktionen görs nu om."));

    FakeSteps finished;   // cut off in its renames: the old data are gone, the start check would refuse
    finished.cut.Outcome = TCutRebuildOutcome::Finished;
    // Shows that the start check is skipped: had it been asked, the run would have ended with -1,
    // as the row "start check" does, and not with 0.
    finished.checkStartUp = false;
    EXPECT_EQ(RunRebuild(finished, kProgram), 0);
    // The server has to run before the backup can be taken, and the message follows when both are
    // done. No "mark", "common" or "dialog" may appear, as there is nothing left to convert.
    EXPECT_EQ(finished.log.mid(finished.log.indexOf(QStringLiteral("cut?"))),
              (QStringList{QStringLiteral("cut?"), QStringLiteral("server"), QStringLiteral("backup"),
                           QStringLiteral("message ") + kCutRunFinishedText, QStringLiteral("free")}));

    FakeSteps stuck;
    stuck.cut.Outcome = TCutRebuildOutcome::Failed;
    // The failure text names the database and its file, and CutRebuildText works it into the
    // message. After that message only "free" follows, so the run is neither marked nor converted,
    // yet the exit code is 0.
    stuck.cut.Failure = QStringLiteral("Databasen SE001234 (filen /d/SE001234.sqlite) kan inte tas bort.");
    EXPECT_EQ(RunRebuild(stuck, allow), 0);
    EXPECT_EQ(stuck.log.mid(stuck.log.indexOf(QStringLiteral("cut?"))),
              (QStringList{QStringLiteral("cut?"), QStringLiteral("message ") + CutRebuildText(stuck.cut),
                           QStringLiteral("free")}));

    FakeSteps unmarked;
    unmarked.markFailure = QStringLiteral("Rekonstruktionen kan inte starta:\rKan inte spara filen ...");
    EXPECT_EQ(RunRebuild(unmarked, allow), 0);
    // The text from MarkRun is shown unchanged, and the server is not started afterwards.
    EXPECT_EQ(unmarked.log.mid(unmarked.log.indexOf(QStringLiteral("mark"))),
              (QStringList{QStringLiteral("mark"), QStringLiteral("message ") + unmarked.markFailure,
                           QStringLiteral("free")}));
}

// CheckDiskSpace gives back the free space in whole KB, or -1 when the path cannot be checked, and
// warns only when less is free than asked for.
TEST(RebuildStartup, DiskSpaceWarningNamesTheMountPoint)
{
    platform::ui::ScriptedMessages messages;
    auto disk = [](qint64 freeKb) {
        return [freeKb](const QString &, qint64 &bytes, QString &mount) {
            // The extra 1023 bytes leave the disk one byte short of the next KB: 10239 * 1024 +
            // 1023 is 10485759, while 10240 KB is 10485760. The result must still be 10239, so the
            // bytes are rounded down.
            bytes = freeKb * 1024 + 1023;
            mount = QStringLiteral("/media/gammal");
            return true;
        };
    };
    // 10239 KB free against 10240 asked for is 1 KB short, which is the "1kb" in the message. The
    // text names the mount point the disk function reported and not the folder passed in.
    EXPECT_EQ(CheckDiskSpace(QStringLiteral("/media/gammal/Data"), 10240, disk(10239)), 10239);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).text, QStringLiteral("Det finns endast 10239 kb ledigt på disk /media/gammal:\r"
                                                  "Du bör frigöra minst 1kb innan du fortsätter!"));
    EXPECT_EQ(messages.at(0).kind, platform::ui::mtWarning);
    EXPECT_EQ(messages.at(0).look, platform::ui::MessageLook::PlainBox);
    // Exactly the amount asked for is enough; the message count further down stays at 1.
    EXPECT_EQ(CheckDiskSpace(QStringLiteral("/media/gammal/Data"), 10240, disk(10240)), 10240);
    // 64 bits: more than 2 TiB free.
    EXPECT_EQ(CheckDiskSpace(QStringLiteral("/media/gammal/Data"), 10240, disk(3LL << 31)), 3LL << 31);
    // An empty path and a relative one give -1. The fake disk reports 0 KB free, so a warning
    // would have come if either path had been measured.
    EXPECT_EQ(CheckDiskSpace(QString(), 10240, disk(0)), -1);
    EXPECT_EQ(CheckDiskSpace(QStringLiteral("Data/KtoData"), 10240, disk(0)), -1);
    EXPECT_EQ(messages.count(), 1);
    // A real folder that does not exist yet lies on its parent's file system.
    testsupport::TempDir dir;
    EXPECT_GT(CheckDiskSpace(dir.file(QStringLiteral("saknas/ännu")), 0), 0);
}

TEST(RebuildStartup, OldDataCheck)
{
    platform::ui::ScriptedMessages messages;
    testsupport::TempDir dir;
    // 1 TiB free, so that space plays no part and only the old data decide the outcome.
    auto plenty = [](const QString &, qint64 &bytes, QString &mount) {
        bytes = 1LL << 40;
        mount = QStringLiteral("/");
        return true;
    };
    // The fields are the folder of the old data, the folder of the databases and the space needed
    // in KB. The old folder is still empty here, which is why the first check fails.
    const TStartCheck check{dir.path(), dir.file(QStringLiteral("QUELMIRA")), 0};
    EXPECT_FALSE(CheckStartUp(check, plenty));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).text, QStringLiteral("Felaktig sökväg till databas eller saknad BESREG.DBF|MDX.\r\r"
                                                  "Programmet kommer att avslutas!"));
    EXPECT_EQ(messages.at(0).kind, platform::ui::mtInformation);
    testsupport::OldTable reg(QStringLiteral("BESREG"));
    // Written in lower case on purpose: the table must be found whatever the case of its name,
    // also on a file system that tells the cases apart.
    ASSERT_TRUE(reg.write(dir.file(QStringLiteral("besreg.dbf"))));
    EXPECT_TRUE(CheckStartUp(check, plenty));
    EXPECT_FALSE(CheckStartUp({QString(), check.DatabaseFolder, 0}, plenty));   // no folder: refused without a message
    // A relative folder is refused like an empty one, also without a message.
    EXPECT_FALSE(CheckStartUp({QStringLiteral("gammal/data"), check.DatabaseFolder, 0}, plenty));
    EXPECT_EQ(messages.count(), 1);
}

// The space is asked where the databases are written, as much as the
// conversion needs and never less than 10240 KB; old data on another disk
// keep 10240 KB there for the row logs.
TEST(RebuildStartup, SpaceCheckAsksWhatTheConversionNeedsWhereItWrites)
{
    testsupport::TempDir dir;
    testsupport::OldTable reg(QStringLiteral("BESREG"));
    // With BESREG in place the old data are accepted, so what the cases below refuse is refused
    // for lack of space.
    ASSERT_TRUE(reg.write(dir.file(QStringLiteral("old/BESREG.DBF"))));
    const QString old = dir.file(QStringLiteral("old"));
    const QString databases = QStringLiteral("/srv/databaser/QUELMIRA");
    // the databases lie on /srv, the old data on /home
    auto disks = [&](qint64 databaseKb, qint64 oldKb) {
        // The inner function copies the two sizes, because it is called after disks() has returned
        // and its parameters are gone.
        return [=](const QString &path, qint64 &bytes, QString &mount) {
            const bool database = path.startsWith(QLatin1String("/srv"));
            bytes = (database ? databaseKb : oldKb) * 1024;
            mount = database ? QStringLiteral("/srv") : QStringLiteral("/home");
            return true;
        };
    };
    // An empty message means that the check must pass. The shortages follow from the figures:
    // 30000 - 29000 = 1000; a need of 2048 is raised to 10240, and 10240 - 150 = 10090; the old
    // data's disk lacks 10240 - 10239 = 1. The first row has exactly enough on both disks. 1LL <<
    // 30 KB is 1 TiB, so that the other disk cannot be the one that fails.
    const struct {
        const char *what;
        qint64 needKb, databaseKb, oldKb;
        const char *message;
    } cases[] = {
        {"enough", 30000, 30000, 10240, ""},
        {"less than the conversion needs", 30000, 29000, 1LL << 30,
         "Det finns endast 29000 kb ledigt på disk /srv:\rDu bör frigöra minst 1000kb innan du fortsätter!"},
        {"never less than 10240 KB", 2048, 150, 1LL << 30,
         "Det finns endast 150 kb ledigt på disk /srv:\rDu bör frigöra minst 10090kb innan du fortsätter!"},
        {"the old data's disk", 2048, 1LL << 30, 10239,
         "Det finns endast 10239 kb ledigt på disk /home:\rDu bör frigöra minst 1kb innan du fortsätter!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Created anew for each case, so that the texts joined below are those of this case alone.
        platform::ui::ScriptedMessages messages;
        EXPECT_EQ(CheckOldData({old, databases, c.needKb}, disks(c.databaseKb, c.oldKb)), *c.message == 0);
        EXPECT_EQ(messages.texts().join(u'|'), QString::fromUtf8(c.message));
    }
    // one disk for both: the conversion's need alone
    platform::ui::ScriptedMessages messages;
    // The same mount point for every path tells the check that both folders share a disk.
    auto oneDisk = [](const QString &, qint64 &bytes, QString &mount) {
        bytes = 20000 * 1024;
        mount = QStringLiteral("/");
        return true;
    };
    // 20000 KB free covers a need of 20000. If the 10240 KB for the row logs were added on a
    // shared disk, 30240 would be needed and this would fail. One KB more than is free is refused,
    // with the single message counted below.
    EXPECT_TRUE(CheckOldData({old, databases, 20000}, oneDisk));
    EXPECT_FALSE(CheckOldData({old, databases, 20001}, oneDisk));
    EXPECT_EQ(messages.count(), 1);
}

// What the space check plans for: the old tables the run will read (.DBF and
// .DBT with a column map, not the index files) and the databases it will
// create; herds out of use and databases that exist already add nothing.
TEST(RebuildStartup, PlannedWorkCountsWhatTheRunWillRead)
{
    rebuildtest::RebuildEnv env;
    rebuildtest::writeOldData(env.kto(), false);
    // If the plan took in every .DBF file, OldBytes would come out 5000 too high below.
    rebuildtest::writeFile(env.kto(QStringLiteral("FODTAB.DBF")), QByteArray(5000, 'x'));   // read by no map
    // The expected sum is taken from the files on disk, so the test does not depend on how large
    // writeOldData makes them.
    auto bytesOf = [&](const QStringList &files) {
        qint64 bytes = 0;
        for (const QString &file : files)
            bytes += QFileInfo(env.kto(file)).size();
        return bytes;
    };
    const QStringList common = {QStringLiteral("BESREG.DBF"), QStringLiteral("KTOVAR.DBF"), QStringLiteral("KTOVAR.DBT"),
                                QStringLiteral("SRAPPDEF.DBF")};
    // Paths relative to a herd's folder; herdFiles puts the folder in front, once for each herd
    // that is to be converted.
    const QStringList herd = {QStringLiteral("BESUPP.DBF"), QStringLiteral("BESUPP.DBT"), QStringLiteral("BESTYP.DBF"),
                              QStringLiteral("MOSKEL/BESVAR.DBF"), QStringLiteral("MOSKEL/BESVAR.DBT"),
                              QStringLiteral("MOSKEL/RAPPDEFNF.DBF")};
    auto herdFiles = [&](const QString &folder) {
        QStringList files;
        for (const QString &f : herd)
            files << folder + u'/' + f;
        return files;
    };
    TConversionWork work = PlannedWork(env.kto(), env.db);
    // The common database and one for each of the herds 07001001 and 07001002.
    EXPECT_EQ(work.NewDatabases, 3);
    EXPECT_EQ(work.OldBytes, bytesOf(common + herdFiles(QStringLiteral("07001001")) + herdFiles(QStringLiteral("07001002"))));
    // The test data are so small that the lower limit of 10240 KB applies.
    EXPECT_EQ(SpaceNeedKb(work), 10240);
    // The rule in figures: 1024 KB for each new database plus twice the size of the old data. 10
    // << 20 bytes are 10240 KB, so the need is 3 * 1024 + 2 * 10240 = 23552 KB, above the lower
    // limit.
    EXPECT_EQ(SpaceNeedKb({10 << 20, 3}), 3 * 1024 + 2 * 10240);

    ASSERT_TRUE(env.openCommon());
    // Now the common database and that of herd 07001001 exist, so the new plan must leave out
    // their old tables as well as the databases themselves. One database and the files of 07001002
    // remain.
    ASSERT_TRUE(CreateDatabase(env.server(), QStringLiteral("SE001001")));
    work = PlannedWork(env.kto(), env.db);
    EXPECT_EQ(work.NewDatabases, 1);
    EXPECT_EQ(work.OldBytes, bytesOf(herdFiles(QStringLiteral("07001002"))));
}

TEST(RebuildFinish, OldInstallFolderAndSettings)
{
    // The last two folders are dropped and backslashes become slashes. A path with too few levels
    // gives an empty string.
    EXPECT_EQ(OldInstallFolder(QStringLiteral("C:\\Brunvall\\Quelmira\\Data")), QStringLiteral("C:/Brunvall"));
    EXPECT_EQ(OldInstallFolder(QStringLiteral("/home/anna/Old/Prog/Data")), QStringLiteral("/home/anna/Old"));
    EXPECT_EQ(OldInstallFolder(QStringLiteral("Data")), QString());

    testsupport::TempDir dir;
    TRebuildSettings s;
    // The old INI file is written one level above this folder, beside the data and not among them,
    // and that is where CopyOldSettingsFile has to find it.
    s.KtoDataPath = dir.file(QStringLiteral("Brunvall/Quelmira/Data"));
    s.IniFile = dir.file(QStringLiteral("data/quelmira.ini"));
    s.ImagesPath = dir.file(QStringLiteral("data/Images"));
    s.DatabaseVersion = QStringLiteral("6.00");
    s.PortalURL = QStringLiteral("https://www.example.se");
    QDir().mkpath(s.KtoDataPath);
    QDir().mkpath(s.ImagesPath);
    {
        platform::IniFile old(dir.file(QStringLiteral("Brunvall/Quelmira/QUELMIRA.INI")));
        // Of these entries the two that describe the old installation must disappear, "Annat" must
        // survive untouched, and the logo must be pointed at the images folder.
        old.WriteString(QStringLiteral("Sökvägar"), QStringLiteral("KtoDataPath"), QStringLiteral("C:\\Brunvall"));
        old.WriteString(QStringLiteral("Sökvägar"), QStringLiteral("Enhet"), QStringLiteral("C"));
        old.WriteString(QStringLiteral("Sökvägar"), QStringLiteral("Annat"), QStringLiteral("kvar"));
        old.WriteString(QStringLiteral("Reg"), QStringLiteral("Logo"), QStringLiteral("C:\\Pictures\\farm.bmp"));
        old.UpdateFile();
    }
    {
        // The date is set in a block of its own, after the INI file has been written, since a
        // later write would change it again. QFile needs an open file to set a time, and the block
        // closes it before the copy is made.
        QFile old(dir.file(QStringLiteral("Brunvall/Quelmira/QUELMIRA.INI")));
        ASSERT_TRUE(old.open(QIODevice::ReadWrite));
        old.setFileTime(QDateTime(QDate(2004, 6, 1), QTime(12, 0)), QFileDevice::FileModificationTime);
    }
    // The finishing steps put "_" in front of these names. One target is taken in advance, so the
    // table and the index show both outcomes: a rename that is held back and one that is done.
    for (const QString &name : {QStringLiteral("BESREG.DBF"), QStringLiteral("besreg.mdx"), QStringLiteral("_BESREG.DBF")})
        QFile(s.KtoDataPath + QLatin1Char('/') + name).open(QIODevice::WriteOnly);

    QDir().mkpath(dir.file(QStringLiteral("data")));
    // The copy has to come first, as the finishing steps change the new settings file. Its date is
    // checked before they run, because they write to it.
    ASSERT_TRUE(CopyOldSettingsFile(s));
    EXPECT_EQ(QFileInfo(s.IniFile).lastModified().date(), QDate(2004, 6, 1));   // the copy has the old file's date
    RunFinishingSteps(s, dir.file(QStringLiteral("Databases")));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("Databases/Rekonstruktion.ini"))));
    EXPECT_FALSE(QFile::exists(PreparedSettingsFile(s.IniFile)));
    platform::IniFile ini(s.IniFile);
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Sökvägar"), QStringLiteral("KtoDataPath")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Sökvägar"), QStringLiteral("Enhet")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Sökvägar"), QStringLiteral("Annat"), QString()), QStringLiteral("kvar"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Sökvägar"), QStringLiteral("KommURL"), QString()), s.PortalURL);
    // No farm.bmp lies in the images folder yet, so the entry falls back to tarno.bmp there.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Reg"), QStringLiteral("Logo"), QString()), s.ImagesPath + QStringLiteral("/tarno.bmp"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Rekonstruktion"), QStringLiteral("Version"), QString()), QStringLiteral("6.00"));
    // "_BESREG.DBF" was taken: BESREG.DBF stays; the index got its new name.
    EXPECT_TRUE(QFile::exists(s.KtoDataPath + QStringLiteral("/BESREG.DBF")));
    EXPECT_TRUE(QFile::exists(s.KtoDataPath + QStringLiteral("/_besreg.mdx")));

    // A logo that is in the images folder keeps its name; no logo stays none.
    QFile(s.ImagesPath + QStringLiteral("/farm.bmp")).open(QIODevice::WriteOnly);
    // The finishing steps have replaced the logo entry, so the old path is put back. It must be
    // saved before MigrateSettings, which is given only the settings and works on the file.
    ini.WriteString(QStringLiteral("Reg"), QStringLiteral("Logo"), QStringLiteral("C:\\Pictures\\farm.bmp"));
    ini.UpdateFile();
    EXPECT_TRUE(MigrateSettings(s));
    // Read through a new IniFile, as ini was opened before the migration changed the file.
    EXPECT_EQ(platform::IniFile(s.IniFile).ReadString(QStringLiteral("Reg"), QStringLiteral("Logo"), QString()),
              s.ImagesPath + QStringLiteral("/farm.bmp"));
    // Opened again to start from the migrated contents; saving the older ini object could bring
    // back what it held before.
    platform::IniFile empty(s.IniFile);
    empty.DeleteKey(QStringLiteral("Reg"), QStringLiteral("Logo"));
    empty.UpdateFile();
    // The fallback logo is for an entry whose picture is missing; without an entry none may be
    // added.
    EXPECT_TRUE(MigrateSettings(s));
    EXPECT_FALSE(platform::IniFile(s.IniFile).ValueExists(QStringLiteral("Reg"), QStringLiteral("Logo")));
}

TEST(RebuildFinish, StampOfADatabase)
{
    rebuildtest::RebuildEnv env;
    ASSERT_TRUE(env.openCommon());
    EXPECT_TRUE(CreateDBVersionProc(env.db.CommonConnection.get(), QStringLiteral("6.00"), false));
    // Stamping a database that already has a stamp must succeed and leave the version readable.
    EXPECT_TRUE(CreateDBVersionProc(env.db.CommonConnection.get(), QStringLiteral("6.00"), false));   // again
    EXPECT_EQ(GetDbVersion(env.db.CommonConnection.get()), QStringLiteral("6.00"));
    // The last argument decides how a failure is reported: with false a missing connection gives
    // false, with true the same call throws.
    EXPECT_FALSE(CreateDBVersionProc(nullptr, QStringLiteral("6.00"), false));
    EXPECT_THROW(CreateDBVersionProc(nullptr, QStringLiteral("6.00"), true), platform::Exception);
}
