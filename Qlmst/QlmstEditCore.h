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
// What every ration editor does alike (the undo transaction, the list, delete,
// move, archive, OK and Cancel) is TRationEditorCore's (RationEditorCore.h);
// this class adds the groups, the column chaining, the day checks, the yield
// levels, the means from lactation curves and the templates. Operations that
// touch several tables run in a savepoint of their own.
//
// The window reaches the user through the hooks: questions that need a dialog
// of their own, the focus of a field's control, and the state of its controls.

#include "Qlmst/QlmstEditRules.h"
#include "Qlmst/RationEditorCore.h"

#include <QString>
#include <QVariantMap>
#include <QVector>

#include <functional>

namespace qlmst {

// The type rations' tables and words.
TRationKind QlmstRationKind();

struct TQlmstEditHooks : TRationEditorHooks {
    // "Ny quelmirastat": the name and the ration to copy (0 none); false on Cancel.
    std::function<bool(QString &name, int &copyFrom)> AskNewRation;
    // The picker ("Välj quelmirastat"): the chosen template's slot; false on anything but OK.
    std::function<bool(int &slot)> PickTemplate;
    // Whether "kg mj&ölk" is chosen, and setting the choice from KDAVKMJK.
    std::function<bool()> MilkUnitChosen;
    std::function<void(bool milk)> ShowMilkUnit;
    // The first-calver rule (when leaving a ration).
    std::function<void()> FirstCalverFields;
    // A day after calving is being checked (a pending grid redraw is dropped).
    std::function<void()> DayChecked;
};

class TQlmstEditCore : public TRationEditorCore {
public:
    TQlmstEditCore(TSqlConnection *herd, TSqlConnection *common, int planPeriod);
    ~TQlmstEditCore() override;

    TQlmstEditHooks Hooks;

    TUniTable &BesTyp = List;
    TUniTable &BesTypK = Rows;
    TUniTable BesDjGrp;
    TClientDataSet &ColumnSnapshot = RowSnapshot;

    int DaysMin = 0, DaysMax = 0;

    // ---- the dialog's life ----
    // Opens the data sets, writes group 0 when the herd has none, takes the
    // snapshots and hides archived rations (FormCreate).
    void Create(const TAnimalLimits &limits);
    void Activate() override;

    void ApplyNorForLimits(const TAnimalLimits &limits);
    void CreateHerdGroup();
    void SetIdQlmst(int id) { StartId = id; }
    void EnsureQlmst() { EnsureRation(); }

    // ---- header and grid ----
    void ValidateHeader() override;
    // Chains the current ration's columns (see QlmstEditRules.h) and writes them.
    void ChainColumns(const QString &editedField, bool saveUnit, int k);
    // A field of the column row was changed in the grid (still in edit mode).
    void GridFieldChanged(const QString &field);
    // Leaving the grid: post, chain all columns, save the unit.
    void GridExit() override;
    void ApplyBreedWeights();
    bool CellEditable(const QString &field) const;
    bool CellGrey(const QString &field) const;
    // Maximum of the adaptation-start fields when they get the focus.
    int AdaptationStartMaximum() const;

    // ---- rations ----
    void NewQlmst(bool check);
    void DeleteQlmst() { DeleteRation(); }
    void MoveQlmst(int from, int to) { MoveRation(from, to); }
    int NextHigherIdQlmst(int id, bool showArchived) const { return NextHigherId(id, showArchived); }
    int NextLowerIdQlmst(int id, bool showArchived) const { return NextLowerId(id, showArchived); }
    void ArchiveQlmst(bool check) { ArchiveRation(check); }

    // ---- levels and curves ----
    // The yield series into the current column's levels 1..20.
    void ApplyYieldSeries(int start, int step, int end);
    void UpdateAverageYield(bool check);

    // ---- templates ----
    void FetchTemplate() override;

    // ---- rows ----
    QVector<QVariantMap> ColumnRows(int ration) const;
    QVariantMap CurrentColumn() const;             // BesTypK's current row

protected:
    TRationEditorHooks &hooks() override { return Hooks; }
    void settleCurrent() override;
    void acceptChanges() override;
    void writeUnnamedRation(int number) override;
    void writeTemplate(const QString &name) override;
    void startNew() override { NewQlmst(false); }
    void arriving() override;
    void left() override;

private:
    void openDataSets();
    void applyFieldLimits();
    void refreshColumns();
    void writeNewRation(int number, const QString &name, int copyFrom);
    void fetchInto(const QVariantMap &header, const QVector<QVariantMap> &columns);
    QVariant adultWeight() const;
    QVariant storedDaysTo(int column, int category) const;
    void validateDay(TField &field);

    bool chaining_ = false;
    bool gridBusy_ = false;
    bool breedBusy_ = false;
    bool averaging_ = false;
};

} // namespace qlmst
