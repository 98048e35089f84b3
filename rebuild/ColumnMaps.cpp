/*
 * Reads the compiled-in tab-separated resource once into rows and groups them by old table name
 * into builder functions. BuildColumnMap looks up a builder and runs it; the builder clears the
 * given array and then adds the table's columns through AddSqlDbFld. An empty TargetName is the
 * sole mark of where a map ends, so clearing, searching and counting all rely on entries being
 * filled from index 0 without gaps.
 */
#include "rebuild/ColumnMaps.h"

#include "platform/core/Exceptions.h"

#include <QFile>

// Static libraries register their resources by hand, from the global namespace.
static void InitRebuildResources() { Q_INIT_RESOURCE(rebuild); }

namespace rebuild {

TSqlDbFlds SqlDbFlds;

namespace {
constexpr int kNameWidth = 32;

TColumnMapRow parseRow(const QStringList &cells)
{
    TColumnMapRow row;
    row.SqlTable = cells.value(0);
    // Upper case here matches the toUpper in BuildColumnMap, since the map of builders compares
    // its keys exactly. QStringList::value gives an empty string past the end, so a line with
    // fewer cells still parses.
    row.OldTable = cells.value(1).toUpper();
    row.Database = cells.value(2);
    TSqlDbFld &f = row.Field;
    f.TargetName = cells.value(3);
    f.SourceName = cells.value(4);
    f.FieldType = cells.value(5).isEmpty() ? QChar(u'N') : cells.value(5).at(0);
    f.Size = cells.value(6).toInt();
    f.Decimals = cells.value(7).toInt();
    f.AllowNull = cells.value(8) == QLatin1String("1");
    f.PrimaryKey = cells.value(9) == QLatin1String("1");
    f.ThirdFlag = cells.value(10) == QLatin1String("1");
    const QString def = cells.value(11);
    if (!def.isEmpty()) {
        // A cell that parses as a whole number becomes a number, so "0" gives 0 and "007" gives 7;
        // other text stays text. An empty cell leaves the null QVariant.
        bool ok = false;
        const qlonglong n = def.toLongLong(&ok);
        f.DefaultValue = ok ? QVariant(n) : QVariant(def);
    }
    return row;
}

QList<TColumnMapRow> loadRows()
{
    InitRebuildResources();
    QFile file(QStringLiteral(":/rebuild/columnmaps.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Exception(QStringLiteral("Kolumnkartorna saknas i programmet."));
    QList<TColumnMapRow> rows;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line.remove(QLatin1Char('\r'));
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        rows.append(parseRow(line.split(QLatin1Char('\t'))));
    }
    return rows;
}
} // namespace

void ClearSqlDbFlds(TSqlDbFlds &flds, int high)
{
    for (int i = 0; i <= high && i < kSqlDbFldCount; ++i)
        flds[i] = TSqlDbFld();
}

int FirstFreeSqlDbFld(const TSqlDbFlds &flds)
{
    for (int i = 0; i < kSqlDbFldCount; ++i)
        if (flds[i].TargetName.isEmpty())
            return i;
    return -1;
}

int SqlDbFldCount(const TSqlDbFlds &flds)
{
    // The index of the first free entry is also the count: with 0 to 4 filled, the first free is
    // 5.
    const int free = FirstFreeSqlDbFld(flds);
    return free < 0 ? kSqlDbFldCount : free;
}

int AddSqlDbFld(TSqlDbFlds &flds, int high, const QString &targetName, const QString &sourceName, QChar fieldType,
                int size, int decimals, bool allowNull, bool primaryKey, bool thirdFlag)
{
    const int i = FirstFreeSqlDbFld(flds);
    if (i < 0 || i > high)
        throw platform::ERangeError(QStringLiteral("SqlDbFlds out of range: ") + targetName);
    TSqlDbFld &f = flds[i];
    // DefaultValue is not written here; the builder sets it through the returned index. An empty
    // target name would leave the entry free, and the next call would overwrite it.
    f.TargetName = targetName.left(kNameWidth);
    f.SourceName = sourceName.left(kNameWidth);
    f.FieldType = fieldType;
    f.Size = size;
    f.Decimals = decimals;
    f.AllowNull = allowNull;
    f.PrimaryKey = primaryKey;
    f.ThirdFlag = thirdFlag;
    return i;
}

const QList<TColumnMapRow> &ColumnMapRows()
{
    // Parsed on the first call; if loadRows throws, the next call tries again.
    static const QList<TColumnMapRow> rows = loadRows();
    return rows;
}

const std::map<QString, TMapBuilder> &MapBuilders()
{
    static const std::map<QString, TMapBuilder> builders = [] {
        std::map<QString, TMapBuilder> result;
        for (const TColumnMapRow &row : ColumnMapRows()) {
            if (result.count(row.OldTable))
                continue;
            const QString table = row.OldTable;
            // The builder holds its own copy of the name and scans all rows, so a table's rows
            // need not stand together in the resource.
            result[table] = [table](TSqlDbFlds &flds) {
                ClearSqlDbFlds(flds, kSqlDbFldHigh);
                for (const TColumnMapRow &r : ColumnMapRows()) {
                    if (r.OldTable != table)
                        continue;
                    const TSqlDbFld &f = r.Field;
                    const int i = AddSqlDbFld(flds, kSqlDbFldHigh, f.TargetName, f.SourceName, f.FieldType, f.Size,
                                              f.Decimals, f.AllowNull, f.PrimaryKey, f.ThirdFlag);
                    flds[i].DefaultValue = f.DefaultValue;
                }
            };
        }
        return result;
    }();
    return builders;
}

bool BuildColumnMap(const QString &oldTable, TSqlDbFlds &flds)
{
    const auto it = MapBuilders().find(oldTable.toUpper());
    if (it == MapBuilders().end())
        return false;
    it->second(flds);
    return true;
}

} // namespace rebuild
