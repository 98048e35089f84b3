#include "Udf/Install.h"

#include "Udf/UdfEdit.h"
#include "Udf/UdfForm.h"
#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"

void InstallUdf()
{
    shell::RegisterChildWindow(shell::wnd::UdFst, [](shell::TMainForm &frame) { return udf::NewUdFstForm(frame); });
    shell::RegisterDialog(shell::wnd::UdFstEdit,
                          [](shell::TMainForm &frame, QVariantMap &io) { return udf::RunUdFstEditDialog(&frame, io); });
}
