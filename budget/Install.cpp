#include "budget/Install.h"

#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"
#include "CommonSql/DbDef.h"
#include "budget/ExportDlg.h"
#include "budget/FodBdgForm.h"
#include "budget/KommInst.h"

void InstallBudget()
{
    shell::RegisterDialog(shell::wnd::Export,
                          [](shell::TMainForm &frame, QVariantMap &) { return RunExportDialog(&frame); });
    shell::RegisterDialog(shell::wnd::KommInst,
                          [](shell::TMainForm &frame, QVariantMap &) { return RunKommInstDialog(&frame); });
    // the feed budget window
    shell::RegisterChildWindow(shell::wnd::FodBdg, [](shell::TMainForm &f) -> shell::TShellChild * {
        if (!DbGlobals || !DbGlobals->CurBesConnection)
            return nullptr;
        return new fodbdg::TFodBdgForm(f, *DbGlobals->CurBesConnection);
    });
}
