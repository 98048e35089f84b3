#pragma once
// The one-day check editor without its window: the data sets the dialog
// shows, the snapshots it compares against on OK, its flags, and every
// operation of the editor (validation, the placeholder check, new, copy,
// delete, archive, the choice of alternative, live or slaughter, the milk
// figures, the young-stock interval chains and the refresh on OK).
//
// Data: BesEfk (RV_BESEFK, newest first, archived checks hidden by a filter),
// BesEfkK and BesEfkF (the current check's categories and feed rows 0..99,
// re-read for each check), the groups, the alternatives of the plan period,
// the active breeds (Common) and the herd's breed settings. Everything is
// written to the herd database at once, inside the undo transaction that the
// first activation starts and Close ends: OK commits, Cancel rolls back.
//
// A refused check shows its message and raises the silent EAbort, which ends
// the operation (and vetoes a change of the list's current row). The window
// reaches the user through the hooks.

#include "CommonSql/SqlDataSets.h"
#include "CommonSql/SqlUtils.h"
#include "EFK/EfkCalc.h"
#include "EFK/EfkRules.h"

#include <QString>
#include <QVariantMap>
#include <QVector>

#include <functional>

namespace efk {

// What the new-check dialog answers.
struct TNewCheckAnswer {
    int Kind = 0;        // 0 cows, 1 young stock
    int AgeBased = 0;    // young stock: 0 by weight, 1 by age
    QString Name;
    int CopyFromId = 0;
};

// The texts of the end-weight row for live or slaughter animals.
struct TEndWeightTexts {
    QString FieldTitle, RowLabel, PriceTitle, PriceLabel;
};
TEndWeightTexts EndWeightTexts(bool live);

struct TEfkEditHooks {
    // The new-check dialog; false on Cancel.
    std::function<bool(TNewCheckAnswer &answer, bool copyAllowed)> AskNewCheck;
    // Puts the focus on the control of a header field (its text selected).
    std::function<void(const QString &field)> FocusField;
    // The read-only state and the enabled states of the buttons changed.
    std::function<void()> StateChanged;
    // The archived toggle's state.
    std::function<void(bool showArchived)> ShowArchivedChanged;
    // The boxes and the animal grid are to be arranged for the current check's kind.
    std::function<void()> Arrange;
    // The live/slaughter labels (and the radio buttons) for the current check.
    std::function<void(bool live)> ShowLiveSlaughter;
    // The undo transaction could not be started: "Avbryt" is disabled.
    std::function<void()> UndoUnavailable;
    // The removed-feed dialog for a check; true on OK.
    std::function<bool(int checkId)> RemovedFeed;
    // The parameter picker in a mode (14 cows, 18 young stock).
    std::function<void(int mode)> SelectParameters;
};

// The feed rows of a check with an amount fed, as the removed-feed dialog reads them.
struct TFedRow {
    int RowNo = 0;
    QString FeedId;
    TRemovedRow Row;
};
QVector<TFedRow> FedRows(int checkId);
// Writes the removed amounts back into the check's feed rows.
void WriteRemoved(int checkId, const QVector<TFedRow> &rows);

// The checks the new-check dialog offers for copying: of the kind (and, for
// young stock, the same choice of weight or age), with an alternative and a
// name, newest first: (name, IDEFK).
QVector<QPair<QString, int>> CopyCandidates(int kind, int ageBased);
// Whether another check (archived ones included) has exactly this name.
bool NameTaken(const QString &name, int exceptId = 0);

class TEfkEditCore {
public:
    TEfkEditCore();
    ~TEfkEditCore();
    TEfkEditCore(const TEfkEditCore &) = delete;
    TEfkEditCore &operator=(const TEfkEditCore &) = delete;

    TEfkEditHooks Hooks;
    TUniTable BesEfk, BesEfkK, BesEfkF, BesDjGrp, BesFGrp, RasIns, BesRasIns;
    TEfkSnapshots Snapshots;
    // The herd feedstuffs' names (a second cursor over the data module's list; may stay closed).
    TClientDataSet FeedNames;

    // ---- state ----
    int StartCheck = 0;
    int StartCommand = 0;   // 1 New, 2 Delete on the first activation
    TSqlTransaction CurBesTransaction;
    bool ReadOnly = false;
    bool ValidationOff = false;
    bool ValidationFailed = false;
    bool Activated = false;
    bool RadioFlag = false;
    int PeriodLimit = kDefaultPeriodLimit;

    // ---- the dialog's life ----
    // Opens the data sets (the herd's group first when it has none), sets the
    // limits and takes the snapshots (FormCreate).
    void Create(TClientDataSet *herdFeedStuffs = nullptr);
    void Activate();
    // OK: false keeps the dialog open (a refused check, a shown error); a list
    // that holds only the placeholder is refused ("Namn måste anges!"). Cancel
    // posts and answers true.
    bool CloseQuery(bool ok);
    void Close(bool ok);

    // ---- state of the list ----
    bool OnlyPlaceholder() const;
    bool IsArchived() const;
    int CurrentId() const;
    int KindOfCheck() const;   // KDEFKTYP of the current check
    bool ShowArchived() const { return !BesEfk.Filtered(); }
    void SetShowArchived(bool show);
    // The toggle was pressed to `show`; false when the press is to be undone.
    bool ShowArchivedClick(bool show);
    void RefreshState();
    void Validate();
    int LastCheckId() const;
    int ArchivedCount() const;
    double FedTotal() const;
    QString FeedName(const QString &formattedId) const;

    // ---- record operations ----
    void EnsureOneCheck();
    bool NewCheck(bool clicked);
    void DeleteCheck();
    void ArchiveCheck(bool clicked);
    void SelectParameters(bool clicked);
    void RemovedFeed(bool clicked);

    // ---- header ----
    void AlternativeChosen();
    void LiveSlaughterClick(bool live);
    void EndWeightEntered();

    // ---- young-stock intervals ----
    void ChainIntervals(int n);
    QVariant PreviousIntervalEnd(int checkId, int n) const;
    void ChainStartDates();
    // Leaving the animal grid; a field of the grid changed; leaving the start age.
    void AnimalGridExit();
    void AnimalFieldChanged();
    int CurrentCategory() const;

    // OK's refresh of every check that changed while the editor was open.
    void RecalcChangedChecks() { efk::RecalcChangedChecks(Snapshots); }

    // The handling of a changed current check (after a scroll, or run by an operation).
    void AfterArrive();
    void BeforeLeave();

private:
    void openDataSets();
    void addCalculatedFields();
    void applyLimits();
    void calcHeader(TDataSet &ds);
    void calcCategory(TDataSet &ds);
    void calcFeed(TDataSet &ds);
    void milkFieldChanged(const QString &field);
    void validateName(TField &field);
    void openDetails();
    void refreshList(int locateId);
    void appendDefaultCategories(int number);
    void writeNewCheck(int number, const TNewCheckAnswer &answer);
    void renumberTable(const QString &table, int checkId);
    QVector<TInterval> readIntervals() const;
    void writeIntervals(const QVector<TInterval> &intervals);
    QVariantMap breedRow() const;
    TCheckFacts facts() const;

    bool ensuring_ = false;
    bool milkBusy_ = false;
    bool chaining_ = false;
    bool firstActivationDone_ = false;
};

} // namespace efk
