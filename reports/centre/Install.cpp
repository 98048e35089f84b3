#include "reports/centre/Install.h"

#include "app/shell/ChildWindow.h"

void InstallPrintCentre()
{
}
