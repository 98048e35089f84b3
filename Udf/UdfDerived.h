#pragma once
// The values a young-stock ration's rows imply without storing them, and the
// rules of its growth intervals that need no database.
//
// A header row (RV_BESUDF) and an interval row (RV_BESUDFK) are read as
// QVariantMaps keyed by upper-case field names, as in Qlmst/QlmstDerived.h; an
// absent key counts as null. A ration's intervals are a vector of its rows in
// IDUDFSTK order (normally all twelve). The chaining functions change the maps
// they are given and leave writing them to the caller.
//
// Two end ages exist on purpose: the window's (ANSTAALDER plus the interval's
// days, as the calculation counts them, so that the gestation day agrees with
// it) and the editor's (the last day of the interval, one less).

#include "Qlmst/QlmstDerived.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

namespace udf {

using qlmst::Flag;
using qlmst::Int;
using qlmst::IsNull;
using qlmst::Lvl;

inline constexpr int kIntervals = 12;
inline constexpr int kMaxIdUdFst = 32767;
inline constexpr int kMaxAge = 9999;

// Round to the nearest whole number, halves to the even one.
int RoundEven(double v);

// ---- header -------------------------------------------------------------------

// "Mjölkko", "Kviga", "Tjur", "Stut" for 1 to 4; empty otherwise (BEDJTYP).
QString AnimalTypeName(int kind);
// "Liv", "Slakt" or nothing when KDLIV is null (BESLAKTLIV).
QString RaisingText(const QVariant &live);
// "Vikt" or "Ålder" by the basis, then " - " and the animal type when it is set;
// nothing without a basis (BEUDFSTTYP).
QString ListTypeText(const QVariant &basis, const QVariant &kind);
// The header's derived fields: KDKOEN, BEDJTYP, BESLAKTLIV, BEUDFSTTYP.
void DeriveHeader(QVariantMap &header);

// The smallest end weight the checks allow: for live animals the start weight
// + 1, for slaughter the start weight's carcass weight + 1 (heifers 0.517,
// bulls and steers 0.5665), else 0.
int MinEndWeight(const QVariantMap &header);
// The smallest end age in months: the start age in days / 30.44, truncated, + 1.
int MinEndAge(const QVariantMap &header);

// ---- intervals as the window reads them ------------------------------------------

struct TIntervalView {
    QVariant Days;        // ANDAGAR; null unless FOM and TOM are set
    QVariant EndAge;      // ANSLAALDER (the window's)
    QVariant MeanValue;   // VIKTAALDER: mean weight or mean age
    QString Title;        // BEUDFSTK: "200 - 299 kg"
    int GestDay = 0;      // ANDRDAG
};
TIntervalView DeriveInterval(const QVariantMap &header, const QVariantMap &interval);
// "<fom> - <tom> kg" or "... dagar"; empty without a basis.
QString IntervalTitle(const QVariant &basis, const QVariantMap &interval);

// ---- intervals as the editor keeps them -------------------------------------------

// The editor's end age (the interval's last day); null when it shows empty,
// also for an interval after the first that has no start age.
QVariant EditorEndAge(const QVariant &basis, const QVariantMap &interval);
// Weight basis: FOM, TOM and growth set; age basis: FOM and TOM set, and the
// growth or the ration's end age ANMANSL set; no basis: false.
bool IsIntervalComplete(const QVariant &basis, const QVariant &endAgeMonths, const QVariantMap &interval);
void ClearGrowthAndAnimals(QVariantMap &interval);

// An interval ends where it starts at the earliest: the refusal of a FOM or
// TOM typed so that TOM lies below FOM ("'T o m' (620) får inte vara mindre
// än 'Fr o m' (621)."); empty when the span holds or either end is empty.
QString IntervalSpanRefusal(const QString &typedField, const QVariant &from, const QVariant &to);

// The previous interval's TOM as the chaining reads it: nullopt when there is
// no previous row (interval 1, or the row is missing), else its TOM (maybe null).
std::optional<QVariant> PrevIntervalTom(const QVector<QVariantMap> &intervals, int k);

// Chains interval k and k + 1 (k 1..12) or all of them (k = 0): an empty FOM
// follows the previous TOM, a FOM whose predecessor has no TOM is emptied
// (with its growth and animals), and KDAKTIV tells whether the interval is
// complete. A set FOM is never moved.
void ChainIntervals(QVector<QVariantMap> &intervals, const QVariantMap &header, int k);
// The start dates and ages of every interval from interval 1's date, the
// ration's start age and the lengths before them (after ChainIntervals(k)).
// An interval whose start does not follow the previous one's end breaks the
// chain: it and every interval after it get no start date or age.
void RecalcIntervalDates(QVector<QVariantMap> &intervals, const QVariantMap &header, int k);

// ---- the growth calculator ---------------------------------------------------------

// Dates are day numbers (days since 30 December 1899); 0 means no date.
qint64 DayNumber(const QDate &date);
QDate DateOfDayNumber(qint64 day);

struct TGrowthValues {
    int StartWeight = 0;
    qint64 StartDate = 0;
    int Growth = 0;
    int EndWeight = 0;
    qint64 EndDate = 0;
    int LastEdited = 0;   // 1 growth, 2 end weight, 3 end date; 0 none yet
};
// The third of growth, end weight and end date from the two last left. Equal
// start and end dates compute nothing. Returns what was computed (0 nothing).
int RecalcGrowth(TGrowthValues &values, int edited);
// A number field of the calculator: blank is 0; anything but a whole number
// raises a Swedish message naming the field.
int ReadWholeNumber(const QString &text, const QString &label);

} // namespace udf
