#pragma once
// TUdFstEditDlg ("Ungdjursfoderstat"): the modal editor of the herd's
// young-stock rations. The window holds the list, the header controls, the
// interval grid and the buttons; every rule is TUdFstEditCore's
// (UdfEditCore.h), which the window reaches through its hooks.
//
// Callers: create, optionally SetShowArchived and SetIdUdFst, set StartAction
// (1 new, 2 delete), show with shell::ExecDialog, read CurrentIdUdFst. The
// frame opens it through RunUdFstEditDialog (io "ShowArchived", "IdUdFst",
// "StartAction"; out "IdUdFst").

#include "Udf/UdfEditCore.h"

#include <QDialog>
#include <QHash>
#include <QVariantMap>

#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class TFoderstatNF;

namespace platform::ds {
class DataGrid;
} // namespace platform::ds

namespace udf {

class TUdFstEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit TUdFstEditDlg(QWidget *parent = nullptr);
    ~TUdFstEditDlg() override;

    TUdFstEditCore &Core() { return *core_; }
    void SetIdUdFst(int id) { core_->SetIdUdFst(id); }
    bool GetShowArchived() const { return core_->GetShowArchived(); }
    void SetShowArchived(bool show) { core_->SetShowArchived(show); }
    bool IsEmpty() const { return core_->IsEmpty(); }
    int &StartAction() { return core_->StartAction; }
    int CurrentIdUdFst() const { return core_->CurrentId(); }

    QPushButton *Button(const QString &objectName) const;
    platform::ds::DataGrid *SelectGrid() const { return dbgSelect_; }
    platform::ds::DataGrid *IntervalGrid() const { return dbgUdFstK_; }
    QWidget *HeaderControl(const QString &field) const;
    QRadioButton *LiveButton() const { return rbnLiv_; }
    QRadioButton *SlaughterButton() const { return rbnSlakt_; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildList(QWidget *panel);
    void buildHeader(QGroupBox *box);
    void buildGrid(QGroupBox *box);
    void buildButtons(QWidget *panel);
    void installHooks();
    void setReadOnly();
    void refreshLayout();
    void cellChanged();
    void run(const std::function<void()> &operation);
    bool askNewRation(int &basis, QString &name, int &copyFrom);
    bool askTemplateName(QString &name);
    bool pickTemplate(int basis, QString &name);
    void showCalculator(const QVariant &weight, const QVariant &date);

    std::unique_ptr<TUdFstEditCore> core_;
    std::unique_ptr<TFoderstatNF> foderstat_;
    std::unique_ptr<TDataSource> dsBesUdf_, dsBesUdfK_, dsFGrp_, dsRas_;
    platform::ds::DataGrid *dbgSelect_ = nullptr;
    platform::ds::DataGrid *dbgUdFstK_ = nullptr;
    QGroupBox *gbxUdFst_ = nullptr;
    QToolButton *sbnMoveUp_ = nullptr, *sbnMoveDown_ = nullptr, *sbnShowArchived_ = nullptr;
    QRadioButton *rbnSlakt_ = nullptr, *rbnLiv_ = nullptr;
    QLabel *lblViSlVikt_ = nullptr, *lblPrAvrakn_ = nullptr;
    QHash<QString, QWidget *> headerControls_;
    QHash<QString, QPushButton *> buttons_;
    bool activated_ = false;
    bool closing_ = false;
};

// The frame's entry (io: "ShowArchived", "IdUdFst", "StartAction"; out "IdUdFst").
int RunUdFstEditDialog(QWidget *owner, QVariantMap &io);

} // namespace udf
