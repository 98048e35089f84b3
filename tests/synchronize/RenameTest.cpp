// Renames of changed batch numbers in the herd databases and the printed
// list of changes, from a reply document as the component sends it.
#include "SyncFixture.h"

#include "CommonSql/DbErrors.h"
#include "norfor/xml/DNDataSet.h"
#include "norfor/xml/DotNetDataSet.h"
#include "synchronize/SynchronizeDlg.h"

using namespace synctest;

namespace {

// Checks how a run carries the component's changed batch numbers into the herd databases and onto
// the printed list. replyDocument builds the XML reply from Changed and Rejected rows, the
// fixture's component double returns it, and StartSynchronize renames the ids herd by herd and
// fills ReportLines. The tests open connections of their own to the herd databases, put rows in
// before the run and read them back after it. The static helpers for SQL, herd keys and short ids
// are tested alone, without the fixture. A Changed row pairs an old id with its new one for one
// herd.
struct Changed {
    qint64 herd;
    const char *oldId, *newId;
};
// A feedstuff the reply lists as not synchronised because newer values were downloaded; it appears
// in the report's second part and renames nothing.
struct Rejected {
    qint64 herd;
    const char *id, *name;
};

// Writes the reply with both tables present even when a list is empty. The rows keep the order of
// the lists, so a test can give the changes in an order the run must not simply follow.
QString replyDocument(const QList<Changed> &changes, const QList<Rejected> &rejected)
{
    TDNSchema schema;
    schema.DataSetName = QStringLiteral("HerdFeedStuffDataSet");
    schema.TargetNamespace = QStringLiteral("http://tempuri.org/HerdFeedStuffDataSet.xsd");
    schema.Tables = {
        {QStringLiteral("HerdFeedStuff"),
         {{QStringLiteral("HerdID"), QStringLiteral("xs:long")},
          {QStringLiteral("FormattedFeedStuffID")},
          {QStringLiteral("Name")}}},
        {QStringLiteral("ChangedHerdFeedStuff"),
         {{QStringLiteral("HerdID"), QStringLiteral("xs:long")},
          {QStringLiteral("OldFormattedFeedStuffID")},
          {QStringLiteral("NewFormattedFeedStuffID")}}},
    };
    TDNDataSet doc;
    doc.CreateTables(schema);
    TDNDataSetTable &c = *doc.GetTable(QStringLiteral("ChangedHerdFeedStuff"));
    for (const Changed &ch : changes) {
        // Append opens a new row and Post stores it, so the fields have to be set between the two.
        c.Append();
        c.FieldByName(QStringLiteral("HerdID")).SetAsLargeInt(ch.herd);
        c.FieldByName(QStringLiteral("OldFormattedFeedStuffID")).SetAsString(QString::fromLatin1(ch.oldId));
        c.FieldByName(QStringLiteral("NewFormattedFeedStuffID")).SetAsString(QString::fromLatin1(ch.newId));
        c.Post();
    }
    TDNDataSetTable &r = *doc.GetTable(QStringLiteral("HerdFeedStuff"));
    for (const Rejected &re : rejected) {
        r.Append();
        r.FieldByName(QStringLiteral("HerdID")).SetAsLargeInt(re.herd);
        r.FieldByName(QStringLiteral("FormattedFeedStuffID")).SetAsString(QString::fromLatin1(re.id));
        // Names may hold Swedish letters and are read as UTF-8; the ids are plain ASCII.
        r.FieldByName(QStringLiteral("Name")).SetAsString(QString::fromUtf8(re.name));
        r.Post();
    }
    return doc.WriteXML();
}

} // namespace

// The new id comes before the old one in the arguments. Both are bound as values, so the quote in
// "o'l_d%" needs no escaping in the SQL text.
TEST(RenameSql, NormalAndReplaceModeBindTheIds)
{
    const TRenameSql normal =
        TSynchronizeRun::BuildRenameSql(QStringLiteral("rv_besffod"), QStringLiteral("IDFODNR"),
                                        QStringLiteral("001-0001-002"), QStringLiteral("001-0001-001"), false);
    EXPECT_EQ(normal.sql, QStringLiteral("UPDATE rv_besffod SET IDFODNR = ? WHERE IDFODNR = ?"));
    EXPECT_EQ(normal.values, (QVariantList{"001-0001-002", "001-0001-001"}));
    const TRenameSql replace = TSynchronizeRun::BuildRenameSql(QStringLiteral("rv_rappdefnf"), QStringLiteral("PARAMID"),
                                                               QStringLiteral("new"), QStringLiteral("o'l_d%"), true);
    EXPECT_EQ(replace.sql,
              QStringLiteral("UPDATE rv_rappdefnf SET PARAMID = REPLACE(PARAMID, ?, ?) WHERE PARAMID LIKE ? ESCAPE '\\'"));
    // The first two values feed REPLACE (old, then new) and the third picks the rows. In it "_"
    // and "%" of the old id are escaped to count as plain characters, and the only wildcard stands
    // in front, so a row matches only when its text ends with the id.
    EXPECT_EQ(replace.values, (QVariantList{"o'l_d%", "new", "%o'l\\_d\\%"}));

    const QStringList &pairs = TSynchronizeRun::RenamePairs();
    // Asserted because the lines below index into the list. Each entry is table and column split
    // by a semicolon, with the table name lacking the "rv_" it has in the database.
    ASSERT_EQ(pairs.size(), 30);
    EXPECT_EQ(pairs.first(), QStringLiteral("INDAKTF;IDFODNR"));
    EXPECT_EQ(pairs[9], QStringLiteral("RAPPDEFNF;PARAMID"));
    EXPECT_EQ(pairs.last(), QStringLiteral("BESUU;FODNR8"));
}

// A herd key is region * 1000000 + number: 12000033 gives 12-33. A key with either part zero, such
// as 5084 or 3000000, or a negative one gives an empty text. Short ids lose the leading zeros of
// each part, and a batch of 000 is left out, so 099-0001-000 becomes 99-1.
TEST(RenameTexts, HerdKeysAndShortIds)
{
    EXPECT_EQ(TSynchronizeRun::FormatHerdKey(1005084), QStringLiteral("1-5084"));
    EXPECT_EQ(TSynchronizeRun::FormatHerdKey(12000033), QStringLiteral("12-33"));
    EXPECT_EQ(TSynchronizeRun::FormatHerdKey(5084), QString());
    EXPECT_EQ(TSynchronizeRun::FormatHerdKey(3000000), QString());
    EXPECT_EQ(TSynchronizeRun::FormatHerdKey(-1), QString());
    EXPECT_EQ(TSynchronizeRun::ShortFeedStuffId(QStringLiteral("001-0012-001")), QStringLiteral("1-12-1"));
    EXPECT_EQ(TSynchronizeRun::ShortFeedStuffId(QStringLiteral("099-0001-000")), QStringLiteral("99-1"));
    EXPECT_EQ(TSynchronizeRun::ShortFeedStuffId(QStringLiteral("010-0100")), QStringLiteral("10-100"));
    EXPECT_EQ(TSynchronizeRun::ShortFeedStuffId(QString()), QString());
    // a malformed id from the reply is shown as far as it goes, never refused
    EXPECT_EQ(TSynchronizeRun::ShortFeedStuffId(QStringLiteral("010-x12-001-002")), QStringLiteral("10-x12-1-2"));
}

// The renames have to run from the higher batch to the lower. With 2 -> 3 done before 1 -> 2, the
// rows 001 and 002 end as 002 and 003; in the reply's order the first row would go to 002 and then
// on to 003, and two batches would become one.
TEST_F(SyncFixture, ChangedBatchNumbersAreRenamedInEveryHerdDatabaseInOrder)
{
    ASSERT_TRUE(addHerd(1, 5084, QStringLiteral("Ekgården")));
    ASSERT_TRUE(addHerd(2, 33, QStringLiteral("Backa")));
    // Herd 1: a chain 1 -> 2 -> 3 of one feed and a report parameter.
    TSqlConnectionPtr c1, c2;
    bool versionError = false;
    // The file name holds the herd number padded to six digits, without the region: herd 1-5084 is
    // SE005084.
    ASSERT_TRUE(db.OpenDatabase(c1, versionError, false, QStringLiteral("SE005084")));
    ASSERT_TRUE(db.OpenDatabase(c2, versionError, false, QStringLiteral("SE000033")));
    // Row 1 gets batch 001 and row 2 batch 002, the two old ids of the chain.
    for (int i = 1; i <= 2; ++i)
        c1->exec(QStringLiteral("INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (202601, 1, ?, ?)"),
                 {i, QStringLiteral("001-0001-00%1").arg(i)});
    c1->exec(QStringLiteral("INSERT INTO rv_indaktf (IDFODID, IDRADNR, IDFODNR) VALUES (1, 1, '001-0001-001')"));
    // One row with both old ids in different columns: each column is renamed on its own, so FODNR1
    // goes to 003 and FODNR8 to 002.
    c1->exec(QStringLiteral("INSERT INTO rv_besuu (FODNR1, FODNR8) VALUES ('001-0001-002', '001-0001-001')"));
    // Report parameters hold the id inside a longer text. The first ends with the id and is
    // changed; the second has "_Y" after it and must stay as it is.
    c1->exec(QStringLiteral("INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID) VALUES "
                            "(7, 99, 1, 'Feed_001-0001-001'), (7, 99, 2, 'X001-0001-001_Y')"));
    // Herd 2: the same old id is another herd's feed and stays in herd 1.
    c2->exec(QStringLiteral("INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (202601, 1, 1, '005-0010-001')"));
    c2->exec(QStringLiteral("INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (202601, 1, 2, '001-0001-001')"));

    // The two steps of herd 1's chain come lowest first and with another herd between them, so a
    // run that took the changes as they come would fail the checks below.
    component.reply = replyDocument({{1005084, "001-0001-001", "001-0001-002"},
                                     {2000033, "005-0010-001", "005-0010-004"},
                                     {1005084, "001-0001-002", "001-0001-003"},
                                     {9000077, "002-0002-001", "002-0002-002"}},   // no database: skipped
                                    {{2000033, "006-0020-001", "Ensilage vall"}});
    run->ChosenHerds = {QStringLiteral("1-5084  Ekgården"), QStringLiteral("2-33  Backa")};
    run->EditToken = true;
    ui.tokens.push_back(QStringLiteral("T"));
    EXPECT_TRUE(run->StartSynchronize());

    // Returns the first column of every row in the query's order, so whole columns can be compared
    // at once.
    const auto column = [](TSqlConnectionPtr &c, const QString &sql) {
        QStringList values;
        QSqlQuery q = c->query(sql);
        while (q.next())
            values << q.value(0).toString();
        return values;
    };
    EXPECT_EQ(column(c1, QStringLiteral("SELECT IDFODNR FROM rv_besffod ORDER BY IDRADNR")),
              (QStringList{"001-0001-002", "001-0001-003"}));
    EXPECT_EQ(column(c1, QStringLiteral("SELECT IDFODNR FROM rv_indaktf")), QStringList{"001-0001-002"});
    EXPECT_EQ(column(c1, QStringLiteral("SELECT FODNR1 || ' ' || FODNR8 FROM rv_besuu")),
              QStringList{"001-0001-003 001-0001-002"});
    EXPECT_EQ(column(c1, QStringLiteral("SELECT PARAMID FROM rv_rappdefnf WHERE IDGROUP = 7 ORDER BY SORTORDER")),
              (QStringList{"Feed_001-0001-002", "X001-0001-001_Y"}));
    // The second row keeps 001-0001-001 although herd 1 renamed that id: a change applies only to
    // the herd it names.
    EXPECT_EQ(column(c2, QStringLiteral("SELECT IDFODNR FROM rv_besffod ORDER BY IDRADNR")),
              (QStringList{"005-0010-004", "001-0001-001"}));

    // The changes are listed from the highest id to the lowest, not by herd or in the reply's
    // order. Herd 9-77 is listed although it has no database to rename in, and the rejected
    // feedstuffs follow after an empty line under a heading of their own.
    const QStringList expected = {
        QStringLiteral("Fodermedel med ändrade partinummer:"),
        QStringLiteral("\tBes.\tFoder"),
        QStringLiteral("\t2-33\t5-10-1 ändrad till 5-10-4"),
        QStringLiteral("\t9-77\t2-2-1 ändrad till 2-2-2"),
        QStringLiteral("\t1-5084\t1-1-2 ändrad till 1-1-3"),
        QStringLiteral("\t1-5084\t1-1-1 ändrad till 1-1-2"),
        QString(),
        QStringLiteral("Fodermedel som inte synkroniserats (nyare värden nedladdade)"),
        QStringLiteral("\tBes.\tFoder"),
        QStringLiteral("\t2-33\t6-20-1 Ensilage vall"),
    };
    EXPECT_EQ(run->ReportLines, expected);
    EXPECT_TRUE(ui.statuses.contains(QStringLiteral("Uppdaterar ändrade partinummer...")));

    // The list printed: each line's parts in the tab stops, after the page header.
    ASSERT_EQ(ui.report.previews, 1);
    const QStringList printed = ui.report.texts();
    EXPECT_TRUE(printed.contains(QStringLiteral("Sida 1")));
    EXPECT_TRUE(printed.contains(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    EXPECT_TRUE(printed.contains(QStringLiteral("Fodermedel med ändrade partinummer:")));
    // The first "1-5084" on the page belongs to the change 1-1-2, which comes before 1-1-1. The
    // text after it is the next cell of the same line.
    const qsizetype herdAt = printed.indexOf(QStringLiteral("1-5084"));
    ASSERT_GE(herdAt, 0);
    EXPECT_EQ(printed.value(herdAt + 1), QStringLiteral("1-1-2 ändrad till 1-1-3"));
    EXPECT_TRUE(printed.contains(QStringLiteral("6-20-1 Ensilage vall")));
}

// Both tables are there but empty, so neither heading is written and no preview opens.
TEST_F(SyncFixture, ReplyWithoutChangesPrintsNothing)
{
    component.reply = replyDocument({}, {});
    run->EditToken = true;
    ui.tokens.push_back(QStringLiteral("T"));
    EXPECT_TRUE(run->StartSynchronize());
    EXPECT_TRUE(run->ReportLines.isEmpty());
    EXPECT_EQ(ui.report.previews, 0);
}

// Each herd is renamed as a whole or not at all. Herd 1 fails at rv_besuu after its other tables
// were already updated, and those updates must be undone; the change of herd 2 is kept.
TEST_F(SyncFixture, ARenameThatFailsStopsTheRunAndLeavesThatHerdAsItWas)
{
    ASSERT_TRUE(addHerd(1, 5084, QStringLiteral("Ekgården")));
    ASSERT_TRUE(addHerd(2, 33, QStringLiteral("Backa")));
    TSqlConnectionPtr c1, c2;
    bool versionError = false;
    ASSERT_TRUE(db.OpenDatabase(c1, versionError, false, QStringLiteral("SE005084")));
    ASSERT_TRUE(db.OpenDatabase(c2, versionError, false, QStringLiteral("SE000033")));
    // Herd 1: the rename of its last table finds the database locked.
    c1->exec(QStringLiteral("INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (202601, 1, 1, '001-0001-001')"));
    // rv_indaktf is the first table in RenamePairs, so this row has been renamed by the time the
    // failure comes and shows whether it is rolled back.
    c1->exec(QStringLiteral("INSERT INTO rv_indaktf (IDFODID, IDRADNR, IDFODNR) VALUES (1, 1, '001-0001-001')"));
    // The trigger below fires per updated row, so without a row holding the old id the update of
    // rv_besuu would match nothing and succeed.
    c1->exec(QStringLiteral("INSERT INTO rv_besuu (FODNR1) VALUES ('001-0001-001')"));
    // ABORT undoes only the statement that failed; the tables renamed before it go back only
    // through the transaction around them. The text is the one SQLite gives for a real lock.
    c1->exec(QStringLiteral("CREATE TRIGGER locked BEFORE UPDATE ON rv_besuu BEGIN SELECT RAISE(ABORT, 'database is locked'); END"));
    // Herd 2 lacks one of the tables: its renames still go through.
    c2->exec(QStringLiteral("DROP TABLE rv_besefkf"));
    c2->exec(QStringLiteral("INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (202601, 1, 1, '005-0010-001')"));

    component.reply = replyDocument({{1005084, "001-0001-001", "001-0001-002"}, {2000033, "005-0010-001", "005-0010-004"}},
                                    {});
    run->ChosenHerds = {QStringLiteral("1-5084  Ekgården"), QStringLiteral("2-33  Backa")};
    run->EditToken = true;
    ui.tokens.push_back(QStringLiteral("T"));
    QString error;
    // The run itself lets the database error through to its caller. If nothing is thrown, `error`
    // stays empty and the check below fails.
    try {
        run->StartSynchronize();
    } catch (const platform::EDatabaseError &e) {
        error = e.message();
    }
    EXPECT_TRUE(error.contains(QStringLiteral("database is locked"))) << error.toStdString();
    EXPECT_FALSE(run->Result);
    EXPECT_EQ(ui.report.previews, 0);

    EXPECT_EQ(c1->scalar(QStringLiteral("SELECT IDFODNR FROM rv_besffod")).toString(), QStringLiteral("001-0001-001"));
    EXPECT_EQ(c1->scalar(QStringLiteral("SELECT IDFODNR FROM rv_indaktf")).toString(), QStringLiteral("001-0001-001"));
    EXPECT_EQ(c1->scalar(QStringLiteral("SELECT FODNR1 FROM rv_besuu")).toString(), QStringLiteral("001-0001-001"));
    // Herd 2 got its new id even though rv_besefkf is missing there and the run ended with an
    // error.
    EXPECT_EQ(c2->scalar(QStringLiteral("SELECT IDFODNR FROM rv_besffod")).toString(), QStringLiteral("005-0010-004"));
}

// The same failure started from the dialog: the error must not leave btnStartClick but end as one
// message, with the herd's row unchanged.
TEST_F(SyncFixture, ARenameThatFailsIsShownByTheWindow)
{
    ASSERT_TRUE(addHerd(1, 5084, QStringLiteral("Ekgården")));
    TSqlConnectionPtr c1;
    bool versionError = false;
    ASSERT_TRUE(db.OpenDatabase(c1, versionError, false, QStringLiteral("SE005084")));
    c1->exec(QStringLiteral("INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (202601, 1, 1, '001-0001-001')"));
    c1->exec(QStringLiteral("CREATE TRIGGER locked BEFORE UPDATE ON rv_besffod BEGIN SELECT RAISE(ABORT, 'database is locked'); END"));
    component.reply = replyDocument({{1005084, "001-0001-001", "001-0001-002"}}, {});
    // The dialog gets its token through the stored login here, so none is queued in the fixture.
    storedLoginWithTokenService();
    TSynchronizeDlg dlg(*globals);
    dlg.SetMode(1);
    // The herds are given to Run directly, since the window is not shown and its lists are not
    // used.
    dlg.Run.ChosenHerds = {QStringLiteral("1-5084  Ekgården")};
    dlg.btnStartClick();
    EXPECT_FALSE(dlg.Succeeded());
    ASSERT_EQ(messages.count(), 1) << messages.texts().join(u'|').toStdString();
    // told in Swedish with what to do, not in SQLite's words
    EXPECT_EQ(messages.at(0).text, SwedishDatabaseError(platform::sql::StorageFault::Locked));
    EXPECT_EQ(messages.at(0).kind, platform::ui::mtError);
    EXPECT_EQ(c1->scalar(QStringLiteral("SELECT IDFODNR FROM rv_besffod")).toString(), QStringLiteral("001-0001-001"));
}

// A rename may skip a table or column that a herd database lacks, because there is nothing to
// rename there. Other errors have to stop the run: skipping a locked or full database would leave
// old ids behind while the run reports success.
TEST(RenameSql, OnlyAMissingTableOrColumnIsIgnored)
{
    EXPECT_TRUE(TSynchronizeRun::IsMissingTableOrColumn(QStringLiteral("no such table: rv_besefkf")));
    EXPECT_TRUE(TSynchronizeRun::IsMissingTableOrColumn(QStringLiteral("no such column: FODNR8")));
    for (const char *text : {"database is locked", "disk I/O error", "database or disk is full", "attempt to write a readonly database"})
        EXPECT_FALSE(TSynchronizeRun::IsMissingTableOrColumn(QString::fromLatin1(text))) << text;
}
