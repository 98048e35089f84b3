#include "norforplan/engine/LpSolver.h"

#include <coin/ClpDualRowSteepest.hpp>
#include <coin/ClpFactorization.hpp>
#include <coin/ClpPrimalColumnSteepest.hpp>
#include <coin/ClpSimplex.hpp>
#include <coin/CoinPackedMatrix.hpp>

#include <cmath>
#include <algorithm>
#include <mutex>

#include <malloc.h>

namespace norforplan::engine {

namespace {

double coinBound(double v)
{
    if (v == LpInfinity)
        return COIN_DBL_MAX;
    if (v == -LpInfinity)
        return -COIN_DBL_MAX;
    return v;
}

} // namespace

void keepSolverMemory()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // CLP allocates and frees its factorisation areas at every solve; with the
        // allocator's defaults the freed top of the heap goes back to the system
        // and is asked for again at the next solve, and large areas are mapped and
        // unmapped each time. Kept, a solve costs a tenth.
        mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
        mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
        mallopt(M_TOP_PAD, 16 * 1024 * 1024);
    });
}

namespace {

LpSolution runSimplex(ClpSimplex &model, int cols, int maxIterations)
{
    LpSolution solution;
    model.setOptimizationDirection(1.0);
    model.setMaximumIterations(maxIterations);
    model.primal();
    if (model.status() < 0 || model.status() > 3) {
        // Numerical trouble of the primal simplex: the dual simplex from its basis.
        model.dual();
    }

    solution.iterations = model.numberIterations();
    switch (model.status()) {
    case 0: solution.status = LpStatus::Optimal; break;
    case 1: solution.status = LpStatus::Infeasible; break;
    case 2: solution.status = LpStatus::Unbounded; break;
    case 3: solution.status = LpStatus::Stopped; break;
    default: solution.status = LpStatus::Failed; break;
    }
    const double *x = model.primalColumnSolution();
    solution.x.assign(x, x + cols);
    for (double &v : solution.x)
        if (!std::isfinite(v))
            v = 0;
    solution.objective = model.objectiveValue();
    return solution;
}

} // namespace

LpSolution solveLp(const LpProblem &problem, int maxIterations)
{
    keepSolverMemory();
    const int cols = problem.columnCount();
    std::vector<int> rowIndex, colIndex;
    std::vector<double> values;
    for (int r = 0; r < int(problem.rows.size()); ++r)
        for (const auto &[col, coef] : problem.rows[r].elements)
            if (coef != 0.0) {
                rowIndex.push_back(r);
                colIndex.push_back(col);
                values.push_back(coef);
            }
    CoinPackedMatrix matrix(true, rowIndex.data(), colIndex.data(), values.data(), CoinBigIndex(values.size()));
    matrix.setDimensions(int(problem.rows.size()), cols);

    std::vector<double> colLo(cols), colUp(cols), rowLo, rowUp;
    for (int j = 0; j < cols; ++j) {
        colLo[j] = coinBound(problem.columnLower[j]);
        colUp[j] = coinBound(problem.columnUpper[j]);
    }
    for (const auto &row : problem.rows) {
        rowLo.push_back(coinBound(row.lower));
        rowUp.push_back(coinBound(row.upper));
    }

    ClpSimplex model;
    model.setLogLevel(0);
    model.loadProblem(matrix, colLo.data(), colUp.data(), problem.objective.data(), rowLo.data(), rowUp.data());
    return runSimplex(model, cols, maxIterations);
}

namespace {

// The programme's matrix by columns, its zeros left out, and its bounds as CLP
// takes them.
struct Columnwise {
    std::vector<CoinBigIndex> start;
    std::vector<int> row;
    std::vector<double> element;
    std::vector<double> colLo, colUp, rowLo, rowUp;

    void take(const LpProblem &problem)
    {
        const int cols = problem.columnCount();
        const int rows = int(problem.rows.size());
        start.assign(cols + 1, 0);
        for (const LpRow &r : problem.rows)
            for (const auto &[col, coef] : r.elements)
                if (coef != 0.0)
                    ++start[col + 1];
        for (int j = 0; j < cols; ++j)
            start[j + 1] += start[j];
        row.resize(start[cols]);
        element.resize(start[cols]);
        std::vector<CoinBigIndex> next(start.begin(), start.end() - 1);
        for (int r = 0; r < rows; ++r)
            for (const auto &[col, coef] : problem.rows[r].elements)
                if (coef != 0.0) {
                    row[next[col]] = r;
                    element[next[col]++] = coef;
                }
        colLo.resize(cols);
        colUp.resize(cols);
        for (int j = 0; j < cols; ++j) {
            colLo[j] = coinBound(problem.columnLower[j]);
            colUp[j] = coinBound(problem.columnUpper[j]);
        }
        rowLo.resize(rows);
        rowUp.resize(rows);
        for (int r = 0; r < rows; ++r) {
            rowLo[r] = coinBound(problem.rows[r].lower);
            rowUp[r] = coinBound(problem.rows[r].upper);
        }
    }

    // True when the model's matrix has these columns' non-zero places, in
    // this order and without gaps, so that its elements can be overwritten.
    bool sameShapeAs(const ClpSimplex &model) const
    {
        const int cols = int(start.size()) - 1;
        if (model.getNumCols() != cols || model.getNumRows() != int(rowLo.size()))
            return false;
        const CoinPackedMatrix *m = model.matrix();
        if (!m->isColOrdered() || m->getNumElements() != start[cols] || m->hasGaps())
            return false;
        return std::equal(start.begin(), start.end(), m->getVectorStarts())
            && std::equal(row.begin(), row.end(), m->getIndices());
    }
};

} // namespace

struct LpSession::Model {
    ClpSimplex simplex;
    bool loaded = false;
    Columnwise columns;
    CoinThreadRandom random;
    int perturbation = 0;
    double infeasibilityCost = 0, dualBound = 0, primalTolerance = 0, dualTolerance = 0, pivotTolerance = 0,
           zeroTolerance = 0;
    int factorizationFrequency = 0;
    unsigned specialOptions = 0;
    int moreSpecialOptions = 0;

    Model()
    {
        simplex.setLogLevel(0);
        random = *simplex.randomNumberGenerator();
        perturbation = simplex.perturbation();
        infeasibilityCost = simplex.infeasibilityCost();
        dualBound = simplex.dualBound();
        primalTolerance = simplex.primalTolerance();
        dualTolerance = simplex.dualTolerance();
        pivotTolerance = simplex.factorization()->pivotTolerance();
        zeroTolerance = simplex.factorization()->zeroTolerance();
        factorizationFrequency = simplex.factorizationFrequency();
        specialOptions = simplex.specialOptions();
        moreSpecialOptions = simplex.moreSpecialOptions();
    }

    void restore()
    {
        // Fresh pricing, as a new model has it: no weights of the last solve.
        ClpPrimalColumnSteepest primalPricing;
        ClpDualRowSteepest dualPricing;
        simplex.setPrimalColumnPivotAlgorithm(primalPricing);
        simplex.setDualRowPivotAlgorithm(dualPricing);
        simplex.mutableRandomNumberGenerator() = random;
        simplex.setPerturbation(perturbation);
        simplex.setInfeasibilityCost(infeasibilityCost);
        simplex.setDualBound(dualBound);
        simplex.setPrimalTolerance(primalTolerance);
        simplex.setDualTolerance(dualTolerance);
        simplex.factorization()->pivotTolerance(pivotTolerance);
        simplex.factorization()->zeroTolerance(zeroTolerance);
        simplex.setFactorizationFrequency(factorizationFrequency);
        simplex.setSpecialOptions(specialOptions);
        simplex.setMoreSpecialOptions(moreSpecialOptions);
    }
};

LpSession::LpSession() : model_(std::make_unique<Model>()) {}

LpSession::~LpSession() = default;

LpSolution LpSession::solve(const LpProblem &problem, int maxIterations)
{
    keepSolverMemory();
    Model &m = *model_;
    ClpSimplex &model = m.simplex;
    m.columns.take(problem);
    const Columnwise &c = m.columns;
    const int cols = problem.columnCount();
    if (!m.loaded || !c.sameShapeAs(model)) {
        model.loadProblem(cols, int(problem.rows.size()), c.start.data(), c.row.data(), c.element.data(),
                          c.colLo.data(), c.colUp.data(), problem.objective.data(), c.rowLo.data(), c.rowUp.data());
        m.loaded = true;
    } else {
        std::copy(c.element.begin(), c.element.end(), model.matrix()->getMutableElements());
        std::copy(c.colLo.begin(), c.colLo.end(), model.columnLower());
        std::copy(c.colUp.begin(), c.colUp.end(), model.columnUpper());
        std::copy(c.rowLo.begin(), c.rowLo.end(), model.rowLower());
        std::copy(c.rowUp.begin(), c.rowUp.end(), model.rowUpper());
        std::copy(problem.objective.begin(), problem.objective.end(), model.objective());
        // Scaled anew from the new coefficients, every cached copy dropped.
        model.setRowScale(nullptr);
        model.setColumnScale(nullptr);
        model.setWhatsChanged(0);
        std::fill_n(model.primalRowSolution(), model.getNumRows(), 0.0);
        std::fill_n(model.dualRowSolution(), model.getNumRows(), 0.0);
        std::fill_n(model.dualColumnSolution(), cols, 0.0);
        model.allSlackBasis(true);
    }
    m.restore();
    return runSimplex(model, cols, maxIterations);
}

} // namespace norforplan::engine
