/*
 * Runs the window of the herd's feedstuff table: a filter panel over a grid on the data module's
 * list. The list belongs to the module, so hook() puts the window's handlers in its slots and
 * unhook() takes them and the filter away. Panel changes go through FilterClick to SetFilterText
 * and ApplyFilter, which come back to the same row. A changed cell goes through storeField and
 * afterStore, or in batch entry waits with BatchPending set until RecalculateFeedStuffsResult.
 * HerdFeedStuffBusy and the module's DisableEvents/EnableEvents pair keep handlers quiet while the
 * window itself changes the list.
 */
#include "registers/HerdFeedStuffForm.h"

#include "CommonSql/ExtDates.h"
#include "CommonSql/SqlDataSets.h"
#include "app/Globals.h"
#include "app/GridUtils.h"
#include "app/MessageDlg.h"
#include "app/StrlistShdlg.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShellSupport.h"
#include "norfor/NorForDataModule.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FlagGuard.h"
#include "platform/dataset/ControlsDisabled.h"
#include "registers/AddFeedStuffDlg.h"
#include "registers/EditPsDlg.h"
#include "registers/HerdFeedStuffCheck.h"
#include "registers/HerdFeedStuffEditForm.h"
#include "platform/ui/WaitCursor.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace platform::ds;
using namespace Qt::Literals::StringLiterals;

namespace registers {

// Set through a FlagGuard while the window stores, deletes, inserts or includes feedstuffs.
// Meanwhile dbgHerdFeedStuffFieldChanged ignores field changes and a click does not open the
// processing combo, so a store cannot start another store from inside itself.
bool HerdFeedStuffBusy = false;

namespace {

// The processing drop-down over a cell: it goes when its list closes.
class TPopupCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Qt still uses the combo after hidePopup returns, for instance to emit activated for the row
    // chosen, so the deletion is queued instead of done here.
    void hidePopup() override
    {
        QComboBox::hidePopup();
        QMetaObject::invokeMethod(this, &QObject::deleteLater, Qt::QueuedConnection);
    }
};

const QString kFeedStuffID = u"FeedStuffID"_s;

// Null equals only null, so an emptied cell differs from a stored 0. Two values that both read as
// numbers are compared as numbers: the text "12.50" equals 12.5. Otherwise the texts are compared,
// as for "12,5", whose comma QVariant does not read as a decimal sign.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    if (okA && okB)
        return x == y;
    return a.toString() == b.toString();
}

} // namespace

// With the module's tables closed the window still comes up, but opened_ stays false and the
// handlers that test it do nothing. Otherwise the columns, hooks and combos are set up first and
// the filter is applied last.
THerdFeedStuffForm::THerdFeedStuffForm(shell::TMainForm &frame, TNorForData &norFor)
    : TFeedStuffTableForm(frame, shell::wnd::HerdFeed, 1, norFor)
{
    setObjectName(u"HerdFeedStuffForm"_s);
    setWindowTitle(u"Besättningens fodermedelstabell"_s);
    setProperty("helpContext", 69);
    buildControls();
    chkHistorical->setVisible(false);
    if (makeClones() && nf_.cdsHerdParameterValue.Active() && nf_.cdsFSTParameter.Active()) {
        if (nf_.cdsProcessing.Active()) {
            // The clone has its own position and index, so walking the methods for the combo, or
            // sorting them by name for a lookup, does not move the module's table.
            CloneClientCursor(nf_.cdsProcessing, cdsProcessing, true);
            cdsProcessing.SetIndexFieldNames(u"ProcessingID"_s);
        }
        grid_->SetDataSource(&nf_.dsrHerdFeedStuffs);
        BuildColumnList();
        grid_->SetFixedCols(6);
        SetGridColumnMoveSize(*grid_, true, false);
        grid_->SetSelected(columnList_);
        hook();
        FillFeedGroupCombo();
        FillFeedTypeList(0);
        FillAlternativeCombo(*cboFeedStuff, workingPeriod());
        // Filling the combos above emits their change signals, which FilterClick drops while
        // opened_ is false. It has to be set before the explicit call below, which then filters
        // once with all combos filled.
        opened_ = true;
        FilterClick(nullptr);
    } else {
        ShowMessageDlg(u"NorFor-tabeller är inte öppna, stäng programmet och/eller synkronisera med NorFor!"_s,
                       mtInformation, mbOKOnly);
    }
    // a cell changed through the grid is stored (the processing column through its own combo)
    grid_->OnFieldChanged = [this](DataGrid &, Field *f) {
        if (f && f->FieldName() != u"ProcessingName"_s)
            dbgHerdFeedStuffFieldChanged(f);
    };
    grid_->OnDblClick = [this](DataGrid &) { EditFormClick(); };
    // the processing column drops down a combo of the processing methods on a click or F2
    grid_->OnClick = [this](TDBGridNew &g) {
        if (Field *f = g.SelectedField(); f && f->FieldName() == u"ProcessingName"_s && !HerdFeedStuffBusy)
            OpenProcessingCombo();
    };
    grid_->OnColEnter = [this](DataGrid &) { dbgHerdFeedStuffCellChanged(); };
    // Tab and Enter's move down (batch entry) pass the cells the grid is closed on
    grid_->OnCellEditable = [this](DataGrid &, Field *f) { return CellTakesInput(f); };
    Frame().LeaveCheckArmed = opened_;
}

// FormCloseQuery normally has unhooked already, and opened_ makes the second call stop early. The
// frame is touched only while it is still the main form, because this destructor can also run as
// the frame goes down.
THerdFeedStuffForm::~THerdFeedStuffForm()
{
    unhook();
    if (shell::MainForm() == &Frame())
        Frame().LeaveCheckArmed = false;
}

void THerdFeedStuffForm::buildControls()
{
    auto *top = new QWidget(this);
    auto *panel = new QGridLayout(top);
    chkConcentrates = new QCheckBox(u"&Kraftfoder"_s, top);
    chkRoughage = new QCheckBox(u"&Grovfoder"_s, top);
    chkHistorical = new QCheckBox(u"&Historiska fodermedel"_s, top);
    chkConcentrates->setChecked(true);
    chkRoughage->setChecked(true);
    auto *idCaption = new QLabel(u"&Fodermedelsidentitet:"_s, top);
    edtFeedGroup = new TDigitEdit(3, false, top);
    edtFeedCode = new TDigitEdit(4, false, top);
    edtSequenceNumber = new TDigitEdit(3, false, top);
    idCaption->setBuddy(edtFeedGroup);
    for (QLineEdit *e : {static_cast<QLineEdit *>(edtFeedGroup), static_cast<QLineEdit *>(edtFeedCode),
                         static_cast<QLineEdit *>(edtSequenceNumber)})
        e->setMaximumWidth(60);
    lblFeedGroup = new QLabel(u"F&odermedelsgrupp:"_s, top);
    cboFeedGroup = new QComboBox(top);
    lblFeedGroup->setBuddy(cboFeedGroup);
    auto *typeLabel = new QLabel(u"Fo&dermedelstyp:"_s, top);
    cboFeedType = new QComboBox(top);
    typeLabel->setBuddy(cboFeedType);
    auto *feedLabel = new QLabel(u"Fode&rmedel:"_s, top);
    cboFeedStuff = new QComboBox(top);
    feedLabel->setBuddy(cboFeedStuff);
    lblRecordCount = new QLabel(u"Antal foder"_s, top);
    chkBatchEntry = new QCheckBox(u"Ma&ssinmatning  "_s, top);
    grpLabels = new QWidget(top);
    auto *labels = new QGridLayout(grpLabels);
    labels->setContentsMargins(0, 0, 0, 0);
    labels->addWidget(new QLabel(u"Grp"_s, grpLabels), 0, 0);
    labels->addWidget(new QLabel(u"Kod"_s, grpLabels), 0, 1);
    labels->addWidget(new QLabel(u"Parti"_s, grpLabels), 0, 2);
    for (int i = 0; i < 3; ++i)
        labels->addWidget(new QLabel(u"nr"_s, grpLabels), 1, i);

    panel->addWidget(chkConcentrates, 0, 0);
    panel->addWidget(chkRoughage, 1, 0);
    panel->addWidget(chkHistorical, 2, 0);
    panel->addWidget(idCaption, 0, 1, 1, 3);
    panel->addWidget(edtFeedGroup, 1, 1);
    panel->addWidget(edtFeedCode, 1, 2);
    panel->addWidget(edtSequenceNumber, 1, 3);
    panel->addWidget(grpLabels, 2, 1, 1, 3);
    panel->addWidget(lblFeedGroup, 0, 4);
    panel->addWidget(cboFeedGroup, 0, 5);
    panel->addWidget(typeLabel, 1, 4);
    panel->addWidget(cboFeedType, 1, 5);
    panel->addWidget(feedLabel, 2, 4);
    panel->addWidget(cboFeedStuff, 2, 5);
    panel->addWidget(lblRecordCount, 0, 6);
    panel->addWidget(chkBatchEntry, 2, 6);
    panel->setColumnStretch(7, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(top);
    layout->addWidget(grid_, 1);

    // The check boxes use clicked, which only the user causes. The edits and combos below use
    // signals that setting them from code emits too, and FilterClick's filtering_ flag stops those
    // from coming back into it.
    for (QCheckBox *c : {chkConcentrates, chkRoughage})
        connect(c, &QCheckBox::clicked, this, [this, c] { FilterClick(c); });
    for (QLineEdit *e : {static_cast<QLineEdit *>(edtFeedGroup), static_cast<QLineEdit *>(edtFeedCode),
                         static_cast<QLineEdit *>(edtSequenceNumber)})
        connect(e, &QLineEdit::textChanged, this, [this, e] { FilterClick(e); });
    connect(cboFeedGroup, &QComboBox::currentIndexChanged, this, [this] {
        cboFeedGroupChange();
        FilterClick(cboFeedGroup);
    });
    connect(cboFeedType, &QComboBox::currentIndexChanged, this, [this] { FilterClick(cboFeedType); });
    connect(cboFeedStuff, &QComboBox::currentIndexChanged, this, [this] { FilterClick(cboFeedStuff); });
    // Recalculation hangs on clicked, the grid's Enter behaviour on toggled. A setChecked from
    // code emits only toggled, so EndBatchEntry must call chkBatchEntryClick itself, and ticking
    // the box again after a failure does not start a new recalculation.
    connect(chkBatchEntry, &QCheckBox::clicked, this, [this] { chkBatchEntryClick(); });
    // values typed down a column land in their rows
    connect(chkBatchEntry, &QCheckBox::toggled, grid_, &platform::ds::DataGrid::SetEnterMovesDown);
}

ClientDataSet &THerdFeedStuffForm::list() const { return nf_.cdsHerdFeedStuffs; }
ClientDataSet &THerdFeedStuffForm::parameterValueSource() const { return nf_.cdsHerdParameterValue; }

// The last text of each entry names the column's own field first and then the identity fields not
// yet named, so rows alike in that field are still told apart by group, code and sequence number.
QList<TFixedColumn> THerdFeedStuffForm::fixedColumns() const
{
    const QString g = u"Fodermedel"_s;
    return {
        {u"FeedGroupID"_s, 4, u"Grp~nr"_s, true, g, u"FeedGroupID;FeedCode;SequenceNumber"_s},
        {u"FeedCode"_s, 4, u"Kod~nr"_s, true, g, u"FeedCode;FeedGroupID;SequenceNumber"_s},
        {u"SequenceNumber"_s, 4, u"Parti~nr"_s, true, g, u"SequenceNumber;FeedGroupID;FeedCode"_s},
        {u"Name"_s, 20, u"Namn~"_s, false, g, u"Name;FeedGroupID;FeedCode;SequenceNumber"_s},
        {u"FeedTypeID"_s, 3, u"Typ~nr"_s, true, g, u"FeedTypeID;FeedGroupID;FeedCode;SequenceNumber"_s},
        {u"RegionID"_s, 3, u"Rgn~nr"_s, true, g, u"RegionID;FeedGroupID;FeedCode;SequenceNumber"_s},
        {u"ProcessingName"_s, 10, QString(), false, u"Behandling"_s,
         u"ProcessingName;FeedGroupID;FeedCode;SequenceNumber"_s},
    };
}

// The month after the one in Globals->IdPnr, or 0 when there are no globals. The usage combo is
// filled for this period.
int THerdFeedStuffForm::workingPeriod() const { return Globals ? PeriodAddMonths(Globals->IdPnr, 1) : 0; }

// The handlers capture this and are registered under it as key. Each slot set here needs its
// Remove in unhook, or the module would call into a destroyed window.
void THerdFeedStuffForm::hook()
{
    nf_.OnHerdFeedStuffsAfterRefresh.Set(this, [this](DataSet &) { RefreshFilterList(); });
    nf_.OnHerdFeedStuffsAfterScroll.Set(this, [this](DataSet &ds) { FeedStuffsAfterScroll(ds); });
    nf_.OnHerdFeedStuffsBeforeDelete.Set(this, [this](DataSet &ds) { FeedStuffsBeforeDelete(ds); });
    nf_.OnHerdFeedStuffsBeforeEdit.Set(this, [this](DataSet &ds) { FeedStuffsBeforeEdit(ds); });
    nf_.OnHerdFeedStuffsBeforeInsert.Set(this, [this](DataSet &ds) { FeedStuffsBeforeInsert(ds); });
    nf_.OnHerdFeedStuffsFilterRecord.Set(this, [this](DataSet &ds, bool &accept) { FeedStuffsFilterRecord(ds, accept); });
}

// Called both by FormCloseQuery and by the destructor, so it must stand being run twice. The
// editor goes first, while the list still has its slots, since its own handlers lie on top of this
// window's. An editor in mode 1 belongs to the mixture window and stays.
void THerdFeedStuffForm::unhook()
{
    // a detail editor on this list goes with it
    if (HerdFeedStuffEditForm && HerdFeedStuffEditForm->DataMode() != 1)
        delete HerdFeedStuffEditForm.data();
    if (!opened_)
        return;
    nf_.OnHerdFeedStuffsAfterRefresh.Remove(this);
    nf_.OnHerdFeedStuffsAfterScroll.Remove(this);
    nf_.OnHerdFeedStuffsBeforeDelete.Remove(this);
    nf_.OnHerdFeedStuffsBeforeEdit.Remove(this);
    nf_.OnHerdFeedStuffsBeforeInsert.Remove(this);
    nf_.OnHerdFeedStuffsFilterRecord.Remove(this);
    // The list outlives the window, and a filter left on would hide rows from its other users.
    if (nf_.cdsHerdFeedStuffs.Active())
        nf_.cdsHerdFeedStuffs.SetFiltered(false);
    opened_ = false;
}

// ---- the frame's protocol -----------------------------------------------------------

void THerdFeedStuffForm::FormActivate(QObject *)
{
    // Nothing is registered with the frame for a window whose tables were not open.
    if (!opened_)
        return;
    const QString selected = grid_->SelectedField() ? grid_->SelectedField()->FieldName() : QString();
    firstView_ = false;
    QAction *hide = Frame().Button(shell::TBtn::HideBtn);
    SetShowSelection(hide && hide->isChecked());
    Frame().SetActiveDataSource(this, &nf_.dsrHerdFeedStuffs, shell::src::Find | shell::src::Delete, 1);
    Frame().SetChildButtons(shell::cap::Selection | shell::cap::Hide | shell::cap::Calc | shell::cap::Form |
                            shell::cap::AddRemove);
    Frame().UpdateTabSet(this);
    if (QAction *calc = Frame().Button(shell::TBtn::CalcBtn)) {
        calc->setToolTip(u"Uppdatera"_s);
        calc->setStatusTip(u"Uppdatera"_s);
    }
    // an open detail editor on this list stores what it holds (the list stays where it is)
    if (HerdFeedStuffEditForm && HerdFeedStuffEditForm->DataMode() == 0)
        HerdFeedStuffEditForm->StorePendingChanges();
    // The filter is applied again on every activation, since the list may have changed while
    // another window was active. It comes after the editor has stored its changes, because
    // filtering moves the list.
    SetFilterText(FilterText);
    nf_.cdsHerdFeedStuffs.DisableControls();
    grid_->SetSelectedField(u"FeedGroupID"_s);
    if (!selected.isEmpty())
        grid_->SetSelectedField(selected);
    nf_.cdsHerdFeedStuffs.EnableControls();
}

void THerdFeedStuffForm::FormDeactivate(QObject *)
{
    if (!opened_)
        return;
    // During a herd switch the column layout is not stored.
    if (!Frame().HerdSwitching)
        StoreGridColumns();
    // The pending row is posted while the data source is still registered with the frame; after
    // the next call the frame no longer has it.
    Frame().PostActiveData();
    Frame().ClearActiveDataSource();
    // The button is shared by the frame's windows, so the texts FormActivate put on it are set
    // back here.
    if (QAction *calc = Frame().Button(shell::TBtn::CalcBtn)) {
        calc->setToolTip(u"Omräkning"_s);
        calc->setStatusTip(u"Omräkning"_s);
    }
}

// The order matters: the batch is recalculated and the detail windows settled while the hooks are
// still in place, and either can refuse the close with the window still working. Only after both
// is closing_ set and the list released, which is not undone.
bool THerdFeedStuffForm::FormCloseQuery()
{
    // a pending batch is recalculated, not dropped with the window
    EndBatchEntry();
    // EndBatchEntry returns nothing. BatchPending still being set means that the recalculation
    // failed and was reported, so the window stays open with the typed values.
    if (BatchPending)
        return false;
    // the detail editor settles what it holds in its own close before the list's slots go
    if (!closeDetailWindows())
        return false;
    closing_ = true;
    // the list's slots are free as soon as the window is closed
    unhook();
    return TFeedStuffTableForm::FormCloseQuery();
}

// ---- filters ---------------------------------------------------------------------------

void THerdFeedStuffForm::RefreshFilterList()
{
    if (!opened_)
        return;
    FillAlternativeCombo(*cboFeedStuff, workingPeriod());
    FilterClick(nullptr);
}

// Index 0, or -1 for an empty combo, counts as all groups and leaves the typed group number
// enabled. Choosing a group disables it, the counterpart of what FilterClick does to the combo.
void THerdFeedStuffForm::cboFeedGroupChange()
{
    const bool all = cboFeedGroup->currentIndex() <= 0;
    grpLabels->setEnabled(all);
    edtFeedGroup->setEnabled(all);
}

// The sender tells which control changed, and null means a plain re-filter. The flag is held to
// the end because refilling the type list emits currentIndexChanged, which would otherwise call
// this again halfway through.
void THerdFeedStuffForm::FilterClick(QObject *sender)
{
    if (filtering_ || !opened_)
        return;
    platform::FlagGuard guard(filtering_);
    // The historical check box is hidden and only carries this state into the filter input. It
    // follows the usage combo only when that combo is the sender, so calls for other reasons leave
    // it as it was.
    if (sender == cboFeedStuff)
        chkHistorical->setChecked(cboFeedStuff->currentIndex() == uiRemovable);
    // The types offered depend on the chosen group. When the type combo itself is the sender it is
    // not refilled, which would disturb the choice just made.
    if (sender != cboFeedType)
        FillFeedTypeList(ChosenGroupId());
    THerdFilterInput in;
    in.concentrates = chkConcentrates->isChecked();
    in.roughage = chkRoughage->isChecked();
    in.group = edtFeedGroup->text();
    in.code = edtFeedCode->text();
    in.batch = edtSequenceNumber->text();
    in.groupId = ChosenGroupId();
    in.typeId = ChosenTypeId();
    in.historical = chkHistorical->isChecked();
    // the typed group number and the group combo exclude each other
    lblFeedGroup->setEnabled(edtFeedGroup->text().isEmpty());
    cboFeedGroup->setEnabled(edtFeedGroup->text().isEmpty());
    SetFilterText(HerdFeedStuffFilter(in));
}

void THerdFeedStuffForm::SetFilterText(const QString &text)
{
    ClientDataSet &l = nf_.cdsHerdFeedStuffs;
    // Filtering moves the cursor, so the current feedstuff is remembered and looked up again
    // afterwards. If the new filter hides it, the lookup finds nothing and the list stays where
    // filtering left it.
    const QVariant id = l.Active() && !l.IsEmpty() ? l.FieldByName(kFeedStuffID).Value() : QVariant();
    FilterText = text;
    ApplyFilter();
    if (id.isValid() && !id.isNull())
        gotoFeedStuff(id);
}

void THerdFeedStuffForm::ApplyFilter()
{
    ClientDataSet &l = nf_.cdsHerdFeedStuffs;
    if (!l.Active())
        return;
    {
        // The controls are held while the filter goes off, gets its new text and comes on again,
        // so the grid does not show the unfiltered list in between. The block ends before the
        // count is read; 12 rows give "12 foder i urval".
        platform::ds::ControlsDisabled held(l);
        l.SetFiltered(false);
        l.SetFilter(FilterText);
        l.SetFiltered(true);
    }
    lblRecordCount->setText(QString::number(l.RecordCount()) + u" foder i urval"_s);
}

void THerdFeedStuffForm::gotoFeedStuff(const QVariant &id)
{
    ClientDataSet &l = nf_.cdsHerdFeedStuffs;
    if (!l.Active() || id.isNull())
        return;
    try {
        // An EAbort raised during the move is taken as a silent refusal and leaves the list where
        // it is. Other exceptions pass to the caller.
        l.Locate(kFeedStuffID, id);
    } catch (const platform::EAbort &) {
    }
}

// Works beside the filter text: the text handles the panel's other controls, while this decides on
// the row's InUse value from the usage combo's index and data. A row has to pass both.
void THerdFeedStuffForm::FeedStuffsFilterRecord(DataSet &ds, bool &accept)
{
    if (!cboFeedStuff)
        return;
    accept = UsageFilterAccepts(cboFeedStuff->currentIndex(), cboFeedStuff->currentData().toInt(),
                                ds.FieldByName(u"InUse"_s).AsLargeInt());
}

// ---- colours and hints -------------------------------------------------------------------

void THerdFeedStuffForm::extraCellColors(Field *field, bool highlight, CellAttributes &attrs)
{
    // Fields with Tag 2 get the ordinary row colour, alternating or base, in place of the
    // background already set. A highlighted cell keeps its own.
    if (field->Tag == 2 && !highlight)
        attrs.Background = IsAlternateGridRow(*grid_) ? grid_->AlternatingRowColor() : grid_->palette().color(QPalette::Base);
}

QString THerdFeedStuffForm::fixedCellHint(const QString &fieldName)
{
    if (fieldName == u"Name"_s)
        return TGlobals::FeedStuffUsageText(int(nf_.cdsHerdFeedStuffs.FieldByName(u"InUse"_s).AsLargeInt()));
    return TFeedStuffTableForm::fixedCellHint(fieldName);
}

void THerdFeedStuffForm::detailViewSetShowSelection(bool show)
{
    if (HerdFeedStuffEditForm)
        HerdFeedStuffEditForm->SetShowSelection(show);
}

void THerdFeedStuffForm::currentRowPressed()
{
    // A press on the row the list already stands on causes no scroll, so the editor has to be told
    // directly. An editor in mode 1 follows another list and is left alone.
    if (HerdFeedStuffEditForm && HerdFeedStuffEditForm->DataMode() == 0)
        HerdFeedStuffEditForm->ShowListsFeed();
}

// ---- permissions ---------------------------------------------------------------------------

bool THerdFeedStuffForm::CanEditField(const QVariant &feedStuffId)
{
    // The decision uses the grid's selected column, not a field passed in. The two prices and DM
    // may be changed without asking the module; for the other columns it decides by feedstuff.
    if (Field *f = grid_->SelectedField()) {
        const QString name = f->FieldName();
        if (name == u"Price_Kg"_s || name == u"PriceActual_Kg"_s || name == u"DM"_s)
            return true;
    }
    return nf_.CanChangeFeedStuff(feedStuffId, 2);
}

// Says whether the cell is open by the kind of row and column; permission is asked separately in
// FeedStuffsBeforeEdit. A null field skips only the secrecy test, so a mixture is closed even with
// no column selected. FindField lets a list without these columns count as having neither
// property.
bool THerdFeedStuffForm::CellTakesInput(const Field *field) const
{
    const ClientDataSet &l = nf_.cdsHerdFeedStuffs;
    if (!l.Active() || l.IsEmpty())
        return false;
    // a mixture is edited in the mixture window
    if (const Field *mixture = l.FindField(u"IsMixture"_s); mixture && mixture->AsBoolean())
        return false;
    // a confidential analysis keeps its secret value
    const Field *secret = l.FindField(u"SecretAnalysis"_s);
    return !(field && secret && secret->AsBoolean() && TNorForData::IsSecretParameter(field->FieldName()));
}

void THerdFeedStuffForm::FeedStuffsAfterScroll(DataSet &)
{
    // Read-only depends on both row and column, so it is set here for a new row and in
    // dbgHerdFeedStuffCellChanged for a new column.
    grid_->SetReadOnly(!CellTakesInput(grid_->SelectedField()));
}

void THerdFeedStuffForm::FeedStuffsBeforeEdit(DataSet &ds)
{
    // The abort keeps the row out of edit state, so nothing is left to cancel for a feedstuff that
    // may not be changed.
    if (!CanEditField(ds.FieldByName(kFeedStuffID).Value()))
        throw platform::EAbort();
}

void THerdFeedStuffForm::dbgHerdFeedStuffCellChanged()
{
    grid_->SetReadOnly(!CellTakesInput(grid_->SelectedField()));
}

// ---- storing a cell, batch entry, recalculation ---------------------------------------------

void THerdFeedStuffForm::dbgHerdFeedStuffFieldChanged(Field *field)
{
    if (HerdFeedStuffBusy || !field || !opened_)
        return;
    ClientDataSet &l = nf_.cdsHerdFeedStuffs;
    if (l.State() == DataSetState::Browse)
        return;   // nothing waits to be stored
    // In batch entry nothing is recalculated per cell. A parameter value (Tag 1) is posted to the
    // list at once, under the busy flag so that posting is not taken for a new change; other
    // fields stay in the row's edit.
    if (chkBatchEntry->isChecked()) {
        BatchPending = true;
        if (field->Tag == 1 && CanEditField(l.FieldByName(kFeedStuffID).Value())) {
            platform::FlagGuard busy(HerdFeedStuffBusy);
            l.Post();
        }
        return;
    }
    // (a store that failed left the values as stored: the same text typed again is a change)
    if (field->Tag == 1) {
        // For a parameter column the field name is also the FSTParameterID, so the stored value is
        // found by feedstuff and name. With 85 stored, typing 85 again cancels the edit. With no
        // stored row, an empty cell counts as unchanged, while a typed 0 is stored.
        const QVariant stored = cdsParameterValue.Lookup(
            u"FeedStuffID;FSTParameterID"_s, QVariantList{l.FieldByName(kFeedStuffID).Value(), field->FieldName()},
            u"Value"_s);
        const bool exists = stored.isValid();
        if ((exists && sameValue(field->Value(), stored)) || (!exists && field->IsNull())) {
            l.Cancel();
            return;
        }
    } else if (sameValue(field->Value(), field->OldValue())) {
        l.Cancel();
        return;
    }
    storeField(field);
}

// Stores one changed cell and recalculates at once. The id is read first because the store and the
// new filtering can move the list. Events must be enabled again on both ways out: afterStore does
// it on success, the catch on failure.
void THerdFeedStuffForm::storeField(Field *field)
{
    ClientDataSet &l = nf_.cdsHerdFeedStuffs;
    const QVariant id = l.FieldByName(kFeedStuffID).Value();
    nf_.DisableEvents();
    platform::ui::WaitCursor wait;
    platform::FlagGuard busy(HerdFeedStuffBusy);
    try {
        // Posted only when ApplyFieldChange returns true and the row is still in edit, since a
        // Post in browse state has nothing to write.
        if (nf_.ApplyFieldChange(field, false) && l.State() != DataSetState::Browse)
            l.Post();
    } catch (...) {
        nf_.EnableEvents();
        // After a failure the row goes back to its stored values before the exception passes on,
        // so the grid does not show a value that was not stored.
        if (l.State() != DataSetState::Browse)
            l.Cancel();
        throw;
    }
    afterStore(id);
}

// The closing steps shared by all stores. Events are enabled first, so the filtering and the move
// back to the row reach the scroll handlers, which set the grid's read-only state. A changed value
// may make the row drop out of the filter, and then the row is not found again.
void THerdFeedStuffForm::afterStore(const QVariant &id)
{
    nf_.EnableEvents();
    ApplyFilter();
    gotoFeedStuff(id);
    grid_->viewport()->update();
}

// Runs after the box has changed: ticked means that a batch begins and there is nothing to do,
// cleared means that the typed values are now recalculated. BatchPending is cleared only on
// success.
void THerdFeedStuffForm::chkBatchEntryClick()
{
    if (chkBatchEntry->isChecked())
        return;
    if (!RecalculateFeedStuffsResult()) {
        // the typed values stay in the list for another try
        chkBatchEntry->setChecked(true);
        shell::ReportException(LastError);
        return;
    }
    BatchPending = false;
}

// Called before work that needs recalculated values or changes the set of rows. It does not return
// the outcome; a caller that depends on it reads BatchPending.
void THerdFeedStuffForm::EndBatchEntry()
{
    if (!BatchPending)
        return;
    chkBatchEntry->setChecked(false);
    chkBatchEntryClick();
}

// Returns false and keeps the exception in LastError instead of throwing, so that
// chkBatchEntryClick can report it and RecalculateFeedStuffs can throw it on. A closed list counts
// as success. Unlike storeField, a failure does not cancel the row.
bool THerdFeedStuffForm::RecalculateFeedStuffsResult()
{
    LastError = nullptr;
    ClientDataSet &l = nf_.cdsHerdFeedStuffs;
    if (!l.Active())
        return true;
    const QVariant id = !l.IsEmpty() ? l.FieldByName(kFeedStuffID).Value() : QVariant();
    nf_.DisableEvents();
    platform::ui::WaitCursor wait;
    try {
        if (nf_.UpdateAndCalcFeedStuffs() && l.State() != DataSetState::Browse)
            l.Post();
    } catch (...) {
        LastError = std::current_exception();
        nf_.EnableEvents();
        return false;
    }
    afterStore(id);
    return true;
}

void THerdFeedStuffForm::RecalculateFeedStuffs()
{
    if (!RecalculateFeedStuffsResult())
        std::rethrow_exception(LastError);
    BatchPending = false;
    // The box is cleared with its signals blocked, since the recalculation it stands for has just
    // been done.
    const QSignalBlocker block(chkBatchEntry);
    chkBatchEntry->setChecked(false);
}

// ---- delete, insert, include and exclude -------------------------------------------------------

void THerdFeedStuffForm::FeedStuffsBeforeDelete(DataSet &ds)
{
    EndBatchEntry();
    if (nf_.CanChangeFeedStuff(ds.FieldByName(kFeedStuffID).Value(), 5)) {
        platform::FlagGuard busy(HerdFeedStuffBusy);
        platform::ui::WaitCursor wait;
        nf_.DeleteHerdFeedStuff(nf_.cdsHerdFeedStuffs);
        // the module's reload does not reach the window's refresh slot
        RefreshFilterList();
    }
    throw platform::EAbort();
}

// Adding also goes through a dialog and the module, and the closing EAbort keeps the dataset from
// inserting an empty row of its own.
void THerdFeedStuffForm::FeedStuffsBeforeInsert(DataSet &)
{
    EndBatchEntry();
    {
        platform::FlagGuard busy(HerdFeedStuffBusy);
        TAddHerdFeedStuffDlg dlg(this, nf_);
        if (shell::ExecDialog(dlg) == QDialog::Accepted && !dlg.SelectedFeedStuffId().isEmpty()) {
            platform::ui::WaitCursor wait;
            qint64 id = 0;
            nf_.AddNorForFeedStuff(dlg.SelectedFeedStuffId(), dlg.SelectedFeedStuffName(), id);
            RefreshFilterList();
            if (id != 0) {
                gotoFeedStuff(id);
                // The editor is opened from the event loop, when the abort below has ended the
                // insert and the busy flag is released. An id of 0 means that there is no new row
                // to show.
                QMetaObject::invokeMethod(this, [this] { EditFormClick(); }, Qt::QueuedConnection);
            }
        }
    }
    throw platform::EAbort();
}

// Excludes first, then includes, then filters, and only then moves to the row, which can be found
// only once it is in the filtered list. Later steps override locate: a copied herd feedstuff wins
// over an added NorFor one, and that over the row left after the exclusion.
void THerdFeedStuffForm::AddRemoveFeedStuffs()
{
    EndBatchEntry();
    platform::FlagGuard busy(HerdFeedStuffBusy);
    TSelectHerdFeedStuffDlg dlg(this, nf_);
    dlg.SelectionRecordFilter = [this](DataSet &ds, bool &accept) { FeedStuffsFilterRecord(ds, accept); };
    dlg.SelectionFilter = FilterText;
    dlg.SelectionCaption = cboFeedStuff->currentText();
    if (shell::ExecDialog(dlg) != QDialog::Accepted)
        return;
    platform::ui::WaitCursor wait;
    qint64 locate = 0;
    if (!dlg.ExcludeList.isEmpty()) {
        try {
            nf_.DeleteHerdFeedStuffs(dlg.ExcludeList);
        } catch (...) {
        }
        if (nf_.cdsHerdFeedStuffs.Active() && !nf_.cdsHerdFeedStuffs.IsEmpty())
            locate = nf_.cdsHerdFeedStuffs.FieldByName(kFeedStuffID).AsLargeInt();
    }
    QStringList norFor, herd;
    // The length of an identity decides its kind: up to 8 characters is added from NorFor, 9 or
    // more is copied as a herd feedstuff. Walking backwards hands the entries over in reverse, so
    // A, B, C arrive as C, B, A.
    for (int i = dlg.IncludeList.size() - 1; i >= 0; --i)
        (dlg.IncludeList.at(i).size() <= 8 ? norFor : herd) << dlg.IncludeList.at(i);
    if (!norFor.isEmpty()) {
        qint64 id = 0;
        nf_.AddNorForFeedStuffs(norFor, nullptr, id);
        if (id)
            locate = id;
    }
    if (!herd.isEmpty()) {
        qint64 id = 0;
        nf_.CopyHerdFeedStuffs(herd, nullptr, id);
        if (id)
            locate = id;
    }
    if (!dlg.IncludeList.isEmpty() && cboFeedStuff->currentIndex() != 0) {
        {
            // The combo's signal is blocked and FilterClick called by hand with the combo as
            // sender, so the list is filtered once and the historical state still follows the new
            // choice.
            const QSignalBlocker block(cboFeedStuff);
            cboFeedStuff->setCurrentIndex(0);
        }
        FilterClick(cboFeedStuff);
    } else {
        RefreshFilterList();
    }
    if (locate)
        gotoFeedStuff(locate);
}

// ---- the detail editor and the check ------------------------------------------------------------

void THerdFeedStuffForm::EditFormClick()
{
    ClientDataSet &l = nf_.cdsHerdFeedStuffs;
    if (!opened_ || !l.Active() || l.IsEmpty())
        return;
    platform::ui::WaitCursor wait;
    platform::ds::ControlsDisabled held(l);
    l.CheckBrowseMode();
    EndBatchEntry();
    if (HerdFeedStuffEditForm) {
        // the editor shows the row chosen, after the feed it showed is left as a scroll leaves it
        if (HerdFeedStuffEditForm->DataMode() == 0)
            shell::DeliverGuarded([] { return HerdFeedStuffEditForm->ShowListsFeed(); });
        HerdFeedStuffEditForm->ShowInFront();
    } else {
        auto *editor = new THerdFeedStuffEditForm(this, nf_);
        editor->SetDataMode(0);
        editor->SetShowSelection(showSelection_);
        editor->ShowInFront();
    }
}

// Returns true whatever was found: the lines inform the user and do not stop the caller. With no
// lines no dialog appears.
bool THerdFeedStuffForm::ShowFeedStuffCheck()
{
    EndBatchEntry();
    const QStringList lines = FeedStuffCheckLines(nf_);
    if (!lines.isEmpty()) {
        TDlgShowStrlist dlg(this);
        dlg.setWindowTitle(u"Kontroll av fodermedel"_s);
        dlg.SetLines(lines);
        shell::ExecDialog(dlg);
    }
    return true;
}

bool THerdFeedStuffForm::CheckFeedStuffs()
{
    ShowFeedStuffCheck();
    return true;
}

// ---- processing -----------------------------------------------------------------------------------

void THerdFeedStuffForm::OpenProcessingCombo()
{
    ClientDataSet &l = nf_.cdsHerdFeedStuffs;
    if (!opened_ || grid_->ReadOnly() || !l.Active() || l.IsEmpty() || !cdsProcessing.Active())
        return;
    if (!dcbProcessingDropDown())
        return;
    const QModelIndex cell = grid_->currentIndex();
    auto *combo = new TPopupCombo(grid_->viewport());
    combo->setObjectName(u"dcbProcessing"_s);
    for (cdsProcessing.First(); !cdsProcessing.Eof(); cdsProcessing.Next())
        combo->addItem(cdsProcessing.FieldByName(u"Name"_s).AsString());
    combo->setCurrentText(l.FieldByName(u"ProcessingName"_s).AsString());
    combo->setGeometry(grid_->visualRect(cell));
    combo->show();
    connect(combo, &QComboBox::activated, this, [this, combo](int) {
        // The name is copied because the combo is deleted once its list closes. The call is queued
        // so that the particle size dialog opens after the popup has finished. Choosing the same
        // method again also gets here, and dcbProcessingCloseUp ignores it.
        const QString name = combo->currentText();
        QMetaObject::invokeMethod(this, [this, name] { dcbProcessingCloseUp(name); }, Qt::QueuedConnection);
    });
    combo->showPopup();
}

bool THerdFeedStuffForm::dcbProcessingDropDown()
{
    ClientDataSet &l = nf_.cdsHerdFeedStuffs;
    if (!l.Active() || l.IsEmpty())
        return false;
    return nf_.CanChangeFeedStuff(l.FieldByName(kFeedStuffID).Value(), 2);
}

// Asks for the particle size and stores method and size together. Nothing is written before the
// dialog is accepted, and a name not found among the methods leaves processingId invalid, which
// also stores nothing.
void THerdFeedStuffForm::dcbProcessingCloseUp(const QString &chosenName)
{
    ClientDataSet &l = nf_.cdsHerdFeedStuffs;
    if (!l.Active() || l.IsEmpty() || chosenName.isEmpty() ||
        chosenName == l.FieldByName(u"ProcessingName"_s).AsString())
        return;
    TEditPsDlg dlg(this);
    QVariant processingId;
    if (cdsProcessing.Active()) {
        // The index is switched to Name for the lookup and then put back, because
        // OpenProcessingCombo lists the methods in the order of the current index.
        const QString oldIndex = cdsProcessing.IndexFieldNames();
        cdsProcessing.SetIndexFieldNames(u"Name"_s);
        if (cdsProcessing.Locate(u"Name"_s, chosenName)) {
            processingId = cdsProcessing.FieldByName(u"ProcessingID"_s).Value();
            dlg.SetParticleSize(double(cdsProcessing.FieldByName(u"ParticleSize"_s).AsInteger()));
            dlg.MinParticleSize = cdsProcessing.FieldByName(u"ValidationMin"_s).AsInteger();
            dlg.MaxParticleSize = cdsProcessing.FieldByName(u"ValidationMax"_s).AsInteger();
        }
        cdsProcessing.SetIndexFieldNames(oldIndex);
    }
    if (shell::ExecDialog(dlg) != QDialog::Accepted || processingId.isNull() || !processingId.isValid()) {
        grid_->viewport()->update();
        return;
    }
    const double ps = dlg.ParticleSize();
    const QVariant id = l.FieldByName(kFeedStuffID).Value();
    platform::FlagGuard busy(HerdFeedStuffBusy);
    ClientDataSet &record = nf_.cdsHerdFeedStuff;
    // The feedstuff's own record and the list row each hold ProcessingID, so both are given the
    // new method. If the record cannot be found, only the list row gets it.
    if (record.Active() && record.Locate(kFeedStuffID, id)) {
        record.Edit();
        record.FieldByName(u"ProcessingID"_s).SetValue(processingId);
        record.Post();
    }
    // In batch entry the values only go into the list row and wait for the recalculation. PS is a
    // column of the list only when it is among those shown, hence FindField.
    if (chkBatchEntry->isChecked()) {
        l.Edit();
        l.FieldByName(u"ProcessingID"_s).SetValue(processingId);
        if (Field *psField = l.FindField(u"PS"_s))
            psField->SetAsFloat(ps);
        l.Post();
        BatchPending = true;
        return;
    }
    // the particle size is stored with the processing, also for a feedstuff that had none
    platform::ui::WaitCursor wait;
    nf_.DisableEvents();
    try {
        // The method goes first, then the size. Locate runs again because applying the method may
        // have moved the list, and the formatted identity must come from this feedstuff's row; if
        // the row is gone, an empty identity is passed with the id.
        l.Edit();
        l.FieldByName(u"ProcessingID"_s).SetValue(processingId);
        nf_.ApplyFieldChange(&l.FieldByName(u"ProcessingID"_s), false);
        if (l.State() != DataSetState::Browse)
            l.Post();
        nf_.SetHerdParameterValue(ps, id.toLongLong(), u"PS"_s,
                                  nf_.cdsHerdFeedStuffs.Locate(kFeedStuffID, id)
                                      ? l.FieldByName(u"FormattedFeedStuffID"_s).AsString()
                                      : QString());
    } catch (...) {
        nf_.EnableEvents();
        if (l.State() != DataSetState::Browse)
            l.Cancel();
        throw;
    }
    afterStore(id);
}

} // namespace registers
