#pragma once
// "Sänd data": sends a calculated one-day feeding check to Kvadrantvyen. The
// window holds the choice of check, the send log of the herd ("Senast", table
// rv_bessend, newest first) and the buttons; a start runs TExportSend
// (ExportSend.h), which does the work and calls back for what needs the
// window.
//
// The main window runs it through the dialog registry (shell::wnd::Export).

#include "budget/ExportSend.h"
#include "CommonSql/SqlDataSets.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TDBGridNew;

class TExportDlg : public QDialog, public TExportSendUi {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 2440;

    // FormCreate: the hidden choices, the send log, the list of checks and
    // the stored web-service login.
    explicit TExportDlg(TGlobals &globals, QWidget *parent = nullptr);
    ~TExportDlg() override;

    void StartBtnClick();
    void InstBtnClick();
    void rbnClick();
    // The chosen check's id; 0 when none is chosen.
    int ChosenCheck() const;

    // --- TExportSendUi ---
    void FocusCheckList() override;
    void OpenSettings() override;
    void ShowSending(bool shown) override;
    QWidget *InfoControl() override;
    void ShowResult(const QString &caption, int width, int height, const QStringList &lines) override;

    TExportSend Send;

    QGroupBox *gbxSend = nullptr;
    QRadioButton *rbnEfk = nullptr;
    QComboBox *cboEfk = nullptr;
    QRadioButton *rbnBesRes = nullptr;
    QCheckBox *chkPlanUtf = nullptr;
    QGroupBox *gbxLast = nullptr;
    TDBGridNew *dbgBesSend = nullptr;
    QLabel *pnlInfo = nullptr;
    QPushButton *btnStart = nullptr;
    QPushButton *btnInst = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnHelp = nullptr;

    TUniTable uteBesSend;
    TDataSource dsrBesSend;

private:
    void createControls();
    void openSendLog();
    void fillCheckList();

    TGlobals &globals_;
};

// Runs the dialog modally for the main window; the modal result.
int RunExportDialog(QWidget *parent);
