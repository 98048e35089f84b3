/*
 * Shows the NorFor reference feedstuffs in a read-only grid with a filter panel, and one feedstuff
 * at a time in a floating detail window. Changes in the check boxes, number fields and combo boxes
 * end in FilterClick, which turns the panel's state into one filter text and sets it on the list
 * data set. The detail window is not handed a feedstuff: it hooks the list's after-scroll event
 * and reads the current record, so moving in the grid updates the window. Both work on data sets
 * owned by the data module, so each takes its filter off again when destroyed.
 */
#include "registers/NorForFeedStuffForm.h"

#include "CommonSql/SqlDataSets.h"
#include "app/GridUtils.h"
#include "app/MessageDlg.h"
#include "app/shell/HelpViewer.h"
#include "app/shell/MainWindow.h"
#include "norfor/NorForDataModule.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FlagGuard.h"
#include "platform/dataset/ControlsDisabled.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace platform::ds;
using namespace Qt::Literals::StringLiterals;

namespace registers {

// Null means that no detail window is open. The window's constructor sets the pointer and its
// destructor clears it, so callers test it before use and never assign it themselves.
QPointer<TNorForFeedStuffViewForm> NorForFeedStuffViewForm;

namespace {
const QString kFeedStuffID = u"FeedStuffID"_s;
}

// Builds the panel first, connects it, and binds the grid only if the clones could be made and the
// list is open. Otherwise opened_ stays false, and activation, deactivation and filtering all
// return at once.
TNorForFeedStuffForm::TNorForFeedStuffForm(shell::TMainForm &frame, TNorForData &norFor)
    : TFeedStuffTableForm(frame, shell::wnd::NorForFeed, 0, norFor)
{
    setObjectName(u"NorForFeedStuffForm"_s);
    setWindowTitle(u"NorFor fodermedelstabell"_s);
    setProperty("helpContext", 70);

    auto *top = new QWidget(this);
    auto *panel = new QGridLayout(top);
    chkConcentrates = new QCheckBox(u"Kraftf&oder"_s, top);
    chkRoughage = new QCheckBox(u"&Grovfoder"_s, top);
    chkOrganic = new QCheckBox(u"Eko&logiska"_s, top);
    chkConcentrates->setChecked(true);
    chkRoughage->setChecked(true);
    rbNorFor = new QRadioButton(u"&NorFor"_s, top);
    rbKrav = new QRadioButton(u"&KRAV"_s, top);
    rbNorFor->setChecked(true);
    auto *idCaption = new QLabel(u"Foder&medelsidentitet:"_s, top);
    edtFeedGroup = new TDigitEdit(3, false, top);
    edtFeedCode = new TDigitEdit(4, false, top);
    edtFeedGroup->setMaximumWidth(60);
    edtFeedCode->setMaximumWidth(60);
    idCaption->setBuddy(edtFeedGroup);
    auto *groupLabel = new QLabel(u"Fodermedelsgrup&p:"_s, top);
    cboFeedGroup = new QComboBox(top);
    groupLabel->setBuddy(cboFeedGroup);
    auto *typeLabel = new QLabel(u"Fodermedels&typ:"_s, top);
    cboFeedType = new QComboBox(top);
    typeLabel->setBuddy(cboFeedType);
    lblRecordCount = new QLabel(u"Antal foder"_s, top);
    auto *labels = new QWidget(top);
    auto *labelGrid = new QGridLayout(labels);
    labelGrid->setContentsMargins(0, 0, 0, 0);
    labelGrid->addWidget(new QLabel(u"Grp"_s, labels), 0, 0);
    labelGrid->addWidget(new QLabel(u"Kod"_s, labels), 0, 1);
    labelGrid->addWidget(new QLabel(u"nr"_s, labels), 1, 0);
    labelGrid->addWidget(new QLabel(u"nr"_s, labels), 1, 1);
    panel->addWidget(chkConcentrates, 0, 0);
    panel->addWidget(chkRoughage, 1, 0);
    panel->addWidget(chkOrganic, 2, 0);
    panel->addWidget(rbNorFor, 0, 1);
    panel->addWidget(rbKrav, 1, 1);
    panel->addWidget(idCaption, 0, 2, 1, 2);
    panel->addWidget(edtFeedGroup, 1, 2);
    panel->addWidget(edtFeedCode, 1, 3);
    panel->addWidget(labels, 2, 2, 1, 2);
    panel->addWidget(groupLabel, 0, 4);
    panel->addWidget(cboFeedGroup, 0, 5);
    panel->addWidget(typeLabel, 1, 4);
    panel->addWidget(cboFeedType, 1, 5);
    panel->addWidget(lblRecordCount, 0, 6);
    panel->setColumnStretch(7, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(top);
    layout->addWidget(grid_, 1);

    // clicked is emitted for user clicks but not for setChecked, so the start values set above do
    // not trigger a filter run.
    for (QCheckBox *c : {chkConcentrates, chkRoughage, chkOrganic})
        connect(c, &QCheckBox::clicked, this, [this, c] { FilterClick(c); });
    connect(edtFeedGroup, &QLineEdit::textChanged, this, [this] { edtFeedGroupChange(); });
    connect(edtFeedCode, &QLineEdit::textChanged, this, [this] { FilterClick(edtFeedCode); });
    // activated fires only when the user picks an entry, while currentIndexChanged on the type
    // combo below also fires when code changes the list. FilterClick therefore has to guard
    // against calls caused by its own refill.
    connect(cboFeedGroup, &QComboBox::activated, this, [this](int) { cboFeedGroupChange(); });
    connect(cboFeedType, &QComboBox::currentIndexChanged, this, [this] { FilterClick(cboFeedType); });

    if (makeClones() && nf_.cdsNorForFeedStuffs.Active()) {
        grid_->SetDataSource(&nf_.dsrNorForFeedStuffs);
        grid_->SetReadOnly(true);
        BuildColumnList();
        grid_->SetFixedCols(5);
        SetGridColumnMoveSize(*grid_, true, false);
        grid_->SetSelected(columnList_);
        FillFeedGroupCombo();
        FillFeedTypeList(0);
        // Must be set before the call below, since FilterClick does nothing while opened_ is
        // false. Set this late, it also keeps signals from filling the combos from starting a
        // filter run too early.
        opened_ = true;
        FilterClick(nullptr);
    }
    // Set even when the list could not be opened; ViewFormClick checks for an inactive or empty
    // list itself.
    grid_->OnDblClick = [this](DataGrid &) { ViewFormClick(); };
}

TNorForFeedStuffForm::~TNorForFeedStuffForm()
{
    // The window goes before the filter is dropped, so its after-scroll handler is already removed
    // if the list moves to another record. The parent test leaves alone a window that belongs to
    // another owner.
    if (NorForFeedStuffViewForm && NorForFeedStuffViewForm->parent() == this)
        delete NorForFeedStuffViewForm.data();
    // The list belongs to the data module, so a filter left on would still limit the rows for its
    // other users.
    if (nf_.cdsNorForFeedStuffs.Active())
        nf_.cdsNorForFeedStuffs.SetFiltered(false);
}

ClientDataSet &TNorForFeedStuffForm::list() const { return nf_.cdsNorForFeedStuffs; }
ClientDataSet &TNorForFeedStuffForm::parameterValueSource() const { return nf_.cdsNorForParameterValue; }

// The last text of an entry starts with the column's own field and goes on with the group and code
// fields not yet named, in line with the tail that sortSuffix gives.
QList<TFixedColumn> TNorForFeedStuffForm::fixedColumns() const
{
    const QString g = u"Fodermedel"_s;
    return {
        {u"FeedGroupID"_s, 4, u"Grp~nr"_s, true, g, u"FeedGroupID;FeedCode"_s},
        {u"FeedCode"_s, 4, u"Kod~nr"_s, true, g, u"FeedCode;FeedGroupID"_s},
        {u"Name"_s, 20, u"Namn~"_s, true, g, u"Name;FeedGroupID;FeedCode"_s},
        {u"FeedTypeID"_s, 3, u"Typ~nr"_s, true, g, u"FeedTypeID;FeedGroupID;FeedCode"_s},
        {u"RegionID"_s, 3, u"Rgn~nr"_s, true, g, u"RegionID;FeedGroupID;FeedCode"_s},
        {u"ProcessingName"_s, 10, QString(), true, u"Behandling"_s, u"ProcessingName;FeedGroupID;FeedCode"_s},
    };
}

// The name column gets an empty hint; other fixed columns keep the hint of the base class.
QString TNorForFeedStuffForm::fixedCellHint(const QString &fieldName)
{
    if (fieldName == u"Name"_s)
        return QString();
    return TFeedStuffTableForm::fixedCellHint(fieldName);
}

void TNorForFeedStuffForm::FormActivate(QObject *)
{
    if (!opened_)
        return;
    // every activation after the first stores the view that was shown
    QAction *hide = Frame().Button(shell::TBtn::HideBtn);
    // The main window's hide button decides whether the selected parameters or all are shown. A
    // missing button counts as not checked.
    SetShowSelection(hide && hide->isChecked());
    Frame().SetActiveDataSource(this, &nf_.dsrNorForFeedStuffs, shell::src::Find, 1);
    Frame().SetChildButtons(shell::cap::Selection | shell::cap::Hide | shell::cap::Form);
    Frame().UpdateTabSet(this);
}

void TNorForFeedStuffForm::FormDeactivate(QObject *)
{
    if (!opened_)
        return;
    // While the herd is being switched the column layout is not stored; on an ordinary
    // deactivation it is.
    if (!Frame().HerdSwitching)
        StoreGridColumns();
    // Posting comes first, while this form's data source is still the active one; after that it is
    // released.
    Frame().PostActiveData();
    Frame().ClearActiveDataSource();
}

void TNorForFeedStuffForm::cboFeedGroupChange()
{
    {
        // setText would emit textChanged and run edtFeedGroupChange, which would set the combo
        // again and filter a second time. With the signal blocked, the single FilterClick below
        // does the work. Entry 0 or no entry clears the number field.
        const QSignalBlocker block(edtFeedGroup);
        edtFeedGroup->setText(cboFeedGroup->currentIndex() > 0 ? cboFeedGroup->currentData().toString() : QString());
    }
    FilterClick(cboFeedGroup);
}

void TNorForFeedStuffForm::edtFeedGroupChange()
{
    {
        const QSignalBlocker block(cboFeedGroup);
        const int group = TypedNumber(edtFeedGroup->text());
        // A negative number selects entry 0, the one that cboFeedGroupChange treats as no group. A
        // number without a match makes findData return -1, which leaves the combo with nothing
        // selected: typing 12 when no entry has 12 blanks the combo but keeps the typed text for
        // the filter.
        cboFeedGroup->setCurrentIndex(group < 0 ? 0 : cboFeedGroup->findData(group));
    }
    FilterClick(edtFeedGroup);
}

void TNorForFeedStuffForm::FilterClick(QObject *sender)
{
    // Refilling the type list below can change its index and so call this method again; filtering_
    // stops that inner call.
    if (filtering_ || !opened_)
        return;
    platform::FlagGuard guard(filtering_);
    // The type list depends on the chosen group and is rebuilt before the type is read further
    // down. When the type combo itself is the sender the list is left as it is, so the user's
    // choice is not disturbed.
    if (sender != cboFeedType)
        FillFeedTypeList(ChosenGroupId());
    TNorForFilterInput in;
    in.organic = chkOrganic->isChecked();
    in.concentrates = chkConcentrates->isChecked();
    in.roughage = chkRoughage->isChecked();
    in.krav = rbKrav->isChecked();
    in.group = edtFeedGroup->text();
    in.code = edtFeedCode->text();
    in.typeId = ChosenTypeId();
    FilterText = NorForFeedStuffFilter(in);
    ClientDataSet &l = nf_.cdsNorForFeedStuffs;
    {
        // The filter is switched off, replaced and switched on again with the controls held, so
        // the grid does not follow the steps in between. An empty text leaves the list unfiltered.
        platform::ds::ControlsDisabled held(l);
        l.SetFiltered(false);
        l.SetFilter(FilterText);
        l.SetFiltered(!FilterText.isEmpty());
    }
    // Read after the new filter is in place, so the label matches the rows now shown.
    lblRecordCount->setText(QString::number(l.RecordCount()) + u" foder i urval"_s);
}

void TNorForFeedStuffForm::ViewFormClick()
{
    ClientDataSet &l = nf_.cdsNorForFeedStuffs;
    if (!l.Active() || l.IsEmpty())
        return;
    platform::ui::WaitCursor wait;
    // At most one detail window is used: an open one is shown and brought to the front, and it
    // already follows the current row.
    if (NorForFeedStuffViewForm) {
        NorForFeedStuffViewForm->show();
        NorForFeedStuffViewForm->raise();
    } else {
        auto *view = new TNorForFeedStuffViewForm(this, nf_);
        view->show();
        // A new window starts with the selection off, so it has to be given the table's present
        // mode.
        view->SetShowSelection(showSelection_);
    }
}

void TNorForFeedStuffForm::detailViewSetShowSelection(bool show)
{
    if (NorForFeedStuffViewForm)
        NorForFeedStuffViewForm->SetShowSelection(show);
}

// ---- the detail window -------------------------------------------------------------

TNorForFeedStuffViewForm::TNorForFeedStuffViewForm(QWidget *owner, TNorForData &norFor)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), nf_(norFor)
{
    // Closing destroys the window, which runs the clean-up in the destructor; the next
    // ViewFormClick builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(u"NorForFeedStuffViewForm"_s);
    setWindowTitle(u"Fodermedelsuppgifter"_s);
    setProperty("helpContext", 70);
    NorForFeedStuffViewForm = this;

    auto *record = new QGroupBox(this);
    auto *form = new QFormLayout(record);
    // The order must match the names array in FeedStuffScrolled, since caption and value are
    // paired by index alone.
    const QString captions[7] = {u"Grp-Kod:"_s,    u"Ändrad:"_s,  u"Namn:"_s,      u"Fodergrupp:"_s,
                                 u"Fodertyp:"_s, u"Region:"_s, u"Behandling:"_s};
    for (int i = 0; i < 7; ++i) {
        fields_[i] = new QLabel(record);
        form->addRow(captions[i], fields_[i]);
    }
    auto *params = new QGroupBox(u"Analyser/parametrar"_s, this);
    dbgFeedParameterValues = new TDBGridNew(params);
    dbgFeedParameterValues->setObjectName(u"dbgFeedParameterValues"_s);
    dbgFeedParameterValues->SetDataSource(&nf_.dsrNorForParameterValues);
    // Each entry is tab-separated and starts with field name, width and caption.
    dbgFeedParameterValues->SetSelected({u"FSTParameterTypeName\t25\tParametertyp\tT\t"_s,
                                         u"FSTParameterName\t35\tNamn\tT\t"_s, u"FSTParameterUnit\t20\tEnhet\tT\t"_s,
                                         u"Value\t10\tVärde\tT\t"_s, u"FSTParameterOriginName\t10\tUrsprung\tT\t"_s});
    dbgFeedParameterValues->SetReadOnly(true);
    dbgFeedParameterValues->SetFillLastColumn(true);
    dbgFeedParameterValues->SetScrollBars(TDBGridNew::TScrollStyle::Vertical);
    // Secrecy is a property of the feedstuff, not of the parameter row, so it is read from the
    // list's current record for each cell. A closed list or a missing field counts as not secret.
    dbgFeedParameterValues->OnCalcCellColors = [this](DataGrid &g, Field *f, bool highlight, CellAttributes &a) {
        const ClientDataSet &list = nf_.cdsNorForFeedStuffs;
        const Field *secret = list.Active() ? list.FindField(u"SecretAnalysis"_s) : nullptr;
        ParameterValueCellColors(nf_.cdsNorForParameterValues, f, secret && secret->AsBoolean(),
                                 g.palette().color(QPalette::Base), highlight, a);
    };
    (new QVBoxLayout(params))->addWidget(dbgFeedParameterValues);
    auto *close = new QPushButton(u"Stäng"_s, this);
    auto *help = new QPushButton(u"&Hjälp"_s, this);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(help, &QPushButton::clicked, this, [] { shell::ShowHelp(70); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(help);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(record);
    layout->addWidget(params, 1);
    layout->addLayout(buttons);
    resize(780, 600);

    if (nf_.cdsNorForFeedStuff.Active() && nf_.cdsNorForFeedStuffs.Active() && !nf_.cdsNorForFeedStuffs.IsEmpty())
        nf_.cdsNorForFeedStuff.Locate(kFeedStuffID, nf_.cdsNorForFeedStuffs.FieldByName(kFeedStuffID).Value());
    // Registered under this object as key; the destructor removes it with the same key, because
    // the lambda must not be called once the window is gone.
    nf_.OnNorForFeedStuffsAfterScroll.Set(this, [this](DataSet &) { FeedStuffScrolled(); });
    if (shell::TMainForm *frame = shell::MainForm())
        frame->SetNorForFeedStuffView(this);
    // No scroll event comes just because the window opens, so the first record is filled in by
    // hand.
    FeedStuffScrolled();
}

bool TNorForFeedStuffViewForm::SettleTypedInput() { return platform::ui::EndPendingInput(this); }

TNorForFeedStuffViewForm::~TNorForFeedStuffViewForm()
{
    nf_.OnNorForFeedStuffsAfterScroll.Remove(this);
    // The value data set is shared through the data module, so both the filter switch and its text
    // are reset.
    if (nf_.cdsNorForParameterValues.Active()) {
        nf_.cdsNorForParameterValues.SetFiltered(false);
        nf_.cdsNorForParameterValues.SetFilter(QString());
    }
    if (shell::TMainForm *frame = shell::MainForm())
        frame->SetNorForFeedStuffView(nullptr);
    // The test keeps a pointer that has meanwhile been set to another window from being cleared by
    // this one.
    if (NorForFeedStuffViewForm == this)
        NorForFeedStuffViewForm = nullptr;
}

void TNorForFeedStuffViewForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    FeedStuffScrolled();
}

void TNorForFeedStuffViewForm::SetShowSelection(bool show)
{
    showSelection_ = show;
    // Without a ReportParams callback an empty list is passed on. The refresh afterwards applies
    // the new mode to the current feedstuff.
    SetParameterSelection(nf_.cdsNorForParameterValues, show,
                          nf_.HerdServices.ReportParams ? nf_.HerdServices.ReportParams(2) : QStringList());
    FeedStuffScrolled();
}

// Brings the single-record set, the parameter values and the labels in line with the list's
// current row. With a closed or empty list it returns early and the labels keep their text.
void TNorForFeedStuffViewForm::FeedStuffScrolled()
{
    const ClientDataSet &list = nf_.cdsNorForFeedStuffs;
    if (!list.Active() || list.IsEmpty())
        return;
    const QVariant id = list.FieldByName(kFeedStuffID).Value();
    ClientDataSet &record = nf_.cdsNorForFeedStuff;
    if (record.Active())
        record.Locate(kFeedStuffID, id);
    // The codes 2 for the selection and 3 for all are the same as in the table's viewKind. A
    // failure here is dropped so that the labels below are still filled.
    try {
        nf_.ApplyNorForParamSelection(id, showSelection_ ? 2 : 3);
    } catch (...) {
    }
    const QString names[7] = {u"BvlFeedStuffID"_s, u"LastEdited"_s,   u"Name"_s,          u"FeedGroupName"_s,
                              u"FeedTypeName"_s,   u"RegionName"_s, u"ProcessingName"_s};
    for (int i = 0; i < 7; ++i) {
        // The single record is asked first; if it is closed, empty, lacks the field or holds null,
        // the list's field is used. If neither has the field, the label is emptied.
        const Field *f = record.Active() && !record.IsEmpty() ? record.FindField(names[i]) : nullptr;
        if (!f || f->IsNull())
            f = list.FindField(names[i]);   // the processing's name is the list's lookup
        fields_[i]->setText(f ? f->DisplayText() : QString());
    }
}

} // namespace registers
