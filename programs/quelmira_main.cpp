#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Startup.h"
#include "norfor/FstBerVal.h"
#include "synchronize/SynchronizeDlg.h"

namespace {

// The windows and dialogs of the program's parts reach the main window
// through its registry; a command whose window is not registered stays disabled.
void RegisterProgramWindows()
{
    shell::RegisterDialog(shell::wnd::FstBerVal,
                          [](shell::TMainForm &frame, QVariantMap &io) { return RunFstBerValDlg(&frame, io); });
    shell::RegisterDialog(shell::wnd::Synchronize,
                          [](shell::TMainForm &frame, QVariantMap &io) { return RunSynchronizeDialog(&frame, io); });
}

} // namespace

int main(int argc, char **argv)
{
    RegisterProgramWindows();
    return shell::RunQuelmira(argc, argv);
}
