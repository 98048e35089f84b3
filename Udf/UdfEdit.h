#pragma once
// TUdFstEditDlg ("Ungdjursfoderstat"): the modal editor of the herd's
// young-stock rations. The window holds the list, the header controls, the
// interval grid and the buttons; every rule is TUdFstEditCore's
// (UdfEditCore.h), which the window reaches through its hooks. What it
// shares with the type-ration editor (list, buttons, closing) is
// TRationEditorDlg's (Qlmst/RationEditorDlg.h).
//
// Callers: create, optionally SetShowArchived and SetIdUdFst, set StartAction
// (1 new, 2 delete), show with shell::ExecDialog, read CurrentIdUdFst. The
// frame opens it through RunUdFstEditDialog (io "ShowArchived", "IdUdFst",
// "StartAction"; out "IdUdFst").

#include "Qlmst/RationEditorDlg.h"
#include "Udf/UdfEditCore.h"

#include <QVariantMap>

#include <memory>

class QGroupBox;
class QLabel;
class QRadioButton;

namespace udf {

class TUdFstEditDlg : public qlmst::TRationEditorDlg {
    Q_OBJECT
public:
    explicit TUdFstEditDlg(QWidget *parent = nullptr);
    ~TUdFstEditDlg() override;

    TUdFstEditCore &Core() { return *core_; }
    void SetIdUdFst(int id) { core_->SetIdUdFst(id); }
    int CurrentIdUdFst() const { return core_->CurrentId(); }

    platform::ds::DataGrid *IntervalGrid() const { return dbgUdFstK_; }
    QRadioButton *LiveButton() const { return rbnLiv_; }
    QRadioButton *SlaughterButton() const { return rbnSlakt_; }

private:
    void buildHeader(QGroupBox *box);
    void buildGrid(QGroupBox *box);
    void buildButtons(QWidget *panel);
    void installHooks();
    void setReadOnly();
    void refreshLayout();
    void cellChanged();
    bool askNewRation(int &basis, QString &name, int &copyFrom);
    bool pickTemplate(int basis, QString &name);
    void showCalculator(const QVariant &weight, const QVariant &date);

    std::unique_ptr<TUdFstEditCore> core_;
    platform::ds::DataGrid *dbgUdFstK_ = nullptr;
    QGroupBox *gbxUdFst_ = nullptr;
    QRadioButton *rbnSlakt_ = nullptr, *rbnLiv_ = nullptr;
    QLabel *lblViSlVikt_ = nullptr, *lblPrAvrakn_ = nullptr;
};

// The frame's entry (io: "ShowArchived", "IdUdFst", "StartAction"; out "IdUdFst").
int RunUdFstEditDialog(QWidget *owner, QVariantMap &io);

} // namespace udf
