#pragma once
// TRationEditorCore: what the editors of numbered rations (type rations and
// young-stock rations) share without their windows: the list of ration
// headers and the rows of the current ration, the lookups of the header
// (feed-ration alternatives of the planning period, active breeds in Common,
// the herd's breed settings), the snapshots OK compares against, the editor's
// state, and the operations that differ only in their tables: the life of
// the dialog (undo transaction, OK, Cancel), archived rations shown or
// hidden, leaving and arriving at a ration, delete, move, drag, arrows and
// archive, and the unique name.
//
// Data: `List` is the header table (highest number first; archived rations
// hidden by a filter), `Rows` the current ration's rows (columns or
// intervals). HeaderSnapshot and RowSnapshot are in-memory copies of every
// header and row as the editor found them; delete, move and archive change
// them alike, so that OK sees only real changes. Everything is written to the
// herd database at once, inside the undo transaction that the first
// activation starts and Close ends; operations over several tables run in a
// savepoint of their own, and a failure undoes their writes and is shown.
//
// A refused check shows its message and raises the silent EAbort, which ends
// the operation and vetoes a change of the list's row. The concrete editor
// gives its tables (TRationKind), its header check, how it chains its rows,
// what OK propagates, and what a ration needs when it is written unnamed.

#include "CommonSql/SqlDataSets.h"
#include "CommonSql/SqlUtils.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace qlmst {

// NorFor's limits of an animal parameter (TFoderstatNF::GetAnimalParamLimits).
using TAnimalLimits = std::function<bool(const QString &id, double &minimum, double &maximum)>;

// What a ration editor's window answers for every kind of ration.
struct TRationEditorHooks {
    // The template name ("Ange namn"); false on Cancel.
    std::function<bool(QString &name)> AskTemplateName;
    // Puts the focus on the control of a header field.
    std::function<void(const QString &field)> FocusField;
    // The read-only state changed.
    std::function<void(bool readOnly)> ReadOnlyChanged;
    // The archived toggle's state changed.
    std::function<void(bool showArchived)> ShowArchivedChanged;
    // The list moved to another ration: the arrows are disabled.
    std::function<void()> DisableArrows;
    // The undo transaction could not be started: "Avbryt" is disabled.
    std::function<void()> UndoUnavailable;
};

// The tables and words of one kind of ration.
struct TRationKind {
    QString HeaderTable;       // the list: one header row per ration
    QString RowTable;          // the ration's rows
    QString Key;               // the ration number, key of every table in RationTables
    QString RowKey;            // the row number within a ration
    QStringList RationTables;  // the tables keyed by the ration number
    QString RationWord;        // in "Radera <word> '<name>' ?"
    QString UniqueNameText;    // when another ration has the name
    bool NameCaseMatters = false;   // names that differ in letter case may coexist
    bool TopWhenGone = false;       // the list goes to its top when the ration to show is gone
};

// What the first activation does after showing its ration: nothing, "Lägg
// till" or "Radera".
enum class TStartAction { None = 0, New = 1, Delete = 2 };

class TRationEditorCore {
public:
    virtual ~TRationEditorCore();
    TRationEditorCore(const TRationEditorCore &) = delete;
    TRationEditorCore &operator=(const TRationEditorCore &) = delete;

    TUniTable List, Rows, BesFGrp, RasIns, BesRasIns;
    TClientDataSet HeaderSnapshot, RowSnapshot;

    // ---- state ----
    int StartId = 0;       // the ration to show at the first activation
    int StartAction = 0;   // TStartAction, on the first activation
    TSqlTransaction CurBesTransaction;
    bool Activated = false;
    bool ReadOnly = false;
    bool SuppressChecks = false;
    bool CheckFailed = false;
    bool Moving = false;
    bool NoDragOnce = false;   // a refused check: the next press on the list starts no drag
    int DraggedId = -1;

    // ---- the dialog's life ----
    // The first activation: undo transaction, the ration to show, the start action.
    virtual void Activate() = 0;
    // OK: false keeps the dialog open (a refused check, a shown error). A list
    // whose only ration has no name is refused ("Namn måste anges!").
    bool CloseQuery(bool ok);
    // Commits (OK) or rolls back the undo transaction.
    void Close(bool ok);

    // ---- list state ----
    bool GetShowArchived() const;
    void SetShowArchived(bool show);
    // The archived toggle was clicked to the state `show`.
    void ShowArchivedClick(bool show);
    // An empty list shows the archived rations, or gets an unnamed ration
    // (only once the undo transaction is started, so that Avbryt removes it).
    void EnsureRation();
    int CountArchived() const;
    int MaxId() const;
    bool IsEmpty() const;
    int CurrentId() const;
    bool CurrentArchived() const;
    void UpdateState();

    // ---- leaving and arriving (the list's scroll events) ----
    void BeforeLeave();
    // `moved`: the list moved to another row (the arrows are disabled from then on).
    void AfterArrive(bool moved = true);

    // ---- header ----
    virtual void ValidateHeader() = 0;
    // Copies the chosen alternative's KDUFSYSKRF into the ration.
    void AlternativeChosen();
    QVariantMap HeaderRow() const;   // the current ration's header

    // ---- rows ----
    // Leaving the grid of rows.
    virtual void GridExit() = 0;

    // ---- rations ----
    void DeleteRation();
    void MoveRation(int from, int to);
    // The dragged ration dropped on ration `target`.
    void DropOn(int target);
    void MoveUp();
    void MoveDown();
    int NextHigherId(int id, bool showArchived) const;
    int NextLowerId(int id, bool showArchived) const;
    void ArchiveRation(bool check);

    // ---- templates ----
    // Saves the current ration as a template under a name the user gives.
    void SaveTemplate(bool check);
    virtual void FetchTemplate() = 0;

    // The column of the ration number (IDQLMST, IDUDFST).
    const QString &KeyField() const { return kind_.Key; }
    TSqlConnection *Herd() const { return herd_; }
    TSqlConnection *Common() const { return common_; }
    int PlanPeriod() const { return planPeriod_; }

protected:
    TRationEditorCore(TRationKind kind, TSqlConnection *herd, TSqlConnection *common, int planPeriod);

    virtual TRationEditorHooks &hooks() = 0;
    // Checks the current ration's header and chains its rows (before leaving it and on OK).
    virtual void settleCurrent() = 0;
    // OK after the checks: brings everything changed in the dialog in line.
    virtual void acceptChanges() = 0;
    // The rows an unnamed ration `number` gets beside its header.
    virtual void writeUnnamedRation(int number) = 0;
    // Saves the current ration in a template store under `name` (through saveInSlot).
    virtual void writeTemplate(const QString &name) = 0;
    // The start action "new".
    virtual void startNew() = 0;
    // Arriving at a ration, before its state is updated; after its rows are open.
    virtual void arriving() {}
    virtual void arrived() {}
    // After leaving a ration.
    virtual void left() {}

    // Opens the alternatives, the breeds (in `breedOrder`) and the herd's breed settings.
    void openLookups(const QString &breedOrder);
    // Sets the header and row tables up on the herd database, not opened.
    void prepareRationTables();
    void takeSnapshots();
    // The list's filter that hides archived rations.
    void hideArchived();
    // A name another ration has is refused (the header's BENAMN).
    void checkUniqueNames();
    // The list's scroll events call BeforeLeave and AfterArrive.
    void followList();
    // The undo transaction; when it cannot start the user is told and Avbryt is disabled.
    void startUndo();
    // The ration to show: StartId, else (an empty list made usable) the first.
    void arriveAtStart();
    // Runs the start action; a refusal ends it silently.
    void runStartAction();
    // Posts pending edits, updates the state and settles the current ration unless read-only.
    void settleBeforeClose();
    bool locateList(int id);
    // After rows were written behind the list's back: re-read, locate, arrive.
    void afterRationsChanged(int locateId);
    // A new ration: false (and the user told) when `number` is above `maximum`.
    bool roomFor(int number, int maximum, const QString &rationsWord);
    // Writes a new ration in a savepoint of its own; false when it failed (shown).
    bool writeNew(const std::function<void()> &write);
    // A refused header check: the message, the focus on the field, EAbort.
    // `failed` marks the check as failed (the toggle and the drag stay).
    [[noreturn]] void refuse(const QString &message, const QString &field, bool failed = true);
    // Saves a template in the slot the store gave: 0 (the store holds
    // `capacity` already) and a failing save are told, below 0 is a cancel.
    void saveInSlot(int slot, const QString &name, int capacity, const std::function<void()> &save);
    // Whether the herd resolves a header reference of a template (an
    // alternative of the planning period, a group, an active breed); an empty one is.
    bool referenceKnown(const QString &field, const QVariant &value) const;
    void renumberSnapshots(const std::function<int(int)> &newNumber);
    void reportError();

    TRationKind kind_;
    TSqlConnection *herd_;
    TSqlConnection *common_;
    int planPeriod_;
    bool opened_ = false;   // the first activation came to its start action

private:
    void createUnnamedRation();
    void moveByArrow(bool up);
    void validateName(TField &field);

    bool ensuring_ = false;
    bool toggling_ = false;
    bool undoStarted_ = false;   // the first activation started (or tried to start) the undo transaction
};

} // namespace qlmst
