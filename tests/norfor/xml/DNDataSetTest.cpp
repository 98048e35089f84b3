/*
 * Feeds whole documents built from the fixtures to TDNDataSet and checks what ReadXML leaves in
 * the tables and what WriteXML makes of them. The usual path is to build a text, read it, fetch a
 * table by name, change some rows, and then look at fields or search the written text. Identity
 * and status live in two extra columns, DiffGramID and DiffGramStatus, which reading and Post
 * fill. One test switches the field formats and the default locale for the whole process and has
 * to put both back.
 */
#include <gtest/gtest.h>

#include "XmlFixtures.h"
#include "norfor/xml/DNDataSet.h"
#include "platform/core/Exceptions.h"

#include <QXmlStreamReader>

using namespace platform::ds;
using namespace fixtures;

namespace {

void appendAnimal(TDNDataSetTable &t, const QString &id)
{
    t.Append();
    t.FieldByName("AnimalID").SetAsString(id);
    t.FieldByName("DiffGramID").SetAsString("caller's id");   // replaced by the identity rule
    t.Post();
}

// The reader reports an error only once it gets there, so the whole text has to be pulled through.
// atEnd turns true at an error as well, which ends the loop on a broken text; hasError then tells
// the two endings apart.
bool wellFormed(const QString &xml)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        r.readNext();
    return !r.hasError();
}

} // namespace

TEST(DNDataSet, IdentityCounterAndOffset)
{
    TDNDataSet doc;
    doc.ReadXML(document(animalTables(), animalRows(3)));
    TDNDataSetTable &animal = *doc.GetTable("Animal");
    EXPECT_EQ(animal.IdOffset(), 1);
    EXPECT_EQ(animal.RowCounter(), 3);
    // Post raises the counter from 3 to 4 and adds the offset 1, giving 5. Number 4 is passed over
    // although no row has it, because the rule adds and does not look for the lowest gap.
    appendAnimal(animal, "1-4");
    EXPECT_EQ(animal.FieldByName("DiffGramID").AsString(), "Animal5");
    EXPECT_EQ(animal.FieldByName("DiffGramStatus").AsInteger(), 2);
    EXPECT_EQ(animal.GetUpdateStatus(), UpdateStatus::Inserted);

    // an empty table: offset -1, counter 0 -> Animal0
    TDNDataSetTable &values = *doc.GetTable("AnimalParameterValue");
    EXPECT_EQ(values.IdOffset(), -1);
    values.Append();
    values.FieldByName("AnimalID").SetAsString("1-1");
    // The first row takes the counter to 1, and 1 - 1 = 0 is its number.
    values.Post();
    EXPECT_EQ(values.FieldByName("DiffGramID").AsString(), "AnimalParameterValue0");

    // an edit marks 1; an inserted row stays 2; a status set by the caller is replaced
    ASSERT_TRUE(animal.Locate("DiffGramID", "Animal2"));
    animal.Edit();
    // 3 is the number a deleted row carries. Post works the status out itself, so the caller's
    // value does not last.
    animal.FieldByName("DiffGramStatus").SetAsInteger(3);
    animal.Post();
    EXPECT_EQ(animal.FieldByName("DiffGramStatus").AsInteger(), 1);
    ASSERT_TRUE(animal.Locate("DiffGramID", "Animal5"));
    animal.Edit();
    animal.FieldByName("AnimalTypeID").SetAsString("2");
    animal.Post();
    EXPECT_EQ(animal.FieldByName("DiffGramStatus").AsInteger(), 2);

    // deleting lowers the counter
    animal.DeleteRow();
    EXPECT_EQ(animal.RowCounter(), 3);
}

TEST(DNDataSet, SparseIdentitiesGiveANewRowTheNextFreeNumber)
{
    // a reply with ids 1, 2 and 5: offset 1, counter 3 -> Animal5 is taken
    TDNDataSet doc;
    // animalRows counts AnimalID from 1 whatever the first identity is, so the row Animal5 would
    // be a second 1-1 without the replacement.
    doc.ReadXML(document(animalTables(), animalRows(2) + animalRows(1, 5).replace("1-1", "1-5")));
    TDNDataSetTable &animal = *doc.GetTable("Animal");
    // The counter goes to 4, 4 + 1 = 5 is taken by a row read, and the search moves on to 6. The
    // counter itself stays at 4: it counts rows, not numbers tried.
    appendAnimal(animal, "1-6");
    EXPECT_EQ(animal.FieldByName("DiffGramID").AsString(), "Animal6");
    appendAnimal(animal, "1-7");   // counter 5 + 1 = 6 is taken now: 7
    EXPECT_EQ(animal.FieldByName("DiffGramID").AsString(), "Animal7");
    // a deleted row keeps its identity (it goes to diffgr:before)
    ASSERT_TRUE(animal.Locate("DiffGramID", "Animal2"));
    // DeleteRow takes the counter from 5 back to 4, so the next append begins its search at the
    // same 5 + 1 = 6 as the last one did.
    animal.DeleteRow();
    appendAnimal(animal, "1-8");   // counter 5 + 1 = 6 taken, 7 taken: 8
    EXPECT_EQ(animal.FieldByName("DiffGramID").AsString(), "Animal8");
    EXPECT_EQ(animal.RecordCount(), 5);
}

// The numbers in use must follow later edits of DiffGramID. A list gathered once while reading
// would miss the renamed Animal5 and give that identity to a second row.
TEST(DNDataSet, NewIdentitySeesIdentitiesChangedBetweenAppends)
{
    TDNDataSet doc;
    doc.ReadXML(document(animalTables(), animalRows(2)));
    TDNDataSetTable &animal = *doc.GetTable("Animal");
    appendAnimal(animal, "1-3");   // offset 1, counter 3
    EXPECT_EQ(animal.FieldByName("DiffGramID").AsString(), "Animal4");
    // an identity changed by hand takes the next number; spellings that are
    // not the table name and a plain number take none
    const struct {
        const char *from, *to;
    } renames[] = {{"Animal1", "Animal5"}, {"Animal2", "Animal07"}};
    for (const auto &r : renames) {
        ASSERT_TRUE(animal.Locate("DiffGramID", r.from));
        animal.Edit();
        animal.FieldByName("DiffGramID").SetAsString(r.to);
        animal.Post();
    }
    appendAnimal(animal, "1-5");   // counter 4 + 1 = 5 is taken now: 6
    EXPECT_EQ(animal.FieldByName("DiffGramID").AsString(), "Animal6");
    appendAnimal(animal, "1-6");   // 6 taken, "Animal07" is not 7
    EXPECT_EQ(animal.FieldByName("DiffGramID").AsString(), "Animal7");
}

// A second ReadXML replaces the rows and drops pending changes, but the table object and its
// numbering stay, so a table pointer can be held across the two readings.
TEST(DNDataSet, ReadingTwiceKeepsIdentitiesAndStatus)
{
    const QString text = document(animalTables(), animalRows(3, 7));
    TDNDataSet doc;
    doc.ReadXML(text);
    TDNDataSetTable *animal = doc.GetTable("Animal");
    animal->Edit();
    animal->FieldByName("AnimalTypeID").SetAsString("2");
    animal->Post();
    doc.ReadXML(text);
    EXPECT_EQ(doc.GetTable("Animal"), animal);   // reused
    EXPECT_EQ(animal->RecordCount(), 3);
    EXPECT_FALSE(doc.HasChanges());
    QStringList ids;
    for (animal->First(); !animal->Eof(); animal->Next()) {
        ids << animal->FieldByName("DiffGramID").AsString();
        EXPECT_EQ(animal->FieldByName("DiffGramStatus").AsInteger(), 0);
        EXPECT_EQ(animal->FieldByName("AnimalTypeID").AsString(), "1");
    }
    EXPECT_EQ(ids, QStringList({"Animal7", "Animal8", "Animal9"}));   // document order
    // Each reading adds its 3 rows to the counter while the offset stays 7, so the next new row
    // would be 7 + 7 = 14 and not Animal10.
    EXPECT_EQ(animal->RowCounter(), 6);   // counter and offset carry on
    EXPECT_EQ(animal->IdOffset(), 7);
}

TEST(DNDataSet, TwelveRowsWrittenUnchangedInTextOrder)
{
    TDNDataSet doc;
    const QString tables = table("Table", column("Value", "xs:int"));
    QString rows;
    for (int i = 1; i <= 12; ++i)
        rows += row("Table", QStringLiteral("Table%1").arg(i), i - 1, {"Value", QString::number(i)});
    doc.ReadXML(document(tables, rows));
    // Descending by Value would put the twelfth row first. The writer sorts by identity as text
    // instead, which shows only with more than nine rows: Table10 then comes ahead of Table2.
    doc.GetTable("Table")->SetIndexFieldNames("Value DESC");
    const QString xml = doc.WriteXML();
    EXPECT_EQ(idsOf(xml, "Table"), QStringList({"Table1", "Table10", "Table11", "Table12", "Table2", "Table3",
                                                "Table4", "Table5", "Table6", "Table7", "Table8", "Table9"}));
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(xml.contains(QStringLiteral("msdata:rowOrder=\"%1\"><Value>").arg(i))) << i;
    EXPECT_FALSE(xml.contains("hasChanges"));
    EXPECT_FALSE(xml.contains("diffgr:before"));
    EXPECT_EQ(doc.GetTable("Table")->IndexFieldNames(), "Value DESC");   // the caller's order is back
    EXPECT_TRUE(wellFormed(xml));
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>"));
}

TEST(DNDataSet, ChangesAndBeforeImagesExactlyAsRead)
{
    TDNDataSet doc;
    const QString text = document(animalTables(), animalRows(3));
    doc.ReadXML(text);
    TDNDataSetTable &animal = *doc.GetTable("Animal");
    ASSERT_TRUE(animal.Locate("DiffGramID", "Animal1"));
    animal.Edit();
    animal.FieldByName("AnimalTypeID").SetAsString("2");
    animal.Post();
    ASSERT_TRUE(animal.Locate("DiffGramID", "Animal3"));
    // Delete leaves the counter at 3, unlike DeleteRow, which lowers it. The row appended next is
    // therefore 4 + 1 = Animal5 and not Animal4.
    animal.Delete();
    appendAnimal(animal, "1-9");
    const QString xml = doc.WriteXML();
    ASSERT_TRUE(wellFormed(xml));

    const QString data = dataPart(xml);
    EXPECT_EQ(idsOf(data, "Animal"), QStringList({"Animal1", "Animal2", "Animal5"}));
    EXPECT_TRUE(data.contains("<Animal diffgr:id=\"Animal1\" msdata:rowOrder=\"0\" diffgr:hasChanges=\"modified\">"
                              "<AnimalID>1-1</AnimalID>"
                              "<AnimalTypeID>2</AnimalTypeID></Animal>"));
    EXPECT_TRUE(data.contains("diffgr:id=\"Animal5\" msdata:rowOrder=\"2\" diffgr:hasChanges=\"inserted\">"));

    // the before-images: the modified and the deleted row, each as it stood in the text read
    const QString before = beforePart(xml);
    // Animal2 is missing because it did not change, Animal5 because an inserted row has no earlier
    // state.
    EXPECT_EQ(idsOf(before, "Animal"), QStringList({"Animal1", "Animal3"}));
    QString asRead = row("Animal", "Animal1", 0, {"AnimalID", "1-1", "AnimalTypeID", "1"}).trimmed();
    // The before-image stands outside the element that declares the default namespace, so the
    // writer declares it on the row. The indent has been trimmed off, which makes the first blank
    // the one right after the tag name.
    asRead.insert(asRead.indexOf(' '), QStringLiteral(" xmlns=\"%1\"").arg(kNs));
    EXPECT_TRUE(before.contains(asRead)) << qPrintable(before);

    // the schema is copied as it was read
    const qsizetype a = text.indexOf("<xs:element name=\"AnimalDataset\"");
    const qsizetype b = text.indexOf("</xs:schema>");
    EXPECT_TRUE(xml.contains(text.mid(a, b - a).trimmed()));
}

TEST(DNDataSet, NumbersDatesAndBooleansIndependentOfTheFormats)
{
    // Formats and locale with a decimal comma are set before the reading, so both directions have
    // to ignore them. Use EXPECT rather than ASSERT until they are put back, as a return in
    // between would leave the comma to the tests that follow.
    FieldFormatSettings comma;
    comma.decimalSeparator = QLatin1Char(',');
    SetFieldFormats(comma);
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));

    const QString tables = table("T", column("F", "xs:double") + column("D", "xs:dateTime") + column("B", "xs:boolean")
                                          + column("S", "xs:dateTime"));
    TDNDataSet doc;
    // Having a hook set is what turns dateTime columns into date fields. The last reference is the
    // read-only flag; the assignment sets it for S and clears it for the other columns.
    doc.OnSetFieldAttributes = [](TDNDataSet &, const QString &, const QString &field, int &, bool &, bool &ro) {
        ro = field == "S";   // a read-only dateTime stays text
    };
    doc.ReadXML(document(tables, row("T", "T1", 0, {"F", "0.5", "D", "2010-05-12T14:03:09.123+02:00", "B", "True",
                                                    "S", "2010-05-12T14:03:09.123+02:00"})
                                     + row("T", "T2", 1, {"B", "1"}) + row("T", "T3", 2, {"B", "0", "F", "1,5"})));
    TDNDataSetTable &t = *doc.GetTable("T");
    EXPECT_EQ(t.FieldByName("D").DataType(), FieldType::DateTime);
    EXPECT_EQ(t.FieldByName("S").DataType(), FieldType::String);
    t.First();
    EXPECT_EQ(t.FieldByName("D").AsDateTime(), QDateTime(QDate(2010, 5, 12), QTime(0, 0)));
    EXPECT_EQ(t.FieldByName("S").AsString(), "2010-05-12T14:03:09.123+02:00");
    EXPECT_TRUE(t.FieldByName("B").AsBoolean());
    t.Next();
    EXPECT_TRUE(t.FieldByName("B").AsBoolean());
    t.Next();
    EXPECT_FALSE(t.FieldByName("B").AsBoolean());
    EXPECT_TRUE(t.FieldByName("F").IsNull());   // "1,5" is no number: the field stays empty

    t.First();
    t.Edit();
    t.FieldByName("D").SetAsDateTime(QDateTime(QDate(2010, 5, 12), QTime(14, 3, 9)));
    t.Post();
    const QString xml = doc.WriteXML();
    // One search covers three rules: a point in 0.5 in spite of the comma formats, a dateTime
    // without fraction or zone, and the True read in coming out as true.
    EXPECT_TRUE(xml.contains("<F>0.5</F><D>2010-05-12T14:03:09</D><B>true</B>"));
    EXPECT_TRUE(xml.contains("<B>false</B>"));

    QLocale::setDefault(QLocale::c());
    SetFieldFormats(FieldFormatSettings());

    // without a hook a dateTime column is text of 35 characters: 33 fit
    TDNDataSet plain;
    plain.ReadXML(document(tables, row("T", "T1", 0, {"D", "2010-05-12T14:03:09.123+02:00"})));
    // The sample has 29 characters. With seven digits of fraction it would have 33, which the 30
    // characters of a default text column would cut.
    EXPECT_EQ(plain.GetTable("T")->FieldByName("D").Size(), 35);
    EXPECT_EQ(plain.GetTable("T")->FieldByName("D").AsString(), "2010-05-12T14:03:09.123+02:00");
}

TEST(DNDataSet, TypeMappingAndColumnAttributes)
{
    const QString tables = table(
        "T", column("Bo", "xs:boolean") + column("By", "xs:byte") + column("Sh", "xs:short") + column("In", "xs:int")
                 + column("Ai", "xs:int", "msdata:AutoIncrement=\"true\"")
                 + column("Ar", "xs:int", "msdata:AutoIncrement=\"true\" msdata:ReadOnly=\"true\"")
                 + column("Us", "xs:unsignedShort") + column("Ui", "xs:unsignedInt")
                 + column("Ua", "xs:unsignedLong", "msdata:AutoIncrement=\"true\"")
                 + column("Lo", "xs:long", "msdata:AutoIncrement=\"true\"") + column("De", "xs:decimal")
                 + column("Fl", "xs:float") + column("Do", "xs:double") + column("St", "xs:string")
                 + column("No", "") + column("Ca", "XS:INT") + column("Req", "xs:string", "nillable=\"false\"")
                 + column("Ro", "xs:string", "msdata:ReadOnly=\"true\"")
                 + column("RoHook", "xs:string", "msdata:ReadOnly=\"true\""));
    TDNDataSet doc;
    doc.MaxStringLength = 40;
    QStringList called;
    doc.OnSetFieldAttributes = [&](TDNDataSet &, const QString &tableName, const QString &field, int &size,
                                   bool &required, bool &) {
        called << tableName + "." + field;
        if (field == "St")
            size = 12;
        // Read-only in the schema and required by the hook at once: such a column stays writable,
        // since otherwise no new row could fill it.
        if (field == "RoHook")
            required = true;
    };
    doc.ReadXML(document(tables, row("T", "T1", 0, {"Ro", "låst", "RoHook", "fri", "Ai", "7"})));
    TDNDataSetTable &t = *doc.GetTable("T");
    // The hook runs once for each of the 19 schema columns, in their order; DiffGramID and
    // DiffGramStatus are not offered to it.
    EXPECT_EQ(called.size(), 19);
    EXPECT_EQ(called.first(), "T.Bo");
    // AutoIncrement gives an AutoInc field for xs:int and xs:unsignedLong, but xs:long becomes
    // Float, and ReadOnly turns the xs:int column back into Integer. An unsignedInt can exceed a
    // signed 32-bit integer and goes to Float. Type names are matched by case, so XS:INT falls to
    // String like a missing type.
    const std::pair<const char *, FieldType> kinds[] = {
        {"DiffGramID", FieldType::String}, {"DiffGramStatus", FieldType::Word}, {"Bo", FieldType::Boolean},
        {"By", FieldType::Smallint},       {"Sh", FieldType::Smallint},         {"In", FieldType::Integer},
        {"Ai", FieldType::AutoInc},        {"Ar", FieldType::Integer},          {"Us", FieldType::Word},
        {"Ui", FieldType::Float},          {"Ua", FieldType::AutoInc},          {"Lo", FieldType::Float},
        {"De", FieldType::Float},          {"Fl", FieldType::Float},            {"Do", FieldType::Float},
        {"St", FieldType::String},         {"No", FieldType::String},           {"Ca", FieldType::String}};
    for (const auto &[name, kind] : kinds)
        EXPECT_EQ(t.FieldByName(name).DataType(), kind) << name;
    EXPECT_EQ(t.FieldByName("DiffGramID").Size(), 40);
    EXPECT_EQ(t.FieldByName("St").Size(), 12);
    EXPECT_EQ(t.FieldByName("No").Size(), 40);
    EXPECT_TRUE(t.FieldByName("Req").Required());
    EXPECT_FALSE(t.FieldByName("St").Required());
    // read-only columns are filled, then read-only; read-only and required stays writable
    t.First();
    EXPECT_EQ(t.FieldByName("Ro").AsString(), "låst");
    EXPECT_TRUE(t.FieldByName("Ro").ReadOnly());
    EXPECT_FALSE(t.FieldByName("RoHook").ReadOnly());
    EXPECT_EQ(t.FieldByName("Ai").AsInteger(), 7);
    // a second reading into the same tables fills the read-only column again
    doc.ReadXML(document(tables, row("T", "T1", 0, {"Ro", "igen", "Req", "x"})));
    t.First();
    EXPECT_EQ(t.FieldByName("Ro").AsString(), "igen");
    // an auto-increment column numbers new rows after the values read
    t.Append();
    t.FieldByName("Req").SetAsString("ny");
    t.FieldByName("RoHook").SetAsString("ny");
    t.Post();
    // The 7 came with the first reading, whose row is gone, and the second text has no Ai. So 7 +
    // 1 = 8 shows that the numbering outlasts a reading and that a row read without the column
    // uses up no number.
    EXPECT_EQ(t.FieldByName("Ai").AsInteger(), 8);
}

TEST(DNDataSet, LongTextsAreCutAndUnknownRowsSkipped)
{
    // KeepRowStates is off, which makes reading lenient. With it on, an unknown table, an unknown
    // column or a value that is no number makes the whole reading fail.
    const QString tables = table("T", column("Name", "xs:string") + column("N", "xs:int"));
    const QString rows = row("T", "T1", 0, {"Name", QString(40, QLatin1Char('x')), "Other", "ignored"})
                         + row("Unknown", "Unknown1", 0, {"Name", "y"})
                         + row("T", "T2", 1, {"Name", "Åsa", "N", "abc"})
                         + row("T", "T3", 3, {"Name", "Östen", "N", "99999999999"});
    TDNDataSet doc;
    doc.ReadXML(document(tables, rows));
    TDNDataSetTable &t = *doc.GetTable("T");
    EXPECT_EQ(doc.TableCount(), 1);
    ASSERT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(t.RowCounter(), 3);
    t.First();
    EXPECT_EQ(t.FieldByName("Name").AsString(), QString(30, QLatin1Char('x')));
    t.Next();
    EXPECT_EQ(t.FieldByName("Name").AsString(), "Åsa");
    EXPECT_TRUE(t.FieldByName("N").IsNull());   // not a number: empty, the row is kept
    t.Next();
    EXPECT_EQ(t.FieldByName("Name").AsString(), "Östen");
    EXPECT_TRUE(t.FieldByName("N").IsNull());   // beyond 32 bits
}

TEST(DNDataSet, ShapesThatAreNotDataSetDocuments)
{
    const QString good = document(animalTables(), animalRows(2));
    QString noDataSet = good;
    // The flag is compared by case: True does not count as true.
    noDataSet.replace("msdata:IsDataSet=\"true\"", "msdata:IsDataSet=\"True\"");
    // The $ ties the pattern to the end of the text, so the added element becomes the last child
    // of the document element, behind the schema and the DiffGram.
    QString third = good;
    third.replace("</AnimalDataset>\n", "</AnimalDataset>\n").replace(QRegularExpression("</AnimalDataset>\n$"),
                                                                        "<extra/></AnimalDataset>\n");
    QString swapped = good;
    swapped.replace("<AnimalDataset>\n  <xs:schema", "<AnimalDataset>\n  <other/><xs:schema");
    for (const QString &text : {noDataSet, third, swapped}) {
        TDNDataSet doc;
        doc.ReadXML(good);
        doc.ReadXML(text);   // no error: the tables are left empty
        ASSERT_EQ(doc.TableCount(), 2);
        EXPECT_EQ(doc.GetTable(0)->RecordCount(), 0);
        TDNDataSet fresh;
        fresh.ReadXML(text);
        EXPECT_EQ(fresh.TableCount(), 0);
    }
}

TEST(DNDataSet, ForeignPrefixesStayBoundInTheCopies)
{
    // diffgram and msdata under other prefixes, declared on the document element
    QString text = document(animalTables(), animalRows(2));
    text.replace("diffgr:", "dg:").replace("xmlns:diffgr", "xmlns:dg");
    text.replace("<AnimalDataset>\n  <xs:schema",
                 "<AnimalDataset xmlns:md=\"urn:schemas-microsoft-com:xml-msdata\">\n  <xs:schema");
    text.replace("msdata:rowOrder", "md:rowOrder");
    TDNDataSet doc;
    doc.ReadXML(text);
    ASSERT_EQ(doc.GetTable("Animal")->RecordCount(), 2);
    TDNDataSetTable &animal = *doc.GetTable("Animal");
    animal.First();
    animal.Delete();
    const QString xml = doc.WriteXML();
    ASSERT_TRUE(wellFormed(xml)) << qPrintable(xml);
    // The before-image is copied text that uses md, and md was declared on the document element
    // read. Without its declaration in the new document the prefix would be unbound and the text
    // not well formed.
    EXPECT_TRUE(beforePart(xml).contains("xmlns:md=\"urn:schemas-microsoft-com:xml-msdata\""));
    // the copy reads back as the same row
    TDNDataSet component;
    component.KeepRowStates = true;
    component.ReadXML(xml);
    TDNDataSetTable &c = *component.GetTable("Animal");
    c.SetStatusFilter(usDeleted);
    ASSERT_EQ(c.RecordCount(), 1);
    EXPECT_EQ(c.FieldByName("AnimalID").AsString(), "1-1");
}

TEST(DNDataSet, WritingWithoutASchemaRaises)
{
    TDNDataSet doc;
    EXPECT_THROW(doc.WriteXML(), platform::Exception);
    EXPECT_THROW(doc.ReadXML(""), platform::Exception);
    // The failed reading has left no schema behind, so writing raises just as before it.
    EXPECT_THROW(doc.WriteXML(), platform::Exception);
}
