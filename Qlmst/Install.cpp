#include "Qlmst/Install.h"

#include "Qlmst/CreateFeedMixture.h"
#include "Qlmst/QlmstEdit.h"
#include "Qlmst/QlmstForm.h"
#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"
#include "norfor/NorForDataModule.h"
#include "registers/AddFeedMixtureDlg.h"

void InstallQlmst()
{
    shell::RegisterDialog(shell::wnd::QlmstEdit,
                          [](shell::TMainForm &frame, QVariantMap &io) { return qlmst::RunQlmstEditDialog(&frame, io); });
    shell::RegisterChildWindow(shell::wnd::Qlmst, [](shell::TMainForm &frame) { return qlmst::NewQlmstForm(frame); });
    // the add-mixture dialog of the feed registers names a mixture made from a ration level
    qlmst::SetNewMixtureAsker([](QWidget *owner, qlmst::TNewMixtureChoice &choice) {
        registers::TNewMixtureAnswer answer;
        if (!NorForData || !registers::AskNewFeedMixture(owner, *NorForData, choice.AllowNewBatch, answer))
            return false;
        choice.FeedCode = answer.FeedCode;
        choice.Name = answer.Name;
        choice.FeedTypeId = answer.FeedTypeId;
        choice.NewBatch = answer.NewBatch;
        return true;
    });
}
