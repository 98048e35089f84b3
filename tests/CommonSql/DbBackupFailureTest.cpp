// Backups and restores that fail on a full disk or in a folder that cannot be
// written: one box, naming what was not backed up, with the cause in Swedish.
#include "CommonSql/DbDef.h"
#include "DbTestHost.h"
#include "platform/sql/Instance.h"
#include "tests/support/DamagedFiles.h"
#include "tests/support/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {
// Common and one herd, SE001234, open.
class BackupFailure : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.writeDefaultScripts();
        ASSERT_TRUE(db.EnsureServerRunning());
        ASSERT_TRUE(db.OpenCommon(false));
        ASSERT_TRUE(db.AddBesSQLDatabase(db.CommonConnection, db.CurBesConnection, 7, 1234, QStringLiteral("Gård"), true));
    }
    TestDbHost host;
    TDbGlobals db;
};
} // namespace

// Part way: master fits, Common and the herd do not; the status text goes,
// from the menu's backup (with its closing message) and the one at quitting.
// The two databases are named in one box, after the backups.
TEST_F(BackupFailure, FullDiskGivesOneSwedishBoxNamingWhatWasNotBackedUp)
{
    // Common and the herd outgrow the room left, master does not
    for (TSqlConnection *c : {db.CommonConnection.get(), db.CurBesConnection.get()})
        c->exec(QStringLiteral("CREATE TABLE filler AS SELECT zeroblob(100000) AS b"));
    for (const bool noClosingMessage : {false, true}) {
        SCOPED_TRACE(noClosingMessage ? "at quitting" : "from the menu");
        QDir(host.settings.BackupPath).removeRecursively();
        QDir().mkpath(host.settings.BackupPath);
        host.messages.clear();
        host.status.clear();
        {
            const testsupport::FileSizeLimit full(60000);
            EXPECT_FALSE(db.BackupAllDatabases(host.settings.BackupPath, nullptr, noClosingMessage, false, true));
        }
        EXPECT_EQ(host.messages, QStringList{QStringLiteral("dlg 1: Fel vid säkerhetskopiering av Common och SE001234\r\r"
                                                            "Fel vid läsning från eller skrivning till disken.\r"
                                                            "Kontrollera att disken har ledigt utrymme och fungerar, och försök igen.")});
        const QStringList kept = QDir(host.settings.BackupPath).entryList(QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_TRUE(kept.first().startsWith(QStringLiteral("QN master "))) << kept.first().toStdString();
        EXPECT_EQ(host.status, (QStringList{QStringLiteral("Säkerhetskopierar databas..."), QString()}));
    }
}

// A disk with no room at all is called full: a backup's copy that cannot be
// written, and the databases that cannot even be listed (not a database
// folder out of reach).
TEST_F(BackupFailure, ADiskWithoutRoomIsCalledFull)
{
    host.messages.clear();
    {
        const testsupport::FileSizeLimit full(0);
        EXPECT_FALSE(db.BackupHerd(7, 1234, false, nullptr, host.settings.BackupPath + QStringLiteral("/x.bak")));
    }
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("dlg 1: Fel vid säkerhetskopiering!\r\r"
                                                        "Disken är full.\rFrigör utrymme på disken och försök igen.")});

    ASSERT_TRUE(db.CloseCurBes());
    ASSERT_TRUE(db.CloseCommon());
    host.messages.clear();
    {
        const testsupport::FileSizeLimit full(0);
        EXPECT_FALSE(db.BackupAllDatabases(host.settings.BackupPath, nullptr, false, false, true));
    }
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("plain 1: Databaserna kan inte säkerhetskopieras.\r\r"
                                                        "Disken är full.\rFrigör utrymme på disken och försök igen.")});
    EXPECT_TRUE(QDir(host.settings.BackupPath).entryList(QDir::Files).isEmpty());
    // the status bar does not go on saying that a backup runs
    EXPECT_EQ(host.status.value(host.status.size() - 1, QStringLiteral("-")), QString());
}

// A backup or restore whose folder cannot be written: one box in Swedish with
// the cause and what to do, none of the system's or the backup code's English.
TEST_F(BackupFailure, AFolderThatCannotBeWrittenIsToldInSwedish)
{
    const QString backup = host.settings.BackupPath + QLatin1Char('/') + db.BackupFileNameOfHerd(7, 1234);
    ASSERT_TRUE(db.BackupHerd(7, 1234, true, nullptr, backup));
    auto readOnly = [](const QString &folder) {
        return QStringLiteral(": mappen är skrivskyddad.\rKontrollera att du har behörighet att skriva i mappen ") + folder
               + QLatin1Char('.');
    };

    // a file where the backup's folder should be
    const QString file = host.dir.file(QStringLiteral("inte en mapp"));
    QFile(file).open(QIODevice::WriteOnly);
    host.messages.clear();
    EXPECT_FALSE(db.BackupHerd(7, 1234, false, nullptr, file + QStringLiteral("/x.bak")));
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("dlg 1: Fel vid säkerhetskopiering!\r\rKan inte skriva säkerhetskopian ")
                                         + file + QStringLiteral("/x.bak: en del av sökvägen är ingen mapp.\rKontrollera att mappen ")
                                         + file + QStringLiteral(" finns och att du har behörighet att skriva i den.")});

    // a folder that may not be written
    const QString locked = host.dir.file(QStringLiteral("låst"));
    QDir().mkpath(locked);
    {
        const testsupport::ReadOnlyFolder hold(locked);
        if (!hold.held())
            GTEST_SKIP() << "no folder here refuses this process a file";
        host.messages.clear();
        EXPECT_FALSE(db.BackupHerd(7, 1234, false, nullptr, locked + QStringLiteral("/x.bak")));
        EXPECT_EQ(host.messages, QStringList{QStringLiteral("dlg 1: Fel vid säkerhetskopiering!\r\rKan inte skapa en tillfällig fil i mappen ")
                                             + locked + readOnly(locked)});
    }

    // a restore over a damaged herd whose folder may not be written: the
    // damaged file stays as it was
    ASSERT_TRUE(db.CloseCurBes());
    const QString herd = platform::sql::Instance(host.instanceFolder()).databaseFile(QStringLiteral("SE001234"));
    ASSERT_TRUE(testsupport::damageFile(herd, testsupport::Damage::AllZero));
    QFile damagedFile(herd);
    ASSERT_TRUE(damagedFile.open(QIODevice::ReadOnly));
    const QByteArray damaged = damagedFile.readAll();
    damagedFile.close();
    {
        const testsupport::ReadOnlyFolder hold(host.instanceFolder());
        ASSERT_TRUE(hold.held());
        host.messages.clear();
        EXPECT_FALSE(db.RestoreDatabase(QStringLiteral("SE001234"), backup, nullptr));
        EXPECT_EQ(host.messages, QStringList{QStringLiteral("dlg 1: Fel vid återställning!\r\rKan inte skapa en tillfällig fil i mappen ")
                                             + host.instanceFolder() + readOnly(host.instanceFolder())});
    }
    ASSERT_TRUE(damagedFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(damagedFile.readAll(), damaged);
}
