#pragma once
// The rules of the type-ration editor that need no database: the chaining of
// a ration's columns, which grid cells may be edited, the range of a typed day
// after calving, closing the gap of an emptied yield level, and the mean
// yield, fat and protein of a column from the herd's lactation curves.
//
// Column rows are QVariantMaps keyed by upper-case field names (see
// QlmstDerived.h); the functions change the maps they are given and leave
// writing them to the caller.

#include "Qlmst/QlmstDerived.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <array>
#include <functional>
#include <optional>

namespace qlmst {

// ---- Column chaining ----------------------------------------------------------

struct TChainContext {
    bool FirstCalversIncluded = false;   // KDFKIKO of the header
    QVariant DryWeightCows;              // VILVIKTSKO of the header
    QVariant AdultWeight;                // VIFVUXVIKT of the ration's breed, cows; null when not found
    int DaysMax = 0;
    QString EditedField;                 // the field that caused the run; empty for none
};

bool HasYieldLevel(const QVariantMap &column);
// Whether the column is in use. A dry-cow column (category 4 or 5) counts as
// weighed when the older cows' dry weight of the header is set.
bool IsColumnActive(const QVariantMap &column, const TChainContext &context);
void ClearColumn(QVariantMap &column);
void SetColumnDefaults(QVariantMap &column, const TChainContext &context);
// Representative day: F + 50 without an end day, else the middle of F..T.
void SetMidDay(QVariantMap &column, bool endDayEdited);
// Chains the columns of the window that K selects (0 all, 1..8 K and K+1, 9
// and above K alone) over `columns`, every column of one ration in column
// order; the columns outside the window are read only.
void ChainColumns(QVector<QVariantMap> &columns, const TChainContext &context, int k);

// ---- The grid ----------------------------------------------------------------

// Whether the cell of the field may be edited in the column.
bool CellEditable(const QString &field, const QVariantMap &column, bool firstCalversIncluded);
// Whether the cell is drawn grey (does not apply to the column).
bool CellGrey(const QString &field, const QVariantMap &column, bool firstCalversIncluded);

struct TDayRange {
    int Lowest = 0;
    int Highest = 0;
    bool Contains(int v) const { return v >= Lowest && v <= Highest; }
};
// The allowed values of ANDAGEKLVF, ANDAGEKLVT or ANDAGEKLV in the column.
// prevDaysTo and nextDaysTo are the stored end days of the previous and the
// next column of the same category (null: none, or empty).
TDayRange DayRange(const QString &field, const QVariantMap &column, const QVariant &prevDaysTo,
                   const QVariant &nextDaysTo, int daysMin, int daysMax);
// "<v> är inte ett giltigt värde för fältet 'Dagar efter kalvning'. Tillåtna värden är mellan <lo> och <hi>"
QString DayRangeMessage(int value, const TDayRange &range);

// Level n (1..20) was emptied: the levels above move down by one; the mean stays.
void CloseLevelGap(QVariantMap &column, int level);

// ---- Mean level from lactation curves -------------------------------------------

inline constexpr int kCurveMonths = 15;
inline constexpr double kDaysPerMonth = 30.44;

struct TLactationCurve {
    std::array<double, kCurveMonths> Milk{}, Fat{}, Protein{};
};

struct TCurveAverages {
    QVariant Yield;     // VIAVK21, whole kg; null when no milk
    QVariant Fat;       // PCFETT, one decimal; null when none
    QVariant Protein;   // PCPROT
};

// The day span of a column, a to e (e 0: open); false when it is skipped.
bool CurveDaySpan(const QVariantMap &column, int &a, int &e);
// The lactation classes (KDDJUR) averaged for a column.
QVector<int> CurveClasses(int category, bool firstCalversIncluded);
// Weighted means over the span. `curve(k)` gives class k's curve of kind 1
// (none: the class is left out); `share(k, n)` its share of animals in month
// n (1..15), none when no share can be given (counted as 0.5).
TCurveAverages AverageFromCurves(int a, int e, const QVector<int> &classes,
                                 const std::function<std::optional<TLactationCurve>(int)> &curve,
                                 const std::function<std::optional<double>(int, int)> &share);

// ---- The yield-level series -------------------------------------------------------

// Writes S, S+D, ... up to E (falling when E < S) into VIAVK1..VIAVK20 and
// empties the rest; VIAVK21 stays. Nothing when S < 1.
void WriteYieldSeries(QVariantMap &column, int start, int step, int end);

} // namespace qlmst
