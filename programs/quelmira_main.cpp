#include "CommonSql/FormatSettings.h"
#include "app/shell/Startup.h"
#include "norforplan/engine/LpSolver.h"
#include "programs/InstallParts.h"

int main(int argc, char **argv)
{
    UseProgramLocale();
    // the allocator keeps what the ration optimisations free, from the start
    norforplan::engine::keepSolverMemory();
    InstallProgramParts();
    return shell::RunQuelmira(argc, argv);
}
