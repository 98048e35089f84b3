#include "CommonSql/FormatSettings.h"
#include "app/shell/Startup.h"
#include "programs/InstallParts.h"

int main(int argc, char **argv)
{
    UseProgramLocale();
    InstallProgramParts();
    return shell::RunQuelmira(argc, argv);
}
