/*
 * Runs TDotNetDataSet through its cycle: the text and the options are set, GetData turns XML into
 * tables, rows are changed, and UpdateData writes the changes back to XML or, with PartialUpdate,
 * to XMLUpdate. Both calls answer with a bool. A text that cannot be read does not reach the
 * caller as an exception; GetData returns false and passes one line to the trace sink.
 * KeepRowStates switches from the lenient reading, called the program here, to the strict one,
 * called the component.
 */
#include <gtest/gtest.h>

#include "XmlFixtures.h"
#include "norfor/xml/DotNetDataSet.h"

using namespace platform::ds;
using namespace fixtures;

namespace {

// The sink captures this, so a Traced has to outlive each dataset or default sink that uses it and
// must stay where it is; declare it before the dataset.
struct Traced {
    QStringList lines;
    TDNTraceSink sink()
    {
        return [this](const QString &line) { lines << line; };
    }
};

} // namespace

TEST(DotNetDataSet, DefaultsLeaveTablesClosedWithTheirRows)
{
    TDotNetDataSet ds;
    EXPECT_EQ(ds.MaxStringLength, 30);
    EXPECT_TRUE(ds.TablesClosedAfterGet);
    EXPECT_FALSE(ds.PartialUpdate);
    EXPECT_EQ(ds.TableCount(), 0);
    EXPECT_EQ(ds.GetTable("Animal"), nullptr);
    ds.XML = document(animalTables(), animalRows(4));
    int fired = 0;
    ds.OnGetData = [&](TDotNetDataSet &) { ++fired; };
    ASSERT_TRUE(ds.GetData(true));
    EXPECT_EQ(fired, 1);
    TDNDataSetTable *animal = ds.GetTable("Animal");
    ASSERT_NE(animal, nullptr);
    EXPECT_EQ(ds.GetTable(1), ds.GetTable("AnimalParameterValue"));
    EXPECT_EQ(ds.GetTable(2), nullptr);
    EXPECT_EQ(ds.GetTable("animal"), nullptr);   // names are exact
    // Closed does not mean empty: the fields can be asked while the table is closed, and Open
    // brings back the 4 rows without another reading.
    EXPECT_FALSE(animal->Active());
    EXPECT_EQ(animal->FieldByName("AnimalTypeID").Size(), 30);
    animal->Open();
    EXPECT_EQ(animal->RecordCount(), 4);
}

TEST(DotNetDataSet, SecondReadingReusesTablesAndTheirColumns)
{
    TDotNetDataSet ds;
    ds.TablesClosedAfterGet = false;
    ds.XML = document(animalTables(), animalRows(2));
    ASSERT_TRUE(ds.GetData(false));
    TDNDataSetTable *animal = ds.GetTable("Animal");
    const QString wider =
        table("Animal", column("AnimalID", "xs:string") + column("AnimalTypeID", "xs:string") + column("Extra", "xs:int"))
        + table("Recommendation", column("Value", "xs:double"));
    // Extra has no column in the table kept from the first reading; lenient reading drops the
    // value and keeps the row.
    ds.XML = document(wider, row("Animal", "Animal1", 0, {"AnimalID", "9-9", "Extra", "5"})
                                 + row("Recommendation", "Recommendation1", 0, {"Value", "2.5"}));
    ASSERT_TRUE(ds.GetData(false));
    EXPECT_EQ(ds.GetTable("Animal"), animal);
    EXPECT_EQ(animal->FindField("Extra"), nullptr);   // the column of the second schema is not created
    EXPECT_EQ(animal->RecordCount(), 1);
    EXPECT_EQ(animal->FieldByName("AnimalID").AsString(), "9-9");
    // AnimalParameterValue is missing from the second schema yet stays, emptied: 2 tables + 1 new
    // one = 3.
    ASSERT_EQ(ds.TableCount(), 3);   // a new table joins
    EXPECT_DOUBLE_EQ(ds.GetTable("Recommendation")->FieldByName("Value").AsFloat(), 2.5);
    EXPECT_EQ(ds.GetTable("AnimalParameterValue")->RecordCount(), 0);

    ASSERT_TRUE(ds.GetData(true));   // rebuilt from the schema: now with the column
    // Rebuilding can leave the earlier table pointer stale, so the table is asked for again.
    EXPECT_NE(ds.GetTable("Animal")->FindField("Extra"), nullptr);
}

TEST(DotNetDataSet, UpdateDataWritesOnlyAfterAChange)
{
    TDotNetDataSet ds;
    ds.TablesClosedAfterGet = false;
    const QString text = document(animalTables(), animalRows(3));
    ds.XML = text;
    ASSERT_TRUE(ds.GetData(true));
    int updates = 0;
    ds.OnUpdateData = [&](TDotNetDataSet &) { ++updates; };
    // Having nothing to write counts as success: the text stays as it was, character for
    // character, and the hook is not called.
    EXPECT_TRUE(ds.UpdateData());
    EXPECT_EQ(ds.XML, text);
    EXPECT_EQ(updates, 0);

    // a deletion as the last change is written too
    TDNDataSetTable *animal = ds.GetTable("Animal");
    ASSERT_TRUE(animal->Locate("DiffGramID", "Animal2"));
    animal->Delete();
    EXPECT_TRUE(ds.UpdateData());
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(idsOf(dataPart(ds.XML), "Animal"), QStringList({"Animal1", "Animal3"}));
    EXPECT_EQ(idsOf(beforePart(ds.XML), "Animal"), QStringList({"Animal2"}));
    // nothing resets the marks: a second call writes the same changes
    const QString first = ds.XML;
    EXPECT_TRUE(ds.UpdateData());
    EXPECT_EQ(ds.XML, first);
    EXPECT_EQ(updates, 2);
}

TEST(DotNetDataSet, PartialUpdateRenumbersRowsWithoutBeforeImages)
{
    TDotNetDataSet ds;
    ds.TablesClosedAfterGet = false;
    ds.PartialUpdate = true;
    ds.XML = document(animalTables(), animalRows(3, 4));
    ASSERT_TRUE(ds.GetData(true));
    const QString read = ds.XML;
    TDNDataSetTable *animal = ds.GetTable("Animal");
    ASSERT_TRUE(animal->Locate("DiffGramID", "Animal5"));
    animal->Edit();
    animal->FieldByName("AnimalTypeID").SetAsString("3");
    animal->Post();
    ASSERT_TRUE(ds.UpdateData());
    EXPECT_EQ(ds.XML, read);   // the full text stays as read
    const QString part = ds.XMLUpdate;
    // The three rows were read as Animal4 to Animal6. The partial text holds changed and unchanged
    // rows alike, numbered from 1, so the edited Animal5 shows up as Animal2 with its AnimalID
    // 1-2.
    EXPECT_EQ(idsOf(part, "Animal"), QStringList({"Animal1", "Animal2", "Animal3"}));
    EXPECT_TRUE(part.contains("diffgr:id=\"Animal2\" msdata:rowOrder=\"1\" diffgr:hasChanges=\"modified\">"
                              "<AnimalID>1-2</AnimalID><AnimalTypeID>3"));
    EXPECT_FALSE(part.contains("diffgr:before"));
    EXPECT_EQ(animal->IndexName(), QString());   // the full document's order and filter are back

    ASSERT_TRUE(ds.UpdateData(QStringLiteral("AnimalID='1-2'")));   // every table has the column
    // One row passes the filter, and since 1 to 3 went to the first call it becomes Animal4.
    EXPECT_EQ(idsOf(ds.XMLUpdate, "Animal"), QStringList({"Animal4"}));   // the counter goes on
    EXPECT_FALSE(animal->Filtered());
}

TEST(DotNetDataSet, BrokenTextsGiveFalseWithTheErrorTraced)
{
    const QString good = document(animalTables(), animalRows(3));
    const qsizetype rows = good.indexOf("<Animal diffgr:id=\"Animal2\"");
    const QStringList broken = {
        QString(),
        good.left(rows),                                                // truncated in the rows
        good.left(good.indexOf("</xs:schema>")),                        // truncated in the schema
        good.left(good.size() - 3),                                     // the last tag cut
        QString(good).replace("</AnimalTypeID>\n      </Animal>\n      <Animal diffgr:id=\"Animal2\"",
                              "</AnimalTypeID>\n      <Animal diffgr:id=\"Animal2\""),   // a row left open
        QString(good).replace("diffgr:id=\"Animal3\"", "dx:id=\"Animal3\""),              // undeclared prefix
        good + "<more/>",                                               // text after the document
        QString(good).replace("<AnimalID>1-2</AnimalID>", "<AnimalID>1&2</AnimalID>"),   // bare ampersand
        "Fel vid anslutning",
    };
    for (bool component : {false, true}) {
        for (const QString &text : broken) {
            Traced traced;
            TDotNetDataSet ds;
            ds.Name = "DotNetDataSetTempData";
            ds.KeepRowStates = component;
            ds.TablesClosedAfterGet = false;
            ds.OnTrace = traced.sink();
            // A good reading fills the Animal table first, so that finding no rows after the
            // broken text shows they were cleared.
            ds.XML = good;
            ASSERT_TRUE(ds.GetData(true));
            ds.XML = text;
            EXPECT_FALSE(ds.GetData(false)) << text.size();
            ASSERT_EQ(traced.lines.size(), 1);
            EXPECT_TRUE(traced.lines.first().startsWith(
                "DotNetDataSetTempData.GetData: There is an error in XML document ("))
                << traced.lines.first().toStdString();
            // nothing of the broken text is in the tables
            for (int i = 0; i < ds.TableCount(); ++i)
                EXPECT_EQ(ds.GetTable(i)->RecordCount(), 0);
            // GetData(false) keeps the structure after a failure: both tables are there without
            // rows, even where the text broke after a complete first row.
            EXPECT_EQ(ds.TableCount(), 2);
        }
    }
}

TEST(DotNetDataSet, TheComponentRefusesWhatTheProgramReadsLeniently)
{
    const QString tables = animalTables();
    const QStringList texts = {
        document(tables, row("AnimalParameterValue", "AnimalParameterValue1", 0,
                             {"AnimalID", "1-1", "DecimalValue", "35,5"})),                     // not a number
        document(tables, animalRows(2) + row("Herd", "Herd1", 0, {"HerdID", "1"})),           // unknown table
        document(tables, row("Animal", "Animal1", 0, {"AnimalID", "1-1", "Weight", "650"})),  // unknown column
        QString(document(tables, animalRows(2))).replace("msdata:IsDataSet=\"true\"", ""),   // no data set
        "<AnimalDataset><xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/></AnimalDataset>",   // no DiffGram
    };
    for (const QString &text : texts) {
        Traced traced;
        TDotNetDataSet program;
        program.OnTrace = traced.sink();
        program.XML = text;
        EXPECT_TRUE(program.GetData(true));
        TDotNetDataSet component;
        component.KeepRowStates = true;
        component.OnTrace = traced.sink();
        component.XML = text;
        EXPECT_FALSE(component.GetData(true));
        EXPECT_EQ(component.TableCount(), 0);
        // Both datasets trace into the same list, so a single line also shows that the lenient
        // program side reported nothing.
        ASSERT_EQ(traced.lines.size(), 1);
        EXPECT_TRUE(traced.lines.first().contains("There is an error in XML document"));
    }
}

TEST(DotNetDataSet, ATableThatCannotBeBuiltAbortsTheReading)
{
    Traced traced;
    // The default sink is shared by datasets without their own and points into the local Traced,
    // so it has to be taken out before the test returns.
    TDotNetDataSet::SetDefaultTraceSink(traced.sink());
    TDotNetDataSet ds;
    // Column names that differ only in case clash within one table, while table names are matched
    // exactly.
    ds.XML = document(table("T", column("A", "xs:int") + column("a", "xs:string")), QString());
    EXPECT_FALSE(ds.GetData(true));
    EXPECT_EQ(ds.TableCount(), 0);
    ds.XML = document(animalTables(), animalRows(1));
    ds.OnSetFieldAttributes = [](TDNDataSet &, const QString &, const QString &, int &, bool &, bool &) {
        // GetData catches what the hook throws and reports it as a table that could not be built;
        // the text of the exception is not in the line.
        throw std::runtime_error("hook");
    };
    EXPECT_FALSE(ds.GetData(true));
    TDotNetDataSet::SetDefaultTraceSink(nullptr);
    // No Name is set, so the lines begin with the class name.
    EXPECT_EQ(traced.lines, QStringList({"TDotNetDataSet.GetData: Empty DataSetTable",
                                         "TDotNetDataSet.GetData: Empty DataSetTable"}));
}
