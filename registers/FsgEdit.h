#pragma once
// The feed-ration alternative editor "Foderstatsalternativ" (help 78): the
// widgets of the dialog, wired to TFstGrpEditor (FstGrpEditor.h), which holds
// the rules. Callers open it through ShowFstGrpEditDlg; the frame reaches it as
// the dialog shell::wnd::FstGrpEdit with io["StartAlternative"].

#include "registers/FstGrpEditor.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QGroupBox;
class QPushButton;
class QTabBar;
class QTimer;
class QToolButton;
class TDBGridNew;

namespace platform::ds {
class DataGrid;
class DataSource;
}

class TFstGrpEditDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 78;

    // connection: the herd connection; herdFeedStuffs: the NorFor data
    // module's herd feedstuff list; currentPeriod and periodClosing from the
    // settings object.
    TFstGrpEditDlg(TSqlConnection *connection, TClientDataSet &herdFeedStuffs, int currentPeriod, bool periodClosing,
                   QWidget *parent = nullptr);
    ~TFstGrpEditDlg() override;

    TFstGrpEditor &Editor() { return *editor_; }
    // The first activation (also run by the first show).
    void FirstActivation();
    void UpdateControls();
    void done(int result) override;

    QComboBox *dcbUtfSysGrf = nullptr;
    QComboBox *dcbUtfSysKrf = nullptr;
    QGroupBox *gbxFeedStuff = nullptr;
    platform::ds::DataGrid *dbgBesFFod = nullptr;
    QToolButton *sbnInclude = nullptr;
    QToolButton *sbnExclude = nullptr;
    QGroupBox *gbxHerdFeedStuff = nullptr;
    QComboBox *cboFeedStuff = nullptr;
    TDBGridNew *dbgHerdFeedStuff = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;
    QPushButton *btnChangeName = nullptr;
    QPushButton *btnNew = nullptr;
    QPushButton *btnDelete = nullptr;
    QTabBar *tbsFstGrp = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWidgets();
    void wireEditor();
    void wireFeedGrid();
    void wireHerdGrid();
    void syncTabs();
    void syncFeedingSystems();
    // Runs a button's work; a failure goes to the program's error report.
    void guarded(const std::function<void()> &work);
    bool tabBarEvent(QEvent *event);
    int feedRowNumberAt(int x, int y) const;

    std::unique_ptr<TFstGrpEditor> editor_;
    std::unique_ptr<platform::ds::DataSource> dsrBesFFod_;
    std::unique_ptr<platform::ds::DataSource> dsrHerdFeedStuffs_;
    bool syncing_ = false;
    QPoint tabPressPos_;
    bool tabDragArmed_ = false;
};

// Opens the editor modally on alternative idFstGrp (1 when 0) over the herd
// of the settings object and the NorFor data module; returns the dialog's
// result (QDialog::Accepted or Rejected).
int ShowFstGrpEditDlg(QWidget *parent, int idFstGrp);
