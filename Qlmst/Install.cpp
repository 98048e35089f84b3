#include "Qlmst/Install.h"

#include "Qlmst/QlmstEdit.h"
#include "Qlmst/QlmstForm.h"
#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"

void InstallQlmst()
{
    shell::RegisterDialog(shell::wnd::QlmstEdit,
                          [](shell::TMainForm &frame, QVariantMap &io) { return qlmst::RunQlmstEditDialog(&frame, io); });
    shell::RegisterChildWindow(shell::wnd::Qlmst, [](shell::TMainForm &frame) { return qlmst::NewQlmstForm(frame); });
}
