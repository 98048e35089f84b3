#include "EFK/Install.h"

#include "app/shell/ChildWindow.h"

void InstallEfk()
{
}
