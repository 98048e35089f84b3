/*
 * Checks the helper functions that position, range, bookmark, refresh and sort data sets, partly
 * on a database table and partly on in-memory tables. Key searches and ranges are built in state
 * held outside the table: a start call, one call for each value, then the call that applies them
 * to the table passed in. Each database test builds its own HerdTables, so it may change rows
 * without touching another test. Within a test the order of calls matters, since later checks
 * build on the cursor, rows and pending values that earlier ones leave behind.
 */
#include "CommonSql/SqlDataSets.h"
#include "CommonSql/SqlUtils.h"
#include "DbTestHost.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/ScriptedMessages.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace platform::ds;

namespace {

// A herd database with one report-definition table and one table without a key.
struct HerdTables : TestDbHost {
    // The tables under test use this same connection, so a row changed through it is what the next
    // refresh reads.
    TSqlConnectionPtr herd;
    HerdTables()
    {
        EXPECT_TRUE(StartSqlServerService(instanceFolder()));
        EXPECT_TRUE(CreateDatabase(instanceFolder(), QStringLiteral("SE001234")));
        herd = NewSqlServerConnection(instanceFolder(), QStringLiteral("SE001234"));
        herd->exec(QStringLiteral("CREATE TABLE rv_rappdef (IDGROUP INTEGER NOT NULL, IDREPORT INTEGER NOT NULL,"
                                  " IDCOLUMN INTEGER NOT NULL, BENAMN VARCHAR(20), VIBREDD REAL,"
                                  " PRIMARY KEY (IDGROUP, IDREPORT, IDCOLUMN))"));
        // Twelve rows, six in each group. The name spells the key: K210 is group 2, report 1,
        // column 0, so a test can tell from BENAMN alone which row the cursor is on.
        for (int g = 1; g <= 2; ++g)
            for (int r = 1; r <= 2; ++r)
                for (int c = 0; c < 3; ++c)
                    herd->exec(QStringLiteral("INSERT INTO rv_rappdef VALUES (?, ?, ?, ?, ?)"),
                               {g, r, c, QStringLiteral("K%1%2%3").arg(g).arg(r).arg(c), c * 1.5});
    }
    int count(const char *where)
    {
        return herd->scalar(QStringLiteral("SELECT COUNT(*) FROM rv_rappdef WHERE ") + QLatin1String(where)).toInt();
    }
};

// Built on the first call and shared from then on. Only the field list matters, so no rows are
// added. PTSNR has a calculated twin with the _SF suffix, while the twin of DAKALV ends in X and
// must not be taken for one.
ClientDataSet &animals()
{
    static ClientDataSet *cds = [] {
        auto *t = new ClientDataSet;
        t->AddField("IDBONR", FieldType::Integer);
        t->AddField("PTSNR", FieldType::String, 10);
        t->AddField("DAKALV", FieldType::Date);
        t->AddCalculatedField("PTSNR_SF", FieldType::String, 10);
        t->AddCalculatedField("DAKALVX", FieldType::Date);
        return t;
    }();
    return *cds;
}

} // namespace

// Walks one key search through its outcomes. Whether GotoKey finds a row, returns false or throws,
// the pending fields are empty afterwards, so one search can't leak into the next.
TEST(SqlDataSets, KeySearchStateMachine)
{
    HerdTables db;
    TUniTable t(db.herd->database(), QStringLiteral("rv_rappdef"));

    SetKey();
    AddKeyValue(QStringLiteral("IDGROUP"), 1);
    EXPECT_FALSE(GotoKey(t));   // closed: false, and the search is reset
    EXPECT_TRUE(KeySearchFields().isEmpty());

    t.Open();
    SetKey();
    EXPECT_FALSE(GotoKey(t));   // no values
    SetKey();
    // Texts and numbers are mixed on purpose: each value is converted to the type of its field
    // before the search, so "2", 1 and "1" find the row K211.
    AddKeyValue(QStringLiteral("IDGROUP"), QStringLiteral("2"));
    AddKeyValue(QStringLiteral("IDREPORT"), 1);
    AddKeyValue(QStringLiteral("IDCOLUMN"), QStringLiteral("1"));
    EXPECT_EQ(KeySearchFields(), QStringLiteral("IDGROUP;IDREPORT;IDCOLUMN"));
    EXPECT_TRUE(GotoKey(t));
    EXPECT_EQ(t.FieldByName("BENAMN").AsString(), QStringLiteral("K211"));
    EXPECT_TRUE(KeySearchFields().isEmpty());

    // a value that does not convert: the error passes, and the search is reset
    SetKey();
    AddKeyValue(QStringLiteral("IDGROUP"), QStringLiteral("två"));
    EXPECT_THROW(GotoKey(t), EConvertError);
    EXPECT_TRUE(KeySearchFields().isEmpty());
    // There is no SetKey here. If the failed value were still pending, this call would throw again
    // instead of finding a row in group 1.
    AddKeyValue(QStringLiteral("IDGROUP"), 1);
    EXPECT_TRUE(GotoKey(t));   // not appended to the failed search
    EXPECT_EQ(t.FieldByName("IDGROUP").AsInteger(), 1);

    // an unknown field: the field error passes, the search is reset too
    SetKey();
    AddKeyValue(QStringLiteral("NOPE"), 1);
    EXPECT_THROW(GotoKey(t), EDatabaseError);
    EXPECT_TRUE(KeySearchFields().isEmpty());

    // nearest in the order of the current index
    t.SetIndexFieldNames(QStringLiteral("IDGROUP;IDREPORT;IDCOLUMN"));
    SetKey();
    AddKeyValue(QStringLiteral("IDGROUP"), 1);
    // Group 1 has reports 1 and 2 only, so no row matches (1, 3). The last row before that place
    // is K122 and the next one after it is K210, which is where the cursor lands.
    AddKeyValue(QStringLiteral("IDREPORT"), 3);
    EXPECT_TRUE(GotoNearest(t));
    EXPECT_EQ(t.FieldByName("BENAMN").AsString(), QStringLiteral("K210"));

    EXPECT_TRUE(LocateKey(t, QStringLiteral("IDGROUP;IDREPORT;IDCOLUMN"), QVariantList({1, 2, 2})));
    EXPECT_EQ(t.FieldByName("BENAMN").AsString(), QStringLiteral("K122"));
    // With both options "k2" matches the start of a name in either case. Without them it would
    // have to equal a whole BENAMN, and none is that short.
    EXPECT_TRUE(LocateKeyEx(t, QStringLiteral("BENAMN"), QStringLiteral("k2"), loCaseInsensitive | loPartialKey));
    TUniTable closed(db.herd->database(), QStringLiteral("rv_rappdef"));
    // A table that isn't open gives false, not an exception, just as GotoKey does.
    EXPECT_FALSE(LocateKey(closed, QStringLiteral("IDGROUP"), 1));
}

// Follows a range from its start values to its end values and on to the filter. An ApplyRange
// refused for missing or uneven values keeps what was entered, so the test goes on adding to the
// same range after each refusal.
TEST(SqlDataSets, RangeStateMachineAndBoundValues)
{
    HerdTables db;
    TUniTable t(db.herd->database(), QStringLiteral("rv_rappdef"));
    t.SetIndexFieldNames(QStringLiteral("IDGROUP;IDREPORT;IDCOLUMN"));
    t.Open();

    // Gives the text of the database error, or an empty string if nothing was thrown, so a call
    // that wrongly succeeds fails the comparison.
    auto message = [](auto &&fn) {
        try {
            fn();
        } catch (const EDatabaseError &e) {
            return e.message();
        }
        return QString();
    };
    // The very first use in the process: SetRangeEnd before any SetRangeStart.
    EXPECT_EQ(message([] { SetRangeEnd(); }), QStringLiteral("SetRangeStart must be called before SetRangeEnd."));
    SetRangeStart();
    EXPECT_EQ(message([&] { ApplyRange(t); }), QStringLiteral("Values need to be set before ApplyRange."));
    AddRangeStartValue(QStringLiteral("IDGROUP"), 2);
    AddRangeStartValue(QStringLiteral("IDREPORT"), 1);
    SetRangeEnd();
    AddRangeEndValue(QStringLiteral("IDGROUP"), 2);
    // Two start values stand against one end value here. The next line adds the missing one, and
    // the same range then applies.
    EXPECT_EQ(message([&] { ApplyRange(t); }), QStringLiteral("Different number of start and end values."));
    AddRangeEndValue(QStringLiteral("IDREPORT"), QStringLiteral("1"));
    int afterRefresh = 0;
    t.AfterRefresh = [&](TDataSet &) { ++afterRefresh; };
    ApplyRange(t);
    // Group 2, report 1 has columns 0 to 2, hence three rows with K210 first.
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(t.FieldByName("BENAMN").AsString(), QStringLiteral("K210"));
    // Each value becomes a condition of its own, start values before end values. The fields are
    // not compared as one combined key, so with several fields a range wider than one value is a
    // box and not a stretch of the index.
    EXPECT_EQ(t.FilterSQL(), QStringLiteral("\"IDGROUP\" >= ? AND \"IDREPORT\" >= ? AND \"IDGROUP\" <= ? AND \"IDREPORT\" <= ?"));
    // Applying a range changes the rows shown but must not reach the owner's refresh handler.
    EXPECT_EQ(afterRefresh, 0);

    // an empty text is Null, which no row satisfies
    SetRangeStart();
    AddRangeStartValue(QStringLiteral("IDGROUP"), QString());
    SetRangeEnd();
    AddRangeEndValue(QStringLiteral("IDGROUP"), 9);
    ApplyRange(t);
    EXPECT_EQ(t.RecordCount(), 0);
    // a value is bound, never written into the SQL text
    SetRangeStart();
    // Compared as plain text, the apostrophe sorts before the digits, so all six K1 names lie
    // above this start value. The K2 names are longer than "K2" and sort after the end value,
    // which leaves 6 rows.
    AddRangeStartValue(QStringLiteral("BENAMN"), QStringLiteral("K' OR 1=1 --"));
    SetRangeEnd();
    AddRangeEndValue(QStringLiteral("BENAMN"), QStringLiteral("K2"));
    ApplyRange(t);
    EXPECT_EQ(t.RecordCount(), 6);
    SetRangeStart();
    // Field names can't be bound as values are, so a name that is no field of the table has to
    // stop the range with an error.
    AddRangeStartValue(QStringLiteral("IDGROUP; DROP TABLE rv_rappdef"), 1);
    SetRangeEnd();
    AddRangeEndValue(QStringLiteral("IDGROUP"), 1);
    EXPECT_THROW(ApplyRange(t), EDatabaseError);
    CancelRange(t);
    // All twelve rows are back and the cursor is on the first of them, even though the range
    // before this one failed.
    EXPECT_EQ(t.RecordCount(), 12);
    EXPECT_TRUE(t.Bof());
}

// A bookmark here is a list of key fields with their values, not a row number, so it can find its
// row again after the rows have been read anew.
TEST(SqlDataSets, BookmarksAndRefreshKeepingPosition)
{
    HerdTables db;
    TUniTable t(db.herd->database(), QStringLiteral("rv_rappdef"));
    TUniBookmark bm;
    GetUniBookmark(t, bm);
    EXPECT_FALSE(UniBookmarkValid(bm));   // closed table
    t.SetIndexFieldNames(QStringLiteral("IDGROUP;IDREPORT;IDCOLUMN"));
    t.Open();
    EXPECT_EQ(GetPrimaryKeyFields(t), QStringLiteral("IDGROUP;IDREPORT;IDCOLUMN"));
    t.Locate(QStringLiteral("BENAMN"), QStringLiteral("K121"));
    GetUniBookmark(t, bm);
    EXPECT_TRUE(UniBookmarkValid(bm));
    // K121 is group 1, report 2, column 1, and the values stand in the order of the key fields.
    EXPECT_EQ(bm.KeyValues.toList(), QVariantList({1LL, 2LL, 1LL}));
    t.First();
    GotoUniBookmark(t, bm);
    EXPECT_EQ(t.FieldByName("BENAMN").AsString(), QStringLiteral("K121"));
    TUniBookmark empty;
    t.First();
    // An empty bookmark leaves the cursor where First put it, so callers needn't test it
    // beforehand.
    GotoUniBookmark(t, empty);
    EXPECT_EQ(t.RecNo(), 1);
    FreeUniBookmark(bm);
    EXPECT_FALSE(UniBookmarkValid(bm));

    int scrolls = 0, refreshes = 0, calcs = 0;
    t.AfterScroll = [&](TDataSet &) { ++scrolls; };
    t.AfterRefresh = [&](TDataSet &) { ++refreshes; };
    t.Locate(QStringLiteral("BENAMN"), QStringLiteral("K121"));
    // Locate itself may scroll, so the count starts over here and covers only the two refreshes
    // below.
    scrolls = 0;
    db.herd->exec(QStringLiteral("UPDATE rv_rappdef SET VIBREDD = 9 WHERE BENAMN = 'K121'"));
    RefreshDataSet(t, true);
    EXPECT_EQ(t.FieldByName("BENAMN").AsString(), QStringLiteral("K121"));
    EXPECT_EQ(t.FieldByName("VIBREDD").AsFloat(), 9);
    db.herd->exec(QStringLiteral("DELETE FROM rv_rappdef WHERE BENAMN = 'K121'"));
    // The bookmarked row is gone, so there is nothing to return to. K122 follows K121 in the index
    // and has moved up into its place.
    RefreshDataSet(t, true);
    EXPECT_EQ(t.FieldByName("BENAMN").AsString(), QStringLiteral("K122"));   // the row the refresh put it on
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(refreshes, 2);
    // The handler stayed silent during the refreshes but has to be in place again afterwards, or
    // the owner would miss later moves.
    EXPECT_TRUE(static_cast<bool>(t.AfterScroll));

    // Of the twelve rows one was deleted above and six belong to group 2, which leaves five.
    EXPECT_TRUE(DeleteTableRowsAndRefresh(t, QStringLiteral("IDGROUP = ?"), {2}));
    EXPECT_EQ(t.RecordCount(), 5);
    EXPECT_EQ(refreshes, 3);
    TUniTable missing(db.herd->database(), QStringLiteral("rv_nothere"));
    // A table that doesn't exist gives false here, whereas DeleteTableRows without the refresh
    // answers true for one.
    EXPECT_FALSE(DeleteTableRowsAndRefresh(missing, QString()));

    // query and in-memory forms take their key lists from the caller
    TUniQuery q(db.herd->database(), QStringLiteral("SELECT * FROM rv_rappdef ORDER BY IDCOLUMN DESC"));
    q.Open();
    GetUniBookmark(q, QStringLiteral("IDGROUP;IDCOLUMN"), bm);
    EXPECT_EQ(bm.KeyFields, QStringLiteral("IDGROUP;IDCOLUMN"));
    TVirtualTable v;
    v.AddField(QStringLiteral("A"), FieldType::Integer);
    v.AddField(QStringLiteral("B"), FieldType::Integer);
    v.CreateDataSet();
    v.AppendRecord({1, 2});
    // The list may be written as a sort order. The direction is dropped, so the bookmark keeps
    // plain field names that can be looked up.
    GetUniBookmark(v, QStringLiteral("A DESC;B"), bm);
    EXPECT_EQ(bm.KeyFields, QStringLiteral("A;B"));
    EXPECT_EQ(GetKeyValues(v, QStringLiteral("A DESC;B")).toList(), QVariantList({1LL, 2LL}));
}

// The mask picks what is given back: 4 for AutoCalcFields, 2 for AfterScroll, 1 for BeforeScroll.
// The saved record survives a partial restore, so the parts can return one at a time.
TEST(SqlDataSets, ScrollEventSuspensionMasks)
{
    TVirtualTable v;
    int before = 0, after = 0;
    v.BeforeScroll = [&](TDataSet &) { ++before; };
    v.AfterScroll = [&](TDataSet &) { ++after; };
    SavedScrollEvents saved;
    SuspendScrollEvents(v, saved);
    EXPECT_FALSE(v.BeforeScroll);
    EXPECT_FALSE(v.AutoCalcFields);
    RestoreScrollEvents(v, saved, 4);
    EXPECT_TRUE(v.AutoCalcFields);
    EXPECT_FALSE(v.AfterScroll);
    RestoreScrollEvents(v, saved, 2);
    EXPECT_TRUE(static_cast<bool>(v.AfterScroll));
    EXPECT_FALSE(v.BeforeScroll);
    RestoreScrollEvents(v, saved, 1);
    EXPECT_TRUE(static_cast<bool>(v.BeforeScroll));
}

TEST(SqlDataSets, FilterFirstAndSortColumns)
{
    TVirtualTable v;
    v.AddField(QStringLiteral("ID"), FieldType::Integer);
    v.AddField(QStringLiteral("Deleted"), FieldType::Boolean);
    v.CreateDataSet();
    for (int i = 1; i <= 4; ++i)
        v.AppendRecord({i, i == 1});
    // The cursor is still on row 4, the last one appended. Storing a filter text while filtering
    // is off must not move it.
    SetFilterFirst(v, QStringLiteral("Deleted = 'False'"));   // not filtered yet: stays
    EXPECT_EQ(v.RecNo(), 4);
    // Turning the filter on hides ID 1 and goes to the first row left, ID 2.
    SetFilteredFirst(v, true);
    EXPECT_EQ(v.RecordCount(), 3);
    EXPECT_EQ(v.FieldByName(QStringLiteral("ID")).AsInteger(), 2);
    v.Last();
    SetFilteredFirst(v, true);   // unchanged: does not move
    EXPECT_EQ(v.FieldByName(QStringLiteral("ID")).AsInteger(), 4);
    // Filtering is already on, so the new text takes effect at once: IDs 3 and 4 remain and the
    // cursor goes to 3.
    SetFilterFirst(v, QStringLiteral("ID > 2"));
    EXPECT_EQ(v.FieldByName(QStringLiteral("ID")).AsInteger(), 3);

    TVirtualTable &a = animals();
    EXPECT_EQ(UseSortFields(a, QStringLiteral("PTSNR;IDBONR")), QStringLiteral("PTSNR_SF;IDBONR"));
    // DAKALVX does not count as a sort twin, so the item stays as written, direction included.
    EXPECT_EQ(UseSortFields(a, QStringLiteral("DAKALV DESC;IDBONR")), QStringLiteral("DAKALV DESC;IDBONR"));
    // A name that already has the suffix is not given a second one.
    EXPECT_EQ(UseSortFields(a, QStringLiteral("PTSNR_SF DESC;IDBONR")), QStringLiteral("PTSNR_SF DESC;IDBONR"));
    // whole items only: "PTSNR" inside another name is left alone
    EXPECT_EQ(UseSortFields(a, QStringLiteral("XPTSNR;PTSNR")), QStringLiteral("XPTSNR;PTSNR_SF"));
    EXPECT_EQ(UseSortFields(v, QStringLiteral("ID;Deleted")), QStringLiteral("ID;Deleted"));
    EXPECT_EQ(StripSortFieldSuffix(QStringLiteral("PTSNR_SF;IDBONR")), QStringLiteral("PTSNR;IDBONR"));
}

TEST(SqlDataSets, TypedKeyValuesAndClonedCursor)
{
    TVirtualTable v;
    v.AddField(QStringLiteral("I"), FieldType::Integer);
    v.AddField(QStringLiteral("F"), FieldType::Float);
    v.AddField(QStringLiteral("D"), FieldType::Date);
    v.AddField(QStringLiteral("S"), FieldType::String, 10);
    v.CreateDataSet();
    EXPECT_EQ(TypedKeyValue(v.FieldByName(QStringLiteral("I")), QStringLiteral("12")).toInt(), 12);
    // Typed text uses the decimal comma, so "1,5" is 1.5.
    EXPECT_DOUBLE_EQ(TypedKeyValue(v.FieldByName(QStringLiteral("F")), QStringLiteral("1,5")).toDouble(), 1.5);
    EXPECT_EQ(TypedKeyValue(v.FieldByName(QStringLiteral("D")), QStringLiteral("2024-03-01")).toDate(), QDate(2024, 3, 1));
    EXPECT_EQ(TypedKeyValue(v.FieldByName(QStringLiteral("S")), 12).toString(), QStringLiteral("12"));
    EXPECT_TRUE(TypedKeyValue(v.FieldByName(QStringLiteral("I")), QString()).isNull());
    EXPECT_THROW(TypedKeyValue(v.FieldByName(QStringLiteral("I")), QStringLiteral("x")), EConvertError);
    QVariant values = QVariantList({QStringLiteral("3"), QStringLiteral("2,5")});
    ConvertKeyValues(v, values, QStringLiteral("I;F"));
    EXPECT_EQ(values.toList(), QVariantList({3, 2.5}));

    for (int i = 1; i <= 3; ++i)
        v.AppendRecord({i, i / 2.0, QDate(2024, 1, i), QStringLiteral("s%1").arg(i)});
    v.SetIndexFieldNames(QStringLiteral("I DESC"));
    v.SetFilter(QStringLiteral("I > 1"));
    v.SetFiltered(true);
    TClientDataSet keep, reset;
    // With false the clone takes over index and filter: rows 3 and 2, in falling order. With true
    // it starts without them and shows all three rows from 1 up.
    CloneClientCursor(v, keep, false);
    CloneClientCursor(v, reset, true);
    keep.First();
    EXPECT_EQ(keep.RecordCount(), 2);
    EXPECT_EQ(keep.FieldByName(QStringLiteral("I")).AsInteger(), 3);
    EXPECT_EQ(reset.RecordCount(), 3);
    reset.First();
    EXPECT_EQ(reset.FieldByName(QStringLiteral("I")).AsInteger(), 1);
    CloneClientCursor(v, reset, false);   // the earlier settings are dropped
    EXPECT_EQ(reset.RecordCount(), 2);
}

TEST(SqlDataSets, RangeMessagesInThePlainBox)
{
    platform::ui::ScriptedMessages messages;
    ShowRangeMessage(500, QStringLiteral("Avkastning"), 0, 100, QMetaType::Int);
    // Without a field name the words about the field are left out. The upper limit 9.75 is shown
    // with one decimal, as 9,8.
    ShowFloatRangeMessage(12.5, QString(), 15, 0.5, 9.75, 1, QMetaType::Double);
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.at(0).text,
              QStringLiteral("500 är inte ett giltigt värde för fältet 'Avkastning'. Giltigt område är 0 till 100"));
    EXPECT_EQ(messages.at(0).kind, platform::ui::mtInformation);
    EXPECT_EQ(messages.at(0).buttons, platform::ui::mbOKOnly);
    EXPECT_EQ(messages.at(1).text, QStringLiteral("12,5 är inte ett giltigt värde. Giltigt område är 0,5 till 9,8"));
}

// A closed table reports no rows though it still holds them, so a count of 0 doesn't show that it
// is empty.
TEST(SqlDataSets, ClosedInMemoryTableKeepsItsRows)
{
    TVirtualTable v;
    v.AddField(QStringLiteral("ID"), FieldType::Integer);
    v.CreateDataSet();
    v.AppendRecord({1});
    v.AppendRecord({2});
    v.Close();
    EXPECT_EQ(v.RecordCount(), 0);
    v.Open();
    EXPECT_EQ(v.RecordCount(), 2);
}
