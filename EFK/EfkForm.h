#pragma once
// TEfkForm ("Endagars utfodringskontroll"): the MDI child in which the user
// browses the herd's one-day feeding checks, sees a check's data, the split of
// each feedstuff over the categories and the result measures, types or locks
// category amounts and starts the calculation (F11). The header, the
// categories and the amounts fed are changed in the editor (EfkEditDlg.h),
// which the window opens.
//
// The window owns its data sets on the herd connection, one TFoderstatNF and
// a second cursor over the data module's herd feedstuffs for the names. The
// rules are in EfkRules.h and EfkCalc.h; the window only wires them.

#include "CommonSql/SqlDataSets.h"
#include "app/shell/ChildWindow.h"

#include <QDate>
#include <QPoint>

#include <memory>

class QCheckBox;
class QLabel;
class QMenu;
class QSplitter;
class QToolButton;
class TDBGridNew;
class TFoderstatNF;
class QAction;

namespace efk {

class TEfkForm : public shell::TShellChild {
    Q_OBJECT
public:
    explicit TEfkForm(shell::TMainForm &frame);
    ~TEfkForm() override;

    // ---- what the frame dispatches ----
    void FormActivate(QObject *sender) override;
    void FormDeactivate(QObject *sender) override;
    bool FormCloseQuery() override;
    void Calculate(int mode) override;
    void EditRecord(QObject *sender) override;
    void PostGrids() override;
    QVariant CurrentValue(const QString &name) const override;

    // The consumption split as the window's class offers it (no window needed).
    static void SplitConsumption(int checkId, bool split);
    // The current check's DAEFKBER set to the date (emptied for an invalid date) and saved.
    void StampCalculated(const QDate &date);

    // ---- state and parts, for tests and screenshots ----
    TUniTable uteBesEfk, uteBesEfkK, uteBesEfkF, uteBesEfkFk, uteBesDjGrp, uteBesFGrp, uteBesRasIns, uteBesVar;
    TDataSource dsrBesEfk;
    int CurrentCategory() const { return category_; }
    void SetCurrentCategory(int n);
    bool ShowArchived() const;
    void SetShowArchived(bool show);
    void SetListVisible(bool visible);
    bool ListVisible() const;
    TDBGridNew *FeedGrid() const { return dbgFoder_; }
    TDBGridNew *ResultGrid() const { return dbgKontroll_; }
    TDBGridNew *ListGrid() const { return dbgSelect_; }
    QLabel *NameLabel() const { return lblName_; }
    // The categories whose columns the grids show (1..5).
    QList<int> ShownCategories() const { return shown_; }
    // Rebuilds everything that follows the current check (after a scroll).
    void CurrentCheckChanged();
    TFoderstatNF *Calculation() const { return foderstat_.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openDataSets();
    void addCalculatedFields();
    void buildLayout();
    void buildProperties(QWidget *panel);
    void buildGrids(QWidget *panel);
    void calcFeed(TDataSet &ds);
    void calcResult(TDataSet &ds);
    void rebuildColumns();
    void arrangePanels();
    void applyArchivedState();
    void updatePanels();
    void restoreLayout();
    void storeLayout();
    void refreshDetails();
    void syncFeedRows();
    int categoryOfField(const QString &field) const;
    void feedFieldChanged(const QString &field);
    void openAlternative();
    void openBreed();
    void openGroups();
    void openParameters();
    QString feedName(const QString &id) const;

    std::unique_ptr<TFoderstatNF> foderstat_;
    TClientDataSet feedNames_;
    TDataSource dsrBesEfkF_, dsrBesEfkFk_;
    QSplitter *splitV_ = nullptr, *splitH_ = nullptr;
    QWidget *pnlSelect_ = nullptr, *pnlProperties_ = nullptr, *pnlData_ = nullptr;
    QWidget *pnlMilk_ = nullptr, *pnlYoung_ = nullptr;
    TDBGridNew *dbgSelect_ = nullptr, *dbgFoder_ = nullptr, *dbgKontroll_ = nullptr;
    QToolButton *btnHide_ = nullptr, *btnShow_ = nullptr, *sbnArchived_ = nullptr;
    QAction *actShowArchived_ = nullptr;
    QLabel *lblName_ = nullptr, *lblCategory_ = nullptr;
    QCheckBox *chkBeteAkt_ = nullptr;
    QHash<QString, QLabel *> values_, captions_;
    QList<int> shown_;
    int category_ = 0;
    bool activatedBefore_ = false;
    bool editorShowing_ = false;
    QPoint titlePress_;
};

} // namespace efk
