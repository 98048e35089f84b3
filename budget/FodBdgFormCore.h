#pragma once
// The feed budget window without its widgets: the data sets it shows, the
// field handlers of the plan lines, results and inventories, the checks of a
// budget's name and period, the active grid, the feed list of the current
// plan line, and the texts and colours the grids draw.
//
// Data (all on the herd connection, written through at once): uteBesFb, the
// list of budgets, highest number first, archived ones hidden by a filter;
// uteBesFbPlanQlmst and uteBesFbPlanUdFst, the type-ration and young-stock
// plan lines of the current budget (details of the list); uteBesFbF, the
// results of the selected tab's animal kind; uqyBehov, the need overview (one
// row per feedstuff, every kind side by side; its update writes PCTS and
// PCSPILL to the all-animals row); uteBesFodInv, the feed inventories,
// filtered to the budget; qryQlmst and qryUdFst, the ration lists of the
// plan grids' drop-downs. The two client cursors are clones of the NorFor
// data module's herd feedstuffs and parameter values (names and dry matter).
// The core owns its calculation object; a run is one transaction and a
// failure changes nothing.
//
// Messages go through the message dialog (tests script the answers); a
// refused field value raises a silent abort, so the field keeps its value.
// A value that cannot be kept yet (a date before the line's ration, a figure
// before the row's feedstuff) is refused with a message that says what to
// choose first (a date so refused is dropped: the ration brings its own
// dates); refusals name a field as its column's title reads.
// What the window must redraw afterwards it learns through the On...
// functions, which are empty until the window sets them.

#include "CommonSql/SqlDataSets.h"
#include "CommonSql/SqlUtils.h"
#include "budget/FodBdgCalc.h"
#include "budget/FodBdgRules.h"

#include <QHash>
#include <QSet>
#include <QDateTime>
#include <QSqlDatabase>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace fodbdg {

// The grid that has the focus.
enum class TActiveGrid { None, PlanQlmst, PlanUdFst, Inventory };

// Which end of the period a date edit sets.
enum class TPeriodEnd { From, To };

// The outcome of a header edit: stored, refused with a message (the window
// puts the focus back into the edit), or not tried (no budget, or archived).
enum class THeaderEdit { Stored, Refused, NotEditable };

// How a cell of a result or inventory grid is drawn.
enum class TCellText { Black, Grey, Blue, Red };
struct TCellLook {
    TCellText text = TCellText::Black;
    bool windowBackground = false;   // the dry-matter and spill columns
};

// What a double click on an information line opens.
enum class TInfoAction {
    None,                 // an archived ration cannot be changed
    OpenTypeRation,       // a ration that is not calculated: its window
    OpenYoungStock,
    EditInTypeRation,     // the first-calver share is set in the ration's own editor
    EditSettings,         // ... or in the type ration's settings dialog
};

// The window's layout as kept in the herd's settings row (sizes 0: not stored).
struct TBudgetLayout {
    int topHeight = 0;      // FBGSPLITV
    int bottomHeight = 0;   // FBGSPLITVB
    int listWidth = 0;      // FBGSPLITH
    bool listVisible = true;
    bool showArchived = false;
    bool showIncludedFeeds = false;
    bool filterInventory = false;
};
inline constexpr int kMinListWidth = 121;
inline constexpr int kMaxListWidth = 390;

class TFodBdgFormCore {
public:
    // herd: the herd connection; norFor: the NorFor database that full runs
    // read the mixture recipes from; herdKey: association x 1000000 + herd.
    TFodBdgFormCore(TSqlConnection &herd, QSqlDatabase norFor, qint64 herdKey);
    ~TFodBdgFormCore();
    TFodBdgFormCore(const TFodBdgFormCore &) = delete;
    TFodBdgFormCore &operator=(const TFodBdgFormCore &) = delete;

    TUniTable uteBesFb, uteBesFbPlanQlmst, uteBesFbPlanUdFst, uteBesFbF, uteBesFodInv;
    TUniQuery uqyBehov, qryQlmst, qryUdFst;
    TDataSource dsrBesFb, dsrBesFbPlanQlmst, dsrBesFbPlanUdFst, dsrBesFbF, dsrBehov, dsrBesFodInv;
    TClientDataSet cdsHerdFeedStuff, cdsHerdParameterValue;

    // ---- state the window sets ----
    bool Activated = false;           // after the window's first activation
    bool Closing = false;
    bool Scrolling = false;           // the list is moved by the window itself: no scroll handling
    bool SpillRunning = false;        // a spill change and its calculation run
    bool AddDialogShowing = false;    // "Ny foderbudget" is open
    bool ShowIncludedFeeds = false;   // "&Ingående fodermedel"
    bool FilterInventory = false;     // "&Visa inventering för aktuell rad"

    // ---- what the window redraws ----
    std::function<void()> OnBudgetScrolled;          // the list moved to another budget
    std::function<void(bool typeRation)> OnPlanSaved;    // a plan line saved or deleted: calculate, redraw
    std::function<void(bool typeRation)> OnPlanRefreshed;
    std::function<void(TDataSet &)> OnResultSaved;   // a dry matter or spill saved in a result grid
    std::function<void()> OnInventorySaved;          // an inventory saved or deleted: the supply run
    std::function<void()> OnRepaint;                 // the result and inventory grids' colours changed
    // A value was typed into a row of a grid before the row's choice (a plan
    // line's ration, an inventory's feedstuff): the refusal says the value goes;
    // the window drops it and takes the user to the cell of the choice.
    std::function<void(TActiveGrid grid)> OnChooseFirst;

    // Opens the data sets and hooks their handlers.
    void Open();

    // ---- the current budget ----
    int CurrentBudget() const;
    QDate BudgetFrom() const;
    QDate BudgetTo() const;
    QString BudgetName() const;
    QDateTime Calculated() const;
    // A budget is current and not archived.
    bool IsEditable() const;
    bool ArchivedAt(int row) const;   // a row of the list as it is drawn

    // ---- header ----
    // A refusal is told (error icon); a write the disk or the database fails
    // throws and leaves the budget's row as stored, the text kept by the caller.
    THeaderEdit SetBudgetName(const QString &name);
    // The text as typed (empty clears the date).
    THeaderEdit SetBudgetDate(TPeriodEnd end, const QString &text);
    // Asks, then marks the budget archived; false when cancelled.
    bool ArchiveBudget();
    bool GetShowArchived() const { return showArchived_; }
    // The list filter; the current budget stays current while it is in the list.
    void SetShowArchived(bool show);
    // A new budget with the name, saved and made current.
    void AddBudget(const QString &name);
    // Asks, then deletes the current budget with its plan lines; false when cancelled.
    bool DeleteBudget();

    // ---- grids ----
    TActiveGrid ActiveGrid() const { return activeGrid_; }
    void EnterGrid(TActiveGrid grid);
    // Leaves the active grid: a new line without its ration (or row without
    // its feedstuff) is cancelled, any other change saved.
    void LeaveGrid();
    void CommitGrid(TActiveGrid grid);
    TUniTable *TableOf(TActiveGrid grid);
    // The data source the frame's New and Delete act on, with its flags.
    std::pair<TDataSource *, std::uint8_t> ActiveSource();
    // New and Delete in the active grid (only while the budget can be changed).
    void AppendLine();
    void DeleteLine();

    // ---- plan lines ----
    // Plan lines can be typed only while the budget can be changed and has its period.
    bool PlanEditable() const;
    QString RationName(bool typeRation, int id) const;
    bool RationArchived(bool typeRation, int id) const;
    bool RationListed(bool typeRation, int id);
    // The names the drop-down offers, highest id first.
    QStringList RationNames(bool typeRation);
    // The feedstuffs of the current line's ration (mixtures one level resolved).
    void LoadFeedList(bool typeRation);
    void ReleaseFeedLists();
    const QSet<QString> &IncludedFeeds() const { return includedFeeds_; }
    bool FeedGreyed(const QString &idfodnr) const;

    // ---- results ----
    TResultTab Tab() const { return tab_; }
    // Saves pending edits of both result grids.
    void SaveResultEdits();
    // Saves pending edits of both result grids, then shows the tab's rows.
    void SelectTab(TResultTab tab);
    void RefreshResults();
    // Saves a pending spill; the caller then calculates.
    void PostPending(TDataSet &dataSet);
    // After a dry matter or spill was saved: both grids re-read.
    void ResultSaved(TDataSet &dataSet);
    QStringList ResultColumnLines(const QStringList &monthNames) const;
    QStringList NeedOverviewColumnLines(const QStringList &monthNames) const;
    int MonthCountNow() const { return MonthCount(BudgetFrom(), BudgetTo()); }
    // The "Räcker t o m" hint of a cell of the result grid (empty: none).
    QString StockHint(int row, const QString &fieldName) const;
    TCellLook ResultCellLook(const TDataSet &dataSet, int row, const QString &fieldName) const;

    // ---- inventory ----
    // Which inventories the grid shows (the budget's feedstuffs within its period).
    void ApplyInventoryFilter();
    void RefreshInventory();
    bool InventoryReadOnly() const { return !IsEditable() || FilterInventory; }
    // The needed feedstuffs of the tab, by id.
    QStringList InventoryFeeds() const;
    bool InventoryRowGreyed(int row) const;

    // ---- feedstuffs ----
    // The short id and, for a herd feedstuff, its name.
    QString FeedDesc(const QString &idfodnr) const;
    std::optional<double> NorForDryMatter(const QString &idfodnr) const;

    // ---- calculation ----
    // A run for the current budget and the re-read of what it changed; false
    // when nothing ran. starting runs once the run is certain to go ahead.
    bool CalculateBudget(bool supplyOnly, const std::function<void()> &starting = {});
    // Re-reads what the list moved to: results and inventory.
    void BudgetScrolled();

    // ---- timeline and information lines ----
    int BarWidth() const { return TimelineBarWidth(BudgetFrom(), BudgetTo()); }
    std::vector<TTimelineSegment> Segments(TAnimalKind bar);
    std::vector<TInfoLine> Info();
    TInfoAction InfoLineAction(const TInfoLine &line);

    // ---- layout in rv_besvar ----
    std::optional<TBudgetLayout> StoredLayout();
    void StoreLayout(const TBudgetLayout &layout);

private:
    void openData();
    void hookPlanTable(TUniTable &table, bool typeRation);
    void hookResults();
    void hookInventory();
    void calcResultFields(TDataSet &dataSet);
    void convertInventory(const QString &changedField);
    // The conversion of a change of the field, without the guard against rules triggering rules.
    void applyConversion(const QString &changedField);
    TPlanLine planLine(TUniTable &table, bool typeRation) const;
    [[noreturn]] void refuseBeforeChoice(TActiveGrid grid);
    // Writes one field of the current budget; a failed write leaves the row as stored.
    void storeHeaderField(const QString &field, const QVariant &value);
    void repaint() const;

    TSqlConnection &herd_;
    std::unique_ptr<TFodBdgCalc> calc_;
    TActiveGrid activeGrid_ = TActiveGrid::None;
    bool showArchived_ = false;
    TResultTab tab_ = TResultTab::NeedOverview;
    bool checkingFrom_ = false, checkingTo_ = false, choosingRation_ = false, converting_ = false;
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
