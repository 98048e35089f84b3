#include "Udf/Install.h"

#include "Qlmst/CreateFeedMixture.h"
#include "Udf/UdfEdit.h"
#include "Udf/UdfForm.h"
#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShellSupport.h"
#include "norfor/NorForDataModule.h"
#include "registers/AddFeedMixtureDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// "Lägg till foderblandning" for a mixture made from a ration level; the
// new-batch controls are offered only when the caller allows them.
bool askNewMixture(QWidget *owner, qlmst::TNewMixtureChoice &choice)
{
    if (!NorForData)
        return false;
    registers::TAddFeedMixtureDlg dlg(owner, *NorForData);
    if (!choice.AllowNewBatch)
        for (QWidget *w : {static_cast<QWidget *>(dlg.rbnCopy), static_cast<QWidget *>(dlg.cboFeedMixture),
                           static_cast<QWidget *>(dlg.edtFeedNameCopy)})
            w->setEnabled(false);
    if (shell::ExecDialog(dlg) != QDialog::Accepted)
        return false;
    choice.NewBatch = dlg.Mode == 1;
    if (!choice.NewBatch) {
        choice.FeedCode = dlg.GetFeedCode();
        choice.Name = dlg.GetFeedName();
        choice.FeedTypeId = dlg.GetFeedTypeId();
    }
    return true;
}

} // namespace

void InstallUdf()
{
    shell::RegisterChildWindow(shell::wnd::UdFst, [](shell::TMainForm &frame) { return udf::NewUdFstForm(frame); });
    shell::RegisterDialog(shell::wnd::UdFstEdit,
                          [](shell::TMainForm &frame, QVariantMap &io) { return udf::RunUdFstEditDialog(&frame, io); });
    // the ration windows' mixture dialog, unless the type-ration folder installed its own
    if (!qlmst::NewMixtureAsker())
        qlmst::SetNewMixtureAsker(askNewMixture);
}
