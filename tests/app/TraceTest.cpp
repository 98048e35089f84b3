// The trace log on real files: line format, the installation switches, the
// missing-folder warning once per process, and write failures that switch
// tracing off without reaching the caller.
#include "app/Trace.h"

#include "platform/ui/ScriptedMessages.h"

#include "TestSupport.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {
// Truncate lets a test replace an earlier text completely. The file is closed when f goes out of
// scope, so the text is on disk once the function returns.
void writeText(const QString &path, const QString &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// A file that cannot be opened reads as empty, so a missing log shows up as a failed comparison in
// the test.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class TraceTest : public ::testing::Test {
protected:
    // The trace state belongs to the process, not to the fixture: whether tracing is on and
    // whether the warning has been given would otherwise carry over from the test before. The
    // installation file is named here but not written; each test does that with install().
    void SetUp() override
    {
        ResetTraceState();
        SetTraceInstallationFile(dir.file(QStringLiteral("quelmirainst.ini")));
    }
    void TearDown() override
    {
        ResetTraceState();
        SetTraceInstallationFile(QString());
    }
    // Takes the lines below [Special], each with its own line end. It must run before TraceInit,
    // which reads the switches.
    void install(const QString &special)
    {
        writeText(dir.file(QStringLiteral("quelmirainst.ini")), QStringLiteral("[Special]\n") + special);
    }

    testsupport::TempDir dir;
    // Catches the messages the trace shows, so that tests can count them and read their text.
    platform::ui::ScriptedMessages messages;
};
} // namespace

TEST(TraceFormat, SourcePositionAndLine)
{
    struct Case { const char *location; const char *position; };
    const Case cases[] = {
        {"Assertion failed (C:\\Src\\Quelmira\\GrpEdit, line 232)", "GrpEdit line 232"},
        {"(/home/build/app/Globals.cpp, line 17)", "Globals.cpp line 17"},
        {"Start (C:\\Src\\Main.pas)", "Main.pas"},
        {"NoLine", "NoLine"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TraceSourcePosition(QString::fromUtf8(c.location)), QString::fromUtf8(c.position)) << c.location;

    // 45 milliseconds must be written as 045, and the single-digit month, day and time parts with
    // two digits.
    const QDateTime t(QDate(2024, 3, 5), QTime(7, 8, 9, 45));
    EXPECT_EQ(TraceLine(t, QStringLiteral("x (C:\\a\\GrpEdit, line 232)"), QStringLiteral("Hej")),
              QStringLiteral("{2024-03-05 07:08:09.045} [GrpEdit line 232] Hej"));
    EXPECT_EQ(TraceLine(t, QString(), QStringLiteral("Tom")), QStringLiteral("{2024-03-05 07:08:09.045} [] Tom"));
    // Only the start is compared, since the number after it changes whenever lines are added
    // above.
    EXPECT_TRUE(TraceSourcePosition(TRACE_LOCATION).startsWith(QStringLiteral("TraceTest.cpp line ")));
}

// A log path alone does not start tracing. With no TraceOn line, neither call creates the file or
// shows a message.
TEST_F(TraceTest, OffWhenTraceOnIsAbsent)
{
    const QString log = dir.file(QStringLiteral("t.log"));
    install(QStringLiteral("TraceLogFilePath=") + log + QStringLiteral("\n"));
    TraceInit(QStringLiteral("start"), TRACE_LOCATION);
    Trace(QStringLiteral("rad"), TRACE_LOCATION);
    EXPECT_FALSE(TraceIsOn());
    EXPECT_FALSE(QFile::exists(log));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(TraceTest, WritesOneCrLfLinePerCallAndCreatesTheFolder)
{
    // Neither sub nor deeper exists yet, so TraceInit has to create both levels.
    const QString log = dir.file(QStringLiteral("sub/deeper/t.log"));
    install(QStringLiteral("TraceOn=1\nTraceLogFilePath=") + log + QStringLiteral("\n"));
    TraceInit(QStringLiteral("Start åäö"), QStringLiteral("(C:\\x\\Quelmira.dpr, line 12)"));
    Trace(QStringLiteral("andra"), QString());
    // Opened and closed per line: a file removed between lines is created again.
    QFile::copy(log, log + QStringLiteral(".first"));
    // The copy keeps the first two lines for the checks below, while the removal forces the third
    // call to start a new file.
    QFile::remove(log);
    Trace(QStringLiteral("tredje"), QString());

    const QString first = QString::fromUtf8(readBytes(log + QStringLiteral(".first")));
    const QStringList lines = first.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);   // two lines and the empty rest
    // The time of writing is not known beforehand, so only its shape is checked. The åäö at the
    // end shows that the text is written as UTF-8.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\{\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\} \[Quelmira\.dpr line 12\] Start åäö$)"))
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    // An empty location still gives its pair of brackets, so each line keeps the same parts.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("} [] andra")));
    EXPECT_TRUE(QString::fromUtf8(readBytes(log)).endsWith(QStringLiteral("} [] tredje\r\n")));
}

TEST_F(TraceTest, MissingFolderWarnsOnceAndSwitchesOff)
{
    // A plain file stands where the path needs a folder, so blocker/logs cannot be created,
    // whatever rights the test runs with.
    writeText(dir.file(QStringLiteral("blocker")), QStringLiteral("a file, not a folder"));
    const QString log = dir.file(QStringLiteral("blocker/logs/t.log"));
    install(QStringLiteral("TraceOn=1\nTraceLogFilePath=") + log + QStringLiteral("\n"));

    TraceInit(QStringLiteral("start"), QString());
    EXPECT_FALSE(TraceIsOn());
    ASSERT_EQ(messages.count(), 1);
    // The message names the folder with its closing slash, not the log file.
    EXPECT_EQ(messages.at(0).text,
              QStringLiteral("Loggning avstängd eftersom '") + dir.file(QStringLiteral("blocker/logs/")) + QStringLiteral("' saknas!"));
    EXPECT_EQ(messages.at(0).kind, platform::ui::mtError);

    // The second TraceInit fails for the same reason but stays silent: the count remains 1.
    TraceInit(QStringLiteral("igen"), QString());
    Trace(QStringLiteral("rad"), QString());
    EXPECT_EQ(messages.count(), 1);
    EXPECT_FALSE(TraceIsOn());

    // A later TraceInit that finds the folder switches tracing on again.
    QFile::remove(dir.file(QStringLiteral("blocker")));
    // With the blocking file gone the folder can be made. The warning already given does not keep
    // tracing off.
    QDir().mkpath(dir.file(QStringLiteral("blocker/logs")));
    TraceInit(QStringLiteral("åter"), QString());
    EXPECT_TRUE(TraceIsOn());
    EXPECT_TRUE(QString::fromUtf8(readBytes(log)).endsWith(QStringLiteral("] åter\r\n")));
}

// Unlike the missing folder, this failure shows no message: the folder holding the log exists, and
// only opening the log itself fails. The caller sees neither an exception nor a warning, just
// TraceIsOn() answering false.
TEST_F(TraceTest, WriteFailureSwitchesTracingOffWithoutThrowing)
{
    const QString log = dir.file(QStringLiteral("adir"));
    QDir().mkpath(log);   // the trace "file" is a folder: every open fails
    install(QStringLiteral("TraceOn=1\nTraceLogFilePath=") + log + QStringLiteral("\n"));
    EXPECT_NO_THROW(TraceInit(QStringLiteral("start"), QString()));
    EXPECT_FALSE(TraceIsOn());
    EXPECT_NO_THROW(Trace(QStringLiteral("rad"), QString()));
    EXPECT_EQ(messages.count(), 0);
}

// With TraceOn but no TraceLogFilePath the default path is used.
TEST_F(TraceTest, DefaultFileIsInTheCacheFolder)
{
    install(QStringLiteral("TraceOn=1\n"));
    TraceInit(QStringLiteral("start"), QString());
    EXPECT_TRUE(TraceIsOn());
    EXPECT_EQ(TraceFilePath(), DefaultTraceFilePath());
    // Keeps the test from writing into the real cache folder of whoever runs it.
    EXPECT_TRUE(DefaultTraceFilePath().startsWith(testsupport::sandboxRoot()));
    EXPECT_TRUE(DefaultTraceFilePath().endsWith(QStringLiteral("/Quelmira/Quelmira.log")));
    EXPECT_TRUE(QFile::exists(DefaultTraceFilePath()));
}
