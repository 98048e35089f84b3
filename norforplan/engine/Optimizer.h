#pragma once
// Optimisation and auto-balancing of one animal's ration as linear programmes.
//
// Variables are the feeds' amounts (kg DM) within their limits. Every limit on a
// result parameter becomes a row: linear parameters directly, ratios
// (per kg DM, shares, AAT/NEL ...) as numerator - limit x denominator, a
// mineral's upper recommendation as mineral - tolerable level x DM. The
// intake-dependent feed values are frozen at an intake D and the programme
// solved; its answer eats some intake D'. The settled intake is a root of
// D' - D, searched in one dimension (steps, then a secant within a bracket),
// and the answer is the settled answer when it meets every limit at its own
// intake, else the programme solved once more with the total intake held at
// the settled intake, so that its feed values are those of its own intake;
// where that has none, held at the intakes of the range where a relaxed
// programme (the rows every such answer meets) still allows one. No answer at
// any intake of the range: infeasible.
//
// Maximum profit: milk (or gain) income minus feed cost, with the product a
// variable bounded by the animal's yield (or target gain) and by what the
// ration's energy and AAT allow. Auto-balancing: the least deviation from the
// energy and AAT requirements, without prices. When the programme has no
// optimum, the compromise: every limit elastic, the weighted violation least,
// and, as auto-balancing prefers forage, a forage share of at least the
// animal's forage limit (or the recommended share) whenever the offered
// forage can give it; only when it cannot, the compromise without that floor.

#include "norforplan/engine/LpSolver.h"
#include "norforplan/engine/RationModel.h"

namespace norforplan::engine {

struct ParameterLimit {
    int parameter = -1;        // RationModel index
    QString parameterId;
    std::optional<double> min;
    std::optional<double> max;
    // Above 0: the max is a mineral's upper recommendation, this tolerable
    // level (g per kg DM) at the ration's own intake, never below the
    // requirement; bound as mineral - level x DM, whatever intake max was
    // worked out at.
    double tolerablePerKgDm = 0;
};

struct AnimalProgramme {
    AnimalProfile animal;
    std::vector<const FeedModel *> feeds;  // offered feeds
    std::vector<double> lower;             // kg DM
    std::vector<double> upper;             // kg DM, LpInfinity when open
    std::vector<ParameterLimit> limits;    // rows with a min or a max
    bool autoBalance = false;
    int maxRounds = constants::OptimisationMaxRounds;      // solves of the intake search
    int maxIterations = constants::SimplexMaxIterations;   // simplex iterations of one round
};

struct AnimalOutcome {
    int code = StatusInternalError;
    std::vector<double> amounts;
    RationSums sums;
    QStringList conflicts;  // limits the answer misses
    int rounds = 0;
};

enum class ProgrammeMode { Main, Elastic, ElasticKeepingForage };

// The forage share (% of DM) the compromise keeps: the min of the animal's
// forage-share limit, else the recommended least share, never above the
// limit's max; 0 when no forage is offered.
double compromiseForageShare(const AnimalProgramme &p);

// The programme of one round, at an intake and with the non-linear parameters
// linearised at a point (the sums of the previous answer); holdIntake: with the
// total intake fixed at that intake.
LpProblem buildProgramme(const AnimalProgramme &p, double dmi, const QuantityVector &point, ProgrammeMode mode,
                         bool holdIntake = false);

// The intakes (kg DM) the search for the settled intake looks within: from
// a share of the expected intake (never below the feeds' minimums) to a
// multiple of it (never above their maximums).
struct IntakeRange {
    double low = 0;
    double high = 0;
};
IntakeRange intakeRange(const AnimalProgramme &p);

// The starting point of the rounds.
QuantityVector startingPoint(const AnimalProgramme &p, double *dmi);

// The limits a ration misses at its own sums, by the engine's tolerance.
QStringList missedLimits(const AnimalProgramme &p, const RationSums &sums);

AnimalOutcome optimiseAnimal(const AnimalProgramme &p, const LogSink &log);

} // namespace norforplan::engine
