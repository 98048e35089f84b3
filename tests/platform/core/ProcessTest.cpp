#include "platform/core/Process.h"
#include "TestSupport.h"

#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform;

TEST(Process, RunAndWaitReportsExitCodeOrStartFailure)
{
    struct Case {
        const char *commandLine;
        bool started;
        int exitCode;
    } cases[] = {
        {"sh -c \"exit 3\"", true, 3},
        {"\"/bin/sh\" -c \"exit 0\"", true, 0},
        {"sh -c \"kill -9 $$\"", true, -1},
        {"/no/such/program --x", false, kStillActive},
        {"", false, kStillActive},
    };
    for (const Case &c : cases) {
        int exitCode = 12345;
        EXPECT_EQ(RunCommandLineAndWait(QString::fromUtf8(c.commandLine), QString(), exitCode), c.started)
            << c.commandLine;
        EXPECT_EQ(exitCode, c.exitCode) << c.commandLine;
    }
}

// The started program gets the added variables beside this process's own.
TEST(Process, AddedEnvironmentAndTheStartingProcess)
{
    QProcessEnvironment added;
    added.insert(QStringLiteral("QUELMIRA_PROVA"), QStringLiteral("7"));
    int exitCode = 0;
    ASSERT_TRUE(RunAndWait(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("[ -n \"$PATH\" ] && exit $QUELMIRA_PROVA")},
                           QString(), exitCode, nullptr, added));
    EXPECT_EQ(exitCode, 7);
    EXPECT_FALSE(qEnvironmentVariableIsSet("QUELMIRA_PROVA"));
}

TEST(Process, WaitKeepsEventLoopRunningAndContinueFlagEndsIt)
{
    // A child that runs while the hold file is there (a minute at most, then
    // exit 1): what ends the wait is this process's event loop, whatever the
    // machine's load.
    testsupport::TempDir dir;
    const QString hold = dir.file(QStringLiteral("hold"));
    const auto holdOn = [&] { QFile(hold).open(QIODevice::WriteOnly); };
    const QStringList whileHeld = {QStringLiteral("-c"),
                                   QStringLiteral("for i in $(seq 3000); do [ -e \"$1\" ] || exit 0; sleep 0.02; done; exit 1"),
                                   QStringLiteral("sh"), hold};
    holdOn();
    // a timer of this process lets the child end: it ran while waiting
    QTimer::singleShot(20, [&] { QFile::remove(hold); });
    int exitCode = 0;
    ASSERT_TRUE(RunAndWait(QStringLiteral("sh"), whileHeld, QString(), exitCode));
    EXPECT_EQ(exitCode, 0);

    // held throughout: only the flag, cleared by a timer, ends the wait
    holdOn();
    bool goOn = true;
    QTimer::singleShot(200, [&] { goOn = false; });
    ASSERT_TRUE(RunAndWait(QStringLiteral("sh"), whileHeld, QString(), exitCode, &goOn));
    EXPECT_EQ(exitCode, kStillActive);

    goOn = false;   // already false: no wait at all
    ASSERT_TRUE(RunAndWait(QStringLiteral("sh"), whileHeld, QString(), exitCode, &goOn));
    EXPECT_EQ(exitCode, kStillActive);
    QFile::remove(hold);   // the children given up end
}

TEST(Process, OpenAndWaitRunsProgramsInTheirFolder)
{
    testsupport::TempDir dir;
    const QString script = dir.file(QStringLiteral("tool.sh"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n[ \"$1 $2\" = \"start+continue MSSQL\\$QUELMIRA\" ] || exit 9\n"
                "[ -f marker ] || exit 8\nexit 0\n");
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    QFile(dir.file(QStringLiteral("marker"))).open(QIODevice::WriteOnly);
    int exitCode = -5;
    EXPECT_TRUE(OpenAndWait(QStringLiteral("tool.sh"), QStringLiteral("start+continue MSSQL$QUELMIRA"), dir.path(),
                            exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(OpenAndWait(script, QStringLiteral("x y"), dir.path(), exitCode));
    EXPECT_EQ(exitCode, 9);
    // A program found on the search path.
    EXPECT_TRUE(OpenAndWait(QStringLiteral("sh"), QStringLiteral("-c \"exit 4\""), QString(), exitCode));
    EXPECT_EQ(exitCode, 4);
    EXPECT_FALSE(OpenAndWait(dir.file(QStringLiteral("missing.exe")), QString(), QString(), exitCode));
}
