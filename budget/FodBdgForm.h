#pragma once
// TFodBdgForm "Foderbudget": the MDI child in which the herd's feed budgets
// are kept. Left the list of budgets; right the budget's name and period, its
// two plan grids (type rations, young-stock rations) over a timeline of four
// bars, the results in six tabs (need overview, stock comparison, need per
// animal kind) and the feed inventories, with red information lines about
// type rations that lack a first-calver share.
//
// The window holds widgets, data sets and wiring; the calculation lives in
// TFodBdgCalc (FodBdgCalc.h) and the checks, defaults, timeline geometry and
// column layouts in FodBdgRules.h. All data sets are on the herd connection;
// the window's own NorFor connection serves only the ingredient read of a
// full calculation. Ration windows and the type-ration editor are reached
// through the frame's registries, so their links stay inert when they are not
// installed.

#include "CommonSql/SqlDataSets.h"
#include "CommonSql/SqlUtils.h"
#include "app/shell/ChildWindow.h"
#include "budget/FodBdgCalc.h"
#include "budget/FodBdgRules.h"
#include "platform/dataset/DataGrid.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSplitter;
class QTabBar;
class QToolButton;

namespace fodbdg {

// One bar of the timeline: a border, the segments and their separators.
class TTimelineBar : public QWidget {
    Q_OBJECT
public:
    explicit TTimelineBar(QWidget *parent = nullptr);
    void SetSegments(int barWidth, std::vector<TTimelineSegment> segments);
    const std::vector<TTimelineSegment> &Segments() const { return segments_; }
    int BarWidth() const { return barWidth_; }
    // The segment under x (bar coordinates), or nullptr.
    const TTimelineSegment *SegmentAt(int x) const;
    std::function<void(const TTimelineSegment &)> OnSegmentDblClick;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    int barWidth_ = 0;
    std::vector<TTimelineSegment> segments_;
};

enum class TActiveGrid { None, PlanQlmst, PlanUdFst, Inventory };

class TFodBdgForm : public shell::TShellChild {
    Q_OBJECT
public:
    // herd: the herd connection; norFor: the window's own NorFor connection
    // (nullptr: made from the settings object, and a failure ends the creation).
    TFodBdgForm(shell::TMainForm &frame, TSqlConnection &herd, TSqlConnectionPtr norFor = nullptr);
    ~TFodBdgForm() override;

    // ---- the frame's protocol ----
    void FormActivate(QObject *sender) override;
    void FormDeactivate(QObject *sender) override;
    bool FormCloseQuery() override;
    void Recalculate() override;
    void CommitActiveGrid() override;
    void NewRecord() override;
    void DeleteRecord() override;
    QVariant CurrentValue(const QString &name) const override;

    // ---- operations ----
    bool CalculateBudget(bool supplyOnly);
    bool IsEditable() const;
    void UpdateEditState();
    void RegisterDataSource();
    bool GetShowArchived() const override { return showArchived_; }
    void SetShowArchived(bool show) override;
    bool GetListVisible() const { return listVisible_; }
    void SetListVisible(bool show);
    void BuildResultColumns();
    void ApplyInventoryFilter();
    void RefreshInventory();
    void ShowQlmstTimeline();
    void ShowUdFstTimeline();
    void FillInfoLines();
    void OpenQlmst(int id, bool edit);
    void OpenUdFst(int id, bool edit);
    void EditQlmst(int id);
    void SelectTab(int tab);
    int CurrentTab() const;
    int CurrentBudget() const;
    QDate BudgetFrom() const;
    QDate BudgetTo() const;
    // Header edits as the properties panel stores them: false when refused.
    bool SetBudgetName(const QString &name);
    bool SetBudgetDate(bool from, const QString &text);
    void ArchiveBudget();
    // Enters or leaves a grid as the focus does.
    void EnterGrid(TActiveGrid grid);
    void LeaveGrid();
    TActiveGrid ActiveGrid() const { return activeGrid_; }
    // The "Räcker t o m" hint of a cell of the result grid.
    QString StockHint(int row, const QString &fieldName) const;
    // Feedstuffs of the current plan line (mixtures one level resolved); empty when none is loaded.
    const QSet<QString> &IncludedFeeds() const { return includedFeeds_; }
    bool FeedGreyed(const QString &idfodnr) const;
    // The editing gate of a plan grid's cell: a period is set, and dates only once the line has its ration.
    bool PlanCellEditable(bool typeRation, const QString &fieldName) const;
    void ApplyPlanGate(bool typeRation);
    // The display name of a feedstuff: its short id and, when known, its name.
    QString FeedDesc(const QString &idfodnr) const;
    std::optional<double> NorForDryMatter(const QString &idfodnr) const;

    // ---- data ----
    TSqlConnection &herd_;
    TUniTable uteBesFb, uteBesFbPlanQlmst, uteBesFbPlanUdFst, uteBesFbF, uteBesFodInv;
    TUniQuery uqyBehov, qryQlmst, qryUdFst;
    TDataSource dsrBesFb, dsrBesFbPlanQlmst, dsrBesFbPlanUdFst, dsrBesFbF, dsrBehov, dsrBesFodInv;
    TClientDataSet cdsHerdFeedStuff, cdsHerdParameterValue;

    // ---- widgets ----
    platform::ds::DataGrid *dbgSelect = nullptr, *dbgFbPlanQlmst = nullptr, *dbgFbPlanUdFst = nullptr;
    platform::ds::DataGrid *dbgFbF = nullptr, *dbgBehov = nullptr, *dbgFodInv = nullptr;
    QLineEdit *dbeBeNamn = nullptr, *dbeDaFom = nullptr, *dbeDaTom = nullptr, *dbeDtBer = nullptr;
    QPushButton *btnHideList = nullptr, *btnShowList = nullptr, *btnArchived = nullptr;
    QCheckBox *chkShowFeedStuff = nullptr, *chkFiltInv = nullptr;
    QTabBar *tbcFbF = nullptr;
    QListWidget *lbxInfo = nullptr;
    QLabel *pnlInfo = nullptr;
    TTimelineBar *bars[4] = {};
    QSplitter *splitH = nullptr, *splitV = nullptr;
    QWidget *pnlProperties = nullptr, *pnlTop = nullptr, *pnlBottom = nullptr;
    QMenu *pmuSelect = nullptr;
    QAction *mniArchive = nullptr, *mniShowArchived = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildControls();
    void openData();
    void hookData();
    void hookPlanTable(TUniTable &table, bool typeRation);
    void hookResults();
    void hookInventory();
    void budgetScrolled();
    void refreshHeaderEdits();
    void refreshResults();
    void refreshFeedInfo();
    void planLineChanged(bool typeRation);
    void loadFeedList(bool typeRation);
    void releaseFeedLists();
    void afterPlanChange(bool typeRation);
    void spillChanged(TDataSet &dataSet);
    void restoreLayout();
    void saveLayout();
    void showPanel(bool show);
    void centrePanel();
    TUniTable *tableOf(TActiveGrid grid);
    QString rationName(bool typeRation, int id) const;
    void openRation(bool typeRation, int id, bool edit);
    bool commitGrid(TActiveGrid grid);

    TSqlConnectionPtr norFor_;
    std::unique_ptr<TFodBdgCalc> calc_;
    TActiveGrid activeGrid_ = TActiveGrid::None;
    bool activated_ = false;
    bool closing_ = false;
    bool showArchived_ = false;
    bool listVisible_ = true;
    bool scrolling_ = false;
    bool addDialogShowing_ = false;
    bool spillRunning_ = false;
    bool checkingFrom_ = false, checkingTo_ = false, choosingRation_ = false, converting_ = false;
    int monthCount_ = 0;
    QSet<QString> includedFeeds_;
    bool feedListLoaded_ = false;
    QSet<QString> inventoryFeeds_;
    QString inventoryCurrentFeed_;
    struct TFeedInfo {
        QString name;
        std::optional<double> dmPct;
    };
    QHash<QString, TFeedInfo> feedInfo_;
    QHash<QString, std::pair<std::optional<double>, std::optional<double>>> kindZero_;   // PCTS, PCSPILL
};

} // namespace fodbdg
