#pragma once
// The column maps of the old tables. Every old table that is converted has a
// map: one definition per SQL column saying where its value comes from in the
// old table. The maps are the rows of "columnmaps.tsv" (compiled in), one
// builder per old table that fills the shared array `SqlDbFlds` in the file's
// order just before its table is copied (RowCopier.h reads it).
//
// The array has a fixed size of 374 entries; a map is the run of entries from
// index 0 up to the first whose `TargetName` is empty. The largest map
// (rv_besvar, 373 columns) fits with one entry to spare.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <map>

namespace rebuild {

struct TSqlDbFld {
    QString SourceName;        // the old column when it differs from TargetName
    QString TargetName;        // empty: a free entry, the end of the map
    QChar FieldType = u'N';    // dBase letter of the old column
    int Size = 0;
    int Decimals = 0;
    bool AllowNull = true;
    bool PrimaryKey = false;
    bool ThirdFlag = false;
    QVariant DefaultValue;     // for a column the old table lacks (null: none)
};

constexpr int kSqlDbFldCount = 374;
constexpr int kSqlDbFldHigh = kSqlDbFldCount - 1;
using TSqlDbFlds = std::array<TSqlDbFld, kSqlDbFldCount>;

// The array the builders fill (one per process, like the conversion itself).
extern TSqlDbFlds SqlDbFlds;

// Resets entries 0 to `high` to their cleared values.
void ClearSqlDbFlds(TSqlDbFlds &flds, int high);
// The first entry whose TargetName is empty; -1 when none is.
int FirstFreeSqlDbFld(const TSqlDbFlds &flds);
// Writes a definition into the first free entry and returns its index; names
// are cut to 32 characters. A full array raises platform::ERangeError
// "SqlDbFlds out of range: " + target name.
int AddSqlDbFld(TSqlDbFlds &flds, int high, const QString &targetName, const QString &sourceName, QChar fieldType,
                int size, int decimals, bool allowNull, bool primaryKey, bool thirdFlag);
// The number of entries of the map (up to the first free one).
int SqlDbFldCount(const TSqlDbFlds &flds);

// One map entry of "columnmaps.tsv".
struct TColumnMapRow {
    QString SqlTable;    // "rv_besupp"
    QString OldTable;    // "BESUPP"
    QString Database;    // "common" or "herd"
    TSqlDbFld Field;
};

// Every row of the compiled-in maps, in file order.
const QList<TColumnMapRow> &ColumnMapRows();

// The builders by old table name (upper case): each clears the array and adds
// its table's columns in map order.
using TMapBuilder = std::function<void(TSqlDbFlds &)>;
const std::map<QString, TMapBuilder> &MapBuilders();
// Runs the builder of an old table (name without regard to case); false when
// the table has no map (FODTAB, RASINS, BESRASINS and any other name).
bool BuildColumnMap(const QString &oldTable, TSqlDbFlds &flds);

} // namespace rebuild
