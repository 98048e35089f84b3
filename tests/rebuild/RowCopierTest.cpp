// The row copier on real databases made by the creation scripts: refused rows
// logged, missing columns, defaults, PARAMID read from PARAMETID, and rows the
// scripts seeded giving way to old rows with the same key.

#include "RebuildEnv.h"

#include "rebuild/RowCopier.h"
#include "CommonSql/SqlDataSets.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/SqlDataSet.h"
#include "platform/dbf/DbfTable.h"
#include "platform/sql/Faults.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace rebuild;
using namespace rebuildtest;
using testsupport::DbfColumn;
using testsupport::OldTable;

namespace {

// Runs the row copier against a real herd database and the common one, and checks the counts, the
// stored values and the row log it leaves. A test fills an OldTable, and copy() writes it as a DBF
// file into the old data folder, opens it again, maps its columns and sends the rows to the SQL
// table; queries and logLines() then show what arrived. The column map SqlDbFlds is shared by the
// copies, so it has to be built for a table right before that table is copied. Common must be open
// before the herd database can be added.
class RowCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT, because the next line hands on CommonConnection and the tests dereference
        // herd without checking it.
        ASSERT_TRUE(env.openCommon());
        ASSERT_TRUE(env.db.AddBesSQLDatabase(env.db.CommonConnection, herd, 7, 1234));
    }
    // Copies an old table written by the test into its SQL table.
    TCopyResult copy(OldTable &table, const QString &base, TSqlConnection &target, const TRowFilter &filter = {})
    {
        const QString path = env.kto(base + QStringLiteral(".DBF"));
        EXPECT_TRUE(table.write(path));
        platform::dbf::DbfTable source(path);
        // The map is filled from the upper-case base name, while the copy below takes the SQL
        // name, so BESSEND is mapped as BESSEND and lands in rv_bessend.
        EXPECT_TRUE(BuildColumnMap(base, SqlDbFlds));
        TCopyResult result;
        // The folder passed here is the one logLines() reads, where the log is named after the SQL
        // table.
        CopyTableToSql(target, QStringLiteral("rv_") + base.toLower(), source, SqlDbFlds, env.kto(), filter, &result);
        return result;
    }
    QStringList logLines(const QString &table)
    {
        QFile f(env.kto(table + QStringLiteral(".log")));
        // A log that does not exist gives an empty list, so the size checks in the tests fail
        // before a line is indexed.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
        // Every log line ends in CR LF; without cutting the last pair, split() would add an empty
        // entry and ten rows would count as eleven lines.
        text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }

    // Declared before herd so that it is destroyed after it: the herd connection is let go before
    // the environment closes Common and the host's folder goes.
    RebuildEnv env;
    TSqlConnectionPtr herd;
};

} // namespace

TEST_F(RowCopy, RefusedRowsAreLoggedAndACleanCopyRemovesTheLog)
{
    OldTable sent(QStringLiteral("BESSEND"));
    for (int i = 0; i < 10; ++i) {
        const int day = (i == 4 || i == 7) ? 1 : i;   // rows 5 and 8 repeat the key of row 2
        // DATOM follows i even where the key repeats, so each row can still be told apart in the
        // log.
        sent.row({{QStringLiteral("DASEND"), QDate(2005, 3, 1 + day)}, {QStringLiteral("TISEND"), QStringLiteral("12:00")},
                  {QStringLiteral("DAFOM"), QDate(2005, 1, 1)}, {QStringLiteral("DATOM"), QDate(2005, 2, 1 + i)},
                  {QStringLiteral("KDTYP"), QStringLiteral("M")}});
    }
    const TCopyResult result = copy(sent, QStringLiteral("BESSEND"), *herd);
    // Rows counts the refused rows too: 10 read, 2 refused, 8 stored.
    EXPECT_EQ(result.Rows, 10);
    EXPECT_EQ(result.Failed, 2);
    EXPECT_EQ(herd->scalar(QStringLiteral("SELECT COUNT(*) FROM rv_bessend")).toInt(), 8);
    const QStringList lines = logLines(QStringLiteral("rv_bessend"));
    // Once a row is refused the log holds the whole table, with the refused rows marked by a
    // leading D.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^D "))).size(), 2);
    // Index 4 is the fifth row: its day of 1 gives 2 March, the date of the second row, and its
    // own DATOM is 1 + 4, 5 February.
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("D 2005-03-02,12:00,2005-01-01,2005-02-05,M")));
    EXPECT_EQ(lines[0], QStringLiteral("2005-03-01,12:00,2005-01-01,2005-02-01,M"));

    // Only the table is emptied. The log of the first copy is still on disk, so its absence at the
    // end shows that a copy without refusals removes it.
    herd->exec(QStringLiteral("DELETE FROM rv_bessend"));
    OldTable clean(QStringLiteral("BESSEND"));
    clean.row({{QStringLiteral("DASEND"), QDate(2006, 1, 1)}, {QStringLiteral("TISEND"), QStringLiteral("08:00")},
               {QStringLiteral("DAFOM"), QDate(2006, 1, 1)}, {QStringLiteral("KDTYP"), QStringLiteral("M")}});
    EXPECT_EQ(copy(clean, QStringLiteral("BESSEND"), *herd).Failed, 0);
    EXPECT_FALSE(QFile::exists(env.kto(QStringLiteral("rv_bessend.log"))));
}

// A full disk refuses every further row: the copy ends with the database
// layer's error at the first one, and no row log calls the rows faulty.
TEST_F(RowCopy, AFullDiskEndsTheCopyWithoutLoggingRows)
{
    OldTable sent(QStringLiteral("BESSEND"));
    // Each row has its own date, so none is refused as a duplicate, and 2000 rows need more pages
    // than the limit set below leaves.
    for (int i = 0; i < 2000; ++i)
        sent.row({{QStringLiteral("DASEND"), QDate(2000, 1, 1).addDays(i)}, {QStringLiteral("TISEND"), QStringLiteral("12:00")},
                  {QStringLiteral("DAFOM"), QDate(2000, 1, 1)}, {QStringLiteral("KDTYP"), QStringLiteral("M")}});
    // SQLite's own limit on the file's pages fails as a full disk does
    herd->exec(QStringLiteral("PRAGMA max_page_count = ") + herd->scalar(QStringLiteral("PRAGMA page_count")).toString());
    try {
        // SQLite keeps the page limit per connection and not in the file, so the copy has to go
        // through this same connection to run into it.
        copy(sent, QStringLiteral("BESSEND"), *herd);
        ADD_FAILURE() << "the copy went on";
    } catch (const platform::Exception &e) {
        // The kind of fault is read back from the message text, so the copier must pass on the
        // database layer's wording in a form that faultOfText() recognises.
        EXPECT_EQ(platform::sql::faultOfText(e.message()), platform::sql::StorageFault::DiskFull) << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(env.kto(QStringLiteral("rv_bessend.log"))));
}

TEST_F(RowCopy, MissingColumnsKeepTheNewRowsValueOrTakeTheDefault)
{
    OldTable checks(QStringLiteral("BESEFK"));
    // Both columns are left out of the file itself, unlike PCFETT, which the file has but the
    // first row leaves unset.
    checks.without(QStringLiteral("KDEFKTYP")).without(QStringLiteral("UREA"));
    checks.row({{QStringLiteral("IDEFK"), 1}, {QStringLiteral("BENAMN"), QStringLiteral("Vår")}});
    checks.row({{QStringLiteral("IDEFK"), 2}, {QStringLiteral("BENAMN"), QStringLiteral("Höst")}, {QStringLiteral("PCFETT"), 4.25}});
    // Repeats IDEFK 1 and is the row refused; the first one stays, so the query below gives Vår
    // and then Höst.
    checks.row({{QStringLiteral("IDEFK"), 1}, {QStringLiteral("BENAMN"), QStringLiteral("Dubbel")}});
    EXPECT_EQ(copy(checks, QStringLiteral("BESEFK"), *herd).Failed, 1);
    QSqlQuery q = herd->query(QStringLiteral("SELECT KDEFKTYP, BENAMN, UREA, PCFETT FROM rv_besefk ORDER BY IDEFK"));
    ASSERT_TRUE(q.next());
    // The missing KDEFKTYP becomes 0, while the missing UREA below stays NULL, as does PCFETT,
    // which was merely unset.
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("Vår"));
    EXPECT_TRUE(q.value(2).isNull());
    EXPECT_TRUE(q.value(3).isNull());
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 4.25);

    // The log keeps an empty place for each column the file lacks.
    const QStringList lines = logLines(QStringLiteral("rv_besefk"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2], QStringLiteral("D 1,,Dubbel,,,,,,,,,,,,,,,,,"));
}

// An old date going into a date-time column is stored as the data-set layer
// stores date-times, so that the column holds one text form.
TEST_F(RowCopy, DatesIntoDateTimeColumnsInTheDataSetLayersForm)
{
    const QDate day(2004, 5, 17);
    OldTable typeLevels(QStringLiteral("BESTYPK"));
    typeLevels.row({{QStringLiteral("IDQLMST"), 1}, {QStringLiteral("IDQLMSTK"), 1}, {QStringLiteral("DAOPT1"), day}});
    EXPECT_EQ(copy(typeLevels, QStringLiteral("BESTYPK"), *herd).Failed, 0);
    OldTable udf(QStringLiteral("BESUDF"));
    udf.row({{QStringLiteral("IDUDFST"), 1}, {QStringLiteral("DAOPT1"), day}});
    EXPECT_EQ(copy(udf, QStringLiteral("BESUDF"), *herd).Failed, 0);

    for (const QString &table : {QStringLiteral("rv_bestypk"), QStringLiteral("rv_besudf")}) {
        SCOPED_TRACE(table.toStdString());
        // Read once through the data-set layer and once as raw text. SQLite compares such texts
        // character by character, so 2004-05-17 and 2004-05-17T00:00:00 would not match as the
        // same day.
        TUniTable rows(herd->database(), table);
        rows.Open();
        ASSERT_FALSE(rows.IsEmpty());
        const TField &field = rows.FieldByName(QStringLiteral("DAOPT1"));
        EXPECT_EQ(field.AsDateTime(), QDateTime(day, QTime(0, 0)));
        const QVariant stored = herd->scalar(QStringLiteral("SELECT DAOPT1 FROM ") + table);
        EXPECT_EQ(stored.toString(), QStringLiteral("2004-05-17T00:00:00"));
        // Ties the fixed text above to the layer's own conversion: if that form changes, the
        // copier has to change with it.
        EXPECT_EQ(stored, platform::ds::SqlStorageValue(field.Value()));
    }
}

TEST_F(RowCopy, ParamIdFromParametIdOrFromParamId)
{
    OldTable older(QStringLiteral("SRAPPDEFNF"));
    older.row({{QStringLiteral("IDLOPNR"), 1}, {QStringLiteral("IDGROUP"), 2}, {QStringLiteral("IDREPORT"), 3},
               {QStringLiteral("SORTORDER"), 1}, {QStringLiteral("PARAMETID"), QStringLiteral("NEL")}});
    EXPECT_EQ(copy(older, QStringLiteral("SRAPPDEFNF"), *env.db.CommonConnection).Failed, 0);

    QVector<DbfColumn> columns = testsupport::OldTableColumns(QStringLiteral("SRAPPDEFNF"));
    // The newer layout differs from the older one only in this column's name; the other columns
    // stay as they are.
    for (DbfColumn &c : columns)
        if (c.name == QLatin1String("PARAMETID"))
            c.name = QStringLiteral("PARAMID");
    OldTable newer(QStringLiteral("SRAPPDEFNF"), columns);
    newer.row({{QStringLiteral("IDLOPNR"), 2}, {QStringLiteral("IDGROUP"), 2}, {QStringLiteral("IDREPORT"), 3},
               {QStringLiteral("SORTORDER"), 1}, {QStringLiteral("PARAMID"), QStringLiteral("AAT")}});
    EXPECT_EQ(copy(newer, QStringLiteral("SRAPPDEFNF"), *env.db.CommonConnection).Failed, 0);
    // Reads the whole table in IDLOPNR order as one text, so it also shows that the second copy
    // kept the first one's row and that no other row is there.
    EXPECT_EQ(env.db.CommonConnection->scalar(QStringLiteral("SELECT group_concat(PARAMID, ',') FROM "
                                                             "(SELECT PARAMID FROM rv_srappdefnf ORDER BY IDLOPNR)")),
              QVariant(QStringLiteral("NEL,AAT")));
}

TEST_F(RowCopy, SeededRowsGiveWayToOldRowsWithTheSameKey)
{
    // The number of seeded rows depends on the creation scripts, so it is read here and later
    // counts are worked out from it.
    const int seeded = herd->scalar(QStringLiteral("SELECT COUNT(*) FROM rv_rappdefnf")).toInt();
    ASSERT_GT(seeded, 2);
    ASSERT_EQ(herd->scalar(QStringLiteral("SELECT COUNT(*) FROM rv_besvar")).toInt(), 1);

    OldTable settings(QStringLiteral("BESVAR"));
    settings.row({{QStringLiteral("KDFSTFLAG"), true}, {QStringLiteral("SIFODGIVA"), 0.75},
                  {QStringLiteral("MEMO"), QStringLiteral("Gammal anteckning")}});
    // Replacing a seeded row is not a refusal, so nothing counts as failed.
    EXPECT_EQ(copy(settings, QStringLiteral("BESVAR"), *herd).Failed, 0);
    // The seeded row must be replaced whole, not updated column by column: a column the old row
    // leaves unset ends up NULL.
    QSqlQuery besvar = herd->query(QStringLiteral("SELECT KDFSTFLAG, SIFODGIVA, MEMO, PCGRFAPTIT FROM rv_besvar"));
    ASSERT_TRUE(besvar.next());
    EXPECT_EQ(besvar.value(0).toInt(), 1);
    EXPECT_DOUBLE_EQ(besvar.value(1).toDouble(), 0.75);
    EXPECT_EQ(besvar.value(2).toString(), QStringLiteral("Gammal anteckning"));
    EXPECT_TRUE(besvar.value(3).isNull());   // the old row, not the seeded one
    EXPECT_FALSE(besvar.next());

    // Group 2, report 51, places 1 and 2 are seeded; the old rows win there,
    // place 99 is new, and the old file's own doubled key is refused.
    OldTable selections(QStringLiteral("RAPPDEFNF"));
    for (int place : {1, 2, 99, 2})
        selections.row({{QStringLiteral("IDGROUP"), 2}, {QStringLiteral("IDREPORT"), 51}, {QStringLiteral("SORTORDER"), place},
                        {QStringLiteral("PARAMETID"), QStringLiteral("OLD%1").arg(place)}});
    const TCopyResult result = copy(selections, QStringLiteral("RAPPDEFNF"), *herd);
    EXPECT_EQ(result.Failed, 1);
    // Of four old rows one is refused and three are stored, two of them in place of seeded rows:
    // seeded - 2 + 3 = seeded + 1.
    EXPECT_EQ(herd->scalar(QStringLiteral("SELECT COUNT(*) FROM rv_rappdefnf")).toInt(), seeded + 1);
    EXPECT_EQ(herd->scalar(QStringLiteral("SELECT PARAMID FROM rv_rappdefnf WHERE IDGROUP = 2 AND IDREPORT = 51 AND SORTORDER = 2")),
              QVariant(QStringLiteral("OLD2")));
    EXPECT_EQ(herd->scalar(QStringLiteral("SELECT COUNT(*) FROM rv_rappdefnf WHERE PARAMID LIKE 'OLD%'")).toInt(), 3);
    // Both rows for place 2 carry OLD2, so the table cannot tell which one was kept; the D on the
    // last line shows that the later one was refused.
    EXPECT_EQ(logLines(QStringLiteral("rv_rappdefnf")).last(), QStringLiteral("D 2,51,2,OLD2,,,"));
}

TEST_F(RowCopy, ATableTheDatabaseLacksCannotBeOpened)
{
    OldTable sent(QStringLiteral("BESSEND"));
    sent.row({{QStringLiteral("DASEND"), QDate(2005, 3, 1)}});
    const QString path = env.kto(QStringLiteral("BESSEND.DBF"));
    ASSERT_TRUE(sent.write(path));
    platform::dbf::DbfTable source(path);
    ASSERT_TRUE(BuildColumnMap(QStringLiteral("BESSEND"), SqlDbFlds));
    // Dropped only after the file is written and the map is built, so the copy itself is what has
    // to fail.
    herd->exec(QStringLiteral("DROP TABLE rv_bessend"));
    try {
        CopyTableToSql(*herd, QStringLiteral("rv_bessend"), source, SqlDbFlds, env.kto());
        FAIL() << "copied into a missing table";
    } catch (const platform::Exception &e) {
        // The error must name the SQL table, so that whoever reads it knows which table is
        // missing.
        EXPECT_TRUE(e.message().contains(QStringLiteral("rv_bessend"))) << e.message().toStdString();
    }
}

// Texts of an old table reach the database in their Swedish letters whether
// the header names the code page or not (an unmarked DOS table is read as 850).
TEST_F(RowCopy, TextsKeepTheirLettersWithOrWithoutACodePageMark)
{
    // The page is the one the texts are written in, the mark is the byte in the header. With mark
    // 0 the file does not say whether ö is 0x94, as in 850, or 0xF6, as in 1252, and both must
    // come out right.
    const struct {
        int codePage;
        unsigned char mark;
    } cases[] = {{850, 0}, {1252, 0}, {850, 0x02}, {437, 0x01}, {1252, 0x03}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.codePage << ", mark " << int(c.mark));
        // Each case uses the keys 1 and 2 again; emptying the table makes sure the names read
        // below come from this case's copy.
        herd->exec(QStringLiteral("DELETE FROM rv_besefk"));
        OldTable checks(QStringLiteral("BESEFK"));
        checks.without(QStringLiteral("KDEFKTYP")).without(QStringLiteral("UREA"));
        checks.writer().codePage = c.codePage;
        checks.writer().codePageMark = c.mark;
        checks.row({{QStringLiteral("IDEFK"), 1}, {QStringLiteral("BENAMN"), QStringLiteral("Höst på ängen")}});
        // Covers the three Swedish letters in both upper and lower case, since each has its own
        // byte in a code page.
        checks.row({{QStringLiteral("IDEFK"), 2}, {QStringLiteral("BENAMN"), QStringLiteral("ÅÄÖ åäö")}});
        EXPECT_EQ(copy(checks, QStringLiteral("BESEFK"), *herd).Failed, 0);
        QSqlQuery q = herd->query(QStringLiteral("SELECT BENAMN FROM rv_besefk ORDER BY IDEFK"));
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        EXPECT_EQ(names, (QStringList{QStringLiteral("Höst på ängen"), QStringLiteral("ÅÄÖ åäö")}));
    }
}
