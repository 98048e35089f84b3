/*
 * Describes each result parameter of a ration as a linear form, or a quotient of two, over one
 * vector of summed quantities. The path runs from sumRation(), which adds up the feeds at a given
 * intake, through a RationModel built for the animal at those sums, to form(), whose result
 * value() then evaluates. The sums held by the model matter in a few places only: they are the
 * point where curved parameters are linearised, and they tell recommendation() whether a ration is
 * known yet. Quantities missing from a feed travel beside the sums, and value() withholds the
 * parameters that depend on them.
 */
#include "norforplan/engine/RationModel.h"

#include <algorithm>
#include <cmath>

namespace norforplan::engine {

namespace c = constants;

namespace {

// The order must match kIds entry by entry, because indexOf() returns a position in kIds that
// form() and recommendation() cast to this enum. The static_assert below counts the enum alone, so
// a new parameter needs its id at the same place in the list.
enum Param : int {
    PDmi, PDmiFor, PConcDm, PForPct, PIc, PFv, PFvIc,
    PNel, PNelReq, PNelBal, PNelDm,
    PAat, PAatReq, PAatBal, PAatNel, PPbv, PPbvDm, PCpDm,
    PNdfDm, PNdffDm, PStDm, PSugDm, PStSuDm, PCt, PCtDm, PFatDm, PFaDm,
    PCa, PP, PMg, PNa, PK, PCaP, PDcab,
    PEcm, PEcmNel, PEcmAat, PFeedEff, PAdgNel, PAdgAat,
    PFCost, PFCostEcm, PIofc,
    PCh4g, PCh4Ecm, PCo2e, PNExcreted, PPExcreted, PNEff,
    ParamCount
};

const QStringList kIds = {
    QStringLiteral("DMI"), QStringLiteral("DMI_For"), QStringLiteral("Conc_DM"), QStringLiteral("For_pct"),
    QStringLiteral("IC"), QStringLiteral("FV"), QStringLiteral("FV_IC"),
    QStringLiteral("NEL"), QStringLiteral("NEL_req"), QStringLiteral("NEL_bal"), QStringLiteral("NEL_DM"),
    QStringLiteral("AAT"), QStringLiteral("AAT_req"), QStringLiteral("AAT_bal"), QStringLiteral("AAT_NEL"),
    QStringLiteral("PBV"), QStringLiteral("PBV_DM"), QStringLiteral("CP_DM"),
    QStringLiteral("NDF_DM"), QStringLiteral("NDFf_DM"), QStringLiteral("ST_DM"), QStringLiteral("Sug_DM"),
    QStringLiteral("StSu_DM"), QStringLiteral("CT"), QStringLiteral("CT_DM"), QStringLiteral("Fat_DM"),
    QStringLiteral("FA_DM"),
    QStringLiteral("Ca"), QStringLiteral("P"), QStringLiteral("Mg"), QStringLiteral("Na"), QStringLiteral("K"),
    QStringLiteral("Ca_P"), QStringLiteral("DCAB"),
    QStringLiteral("ECM"), QStringLiteral("ECM_NEL"), QStringLiteral("ECM_AAT"), QStringLiteral("FeedEff"),
    QStringLiteral("ADG_NEL"), QStringLiteral("ADG_AAT"),
    QStringLiteral("FCost"), QStringLiteral("FCostECM"), QStringLiteral("IOFC"),
    QStringLiteral("CH4_g_NIN"), QStringLiteral("CH4_ECM_NIN"), QStringLiteral("CO2e_kg_NIN"),
    QStringLiteral("N_excreted"), QStringLiteral("P_excreted"), QStringLiteral("N_eff"),
};
static_assert(ParamCount == 49);

// Weights are assigned, not added up, so a quantity should be named once. Conc_DM shows the use:
// weights 1 on DM and -1 on forage give 8 for 20 kg DM with 12 kg forage.
ParameterForm linear(std::initializer_list<std::pair<int, double>> weights, double constant = 0)
{
    ParameterForm f;
    f.available = true;
    f.numerator.constant = constant;
    for (const auto &[q, w] : weights)
        f.numerator.weights[q] = w;
    return f;
}

ParameterForm constant(double v)
{
    return linear({}, v);
}

// The denominator is one bare quantity, so unit factors go into the numerator: For_pct with 12 kg
// forage in 20 kg DM is 100 x 12 / 20 = 60. With no numerator weights, numConstant gives a fixed
// amount over a quantity, as FeedEff needs.
ParameterForm ratio(std::initializer_list<std::pair<int, double>> num, int denQuantity, double numConstant = 0)
{
    ParameterForm f = linear(num, numConstant);
    f.ratio = true;
    f.denominator.weights[denQuantity] = 1.0;
    return f;
}

ParameterForm perKgDm(int q, double factor = 1.0)
{
    return ratio({{q, factor}}, QDm);
}

// Lacks the available flag that linear() sets, so value() answers MissingValue for a parameter
// that has no meaning for the animal.
ParameterForm none()
{
    return ParameterForm{};
}

// A function of one summed quantity, linearised at the point x0 (value and slope
// by central difference).
template <typename F>
ParameterForm tangent(int q, double x0, F f)
{
    // The step grows with x0 (0.012 at 120) but never falls below 0.001; without that floor an x0
    // of 0 would make the slope a division by zero.
    const double h = std::max(1e-3, std::abs(x0) * 1e-4);
    const double y0 = f(x0);
    const double slope = (f(x0 + h) - f(x0 - h)) / (2 * h);
    // The constant makes the line pass through (x0, y0): slope 2 and value 15 at x0 = 10 give -5.
    // The form therefore equals f at x0 and only approximates it elsewhere.
    return linear({{q, slope}}, y0 - slope * x0);
}

} // namespace

double LinearForm::at(const QuantityVector &sums) const
{
    double v = constant;
    for (int q = 0; q < QuantityCount; ++q)
        v += weights[q] * sums[q];
    return v;
}

// Leaves out the constant, which belongs to the ration once and not to each feed. The feeds'
// amounts times per(), plus the constant, add up to at() of their sums.
double LinearForm::per(const QuantityVector &feed) const
{
    double v = 0;
    for (int q = 0; q < QuantityCount; ++q)
        v += weights[q] * feed[q];
    return v;
}

// The denominator counts only for a ratio. A missing quantity thus blocks just the parameters that
// use it, and the others keep their values.
bool ParameterForm::dependsOn(const QuantityMask &missing) const
{
    for (int q = 0; q < QuantityCount; ++q)
        if (missing[q] && (numerator.uses(q) || (ratio && denominator.uses(q))))
            return true;
    return false;
}

double ParameterForm::value(const QuantityVector &sums, const QuantityMask &missing) const
{
    if (!available || dependsOn(missing))
        return c::MissingValue;
    const double num = numerator.at(sums);
    if (!ratio)
        return num;
    const double den = denominator.at(sums);
    // An empty ration has no DM, so its per kg DM parameters come out as missing, while linear
    // ones still get a value.
    if (std::abs(den) < 1e-9)
        return c::MissingValue;
    return num / den;
}

RationModel::RationModel(const AnimalProfile &animal, double dmi, const QuantityVector &sums)
    : animal_(animal), req_(requirementsOf(animal)), dmi_(dmi), sums_(sums)
{
}

const QStringList &RationModel::parameterIds()
{
    return kIds;
}

// An unknown id gives -1, which form() turns into an unavailable form and recommendation() into an
// untouched range.
int RationModel::indexOf(const QString &parameterId)
{
    return kIds.indexOf(parameterId);
}

// The clamp keeps the result between 1 and 30 kg DM: a need of 165 MJ gives 25, one of 3.3 MJ
// gives 1 and not 0.5.
double RationModel::expectedIntake(const AnimalProfile &animal, const Requirements &req)
{
    // About 6.6 MJ NEL per kg DM in a typical Nordic ration.
    return std::clamp(req.nel() / 6.6, 1.0, 30.0);
}

double RationModel::predictedIntake(const AnimalProfile &animal, const Requirements &req)
{
    return std::max(expectedIntake(animal, req), req.intakeCapacity / c::RecDmiReferenceFill);
}

// Only the methane parameters and the gains from energy or AAT read sums_, the latter for AAT only
// in young animals. Their forms belong to that point and have to be built anew when the ration
// moves away from it; the rest depend on the animal alone.
ParameterForm RationModel::form(int index) const
{
    const auto &a = animal_;
    const auto &r = req_;
    const bool cow = a.isCow();
    const double nelReq = r.nel();
    const double aatReq = r.aat();
    const double milkN = a.milk * a.protein / c::MilkProteinToN;
    const double retainedN = r.retainedProtein / c::ProteinToN;
    switch (static_cast<Param>(index)) {
    case PDmi: return linear({{QDm, 1}});
    case PDmiFor: return linear({{QForage, 1}});
    case PConcDm: return linear({{QDm, 1}, {QForage, -1}});
    case PForPct: return ratio({{QForage, 100}}, QDm);
    case PIc: return constant(r.intakeCapacity);
    case PFv: return linear({{QFill, 1}});
    case PFvIc: return linear({{QFill, 100.0 / r.intakeCapacity}});
    case PNel: return linear({{QNel, 1}});
    case PNelReq: return constant(nelReq);
    // 100 means the requirement is just met: 114 MJ against a need of 120 gives 95.
    case PNelBal: return linear({{QNel, 100.0 / nelReq}});
    case PNelDm: return perKgDm(QNel);
    case PAat: return linear({{QAat, 1}});
    case PAatReq: return constant(aatReq);
    case PAatBal: return linear({{QAat, 100.0 / aatReq}});
    case PAatNel: return ratio({{QAat, 1}}, QNel);
    case PPbv: return linear({{QPbv, 1}});
    case PPbvDm: return perKgDm(QPbv);
    case PCpDm: return perKgDm(QCp);
    case PNdfDm: return perKgDm(QNdf);
    case PNdffDm: return perKgDm(QNdfForage);
    case PStDm: return perKgDm(QStarch);
    case PSugDm: return perKgDm(QSugar);
    case PStSuDm: return ratio({{QStarch, 1}, {QSugar, 1}}, QDm);
    case PCt: return linear({{QChew, 1}});
    case PCtDm: return perKgDm(QChew);
    case PFatDm: return perKgDm(QFat);
    case PFaDm: return perKgDm(QFattyAcids);
    case PCa: return linear({{QCa, 1}});
    case PP: return linear({{QP, 1}});
    case PMg: return linear({{QMg, 1}});
    case PNa: return linear({{QNa, 1}});
    case PK: return linear({{QK, 1}});
    case PCaP: return ratio({{QCa, 1}}, QP);
    case PDcab: return perKgDm(QDcab);
    case PEcm: return constant(a.ecm);
    case PEcmNel:
        if (!cow)
            return none();
        // The energy left after all needs but milk, divided by the energy of one kg ECM. It turns
        // negative when the ration does not cover those other needs.
        return linear({{QNel, 1.0 / c::EcmEnergyMJ}}, -r.nelBesidesMilk() / c::EcmEnergyMJ);
    case PEcmAat:
        if (!cow)
            return none();
        return linear({{QAat, 1.0 / r.aatPerKgEcm}}, -r.aatBesidesMilk() / r.aatPerKgEcm);
    case PFeedEff:
        if (a.ecm <= 0)
            return none();
        return ratio({}, QDm, a.ecm);
    case PAdgNel: {
        if (cow) {
            // The energy per kg of weight change is picked from the surplus or deficit at sums_
            // and then held fixed, which keeps the form linear. It is zero at the requirement and
            // negative below it; at 25 MJ per kg, a surplus of 5 MJ reads as 200 g.
            const double perKg = cowNelPerKgChange(sums_[QNel] - nelReq);
            return linear({{QNel, 1000.0 / perKg}}, -nelReq * 1000.0 / perKg);
        }
        // Growth's own energy is not subtracted, since what remains after maintenance and
        // gestation is what the gain is worked out from. That relation is taken as a curve, hence
        // the tangent at the present sums.
        const double other = r.nelMaintenance + r.nelGestation;
        return tangent(QNel, sums_[QNel], [&](double nel) { return 1000.0 * youngGainFromNel(a, nel - other); });
    }
    case PAdgAat: {
        if (cow) {
            const double perKg = c::CowGainProteinPerKg / c::CowGainProteinEfficiency;
            return linear({{QAat, 1000.0 / perKg}}, -aatReq * 1000.0 / perKg);
        }
        const double other = r.aatMaintenance + r.aatGestation;
        return tangent(QAat, sums_[QAat], [&](double aat) { return 1000.0 * youngGainFromAat(a, aat - other); });
    }
    case PFCost: return linear({{QCost, 1}});
    case PFCostEcm:
        if (a.ecm <= 0)
            return none();
        // The factor 100 expresses the cost in hundredths of the currency unit: 60 spent on 30 kg
        // ECM reads as 200.
        return linear({{QCost, 100.0 / a.ecm}});
    case PIofc: {
        if (a.incomePerUnit <= 0)
            return none();
        // Income is a constant taken from the animal's set yield or gain, so only the feed cost
        // varies with the ration.
        const double income = a.incomePerUnit * (cow ? a.ecm : a.dailyGain);
        return linear({{QCost, -1}}, income);
    }
    case PCh4g:
    case PCh4Ecm:
    case PCo2e: {
        // Methane energy (MJ) = GE x DMI x Ym / 100, Ym linear in the forage and
        // fat shares; at the bounds of Ym a fixed Ym.
        const double k = c::GrossEnergyPerKgDm / 100.0;
        ParameterForm mj;
        const double dm = sums_[QDm];
        const double ym = dm > 0 ? c::YmBase + c::YmPerForageShare * sums_[QForage] / dm
                                       - c::YmPerGramFat * (sums_[QFat] / dm - c::YmFatReference)
                                 : c::YmBase;
        // Between the bounds, multiplying Ym by DM cancels the division in the forage and fat
        // shares, which leaves an exact linear form in DM, forage and fat. At a bound only DM
        // counts. The branch is chosen at sums_, so the form fits rations on the same side of the
        // bounds.
        if (ym < c::YmMin || ym > c::YmMax)
            mj = linear({{QDm, k * std::clamp(ym, c::YmMin, c::YmMax)}});
        else
            mj = linear({{QDm, k * (c::YmBase + c::YmPerGramFat * c::YmFatReference)},
                         {QForage, k * c::YmPerForageShare},
                         {QFat, -k * c::YmPerGramFat}});
        // The unit depends on the parameter: grams of methane, MJ per kg ECM (energy, not
        // converted to grams), or kg of CO2 equivalents, where 1000 turns grams into kg.
        double scale = 1.0 / c::MethaneEnergyPerGram; // g CH4
        if (index == PCh4Ecm) {
            if (!cow || a.ecm <= 0)
                return none();
            scale = 1.0 / a.ecm;
        } else if (index == PCo2e) {
            scale = c::MethaneGwp100 / c::MethaneEnergyPerGram / 1000.0;
        }
        // Scaling the weights is enough because both branches above build forms with a zero
        // constant and no denominator; a constant added there would need the same scale.
        for (auto &w : mj.numerator.weights)
            w *= scale;
        return mj;
    }
    case PNExcreted: return linear({{QCp, 1.0 / c::ProteinToN}}, -milkN - retainedN);
    case PPExcreted: return linear({{QP, 1.0}}, -a.milk * c::MilkPhosphorus - r.retainedPhosphorus);
    // Nitrogen intake is CP divided by ProteinToN; that divisor is moved to the numerator so that
    // the denominator stays the plain CP sum.
    case PNEff: return ratio({}, QCp, 100.0 * (milkN + retainedN) * c::ProteinToN);
    case ParamCount: break;
    }
    return none();
}

// Sets only the sides that have a recommendation; a side not assigned keeps the default of
// RecommendedRange.
RecommendedRange RationModel::recommendation(int index) const
{
    RecommendedRange rr;
    // A mineral: at least the requirement, at most the tolerable level at the
    // ration's own intake (before a ration is known, at the intake expected of
    // the animal), never below the requirement.
    const auto mineral = [&](const c::MineralConstants &m) {
        rr.min = mineralRequirement(animal_, m, dmi_);
        const double intake = sums_[QDm] > 0 ? dmi_ : expectedIntake(animal_, req_);
        // With a tolerable level of 8 g per kg DM and 20 kg DM the maximum is 160 g, but a
        // requirement of 180 g lifts it to 180, so the range never turns upside down.
        rr.max = std::max(rr.min, tolerableLevel(index) * intake);
        return rr;
    };
    switch (static_cast<Param>(index)) {
    case PDmi: rr.max = predictedIntake(animal_, req_) * c::RecDmiMargin; break;
    case PForPct: rr.min = c::RecForageShareMin; break;
    case PFvIc: rr.max = c::RecFillMax; break;
    case PNel: rr.min = req_.nel(); break;
    case PNelBal: rr.min = c::RecNelBalMin; rr.max = c::RecNelBalMax; break;
    case PAat: rr.min = req_.aat(); break;
    case PAatBal: rr.min = c::RecAatBalMin; rr.max = c::RecAatBalMax; break;
    case PPbvDm: rr.min = c::RecPbvDmMin; rr.max = c::RecPbvDmMax; break;
    case PCpDm: rr.max = c::RecCpDmMax; break;
    case PNdfDm: rr.min = c::RecNdfDmMin; break;
    case PNdffDm: rr.min = c::RecNdfForageDmMin; break;
    case PStDm: rr.max = c::RecStarchDmMax; break;
    case PSugDm: rr.max = c::RecSugarDmMax; break;
    case PStSuDm: rr.max = c::RecStarchSugarDmMax; break;
    case PCtDm: rr.min = c::RecChewDmMin; break;
    case PFatDm: rr.max = c::RecFatDmMax; break;
    case PFaDm: rr.max = c::RecFattyAcidDmMax; break;
    case PCa: return mineral(c::Calcium);
    case PP: return mineral(c::Phosphorus);
    case PMg: return mineral(c::Magnesium);
    case PNa: return mineral(c::Sodium);
    case PK: return mineral(c::Potassium);
    case PCaP: rr.min = c::RecCaPMin; break;
    default: break;
    }
    return rr;
}

// The zero sums mark that no ration is known, which makes recommendation() take the expected
// intake for the minerals' upper levels.
RationModel RationModel::beforeRation(const AnimalProfile &animal)
{
    return RationModel(animal, expectedIntake(animal, requirementsOf(animal)), QuantityVector{});
}

// 0 means that the parameter has no tolerable level. Each mineral handled in recommendation()
// needs a case here, or its maximum would shrink to its requirement.
double RationModel::tolerableLevel(int index)
{
    switch (static_cast<Param>(index)) {
    case PCa: return c::MaxTolerableCa;
    case PP: return c::MaxTolerableP;
    case PMg: return c::MaxTolerableMg;
    case PNa: return c::MaxTolerableNa;
    case PK: return c::MaxTolerableK;
    default: return 0;
    }
}

// The two vectors run in parallel, one amount per feed. The feed values are taken at the dmi
// passed in, which is not checked against the amounts, so the summed DM can differ from it.
RationSums sumRation(const std::vector<const FeedModel *> &feeds, const std::vector<double> &amounts, double dmi)
{
    RationSums s;
    s.dmi = dmi;
    for (size_t i = 0; i < feeds.size(); ++i) {
        // A feed that is not eaten must not pass on its missing quantities, which would blank
        // parameters of a ration it has no part in.
        if (amounts[i] <= 0)
            continue;
        const QuantityVector v = feeds[i]->at(dmi);
        for (int q = 0; q < QuantityCount; ++q)
            s.sums[q] += amounts[i] * v[q];
        // One eaten feed without a quantity makes that quantity missing for the whole ration,
        // since its sum would be incomplete.
        s.missing |= feeds[i]->missing();
    }
    return s;
}

} // namespace norforplan::engine
