/*
 * Defines the DataSet XML documents that the component exchanges and moves rows between SQL
 * results and their tables. Definitions come from two sources: documentTable translates a table of
 * the offline database column by column, while the recipe and calculation documents are written
 * out by hand with col. AnswerDocument creates the tables of such a definition, takes rows through
 * setField, which converts each value to the type of its column, and gives the XML text at the
 * end. In the other direction readChangeDocument parses received text, keeps the change states of
 * the rows and insists on one expected table.
 */
#include "norforplan/ComponentDocuments.h"
#include "norforplan/ComponentTexts.h"

#include "norforplan/ComponentError.h"

#include <QSet>
#include <QSqlRecord>

namespace norforplan {
namespace {

QString ns(const QString &dataSetName) { return QStringLiteral("http://tempuri.org/%1.xsd").arg(dataSetName); }

// The data-set name also determines the namespace through ns, so the two cannot drift apart when a
// definition is renamed.
TDNSchema schema(const QString &name, QList<TDNTableSchema> tables)
{
    TDNSchema s;
    s.DataSetName = name;
    s.TargetNamespace = ns(name);
    s.Tables = std::move(tables);
    return s;
}

TDNColumnSchema col(const char *name, const char *type, bool required = false)
{
    TDNColumnSchema c;
    c.Name = QString::fromLatin1(name);
    c.Type = QString::fromLatin1(type);
    c.Required = required;
    return c;
}

// Integer columns that hold record ids travel as 64-bit numbers (the program reads them as decimals).
bool isIdColumn(const QString &name)
{
    // The match is exact and case-sensitive. FeedStuffID in an integer column becomes xs:long,
    // while SequenceNumber, which is not listed, becomes xs:int. A new id column of the database
    // has to be added here to travel as a 64-bit number.
    static const QSet<QString> ids = {QStringLiteral("FeedStuffID"), QStringLiteral("FeedGroupID"),
                                      QStringLiteral("FeedTypeID"),  QStringLiteral("RegionID"),
                                      QStringLiteral("HerdID"),      QStringLiteral("LabID"),
                                      QStringLiteral("ProcessingID"), QStringLiteral("FeedMixtureID")};
    return ids.contains(name);
}

QString xsType(const ColumnDef &c)
{
    switch (c.type) {
    case ColumnType::Integer: return isIdColumn(c.name) ? QStringLiteral("xs:long") : QStringLiteral("xs:int");
    case ColumnType::Real: return QStringLiteral("xs:double");
    case ColumnType::Text: return QStringLiteral("xs:string");
    case ColumnType::Boolean: return QStringLiteral("xs:boolean");
    case ColumnType::DateTime: return QStringLiteral("xs:dateTime");
    }
    // Reached only for a value outside the cases above, which is then treated as text.
    return QStringLiteral("xs:string");
}

// The name must be one that findTable knows, because its result is dereferenced without a test.
const TableDef &feedTable(const char *name) { return *findTable(QString::fromLatin1(name)); }

// Shared by herdFeedStuffSchema and synchronizationSchema, so a change to the required columns
// affects both documents.
QList<TDNTableSchema> herdFeedStuffTables()
{
    // SequenceNumber is required so that the program's new mixture row can carry its batch number
    // although the program marks the column read-only (a required read-only column stays writable).
    return {documentTable(feedTable("HerdFeedStuff"),
                          {QStringLiteral("FeedStuffID"), QStringLiteral("FormattedFeedStuffID"),
                           QStringLiteral("FeedGroupID"), QStringLiteral("FeedCode"),
                           QStringLiteral("SequenceNumber"), QStringLiteral("CountryID"), QStringLiteral("HerdID"),
                           QStringLiteral("Name"), QStringLiteral("ProcessingID")}),
            documentTable(feedTable("HerdParameterValue"),
                          {QStringLiteral("FeedStuffID"), QStringLiteral("FSTParameterID"),
                           QStringLiteral("OriginID")})};
}

} // namespace

// Keeps the column order of the database table. Names in requiredColumns are compared exactly, and
// one that matches no column has no effect. With the default empty list all columns are optional.
TDNTableSchema documentTable(const TableDef &table, const QStringList &requiredColumns)
{
    TDNTableSchema t;
    t.Name = table.name;
    for (const ColumnDef &c : table.columns) {
        TDNColumnSchema s;
        s.Name = c.name;
        s.Type = xsType(c);
        s.Required = requiredColumns.contains(c.name);
        t.Columns << s;
    }
    return t;
}

TDNSchema herdFeedStuffSchema() { return schema(QStringLiteral("HerdFeedStuffDataset"), herdFeedStuffTables()); }

TDNSchema recipeSchema()
{
    return schema(QStringLiteral("RecipeDataset"),
                  {{QStringLiteral("Ingredient"),
                    {col("FeedMixtureID", "xs:long", true), col("FeedStuffID", "xs:long", true),
                     col("FormattedFeedStuffID", "xs:string"), col("Amount", "xs:double"),
                     col("MixOrder", "xs:int")}}});
}

TDNSchema animalSchema()
{
    return schema(QStringLiteral("AnimalDataset"),
                  {{QStringLiteral("Animal"), {col("AnimalID", "xs:string", true), col("AnimalTypeID", "xs:string")}},
                   {QStringLiteral("AnimalParameterValue"),
                    {col("AnimalID", "xs:string", true), col("AnimalParameterID", "xs:string", true),
                     col("DecimalValue", "xs:double"), col("StringValue", "xs:string")}}});
}

TDNSchema rationSchema()
{
    return schema(QStringLiteral("RationDataset"),
                  {{QStringLiteral("RationIngredient"),
                    {col("FeedStuffID", "xs:long", true), col("AnimalID", "xs:string", true),
                     col("Amount", "xs:double")}}});
}

// The id column is spelled FeedStuffId here, unlike FeedStuffID in the other documents. Both
// tables of this document use the same spelling.
TDNSchema optimizationFeedstuffSchema()
{
    return schema(QStringLiteral("OptimizationFeedstuffDataset"),
                  {{QStringLiteral("OptimizationFeedstuff"), {col("FeedStuffId", "xs:long", true)}},
                   {QStringLiteral("FeedstuffLimit"),
                    {col("FeedStuffId", "xs:long", true), col("AnimalID", "xs:string", true),
                     col("Min", "xs:double"), col("Max", "xs:double")}}});
}

TDNSchema optimizationConstraintSchema()
{
    return schema(QStringLiteral("OptimizationConstraintDataset"),
                  {{QStringLiteral("OptimizationConstraint"),
                    {col("ParameterID", "xs:string", true), col("AnimalID", "xs:string", true),
                     col("Min", "xs:double"), col("Max", "xs:double")}}});
}

TDNSchema basicDataSchema()
{
    QList<TDNTableSchema> tables;
    // The tables follow the order of referenceTables, so reordering that list also reorders this
    // document. No column is marked required.
    for (const TableDef &t : referenceTables())
        tables << documentTable(t);
    return schema(QStringLiteral("BasicDataDataset"), tables);
}

TDNSchema synchronizationSchema()
{
    // Starts from the same two tables as the herd feedstuff document and keeps its data-set name
    // below. The answer therefore differs from that document only by the extra table for
    // renumbered feedstuffs.
    QList<TDNTableSchema> tables = herdFeedStuffTables();
    tables << TDNTableSchema{QStringLiteral("ChangedHerdFeedStuff"),
                             {col("HerdID", "xs:long", true), col("OldFormattedFeedStuffID", "xs:string", true),
                              col("NewFormattedFeedStuffID", "xs:string", true)}};
    return schema(QStringLiteral("HerdFeedStuffDataset"), tables);
}

bool emptyDataSetSchema(const QString &name, TDNSchema &out)
{
    // Surrounding blanks are ignored but letter case counts, which is why the second spelling of
    // the herd feedstuff name is listed separately. For an unknown name the output definition is
    // left untouched.
    const QString n = name.trimmed();
    if (n == QLatin1String("HerdFeedStuffDataset") || n == QLatin1String("HerdFeedStuffDataSet"))
        out = herdFeedStuffSchema();
    else if (n == QLatin1String("RecipeDataset"))
        out = recipeSchema();
    else if (n == QLatin1String("AnimalDataset"))
        out = animalSchema();
    else if (n == QLatin1String("RationDataset"))
        out = rationSchema();
    else if (n == QLatin1String("OptimizationFeedstuffDataset"))
        out = optimizationFeedstuffSchema();
    else if (n == QLatin1String("OptimizationConstraintDataset"))
        out = optimizationConstraintSchema();
    else
        return false;
    return true;
}

AnswerDocument::AnswerDocument(const TDNSchema &schema)
{
    // Set before the tables are created, with the same limit that readChangeDocument uses for
    // incoming documents.
    doc_.MaxStringLength = 2000;
    doc_.CreateTables(schema);
}

TDNDataSetTable &AnswerDocument::table(const QString &name)
{
    TDNDataSetTable *t = doc_.GetTable(name);
    // A table missing from the definition is reported as a system error, since the names are
    // chosen by the component and not by the caller.
    if (!t)
        throw ComponentError(systemErrorText(QStringLiteral("Svaret saknar tabellen %1").arg(name)));
    return *t;
}

void AnswerDocument::setField(TDNDataSetTable &t, const QString &column, const QVariant &value)
{
    platform::ds::Field *f = t.FindField(column);
    // A column that the document lacks is skipped, so a query may return more columns than the
    // definition has. Names beginning with DiffGram are left alone as well, even when the table
    // has such a field.
    if (!f || column.startsWith(QLatin1String("DiffGram")))
        return;
    // A NULL from the database clears the field instead of being converted, so it does not turn
    // into 0 or an empty text.
    if (!value.isValid() || value.isNull()) {
        f->Clear();
        return;
    }
    using platform::ds::FieldType;
    switch (f->DataType()) {
    case FieldType::Boolean:
        // Flags arrive as numbers from SQLite or as a boolean or text from a value map: 1 and
        // "true" give true, 0 and "false" give false. Other texts count as true only when they
        // parse as a nonzero whole number.
        f->SetAsBoolean(value.toString() == QLatin1String("true") || value.toLongLong() != 0);
        break;
    case FieldType::Float:
    case FieldType::Currency:
        f->SetAsFloat(value.toDouble());
        break;
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
        // All integer field types are filled through the 64-bit setter, so large record ids keep
        // their digits.
        f->SetAsLargeInt(value.toLongLong());
        break;
    default:
        f->SetAsString(value.toString());
    }
}

// The query must have been executed and must not have been advanced yet, because the loop starts
// with next() and a record already fetched would be left out. A query without records adds
// nothing. Each row is posted before the next one is appended.
void AnswerDocument::appendRows(const QString &tableName, QSqlQuery &query)
{
    TDNDataSetTable &t = table(tableName);
    while (query.next()) {
        const QSqlRecord rec = query.record();
        t.Append();
        for (int i = 0; i < rec.count(); ++i)
            setField(t, rec.fieldName(i), rec.value(i));
        t.Post();
    }
}

void AnswerDocument::appendRow(const QString &tableName, const QVariantMap &values)
{
    TDNDataSetTable &t = table(tableName);
    t.Append();
    for (auto it = values.begin(); it != values.end(); ++it)
        setField(t, it.key(), it.value());
    t.Post();
}

QString AnswerDocument::text() { return doc_.WriteXML(); }

void readChangeDocument(TDNDataSet &doc, const QString &text, const QString &expectedTable)
{
    // The row states must be switched on before the text is read. Operations such as applyRecord
    // depend on them to tell inserted, modified and deleted rows apart and to find the old values.
    doc.KeepRowStates = true;
    doc.MaxStringLength = 2000;
    try {
        doc.ReadXML(text);
    } catch (const platform::Exception &e) {
        // The reader's text is passed on without a prefix, while a missing table below gets the
        // structure form.
        throw ComponentError(e.message());
    }
    if (!doc.GetTable(expectedTable))
        throw ComponentError(structureErrorText(QStringLiteral("Dokumentet saknar tabellen %1").arg(expectedTable)));
}

} // namespace norforplan
