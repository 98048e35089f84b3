#include "norforplan/engine/Optimizer.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace norforplan::engine {

namespace c = constants;

namespace {

struct Columns {
    int product = -1;  // income column (kg ECM or kg gain)
};

double boundScale(const std::optional<double> &lo, const std::optional<double> &hi)
{
    double s = 1.0;
    if (lo)
        s = std::max(s, std::abs(*lo));
    if (hi)
        s = std::max(s, std::abs(*hi));
    return s;
}

void addBalanceObjective(LpProblem &lp, const AnimalProgramme &p, const std::vector<QuantityVector> &q,
                         const Requirements &req, double weightFactor)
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
    for (int i = 0; i < nf; ++i)
        lp.objective[i] += weightFactor * c::BalanceConcentrateWeight * (1.0 - q[i][QForage]);
    // Forage fed to appetite: the fill up to the intake capacity earns a little.
    const int fill = lp.addColumn(0, req.intakeCapacity, -weightFactor * c::BalanceFillWeight);
    LpRow row;
    for (int i = 0; i < nf; ++i)
        row.elements.push_back({i, -q[i][QFill]});
    row.elements.push_back({fill, 1.0});
    row.upper = 0;
    lp.rows.push_back(row);
}

bool addProfitObjective(LpProblem &lp, const AnimalProgramme &p, const std::vector<QuantityVector> &q,
                        const RationModel &model)
{
    const int nf = int(p.feeds.size());
    bool any = false;
    for (int i = 0; i < nf; ++i) {
        lp.objective[i] = q[i][QCost];
        any = any || q[i][QCost] != 0.0;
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

LpProblem buildProgramme(const AnimalProgramme &p, double dmi, const QuantityVector &point, ProgrammeMode mode)
{
    const RationModel model(p.animal, dmi, point);
    const int nf = int(p.feeds.size());
    std::vector<QuantityVector> q(nf);
    for (int i = 0; i < nf; ++i)
        q[i] = p.feeds[i]->at(dmi);

    LpProblem lp;
    for (int i = 0; i < nf; ++i)
        lp.addColumn(p.lower[i], p.upper[i], 0.0);

    for (const ParameterLimit &limit : p.limits) {
        const ParameterForm f = model.form(limit.parameter);
        if (!f.available)
            continue;
        const bool elastic = mode != ProgrammeMode::Main;
        const double weight = c::ElasticViolationWeight / boundScale(limit.min, limit.max);
        if (!f.ratio) {
            LpRow row;
            for (int i = 0; i < nf; ++i)
                row.elements.push_back({i, f.numerator.per(q[i])});
            if (limit.min)
                row.lower = *limit.min - f.numerator.constant;
            if (limit.max)
                row.upper = *limit.max - f.numerator.constant;
            if (elastic) {
                if (limit.min)
                    row.elements.push_back({lp.addColumn(0, LpInfinity, weight), 1.0});
                if (limit.max)
                    row.elements.push_back({lp.addColumn(0, LpInfinity, weight), -1.0});
            }
            lp.rows.push_back(row);
            continue;
        }
        // Ratio: numerator - bound x denominator on the right side of 0; the
        // violation measured per unit of the denominator at the point.
        const double den = std::max(1e-6, std::abs(f.denominator.at(point)));
        for (int side = 0; side < 2; ++side) {
            const auto &bound = side == 0 ? limit.min : limit.max;
            if (!bound)
                continue;
            LpRow row;
            for (int i = 0; i < nf; ++i)
                row.elements.push_back({i, f.numerator.per(q[i]) - *bound * f.denominator.per(q[i])});
            const double rhs = *bound * f.denominator.constant - f.numerator.constant;
            if (side == 0)
                row.lower = rhs;
            else
                row.upper = rhs;
            if (elastic)
                row.elements.push_back({lp.addColumn(0, LpInfinity, weight / den), side == 0 ? 1.0 : -1.0});
            lp.rows.push_back(row);
        }
    }

    if (mode == ProgrammeMode::ElasticKeepingForage) {
        // forage - share x DM >= 0
        const double share = compromiseForageShare(p) / 100.0;
        LpRow row;
        for (int i = 0; i < nf; ++i)
            row.elements.push_back({i, q[i][QForage] - share * q[i][QDm]});
        row.lower = 0;
        lp.rows.push_back(row);
    }
    if (mode != ProgrammeMode::Main) {
        addBalanceObjective(lp, p, q, model.requirements(), 1.0);
    } else if (p.autoBalance || !addProfitObjective(lp, p, q, model)) {
        for (int i = 0; i < nf; ++i)
            lp.objective[i] = 0.0;
        addBalanceObjective(lp, p, q, model.requirements(), 1.0);
    }
    return lp;
}

namespace {

struct RoundsResult {
    LpStatus status = LpStatus::Failed;
    bool converged = false;
    std::vector<double> amounts;
    int rounds = 0;
};

RoundsResult runRounds(const AnimalProgramme &p, ProgrammeMode mode)
{
    RoundsResult result;
    double dmi = 0;
    QuantityVector point = startingPoint(p, &dmi);
    const int nf = int(p.feeds.size());
    for (int round = 1; round <= p.maxRounds; ++round) {
        result.rounds = round;
        const LpSolution sol = solveLp(buildProgramme(p, dmi, point, mode), p.maxIterations);
        result.status = sol.status;
        if (sol.status != LpStatus::Optimal)
            return result;
        result.amounts.assign(sol.x.begin(), sol.x.begin() + nf);
        for (double &v : result.amounts)
            v = std::max(0.0, v);
        const double newDmi = std::accumulate(result.amounts.begin(), result.amounts.end(), 0.0);
        const RationSums sums = sumRation(p.feeds, result.amounts, newDmi);
        const bool settled = std::abs(newDmi - dmi) < c::OptimisationIntakeTolerance
                             && std::abs(sums.sums[QNel] - point[QNel]) < 1e-3 * std::max(1.0, point[QNel])
                             && std::abs(sums.sums[QAat] - point[QAat]) < 1e-3 * std::max(1.0, point[QAat]);
        dmi = newDmi;
        point = sums.sums;
        if (settled && round > 1) {
            result.converged = true;
            return result;
        }
    }
    return result;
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

QString number(double v)
{
    return QString::number(v, 'f', 2);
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

    // The limits the answer misses.
    const RationModel model(p.animal, dmi, out.sums.sums);
    for (const ParameterLimit &l : p.limits) {
        const double v = model.form(l.parameter).value(out.sums.sums, out.sums.missing);
        if (!hasValue(v))
            continue;
        const auto tol = [](double b) { return c::LimitToleranceAbs + c::LimitToleranceRel * std::abs(b); };
        if (l.min && v < *l.min - tol(*l.min))
            out.conflicts << QStringLiteral("%1 min %2 (värde %3)").arg(l.parameterId, number(*l.min), number(v));
        if (l.max && v > *l.max + tol(*l.max))
            out.conflicts << QStringLiteral("%1 max %2 (värde %3)").arg(l.parameterId, number(*l.max), number(v));
    }
    if (out.code != StatusOptimal) {
        if (out.conflicts.isEmpty())
            note(QStringLiteral("status %1, ingen gräns överskriden i kompromissen").arg(out.code));
        for (const QString &cft : out.conflicts)
            note(QStringLiteral("status %1, gräns i konflikt: %2").arg(out.code).arg(cft));
    }
    return out;
}

} // namespace norforplan::engine
