/*
 * Sets up the ration-controls dialog by giving the shared limits dialog its own title, object
 * names, size and columns, with rules and widgets left to the base class. ShowFskEditDlg picks the
 * mode before the dialog is shown, so it opens on the right tab.
 */
#include "registers/FskEdit.h"

#include "app/shell/ShellSupport.h"
#include "platform/dataset/DataGrid.h"
#include "platform/ui/MainWindowRef.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QGroupBox>

using namespace Qt::Literals::StringLiterals;

TFskEditDlg::TFskEditDlg(QWidget *parent) : TParamLimitsDlg(TParamLimitsEditor::TKind::Controls, parent)
{
    setWindowTitle(u"Foderstatskontroller"_s);
    setProperty("helpContext", kHelpContext);
    gbxOptInst->setObjectName(u"gbxFskEdit"_s);
    dbgValda->setObjectName(u"dbgDestList"_s);
    resize(833, 476);
    platform::ui::centreOnMainWindow(this);
}

QStringList TFskEditDlg::columnLines() const
{
    return {entry(u"Parameter"_s, 35, u"Parametrar för foderstatskontroll~"_s, true), entry(u"Enhet"_s, 12, u"Enhet~ "_s, true),
            entry(u"MINVALUE"_s, 5, u"Nedre~gräns"_s, false), entry(u"MAXVALUE"_s, 5, u"Övre~gräns"_s, false)};
}

void TFskEditDlg::SetSelParMode(int mode)
{
    const int tab = mode == 16 ? 1 : 0;
    // When the editor is already in this mode, neither it nor the tab is touched.
    if (mode == Editor().SelParMode())
        return;
    Editor().SetTab(tab);
    selectTab(tab);
}

int ShowFskEditDlg(QWidget *owner, int selParMode)
{
    platform::ui::WaitCursor wait;
    TFskEditDlg dlg(owner);
    // Any value but 16 becomes 10.
    dlg.SetSelParMode(selParMode == 16 ? 16 : 10);
    // Restored before the modal loop, or the wait cursor would stay while the user works.
    wait.restore();
    return shell::ExecDialog(dlg);
}
