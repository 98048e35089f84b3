#include "norforplan/engine/LpSolver.h"

#include <coin/ClpSimplex.hpp>
#include <coin/CoinPackedMatrix.hpp>

#include <cmath>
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

LpSolution solveLp(const LpProblem &problem, int maxIterations)
{
    keepSolverMemory();
    LpSolution solution;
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

} // namespace norforplan::engine
