#include "app/shell/Startup.h"
#include "programs/InstallParts.h"

int main(int argc, char **argv)
{
    InstallProgramParts();
    return shell::RunQuelmira(argc, argv);
}
