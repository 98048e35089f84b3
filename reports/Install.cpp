#include "reports/Install.h"

#include "reports/ReportSettings.h"

void InstallReports()
{
    // The string-list window prints its lines through the report platform.
    InstallStrlistPrinter();
}
