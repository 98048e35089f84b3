/*
 * Checks the system helpers: running programs and waiting for them, the single-instance check,
 * version values, service queries, whole-file text access, folder lookups and the folder dialog.
 * The tests start real sh processes and steer a modal dialog from a timer, so they need a
 * Unix-like system and a running Qt application. Files go into temporary folders, while the
 * service test creates a folder under the shared databases root.
 */
#include "CommonSql/ExtSystem.h"
#include "TestSupport.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Paths.h"
#include "platform/core/VersionInfo.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

TEST(ExtSystem, RunAndWaitAndShellExecuteAndWait)
{
    int exitCode = 0;
    // True means that the program was started and waited for; its exit code 3 does not make the
    // call fail. ShellExecuteAndWait below differs and returns true only in the case that ends
    // with code 0.
    EXPECT_TRUE(RunAndWait(QStringLiteral("sh -c \"exit 3\""), kShowNormal, nullptr, exitCode));
    EXPECT_EQ(exitCode, 3);
    EXPECT_FALSE(RunAndWait(QStringLiteral("/no/such/velkatun /ALLOWSTART"), kShowNormal, nullptr, exitCode));

    // a program that runs while the hold file is there (a minute at most): only
    // the flag, cleared by a timer, ends the wait, whatever the machine's load
    testsupport::TempDir dir;
    const QString hold = dir.file(QStringLiteral("hold"));
    // The temporary QFile closes at the end of the statement. An empty file is enough, since the
    // script only asks whether it exists.
    QFile(hold).open(QIODevice::WriteOnly);
    bool goOn = true;
    // The timer can fire only if RunAndWait keeps handling events while it waits. The lambda
    // refers to goOn, which therefore has to live until it has fired.
    QTimer::singleShot(100, [&] { goOn = false; });
    EXPECT_TRUE(RunAndWait(QStringLiteral("sh -c \"for i in $(seq 3000); do [ -e '%1' ] || exit 0; sleep 0.02; done\"").arg(hold),
                           kShowNormal, &goOn, exitCode));
    // The code reported when the wait was given up while the program was still running; the script
    // itself could only have ended with 0.
    EXPECT_EQ(exitCode, 259);
    // Lets the script that is still running end at its next look, about 0.02 seconds later.
    QFile::remove(hold);

    // The relative file name shows that the working folder was applied: here.txt must turn up in
    // the temporary folder.
    EXPECT_TRUE(ShellExecuteAndWait(QStringLiteral("sh"), QStringLiteral("-c \"pwd > here.txt\""), dir.path(), exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("here.txt"))));
    EXPECT_FALSE(ShellExecuteAndWait(QStringLiteral("sh"), QStringLiteral("-c \"exit 2\""), QString(), exitCode));
    EXPECT_EQ(exitCode, 2);
    EXPECT_FALSE(ShellExecuteAndWait(dir.file(QStringLiteral("wsvcutil.exe")), QString(), dir.path(), exitCode));
}

TEST(ExtSystem, OtherInstanceRunningTwiceInOneProcessIsFalseBothTimes)
{
    const QString name = QStringLiteral("Quelmira ExtSystem test");
    // Must come before OtherInstanceRunning, which creates the mutex as a side effect; afterwards
    // it exists, as checked below.
    EXPECT_FALSE(MutexExists(name));
    EXPECT_FALSE(OtherInstanceRunning(name));
    // The second call finds the mutex that this process itself holds and must not take it for
    // another instance.
    EXPECT_FALSE(OtherInstanceRunning(name));
    EXPECT_TRUE(MutexExists(name));
    EXPECT_TRUE(IsWindows2000OrLater());
    DisableWindowsGhosting();
}

TEST(ExtSystem, VersionInfoValues)
{
    testsupport::TempDir dir;
    const QString program = dir.file(QStringLiteral("velkatun.exe"));
    // No version data has been written yet, and that gives an empty text and no error.
    EXPECT_EQ(GetVersionInfoValue(program, QStringLiteral("DatabaseVersion")), QString());
    // The version data is written for a program path at which no program exists; the lookup needs
    // only that data.
    ASSERT_TRUE(platform::version::WriteVersionFile(program, platform::version::Velkatun()));
    EXPECT_EQ(GetVersionInfoValue(program, QStringLiteral("DatabaseVersion")), QStringLiteral("6.00"));
    EXPECT_EQ(GetVersionInfoValue(program, QStringLiteral("NoSuchValue")), QString());
}

TEST(ExtSystem, ServiceQueriesAnswerFromTheInstanceFolder)
{
    const QString service = QStringLiteral("MSSQL$EXTSYSTEMTEST");
    // These refusals hold only while the instance has no folder, so they have to run before the
    // folder is made further down.
    try {
        QueryServiceState(QString(), service);
        ADD_FAILURE() << "no exception";
    } catch (const platform::Exception &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("QueryServiceState OpenService failed: ")))
            << e.what();
    }
    try {
        GetServiceDisplayName(QString(), service);
        ADD_FAILURE() << "no exception";
    } catch (const platform::Exception &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("ServiceDisplayName OpenService failed: "))) << e.what();
    }
    EXPECT_THROW(IsServiceRunning(QString(), QStringLiteral("Spooler")), platform::Exception);
    try {
        // Another machine fails one step earlier, when its service manager is opened, so the
        // message names OpenSCManager and not OpenService.
        QueryServiceState(QStringLiteral("\\\\otherhost"), service);
        ADD_FAILURE() << "no exception";
    } catch (const platform::Exception &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("QueryServiceState OpenSCManager failed: "))) << e.what();
    }

    // Making the folder named after the part behind "MSSQL$" is all it takes for the service to
    // exist and count as running.
    ASSERT_TRUE(QDir().mkpath(platform::paths::databasesRoot() + QStringLiteral("/EXTSYSTEMTEST")));
    EXPECT_EQ(QueryServiceState(QString(), service), kServiceRunning);
    // "." means the local machine just as an empty name does, and the service name is matched
    // without regard to case.
    EXPECT_TRUE(IsServiceRunning(QStringLiteral("."), QStringLiteral("mssql$extsystemtest")));
    EXPECT_EQ(GetServiceDisplayName(QString(), service), QStringLiteral("SQL Server (EXTSYSTEMTEST)"));
}

TEST(ExtSystem, WholeTextFiles)
{
    testsupport::TempDir dir;
    const QString file = dir.file(QStringLiteral("optres.xml"));
    const QString text = QString::fromUtf8("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<a>Hö € 漢</a>");
    ASSERT_TRUE(SaveTextToFile(text, file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is written in code page 1252 whatever the XML declaration says: ö becomes F6, the
    // euro sign 80, and the Chinese character, which has no code there, a question mark. A line
    // break is added at the end.
    EXPECT_EQ(f.readAll(), QByteArray("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<a>H\xF6 \x80 ?</a>\n"));
    // Folders on the way are not created, so saving reports failure.
    EXPECT_FALSE(SaveTextToFile(text, dir.file(QStringLiteral("no/such/folder/x.xml"))));

    // The separator follows each line, the last one included, so the result ends with it.
    EXPECT_EQ(LoadTextFileJoined(file, QStringLiteral("|")),
              QString::fromUtf8("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>|<a>Hö € ?</a>|"));
    const QString crlf = dir.file(QStringLiteral("export.txt"));
    QFile g(crlf);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("a\r\n\r\nb");
    g.close();
    // CR LF counts as one break, the empty line in the middle is kept, and the unfinished last
    // line gets a separator too.
    EXPECT_EQ(LoadTextFileJoined(crlf, QStringLiteral("\r\n")), QStringLiteral("a\r\n\r\nb\r\n"));
    EXPECT_EQ(LoadTextFileJoined(dir.file(QStringLiteral("missing.txt")), QStringLiteral("|")), QString());
}

TEST(ExtSystem, FoldersAndPrograms)
{
    EXPECT_TRUE(GetCommonAppDataFolder().startsWith(testsupport::sandboxRoot()));
    EXPECT_EQ(GetShellFolder(36), platform::paths::configDir());
    EXPECT_EQ(GetProgramFilesFolder(), QStringLiteral("/opt"));
    EXPECT_EQ(GetShellFolder(0x7777), QString());
    // The lookup ignores case and the .EXE ending, so SH.EXE finds the sh program.
    EXPECT_TRUE(GetAppPath(QStringLiteral("SH.EXE")).endsWith(QStringLiteral("/sh")));
    EXPECT_EQ(GetAppPath(QStringLiteral("IEXPLORE.EXE")), QString());
}

TEST(ExtSystem, BrowseForFolderCancelledIsEmpty)
{
    testsupport::TempDir dir;
    // the dialog closed as soon as it shows, however long that takes
    bool sawDialog = false;
    QTimer closer;
    // BrowseForFolder blocks until its dialog closes, so only a timer running inside the dialog's
    // own event loop can close it. It looks again every 20 ms until a modal window is there, then
    // stops itself.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            sawDialog = true;
            closer.stop();
            modal->close();
        }
    });
    closer.start(20);
    EXPECT_EQ(BrowseForFolder(nullptr, QStringLiteral("Välj mapp"), dir.path(), false), QString());
    // Without this check a call that returned an empty text and never opened a dialog would pass
    // as well.
    EXPECT_TRUE(sawDialog);
}
