#include "registers/Install.h"

#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"
#include "norfor/NorForDataModule.h"
#include "registers/FsgEdit.h"
#include "registers/GrpEdit.h"
#include "registers/HerdFeedStuffForm.h"
#include "registers/MedLakt.h"
#include "registers/NorForFeedStuffForm.h"
#include "registers/RasEdit.h"

void InstallRegisters()
{
    // the alternative editor; the frame's menu command opens it on io["StartAlternative"]
    shell::RegisterDialog(shell::wnd::FstGrpEdit, [](shell::TMainForm &frame, QVariantMap &io) {
        return ShowFstGrpEditDlg(&frame, io.value(QStringLiteral("StartAlternative"), 1).toInt());
    });
    shell::RegisterChildWindow(shell::wnd::HerdFeed, [](shell::TMainForm &f) -> shell::TShellChild * {
        return NorForData ? new registers::THerdFeedStuffForm(f, *NorForData) : nullptr;
    });
    shell::RegisterChildWindow(shell::wnd::NorForFeed, [](shell::TMainForm &f) -> shell::TShellChild * {
        return NorForData ? new registers::TNorForFeedStuffForm(f, *NorForData) : nullptr;
    });
    InstallGrpEdit();
    InstallRasEdit();
    InstallMedLakt();
}
