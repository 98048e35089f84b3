#include "programs/InstallParts.h"

#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShellSupport.h"
#include "norfor/FstBerVal.h"
#include "synchronize/SynchronizeDlg.h"

#include "EFK/Install.h"
#include "Qlmst/Install.h"
#include "Udf/Install.h"
#include "budget/Install.h"
#include "registers/Install.h"
#include "reports/Install.h"
#include "reports/centre/Install.h"

namespace {

// The windows and dialogs of the program's parts reach the main window
// through its registry; a command whose window is not registered stays disabled.
void RegisterProgramWindows()
{
    shell::RegisterDialog(shell::wnd::FstBerVal,
                          [](shell::TMainForm &frame, QVariantMap &io) { return RunFstBerValDlg(&frame, io, shell::ExecDialog); });
    shell::RegisterDialog(shell::wnd::Synchronize,
                          [](shell::TMainForm &frame, QVariantMap &io) { return RunSynchronizeDialog(&frame, io, shell::ExecDialog); });
}

} // namespace

void InstallProgramParts()
{
    InstallReports();
    RegisterProgramWindows();
    InstallRegisters();
    InstallQlmst();
    InstallUdf();
    InstallEfk();
    InstallBudget();
    InstallPrintCentre();
}
