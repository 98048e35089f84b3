#include "norforplan/engine/Optimizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>

namespace norforplan::engine {

namespace c = constants;

namespace {

struct Columns {
    int product = -1;  // income column (kg ECM or kg gain)
};

// A linear form's coefficient of one kg DM of a feed, summed over its non-zero
// weights in the order LinearForm::per sums them (a zero weight adds nothing).
class SparseForm {
public:
    explicit SparseForm(const LinearForm &f)
    {
        for (int q = 0; q < QuantityCount; ++q)
            if (f.weights[q] != 0.0) {
                index_[count_] = q;
                weight_[count_++] = f.weights[q];
            }
    }
    double per(const QuantityVector &feed) const
    {
        double v = 0;
        for (int k = 0; k < count_; ++k)
            v += weight_[k] * feed[index_[k]];
        return v;
    }

private:
    std::array<int, QuantityCount> index_{};
    std::array<double, QuantityCount> weight_{};
    int count_ = 0;
};

QString number(double v)
{
    return QString::number(v, 'f', 2);
}

double boundScale(const std::optional<double> &lo, const std::optional<double> &hi)
{
    double s = 1.0;
    if (lo)
        s = std::max(s, std::abs(*lo));
    if (hi)
        s = std::max(s, std::abs(*hi));
    return s;
}

// compromise: the elastic programme's objective, whose concentrates keep the
// small tie-break per kg they had (its answers stay as they were).
void addBalanceObjective(LpProblem &lp, const AnimalProgramme &p, const std::vector<QuantityVector> &q,
                         const Requirements &req, double weightFactor, bool compromise)
{
    const int nf = int(p.feeds.size());
    const auto deviationRow = [&](int quantity, double target, double weightPerPercent) {
        if (target <= 0)
            return;
        const double w = weightFactor * weightPerPercent * 100.0 / target;
        const int over = lp.addColumn(0, LpInfinity, w);
        const int under = lp.addColumn(0, LpInfinity, w);
        LpRow row;
        for (int i = 0; i < nf; ++i)
            row.elements.push_back({i, q[i][quantity]});
        row.elements.push_back({over, -1.0});
        row.elements.push_back({under, 1.0});
        row.lower = row.upper = target;
        lp.rows.push_back(row);
    };
    deviationRow(QNel, req.nel(), c::BalanceEnergyWeight);
    deviationRow(QAat, req.aat(), c::BalanceProteinWeight);
    // Among the rations the limits allow, the least concentrate (by the energy
    // it brings, in percent of the requirement) and the least mineral feed (in
    // percent of the expected intake).
    const double mineralWeight = c::BalanceMineralFeedWeight * 100.0 / RationModel::expectedIntake(p.animal, req);
    for (int i = 0; i < nf; ++i) {
        if (p.feeds[i]->isMineral())
            lp.objective[i] += weightFactor * mineralWeight;
        else if (compromise)
            lp.objective[i] += weightFactor * c::CompromiseConcentrateWeight * (1.0 - q[i][QForage]);
        else if (req.nel() > 0)
            lp.objective[i] += weightFactor * c::BalanceConcentrateShareWeight * (1.0 - q[i][QForage])
                               * std::max(0.0, q[i][QNel]) * 100.0 / req.nel();
    }
    // Forage fed to appetite: the fill up to the intake capacity earns a little.
    const int fill = lp.addColumn(0, req.intakeCapacity, -weightFactor * c::BalanceFillWeight);
    LpRow row;
    for (int i = 0; i < nf; ++i)
        row.elements.push_back({i, -q[i][QFill]});
    row.elements.push_back({fill, 1.0});
    row.upper = 0;
    lp.rows.push_back(row);
}

// Mineral feeds are fed for their minerals: beyond the amounts their lower
// bounds demand, together at most a share of the ration's dry matter, and never
// so much that a mineral exceeds its tolerable level per kg DM where the other
// feeds leave room below it. Rows of every mode, the compromise's too.
void addMineralFeedRows(LpProblem &lp, const AnimalProgramme &p, const std::vector<QuantityVector> &q)
{
    const int nf = int(p.feeds.size());
    if (std::none_of(p.feeds.begin(), p.feeds.end(), [](const FeedModel *f) { return f->isMineral(); }))
        return;
    // mineral feeds - share x DM <= their lower bounds
    LpRow share;
    share.upper = 0;
    for (int i = 0; i < nf; ++i) {
        const bool mineral = p.feeds[i]->isMineral();
        share.elements.push_back({i, (mineral ? 1.0 : 0.0) - c::MineralFeedShareMax});
        if (mineral)
            share.upper += p.lower[i];
    }
    lp.rows.push_back(std::move(share));
    // sum over mineral feeds of (content - level) x amount <= room of the other
    // feeds below the level, and what the lower bounds bring above it
    const std::pair<Quantity, double> levels[] = {{QCa, c::MaxTolerableCa}, {QP, c::MaxTolerableP},
                                                  {QMg, c::MaxTolerableMg}, {QNa, c::MaxTolerableNa},
                                                  {QK, c::MaxTolerableK}};
    for (const auto &[quantity, level] : levels) {
        LpRow row;
        row.upper = 0;
        bool above = false;
        for (int i = 0; i < nf; ++i) {
            const double excess = q[i][quantity] - level;
            if (p.feeds[i]->isMineral()) {
                row.elements.push_back({i, excess});
                above = above || excess > 0;
                row.upper += p.lower[i] * std::max(0.0, excess);
            } else {
                row.elements.push_back({i, std::min(0.0, excess)});
            }
        }
        if (above)
            lp.rows.push_back(std::move(row));
    }
}

bool addProfitObjective(LpProblem &lp, const AnimalProgramme &p, const std::vector<QuantityVector> &q,
                        const RationModel &model)
{
    const int nf = int(p.feeds.size());
    bool any = false;
    for (int i = 0; i < nf; ++i) {
        lp.objective[i] = q[i][QCost];
        any = any || q[i][QCost] != 0.0;
        if (p.feeds[i]->isMineral())
            lp.objective[i] = std::max(lp.objective[i], c::ProfitMineralFeedMinCost);
    }
    const auto &a = p.animal;
    const auto &req = model.requirements();
    const double target = a.isCow() ? a.ecm : a.dailyGain;
    if (a.incomePerUnit <= 0 || target <= 0)
        return any;
    const int y = lp.addColumn(0, target, -a.incomePerUnit);
    if (a.isCow()) {
        // y <= (NEL - NEL besides milk) / 3.14 and y <= (AAT - AAT besides milk) / AAT per kg ECM.
        LpRow energy, protein;
        for (int i = 0; i < nf; ++i) {
            energy.elements.push_back({i, -q[i][QNel]});
            protein.elements.push_back({i, -q[i][QAat]});
        }
        energy.elements.push_back({y, c::EcmEnergyMJ});
        energy.upper = -req.nelBesidesMilk();
        protein.elements.push_back({y, req.aatPerKgEcm});
        protein.upper = -req.aatBesidesMilk();
        lp.rows.push_back(energy);
        lp.rows.push_back(protein);
    } else {
        // y (kg/day) <= the gains the energy and the AAT support (linearised, g/day).
        for (const char *id : {"ADG_NEL", "ADG_AAT"}) {
            const ParameterForm f = model.form(RationModel::indexOf(QLatin1String(id)));
            LpRow row;
            for (int i = 0; i < nf; ++i)
                row.elements.push_back({i, -f.numerator.per(q[i])});
            row.elements.push_back({y, 1000.0});
            row.upper = f.numerator.constant;
            lp.rows.push_back(row);
        }
    }
    return true;
}

} // namespace

double compromiseForageShare(const AnimalProgramme &p)
{
    const bool forageOffered = std::any_of(p.feeds.begin(), p.feeds.end(), [](const FeedModel *f) {
        return f->at(c::FeedValueLowIntake)[QForage] > 0;
    });
    if (!forageOffered)
        return 0;
    double share = c::RecForageShareMin;
    for (const ParameterLimit &l : p.limits) {
        if (l.parameter != RationModel::indexOf(QStringLiteral("For_pct")))
            continue;
        if (l.min)
            share = *l.min;
        if (l.max)
            share = std::min(share, *l.max);
    }
    return std::max(0.0, share);
}

QuantityVector startingPoint(const AnimalProgramme &p, double *dmi)
{
    const Requirements req = requirementsOf(p.animal);
    double d = RationModel::expectedIntake(p.animal, req);
    const double lowerSum = std::accumulate(p.lower.begin(), p.lower.end(), 0.0);
    d = std::max(d, lowerSum);
    QuantityVector point{};
    point[QDm] = d;
    point[QForage] = 0.6 * d;
    point[QFat] = 35.0 * d;
    point[QNel] = req.nel();
    point[QAat] = req.aat();
    *dmi = d;
    return point;
}

IntakeRange intakeRange(const AnimalProgramme &p)
{
    const double lowerSum = std::accumulate(p.lower.begin(), p.lower.end(), 0.0);
    const double upperSum = std::accumulate(p.upper.begin(), p.upper.end(), 0.0);
    IntakeRange r;
    const Requirements req = requirementsOf(p.animal);
    const double expected = RationModel::expectedIntake(p.animal, req);
    r.low = std::max(lowerSum, std::min(c::OptimisationIntakeLowShare * expected, upperSum));
    r.high = std::max(r.low, std::min(upperSum, c::OptimisationIntakeHighShare * expected));
    return r;
}

LpProblem buildProgramme(const AnimalProgramme &p, double dmi, const QuantityVector &point, ProgrammeMode mode,
                         bool holdIntake)
{
    const RationModel model(p.animal, dmi, point);
    const int nf = int(p.feeds.size());
    std::vector<QuantityVector> q(nf);
    for (int i = 0; i < nf; ++i)
        q[i] = p.feeds[i]->at(dmi);

    LpProblem lp;
    lp.rows.reserve(2 * p.limits.size() + 4);
    for (int i = 0; i < nf; ++i)
        lp.addColumn(p.lower[i], p.upper[i], 0.0);

    std::vector<double> numerators(nf), denominators(nf);
    for (const ParameterLimit &limit : p.limits) {
        const ParameterForm f = model.form(limit.parameter);
        if (!f.available)
            continue;
        const bool elastic = mode != ProgrammeMode::Main;
        // The violation of a limit weighs per 1 % of its larger bound as given
        // (a mineral's upper recommendation as at the expected intake).
        const double weight = c::ElasticViolationWeight / boundScale(limit.min, limit.max);
        const SparseForm numerator(f.numerator);
        for (int i = 0; i < nf; ++i)
            numerators[i] = numerator.per(q[i]);
        if (!f.ratio) {
            const double level = limit.tolerablePerKgDm;
            const bool perKgDm = level > 0;
            if (limit.min || !perKgDm) {
                LpRow row;
                row.elements.reserve(nf + 2);
                for (int i = 0; i < nf; ++i)
                    row.elements.push_back({i, numerators[i]});
                if (limit.min)
                    row.lower = *limit.min - f.numerator.constant;
                if (limit.max && !perKgDm)
                    row.upper = *limit.max - f.numerator.constant;
                if (elastic) {
                    if (limit.min)
                        row.elements.push_back({lp.addColumn(0, LpInfinity, weight), 1.0});
                    if (limit.max && !perKgDm)
                        row.elements.push_back({lp.addColumn(0, LpInfinity, weight), -1.0});
                }
                lp.rows.push_back(std::move(row));
            }
            if (perKgDm) {
                // mineral - level x DM <= what the requirement at the intake the
                // programme is frozen at takes above the level (0 unless the
                // requirement is higher): at the answer's own intake, its
                // tolerable level there, never below the requirement
                const double requirement = model.recommendation(limit.parameter).min;
                LpRow row;
                row.elements.reserve(nf + 1);
                for (int i = 0; i < nf; ++i)
                    row.elements.push_back({i, numerators[i] - level * q[i][QDm]});
                row.upper = std::max(0.0, requirement - level * dmi) - f.numerator.constant;
                if (elastic)
                    row.elements.push_back({lp.addColumn(0, LpInfinity, weight), -1.0});
                lp.rows.push_back(std::move(row));
            }
            continue;
        }
        // Ratio: numerator - bound x denominator on the right side of 0; the
        // violation measured per unit of the denominator at the point.
        const SparseForm denominator(f.denominator);
        for (int i = 0; i < nf; ++i)
            denominators[i] = denominator.per(q[i]);
        const double den = std::max(1e-6, std::abs(f.denominator.at(point)));
        for (int side = 0; side < 2; ++side) {
            const auto &bound = side == 0 ? limit.min : limit.max;
            if (!bound)
                continue;
            LpRow row;
            row.elements.reserve(nf + 1);
            for (int i = 0; i < nf; ++i)
                row.elements.push_back({i, numerators[i] - *bound * denominators[i]});
            const double rhs = *bound * f.denominator.constant - f.numerator.constant;
            if (side == 0)
                row.lower = rhs;
            else
                row.upper = rhs;
            if (elastic)
                row.elements.push_back({lp.addColumn(0, LpInfinity, weight / den), side == 0 ? 1.0 : -1.0});
            lp.rows.push_back(std::move(row));
        }
    }

    addMineralFeedRows(lp, p, q);
    if (mode == ProgrammeMode::ElasticKeepingForage) {
        // forage - share x DM >= 0
        const double share = compromiseForageShare(p) / 100.0;
        LpRow row;
        for (int i = 0; i < nf; ++i)
            row.elements.push_back({i, q[i][QForage] - share * q[i][QDm]});
        row.lower = 0;
        lp.rows.push_back(row);
    }
    if (holdIntake) {
        LpRow intake;
        for (int i = 0; i < nf; ++i)
            intake.elements.push_back({i, 1.0});
        intake.lower = dmi - c::OptimisationHeldIntakeBand;
        intake.upper = dmi + c::OptimisationHeldIntakeBand;
        lp.rows.push_back(intake);
    }
    if (mode != ProgrammeMode::Main) {
        addBalanceObjective(lp, p, q, model.requirements(), 1.0, true);
    } else if (p.autoBalance || !addProfitObjective(lp, p, q, model)) {
        for (int i = 0; i < nf; ++i)
            lp.objective[i] = 0.0;
        addBalanceObjective(lp, p, q, model.requirements(), 1.0, false);
    }
    return lp;
}

QStringList missedLimits(const AnimalProgramme &p, const RationSums &sums)
{
    QStringList missed;
    const RationModel model(p.animal, sums.dmi, sums.sums);
    const auto tol = [](double b) { return c::LimitToleranceAbs + c::LimitToleranceRel * std::abs(b); };
    for (const ParameterLimit &l : p.limits) {
        const double v = model.form(l.parameter).value(sums.sums, sums.missing);
        if (!hasValue(v))
            continue;
        // a mineral's upper recommendation at the ration's own intake
        const std::optional<double> max = l.tolerablePerKgDm > 0 ? model.recommendation(l.parameter).max : l.max;
        if (l.min && v < *l.min - tol(*l.min))
            missed << QStringLiteral("%1 min %2 (värde %3)").arg(l.parameterId, number(*l.min), number(v));
        if (max && v > *max + tol(*max))
            missed << QStringLiteral("%1 max %2 (värde %3)").arg(l.parameterId, number(*max), number(v));
    }
    return missed;
}

namespace {

struct RoundsResult {
    LpStatus status = LpStatus::Failed;
    bool converged = false;
    std::vector<double> amounts;
    int rounds = 0;
};

// The solver model of this thread's optimisations, set up once.
LpSession &threadSession()
{
    thread_local LpSession session;
    return session;
}

// One solve of the programme at an intake: the answer and the intake it
// chooses (the same intake when the intake is held).
struct Trial {
    LpStatus status = LpStatus::Failed;
    double dmi = 0;
    double intake = 0;
    std::vector<double> amounts;
    double residual() const { return intake - dmi; }
};

// The search for the intake at which the programme's answer eats what its
// feed values were frozen at. Each solve counts as a round.
class IntakeSearch {
public:
    IntakeSearch(const AnimalProgramme &p, ProgrammeMode mode) : p_(p), mode_(mode)
    {
        point_ = startingPoint(p, &guess_);
        range_ = intakeRange(p);
        guess_ = std::clamp(guess_, range_.low, range_.high);
    }

    bool budgetLeft() const { return rounds_ < p_.maxRounds; }
    int rounds() const { return rounds_; }
    double guess() const { return guess_; }
    const IntakeRange &range() const { return range_; }

    // The programme frozen at dmi; held: with the total intake fixed at dmi.
    Trial solve(double dmi, bool held)
    {
        ++rounds_;
        Trial t;
        t.dmi = dmi;
        const LpSolution sol = lp_.solve(buildProgramme(p_, dmi, point_, mode_, held), p_.maxIterations);
        t.status = sol.status;
        if (sol.status != LpStatus::Optimal)
            return t;
        t.amounts.assign(sol.x.begin(), sol.x.begin() + int(p_.feeds.size()));
        for (double &v : t.amounts)
            v = std::max(0.0, v);
        t.intake = std::accumulate(t.amounts.begin(), t.amounts.end(), 0.0);
        previous_ = point_;
        point_ = sumRation(p_.feeds, t.amounts, t.intake).sums;
        return t;
    }

    // The feed values move linearly with the intake (between clamps), so an
    // answer at any intake of a part of the range also meets the rows whose
    // every coefficient takes the more favourable of its values at the two
    // ends of the part; held: with the total intake within the part. None
    // when the programmes at the two ends differ in shape or a column with a
    // changing coefficient can be negative. The objective is 0.
    std::optional<LpProblem> relaxedOver(const IntakeRange &part, bool held) const
    {
        const LpProblem low = buildProgramme(p_, part.low, point_, mode_);
        const LpProblem high = buildProgramme(p_, part.high, point_, mode_);
        if (low.rows.size() != high.rows.size() || low.columnCount() != high.columnCount())
            return std::nullopt;
        LpProblem relaxed;
        relaxed.columnLower = low.columnLower;
        relaxed.columnUpper = low.columnUpper;
        relaxed.objective.assign(low.objective.size(), 0.0);
        for (size_t r = 0; r < low.rows.size(); ++r) {
            const LpRow &a = low.rows[r], &b = high.rows[r];
            if (a.elements.size() != b.elements.size())
                return std::nullopt;
            for (const bool atLeast : {true, false}) {
                // The one bound that moves with the intake, that of a mineral's
                // upper recommendation (the requirement's excess over the
                // tolerable level, max(0, a line in the intake): convex), holds
                // within the part at the looser of its two ends.
                const double bound = atLeast ? std::min(a.lower, b.lower) : std::max(a.upper, b.upper);
                if (!std::isfinite(bound))
                    continue;
                LpRow row;
                for (size_t k = 0; k < a.elements.size(); ++k) {
                    const auto [column, atLow] = a.elements[k];
                    const double atHigh = b.elements[k].second;
                    if (b.elements[k].first != column || (atLow != atHigh && low.columnLower[column] < 0))
                        return std::nullopt;
                    row.elements.push_back({column, atLeast ? std::max(atLow, atHigh) : std::min(atLow, atHigh)});
                }
                (atLeast ? row.lower : row.upper) = bound;
                relaxed.rows.push_back(row);
            }
        }
        if (held) {
            LpRow intake;
            for (int i = 0; i < int(p_.feeds.size()); ++i)
                intake.elements.push_back({i, 1.0});
            intake.lower = part.low;
            intake.upper = part.high;
            relaxed.rows.push_back(intake);
        }
        return relaxed;
    }

    // True when no intake of the range can have an answer, told by one solve.
    bool noIntakeCanAnswer()
    {
        const std::optional<LpProblem> relaxed = relaxedOver(range_, false);
        if (!relaxed)
            return false;
        ++rounds_;
        return lp_.solve(*relaxed, p_.maxIterations).status == LpStatus::Infeasible;
    }

    // The least and the most intake of a part of the range at which the
    // programme can have an answer that eats the intake it was frozen at,
    // told by two solves of the relaxed programme held within the part;
    // none when that has no answer. A part it cannot tell about stays whole.
    std::optional<IntakeRange> heldIntakesWithin(const IntakeRange &part)
    {
        std::optional<LpProblem> relaxed = relaxedOver(part, true);
        if (!relaxed)
            return part;
        const int nf = int(p_.feeds.size());
        IntakeRange narrowed = part;
        for (const double sense : {1.0, -1.0}) {
            std::fill(relaxed->objective.begin(), relaxed->objective.begin() + nf, sense);
            ++rounds_;
            const LpSolution sol = lp_.solve(*relaxed, p_.maxIterations);
            if (sol.status == LpStatus::Infeasible)
                return std::nullopt;
            if (sol.status != LpStatus::Optimal)
                return part;
            const double eaten = std::clamp(std::accumulate(sol.x.begin(), sol.x.begin() + nf, 0.0), part.low, part.high);
            (sense > 0 ? narrowed.low : narrowed.high) = eaten;
        }
        narrowed.high = std::max(narrowed.low, narrowed.high);
        return narrowed;
    }

    // True when the last answer's energy and AAT, the point its non-linear
    // parameters were linearised at, moved no more than a thousandth.
    bool pointSettled() const
    {
        const auto close = [&](int q) { return std::abs(point_[q] - previous_[q]) < 1e-3 * std::max(1.0, previous_[q]); };
        return close(QNel) && close(QAat);
    }

private:
    const AnimalProgramme &p_;
    ProgrammeMode mode_;
    double guess_ = 0;
    IntakeRange range_;
    QuantityVector point_{};
    QuantityVector previous_{};
    int rounds_ = 0;
    LpSession &lp_ = threadSession();
};

bool fatal(LpStatus s)
{
    return s == LpStatus::Unbounded || s == LpStatus::Stopped || s == LpStatus::Failed;
}

// The intakes of an even grid over the range, nearest to `from` first.
std::vector<double> scanOrder(const IntakeRange &range, double from)
{
    std::vector<double> grid;
    for (int k = 0; k < c::OptimisationScanPoints; ++k)
        grid.push_back(range.low + (range.high - range.low) * k / (c::OptimisationScanPoints - 1));
    std::stable_sort(grid.begin(), grid.end(),
                     [&](double a, double b) { return std::abs(a - from) < std::abs(b - from); });
    return grid;
}

RoundsResult runRounds(const AnimalProgramme &p, ProgrammeMode mode)
{
    RoundsResult result;
    IntakeSearch search(p, mode);
    const double tol = c::OptimisationIntakeTolerance;
    const auto finish = [&](LpStatus status) {
        result.status = status;
        result.rounds = search.rounds();
        return result;
    };

    // 1. An intake at which the programme has an answer: the guess, else
    //    (unless no intake can have one) the nearest of a scan over the range.
    Trial t = search.solve(search.guess(), false);
    if (fatal(t.status))
        return finish(t.status);
    if (t.status != LpStatus::Optimal && search.noIntakeCanAnswer())
        return finish(LpStatus::Infeasible);
    for (double d : scanOrder(search.range(), search.guess())) {
        if (t.status == LpStatus::Optimal)
            break;
        t = search.solve(d, false);
        if (fatal(t.status))
            return finish(t.status);
    }
    if (t.status != LpStatus::Optimal)
        return finish(LpStatus::Infeasible);

    // 2. The root of the residual (the answer's intake less the frozen one):
    //    plain steps (with a secant's stride while the residual keeps its
    //    sign) until the root is bracketed, then the Illinois secant within the
    //    bracket; an intake without an answer bounds the bracket and is
    //    bisected towards.
    struct End {
        double dmi = 0;
        std::optional<double> residual; // none: no answer at this intake
    };
    std::optional<End> below, above; // residual > 0 below the root, < 0 above it
    int lastMoved = 0;               // -1 below, +1 above: the Illinois memory
    Trial current = t, before;
    bool haveBefore = false;
    double settledAt = current.dmi;
    std::vector<double> tried;
    while (true) {
        tried.push_back(current.dmi);
        const double g = current.residual();
        if (std::abs(g) < tol) {
            // Settled. An answer that meets its limits at its own intake (a
            // compromise misses some anyway) is the answer; otherwise the
            // solve with the intake held.
            if (search.pointSettled()
                && (mode != ProgrammeMode::Main
                    || missedLimits(p, sumRation(p.feeds, current.amounts, current.intake)).isEmpty())) {
                result.amounts = current.amounts;
                result.converged = true;
                return finish(LpStatus::Optimal);
            }
            settledAt = current.dmi;
            break;
        }
        if (g > 0 && (!below || current.dmi > below->dmi))
            below = End{current.dmi, g};
        if (g < 0 && (!above || current.dmi < above->dmi))
            above = End{current.dmi, g};
        double next;
        if (below && above) {
            if (above->dmi - below->dmi < tol) {
                settledAt = 0.5 * (below->dmi + above->dmi);
                break;
            }
            if (below->residual && above->residual) {
                const double gb = *below->residual, ga = *above->residual;
                next = below->dmi + gb * (above->dmi - below->dmi) / (gb - ga);
                const double margin = 0.01 * (above->dmi - below->dmi);
                next = std::clamp(next, below->dmi + margin, above->dmi - margin);
            } else {
                next = 0.5 * (below->dmi + above->dmi);
            }
        } else {
            next = current.dmi + g;
            if (haveBefore) {
                const double gp = before.residual();
                const double slope = (g - gp) / (current.dmi - before.dmi);
                // The same sign twice and a residual that shrinks: stride to
                // where the secant meets 0, at most four plain steps.
                if (gp * g > 0 && slope < 0 && std::isfinite(slope)) {
                    const double stride = -g / slope;
                    if (std::abs(stride) > std::abs(g))
                        next = current.dmi + std::clamp(stride, -4 * std::abs(g), 4 * std::abs(g));
                }
            }
            next = std::clamp(next, search.range().low, search.range().high);
            if (std::abs(next - current.dmi) < 0.5 * tol) {
                // The answer wants an intake beyond the range: settle at its end.
                settledAt = current.dmi;
                break;
            }
        }
        if (!search.budgetLeft()) {
            result.amounts = current.amounts;
            return finish(LpStatus::Optimal);
        }
        Trial n = search.solve(next, false);
        if (fatal(n.status))
            return finish(n.status);
        if (n.status != LpStatus::Optimal) {
            // No answer there: a bound of the bracket on that side.
            if (next > current.dmi)
                above = End{next, std::nullopt};
            else
                below = End{next, std::nullopt};
            continue;
        }
        if (below && above) {
            const int side = n.residual() > 0 ? -1 : +1;
            // Illinois: the end kept twice running has its residual halved.
            if (side == lastMoved) {
                End &kept = side < 0 ? *above : *below;
                if (kept.residual)
                    *kept.residual *= 0.5;
            }
            lastMoved = side;
        }
        before = current;
        haveBefore = true;
        current = n;
    }

    // 3. The answer at the settled intake, held, the non-linear parameters
    //    relinearised while their point moves; where that has no answer, at
    //    the last intakes tried.
    std::vector<double> candidates = {settledAt};
    for (auto it = tried.rbegin(); it != tried.rend() && candidates.size() < 3; ++it)
        if (std::abs(*it - candidates.back()) >= tol)
            candidates.push_back(*it);
    if (!search.budgetLeft()) {
        result.amounts = current.amounts;
        return finish(LpStatus::Optimal);
    }
    std::optional<LpStatus> unbounded;
    const auto heldAnswer = [&](double d) {
        Trial held = search.solve(d, true);
        if (held.status == LpStatus::Unbounded)
            unbounded = held.status;
        if (held.status != LpStatus::Optimal)
            return false;
        for (int again = 0; again < 2 && !search.pointSettled(); ++again) {
            const Trial relinearised = search.solve(d, true);
            if (relinearised.status != LpStatus::Optimal)
                break;
            held = relinearised;
        }
        result.amounts = held.amounts;
        result.converged = true;
        return true;
    };
    for (double d : candidates) {
        if (heldAnswer(d))
            return finish(LpStatus::Optimal);
        if (unbounded)
            return finish(*unbounded);
    }

    // 4. Elsewhere in the range: each part (at first the whole range) is
    //    narrowed to the intakes at which a held answer can exist, told by its
    //    relaxed programme (none: the part is dropped), the held programme
    //    solved at the middle of what is left, and the rest halved; the wider
    //    parts first, of two halves the one nearer the settled intake first.
    std::vector<IntakeRange> parts = {search.range()};
    const int budget = search.rounds() + c::OptimisationWindowSolves;
    for (size_t next = 0; next < parts.size() && search.rounds() < budget; ++next) {
        const std::optional<IntakeRange> part = search.heldIntakesWithin(parts[next]);
        if (!part)
            continue;
        const double middle = 0.5 * (part->low + part->high);
        if (heldAnswer(middle))
            return finish(LpStatus::Optimal);
        if (unbounded)
            return finish(*unbounded);
        if (part->high - part->low <= c::OptimisationWindowMinWidth)
            continue;
        const IntakeRange lower{part->low, middle}, upper{middle, part->high};
        const bool upperNearer = settledAt > middle;
        parts.push_back(upperNearer ? upper : lower);
        parts.push_back(upperNearer ? lower : upper);
    }
    return finish(LpStatus::Infeasible);
}

int codeOf(LpStatus s)
{
    switch (s) {
    case LpStatus::Optimal: return StatusOptimal;
    case LpStatus::Infeasible: return StatusInfeasible;
    case LpStatus::Unbounded: return StatusUnbounded;
    case LpStatus::Stopped:
    case LpStatus::Failed: break;
    }
    return StatusStopped;
}

} // namespace

AnimalOutcome optimiseAnimal(const AnimalProgramme &p, const LogSink &log)
{
    AnimalOutcome out;
    const int nf = int(p.feeds.size());
    const auto note = [&](const QString &text) {
        if (log)
            log(QStringLiteral("Djur %1: %2").arg(p.animal.id, text));
    };

    // Limits that contradict themselves are invalid input.
    QStringList invalid;
    for (int i = 0; i < nf; ++i) {
        if (p.lower[i] < 0 || p.upper[i] < 0 || p.lower[i] > p.upper[i])
            invalid << QStringLiteral("fodermedel %1 min %2 max %3")
                           .arg(p.feeds[i]->id())
                           .arg(number(p.lower[i]), p.upper[i] == LpInfinity ? QStringLiteral("-") : number(p.upper[i]));
    }
    for (const auto &l : p.limits)
        if (l.min && l.max && *l.min > *l.max)
            invalid << QStringLiteral("%1 min %2 max %3").arg(l.parameterId, number(*l.min), number(*l.max));
    if (!invalid.isEmpty()) {
        out.code = StatusInvalidInput;
        out.amounts.assign(nf, 0.0);
        for (const auto &text : invalid)
            note(QStringLiteral("ogiltig gräns: %1").arg(text));
        out.conflicts = invalid;
        out.sums = sumRation(p.feeds, out.amounts, 0.0);
        return out;
    }

    // Limits on a parameter this animal has no value for stay out of the programme.
    {
        double dmi = 0;
        const QuantityVector point = startingPoint(p, &dmi);
        const RationModel model(p.animal, dmi, point);
        for (const auto &l : p.limits)
            if (!model.form(l.parameter).available)
                note(QStringLiteral("gränsen för %1 gäller inte detta djur och lämnas utanför").arg(l.parameterId));
    }
    // Values the offered feeds lack count as 0 in the programme.
    for (const FeedModel *f : p.feeds)
        if (f->missing().any())
            note(QStringLiteral("fodermedel %1 saknar %2, räknas som 0 i optimeringen").arg(f->id()).arg(f->missingText()));

    RoundsResult main = runRounds(p, ProgrammeMode::Main);
    out.rounds = main.rounds;
    if (main.status == LpStatus::Optimal) {
        out.code = main.converged ? StatusOptimal : StatusStopped;
        if (!main.converged)
            note(QStringLiteral("intaget stabiliserades inte på %1 varv").arg(main.rounds));
        out.amounts = main.amounts;
    } else {
        out.code = codeOf(main.status);
        RoundsResult elastic;
        if (compromiseForageShare(p) > 0) {
            elastic = runRounds(p, ProgrammeMode::ElasticKeepingForage);
            out.rounds += elastic.rounds;
        }
        if (elastic.status != LpStatus::Optimal) {
            elastic = runRounds(p, ProgrammeMode::Elastic);
            out.rounds += elastic.rounds;
        }
        if (elastic.status == LpStatus::Optimal)
            out.amounts = elastic.amounts;
        else
            out.amounts = p.lower;
    }
    const double dmi = std::accumulate(out.amounts.begin(), out.amounts.end(), 0.0);
    out.sums = sumRation(p.feeds, out.amounts, dmi);

    out.conflicts = missedLimits(p, out.sums);
    if (out.code != StatusOptimal) {
        if (out.conflicts.isEmpty())
            note(QStringLiteral("status %1, ingen gräns överskriden i kompromissen").arg(out.code));
        for (const QString &cft : out.conflicts)
            note(QStringLiteral("status %1, gräns i konflikt: %2").arg(out.code).arg(cft));
    }
    return out;
}

} // namespace norforplan::engine
