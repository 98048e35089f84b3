// The program and the component on the two sides of the document boundary:
// the component answers with documents it builds, the program reads, edits
// and sends a DiffGram, the component reads it keeping the row states and
// applies it to its own tables, and answers again.

#include <gtest/gtest.h>

#include "XmlFixtures.h"
#include "norfor/xml/DotNetDataSet.h"

#include <map>

using namespace platform::ds;
using namespace fixtures;

namespace {

// Definition used on both sides: Store::answer writes documents from it and
// AnswerDocumentsCarryEveryTable reads its empty form. A third value of true marks a column that
// reads back as Required, as Name does and Note does not. Status is given no rows by any test
// here, so it stands for a table that travels with its definition alone.
TDNSchema feedSchema()
{
    TDNSchema s;
    s.DataSetName = "FeedDataset";
    s.TargetNamespace = "http://tempuri.org/FeedDataset.xsd";
    s.Tables = {
        {"Feed",
         {{"FeedStuffID", "xs:int", true},
          {"Name", "xs:string", true},
          {"DM", "xs:double"},
          {"Price", "xs:decimal"},
          {"Harvest", "xs:dateTime"},
          {"Organic", "xs:boolean"},
          {"Note", "xs:string"}}},
        {"Ingredient", {{"FeedStuffID", "xs:int", true}, {"Amount", "xs:double"}, {"MixOrder", "xs:short"}}},
        {"Status", {{"Code", "xs:int"}, {"Description", "xs:string"}}},
    };
    return s;
}

// The component's own tables (what it keeps in its database).
struct Store {
    // Field names must match the columns of feedSchema, because copy and apply pair the two sides
    // by name. Status has no table here.
    ClientDataSet feed, ingredient;
    Store()
    {
        feed.AddField("FeedStuffID", FieldType::Integer);
        feed.AddField("Name", FieldType::String, 50);
        feed.AddField("DM", FieldType::Float);
        feed.AddField("Price", FieldType::Float);
        feed.AddField("Harvest", FieldType::DateTime);
        feed.AddField("Organic", FieldType::Boolean);
        feed.AddField("Note", FieldType::String, 50);
        feed.AddIndex("ID", "FeedStuffID", ixUnique);
        feed.CreateDataSet();
        ingredient.AddField("FeedStuffID", FieldType::Integer);
        ingredient.AddField("Amount", FieldType::Float);
        ingredient.AddField("MixOrder", FieldType::Integer);
        ingredient.AddIndex("ID", "FeedStuffID", ixUnique);
        ingredient.CreateDataSet();
        const char *names[] = {"Korn",        "Havre",   "Vete",          "Rågvete", "Majs",
                               "Ensilage 1",  "Hö",      "Rapsmjöl",      "Sojamjöl", "Betfor",
                               "Mineral Öst", "Åkerböna"};
        // Row 3, for example, is Vete with DM 853, Price 7.5, harvest on 3 July 2023, not organic,
        // and the note "anm. 3". Rows whose number is not divisible by 3 get a null note, and only
        // feeds 1 to 4 have an ingredient.
        for (int i = 1; i <= 12; ++i) {
            feed.AppendRecord({i, QString::fromUtf8(names[i - 1]), 850.0 + i, 2.5 * i,
                               QDateTime(QDate(2023, 7, i), QTime(0, 0)), i % 2 == 0,
                               i % 3 == 0 ? QVariant(QStringLiteral("anm. %1").arg(i)) : QVariant()});
            if (i <= 4)
                ingredient.AppendRecord({i, 1.5 * i, i});
        }
    }

    // An answer: every table of the document, each store row numbered as the
    // .NET writer numbers fresh rows.
    QString answer()
    {
        // A new data set for each answer, so row ids start again and no row state from an earlier
        // exchange can reach the document.
        TDNDataSet reply;
        reply.MaxStringLength = 50;
        reply.OnSetFieldAttributes = [](TDNDataSet &, const QString &, const QString &, int &, bool &, bool &) {};
        reply.CreateTables(feedSchema());
        copy(feed, *reply.GetTable("Feed"));
        copy(ingredient, *reply.GetTable("Ingredient"));
        return reply.WriteXML();
    }

    // Values are assigned by name, not by position, so the target may hold further columns. The
    // source is left at its end, so a caller that needs a certain row must locate it again.
    static void copy(DataSet &from, TDNDataSetTable &to)
    {
        for (from.First(); !from.Eof(); from.Next()) {
            to.Append();
            for (Field *f : from.Fields())
                to.FieldByName(f->FieldName()).SetValue(f->Value());
            to.Post();
        }
    }

    // Applies a document read on the component's side: updates and
    // deletions by the key's old value, new rows with a key of the store.
    static void apply(TDNDataSetTable &changes, ClientDataSet &target)
    {
        // Deleted rows are outside the default view and have to be asked for; unmodified rows are
        // left out because they change nothing in the store.
        changes.SetStatusFilter(usModified | usInserted | usDeleted);
        for (changes.First(); !changes.Eof(); changes.Next()) {
            // The old value finds the store's row even if the key itself was edited. For an
            // inserted row it is read but not used.
            const QVariant key = changes.FieldByName("FeedStuffID").OldValue();
            const UpdateStatus status = changes.GetUpdateStatus();
            if (status == UpdateStatus::Deleted) {
                // A failed ASSERT returns from this function only, which is why it returns void;
                // the calling test goes on to its own checks.
                ASSERT_TRUE(target.Locate("FeedStuffID", key));
                target.Delete();
                continue;
            }
            if (status == UpdateStatus::Modified) {
                ASSERT_TRUE(target.Locate("FeedStuffID", key));
                target.Edit();
            } else {
                target.Append();
            }
            // The loop runs over the target's fields because the changes table also has DiffGram
            // columns, which the store lacks.
            for (Field *f : target.Fields()) {
                const QVariant v = changes.FieldByName(f->FieldName()).Value();
                // the component reads date-times as text: it takes the whole time
                f->SetValue(f->DataType() == FieldType::DateTime && v.isValid()
                                ? QVariant(QDateTime::fromString(v.toString(), Qt::ISODate))
                                : v);
            }
            // A new row arrives with a placeholder key such as -1 and takes the lowest free number
            // from 1 to 1000. The test expects 13, which holds only while feed 7 is still in the
            // store at this point: were its deletion applied first, the new row would get 7.
            if (status == UpdateStatus::Inserted && target.FieldByName("FeedStuffID").AsInteger() <= 0) {
                int next = 0;
                for (int i = 1; i <= 1000 && next == 0; ++i)
                    if (target.Lookup("FeedStuffID", i, "FeedStuffID").isNull())
                        next = i;
                target.FieldByName("FeedStuffID").SetAsInteger(next);
            }
            target.Post();
        }
        changes.SetStatusFilter(usDefault);
    }
};

using Rows = std::map<int, QVariantList>;

// Keyed by FeedStuffID, so comparisons do not depend on row order. The DiffGram columns are
// skipped because ids and states differ between the sides, which leaves FeedStuffID at position 0
// and Harvest at position 4; the test relies on both. The table is left at its end.
Rows rowsOf(DataSet &t)
{
    Rows out;
    for (t.First(); !t.Eof(); t.Next()) {
        QVariantList values;
        for (Field *f : t.Fields())
            if (!f->FieldName().startsWith("DiffGram"))
                values << f->Value();
        out[t.FieldByName("FeedStuffID").AsInteger()] = values;
    }
    return out;
}

// The caller puts the row in edit or append mode first and posts afterwards. An invalid QVariant
// makes the field null, and fields not named keep their value.
void setFields(DataSet &t, const QVariantMap &values)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        t.FieldByName(it.key()).SetValue(it.value());
}

} // namespace

TEST(RoundTrip, ProgramAndComponentExchangeChanges)
{
    Store store;
    TDotNetDataSet program;
    program.Name = "DotNetDataSetRecipe";
    program.MaxStringLength = 50;
    // Leaves the tables open after GetData, so rows can be counted and edited at once;
    // AnswerDocumentsCarryEveryTable keeps the default and opens its table itself.
    program.TablesClosedAfterGet = false;
    // The hook changes nothing, but its presence matters: with it Harvest becomes a DateTime
    // field, while the component below, which has no hook, gets a String field.
    program.OnSetFieldAttributes = [](TDNDataSet &, const QString &, const QString &, int &, bool &, bool &) {};
    program.XML = store.answer();
    // The ids are compared in text order, so Feed10 comes before Feed2.
    EXPECT_EQ(idsOf(program.XML, "Feed"),
              QStringList({"Feed1", "Feed10", "Feed11", "Feed12", "Feed2", "Feed3", "Feed4", "Feed5", "Feed6", "Feed7",
                           "Feed8", "Feed9"}));
    EXPECT_FALSE(program.XML.contains("hasChanges"));
    EXPECT_TRUE(program.XML.contains("<xs:element name=\"Status\">"));   // an empty table still travels
    ASSERT_TRUE(program.GetData(true));
    // These references are used until the end of the test, so the second GetData must refill the
    // same table objects; the pointer check after it guards this.
    TDNDataSetTable &feed = *program.GetTable("Feed");
    TDNDataSetTable &ingredient = *program.GetTable("Ingredient");
    ASSERT_EQ(feed.RecordCount(), 12);
    // The answer numbers its rows from Feed1, hence an offset of 1. Rows added to an empty
    // document start at Ingredient0 instead.
    EXPECT_EQ(feed.IdOffset(), 1);
    EXPECT_EQ(feed.FieldByName("Harvest").DataType(), FieldType::DateTime);

    // the program's edits
    const std::map<int, QVariantMap> edits = {
        {2, {{"Name", QString::fromUtf8("Rågvete, helsäd ÅÄÖ åäö")}, {"DM", 123.456789012345},
             {"Harvest", QDateTime(QDate(2024, 8, 31), QTime(12, 0))}}},
        {5, {{"Note", QVariant()}, {"Organic", false}, {"Name", "Majs & <korn>"}}},
        {6, {{"Note", QVariant()}, {"DM", 0.1 + 0.2}}},   // 15 digits do not read back: 17 travel
        {10, {{"Price", 1e-7}, {"DM", -1e180}}},
    };
    // The edits cover non-ASCII text, a time of day, characters that XML must escape, and very
    // small and very large numbers. Feed 6 really loses its note "anm. 6", while the note of feed
    // 5 was null already.
    for (const auto &[id, values] : edits) {
        ASSERT_TRUE(feed.Locate("FeedStuffID", id));
        feed.Edit();
        setFields(feed, values);
        feed.Post();
    }
    ASSERT_TRUE(feed.Locate("FeedStuffID", 7));
    feed.Delete();
    feed.Append();
    // The key -1 is at or below zero, which tells Store::apply to number the row. Price, Harvest
    // and Note stay null.
    setFields(feed, {{"FeedStuffID", -1}, {"Name", "Ärtor"}, {"DM", 870.5}, {"Organic", true}});
    feed.Post();
    ASSERT_TRUE(ingredient.Locate("FeedStuffID", 3));
    ingredient.Delete();
    ASSERT_TRUE(ingredient.Locate("FeedStuffID", 1));
    ingredient.Edit();
    ingredient.FieldByName("Amount").SetAsFloat(2.125);
    ingredient.Post();
    // Taken after the last edit and before the exchange: this is the state the component's answer
    // must reproduce, apart from the new key and the time of day corrected below.
    Rows expected = rowsOf(feed);
    const Rows expectedIngredients = rowsOf(ingredient);
    ASSERT_TRUE(program.UpdateData());
    const QString diffGram = program.XML;
    // Before-images exist for the four edited feeds and the deleted feed 7. The new feed has no
    // earlier state and so is absent.
    EXPECT_EQ(idsOf(beforePart(diffGram), "Feed"), QStringList({"Feed10", "Feed2", "Feed5", "Feed6", "Feed7"}));

    // the component reads it keeping the states and applies it
    TDotNetDataSet component;
    // Must be set before GetData: a reading without it ignores row states and before-images, as
    // the next test shows.
    component.KeepRowStates = true;
    component.MaxStringLength = 200;
    component.TablesClosedAfterGet = false;
    component.XML = diffGram;
    ASSERT_TRUE(component.GetData(true));
    TDNDataSetTable &changes = *component.GetTable("Feed");
    // Without a hook the date-time stays text, so the noon time survives; Store::apply turns the
    // text back into a QDateTime.
    EXPECT_EQ(changes.FieldByName("Harvest").DataType(), FieldType::String);
    // Four modified rows, one deleted and one inserted.
    EXPECT_EQ(changes.ChangeCount(), 6);
    ASSERT_TRUE(changes.Locate("FeedStuffID", 2));
    EXPECT_EQ(changes.GetUpdateStatus(), UpdateStatus::Modified);
    EXPECT_EQ(changes.FieldByName("DiffGramStatus").AsInteger(), 1);
    EXPECT_EQ(changes.FieldByName("Name").OldValue().toString(), "Havre");
    EXPECT_EQ(changes.FieldByName("Harvest").AsString(), "2024-08-31T12:00:00");
    Store::apply(changes, store.feed);
    Store::apply(*component.GetTable("Ingredient"), store.ingredient);
    // Twelve feeds less feed 7 plus the new one; four ingredients less number 3.
    EXPECT_EQ(store.feed.RecordCount(), 12);
    EXPECT_EQ(store.ingredient.RecordCount(), 3);
    ASSERT_TRUE(store.feed.Locate("FeedStuffID", 2));
    EXPECT_EQ(store.feed.FieldByName("Harvest").AsDateTime(), QDateTime(QDate(2024, 8, 31), QTime(12, 0)));

    // its answer, read on the program's side, holds exactly the program's edits
    program.XML = store.answer();
    // With false the existing tables are filled again rather than replaced, which keeps feed and
    // ingredient valid.
    ASSERT_TRUE(program.GetData(false));
    EXPECT_EQ(program.GetTable("Feed"), &feed);
    EXPECT_FALSE(program.Document().HasChanges());
    // The new row moves from key -1 to 13, and the key inside its values must change too, since
    // rowsOf stores it at position 0.
    QVariantList added = expected[-1];
    added[0] = 13;   // the component numbered the new feed
    expected.erase(-1);
    expected[13] = added;
    // The store still holds 12:00 for feed 2, as checked above; only the program's reading drops
    // the time.
    expected[2][4] = QDateTime(QDate(2024, 8, 31), QTime(0, 0));   // the program reads the date of a date-time
    const Rows actual = rowsOf(feed);
    ASSERT_EQ(actual.size(), expected.size());
    // The equal sizes and the lookup by each expected id together rule out missing and surplus
    // feeds, because at() throws for an unknown id.
    for (const auto &[id, values] : expected)
        for (int i = 0; i < values.size(); ++i)
            EXPECT_EQ(actual.at(id).at(i), values.at(i)) << "feed " << id << " field " << i;
    EXPECT_EQ(rowsOf(ingredient), expectedIngredients);
    ASSERT_TRUE(feed.Locate("FeedStuffID", 10));
    EXPECT_DOUBLE_EQ(feed.FieldByName("DM").AsFloat(), -1e180);
    EXPECT_DOUBLE_EQ(feed.FieldByName("Price").AsFloat(), 1e-7);
    ASSERT_TRUE(feed.Locate("FeedStuffID", 5));
    EXPECT_TRUE(feed.FieldByName("Note").IsNull());
    EXPECT_EQ(feed.FieldByName("Name").AsString(), "Majs & <korn>");
}

TEST(RoundTrip, ComponentSideKeepsStatesAndTakesDeletedRowsFromBefore)
{
    // Animal1 is modified from type 1 to 2, Animal2 is unchanged and Animal5 is new. Animal3
    // occurs only among the before-images, and that alone marks it as deleted.
    const QString rows = row("Animal", "Animal1", 0, {"AnimalID", "1-1", "AnimalTypeID", "2"}, "modified")
                         + row("Animal", "Animal2", 1, {"AnimalID", "1-2", "AnimalTypeID", "1"})
                         + row("Animal", "Animal5", 2, {"AnimalID", "1-5"}, "inserted");
    const QString before = row("Animal", "Animal1", 0, {"AnimalID", "1-1", "AnimalTypeID", "1"}, QString(), kNs)
                           + row("Animal", "Animal3", 2, {"AnimalID", "1-3", "AnimalTypeID", "1"}, QString(), kNs);
    const QString text = document(animalTables(), rows, before);

    TDNDataSet program;   // the program ignores states and before-images
    program.ReadXML(text);
    // Animal1, Animal2 and Animal5; the row found only in the before part is not loaded.
    EXPECT_EQ(program.GetTable("Animal")->RecordCount(), 3);
    EXPECT_FALSE(program.HasChanges());

    TDNDataSet component;
    component.KeepRowStates = true;
    component.ReadXML(text);
    TDNDataSetTable &t = *component.GetTable("Animal");
    // The component holds a fourth row, the deleted Animal3, but the default filter hides it from
    // the count.
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(t.RowCounter(), 3);
    t.SetStatusFilter(usUnmodified | usModified | usInserted | usDeleted);
    // Pairs the status enum with the number in DiffGramStatus, so the test fails if the two
    // disagree for a row. Keying by DiffGramID makes the row order irrelevant.
    std::map<QString, std::pair<UpdateStatus, int>> seen;
    for (t.First(); !t.Eof(); t.Next())
        seen[t.FieldByName("DiffGramID").AsString()] = {t.GetUpdateStatus(),
                                                        t.FieldByName("DiffGramStatus").AsInteger()};
    const std::map<QString, std::pair<UpdateStatus, int>> expected = {
        {"Animal1", {UpdateStatus::Modified, 1}},
        {"Animal2", {UpdateStatus::Unmodified, 0}},
        {"Animal3", {UpdateStatus::Deleted, 3}},
        {"Animal5", {UpdateStatus::Inserted, 2}}};
    EXPECT_EQ(seen, expected);
    ASSERT_TRUE(t.Locate("DiffGramID", "Animal1"));
    EXPECT_EQ(t.FieldByName("AnimalTypeID").AsString(), "2");
    EXPECT_EQ(t.FieldByName("AnimalTypeID").OldValue().toString(), "1");

    // written again, the component's document carries the same changes
    t.SetStatusFilter(usDefault);
    const QString again = component.WriteXML();
    // Only the modified and the deleted row have an earlier state to write; the inserted Animal5
    // has none.
    EXPECT_EQ(idsOf(beforePart(again), "Animal"), QStringList({"Animal1", "Animal3"}));
    TDNDataSet reread;
    reread.KeepRowStates = true;
    reread.ReadXML(again);
    // One modified, one inserted and one deleted row survive the second trip.
    EXPECT_EQ(reread.GetTable("Animal")->ChangeCount(), 3);
}

TEST(RoundTrip, AnswerDocumentsCarryEveryTable)
{
    const QString empty = feedSchema().EmptyDocument();
    TDotNetDataSet program;
    program.XML = empty;
    ASSERT_TRUE(program.GetData(true));
    ASSERT_EQ(program.TableCount(), 3);
    EXPECT_EQ(program.GetTable("Feed")->FieldByName("FeedStuffID").DataType(), FieldType::Integer);
    EXPECT_TRUE(program.GetTable("Feed")->FieldByName("Name").Required());
    EXPECT_FALSE(program.GetTable("Feed")->FieldByName("Note").Required());
    EXPECT_EQ(program.GetTable("Feed")->FieldByName("Harvest").DataType(), FieldType::String);   // no hook

    // a recipe built on the program's side from the empty document
    TDNDataSetTable &ingredient = *program.GetTable("Ingredient");
    // TablesClosedAfterGet was left at its default here, so the table is opened before rows are
    // added.
    ingredient.Open();
    for (int i = 1; i <= 2; ++i) {
        ingredient.Append();
        ingredient.FieldByName("FeedStuffID").SetAsInteger(40 + i);
        ingredient.FieldByName("MixOrder").SetAsInteger(i);
        ingredient.Post();
    }
    ASSERT_TRUE(program.UpdateData());
    // No row came with the document, so numbering starts at 0, unlike the answers of the store,
    // which start at 1.
    EXPECT_EQ(idsOf(program.XML, "Ingredient"), QStringList({"Ingredient0", "Ingredient1"}));
    TDNDataSet component;
    component.KeepRowStates = true;
    component.ReadXML(program.XML);
    EXPECT_EQ(component.GetTable("Ingredient")->ChangeCount(), 2);
}

// A document without rows read again (the empty documents and the answers' definitions
// are read at every calculation) builds its tables from the first reading: the same
// columns, marks and identities as a reading of the text, and a hook for field
// attributes still sees every column.
TEST(RoundTrip, AnEmptyDocumentReadAgainBuildsTheTablesOfItsFirstReading)
{
    // No other test here uses this data set name, so the reading into first below is the first one
    // of this text.
    TDNSchema s;
    s.DataSetName = "ShapeOnceDataset";
    s.TargetNamespace = "http://tempuri.org/ShapeOnceDataset.xsd";
    s.Tables = {{"Animal", {{"AnimalID", "xs:string", true}, {"Weight", "xs:double"}, {"Born", "xs:dateTime"},
                            {"Kept", "xs:int", false, true}}},
                {"Value", {{"AnimalID", "xs:string"}, {"Code", "xs:short"}}}};
    const QString empty = s.EmptyDocument();
    // Flattens names, open state and each column's type, size, required and read-only marks into
    // one list, so a single comparison covers the whole structure and a failure shows the
    // differing entry.
    const auto describe = [](TDNDataSet &d) {
        QStringList out{d.DataSetName(), d.TargetNamespace()};
        for (int t = 0; t < d.TableCount(); ++t) {
            TDNDataSetTable &table = *d.GetTable(t);
            out << table.TableName() + u'@' + table.TargetNamespace() + u'/' + QString::number(table.Active());
            for (int i = 0; i < table.FieldCount(); ++i) {
                const Field &f = table.FieldByNumber(i);
                out << QStringLiteral("%1 %2 %3 %4 %5")
                           .arg(f.FieldName())
                           .arg(int(f.DataType()))
                           .arg(f.Size())
                           .arg(f.Required())
                           .arg(f.ReadOnly());
            }
        }
        return out;
    };
    // Eleven rows take the generated ids into two digits. Born and Kept are left null.
    const auto addRows = [](TDNDataSet &d) {
        TDNDataSetTable &a = *d.GetTable("Animal");
        a.Open();
        for (int i = 1; i <= 11; ++i) {
            a.Append();
            a.FieldByName("AnimalID").SetAsString(QStringLiteral("1-%1").arg(i));
            a.FieldByName("Weight").SetAsFloat(600 + i);
            a.Post();
        }
    };
    TDNDataSet first, again;
    // Both readings need the same length, because the maximum text length is part of what makes
    // two readings equal.
    first.MaxStringLength = again.MaxStringLength = 40;
    first.ReadXML(empty);
    again.ReadXML(empty);
    ASSERT_EQ(again.TableCount(), 2);
    EXPECT_EQ(describe(again), describe(first));
    EXPECT_TRUE(again.GetTable("Animal")->FieldByName("Kept").ReadOnly());
    addRows(first);
    addRows(again);
    // Equal text shows that the tables also number and write new rows alike, which describe cannot
    // see.
    EXPECT_EQ(again.WriteXML(), first.WriteXML());

    // another maximum text length is another reading
    TDNDataSet shorter;
    shorter.MaxStringLength = 12;
    shorter.ReadXML(empty);
    // The text is the same, but a size of 40 here would mean the tables of the earlier reading had
    // been reused.
    EXPECT_EQ(shorter.GetTable("Value")->FieldByName("AnimalID").Size(), 12);

    // the hook is asked for every column, as at the first reading
    QStringList asked;
    TDNDataSet hooked;
    hooked.MaxStringLength = 40;
    // The size comes in by reference, so setting it to 8 overrides the 40 that MaxStringLength
    // would give.
    hooked.OnSetFieldAttributes = [&](TDNDataSet &, const QString &table, const QString &field, int &size, bool &,
                                      bool &) {
        asked << table + u'.' + field;
        if (field == QLatin1String("AnimalID"))
            size = 8;
    };
    hooked.ReadXML(empty);
    // Four columns of Animal and two of Value, although this text has been read before with the
    // same length.
    EXPECT_EQ(asked.size(), 6);
    EXPECT_EQ(hooked.GetTable("Animal")->FieldByName("AnimalID").Size(), 8);
}
