#pragma once
// THerdFeedStuffForm, "Besättningens fodermedelstabell": the herd's
// feedstuffs (mixtures included), one row each, one column per FST
// parameter. The rows are the NorFor data module's cdsHerdFeedStuffs; the
// window writes nothing itself: a changed cell goes through the module's
// ApplyFieldChange (or, with batch entry on, waits in the list for one
// UpdateAndCalcFeedStuffs), deletes and inserts through the module's hooks,
// which do the work through the NorFor component and cancel the list's own
// operation by a silent abort. A cell whose store failed (a full disk) keeps
// its text in the grid's editor; the same value is stored when it comes again.

#include "registers/FeedStuffTableForm.h"

class QCheckBox;
class QComboBox;

namespace registers {

class THerdFeedStuffForm : public TFeedStuffTableForm {
    Q_OBJECT
public:
    THerdFeedStuffForm(shell::TMainForm &frame, TNorForData &norFor);
    ~THerdFeedStuffForm() override;

    // ---- the frame's protocol ----
    void FormActivate(QObject *sender) override;
    void FormDeactivate(QObject *sender) override;
    bool FormCloseQuery() override;
    // F11: on failure the error is raised again, so that the frame rolls back and shows it.
    void RecalculateFeedStuffs() override;
    void AddRemove() override { AddRemoveFeedStuffs(); }
    void EditFormClick() override;
    void EndBatchEntry() override;
    bool CheckFeedStuffs() override;

    // ---- operations ----
    bool Opened() const { return opened_; }
    void RefreshFilterList();
    void FilterClick(QObject *sender);
    void SetFilterText(const QString &text);
    void ApplyFilter();
    void cboFeedGroupChange();
    // True on success, false on an exception (kept in LastError).
    bool RecalculateFeedStuffsResult();
    std::exception_ptr LastError;
    void AddRemoveFeedStuffs();
    bool ShowFeedStuffCheck();
    bool CanEditField(const QVariant &feedStuffId);
    // Whether a cell of the list's current row can be typed in: not on a
    // mixture's row, not the secret value of a confidential analysis. The
    // grid is read-only on the current cell by it, and Tab and Enter's move
    // down pass the cells it rules out.
    bool CellTakesInput(const platform::ds::Field *field) const;

    // ---- the list's hooks ----
    void FeedStuffsAfterScroll(platform::ds::DataSet &ds);
    void FeedStuffsBeforeEdit(platform::ds::DataSet &ds);
    void FeedStuffsBeforeDelete(platform::ds::DataSet &ds);
    void FeedStuffsBeforeInsert(platform::ds::DataSet &ds);
    void FeedStuffsFilterRecord(platform::ds::DataSet &ds, bool &accept);

    // ---- the grid ----
    // A cell's value was changed through the grid (the field is the grid's selected one).
    void dbgHerdFeedStuffFieldChanged(platform::ds::Field *field);
    void dbgHerdFeedStuffCellChanged();
    void chkBatchEntryClick();
    // The processing column's drop-down over the current cell.
    void OpenProcessingCombo();
    // The processing combo of the grid: false when the feedstuff may not be changed.
    bool dcbProcessingDropDown();
    void dcbProcessingCloseUp(const QString &chosenName);
    bool BatchPending = false;

    QCheckBox *chkConcentrates = nullptr;
    QCheckBox *chkRoughage = nullptr;
    QCheckBox *chkHistorical = nullptr;
    QCheckBox *chkBatchEntry = nullptr;
    TDigitEdit *edtFeedGroup = nullptr;
    TDigitEdit *edtFeedCode = nullptr;
    TDigitEdit *edtSequenceNumber = nullptr;
    QComboBox *cboFeedStuff = nullptr;
    QLabel *lblFeedGroup = nullptr;
    QWidget *grpLabels = nullptr;

protected:
    platform::ds::ClientDataSet &list() const override;
    int viewKind(bool selection) const override { return selection ? 0 : 1; }
    QList<TFixedColumn> fixedColumns() const override;
    QString sortSuffix() const override { return QStringLiteral(";FeedGroupID;FeedCode;SequenceNumber"); }
    platform::ds::ClientDataSet &parameterValueSource() const override;
    QString fixedCellHint(const QString &fieldName) override;
    void detailViewSetShowSelection(bool show) override;
    void currentRowPressed() override;
    void extraCellColors(platform::ds::Field *field, bool highlight, platform::ds::CellAttributes &attrs) override;

private:
    void buildControls();
    void hook();
    void unhook();
    void storeField(platform::ds::Field *field);
    void gotoFeedStuff(const QVariant &id);
    // After a store: events back on, the filter again, the row found again.
    void afterStore(const QVariant &id);
    int workingPeriod() const;

    platform::ds::ClientDataSet cdsProcessing;
    bool opened_ = false;
    bool filtering_ = false;
    bool closing_ = false;
};

// The unit's busy flag: a store, a delete, an insert or the add/select dialogs run.
extern bool HerdFeedStuffBusy;

} // namespace registers
