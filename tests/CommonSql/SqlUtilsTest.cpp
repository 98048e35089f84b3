/*
 * Checks the transaction, statement and database helpers against two SQLite databases in one
 * instance folder. A transaction record stands for one level on a connection: the first start
 * opens the real transaction, and further starts on it set numbered savepoints whose names are
 * kept in a list common to all connections. Levels are ended from the innermost outwards. The
 * remaining tests fix how each helper reports trouble, by false, by a message box or by an
 * exception, since callers depend on which one it is.
 */
#include "CommonSql/SqlUtils.h"
#include "DbTestHost.h"
#include "platform/core/Exceptions.h"
#include "platform/sql/Instance.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {
// Two databases are needed to show that savepoint numbers are counted for each database
// separately. Only herd has the table t.
struct TwoDatabases : TestDbHost {
    TSqlConnectionPtr herd, common;
    TwoDatabases()
    {
        EXPECT_TRUE(StartSqlServerService(instanceFolder()));
        EXPECT_TRUE(CreateDatabase(instanceFolder(), QStringLiteral("SE001234")));
        EXPECT_TRUE(CreateDatabase(instanceFolder(), QStringLiteral("Common")));
        herd = NewSqlServerConnection(instanceFolder(), QStringLiteral("SE001234"));
        common = NewSqlServerConnection(instanceFolder(), QStringLiteral("Common"));
        herd->exec(QStringLiteral("CREATE TABLE t (v INTEGER)"));
    }
    // Gives the rows as one sorted text, such as "1,2". It reads through herd, so it also sees
    // rows not yet committed. With no rows group_concat yields Null, which becomes an empty
    // string.
    QString values() { return herd->scalar(QStringLiteral("SELECT group_concat(v) FROM (SELECT v FROM t ORDER BY v)")).toString(); }
};
} // namespace

// Three levels on one connection, with another database's transaction open at the same time. Only
// the outermost commit makes the rows of herd permanent.
TEST(SqlTransaction, NestedStartsUseNumberedSavepoints)
{
    TwoDatabases db;
    TSqlTransaction outer, inner, third, other;
    StartSqlTransaction(db.herd.get(), outer);
    EXPECT_TRUE(SqlTransactionStarted(outer));
    // The outermost level is the transaction itself and has no savepoint, so its name is that of
    // the database.
    EXPECT_TRUE(outer.Savepoint.isEmpty());
    EXPECT_EQ(SqlTransactionName(outer), QStringLiteral("SE001234"));
    db.herd->exec(QStringLiteral("INSERT INTO t VALUES (1)"));

    StartSqlTransaction(db.herd.get(), inner);
    EXPECT_EQ(inner.Savepoint, QStringLiteral("SE001234_Savepoint1"));
    db.herd->exec(QStringLiteral("INSERT INTO t VALUES (2)"));
    StartSqlTransaction(db.herd.get(), third);
    EXPECT_EQ(third.Savepoint, QStringLiteral("SE001234_Savepoint2"));
    db.herd->exec(QStringLiteral("INSERT INTO t VALUES (3)"));

    // Another database's names do not count.
    TSqlTransaction commonOuter;
    StartSqlTransaction(db.common.get(), commonOuter);
    StartSqlTransaction(db.common.get(), other);
    EXPECT_EQ(other.Savepoint, QStringLiteral("Common_Savepoint1"));

    RollbackSqlTransaction(third);   // undoes only 3
    EXPECT_FALSE(SqlTransactionStarted(third));
    EXPECT_EQ(db.values(), QStringLiteral("1,2"));
    CommitSqlTransaction(inner);     // 2 joins the outer transaction
    // Committing an inner level only gives up its savepoint. Row 2 still hangs on the outer
    // transaction and would vanish if that were rolled back.
    EXPECT_TRUE(db.herd->inTransaction());
    // Both names of herd have left the list, while the one from the other connection stays.
    EXPECT_EQ(SavepointNamesInUse(), QStringList{QStringLiteral("Common_Savepoint1")});
    CommitSqlTransaction(outer);
    EXPECT_FALSE(db.herd->inTransaction());
    EXPECT_EQ(db.values(), QStringLiteral("1,2"));

    CommitSqlTransaction(other);
    RollbackSqlTransaction(commonOuter);
    EXPECT_TRUE(SavepointNamesInUse().isEmpty());

    // A name freed in the middle is drawn again after the highest in use.
    TSqlTransaction a, b, c, d;
    // Level a takes no name, b takes number 1 and c number 2. Once c is committed the highest
    // number in use is 1, so d gets 2 again.
    StartSqlTransaction(db.herd.get(), a);
    StartSqlTransaction(db.herd.get(), b);
    StartSqlTransaction(db.herd.get(), c);
    EXPECT_EQ(c.Savepoint, QStringLiteral("SE001234_Savepoint2"));
    CommitSqlTransaction(c);
    StartSqlTransaction(db.herd.get(), d);
    EXPECT_EQ(d.Savepoint, QStringLiteral("SE001234_Savepoint2"));
    RollbackSqlTransaction(d);
    RollbackSqlTransaction(b);
    RollbackSqlTransaction(a);
    EXPECT_TRUE(SavepointNamesInUse().isEmpty());
}

// Separates a record that was never started, which is an error, from one whose connection has
// since left its transaction, which is passed over quietly.
TEST(SqlTransaction, EmptyRecordsAndEndedTransactions)
{
    TwoDatabases db;
    TSqlTransaction empty;
    EXPECT_THROW(CommitSqlTransaction(empty), EDatabaseError);
    EXPECT_THROW(RollbackSqlTransaction(empty), EDatabaseError);
    try {
        CommitSqlTransaction(empty);
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Transaction not started."));
    }
    // A missing connection and one that isn't open both give the ordinary database error, so a
    // caller needs only one handler.
    EXPECT_THROW(NewSavepointName(nullptr), EDatabaseError);
    TSqlConnection closed;
    EXPECT_THROW(NewSavepointName(&closed), EDatabaseError);

    // Committing a record whose connection has left its transaction does nothing.
    TSqlTransaction t;
    StartSqlTransaction(db.herd.get(), t);
    // Ends the transaction directly on the connection, so the record knows nothing of it.
    db.herd->rollback();
    CommitSqlTransaction(t);
    // The record still says started, because the call returned without touching it.
    // SqlTransactionStarted therefore tells about the record, not about the connection.
    EXPECT_TRUE(SqlTransactionStarted(t));
    RollbackSqlTransaction(t);
    EXPECT_TRUE(SqlTransactionStarted(t));
}

TEST(SqlTransaction, FailedCommitRollsBackAndPassesTheError)
{
    TwoDatabases db;
    db.herd->exec(QStringLiteral("CREATE TABLE parent (id INTEGER PRIMARY KEY)"));
    // The deferred reference is checked at COMMIT and not at INSERT, which is what makes the
    // commit itself fail.
    db.herd->exec(QStringLiteral("CREATE TABLE child (p INTEGER REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED)"));
    // SQLite ignores this setting inside a transaction, so it has to come before
    // StartSqlTransaction.
    db.herd->exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    TSqlTransaction t;
    StartSqlTransaction(db.herd.get(), t);
    db.herd->exec(QStringLiteral("INSERT INTO t VALUES (9)"));
    db.herd->exec(QStringLiteral("INSERT INTO child VALUES (42)"));   // fails only at COMMIT
    // SQLite keeps the transaction open when a deferred reference fails at COMMIT. The helper has
    // to roll back before it passes the error on, or the next start would land inside the old
    // transaction.
    EXPECT_THROW(CommitSqlTransaction(t), EDatabaseError);
    EXPECT_FALSE(SqlTransactionStarted(t));
    EXPECT_FALSE(db.herd->inTransaction());   // nothing left open
    // Row 9 was valid in itself but goes with the rest of the transaction.
    EXPECT_EQ(db.values(), QString());
}

// When the inner rollback fails, its row is still part of the outer transaction. The error must
// reach the caller, who would otherwise commit a row believed to be cancelled.
TEST(SqlTransaction, FailedRollbackToSavepointPassesTheErrorOn)
{
    TwoDatabases db;
    TSqlTransaction outer, inner;
    StartSqlTransaction(db.herd.get(), outer);
    StartSqlTransaction(db.herd.get(), inner);
    db.herd->exec(QStringLiteral("INSERT INTO t VALUES (5)"));
    // Someone released the savepoint behind the record's back.
    db.herd->releaseSavepoint(inner.Savepoint);
    EXPECT_THROW(RollbackSqlTransaction(inner), EDatabaseError);
    // The record and its name are released although the call threw, so the failed level can't hold
    // up later numbering.
    EXPECT_FALSE(SqlTransactionStarted(inner));
    EXPECT_TRUE(SavepointNamesInUse().isEmpty());
    // The outer level rolls back, so the cancelled row is not committed.
    RollbackSqlTransaction(outer);
    EXPECT_EQ(db.values(), QString());
}

// Index slots are handed out from the lowest free one, and a full array is an error that names the
// table and field.
TEST(SqlUtils, IndexSlotsAndSmallHelpers)
{
    std::array<TSqlIndex, 3> indexSlots;
    EXPECT_EQ(FirstFreeSqlIndex(indexSlots), 0);
    EXPECT_EQ(AddSqlIndex(indexSlots, QStringLiteral("RV_A"), QStringLiteral("X"), QStringLiteral("X")), 0);
    // A table name alone marks a slot as taken, so the next index skips slot 1 and goes into slot
    // 2.
    indexSlots[1].TableName = QStringLiteral("RV_B");
    EXPECT_EQ(AddSqlIndex(indexSlots, QStringLiteral("RV_A"), QStringLiteral("Y"), QStringLiteral("Y")), 2);
    // Slots 0 to 2 are all taken. The search answers -1, while AddSqlIndex below turns the same
    // state into an exception.
    EXPECT_EQ(FirstFreeSqlIndex(indexSlots), -1);
    try {
        AddSqlIndex(indexSlots, QStringLiteral("RV_C"), QStringLiteral("Z"), QStringLiteral("Z"));
        FAIL();
    } catch (const ERangeError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("SqlIndexes out of range: RV_C.Z"));
    }
    EXPECT_EQ(SqlNString(QStringLiteral("O'Hara")), QStringLiteral("'O''Hara'"));
    EXPECT_EQ(QuotedChoice(true, QStringLiteral("True"), QStringLiteral("False")), QStringLiteral("'True'"));
    EXPECT_EQ(QuotedChoice(false, QStringLiteral("True"), QStringLiteral("False")), QStringLiteral("'False'"));
}

// The helpers differ in how they fail: running a statement gives false, a query with an error
// throws, and deleting from a missing table counts as done.
TEST(SqlUtils, ExecQueryAndDelete)
{
    TwoDatabases db;
    TSqlConnection *c = db.herd.get();
    EXPECT_TRUE(ExecSqlLines(c, {QStringLiteral("INSERT INTO t VALUES (1);"), QStringLiteral("INSERT INTO t VALUES (2);")}));
    // The SQL error is turned into false here, so a caller who ignores the result won't notice it.
    EXPECT_FALSE(ExecSqlText(c, QStringLiteral("INSERT INTO nowhere VALUES (1)")));
    EXPECT_TRUE(ExecSqlText(c, QStringLiteral("INSERT INTO t VALUES (?)"), {3}));
    EXPECT_FALSE(ExecSqlText(nullptr, QStringLiteral("SELECT 1")));

    bool value = true;
    EXPECT_FALSE(QueryBoolean(c, QStringLiteral("SELECT v FROM t WHERE v = 99"), value));
    EXPECT_TRUE(value);   // untouched without a row
    // A row holding Null counts as no answer, just like no row at all.
    EXPECT_FALSE(QueryBoolean(c, QStringLiteral("SELECT NULL"), value));
    // The result says that a value was found, and the value itself comes back in the variable. For
    // v = 3 the comparison with 2 is false, so the call gives true and value becomes false.
    EXPECT_TRUE(QueryBoolean(c, QStringLiteral("SELECT v = 2 FROM t WHERE v = ?"), value, {3}));
    EXPECT_FALSE(value);
    EXPECT_THROW(QueryBoolean(c, QStringLiteral("SELECT nope"), value), EDatabaseError);

    EXPECT_TRUE(DeleteTableRows(c, QStringLiteral("missing_table"), QString()));
    // Table names match without regard to case, so "T" empties t of the rows 2 and 3.
    EXPECT_TRUE(DeleteTableRows(c, QStringLiteral("T"), QStringLiteral("v > ?"), {1}));
    EXPECT_EQ(db.values(), QStringLiteral("1"));
    // The table name has to be a plain name, as it can't be bound like a value. The next two
    // checks show that t is still there.
    EXPECT_FALSE(DeleteTableRows(c, QStringLiteral("t; DROP TABLE t"), QString()));
    EXPECT_TRUE(DeleteTableRows(c, QStringLiteral("t"), QString()));
    EXPECT_EQ(db.values(), QString());
}

// Covers creating, dropping and opening databases. By default failures give false, and where the
// call has an argument for raising errors, true makes it throw instead.
TEST(SqlServer, DatabasesOfTheInstance)
{
    TwoDatabases db;
    const QString server = db.instanceFolder();
    EXPECT_TRUE(DatabaseExists(server, QStringLiteral("SE001234")));
    // Database names are compared with case, unlike the table names above.
    EXPECT_FALSE(DatabaseExists(server, QStringLiteral("se001234")));
    EXPECT_TRUE(DatabaseExists(server, QStringLiteral("master")));
    EXPECT_TRUE(DropDatabase(server, QStringLiteral("SE999999")));   // missing: fine
    EXPECT_FALSE(CreateDatabase(server, QStringLiteral("Common")));   // exists: error shown
    EXPECT_TRUE(db.hasMessage(QStringLiteral("plain 1: Database 'Common' already exists.")));
    EXPECT_THROW(CreateDatabase(server, QStringLiteral("Common"), true), EDatabaseError);
    EXPECT_FALSE(DropDatabase(server, QStringLiteral("SE001234")));   // open
    // An open connection blocks the drop, so it has to be closed first. After this line db.herd is
    // null and must not be used.
    db.herd.reset();
    EXPECT_TRUE(DropDatabase(server, QStringLiteral("SE001234")));
    EXPECT_FALSE(DatabaseExists(server, QStringLiteral("SE001234")));
    // A missing instance folder is an error, not the answer false, so it can't be mistaken for a
    // missing database.
    EXPECT_THROW(DatabaseExists(db.dir.file(QStringLiteral("nowhere")), QStringLiteral("Common")), EDatabaseError);

    TSqlConnectionPtr var;
    EXPECT_FALSE(OpenDatabaseConnection(var, server, QStringLiteral("Missing")));
    EXPECT_TRUE(OpenDatabaseConnection(var, server, QStringLiteral("Common")));
    // Kept to show that opening another database reuses the connection object, so pointers to it
    // held elsewhere stay valid.
    TSqlConnection *same = var.get();
    EXPECT_TRUE(OpenDatabaseConnection(var, server, QStringLiteral("master")));
    EXPECT_EQ(var.get(), same);   // re-pointed, not replaced
    EXPECT_EQ(var->databaseName(), QStringLiteral("master"));
    // Emptied so that the count below covers this one failed opening only.
    db.messages.clear();
    EXPECT_FALSE(OpenDatabaseConnection(var, server, QStringLiteral("Missing"), false, true));
    EXPECT_EQ(db.messages.size(), 1);
    EXPECT_THROW(OpenDatabaseConnection(var, server, QStringLiteral("Missing"), true), EDatabaseError);

    QString product, full;
    // The failed openings above aimed at a missing database, so the connection is opened again
    // before its version is asked for.
    EXPECT_TRUE(OpenDatabaseConnection(var, server, QStringLiteral("Common")));
    EXPECT_TRUE(GetServerVersion(var.get(), product, full));
    EXPECT_TRUE(product.startsWith(QStringLiteral("3.")));
    EXPECT_TRUE(full.startsWith(QStringLiteral("SQLite ") + product));
    EXPECT_TRUE(RebuildAllIndexes(var.get()));
    EXPECT_TRUE(RebuildAllIndexesOf(server, QStringLiteral("Common")));
    EXPECT_EQ(GetDbVersion(var.get()), QString());
    EXPECT_EQ(GetDbVersion(nullptr), QString());
}

// Each failure to start gives exactly one box and the result false, and the text depends on the
// cause.
TEST(SqlServer, ServiceMessages)
{
    TestDbHost host;
    // A usable folder: made when missing, master created, nothing shown.
    EXPECT_TRUE(StartSqlServerService(host.instanceFolder()));
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_TRUE(platform::sql::Instance(host.instanceFolder()).exists(QStringLiteral("master")));

    // A folder that cannot be made: one box with the folder and what to do, false.
    QFile blocker(host.dir.file(QStringLiteral("blocker")));
    // A plain file takes the place of the parent folder, so no folder can be made below it.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString blocked = host.dir.file(QStringLiteral("blocker/QUELMIRA"));
    EXPECT_FALSE(StartSqlServerService(blocked));
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("plain 1: Databaserna i mappen ") + blocked
                                         + QStringLiteral(" kan inte användas.\r\r"
                                                          "Kontrollera att mappen kan skapas och skrivas och försök igen!")});

    // A full disk when master is made: the disk is named, not a missing server.
    host.messages.clear();
    const QString fresh = host.dir.file(QStringLiteral("fresh/QUELMIRA"));
    {
        // The limit object lives in its own block, around just the call that is meant to run out
        // of space.
        const testsupport::FileSizeLimit full(0);
        EXPECT_FALSE(StartSqlServerService(fresh));
    }
    // An assertion, because the next line reads the first message and there may be none.
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages[0], QStringLiteral("plain 1: Databaserna i mappen ") + fresh
                                    + QStringLiteral(" kan inte användas.\r\rDisken är full.\rFrigör utrymme på disken och försök igen."));
    // A server text that gives no folder (no instance part, a space in it):
    // one box naming it and the settings file, false.
    for (const QString &server : {QStringLiteral("(local)"), QStringLiteral("(local)\\QUEL MIRA")}) {
        // Emptied in each round, since the check compares the whole list with a single box.
        host.messages.clear();
        EXPECT_FALSE(StartSqlServerService(server));
        EXPECT_EQ(host.messages, QStringList{QStringLiteral("plain 1: Databasservern ") + server
                                             + QStringLiteral(" anger ingen mapp för databaserna, så de kan inte "
                                                              "användas.\r\rRätta inställningen DBHostName i filen ")
                                             + host.settings.IniFile + QStringLiteral(" och försök igen!")});
    }
}
