#include "platform/core/Process.h"
#include "TestSupport.h"

#include <QElapsedTimer>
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
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    int exitCode = 0;
    ASSERT_TRUE(RunAndWait(QStringLiteral("sleep"), {QStringLiteral("0.4")}, QString(), exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_GE(ticks, 5);   // timers fired while waiting

    bool goOn = true;
    QTimer::singleShot(200, [&] { goOn = false; });
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(RunAndWait(QStringLiteral("sleep"), {QStringLiteral("1.5")}, QString(), exitCode, &goOn));
    EXPECT_EQ(exitCode, kStillActive);
    EXPECT_LT(clock.elapsed(), 1200);

    goOn = false;   // already false: no wait at all
    ASSERT_TRUE(RunAndWait(QStringLiteral("sleep"), {QStringLiteral("0.5")}, QString(), exitCode, &goOn));
    EXPECT_EQ(exitCode, kStillActive);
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
