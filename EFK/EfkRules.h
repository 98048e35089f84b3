#pragma once
// The rules of a one-day feeding check that need no data set: the code tables,
// the values derived from stored columns, the milk figures kept consistent
// while the header is edited, the division of a feed row's consumption over
// the five categories, the balance of a row, the spread of a removed total,
// the validation of a header and the two young-stock interval chains.
//
// A row is read as a QVariantMap keyed by upper-case column names (VIUTF,
// ANDAG, VIKONS1 ...); an absent key counts as null. Functions that change a
// row take it by reference and write only the columns they name; a null
// result is an invalid or null QVariant. The window, the editor, the
// calculation and the tests all read the rules from here.

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

#include <array>

namespace efk {

inline constexpr int kCategories = 5;
inline constexpr int kDefaultPeriodLimit = 45;
inline constexpr int kMaxBound = 9999;            // FOM, TOM, ANSTAALDER
inline constexpr double kMaxProduced = 9999999;   // VIPRODMJK, VIMLKHEM
inline constexpr double kMaxDeliveryIndex = 999.9;

// Column name with a category number: Cat("VIKONS", 3) is "VIKONS3".
inline QString Cat(const char *base, int n) { return QLatin1String(base) + QString::number(n); }

inline bool IsSet(const QVariantMap &row, const QString &field)
{
    const QVariant v = row.value(field);
    return v.isValid() && !v.isNull();
}
inline double Num(const QVariantMap &row, const QString &field) { return IsSet(row, field) ? row.value(field).toDouble() : 0; }
inline int Int(const QVariantMap &row, const QString &field) { return IsSet(row, field) ? row.value(field).toInt() : 0; }
inline bool Flag(const QVariantMap &row, const QString &field) { return IsSet(row, field) && row.value(field).toBool(); }

// ---- code tables (a code outside a table gives an empty text) ----

QString CategoryName(int idefktyp);          // cows: "Äldre kor" ... "Dräktiga kvigor"
QString AnimalTypeText(int kddjtyp);         // 1 "Mjölkko", 2 "Kviga", 3 "Tjur", 4 "Stut"
QString StallTypeText(int kdstalltyp);       // 0 "Lösdrift - kall", 1 "Lösdrift - varm", 2 "Uppbundet"
QString PastureText(int kdbete);             // 0 "Produktion", 1 "Motion", 2 "Dispens"
QString ConcentrateSystemText(int kdufsyskrf);   // 0 "Allt", 1 "Del av", 2 "Inget"
QString IntervalUnitText(int kdudftyp);      // 0 "kg", 1 "dagar"
QString CheckKindCaption(int kdudftyp);      // 0 "Beräkna på vikt", 1 "Beräkna på ålder"
QString CheckTypeText(int kdefktyp);         // 0 "Mjölkkor", 1 "Ungdjur"

// ---- header ----

// "Liv", "Slakt" or empty for a null KDLIV.
QString LiveText(const QVariant &kdliv);
// VIMEJLEV / ANDAGLEV rounded to a whole number; null unless VIMEJLEV > 0 and ANDAGLEV >= 1.
QVariant DailyDelivery(const QVariantMap &header);
// (PRORELEVKG x VIMEJLEVD + PROREHEMKG x VIMLKHEM) / VIPRODMJK rounded; null unless
// VIMEJLEV > 0 and VIPRODMJK > 0.
QVariant ProducedMilkValue(const QVariantMap &header);
// Birth weight and expected adult weight from the breed settings row (null row: null).
QVariant BirthWeight(const QVariantMap &breedRow);
QVariant AdultWeight(const QVariantMap &breedRow, int kddjtyp);

// ---- feed rows ----

// The days a feed row covers: ANDAG when 2 or more, else 1.
int RowDays(const QVariantMap &feed);
// VIUTF/d - VIUTF/d x PCSPILL/100 - VIBORT/d, not rounded.
double NetConsumptionExact(const QVariantMap &feed);
double NetConsumption(const QVariantMap &feed);     // VIKONS, one decimal
double RestPerDay(const QVariantMap &feed);         // VIREST, one decimal
double DividedAmount(const QVariantMap &feed);      // VIKONSBAL, one decimal
// VIKONSBAL as shown: null when it rounds to 0 as a whole number.
QVariant DividedAmountShown(const QVariantMap &feed);
// The feed label: the short id, a blank and the name; the short id alone without a name.
QString FeedLabel(const QString &idfodnr, const QString &name);

// The categories as the split sees them: whether the row exists and its ANDJUR.
struct TSplitCategory {
    bool Exists = false;
    QVariant Animals;
};
using TSplitCategories = std::array<TSplitCategory, kCategories>;

// Divides the feed row's consumption over the categories (split true) or
// empties its unlocked amounts (split false); writes VIKONS1..5.
void SplitFeedRow(QVariantMap &feed, const TSplitCategories &categories, bool split);
// Net consumption and divided amount agree to one decimal.
bool FeedRowBalanced(const QVariantMap &feed);

// ---- categories ----

// The days of an interval (rule of the weight or age interval); 0 unless both bounds are set.
int IntervalDays(const QVariantMap &category, int kdudftyp);
// (FOM + TOM) / 2 truncated; null unless both bounds are set.
QVariant IntervalMidValue(const QVariantMap &category);
// The end age and the label of a category are TFoderstatNF::IntervalEndAge and
// TFoderstatNF::FeedingCheckCategoryText (norfor/FoderstatNF.h).

// The weight cell of a cow category: the weight followed by "*" when ANLEVVIKT0 is set.
QString WeightText(const QString &weight, const QVariant &missingWeights);
// Its hint: "<n> djur saknar vikt!" when ANLEVVIKT0 is above 0, else empty.
QString MissingWeightHint(const QVariant &missingWeights);

// ---- milk figures kept consistent (a change made here starts no other rule) ----

// ANDAGLEV, VIMEJLEV or LEVINDEX changed.
void DeliveryChanged(QVariantMap &header);
// VIPRODMJK changed.
void ProducedChanged(QVariantMap &header);
// VIMLKHEM changed.
void HomeUseChanged(QVariantMap &header);

// ---- removed feed ----

struct TRemovedRow {
    double Fed = 0;        // VIUTF
    bool Ticked = true;    // KDBORT
    QVariant Removed;      // VIBORT, written
};
// Spreads the total over the ticked rows in proportion to the amounts fed.
void SpreadRemoved(QVector<TRemovedRow> &rows, double total);

// ---- end weights of young stock ----

// The limit set when live or slaughter is chosen: adult x 1.2, or adult x 1.3 x 0.49, rounded.
int EndWeightLimitOnSwitch(const QVariant &adultWeight, bool live);
// The limit set when the end-weight field is entered (truncated); -1 leaves the limit as it is.
int EndWeightLimitOnEnter(const QVariant &adultWeight, bool live, int kddjtyp);

// ---- validation ----

struct TCheckFacts {
    int PeriodLimit = kDefaultPeriodLimit;
    bool HerdHasGroups = false;
    bool PlanHasAlternatives = false;
    bool ActiveBreedsExist = false;
};
struct TRefusal {
    QString Message;   // empty: accepted
    QString Focus;     // the column whose control gets the focus
};
// The first refusal of the header in the order of the checks; an empty message when it passes.
TRefusal ValidateHeader(const QVariantMap &header, const TCheckFacts &facts);
// The warning for missing breed weights of a young-stock check; empty when none.
QString BreedWarning(const QVariant &birthWeight, const QVariant &adultWeight);
// "Perioden får inte vara längre än N dag!" / "... dagar!".
QString PeriodMessage(int limit);

// ---- the young-stock interval chains ----

// One interval as the chains see it (IDEFKTYP 1..5 in order).
struct TInterval {
    int Number = 0;
    QVariant Fom, Tom, Animals, Start, StartAge, Growth;
};
// TOM of the interval before `number`: a value, null (that TOM is empty), or
// nothing at all (an invalid QVariant: number 1 or less, or no such interval).
QVariant PreviousEnd(const QVector<TInterval> &intervals, int number);
// The bound chain over the intervals of the scope of n (see ChainScope); the
// others are read only.
void ChainBounds(QVector<TInterval> &intervals, int n);
// The interval numbers the bound chain visits for n.
QVector<int> ChainScope(int n);
// The start chain: start dates and start ages carried from interval to interval.
void ChainStarts(QVector<TInterval> &intervals, int kdudftyp, const QVariant &checkStartAge);

} // namespace efk
