#include "Udf/Install.h"

#include "Udf/UdfEdit.h"
#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"

void InstallUdf()
{
    shell::RegisterDialog(shell::wnd::UdFstEdit,
                          [](shell::TMainForm &frame, QVariantMap &io) { return udf::RunUdFstEditDialog(&frame, io); });
}
