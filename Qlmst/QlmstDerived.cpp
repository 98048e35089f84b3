/*
 * Derives titles, gestation days and weights from a header row and a column row on each call,
 * storing nothing. The column's IDFSTTYP picks the path: types 4 and 5 go by level and header, the
 * others mostly read the column's own fields. CurrentWeight and LevelTitle split the levels of
 * types 4 and 5 at the same points, so a change to one split belongs in both.
 */
#include "Qlmst/QlmstDerived.h"

#include "app/KtoBer.h"
#include "norfor/FoderstatNF.h"
#include "platform/dataset/DataSet.h"

using namespace Qt::Literals::StringLiterals;

namespace qlmst {

QString CategoryName(int category) { return QlmstCategoryName(category); }

int DefaultCategory(int column)
{
    // Columns count from 1 and the array from 0, so column 9 reads categories[8], which is 3.
    static const int categories[kColumns] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 4, 5};
    return column >= 1 && column <= kColumns ? categories[column - 1] : 0;
}

QString ColumnTitle(const QVariantMap &column)
{
    return QlmstColumnTitle(Int(column, u"IDFSTTYP"_s), Val(column, u"ANDAGEKLVF"_s), Val(column, u"ANDAGEKLVT"_s));
}

QVariantMap RowValues(const platform::ds::DataSet &row)
{
    QVariantMap values;
    if (!row.Active() || row.IsEmpty())
        return values;
    // QVariantMap keys are case-sensitive, so names are upper-cased here to match the literals
    // used in the lookups.
    for (const platform::ds::Field *f : row.Fields())
        values.insert(f->FieldName().toUpper(), f->Value());
    return values;
}

QVariant GestationDay(const QVariantMap &header, const QVariantMap &column, int level)
{
    switch (Int(column, u"IDFSTTYP"_s)) {
    case 4: return DryPeriodGestDay();
    case 5:
        return CloseUpGestDay(level, Int(header, u"KDRAS"_s), Int(header, u"ANTDFKLVKO"_s),
                              Int(header, u"ANTDFKLVFK"_s));
    default: return Val(column, u"ANDRDAG"_s);
    }
}

QVariant CurrentWeight(const QVariantMap &header, const QVariantMap &column, int level)
{
    // With KDFKIKO set, VILVIKTSKO serves every level of types 4 and 5. Without it, level 3 of
    // type 5 takes VILVIKTSFK.
    const bool included = Flag(header, u"KDFKIKO"_s);
    switch (Int(column, u"IDFSTTYP"_s)) {
    case 4: return level == 1 || included ? Val(header, u"VILVIKTSKO"_s) : Val(header, u"VILVIKTSFK"_s);
    case 5: return level <= 2 || included ? Val(header, u"VILVIKTSKO"_s) : Val(header, u"VILVIKTSFK"_s);
    default: return Val(column, u"VILEVVIKT"_s);
    }
}

QString LevelTitle(const QVariantMap &header, const QVariantMap &column, int level)
{
    const bool included = Flag(header, u"KDFKIKO"_s);
    const QString unit = Flag(header, u"KDAVKMJK"_s) ? u" kg mjölk"_s : u" kg ECM"_s;
    switch (Int(column, u"IDFSTTYP"_s)) {
    case 4:
        if (level == 1)
            return u"Äldre kor"_s;
        return level == 2 && !included ? u"1:a kalvare"_s : QString();
    case 5:
        switch (level) {
        case 1: return u"Äldre kor -"_s + QString::number(Int(header, u"ANTDFKLVKO"_s)) + u" d f klv"_s;
        case 2: return u"Äldre kor vid klv"_s;
        case 3:
            return included ? QString()
                            : u"1:a kalvare -"_s + QString::number(Int(header, u"ANTDFKLVFK"_s)) + u" d f klv"_s;
        case 4: return included ? QString() : u"1:a kalvare vid klv"_s;
        default: return {};
        }
    default: {
        const QString field = Lvl("VIAVK", level);
        if (level < 1 || level > kLevels || IsNull(column, field))
            return {};
        // A VIAVK3 of 30 gives "30 kg ECM (3)", while level 21 ends in "(medel)" instead of its
        // number.
        const QString yield = QString::number(Int(column, field));
        if (level == kMeanLevel)
            return yield + unit + u" (medel)"_s;
        return yield + unit + u" ("_s + QString::number(level) + u')';
    }
    }
}

} // namespace qlmst
