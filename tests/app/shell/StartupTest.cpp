// The start-up decisions with fakes for every outside step, the command line,
// and the single-instance hand-over over the local socket.
#include "ShellTestEnv.h"
#include "StartupFakes.h"

#include "app/Globals.h"
#include "app/shell/ShellSupport.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/Startup.h"
#include "platform/core/Exceptions.h"
#include "platform/sql/Instance.h"
#include "platform/ui/ScriptedMessages.h"
#include "HelperProcess.h"
#include "platform/core/FileReplace.h"
#include "platform/core/NamedLock.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QEvent>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <sys/file.h>

using namespace shell;
using namespace Qt::Literals::StringLiterals;
using shelltest::FakeSteps;


// The whole log is compared, so a tagged step that is added, dropped or moved fails here. With
// neither Common nor old data present, the start goes from "olddata?" straight to "opencommon",
// with no rebuild and no full backup.
TEST(Startup, FreshInstallationCreatesCommonWithoutTheRebuildProgram)
{
    FakeSteps s;
    EXPECT_EQ(RunStartup(s, {u"quelmira"_s}), 0);
    EXPECT_EQ(s.log, (QStringList{u"traceinit"_s, u"os"_s, u"chart"_s, u"instance"_s, u"rebuild-running?"_s,
                                  u"dbglobals"_s, u"globals"_s, u"claim"_s, u"leftovers"_s, u"cut?"_s,
                                  u"server"_s, u"common?"_s, u"olddata?"_s,
                                  u"opencommon"_s, u"mainwindow"_s, u"loop"_s}));
    EXPECT_TRUE(s.messages.isEmpty());
    // The number comes from the fake's FileVersion, so this shows that the step's answer reaches
    // the trace.
    EXPECT_TRUE(s.traces.contains(u"Version: 6.40.0.1"_s));
}

TEST(Startup, EarlyEndsAndTheirMessages)
{
    // One way for the start to end early: setUp changes the flags of a fresh FakeSteps, and
    // lastStep is the tag that must close the log, which shows where the start stopped.
    struct Case {
        const char *name;
        std::function<void(FakeSteps &)> setUp;
        QString message;        // empty: none
        QString lastStep;
    };
    const Case cases[] = {
        {"unsupported system", [](FakeSteps &s) { s.os = false; },
         u"Programmet kan inte startas under detta operativsystem!"_s, u"message"_s},
        {"second start", [](FakeSteps &s) { s.otherInstance = true; }, QString(), u"activate-running"_s},
        {"rebuild program running", [](FakeSteps &s) { s.rebuildRunning = true; },
         u"Quelmira kan inte startas då Rekonstruera databas körs.\r\rAvsluta Rekonstruera databas och försök igen!\r"_s,
         u"message"_s},
        {"no server", [](FakeSteps &s) { s.server = false; }, QString(), u"server"_s},
        {"another copy on the databases", [](FakeSteps &s) { s.folderUse = TDatabaseFolderUse::OtherCopy; },
         u"Quelmira kan inte startas då en annan Quelmira redan använder databaserna i mappen "
         u"/data/Quelmira/Databases/QUELMIRA (i en annan session eller av en annan användare).\r\r"
         u"Avsluta den andra Quelmira och försök igen!\r"_s,
         u"message"_s},
        {"rebuild program on the databases", [](FakeSteps &s) { s.folderUse = TDatabaseFolderUse::RebuildRunning; },
         u"Quelmira kan inte startas då Rekonstruera databas körs.\r\rAvsluta Rekonstruera databas och försök igen!\r"_s,
         u"message"_s},
        {"no lock beside the databases", [](FakeSteps &s) { s.folderUse = TDatabaseFolderUse::Unusable; },
         u"Quelmira kan inte startas då mappen /data/Quelmira/Databases/QUELMIRA inte kan användas.\r\r"
         u"Kontrollera att mappen kan skapas och skrivas och försök igen!"_s,
         u"message"_s},
        // the server step has told why the folder cannot be used
        {"no lock and no server", [](FakeSteps &s) { s.folderUse = TDatabaseFolderUse::Unusable; s.server = false; },
         QString(), u"server"_s},
        {"rebuild fails", [](FakeSteps &s) { s.oldData = true; s.rebuildOk = false; },
         u"Rekonstruktion av databas är inte möjlig!"_s, u"message"_s},
        {"rebuild program killed", [](FakeSteps &s) { s.oldData = true; s.rebuildOk = false; s.rebuildCutOff = true; },
         u"Rekonstruktionen av databaserna avbröts innan den var klar. Den slutförs nästa gång Quelmira startas.\r\r"
         u"Quelmira avslutas nu."_s,
         u"message"_s},
        {"rebuild leaves no Common", [](FakeSteps &s) { s.oldData = true; s.commonAfterRebuild = false; },
         u"Rekonstruktion av databas har inte slutförts!"_s, u"message"_s},
        {"rebuild version differs", [](FakeSteps &s) { s.oldData = true; s.versionMatches = false; },
         u"Rekonstruktion av databas har inte slutförts!"_s, u"message"_s},
        {"Common cannot be opened", [](FakeSteps &s) { s.openCommon = false; }, QString(), u"opencommon"_s},
        {"Common cannot be created", [](FakeSteps &s) { s.openCommonAborts = true; }, QString(), u"opencommon"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so no flag or log entry carries over from the one before.
        FakeSteps s;
        c.setUp(s);
        // A start that is refused still returns 0, the same as a normal run.
        EXPECT_EQ(RunStartup(s, {u"quelmira"_s}), 0);
        // Where a text is expected the last tag is "message", so no tagged step runs once the user
        // has been told. The silent cases end on the step that failed or, for a second start, on
        // "activate-running".
        EXPECT_EQ(s.log.last(), c.lastStep);
        EXPECT_FALSE(s.log.contains(u"mainwindow"_s));
        if (s.folderUse != TDatabaseFolderUse::Ours)   // another program's files are not touched
            EXPECT_FALSE(s.log.contains(u"leftovers"_s));
        if (c.message.isEmpty())
            EXPECT_TRUE(s.messages.isEmpty());
        else
            EXPECT_EQ(s.messages, QStringList{c.message});
    }
}

// Old data without Common lead to the rebuild program. Afterwards Common must exist and the
// version must match before it is opened, and the full backup comes between that opening and the
// main window.
TEST(Startup, HandOverToTheRebuildProgramIsFollowedByAFullBackup)
{
    FakeSteps s;
    s.oldData = true;
    RunStartup(s, {u"quelmira"_s});
    // The steps before the claim are left out here; the fresh installation test compares them.
    const QStringList tail = s.log.mid(s.log.indexOf(u"claim"_s));
    EXPECT_EQ(tail, (QStringList{u"claim"_s, u"leftovers"_s, u"cut?"_s, u"server"_s, u"common?"_s, u"olddata?"_s, u"rebuild"_s, u"common?"_s, u"version?"_s,
                                 u"opencommon"_s, u"backup-all"_s, u"mainwindow"_s, u"loop"_s}));

    // Common already there: old data are not even looked at.
    FakeSteps t;
    t.commonExists = true;
    t.oldData = true;
    RunStartup(t, {u"quelmira"_s});
    EXPECT_FALSE(t.log.contains(u"olddata?"_s));
    EXPECT_FALSE(t.log.contains(u"backup-all"_s));
}

// A conversion cut off: undone and told once, before the server's master is
// opened (the run may have been making it). Without Common it runs again as
// at a first start; with Common the user is told what to run and the start
// ends; a run cut off in its finishing renames was whole and gets its backup.
TEST(Startup, AConversionCutOffIsToldOnceAndRunsAgain)
{
    // Common is among the dropped databases, so this start finds none and can run the conversion
    // again by itself.
    TCutRebuild undone;
    undone.Outcome = TCutRebuildOutcome::Undone;
    undone.Dropped = {u"Common"_s, u"master"_s, u"SE001234"_s};
    FakeSteps first;
    first.cut = undone;
    first.oldData = true;
    RunStartup(first, {u"quelmira"_s});
    EXPECT_EQ(first.messages, QStringList{CutRebuildText(undone)});
    // "common?" comes right after "cut?" because its answer decides whether the start goes on
    // after the message or ends there. It is asked again after the server step, and a third time
    // after the rebuild.
    EXPECT_EQ(first.log.mid(first.log.indexOf(u"cut?"_s)),
              (QStringList{u"cut?"_s, u"common?"_s, u"message"_s, u"server"_s, u"common?"_s, u"olddata?"_s, u"rebuild"_s,
                           u"common?"_s, u"version?"_s, u"opencommon"_s, u"backup-all"_s, u"mainwindow"_s, u"loop"_s}));

    // Here Common survived, so the start ends at the message. The text is spelled out in full,
    // with the name from Dropped and the program path from the fake's RebuildProgramFile.
    undone.Dropped = {u"SE001234"_s};
    FakeSteps withCommon;
    withCommon.cut = undone;
    withCommon.commonExists = true;
    EXPECT_EQ(RunStartup(withCommon, {u"quelmira"_s}), 0);
    EXPECT_EQ(withCommon.messages,
              QStringList{u"Den senaste rekonstruktionen av databaserna avbröts innan den var klar.\r\r"
                          u"Databasen SE001234 som den hann skapa har tagits bort. Kör rekonstruktionen igen med "
                          u"programmet Rekonstruera databas (/opt/quelmira/velkatun) innan du startar Quelmira.\r\r"
                          u"Quelmira avslutas nu."_s});
    EXPECT_EQ(withCommon.log.last(), u"message"_s);

    // A Failed outcome ends the start at its message even though Common is absent, where an Undone
    // one would go on.
    FakeSteps stuck;
    stuck.cut.Outcome = TCutRebuildOutcome::Failed;
    stuck.cut.Failure = u"Databasen SE001234 (filen /d/SE001234.sqlite) kan inte tas bort."_s;
    RunStartup(stuck, {u"quelmira"_s});
    EXPECT_EQ(stuck.messages, QStringList{CutRebuildText(stuck.cut)});
    EXPECT_EQ(stuck.log.last(), u"message"_s);

    // A Finished outcome shows no message. The full backup runs although Common is already there,
    // unlike the commonExists case of the hand-over test, where no backup is made.
    FakeSteps finished;
    finished.cut.Outcome = TCutRebuildOutcome::Finished;
    finished.commonExists = true;
    RunStartup(finished, {u"quelmira"_s});
    EXPECT_TRUE(finished.messages.isEmpty());
    EXPECT_TRUE(finished.log.contains(u"backup-all"_s));
    EXPECT_EQ(finished.log.last(), u"loop"_s);
}

TEST(Startup, CommandLineReadsFourParametersAndKeepsNoPassword)
{
    struct Case {
        // The first entry is the program's name, so the four parameters read are entries 1 to 4.
        // In the row marked fifth, /TESTSERVICE is entry 5 and is ignored.
        QStringList args;
        bool test, swe, xml, password;
    };
    // The switches must match whole and in upper case: neither /TESTSERVICEX nor /testservice sets
    // anything. The password mark is also case-sensitive, but it is found inside a parameter, as
    // in abc/PASSWORD:hemligt.
    const Case cases[] = {
        {{u"q"_s, u"/TESTSERVICE"_s}, true, false, false, false},
        {{u"q"_s, u"/TESTSERVICE"_s, u"/TESTSERVICE"_s}, true, false, false, false},
        {{u"q"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"/TESTSERVICE"_s}, false, false, false, false},   // fifth
        {{u"q"_s, u"/TESTSERVICEX"_s}, false, false, false, false},
        {{u"q"_s, u"/testservice"_s}, false, false, false, false},
        {{u"q"_s, u"/SWETESTSERVICE"_s, u"/PRINTXML"_s}, false, true, true, false},
        {{u"q"_s, u"abc/PASSWORD:hemligt"_s}, false, false, false, true},
        {{u"q"_s, u"/password:hemligt"_s}, false, false, false, false},
        {{u"q"_s, u"/PASSWORD:/PRINTXML"_s}, false, false, false, true},   // first rule wins
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const TCommandLine cl = ParseCommandLine(c.args);
        EXPECT_EQ(cl.UseTestService, c.test);
        EXPECT_EQ(cl.UseSweTestService, c.swe);
        EXPECT_EQ(cl.PrintXml, c.xml);
        EXPECT_EQ(cl.PasswordGiven, c.password);
    }
    // The password never reaches the trace.
    FakeSteps s;
    // A full start is run, not just the parser, so the traces of all the steps it reaches are
    // searched for the password.
    RunStartup(s, {u"q"_s, u"/PASSWORD:hemligt"_s});
    EXPECT_TRUE(s.commandLine.PasswordGiven);
    for (const QString &t : s.traces)
        EXPECT_FALSE(t.contains(u"hemligt"_s)) << t.toStdString();
}

TEST(SingleInstance, AnUnusableLockFolderIsNamedAndNotTakenForAnotherCopy)
{
    // Uses the real TSingleInstance to get the path of a folder that cannot be made, then gives
    // that path to the fake steps to see what the start does with it.
    testsupport::TempDir dir;
    {
        // Since Quelmira is a plain file, no folder Quelmira/locks can be created beneath it.
        QFile blocker(dir.file(u"Quelmira"_s));   // a file where the lock folder must go
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    // The environment belongs to the whole process, so it points to the blocked folder only while
    // the instance is made and asked.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    // The process id in the name keeps test programs running side by side from meeting in the same
    // lock.
    TSingleInstance instance(u"QuelmiraTest-%1"_s.arg(QCoreApplication::applicationPid()));
    const bool other = instance.OtherInstanceRunning();
    qputenv("XDG_RUNTIME_DIR", previous);
    // A lock that cannot be made says nothing about another copy, so the answer is false and the
    // trouble is told through UnusableLockFolder instead.
    EXPECT_FALSE(other);
    const QString folder = instance.UnusableLockFolder();
    EXPECT_EQ(folder, dir.path() + u"/Quelmira/locks"_s);

    FakeSteps s;
    s.lockFolder = folder;
    EXPECT_EQ(RunStartup(s, {u"quelmira"_s}), 0);
    // Handing over to a running copy would end this start without a word, though no such copy
    // exists.
    EXPECT_FALSE(s.log.contains(u"activate-running"_s));
    EXPECT_EQ(s.log.last(), u"message"_s);
    ASSERT_EQ(s.messages.size(), 1);
    EXPECT_EQ(s.messages[0], u"Quelmira kan inte startas då mappen "_s + folder +
                                 u" inte kan användas.\r\rKontrollera att mappen kan skapas och skrivas och försök igen!"_s);
}

namespace {

// A desktop session of its own: runtime and cache folders under the root.
QProcessEnvironment sessionEnvironment(const QString &root, const QString &session)
{
    // Two session names under one root get separate folders, so helpers started as a and b share
    // only the folders passed to them as arguments. The folders are created here, before the
    // helper starts.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString var : {u"XDG_RUNTIME_DIR"_s, u"XDG_CACHE_HOME"_s}) {
        const QString dir = root + u'/' + session + u'/' + var;
        QDir().mkpath(dir);
        env.insert(var, dir);
    }
    return env;
}

} // namespace

TEST(Startup, OneCopyPerFolderOfDatabasesWhateverTheSessionAndLeftoversGoOnlyForIt)
{
    // Works with real helper processes. The first holds the databases while two later starts are
    // turned away, one from its own session and one from another; then it is killed and a fourth
    // start takes over.
    testsupport::TempDir dir;
    const QString databases = dir.file(u"Databases/QUELMIRA"_s), data = dir.file(u"Data"_s);
    QDir().mkpath(databases);
    QDir().mkpath(data);
    const QString helper = QStringLiteral(STARTUP_HELPER);
    const QStringList arguments{databases, data};

    QProcess first;
    // The helper must report that it is running before the files below are written, or its own
    // sweep at start could remove them.
    ASSERT_EQ(testsupport::startHelper(first, helper, arguments, sessionEnvironment(dir.path(), u"a"_s)), u"running"_s);

    // What killed runs leave, and files that only look like it.
    const QStringList leftovers{databases + u"/.SE001234.sqlite.restore-Ab12Cd"_s,
                                databases + u"/.SE001234.sqlite.restore-Ab12Cd-journal"_s,
                                databases + u"/..probe.replace-x1Y2z3"_s, data + u"/.quelmira.ini.replace-Qq9Zz0"_s};
    // Several names miss the pattern by little: .restore-Ab12C has five characters at its end
    // where a leftover has six, and quelmira.ini.Ab12Cd lacks the leading dot and the word
    // replace.
    const QStringList kept{databases + u"/SE001234.sqlite"_s,
                           databases + u"/Common.sqlite"_s,
                           databases + u"/SE001234 skadad 20240101 120000.sqlite"_s,
                           databases + u"/.SE001234.sqlite.restore-Ab12C"_s,
                           data + u"/.SE001234.sqlite.restore-Ab12Cd"_s,   // not a folder of databases
                           data + u"/quelmira.ini"_s,
                           data + u"/quelmira.ini.Ab12Cd"_s,
                           data + u"/anteckningar.backup"_s,
                           data + u"/.bak-abcdef"_s};
    for (const QString &f : leftovers + kept) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << f.toStdString();
        file.write("x");
    }
    // Keeps the order of the list it is given, so a result equal to the whole list means no file
    // is gone, and an empty result means all of them are.
    auto present = [](const QStringList &files) {
        QStringList found;
        for (const QString &f : files)
            if (QFileInfo::exists(f))
                found << f;
        return found;
    };

    // The same session: the running copy is asked to the front, without a word.
    EXPECT_EQ(testsupport::runHelper(helper, arguments, sessionEnvironment(dir.path(), u"a"_s)), u"exit 0"_s);
    // Another session on the same databases: refused in Swedish, and nothing of the running copy's is touched.
    EXPECT_EQ(testsupport::runHelper(helper, arguments, sessionEnvironment(dir.path(), u"b"_s)),
              u"message "_s + DatabaseFolderInUseMessage(databases).replace(u'\r', u'|') + u"\nexit 0"_s);
    // Neither start that was turned away removed anything, so the sweep must wait until the folder
    // has been claimed.
    EXPECT_EQ(present(leftovers), leftovers);

    // A copy killed outright leaves its lock file, which blocks no one; the
    // next start removes what was left.
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    // The lock may hold until the killed process is really gone, and a start made too early would
    // be refused.
    ASSERT_TRUE(first.waitForFinished(10000));
    // Session b was refused while the first copy lived and now runs, so the claim follows the
    // living process and not the session.
    EXPECT_EQ(testsupport::runHelper(helper, arguments, sessionEnvironment(dir.path(), u"b"_s)), u"running\nexit 0"_s);
    EXPECT_EQ(present(leftovers), QStringList());
    EXPECT_EQ(present(kept), kept);
}

// A server the settings name without a folder of its own is not claimed (no
// lock file anywhere, nothing swept): the server step that follows tells it.
TEST(Startup, AServerWithoutAFolderOfItsOwnIsNotClaimed)
{
    // The path that an empty folder name would give: a lock file directly in the root of the file
    // system.
    const QString atRoot = u"/"_s + kInstanceLockName + u".lock"_s;
    // Remembered so that the removal at the end takes away only a file this test brought about.
    const bool there = QFileInfo::exists(atRoot);
    EXPECT_EQ(ClaimDatabaseFolder(QString()), TDatabaseFolderUse::Unusable);
    EXPECT_FALSE(platform::FolderLockExists(QString(), kInstanceLockName));
    // Should the claim have taken a lock after all, it is let go here and does not last into later
    // tests.
    platform::ReleaseFolderLock(QString(), kInstanceLockName);
    if (!there)
        QFile::remove(atRoot);
}

TEST(Startup, ALeftoverSweepLeavesARunningReplacementAlone)
{
    testsupport::TempDir dir;
    const QString file = dir.file(u"quelmira.ini"_s);
    // The file starts as a=1, so reading a=2 at the end proves that the replacement went through.
    platform::ReplaceFile(file, "a=1\n");
    platform::FileReplacement running(file);
    running.write(QByteArray("a=2\n"));
    // The sweep falls between write and commit, when the new content is not yet in place. Were the
    // unfinished file taken for a leftover, the commit would have nothing to put there.
    RemoveLeftoverFiles(dir.file(u"databases"_s), {dir.path()});
    running.commit();
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("a=2\n"));
    // Hidden files are listed too, so a temporary file left behind after the commit would show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"quelmira.ini"_s});
}

// A quit backup killed while it wrote leaves its hidden temporary file in the
// backup folder, empty when it was killed at once, else a database copy begun
// with its journal: the next start removes them. A running backup's file (its
// lock), a file of that name with other content and one in another folder stay.
TEST(Startup, TheNextStartRemovesWhatAKilledBackupLeftInTheBackupFolder)
{
    testsupport::TempDir dir;
    const QString databases = dir.file(u"databases"_s), data = dir.file(u"Data"_s), backups = dir.file(u"Data/Backup"_s);
    QDir().mkpath(databases);
    QDir().mkpath(backups);
    // A failed ASSERT leaves only this lambda, not the test, so the checks at the end still run.
    const auto plant = [](const QString &file, const QByteArray &content) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
        f.write(content);
    };
    // The length is given because the text holds a null byte: 15 characters, the null and 6 more
    // make 22. Without it the array would end after the 15th.
    const QByteArray copy("SQLite format 3\0 begun", 22);
    const QStringList left{backups + u"/.bak-QwErTy"_s, backups + u"/.bak-AbCdEf"_s, backups + u"/.bak-AbCdEf-journal"_s};
    // The empty .bak-qwerty has the form and content of a leftover, and only its folder keeps it
    // from being removed.
    const QStringList kept{backups + u"/.bak-RuNnIn"_s, backups + u"/QN 07001234 20230101 120000.bak"_s, data + u"/.bak-qwerty"_s};
    plant(left.at(0), {});
    plant(left.at(1), copy);
    plant(left.at(2), "journal");
    plant(kept.at(0), copy);
    plant(kept.at(1), copy);
    plant(kept.at(2), {});
    // flock ties the lock to this open file, so the object must live until the sweep is over. A
    // sweep that opens the file anew meets the lock even within the same process.
    QFile running(kept.at(0));
    ASSERT_TRUE(running.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(running.handle(), LOCK_EX | LOCK_NB), 0);

    // The backup folder is a separate argument although it lies inside data: names beginning with
    // .bak- are swept there, while the one directly in data stays.
    RemoveLeftoverFiles(databases, {data}, backups);

    for (const QString &f : left)
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    for (const QString &f : kept)
        EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
}

TEST(SingleInstance, SecondStartBringsTheRunningCopyToTheFront)
{
    // The process id keeps this name apart from that of another test run on the same machine.
    const QString name = u"QuelmiraTest-%1"_s.arg(QCoreApplication::applicationPid());
    TSingleInstance first(name);
    ASSERT_FALSE(first.OtherInstanceRunning());
    ASSERT_TRUE(first.Listen());
    int fronted = 0;
    QObject::connect(&first, &TSingleInstance::bringToFront, [&] { ++fronted; });

    // The second start waits for the answer; the first copy answers from its event loop.
    std::atomic<bool> answered{false};
    // It waits as long as a loaded machine may need: the answer decides, not the time.
    std::unique_ptr<QThread> second(
        QThread::create([&] { answered = TSingleInstance(name).SignalRunningInstance(60000); }));
    second->start();
    while (!second->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The thread must have ended before its object is destroyed, and waiting for it also makes
    // sure that its last write to answered is seen here.
    second->wait();
    EXPECT_TRUE(answered);
    // One request gives exactly one signal, so the window is not raised twice.
    EXPECT_EQ(fronted, 1);

    // Nobody listening: the second start ends all the same.
    EXPECT_FALSE(TSingleInstance(name + u"-none"_s).SignalRunningInstance(200));
}

namespace {

// A window whose event handler fails.
class FailingReceiver : public QObject {
public:
    std::function<void()> fail;
    // Only a User event runs fail; what Qt itself may send goes straight to QObject. Set fail
    // before sending one, since calling an empty std::function throws an error of its own.
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            fail();
        return QObject::event(e);
    }
};

} // namespace

TEST(Startup, AnErrorLeavingAnEventHandlerIsReportedAndTheProgramGoesOn)
{
    platform::ui::ScriptedMessages messages;
    FailingReceiver receiver;
    // sendEvent runs the handler inside the call, so what it throws comes out through
    // DeliverGuarded. That is also why the event may live on the stack, which a posted event may
    // not.
    auto deliver = [&] {
        QEvent event(QEvent::User);
        return DeliverGuarded([&] { return QCoreApplication::sendEvent(&receiver, &event); });
    };
    receiver.fail = [] { throw platform::Exception(u"Fodermedlet kan inte sparas"_s); };
    EXPECT_FALSE(deliver());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, u"Fodermedlet kan inte sparas"_s);
    receiver.fail = [] { platform::Abort(); };   // a silent abort shows nothing
    EXPECT_FALSE(deliver());
    EXPECT_EQ(messages.count(), 1);
    // A handler that returns normally gives true, where both the reported error and the silent
    // abort gave false.
    receiver.fail = [] {};
    EXPECT_TRUE(deliver());
}

// A settings file that cannot be saved is told once, by the settings' own
// notice: the error that leaves the event handler shows no second box.
TEST(Startup, ASettingsFileThatCannotBeSavedIsToldOnce)
{
    testsupport::TempDir dir;
    platform::ui::ScriptedMessages messages;
    QDir().mkpath(dir.file(u"prog"_s));
    TGlobals globals(TGlobals::Folders{dir.file(u"prog"_s), dir.file(u"data"_s), dir.file(u"cfg"_s)});
    FailingReceiver receiver;
    // The write is only stored here and runs when the event is delivered, by which time the size
    // limit is in force.
    receiver.fail = [&] { globals.WriteIniString(u"Fönster"_s, u"Top"_s, u"10"_s); };
    {
        // Set after TGlobals has been built and lifted at the end of the block, so the limit
        // strikes the write made by the handler and not the setting up or the checks that follow.
        const testsupport::FileSizeLimit full(4);
        QEvent event(QEvent::User);
        EXPECT_FALSE(DeliverGuarded([&] { return QCoreApplication::sendEvent(&receiver, &event); }));
    }
    // DeliverGuarded gave false, so the error did leave the handler, yet the one box counted is
    // the settings' own notice.
    ASSERT_EQ(messages.count(), 1) << messages.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(messages.last().text, u"Kan inte spara filen "_s + globals.IniFileName
                                        + u": disken är full.\rFrigör utrymme på disken och försök igen."_s);
}

TEST(Startup, ExceptionTextGivesTheFieldMessagesInSwedish)
{
    // Takes each error by its own type, so the exception pointer holds an ERangeError or
    // EConvertError and not just their base class.
    auto text = [](auto error) { return ExceptionText(std::make_exception_ptr(error)); };
    // The value, the field name and both limits are carried over into the Swedish sentence: 10,
    // Quelmirastat, 1 and 9.
    EXPECT_EQ(text(platform::ERangeError("10 is not a valid value for field 'Quelmirastat'. The allowed range is 1 to 9")),
              u"10 är inte ett giltigt värde för fältet 'Quelmirastat'. Tillåtna värden är mellan 1 och 9"_qs);
    EXPECT_EQ(text(platform::EConvertError("'x' is not a valid integer value for field 'Kor'")),
              u"'x' är inte ett giltigt heltal för fältet 'Kor'"_qs);
    // The part before the colon, uteBesFFod, is dropped and only the field is named.
    EXPECT_EQ(text(platform::EDatabaseError("uteBesFFod: Field 'Kor' must have a value")),
              u"Fältet 'Kor' måste ha ett värde"_qs);
}

TEST(Startup, BackupAfterARebuildShowsProgressAndEachFailure)
{
    shelltest::ShellDbEnv env;
    ASSERT_TRUE(env.AddHerd(7, 123, u"Första"_s));
    ASSERT_TRUE(env.AddHerd(7, 124, u"Andra"_s));
    // AddHerd left herd 124 as the current database, so it is closed before its file is
    // overwritten below.
    env.db.CloseCurBes();
    // Herd 124's database is damaged: its backup fails.
    {
        QFile damaged(platform::sql::Instance(env.host.settings.DbHostName).databaseFile(u"SE000124"_s));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 4096 bytes of x do not begin with SQLite's header, so the file cannot be read as a
        // database.
        damaged.write(QByteArray(4096, 'x'));
    }
    // Without this the host hands out no progress window and the list checked below would stay
    // empty.
    env.host.recordProgress = true;
    // Drops what creating the herds may have reported, so the counts below concern the backup
    // alone.
    env.host.messages.clear();
    // One herd that fails makes the whole result false, although the others still get their
    // copies.
    EXPECT_FALSE(BackupAfterRebuild(env.db));
    EXPECT_TRUE(env.host.progress.contains(u"show"_s));
    EXPECT_TRUE(env.host.progress.contains(u"gauge Säkerhetskopierar SE000123"_s));
    // One box for the damaged herd, with the cause.
    EXPECT_EQ(env.host.messages.filter(u"SE000124"_s).size(), 1) << env.host.messages.join(u" | "_s).toStdString();
    // value(0) gives an empty string when nothing matched, so a missing box fails the check
    // instead of reading past the list.
    EXPECT_TRUE(env.host.messages.filter(u"SE000124"_s).value(0).startsWith(u"Fel vid säkerhetskopiering av SE000124\r\rDatabasen SE000124 är skadad."_s))
        << env.host.messages.join(u" | "_s).toStdString();
    EXPECT_FALSE(env.host.messages.contains(u"Säkerhetskopiering klar!"_s));
    const QStringList files = QDir(env.host.settings.BackupPath).entryList({u"*.bak"_s}, QDir::Files);
    // The healthy herd has its file, so the damage to 124 did not cost 123 its backup.
    EXPECT_EQ(files.filter(u"07000123"_s).size(), 1) << files.join(u", "_s).toStdString();
}
