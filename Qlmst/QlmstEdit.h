#pragma once
// TQlmstEditDlg ("Quelmirastat - grund"): the modal editor of the herd's type
// rations. The window holds the list, the header controls, the column grid and
// the buttons; every rule is TQlmstEditCore's (QlmstEditCore.h), which the
// window reaches through its hooks. What it shares with the young-stock
// editor (list, buttons, closing) is TRationEditorDlg's (RationEditorDlg.h).
//
// Callers: create, optionally SetShowArchived and SetIdQlmst, set StartAction
// (1 new, 2 delete), show with shell::ExecDialog, read CurrentIdQlmst. The
// frame opens it through RunQlmstEditDialog (io "IdQlmst", "ShowArchived",
// "StartAction"; out "IdQlmst").

#include "Qlmst/QlmstEditCore.h"
#include "Qlmst/RationEditorDlg.h"

#include <QVariantMap>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QTimer;

namespace platform::ds {
class DBEdit;
class DBCheckBox;
} // namespace platform::ds

namespace qlmst {

class TQlmstEditDlg : public TRationEditorDlg {
    Q_OBJECT
public:
    explicit TQlmstEditDlg(QWidget *parent = nullptr);
    ~TQlmstEditDlg() override;

    TQlmstEditCore &Core() { return *core_; }
    void SetIdQlmst(int id) { core_->SetIdQlmst(id); }
    int CurrentIdQlmst() const { return core_->CurrentId(); }

    // The controls, for the frame's tests.
    platform::ds::DataGrid *ColumnGrid() const { return dbgQlmst_; }
    QRadioButton *MilkUnitButton() const { return rbnAvkKgMjk_; }

    // The yield-level pop-up for the current cell, at a screen point.
    void OpenYieldEntry(const QPoint &screenPoint);

private:
    void buildHeader(QGroupBox *box);
    void buildGrid(QGroupBox *box);
    void buildButtons(QWidget *panel);
    void installHooks();
    void setReadOnly(bool readOnly);
    void updateFirstCalverFields();
    void setYieldUnitLabels();
    void cellChanged();
    bool askNewRation(QString &name, int &copyFrom);
    bool pickTemplate(int &slot);

    std::unique_ptr<TQlmstEditCore> core_;
    std::unique_ptr<TDataSource> dsDjGrp_;
    platform::ds::DataGrid *dbgQlmst_ = nullptr;
    QGroupBox *gbxQlmst_ = nullptr;
    QRadioButton *rbnAvkKgEcm_ = nullptr, *rbnAvkKgMjk_ = nullptr;
    platform::ds::DBCheckBox *chkFkIKo_ = nullptr;
    platform::ds::DBEdit *dbeViLViktFk_ = nullptr, *dbePcAvkFk_ = nullptr, *dbePcFk_ = nullptr;
    QLabel *lblViLViktFk_ = nullptr, *lblPcAvkFk_ = nullptr;
    QTimer *tmrGridUpdate_ = nullptr;
};

// The frame's entry (io: "IdQlmst", "ShowArchived", "StartAction"; out "IdQlmst").
int RunQlmstEditDialog(QWidget *owner, QVariantMap &io);

} // namespace qlmst
