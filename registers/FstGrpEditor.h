#pragma once
// The rules of the feed-ration alternative editor ("Foderstatsalternativ"),
// without a window. The dialog (FsgEdit.h) holds the widgets and forwards to
// this class; tests drive it directly.
//
// The editor works on the herd connection inside one transaction that OK
// commits and Cancel rolls back. It owns:
//  - uteBesFGrp: RV_BESFGRP of every period, ordered IDPNR;IDFSTGRP, kept on
//    the current alternative of the planning period;
//  - uteBesFFod: RV_BESFFOD ordered by IDRADNR, filtered on the planning period
//    and the current alternative (the feed grid's rows), with the calculated
//    FeedDesc and KDREMLAAS;
//  - cdsHerdFeedStuffs and FeedNames: second cursors over the herd feedstuff
//    list the caller hands in (the NorFor data module's cdsHerdFeedStuffs);
//  - cdsTemp: the lock-removal ticks (IDPNR, IDFSTGRP, IDRADNR, KDREMLAAS);
//  - the tabs: one caption per alternative of the planning period.
// Alternatives count as changed by kinds (feed rows, limits, lock removal);
// OK carries every changed alternative's list into its rations and checks.
//
// What needs a user's answer beyond the message seam (the new-alternative
// dialog, the name dialog, the feeding-system dialog, the progress window)
// goes through the std::function members, so that tests script it.

#include "CommonSql/SqlDataSets.h"
#include "CommonSql/SqlUtils.h"
#include "registers/ResyncFeedRows.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

// Kinds of change of an alternative.
enum TFstGrpChange : unsigned {
    fcFeedRows = 1,      // feed rows changed
    fcLimits = 2,        // limits changed
    fcLockRemoval = 4,   // lock removal marked
};

// The answers of the new-alternative dialog.
struct TNewAlternativeAnswer {
    QString Name;
    int SourceAlternative = 0;   // 0: empty
};

// The boxes of the feeding-system dialog.
struct TFeedingSystemUpdate {
    bool HerdFacts = false;          // chkBesUpp
    bool OtherAlternatives = false;  // chkOvrFstGrp
    bool TypeRations = false;        // chkQlmst
    bool YoungStockRations = false;  // chkUdFst
    bool FeedingChecks = false;      // chkEfk
};

// Where a drag came from, as the feed grid's drop sees it.
enum class TFeedDragSource { None, HerdList, FeedGrid };

class TFstGrpEditor {
public:
    static constexpr int kMaxAlternatives = 14;

    // connection: the herd connection; herdFeedStuffs: the herd feedstuff list
    // (FormattedFeedStuffID, Name, InUse), open; currentPeriod: IdPnr of the
    // settings object; periodClosing: KDPARAFLAG.
    TFstGrpEditor(TSqlConnection *connection, TClientDataSet &herdFeedStuffs, int currentPeriod, bool periodClosing);
    ~TFstGrpEditor();
    TFstGrpEditor(const TFstGrpEditor &) = delete;
    TFstGrpEditor &operator=(const TFstGrpEditor &) = delete;

    // ---- the user's answers ----
    // The new-alternative dialog for the period: false on Cancel.
    std::function<bool(int period, TNewAlternativeAnswer &answer)> AskNewAlternative;
    // The rename dialog with the current name (at most 12 characters): false on Cancel.
    std::function<bool(QString &name)> AskNewName;
    // The feeding-system dialog (roughage: only OtherAlternatives offered): false on Cancel.
    std::function<bool(bool roughage, TFeedingSystemUpdate &update)> AskFeedingSystemUpdate;
    // The progress window of OK's work: shown with its maximum, advanced, closed.
    std::function<void(int maximum)> ProgressShow;
    std::function<void()> ProgressStep;
    std::function<void()> ProgressClose;
    // The usage bits of the herd feedstuffs and mixtures are recomputed (after OK's commit).
    std::function<void()> UpdateUsage;
    // A control is to take the focus: "grf" or "krf" (the feeding-system lists).
    std::function<void(const QString &control)> FocusControl;
    // The tabs or the current tab changed (the dialog redraws its tab strip).
    std::function<void()> TabsChanged;

    // ---- state ----
    const int PlanningPeriod;
    const int CurrentPeriod;
    const bool PeriodClosing;
    int IdFstGrp = 1;
    bool AutoClose = false;
    bool Activated = false;
    bool UndoAvailable = true;
    int DragSource = -1;          // row number of a dragged feed row, index of a dragged tab
    bool DoubleClicked = false;
    int SavedRoughageSystem = 0;
    int SavedConcentrateSystem = 0;
    std::array<unsigned, kMaxAlternatives + 1> ChangedAlternatives{};   // index 1 to 14
    QStringList FeedIds;
    bool AlternativesRenumbered = false;   // a delete or move ran (usage bits after OK)

    TUniTable uteBesFGrp;
    TUniTable uteBesFFod;
    TUniTable uteBesUpp;
    TClientDataSet cdsHerdFeedStuffs;
    TClientDataSet FeedNames;
    TClientDataSet cdsTemp;

    // ---- the shell ----
    // Opens the tables (the dialog's creation).
    void Open();
    // The first activation: transaction, tabs, the tab of IdFstGrp, change
    // sets cleared, feeding systems saved, a first alternative when there is
    // none. False when the dialog is to close itself (AutoClose).
    bool Activate();
    QStringList Tabs() const { return tabs_; }
    int TabIndex() const { return tabIndex_; }
    int CurrentAlternative() const { return tabIndex_ + 1; }
    // Chooses a tab (tbsFstGrpClick); -1 chooses none.
    void SelectTab(int index);
    // A tab change asked by the user: refused while the current alternative
    // lacks a feeding system.
    bool ChangeTab(int index);
    // Ctrl+Tab (forward) and Ctrl+Shift+Tab (backward), wrapping around.
    void CycleTab(bool backward);
    // Rename, delete and the feeding-system lists are enabled.
    bool HasAlternatives() const { return !tabs_.isEmpty(); }
    bool CheckFeedingSystems();
    bool AddAlternative();
    void RenameAlternative();
    // Closing: true when the dialog may close. With OK the feeding systems are
    // checked, the changed alternatives carried into their rations and the
    // transaction committed; a failure is shown, rolled back to the state
    // before OK's work, and the dialog stays open. Without OK all is rolled back.
    bool CloseQuery(bool ok);
    // OK's question before it deletes stored amounts: the feeds that the
    // rations and checks of a changed alternative hold with an amount while
    // the alternative's list no longer holds them, and what holds them. True
    // when nothing would be lost or the user answers Ja.
    bool ConfirmLostAmounts();
    bool Close(bool ok);
    bool IsChanged(int alternative) const;

    // ---- the feed list ----
    QString FeedRowFilter() const;
    // The short identifier and the name of a herd feedstuff ("1-3-1 Ensilage").
    QString FeedDescription(const QString &feedId) const;
    void IncludeFeed(int position);
    void ExcludeFeed();
    void MoveFeedRow(int from, int to);
    // A drop on the feed grid: rowNumber is the IDRADNR of the row under the
    // point (0: a row without a number, -1: no data row).
    void DropOnFeedGrid(TFeedDragSource source, int rowNumber);
    // 0 "Alla fodermedel", 1 "Fodermedel som inte används".
    void SetHerdFeedFilter(int item);
    QString HerdFeedCaption() const { return herdFeedCaption_; }
    // A field of the current feed row was changed through the grid.
    void FeedFieldChanged(const TField &field);

    // ---- deleting and moving alternatives ----
    void DeleteAlternative();
    // A tab dragged from fromIndex was dropped on toIndex (-1: on no tab).
    void DropTab(int fromIndex, int toIndex);
    void MoveAlternative(int from, int to);

    // ---- feeding systems ----
    static QStringList RoughageSystems();
    static QStringList ConcentrateSystems();
    // The current alternative's systems (-1 when empty or none).
    int RoughageSystem() const;
    int ConcentrateSystem() const;
    // A list got the focus: both saved values from the current alternative.
    void FeedingSystemListEntered();
    // The user chose a new item in a list.
    void RoughageSystemChanged(int index);
    void ConcentrateSystemChanged(int index);

    TSqlConnection *Connection() const { return connection_; }
    // The transaction's trace name (tests).
    QString TransactionName() const { return SqlTransactionName(transaction_); }

private:
    void openFeedTable();
    void feedCalcFields(TDataSet &ds);
    void loadTabs();
    void refreshTabCaptions();
    QStringList alternativeCaptions() const;
    void positionAlternative();
    void rebuildFeedIds();
    void markChanged(int alternative, unsigned kinds);
    int feedRowCount() const;
    bool locateFeedRow(int rowNumber);
    void setFeedNumber(int number);
    void writeLimitRule(TField &field);
    // OK's work (propagation), between the last posted change and the commit;
    // true when changed alternatives were carried into their rations.
    bool propagate();
    void OpenAlternativeFeedListOf(TUniTable &table, int alternative) const;
    void copyPlanningListsToCurrentPeriod();
    void propagateAlternative(int alternative);
    bool alternativeExists(int alternative) const;
    // Runs a renumbering in a savepoint of its own; false (shown, rolled back) on failure.
    bool runInSavepoint(const std::function<void()> &work);
    void renumberOnDelete(int n);
    void removeAlternativeFromReportParams(int n);
    void renumberOnMove(int from, int to);
    void renumberReportParamsOnMove(int from, int to);
    bool currentPeriodHolds(int alternative) const;
    // The lowest of the alternative and the higher ones that the current period holds; 0 for none.
    int firstHeldFrom(int alternative) const;
    void afterRenumbering();
    void setFeedingSystem(const QString &field, int value);
    void updateOtherAlternatives(const QString &field, int value);
    void updateRationSystems(const QString &table, int value);

    TSqlConnection *connection_;
    TClientDataSet &herdFeedStuffsSource_;
    TSqlTransaction transaction_;
    QStringList tabs_;
    int tabIndex_ = -1;
    QString herdFeedCaption_;
    bool inLimitRule_ = false;
};

// The move's rule: the number an alternative gets when `from` moves to `to`.
int MovedAlternativeNumber(int number, int from, int to);
// The text of the first delete question with the users' counts.
QString DeleteAlternativeQuestion(int n, int typeRations, int youngStock, int checks, int budgets);
