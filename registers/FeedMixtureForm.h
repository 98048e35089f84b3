#pragma once
// TFeedMixtureForm, "Foderblandningar": the herd's feed mixtures (herd
// feedstuffs of group 99) above, the ingredients of the current mixture
// below. The rows are the NorFor data module's cdsFeedMixtures and
// cdsIngredientFeedStuffs; the window writes nothing itself. New mixtures and
// batches, deletes, recipe edits, reorders and name or processing edits go
// through the module to the NorFor component; the module's insert and delete
// hooks of the mixture list carry them out and cancel the list's own
// operation by a silent abort.
//
// The window keeps cursor clones of the reference tables it looks values up
// in (the base class's), so the module's own cursors never move.

#include "registers/FeedStuffTableForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSplitter;

namespace registers {

class TFeedMixtureForm : public TFeedStuffTableForm {
    Q_OBJECT
public:
    TFeedMixtureForm(shell::TMainForm &frame, TNorForData &norFor);
    ~TFeedMixtureForm() override;

    // ---- the frame's protocol ----
    void FormActivate(QObject *sender) override;
    void FormDeactivate(QObject *sender) override;
    bool FormCloseQuery() override;
    void AddRemove() override { EditRecipe(); }
    void EditFormClick() override;
    void SetShowSelection(bool show) override;
    void ApplySelection() override;
    void SaveSelection() override {}

    bool Opened() const { return opened_; }
    TDBGridNew *IngredientGrid() const { return dbgIngredient; }
    const QStringList &IngredientColumnList() const { return ingredientColumns_; }

    // ---- filter ----
    void FilterClick(QObject *sender);
    void SetFilterText(const QString &text);
    void ApplyFilter();
    void MixturesFilterRecord(platform::ds::DataSet &ds, bool &accept);

    // ---- the module's hooks ----
    void MixturesAfterScroll(platform::ds::DataSet &ds);
    void MixturesBeforeInsert(platform::ds::DataSet &ds);
    void MixturesBeforeDelete(platform::ds::DataSet &ds);

    // ---- operations ----
    // A new mixture of the recipe editor's making; true when one was created.
    bool ComposeNewMixture(int feedCode, int feedTypeId, const QString &name);
    void EditRecipe();
    // Moves the ingredient at MixOrder `from` to place `to` and stores the order;
    // false when nothing was moved or the store failed.
    bool MoveIngredient(int from, int to);
    // A cell of the mixture grid was changed (the grid's field-changed hook).
    void dbgFeedMixtureFieldChanged(platform::ds::Field *field);
    // A drop on the ingredient grid at a grid-widget position.
    void dbgIngredientDragDrop(int x, int y);
    void Splitter1Moved();
    int MixtureGridHeight() const;
    void SetMixtureGridHeight(int height);
    // The hint of an ingredient grid position.
    QString IngredientHintAt(int x, int y);

    int DraggedMixOrder = -1;
    QCheckBox *chkHistorical = nullptr;
    QComboBox *cboFeedStuff = nullptr;
    QLabel *lblLastEdited = nullptr;
    TDBGridNew *dbgIngredient = nullptr;
    QSplitter *Splitter1 = nullptr;

protected:
    platform::ds::ClientDataSet &list() const override;
    int viewKind(bool selection) const override { return selection ? 0 : 1; }
    QList<TFixedColumn> fixedColumns() const override;
    QString sortSuffix() const override { return QStringLiteral(";FeedGroupID;FeedCode;SequenceNumber"); }
    // a mixture's parameter values are calculated from its recipe
    bool parametersReadOnly() const override { return true; }
    platform::ds::ClientDataSet &parameterValueSource() const override;
    QString fixedCellHint(const QString &fieldName) override;
    void detailViewSetShowSelection(bool show) override;
    void currentRowPressed() override;
    void extraCellColors(platform::ds::Field *field, bool highlight, platform::ds::CellAttributes &attrs) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void wireIngredientGrid();
    void hook();
    void unhook();
    void ingredientCellColors(platform::ds::Field *field, bool highlight, platform::ds::CellAttributes &attrs);
    // Stores the mixture through the module; a failure is shown and the ingredients read again.
    bool saveMixture(const QString &formattedId, bool recipeLoaded);
    void showFailure(std::exception_ptr error);
    void setControls(bool enabled);
    void gotoMixture(const QVariant &id);
    int smallestUsefulHeight() const;

    QStringList ingredientColumns_;
    bool opened_ = false;
    bool filtering_ = false;
    int splitY_ = 71;
};

// The unit's busy flag: a recipe, add or delete operation runs; edits in the
// mixture grid are ignored meanwhile.
extern bool FeedMixtureBusy;

// The filter text of the mixture list: none with historical feedstuffs shown.
QString MixtureFilterText(bool historical);
} // namespace registers
