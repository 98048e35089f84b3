#include "reports/Install.h"

void InstallReports()
{
}
