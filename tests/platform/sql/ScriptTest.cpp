/*
 * Checks script running, version comparison and database upkeep against real SQLite databases,
 * each in a temporary directory of its own. A script is split into batches at GO lines and into
 * sections at version tags; runScript then executes it as a unit, so a failure must leave both
 * content and stored version as they were. The stored version decides which tagged sections run,
 * which is why the comparison rules are pinned down first. Errors are checked by their line in the
 * whole script, not within a batch.
 */
#include "platform/core/Exceptions.h"
#include "platform/sql/Admin.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Instance.h"
#include "platform/sql/Script.h"
#include "platform/sql/Version.h"
#include "SqlTestUtil.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace platform;
using namespace platform::sql;

namespace {
// Member order matters: inst is built from dir's path, and destruction runs in reverse, so conn
// goes before the directory that holds its file.
struct Db {
    testsupport::TempDir dir;
    Instance inst{dir.path()};
    Connection conn;
    Db()
    {
        inst.create(QStringLiteral("SE001234"));
        conn.open(inst, QStringLiteral("SE001234"));
    }
    // A table name can't be a bound parameter, so it is joined into the SQL; pass only plain
    // identifiers.
    int count(const QString &table) { return conn.scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt(); }
    // Looks in sqlite_master without filtering on type, so a view or index of that name counts
    // too. The comparison is case-sensitive.
    bool hasTable(const QString &table)
    {
        return conn.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = ?"), {table}).toInt() == 1;
    }
};
} // namespace

TEST(Version, ComparesAsDecimalNumbers)
{
    // The part after the point is a decimal fraction, not a second integer: 6.4 is 6.40 and so
    // above 6.36. Text that isn't a number as a whole counts as zero, which puts "6.36a" below "1"
    // and makes "abc" equal to "0.00".
    struct Case {
        const char *a, *b;
        int expected;
    } cases[] = {
        {"6.4", "6.36", 1},   {"10.00", "9.99", 1}, {"6.40", "6.4", 0},  {"6.36", "6.36", 0},
        {"", "0", 0},         {"abc", "0.00", 0},   {"", "0.01", -1},    {"6.36a", "1", -1},
        {"006.1", "6.10", 0}, {" 6.5 ", "6.5", 0},  {"7", "6.99", 1},    {".5", "0.49", 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.expected) << c.a << " vs " << c.b;
        // The swapped call must give the negated result, so each row also tests the opposite
        // order.
        EXPECT_EQ(compareVersions(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(Script, SplitsBatchesAtGoLinesAndKeepsLineNumbers)
{
    const QString text = QStringLiteral("CREATE TABLE a (x);\nGO\n\ngo  \nINSERT INTO a VALUES (1);\r\nINSERT INTO a VALUES (2)\nGOTO\n");
    const QList<ScriptBatch> b = splitBatches(text);
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[0].firstLine, 1);
    EXPECT_EQ(b[1].firstLine, 5);
    EXPECT_TRUE(b[1].text.contains(QStringLiteral("GOTO")));   // only a whole "GO" line separates
}

TEST(Script, RunsBatchesInOneTransaction)
{
    Db db;
    const ScriptResult r = runScript(db.conn, QStringLiteral("CREATE TABLE rv_besupp (idfornr INTEGER, idbesnr INTEGER);\n"
                                                             "INSERT INTO rv_besupp VALUES (7, 1234);\nGO\n"
                                                             "SELECT * FROM rv_besupp;\nGO\n"));
    // The count runs across batches: CREATE and INSERT from the first, SELECT from the second. The
    // GO lines add nothing.
    EXPECT_EQ(r.statements, 3);
    EXPECT_EQ(db.count(QStringLiteral("rv_besupp")), 1);
    EXPECT_FALSE(db.conn.inTransaction());
}

TEST(Script, FailingLastStatementLeavesTheDatabaseUntouched)
{
    Db db;
    db.conn.exec(QStringLiteral("CREATE TABLE keep (v INTEGER)"));
    db.conn.exec(QStringLiteral("INSERT INTO keep VALUES (1)"));
    // The failing statement is the third batch, so by then the table t exists and keep has been
    // emptied; both changes have to be undone.
    const QString script = QStringLiteral("CREATE TABLE t (v INTEGER);\nINSERT INTO t VALUES (1);\nGO\n"
                                          "DELETE FROM keep;\nGO\n"
                                          "-- the last one fails\nINSERT INTO missing VALUES (1);\n");
    try {
        runScript(db.conn, script);
        FAIL() << "no error";
    } catch (const ScriptError &e) {
        EXPECT_EQ(e.statement(), QStringLiteral("-- the last one fails\nINSERT INTO missing VALUES (1);"));
        EXPECT_EQ(e.line(), 6);
        EXPECT_TRUE(e.error().contains(QStringLiteral("no such table: missing")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("INSERT INTO missing")));
    }
    EXPECT_FALSE(db.conn.inTransaction());
    EXPECT_FALSE(db.hasTable(QStringLiteral("t")));
    EXPECT_EQ(db.count(QStringLiteral("keep")), 1);

    // Inside the caller's transaction the script undoes only its own work.
    db.conn.startTransaction();
    db.conn.exec(QStringLiteral("INSERT INTO keep VALUES (2)"));
    EXPECT_THROW(runScript(db.conn, script), ScriptError);
    EXPECT_TRUE(db.conn.inTransaction());
    // Both the row committed earlier and the caller's uncommitted one are there, so the script's
    // DELETE was undone without rolling back the outer transaction.
    EXPECT_EQ(db.count(QStringLiteral("keep")), 2);
    db.conn.commit();
    // A syntax error is reported like an execution error.
    EXPECT_THROW(runScript(db.conn, QStringLiteral("CREAT TABLE x (v)")), ScriptError);
    // A script may not end the transaction it runs in.
    EXPECT_THROW(runScript(db.conn, QStringLiteral("CREATE TABLE y (v);\nCOMMIT;\n")), ScriptError);
    EXPECT_FALSE(db.hasTable(QStringLiteral("y")));
}

TEST(Script, VersionSectionsApplyInOrderOnlyToOlderDatabases)
{
    Db db;
    // The head before the first tag runs every time, hence its IF NOT EXISTS. The tags rise only
    // when read as decimals (6.30, 6.36, 6.40), and the capital in the last one shows that case is
    // ignored.
    const QString update = QStringLiteral(
        "CREATE TABLE IF NOT EXISTS log (v TEXT);\n"
        "-- version 6.30\n"
        "CREATE TABLE rv_a (x INTEGER);\nINSERT INTO log VALUES ('6.30');\nGO\n"
        "-- version 6.36\n"
        "ALTER TABLE rv_a ADD COLUMN y TEXT;\nINSERT INTO log VALUES ('6.36');\n"
        "-- Version 6.4\n"
        "INSERT INTO log VALUES ('6.4');\n");
    EXPECT_EQ(readVersion(db.conn), QString());
    // With no stored version, every section counts as newer, and the last one applied becomes the
    // stored version.
    ScriptResult r = runScript(db.conn, update);
    EXPECT_EQ(r.versionBefore, QString());
    EXPECT_EQ(r.appliedVersions, (QStringList{QStringLiteral("6.30"), QStringLiteral("6.36"), QStringLiteral("6.4")}));
    EXPECT_EQ(readVersion(db.conn), QStringLiteral("6.4"));
    // Current: only the untagged head runs again.
    r = runScript(db.conn, update);
    EXPECT_TRUE(r.appliedVersions.isEmpty());
    // Still one row for each section from the first run; a repeated section would have added
    // another.
    EXPECT_EQ(db.count(QStringLiteral("log")), 3);

    // A database at 6.30 gets the two later sections.
    Db older;
    stampVersion(older.conn, QStringLiteral("6.30"));
    // Stands in for what the 6.30 section would have created; the ALTER TABLE in 6.36 needs it.
    older.conn.exec(QStringLiteral("CREATE TABLE rv_a (x INTEGER)"));
    r = runScript(older.conn, update);
    EXPECT_EQ(r.appliedVersions, (QStringList{QStringLiteral("6.36"), QStringLiteral("6.4")}));
    EXPECT_EQ(older.conn.scalar(QStringLiteral("SELECT group_concat(v) FROM log")).toString(), QStringLiteral("6.36,6.4"));

    // A failing later section leaves the database at its old version and content.
    Db failing;
    stampVersion(failing.conn, QStringLiteral("6.30"));
    failing.conn.exec(QStringLiteral("CREATE TABLE rv_a (x INTEGER)"));
    EXPECT_THROW(runScript(failing.conn, update + QStringLiteral("-- version 6.50\nSELECT nope FROM rv_a;\n")), ScriptError);
    EXPECT_EQ(readVersion(failing.conn), QStringLiteral("6.30"));
    // The log table comes from the untagged head, so its absence shows that the head and the
    // sections that succeeded were rolled back along with the failing one.
    EXPECT_FALSE(failing.hasTable(QStringLiteral("log")));
}

TEST(Script, MisreadableVersionTagsAreRefusedWithTheirLine)
{
    // Each script creates t after the bad tag, and line is where that tag stands. In "repeated
    // tag" the blank line counts, which makes it 4.
    struct Case {
        const char *name;
        const char *script;
        int line;
    } cases[] = {
        {"falling tag", "-- version 6.40\nSELECT 1;\n-- version 6.30\nCREATE TABLE t (x);\n", 3},
        {"repeated tag", "-- version 6.40\nSELECT 1;\n\n-- version 6.40\nCREATE TABLE t (x);\n", 4},
        {"extra words", "SELECT 1;\n-- version 6.50 feed budget\nCREATE TABLE t (x);\n", 2},
        {"no number", "-- Version\nCREATE TABLE t (x);\n", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Db db;
        try {
            runScript(db.conn, QString::fromUtf8(c.script));
            // ADD_FAILURE, unlike FAIL, doesn't return from the test, so the remaining cases still
            // run.
            ADD_FAILURE() << "the script ran";
        } catch (const ScriptError &e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_TRUE(e.message().contains(QStringLiteral("(line %1)").arg(c.line))) << e.message().toStdString();
        }
        EXPECT_FALSE(db.hasTable(QStringLiteral("t")));
        EXPECT_EQ(readVersion(db.conn), QString());
    }
    // Words that only begin like the tag are comments as before.
    EXPECT_EQ(splitSections(QStringLiteral("-- versioned tables follow\nSELECT 1;\n")).size(), 1);
}

TEST(Script, ShippedScriptsLoad)
{
    const QDir sql(testsupport::sourceDir() + QStringLiteral("/sql"));
    const QStringList files = sql.entryList({QStringLiteral("*.sql")}, QDir::Files);
    // Without this an empty or wrong directory would let the loop pass with nothing checked.
    ASSERT_GE(files.size(), 4);
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile f(sql.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The scripts are only split, not executed: this catches tags that would be refused, not
        // faulty SQL.
        EXPECT_NO_THROW(splitSections(QString::fromUtf8(f.readAll())));
    }
}

TEST(Admin, PrimaryKeysFromTableInfoAndViewList)
{
    Db db;
    runScript(db.conn, QStringLiteral("CREATE TABLE rv_besreg (idfornr INTEGER, idbesnr INTEGER, bebesnamn TEXT,"
                                      " PRIMARY KEY (idfornr, idbesnr));\n"
                                      "CREATE TABLE rv_nokey (a TEXT);\n"
                                      "CREATE VIEW rv_view_indpm2 AS SELECT 1 AS idfodid;\n"));
    const QSqlDatabase q = db.conn.database();
    // The fields of a composite key come back joined by semicolons.
    EXPECT_EQ(primaryKeyFields(q, QStringLiteral("rv_besreg")), QStringLiteral("idfornr;idbesnr"));
    EXPECT_EQ(primaryKeyFields(q, QStringLiteral("rv_nokey")), QString());
    EXPECT_EQ(primaryKeyFields(q, QStringLiteral("rv_view_indpm2")), QString());
    // A view has no key of its own, so one is registered as name, bar, then fields separated by
    // semicolons. The fields are returned as given: the view has only idfodid, yet all three come
    // back. The lookup below also ignores the case of the name.
    registerPrimaryKeys(db.conn.handle(), {QStringLiteral("rv_view_indpm2|idfodid;idpnr1;idpnr2")});
    EXPECT_EQ(primaryKeyFields(q, QStringLiteral("RV_VIEW_INDPM2")), QStringLiteral("idfodid;idpnr1;idpnr2"));
    EXPECT_EQ(primaryKeyFields(q, QStringLiteral("missing")), QString());
    EXPECT_NO_THROW(reindex(db.conn));
    EXPECT_TRUE(integrityProblems(db.conn.handle()).isEmpty());
}
