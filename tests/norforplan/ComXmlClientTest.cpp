// The component's contract as the program uses it: every operation through DataSet XML documents.

#include "ComponentFixture.h"
#include "norforplan/ComponentDocuments.h"
#include "norforplan/ComponentTexts.h"
#include "norforplan/OfflineSchema.h"

using namespace nftest;
using namespace norforplan;

namespace {

// Keeps the table's own field order, so comparing two results with EXPECT_EQ checks order as well
// as names. Fields whose names start with "DiffGram" are left out, which lets the expected lists
// hold data columns only. The prefix match is case-sensitive.
QStringList columnsOf(TDNDataSetTable &t)
{
    QStringList out;
    for (auto *f : t.Fields())
        if (!f->FieldName().startsWith(QLatin1String("DiffGram")))
            out << f->FieldName();
    return out;
}

} // namespace

TEST_F(ComponentTest, EmptyDataSetsHoldTheTablesAndColumnsTheProgramReads)
{
    struct Case {
        QString name;
        QString table;
        QStringList columns;
    };
    // Each row names a dataset, one table in it and that table's full column list in order. The
    // last two rows differ only in the spelling "Dataset" and "DataSet"; both must be accepted and
    // give the same columns.
    const QList<Case> cases = {
        {"AnimalDataset", "Animal", {"AnimalID", "AnimalTypeID"}},
        {"AnimalDataset", "AnimalParameterValue", {"AnimalID", "AnimalParameterID", "DecimalValue", "StringValue"}},
        {"RationDataset", "RationIngredient", {"FeedStuffID", "AnimalID", "Amount"}},
        {"OptimizationFeedstuffDataset", "OptimizationFeedstuff", {"FeedStuffId"}},
        {"OptimizationFeedstuffDataset", "FeedstuffLimit", {"FeedStuffId", "AnimalID", "Min", "Max"}},
        {"OptimizationConstraintDataset", "OptimizationConstraint", {"ParameterID", "AnimalID", "Min", "Max"}},
        {"RecipeDataset", "Ingredient", {"FeedMixtureID", "FeedStuffID", "FormattedFeedStuffID", "Amount", "MixOrder"}},
        {"HerdFeedStuffDataset", "HerdParameterValue", {"FeedStuffID", "FSTParameterID", "OriginID", "Value"}},
        {"HerdFeedStuffDataSet", "HerdParameterValue", {"FeedStuffID", "FSTParameterID", "OriginID", "Value"}},
    };
    for (const Case &c : cases) {
        auto ds = read(client->GetEmptyDataSet(c.name));
        TDNDataSetTable *t = ds->GetTable(c.table);
        // ASSERT rather than EXPECT because the next lines dereference t. A missing table
        // therefore ends the whole test, and later cases are not tried.
        ASSERT_NE(t, nullptr) << c.name.toStdString() << " " << c.table.toStdString();
        EXPECT_EQ(columnsOf(*t), c.columns) << c.table.toStdString();
        EXPECT_EQ(t->RecordCount(), 0);
    }
    // the herd feedstuff record: every column the herd feedstuff lists read, ids as decimals
    auto herd = read(client->GetEmptyDataSet("HerdFeedStuffDataset"));
    TDNDataSetTable &hfs = *herd->GetTable("HerdFeedStuff");
    // The expected columns come from the schema definition, not a literal list, so a column added
    // there must also show up in the empty document.
    EXPECT_EQ(columnsOf(hfs), herdFeedStuffTable().columnNames());
    for (const char *c : {"FeedStuffID", "SequenceNumber", "InUse", "IsMixture", "AdvisorComment", "FeedStuffID"})
        EXPECT_NE(hfs.FindField(c), nullptr) << c;
    EXPECT_EQ(hfs.FieldByName("FeedStuffID").DataType(), platform::ds::FieldType::Float);
    EXPECT_TRUE(hfs.FieldByName("SequenceNumber").Required());

    // The error text must repeat the requested name, not merely report a failure.
    EXPECT_TRUE(errorOf([&] { client->GetEmptyDataSet("NoSuchDataset"); }).contains("NoSuchDataset"));
}

TEST_F(ComponentTest, BasicDataIsTheReferenceTablesAsOneDocument)
{
    auto ds = read(client->GetBasicData(login), 200);
    // Adding or removing a reference table means changing this count.
    ASSERT_EQ(ds->TableCount(), 26);
    int i = 0;
    for (const TableDef &t : referenceTables()) {
        // Tables are fetched by position, so the document must list them in the order of
        // referenceTables(); a swapped pair fails the name check below.
        TDNDataSetTable *table = ds->GetTable(i++);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->TableName(), t.name);
        EXPECT_EQ(columnsOf(*table), t.columnNames()) << t.name.toStdString();
        // The expected count is queried from the database for each table, so changes to the
        // reference rows need no edit here.
        EXPECT_EQ(table->RecordCount(),
                  scalar(*client, QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(t.name)).toInt())
            << t.name.toStdString();
    }
    TDNDataSetTable &setting = *ds->GetTable("FRCParameterSetting");
    EXPECT_NE(setting.FindField("SortOrder"), nullptr);
    TDNDataSetTable &param = *ds->GetTable("FSTParameter");
    // The field reads below use the row Locate stops on, so the test must end if "DM" is not
    // found.
    ASSERT_TRUE(param.Locate("FSTParameterID", "DM"));
    EXPECT_EQ(param.FieldByName("Name").AsString(), QString::fromUtf8("Torrsubstans"));
    EXPECT_EQ(param.FieldByName("DerivedCalculations").AsString(),
              "DM_pct;Price_KgDM;Price_MJ_20;PriceActual_KgDM;PriceActual_MJ_20");
    EXPECT_TRUE(param.FieldByName("Editable").AsBoolean());
    TDNDataSetTable &set = *ds->GetTable("FSTParameterSet");
    EXPECT_TRUE(set.Locate("SetName", "Total"));
}

TEST_F(ComponentTest, VersionsLoginAndListHelper)
{
    EXPECT_EQ(client->GetFSTVersion(login), "Fodertabell SE 2024.1");
    EXPECT_EQ(client->GetFRCVersion(login), "Foderstatskontroll 2024.1");
    EXPECT_EQ(client->GetOFCVersion(login), "Utfodringskontroll 2024.1");
    // Compared with the shared constant, so it follows a component version change, while the three
    // table versions above are literals and must be edited by hand.
    EXPECT_EQ(client->GetVersion(), kComponentVersion);
    // Both a null login and an unknown one must raise an error with a non-empty message.
    EXPECT_FALSE(errorOf([&] { client->GetBasicData(QString()); }).isEmpty());
    EXPECT_FALSE(errorOf([&] { client->GetFSTVersion("guess"); }).isEmpty());
    // the program makes a fresh client for every call and passes the login it kept
    auto fresh = makeClient(QStringLiteral("local"));
    // The login is passed to a client that did not issue it, so its validity must not depend on
    // state held in one client object.
    EXPECT_EQ(fresh->GetFSTVersion(login), "Fodertabell SE 2024.1");

    ComHelper helper;
    // Size 2 makes 0 and 1 the valid indexes. SetBstr changes the caller's list in place, and both
    // 2 and -1 must raise an error instead of growing the list.
    QStringList list = helper.NewBstrArray(2);
    helper.SetBstr(list, 1, "NEL");
    EXPECT_EQ(helper.GetBstr(list, 1), "NEL");
    EXPECT_FALSE(errorOf([&] { helper.GetBstr(list, 2); }).isEmpty());
    EXPECT_FALSE(errorOf([&] { helper.SetBstr(list, -1, "x"); }).isEmpty());
    QList<qint64> herds = helper.NewInt64Array(1);
    helper.SetInt64(herds, 0, 5010050);
    // Comparing the whole list also proves that setting index 0 replaced the one element and did
    // not append a second.
    EXPECT_EQ(herds, QList<qint64>({5010050}));
    EXPECT_FALSE(errorOf([&] { helper.SetInt64(herds, 1, 1); }).isEmpty());
}
