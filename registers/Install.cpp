#include "registers/Install.h"

#include "app/shell/ChildWindow.h"
#include "registers/GrpEdit.h"
#include "registers/MedLakt.h"
#include "registers/RasEdit.h"

void InstallRegisters()
{
    InstallGrpEdit();
    InstallRasEdit();
    InstallMedLakt();
}
