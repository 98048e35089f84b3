#include "Qlmst/QlmstEditRules.h"

#include "CommonSql/ExtUtils.h"
#include "app/KtoBer.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace qlmst {

namespace {

const QString F = u"ANDAGEKLVF"_s;
const QString T = u"ANDAGEKLVT"_s;
const QString MID = u"ANDAGEKLV"_s;

void setNull(QVariantMap &row, const QString &field) { row.insert(field, QVariant()); }
void setIfNull(QVariantMap &row, const QString &field, const QVariant &value)
{
    if (IsNull(row, field))
        row.insert(field, value);
}

int column(const QVariantMap &row) { return Int(row, u"IDQLMSTK"_s); }
int category(const QVariantMap &row) { return Int(row, u"IDFSTTYP"_s); }

// The column row with the number, or nullptr.
const QVariantMap *findColumn(const QVector<QVariantMap> &columns, int number)
{
    for (const QVariantMap &c : columns)
        if (column(c) == number)
            return &c;
    return nullptr;
}

bool isLevelField(const QString &field, int &level)
{
    if (!field.startsWith(u"VIAVK"_s))
        return false;
    bool ok = false;
    level = field.mid(5).toInt(&ok);
    return ok && level >= 1 && level <= kLevels;
}

} // namespace

// ---- Column chaining ----------------------------------------------------------

bool HasYieldLevel(const QVariantMap &column)
{
    for (int n = 1; n <= kLevels; ++n)
        if (!IsNull(column, Lvl("VIAVK", n)))
            return true;
    return false;
}

bool IsColumnActive(const QVariantMap &column, const TChainContext &context)
{
    const int cat = category(column);
    const bool weighed = cat == 4 || cat == 5 ? !(context.DryWeightCows.isNull() || !context.DryWeightCows.isValid())
                                              : !IsNull(column, u"VILEVVIKT"_s);
    if (!weighed)
        return false;
    switch (cat) {
    case 1:
        if (!IsNull(column, F))
            return true;
        if (IsNull(column, T))
            return false;
        return HasYieldLevel(column);
    case 2:
        if (context.FirstCalversIncluded || (IsNull(column, F) && IsNull(column, T)))
            return false;
        return HasYieldLevel(column);
    case 3: return HasYieldLevel(column);
    default: return true;
    }
}

void ClearColumn(QVariantMap &column)
{
    for (const QString &f : {MID, u"ANDRDAG"_s, u"VILEVVIKT"_s, u"ANDJUR"_s, u"KDHULLAND"_s, u"PCFETT"_s, u"PCPROT"_s})
        setNull(column, f);
    for (int n = 1; n <= kLevels; ++n)
        setNull(column, Lvl("VIAVK", n));
}

void SetColumnDefaults(QVariantMap &column, const TChainContext &context)
{
    const int cat = category(column);
    setIfNull(column, u"ANDJUR"_s, 1);
    if (IsNull(column, u"VILEVVIKT"_s) && context.AdultWeight.isValid() && !context.AdultWeight.isNull()) {
        const int adult = context.AdultWeight.toInt();
        column.insert(u"VILEVVIKT"_s, cat == 2 ? LiveWeightFromAdultWeight(adult) : adult);
    }
    if (cat != 4 && cat != 5) {
        setIfNull(column, u"PCFETT"_s, 4.0);
        setIfNull(column, u"PCPROT"_s, 3.4);
    }
}

void SetMidDay(QVariantMap &column, bool endDayEdited)
{
    if (!endDayEdited && !IsNull(column, MID))
        return;
    const int from = Int(column, F);
    if (IsNull(column, T))
        column.insert(MID, from + 50);
    else
        column.insert(MID, from + (Int(column, T) - from + 1) / 2);
}

void ChainColumns(QVector<QVariantMap> &columns, const TChainContext &context, int k)
{
    const bool endEdited = context.EditedField.toUpper() == T;
    int low = 1, high = kColumns * 100;
    if (k >= 1 && k <= 8) {
        low = k;
        high = qMin(k + 1, kColumns);
    } else if (k >= 9) {
        low = high = k;
    }
    QVector<int> window;
    for (int i = 0; i < columns.size(); ++i)
        if (column(columns[i]) >= low && column(columns[i]) <= high)
            window << i;
    std::sort(window.begin(), window.end(), [&](int a, int b) { return column(columns[a]) < column(columns[b]); });
    if (window.isEmpty())
        return;

    // the lowest column of the window starts or stops the chain
    QVariantMap &first = columns[window.first()];
    switch (column(first)) {
    case 1:
    case 5:
        if (IsNull(first, F) && IsNull(first, T))
            ClearColumn(first);
        else if (!IsNull(first, F) && IsNull(first, T))
            SetColumnDefaults(first, context);
        else if (!IsNull(first, F))
            SetMidDay(first, endEdited);
        break;
    case 9:
        if (IsNull(first, F) && IsNull(first, T))
            ClearColumn(first);
        else if (!IsNull(first, T) && IsNull(first, F))
            SetColumnDefaults(first, context);
        break;
    default: break;
    }

    const QVariantMap *before = nullptr;
    for (int i : window) {
        QVariantMap &row = columns[i];
        const bool wasEmpty = IsNull(row, F);
        const int cat = category(row);
        if (before && category(*before) == cat && IsNull(*before, T))
            setNull(row, F);
        if (column(row) > 1) {
            const QVariantMap *prev = findColumn(columns, column(row) - 1);
            if (prev && category(*prev) == cat) {
                if (IsNull(*prev, T))
                    setNull(row, F);
                else if (Int(*prev, T) < context.DaysMax)
                    row.insert(F, Int(*prev, T) + 1);
            }
        }
        if (!wasEmpty && IsNull(row, F))
            ClearColumn(row);
        else if (wasEmpty && !IsNull(row, F))
            SetColumnDefaults(row, context);
        else if (!IsNull(row, F))
            SetMidDay(row, endEdited);
        row.insert(u"KDAKTIV"_s, IsColumnActive(row, context));
        before = &row;
    }
}

// ---- The grid ----------------------------------------------------------------

bool CellEditable(const QString &fieldName, const QVariantMap &col, bool firstCalversIncluded)
{
    const QString field = fieldName.toUpper();
    const int cat = category(col);
    const int k = column(col);
    const bool dry = cat == 4 || cat == 5;
    const bool incl = firstCalversIncluded && cat == 2;
    const bool unstarted = IsNull(col, F);
    const bool first8 = k >= 1 && k <= 8;
    if (field == F)
        return !(cat >= 3 || incl || !((k == 1 || k == 5) && IsNull(col, T)));
    if (field == T)
        return !(cat >= 3 || incl || (unstarted && k != 9));
    if (field == MID)
        return !(dry || incl || (unstarted && k != 9));
    if (field == u"ANDJUR")
        return !(incl || (unstarted && first8));
    if (field == u"ANDRDAG")
        return !(cat >= 3 || incl || (unstarted && first8));
    if (field == u"VILEVVIKT" || field == u"PCFETT" || field == u"PCPROT")
        return !(dry || incl || (unstarted && first8));
    int level = 0;
    if (isLevelField(field, level)) {
        if (!IsNull(col, field))
            return !(dry || incl || (unstarted && first8));
        return !(dry || incl || (unstarted && cat != 3) ||
                 (level >= 2 && level <= 20 && IsNull(col, Lvl("VIAVK", level - 1))));
    }
    return true;
}

bool CellGrey(const QString &fieldName, const QVariantMap &col, bool firstCalversIncluded)
{
    const QString field = fieldName.toUpper();
    const int cat = category(col);
    if (cat == 2 && firstCalversIncluded)
        return true;
    int level = 0;
    if (cat == 3)
        return field == F || field == T || field == u"ANDRDAG";
    if (cat == 4 || cat == 5)
        return field == F || field == T || field == MID || field == u"ANDRDAG" || field == u"VILEVVIKT" ||
               field == u"PCFETT" || field == u"PCPROT" || isLevelField(field, level);
    return false;
}

TDayRange DayRange(const QString &fieldName, const QVariantMap &col, const QVariant &prevDaysTo,
                   const QVariant &nextDaysTo, int daysMin, int daysMax)
{
    const QString field = fieldName.toUpper();
    const int cat = category(col);
    if (cat >= 3)
        return {daysMin, daysMax};
    if (field == F)
        return {daysMin, daysMin};
    const auto present = [](const QVariant &v) { return v.isValid() && !v.isNull(); };
    if (field == T) {
        TDayRange r;
        r.Lowest = present(prevDaysTo) ? prevDaysTo.toInt() + 1 : daysMin + 1;
        if (present(nextDaysTo) && column(col) != kColumns)
            r.Highest = nextDaysTo.toInt() - 1 > r.Lowest ? nextDaysTo.toInt() - 1 : 0;
        else
            r.Highest = daysMax;
        return r;
    }
    TDayRange r;
    r.Lowest = IsNull(col, F) ? daysMin : Int(col, F);
    if (IsNull(col, T))
        r.Highest = daysMax;
    else
        r.Highest = Int(col, T) >= r.Lowest ? Int(col, T) : 0;
    return r;
}

QString DayRangeMessage(int value, const TDayRange &range)
{
    return QString::number(value) + u" är inte ett giltigt värde för fältet 'Dagar efter kalvning'. "_s +
           u"Tillåtna värden är mellan "_s + QString::number(range.Lowest) + u" och "_s +
           QString::number(range.Highest);
}

void CloseLevelGap(QVariantMap &column, int level)
{
    for (int m = level; m <= 20; ++m) {
        const QString next = Lvl("VIAVK", m + 1);
        if (m < 20 && !IsNull(column, next))
            column.insert(Lvl("VIAVK", m), column.value(next));
        else
            column.insert(Lvl("VIAVK", m), QVariant());
    }
}

// ---- Mean level from lactation curves -------------------------------------------

bool CurveDaySpan(const QVariantMap &col, int &a, int &e)
{
    const int cat = category(col);
    if (!IsNull(col, F)) {
        if (cat == 1 || cat == 2) {
            a = Int(col, F);
            e = IsNull(col, T) ? 0 : Int(col, T);
        } else {
            a = e = 0;
        }
        return true;
    }
    if (IsNull(col, MID))
        return false;
    if (cat == 3)
        a = e = Int(col, MID);
    else
        a = e = 0;
    return true;
}

QVector<int> CurveClasses(int category, bool firstCalversIncluded)
{
    if (category == 2)
        return {1};
    return firstCalversIncluded ? QVector<int>{1, 2, 3} : QVector<int>{2, 3};
}

TCurveAverages AverageFromCurves(int a, int e, const QVector<int> &classes,
                                 const std::function<std::optional<TLactationCurve>(int)> &curve,
                                 const std::function<std::optional<double>(int, int)> &share)
{
    double yield = 0, fat = 0, protein = 0, weight = 0;
    for (int k : classes) {
        const std::optional<TLactationCurve> c = curve(k);
        if (!c)
            continue;   // a class without a curve is left out
        for (int n = 1; n <= kCurveMonths; ++n) {
            const double s = (n - 1) * kDaysPerMonth + 1;
            const double m = n * kDaysPerMonth;
            if (a >= m)
                continue;
            const double from = qMax(double(a), s);
            const double to = e == 0 || e >= m ? m : double(e);
            const double days = to - from + 1;
            if (days < 0)
                break;
            const double w = share(k, n).value_or(0.5);
            yield += c->Milk[n - 1] * days * w;
            fat += c->Fat[n - 1] * days * w;
            protein += c->Protein[n - 1] * days * w;
            weight += days * w;
        }
    }
    TCurveAverages out;
    if (yield > 0)
        out.Yield = qRound64(RoundToDecimals(0, yield / weight));
    if (fat > 0)
        out.Fat = RoundToDecimals(1, fat / weight);
    if (protein > 0)
        out.Protein = RoundToDecimals(1, protein / weight);
    return out;
}

// ---- The yield-level series -------------------------------------------------------

void WriteYieldSeries(QVariantMap &column, int start, int step, int end)
{
    if (start < 1)
        return;
    const int d = qMax(step, 1);
    int c = start;
    bool done = false;
    for (int n = 1; n <= 20; ++n) {
        const bool rising = end >= start;
        if (!done && (rising ? c <= end : c >= end)) {
            column.insert(Lvl("VIAVK", n), c);
            c = rising ? c + d : c - d;
        } else {
            done = true;
            column.insert(Lvl("VIAVK", n), QVariant());
        }
    }
}

} // namespace qlmst
