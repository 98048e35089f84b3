#pragma once
// TFodBdgForm "Foderbudget": the MDI child in which the herd's feed budgets
// are kept. Left the list of budgets; right the budget's name and period, its
// two plan grids (type rations, young-stock rations) over a timeline of four
// bars, the results in six tabs (need overview, stock comparison, need per
// animal kind) and the feed inventories, with red information lines about
// type rations that lack a first-calver share.
//
// The window holds widgets and wiring; the data sets, their handlers, the
// active grid and the texts and colours of the grids live in TFodBdgFormCore
// (FodBdgFormCore.h), the calculation in TFodBdgCalc (FodBdgCalc.h) and the
// checks, defaults, timeline geometry and column layouts in FodBdgRules.h.
// The window's own NorFor connection serves only the ingredient read of a
// full calculation. Ration windows and the type-ration editor are reached
// through the frame's registries, so their links stay inert when they are not
// installed.

#include "CommonSql/SqlDataSets.h"
#include "CommonSql/SqlUtils.h"
#include "app/shell/ChildWindow.h"
#include "budget/FodBdgFormCore.h"
#include "platform/dataset/DataGrid.h"

#include <iterator>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QSplitter;
class QTabBar;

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

class TFodBdgForm : public shell::TShellChild {
    Q_OBJECT
public:
    // herd: the herd connection; norFor: the window's own NorFor connection
    // (nullptr: made from the settings object, and a failure ends the creation).
    TFodBdgForm(shell::TMainForm &frame, TSqlConnection &herd, TSqlConnectionPtr norFor = nullptr);
    ~TFodBdgForm() override;

    TFodBdgFormCore &Core() { return *core_; }

    // ---- the frame's protocol ----
    void FormActivate(QObject *sender) override;
    void FormDeactivate(QObject *sender) override;
    bool FormCloseQuery() override;
    // The header edits, the budget row and the three grids posted, as closing posts them.
    bool SettleBeforeClose() override;
    void Recalculate() override;
    void CommitActiveGrid() override;
    // The name and period as typed, stored before the frame's commands; a
    // refused text stays in its edit (EAbort).
    void PostHeaderEdits() override;
    void NewRecord() override;
    void DeleteRecord() override;
    QVariant CurrentValue(const QString &name) const override;

    // ---- operations ----
    bool CalculateBudget(bool supplyOnly);
    bool IsEditable() const { return core_->IsEditable(); }
    void UpdateEditState();
    void RegisterDataSource();
    bool GetShowArchived() const override { return core_->GetShowArchived(); }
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
    void SelectTab(TResultTab tab);
    TResultTab CurrentTab() const;
    // Header edits as the properties panel stores them: false when refused.
    bool SetBudgetName(const QString &name);
    bool SetBudgetDate(TPeriodEnd end, const QString &text);
    void ArchiveBudget();
    // Enters or leaves a grid as the focus does.
    void EnterGrid(TActiveGrid grid);
    void LeaveGrid();
    TActiveGrid ActiveGrid() const { return core_->ActiveGrid(); }

    // ---- widgets ----
    platform::ds::DataGrid *dbgSelect = nullptr, *dbgFbPlanQlmst = nullptr, *dbgFbPlanUdFst = nullptr;
    platform::ds::DataGrid *dbgFbF = nullptr, *dbgBehov = nullptr, *dbgFodInv = nullptr;
    QLineEdit *dbeBeNamn = nullptr, *dbeDaFom = nullptr, *dbeDaTom = nullptr, *dbeDtBer = nullptr;
    QPushButton *btnHideList = nullptr, *btnShowList = nullptr, *btnArchived = nullptr;
    QCheckBox *chkShowFeedStuff = nullptr, *chkFiltInv = nullptr;
    QTabBar *tbcFbF = nullptr;
    QListWidget *lbxInfo = nullptr;
    TTimelineBar *bars[std::size(kTimelineBars)] = {};
    QSplitter *splitH = nullptr, *splitV = nullptr;
    QWidget *pnlProperties = nullptr, *pnlTop = nullptr, *pnlBottom = nullptr;
    QMenu *pmuSelect = nullptr;
    QAction *mniArchive = nullptr, *mniShowArchived = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A header edit's typed text, stored as Enter stores it; false when it was refused.
    bool storeHeaderEdit(QLineEdit &edit);
    // What a header edit shows of the stored budget.
    QString storedHeaderText(const QLineEdit &edit) const;
    // builders, one panel each
    void createGrids();
    void buildList();
    QWidget *buildTop();   // the properties and the two plan grids
    QWidget *buildProperties();
    QWidget *buildTimeline();
    QWidget *buildResults(QWidget *timeline);
    QWidget *buildInventory();
    QWidget *buildPlanGrid(bool typeRation);
    void buildSplitters(QWidget *results);
    void showGrids();
    // wiring
    void hookCore();
    void hookFocus();
    void hookGrids();
    void popupListMenu(const QPoint &pos);
    void popupPlanMenu(bool typeRation, QMenu &menu, const QPoint &pos);
    void openPlanRation(bool typeRation);
    void includedFeedsToggled(bool on);
    void inventoryFilterToggled(bool on);
    void focusMoved(const platform::ds::DataGrid &grid, TActiveGrid kind, QWidget *now);
    // Leaves the active grid as the focus goes to now; false when its row was refused.
    bool leaveGridFor(QWidget *now);
    platform::ds::DataGrid *gridOf(TActiveGrid kind) const;
    void resultFieldChanged(platform::ds::DataGrid &grid, platform::ds::Field *field);
    void resultCellColors(platform::ds::DataGrid &grid, platform::ds::Field *field, platform::ds::CellAttributes &a) const;
    void stockHintAt(platform::ds::DataGrid &grid, int x, int y);
    void budgetScrolled();
    void refreshHeaderEdits();
    void repaintGrids();
    void afterPlanChange(bool typeRation);
    void spillChanged(TDataSet &dataSet);
    void restoreLayout();
    void saveLayout();
    void infoLineChosen(const QListWidgetItem &item);
    TInfoLine infoLineOf(const QListWidgetItem &item) const;
    void openRation(bool typeRation, int id, bool edit);
    QColor cellText(TCellText text) const;
    // the panel "Beräknar foderbudget..." while a calculation runs
    std::unique_ptr<QLabel> runPanel();

    TSqlConnection &herd_;
    TSqlConnectionPtr norFor_;
    std::unique_ptr<TFodBdgFormCore> core_;
    bool listVisible_ = true;
    std::vector<TInfoLine> infoLines_;   // what the information list shows
};

} // namespace fodbdg
