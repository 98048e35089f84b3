// Velkatun, the database rebuild program.
#include "CommonSql/FormatSettings.h"
#include "rebuild/Startup.h"

int main(int argc, char **argv)
{
    UseProgramLocale();
    return rebuild::RunVelkatun(argc, argv);
}
