/*
 * Checks the data set's behaviour without a window or a database, on rows built in memory. Tests
 * start from a small table, the same five feeds in many of them, move or edit through the public
 * calls, and then compare the current row, the state, the row count or the notifications received.
 * The order of calls matters within a test, since later checks count on the cursor position,
 * handlers and rows that earlier steps left. Clones, a master with its detail, and a provider with
 * its view use several data sets at once, to show what is shared between them and what is not.
 */
#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/ControlsDisabled.h"
#include "platform/dataset/DataSource.h"

#include <functional>

using namespace platform::ds;
using platform::EAbort;
using platform::EDatabaseError;

namespace {

// Feed table: ID, Name, Amount, Deleted
void makeFeeds(ClientDataSet &cds)
{
    // The last argument makes ID required: a post without it is refused with "Field 'ID' must have
    // a value".
    cds.AddField("ID", FieldType::Integer, 0, true);
    cds.AddField("Name", FieldType::String, 30);
    cds.AddField("Amount", FieldType::Float);
    cds.AddField("Deleted", FieldType::Boolean);
    cds.CreateDataSet();
    // The IDs go in as 3, 1, 2, 4, 5, so insertion order differs from ID order and a test can tell
    // an unsorted set from a sorted one. Only ID 2 is marked deleted, and it is also the only row
    // with a null amount. Many expected counts below depend on these values.
    cds.AppendRecord({3, "Ärtor", 2.5, false});
    cds.AppendRecord({1, "Korn", 6.0, false});
    cds.AppendRecord({2, "åkerböna", QVariant(), true});
    cds.AppendRecord({4, "Vete", 4.0, false});
    cds.AppendRecord({5, "öl-drav", 1.0, false});
}

// Collects the Name column in the order the data set currently presents its rows, so index, filter
// and range all show in the result. It moves the cursor: afterwards the set stands at its end, and
// a caller that needs a certain row must go there again.
QStringList names(DataSet &ds)
{
    QStringList out;
    ds.First();
    while (!ds.Eof()) {
        out << ds.FieldByName("Name").AsString();
        ds.Next();
    }
    return out;
}

// Records the names of the events in the order they fire. The handlers hold a pointer to this
// object, so it must stay in place for as long as the data set may still fire them.
struct EventLog {
    QStringList log;
    void attach(DataSet &ds)
    {
        // Builds one handler per event name. The name is kept as a bare pointer, which works
        // because string literals live as long as the program.
        auto add = [this](const char *name) { return [this, name](DataSet &) { log << name; }; };
        ds.BeforeScroll = add("BeforeScroll");
        ds.AfterScroll = add("AfterScroll");
        ds.BeforeInsert = add("BeforeInsert");
        ds.OnNewRecord = add("OnNewRecord");
        ds.AfterInsert = add("AfterInsert");
        ds.BeforeEdit = add("BeforeEdit");
        ds.AfterEdit = add("AfterEdit");
        ds.BeforePost = add("BeforePost");
        ds.AfterPost = add("AfterPost");
        ds.BeforeCancel = add("BeforeCancel");
        ds.AfterCancel = add("AfterCancel");
        ds.BeforeDelete = add("BeforeDelete");
        ds.AfterDelete = add("AfterDelete");
    }
};

} // namespace

TEST(ClientDataSet, NavigationAndFieldsWithoutRegardToCase)
{
    ClientDataSet cds;
    makeFeeds(cds);
    EXPECT_EQ(cds.RecordCount(), 5);
    cds.First();
    EXPECT_TRUE(cds.Bof());
    EXPECT_FALSE(cds.Eof());
    EXPECT_EQ(cds.FieldByName("name").AsString(), "Ärtor");
    EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 3);
    cds.Next();
    EXPECT_EQ(cds.RecNo(), 2);
    // MoveBy returns the steps really taken: from row 2 of 5 only 3 are possible out of 10. Being
    // cut short sets Eof, while the cursor stays on the last row with its fields readable.
    EXPECT_EQ(cds.MoveBy(10), 3);
    EXPECT_TRUE(cds.Eof());
    EXPECT_EQ(cds.FieldByName("Name").AsString(), "öl-drav");
    cds.Last();
    EXPECT_TRUE(cds.Eof());   // as the platform: Last leaves Eof set
    cds.Prior();
    EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 4);
    EXPECT_TRUE(cds.FieldByName("Amount").IsNull() == false);
    // ID 2 has the null amount. Reading null as a number gives 0.0, so only IsNull tells it apart
    // from a stored zero.
    cds.Locate("ID", 2);
    EXPECT_TRUE(cds.FieldByName("Amount").IsNull());
    EXPECT_EQ(cds.FieldByName("Amount").AsFloat(), 0.0);
    EXPECT_EQ(cds.FieldByName("Deleted").AsString(), "True");
    // The two lookups differ on an unknown name: FieldByName throws, FindField returns null.
    EXPECT_THROW(cds.FieldByName("Nope"), EDatabaseError);
    EXPECT_EQ(cds.FindField("nope"), nullptr);
}

TEST(ClientDataSet, StateMachineEventOrder)
{
    ClientDataSet cds;
    makeFeeds(cds);
    EventLog ev;
    ev.attach(cds);
    cds.First();
    // Drops whatever moving to the first row logged, so the next list holds just the edit and the
    // post.
    ev.log.clear();

    cds.Edit();
    EXPECT_EQ(cds.State(), DataSetState::Edit);
    cds.FieldByName("Amount").SetAsFloat(3.5);
    cds.Post();
    EXPECT_EQ(ev.log, QStringList({"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}));
    EXPECT_EQ(cds.FieldByName("Amount").AsFloat(), 3.5);

    ev.log.clear();
    cds.Insert();
    EXPECT_EQ(cds.State(), DataSetState::Insert);
    cds.FieldByName("ID").SetAsInteger(9);
    cds.Cancel();
    // Insert moves to a new row, so the scroll events are nested inside the insert events, and
    // OnNewRecord comes before AfterInsert. Setting the ID adds no entry, and Cancel goes back to
    // the old row without scroll events of its own.
    EXPECT_EQ(ev.log, QStringList({"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
                                   "BeforeCancel", "AfterCancel"}));
    EXPECT_EQ(cds.RecordCount(), 5);
    EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 3);   // back on the row current before

    ev.log.clear();
    cds.Delete();
    // Delete also changes the current row, hence the scroll pair around AfterDelete.
    EXPECT_EQ(ev.log, QStringList({"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));
    EXPECT_EQ(cds.RecordCount(), 4);
    EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 1);   // the next row takes its place
}

TEST(ClientDataSet, VetoesLeaveTheDataSetAsItWas)
{
    ClientDataSet cds;
    makeFeeds(cds);
    cds.First();

    // A Before handler vetoes by throwing; Abort throws EAbort, which passes through to the
    // caller. Handlers are cleared between the steps because a veto left in place would also stop
    // the later ones.
    cds.BeforeEdit = [](DataSet &) { platform::Abort(); };
    EXPECT_THROW(cds.Edit(), EAbort);
    EXPECT_EQ(cds.State(), DataSetState::Browse);
    cds.BeforeEdit = nullptr;

    // This veto depends on the value: 500 is refused, while 100 or less would pass.
    cds.BeforePost = [](DataSet &ds) {
        if (ds.FieldByName("Amount").AsFloat() > 100)
            platform::Abort();
    };
    cds.Edit();
    cds.FieldByName("Amount").SetAsFloat(500);
    EXPECT_THROW(cds.Post(), EAbort);
    EXPECT_EQ(cds.State(), DataSetState::Edit);   // still editing, value kept
    EXPECT_EQ(cds.FieldByName("Amount").AsFloat(), 500);
    // Cancel drops the refused 500 and brings back the stored 2.5.
    cds.Cancel();
    EXPECT_EQ(cds.FieldByName("Amount").AsFloat(), 2.5);

    cds.BeforeScroll = [](DataSet &) { platform::Abort(); };
    EXPECT_THROW(cds.Next(), EAbort);
    EXPECT_EQ(cds.RecNo(), 1);
    cds.BeforeScroll = nullptr;

    cds.BeforeDelete = [](DataSet &) { platform::Abort(); };
    EXPECT_THROW(cds.Delete(), EAbort);
    EXPECT_EQ(cds.RecordCount(), 5);
    cds.BeforeDelete = nullptr;

    cds.BeforeInsert = [](DataSet &) { platform::Abort(); };
    EXPECT_THROW(cds.Append(), EAbort);
    EXPECT_EQ(cds.State(), DataSetState::Browse);
    cds.BeforeInsert = nullptr;

    // OnValidate rejects a value: the old one stays
    cds.FieldByName("Amount").OnValidate = [](Field &f) {
        // The handler reads the proposed value through the field itself, so during the call
        // AsFloat gives -1. The throw then has to put 2.5 back, which the check after it confirms.
        if (f.AsFloat() < 0)
            throw platform::Exception("negativt");
    };
    cds.Edit();
    EXPECT_THROW(cds.FieldByName("Amount").SetAsFloat(-1), platform::Exception);
    EXPECT_EQ(cds.FieldByName("Amount").AsFloat(), 2.5);
    cds.Cancel();
}

TEST(ClientDataSet, EditingRulesAndMessages)
{
    ClientDataSet cds;
    makeFeeds(cds);
    cds.First();
    try {
        cds.FieldByName("Name").SetAsString("x");
        // Reached only if no exception came, so a missing refusal fails the test instead of
        // passing unnoticed.
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.message(), "Dataset not in edit or insert mode");
    }
    cds.Append();
    try {
        cds.Post();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.message(), "Field 'ID' must have a value");
    }
    EXPECT_EQ(cds.State(), DataSetState::Insert);
    // The refused post left the new row open, so its values can be completed and posted again
    // without another Append.
    cds.FieldByName("ID").SetAsInteger(6);
    cds.FieldByName("Name").SetAsString(QString(40, 'x'));
    EXPECT_EQ(cds.FieldByName("Name").AsString().size(), 30);   // cut to the field's size
    cds.Post();
    EXPECT_EQ(cds.RecordCount(), 6);
    EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 6);
    // navigating away from an unmodified insert cancels it, from a modified edit posts it
    cds.Append();
    // Nothing was entered in the appended row, so leaving it discards it and the count stays at 6.
    cds.First();
    EXPECT_EQ(cds.RecordCount(), 6);
    cds.Edit();
    cds.FieldByName("Name").SetAsString("Gröna ärtor");
    // Next posts the pending name before it moves; First then returns to the row to read what was
    // stored.
    cds.Next();
    cds.First();
    EXPECT_EQ(cds.FieldByName("Name").AsString(), "Gröna ärtor");
    // a read-only field and a read-only data set
    cds.FieldByName("ID").SetReadOnly(true);
    cds.Edit();
    // The data set itself is in edit mode here, so it is the field's own flag that refuses the
    // value. With the whole set read-only, below, Edit is refused already.
    EXPECT_THROW(cds.FieldByName("ID").SetAsInteger(1), EDatabaseError);
    cds.Cancel();
    cds.SetReadOnly(true);
    EXPECT_THROW(cds.Edit(), EDatabaseError);
    // a default value starts every new record
    cds.SetReadOnly(false);
    cds.FieldByName("Deleted").SetDefaultValue(false);
    cds.Append();
    EXPECT_FALSE(cds.FieldByName("Deleted").IsNull());
    // Filling in a default does not count as a change by the user. This matters because leaving an
    // unmodified new row cancels it.
    EXPECT_FALSE(cds.Modified());
    cds.Cancel();
    // Edit on an empty data set inserts
    ClientDataSet empty;
    empty.AddField("A", FieldType::Integer);
    empty.CreateDataSet();
    empty.Edit();
    EXPECT_EQ(empty.State(), DataSetState::Insert);
}

TEST(ClientDataSet, TypedConversions)
{
    ClientDataSet cds;
    cds.AddField("I", FieldType::Integer);
    cds.AddField("F", FieldType::Float);
    cds.AddField("B", FieldType::Boolean);
    cds.AddField("D", FieldType::Date);
    cds.AddField("T", FieldType::DateTime);
    cds.CreateDataSet();
    // One new row serves all the conversions and is never posted, since fields take values only in
    // edit or insert mode.
    cds.Append();
    // Text uses the decimal comma in both directions. The display format changes DisplayText
    // alone: AsString gives "12,5" where DisplayText gives "12,50".
    cds.FieldByName("F").SetAsString("12,5");
    EXPECT_DOUBLE_EQ(cds.FieldByName("F").AsFloat(), 12.5);
    EXPECT_EQ(cds.FieldByName("F").AsString(), "12,5");
    cds.FieldByName("F").SetDisplayFormat("#0.00");
    EXPECT_EQ(cds.FieldByName("F").DisplayText(), "12,50");
    cds.FieldByName("F").SetAsString("");
    EXPECT_TRUE(cds.FieldByName("F").IsNull());
    EXPECT_THROW(cds.FieldByName("I").SetAsString("12a"), platform::EConvertError);
    // A float put into an integer field is rounded, not cut: 2.6 becomes 3.
    cds.FieldByName("I").SetAsFloat(2.6);
    EXPECT_EQ(cds.FieldByName("I").AsInteger(), 3);
    // The word is parsed, and the result is a real false, which is distinct from null.
    cds.FieldByName("B").SetAsString("false");
    EXPECT_FALSE(cds.FieldByName("B").AsBoolean());
    EXPECT_FALSE(cds.FieldByName("B").IsNull());
    cds.FieldByName("D").SetAsString("2010-05-12");
    EXPECT_EQ(cds.FieldByName("D").AsDate(), QDate(2010, 5, 12));
    cds.FieldByName("T").SetAsString("2010-05-12T14:03:09");
    EXPECT_EQ(cds.FieldByName("T").AsDateTime(), QDateTime(QDate(2010, 5, 12), QTime(14, 3, 9)));
    // range of a numeric field
    cds.FieldByName("F").SetMinValue(0);
    cds.FieldByName("F").SetMaxValue(100);
    EXPECT_THROW(cds.FieldByName("F").SetAsFloat(500), platform::ERangeError);
}

TEST(ClientDataSet, IndexesOrderAndSwedishText)
{
    ClientDataSet cds;
    makeFeeds(cds);
    cds.SetIndexFieldNames("Name");
    // Swedish order puts å, ä, ö after z, in that sequence. The letter decides before its case
    // does: lower-case "åkerböna" comes before "Ärtor", which comes before "öl-drav".
    EXPECT_EQ(names(cds), QStringList({"Korn", "Vete", "åkerböna", "Ärtor", "öl-drav"}));
    cds.SetIndexFieldNames("Name CIS");
    EXPECT_EQ(names(cds), QStringList({"Korn", "Vete", "åkerböna", "Ärtor", "öl-drav"}));
    // DESC belongs to the one field it follows. Deleted still sorts ascending, false before true,
    // so the amounts run 6, 4, 2.5, 1 and the deleted row comes last although its amount is null.
    cds.SetIndexFieldNames("Deleted;Amount DESC");
    EXPECT_EQ(names(cds), QStringList({"Korn", "Vete", "Ärtor", "öl-drav", "åkerböna"}));
    // A refused index leaves the earlier one in force.
    EXPECT_THROW(cds.SetIndexFieldNames("Nope"), EDatabaseError);
    EXPECT_EQ(cds.IndexFieldNames(), "Deleted;Amount DESC");
    cds.AddIndex("ByAmount", "Amount", ixDescending);
    // Index names are matched without regard to case, and choosing a named index clears the
    // field-name order. Descending by amount puts Korn, with 6.0, first.
    cds.SetIndexName("byamount");
    EXPECT_EQ(cds.IndexFieldNames(), "");
    EXPECT_EQ(names(cds).first(), "Korn");
    EXPECT_THROW(cds.SetIndexName("Missing"), EDatabaseError);
    cds.SetIndexName("");
    EXPECT_EQ(names(cds).first(), "Ärtor");   // natural order
}

TEST(ClientDataSet, LocateExactCaseInsensitivePartialAndNearest)
{
    ClientDataSet cds;
    makeFeeds(cds);
    // The same searches run under different orders, because the row found must not depend on how
    // the set happens to be sorted.
    for (const QString order : {QString(), QStringLiteral("Name"), QStringLiteral("Name CIS")}) {
        cds.SetIndexFieldNames(order);
        SCOPED_TRACE(order.toStdString());
        // Without options the match is exact, case included: "ärtor" does not find "Ärtor".
        EXPECT_FALSE(cds.Locate("Name", "ärtor"));
        EXPECT_TRUE(cds.Locate("Name", "ärtor", loCaseInsensitive));
        EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 3);
        // A partial key matches the start of the text, here combined with the case option, so
        // "ÅKER" finds "åkerböna".
        EXPECT_TRUE(cds.Locate("Name", "ÅKER", loCaseInsensitive | loPartialKey));
        EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 2);
        EXPECT_TRUE(cds.Locate("name", "ÖL-DRAV", loCaseInsensitive));
        EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 5);
        EXPECT_FALSE(cds.Locate("Name", "Korv"));
        EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 5);   // stays where it was
    }
    cds.SetIndexFieldNames("ID");
    // Several key fields are separated by semicolons and take a list with one value for each; all
    // must match. ID 2 is deleted, so pairing it with false finds nothing.
    EXPECT_TRUE(cds.Locate("ID;Deleted", QVariantList({2, true})));
    EXPECT_FALSE(cds.Locate("ID;Deleted", QVariantList({2, false})));
    EXPECT_TRUE(cds.Locate("ID", "4"));   // text converted to the field's type
    // An exact match wins even with loNearest. It also places the cursor on ID 3, which is the row
    // the next Delete removes.
    EXPECT_TRUE(cds.Locate("ID", 3, loNearest));
    cds.Delete();   // ID 3 gone
    EXPECT_FALSE(cds.Locate("ID", 3));
    // With 1, 2, 4, 5 left, the nearest to 3 is the first key after it, 4, and not 2.
    EXPECT_TRUE(cds.Locate("ID", 3, loNearest));
    EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 4);
    EXPECT_EQ(cds.Lookup("ID", 5, "Name").toString(), "öl-drav");
    EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 4);   // Lookup does not move
    // A miss returns an invalid variant instead of throwing.
    EXPECT_FALSE(cds.Lookup("ID", 42, "Name").isValid());
}

TEST(ClientDataSet, UniqueIndexRefusesAPost)
{
    ClientDataSet cds;
    cds.AddField("ID", FieldType::Integer);
    cds.AddField("Name", FieldType::String, 20);
    // Both unique indexes are enforced on post although neither is chosen as the current order.
    cds.AddIndex("PK", "ID", ixUnique);
    cds.AddIndex("NameCI", "Name", ixUnique | ixCaseInsensitive);
    cds.CreateDataSet();
    cds.AppendRecord({1, "Korn"});
    cds.AppendRecord({2, "Vete"});
    cds.Append();
    cds.FieldByName("ID").SetAsInteger(1);
    cds.FieldByName("Name").SetAsString("Havre");
    try {
        cds.Post();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.message(), "Key violation.");
    }
    EXPECT_EQ(cds.State(), DataSetState::Insert);
    cds.FieldByName("ID").SetAsInteger(3);
    // ID 3 is free now, so only the name can clash: "KORN" equals "Korn" in the index that ignores
    // case.
    cds.FieldByName("Name").SetAsString("KORN");
    EXPECT_THROW(cds.Post(), EDatabaseError);   // case-insensitive unique name
    cds.FieldByName("Name").SetAsString("Havre");
    cds.Post();
    // editing a row keeps its own key
    cds.Locate("ID", 2);
    cds.Edit();
    // "vete" equals the row's own stored "Vete" in that index. The uniqueness check must leave out
    // the row being edited, or a change of case alone could not be posted.
    cds.FieldByName("Name").SetAsString("vete");
    cds.Post();
    EXPECT_EQ(cds.RecordCount(), 3);
    // a deleted key may be used again
    cds.Locate("ID", 1);
    // Deleting takes the key out of the unique index as well, so ID 1 can be added again and the
    // count returns to 3.
    cds.Delete();
    cds.AppendRecord({1, "Råg"});
    EXPECT_EQ(cds.RecordCount(), 3);
}

TEST(ClientDataSet, ChangeLogStatesOldValuesMergeAndCancel)
{
    ClientDataSet cds;
    cds.AddField("ID", FieldType::Integer);
    cds.AddField("Value", FieldType::Float);
    cds.CreateDataSet();
    // Logging is off while the rows are loaded, so they count as originals. Otherwise the four
    // rows would be pending inserts and the change count would not start at 0.
    cds.SetLogChanges(false);
    for (int i = 1; i <= 4; ++i)
        cds.AppendRecord({i, i * 10.0});
    cds.SetLogChanges(true);
    EXPECT_EQ(cds.ChangeCount(), 0);

    cds.Locate("ID", 2);
    cds.Edit();
    cds.FieldByName("Value").SetAsFloat(25);
    // During an edit, OldValue already gives the stored 20. It still does after the post, because
    // it refers to the value before the first logged change.
    EXPECT_EQ(cds.FieldByName("Value").OldValue().toDouble(), 20);
    cds.Post();
    EXPECT_EQ(cds.GetUpdateStatus(), UpdateStatus::Modified);
    EXPECT_EQ(cds.FieldByName("Value").OldValue().toDouble(), 20);
    EXPECT_EQ(cds.FieldByName("Value").NewValue().toDouble(), 25);
    cds.Edit();   // a second edit keeps the first original
    cds.FieldByName("Value").SetAsFloat(26);
    cds.Post();
    EXPECT_EQ(cds.FieldByName("Value").OldValue().toDouble(), 20);

    cds.Locate("ID", 3);
    cds.Delete();
    cds.AppendRecord({5, 50.0});
    EXPECT_EQ(cds.GetUpdateStatus(), UpdateStatus::Inserted);
    // The three changes are ID 2 modified, ID 3 deleted and ID 5 inserted. Two edits of ID 2 count
    // as one change. Four rows remain visible: 1, 2, 4 and 5.
    EXPECT_EQ(cds.ChangeCount(), 3);
    EXPECT_EQ(cds.RecordCount(), 4);

    // status filter: only the changes, deleted rows with their old values
    cds.SetStatusFilter(usModified | usInserted | usDeleted);
    EXPECT_EQ(cds.RecordCount(), 3);
    // Shows the deleted row alone, still readable with its fields and status although it is gone
    // from the normal view.
    cds.SetStatusFilter(usDeleted);
    ASSERT_EQ(cds.RecordCount(), 1);
    EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 3);
    EXPECT_EQ(cds.GetUpdateStatus(), UpdateStatus::Deleted);
    cds.SetStatusFilter(usDefault);

    ClientDataSet copy;
    copy.CloneCursor(cds, true);
    // Undoes all three changes: ID 2 is back to 20, ID 3 returns and ID 5 disappears. The clone
    // made just before still sees four rows.
    cds.CancelUpdates();
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(cds.RecordCount(), 4);
    EXPECT_EQ(copy.RecordCount(), 4);
    EXPECT_TRUE(cds.Locate("ID", 2));
    EXPECT_EQ(cds.FieldByName("Value").AsFloat(), 20);
    EXPECT_TRUE(cds.Locate("ID", 3));
    EXPECT_FALSE(cds.Locate("ID", 5));

    // The failed search for ID 5 left the cursor on ID 3, so that is the row edited and then
    // deleted.
    cds.Edit();
    cds.FieldByName("Value").SetAsFloat(1);
    cds.Post();
    cds.Delete();
    // Merging makes the current rows the new originals and empties the log. The deleted ID 3 is
    // then gone for good, so filtering on deleted rows finds none.
    cds.MergeChangeLog();
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(cds.RecordCount(), 3);
    cds.SetStatusFilter(usDeleted);
    EXPECT_EQ(cds.RecordCount(), 0);
}

TEST(ClientDataSet, ClonesShareRowsWithTheirOwnCursorIndexFilterAndRange)
{
    ClientDataSet cds;
    makeFeeds(cds);
    cds.SetIndexFieldNames("ID");
    cds.SetFilter("Deleted = 'False'");
    cds.SetFiltered(true);
    cds.Locate("ID", 4);

    ClientDataSet same;
    // With false, the clone takes over the source's index and filter, so it shows the four rows
    // not deleted. With true, below, it starts with neither and shows all five.
    same.CloneCursor(cds, false);
    EXPECT_EQ(same.IndexFieldNames(), "ID");
    EXPECT_TRUE(same.Filtered());
    EXPECT_EQ(same.RecordCount(), 4);

    ClientDataSet fresh;
    fresh.CloneCursor(cds, true);
    EXPECT_EQ(fresh.IndexFieldNames(), "");
    EXPECT_FALSE(fresh.Filtered());
    EXPECT_EQ(fresh.RecordCount(), 5);

    // own cursor: moving the clone leaves the source where it was
    fresh.SetIndexFieldNames("Name CIS");
    fresh.First();
    EXPECT_EQ(fresh.FieldByName("Name").AsString(), "Korn");
    EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 4);

    // rows are shared: an edit through the clone shows in the source
    fresh.Locate("ID", 4);
    fresh.Edit();
    fresh.FieldByName("Name").SetAsString("Vårvete");
    fresh.Post();
    EXPECT_EQ(cds.FieldByName("Name").AsString(), "Vårvete");
    // The new row is not marked deleted, so it passes the source's filter too: 1, 3, 4, 5 and 7
    // make five.
    fresh.AppendRecord({7, "Havre", 3.0, false});
    EXPECT_EQ(cds.RecordCount(), 5);
    fresh.Locate("ID", 4);
    // This removes the row the source itself stands on; the source's count and search must follow
    // without a call to it.
    fresh.Delete();
    EXPECT_EQ(cds.RecordCount(), 4);
    EXPECT_FALSE(cds.Locate("ID", 4));

    // a range on one, not on the other
    same.SetRange({1}, {3});
    // The range applies to the current index, ID, and includes both ends. It works on top of the
    // filter.
    EXPECT_EQ(same.RecordCount(), 2);   // 1 and 3 (2 is filtered out)
    EXPECT_EQ(cds.RecordCount(), 4);
    same.CancelRange();
    EXPECT_EQ(same.RecordCount(), 4);
}

TEST(ClientDataSet, FiltersAndCallback)
{
    ClientDataSet cds;
    makeFeeds(cds);
    // Pairs a filter with the number of feeds it should let through. A comparison with a null
    // amount is plainly false, not unknown, so NOT turns it into true: "NOT (Amount <> 4)" passes
    // the row with 4 and the null row. In "ID=1 OR ID=2 AND Deleted=True" both rows pass; if OR
    // were bound first, only ID 2 would.
    struct Case {
        const char *filter;
        int count;
    } cases[] = {
        {"Deleted = 'False'", 4},
        {"Deleted = False", 4},
        {"Deleted <> True", 4},
        {"Deleted", 1},
        {"NOT Deleted", 4},
        {"Amount > 2 AND Amount <= 6", 3},
        {"(Amount>6 OR Amount=Null)", 1},
        {"Amount = Null", 1},
        {"Amount <> Null", 4},
        {"Amount <> 4", 3},                  // a null amount is not "other than 4" either
        {"NOT (Amount <> 4)", 2},
        {"Amount IS NOT NULL", 4},
        {"Amount < 100", 4},                 // a null amount passes no comparison
        {"NOT (Amount < 100)", 1},
        {"ID=1 OR ID=2 AND Deleted=True", 2},  // AND binds tighter
        {"Name = 'Korn'", 1},
        {"Name = 'korn'", 0},
        {"Name > 'Vete'", 3},                // å ä ö after z
        {"ID >= '3'", 3},
        {"[ID] <> 3", 4},
    };
    for (const Case &c : cases) {
        cds.SetFiltered(false);
        cds.SetFilter(c.filter);
        cds.SetFiltered(true);
        EXPECT_EQ(cds.RecordCount(), c.count) << c.filter;
    }
    cds.SetFilterOptions(foCaseInsensitive);
    cds.SetFilter("Name = 'KORN'");
    EXPECT_EQ(cds.RecordCount(), 1);
    cds.SetFilterOptions(0);
    // Faulty filters are refused as they are set: an unknown field, text that is no integer, an
    // open bracket. The quoted number in "ID >= '3'" above is accepted, since it converts.
    EXPECT_THROW(cds.SetFilter("Nope = 1"), EDatabaseError);
    EXPECT_THROW(cds.SetFilter("ID = 'abc'"), EDatabaseError);
    EXPECT_THROW(cds.SetFilter("ID = (1"), EDatabaseError);
    cds.SetFilter("");
    cds.OnFilterRecord = [](DataSet &ds, bool &accept) { accept = ds.FieldByName("ID").AsInteger() % 2 == 1; };
    // Puts the rows through the new callback before they are counted. It accepts odd IDs: 1, 3 and
    // 5.
    cds.Resync();
    EXPECT_EQ(cds.RecordCount(), 3);
    // Of the odd IDs, 5 has exactly 1.0 and falls out, leaving 1 and 3.
    cds.SetFilter("Amount > 1");
    EXPECT_EQ(cds.RecordCount(), 2);   // both apply
    // Filtered switches off the callback as well as the text filter.
    cds.SetFiltered(false);
    EXPECT_EQ(cds.RecordCount(), 5);
}

TEST(ClientDataSet, CalculatedLookupAndAggregateFields)
{
    ClientDataSet groups;
    groups.AddField("GroupID", FieldType::Integer);
    groups.AddField("Name", FieldType::String, 20);
    groups.CreateDataSet();
    groups.AppendRecord({1, "Spannmål"});
    groups.AppendRecord({2, "Baljväxter"});

    ClientDataSet cds;
    cds.AddField("ID", FieldType::Integer);
    cds.AddField("GroupID", FieldType::Integer);
    cds.AddField("Amount", FieldType::Float);
    cds.AddCalculatedField("Double", FieldType::Float);
    cds.AddCalculatedField("ID_SF", FieldType::String, 10);
    // The row's GroupID is looked up in the other set and gives the Name found there. That set is
    // declared first, so it is destroyed after the one that reads from it.
    cds.AddLookupField("GroupName", FieldType::String, 20, "GroupID", groups, "GroupID", "Name");
    cds.AddAggregateField("AmountTotal", "SUM(Amount)");
    int calcs = 0;
    // Calculated fields get their values here, from the row's other fields. The same kind of write
    // from outside the handler throws, as the last check shows.
    cds.OnCalcFields = [&calcs](DataSet &ds) {
        ++calcs;
        ds.FieldByName("Double").SetAsFloat(ds.FieldByName("Amount").AsFloat() * 2);
        // a sort column: the id backwards
        ds.FieldByName("ID_SF").SetAsString(QString::number(100 - ds.FieldByName("ID").AsInteger()));
    };
    cds.CreateDataSet();
    cds.AppendRecord({1, 1, 6.0});
    cds.AppendRecord({2, 2, 4.0});
    // Group 9 does not exist, so the lookup gives null for this row, and its null amount adds
    // nothing to the total of 6 + 4 = 10.
    cds.AppendRecord({3, 9, QVariant()});
    cds.First();
    EXPECT_EQ(cds.FieldByName("Double").AsFloat(), 12);
    EXPECT_EQ(cds.FieldByName("GroupName").AsString(), "Spannmål");
    EXPECT_DOUBLE_EQ(cds.FieldByName("AmountTotal").AsFloat(), 10);
    cds.Last();
    EXPECT_TRUE(cds.FieldByName("GroupName").IsNull());
    // editing recalculates
    cds.First();
    cds.Edit();
    cds.FieldByName("Amount").SetAsFloat(1);
    // The calculated value follows as soon as the amount is set, before the post. The total is
    // checked after it: 1 + 4 = 5.
    EXPECT_EQ(cds.FieldByName("Double").AsFloat(), 2);
    cds.Post();
    EXPECT_DOUBLE_EQ(cds.FieldByName("AmountTotal").AsFloat(), 5);
    // sorting by a calculated sort column
    cds.SetIndexFieldNames("ID_SF");
    cds.First();
    // The sort texts are "99", "98" and "97", so ascending order puts ID 3 first.
    EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 3);
    // a filter narrows the aggregate
    cds.SetFilter("ID < 2");
    cds.SetFiltered(true);
    EXPECT_DOUBLE_EQ(cds.FieldByName("AmountTotal").AsFloat(), 1);
    cds.SetFilter("ID > 2");
    // Only ID 3 is left, and its amount is null. A sum with no values in it is null, not 0.
    EXPECT_TRUE(cds.FieldByName("AmountTotal").IsNull());
    EXPECT_THROW(cds.FieldByName("Double").SetAsFloat(1), EDatabaseError);
}

TEST(ClientDataSet, MasterDetailLink)
{
    ClientDataSet master, detail;
    master.AddField("MixID", FieldType::Integer);
    master.CreateDataSet();
    master.AppendRecord({10});
    master.AppendRecord({20});
    detail.AddField("MixID", FieldType::Integer);
    detail.AddField("FeedID", FieldType::Integer);
    detail.CreateDataSet();
    for (int m : {10, 20, 20})
        detail.AppendRecord({m, m + detail.RecordCount()});
    DataSource src(&master);
    // The index begins with MixID, the field that ties the detail to its master. The feed IDs are
    // 10, 21 and 22, as the row count is added to the mix ID before each append.
    detail.SetIndexFieldNames("MixID;FeedID");
    detail.SetMasterSource(&src);
    detail.SetMasterFields("MixID");
    master.First();
    EXPECT_EQ(detail.RecordCount(), 1);
    master.Next();
    EXPECT_EQ(detail.RecordCount(), 2);
    detail.Append();
    EXPECT_EQ(detail.FieldByName("MixID").AsInteger(), 20);   // takes the master's value
    detail.FieldByName("FeedID").SetAsInteger(99);
    detail.Post();
    EXPECT_EQ(detail.RecordCount(), 3);
    master.First();
    EXPECT_EQ(detail.RecordCount(), 1);
    // the detail does not follow while the master's controls are disabled
    master.DisableControls();
    // The master is now on 20 while the detail still shows the single row of 10. Enabling the
    // controls makes it catch up, to 21, 22 and the added 99.
    master.Next();
    EXPECT_EQ(detail.RecordCount(), 1);
    master.EnableControls();
    EXPECT_EQ(detail.RecordCount(), 3);

    // a pending detail row is posted before the master moves; a refusal stops
    // every kind of move with master and detail still on the same row
    const std::pair<const char *, std::function<void()>> moves[] = {
        {"Prior", [&] { master.Prior(); }},
        {"First", [&] { master.First(); }},
        {"MoveBy", [&] { master.MoveBy(-1); }},
        {"Locate", [&] { master.Locate("MixID", 10); }},
        {"Append", [&] { master.Append(); }},
    };
    // Refuses negative feed IDs, so the -1 used below cannot be posted, while 98 further down can.
    detail.BeforePost = [](DataSet &ds) {
        if (ds.FieldByName("FeedID").AsInteger() < 0)
            throw EAbort();
    };
    // The master stands on 20, its last row, so going back, to the first row or to 10 would be a
    // real move. The cancel at the end of each pass restores the starting point for the next one.
    for (const auto &[name, move] : moves) {
        SCOPED_TRACE(name);
        detail.Append();
        detail.FieldByName("FeedID").SetAsInteger(-1);
        EXPECT_THROW(move(), EAbort);
        EXPECT_EQ(master.FieldByName("MixID").AsInteger(), 20);
        EXPECT_EQ(master.State(), DataSetState::Browse);
        EXPECT_EQ(detail.State(), DataSetState::Insert);
        EXPECT_EQ(detail.FieldByName("MixID").AsInteger(), 20);
        detail.Cancel();
        EXPECT_EQ(detail.RecordCount(), 3);
    }
    detail.Append();
    detail.FieldByName("FeedID").SetAsInteger(98);
    // Moving the master posts the pending 98 first. It belongs to mix 20, so it shows only when
    // the master comes back: 21, 22, 98 and 99.
    master.First();
    EXPECT_EQ(detail.RecordCount(), 1);
    master.Last();
    EXPECT_EQ(detail.RecordCount(), 4);   // posted on the way
}

TEST(ClientDataSet, BookmarksAndRefreshKeepingPosition)
{
    ClientDataSet cds;
    makeFeeds(cds);
    cds.Locate("ID", 4);
    const Bookmark bm = cds.GetBookmark();
    cds.First();
    EXPECT_TRUE(cds.BookmarkValid(bm));
    cds.GotoBookmark(bm);
    EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 4);
    // A bookmark belongs to its row, so it becomes invalid once that row is deleted, although
    // another row takes its place.
    cds.Delete();
    EXPECT_FALSE(cds.BookmarkValid(bm));
    EXPECT_THROW(cds.GotoBookmark(bm), EDatabaseError);

    // refresh from a provider: the current row stays, or the row now at its place
    ClientDataSet source;
    makeFeeds(source);
    ClientDataSet view;
    view.SetProvider(&source);
    view.Open();
    EXPECT_EQ(view.RecordCount(), 5);
    view.Locate("ID", 2);   // third row
    int afterRefresh = 0;
    view.AfterRefresh = [&](DataSet &) { ++afterRefresh; };
    // ID 4 lies after the view's current row, so removing it leaves ID 2 in third place. The next
    // deletion takes ID 2 itself; 3, 1 and 5 remain, and the view keeps to the third position.
    source.Locate("ID", 4);
    source.Delete();
    view.Refresh();
    EXPECT_EQ(view.FieldByName("ID").AsInteger(), 2);
    source.Locate("ID", 2);
    source.Delete();
    view.Refresh();
    EXPECT_EQ(view.RecordCount(), 3);
    EXPECT_EQ(view.FieldByName("ID").AsInteger(), 5);   // now third
    EXPECT_EQ(afterRefresh, 2);
    view.Edit();
    view.FieldByName("Amount").SetAsFloat(9);
    view.Post();
    EXPECT_THROW(view.Refresh(), EDatabaseError);   // changes not merged
}

namespace {
// Counts the notifications a visual control would receive, by kind, so that tests can check what
// was sent without any widget.
struct CountingLink : DataLink {
    int changed = 0, scrolled = 0, state = 0, records = 0;
    void DataSetChanged() override { ++changed; }
    void DataSetScrolled(int) override { ++scrolled; }
    void EditingChanged() override { ++state; }
    void RecordChanged(Field *) override { ++records; }
};

// The feeds on their first row with a counting link, nothing counted yet.
struct Feeds {
    // Kept in a base class so that the rows are ready before the source and the link of the
    // derived class are built, and outlive both when they are destroyed.
    ClientDataSet cds;
    Feeds() { makeFeeds(cds); }
};
struct LinkedFeeds : Feeds {
    DataSource src{&cds};
    CountingLink link;
    LinkedFeeds()
    {
        link.SetDataSource(&src);
        cds.First();
        // Attaching and moving to the first row may already have reported changes. Clearing the
        // count makes the tests start from zero.
        link.changed = 0;
    }
};
} // namespace

TEST(ClientDataSet, DisableControlsHoldsBackNotifications)
{
    LinkedFeeds feeds;
    ClientDataSet &cds = feeds.cds;
    CountingLink &link = feeds.link;
    cds.Next();
    EXPECT_EQ(link.scrolled, 1);
    cds.DisableControls();
    // Disabling nests, so it takes two calls to EnableControls before anything is sent. The moves,
    // the edit and the post then arrive as one single change.
    cds.DisableControls();
    cds.First();
    cds.Next();
    cds.Edit();
    cds.FieldByName("Amount").SetAsFloat(1);
    cds.Post();
    EXPECT_EQ(link.scrolled, 1);
    EXPECT_EQ(link.changed, 0);
    EXPECT_EQ(link.state, 0);
    cds.EnableControls();
    EXPECT_EQ(link.changed, 0);
    cds.EnableControls();
    EXPECT_EQ(link.changed, 1);
    cds.Edit();
    EXPECT_EQ(link.state, 1);
    cds.FieldByName("Amount").SetAsFloat(2);
    EXPECT_GE(link.records, 2);
    cds.Cancel();
    EXPECT_EQ(link.state, 2);
}

// The guard holds the controls back for its scope and lets go however the
// work leaves; a refresh that fails at the end reaches the caller only when
// no exception is already on its way.
TEST(ClientDataSet, ControlsDisabledGuardLetsGoOnEveryExit)
{
    LinkedFeeds feeds;
    ClientDataSet &cds = feeds.cds;
    try {
        ControlsDisabled held(cds);
        cds.Next();
        EXPECT_TRUE(cds.ControlsDisabled());
        throw EAbort();
    } catch (const EAbort &) {
    }
    EXPECT_FALSE(cds.ControlsDisabled());
    // The guard released the controls while the exception was leaving the block, and the held-back
    // move was reported once.
    EXPECT_EQ(feeds.link.changed, 1);

    struct FailingLink : DataLink {
        void DataSetChanged() override { throw EDatabaseError(QStringLiteral("uppdatering")); }
    } failing;
    failing.SetDataSource(&feeds.src);
    // The refresh runs as the guard is destroyed, so this exception comes out of a destructor.
    // That requires the destructor to be declared as one that may throw; otherwise the program
    // would end here.
    EXPECT_THROW({ ControlsDisabled held(cds); }, EDatabaseError);
    EXPECT_FALSE(cds.ControlsDisabled());
    try {
        ControlsDisabled held(cds);
        // The guard is now destroyed during unwinding, where a second exception leaving its
        // destructor would terminate the program. It must hold back the refresh's error, yet still
        // enable the controls.
        throw EAbort();
    } catch (const EAbort &) {   // the work's own exception, not the refresh's
    }
    EXPECT_FALSE(cds.ControlsDisabled());
    // Detached so that nothing later in the test's teardown can reach a link that throws.
    failing.SetDataSource(nullptr);
}

TEST(ClientDataSet, EmptyDataSetAndBufferRows)
{
    ClientDataSet cds;
    makeFeeds(cds);
    ClientDataSet clone;
    clone.CloneCursor(cds, true);
    cds.Locate("ID", 1);   // second row
    cds.Insert();
    // The row being inserted counts in the buffer before it is posted. Buffer rows are numbered
    // from 0, unlike RecNo, and can be read without moving the cursor: 3, the new row, then 1.
    EXPECT_EQ(cds.BufferRowCount(), 6);
    EXPECT_EQ(cds.BufferCurrentRow(), 1);
    EXPECT_EQ(cds.BufferValue(0, cds.FieldByName("ID")).toInt(), 3);
    EXPECT_TRUE(cds.BufferValue(1, cds.FieldByName("ID")).isNull());
    EXPECT_EQ(cds.BufferValue(2, cds.FieldByName("ID")).toInt(), 1);
    cds.FieldByName("ID").SetAsInteger(8);
    cds.Post();
    EXPECT_EQ(names(cds).size(), 6);
    cds.First();
    cds.Next();
    EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 8);   // inserted before the row that was current
    // Removes the shared rows, so the clone is emptied too. With no rows, the cursor is at the
    // beginning and at the end at once.
    cds.EmptyDataSet();
    EXPECT_TRUE(cds.IsEmpty());
    EXPECT_EQ(clone.RecordCount(), 0);
    EXPECT_TRUE(cds.Eof() && cds.Bof());
}

