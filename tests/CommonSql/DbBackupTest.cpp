/*
 * Exercises database backup and restore end to end on a temporary host: file names and labels, the
 * check before a restore, pruning of old generations, refusal of damaged files, and the hand-over
 * to the backup service. Except for the hand-over rules, the tests start from a Backups fixture
 * with Common and one herd open, call TDbGlobals, and then compare what the host recorded
 * (messages, status, progress) with the files left in the folders. That makes the order of calls
 * matter: the records are cleared just before the step under test, and a database is closed before
 * its file is damaged. Expected messages start with the kind of window and a number, as in "dlg 1:
 * " for failures and "dlg 2: " for success.
 */
#include "CommonSql/BackupService.h"
#include "CommonSql/DbDef.h"
#include "CommonSql/DbErrors.h"
#include "DbTestHost.h"
#include "tests/support/DamagedFiles.h"
#include "platform/core/Exceptions.h"
#include "platform/sql/Admin.h"
#include "platform/sql/Backup.h"
#include "platform/sql/Instance.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {
// A host with Common and herd 1234 of association 7 open, whose database is SE001234. The tests
// reach the host's settings, messages, status and progress directly, since the struct inherits
// them. A new object per test, or per loop round, keeps backup files and settings from leaking
// between cases.
struct Backups : TestDbHost {
    TDbGlobals db;
    Backups()
    {
        // The scripts have to be in place before the databases are created from them. The later
        // steps build on each other too: Common must be open before a herd can be registered in
        // it, and the herd must be open before its row is inserted.
        writeDefaultScripts();
        EXPECT_TRUE(db.EnsureServerRunning());
        EXPECT_TRUE(db.OpenCommon(false));
        EXPECT_TRUE(db.AddBesSQLDatabase(db.CommonConnection, db.CurBesConnection, 7, 1234, QStringLiteral("Gård"), true));
        // The one known row of the herd. Tests change it after a backup and look for 'före' again
        // after the restore, which tells restored data from current data.
        db.CurBesConnection->exec(QStringLiteral("INSERT INTO rv_bestyp VALUES (1, 'före')"));
    }
    QStringList backupFiles(const QString &folder) const
    {
        // Sorted by name, and since the stamp in a name runs from year to second, the backups of
        // one database come oldest first. Expected lists can therefore be compared as they stand.
        return QDir(folder).entryList({QStringLiteral("*.bak")}, QDir::Files, QDir::Name);
    }
    // Rows enough for pages in the middle of the herd's file to hold data.
    void fillHerd()
    {
        // One transaction holds the 400 rows, 100 to 499, of 200 characters each. With the row
        // from the constructor the table then has 401 rows, the number the restore test counts.
        db.CurBesConnection->startTransaction();
        for (int i = 100; i < 500; ++i)
            db.CurBesConnection->exec(QStringLiteral("INSERT INTO rv_bestyp VALUES (?, ?)"), {i, QString(200, QChar(u'a' + i % 26))});
        db.CurBesConnection->commit();
    }
    QString file(const QString &database) const { return platform::sql::Instance(instanceFolder()).databaseFile(database); }
    // A file that cannot be opened gives an empty array, not a failure, so a missing file reads as
    // empty.
    QByteArray bytes(const QString &path) const
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Joins the names of the rows with commas. While the table holds only the constructor's row
    // the result is that single name, so it suits only tests that have not called fillHerd.
    QString herdValue() { return db.CurBesConnection->scalar(QStringLiteral("SELECT group_concat(benamn) FROM rv_bestyp")).toString(); }
    void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        // Truncates, so a database file written over this way keeps nothing of its old content.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    // A backup file with a label of our choice.
    QString labelled(const QString &name, const QString &mediaName, const QString &description)
    {
        // Goes past TDbGlobals to the backup function below it, because TDbGlobals writes its own
        // label. The content is a real copy of the herd; only the media name and the description
        // are made up.
        const QString file = dir.file(name);
        platform::sql::backupDatabase(platform::sql::Instance(instanceFolder()).databaseFile(QStringLiteral("SE001234")), file,
                                      {mediaName, description, QString()});
        return file;
    }
};
} // namespace

// The label of a herd is two digits of association and six of herd number: 7 and 1234 give
// 07001234. The database name, SE001234, carries the herd number only, so names built from the
// herd's numbers differ from those built from the database.
TEST(Backup, NamesMasksAndLabels)
{
    Backups t;
    const QString stamp = QStringLiteral("20240131 235959");
    EXPECT_EQ(t.db.BackupFileNameAt(QStringLiteral("master"), stamp), QStringLiteral("QN master 20240131 235959.bak"));
    EXPECT_EQ(t.db.BackupFileNameAt(QStringLiteral("Common"), stamp), QStringLiteral("QN Gemensam 20240131 235959.bak"));
    EXPECT_EQ(t.db.BackupFileNameAt(QStringLiteral("07001234"), stamp), QStringLiteral("QN 07001234 20240131 235959.bak"));
    // Only the exact spelling "Common" is turned into "Gemensam"; the lower-case name passes
    // through unchanged.
    EXPECT_EQ(t.db.BackupFileNameAt(QStringLiteral("common"), stamp), QStringLiteral("QN common 20240131 235959.bak"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^QN 07001234 \\d{8} \\d{6}\\.bak$")).match(t.db.BackupFileNameOfHerd(7, 1234)).hasMatch());
    // Negative numbers select the shared databases: association -2 means master whatever the herd
    // number, and herd -1 means Common.
    EXPECT_TRUE(t.db.BackupFileNameOfHerd(-2, 5).startsWith(QStringLiteral("QN master ")));
    EXPECT_TRUE(t.db.BackupFileNameOfHerd(7, -1).startsWith(QStringLiteral("QN Gemensam ")));
    EXPECT_EQ(t.db.BackupFileMask(QStringLiteral("master")), QStringLiteral("QN master*.bak"));
    EXPECT_EQ(t.db.BackupFileMaskOfHerd(-1, -1), QStringLiteral("QN Gemensam*.bak"));
    // No space stands between the label and the star, so the mask also matches a name such as "QN
    // 07001234.bak". Pruning therefore cannot rely on the mask alone.
    EXPECT_EQ(t.db.BackupFileMaskOfHerd(7, 1234), QStringLiteral("QN 07001234*.bak"));
    EXPECT_EQ(t.db.BackupMediaName(QStringLiteral("SE001234")), QStringLiteral("QUELMIRA.SE001234"));
    EXPECT_EQ(t.db.BackupDescription(QStringLiteral("Common")),
              QStringLiteral("Full backup instance [QUELMIRA] database [Common] version 6.40"));
    EXPECT_EQ(TDbGlobals::BackupDescriptionVersion(QStringLiteral("Full backup version 6.36")), QStringLiteral("6.36"));
    // A description without a version reads as "0.00", which is below the program's version, so
    // such a backup passes the version check in the matrix below.
    EXPECT_EQ(TDbGlobals::BackupDescriptionVersion(QStringLiteral("Full backup")), QStringLiteral("0.00"));
}

// Follows one herd through backup, change and restore, then tries two bad files. After each
// refusal the herd must still hold the value it had just before.
TEST(Backup, HerdRoundTripThroughTheDatabaseObject)
{
    Backups t;
    const QString file = t.settings.BackupPath + QLatin1Char('/') + t.db.BackupFileNameOfHerd(7, 1234);
    ASSERT_TRUE(t.db.BackupHerd(7, 1234, false, nullptr, file));
    EXPECT_EQ(t.messages.last(), QStringLiteral("dlg 2: Säkerhetskopiering klar!"));
    // The status text is set when the backup starts and cleared when it ends, hence the empty
    // second entry.
    EXPECT_EQ(t.status, (QStringList{QStringLiteral("Säkerhetskopierar databas..."), QString()}));

    // Changed after the backup, so only a restore that really replaces the data can bring 'före'
    // back.
    t.db.CurBesConnection->exec(QStringLiteral("UPDATE rv_bestyp SET benamn = 'efter'"));
    ASSERT_TRUE(t.db.CheckRestoreFile(QStringLiteral("SE001234"), file));
    // The herd connection stays open (its WAL holds the change) during the restore.
    ASSERT_TRUE(t.db.RestoreDatabase(QStringLiteral("SE001234"), file, nullptr));
    EXPECT_EQ(t.messages.last(), QStringLiteral("dlg 2: Återställning klar!"));
    // Opened again after the restore, so that the value is read from the restored database.
    ASSERT_TRUE(t.db.OpenCurBes(QStringLiteral("SE001234"), true));
    EXPECT_EQ(t.herdValue(), QStringLiteral("före"));

    // A damaged file: refused, the database untouched.
    t.db.CurBesConnection->exec(QStringLiteral("UPDATE rv_bestyp SET benamn = 'kvar'"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Overwrites the last 4096 bytes in place. The file keeps its size and its beginning, so the
    // damage has to be found in the content.
    f.seek(f.size() - 4096);
    f.write(QByteArray(4096, '\x5A'));
    f.close();
    t.messages.clear();
    EXPECT_FALSE(t.db.RestoreDatabase(QStringLiteral("SE001234"), file, nullptr));
    EXPECT_EQ(t.messages, QStringList{QStringLiteral("dlg 1: Fel vid återställning!\r\rSäkerhetskopian ")
                                      + QDir::toNativeSeparators(file) + QStringLiteral(" är skadad och kan inte återställas.\r"
                                                                                      "Välj en annan säkerhetskopia, till exempel en äldre, och försök igen.")});
    // Read through the connection opened before the refused restore: it still works and shows the
    // latest change.
    EXPECT_EQ(t.herdValue(), QStringLiteral("kvar"));

    // A file that is no backup at all: the label cannot be read.
    const QString text = t.dir.file(QStringLiteral("QN 07001234 20200101 000000.bak"));
    t.writeFile(text, "not a backup");
    // The check throws when there is no label to read, while a readable but wrong label makes it
    // show a message and answer false. RestoreDatabase, on the next line, turns the same file into
    // a plain false.
    EXPECT_THROW(t.db.CheckRestoreFile(QStringLiteral("SE001234"), text), platform::EDatabaseError);
    EXPECT_FALSE(t.db.RestoreDatabase(QStringLiteral("SE001234"), text, nullptr));
    EXPECT_EQ(t.herdValue(), QStringLiteral("kvar"));
}

// Runs the check on label combinations. The database part of the media name must match exactly,
// including case, while the instance part must be present but may differ. SkipRestoreChecks lets a
// wrong name and a too new version through.
TEST(Backup, RestoreCheckMatrix)
{
    Backups t;
    const QString herd = QStringLiteral("SE001234");
    // The version is compared as a decimal number with the program's 6.40. So 6.5 counts as 6.50
    // and is refused, though 5 is less than 40, and 10.00 is refused, though as text it would sort
    // before 6.40.
    struct Case {
        const char *media, *description;
        bool skipChecks, accepted;
        const char *message;
    } cases[] = {
        {"QUELMIRA.SE001234", "Full backup instance [QUELMIRA] database [SE001234] version 6.40", false, true, ""},
        {"QUELMIRA.SE001234", "... version 6.36", false, true, ""},
        {"QUELMIRA.SE001234", "no version at all", false, true, ""},
        {"QUELMIRA.SE001234", "... version 6.5", false, false, "Felaktigt databasversion '6.5', säkerhetskopian kan inte återställas!"},
        {"QUELMIRA.SE001234", "... version 10.00", false, false, "Felaktigt databasversion '10.00', säkerhetskopian kan inte återställas!"},
        {"OTHER.SE001234", "... version 6.36", false, true, ""},   // same database under another instance
        {"OTHER.SE001234", "... version 6.41", false, false, "Felaktigt databasversion '6.41', säkerhetskopian kan inte återställas!"},
        {"QUELMIRA.SE004321", "... version 6.40", false, false, "Felaktigt medianamn 'QUELMIRA.SE004321', säkerhetskopian kan inte återställas!"},
        {"SE001234", "... version 6.40", false, false, "Felaktigt medianamn 'SE001234', säkerhetskopian kan inte återställas!"},
        {"QUELMIRA.se001234", "... version 6.40", false, false, "Felaktigt medianamn 'QUELMIRA.se001234', säkerhetskopian kan inte återställas!"},
        {"QUELMIRA.SE004321", "... version 9.00", true, true, ""},
    };
    // Numbers the files, case0.bak to case10.bak, so that no case meets the backup of an earlier
    // one.
    int n = 0;
    for (const Case &c : cases) {
        // Set in each round, since the same settings object serves all the cases.
        t.settings.SkipRestoreChecks = c.skipChecks;
        t.messages.clear();
        const QString file = t.labelled(QStringLiteral("case%1.bak").arg(n++), QString::fromUtf8(c.media), QString::fromUtf8(c.description));
        EXPECT_EQ(t.db.CheckRestoreFile(herd, file), c.accepted) << c.media << " / " << c.description;
        // An accepted file must also be silent; a refused one gives exactly one message, quoting
        // the version or media name that was wrong.
        if (c.accepted)
            EXPECT_TRUE(t.messages.isEmpty()) << c.media;
        else
            EXPECT_EQ(t.messages, QStringList{QStringLiteral("dlg 1: ") + QString::fromUtf8(c.message)}) << c.media;
    }
}

// Pruning works on file names alone: the older generations here contain only the text "old". It
// runs after the new backup and counts that one too.
TEST(Backup, PruningKeepsTheNewestGenerations)
{
    Backups t;
    t.settings.AutoBackupMaxGenerations = 3;
    // Older backups of this herd and one of another database, in name order.
    for (const char *stamp : {"20240101 000000", "20240102 000000", "20240103 000000"})
        t.writeFile(t.settings.BackupPath + QStringLiteral("/QN 07001234 ") + QString::fromLatin1(stamp) + QStringLiteral(".bak"), "old");
    t.writeFile(t.settings.BackupPath + QStringLiteral("/QN Gemensam 20240101 000000.bak"), "old");
    // A stamp far ahead sorts after the others, so the new file is the newest generation. With a
    // limit of 3 and four files of this herd, only 20240101 goes, and the Gemensam file does not
    // count.
    const QString file = t.settings.BackupPath + QStringLiteral("/QN 07001234 20991231 235959.bak");
    ASSERT_TRUE(t.db.BackupHerd(7, 1234, true, nullptr, file));
    EXPECT_EQ(t.backupFiles(t.settings.BackupPath),
              (QStringList{QStringLiteral("QN 07001234 20240102 000000.bak"), QStringLiteral("QN 07001234 20240103 000000.bak"),
                           QStringLiteral("QN 07001234 20991231 235959.bak"), QStringLiteral("QN Gemensam 20240101 000000.bak")}));
    EXPECT_TRUE(t.messages.isEmpty());   // quiet

    // Another folder is never pruned; NoAutoBackup prunes nothing either.
    const QString other = t.dir.file(QStringLiteral("elsewhere"));
    QDir().mkpath(other);
    for (const char *stamp : {"20240101 000000", "20240102 000000", "20240103 000000", "20240104 000000"})
        t.writeFile(other + QStringLiteral("/QN Gemensam ") + QString::fromLatin1(stamp) + QStringLiteral(".bak"), "old");
    ASSERT_TRUE(t.db.BackupDatabase(QStringLiteral("Common"), other + QLatin1Char('/') + t.db.BackupFileName(QStringLiteral("Common")), true, nullptr));
    // Four old files and the new one, all of Common, stay although the limit is still 3: only the
    // folder in BackupPath is pruned.
    EXPECT_EQ(t.backupFiles(other).size(), 5);
    t.settings.NoAutoBackup = true;
    ASSERT_TRUE(t.db.BackupHerd(7, 1234, true, nullptr, t.settings.BackupPath + QStringLiteral("/QN 07001234 21000101 000000.bak")));
    // The folder held four files, three of the herd and one of Common, and has now gained one.
    // With pruning on, the herd's fourth generation would have pushed out its oldest and left
    // four.
    EXPECT_EQ(t.backupFiles(t.settings.BackupPath).size(), 5);

    // A failing backup: the backup's own message with the cause, in one box.
    t.messages.clear();
    // Herd 99 was never added, so there is no database to back up. The exact cause is left open
    // here; only the heading and the single box are fixed.
    EXPECT_FALSE(t.db.BackupHerd(7, 99, false, nullptr, t.settings.BackupPath + QStringLiteral("/x.bak")));
    ASSERT_EQ(t.messages.size(), 1);
    EXPECT_TRUE(t.messages[0].startsWith(QStringLiteral("dlg 1: Fel vid säkerhetskopiering!\r\r"))) << t.messages[0].toStdString();
}

// A generation needs a valid date and time right after the label and nothing more before ".bak".
// Deleting by mask alone would take files that a user has copied or renamed.
TEST(Backup, OnlyDatedBackupsCountAsGenerations)
{
    Backups t;
    // Three dated backups exist after the run, so with a limit of 2 only 20240101 goes. If the
    // four strays counted, they would take up places and the result would differ.
    t.settings.AutoBackupMaxGenerations = 2;
    // files the herd's mask matches without a backup's date and time: no generation, never deleted
    const QStringList strays = {QStringLiteral("QN 07001234 garbage.bak"), QStringLiteral("QN 07001234 99999999 999999.bak"),
                                QStringLiteral("QN 07001234 20240101 000000 kopia.bak"), QStringLiteral("QN 07001234.bak")};
    for (const QString &name : strays)
        t.writeFile(t.settings.BackupPath + QLatin1Char('/') + name, "other");
    for (const char *stamp : {"20240101 000000", "20240102 000000"})
        t.writeFile(t.settings.BackupPath + QStringLiteral("/QN 07001234 ") + QString::fromLatin1(stamp) + QStringLiteral(".bak"), "old");
    ASSERT_TRUE(t.db.BackupHerd(7, 1234, true, nullptr, t.settings.BackupPath + QStringLiteral("/QN 07001234 20240103 000000.bak")));
    QStringList kept = strays;
    kept << QStringLiteral("QN 07001234 20240102 000000.bak") << QStringLiteral("QN 07001234 20240103 000000.bak");
    QStringList files = t.backupFiles(t.settings.BackupPath);
    // Both lists are sorted because the strays are not written down in name order.
    files.sort();
    kept.sort();
    EXPECT_EQ(files, kept);
}

// Taken literally, a limit of zero would delete even the backup just made. Such values fall back
// to the default instead.
TEST(Backup, GenerationsOfZeroOrBelowKeepTheDefault)
{
    for (int generations : {0, -1}) {
        SCOPED_TRACE(generations);
        Backups t;
        t.settings.AutoBackupMaxGenerations = generations;
        t.writeFile(t.settings.BackupPath + QStringLiteral("/QN 07001234 20240101 000000.bak"), "old");
        const QString file = t.settings.BackupPath + QStringLiteral("/QN 07001234 20991231 235959.bak");
        ASSERT_TRUE(t.db.BackupHerd(7, 1234, true, nullptr, file));
        // The new backup and the older one both stay (the default keeps 30).
        EXPECT_EQ(t.backupFiles(t.settings.BackupPath),
                  (QStringList{QStringLiteral("QN 07001234 20240101 000000.bak"), QStringLiteral("QN 07001234 20991231 235959.bak")}));
    }
}

// The list of herds comes from the register rv_besreg in Common. When it cannot be read, the
// backup at exit must still save what it can and name the table in its message.
TEST(Backup, UnreadableRegisterStillBacksUpMasterAndCommonAndSaysWhy)
{
    Backups t;
    // The mark has to be set before the table is renamed, as the statement would fail afterwards.
    // With it the herd is due for the exit backup.
    t.db.CommonConnection->exec(QStringLiteral("UPDATE rv_besreg SET kdappl3 = 1"));
    t.db.CommonConnection->exec(QStringLiteral("ALTER TABLE rv_besreg RENAME TO rv_besreg_gone"));
    t.messages.clear();
    t.db.BackupOnExit(nullptr);
    const QStringList files = t.backupFiles(t.settings.BackupPath);
    EXPECT_EQ(files.filter(QStringLiteral("QN master ")).size(), 1) << files.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(files.filter(QStringLiteral("QN Gemensam ")).size(), 1) << files.join(QStringLiteral(", ")).toStdString();
    ASSERT_FALSE(t.messages.isEmpty());
    EXPECT_TRUE(t.messages.first().startsWith(QStringLiteral("dlg 1: "))) << t.messages.first().toStdString();
    EXPECT_TRUE(t.messages.first().contains(QStringLiteral("rv_besreg"))) << t.messages.first().toStdString();
}

// One failing herd must not stop the others: the rest are backed up, lose their marks and are
// handed over, while the run as a whole answers false.
TEST(Backup, AllDatabasesMarksResultAndHandOver)
{
    Backups t;
    ASSERT_TRUE(t.db.AddBesSQLDatabase(t.db.CommonConnection, t.db.CurBesConnection, 7, 2, QStringLiteral("Två"), true));
    ASSERT_TRUE(t.db.AddBesSQLDatabase(t.db.CommonConnection, t.db.CurBesConnection, 8, 3, QStringLiteral("Tre"), true));
    // Herd 3's database is damaged: its backup fails.
    t.db.CloseCurBes();
    // The herd was closed first, since it was the last one added and so the one open. 4096 bytes
    // of 'x' leave nothing of a database file.
    t.writeFile(platform::sql::Instance(t.instanceFolder()).databaseFile(QStringLiteral("SE000003")), QByteArray(4096, 'x'));
    // Marks herds 2 and 3 but not 1234, which sets the marked databases apart from the full list.
    t.db.CommonConnection->exec(QStringLiteral("UPDATE rv_besreg SET kdappl3 = 1 WHERE idbesnr IN (2, 3)"));

    QStringList names, labels;
    ASSERT_TRUE(t.db.ListDatabases(names, labels, true));
    // Common and master are listed whether or not a herd is marked. Two marked herds make four
    // names; without the filter herd 1234 joins them and makes five.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Common"), QStringLiteral("master"), QStringLiteral("SE000002"), QStringLiteral("SE000003")}));
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Common"), QStringLiteral("master"), QStringLiteral("07000002"), QStringLiteral("08000003")}));
    QStringList all, allLabels;
    ASSERT_TRUE(t.db.ListDatabases(all, allLabels, false));
    EXPECT_EQ(all.size(), 5);

    t.settings.UseBackupService = true;
    QDir().mkpath(t.settings.BackupServiceLocalDataPath);
    // A leftover in the hand-over folder. If it were not cleared before copying, the count further
    // down would be four and not three.
    t.writeFile(t.settings.BackupServiceLocalDataPath + QStringLiteral("/stale.bak"), "earlier run");
    t.messages.clear();
    EXPECT_FALSE(t.db.BackupAllDatabases(t.settings.BackupPath, nullptr, false, true, true));
    // One box for the damaged herd, saying why and that nothing was pruned;
    // it has no backup to restore, and is told so.
    EXPECT_EQ(t.messages, QStringList{QStringLiteral("dlg 1: Fel vid säkerhetskopiering av SE000003\r\r"
                                                     "Databasen SE000003 är skadad. Ingen säkerhetskopia har gjorts och "
                                                     "inga äldre säkerhetskopior har tagits bort.\r\r")
                                      + t.db.DamagedDatabaseAdvice(QStringLiteral("SE000003"))});
    EXPECT_TRUE(t.messages[0].contains(QStringLiteral("Det finns ingen säkerhetskopia av besättningen i mappen ")
                                       + QDir::toNativeSeparators(t.settings.BackupPath)));
    EXPECT_FALSE(t.messages.contains(QStringLiteral("dlg 2: Säkerhetskopiering klar!")));
    // The gauge's maximum of 4 is the number of databases listed, including the one that will
    // fail.
    EXPECT_EQ(t.progress.mid(0, 5), (QStringList{QStringLiteral("max 4"), QStringLiteral("caption Säkerhetskopiering"),
                                                 QStringLiteral("info Vänta..."), QStringLiteral("show"),
                                                 QStringLiteral("gauge Säkerhetskopierar Common")}));
    // The progress window is closed although one backup failed.
    EXPECT_EQ(t.progress.last(), QStringLiteral("close"));
    const QStringList files = t.backupFiles(t.settings.BackupPath);
    // Common, master and herd 2. Nothing is left behind for the damaged herd 3.
    EXPECT_EQ(files.size(), 3);
    EXPECT_TRUE(files.filter(QStringLiteral("QN 07000002 ")).size() == 1);
    EXPECT_TRUE(files.filter(QStringLiteral("QN master ")).size() == 1);
    // The mark of the herd whose backup failed stays.
    EXPECT_EQ(t.db.CommonConnection->scalar(QStringLiteral("SELECT group_concat(idbesnr) FROM rv_besreg WHERE kdappl3 = 1")).toString(),
              QStringLiteral("3"));
    // The hand-over: the stale copy is gone, the three backups are copied and listed.
    EXPECT_EQ(t.backupFiles(t.settings.BackupServiceLocalDataPath).size(), 3);
    QFile list(t.settings.BackupServiceDataPath + QStringLiteral("/quelmira.config"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QString listText = QString::fromUtf8(list.readAll());
    // One entry per copied backup, so the failed herd does not appear in the list the service
    // reads.
    EXPECT_EQ(listText.count(QStringLiteral("<PathFileName>")), 3);
    EXPECT_TRUE(listText.startsWith(QStringLiteral("<Configuration>\r\n  <BackupServiceSet>\r\n    <FileSet>\r\n      <PathFileName>")));

    // Everything sound: true and the closing message.
    QFile::remove(platform::sql::Instance(t.instanceFolder()).databaseFile(QStringLiteral("SE000003")));
    t.messages.clear();
    // Herd 3 is still in the register but its file is gone, and the run nevertheless counts as
    // complete. The fourth argument is false here, so the herds' marks do not limit the run.
    EXPECT_TRUE(t.db.BackupAllDatabases(t.dir.file(QStringLiteral("Backup")), nullptr, false, false, true));
    EXPECT_EQ(t.messages, QStringList{QStringLiteral("dlg 2: Säkerhetskopiering klar!")});
    t.messages.clear();
    t.status.clear();
    t.db.BackupOnExit(nullptr);   // without the closing message, the status text cleared all the same
    EXPECT_TRUE(t.messages.isEmpty());
    EXPECT_EQ(t.status, (QStringList{QStringLiteral("Säkerhetskopierar databas..."), QString()}));
}

// Drives the handler by itself, without a database: it empties its folder, copies the listed files
// into it and writes the list. Conditions that make it refuse must be found before anything is
// created or deleted.
TEST(BackupService, HandOverRules)
{
    TestDbHost host;
    const QString source = host.dir.file(QStringLiteral("src"));
    QDir().mkpath(source);
    // The name contains characters that have a meaning in XML, so the list must escape them while
    // the copied file keeps the name as it is.
    QFile a(source + QStringLiteral("/QN a&b <1>.bak"));
    a.open(QIODevice::WriteOnly);
    a.write("data");
    a.close();

    TBackupServiceHandler h;
    h.Folder = host.dir.file(QStringLiteral("handover/local"));
    h.ListFile = host.dir.file(QStringLiteral("list/quelmira.config"));
    // The second file does not exist. It is left out of both the copy and the list, and does not
    // make the run fail.
    h.FileList = {a.fileName(), source + QStringLiteral("/missing.bak")};
    EXPECT_FALSE(h.Execute());   // the list's folder does not exist
    // The refusal came before the first change: not even the hand-over folder was made.
    EXPECT_FALSE(QDir(h.Folder).exists());
    QDir().mkpath(host.dir.file(QStringLiteral("list")));
    EXPECT_TRUE(h.Execute());
    QFile list(h.ListFile);
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(list.readAll()),
              QStringLiteral("<Configuration>\r\n  <BackupServiceSet>\r\n    <FileSet>\r\n      <PathFileName>") + h.Folder
                  + QStringLiteral("/QN a&amp;b &lt;1&gt;.bak</PathFileName>\r\n    </FileSet>\r\n  </BackupServiceSet>\r\n</Configuration>\r\n"));
    list.close();
    // The copy keeps the time of the original, so its date still tells when the backup was made.
    EXPECT_EQ(QFileInfo(h.Folder + QStringLiteral("/QN a&b <1>.bak")).lastModified(), QFileInfo(a.fileName()).lastModified());

    // An empty list: the fixed lines only, the earlier copy removed.
    h.FileList.clear();
    EXPECT_TRUE(h.Execute());
    EXPECT_TRUE(QDir(h.Folder).entryList(QDir::Files).isEmpty());
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // Three opening and three closing tags, one to a line. A single file would add a seventh line.
    EXPECT_EQ(list.readAll().count('\n'), 6);

    // The data and backup folders (and their parents) are never emptied.
    for (const QString &folder : {platform::paths::dataDir(), platform::paths::backupDir(), host.settings.BackupPath,
                                  QFileInfo(platform::paths::dataDir()).absolutePath(), QStringLiteral("/")}) {
        h.Folder = folder;
        // Tested on ClearFolder itself, the step that deletes, with the parents included because
        // emptying those would take the protected folders along.
        EXPECT_FALSE(h.ClearFolder()) << folder.toStdString();
    }
    h.Folder = host.settings.BackupPath;
    host.settings.BackupPath = host.dir.file(QStringLiteral("Backup"));
    QFile keep(host.settings.BackupPath + QStringLiteral("/keep.bak"));
    keep.open(QIODevice::WriteOnly);
    keep.close();
    h.FileList = {keep.fileName()};
    EXPECT_FALSE(h.Execute());
    // The listed file lies in the backup folder itself and must still be there after the refusal.
    EXPECT_TRUE(QFileInfo::exists(keep.fileName()));
}

namespace {
// Shared by the two tests below. The restore test uses the index and takes 3 to mean a missing
// file, so a new kind of damage needs that loop changed as well.
const testsupport::Damage Damages[] = {testsupport::Damage::ZeroPageInMiddle, testsupport::Damage::CutToHalf,
                                       testsupport::Damage::AllZero};
const QString DamagedHerdText = QStringLiteral("dlg 1: Databasen SE001234 är skadad och måste återställas från en säkerhetskopia.\r\r"
                                               "Välj Arkiv - Återställning - Aktuell besättning...");
} // namespace

// A damaged herd or Common is refused at opening with one Swedish message and
// nothing is written into it; its backup is never made and no older
// generation goes for it.
TEST(DamagedDatabases, AreRefusedAtOpeningAndNeverBackedUp)
{
    for (const testsupport::Damage damage : Damages) {
        SCOPED_TRACE(testsupport::damageName(damage));
        Backups t;
        // Without these rows the herd's file would be too small for a zeroed middle page to hit
        // data.
        t.fillHerd();
        // Two old generations of each database already fill the limit, so a backup counted as made
        // would push out the oldest.
        t.settings.AutoBackupMaxGenerations = 2;
        const QStringList old = {QStringLiteral("QN 07001234 20240101 000000.bak"), QStringLiteral("QN 07001234 20240102 000000.bak"),
                                 QStringLiteral("QN Gemensam 20240101 000000.bak"), QStringLiteral("QN Gemensam 20240102 000000.bak")};
        for (const QString &name : old)
            t.writeFile(t.settings.BackupPath + QLatin1Char('/') + name, "good");
        // Makes the herd due for the exit backup; unmarked, it would be passed over and the
        // refusal never tried.
        t.db.CommonConnection->exec(QStringLiteral("UPDATE rv_besreg SET kdappl3 = 1"));
        ASSERT_TRUE(t.db.CloseCurBes());
        const QString herd = t.file(QStringLiteral("SE001234"));
        ASSERT_TRUE(testsupport::damageFile(herd, damage));
        // Kept for comparison: neither the failed opening nor the failed backup may change a byte,
        // as SQLite could if it were let loose on the file.
        const QByteArray damaged = t.bytes(herd);

        t.messages.clear();
        EXPECT_FALSE(t.db.OpenCurBes(QStringLiteral("SE001234"), true));
        EXPECT_EQ(t.messages, QStringList{DamagedHerdText});
        EXPECT_FALSE(t.db.CurBesConnected());
        EXPECT_EQ(t.bytes(herd), damaged);

        // The exit backup: master and Common are backed up, the herd is not,
        // and its older generations stay; one box tells why.
        t.messages.clear();
        t.db.BackupOnExit(nullptr);
        ASSERT_EQ(t.messages.size(), 1);
        EXPECT_TRUE(t.messages[0].startsWith(QStringLiteral("dlg 1: Fel vid säkerhetskopiering av SE001234\r\rDatabasen SE001234 är skadad. ")))
            << t.messages[0].toStdString();
        const QStringList files = t.backupFiles(t.settings.BackupPath);
        // The first two names in the list are the herd's. Seeing exactly these proves both that no
        // new backup appeared and that no old one was pruned.
        EXPECT_EQ(files.filter(QStringLiteral("QN 07001234 ")), old.mid(0, 2));
        EXPECT_EQ(files.filter(QStringLiteral("QN master ")).size(), 1);
        EXPECT_EQ(t.bytes(herd), damaged);

        // Common damaged the same way: refused at opening, never backed up.
        ASSERT_TRUE(t.db.CloseCommon());
        const QString common = t.file(QStringLiteral("Common"));
        {
            // Common is small: rows enough for a middle page.
            TSqlConnectionPtr c = NewSqlServerConnection(t.instanceFolder(), QStringLiteral("Common"));
            // A connection of its own, which ends with the block, so that nothing holds Common
            // open when its file is damaged.
            c->startTransaction();
            for (int i = 10; i < 400; ++i)
                c->exec(QStringLiteral("INSERT INTO rv_besreg (idfornr, idbesnr, bebesnamn) VALUES (9, ?, ?)"), {i, QString(200, u'x')});
            c->commit();
        }
        ASSERT_TRUE(testsupport::damageFile(common, damage));
        const QByteArray damagedCommon = t.bytes(common);
        // Taken after the exit backup, which made a sound copy of Common, so the comparison below
        // covers that one as well.
        const QStringList before = t.backupFiles(t.settings.BackupPath);
        t.messages.clear();
        EXPECT_FALSE(t.db.OpenCommon(false));
        ASSERT_EQ(t.messages.size(), 1);
        // Unlike a herd, Common cannot be restored from the menu while its damaged file is in
        // place. The text therefore tells the user to move the file away and start again first.
        EXPECT_EQ(t.messages[0], QStringLiteral("dlg 1: Databasen Common är skadad och måste återställas från en säkerhetskopia.\r\r"
                                                "Flytta filen ") + QDir::toNativeSeparators(common)
                                     + QStringLiteral(" till en annan mapp, starta Quelmira igen och återställ sedan gemensam data:\r"
                                                      "Välj Arkiv - Återställning - Gemensam data..."));
        EXPECT_FALSE(t.db.CommonConnection->isOpen());
        t.messages.clear();
        // Called directly although Common never opened: the backup has to find the damage itself
        // and not depend on an earlier refusal.
        EXPECT_FALSE(t.db.BackupDatabase(QStringLiteral("Common"), t.settings.BackupPath + QLatin1Char('/') + t.db.BackupFileName(QStringLiteral("Common")),
                                         true, nullptr));
        ASSERT_EQ(t.messages.size(), 1);
        EXPECT_TRUE(t.messages[0].startsWith(QStringLiteral("dlg 1: Fel vid säkerhetskopiering!\r\rDatabasen Common är skadad.")))
            << t.messages[0].toStdString();
        EXPECT_EQ(t.backupFiles(t.settings.BackupPath), before);
        EXPECT_EQ(t.bytes(common), damagedCommon);
    }
}

// A truncated, zero-filled or missing herd is restored from a good backup and
// opens sound afterwards; the damaged file is kept aside, not deleted.
TEST(DamagedDatabases, RestoreRepairsADamagedOrMissingHerd)
{
    for (int kind = 0; kind <= 3; ++kind) {
        const bool missing = kind == 3;
        // The missing case is decided first, so Damages is never read at index 3, one past its
        // end.
        SCOPED_TRACE(missing ? "missing" : testsupport::damageName(Damages[kind]));
        Backups t;
        t.fillHerd();
        const QString backup = t.settings.BackupPath + QLatin1Char('/') + t.db.BackupFileNameOfHerd(7, 1234);
        ASSERT_TRUE(t.db.BackupHerd(7, 1234, true, nullptr, backup));
        // Changes one row after the backup, so finding 'före' in it later shows that the data came
        // from the backup.
        t.db.CurBesConnection->exec(QStringLiteral("UPDATE rv_bestyp SET benamn = 'efter' WHERE idqlmst = 1"));
        ASSERT_TRUE(t.db.CloseCurBes());
        const QString herd = t.file(QStringLiteral("SE001234"));
        // the restored file has the rights of the one it replaces, else the usual ones
        constexpr QFileDevice::Permissions rights = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        // Owner may read and write, others read: 0644. The herd gets 0640 instead, so that rights
        // taken over from the old file can be told from the usual ones.
        constexpr QFileDevice::Permissions usual = rights | QFileDevice::ReadOther;
        ASSERT_TRUE(QFile::setPermissions(herd, rights));
        if (missing)
            ASSERT_TRUE(QFile::remove(herd));
        else
            ASSERT_TRUE(testsupport::damageFile(herd, Damages[kind]));
        // Empty in the missing case, where it is not used further down.
        const QByteArray damaged = t.bytes(herd);
        EXPECT_FALSE(t.db.OpenCurBes(QStringLiteral("SE001234"), false));

        ASSERT_TRUE(t.db.CheckRestoreFile(QStringLiteral("SE001234"), backup));
        t.messages.clear();
        ASSERT_TRUE(t.db.RestoreDatabase(QStringLiteral("SE001234"), backup, nullptr));
        ASSERT_EQ(t.messages.size(), 1);
        ASSERT_TRUE(t.db.OpenCurBes(QStringLiteral("SE001234"), true));
        EXPECT_EQ(t.db.CurBesConnection->scalar(QStringLiteral("SELECT benamn FROM rv_bestyp WHERE idqlmst = 1")).toString(),
                  QStringLiteral("före"));
        // 400 rows from fillHerd and the constructor's one.
        EXPECT_EQ(t.db.CurBesConnection->scalar(QStringLiteral("SELECT count(*) FROM rv_bestyp")).toInt(), 401);
        EXPECT_TRUE(platform::sql::integrityProblems(t.db.CurBesConnection->handle()).isEmpty());
        // The nine read, write and execute bits of owner, group and others. Qt also reports the
        // rights of the current user as separate flags, which would upset the comparison if they
        // were not masked out.
        constexpr QFileDevice::Permissions modeBits = usual | QFileDevice::WriteGroup | QFileDevice::WriteOther
                                                      | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        // A missing file has no rights to pass on, so the restored one gets 0644; otherwise the
        // 0640 of the replaced file must carry over.
        EXPECT_EQ(QFileInfo(herd).permissions() & modeBits, missing ? usual : rights);

        const QStringList aside = QDir(t.instanceFolder()).entryList({QStringLiteral("SE001234 skadad *.sqlite")}, QDir::Files);
        if (missing) {
            EXPECT_EQ(t.messages[0], QStringLiteral("dlg 2: Återställning klar!"));
            EXPECT_TRUE(aside.isEmpty());
        } else {
            ASSERT_EQ(aside.size(), 1);
            const QString kept = t.instanceFolder() + QLatin1Char('/') + aside[0];
            // Byte for byte the damaged file, so whatever can still be saved from it is not lost
            // through the restore.
            EXPECT_EQ(t.bytes(kept), damaged);
            EXPECT_EQ(t.messages[0], QStringLiteral("dlg 2: Återställning klar!\r\rDen skadade databasen har sparats som ")
                                         + QDir::toNativeSeparators(kept) + QLatin1Char('.'));
        }
    }
}

// A backup on a full disk: one box in Swedish saying what to do, no backup
// file and no older generation gone, though more are kept than the setting
// allows (a later setting of fewer generations).
TEST(Backup, AFullDiskIsToldInSwedishInOneBoxAndPrunesNothing)
{
    Backups t;
    t.fillHerd();
    // Three generations already exceed the limit of 1. Pruning before the backup has succeeded
    // would therefore delete good copies and leave nothing new in their place.
    t.settings.AutoBackupMaxGenerations = 1;
    QStringList old;
    for (const char *stamp : {"20240101 000000", "20240102 000000", "20240103 000000"}) {
        old << QStringLiteral("QN 07001234 ") + QString::fromLatin1(stamp) + QStringLiteral(".bak");
        t.writeFile(t.settings.BackupPath + QLatin1Char('/') + old.last(), "good");
    }
    t.messages.clear();
    {
        // Half the size of the herd's file, so the copy starts and then breaks off. The block ends
        // before the checks, which lifts the limit again.
        const testsupport::FileSizeLimit full(QFileInfo(t.file(QStringLiteral("SE001234"))).size() / 2);
        EXPECT_FALSE(t.db.BackupHerd(7, 1234, false, nullptr, t.settings.BackupPath + QLatin1Char('/') + t.db.BackupFileNameOfHerd(7, 1234)));
    }
    // A write that breaks off can be reported as a full disk or as a read or write error, so
    // either text will do.
    const QStringList expected = {
        QStringLiteral("dlg 1: Fel vid säkerhetskopiering!\r\r") + SwedishDatabaseError(platform::sql::StorageFault::DiskFull, QStringLiteral("SE001234")),
        QStringLiteral("dlg 1: Fel vid säkerhetskopiering!\r\r") + SwedishDatabaseError(platform::sql::StorageFault::IoError, QStringLiteral("SE001234"))};
    ASSERT_EQ(t.messages.size(), 1);
    EXPECT_TRUE(expected.contains(t.messages[0])) << t.messages[0].toStdString();
    EXPECT_EQ(t.backupFiles(t.settings.BackupPath), old);
    // The unfinished copy is written under a hidden temporary name and must be removed too, or
    // failed backups would go on filling a disk that is already full.
    EXPECT_TRUE(QDir(t.settings.BackupPath).entryList({QStringLiteral(".bak-*")}, QDir::Files | QDir::Hidden).isEmpty());
}
