// Tables on a connection of the platform: their statements are kept for the next
// opening and given back before the connection closes.

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/dataset/SqlDataSet.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Instance.h"
#include "platform/sql/Statements.h"

#include <QFileInfo>

using namespace platform::ds;
using namespace platform::sql;

TEST(KeptStatements, TablesOpenedAgainFollowTheSchemaAndTheConnectionStillClosesItsFile)
{
    testsupport::TempDir dir;
    const Instance inst(dir.path());
    ASSERT_TRUE(inst.ensureUsable());
    inst.create(QStringLiteral("Herd"));
    const QString file = dir.file(QStringLiteral("Herd.sqlite"));
    Connection c;
    c.open(inst, QStringLiteral("Herd"));
    const QString name = c.connectionName();
    c.exec(QStringLiteral("CREATE TABLE rv_rad (IDRAD INTEGER NOT NULL PRIMARY KEY, BENAMN VARCHAR(20), VIMANGD REAL)"));
    c.exec(QStringLiteral("INSERT INTO rv_rad VALUES (1, 'Korn', 2.5), (2, 'Havre', 1.0), (3, 'Vete', NULL)"));

    const auto readAndWrite = [&](int from, double amount) {
        SqlTable t(c.database(), QStringLiteral("rv_rad"));
        t.SetFilterSQL(QStringLiteral("IDRAD >= ?"), {from});
        t.Open();
        const int rows = t.RecordCount();
        t.First();
        t.Edit();
        t.FieldByName(QStringLiteral("VIMANGD")).SetAsFloat(amount);
        t.Post();
        return rows;
    };
    // the same texts a second time: the statements kept are bound anew
    EXPECT_EQ(readAndWrite(1, 3.5), 3);
    EXPECT_EQ(readAndWrite(2, 4.5), 2);
    EXPECT_GT(keptStatementCount(name), 0);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT VIMANGD FROM rv_rad WHERE IDRAD = 1")).toDouble(), 3.5);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT VIMANGD FROM rv_rad WHERE IDRAD = 2")).toDouble(), 4.5);

    // a column added after the statements were kept: the next opening has it, with its default
    c.exec(QStringLiteral("ALTER TABLE rv_rad ADD COLUMN ANTAL INTEGER NOT NULL DEFAULT 7"));
    {
        SqlTable t(c.database(), QStringLiteral("rv_rad"));
        t.SetFilterSQL(QStringLiteral("IDRAD >= ?"), {1});
        t.Open();
        ASSERT_NE(t.FindField(QStringLiteral("ANTAL")), nullptr);
        EXPECT_EQ(t.FieldByName(QStringLiteral("ANTAL")).AsInteger(), 7);
        t.Append();
        t.FieldByName(QStringLiteral("IDRAD")).SetAsInteger(4);
        t.FieldByName(QStringLiteral("BENAMN")).SetAsString(QStringLiteral("Råg"));
        t.Post();
        EXPECT_EQ(t.FieldByName(QStringLiteral("ANTAL")).AsInteger(), 7);
    }

    // closing gives the statements back first: SQLite really closes the file, and as the
    // last connection of a WAL database it removes the write-ahead log
    ASSERT_TRUE(QFileInfo::exists(file + QStringLiteral("-wal")));
    c.close();
    EXPECT_EQ(keptStatementCount(name), 0);
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
    EXPECT_FALSE(isDatabaseFileOpen(file));

    // opened again: nothing of the closed connection is used
    c.open(inst, QStringLiteral("Herd"));
    EXPECT_EQ(readAndWrite(3, 5.5), 2);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT VIMANGD FROM rv_rad WHERE IDRAD = 3")).toDouble(), 5.5);
}
