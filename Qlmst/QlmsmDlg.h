#pragma once
// TQlmsmDlg ("Quelmirastat - fodergivor"): the modal dialog of the feed-amount
// presets of a type ration. The tab strip chooses the column whose presets the
// grid shows; the check list names the columns an update copies them into.
// Every rule is TQlmsmCore's (QlmsmDlgCore.h); the dialog owns its calculation
// object and shows a progress window while an update runs.

#include "Qlmst/RationGridNames.h"
#include "Qlmst/QlmsmDlgCore.h"

#include <QDialog>

#include <memory>

class QListWidget;
class QPushButton;
class QTabBar;
class TDBGridNew;
class TFoderstatNF;
class TGaugeProgressDlg;

namespace qlmst {

class TQlmsmDlg : public QDialog {
    Q_OBJECT
public:
    TQlmsmDlg(QWidget *parent, int idQlmst, int idQlmstK, std::unique_ptr<TFoderstatNF> calc = nullptr);
    ~TQlmsmDlg() override;

    TQlmsmCore &Core() { return *core_; }
    int IdQlmstK() const { return core_->IdQlmstK; }

    // The controls, for the tests.
    QTabBar *Tabs() const { return tbsTypGrp_; }
    QListWidget *CheckList() const { return clbTypGrp_; }
    TDBGridNew *Grid() const { return dbgFoder_; }
    QPushButton *UpdateButton() const { return btnUpdate_; }
    QPushButton *CancelButton() const { return btnCancel_; }
    void Update();
    // The first activation (also run when the dialog is first shown).
    void Activate();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillTabs();
    void fillCheckList();
    void readChecks();

    std::unique_ptr<TFoderstatNF> calc_;
    std::unique_ptr<TQlmsmCore> core_;
    QTabBar *tbsTypGrp_ = nullptr;
    QListWidget *clbTypGrp_ = nullptr;
    TDBGridNew *dbgFoder_ = nullptr;
    QPushButton *btnUpdate_ = nullptr, *btnSelectAll_ = nullptr, *btnCancel_ = nullptr;
    THerdFeedNames feedNames_;
    std::unique_ptr<TGaugeProgressDlg> progress_;
    bool filling_ = false;
    bool closed_ = false;
};

// Opens the dialog on the ration and column; lastColumn gets the column shown
// last. The modal result.
int RunQlmsmDialog(QWidget *owner, int idQlmst, int idQlmstK, int &lastColumn);

} // namespace qlmst
