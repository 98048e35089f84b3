#pragma once
// The ration side: every result parameter as a function of the ration's summed
// quantities. A parameter is a linear form of the sums, or a ratio of two
// linear forms, fixed at one intake (and, for the few non-linear parameters,
// linearised at one point), so that the same definition gives the reported
// value and the optimisation's rows.

#include "norforplan/engine/AnimalModel.h"
#include "norforplan/engine/FeedModel.h"

#include <vector>

namespace norforplan::engine {

struct LinearForm {
    double constant = 0;
    QuantityVector weights{};
    double at(const QuantityVector &sums) const;
    // Coefficient of one kg DM of a feed with these per-kg quantities.
    double per(const QuantityVector &feed) const;
    bool uses(int q) const { return weights[q] != 0.0; }
};

struct ParameterForm {
    bool available = false;   // false: the parameter has no value for this animal
    bool ratio = false;       // value = numerator / denominator
    LinearForm numerator;
    LinearForm denominator;
    // The value at the sums; the missing value when unavailable, when a summed
    // quantity it uses is missing in the ration, or when a ratio has no base.
    double value(const QuantityVector &sums, const QuantityMask &missing) const;
    bool dependsOn(const QuantityMask &missing) const;
};

struct RecommendedRange {
    double min = constants::MissingValue;
    double max = constants::MissingValue;
};

class RationModel {
public:
    // The parameters of an animal at a dry-matter intake; sums are the point at
    // which non-linear parameters are linearised (the ration's own sums when a
    // ration is evaluated).
    RationModel(const AnimalProfile &animal, double dmi, const QuantityVector &sums);

    // Every parameter id the engine computes, in a fixed order.
    static const QStringList &parameterIds();
    static int indexOf(const QString &parameterId); // -1 when unknown

    ParameterForm form(int index) const;
    // The recommended range of a parameter; the upper one of a mineral is its
    // tolerable level at the ration's intake (at the expected intake when the
    // sums hold no ration), never below the requirement.
    RecommendedRange recommendation(int index) const;
    // The model before any ration: at the expected intake, without sums (the
    // recommendations GetRecommendations answers with).
    static RationModel beforeRation(const AnimalProfile &animal);
    // The tolerable level of a mineral, g per kg DM; 0 for every other parameter.
    static double tolerableLevel(int index);
    const Requirements &requirements() const { return req_; }
    const AnimalProfile &animal() const { return animal_; }
    double intake() const { return dmi_; }

    // Intake to assume before a ration is known (energy requirement over a
    // typical energy density).
    static double expectedIntake(const AnimalProfile &animal, const Requirements &req);
    // The intake the model predicts for the animal (the basis of the intake
    // advice): the expected intake, or the capacity filled by forage when that
    // is more.
    static double predictedIntake(const AnimalProfile &animal, const Requirements &req);

private:
    AnimalProfile animal_;
    Requirements req_;
    double dmi_;
    QuantityVector sums_;
};

// Sums of a ration at its own intake: amounts per feed (kg DM).
struct RationSums {
    double dmi = 0;
    QuantityVector sums{};
    QuantityMask missing;
};
RationSums sumRation(const std::vector<const FeedModel *> &feeds, const std::vector<double> &amounts, double dmi);

} // namespace norforplan::engine
