#include "budget/Install.h"

#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"
#include "budget/ExportDlg.h"
#include "budget/KommInst.h"

void InstallBudget()
{
    shell::RegisterDialog(shell::wnd::Export,
                          [](shell::TMainForm &frame, QVariantMap &) { return RunExportDialog(&frame); });
    shell::RegisterDialog(shell::wnd::KommInst,
                          [](shell::TMainForm &frame, QVariantMap &) { return RunKommInstDialog(&frame); });
}
