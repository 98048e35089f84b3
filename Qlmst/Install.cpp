#include "Qlmst/Install.h"

#include "app/shell/ChildWindow.h"

void InstallQlmst()
{
}
