#pragma once
// TQlmstEditDlg ("Quelmirastat - grund"): the modal editor of the herd's type
// rations. The window holds the list, the header controls, the column grid and
// the buttons; every rule is TQlmstEditCore's (QlmstEditCore.h), which the
// window reaches through its hooks.
//
// Callers: create, optionally SetShowArchived and SetIdQlmst, set StartAction
// (1 new, 2 delete), show with shell::ExecDialog, read CurrentIdQlmst. The
// frame opens it through RunQlmstEditDialog (io "IdQlmst", "ShowArchived",
// "StartAction"; out "IdQlmst").

#include "Qlmst/QlmstEditCore.h"

#include <QDialog>
#include <QVariantMap>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;
class TFoderstatNF;

namespace platform::ds {
class DataGrid;
class DBEdit;
class DBCheckBox;
class DBLookupComboBox;
} // namespace platform::ds

namespace qlmst {

class TQlmstEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit TQlmstEditDlg(QWidget *parent = nullptr);
    ~TQlmstEditDlg() override;

    TQlmstEditCore &Core() { return *core_; }
    void SetIdQlmst(int id) { core_->SetIdQlmst(id); }
    bool GetShowArchived() const { return core_->GetShowArchived(); }
    void SetShowArchived(bool show) { core_->SetShowArchived(show); }
    bool IsEmpty() const { return core_->IsEmpty(); }
    int &StartAction() { return core_->StartAction; }
    int CurrentIdQlmst() const { return core_->CurrentId(); }

    // The controls, for the frame's tests.
    QPushButton *Button(const QString &objectName) const;
    platform::ds::DataGrid *SelectGrid() const { return dbgSelect_; }
    platform::ds::DataGrid *ColumnGrid() const { return dbgQlmst_; }
    QWidget *HeaderControl(const QString &field) const;
    QRadioButton *MilkUnitButton() const { return rbnAvkKgMjk_; }

    // The yield-level pop-up for the current cell, at a screen point.
    void OpenYieldEntry(const QPoint &screenPoint);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildList(QWidget *panel);
    void buildHeader(QGroupBox *box);
    void buildGrid(QGroupBox *box);
    void buildButtons(QWidget *panel);
    void installHooks();
    void setReadOnly(bool readOnly);
    void updateFirstCalverFields();
    void setYieldUnitLabels();
    void cellChanged();
    void run(const std::function<void()> &operation);
    bool askNewRation(QString &name, int &copyFrom);
    bool askTemplateName(QString &name);
    bool pickTemplate(int &slot);

    std::unique_ptr<TQlmstEditCore> core_;
    std::unique_ptr<TFoderstatNF> foderstat_;
    std::unique_ptr<TDataSource> dsBesTyp_, dsBesTypK_, dsDjGrp_, dsFGrp_, dsRas_;
    platform::ds::DataGrid *dbgSelect_ = nullptr;
    platform::ds::DataGrid *dbgQlmst_ = nullptr;
    QGroupBox *gbxQlmst_ = nullptr;
    QToolButton *sbnMoveUp_ = nullptr, *sbnMoveDown_ = nullptr, *sbnShowArchived_ = nullptr;
    QRadioButton *rbnAvkKgEcm_ = nullptr, *rbnAvkKgMjk_ = nullptr;
    platform::ds::DBCheckBox *chkFkIKo_ = nullptr;
    platform::ds::DBEdit *dbeViLViktFk_ = nullptr, *dbePcAvkFk_ = nullptr, *dbePcFk_ = nullptr;
    QLabel *lblViLViktFk_ = nullptr, *lblPcAvkFk_ = nullptr;
    QHash<QString, QWidget *> headerControls_;
    QHash<QString, QPushButton *> buttons_;
    QTimer *tmrGridUpdate_ = nullptr;
    bool activated_ = false;
    bool closing_ = false;
};

// The frame's entry (io: "IdQlmst", "ShowArchived", "StartAction"; out "IdQlmst").
int RunQlmstEditDialog(QWidget *owner, QVariantMap &io);

} // namespace qlmst
