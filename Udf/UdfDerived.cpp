/*
 * Derives what a feeding plan for young stock shows and stores beyond the typed values: header
 * texts, lower limits, interval starts, ages and dates, and the third value of the growth
 * calculator. Header and intervals come as field maps, and results are written back into them or
 * returned; nothing is kept between calls. An interval runs from FOM to TOM, both included, in
 * kilograms or in days of age as KDUDFTYP says. RecalcIntervalDates first has ChainIntervals
 * complete the starts, then carries date and age from row to row. Growth is in grams a day, hence
 * the divisions by 1000.
 */
#include "Udf/UdfDerived.h"

#include "norfor/FoderstatNF.h"
#include "platform/core/Exceptions.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace udf {

namespace {

// Day 0 of the day numbers, so 1900-01-01 is day 2. DayNumber and DateOfDayNumber must count from
// the same day.
const QDate kDayZero(1899, 12, 30);

// A stored date (QDate, date-time or "yyyy-MM-dd" text); invalid when empty.
QDate dateOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    // Ten characters hold the date part, so a time after it in the text does not spoil the
    // parsing.
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

// A whole number stored as empty when it is 0.
QVariant emptyZero(int v) { return v == 0 ? QVariant() : QVariant(v); }

// The null test matters: an empty basis converts to 0 and would otherwise pass for weight.
bool byWeight(const QVariant &basis) { return basis.isValid() && !basis.isNull() && basis.toInt() == 0; }
bool byAge(const QVariant &basis) { return basis.isValid() && !basis.isNull() && basis.toInt() == 1; }

// Truncation that does not lose a whole number to the representation of a
// product such as 2000 × 0.5665.
int truncated(double v) { return int(std::trunc(v + (v >= 0 ? 1e-9 : -1e-9))); }

} // namespace

// Under the default rounding mode a tie goes to the even number: 62.5 gives 62 and 63.5 gives 64.
int RoundEven(double v) { return int(std::nearbyint(v)); }

// ---- header -------------------------------------------------------------------

QString AnimalTypeName(int kind)
{
    switch (kind) {
    case 1: return u"Mjölkko"_s;
    case 2: return u"Kviga"_s;
    case 3: return u"Tjur"_s;
    case 4: return u"Stut"_s;
    default: return {};
    }
}

QString RaisingText(const QVariant &live)
{
    if (!live.isValid() || live.isNull())
        return {};
    return live.toBool() ? u"Liv"_s : u"Slakt"_s;
}

QString ListTypeText(const QVariant &basis, const QVariant &kind)
{
    QString text;
    if (byWeight(basis))
        text = u"Vikt"_s;
    else if (byAge(basis))
        text = u"Ålder"_s;
    else
        return {};
    if (kind.isValid() && !kind.isNull())
        text += u" - "_s + AnimalTypeName(kind.toInt());
    return text;
}

// Reads the stored codes and overwrites the derived entries, so it has to run again after a code
// changes. Without an animal type the type name becomes empty, since 0 matches no case.
void DeriveHeader(QVariantMap &header)
{
    const QVariant kind = header.value(u"KDDJTYP"_s);
    header.insert(u"KDKOEN"_s, IsNull(header, u"KDDJTYP"_s) ? QVariant() : QVariant(KoenFromDjurTyp(kind.toInt())));
    header.insert(u"BEDJTYP"_s, AnimalTypeName(kind.toInt()));
    header.insert(u"BESLAKTLIV"_s, RaisingText(header.value(u"KDLIV"_s)));
    header.insert(u"BEUDFSTTYP"_s, ListTypeText(header.value(u"KDUDFTYP"_s), kind));
}

// The smallest whole number above the limit, which is the start weight itself for animals raised
// to live and a share of it otherwise. A bull at 2000 has the limit 1133 and gets 1134; a heifer
// at 600 has 310.2 and gets 311. Other animal types get 0.
int MinEndWeight(const QVariantMap &header)
{
    const double start = header.value(u"VISTVIKT"_s).toDouble();
    if (Flag(header, u"KDLIV"_s))
        return truncated(start) + 1;
    switch (Int(header, u"KDDJTYP"_s)) {
    case 2: return truncated(start * 0.517) + 1;
    case 3:
    case 4: return truncated(start * 0.5665) + 1;
    default: return 0;
    }
}

// Turns days into months of 30.44 days and takes the next whole month: 400 days are 13.14 months
// and give 14.
int MinEndAge(const QVariantMap &header) { return truncated(header.value(u"ANDAGST"_s).toDouble() / 30.44) + 1; }

// ---- intervals as the window reads them ------------------------------------------

QString IntervalTitle(const QVariant &basis, const QVariantMap &interval)
{
    QString unit;
    if (byWeight(basis))
        unit = u"kg"_s;
    else if (byAge(basis))
        unit = u"dagar"_s;
    const QString fom = IsNull(interval, u"FOM"_s) ? QString() : QString::number(Int(interval, u"FOM"_s));
    const QString tom = IsNull(interval, u"TOM"_s) ? QString() : QString::number(Int(interval, u"TOM"_s));
    return fom + u" - "_s + tom + u' ' + unit;
}

TIntervalView DeriveInterval(const QVariantMap &header, const QVariantMap &interval)
{
    TIntervalView view;
    const QVariant basis = header.value(u"KDUDFTYP"_s);
    const int startAge = Int(interval, u"ANSTAALDER"_s);
    if (!IsNull(interval, u"FOM"_s) && !IsNull(interval, u"TOM"_s)) {
        const int fom = Int(interval, u"FOM"_s), tom = Int(interval, u"TOM"_s);
        // Both ends count, so 100 to 149 is a span of 50.
        const int span = tom - fom + 1;
        int days = span;
        if (!byAge(basis)) {
            const double growth = interval.value(u"VITILLVXTD"_s).toDouble();
            // Kilograms divided by kilograms a day: 50 kg at 800 g a day is 62.5, rounded to 62
            // days. Without growth the count is 0, which also avoids a division by zero.
            days = growth > 0 ? RoundEven(span / (growth / 1000.0)) : 0;
        }
        view.Days = days;
        // EndAge is the age at which the next interval starts: 100 plus 62 days gives 162. An end
        // past kMaxAge falls back to the start age. Comparing with the difference keeps the sum
        // from overflowing.
        view.EndAge = days > kMaxAge - startAge ? startAge : startAge + days;
        view.MeanValue = (fom + tom) / 2;
    }
    view.Title = IntervalTitle(basis, interval);
    const bool live = Flag(header, u"KDLIV"_s);
    const int kind = Int(header, u"KDDJTYP"_s), breed = Int(header, u"KDRAS"_s), months = Int(header, u"ANMANSL"_s);
    // HeiferGestDay is given ages. By weight they are the derived start and end age; by age FOM
    // and TOM already are the ages.
    if (byWeight(basis))
        view.GestDay = HeiferGestDay(kind, live, startAge, view.EndAge.toInt(), breed, months);
    else if (byAge(basis))
        view.GestDay = HeiferGestDay(kind, live, Int(interval, u"FOM"_s), Int(interval, u"TOM"_s), breed, months);
    return view;
}

// ---- intervals as the editor keeps them -------------------------------------------

QVariant EditorEndAge(const QVariant &basis, const QVariantMap &interval)
{
    if (!byWeight(basis) || IsNull(interval, u"FOM"_s) || IsNull(interval, u"TOM"_s))
        return {};
    // after a break in the chain a later interval has no start age to count from
    if (Int(interval, u"IDUDFSTK"_s) > 1 && IsNull(interval, u"ANSTAALDER"_s))
        return {};
    const double growth = interval.value(u"VITILLVXTD"_s).toDouble();
    const int span = Int(interval, u"TOM"_s) - Int(interval, u"FOM"_s) + 1;
    // One day less than in DeriveInterval, because the editor shows the last day inside the
    // interval: 62 days from age 100 end at 161, not 162.
    const int days = growth > 0 ? RoundEven(span / (growth / 1000.0)) - 1 : 0;
    const int start = Int(interval, u"ANSTAALDER"_s);
    const int end = start + days > kMaxAge ? start : start + days;
    // the last day is never before the first
    return emptyZero(std::max(end, start));
}

bool IsIntervalComplete(const QVariant &basis, const QVariant &endAgeMonths, const QVariantMap &interval)
{
    const bool span = !IsNull(interval, u"FOM"_s) && !IsNull(interval, u"TOM"_s);
    const bool growth = !IsNull(interval, u"VITILLVXTD"_s);
    if (byWeight(basis))
        return span && growth;
    // By age the span already gives the number of days, so an end age in months can stand in for
    // the growth.
    if (byAge(basis))
        return span && (growth || (endAgeMonths.isValid() && !endAgeMonths.isNull()));
    return false;
}

void ClearGrowthAndAnimals(QVariantMap &interval)
{
    interval.insert(u"VITILLVXTD"_s, QVariant());
    interval.insert(u"ANDJUR"_s, QVariant());
}

// An empty result means the span is accepted; equal ends are, and so is a span with an open end.
// The message starts with the field the user typed in, so 200 to 150 reads differently depending
// on which end was edited.
QString IntervalSpanRefusal(const QString &typedField, const QVariant &from, const QVariant &to)
{
    const QVariantMap span = {{u"FOM"_s, from}, {u"TOM"_s, to}};
    if (IsNull(span, u"FOM"_s) || IsNull(span, u"TOM"_s) || to.toInt() >= from.toInt())
        return {};
    const QString fom = u"'Fr o m' ("_s + QString::number(from.toInt()) + u')';
    const QString tom = u"'T o m' ("_s + QString::number(to.toInt()) + u')';
    if (typedField.compare(u"FOM"_s, Qt::CaseInsensitive) == 0)
        return fom + u" får inte vara större än "_s + tom + u'.';
    return tom + u" får inte vara mindre än "_s + fom + u'.';
}

// Keeps two cases apart: nullopt when there is no previous interval, and a null value when there
// is one but its end is open. ChainIntervals leaves FOM alone in the first case and clears it in
// the second.
std::optional<QVariant> PrevIntervalTom(const QVector<QVariantMap> &intervals, int k)
{
    if (k <= 1)
        return std::nullopt;
    for (const QVariantMap &row : intervals)
        if (Int(row, u"IDUDFSTK"_s) == k - 1)
            return IsNull(row, u"TOM"_s) ? QVariant() : row.value(u"TOM"_s);
    return std::nullopt;
}

// With k = 0 all rows are handled, otherwise interval k and the one after it, whose start depends
// on k's end. An empty FOM is filled with the previous TOM plus one, so 149 gives 150; a FOM
// already set is kept, even when that leaves a gap.
void ChainIntervals(QVector<QVariantMap> &intervals, const QVariantMap &header, int k)
{
    const QVariant basis = header.value(u"KDUDFTYP"_s);
    const QVariant endAge = header.value(u"ANMANSL"_s);
    const int last = k == 0 ? kIntervals : std::min(k + 1, kIntervals);
    bool first = true;
    for (QVariantMap &row : intervals) {
        const int n = Int(row, u"IDUDFSTK"_s);
        if (k != 0 && (n < k || n > last))
            continue;
        if (first && IsNull(row, u"FOM"_s) && IsNull(row, u"TOM"_s))
            ClearGrowthAndAnimals(row);
        first = false;
        const bool fomWasSet = !IsNull(row, u"FOM"_s);
        const std::optional<QVariant> prev = PrevIntervalTom(intervals, n);
        if (prev) {
            if (prev->isNull() || !prev->isValid())
                row.insert(u"FOM"_s, QVariant());
            else if (prev->toInt() < kMaxAge && IsNull(row, u"FOM"_s))
                row.insert(u"FOM"_s, prev->toInt() + 1);
        }
        // Growth and animal count belonged to a span that has now lost its start.
        if (fomWasSet && IsNull(row, u"FOM"_s))
            ClearGrowthAndAnimals(row);
        // Comes last, because the steps above may have changed FOM or cleared the growth it tests.
        row.insert(u"KDAKTIV"_s, IsIntervalComplete(basis, endAge, row));
    }
}

// The rows must be in interval order, since each one hands its date and age to its neighbour in
// the vector. The first row's DASTART is the input; later dates are overwritten. From age 100, 100
// to 149 kg at 800 g a day puts the next interval 62 days later, at age 162.
void RecalcIntervalDates(QVector<QVariantMap> &intervals, const QVariantMap &header, int k)
{
    ChainIntervals(intervals, header, k);
    if (intervals.isEmpty())
        return;
    const QVariant basis = header.value(u"KDUDFTYP"_s);
    QDate d = dateOf(intervals.first().value(u"DASTART"_s));
    const bool noDate = !d.isValid();
    const bool noAge = IsNull(header, u"ANDAGST"_s);
    int c = Int(header, u"ANDAGST"_s);
    // after a break in the chain no later interval has a base to count its age from
    bool ageBase = true;
    for (int i = 0; i < intervals.size(); ++i) {
        QVariantMap &row = intervals[i];
        if (IsNull(row, u"FOM"_s) || (i == 0 && noAge))
            row.insert(u"ANSTAALDER"_s, QVariant());
        else
            row.insert(u"ANSTAALDER"_s, emptyZero(c));
        // With an open end this number means nothing, but it is then not used: the continuity test
        // below requires TOM.
        int n = Int(row, u"TOM"_s) - Int(row, u"FOM"_s) + 1;
        if (byWeight(basis)) {
            const double growth = row.value(u"VITILLVXTD"_s).toDouble();
            n = growth > 0 ? RoundEven(n / (growth / 1000.0)) : 0;
        } else if (!byAge(basis)) {
            n = 0;
        }
        if (i + 1 >= intervals.size())
            break;
        QVariantMap &next = intervals[i + 1];
        const bool continuous = !IsNull(next, u"FOM"_s) && !IsNull(row, u"TOM"_s) &&
                                Int(next, u"FOM"_s) == Int(row, u"TOM"_s) + 1;
        if (continuous) {
            // after a break further up there is no base date or age: both stay empty
            next.insert(u"DASTART"_s, noDate || !d.isValid() ? QVariant() : QVariant(d.addDays(n)));
            // Past kMaxAge the age stays where it was, while the date above still moves on.
            next.insert(u"ANSTAALDER"_s, ageBase ? emptyZero(c + n > kMaxAge ? c : c + n) : QVariant());
        } else {
            next.insert(u"DASTART"_s, QVariant());
            next.insert(u"ANSTAALDER"_s, QVariant());
            // Dates need no such flag, as an empty one is read back as invalid and stops the rest.
            // An empty age is read back as 0 and would look like a real base.
            ageBase = false;
        }
        d = dateOf(next.value(u"DASTART"_s));
        c = Int(next, u"ANSTAALDER"_s);
    }
}

// ---- the growth calculator ---------------------------------------------------------

qint64 DayNumber(const QDate &date) { return date.isValid() ? kDayZero.daysTo(date) : 0; }
// Day 0 gives the zero day itself, so an invalid date does not survive a round trip through
// DayNumber.
QDate DateOfDayNumber(qint64 day) { return kDayZero.addDays(day); }

// Fields are numbered 1 growth, 2 end weight, 3 end date. The two edited last determine the third,
// whose number is returned; 0 means nothing was calculated. LastEdited moves on even then, and the
// same field twice running forms no pair.
int RecalcGrowth(TGrowthValues &v, int edited)
{
    const int other = v.LastEdited;
    v.LastEdited = edited;
    auto has = [&](int a, int b) { return (edited == a && other == b) || (edited == b && other == a); };
    const double w0 = v.StartWeight, d0 = double(v.StartDate);
    if (has(1, 2) && v.Growth > 0 && v.EndWeight > 0) {
        // The start day is added before rounding, so a tie depends on it: 62.5 days from day 46000
        // give 46062, from 46001 they give 46064.
        v.EndDate = qint64(RoundEven((v.EndWeight - w0) / v.Growth * 1000.0 + d0));
        return 3;
    }
    if (has(1, 3) && v.Growth > 0 && v.EndDate > 0) {
        v.EndWeight = v.StartWeight + RoundEven((double(v.EndDate) - d0) * v.Growth / 1000.0);
        return 2;
    }
    // Equal dates are excluded because the number of days is the divisor. From 100 to 150 kg in 62
    // days gives 806 g a day.
    if (has(2, 3) && v.EndWeight > 0 && v.EndDate > 0 && v.EndDate != v.StartDate) {
        v.Growth = RoundEven((v.EndWeight - w0) / (double(v.EndDate) - d0) * 1000.0);
        return 1;
    }
    return 0;
}

// A blank field counts as 0. Other text that is not a whole number within the range of int, such
// as "12,5", throws, so callers must be ready for EConvertError.
int ReadWholeNumber(const QString &text, const QString &label)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok)
        throw platform::EConvertError(u"'"_s + t + u"' är inte ett heltal. Ange ett heltal i fältet "_s + label +
                                      u'.');
    return v;
}

} // namespace udf
