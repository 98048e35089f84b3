#pragma once
// "Beräkna foderstat": the choice behind the main window's "Omräkning flera"
// (F12): what to recalculate in the type-ration or young-stock window (all
// rations, all levels of one column, the current level or interval) and how
// (optimisation for maximum profit or auto-balancing without prices).
//
// The main window runs it through its dialog registry:
//     shell::RegisterDialog(shell::wnd::FstBerVal,
//         [](shell::TMainForm &f, QVariantMap &io) { return RunFstBerValDlg(&f, io, shell::ExecDialog); });
// io in: "Mode" (1 type ration, 2 young stock), "Id" (the ration key), "Column"
// (the preset); out on OK: "Choice" (GetSelection) and "Kind" (1 or 2).

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

// The active columns of a type ration as the list shows them: text and column number.
QList<QPair<QString, int>> ActiveQlmstColumns(int rationId);

// The optimisation-limits dialog the button opens (installed by the herd registers).
void SetOptInstDialogRunner(std::function<void(QWidget *owner)> runner);

class TFstBerValDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFstBerValDlg(QWidget *parent = nullptr);

    void SetMode(int mode);
    int Mode() const { return mode_; }
    void SetSelection(int value);
    int GetSelection() const;
    int Kind() const { return kind_; }
    int RationKey = 0;

    // Handlers.
    void FormActivate();
    void rbnDjurValClick(QRadioButton *sender);
    void rbnOptValClick(QRadioButton *sender);
    void btnInstOptClick();
    // Stores the check box in the settings object when the dialog closes with OK.
    void FormCloseQuery(int result);

    QGroupBox *gbxDjurVal = nullptr;
    QRadioButton *rbnAlla = nullptr;
    QRadioButton *rbnFstGrp = nullptr;
    QComboBox *cboFstGrp = nullptr;
    QRadioButton *rbnAktuellt = nullptr;
    QGroupBox *gbxOptVal = nullptr;
    QRadioButton *rbOpt = nullptr;
    QRadioButton *rbAuto = nullptr;
    QPushButton *btnInstOpt = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;
    QGroupBox *gbxOptErrors = nullptr;
    QCheckBox *chbShowErrors = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    int mode_ = 1;
    int kind_ = 1;
    int preset_ = 99;
};

// Shows the dialog modally with the values of io; fills "Choice" and "Kind" on OK.
// exec shows it (the frame passes its dialog executor, which tests script);
// without one the dialog's own exec runs.
int RunFstBerValDlg(QWidget *parent, QVariantMap &io, const std::function<int(QDialog &)> &exec = {});
