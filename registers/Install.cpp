#include "registers/Install.h"

#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"
#include "registers/FsgEdit.h"

void InstallRegisters()
{
    // the alternative editor; the frame's menu command opens it on io["StartAlternative"]
    shell::RegisterDialog(shell::wnd::FstGrpEdit, [](shell::TMainForm &frame, QVariantMap &io) {
        return ShowFstGrpEditDlg(&frame, io.value(QStringLiteral("StartAlternative"), 1).toInt());
    });
}
