/*
 * Hands the frame's registries two factories; no window is built here, since the form or dialog
 * comes into being when a registry calls its lambda.
 */
#include "EFK/Install.h"

#include "EFK/EfkEditDlg.h"
#include "EFK/EfkForm.h"
#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"

void InstallEfk()
{
    shell::RegisterChildWindow(shell::wnd::Efk, [](shell::TMainForm &frame) -> shell::TShellChild * {
        return new efk::TEfkForm(frame);
    });
    shell::RegisterDialog(shell::wnd::EfkEdit,
                          [](shell::TMainForm &frame, QVariantMap &io) { return efk::RunEfkEditDialog(&frame, io); });
}
