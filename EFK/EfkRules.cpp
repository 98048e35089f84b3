/*
 * Derives the figures of a feeding check from column maps handed in by the caller, with nothing
 * kept between calls. For a feed row, the net consumption per day is divided over the categories,
 * and the sum of the parts is later compared with the net figure to judge the balance. For the
 * header, the rounded daily delivery is the common base from which produced milk, home use and
 * delivery index are worked out from one another. For young stock, the bounds of adjoining
 * intervals are linked first, since the start chain carries dates and ages on just where one
 * interval begins right after the other ends.
 */
#include "EFK/EfkRules.h"

#include "CommonSql/ExtDates.h"
#include "CommonSql/ExtUtils.h"
#include "app/Globals.h"
#include "norfor/FoderstatNF.h"

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace efk {

namespace {

// Looks a code up by its distance from the table's first code: code 4 in a table starting at 1
// gives index 3, the fourth text. A null code has to be sorted out before the call, because read
// as 0 it would match the first text of a table starting at 0.
QString pick(int code, int first, std::initializer_list<const char16_t *> texts)
{
    const int i = code - first;
    if (i < 0 || i >= int(texts.size()))
        return QString();
    return QString::fromUtf16(*(texts.begin() + i));
}

double round1(double v) { return RoundToDecimals(1, v); }
double round0(double v) { return RoundToDecimals(0, v); }

// A typed null is valid but null, unlike a plain QVariant(), which is invalid. PreviousEnd and
// ChainBounds rely on that difference, so the two must not be swapped.
QVariant nullInt() { return QVariant(QMetaType::fromType<int>()); }
QVariant nullReal() { return QVariant(QMetaType::fromType<double>()); }

} // namespace

// ---- code tables ----------------------------------------------------------------

QString CategoryName(int idefktyp) { return EfkCategoryName(idefktyp); }
QString AnimalTypeText(int kddjtyp) { return pick(kddjtyp, 1, {u"Mjölkko", u"Kviga", u"Tjur", u"Stut"}); }
QString StallTypeText(int kdstalltyp)
{
    return pick(kdstalltyp, 0, {u"Lösdrift - kall", u"Lösdrift - varm", u"Uppbundet"});
}
QString PastureText(int kdbete) { return pick(kdbete, 0, {u"Produktion", u"Motion", u"Dispens"}); }
QString ConcentrateSystemText(int kdufsyskrf) { return pick(kdufsyskrf, 0, {u"Allt", u"Del av", u"Inget"}); }
QString IntervalUnitText(int kdudftyp) { return pick(kdudftyp, 0, {u"kg", u"dagar"}); }
QString CheckKindCaption(int kdudftyp) { return pick(kdudftyp, 0, {u"Beräkna på vikt", u"Beräkna på ålder"}); }
QString CheckTypeText(int kdefktyp) { return pick(kdefktyp, 0, {u"Mjölkkor", u"Ungdjur"}); }

// ---- header ----------------------------------------------------------------------

QString LiveText(const QVariant &kdliv)
{
    if (!kdliv.isValid() || kdliv.isNull())
        return QString();
    return kdliv.toBool() ? u"Liv"_s : u"Slakt"_s;
}

// 10000 delivered over 3 days gives 3333. Callers that turn the null result into a number get 0,
// so those that must tell "no delivery" from 0 test isNull first.
QVariant DailyDelivery(const QVariantMap &header)
{
    const double delivered = Num(header, u"VIMEJLEV"_s);
    const int days = Int(header, u"ANDAGLEV"_s);
    if (delivered <= 0 || days < 1)
        return nullReal();
    return round0(delivered / days);
}

// Weighs the two prices by amount: daily delivery 950 at 5 and home use 50 at 4, with 1000
// produced, give 4950 / 1000 = 4.95, stored as 5.
QVariant ProducedMilkValue(const QVariantMap &header)
{
    const double produced = Num(header, u"VIPRODMJK"_s);
    if (Num(header, u"VIMEJLEV"_s) <= 0 || produced <= 0)
        return nullReal();
    const double daily = DailyDelivery(header).toDouble();
    const double v = (Num(header, u"PRORELEVKG"_s) * daily + Num(header, u"PROREHEMKG"_s) * Num(header, u"VIMLKHEM"_s))
                     / produced;
    if (!std::isfinite(v))
        return nullReal();
    return round0(v);
}

QVariant BirthWeight(const QVariantMap &breedRow)
{
    return IsSet(breedRow, u"VIFOEDVIKT"_s) ? breedRow.value(u"VIFOEDVIKT"_s) : nullInt();
}

QVariant AdultWeight(const QVariantMap &breedRow, int kddjtyp)
{
    // Type 4 has an adult weight column of its own; every other code, 0 included, reads
    // VIFVUXVIKT.
    const QString field = kddjtyp == 4 ? u"VIFVUXVIK2"_s : u"VIFVUXVIKT"_s;
    return IsSet(breedRow, field) ? breedRow.value(field) : nullInt();
}

// ---- feed rows -------------------------------------------------------------------

int RowDays(const QVariantMap &feed)
{
    const int d = Int(feed, u"ANDAG"_s);
    // The result is at least 1, so the amounts per day can be divided by it without a test.
    return d >= 2 ? d : 1;
}

// VIUTF 300 over 3 days with PCSPILL 10 and VIBORT 15 gives 100 - 10 - 5 = 85. The spill is a
// percentage of the amount fed, while the removed amount covers the whole period and is divided by
// the days too.
double NetConsumptionExact(const QVariantMap &feed)
{
    const double d = RowDays(feed);
    const double fed = Num(feed, u"VIUTF"_s) / d;
    return fed - fed * Num(feed, u"PCSPILL"_s) / 100 - Num(feed, u"VIBORT"_s) / d;
}

double NetConsumption(const QVariantMap &feed) { return round1(NetConsumptionExact(feed)); }

double RestPerDay(const QVariantMap &feed)
{
    const double d = RowDays(feed);
    return round1(Num(feed, u"VIUTF"_s) / d * Num(feed, u"PCSPILL"_s) / 100 - Num(feed, u"VIBORT"_s) / d);
}

double DividedAmount(const QVariantMap &feed)
{
    double sum = 0;
    // Locked and unlocked amounts both count, and an empty one adds 0.
    for (int n = 1; n <= kCategories; ++n)
        sum += Num(feed, Cat("VIKONS", n));
    return round1(sum);
}

QVariant DividedAmountShown(const QVariantMap &feed)
{
    const double v = DividedAmount(feed);
    // Whole-number rounding decides only whether something is shown; the value keeps its decimal.
    // 0.4 becomes null, 1.4 stays 1.4.
    return round0(v) == 0 ? nullReal() : QVariant(v);
}

QString FeedLabel(const QString &idfodnr, const QString &name)
{
    const QString shortId = ShortFeedStuffId(idfodnr);
    return name.isEmpty() ? shortId : shortId + u' ' + name;
}

// Locked amounts are taken off the net consumption first, and the rest is shared by number of
// animals. With net 100, category 1 locked at 20 and categories 2 and 3 holding 30 and 10 animals,
// the remaining 80 is split into 60 and 20.
void SplitFeedRow(QVariantMap &feed, const TSplitCategories &categories, bool split)
{
    if (!split) {
        for (int n = 1; n <= kCategories; ++n)
            if (IsSet(feed, Cat("VIKONS", n)) && !Flag(feed, Cat("KDLAAS", n)))
                feed.insert(Cat("VIKONS", n), nullReal());
        return;
    }
    // Starts from the unrounded figure, so that rounding happens on the shares and on the final
    // remainder, not before the division.
    double s = NetConsumptionExact(feed);
    std::array<int, kCategories> weight{};
    std::array<bool, kCategories> locked{};
    int total = 0;
    for (int n = 1; n <= kCategories; ++n) {
        const TSplitCategory &c = categories[n - 1];
        locked[n - 1] = Flag(feed, Cat("KDLAAS", n));
        if (!c.Exists) {
            weight[n - 1] = 0;
        } else if (locked[n - 1]) {
            weight[n - 1] = 0;
            s -= Num(feed, Cat("VIKONS", n));
        } else if (!c.Animals.isValid() || c.Animals.isNull()) {
            // An unknown number of animals stays out of total, and as the second loop shares among
            // weights above 0, the category ends up empty.
            weight[n - 1] = -1;
        } else {
            weight[n - 1] = c.Animals.toInt();
            total += weight[n - 1];
        }
    }
    double divided = 0;
    int last = 0;
    for (int n = 1; n <= kCategories; ++n) {
        // A locked amount is left exactly as the user set it.
        if (locked[n - 1])
            continue;
        // When the locked amounts use up the whole consumption, s is 0 or less and the unlocked
        // categories are emptied instead of getting negative shares.
        if (s > 0 && weight[n - 1] > 0) {
            const double share = round1(s / total * weight[n - 1]);
            feed.insert(Cat("VIKONS", n), share);
            divided += share;
            last = n;
        } else {
            feed.insert(Cat("VIKONS", n), nullReal());
        }
    }
    // Rounded shares seldom add up exactly, so the last category that got one takes the
    // difference, which may be negative. 100 over three equal categories gives 33.3 each and the
    // last becomes 33.4; 200 gives 66.7 each and the last becomes 66.6. Without this step the row
    // could fail FeedRowBalanced.
    if (last > 0)
        feed.insert(Cat("VIKONS", last), Num(feed, Cat("VIKONS", last)) + round1(s - divided));
}

bool FeedRowBalanced(const QVariantMap &feed)
{
    // Both sides are already rounded to one decimal, so a net of 85.04 matches shares adding up to
    // 85.0. The second rounding is there for the comparison with ==.
    return RoundToDecimals(3, NetConsumption(feed)) == RoundToDecimals(3, DividedAmount(feed));
}

// ---- categories -------------------------------------------------------------------

int IntervalDays(const QVariantMap &category, int kdudftyp)
{
    if (!IsSet(category, u"FOM"_s) || !IsSet(category, u"TOM"_s))
        return 0;
    // Both bounds belong to the interval, hence the + 1: 60 to 89 is 30 wide.
    const int width = Int(category, u"TOM"_s) - Int(category, u"FOM"_s) + 1;
    if (kdudftyp == 1)
        return width;
    const double growth = Num(category, u"VITILLVXTD"_s);
    if (growth <= 0)
        return 0;
    // The width is in weight here, so it is divided by the daily growth, brought to the same unit
    // by the 1000. 100 to 199 with growth 800 gives 100 / 0.8 = 125 days. The finite test matters
    // because converting an infinite value to int is undefined.
    const double days = width / (growth / 1000);
    return std::isfinite(days) ? int(round0(days)) : 0;
}

QVariant IntervalMidValue(const QVariantMap &category)
{
    if (!IsSet(category, u"FOM"_s) || !IsSet(category, u"TOM"_s))
        return nullInt();
    return (Int(category, u"FOM"_s) + Int(category, u"TOM"_s)) / 2;
}

QString WeightText(const QString &weight, const QVariant &missingWeights)
{
    // A stored 0 still gets the star, whereas MissingWeightHint needs a count above 0.
    return missingWeights.isValid() && !missingWeights.isNull() ? weight + u'*' : weight;
}

QString MissingWeightHint(const QVariant &missingWeights)
{
    const int n = missingWeights.isValid() && !missingWeights.isNull() ? missingWeights.toInt() : 0;
    return n > 0 ? QString::number(n) + u" djur saknar vikt!"_s : QString();
}

// ---- milk figures -----------------------------------------------------------------

namespace {

// Home use is what remains of the produced milk after the daily delivery: 1000 - 950 = 50. A
// remainder of 0 is stored; a negative one, or a missing figure on either side, empties the
// column.
void homeUse(QVariantMap &header)
{
    const QVariant daily = DailyDelivery(header);
    if (IsSet(header, u"VIPRODMJK"_s) && !daily.isNull()) {
        const double home = Num(header, u"VIPRODMJK"_s) - daily.toDouble();
        if (home >= 0) {
            header.insert(u"VIMLKHEM"_s, home);
            return;
        }
    }
    header.insert(u"VIMLKHEM"_s, nullReal());
}

// The index is the delivered percentage of the produced milk: 950 of 1000 gives 95. The limit is
// tested on the rounded value, but the unrounded one is stored. A missing delivery counts as 0 and
// gives index 0, which DeliveryChanged treats like no index.
void deliveryIndex(QVariantMap &header)
{
    const double produced = Num(header, u"VIPRODMJK"_s);
    if (produced > 0) {
        const double index = DailyDelivery(header).toDouble() / produced * 100;
        if (round1(index) <= kMaxDeliveryIndex) {
            header.insert(u"LEVINDEX"_s, index);
            return;
        }
    }
    header.insert(u"LEVINDEX"_s, nullReal());
}

} // namespace

// Holds the index fixed and works back to the produced milk: daily 950 at index 95 gives 1000.
// homeUse must come last, as it reads the VIPRODMJK just written.
void DeliveryChanged(QVariantMap &header)
{
    const double index = Num(header, u"LEVINDEX"_s);
    if (index > 0) {
        const double produced = round0(DailyDelivery(header).toDouble() / index * 100);
        header.insert(u"VIPRODMJK"_s, produced > kMaxProduced ? nullReal() : QVariant(produced));
    } else {
        header.insert(u"VIPRODMJK"_s, nullReal());
    }
    homeUse(header);
}

// Takes the produced milk as given. The two steps write different columns and neither reads the
// other's, so their order is free.
void ProducedChanged(QVariantMap &header)
{
    homeUse(header);
    deliveryIndex(header);
}

void HomeUseChanged(QVariantMap &header)
{
    const QVariant daily = DailyDelivery(header);
    // Keeps "nothing entered" apart from a real sum of 0: with both parts empty the produced milk
    // becomes null, not 0.
    const bool anySet = !daily.isNull() || IsSet(header, u"VIMLKHEM"_s);
    const double sum = daily.toDouble() + Num(header, u"VIMLKHEM"_s);
    header.insert(u"VIPRODMJK"_s, !anySet || sum > kMaxProduced ? nullReal() : QVariant(sum));
    // Has to follow the insert above, since the index is worked out from the new VIPRODMJK.
    deliveryIndex(header);
}

// ---- removed feed -------------------------------------------------------------------

void SpreadRemoved(QVector<TRemovedRow> &rows, double total)
{
    // The ticked sum must be complete before any row can get its part. Ticked rows of 100 and 300
    // with a total of 20 get 5 and 15. Unticked rows are emptied, as are all rows when the ticked
    // ones hold no fed amount. Each part is rounded by itself.
    double fedTicked = 0;
    for (const TRemovedRow &r : rows)
        if (r.Ticked)
            fedTicked += r.Fed;
    for (TRemovedRow &r : rows)
        r.Removed = r.Ticked && fedTicked > 0 ? QVariant(RoundToDecimals(1, r.Fed * total / fedTicked)) : nullReal();
}

// ---- end weights ----------------------------------------------------------------------

int EndWeightLimitOnSwitch(const QVariant &adultWeight, bool live)
{
    const double adult = adultWeight.isNull() ? 0 : adultWeight.toDouble();
    // An adult weight of 700 gives 840 live, or 445.9 rounded to 446 for slaughter.
    return int(round0(live ? adult * 1.2 : adult * 1.3 * 0.49));
}

// Live animals use the adult weight itself whatever their type; for slaughter the type picks the
// factor. Adult weight 700 and type 2 give 361.9, cut to 361. A missing adult weight gives limit
// 0, not -1.
int EndWeightLimitOnEnter(const QVariant &adultWeight, bool live, int kddjtyp)
{
    const double adult = adultWeight.isNull() ? 0 : adultWeight.toDouble();
    double factor = 0;
    if (live)
        factor = 1;
    else if (kddjtyp == 2)
        factor = 0.517;
    else if (kddjtyp == 3)
        factor = 0.5665;
    else if (kddjtyp == 4)
        factor = 0.55;
    else
        return -1;
    // products such as 500 x 0.55 land a hair below the whole number
    return int(std::floor(adult * factor + 1e-9));
}

// ---- validation -------------------------------------------------------------------------

QString PeriodMessage(int limit)
{
    return u"Perioden får inte vara längre än "_s + QString::number(limit) + (limit == 1 ? u" dag!"_s : u" dagar!"_s);
}

// The order of the tests decides which message and focus the user gets, and the comparisons of the
// two dates rely on both having been found valid above them.
TRefusal ValidateHeader(const QVariantMap &header, const TCheckFacts &facts)
{
    const QDate from = header.value(u"DAEFKFOM"_s).toDate();
    const QDate to = header.value(u"DAEFKTOM"_s).toDate();
    if (IsBlank(header.value(u"BENAMN"_s).toString()))
        return {u"Namn måste anges!"_s, u"BENAMN"_s};
    if (!from.isValid())
        return {u"Fr o m-datum måste anges!"_s, u"DAEFKFOM"_s};
    if (!to.isValid())
        return {u"T o m-datum måste anges!"_s, u"DAEFKTOM"_s};
    if (from > to)
        return {u"Om t o m-datum anges måste det vara lika eller senare än fr o m-datum!"_s, u"DAEFKTOM"_s};
    // The days between the dates are one fewer than the days covered, hence >=. With limit 45,
    // dates 44 days apart pass and 45 apart are refused. A limit of 0 or less turns the test off.
    if (facts.PeriodLimit > 0
        && WholeDaysBetween(from.startOfDay(), to.startOfDay()) >= facts.PeriodLimit)
        return {PeriodMessage(facts.PeriodLimit), u"DAEFKTOM"_s};
    if (facts.HerdHasGroups && !IsSet(header, u"IDDJGRP"_s))
        return {u"Grupp måste anges!"_s, u"IDDJGRP"_s};
    if (facts.PlanHasAlternatives && !IsSet(header, u"IDFSTGRP"_s))
        return {u"Foderstatsalternativ måste anges!"_s, u"IDFSTGRP"_s};
    if (facts.ActiveBreedsExist && !IsSet(header, u"KDRAS"_s))
        return {u"Ras måste anges!"_s, u"KDRAS"_s};
    // Applies to young stock; a null KDEFKTYP reads as 0 and skips the block. A null KDLIV reads
    // as slaughter, so the slaughter wording is used.
    if (Int(header, u"KDEFKTYP"_s) == 1) {
        const bool live = Flag(header, u"KDLIV"_s);
        if (!IsSet(header, u"KDDJTYP"_s))
            return {u"Djurtyp måste anges!"_s, u"KDDJTYP"_s};
        if (live && !IsSet(header, u"VISLVIKT"_s))
            return {u"Slutvikt (levande) måste anges!"_s, u"VISLVIKT"_s};
        if (live && !IsSet(header, u"ANMANSL"_s))
            return {u"Slutålder måste anges!"_s, u"ANMANSL"_s};
        if (!live && !IsSet(header, u"VISLVIKT"_s))
            return {u"Slaktkroppsvikt måste anges!"_s, u"VISLVIKT"_s};
        if (!live && !IsSet(header, u"ANMANSL"_s))
            return {u"Slaktålder måste anges!"_s, u"ANMANSL"_s};
    }
    return {};
}

QString BreedWarning(const QVariant &birthWeight, const QVariant &adultWeight)
{
    const bool noBirth = !birthWeight.isValid() || birthWeight.isNull();
    const bool noAdult = !adultWeight.isValid() || adultWeight.isNull();
    if (noBirth && noAdult)
        return u"Födelsevikt och förväntat vuxenvikt saknas för vald ras!"_s;
    if (noBirth)
        return u"Födelsevikt saknas för vald ras!"_s;
    if (noAdult)
        return u"Förväntat vuxenvikt saknas för vald ras!"_s;
    return QString();
}

// ---- interval chains ----------------------------------------------------------------------

namespace {
bool isSet(const QVariant &v) { return v.isValid() && !v.isNull(); }
} // namespace

QVector<int> ChainScope(int n)
{
    if (n <= 0)
        return {1, 2, 3, 4, 5};
    // A change in one interval can reach the start of the next, so that one is visited too; the
    // last has no successor.
    if (n <= kCategories)
        return n < kCategories ? QVector<int>{n, n + 1} : QVector<int>{n};
    return {n};
}

QVariant PreviousEnd(const QVector<TInterval> &intervals, int number)
{
    if (number <= 1)
        return QVariant();
    for (const TInterval &i : intervals)
        if (i.Number == number - 1)
            return isSet(i.Tom) ? QVariant(i.Tom.toInt()) : nullInt();
    return QVariant();
}

// With TOM 100 in interval 1 and an empty FOM in interval 2, interval 2 gets FOM 101; a FOM
// already set is kept while the previous TOM has a value. The vector must be in number order,
// because the first match in the scope gets special treatment.
void ChainBounds(QVector<TInterval> &intervals, int n)
{
    const QVector<int> scope = ChainScope(n);
    bool first = true;
    for (TInterval &interval : intervals) {
        if (!scope.contains(interval.Number))
            continue;
        // The first interval in scope loses its animals when both bounds are empty, and is left
        // alone when just FOM is filled in.
        if (first) {
            first = false;
            if (!isSet(interval.Fom) && !isSet(interval.Tom))
                interval.Animals = nullInt();
            else if (isSet(interval.Fom) && !isSet(interval.Tom))
                continue;
        }
        // Must be read before FOM is changed below, as the last test needs to know whether this
        // pass emptied it.
        const bool hadFrom = isSet(interval.Fom);
        const QVariant previous = PreviousEnd(intervals, interval.Number);
        // Valid but null means the previous interval exists with an empty TOM, so this one has no
        // start to follow. An invalid value, as for interval 1, leaves FOM untouched.
        if (previous.isValid() && previous.isNull())
            interval.Fom = nullInt();
        else if (previous.isValid() && previous.toInt() < kMaxBound && !hadFrom)
            interval.Fom = previous.toInt() + 1;
        if (hadFrom && !isSet(interval.Fom))
            interval.Animals = nullInt();
    }
}

// With ages as bounds, a first interval of 60 to 89, start age 60 and a start date, an interval
// beginning at 90 starts 30 days later at age 90. The first Start is input and is not written.
void ChainStarts(QVector<TInterval> &intervals, int kdudftyp, const QVariant &checkStartAge)
{
    if (intervals.isEmpty())
        return;
    QVariant date = intervals.first().Start;
    const bool noFirstDate = !isSet(date);
    int age = isSet(checkStartAge) ? checkStartAge.toInt() : 0;
    for (qsizetype i = 0; i < intervals.size(); ++i) {
        TInterval &cur = intervals[i];
        // Age 0 stands for "unknown" throughout the chain and is stored as null.
        const bool emptyAge = !isSet(cur.Fom) || (i == 0 && !isSet(checkStartAge)) || age == 0;
        cur.StartAge = emptyAge ? nullInt() : QVariant(age);
        const int to = isSet(cur.Tom) ? cur.Tom.toInt() : 0;
        // empty bounds count as 0 here
        const int days = IntervalDays({{u"FOM"_s, isSet(cur.Fom) ? cur.Fom.toInt() : 0}, {u"TOM"_s, to},
                                       {u"VITILLVXTD"_s, cur.Growth}},
                                      kdudftyp);
        if (i + 1 >= intervals.size())
            break;
        TInterval &next = intervals[i + 1];
        // Dates are carried on only if the next interval begins right after this TOM. A gap
        // empties the next date, and as date takes that over, the later ones stay empty too.
        if (isSet(next.Fom) && next.Fom.toInt() == to + 1) {
            next.Start = noFirstDate || !isSet(date) ? QVariant(QMetaType::fromType<QDate>())
                                                     : QVariant(date.toDate().addDays(days));
            // If the sum would pass kMaxBound, the age is carried on unchanged.
            const int nextAge = age + days > kMaxBound ? age : age + days;
            next.StartAge = nextAge == 0 ? nullInt() : QVariant(nextAge);
        } else {
            next.Start = QVariant(QMetaType::fromType<QDate>());
            next.StartAge = nullInt();
        }
        date = next.Start;
        age = isSet(next.StartAge) ? next.StartAge.toInt() : 0;
    }
}

} // namespace efk
