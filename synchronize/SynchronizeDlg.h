#pragma once
// "Synkronisera NorFor Plan": the window of a synchronisation. It holds the
// herd lists, the options and the commands and forwards every run to its
// TSynchronizeRun (SynchronizeRun.h), which does the work.
//
// The main window runs it through the dialog registry (RunSynchronizeDialog):
// in "TestMode" (1 test server, 2 Swedish test server), "Flags" (option
// bits), "HerdNumber" (the preselected herd), "HideProductVersion"; out
// "Success" (a run completed).

#include "synchronize/SynchronizeRun.h"

#include <QDialog>
#include <QTimer>
#include <QVariantMap>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

class TSynchronizeDlg : public QDialog, public TSyncRunUi {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 1210;
    static constexpr int kHeightShown = 520;
    static constexpr int kHeightHidden = 410;

    // Creates the component; reads the stored web-service login.
    explicit TSynchronizeDlg(TGlobals &globals, QWidget *parent = nullptr);
    ~TSynchronizeDlg() override;

    void SetFlags(int bits);
    void SetMode(int mode) { Run.Mode = mode; }
    void SetPreselectedHerd(const QString &herd) { Run.PreselectedHerd = herd; }
    bool Succeeded() const { return Run.Result; }

    void UpdateButtons();
    void Include();      // "<"
    void IncludeAll();   // "<<"
    void Exclude();      // ">"
    void ExcludeAll();   // ">>"
    void ShowAdvanced(bool show);
    bool AdvancedShown() const;
    void btnStartClick();
    void btnInstClick();
    void btnCreateTokenClick();
    // Shift+Ctrl and a right-button release on the dialog's surface.
    void TokenCommand();

    // --- TSyncRunUi ---
    void SetStatus(const QString &text) override;
    void SetStartEnabled(bool enabled) override;
    bool LoginDialog(QString &user, QString &password) override;
    bool AskToken(QString &token) override;
    void ShowLines(const QString &caption, const QStringList &lines) override;
    void StartTimer() override;
    void CloseDialog() override;

    TSynchronizeRun Run;

    QWidget *pnlStatus = nullptr;
    QLabel *lblStatus = nullptr;
    QGroupBox *gbxSync = nullptr;
    QListWidget *lbxDstList = nullptr;
    QListWidget *lbxSrcList = nullptr;
    QToolButton *sbnInclude = nullptr;
    QToolButton *sbnIncAll = nullptr;
    QToolButton *sbnExclude = nullptr;
    QToolButton *sbnExAll = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnStart = nullptr;
    QPushButton *bntHelp = nullptr;
    QPushButton *btnInst = nullptr;
    QPushButton *btnSpecial = nullptr;
    QCheckBox *chkClearLocalDB = nullptr;
    QCheckBox *chkEditToken = nullptr;
    QRadioButton *rbnUpAndDown = nullptr;
    QRadioButton *rbnOnlyDownLoad = nullptr;
    QLineEdit *edtToken = nullptr;
    QPushButton *btnCreateToken = nullptr;
    QLabel *lblProductVersion = nullptr;
    QTimer tmrStart;

protected:
    void showEvent(QShowEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildAvailable();
    void moveSelected(QListWidget *from, bool include);

    bool activated_ = false;
};

// Runs the dialog modally for the main window (see the top of this file);
// the modal result. exec shows it (the frame passes its dialog executor);
// without one the dialog's own exec runs.
int RunSynchronizeDialog(QWidget *parent, QVariantMap &io, const std::function<int(QDialog &)> &exec = {});
