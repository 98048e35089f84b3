#include "platform/core/Exceptions.h"
#include "platform/sql/Admin.h"
#include "platform/sql/Backup.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Instance.h"
#include "platform/sql/Script.h"
#include "platform/sql/Sqlite.h"
#include "platform/sql/Version.h"
#include "SqlTestUtil.h"
#include "TestSupport.h"
#include "tests/support/DamagedFiles.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/file.h>

using namespace platform;
using namespace platform::sql;

namespace {
struct Herd {
    testsupport::TempDir dir;
    Instance inst{dir.path() + QStringLiteral("/QUELMIRA")};
    Connection conn;
    QString bak = dir.file(QStringLiteral("QN 07001234 20240101 120000.bak"));
    BackupLabel label{QStringLiteral("QUELMIRA.SE001234"),
                      QStringLiteral("Full backup instance [QUELMIRA] database [SE001234] version 6.40"), QString()};
    Herd()
    {
        inst.create(QStringLiteral("SE001234"));
        conn.open(inst, QStringLiteral("SE001234"));
        runScript(conn, QStringLiteral("-- version 6.40\nCREATE TABLE rv_besupp (idfornr INTEGER, idbesnr INTEGER,"
                                       " namn TEXT COLLATE SV_CI);\nCREATE INDEX ix ON rv_besupp (namn COLLATE SV_CI);\n"));
    }
    QString file() const { return inst.databaseFile(QStringLiteral("SE001234")); }
    QString rows() { return conn.scalar(QStringLiteral("SELECT group_concat(idbesnr) FROM (SELECT idbesnr FROM rv_besupp ORDER BY 1)")).toString(); }
    void add(int n) { conn.exec(QStringLiteral("INSERT INTO rv_besupp VALUES (7, ?, ?)"), {n, QStringLiteral("Ö%1").arg(n)}); }
    // Rows enough for some twenty pages of table and index, so that any page
    // in the middle of the file holds data.
    void fill()
    {
        conn.startTransaction();
        for (int i = 1000; i < 1400; ++i)
            conn.exec(QStringLiteral("INSERT INTO rv_besupp VALUES (7, ?, ?)"), {i, QString(200, QChar(u'a' + i % 26))});
        conn.commit();
    }
    QStringList folderFiles() const
    {
        QStringList names = QDir(inst.folder()).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    }
};

// Whether the file opens and its rows read as expected after a restore.
QString rowsOf(const QString &file)
{
    Connection c;
    c.open(file);
    return c.scalar(QStringLiteral("SELECT group_concat(idbesnr) FROM (SELECT idbesnr FROM rv_besupp WHERE idbesnr < 1000 ORDER BY 1)")).toString();
}

const testsupport::Damage AllDamages[] = {testsupport::Damage::ZeroPageInMiddle, testsupport::Damage::CutToHalf,
                                          testsupport::Damage::AllZero};
} // namespace

TEST(Backup, RoundTripWithLabelWhileWalFilesExist)
{
    Herd h;
    h.add(1);
    h.add(2);
    // The rows are still only in the WAL file: the backup must see them.
    ASSERT_TRUE(QFileInfo(h.file() + QStringLiteral("-wal")).size() > 0);
    backupDatabase(h.file(), h.bak, h.label);
    ASSERT_TRUE(QFileInfo::exists(h.bak));
    EXPECT_FALSE(QFileInfo::exists(h.bak + QStringLiteral("-wal")));

    const BackupLabel read = readBackupLabel(h.bak);
    EXPECT_EQ(read.mediaName, h.label.mediaName);
    EXPECT_EQ(read.description, h.label.description);
    EXPECT_EQ(read.version, QStringLiteral("6.40"));
    {
        RawDb copy(h.bak, RawDb::ReadOnly, false);
        EXPECT_TRUE(integrityProblems(copy.handle()).isEmpty());
    }
    {
        // Header bytes 18/19: 1 = rollback journal, 2 = WAL.
        QFile f(h.bak);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray header = f.read(20);
        EXPECT_EQ(int(header[18]), 1);
        EXPECT_EQ(int(header[19]), 1);
    }

    // Change the database, keep the connection open (its WAL holds the change), restore.
    h.add(3);
    h.conn.exec(QStringLiteral("DELETE FROM rv_besupp WHERE idbesnr = 1"));
    EXPECT_EQ(h.rows(), QStringLiteral("2,3"));
    restoreDatabase(h.bak, h.file());
    EXPECT_EQ(h.rows(), QStringLiteral("1,2"));   // the open connection sees the restored content
    EXPECT_EQ(h.conn.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'backup_label'")).toInt(), 0);
    EXPECT_EQ(h.conn.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(readVersion(h.conn), QStringLiteral("6.40"));
    h.add(4);   // still writable, collation index works
    EXPECT_TRUE(integrityProblems(h.conn.handle()).isEmpty());

    // A second backup to the same name replaces the file.
    backupDatabase(h.file(), h.bak, h.label);
    Connection c;
    c.open(h.bak);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM rv_besupp")).toInt(), 3);
}

TEST(Backup, RestoreCreatesAMissingDatabase)
{
    Herd h;
    h.add(5);
    backupDatabase(h.file(), h.bak, h.label);
    const QString other = h.inst.databaseFile(QStringLiteral("SE009999"));
    restoreDatabase(h.bak, other);
    Connection c;
    c.open(h.inst, QStringLiteral("SE009999"));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT idbesnr FROM rv_besupp")).toInt(), 5);
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
}

TEST(Backup, BadFilesAreRefusedAndTheDatabaseIsUntouched)
{
    Herd h;
    h.add(1);
    backupDatabase(h.file(), h.bak, h.label);
    h.add(2);

    const QString text = h.dir.file(QStringLiteral("text.bak"));
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write(QByteArray(8192, 'x'));
    t.close();

    // A database without a label is no backup.
    const QString plain = h.dir.file(QStringLiteral("plain.bak"));
    {
        RawDb p(plain, RawDb::Create, false);
        execRaw(p.handle(), QStringLiteral("CREATE TABLE rv_besupp (idbesnr INTEGER)"));
    }

    // A backup with damaged pages behind a readable label.
    const QString damaged = h.dir.file(QStringLiteral("damaged.bak"));
    {
        Connection big;
        const QString src = h.dir.file(QStringLiteral("big.sqlite"));
        Instance(h.dir.path()).create(QStringLiteral("big"));
        big.open(src);
        big.exec(QStringLiteral("CREATE TABLE rv_x (v TEXT)"));
        big.exec(QStringLiteral("CREATE INDEX ix_x ON rv_x (v)"));
        big.startTransaction();
        for (int i = 0; i < 400; ++i)
            big.exec(QStringLiteral("INSERT INTO rv_x VALUES (?)"), {QString(200, QChar(u'a' + i % 26)) + QString::number(i)});
        big.commit();
        big.close();
        backupDatabase(src, damaged, h.label);
        QFile d(damaged);
        ASSERT_TRUE(d.open(QIODevice::ReadWrite));
        const qint64 size = d.size();
        ASSERT_GT(size, 8 * 4096);
        d.seek(size - 6 * 4096);
        d.write(QByteArray(4096 * 3, '\xA5'));
        d.close();
        EXPECT_EQ(readBackupLabel(damaged).mediaName, h.label.mediaName);
    }

    for (const QString &bad : {text, plain, damaged, h.dir.file(QStringLiteral("missing.bak"))}) {
        EXPECT_THROW(restoreDatabase(bad, h.file()), EDatabaseError) << bad.toStdString();
        EXPECT_EQ(h.rows(), QStringLiteral("1,2")) << bad.toStdString();
    }
    EXPECT_THROW(readBackupLabel(text), EDatabaseError);
    EXPECT_THROW(readBackupLabel(plain), EDatabaseError);
    EXPECT_TRUE(integrityProblems(h.conn.handle()).isEmpty());
}

TEST(Backup, FailedBackupLeavesNoFile)
{
    Herd h;
    EXPECT_THROW(backupDatabase(h.file(), h.dir.file(QStringLiteral("no/such/folder/x.bak")), h.label), EDatabaseError);
    EXPECT_THROW(backupDatabase(h.inst.databaseFile(QStringLiteral("Missing")), h.bak, h.label), EDatabaseError);
    EXPECT_FALSE(QFileInfo::exists(h.bak));
    EXPECT_TRUE(QDir(h.dir.path()).entryList({QStringLiteral(".bak-*")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST(Backup, TheNextBackupRemovesWhatAnInterruptedOneLeftAndNothingElse)
{
    Herd h;
    h.add(1);
    const QDir folder(h.dir.path());
    auto plant = [&](const QString &name) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
        f.write("SQLite format 3\0 partial", 24);
    };
    // Left by a backup killed while it wrote: its file with the journal, one
    // with its WAL files, and a journal whose file is gone.
    const QStringList left = {".bak-QwErTy", ".bak-QwErTy-journal", ".bak-abcdef", ".bak-abcdef-wal",
                              ".bak-abcdef-shm", ".bak-ZZZZZZ-journal"};
    // Names that only look alike, and the folder's real backups.
    const QStringList others = {".bak-abcde",  ".bak-abcdefg", ".bak-abc1ef", ".bak-abcdef.txt", "x.bak-abcdef",
                                ".bak-abcdef-journal2", ".BAK-abcdef", "bak-abcdef", "QN 07001234 20230101 120000.bak"};
    for (const QString &n : left + others)
        plant(n);
    // A file of that form that a running backup holds (its lock) stays too.
    plant(QStringLiteral(".bak-RuNnIn"));
    plant(QStringLiteral(".bak-RuNnIn-journal"));
    QFile running(folder.filePath(QStringLiteral(".bak-RuNnIn")));
    ASSERT_TRUE(running.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(running.handle(), LOCK_EX | LOCK_NB), 0);

    backupDatabase(h.file(), h.bak, h.label);

    // Left: the other names, the held file and the new backup; nothing of
    // the interrupted backups nor of this one's own temporary file.
    auto files = [&] {
        QStringList names = folder.entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    };
    const QStringList held = {".bak-RuNnIn", ".bak-RuNnIn-journal"};
    QStringList expected = others + held + QStringList{QFileInfo(h.bak).fileName()};
    expected.sort();
    EXPECT_EQ(files(), expected);
    EXPECT_EQ(readBackupLabel(h.bak).mediaName, h.label.mediaName);
    // Once the running backup lets go, the next backup takes its files.
    running.close();
    backupDatabase(h.file(), h.bak, h.label);
    for (const QString &n : held)
        expected.removeOne(n);
    EXPECT_EQ(files(), expected);
}

// A damaged database is found as such and never becomes a backup: the file of
// that name keeps what it held and the folder gets no other file.
TEST(Backup, DamagedDatabasesAreFoundAndNeverBackedUp)
{
    for (const testsupport::Damage damage : AllDamages) {
        Herd h;
        h.fill();
        h.add(1);
        EXPECT_EQ(checkDatabaseFile(h.file()).condition, DatabaseCondition::Sound);
        backupDatabase(h.file(), h.bak, h.label);
        const QByteArray good = [&] { QFile f(h.bak); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        h.conn.close();
        ASSERT_TRUE(testsupport::damageFile(h.file(), damage)) << testsupport::damageName(damage);

        const DatabaseCheck check = checkDatabaseFile(h.file());
        EXPECT_EQ(check.condition, DatabaseCondition::Damaged) << testsupport::damageName(damage);
        EXPECT_FALSE(check.detail.isEmpty());
        const QStringList before = QDir(h.dir.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_THROW(backupDatabase(h.file(), h.bak, h.label), EDatabaseError) << testsupport::damageName(damage);
        QFile kept(h.bak);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), good) << testsupport::damageName(damage);
        EXPECT_EQ(QDir(h.dir.path()).entryList(QDir::Files | QDir::Hidden), before);
    }
    testsupport::TempDir dir;
    EXPECT_EQ(checkDatabaseFile(dir.file(QStringLiteral("none.sqlite"))).condition, DatabaseCondition::Missing);
    QFile empty(dir.file(QStringLiteral("empty.sqlite")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_EQ(checkDatabaseFile(empty.fileName()).condition, DatabaseCondition::Damaged);
}

// A damaged or missing database is replaced from a good backup without being
// opened; what was there, WAL file included, is kept aside under a name that
// says so, and the restored file opens sound with the backup's rows only.
TEST(Backup, RestoreReplacesADamagedOrMissingDatabaseAndKeepsItAside)
{
    for (const testsupport::Damage damage : AllDamages) {
        Herd h;
        h.fill();
        h.add(1);
        backupDatabase(h.file(), h.bak, h.label);
        h.conn.close();
        ASSERT_TRUE(testsupport::damageFile(h.file(), damage));
        const QByteArray damaged = [&] { QFile f(h.file()); f.open(QIODevice::ReadOnly); return f.readAll(); }();

        EXPECT_EQ(restoreDatabase(h.bak, h.file()).isEmpty(), false) << testsupport::damageName(damage);
        EXPECT_EQ(checkDatabaseFile(h.file()).condition, DatabaseCondition::Sound) << testsupport::damageName(damage);
        EXPECT_EQ(rowsOf(h.file()), QStringLiteral("1"));
        // The file with what SQLite keeps beside it goes aside under one name.
        QStringList files = h.folderFiles();
        EXPECT_TRUE(files.removeOne(QStringLiteral("SE001234.sqlite")));
        ASSERT_FALSE(files.isEmpty());
        const QString aside = files.first();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^SE001234 skadad \\d{8} \\d{6}\\.sqlite$")).match(aside).hasMatch()) << aside.toStdString();
        for (const QString &f : files)
            EXPECT_TRUE(f == aside || f == aside + QStringLiteral("-wal") || f == aside + QStringLiteral("-shm")) << f.toStdString();
        QFile a(h.inst.folder() + QLatin1Char('/') + aside);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly));
        EXPECT_EQ(a.readAll(), damaged);
        EXPECT_EQ(h.inst.databases(), QStringList{QStringLiteral("SE001234")});
    }

    // A damaged file whose WAL still holds rows written after the backup: the
    // WAL goes aside with it and is never read into the restored file.
    Herd h;
    h.fill();
    h.add(1);
    backupDatabase(h.file(), h.bak, h.label);
    h.conn.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    h.conn.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
    h.add(2);
    const QString copy = h.inst.databaseFile(QStringLiteral("SE004321"));
    ASSERT_TRUE(QFile::copy(h.file(), copy));
    ASSERT_TRUE(QFile::copy(h.file() + QStringLiteral("-wal"), copy + QStringLiteral("-wal")));
    ASSERT_GT(QFileInfo(copy + QStringLiteral("-wal")).size(), 0);
    ASSERT_TRUE(testsupport::damageFile(copy, testsupport::Damage::AllZero));
    ASSERT_TRUE(QFileInfo::exists(copy + QStringLiteral("-wal")));
    const QString aside = restoreDatabase(h.bak, copy);
    EXPECT_EQ(rowsOf(copy), QStringLiteral("1"));
    EXPECT_TRUE(QFileInfo::exists(aside + QStringLiteral("-wal")));

    // Missing: only the file comes, nothing is kept aside.
    const QString missing = h.inst.databaseFile(QStringLiteral("SE000555"));
    EXPECT_TRUE(restoreDatabase(h.bak, missing).isEmpty());
    EXPECT_EQ(rowsOf(missing), QStringLiteral("1"));

    // The replacing road is refused while a connection of this process has
    // the damaged file open; the file stays where it is.
    const QString other = h.inst.databaseFile(QStringLiteral("SE000666"));
    ASSERT_TRUE(QFile::copy(h.bak, other));
    Connection open;
    open.open(other);
    open.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
    ASSERT_TRUE(testsupport::damageFile(other, testsupport::Damage::AllZero));
    EXPECT_THROW(restoreDatabase(h.bak, other), EDatabaseError);
    EXPECT_EQ(h.inst.databases().count(QStringLiteral("SE000666")), 1);
}
