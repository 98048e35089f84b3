/*
 * Turns one animal's parameters into a profile and derives its daily energy, AAT, mineral and
 * intake figures from it. readAnimal does the checking and unit conversion, in one branch for cows
 * and one for young stock, and reports bad input through throwParameterError. The other functions
 * take the finished profile and check nothing again, so they depend on its ranges, such as a live
 * weight above zero. For young stock, youngNelForGain and youngAatForGain go from gain to need,
 * and youngGainFromNel and youngGainFromAat go back. No state is kept between calls.
 */
#include "norforplan/engine/AnimalModel.h"

#include "norforplan/engine/EngineError.h"

#include <algorithm>
#include <cmath>

namespace norforplan::engine {

namespace c = constants;

namespace {

// Cows have no suffix, so for them ParameterReader looks up the plain id only.
QString suffixOf(AnimalKind kind)
{
    switch (kind) {
    case AnimalKind::Heifer: return QStringLiteral("_H");
    case AnimalKind::Bull: return QStringLiteral("_B");
    case AnimalKind::Steer: return QStringLiteral("_S");
    case AnimalKind::Cow: break;
    }
    return QString();
}

// Looks parameters up the way the program sends them: young-stock ids with the
// suffix of their type first, then the plain id (ids common to every animal).
class ParameterReader {
public:
    ParameterReader(const AnimalInput &input, AnimalKind kind) : input_(input), suffix_(suffixOf(kind)) {}

    // For a heifer, BW_cur_H is preferred to BW_cur. A suffixed entry that is present settles the
    // search: if its number is not finite, the call throws and does not fall back to the plain id.
    std::optional<double> decimal(const QString &id) const
    {
        if (!suffix_.isEmpty()) {
            auto it = input_.decimalValues.constFind(id + suffix_);
            if (it != input_.decimalValues.constEnd())
                return checked(id + suffix_, it.value());
        }
        auto it = input_.decimalValues.constFind(id);
        if (it == input_.decimalValues.constEnd())
            return std::nullopt;
        return checked(id, it.value());
    }

    double mandatory(const QString &id, double lo, double hi) const
    {
        const auto v = decimal(id);
        if (!v)
            throwParameterError(QStringLiteral("Djur %1: obligatorisk parameter %2 saknas")
                                    .arg(input_.animalId, id + suffix_));
        return inRange(id, *v, lo, hi);
    }

    // Optional covers absence only. A value that is present but outside the limits is an error
    // here too; the limits themselves are allowed.
    std::optional<double> optional(const QString &id, double lo, double hi) const
    {
        const auto v = decimal(id);
        if (!v)
            return std::nullopt;
        return inRange(id, *v, lo, hi);
    }

    QString text(const QString &id) const { return input_.stringValues.value(id).trimmed(); }

    QString mandatoryText(const QString &id, const QStringList &valid) const
    {
        const QString t = text(id);
        if (t.isEmpty())
            throwParameterError(QStringLiteral("Djur %1: obligatorisk parameter %2 saknas").arg(input_.animalId, id));
        return validText(id, t, valid);
    }

    // Returns the spelling from the list, not the one sent, so that callers can compare with ==:
    // "YES" comes back as "Yes".
    QString validText(const QString &id, const QString &t, const QStringList &valid) const
    {
        for (const QString &v : valid)
            if (t.compare(v, Qt::CaseInsensitive) == 0)
                return v;
        throwParameterError(QStringLiteral("Djur %1: ogiltigt värde \"%2\" för parameter %3 (giltiga: %4)")
                                .arg(input_.animalId, t, id, valid.join(QLatin1Char(';'))));
    }

private:
    double checked(const QString &id, double v) const
    {
        // NaN has to be caught here, because both comparisons in inRange are false for it and it
        // would pass as within range.
        if (!std::isfinite(v))
            throwParameterError(QStringLiteral("Djur %1: parameter %2 har inget giltigt tal").arg(input_.animalId, id));
        return v;
    }
    double inRange(const QString &id, double v, double lo, double hi) const
    {
        if (!hasValue(v))
            throwParameterError(QStringLiteral("Djur %1: obligatorisk parameter %2 saknas").arg(input_.animalId, id + suffix_));
        if (v < lo || v > hi)
            throwParameterError(QStringLiteral("Djur %1: parameter %2 = %3 ligger utanför %4..%5")
                                    .arg(input_.animalId, id + suffix_)
                                    .arg(v)
                                    .arg(lo)
                                    .arg(hi));
        return v;
    }

    // Held by reference, so the input must outlive the reader.
    const AnimalInput &input_;
    QString suffix_;
};

// An unknown or empty race falls back to the default weight for the sex.
double breedMatureWeight(const QString &race, bool male)
{
    for (const auto &b : c::BreedWeights)
        if (race.compare(QLatin1String(b.race), Qt::CaseInsensitive) == 0)
            return male ? b.male : b.female;
    return male ? c::DefaultMatureMale : c::DefaultMatureFemale;
}

double metabolic(double bw) { return std::pow(bw, c::MetabolicExponent); }

double gestationNel(double day)
{
    if (day < c::GestationStartDay)
        return 0;
    // The day is capped because the exponential would otherwise keep climbing for an animal past
    // GestationMaxDay; readAnimal accepts days up to 320.
    return c::GestationNelA * std::exp(c::GestationNelB * std::min(day, c::GestationMaxDay));
}

// Equivalent empty body weight of a growing animal [NRC00].
double equivalentEmptyWeight(const AnimalProfile &a)
{
    const double sbw = c::ShrinkFactor * a.liveWeight;
    // Scales the animal to the reference size. The shrink factor cancels out, so an animal at 300
    // kg with a mature weight of 600 kg lands at half of StandardReferenceWeight.
    const double eqsbw = sbw * c::StandardReferenceWeight / (c::ShrinkFactor * a.matureWeight);
    return c::EmptyBodyFactor * eqsbw;
}

double equivalentShrunkWeight(const AnimalProfile &a)
{
    return c::ShrinkFactor * a.liveWeight * c::StandardReferenceWeight / (c::ShrinkFactor * a.matureWeight);
}

// Retained energy (Mcal/day) at a live-weight gain (kg/day) [NRC00].
double retainedEnergyMcal(const AnimalProfile &a, double gain)
{
    // Besides meaning no retention, this keeps a negative gain out of std::pow, which gives NaN
    // for a negative base with a fractional exponent.
    if (gain <= 0)
        return 0;
    const double ebg = c::EmptyGainFactor * gain;
    return c::RetainedEnergyCoefficient * std::pow(equivalentEmptyWeight(a), 0.75)
           * std::pow(ebg, c::RetainedEnergyGainExponent);
}

double retainedProtein(const AnimalProfile &a, double gain)
{
    if (gain <= 0)
        return 0;
    const double re = retainedEnergyMcal(a, gain);
    // Multiplied out, this is RetainedProteinBase times the gain minus RetainedProteinPerRE times
    // the retained energy: the more energy a gain holds, the less protein. The lower limit keeps
    // very energy-rich gains from going negative, and the check above avoids dividing by zero.
    return std::max(0.0, gain * (c::RetainedProteinBase - c::RetainedProteinPerRE * re / gain));
}

double gainProteinEfficiency(const AnimalProfile &a)
{
    // The minimum stops the straight line from running towards zero at high weights;
    // youngAatForGain divides by this result.
    return std::max(c::GainProteinEfficiencyMin,
                    c::GainProteinEfficiencyBase - c::GainProteinEfficiencySlope * equivalentShrunkWeight(a));
}

} // namespace

AnimalProfile readAnimal(const AnimalInput &input)
{
    AnimalProfile a;
    a.id = input.animalId;
    // The number is cast to AnimalKind without a further check, and the kind decides the parameter
    // suffix, so the range is tested first.
    if (input.animalTypeId < 1 || input.animalTypeId > 4)
        throwParameterError(QStringLiteral("Djur %1: okänd djurtyp %2").arg(input.animalId).arg(input.animalTypeId));
    a.kind = static_cast<AnimalKind>(input.animalTypeId);
    const ParameterReader p(input, a.kind);

    const QString stable = p.mandatoryText(QStringLiteral("Stable"),
                                           {QStringLiteral("Tied up"), QStringLiteral("lose housing")});
    a.looseHousing = stable == QLatin1String("lose housing");
    const QString strategy = p.text(QStringLiteral("FeedingStrategy"));
    if (!strategy.isEmpty())
        p.validText(QStringLiteral("FeedingStrategy"), strategy, {QStringLiteral("TMR"), QStringLiteral("Seperate")});
    const QString race = p.text(QStringLiteral("Race"));
    a.count = p.optional(QStringLiteral("animal_count"), 0, 100000).value_or(1.0);

    if (a.isCow()) {
        a.liveWeight = p.mandatory(QStringLiteral("BW_cur"), 100, 1500);
        // Reduces the lactation number to two classes: 0 and 1 become 1, while 2 and above become
        // 2.
        a.lactation = p.mandatory(QStringLiteral("Lactation"), 0, 99) <= 1.5 ? 1 : 2;
        a.daysInMilk = p.mandatory(QStringLiteral("DIM"), 0, 1500);
        const QString dry = p.mandatoryText(QStringLiteral("Dry"), {QStringLiteral("Yes"), QStringLiteral("No")});
        a.dry = dry == QLatin1String("Yes");
        const double milk = p.mandatory(QStringLiteral("milk"), 0, 120);
        const double fat = p.mandatory(QStringLiteral("f_milk"), 0, 150);
        const double protein = p.mandatory(QStringLiteral("p_milk"), 0, 100);
        // A dry cow counts as giving no milk whatever was sent, so her ECM and milk needs come out
        // as zero.
        a.milk = a.dry ? 0.0 : milk;
        if (a.milk > 0 && (fat <= 0 || protein <= 0))
            throwParameterError(QStringLiteral("Djur %1: fett- och proteinhalt (f_milk, p_milk) saknas för mjölken")
                                    .arg(a.id));
        // Defaults can apply only when there is no milk. requirementsOf still needs a composition
        // then, to state the need per extra kg of ECM.
        a.fat = fat > 0 ? fat : c::DefaultMilkFat;
        a.protein = protein > 0 ? protein : c::DefaultMilkProtein;
        a.ecm = a.milk * (c::EcmBase + c::EcmFatPerGram * a.fat + c::EcmProteinPerGram * a.protein);
        a.gestationDay = p.optional(QStringLiteral("gest_day"), 0, 320).value_or(0);
        // Zero counts as not given. The order is BW_exp, then BW_calv, then the breed's weight.
        double mature = p.optional(QStringLiteral("BW_exp"), 0, 2000).value_or(0);
        if (mature <= 0)
            mature = p.optional(QStringLiteral("BW_calv"), 0, 2000).value_or(0);
        a.matureWeight = mature > 0 ? mature : breedMatureWeight(race, false);
        const double gainP1 = p.optional(QStringLiteral("gain_P1"), 0, 3).value_or(0);
        const double bcsChange = p.optional(QStringLiteral("change_BCS"), -0.1, 0.1).value_or(0);
        const double kgBcs = p.optional(QStringLiteral("kg_BCS"), 0, 500).value_or(0);
        // In first lactation, gain_P1 0.2 with change_BCS -0.005 and kg_BCS 60 gives 0.2 - 0.3 =
        // -0.1 kg a day. In later lactations only the -0.3 counts.
        a.cowGain = (a.lactation == 1 ? gainP1 : 0.0) + bcsChange * kgBcs;
        a.appetite = p.optional(QStringLiteral("Forage_appetite"), 1, 300).value_or(100) / 100.0;
        // Milk income: the ECM price, else the milk price turned into a price
        // per kg ECM; both in öre per kg, times the delivered share.
        const double ecmPrice = p.optional(QStringLiteral("PricePerKgECM"), -100000, 100000).value_or(0);
        const double milkPrice = p.optional(QStringLiteral("PricePerKgMilk"), -100000, 100000).value_or(0);
        const double delivered = p.optional(QStringLiteral("Delivery_pct"), 0, 100).value_or(100) / 100.0;
        double orePerKgEcm = ecmPrice;
        // At 440 öre per kg milk, 30 kg milk and 33 kg ECM, this gives 400 öre per kg ECM; with 90
        // percent delivered, the income becomes 3.60 kronor. Without any ECM the milk price is
        // used as it is, which avoids dividing by zero.
        if (orePerKgEcm <= 0 && milkPrice > 0)
            orePerKgEcm = a.ecm > 0 ? milkPrice * a.milk / a.ecm : milkPrice;
        a.incomePerUnit = std::max(0.0, orePerKgEcm) / 100.0 * delivered;
        return a;
    }

    // Young stock.
    const bool male = a.kind != AnimalKind::Heifer;
    const double start = p.mandatory(QStringLiteral("BW_start"), 10, 1500);
    const double adg = p.mandatory(QStringLiteral("ADG_LW"), 0, 3000);
    // ADG_LW arrives in grams a day, so 900 becomes 0.9 kg.
    a.dailyGain = adg / 1000.0;
    const auto current = p.optional(QStringLiteral("BW_cur"), 10, 1500);
    if (current) {
        a.liveWeight = *current;
    } else {
        // Intervals by age carry the age instead of the weight.
        const auto age = p.optional(QStringLiteral("Age_actual_day"), 0, 4000);
        // From Age_start: 200 kg at day 200 and 0.9 kg a day give 290 kg at day 300. From birth:
        // 40 kg gives 40 + 0.9 * 300 = 310 kg at day 300, but never less than BW_start.
        const auto ageStart = p.optional(QStringLiteral("Age_start"), 0, 4000);
        const auto birth = p.optional(QStringLiteral("BW_birth"), 0, 200);
        if (age && ageStart && *age >= *ageStart)
            a.liveWeight = start + a.dailyGain * (*age - *ageStart);
        else if (age && birth && *birth > 0)
            a.liveWeight = std::max(start, *birth + a.dailyGain * *age);
        else
            throwParameterError(QStringLiteral("Djur %1: levande vikt (BW_cur%2) eller ålder (Age_actual_day%2) saknas")
                                    .arg(a.id, suffixOf(a.kind)));
    }
    double mature = p.optional(QStringLiteral("BW_exp"), 0, 2000).value_or(0);
    // The steer's share applies only to the breed's male weight; a BW_exp that was sent is taken
    // as it is.
    if (mature <= 0) {
        mature = breedMatureWeight(race, male);
        if (a.kind == AnimalKind::Steer)
            mature *= c::SteerMatureShare;
    }
    // Mature weight stays at least 5 percent above the current one: an animal of 600 kg with 580
    // given gets 630. The scaled weight therefore stays below StandardReferenceWeight.
    a.matureWeight = std::max(mature, a.liveWeight * 1.05);
    a.gestationDay = p.optional(QStringLiteral("gest_day"), 0, 320).value_or(0);
    // Meat income per kg live-weight gain: live-weight price, else carcass price
    // times the dressing share (kronor per kg).
    const double lw = p.optional(QStringLiteral("PricePerKgLW"), -10000, 10000).value_or(0);
    const double cw = p.optional(QStringLiteral("PricePerKgCW"), -10000, 10000).value_or(0);
    // A live-weight price wins over a carcass price, and zero or negative prices count as not
    // given.
    if (lw > 0)
        a.incomePerUnit = lw;
    else if (cw > 0)
        a.incomePerUnit = cw * (a.kind == AnimalKind::Bull ? c::DressingShareBull : c::DressingShareOther);
    return a;
}

double youngNelForGain(const AnimalProfile &a, double gain)
{
    return retainedEnergyMcal(a, gain) * c::McalToMJ * c::GrowthNelPerRetainedEnergy;
}

double youngAatForGain(const AnimalProfile &a, double gain)
{
    return retainedProtein(a, gain) / gainProteinEfficiency(a);
}

// Undoes youngNelForGain step by step: from NEL back to retained Mcal, to empty body gain, to
// live-weight gain. The power cannot be inverted for a deficit, so that becomes a loss in
// proportion, at the rate used for cows.
double youngGainFromNel(const AnimalProfile &a, double nel)
{
    if (nel <= 0)
        return nel / c::CowMobilisedNelPerKg;
    const double reMcal = nel / (c::McalToMJ * c::GrowthNelPerRetainedEnergy);
    const double ebg = std::pow(reMcal / (c::RetainedEnergyCoefficient * std::pow(equivalentEmptyWeight(a), 0.75)),
                                1.0 / c::RetainedEnergyGainExponent);
    return ebg / c::EmptyGainFactor;
}

double youngGainFromAat(const AnimalProfile &a, double aat)
{
    // AAT needed grows monotonically with the gain: bisection.
    const double slopeAtZero = youngAatForGain(a, 0.01) / 0.01;
    // A deficit gives a negative gain along the slope found near zero, so the result passes
    // through zero without a jump.
    if (aat <= 0)
        return aat / slopeAtZero;
    double lo = 0, hi = 4.0;
    // Above the 4 kg searched, the result continues in a straight line from 4, so a large surplus
    // still gives a finite and rising gain.
    if (youngAatForGain(a, hi) < aat)
        return hi + (aat - youngAatForGain(a, hi)) / slopeAtZero;
    // Sixty halvings shrink the 4 kg interval to about the limit of a double, and the fixed count
    // guarantees an end.
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        (youngAatForGain(a, mid) < aat ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// Weight gain and weight loss have different energy values per kg; a surplus of exactly zero
// counts as gain. requirementsOf makes the same choice by the sign of cowGain.
double cowNelPerKgChange(double nelSurplus)
{
    return nelSurplus >= 0 ? c::CowGainNelPerKg : c::CowMobilisedNelPerKg;
}

Requirements requirementsOf(const AnimalProfile &a)
{
    Requirements r;
    const double mw = metabolic(a.liveWeight);
    double maintenance = c::NelMaintenancePerKgMetabolic * mw;
    if (a.kind == AnimalKind::Bull)
        maintenance *= c::BullMaintenanceFactor;
    // The housing allowance comes on top of the bull factor and concerns energy only; maintenance
    // AAT depends on metabolic weight alone.
    if (a.looseHousing)
        maintenance *= 1.0 + c::LooseHousingAllowance;
    r.nelMaintenance = maintenance;
    r.aatMaintenance = c::AatMaintenancePerKgMetabolic * mw;
    r.nelGestation = gestationNel(a.gestationDay);
    r.aatGestation = r.nelGestation * c::AatPerGestationNel;

    if (a.isCow()) {
        r.nelMilk = c::EcmEnergyMJ * a.ecm;
        r.aatMilk = a.milk * a.protein / c::AatMilkEfficiency;
        // One more kg ECM of this milk's composition.
        const double ecmPerKgMilk = c::EcmBase + c::EcmFatPerGram * a.fat + c::EcmProteinPerGram * a.protein;
        // With 33 g protein and 1.1 kg ECM per kg milk, each kg ECM holds 30 g protein, which is
        // then divided by the efficiency. It is worked out from the composition because a.milk and
        // a.ecm can be zero.
        r.aatPerKgEcm = a.protein / ecmPerKgMilk / c::AatMilkEfficiency;
        // Negative while the cow loses weight, so mobilised energy lowers her need. The AAT,
        // protein and phosphorus lines below stop at zero and give no such credit.
        r.nelGain = a.cowGain * (a.cowGain >= 0 ? c::CowGainNelPerKg : c::CowMobilisedNelPerKg);
        r.aatGain = std::max(0.0, a.cowGain) * c::CowGainProteinPerKg / c::CowGainProteinEfficiency;
        r.retainedProtein = std::max(0.0, a.cowGain) * c::CowGainProteinPerKg;
        r.retainedPhosphorus = std::max(0.0, a.cowGain) * c::Phosphorus.perKgGain;
        const double week = a.daysInMilk / 7.0;
        // Starts at IcLactationStart on the day of calving, where the exponential is 1, and
        // approaches 1 as the weeks pass. Dry cows are not reduced.
        const double il = a.dry ? 1.0 : c::IcLactationStart + (1.0 - c::IcLactationStart) * (1.0 - std::exp(-c::IcLactationRate * week));
        double ig = 1.0;
        if (a.gestationDay > 0) {
            // The cap keeps the exponent from changing sign in an overdue cow. At the cap the
            // factor is exactly IcGestationFloor, and earlier in gestation it lies closer to 1.
            const double gw = std::min(a.gestationDay / 7.0, c::IcGestationWeeks);
            ig = c::IcGestationFloor + (1.0 - c::IcGestationFloor) * (1.0 - std::exp(-c::IcGestationRate * (c::IcGestationWeeks - gw)));
        }
        const double im = a.lactation == 1 ? c::IcFirstLactation : 1.0;
        const double base = c::IcCowBase + c::IcCowPerKgWeight * (a.liveWeight - c::IcCowReferenceWeight)
                            + c::IcCowPerKgEcm * a.ecm;
        // The lower limit keeps the capacity positive even if the sum comes out at zero or below
        // for a light cow with little milk.
        r.intakeCapacity = std::max(1.0, base * il * ig * im * a.appetite);
    } else {
        r.nelGain = youngNelForGain(a, a.dailyGain);
        r.aatGain = youngAatForGain(a, a.dailyGain);
        r.retainedProtein = retainedProtein(a, a.dailyGain);
        r.retainedPhosphorus = a.dailyGain * c::Phosphorus.perKgGain;
        // Steers share the heifer coefficient here, although readAnimal takes their mature weight
        // from the male column.
        const double k = a.kind == AnimalKind::Bull ? c::IcYoungBull : c::IcYoungHeifer;
        r.intakeCapacity = k * std::pow(a.liveWeight, c::IcYoungExponent);
    }
    return r;
}

double mineralRequirement(const AnimalProfile &a, const c::MineralConstants &m, double dmi)
{
    // Weight loss gives no mineral credit: a negative gain counts as zero.
    const double gain = a.isCow() ? std::max(0.0, a.cowGain) : std::max(0.0, a.dailyGain);
    const double absorbed = m.perKgBw * a.liveWeight + m.perKgDmi * dmi + m.perKgMilk * a.milk + m.perKgGain * gain;
    // Converts the absorbed need to the amount to be fed: 40 absorbed at an absorption of 0.5
    // means 80 in the ration.
    return absorbed / m.absorption;
}

} // namespace norforplan::engine
