#include "platform/core/Exceptions.h"
#include "platform/core/Paths.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Instance.h"
#include "platform/sql/Monitor.h"
#include "platform/sql/Sqlite.h"
#include "platform/sql/Transaction.h"
#include "SqlTestUtil.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace platform;
using namespace platform::sql;

TEST(Instance, FolderFromServerText)
{
    EXPECT_EQ(instanceFolder(QStringLiteral("(local)\\QUELMIRA")), paths::databasesRoot() + QStringLiteral("/QUELMIRA"));
    EXPECT_EQ(instanceFolder(QStringLiteral("(local)\\norfor")), paths::databasesRoot() + QStringLiteral("/NORFOR"));
    EXPECT_EQ(instanceFolder(QStringLiteral("/srv/dbs/x/")), QStringLiteral("/srv/dbs/x"));
    EXPECT_EQ(instanceName(QStringLiteral("/srv/dbs/x")), QStringLiteral("x"));
    EXPECT_EQ(instanceName(QStringLiteral("(local)\\QUELMIRA")), QStringLiteral("QUELMIRA"));
    EXPECT_EQ(instanceName(QStringLiteral("(local)")), QString());
    EXPECT_TRUE(instanceFolder(QStringLiteral("(local)")).isEmpty());
    EXPECT_TRUE(instanceFolder(QStringLiteral("(local)\\..\\x")).isEmpty());
    EXPECT_EQ(Instance().folder(), paths::databasesRoot() + QStringLiteral("/QUELMIRA"));
}

TEST(Instance, DatabasesAreFiles)
{
    testsupport::TempDir dir;
    const Instance inst(dir.path());
    ASSERT_TRUE(inst.ensureUsable());
    EXPECT_FALSE(inst.exists(QStringLiteral("Common")));
    inst.create(QStringLiteral("Common"));
    inst.create(QStringLiteral("SE001234"));
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("Common.sqlite"))));
    EXPECT_TRUE(inst.exists(QStringLiteral("Common")));
    EXPECT_FALSE(inst.exists(QStringLiteral("common")));   // exact spelling
    EXPECT_THROW(inst.create(QStringLiteral("COMMON")), EDatabaseError);
    EXPECT_THROW(inst.create(QStringLiteral("../evil")), EDatabaseError);
    EXPECT_EQ(inst.databases(), (QStringList{QStringLiteral("Common"), QStringLiteral("SE001234")}));

    {
        Connection c;
        c.open(inst, QStringLiteral("SE001234"));
        EXPECT_THROW(inst.drop(QStringLiteral("SE001234")), EDatabaseError);   // open
    }
    inst.drop(QStringLiteral("SE001234"));
    inst.drop(QStringLiteral("SE001234"));   // missing is fine
    EXPECT_EQ(inst.databases(), QStringList{QStringLiteral("Common")});
}

TEST(Instance, SetAsideAndPutBack)
{
    testsupport::TempDir dir;
    const Instance inst(dir.path());
    inst.create(QStringLiteral("SE000007"));
    const QString aside = inst.setAside(QStringLiteral("SE000007"));
    EXPECT_FALSE(inst.exists(QStringLiteral("SE000007")));
    EXPECT_TRUE(inst.databases().isEmpty());
    inst.putBack(QStringLiteral("SE000007"), aside);
    EXPECT_TRUE(inst.exists(QStringLiteral("SE000007")));
    inst.discard(inst.setAside(QStringLiteral("SE000007")));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(Connection, OpensWithWalCollationAndUniqueNames)
{
    testsupport::TempDir dir;
    const Instance inst(dir.path());
    inst.create(QStringLiteral("Common"));
    Connection a, b;
    EXPECT_NE(a.connectionName(), b.connectionName());
    EXPECT_THROW(a.open(inst, QStringLiteral("Missing")), EDatabaseError);
    EXPECT_FALSE(inst.exists(QStringLiteral("Missing")));
    a.open(inst, QStringLiteral("Common"));
    b.open(inst, QStringLiteral("Common"));
    EXPECT_EQ(a.databaseName(), QStringLiteral("Common"));
    EXPECT_EQ(a.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));

    a.exec(QStringLiteral("CREATE TABLE t (name TEXT COLLATE SV_CI PRIMARY KEY)"));
    for (const char *n : {"Ödla", "apa", "Åsa", "zebra", "Ärta", "Bertil"})
        a.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {QString::fromUtf8(n)});
    QStringList order;
    QSqlQuery q = b.query(QStringLiteral("SELECT name FROM t ORDER BY name"));
    while (q.next())
        order << q.value(0).toString();
    EXPECT_EQ(order.join(QLatin1Char(',')), QStringLiteral("apa,Bertil,zebra,Åsa,Ärta,Ödla"));
    // Case-insensitive equality, also for the Swedish letters.
    EXPECT_EQ(b.scalar(QStringLiteral("SELECT count(*) FROM t WHERE name = ?"), {QStringLiteral("ÅSA")}).toInt(), 1);
    EXPECT_THROW(a.exec(QStringLiteral("INSERT INTO t VALUES ('APA')")), EDatabaseError);
}

namespace {
std::atomic<int> lockWaits{0};
}

// A write that meets another program's lock waits for it in SQLite's own steps
// up to the busy time-out, and tells the program once as it begins to wait
// (the program shows a wait cursor); once the lock is gone the write goes
// through. A write that meets no lock tells nothing.
TEST(Connection, AWriteWaitsForAnotherProgramsLockAndTellsThatItWaits)
{
    int waited = 0, steps = 0;
    for (int step = 0; (step = LockWaitStep(steps)) >= 0; ++steps)
        waited += step;
    EXPECT_EQ(waited, BusyTimeoutMs);
    EXPECT_EQ(LockWaitStep(0), 1);

    testsupport::TempDir dir;
    const Instance inst(dir.path());
    inst.create(QStringLiteral("SE000007"));
    Connection c;
    c.open(inst, QStringLiteral("SE000007"));
    c.exec(QStringLiteral("CREATE TABLE t (v INTEGER)"));
    lockWaits = 0;
    SetLockWaitNotice([] { ++lockWaits; });
    // the other program holds the file until it sees the program wait
    std::promise<void> locked;
    std::thread other([file = inst.databaseFile(QStringLiteral("SE000007")), &locked] {
        RawDb db(file, RawDb::ReadWrite);
        execRaw(db.handle(), QStringLiteral("BEGIN IMMEDIATE"));
        locked.set_value();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * BusyTimeoutMs);
        while (lockWaits == 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        execRaw(db.handle(), QStringLiteral("ROLLBACK"));
    });
    locked.get_future().wait();
    EXPECT_NO_THROW(c.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
    other.join();
    EXPECT_EQ(lockWaits, 1);
    c.exec(QStringLiteral("INSERT INTO t VALUES (2)"));
    EXPECT_EQ(lockWaits, 1);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 2);
    SetLockWaitNotice(nullptr);
}

TEST(Connection, TransactionsAndSavepoints)
{
    testsupport::TempDir dir;
    const Instance inst(dir.path());
    inst.create(QStringLiteral("Common"));
    Connection c, other;
    c.open(inst, QStringLiteral("Common"));
    other.open(inst, QStringLiteral("Common"));
    c.exec(QStringLiteral("CREATE TABLE t (v INTEGER)"));
    EXPECT_FALSE(c.inTransaction());
    c.startTransaction();
    EXPECT_TRUE(c.inTransaction());
    c.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
    c.setSavepoint(QStringLiteral("Common_Savepoint1"));
    c.exec(QStringLiteral("INSERT INTO t VALUES (2)"));
    c.rollbackToSavepoint(QStringLiteral("Common_Savepoint1"));
    EXPECT_TRUE(c.inTransaction());
    EXPECT_THROW(c.releaseSavepoint(QStringLiteral("Common_Savepoint1")), EDatabaseError);   // already released
    EXPECT_EQ(other.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);
    c.commit();
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(other.scalar(QStringLiteral("SELECT group_concat(v) FROM t")).toString(), QStringLiteral("1"));
    EXPECT_THROW(c.setSavepoint(QStringLiteral("x; DROP TABLE t")), EDatabaseError);
}

TEST(Connection, MonitorRecordsStatementsWithoutBoundValues)
{
    testsupport::TempDir dir;
    const Instance inst(dir.path());
    inst.create(QStringLiteral("Common"));
    SqlMonitor monitor;
    monitor.setLogFile(dir.file(QStringLiteral("monitor.log")));
    Connection c;
    c.open(inst, QStringLiteral("Common"));
    c.setMonitor(&monitor);
    c.exec(QStringLiteral("CREATE TABLE login (pw TEXT)"));
    EXPECT_TRUE(monitor.entries().isEmpty());   // off
    monitor.setActive(true);
    c.exec(QStringLiteral("INSERT INTO login VALUES (?)"), {QStringLiteral("hemligt")});
    ASSERT_EQ(monitor.entries().size(), 1);
    EXPECT_TRUE(monitor.entries().first().sql.startsWith(QStringLiteral("INSERT INTO login VALUES (")));
    EXPECT_EQ(monitor.entries().first().database, QStringLiteral("Common"));
    QFile log(monitor.logFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("INSERT INTO login VALUES ("));
    EXPECT_FALSE(text.contains("hemligt"));
}

// The transaction guard: an uncommitted one rolls back what it owns, however
// the work leaves; nested inside an open transaction it is a savepoint of its
// own or joins the outer one.
TEST(TransactionGuard, RollsBackUnlessCommitted)
{
    testsupport::TempDir dir;
    const Instance inst(dir.path());
    inst.create(QStringLiteral("Common"));
    Connection c;
    c.open(inst, QStringLiteral("Common"));
    c.exec(QStringLiteral("CREATE TABLE t (v INTEGER)"));
    const auto values = [&c] { return c.scalar(QStringLiteral("SELECT group_concat(v) FROM t")).toString(); };

    try {
        Transaction tx(c);
        EXPECT_TRUE(tx.owns());
        c.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
        throw EDatabaseError(QStringLiteral("fel"));
    } catch (const EDatabaseError &) {
    }
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(values(), QString());
    {
        Transaction tx(c);
        c.exec(QStringLiteral("INSERT INTO t VALUES (2)"));
        tx.commit();
    }
    EXPECT_EQ(values(), QStringLiteral("2"));

    // nested: a savepoint undoes only its own work; a joined one leaves all to the outer
    {
        Transaction outer(c);
        c.exec(QStringLiteral("INSERT INTO t VALUES (3)"));
        {
            Transaction inner(c);
            EXPECT_TRUE(inner.owns());
            c.exec(QStringLiteral("INSERT INTO t VALUES (4)"));
        }
        {
            Transaction joined(c, Transaction::Nested::JoinOuter);
            EXPECT_FALSE(joined.owns());
            c.exec(QStringLiteral("INSERT INTO t VALUES (5)"));
        }
        EXPECT_TRUE(c.inTransaction());
        {
            Transaction inner(c);
            c.exec(QStringLiteral("INSERT INTO t VALUES (6)"));
            inner.commit();
        }
        EXPECT_EQ(values(), QStringLiteral("2,3,5,6"));
        outer.commit();
    }
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(values(), QStringLiteral("2,3,5,6"));
}

// The same guard on a bare Qt connection (as the NorFor Plan store holds
// them): it begins a transaction of its own outside one and takes a savepoint
// inside one opened by Qt or by a platform connection on the same handle.
TEST(TransactionGuard, WorksOnABareQtConnection)
{
    testsupport::TempDir dir;
    const QString name = QStringLiteral("guard_on_qsqldatabase");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dir.file(QStringLiteral("bare.db")));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE t (v INTEGER)")));
        const auto values = [&db] {
            QSqlQuery r(db);
            r.exec(QStringLiteral("SELECT group_concat(v) FROM t"));
            return r.next() ? r.value(0).toString() : QString();
        };
        const auto insert = [&db](int v) {
            QSqlQuery r(db);
            ASSERT_TRUE(r.exec(QStringLiteral("INSERT INTO t VALUES (%1)").arg(v)));
        };

        try {
            Transaction tx(db);
            EXPECT_TRUE(tx.owns());
            EXPECT_TRUE(tx.savepoint().isEmpty());
            insert(1);
            throw EDatabaseError(QStringLiteral("fel"));
        } catch (const EDatabaseError &) {
        }
        EXPECT_EQ(values(), QString());
        {
            Transaction tx(db, Transaction::Nested::Savepoint, Transaction::Begin::Immediate);
            insert(2);
            tx.commit();
        }
        EXPECT_EQ(values(), QStringLiteral("2"));

        ASSERT_TRUE(db.transaction());   // Qt's own BEGIN
        insert(3);
        {
            Transaction inner(db);
            EXPECT_FALSE(inner.savepoint().isEmpty());
            insert(4);
        }
        {
            Transaction inner(db);
            insert(5);
            inner.commit();
        }
        EXPECT_EQ(values(), QStringLiteral("2,3,5"));
        ASSERT_TRUE(db.rollback());
        EXPECT_EQ(values(), QStringLiteral("2"));

        db.close();
        try {
            Transaction closed(db);
            ADD_FAILURE() << "a closed connection takes no transaction";
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("No database connection."));
        }
    }
    QSqlDatabase::removeDatabase(name);
}
