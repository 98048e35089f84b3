#pragma once
// The values a type ration's rows imply without storing them: the category
// names of its columns, a column's title, the gestation day and current weight
// of a level and a level's title. A column row is read as a QVariantMap keyed
// by upper-case field names (IDFSTTYP, ANDAGEKLVF, VIAVK1 ...), the header row
// the same way (KDFKIKO, KDRAS, ANTDFKLVKO ...); an absent key counts as null.
// The type-ration window and its editor both read them from here.

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace platform::ds {
class DataSet;
}

namespace qlmst {

inline constexpr int kLevels = 21;        // 20 yield levels and the mean level 21
inline constexpr int kMeanLevel = 21;
inline constexpr int kColumns = 11;       // the columns of a type ration
inline constexpr int kMaxIdQlmst = 32767;

// "Äldre kor", "1:a kalvare", "Utslagskor", "Sinkor, lågdräktiga",
// "Sinkor, högdräktiga" for 1 to 5; empty otherwise.
QString CategoryName(int category);
// The category of column 1 to 11 of a new ration (1,1,1,1,2,2,2,2,3,4,5); 0 outside.
int DefaultCategory(int column);

// Field name with a level number: Lvl("VIAVK", 3) is "VIAVK3".
inline QString Lvl(const char *base, int level) { return QLatin1String(base) + QString::number(level); }

// A value of a row; null when absent.
inline QVariant Val(const QVariantMap &row, const QString &field) { return row.value(field); }
inline bool IsNull(const QVariantMap &row, const QString &field)
{
    const QVariant v = row.value(field);
    return !v.isValid() || v.isNull();
}
inline int Int(const QVariantMap &row, const QString &field) { return row.value(field).toInt(); }
inline bool Flag(const QVariantMap &row, const QString &field) { return row.value(field).toBool(); }

// The current row of a data set as such a map (empty when there is none).
QVariantMap RowValues(const platform::ds::DataSet &row);

// The column title (BEQLMSTK): the name, then " T" or " F-T" by the day limits.
QString ColumnTitle(const QVariantMap &column);
// The gestation day (DRDAG) of a level of the column.
QVariant GestationDay(const QVariantMap &header, const QVariantMap &column, int level);
// The current weight (VILEVVIKT2) of a level of the column; null when its source is.
QVariant CurrentWeight(const QVariantMap &header, const QVariantMap &column, int level);
// The title of a level; empty when the level does not exist.
QString LevelTitle(const QVariantMap &header, const QVariantMap &column, int level);

} // namespace qlmst
