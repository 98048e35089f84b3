#include "Udf/Install.h"

#include "app/shell/ChildWindow.h"

void InstallUdf()
{
}
