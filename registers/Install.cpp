#include "registers/Install.h"

#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"
#include "norfor/FstBerVal.h"
#include "norfor/NorForDataModule.h"
#include "registers/FeedMixtureForm.h"
#include "registers/FsgEdit.h"
#include "registers/FskEdit.h"
#include "registers/GrpEdit.h"
#include "registers/HerdFeedStuffForm.h"
#include "registers/MedLakt.h"
#include "registers/NorForFeedStuffForm.h"
#include "registers/NyckGrpPick.h"
#include "registers/OptInst.h"
#include "registers/SelNFPar.h"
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
    // the parameter picker: io "Mode", "FeedStuffID", "ChildClass", "HelpContext"
    shell::RegisterDialog(shell::wnd::SelNFPar, [](shell::TMainForm &frame, QVariantMap &io) {
        return RunSelNFParDialog(&frame, io);
    });
    // the key-figure group picker of the report column dialog (classic sets unless io "NFMode")
    shell::RegisterDialog(shell::wnd::NyckGrpPick, [](shell::TMainForm &frame, QVariantMap &io) {
        return RunNyckGrpPick(&frame, io);
    });
    // the optimisation limits on io "OptParMode" (0 dairy cows, 1 young stock)
    shell::RegisterDialog(shell::wnd::OptInst, [](shell::TMainForm &frame, QVariantMap &io) {
        return ShowOptInstDlg(&frame, io.value(QStringLiteral("OptParMode"), 0).toInt());
    });
    // the ration controls on io "SelParMode" (10 or 16; "Mode" is taken too)
    shell::RegisterDialog(shell::wnd::FskEdit, [](shell::TMainForm &frame, QVariantMap &io) {
        const QVariant mode = io.value(QStringLiteral("SelParMode"), io.value(QStringLiteral("Mode"), 10));
        return ShowFskEditDlg(&frame, mode.toInt());
    });
    // "&Inst optimering" of the calculation choice opens the limits on the dairy-cow tab
    SetOptInstDialogRunner([](QWidget *owner) { ShowOptInstDlg(owner, 0); });
    InstallGrpEdit();
    InstallRasEdit();
    InstallMedLakt();
    shell::RegisterChildWindow(shell::wnd::Mix, [](shell::TMainForm &f) -> shell::TShellChild * {
        return NorForData ? new registers::TFeedMixtureForm(f, *NorForData) : nullptr;
    });
}
