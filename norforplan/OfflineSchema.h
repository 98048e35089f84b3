#pragma once
// The tables of the component's offline database: the NorFor reference tables,
// the NorFor feed table, and the herds' feedstuffs, parameter values and
// mixture ingredients. One description serves the CREATE statements, the loader
// of the shipped reference files and the DataSet XML schemas built from them.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <vector>

namespace norforplan {

enum class ColumnType {
    Integer,   // INTEGER
    Real,      // REAL ("float" of the documents)
    Text,      // TEXT, with a maximum length for the documents
    Boolean,   // BOOLEAN stored 0/1
    DateTime,  // DATETIME "yyyy-MM-ddTHH:mm:ss"
};

struct ColumnDef {
    QString name;
    ColumnType type = ColumnType::Text;
    int length = 0;          // text columns: the documents' maximum length (0: none given)
    bool notNull = false;    // flags that default to 0
};

struct TableDef {
    QString name;
    std::vector<ColumnDef> columns;
    QStringList primaryKey;  // empty: rowid only
    bool reference = false;  // one of the shipped reference tables (replaced by a refresh)

    const ColumnDef *column(const QString &name) const;  // by name, without regard to case
    QStringList columnNames() const;
};

// The reference tables in the order the basic-data document lists them
// (Country first, OFCParameterSetting last).
const std::vector<TableDef> &referenceTables();

// NorForFeedStuff, NorForParameterValue, HerdFeedStuff, HerdParameterValue, Ingredient,
// and the component's own information table.
const std::vector<TableDef> &feedTables();

// Every table of the database, reference tables first.
std::vector<const TableDef *> allTables();
const TableDef *findTable(const QString &name);  // without regard to case

// Record columns of HerdFeedStuff as the herd feedstuff lists read them.
const TableDef &herdFeedStuffTable();
const TableDef &norForFeedStuffTable();

// Creates every missing table and index in one transaction. Existing tables are left as they are.
void createSchema(QSqlDatabase db);

// The SQL type name a column is declared with.
QString sqlTypeName(ColumnType type);

// True for texts usable as a parameter id or a column alias: a letter, then letters, digits and "_".
bool isPlainIdentifier(const QString &text);

// A double-quoted SQL identifier (the text must pass isPlainIdentifier).
QString quotedIdentifier(const QString &name);
// The table's columns, quoted and separated by commas.
QString quotedColumnList(const TableDef &table);
// n bound-value marks "?, ?, ...".
QString sqlPlaceholders(qsizetype n);

} // namespace norforplan
