#pragma once
// A small linear programme and its solution with COIN-OR CLP.

#include <limits>
#include <memory>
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

// A programme solved on its own, from the slack basis.
LpSolution solveLp(const LpProblem &problem, int maxIterations);

// One solver model for a series of programmes (an optimisation's rounds, and
// the optimisations of a thread one after another). A programme with the
// same rows, columns and non-zero places as the model's only overwrites its
// coefficients, bounds and costs; another shape is loaded afresh. Every
// programme is solved from the slack basis with the solver's settings as a
// new model has them, so that the answer is that of solveLp to the last bit:
// only the model's set-up, loading and work areas are saved. (Solved from
// the last basis, two answers in five of a herd's optimisations differ in
// their last digits, up to 1e-10, and a programme with several optima can
// end at another one.)
class LpSession {
public:
    LpSession();
    ~LpSession();
    LpSession(const LpSession &) = delete;
    LpSession &operator=(const LpSession &) = delete;

    LpSolution solve(const LpProblem &problem, int maxIterations);

private:
    struct Model;
    std::unique_ptr<Model> model_;
};

// Sets the process's allocator to keep the memory the solver frees (no trimming
// of the heap top, no mapping of its large areas) so that solves in a row do not
// hand memory back and ask for it again. Idempotent; solveLp calls it, a program
// calls it at its start.
void keepSolverMemory();

} // namespace norforplan::engine
