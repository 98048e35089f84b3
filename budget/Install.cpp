#include "budget/Install.h"

#include "app/shell/ChildWindow.h"

void InstallBudget()
{
}
