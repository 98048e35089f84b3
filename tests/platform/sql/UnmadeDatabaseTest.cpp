// What a creation cut off leaves of a database, told apart from a database
// that may hold data: a file is unmade only when nothing is in it once SQLite
// has rolled back what was not committed, and only such a file is dropped.
#include "platform/core/Exceptions.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Instance.h"
#include "platform/sql/Sqlite.h"
#include "SqliteCut.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <memory>

using namespace platform::sql;

namespace {

const QString kName = QStringLiteral("SE000001");

void writeBytes(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The files of the database `from` as a process killed at this moment leaves
// them, put in the place of `to` (its locks and shared memory end with it).
void copyAsCut(const QString &from, const QString &to)
{
    for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal")})
        if (QFile::exists(from + suffix))
            ASSERT_TRUE(QFile::copy(from + suffix, to + suffix));
}

// A database with a table in the middle of a transaction whose pages reach
// the log before its end (a large transaction spills them there), cut off at
// that moment: the pages are in the log uncommitted.
void cutInTransaction(const Instance &instance, const QString &file, const char *work)
{
    const QString scratch = instance.folder() + QStringLiteral("/scratch.sqlite");
    RawDb db(scratch, RawDb::Create);
    execRaw(db.handle(), QStringLiteral("PRAGMA wal_autocheckpoint=0"));
    execRaw(db.handle(), QStringLiteral("BEGIN"));
    execRaw(db.handle(), QString::fromLatin1(work));
    ASSERT_EQ(sqlite3_db_cacheflush(db.handle()), SQLITE_OK);
    copyAsCut(scratch, file);
    execRaw(db.handle(), QStringLiteral("ROLLBACK"));
}

const char kChildFile[] = "QUELMIRA_UNMADE_CHILD_FILE";

// Runs the child below on the file, cut at the operation (0: not cut); the
// operations it counted, -1 when it was cut.
int dropTableInChild(const QString &file, int at)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildFile), file);
    env.insert(QString::fromLatin1(testsupport::kSqliteCutVariable),
               testsupport::SqliteCutValue(at, {QFileInfo(file).fileName()}));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=UnmadeDatabaseChild.DropTable")});
    if (!child.waitForFinished(60000) || child.exitStatus() == QProcess::CrashExit)
        return -1;
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const qsizetype line = out.indexOf(QStringLiteral("operations "));
    return line < 0 ? -2 : out.mid(line + 11).section(u'\n', 0, 0).trimmed().toInt();
}

// A database in rollback mode with a table, whose table a process dropped
// and was killed as it came to remove the journal: the file holds no table
// any more, the journal holds what the drop replaced.
void cutBeforeTheJournalGoes(const QString &file)
{
    {
        RawDb db(file, RawDb::Create, false);
        execRaw(db.handle(), QStringLiteral("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1)"));
    }
    const QString counted = file + QStringLiteral(".counted.sqlite");
    ASSERT_TRUE(QFile::copy(file, counted));
    const int operations = dropTableInChild(counted, 0);
    ASSERT_GT(operations, 0);
    QFile::remove(counted);
    ASSERT_EQ(dropTableInChild(file, operations), -1);
    ASSERT_TRUE(QFile::exists(file + QStringLiteral("-journal")));
}

} // namespace

// The child: drops the table of the file it is given, cut where the parent says.
TEST(UnmadeDatabaseChild, DropTable)
{
    const QString file = qEnvironmentVariable(kChildFile);
    if (file.isEmpty())
        GTEST_SKIP() << "runs only as the child of UnmadeDatabase";
    ASSERT_TRUE(testsupport::InstallSqliteCut());
    RawDb db(file, RawDb::ReadWrite, false);
    testsupport::ArmSqliteCut();
    execRaw(db.handle(), QStringLiteral("DROP TABLE t"));
    std::printf("operations %d\n", testsupport::SqliteCutOperations());
    std::fflush(stdout);
}

TEST(UnmadeDatabase, OnlyAFileWithNothingInItOnceRolledBackIsUnmade)
{
    using Holder = std::shared_ptr<void>;
    const struct {
        const char *what;
        std::function<Holder(const Instance &, const QString &)> make;
        bool withoutHeader;   // unmade as master is (no header)
        bool withoutTables;   // unmade as Common or a herd is (no table either)
        int tables;           // the tables a file that stays holds
    } cases[] = {
        {"empty", [](const Instance &, const QString &file) { writeBytes(file, {}); return Holder(); }, true, true, 0},
        {"empty beside the journal of its first write",
         [](const Instance &, const QString &file) {
             writeBytes(file, {});
             writeBytes(file + QStringLiteral("-journal"), QByteArray(512, '\0'));
             return Holder();
         },
         true, true, 0},
        {"its header begun",
         [](const Instance &, const QString &file) {
             writeBytes(file, QByteArray("SQLite format 3\0", 16));
             return Holder();
         },
         true, true, 0},
        {"a header and no table",
         [](const Instance &instance, const QString &) {
             instance.create(kName);
             return Holder();
         },
         false, true, 0},
        {"its tables in the log, not committed",
         [](const Instance &instance, const QString &file) {
             cutInTransaction(instance, file, "CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1)");
             EXPECT_GT(QFileInfo(file + QStringLiteral("-wal")).size(), 0);
             return Holder();
         },
         false, true, 0},
        {"a table committed to the log only",
         [](const Instance &instance, const QString &file) {
             const QString scratch = instance.folder() + QStringLiteral("/scratch.sqlite");
             RawDb db(scratch, RawDb::Create);
             execRaw(db.handle(), QStringLiteral("PRAGMA wal_autocheckpoint=0; CREATE TABLE t (a INTEGER)"));
             copyAsCut(scratch, file);
             EXPECT_EQ(QFileInfo(file).size(), 4096);
             return Holder();
         },
         false, false, 1},
        {"a table that its hot journal puts back",
         [](const Instance &, const QString &file) {
             cutBeforeTheJournalGoes(file);
             return Holder();
         },
         false, false, 1},
        {"the same file without its journal",
         [](const Instance &, const QString &file) {
             cutBeforeTheJournalGoes(file);
             QFile::remove(file + QStringLiteral("-journal"));
             return Holder();
         },
         false, true, 0},
        {"a header's length of other bytes",
         [](const Instance &, const QString &file) {
             writeBytes(file, QByteArray(100, 'x'));
             return Holder();
         },
         false, false, -1},
        {"a page of other bytes",
         [](const Instance &, const QString &file) {
             writeBytes(file, QByteArray(4096, 'x'));
             return Holder();
         },
         false, false, -1},
        {"no table, written by another connection",
         [](const Instance &instance, const QString &file) {
             instance.create(kName);
             auto other = std::make_shared<RawDb>(file, RawDb::ReadWrite);
             execRaw(other->handle(), QStringLiteral("BEGIN IMMEDIATE"));
             return Holder(other);
         },
         false, false, 0},
        {"no table, open in this process",
         [](const Instance &instance, const QString &) {
             instance.create(kName);
             auto open = std::make_shared<Connection>();
             open->open(instance, kName);
             return Holder(open);
         },
         false, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const Instance instance(dir.path());
        const QString file = instance.databaseFile(kName);
        Holder held = c.make(instance, file);
        QFile::remove(instance.folder() + QStringLiteral("/scratch.sqlite"));

        EXPECT_EQ(instance.isUnmade(kName), c.withoutHeader);
        EXPECT_EQ(instance.isUnmade(kName, Instance::Unmade::WithoutTables), c.withoutTables);
        EXPECT_EQ(instance.dropUnmade(kName, Instance::Unmade::WithoutTables), c.withoutTables);
        held.reset();
        EXPECT_EQ(instance.exists(kName), !c.withoutTables);
        if (c.withoutTables) {
            for (const QString &companion : companionFiles(file))
                EXPECT_FALSE(QFile::exists(companion)) << companion.toStdString();
            instance.create(kName);   // made anew as a missing one
        } else if (c.tables >= 0) {
            EXPECT_EQ(testsupport::CutTablesIn(file), c.tables);
        }
    }
    // nothing there is nothing unmade
    testsupport::TempDir dir;
    EXPECT_FALSE(Instance(dir.path()).isUnmade(kName, Instance::Unmade::WithoutTables));
    EXPECT_FALSE(Instance(dir.path()).dropUnmade(kName, Instance::Unmade::WithoutTables));
}
