#pragma once
// The DataSet XML documents the component answers with and reads: their
// definitions (data-set name, namespace, tables, columns with their XML Schema
// types) and the small helpers that move rows between SQL results and
// document tables.

#include "norfor/xml/DNDataSet.h"
#include "norforplan/OfflineSchema.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>

namespace norforplan {

// Missing value of a NorFor parameter (any magnitude of 1e180 or more counts as missing).
inline constexpr double kMissingValue = -1e180;
inline bool isMissingValue(double x) { return x <= -1e180 || x >= 1e180; }

// "HerdFeedStuffDataset": tables "HerdFeedStuff" (every record column of a herd feedstuff) and
// "HerdParameterValue" (FeedStuffID, FSTParameterID, OriginID, Value).
TDNSchema herdFeedStuffSchema();
// "RecipeDataset": table "Ingredient" (FeedMixtureID, FeedStuffID, FormattedFeedStuffID, Amount, MixOrder).
TDNSchema recipeSchema();
// The calculation inputs: "AnimalDataset", "RationDataset", "OptimizationFeedstuffDataset",
// "OptimizationConstraintDataset".
TDNSchema animalSchema();
TDNSchema rationSchema();
TDNSchema optimizationFeedstuffSchema();
TDNSchema optimizationConstraintSchema();
// "BasicDataDataset": the 26 reference tables in the order the program loads them.
TDNSchema basicDataSchema();
// The answer of Synchronize and DownloadOnly: the herd feedstuff document's tables (rejected rows in
// "HerdFeedStuff") plus "ChangedHerdFeedStuff" (HerdID, OldFormattedFeedStuffID, NewFormattedFeedStuffID).
TDNSchema synchronizationSchema();

// The document definition GetEmptyDataSet answers for a name (exact names, and "HerdFeedStuffDataSet"
// as the synchronisation spells it); false for any other name.
bool emptyDataSetSchema(const QString &name, TDNSchema &schema);

// One document table from a table of the offline database: integer ids as xs:long, other integers
// xs:int, reals xs:double, texts xs:string, flags xs:boolean, date-times xs:dateTime.
TDNTableSchema documentTable(const TableDef &table, const QStringList &requiredColumns = {});

// An answer document being built: the tables of the schema, rows appended with append().
class AnswerDocument {
public:
    explicit AnswerDocument(const TDNSchema &schema);
    TDNDataSetTable &table(const QString &name);
    // Appends one row per record of the query: columns matched by name, without regard to case; columns
    // the query lacks stay empty.
    void appendRows(const QString &tableName, QSqlQuery &query);
    // Appends one row from name/value pairs.
    void appendRow(const QString &tableName, const QVariantMap &values);
    QString text();

private:
    void setField(TDNDataSetTable &t, const QString &column, const QVariant &value);
    TDNDataSet doc_;
};

// Reads a document the program sent, keeping every row's change state. Raises ComponentError with
// the reader's text when the document cannot be taken whole.
void readChangeDocument(TDNDataSet &doc, const QString &text, const QString &expectedTable);

} // namespace norforplan
