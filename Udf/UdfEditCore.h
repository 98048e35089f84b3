#pragma once
// The young-stock editor without its window: the data sets the dialog shows,
// the snapshots OK compares against, the editor's state, and its operations
// (header checks and limits, interval chaining and dates, new, copy, delete,
// move, archive, templates, OK and Cancel).
//
// Data: BesUdf (RV_BESUDF, the list, highest number first; archived rations
// hidden by a filter), BesUdfK (the current ration's twelve intervals), the
// alternatives of the planning period, the active breeds (Common) and the
// herd's breed settings. HeaderSnapshot and IntervalSnapshot are in-memory
// copies of every header and interval row as the editor found them; delete,
// move and archive change them alike, so that OK sees only real changes.
//
// Everything is written to the herd database at once, inside the undo
// transaction that the first activation starts and Close ends. Operations
// that touch several tables (new, delete, move, fetch, OK's propagation) run
// in a savepoint of their own: a failure undoes their writes (and the
// snapshots' renumbering) and is shown.
//
// A refused check shows its message and raises the silent EAbort, which ends
// the operation and vetoes a change of the list's row. The window reaches the
// user through the hooks.

#include "CommonSql/SqlDataSets.h"
#include "CommonSql/SqlUtils.h"
#include "Udf/UdfDerived.h"

#include <QString>
#include <QVariantMap>
#include <QVector>

#include <functional>

namespace udf {

struct TUdfEditHooks {
    // "Ny ungdjursfoderstat": basis, name and the ration to copy (0 none); false on Cancel.
    std::function<bool(int &basis, QString &name, int &copyFrom)> AskNewRation;
    // The template name ("Ange namn"); false on Cancel.
    std::function<bool(QString &name)> AskTemplateName;
    // The picker ("Välj ungdjursfoderstat") of the basis: the chosen name; false on anything but OK.
    std::function<bool(int basis, QString &name)> PickTemplate;
    // The growth calculator with the first interval's start weight and date.
    std::function<void(const QVariant &startWeight, const QVariant &startDate)> ShowGrowthCalculator;
    // Puts the focus on the control of a header field.
    std::function<void(const QString &field)> FocusField;
    // The read-only state changed (the box's controls follow).
    std::function<void(bool readOnly)> ReadOnlyChanged;
    // The archived toggle's state changed.
    std::function<void(bool showArchived)> ShowArchivedChanged;
    // The list moved to another ration: the arrows are disabled.
    std::function<void()> DisableArrows;
    // The layout follows the ration (basis, live or slaughter labels).
    std::function<void()> LayoutChanged;
    // The undo transaction could not be started: "Avbryt" is disabled.
    std::function<void()> UndoUnavailable;
};

// NorFor's limits of an animal parameter (TFoderstatNF::GetAnimalParamLimits).
using TAnimalLimits = std::function<bool(const QString &id, double &minimum, double &maximum)>;

struct TFieldLimits {
    int Minimum = 0, Maximum = 0;   // both 0: no limit
};

class TUdFstEditCore {
public:
    TUdFstEditCore(TSqlConnection *herd, TSqlConnection *common, int planPeriod);
    ~TUdFstEditCore();
    TUdFstEditCore(const TUdFstEditCore &) = delete;
    TUdFstEditCore &operator=(const TUdFstEditCore &) = delete;

    TUdfEditHooks Hooks;
    TAnimalLimits Limits;

    TUniTable BesUdf, BesUdfK, BesFGrp, RasIns, BesRasIns;
    TClientDataSet HeaderSnapshot, IntervalSnapshot;

    // ---- state ----
    int IdUdFst = 0;
    int StartAction = 0;   // 1 new, 2 delete, on the first activation
    TSqlTransaction CurBesTransaction;
    bool Activated = false;
    bool ReadOnly = false;
    bool SuppressChecks = false;
    bool CheckFailed = false;
    bool Moving = false;
    bool SettingLayout = false;
    bool NoDragOnce = false;   // a refused check: the next press on the list starts no drag
    int DraggedIdUdFst = -1;
    int StartWeightMax = 0;

    // ---- the dialog's life ----
    void Create();
    void Activate();
    // OK: false keeps the dialog open (a refused check, a shown error).
    bool CloseQuery(bool ok);
    void Close(bool ok);

    void SetIdUdFst(int id) { IdUdFst = id; }
    bool GetShowArchived() const;
    void SetShowArchived(bool show);
    void ShowArchivedClick(bool show);
    void EnsureUdFst();
    int CountArchived() const;
    bool IsEmpty() const;
    int CurrentId() const;
    bool CurrentArchived() const;
    QVariant CurrentBasis() const;
    void UpdateState();
    // What SetReadOnly enables: "&Radera"/"S&para...", "Ar&kivera", "Hä&mta..."/"&Beräkna...", the box.
    bool CanDelete() const { return !IsEmpty(); }
    bool CanArchive() const { return !ReadOnly && !CurrentArchived(); }
    bool CanFetch() const { return !ReadOnly; }
    bool BoxEnabled() const { return !ReadOnly && !CurrentBasis().isNull() && CurrentBasis().isValid(); }

    // ---- leaving and arriving ----
    void BeforeLeave();
    void AfterArrive(bool moved = true);
    void RefreshLayout();

    // ---- header ----
    void ValidateHeader();
    // The slaughter/live switch: live is "&Liv" checked; the end weight is
    // emptied unless the layout is being set from the data.
    void SetLive(bool live);
    // The limits of VISTVIKT, ANDAGST, VISLVIKT, ANMANSL or PRAVRAKN when it gets the focus.
    TFieldLimits ApplyNorForLimits(const QString &field);
    // Copies the chosen alternative's KDUFSYSKRF into the ration.
    void AlternativeChosen();
    // The breed settings' weights of the current ration (VIFOEDVIKT, VIFVUXVIKT).
    QVariant BirthWeight() const;
    QVariant AdultWeight() const;
    // The display label of a header field by the live state.
    QString HeaderLabel(const QString &field) const;

    // ---- intervals ----
    // A field of interval k changed in the grid: chain and recalculate the dates.
    void IntervalChanged(int k);
    // Leaving the grid: post, chain all intervals.
    void GridExit();
    // Leaving the start age: recalculate the dates.
    void StartAgeExit();
    void ChainIntervals(int k);
    void RecalcIntervalDates(int k = 0);
    bool CellEditable(const QString &field, int k) const;
    QVector<QVariantMap> IntervalRows(int ration) const;

    // ---- rations ----
    bool NewUdFst(bool check);
    void DeleteUdFst();
    void MoveUdFst(int from, int to);
    void MoveUp();
    void MoveDown();
    void DropOn(int target);
    int NextHigherIdUdFst(int id, bool showArchived) const;
    int NextLowerIdUdFst(int id, bool showArchived) const;
    int MaxIdUdFst() const;
    void ArchiveUdFst(bool check);

    // ---- templates and calculator ----
    void SaveTemplate(bool check);
    void FetchTemplate();
    void OpenGrowthCalculator(bool check);

    QVariantMap HeaderRow() const;
    TSqlConnection *Herd() const { return herd_; }
    TSqlConnection *Common() const { return common_; }
    int PlanPeriod() const { return planPeriod_; }

private:
    void openDataSets();
    void setUpFields();
    void takeSnapshots();
    void openIntervals();
    bool locateList(int id);
    void afterRationsChanged(int locateId);
    void createUnnamedRation();
    void writeNewRation(int number, int basis, const QString &name, int copyFrom);
    void renumberSnapshots(const std::function<int(int)> &newNumber);
    void writeIntervals(int ration, const QVector<QVariantMap> &before, const QVector<QVariantMap> &after);
    void moveByArrow(bool up);
    void validateName(TField &field);
    void reportError();

    TSqlConnection *herd_;
    TSqlConnection *common_;
    int planPeriod_;
    bool ensuring_ = false;
    bool toggling_ = false;
    bool recalculating_ = false;
    bool fieldChanging_ = false;
};

// The ration-keyed tables, renumbered together.
const QStringList &RationTables();

} // namespace udf
