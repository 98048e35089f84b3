// A database whose file could not be written when it was opened: SQLite opens
// it read-only without a word. Once the file is writable again, the next write
// opens the connection again for writing, without cutting work under way on it,
// and everything built on the connection goes on as before.
#include "platform/core/Exceptions.h"
#include "platform/sql/Admin.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Faults.h"
#include "platform/sql/Sqlite.h"
#include "platform/sql/Transaction.h"
#include "ReadOnlyFile.h"
#include "SqlTestUtil.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

#include <functional>

#include <gtest/gtest.h>

using namespace platform;
using namespace platform::sql;

namespace {

// A herd-like database with two rows and a view whose key the program names.
QString makeDatabase(const testsupport::TempDir &dir)
{
    const QString file = dir.file(QStringLiteral("SE001234.sqlite"));
    RawDb db(file, RawDb::Create);
    execRaw(db.handle(), QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v INTEGER);"
                                        "INSERT INTO t VALUES (1, 10), (2, 20);"
                                        "CREATE VIEW vt AS SELECT id, v FROM t"));
    return file;
}

// The fault a write met, None when it was written.
StorageFault faultOfWrite(const std::function<void()> &write)
{
    try {
        write();
        return StorageFault::None;
    } catch (const EDatabaseError &e) {
        return faultOfText(e.message());
    }
}

QVariant valueOf(Connection &c, int id) { return c.scalar(QStringLiteral("SELECT v FROM t WHERE id = ?"), {id}); }

} // namespace

// Every way a write begins outside a transaction: a statement of the
// connection, a transaction of its own, a transaction on the bare Qt connection
// that the data sets hold.
TEST(ReadOnlyFile, TheNextWriteAfterTheFileIsWritableAgainIsWritten)
{
    const struct {
        const char *name;
        std::function<void(Connection &, int)> write;
    } ways[] = {
        {"a statement", [](Connection &c, int v) { c.exec(QStringLiteral("UPDATE t SET v = ? WHERE id = 1"), {v}); }},
        {"a transaction",
         [](Connection &c, int v) {
             c.startTransaction();
             try {
                 c.exec(QStringLiteral("UPDATE t SET v = ? WHERE id = 1"), {v});
                 c.commit();
             } catch (...) {
                 c.rollback();
                 throw;
             }
         }},
        {"a transaction on the Qt connection",
         [](Connection &c, int v) {
             Transaction tx(c.database());
             QSqlQuery q(c.database());
             q.prepare(QStringLiteral("UPDATE t SET v = ? WHERE id = 1"));
             q.addBindValue(v);
             if (!q.exec())
                 throw EDatabaseError(q.lastError().databaseText());
             tx.commit();
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        testsupport::TempDir dir;
        const QString file = makeDatabase(dir);
        testsupport::ReadOnlyFile readOnly(file);
        if (!readOnly.held())
            GTEST_SKIP() << "no file here refuses writing to this process";
        Connection c;
        c.open(file, QStringLiteral("SE001234"));
        c.setViewKeys({QStringLiteral("vt|id")});
        // a Qt connection taken before, as a data set holds it
        const QSqlDatabase held = c.database();
        ASSERT_TRUE(c.readOnlyFile());
        EXPECT_EQ(faultOfWrite([&] { way.write(c, 35); }), StorageFault::ReadOnly);
        // still read-only: refused again, nothing opened anew
        EXPECT_EQ(faultOfWrite([&] { way.write(c, 35); }), StorageFault::ReadOnly);
        EXPECT_TRUE(c.readOnlyFile());

        readOnly.makeWritable();
        EXPECT_EQ(faultOfWrite([&] { way.write(c, 35); }), StorageFault::None);
        EXPECT_FALSE(c.readOnlyFile());
        EXPECT_EQ(valueOf(c, 1).toInt(), 35);
        // what was set up on the connection holds on the new one
        EXPECT_EQ(primaryKeyFields(held, QStringLiteral("vt")), QStringLiteral("id"));
        EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        QSqlQuery q(held);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT v FROM t WHERE id = 2")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), 20);
        // what SQLite made beside the file while it was write-protected takes its
        // rights again, so that every later connection writes too
        for (const char *suffix : {"-wal", "-shm"})
            if (QFileInfo::exists(file + QLatin1String(suffix)))
                EXPECT_EQ(QFile::permissions(file + QLatin1String(suffix)), QFile::permissions(file)) << suffix;
        EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral("-shm")));
        // written to the file: another connection reads it
        Connection other;
        other.open(file);
        EXPECT_EQ(valueOf(other, 1).toInt(), 35);
    }
}

// Work under way on the connection when the file becomes writable is never
// cut: a statement still giving rows, a transaction begun while read-only. The
// write under it is refused as before; the next one after it is written.
TEST(ReadOnlyFile, WorkUnderWayIsNotCutByOpeningAgain)
{
    const struct {
        const char *name;
        std::function<void(Connection &, std::function<void()> &end)> begin;
    } works[] = {
        {"a statement giving rows",
         [](Connection &c, std::function<void()> &end) {
             auto q = std::make_shared<QSqlQuery>(c.query(QStringLiteral("SELECT id FROM t ORDER BY id")));
             ASSERT_TRUE(q->next());
             end = [q] {
                 // its rows are all there
                 EXPECT_TRUE(q->next());
                 EXPECT_EQ(q->value(0).toInt(), 2);
                 q->finish();
             };
         }},
        {"a transaction",
         [](Connection &c, std::function<void()> &end) {
             c.startTransaction();
             EXPECT_EQ(valueOf(c, 1).toInt(), 10);
             end = [&c] { c.rollback(); };
         }},
    };
    for (const auto &work : works) {
        SCOPED_TRACE(work.name);
        testsupport::TempDir dir;
        const QString file = makeDatabase(dir);
        testsupport::ReadOnlyFile readOnly(file);
        if (!readOnly.held())
            GTEST_SKIP() << "no file here refuses writing to this process";
        Connection c;
        c.open(file);
        std::function<void()> end;
        work.begin(c, end);
        readOnly.makeWritable();
        EXPECT_EQ(faultOfWrite([&] { c.exec(QStringLiteral("UPDATE t SET v = 35 WHERE id = 1")); }),
                  StorageFault::ReadOnly);
        EXPECT_TRUE(c.readOnlyFile());
        end();
        EXPECT_EQ(faultOfWrite([&] { c.exec(QStringLiteral("UPDATE t SET v = 35 WHERE id = 1")); }), StorageFault::None);
        EXPECT_EQ(valueOf(c, 1).toInt(), 35);
    }
}

// SQLite shares a file's shared memory (-shm) among the connections of a
// process: opened read-only by one of them, it stays read-only for every
// connection of the file, one opened later beside it too, even after the file
// and its -wal and -shm were made writable. Once they are, the next write on
// any of them is written, without cutting work under way on another, and every
// connection of the file takes writes again.
TEST(ReadOnlyFile, EveryConnectionOfTheFileTakesWritesOnceTheFileAndItsCompanionsAreWritable)
{
    testsupport::TempDir dir;
    const QString file = makeDatabase(dir);
    testsupport::ReadOnlyFile readOnly(file);
    if (!readOnly.held())
        GTEST_SKIP() << "no file here refuses writing to this process";
    // a check at start reads the file and leaves its -wal and -shm, made with
    // the file's rights, as a connection that may not write it does
    {
        Connection check;
        check.open(file);
        ASSERT_EQ(valueOf(check, 1).toInt(), 10);
    }
    ASSERT_TRUE(QFileInfo::exists(file + QStringLiteral("-shm")));
    testsupport::ReadOnlyFile readOnlyWal(file + QStringLiteral("-wal"));
    testsupport::ReadOnlyFile readOnlyShm(file + QStringLiteral("-shm"));
    ASSERT_TRUE(readOnlyShm.held());
    const auto write = [](Connection &c, int v) {
        return faultOfWrite([&] { c.exec(QStringLiteral("UPDATE t SET v = ? WHERE id = 1"), {v}); });
    };
    // the program's connection and the component's, as they hold the file
    Connection program;
    program.open(file, QStringLiteral("NorForOffline"));
    program.setViewKeys({QStringLiteral("vt|id")});
    const QSqlDatabase held = program.database();
    Connection component;
    component.open(file);
    ASSERT_EQ(valueOf(program, 1).toInt(), 10);
    ASSERT_EQ(valueOf(component, 2).toInt(), 20);
    EXPECT_EQ(write(component, 30), StorageFault::ReadOnly);
    // a statement of the program's giving rows meanwhile
    QSqlQuery reading = program.query(QStringLiteral("SELECT id FROM t ORDER BY id"));
    ASSERT_TRUE(reading.next());

    readOnly.makeWritable();
    readOnlyWal.makeWritable();
    readOnlyShm.makeWritable();
    // a connection of the component opened now, for its next call
    Connection call;
    call.open(file);
    EXPECT_TRUE(call.readOnlyFile());
    // the program's statement is not cut: refused as before
    EXPECT_EQ(write(call, 31), StorageFault::ReadOnly);
    ASSERT_TRUE(reading.next());
    EXPECT_EQ(reading.value(0).toInt(), 2);
    reading.finish();

    EXPECT_EQ(write(call, 32), StorageFault::None);
    int v = 33;
    for (Connection *c : {&call, &component, &program}) {
        EXPECT_FALSE(c->readOnlyFile());
        EXPECT_EQ(write(*c, v), StorageFault::None);
        EXPECT_EQ(valueOf(call, 1).toInt(), v);
        ++v;
    }
    EXPECT_EQ(primaryKeyFields(held, QStringLiteral("vt")), QStringLiteral("id"));
    EXPECT_EQ(program.databaseName(), QStringLiteral("NorForOffline"));
}
