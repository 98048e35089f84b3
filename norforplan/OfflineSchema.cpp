/*
 * Describes the tables of the offline database as data and turns the descriptions into SQL. The
 * two builders each run once and their lists live until the program ends, so the pointers that
 * allTables(), findTable() and TableDef::column() give out stay valid. createSchema() walks all
 * definitions and creates what is missing, while the queries take their column lists from the same
 * definitions; the order of columns here is therefore also the order in the results. Every name
 * passes through quotedIdentifier() on its way into a statement.
 */
#include "norforplan/OfflineSchema.h"

#include "platform/core/Exceptions.h"
#include "platform/sql/Transaction.h"
#include "platform/sql/Sqlite.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace norforplan {
namespace {

// Of these shorthands only B marks its column NOT NULL; the others accept NULL.
ColumnDef I(const char *n) { return {QString::fromLatin1(n), ColumnType::Integer, 0, false}; }
ColumnDef R(const char *n) { return {QString::fromLatin1(n), ColumnType::Real, 0, false}; }
// The length is part of the description only: columnSql() writes plain TEXT, so SQLite does not
// cut or refuse longer text.
ColumnDef T(const char *n, int len = 20) { return {QString::fromLatin1(n), ColumnType::Text, len, false}; }
ColumnDef B(const char *n) { return {QString::fromLatin1(n), ColumnType::Boolean, 0, true}; }
ColumnDef D(const char *n) { return {QString::fromLatin1(n), ColumnType::DateTime, 0, false}; }

TableDef ref(const char *name, std::vector<ColumnDef> cols, QStringList key)
{
    TableDef t;
    t.name = QString::fromLatin1(name);
    t.columns = std::move(cols);
    t.primaryKey = std::move(key);
    t.reference = true;
    return t;
}

TableDef table(const char *name, std::vector<ColumnDef> cols, QStringList key)
{
    // Clears the flag that ref() sets. The two NorFor feed tables below set it again after they
    // are added.
    TableDef t = ref(name, std::move(cols), std::move(key));
    t.reference = false;
    return t;
}

std::vector<TableDef> buildReferenceTables()
{
    using L = QStringList;
    std::vector<TableDef> v;
    v.push_back(ref("Country", {T("CountryID", 2), T("Name", 50)}, L{"CountryID"}));
    v.push_back(ref("FSTParameterSet", {T("SetName", 50)}, L{"SetName"}));
    // The pair as key lets a parameter belong to many sets but only once to each. These rows
    // decide which columns a set name pivots in the feedstuff queries.
    v.push_back(ref("FSTParameterSetting", {T("SetName", 50), T("FSTParameterID"), B("Standard")},
                    L{"SetName", "FSTParameterID"}));
    // SortOrder in this table sets the order of the pivot columns for every parameter set.
    v.push_back(ref("FSTParameter",
                    {T("FSTParameterID"), R("FSTParameterTypeID"), R("TextID"), R("UnitID"), T("Name", 50),
                     T("ShortName", 10), R("ShortNameTextID"), T("Unit", 50), R("StandardValue"),
                     R("ValidationMin"), R("ValidationMax"), B("Editable"), I("SortOrder"), B("NonAdditive"),
                     B("SecretParameter"), I("DecimalPlaces"), T("ParameterCalculation", 50),
                     T("DerivedCalculations", 250), T("MixtureCalculation", 50)},
                    L{"FSTParameterID"}));
    v.push_back(ref("FSTParameterType", {R("FSTParameterTypeID"), R("TextID"), T("Name", 50), I("SortOrder")},
                    L{"FSTParameterTypeID"}));
    v.push_back(ref("Owner", {R("OwnerID"), T("CountryID", 2), T("Name", 50)}, L{"OwnerID"}));
    // Ids are REAL here but INTEGER in the feedstuff tables. SQLite compares the two by numeric
    // value, so 12.0 still matches 12 in a join.
    v.push_back(ref("FeedType", {R("FeedTypeID"), R("FeedGroupID"), R("TextID"), T("Name", 50), B("Deleted")},
                    L{"FeedTypeID"}));
    v.push_back(ref("FeedGroup",
                    {R("FeedGroupID"), R("OwnerID"), R("TextID"), T("Name", 50), I("SortOrder"), B("Deleted")},
                    L{"FeedGroupID"}));
    // Keys are given by name, not by position: ProcessingID is the third column here.
    v.push_back(ref("Processing",
                    {T("Name", 50), R("TextID"), R("ProcessingID"), I("ParticleSize"), I("ValidationMin"),
                     I("ValidationMax")},
                    L{"ProcessingID"}));
    v.push_back(ref("Contractor", {I("ContractorID"), T("Name", 100), T("CountryID", 2)}, L{"ContractorID"}));
    v.push_back(ref("SilageAdditive", {I("SilageAdditiveID"), T("Name", 50), T("CountryID", 2)},
                    L{"SilageAdditiveID"}));
    v.push_back(ref("StorageType", {I("StorageTypeID"), R("TextID"), T("Name", 50)}, L{"StorageTypeID"}));
    v.push_back(ref("Variety", {I("VarietyID"), I("VarietyGroupID"), T("Name", 50), T("CountryID", 2)},
                    L{"VarietyID"}));
    v.push_back(ref("Region", {R("RegionID"), R("TextID"), T("Name", 50)}, L{"RegionID"}));
    v.push_back(ref("Origin", {T("OriginID", 3), R("TextID"), T("Name", 50)}, L{"OriginID"}));
    v.push_back(ref("SearchCriteria",
                    {R("SearchCriteriaID"), I("Number"), R("TextID"), T("Name", 50), T("Datatype", 10),
                     T("ValidOperations", 30), T("ReferenceTable"), T("ReferenceAttribute"),
                     T("DisplayAttribute"), R("ValidateMin"), R("ValidateMax"), T("AndOrOperator"),
                     T("Operation"), I("ParenthesisStart"), I("ParenthesisEnd"), T("Value", 50)},
                    L{"SearchCriteriaID"}));
    v.push_back(ref("AnimalParameter",
                    {T("AnimalParameterID"), T("AnimalTypeID"), R("TextID"), R("UnitID"), T("Name", 50),
                     T("Unit", 50), B("Mandatory"), R("ValidateMin"), R("ValidateMax"),
                     T("ValidStringValues", 200), B("IsDecimal"), B("Deleted")},
                    L{"AnimalParameterID"}));
    v.push_back(ref("AnimalType", {T("AnimalTypeID"), R("TextID"), T("Name", 50)}, L{"AnimalTypeID"}));
    v.push_back(ref("FRCParameter",
                    {T("FRCParameterID", 30), R("FRCParameterTypeID"), T("FRCParameterGroupID"), R("TextID"),
                     R("UnitID"), T("Name", 50), T("ShortName", 10), R("ShortNameTextID"), T("Unit", 50),
                     I("DecimalPlaces"), T("MinRecommendationCalculation"), T("MaxRecommendationCalculation"),
                     I("SortOrder"), B("Deleted")},
                    L{"FRCParameterID"}));
    v.push_back(ref("FRCParameterType", {R("FRCParameterTypeID"), R("TextID"), T("Name", 50), I("SortOrder")},
                    L{"FRCParameterTypeID"}));
    v.push_back(ref("FRCParameterGroup", {T("FRCParameterGroupID"), R("TextID"), T("Name", 50)},
                    L{"FRCParameterGroupID"}));
    v.push_back(ref("FRCParameterSet", {T("SetName", 50)}, L{"SetName"}));
    // SortOrder belongs to the setting here, so a parameter can stand at different places in
    // different sets; the FSTParameterSetting table has no such column.
    v.push_back(ref("FRCParameterSetting",
                    {T("SetName", 50), T("FRCParameterID", 30), B("Standard"), I("SortOrder")},
                    L{"SetName", "FRCParameterID"}));
    v.push_back(ref("OFCParameter",
                    {T("OFCParameterID", 30), R("FRCParameterTypeID"), T("FRCParameterGroupID"), R("TextID"),
                     R("UnitID"), T("Name", 50), T("ShortName", 10), R("ShortNameTextID"), T("Unit", 50),
                     I("DecimalPlaces"), T("ParameterCalculation", 30), T("MinRecommendationCalculation"),
                     T("MaxRecommendationCalculation"), I("SortOrder"), B("Deleted")},
                    L{"OFCParameterID"}));
    v.push_back(ref("OFCParameterSet", {T("SetName", 50), R("TextID"), T("Name", 30)}, L{"SetName"}));
    v.push_back(ref("OFCParameterSetting",
                    {T("SetName", 50), T("OFCParameterID", 30), B("Standard"), I("SortOrder")},
                    L{"SetName", "OFCParameterID"}));
    return v;
}

std::vector<ColumnDef> correctionFlags()
{
    // Both feedstuff tables take the flags from this one list, which keeps names and order alike.
    // A flag added here lands in both, after Organic in NorForFeedStuff but ahead of IsMixture in
    // HerdFeedStuff.
    return {B("FillValueCorrection"), B("GrassSilageCPcalculation"), B("IVOScorrection"),
            B("EFOScorrection"),      B("VOScorrection"),            B("UreaCorrection")};
}

std::vector<TableDef> buildFeedTables()
{
    using L = QStringList;
    std::vector<TableDef> v;

    std::vector<ColumnDef> nf{I("FeedStuffID"), T("FormattedFeedStuffID", 12), I("FeedGroupID"), I("FeedCode"),
                              I("FeedTypeID"),  I("RegionID"),  T("CountryID", 2), R("TextID"), T("Name", 50),
                              R("DescriptionTextID"), B("SecretAnalysis"), D("LastEdited"), I("ProcessingID"),
                              B("Organic")};
    for (auto &c : correctionFlags())
        nf.push_back(c);
    v.push_back(table("NorForFeedStuff", nf, L{"FeedStuffID"}));
    // Reference values are shipped, so the feed table is refreshed together with the reference tables.
    v.back().reference = true;

    // One value per feedstuff and parameter; the pivot in the queries relies on this key when it
    // reduces the rows with MAX.
    v.push_back(table("NorForParameterValue",
                      {I("FeedStuffID"), T("FSTParameterID"), T("OriginID", 3), I("NoOfAnalysis"), R("Deviation"),
                       R("Value")},
                      L{"FeedStuffID", "FSTParameterID"}));
    v.back().reference = true;

    // FeedStuffID alone is the key, so an id is unique across all herds and not just within one.
    // Mixtures live in the same table, marked by IsMixture.
    std::vector<ColumnDef> h{I("FeedStuffID"),     T("FormattedFeedStuffID", 24), I("FeedGroupID"),
                             I("FeedCode"),        I("FeedTypeID"),               I("SequenceNumber"),
                             I("RegionID"),        T("CountryID", 2),             I("HerdID"),
                             T("Name", 50),        B("SecretAnalysis"),           D("LastEdited"),
                             T("FSTVersion", 250), T("FRCVersion", 250),          D("NorForLastEdited"),
                             I("LabID"),           T("LabAnalysisID", 50),        B("Organic"),
                             B("ExcludeFromOrgCalcs"), B("ConversionFeed"),       B("OwnCrop"),
                             D("HarvestDate"),     I("CuttingNumber"),            R("Area"),
                             I("ContractorID"),    I("LotNumber"),                I("ProcessingID"),
                             R("StorageVolume"),   R("StorageLength"),            R("StorageWidth"),
                             R("StorageHeight"),   R("KgDryMatterPerM3"),         I("StorageTypeID"),
                             I("SilageAdditiveID"), I("Variety1ID"),              I("Variety2ID"),
                             I("KgNPerCutting"),   I("VarietyGroup1ID"),          I("VarietyGroup2ID"),
                             I("VarietyGroup3ID"), I("VarietyGroup4ID"),          R("VarietyGroup1Share"),
                             R("VarietyGroup2Share"), R("VarietyGroup3Share"),    R("VarietyGroup4Share"),
                             I("AdvisorNumber"),   T("AdvisorComment", 2000),     T("UserCode", 50)};
    for (auto &c : correctionFlags())
        h.push_back(c);
    for (auto &c : std::vector<ColumnDef>{B("IsMixture"), I("InUse"), B("Archive"), D("SyncTimestamp"),
                                          B("IsSyncDirty"), R("MixtureCost"), D("CreateDate"),
                                          T("LocalRegionID", 50), I("AboveSeaLevel"), T("IntegrityHash", 64)})
        h.push_back(c);
    // The reference flag stays false for this table and those after it, which sets the herds' own
    // data apart from the shipped data.
    v.push_back(table("HerdFeedStuff", h, L{"FeedStuffID"}));

    // No foreign key is declared, so deleting a HerdFeedStuff row does not by itself delete its
    // rows here or in Ingredient.
    v.push_back(table("HerdParameterValue", {I("FeedStuffID"), T("FSTParameterID"), T("OriginID", 3), R("Value")},
                      L{"FeedStuffID", "FSTParameterID"}));
    // A feedstuff can occur once in a mixture; a second share of it has to be added to Amount.
    // MixOrder is not part of the key, so two ingredients may have the same value, and the
    // ingredient query then orders them by FeedStuffID.
    v.push_back(table("Ingredient", {I("FeedMixtureID"), I("FeedStuffID"), R("Amount"), I("MixOrder")},
                      L{"FeedMixtureID", "FeedStuffID"}));
    v.push_back(table("OfflineDbInfo", {T("InfoKey", 50), T("InfoValue", 250)}, L{"InfoKey"}));
    return v;
}

// Text columns that hold ids or set names compare without regard to case, so
// "Price_kg" finds "Price_Kg" and "001-0001" finds its feed whatever the caller typed.
bool isIdText(const ColumnDef &c)
{
    // The suffix test is case-sensitive and covers any text column ending in ID, so LabAnalysisID
    // and LocalRegionID are included while Name and UserCode compare exactly. NOCASE also applies
    // to keys and indexes on these columns: two keys that differ only in the case of ASCII letters
    // count as duplicates.
    return c.type == ColumnType::Text
        && (c.name.endsWith(QLatin1String("ID")) || c.name == QLatin1String("SetName")
            || c.name == QLatin1String("InfoKey"));
}

QString columnSql(const ColumnDef &c)
{
    QString s = quotedIdentifier(c.name) + QLatin1Char(' ') + sqlTypeName(c.type);
    if (isIdText(c))
        s += QLatin1String(" COLLATE NOCASE");
    if (c.type == ColumnType::Boolean) {
        // The default lets an insert leave the flag out and still meet NOT NULL.
        if (c.notNull)
            s += QLatin1String(" NOT NULL DEFAULT 0");
        // SQLite does not enforce BOOLEAN as a type and would store a 5; this check is what limits
        // the column. Organic, for example, becomes BOOLEAN NOT NULL DEFAULT 0 with a check for 0
        // or 1.
        s += QStringLiteral(" CHECK (%1 IN (0,1))").arg(quotedIdentifier(c.name));
    }
    return s;
}

void exec(QSqlQuery &q, const QString &sql)
{
    // Raising here ends createSchema() before its commit.
    if (!q.exec(sql))
        throw platform::EDatabaseError(platform::sql::queryFailureText(q));
}

} // namespace

const ColumnDef *TableDef::column(const QString &n) const
{
    // Ignores case, as SQLite does for column names. The result points into this definition and is
    // null for an unknown name, which pivotIds() uses to tell parameters from record columns.
    for (const auto &c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QStringList TableDef::columnNames() const
{
    QStringList l;
    for (const auto &c : columns)
        l << c.name;
    return l;
}

const std::vector<TableDef> &referenceTables()
{
    // Built on first use and not changed afterwards; allTables() hands out pointers to the
    // elements, which adding a table later could invalidate.
    static const std::vector<TableDef> tables = buildReferenceTables();
    return tables;
}

const std::vector<TableDef> &feedTables()
{
    static const std::vector<TableDef> tables = buildFeedTables();
    return tables;
}

std::vector<const TableDef *> allTables()
{
    // Reference tables come first, then feed tables. The vector is new on each call, but it points
    // at the shared definitions.
    std::vector<const TableDef *> v;
    for (const auto &t : referenceTables())
        v.push_back(&t);
    for (const auto &t : feedTables())
        v.push_back(&t);
    return v;
}

const TableDef *findTable(const QString &name)
{
    for (const TableDef *t : allTables())
        if (t->name.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return nullptr;
}

// Both look-ups dereference the result directly, so the names must match those in
// buildFeedTables(); a renamed table has to be changed in both places.
const TableDef &herdFeedStuffTable() { return *findTable(QStringLiteral("HerdFeedStuff")); }
const TableDef &norForFeedStuffTable() { return *findTable(QStringLiteral("NorForFeedStuff")); }

QString sqlTypeName(ColumnType type)
{
    switch (type) {
    // The exact word matters: a single key column of type INTEGER, as in HerdFeedStuff, becomes
    // SQLite's rowid, so finding a row by id needs no separate index.
    case ColumnType::Integer: return QStringLiteral("INTEGER");
    case ColumnType::Real: return QStringLiteral("REAL");
    case ColumnType::Text: return QStringLiteral("TEXT");
    case ColumnType::Boolean: return QStringLiteral("BOOLEAN");
    // SQLite gives this type numeric affinity, yet a date written as ISO text cannot be read as a
    // number and stays text.
    case ColumnType::DateTime: return QStringLiteral("DATETIME");
    }
    return QStringLiteral("TEXT");
}

bool isPlainIdentifier(const QString &text)
{
    // A letter must come first, so Price_Kg passes while 1a, a-b and an empty name do not.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    return re.match(text).hasMatch();
}

QString quotedIdentifier(const QString &name)
{
    // Names cannot be bound like values, so they are checked instead. As a plain name holds no
    // quotation mark, nothing needs escaping when it is wrapped below.
    if (!isPlainIdentifier(name))
        throw platform::EDatabaseError(QStringLiteral("Invalid identifier: %1").arg(name));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString quotedColumnList(const TableDef &table)
{
    QStringList cols;
    // Follows the definition's order, so values bound for these columns must come in that order
    // too.
    for (const ColumnDef &c : table.columns)
        cols << quotedIdentifier(c.name);
    return cols.join(QLatin1String(", "));
}

QString sqlPlaceholders(qsizetype n)
{
    QStringList marks;
    // For n = 3 this gives three question marks separated by commas; for 0 it gives an empty
    // string.
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1String(", "));
}

void createSchema(QSqlDatabase db)
{
    // All tables and indexes are created in one unit, and the commit is reached only when every
    // statement has succeeded.
    platform::sql::Transaction unit(db);
    {
        QSqlQuery q(db);
        for (const TableDef *t : allTables()) {
            QStringList parts;
            for (const auto &c : t->columns)
                parts << columnSql(c);
            if (!t->primaryKey.isEmpty()) {
                QStringList key;
                for (const auto &k : t->primaryKey)
                    key << quotedIdentifier(k);
                // A key of several columns needs this table-level form. For Ingredient it names
                // FeedMixtureID, then FeedStuffID, so the key also serves searches by mixture
                // alone.
                parts << QStringLiteral("PRIMARY KEY (%1)").arg(key.join(QLatin1String(", ")));
            }
            // A table that already exists is left as it is. A column added to a definition
            // therefore appears only in newly created tables, not in an existing file.
            exec(q, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\n  %2\n)")
                        .arg(quotedIdentifier(t->name), parts.join(QLatin1String(",\n  "))));
        }
        // Look-ups the component and the program make by herd and by formatted id.
        exec(q, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS \"IX_NorForFeedStuff_Formatted\" "
                               "ON \"NorForFeedStuff\" (\"FormattedFeedStuffID\")"));
        // Herd first, then formatted id, matches the filter and the order of the herd feedstuff
        // query. Unlike the NorFor index it is not unique, as different herds can use the same
        // formatted id.
        exec(q, QStringLiteral("CREATE INDEX IF NOT EXISTS \"IX_HerdFeedStuff_Herd\" "
                               "ON \"HerdFeedStuff\" (\"HerdID\", \"FormattedFeedStuffID\")"));
        // The primary key begins with the mixture; this index serves the opposite question, which
        // mixtures contain a feedstuff.
        exec(q, QStringLiteral("CREATE INDEX IF NOT EXISTS \"IX_Ingredient_FeedStuff\" "
                               "ON \"Ingredient\" (\"FeedStuffID\")"));
        // The key begins with SetName and so does not help a search by parameter alone.
        exec(q, QStringLiteral("CREATE INDEX IF NOT EXISTS \"IX_FSTParameterSetting_Parameter\" "
                               "ON \"FSTParameterSetting\" (\"FSTParameterID\")"));
    }
    // The block above has ended the query by now, so no statement of it is still active at the
    // commit.
    unit.commit();
}

} // namespace norforplan
