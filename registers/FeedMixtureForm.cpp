/*
 * Shows the herd's mixtures in an upper grid and the ingredients of the current one below, and
 * lets the user filter, create, copy, delete and reorder. The data sets belong to nf_, so the form
 * hooks its handlers into them on opening and takes them out again on closing. Moving to another
 * mixture runs MixturesAfterScroll, which reloads the ingredients; code that moves or refilters
 * the list calls it by hand. Changes are stored through nf_, after which the list goes back to its
 * mixture and shows what is stored. opened_ tells whether the hooks are in place.
 */
#include "registers/FeedMixtureForm.h"

#include "CommonSql/ExtDates.h"
#include "CommonSql/SqlDataSets.h"
#include "app/Globals.h"
#include "app/GridUtils.h"
#include "app/MessageDlg.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShellSupport.h"
#include "norfor/NorForDataModule.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FlagGuard.h"
#include "platform/dataset/ControlsDisabled.h"
#include "registers/AddFeedMixtureDlg.h"
#include "registers/FeedStuffGridSupport.h"
#include "registers/HerdFeedStuffEditForm.h"
#include "registers/MixtureArithmetic.h"
#include "registers/SelectIngredientDlg.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QHeaderView>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

using namespace platform::ds;
using namespace Qt::Literals::StringLiterals;

namespace registers {

// Set while a mixture is being created, changed or deleted. dbgFeedMixtureFieldChanged ignores
// field changes meanwhile, so the program's own writes are not taken for typing.
bool FeedMixtureBusy = false;

namespace {

const QString kFeedStuffID = u"FeedStuffID"_s;
const QString kFormatted = u"FormattedFeedStuffID"_s;
const QString kSection = u"Foderblandningar"_s;

// Tells whether an edit changed anything. A null equals only another null, so clearing a field
// counts as a change; two values that both read as numbers are compared as numbers, so "5" equals
// 5.0; other values are compared as text.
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

QString MixtureFilterText(bool historical)
{
    // These compare the whole value and do not test single bits: 16384 is left out, while 16385
    // passes.
    return historical ? QString() : u"InUse<>16384 AND InUse<>32768"_s;
}

// Builds the controls first and fills them only if the tables are open. Otherwise opened_ stays
// false, and the methods that test it return without touching the data.
TFeedMixtureForm::TFeedMixtureForm(shell::TMainForm &frame, TNorForData &norFor)
    : TFeedStuffTableForm(frame, shell::wnd::Mix, 1, norFor)
{
    setObjectName(u"FeedMixtureForm"_s);
    setWindowTitle(u"Foderblandningar"_s);
    setProperty("helpContext", 71);
    resize(851, 439);
    grid_->setObjectName(u"dbgFeedMixture"_s);
    dbgIngredient = new TDBGridNew(this);
    dbgIngredient->setObjectName(u"dbgIngredient"_s);
    dbgIngredient->SetTitleLines(4);
    dbgIngredient->SetAlternatingRowColor(palette().color(QPalette::Midlight));
    dbgIngredient->SetScrollBars(TDBGridNew::TScrollStyle::Both);
    dbgIngredient->SetShowIndicator(true);
    dbgIngredient->SetReadOnly(true);
    dbgIngredient->setMouseTracking(true);
    buildControls();
    // Hidden but still in use: FilterClick ticks it from the choice in the combo and reads the
    // tick to build the filter text.
    chkHistorical->setVisible(false);
    if (makeClones() && nf_.cdsHerdParameterValue.Active() && nf_.cdsFSTParameter.Active()) {
        grid_->SetDataSource(&nf_.dsrFeedMixtures);
        dbgIngredient->SetDataSource(&nf_.dsrIngredientFeedStuffs);
        BuildColumnList();
        QStringList unusedSort;
        const QString g = u"Ingående fodermedel"_s, part = u"Del av blandning"_s;
        BuildFeedStuffColumnList(nf_.cdsFeedMixtures, cdsFSTParameter, cdsFSTParameterType,
                                 {{u"FeedGroupID"_s, 4, u"Grp~nr"_s, true, g, {}},
                                  {u"FeedCode"_s, 4, u"Kod~nr"_s, true, g, {}},
                                  {u"SequenceNumber"_s, 4, u"Parti~nr"_s, true, g, {}},
                                  {u"Name"_s, 20, u"Namn~"_s, true, g, {}},
                                  {u"FeedTypeID"_s, 3, u"Typ~nr"_s, true, g, {}},
                                  {u"MixturePct"_s, 6, u"Andel~% av TS"_s, false, part, {}},
                                  {u"Amount"_s, 6, u"Giva~kg ts/ko"_s, false, part, {}},
                                  {u"MixtureRation"_s, 6, u"Giva~kg/ko"_s, false, part, {}},
                                  {u"ProcessingName"_s, 10, QString(), true, u"Behandling"_s, {}},
                                  {u"PurchaseFeedPct"_s, 7, u"Köp~% av ts"_s, true, u"Köpfoder"_s, {}}},
                                 true, QString(), grid_->font(), grid_->CharWidth(), ingredientColumns_, unusedSort);
        grid_->SetFixedCols(8);
        dbgIngredient->SetFixedCols(8);
        grid_->SetSelected(columnList_);
        dbgIngredient->SetSelected(ingredientColumns_);
        // Done before the first filtering below, so that MixturesFilterRecord already has its say
        // there.
        hook();
        if (!nf_.cdsHerdParameterValues.Active())
            nf_.cdsHerdParameterValues.Open();
        if (Globals)
            splitY_ = Globals->ReadIniString(kSection, u"SplitY"_s, u"71"_s).toInt();
        SetMixtureGridHeight(splitY_);
        FillAlternativeCombo(*cboFeedStuff, Globals ? PeriodAddMonths(Globals->IdPnr, 1) : 0);
        {
            const QSignalBlocker block(cboFeedStuff);
            cboFeedStuff->setCurrentIndex(0);
        }
        // FilterClick returns at once while this is false, so it has to be set before the call.
        opened_ = true;
        FilterClick(nullptr);
    } else {
        ShowMessageDlg(u"NorFor-tabeller är inte öppna, stäng programmet och/eller synkronisera med NorFor!"_s,
                       mtInformation, mbOKOnly);
    }
    wireGrid();
    wireIngredientGrid();
    grid_->OnFieldChanged = [this](DataGrid &, Field *f) { dbgFeedMixtureFieldChanged(f); };
    grid_->OnDblClick = [this](DataGrid &) { EditFormClick(); };
}

TFeedMixtureForm::~TFeedMixtureForm()
{
    // Does nothing if FormCloseQuery has already unhooked.
    unhook();
    // The editor is deleted here, while this form's members still exist; left to the base
    // destructor as a child, it would go after them. An editor with another parent is not this
    // form's to delete.
    if (HerdFeedStuffEditForm && HerdFeedStuffEditForm->parent() == this)
        delete HerdFeedStuffEditForm.data();
    // With no columns the grids were not set up, so the stored height is left as it is.
    if (Globals && !columnList_.isEmpty()) {
        try {
            Globals->WriteIniString(kSection, u"SplitY"_s, QString::number(MixtureGridHeight()));
        } catch (const platform::Exception &) {
            // a settings file that cannot be written keeps the old height
        }
    }
}

// Places both grids in the splitter, so dbgIngredient has to be created before this is called.
void TFeedMixtureForm::buildControls()
{
    auto *top = new QWidget(this);
    top->setFixedHeight(36);
    auto *panel = new QHBoxLayout(top);
    panel->setContentsMargins(6, 2, 6, 2);
    chkHistorical = new QCheckBox(u"&Historiska fodermedel"_s, top);
    auto *feedLabel = new QLabel(u"Fode&rmedel:"_s, top);
    cboFeedStuff = new QComboBox(top);
    cboFeedStuff->setMaxVisibleItems(17);
    cboFeedStuff->setMinimumWidth(240);
    feedLabel->setBuddy(cboFeedStuff);
    lblRecordCount = new QLabel(u"Antal foder"_s, top);
    panel->addWidget(chkHistorical);
    panel->addWidget(feedLabel);
    panel->addWidget(cboFeedStuff);
    panel->addSpacing(16);
    panel->addWidget(lblRecordCount);
    panel->addStretch(1);

    auto *lower = new QWidget(this);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->setSpacing(0);
    auto *panelSplit = new QWidget(lower);
    panelSplit->setFixedHeight(20);
    auto *splitRow = new QHBoxLayout(panelSplit);
    splitRow->setContentsMargins(6, 0, 6, 0);
    splitRow->addWidget(new QLabel(u"Senast ändrad:"_s, panelSplit));
    lblLastEdited = new QLabel(panelSplit);
    lblLastEdited->setObjectName(u"DBText1"_s);
    splitRow->addWidget(lblLastEdited);
    splitRow->addStretch(1);
    lowerLayout->addWidget(panelSplit);
    lowerLayout->addWidget(dbgIngredient, 1);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    // Neither half can be dragged down to nothing.
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(grid_);
    Splitter1->addWidget(lower);
    // Index 1 is the lower half. It takes the extra height when the window grows, so the mixture
    // grid keeps the height the user gave it.
    Splitter1->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(Splitter1, 1);

    // The control is passed along because FilterClick treats a choice in the combo differently
    // from a click on the box.
    connect(cboFeedStuff, &QComboBox::currentIndexChanged, this, [this] { FilterClick(cboFeedStuff); });
    connect(chkHistorical, &QCheckBox::clicked, this, [this] { FilterClick(chkHistorical); });
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] { Splitter1Moved(); });
    // Both grids are watched for focus, which decides what the frame's buttons work on.
    grid_->installEventFilter(this);
    dbgIngredient->installEventFilter(this);
}

ClientDataSet &TFeedMixtureForm::list() const { return nf_.cdsFeedMixtures; }
ClientDataSet &TFeedMixtureForm::parameterValueSource() const { return nf_.cdsHerdParameterValue; }

QList<TFixedColumn> TFeedMixtureForm::fixedColumns() const
{
    const QString g = u"Fodermedel"_s, mix = u"Blandning"_s;
    return {
        {u"FeedGroupID"_s, 4, u"Grp~nr"_s, true, g, u"FeedGroupID;FeedCode;SequenceNumber"_s},
        {u"FeedCode"_s, 4, u"Kod~nr"_s, true, g, u"FeedCode;FeedGroupID;SequenceNumber"_s},
        {u"SequenceNumber"_s, 4, u"Parti~nr"_s, true, g, u"SequenceNumber;FeedGroupID;FeedCode"_s},
        {u"Name"_s, 20, u"Namn~"_s, false, g, u"Name;FeedGroupID;FeedCode;SequenceNumber"_s},
        {u"FeedTypeID"_s, 3, u"Typ~nr"_s, true, g, u"FeedTypeID;FeedGroupID;FeedCode;SequenceNumber"_s},
        {u"MixturePctTotal"_s, 6, u"Andel~% av TS"_s, false, mix, {}},
        {u"MixtureDMRationTotal"_s, 6, u"Giva~kg ts/ko"_s, false, mix, {}},
        {u"MixtureRationTotal"_s, 6, u"Giva~kg/ko"_s, false, mix, {}},
        {u"ProcessingName"_s, 10, QString(), false, u"Behandling"_s,
         u"ProcessingName;FeedGroupID;FeedCode;SequenceNumber"_s},
        {u"PurchaseFeedPct"_s, 7, u"Köp~% av ts"_s, true, u"Köpfoder"_s,
         u"PurchaseFeedPct;FeedGroupID;FeedCode;SequenceNumber"_s},
    };
}

// Each handler is registered under this form, and unhook removes it by the same key. A handler
// left behind would call into a deleted form.
void TFeedMixtureForm::hook()
{
    nf_.OnFeedMixturesAfterScroll.Set(this, [this](DataSet &ds) { MixturesAfterScroll(ds); });
    nf_.OnFeedMixturesBeforeDelete.Set(this, [this](DataSet &ds) { MixturesBeforeDelete(ds); });
    nf_.OnFeedMixturesBeforeInsert.Set(this, [this](DataSet &ds) { MixturesBeforeInsert(ds); });
    nf_.OnFeedMixturesFilterRecord.Set(this, [this](DataSet &ds, bool &accept) { MixturesFilterRecord(ds, accept); });
}

void TFeedMixtureForm::unhook()
{
    // Clearing opened_ at the end makes a second call harmless, as happens when closing is
    // followed by the destructor.
    if (!opened_)
        return;
    nf_.OnFeedMixturesAfterScroll.Remove(this);
    nf_.OnFeedMixturesBeforeDelete.Remove(this);
    nf_.OnFeedMixturesBeforeInsert.Remove(this);
    nf_.OnFeedMixturesFilterRecord.Remove(this);
    // The list is borrowed from nf_, so the filter set here is switched off before the form lets
    // go of it.
    if (nf_.cdsFeedMixtures.Active())
        nf_.cdsFeedMixtures.SetFiltered(false);
    opened_ = false;
}

// A call with false must be followed by one with true, also when an error occurs, or the grids
// stay frozen. MixturesBeforeInsert holds back its errors for this reason.
void TFeedMixtureForm::setControls(bool enabled)
{
    for (ClientDataSet *ds : {&nf_.cdsFeedMixtures, &nf_.cdsIngredientFeedStuffs}) {
        if (enabled)
            ds->EnableControls();
        else
            ds->DisableControls();
    }
}

// ---- the frame's protocol ------------------------------------------------------------------

void TFeedMixtureForm::FormActivate(QObject *)
{
    if (!opened_)
        return;
    // The selection view follows the frame's hide button as it stands now, since it may have been
    // switched while another window was active.
    QAction *hide = Frame().Button(shell::TBtn::HideBtn);
    SetShowSelection(hide && hide->isChecked());
    Frame().SetActiveDataSource(this, &nf_.dsrFeedMixtures, shell::src::Find | shell::src::New | shell::src::Delete, 1);
    Frame().SetChildButtons(shell::cap::Selection | shell::cap::Hide | shell::cap::Form | shell::cap::AddRemove);
    Frame().UpdateTabSet(this);
    // Activating the window moves no record, so both scroll steps are run by hand to bring the
    // ingredients and labels up to the current mixture.
    nf_.cdsFeedMixturesBeforeScroll(nf_.cdsFeedMixtures);
    MixturesAfterScroll(nf_.cdsFeedMixtures);
}

void TFeedMixtureForm::FormDeactivate(QObject *)
{
    if (!opened_)
        return;
    // Pending input is posted first, while the frame still has its active data source; the next
    // call takes it away.
    Frame().PostActiveData();
    Frame().ClearActiveDataSource();
}

bool TFeedMixtureForm::FormCloseQuery()
{
    // A detail window that refuses to close stops everything here, with the hooks still in place
    // and the form working as before.
    if (!closeDetailWindows())
        return false;
    unhook();
    return TFeedStuffTableForm::FormCloseQuery();
}

bool TFeedMixtureForm::eventFilter(QObject *watched, QEvent *event)
{
    // Focus events while another main window is current, or before the tables are opened, must not
    // change the frame's data source.
    if (event->type() == QEvent::FocusIn && opened_ && shell::MainForm() == &Frame()) {
        if (watched == grid_)
            Frame().SetActiveDataSource(this, &nf_.dsrFeedMixtures,
                                        shell::src::Find | shell::src::New | shell::src::Delete, 1);
        else if (watched == dbgIngredient)
            Frame().SetActiveDataSource(this, &nf_.dsrIngredientFeedStuffs, shell::src::Find, 1);
    }
    return TFeedStuffTableForm::eventFilter(watched, event);
}

void TFeedMixtureForm::SetShowSelection(bool show)
{
    showSelection_ = show;
    ApplySelection();
}

void TFeedMixtureForm::ApplySelection()
{
    // The base class comes first; the ingredient grid then gets the same kind of view, so both
    // grids show matching columns.
    TFeedStuffTableForm::ApplySelection();
    if (Globals && !ingredientColumns_.isEmpty())
        Globals->ApplyGridColumns(*dbgIngredient, ingredientColumns_, viewKind(showSelection_));
}

void TFeedMixtureForm::detailViewSetShowSelection(bool show)
{
    if (HerdFeedStuffEditForm)
        HerdFeedStuffEditForm->SetShowSelection(show);
}

void TFeedMixtureForm::currentRowPressed()
{
    // Mode 1 is the one EditFormClick sets. An editor in another mode is left on what it shows.
    if (HerdFeedStuffEditForm && HerdFeedStuffEditForm->DataMode() == 1)
        HerdFeedStuffEditForm->ShowListsFeed();
}

// ---- ingredients of the current mixture ------------------------------------------------------

void TFeedMixtureForm::MixturesAfterScroll(DataSet &)
{
    ClientDataSet &mixtures = nf_.cdsFeedMixtures;
    ClientDataSet &ingredients = nf_.cdsIngredientFeedStuffs;
    // Enables only what it disabled itself. When the caller already holds the controls, as
    // MoveIngredient does, they stay held until that caller lets go.
    const bool disable = !ingredients.ControlsDisabled();
    if (disable)
        ingredients.DisableControls();
    // With no current mixture the load is asked for 0, so the recipe of the previous row does not
    // stay on screen.
    const QVariant id = mixtures.Active() && !mixtures.IsEmpty() ? mixtures.FieldByName(kFeedStuffID).Value()
                                                                  : QVariant(0);
    nf_.LoadIngredients(id);
    if (disable)
        ingredients.EnableControls();
    dbgIngredient->viewport()->update();
    if (mixtures.Active()) {
        lblRecordCount->setText(QString::number(mixtures.RecordCount()) + u" foder i urval"_s);
        // Looked up with FindField, so a list without this field just gives an empty label.
        const Field *edited = mixtures.FindField(u"LastEdited"_s);
        lblLastEdited->setText(edited && !mixtures.IsEmpty() ? edited->DisplayText() : QString());
    }
}

// ---- filter ----------------------------------------------------------------------------------

void TFeedMixtureForm::FilterClick(QObject *sender)
{
    // filtering_ stops a nested call from starting a second filtering while the first is still
    // moving the list.
    if (filtering_ || !opened_)
        return;
    platform::FlagGuard guard(filtering_);
    // let go in the order of setControls: the mixtures first
    platform::ds::ControlsDisabled ingredients(nf_.cdsIngredientFeedStuffs), mixtures(nf_.cdsFeedMixtures);
    if (sender == cboFeedStuff) {
        // The choice in the combo rules the box: it can be changed by hand only at uiAll and is
        // ticked only at uiRemovable. setChecked emits no clicked signal, so this does not call
        // FilterClick again.
        chkHistorical->setEnabled(cboFeedStuff->currentIndex() == uiAll);
        chkHistorical->setChecked(cboFeedStuff->currentIndex() == uiRemovable);
    }
    SetFilterText(MixtureFilterText(chkHistorical->isChecked()));
}

void TFeedMixtureForm::SetFilterText(const QString &text)
{
    ClientDataSet &l = nf_.cdsFeedMixtures;
    // Remembered before the filter changes, because filtering may leave the list on another row.
    const QVariant id = l.Active() && !l.IsEmpty() ? l.FieldByName(kFeedStuffID).Value() : QVariant();
    FilterText = text;
    ApplyFilter();
    if (id.isValid() && !id.isNull())
        gotoMixture(id);   // a mixture the filter hides leaves the list where filtering put it
    // filtering moves the list without its scroll events: the recipe below follows the row
    // current now, and an empty list shows none
    MixturesAfterScroll(l);
}

void TFeedMixtureForm::ApplyFilter()
{
    ClientDataSet &l = nf_.cdsFeedMixtures;
    if (!l.Active())
        return;
    // The filter is off while its text is replaced. If the text is refused, filtering is switched
    // on again before the error goes on, so the list is not left unfiltered.
    l.SetFiltered(false);
    try {
        l.SetFilter(FilterText);
    } catch (...) {
        l.SetFiltered(true);
        throw;
    }
    // RecordCount is read after this, so the label counts the mixtures that passed.
    l.SetFiltered(true);
    lblRecordCount->setText(QString::number(l.RecordCount()) + u" foder i urval"_s);
}

void TFeedMixtureForm::MixturesFilterRecord(DataSet &ds, bool &accept)
{
    if (!cboFeedStuff)
        return;
    // Decides from the choice in the combo, the data of that item and the record's InUse. A new
    // choice therefore has no effect until ApplyFilter has the list filtered again.
    accept = UsageFilterAccepts(cboFeedStuff->currentIndex(), cboFeedStuff->currentData().toInt(),
                                ds.FieldByName(u"InUse"_s).AsLargeInt());
}

void TFeedMixtureForm::gotoMixture(const QVariant &id)
{
    ClientDataSet &l = nf_.cdsFeedMixtures;
    if (!l.Active() || id.isNull())
        return;
    try {
        // An abort raised during the move is swallowed, and the caller goes on with whatever row
        // is current. Other errors pass through.
        l.Locate(kFeedStuffID, id);
    } catch (const platform::EAbort &) {
    }
}

// ---- new, delete, recipe ----------------------------------------------------------------------

void TFeedMixtureForm::showFailure(std::exception_ptr error)
{
    // With an error its own message is shown. A null pointer means the save returned false without
    // raising, and the general text is used.
    if (error)
        ShowComponentFailure(error);
    else
        ShowMessageDlg(u"Blandningen kunde inte sparas i NorFor. Ingredienserna visas som de är sparade."_s,
                       mtError, mbOKOnly);
}

bool TFeedMixtureForm::saveMixture(const QString &formattedId, bool recipeLoaded)
{
    // Saving may move the list, so the mixture is remembered by its id and found again afterwards.
    const QVariant id = nf_.cdsFeedMixtures.Active() && !nf_.cdsFeedMixtures.IsEmpty()
                            ? nf_.cdsFeedMixtures.FieldByName(kFeedStuffID).Value()
                            : QVariant();
    bool ok = false;
    std::exception_ptr error;
    try {
        ok = nf_.SaveMixture(formattedId, recipeLoaded);
    } catch (const platform::EAbort &) {
        // An abort goes straight to the caller with no message, and the steps below are skipped.
        throw;
    } catch (...) {
        // Other errors are kept until the list is back on its mixture, so the message appears with
        // the right row behind it.
        error = std::current_exception();
    }
    gotoMixture(id);
    if (!ok)
        showFailure(error);
    // what is stored, not what was tried
    MixturesAfterScroll(nf_.cdsFeedMixtures);
    return ok;
}

// Takes over the insert. The first dialog picks between composing a new recipe and copying a
// mixture, nf_ does the storing, and the list is then refiltered or moved so that the result can
// be seen.
void TFeedMixtureForm::MixturesBeforeInsert(DataSet &)
{
    ClientDataSet &l = nf_.cdsFeedMixtures;
    bool made = false;
    qint64 batchId = 0;
    {
        setControls(false);
        platform::FlagGuard busy(FeedMixtureBusy);
        std::exception_ptr error;
        try {
            TAddFeedMixtureDlg dlg(this, nf_);
            // Proposes the current mixture as the one to copy.
            if (l.Active() && !l.IsEmpty())
                dlg.SelectMixture(l.FieldByName(kFormatted).AsString());
            if (shell::ExecDialog(dlg) == QDialog::Accepted) {
                platform::ui::WaitCursor wait;
                if (dlg.Mode == TMixtureCreation::NewMixture) {
                    made = ComposeNewMixture(dlg.GetFeedCode(), dlg.GetFeedTypeId(), dlg.GetFeedName());
                } else {
                    // batchId is filled in by the call; 0 afterwards means that no copy was made.
                    nf_.CopyHerdFeedStuff(dlg.GetSourceMixtureId(), dlg.GetFeedName(), batchId);
                    made = batchId != 0;
                }
            }
        } catch (...) {
            // Held back so that the clean-up below runs in any case; otherwise the controls would
            // stay disabled. It is raised again once they are enabled.
            error = std::current_exception();
        }
        // Cleared ahead of the guard's end, so the reload and the enabling of the controls no
        // longer count as busy.
        FeedMixtureBusy = false;
        MixturesAfterScroll(l);
        setControls(true);
        if (error)
            std::rethrow_exception(error);
    }
    // The chosen filter could hide the new mixture, so the combo goes back to its first item. Its
    // signal is blocked, and the filtering runs once through the direct call.
    if (made && cboFeedStuff->currentIndex() != 0) {
        {
            const QSignalBlocker block(cboFeedStuff);
            cboFeedStuff->setCurrentIndex(0);
        }
        FilterClick(cboFeedStuff);
    }
    // Only a copy reports an id. A composed mixture leaves batchId at 0, and the list stays on its
    // row.
    if (batchId != 0) {
        gotoMixture(batchId);
        MixturesAfterScroll(l);
    }
    // Raised on every normal way out, success included, so the data set does not add an empty row
    // of its own.
    throw platform::EAbort();
}

bool TFeedMixtureForm::ComposeNewMixture(int feedCode, int feedTypeId, const QString &name)
{
    platform::FlagGuard busy(FeedMixtureBusy);
    TSelectIngredientDlg dlg(this, nf_);
    dlg.SetMixtureName(name);
    // stored from the editor's OK: a refusal keeps the editor open with the recipe
    bool ok = false;
    // Runs while the editor is still open and reads the name at that moment, so a name altered
    // there is the one stored. ok is shared by reference and tells the result after closing.
    dlg.Store = [&] { ok = nf_.NewMixture(feedCode, feedTypeId, dlg.MixtureName()); };
    if (shell::ExecDialog(dlg) != QDialog::Accepted)
        return false;
    // Accepted without ok means that NewMixture returned false without raising, so there is no
    // error to show but the general text.
    if (!ok)
        showFailure(nullptr);
    return ok;
}

void TFeedMixtureForm::MixturesBeforeDelete(DataSet &ds)
{
    // When the change is not allowed, nothing is deleted, and the abort below still stops the data
    // set's own delete.
    if (nf_.CanChangeFeedStuff(ds.FieldByName(kFeedStuffID).Value(), 5)) {
        platform::FlagGuard busy(FeedMixtureBusy);
        platform::ds::ControlsDisabled ingredients(nf_.cdsIngredientFeedStuffs), mixtures(nf_.cdsFeedMixtures);
        platform::ui::WaitCursor wait;
        // Removes the mixture itself. The abort that follows keeps the data set from deleting one
        // more row.
        nf_.DeleteHerdFeedStuff(nf_.cdsFeedMixtures);
    }
    throw platform::EAbort();
}

void TFeedMixtureForm::EditRecipe()
{
    ClientDataSet &l = nf_.cdsFeedMixtures;
    if (!opened_ || !l.Active() || l.IsEmpty())
        return;
    if (!nf_.CanChangeFeedStuff(l.FieldByName(kFeedStuffID).Value(), 2))
        return;
    platform::FlagGuard busy(FeedMixtureBusy);
    // Read before the editor opens, so that Store and the return to the row do not depend on where
    // the list stands later.
    const QString formatted = l.FieldByName(kFormatted).AsString();
    const QVariant id = l.FieldByName(kFeedStuffID).Value();
    TSelectIngredientDlg dlg(this, nf_);
    dlg.SetMixture(l.FieldByName(kFeedStuffID).AsLargeInt(), formatted, l.FieldByName(u"Name"_s).AsString());
    // stored from the editor's OK: a refusal keeps the editor open with its changes
    bool tried = false;
    bool ok = false;
    // May run several times, as a refused save leaves the editor open. ok is reset at each try, so
    // an earlier result does not linger if the save raises, while tried stays true from the first
    // one.
    dlg.Store = [&] {
        tried = true;
        ok = false;
        ok = nf_.SaveMixture(formatted, true);
    };
    const bool accepted = shell::ExecDialog(dlg) == QDialog::Accepted;
    // Nothing was sent, so the list and recipe are still right. After a refused try followed by
    // Avbryt, the code below does run and shows the stored recipe again.
    if (!tried)
        return;
    gotoMixture(id);
    // After Avbryt nothing more is said; the message is for an accepted editor whose save returned
    // false.
    if (accepted && !ok)
        showFailure(nullptr);
    // what is stored, not what was tried
    MixturesAfterScroll(l);
}

// ---- reordering ---------------------------------------------------------------------------------

bool TFeedMixtureForm::MoveIngredient(int from, int to)
{
    // from and to are MixOrder values, not grid rows: dropping the ingredient with MixOrder 5 on
    // the one with MixOrder 2 calls this with 5 and 2.
    ClientDataSet &mixtures = nf_.cdsFeedMixtures;
    ClientDataSet &ingredients = nf_.cdsIngredientFeedStuffs;
    if (from == to || !mixtures.Active() || mixtures.IsEmpty())
        return false;
    platform::ui::WaitCursor wait;
    bool ok = false;
    {
        // Held through both the move and the save, so the grid does not show the steps between.
        // The block ends before the repaint below.
        platform::ds::ControlsDisabled held(ingredients);
        // If the row cannot be moved, nothing is saved and the result is false.
        if (MoveRecipeRow(ingredients, from, to))
            ok = saveMixture(mixtures.FieldByName(kFormatted).AsString(), false);
    }
    dbgIngredient->viewport()->update();
    return ok;
}

void TFeedMixtureForm::dbgIngredientDragDrop(int x, int y)
{
    const GridCoord c = dbgIngredient->MouseCoord(x, y);
    // Turns a grid row into a data row: with a TitleRowCount() of 1, c.Y 1 is data row 0. A drop
    // on the titles or below the last row fails the test that follows.
    const int row = c.Y - dbgIngredient->TitleRowCount();
    ClientDataSet &ingredients = nf_.cdsIngredientFeedStuffs;
    if (c.Y > 0 && row >= 0 && row < ingredients.BufferRowCount() && DraggedMixOrder > 0) {
        // The order is read from the row under the mouse, which need not be the current record.
        const int target = ingredients.BufferValue(row, ingredients.FieldByName(u"MixOrder"_s)).toInt();
        MoveIngredient(DraggedMixOrder, target);
    }
    dbgIngredient->viewport()->update();
    dbgIngredient->setFocus();
    // Marks that no drag is under way, so a drop without a new drag fails the test for a value
    // above 0.
    DraggedMixOrder = -1;
}

// ---- edits in the mixture grid -------------------------------------------------------------------

void TFeedMixtureForm::dbgFeedMixtureFieldChanged(Field *field)
{
    // Changes written by the program's own operations arrive here too and are not to be stored a
    // second time.
    if (FeedMixtureBusy || !field || !opened_)
        return;
    ClientDataSet &l = nf_.cdsFeedMixtures;
    if (l.State() == DataSetState::Browse)
        return;
    // (the parameter columns take no input: a mixture's values are calculated from its recipe)
    if (sameValue(field->Value(), field->OldValue()))
        return;
    // Taken before the change is stored, as that may move the list.
    const QVariant id = l.FieldByName(kFeedStuffID).Value();
    platform::FlagGuard busy(FeedMixtureBusy);
    platform::ui::WaitCursor wait;
    bool ok = false;
    try {
        ok = nf_.ApplyFieldChange(field, false);
    } catch (...) {
        // The typed value is given up when storing it fails, so the row is not left in edit with a
        // value that was not stored. The same error then goes on to the caller.
        if (l.State() != DataSetState::Browse)
            l.Cancel();
        throw;
    }
    // Brings the row back to browse before gotoMixture moves the list.
    if (ok && l.State() != DataSetState::Browse) {
        l.Edit();
        l.CheckBrowseMode();
    }
    gotoMixture(id);
}

// ---- detail editor ---------------------------------------------------------------------------------

void TFeedMixtureForm::EditFormClick()
{
    // Opens the detail editor, or brings the existing one to the front, and points it at the
    // mixtures through mode 1.
    ClientDataSet &l = nf_.cdsFeedMixtures;
    if (!opened_ || !l.Active() || l.IsEmpty())
        return;
    platform::ui::WaitCursor wait;
    platform::ds::ControlsDisabled held(l);
    // Finishes a pending edit in the grid first, so the editor does not start on a half-typed row.
    l.CheckBrowseMode();
    if (HerdFeedStuffEditForm) {
        THerdFeedStuffEditForm &editor = *HerdFeedStuffEditForm;
        editor.show();
        // the text typed for the feed the editor shows goes with that feed first; a refusal
        // (told) keeps the editor on it
        bool settled = false;
        // settled stays false both when the editor refuses and when an error cuts the call short,
        // so the mode is set only after the typed text is dealt with.
        shell::DeliverGuarded([&] { return settled = editor.SettleForAnotherFeed(); });
        if (settled)
            editor.SetDataMode(1);
        editor.ShowInFront();
    } else {
        auto *editor = new THerdFeedStuffEditForm(this, nf_);
        editor->SetDataMode(1);
        editor->ShowInFront();
        // A new editor does not know this window's view yet. Later changes reach it through
        // detailViewSetShowSelection.
        editor->SetShowSelection(showSelection_);
    }
}

// ---- splitter --------------------------------------------------------------------------------------

int TFeedMixtureForm::MixtureGridHeight() const
{
    // before the window is laid out the splitter's sizes mean nothing yet
    const QList<int> sizes = Splitter1->sizes();
    // Falls back on the remembered height, so that saving it for a window never shown writes back
    // the old value.
    return !Splitter1->isVisible() || sizes.isEmpty() || sizes.first() <= 0 ? splitY_ : sizes.first();
}

int TFeedMixtureForm::smallestUsefulHeight() const
{
    // the title lines, one row and the scroll bar: a grid lower than that shows no mixture at all
    return grid_->horizontalHeader()->sizeHint().height() + grid_->verticalHeader()->defaultSectionSize()
           + grid_->horizontalScrollBar()->sizeHint().height() + 2 * grid_->frameWidth();
}

void TFeedMixtureForm::SetMixtureGridHeight(int height)
{
    // Keeps the height asked for, not the raised one: with 71 asked for and a least useful height
    // of 90 the grid gets 90, while splitY_ stays 71.
    splitY_ = height;
    height = std::max(height, smallestUsefulHeight());
    // Leaves at least 200 for the lower half: if the splitter is only 30 high and height is 90,
    // the total is 290 and the sizes are 90 and 200. QSplitter then fits them to its real height
    // in proportion.
    const int total = std::max(Splitter1->height(), height + 200);
    Splitter1->setSizes({height, total - height});
}

void TFeedMixtureForm::Splitter1Moved()
{
    // Dragged to 60, with a least useful height of 90, the grid springs back to 100; 130 is simply
    // remembered. setSizes does not emit splitterMoved, so this is not called again.
    if (MixtureGridHeight() < 100)
        SetMixtureGridHeight(std::max(100, smallestUsefulHeight()));
    else
        splitY_ = MixtureGridHeight();
}

// ---- colours and hints --------------------------------------------------------------------------------

void TFeedMixtureForm::extraCellColors(Field *field, bool highlight, CellAttributes &attrs)
{
    // Columns tagged 2 get the plain row colour, alternating as in the rest of the grid. A
    // highlighted cell is left alone so that the selection stays visible.
    if (field->Tag == 2 && !highlight)
        attrs.Background =
            IsAlternateGridRow(*grid_) ? grid_->AlternatingRowColor() : grid_->palette().color(QPalette::Base);
}

QString TFeedMixtureForm::fixedCellHint(const QString &fieldName)
{
    // The name cell explains the usage of the mixture; the other columns use the base class's
    // hint.
    if (fieldName == u"Name"_s)
        return TGlobals::FeedStuffUsageText(int(nf_.cdsFeedMixtures.FieldByName(u"InUse"_s).AsLargeInt()));
    return TFeedStuffTableForm::fixedCellHint(fieldName);
}

void TFeedMixtureForm::ingredientCellColors(Field *field, bool highlight, CellAttributes &attrs)
{
    if (!field)
        return;
    if (field->Tag == 2 && !highlight)
        attrs.Background = IsAlternateGridRow(*dbgIngredient) ? dbgIngredient->AlternatingRowColor()
                                                              : dbgIngredient->palette().color(QPalette::Base);
    // Only columns tagged 1 hold a parameter, and their field name is the FSTParameterID looked up
    // below.
    if (field->Tag != 1 || highlight || !cdsParameterValue.Active())
        return;
    // Finds the origin of this ingredient's value by feedstuff and parameter together.
    const QVariant origin = cdsParameterValue.Lookup(
        u"FeedStuffID;FSTParameterID"_s,
        QVariantList{nf_.cdsIngredientFeedStuffs.FieldByName(kFeedStuffID).Value(), field->FieldName()}, u"OriginID"_s);
    // A value without a recorded origin keeps the normal font and colour.
    if (origin.isValid() && !origin.isNull())
        ApplyOriginFont(origin.toString(), attrs.Font, attrs.Text);
}

QString TFeedMixtureForm::IngredientHintAt(int x, int y)
{
    const GridCoord c = dbgIngredient->MouseCoord(x, y);
    Field *f = dbgIngredient->ColumnField(dbgIngredient->DataColumn(c.X));
    if (!f)
        return QString();
    // The top title line has a hint for parameter columns only.
    if (c.Y == 0)
        return f->Tag == 1 ? NameHint(cdsFSTParameter, u"FSTParameterID"_s, f->FieldName()) : QString();
    ClientDataSet &l = nf_.cdsIngredientFeedStuffs;
    const int row = c.Y - dbgIngredient->TitleRowCount();
    if (row < 0 || row >= l.BufferRowCount())
        return QString();
    QString hint;
    // Reads the fields for the row under the mouse instead of the current record, so pointing at a
    // row does not have to select it.
    l.WithBufferRow(row, [&] {
        const QString name = f->FieldName();
        if (f->Tag == 1)
            hint = ValueOriginHint(cdsParameterValue, cdsOrigin, l.FieldByName(kFeedStuffID).Value(), name);
        else if (name == u"FeedGroupID"_s)
            hint = NameHint(cdsFeedGroup, name, l.FieldByName(name).Value());
        else if (name == u"FeedCode"_s)
            hint = l.FieldByName(u"Name"_s).AsString();
        else if (name == u"FeedTypeID"_s)
            hint = NameHint(cdsFeedType, name, l.FieldByName(name).Value());
    });
    return hint;
}

void TFeedMixtureForm::wireIngredientGrid()
{
    TDBGridNew *g = dbgIngredient;
    g->OnCalcCellColors = [this](DataGrid &, Field *f, bool highlight, CellAttributes &a) {
        ingredientCellColors(f, highlight, a);
    };
    g->OnCalcTitleAttributes = [](DataGrid &, Field *f, TitleAttributes &a) {
        a.Alignment = (f ? f->Alignment() : Qt::AlignLeft) | Qt::AlignVCenter;
    };
    g->OnMouseMove = [this](DataGrid &grid, Qt::KeyboardModifiers, int x, int y) {
        int column = -1, row = -1;
        // Zero means there is no new hint to work out, so the present one is left standing.
        if (GridHintHitTest(grid, x, y, column, row) == 0)
            return;
        // The old hint is removed first, so it does not linger over a cell that has none or when
        // hints are switched off.
        QToolTip::hideText();
        grid.setToolTip(QString());
        const QString hint = IngredientHintAt(x, y);
        if (!hint.isEmpty() && Globals && Globals->Hints)
            grid.setToolTip(hint);
    };
    g->OnMouseDown = [this](DataGrid &grid, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
        int column = -1;
        // Only a left press with the result 4 goes on to start a drag; other presses end here.
        if (button != Qt::LeftButton || GridTitleMouseDown(grid, x, y, column, titlePress_) != 4)
            return;
        ClientDataSet &l = nf_.cdsIngredientFeedStuffs;
        if (!l.Active() || l.IsEmpty())
            return;
        // The dragged ingredient is remembered by its order in the recipe, taken from the current
        // record, because grid rows shift when the grid is scrolled.
        DraggedMixOrder = l.FieldByName(u"MixOrder"_s).AsInteger();
        grid.BeginDrag(false);
    };
    g->OnDragOver = [](DataGrid &, QObject *source, int, int, bool &accept) {
        // Accepts only a drag from a grid with this object name, so a drag from the mixture grid
        // is refused. Renaming dbgIngredient in the constructor would stop reordering.
        accept = qobject_cast<DataGrid *>(source) && source->objectName() == u"dbgIngredient"_s;
    };
    g->OnDragDrop = [this](DataGrid &, QObject *, int x, int y) { dbgIngredientDragDrop(x, y); };
}

} // namespace registers
