#include "registers/Install.h"

#include "app/shell/ChildWindow.h"

void InstallRegisters()
{
}
