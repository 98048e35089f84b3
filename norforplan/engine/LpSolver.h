#pragma once
// A small linear programme and its solution with COIN-OR CLP.

#include <limits>
#include <utility>
#include <vector>

namespace norforplan::engine {

inline constexpr double LpInfinity = std::numeric_limits<double>::infinity();

struct LpRow {
    std::vector<std::pair<int, double>> elements; // column, coefficient
    double lower = -LpInfinity;
    double upper = LpInfinity;
};

// Minimise objective . x subject to the rows and column bounds.
struct LpProblem {
    std::vector<double> columnLower;
    std::vector<double> columnUpper;
    std::vector<double> objective;
    std::vector<LpRow> rows;

    int addColumn(double lower, double upper, double cost)
    {
        columnLower.push_back(lower);
        columnUpper.push_back(upper);
        objective.push_back(cost);
        return int(objective.size()) - 1;
    }
    int columnCount() const { return int(objective.size()); }
};

enum class LpStatus { Optimal, Infeasible, Unbounded, Stopped, Failed };

struct LpSolution {
    LpStatus status = LpStatus::Failed;
    std::vector<double> x;
    double objective = 0;
    int iterations = 0;
};

LpSolution solveLp(const LpProblem &problem, int maxIterations);

// Sets the process's allocator to keep the memory the solver frees (no trimming
// of the heap top, no mapping of its large areas) so that solves in a row do not
// hand memory back and ask for it again. Idempotent; solveLp calls it, a program
// calls it at its start.
void keepSolverMemory();

} // namespace norforplan::engine
