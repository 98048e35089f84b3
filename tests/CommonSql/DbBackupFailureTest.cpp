// Backups on a full disk: one box per database, with the cause in Swedish.
#include "CommonSql/DbDef.h"
#include "DbTestHost.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(BackupFailure, FullDiskGivesOneSwedishBoxPerDatabase)
{
    TestDbHost host;
    host.writeDefaultScripts();
    TDbGlobals db;
    ASSERT_TRUE(db.EnsureServerRunning());
    ASSERT_TRUE(db.OpenCommon(false));
    ASSERT_TRUE(db.AddBesSQLDatabase(db.CommonConnection, db.CurBesConnection, 7, 1234, QStringLiteral("Gård"), true));
    // Common and the herd outgrow the room left, master does not
    for (TSqlConnection *c : {db.CommonConnection.get(), db.CurBesConnection.get()})
        c->exec(QStringLiteral("CREATE TABLE filler AS SELECT zeroblob(100000) AS b"));
    host.messages.clear();
    {
        const testsupport::FileSizeLimit full(60000);
        db.BackupAllDatabases(host.settings.BackupPath, nullptr, true, false, true);
    }
    QStringList expected;
    for (const char *name : {"Common", "SE001234"})
        expected << QStringLiteral("dlg 1: Fel vid säkerhetskopiering av %1\r\r"
                                   "Fel vid läsning från eller skrivning till disken.\r"
                                   "Kontrollera att disken har ledigt utrymme och fungerar, och försök igen.")
                        .arg(QLatin1String(name));
    EXPECT_EQ(host.messages, expected);
    const QStringList kept = QDir(host.settings.BackupPath).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept.first().startsWith(QStringLiteral("QN master "))) << kept.first().toStdString();
}
