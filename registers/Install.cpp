#include "registers/Install.h"

#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "norfor/NorForDataModule.h"
#include "registers/HerdFeedStuffForm.h"
#include "registers/NorForFeedStuffForm.h"

void InstallRegisters()
{
    shell::RegisterChildWindow(shell::wnd::HerdFeed, [](shell::TMainForm &f) -> shell::TShellChild * {
        return NorForData ? new registers::THerdFeedStuffForm(f, *NorForData) : nullptr;
    });
    shell::RegisterChildWindow(shell::wnd::NorForFeed, [](shell::TMainForm &f) -> shell::TShellChild * {
        return NorForData ? new registers::TNorForFeedStuffForm(f, *NorForData) : nullptr;
    });
}
