/*
 * The tests drive SqlTable and SqlQuery against a real SQLite file and read the outcome back with
 * plain SQL on the same connection, so a check does not depend on what the data set holds in
 * memory. The fixture creates the connection, tables and rows anew for a test, and the expected
 * counts build on those starting rows. Data flows from a field through Post to the database, and
 * back through Open or Refresh. The two tests at the end put DBEdit controls and a DataSource in
 * front of the table, with keys, clicks and the clipboard as input.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataControls.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/SqlDataSet.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

using namespace platform::ds;
using platform::EDatabaseError;

namespace {

// A feed's name and price in a dialog whose OK posts the row as it closes;
// Avbryt rejects it and leaves the row to its caller.
struct FeedDialog {
    class Dialog : public QDialog {
    public:
        // Not owned; it has to be set before the dialog can be accepted, since accept() uses it
        // unchecked.
        DataSet *table = nullptr;
        void accept() override
        {
            // The dialog is hidden and its result set before the row is posted, so a text still
            // being typed has to reach its field during the closing or the Post itself.
            QDialog::accept();
            table->Post();
        }
    };
    QStringList errors;
    // Declared before the dialog and therefore destroyed after it: the edits, as the dialog's
    // children, go while their source still exists.
    DataSource src;
    Dialog dialog;
    DBEdit *name = new DBEdit(&dialog);
    DBEdit *price = new DBEdit(&dialog);
    QPushButton *ok = new QPushButton("OK", &dialog);
    QPushButton *cancel = new QPushButton("Avbryt", &dialog);

    explicit FeedDialog(DataSet &table) : src(&table)
    {
        dialog.table = &table;
        auto *layout = new QVBoxLayout(&dialog);
        // The casts give the braced list one element type; with a mix of DBEdit and QPushButton
        // pointers it could not be deduced.
        for (QWidget *w : {static_cast<QWidget *>(name), static_cast<QWidget *>(price), static_cast<QWidget *>(ok),
                           static_cast<QWidget *>(cancel)})
            layout->addWidget(w);
        name->SetDataSource(&src);
        name->SetDataField("BENAMN");
        price->SetDataSource(&src);
        price->SetDataField("VIPRIS");
        ok->setFocusPolicy(Qt::TabFocus);   // a click on OK leaves the focus in the field
        // QDialog::accept is virtual, so the connection ends in the override above and the click
        // posts the row too.
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        // The handler captures this object, which is why the destructor has to take it away again.
        SetDataErrorHandler([this](const QString &m) { errors << m; });
        dialog.show();
        dialog.activateWindow();
        // Focus changes and typed keys depend on an active window, so the constructor waits for
        // it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    ~FeedDialog() { SetDataErrorHandler(nullptr); }
    // Replaces the whole text of an edit and leaves the focus there; how the text is then handed
    // over or dropped is up to the caller's next key or click.
    static void type(DBEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
};

// A real SQLite file in a temporary folder, opened as the tests' own connection.
class SqlFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt keeps connections by name for the whole process, and adding one under a name in use
        // would replace the earlier one; a fresh UUID avoids that.
        name_ = QUuid::createUuid().toString();
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(dir.file(QStringLiteral("test.sqlite")));
        ASSERT_TRUE(db.open());
        // The key spans period and feed number, so one feed number may occur in several periods.
        // NOT NULL, the default and the declared types are what the field tests look at.
        exec("CREATE TABLE rv_besfod (IDFODNR INTEGER NOT NULL, IDPNR INTEGER NOT NULL, BENAMN VARCHAR(30) NOT NULL,"
             " VIPRIS REAL, KDAKTIV BOOLEAN NOT NULL DEFAULT 0 CHECK (KDAKTIV IN (0,1)), DAINK DATE,"
             " DAUPDATE DATETIME, PRIMARY KEY (IDPNR, IDFODNR))");
        exec("INSERT INTO rv_besfod VALUES (1, 202401, 'Korn', 1.85, 1, '2024-01-15', '2024-01-15T08:30:00')");
        exec("INSERT INTO rv_besfod VALUES (2, 202401, 'Ärtor', 3.2, 0, NULL, NULL)");
        exec("INSERT INTO rv_besfod VALUES (3, 202401, 'Vete', NULL, 1, NULL, NULL)");
        // Feed 1 occurs a second time, in another period, so a write that matched on IDFODNR alone
        // would hit two rows.
        exec("INSERT INTO rv_besfod VALUES (1, 202402, 'Korn', 1.90, 1, NULL, NULL)");
        exec("CREATE TABLE rv_logg (TEXT1 TEXT, ANTAL INTEGER)");
        exec("INSERT INTO rv_logg VALUES ('a', 1), ('b', 2), ('c', 3)");
    }
    void TearDown() override
    {
        db.close();
        // removeDatabase expects no handle to the connection to be left, so the member is emptied
        // first. Tables and queries are locals of the test bodies and are gone by now.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    void exec(const char *sql)
    {
        QSqlQuery q(db);
        // A failed assertion returns from this helper, not from the test that called it; the test
        // is marked as failed but runs on.
        ASSERT_TRUE(q.exec(QString::fromUtf8(sql))) << q.lastError().text().toStdString();
    }
    // Gives the first column of the first row, or an invalid QVariant when there is no row or the
    // query failed. It uses EXPECT because the ASSERT macros need a function returning void.
    QVariant scalar(const char *sql)
    {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QString::fromUtf8(sql)));
        return q.next() ? q.value(0) : QVariant();
    }
    testsupport::TempDir dir;
    QSqlDatabase db;
    QString name_;
};

} // namespace

TEST_F(SqlFixture, FieldKindsFromDeclaredTypes)
{
    // The table was created in lower case; the name is matched without regard to case, as is the
    // field name "idfodnr" below.
    SqlTable t(db, "RV_BESFOD");
    t.Open();
    EXPECT_EQ(t.RecordCount(), 4);
    EXPECT_EQ(t.FieldByName("idfodnr").DataType(), FieldType::Integer);
    EXPECT_EQ(t.FieldByName("BENAMN").DataType(), FieldType::String);
    EXPECT_EQ(t.FieldByName("BENAMN").Size(), 30);
    EXPECT_TRUE(t.FieldByName("BENAMN").Required());
    EXPECT_FALSE(t.FieldByName("KDAKTIV").Required());   // has a default
    EXPECT_EQ(t.FieldByName("VIPRIS").DataType(), FieldType::Float);
    EXPECT_EQ(t.FieldByName("KDAKTIV").DataType(), FieldType::Boolean);
    EXPECT_EQ(t.FieldByName("DAINK").DataType(), FieldType::Date);
    EXPECT_EQ(t.FieldByName("DAUPDATE").DataType(), FieldType::DateTime);
    t.First();
    EXPECT_TRUE(t.FieldByName("KDAKTIV").AsBoolean());
    EXPECT_EQ(t.FieldByName("DAINK").AsDate(), QDate(2024, 1, 15));
    EXPECT_EQ(t.FieldByName("DAUPDATE").AsDateTime(), QDateTime(QDate(2024, 1, 15), QTime(8, 30)));
    EXPECT_DOUBLE_EQ(t.FieldByName("VIPRIS").AsFloat(), 1.85);
    // The two Korn rows tie on the name, so the descending period puts 202402 first; Ärtor comes
    // last, after Vete.
    t.SetIndexFieldNames("BENAMN CIS;IDPNR DESC");
    t.First();
    EXPECT_EQ(t.FieldByName("IDPNR").AsInteger(), 202402);
    t.Last();
    EXPECT_EQ(t.FieldByName("BENAMN").AsString(), "Ärtor");
    // text filter in memory, Booleans bare or quoted
    t.SetFilter("KDAKTIV <> True");
    // Ärtor is the one row with KDAKTIV 0, so one of four remains.
    t.SetFiltered(true);
    EXPECT_EQ(t.RecordCount(), 1);
    // Replaces the filter while filtering is on. Vete alone is active without a price; unlike in
    // SQL, where = NULL matches nothing, comparing with Null here finds the empty value.
    t.SetFilter("KDAKTIV = 'True' AND VIPRIS = Null");
    EXPECT_EQ(t.RecordCount(), 1);
}

TEST_F(SqlFixture, PostAndDeleteWriteThroughByPrimaryKey)
{
    SqlTable t(db, "rv_besfod");
    t.Open();
    // The values are paired with the field names in the order written, which differs from the
    // order of the key columns in the table.
    ASSERT_TRUE(t.Locate("IDFODNR;IDPNR", QVariantList({2, 202401})));
    t.Edit();
    t.FieldByName("VIPRIS").SetAsFloat(3.5);
    t.FieldByName("KDAKTIV").SetAsBoolean(true);
    t.FieldByName("DAINK").SetAsDate(QDate(2024, 2, 1));
    t.Post();
    EXPECT_DOUBLE_EQ(scalar("SELECT VIPRIS FROM rv_besfod WHERE IDFODNR=2").toDouble(), 3.5);
    EXPECT_EQ(scalar("SELECT KDAKTIV FROM rv_besfod WHERE IDFODNR=2").toInt(), 1);
    EXPECT_EQ(scalar("SELECT DAINK FROM rv_besfod WHERE IDFODNR=2").toString(), "2024-02-01");

    // a changed key is found by its old value
    t.Edit();
    t.FieldByName("IDFODNR").SetAsInteger(20);
    t.Post();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rv_besfod WHERE IDFODNR=20").toInt(), 1);
    // Together with the count above this shows that the row was changed in place, not stored a
    // second time under the new key.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rv_besfod WHERE IDFODNR=2").toInt(), 0);

    // insert: a constant default shows at once, and the stored row is read back
    t.Append();
    EXPECT_FALSE(t.FieldByName("KDAKTIV").IsNull());
    // Filling in the default does not count as a change by the user.
    EXPECT_FALSE(t.Modified());
    t.FieldByName("IDFODNR").SetAsInteger(7);
    t.FieldByName("IDPNR").SetAsInteger(202401);
    t.FieldByName("BENAMN").SetAsString("Havre");
    t.FieldByName("DAUPDATE").SetAsDateTime(QDateTime(QDate(2024, 3, 1), QTime(12, 0, 5)));
    t.Post();
    EXPECT_FALSE(t.FieldByName("KDAKTIV").IsNull());
    EXPECT_FALSE(t.FieldByName("KDAKTIV").AsBoolean());
    EXPECT_EQ(scalar("SELECT DAUPDATE FROM rv_besfod WHERE IDFODNR=7").toString(), "2024-03-01T12:00:05");

    t.Locate("IDFODNR", 1);
    t.Delete();
    // Four rows at the start, one inserted and one deleted. Two rows had feed number 1, so a
    // delete by that number alone would have left three.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rv_besfod").toInt(), 4);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rv_besfod WHERE IDFODNR=1").toInt(), 1);   // the other period's row stays
}

TEST_F(SqlFixture, TableWithoutPrimaryKeyWritesByRowid)
{
    SqlTable t(db, "rv_logg");
    t.Open();
    t.Locate("TEXT1", "b");
    t.Edit();
    t.FieldByName("ANTAL").SetAsInteger(20);
    t.Post();
    EXPECT_EQ(scalar("SELECT ANTAL FROM rv_logg WHERE TEXT1='b'").toInt(), 20);
    t.Delete();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rv_logg").toInt(), 2);
    // The new row gets its rowid from the database, and the edit that follows can work only if the
    // table has picked it up after the insert.
    t.AppendRecord({"d", 4});
    t.Edit();
    t.FieldByName("ANTAL").SetAsInteger(40);
    t.Post();
    EXPECT_EQ(scalar("SELECT ANTAL FROM rv_logg WHERE TEXT1='d'").toInt(), 40);
}

TEST_F(SqlFixture, FailedWriteLeavesTheRowInEditState)
{
    SqlTable t(db, "rv_besfod");
    t.Open();
    t.First();
    t.Edit();
    t.FieldByName("BENAMN").SetAsString("Korn 2");
    // Makes any update of the table fail inside SQLite with a known text, which has to come
    // through in the exception's message.
    exec("CREATE TRIGGER stop BEFORE UPDATE ON rv_besfod BEGIN SELECT RAISE(ABORT, 'nej tack'); END");
    try {
        t.Post();
        // Reached only if Post did not throw; FAIL ends the test there.
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains("nej tack"));
    }
    EXPECT_EQ(t.State(), DataSetState::Edit);
    EXPECT_EQ(t.FieldByName("BENAMN").AsString(), "Korn 2");
    exec("DROP TRIGGER stop");
    // The typed value is still in the row, so the same Post succeeds without entering it again
    // once the trigger is gone.
    t.Post();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rv_besfod WHERE BENAMN='Korn 2'").toInt(), 1);

    // a duplicate key on insert
    t.Append();
    // Period 202401 and feed 3 are already Vete's key.
    t.FieldByName("IDFODNR").SetAsInteger(3);
    t.FieldByName("IDPNR").SetAsInteger(202401);
    t.FieldByName("BENAMN").SetAsString("Dubblett");
    EXPECT_THROW(t.Post(), EDatabaseError);
    EXPECT_EQ(t.State(), DataSetState::Insert);
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 4);
}

TEST_F(SqlFixture, WritesJoinTheConnectionsTransaction)
{
    SqlTable t(db, "rv_besfod");
    t.Open();
    ASSERT_TRUE(db.transaction());
    t.First();
    t.Delete();
    // Values go to the fields in column order: feed number, period, name. The remaining columns
    // are left out.
    t.AppendRecord({9, 202401, "Råg"});
    // One row deleted and one added; the count sees both uncommitted writes because it runs on the
    // same connection.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rv_besfod").toInt(), 4);
    ASSERT_TRUE(db.rollback());
    // The rollback happens behind the table's back, so its rows are stale until they are read
    // again. The count is four either way; the missing feed 9 is what tells the two states apart.
    t.Refresh();
    EXPECT_EQ(t.RecordCount(), 4);
    EXPECT_FALSE(t.Locate("IDFODNR", 9));
}

TEST_F(SqlFixture, RefreshKeepsPositionAfterTheCurrentRowWasDeleted)
{
    SqlTable t(db, "rv_besfod");
    t.SetIndexFieldNames("IDPNR;IDFODNR");
    t.Open();
    int afterRefresh = 0, scrolls = 0;
    t.AfterRefresh = [&](DataSet &) { ++afterRefresh; };
    t.AfterScroll = [&](DataSet &) { ++scrolls; };
    t.Locate("IDFODNR;IDPNR", QVariantList({2, 202401}));
    // Locate may have moved the cursor, so counting starts afresh here.
    scrolls = 0;
    exec("UPDATE rv_besfod SET BENAMN='Gula ärtor' WHERE IDFODNR=2");
    t.Refresh();
    EXPECT_EQ(t.FieldByName("BENAMN").AsString(), "Gula ärtor");   // same row, new values
    exec("DELETE FROM rv_besfod WHERE IDFODNR=2");
    t.Refresh();
    EXPECT_EQ(t.RecordCount(), 3);
    // In this order the rows were feeds 1, 2 and 3 of the first period, then feed 1 of the second.
    // With feed 2 gone, the second place belongs to feed 3.
    EXPECT_EQ(t.FieldByName("IDFODNR").AsInteger(), 3);   // the row now at its place
    EXPECT_EQ(afterRefresh, 2);
    // Neither refresh reports a scroll, even though the second one ends on a different row.
    EXPECT_EQ(scrolls, 0);
}

TEST_F(SqlFixture, SqlFilterParametersAndMasterDetail)
{
    SqlTable t(db, "rv_besfod");
    t.SetFilterSQL("IDPNR = ? AND BENAMN <> ?", {202401, "Vete"});
    t.Open();
    EXPECT_EQ(t.RecordCount(), 2);
    // A new filter on an open table takes effect without reopening it. Pasted into the statement,
    // this text would have matched all four rows.
    t.SetFilterSQL("IDPNR = ?", {QString("202401' OR 1=1 --")});
    EXPECT_EQ(t.RecordCount(), 0);   // a value, never SQL text

    SqlTable periods(db, "rv_besfod");
    // Feed 1 has one row in each period, so these two rows serve as the list of periods.
    periods.SetFilterSQL("IDFODNR = 1");
    periods.SetIndexFieldNames("IDPNR");
    periods.Open();
    DataSource src(&periods);
    SqlTable detail(db, "rv_besfod");
    detail.SetMasterSource(&src);
    detail.SetMasterFields("IDPNR");
    detail.Open();
    EXPECT_EQ(detail.RecordCount(), 3);
    // Moving the master to 202402 narrows the open detail from three rows to one.
    periods.Next();
    EXPECT_EQ(detail.RecordCount(), 1);
    detail.Append();
    // The linked field of a new detail row is filled in from the master's current row.
    EXPECT_EQ(detail.FieldByName("IDPNR").AsInteger(), 202402);
    detail.FieldByName("IDFODNR").SetAsInteger(5);
    detail.FieldByName("BENAMN").SetAsString("Ensilage");
    detail.Post();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rv_besfod WHERE IDPNR=202402").toInt(), 2);
}

TEST_F(SqlFixture, QueriesWithParametersUpdatableOrReadOnly)
{
    SqlQuery q(db, "SELECT IDFODNR, BENAMN, VIPRIS FROM rv_besfod WHERE IDPNR = :PNR AND BENAMN <> :N ORDER BY IDFODNR");
    ASSERT_EQ(q.Params().size(), 2);
    q.ParamByName("pnr").SetAsInteger(202401);
    q.ParamByName("N").SetAsString("Vete");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName("VIPRIS").DataType(), FieldType::Float);
    // the primary key is not among the columns: writes need it
    q.Edit();
    // Editing is allowed here; the refusal comes at Post, where IDPNR is needed to find the row.
    q.FieldByName("VIPRIS").SetAsFloat(2);
    EXPECT_THROW(q.Post(), EDatabaseError);
    q.Cancel();

    SqlQuery upd(db, "SELECT * FROM rv_besfod WHERE IDPNR = :PNR");
    upd.ParamByName("PNR").SetValue(202402);
    upd.Open();
    upd.Edit();
    upd.FieldByName("VIPRIS").SetAsFloat(2.25);
    upd.Post();
    EXPECT_DOUBLE_EQ(scalar("SELECT VIPRIS FROM rv_besfod WHERE IDPNR=202402").toDouble(), 2.25);

    // ANTAL 1, 2 and 3 meet feed numbers 1, 2, 3 and 1 again, which gives four rows. A join is
    // refused already at Edit, unlike the query above with its missing key column.
    SqlQuery joined(db, "SELECT a.BENAMN, b.ANTAL FROM rv_besfod a JOIN rv_logg b ON b.ANTAL = a.IDFODNR");
    joined.Open();
    EXPECT_EQ(joined.RecordCount(), 4);
    EXPECT_THROW(joined.Edit(), EDatabaseError);
    EXPECT_EQ(joined.State(), DataSetState::Browse);

    SqlQuery agg(db, "SELECT COUNT(*) AS N, SUM(VIPRIS) AS S FROM rv_besfod");
    agg.Open();
    EXPECT_EQ(agg.FieldByName("N").AsInteger(), 4);
    EXPECT_EQ(agg.FieldByName("N").DataType(), FieldType::LargeInt);

    SqlQuery del(db, "DELETE FROM rv_logg WHERE ANTAL >= :A");
    del.ParamByName("A").SetAsInteger(2);
    // ExecSQL returns the number of rows affected: those with ANTAL 2 and 3.
    EXPECT_EQ(del.ExecSQL(), 2);
}

// What a name field stores of a pasted or cut text: whole characters within its
// length and one line; memos and long comments keep their lines.
TEST_F(SqlFixture, OneLineTextsStoreWholeCharactersOnOneLine)
{
    exec("CREATE TABLE rv_besfgrp (IDPNR INTEGER NOT NULL, IDFSTGRP INTEGER NOT NULL, BENAMN TEXT(12), ANTECKN TEXT,"
         " KOMMENTAR VARCHAR(2000), PRIMARY KEY (IDPNR, IDFSTGRP))");
    const QString cow = QString::fromUtf8("\xF0\x9F\x90\x84");   // one character, two UTF-16 units
    struct Case {
        QString typed, stored;
    };
    // Breaks, tabs and control characters turn into a space, a run of them into one, and at the
    // edges of the text they vanish. The limit counts UTF-16 units after that: "Rad 1 rad 2 med
    // mer" is cut after 12, keeping the space at the end. Half a pair is dropped even where it
    // fits, as 11 + 1 units do. The literal is split after \x7f because B would otherwise be read
    // as a hex digit.
    const Case cases[] = {
        {QStringLiteral("Alternativ 1"), QStringLiteral("Alternativ 1")},
        {QStringLiteral("Alternativ ") + cow, QStringLiteral("Alternativ ")},   // 13 units: the cow does not fit
        {QStringLiteral("Vår ") + cow + QStringLiteral(" alt"), QStringLiteral("Vår ") + cow + QStringLiteral(" alt")},
        {QStringLiteral("Alternativ ") + cow.at(0), QStringLiteral("Alternativ ")},   // half a character
        {QStringLiteral("Höst\tvinter\r\n"), QStringLiteral("Höst vinter")},
        {QStringLiteral("\n A\x01\x7f""B\u2028C"), QStringLiteral(" A B C")},
        {QStringLiteral("Rad 1\n\nrad 2 med mer"), QStringLiteral("Rad 1 rad 2 ")},
    };
    SqlTable t(db, "RV_BESFGRP");
    t.Open();
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        t.Append();
        t.FieldByName("IDPNR").SetAsInteger(202401);
        t.FieldByName("IDFSTGRP").SetAsInteger(++n);
        t.FieldByName("BENAMN").SetAsString(c.typed);
        t.Post();
        EXPECT_EQ(t.FieldByName("BENAMN").AsString(), c.stored);
        // stored as valid UTF-8 of the whole characters
        QSqlQuery q(db);
        // The cast returns the stored bytes, so a broken character cannot be hidden by the
        // conversion to QString on reading.
        q.prepare(QStringLiteral("SELECT CAST(BENAMN AS BLOB) FROM rv_besfgrp WHERE IDFSTGRP = ?"));
        q.addBindValue(n);
        ASSERT_TRUE(q.exec() && q.next());
        EXPECT_EQ(q.value(0).toByteArray(), c.stored.toUtf8());
    }
    // a memo and a long comment keep their lines and tabs
    const QString lines = QStringLiteral("Rad 1\r\nRad 2\tslut");
    // The cursor is still on the row added last, number 7, which is why the checks below read that
    // one.
    t.Edit();
    t.FieldByName("ANTECKN").SetAsString(lines);
    t.FieldByName("KOMMENTAR").SetAsString(lines);
    t.Post();
    EXPECT_EQ(scalar("SELECT ANTECKN FROM rv_besfgrp WHERE IDFSTGRP = 7").toString(), lines);
    EXPECT_EQ(scalar("SELECT KOMMENTAR FROM rv_besfgrp WHERE IDFSTGRP = 7").toString(), lines);
}

TEST_F(SqlFixture, APasteIntoANameEditStoresWholeCharactersOnOneLine)
{
    exec("CREATE TABLE rv_besfgrp (IDPNR INTEGER NOT NULL, IDFSTGRP INTEGER NOT NULL, BENAMN TEXT(12),"
         " PRIMARY KEY (IDPNR, IDFSTGRP))");
    exec("INSERT INTO rv_besfgrp VALUES (202401, 1, 'Alt 1')");
    SqlTable t(db, "RV_BESFGRP");
    t.Open();
    DataSource src(&t);
    QWidget form;
    // A child on the stack must be declared after its parent: it is then destroyed first and the
    // form does not try to delete it.
    DBEdit name(&form);
    name.SetDataSource(&src);
    name.SetDataField("BENAMN");
    form.show();
    const QString cow = QString::fromUtf8("\xF0\x9F\x90\x84");
    struct Case {
        QString pasted, stored;
    };
    const Case cases[] = {
        {QStringLiteral("Alternativ ") + cow, QStringLiteral("Alternativ ")},
        {QStringLiteral("Höst\tvinter\n"), QStringLiteral("Höst vinter")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pasted.toStdString());
        name.setFocus();
        // With everything selected the paste replaces the old name, so the second case does not
        // depend on what the first one stored.
        QTest::keySequence(&name, QKeySequence::SelectAll);
        QGuiApplication::clipboard()->setText(c.pasted);
        QTest::keySequence(&name, QKeySequence::Paste);
        QTest::keyClick(&name, Qt::Key_Return);
        t.Post();
        EXPECT_EQ(scalar("SELECT BENAMN FROM rv_besfgrp").toString(), c.stored);
        EXPECT_EQ(scalar("SELECT CAST(BENAMN AS BLOB) FROM rv_besfgrp").toByteArray(), c.stored.toUtf8());
    }
}

// A data-bound dialog: Escape over a refused price gives the stored price back
// and the dialog stays with the name typed before, which OK stores; Avbryt
// drops a typed price, so that the caller's later posting stores nothing of
// it; OK stores the price still being typed, posted as the dialog closes.
TEST_F(SqlFixture, ADataDialogDropsOnlyWhatItsWayOutLeaves)
{
    // Reads name and price from the database as one string, with SQLite's decimal point where the
    // edit shows a comma.
    auto stored = [this] {
        return scalar("SELECT BENAMN || ' ' || VIPRIS FROM rv_besfod WHERE IDPNR = 202401 AND IDFODNR = 1").toString();
    };
    {
        // The blocks share one database but have their own table and dialog, so the name stored
        // here is what the later blocks start from.
        SqlTable t(db, "rv_besfod");
        t.Open();
        FeedDialog d(t);
        FeedDialog::type(d.name, "Havre");
        QTest::keyClick(d.name, Qt::Key_Tab);
        FeedDialog::type(d.price, "abc");
        QTest::keyClick(d.price, Qt::Key_Tab);
        ASSERT_EQ(d.errors.size(), 1);
        EXPECT_EQ(QApplication::focusWidget(), d.price);
        // Escape would normally reject a QDialog; here the edit takes it to restore its text, and
        // the dialog stays open.
        QTest::keyClick(d.price, Qt::Key_Escape);
        EXPECT_TRUE(d.dialog.isVisible());
        EXPECT_EQ(d.price->text(), "1,85");
        QTest::mouseClick(d.ok, Qt::LeftButton);
        EXPECT_EQ(d.dialog.result(), int(QDialog::Accepted));
        EXPECT_EQ(d.errors.size(), 1) << d.errors.join(" | ").toStdString();
        EXPECT_EQ(stored(), "Havre 1.85");
    }
    {
        SqlTable t(db, "rv_besfod");
        t.Open();
        FeedDialog d(t);
        FeedDialog::type(d.price, "2,5");
        QTest::mouseClick(d.cancel, Qt::LeftButton);
        EXPECT_EQ(d.dialog.result(), int(QDialog::Rejected));
        // This is the caller's later posting: leaving edit state would store whatever the
        // cancelled dialog had left in the row.
        t.CheckBrowseMode();
        EXPECT_EQ(stored(), "Havre 1.85");
    }
    {
        SqlTable t(db, "rv_besfod");
        t.Open();
        FeedDialog d(t);
        FeedDialog::type(d.price, "2,5");
        // OK takes focus by Tab only, so the click comes while the price is still being typed and
        // no focus change has handed it over beforehand.
        QTest::mouseClick(d.ok, Qt::LeftButton);
        EXPECT_EQ(d.dialog.result(), int(QDialog::Accepted));
        EXPECT_TRUE(d.errors.isEmpty()) << d.errors.join(" | ").toStdString();
        EXPECT_EQ(stored(), "Havre 2.5");
    }
}
