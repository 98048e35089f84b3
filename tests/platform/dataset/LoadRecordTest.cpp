/*
 * Tests loading rows into a client dataset with a given update status, and how they then behave
 * beside ordinary edits. Each test builds its own table through makeTable, loads a batch with
 * LoadRecord and closes it with EndLoadRecords before reading anything back. The first follows the
 * change log through filtering, reuse of a key and cancelling; the second checks the unique key
 * across loaded and posted rows.
 */
#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/dataset/ClientDataSet.h"

using namespace platform::ds;

namespace {

void makeTable(ClientDataSet &cds)
{
    cds.AddField("ID", FieldType::Integer);
    cds.AddField("Name", FieldType::String, 10);
    cds.AddField("Amount", FieldType::Float);
    // The duplicate key checks in both tests rest on this unique index.
    cds.AddIndex("ID", "ID", ixUnique);
    cds.CreateDataSet();
}

} // namespace

TEST(ClientDataSetLoadRecord, RowsKeepTheirStatesAndOldValues)
{
    ClientDataSet cds;
    makeTable(cds);
    ClientDataSet clone;
    clone.CloneCursor(cds, true);
    cds.LoadRecord({1, "Korn", 6.0});
    // The last list holds the old values, so Amount reads 5.5 now and 4.0 as OldValue, and
    // cancelling brings back 4.0.
    cds.LoadRecord({2, "Havre", 5.5}, UpdateStatus::Modified, {2, "Havre", 4.0});
    cds.LoadRecord({3, "Vete", 1.0}, UpdateStatus::Inserted);
    cds.LoadRecord({4, "Råg", 2.0}, UpdateStatus::Deleted);
    cds.LoadRecord({"5", "Ärtor med skal", "0.5"});   // converted to the field kinds, text cut
    cds.EndLoadRecords();
    clone.First();
    EXPECT_EQ(clone.RecordCount(), 4);   // the deleted row is only in the log
    EXPECT_EQ(cds.ChangeCount(), 3);

    ASSERT_TRUE(cds.Locate("ID", 2));
    EXPECT_EQ(cds.GetUpdateStatus(), UpdateStatus::Modified);
    EXPECT_DOUBLE_EQ(cds.FieldByName("Amount").AsFloat(), 5.5);
    EXPECT_DOUBLE_EQ(cds.FieldByName("Amount").OldValue().toDouble(), 4.0);
    ASSERT_TRUE(cds.Locate("ID", 3));
    EXPECT_EQ(cds.GetUpdateStatus(), UpdateStatus::Inserted);
    ASSERT_TRUE(cds.Locate("ID", 5));
    // The field holds 10 characters, so the cut falls just after the second space, which stays; Ä
    // counts as one.
    EXPECT_EQ(cds.FieldByName("Name").AsString(), "Ärtor med ");
    EXPECT_DOUBLE_EQ(cds.FieldByName("Amount").AsFloat(), 0.5);

    cds.SetStatusFilter(usDeleted);
    ASSERT_EQ(cds.RecordCount(), 1);
    EXPECT_EQ(cds.FieldByName("Name").OldValue().toString(), "Råg");
    cds.SetStatusFilter(usDefault);

    // a deleted key is free again; a live one refuses the row
    cds.LoadRecord({4, "Råg ny", 2.0}, UpdateStatus::Inserted);
    EXPECT_THROW(cds.LoadRecord({1, "Dubblett", 0.0}), platform::EDatabaseError);
    cds.EndLoadRecords();
    EXPECT_EQ(cds.RecordCount(), 5);

    cds.CancelUpdates();   // the log undoes what was loaded as changed: 1, 2, 4 and 5 stay
    EXPECT_EQ(cds.RecordCount(), 4);
    ASSERT_TRUE(cds.Locate("ID", 2));
    EXPECT_DOUBLE_EQ(cds.FieldByName("Amount").AsFloat(), 4.0);
    ASSERT_TRUE(cds.Locate("ID", 4));
    EXPECT_EQ(cds.FieldByName("Name").AsString(), "Råg");
}

TEST(ClientDataSetLoadRecord, PostsAfterLoadingStillSeeEveryKey)
{
    ClientDataSet cds;
    makeTable(cds);
    for (int i = 1; i <= 200; ++i)
        cds.LoadRecord({i, QString::number(i), double(i)});
    cds.EndLoadRecords();
    for (int i = 201; i <= 400; ++i)
        cds.AppendRecord({i, QString::number(i), double(i)});
    EXPECT_EQ(cds.RecordCount(), 400);
    // First and last key of the loaded range, then of the appended one.
    for (int id : {1, 200, 201, 400}) {
        cds.Append();
        cds.FieldByName("ID").SetAsInteger(id);
        EXPECT_THROW(cds.Post(), platform::EDatabaseError) << id;
        // Drops the refused record so that the next Append starts afresh.
        cds.Cancel();
    }
    ASSERT_TRUE(cds.Locate("ID", 300));
    cds.Edit();
    cds.FieldByName("ID").SetAsInteger(401);
    cds.Post();
    cds.AppendRecord({300, "igen", 0.0});   // the edited key was released
    // 400 rows plus the new 300; the edit to 401 changed a key and added no row.
    EXPECT_EQ(cds.RecordCount(), 401);
}
