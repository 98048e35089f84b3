// The database layer's host: the settings object installs it for its lifetime,
// and the layer's settings, messages, trace lines and windows reach the
// program's own units through it.
#include "app/AppDbHost.h"
#include "app/Globals.h"
#include "app/Trace.h"

#include "CommonSql/DbErrors.h"
#include "CommonSql/DbHost.h"
#include "CommonSql/SqlUtils.h"
#include "platform/ui/ScriptedMessages.h"

#include "QStringPrinter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QStatusBar>

#include <memory>

// Checks that building TGlobals swaps the object behind DbHost() and that destroying it puts the
// earlier one back, so calls through the host need the settings object alive. The tests call the
// host and look at the far end: the settings structure, the scripted message boxes, a status bar
// or the trace file. The ini files are written and closed before the code that reads them runs.
TEST(AppDbHost, InstalledWithTheSettingsObject)
{
    testsupport::TempDir dir;
    platform::ui::ScriptedMessages messages;
    const QString program = dir.file(QStringLiteral("prog"));
    QDir().mkpath(program);
    QFile inst(program + QStringLiteral("/quelmirainst.ini"));
    ASSERT_TRUE(inst.open(QIODevice::WriteOnly));
    inst.write("[Special]\nParam1=1\nDBMonitorMoskel=1\n");
    inst.close();
    // Kept by address before the settings object exists, so the last check can tell that this very
    // host is back and not merely some other one.
    TDbHost *fallback = &DbHost();
    {
        // The inner block sets the lifetime: at its closing brace the settings object goes and the
        // host must change back. Three different folders show which one a path is built from, as
        // with Backup under the data folder.
        auto g = std::make_unique<TGlobals>(TGlobals::Folders{program, dir.file(QStringLiteral("data")), dir.file(QStringLiteral("cfg"))});
        ASSERT_NE(&DbHost(), fallback);
        const TDbSettings s = DbHost().Settings();
        EXPECT_EQ(s.IniFile, g->IniFileName);
        EXPECT_EQ(s.InstIniFile, g->InstIniFileName);
        EXPECT_EQ(s.BackupPath, dir.file(QStringLiteral("data/Backup")));
        EXPECT_EQ(s.DbHostName, QStringLiteral("(local)\\QUELMIRA"));
        EXPECT_TRUE(s.NoAutoBackup);
        EXPECT_TRUE(s.DbMonitor);
        EXPECT_FALSE(s.SkipRestoreChecks);
        EXPECT_EQ(s.AutoBackupMaxGenerations, 30);
        EXPECT_FALSE(s.DatabaseVersion.isEmpty());
        EXPECT_FALSE(s.ShortName.isEmpty());

        // The answers are used up in the order of the messages: Escape for the question, Enter for
        // the plain message. Escape on a Yes/No question must give 7, the Windows number for No,
        // and not 2 for Cancel.
        messages.pressEscape().pressEnter();
        EXPECT_EQ(DbHost().MessageDlg(QStringLiteral("Återställa?"), dmkConfirmation, dmbYesNo), 7);
        DbHost().PlainMessage(QStringLiteral("Tjänsten startas inte."), dmkError, 5);
        ASSERT_EQ(messages.count(), 2);
        EXPECT_EQ(messages.at(0).look, platform::ui::MessageLook::Dialog);
        EXPECT_EQ(messages.at(0).caption, QStringLiteral("Bekräfta"));
        EXPECT_EQ(messages.at(1).look, platform::ui::MessageLook::PlainBox);
        EXPECT_EQ(messages.at(1).caption, QStringLiteral("Fel"));
        EXPECT_EQ(messages.at(1).helpContext, 5);

        QMainWindow main;
        DbHost().StatusText(main.statusBar(), QStringLiteral("Säkerhetskopierar Common"));
        EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("Säkerhetskopierar Common"));

        // These window calls have no expectations of their own; what counts is that each returns
        // without waiting for the user, or the test would stop here.
        DbHost().ShowInfoWindow(QStringLiteral("Quelmira"), QStringLiteral("Skapar databas..."));
        DbHost().CloseInfoWindow();
        auto progress = DbHost().NewProgress();
        ASSERT_NE(progress, nullptr);
        progress->SetMax(2);
        progress->Show();
        progress->StepIt();
        progress->Close();
    }
    EXPECT_EQ(&DbHost(), fallback);
}

TEST(AppDbHost, TraceLinesCarryTheLayersSourcePosition)
{
    testsupport::TempDir dir;
    const QString log = dir.file(QStringLiteral("t.log"));
    QFile inst(dir.file(QStringLiteral("quelmirainst.ini")));
    ASSERT_TRUE(inst.open(QIODevice::WriteOnly));
    inst.write(("[Special]\nTraceOn=1\nTraceLogFilePath=" + log + "\n").toUtf8());
    inst.close();
    // The trace settings come from this file, so it is complete and named before TraceInit runs.
    SetTraceInstallationFile(inst.fileName());
    TraceInit(QStringLiteral("start"), QString());
    platform::ui::ScriptedMessages messages;
    const TGlobals globals(TGlobals::Folders{dir.file(QStringLiteral("prog")), dir.file(QStringLiteral("data")),
                                             dir.file(QStringLiteral("cfg"))});
    DbHost().Trace(QStringLiteral("CommitTransaction(CurBesTransaction) Common"), "/src/CommonSql/SqlUtils.cpp", 42);
    // Opened without text mode, so the carriage return of the "\r\n" line end survives for the
    // comparison.
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("[SqlUtils.cpp line 42] CommitTransaction(CurBesTransaction) Common\r\n")));
    // The file name is process-wide and would otherwise still point into this test's folder in
    // later tests.
    SetTraceInstallationFile(QString());
}

// The layer's messages that carry SQLite's English text of a fault of the disk
// or of a database reach the user in Swedish, through either entry point.
TEST(AppDbHost, StorageFaultsReachTheUserInSwedish)
{
    testsupport::TempDir dir;
    platform::ui::ScriptedMessages messages;
    QDir().mkpath(dir.file(QStringLiteral("prog")));
    const TGlobals globals(TGlobals::Folders{dir.file(QStringLiteral("prog")), dir.file(QStringLiteral("data")),
                                             dir.file(QStringLiteral("cfg"))});
    // a database of zeros, opened with its errors shown
    const QString server = dir.file(QStringLiteral("instance"));
    QDir().mkpath(server);
    QFile zeros(server + QStringLiteral("/SE000001.sqlite"));
    ASSERT_TRUE(zeros.open(QIODevice::WriteOnly));
    // The length matters: SQLite takes a file of zero bytes for a new empty database, while 4096
    // zero bytes lack the header a database file starts with and are refused.
    zeros.write(QByteArray(4096, '\0'));
    zeros.close();
    TSqlConnectionPtr connection;
    EXPECT_FALSE(OpenDatabaseConnection(connection, server, QStringLiteral("SE000001"), false, true));
    // The English phrase is recognised inside a longer text: "Backup: " stands before it, and the
    // whole message is still replaced by the Swedish sentence.
    DbHost().MessageDlg(QStringLiteral("Backup: database or disk is full"), dmkError, dmbOK);
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.at(0).look, platform::ui::MessageLook::PlainBox);
    EXPECT_EQ(messages.at(0).text, SwedishDatabaseError(platform::sql::StorageFault::Damaged));
    EXPECT_EQ(messages.at(1).look, platform::ui::MessageLook::Dialog);
    EXPECT_EQ(messages.at(1).text, SwedishDatabaseError(platform::sql::StorageFault::DiskFull));
}
