// Speed of the DataSet XML documents: a reference-data document of 26 tables
// and a type-ration document of 20 levels, read and written as the program
// and the component exchange them.
#include <benchmark/benchmark.h>

#include "norfor/xml/DNDataSet.h"

#include <QCoreApplication>

namespace {

const QString Namespace = QStringLiteral("http://tempuri.org/NorForDataSet.xsd");

// 26 tables of 6 to 9 columns with 20 to 170 rows each, about 2 000 rows:
// the size of the basic data the program fetches at start.
TDNSchema referenceSchema()
{
    TDNSchema s;
    s.DataSetName = QStringLiteral("BasicDataDataset");
    s.TargetNamespace = Namespace;
    // The tables differ in width through t % 4: table index 5 has one extra column and so seven,
    // index 7 has three and so nine. referenceDocument() uses the same expression to fill them, so
    // the two must be changed together.
    for (int t = 0; t < 26; ++t) {
        TDNTableSchema table;
        table.Name = QStringLiteral("ReferenceTable%1").arg(t + 1);
        table.Columns.append({QStringLiteral("ID"), QStringLiteral("xs:string"), true});
        table.Columns.append({QStringLiteral("ShortName"), QStringLiteral("xs:string")});
        table.Columns.append({QStringLiteral("SwedishName"), QStringLiteral("xs:string")});
        table.Columns.append({QStringLiteral("Unit"), QStringLiteral("xs:string")});
        table.Columns.append({QStringLiteral("Decimals"), QStringLiteral("xs:int")});
        table.Columns.append({QStringLiteral("ValidateMin"), QStringLiteral("xs:double")});
        for (int c = 0; c < t % 4; ++c)
            table.Columns.append({QStringLiteral("Extra%1").arg(c), QStringLiteral("xs:double")});
        s.Tables.append(table);
    }
    return s;
}

// One table with one row per feed and animal; Amount is the only column without the flag that the
// two identifying columns carry.
TDNSchema rationSchema()
{
    TDNSchema s;
    s.DataSetName = QStringLiteral("RationDataset");
    s.TargetNamespace = Namespace;
    s.Tables.append({QStringLiteral("RationIngredient"),
                     {{QStringLiteral("FeedStuffID"), QStringLiteral("xs:string"), true},
                      {QStringLiteral("AnimalID"), QStringLiteral("xs:string"), true},
                      {QStringLiteral("Amount"), QStringLiteral("xs:double")}}});
    return s;
}

// Fills every column of the reference schema and returns the document as text, so the reading
// benchmarks get input produced by the same class.
QString referenceDocument()
{
    TDNDataSet doc;
    // The longest text written below, a SwedishName with a three-digit row number, has 32
    // characters and fits well within this length.
    doc.MaxStringLength = 100;
    doc.CreateTables(referenceSchema());
    for (int t = 0; t < doc.TableCount(); ++t) {
        TDNDataSetTable &table = *doc.GetTable(t);
        // Spreads the row counts unevenly but repeatably: table index 4 gives 148 and so 168 rows,
        // index 5 gives 185 % 150 = 35 and so 55 rows.
        const int rows = 20 + (t * 37) % 150;
        for (int r = 0; r < rows; ++r) {
            // Append starts a row, the SetValue calls fill it and Post completes it; the fields
            // are looked up by name for each value.
            table.Append();
            table.FieldByName("ID").SetValue(QStringLiteral("P%1_%2").arg(t).arg(r));
            table.FieldByName("ShortName").SetValue(QStringLiteral("Par%1").arg(r));
            table.FieldByName("SwedishName").SetValue(QStringLiteral("Smältbar råprotein %1 (g/kg ts)").arg(r));
            table.FieldByName("Unit").SetValue(QStringLiteral("g/kg ts"));
            table.FieldByName("Decimals").SetValue(r % 3);
            // Small negative numbers with many digits make the number conversion work harder than
            // round values would. Row 0 yields a negative zero.
            table.FieldByName("ValidateMin").SetValue(-0.000123456789012345 * r);
            for (int c = 0; c < t % 4; ++c)
                table.FieldByName(QStringLiteral("Extra%1").arg(c)).SetValue(1234.56789 / (r + c + 1));
            table.Post();
        }
    }
    return doc.WriteXML();
}

// 20 levels of a five-column type ration with 10 feeds each.
QString rationDocument()
{
    TDNDataSet doc;
    doc.CreateTables(rationSchema());
    TDNDataSetTable &table = *doc.GetTable(0);
    // Five columns of four levels make 20 animals, and ten feeds each give 200 rows.
    for (int column = 1; column <= 5; ++column)
        for (int level = 1; level <= 4; ++level)
            for (int feed = 0; feed < 10; ++feed) {
                table.Append();
                // Both numbers are zero-padded: feed 2 becomes 003-0034-001.
                table.FieldByName("FeedStuffID").SetValue(QStringLiteral("%1-%2-001").arg(feed + 1, 3, 10, QChar('0')).arg(feed * 17, 4, 10, QChar('0')));
                // Column and level together identify the animal, for example 3-2 for column 3,
                // level 2.
                table.FieldByName("AnimalID").SetValue(QStringLiteral("%1-%2").arg(column).arg(level));
                // Dividing by 3.0 keeps the fraction, so many amounts have a long decimal
                // expansion: feed 0 at level 1 gets 0.1 + 0.333..., about 0.4333.
                table.FieldByName("Amount").SetValue(0.1 * (feed + 1) + level / 3.0);
                table.Post();
            }
    return doc.WriteXML();
}

// Shared by both reading benchmarks. The text is built by the caller before the loop, so producing
// it is not timed, and the one document object lives through all passes.
void ReadDocument(benchmark::State &state, const QString &text, int maxStringLength)
{
    TDNDataSet doc;
    doc.MaxStringLength = maxStringLength;
    for (auto _ : state) {
        doc.ReadXML(text);   // tables are reused from the second reading on, as the program does
        benchmark::DoNotOptimize(doc.TableCount());
    }
    state.counters["bytes"] = double(text.size());
}

void WriteDocument(benchmark::State &state, const QString &text, int maxStringLength)
{
    TDNDataSet doc;
    doc.MaxStringLength = maxStringLength;
    // The document to write is filled by reading the text once, outside the timing. The loop then
    // measures only the writing, a new string each pass.
    doc.ReadXML(text);
    for (auto _ : state) {
        QString out = doc.WriteXML();
        benchmark::DoNotOptimize(out.size());
    }
}

void BM_ReadReferenceDocument(benchmark::State &state) { ReadDocument(state, referenceDocument(), 100); }
void BM_WriteReferenceDocument(benchmark::State &state) { WriteDocument(state, referenceDocument(), 100); }
// The longest text in the ration document is a feed number of 12 characters, so the limit of 30 is
// ample.
void BM_ReadRationDocument(benchmark::State &state) { ReadDocument(state, rationDocument(), 30); }
void BM_WriteRationDocument(benchmark::State &state) { WriteDocument(state, rationDocument(), 30); }

// The component's side: every row state kept, one fresh document per call.
void BM_ReadRationDocumentKeepingStates(benchmark::State &state)
{
    const QString text = rationDocument();
    for (auto _ : state) {
        // Constructed inside the loop, so unlike in ReadDocument each pass also pays for creating
        // the tables and destroying the document.
        TDNDataSet doc;
        // Set before ReadXML, so that it is in force when the rows are read.
        doc.KeepRowStates = true;
        doc.ReadXML(text);
        benchmark::DoNotOptimize(doc.TableCount());
    }
}

BENCHMARK(BM_ReadReferenceDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteReferenceDocument)->Unit(benchmark::kMillisecond);
// The ration document has 200 rows in a single table against the 26 tables of the reference
// document, hence the finer time unit.
BENCHMARK(BM_ReadRationDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteRationDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadRationDocumentKeepingStates)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The core application is enough here, as nothing in these benchmarks opens a window.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
