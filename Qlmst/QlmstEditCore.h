#pragma once
// The type-ration editor without its window: the data sets the dialog shows,
// the snapshots it compares against on OK, its state, and every operation of
// the editor (header checks, column chaining, new, delete, move, archive,
// yield levels, mean levels from lactation curves, templates, OK and Cancel).
//
// Data: BesTyp (RV_BESTYP, the list, highest number first, archived rations
// hidden by a filter), BesTypK (the current ration's columns), the lists of
// groups, alternatives of the planning period, active breeds (Common) and the
// herd's breed settings; HeaderSnapshot and ColumnSnapshot are in-memory
// copies of every header and column row taken when the editor was created.
// Everything is written to the herd database at once, inside the undo
// transaction that the first activation starts and Close ends. Operations
// that touch several tables (new, delete, move, fetch, OK's propagation) run
// in a savepoint of their own: a failure undoes all of their writes and is
// shown.
//
// A refused check shows its message and raises the silent EAbort, which ends
// the operation (and vetoes a change of the list's current row). The window
// reaches the user through the hooks: questions that need a dialog of their
// own, the focus of a field's control, and the state of its controls.

#include "CommonSql/SqlDataSets.h"
#include "CommonSql/SqlUtils.h"
#include "Qlmst/QlmstEditRules.h"

#include <QString>
#include <QVariantMap>
#include <QVector>

#include <functional>

namespace qlmst {

struct TQlmstEditHooks {
    // "Ny quelmirastat": the name and the ration to copy (0 none); false on Cancel.
    std::function<bool(QString &name, int &copyFrom)> AskNewRation;
    // The template name ("Ange namn"); false on Cancel.
    std::function<bool(QString &name)> AskTemplateName;
    // The picker ("Välj quelmirastat"): the chosen template's slot; false on anything but OK.
    std::function<bool(int &slot)> PickTemplate;
    // Puts the focus on the control of a header field.
    std::function<void(const QString &field)> FocusField;
    // Whether "kg mj&ölk" is chosen, and setting the choice from KDAVKMJK.
    std::function<bool()> MilkUnitChosen;
    std::function<void(bool milk)> ShowMilkUnit;
    // The read-only state changed (SetReadOnly and the first-calver fields).
    std::function<void(bool readOnly)> ReadOnlyChanged;
    // The archived toggle's state changed.
    std::function<void(bool showArchived)> ShowArchivedChanged;
    // The list moved to another ration: the arrows are disabled.
    std::function<void()> DisableArrows;
    // The first-calver rule (when leaving a ration).
    std::function<void()> FirstCalverFields;
    // A day after calving is being checked (a pending grid redraw is dropped).
    std::function<void()> DayChecked;
    // The undo transaction could not be started: "Avbryt" is disabled.
    std::function<void()> UndoUnavailable;
};

// NorFor's limits of an animal parameter (TFoderstatNF::GetAnimalParamLimits).
using TAnimalLimits = std::function<bool(const QString &id, double &minimum, double &maximum)>;

class TQlmstEditCore {
public:
    TQlmstEditCore(TSqlConnection *herd, TSqlConnection *common, int planPeriod);
    ~TQlmstEditCore();
    TQlmstEditCore(const TQlmstEditCore &) = delete;
    TQlmstEditCore &operator=(const TQlmstEditCore &) = delete;

    TQlmstEditHooks Hooks;

    TUniTable BesTyp, BesTypK, BesDjGrp, BesFGrp, RasIns, BesRasIns;
    TClientDataSet HeaderSnapshot, ColumnSnapshot;

    // ---- state ----
    int IdQlmst = 0;
    int StartAction = 0;    // 1 new, 2 delete, on the first activation
    TSqlTransaction CurBesTransaction;
    bool Activated = false;
    bool ReadOnly = false;
    bool SuppressChecks = false;
    bool CheckFailed = false;
    bool Moving = false;
    bool NoDragOnce = false;   // a refused check: the next press on the list starts no drag
    int DaysMin = 0, DaysMax = 0;
    int DraggedIdQlmst = -1;

    // ---- the dialog's life ----
    // Opens the data sets, writes group 0 when the herd has none, takes the
    // snapshots and hides archived rations (FormCreate).
    void Create(const TAnimalLimits &limits);
    // The first activation: undo transaction, the ration to show, the start action.
    void Activate();
    // OK: false keeps the dialog open (a refused check, a shown error).
    bool CloseQuery(bool ok);
    // Commits (OK) or rolls back the undo transaction.
    void Close(bool ok);

    void ApplyNorForLimits(const TAnimalLimits &limits);
    void CreateHerdGroup();
    void SetIdQlmst(int id) { IdQlmst = id; }
    bool GetShowArchived() const;
    void SetShowArchived(bool show);
    // The archived toggle was clicked to the state `show`.
    void ShowArchivedClick(bool show);
    void EnsureQlmst();
    int CountArchived() const;
    bool IsEmpty() const;
    int CurrentId() const;
    bool CurrentArchived() const;
    void UpdateState();

    // ---- leaving and arriving (the list's scroll events) ----
    void BeforeLeave();
    // `moved`: the list moved to another row (the arrows are disabled from then on).
    void AfterArrive(bool moved = true);

    // ---- header and grid ----
    void ValidateHeader();
    // Chains the current ration's columns (see QlmstEditRules.h) and writes them.
    void ChainColumns(const QString &editedField, bool saveUnit, int k);
    // A field of the column row was changed in the grid (still in edit mode).
    void GridFieldChanged(const QString &field);
    // Leaving the grid: post, chain all columns, save the unit.
    void GridExit();
    void ApplyBreedWeights();
    void AlternativeChosen();
    bool CellEditable(const QString &field) const;
    bool CellGrey(const QString &field) const;
    // Maximum of the adaptation-start fields when they get the focus.
    int AdaptationStartMaximum() const;

    // ---- rations ----
    void NewQlmst(bool check);
    void DeleteQlmst();
    void MoveQlmst(int from, int to);
    void MoveUp();
    void MoveDown();
    int NextHigherIdQlmst(int id, bool showArchived) const;
    int NextLowerIdQlmst(int id, bool showArchived) const;
    void ArchiveQlmst(bool check);

    // ---- levels and curves ----
    // The yield series into the current column's levels 1..20.
    void ApplyYieldSeries(int start, int step, int end);
    void UpdateAverageYield(bool check);

    // ---- templates ----
    void SaveTemplate(bool check);
    void FetchTemplate();

    // ---- rows ----
    QVariantMap HeaderRow() const;                 // the current ration's header
    QVector<QVariantMap> ColumnRows(int ration) const;
    QVariantMap CurrentColumn() const;             // BesTypK's current row
    TSqlConnection *Herd() const { return herd_; }
    int PlanPeriod() const { return planPeriod_; }

private:
    void openDataSets();
    void applyFieldLimits();
    void takeSnapshots();
    void openColumns();
    void refreshList();
    void refreshColumns();
    bool locateList(int id);
    void afterRationsChanged(int locateId);
    void createUnnamedRation();
    void writeNewRation(int number, const QString &name, int copyFrom);
    void renumberSnapshots(const std::function<int(int)> &newNumber);
    void moveByArrow(bool up);
    void fetchInto(const QVariantMap &header, const QVector<QVariantMap> &columns);
    QVariant adultWeight() const;
    QVariant storedDaysTo(int column, int category) const;
    void validateDay(TField &field);
    void validateName(TField &field);
    void reportError();

    TSqlConnection *herd_;
    TSqlConnection *common_;
    int planPeriod_;
    bool ensuring_ = false;
    bool toggling_ = false;
    bool chaining_ = false;
    bool gridBusy_ = false;
    bool breedBusy_ = false;
    bool averaging_ = false;
    bool firstActivationDone_ = false;
};

} // namespace qlmst
