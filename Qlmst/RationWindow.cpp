/*
 * Shows numbered rations as a list, a property panel and two grids (feeds above, controls below),
 * all fed by the TRationCore the window owns. Grid edits go through applyLevelEdit, and a changed
 * feed amount is then handed to the core for storing and calculation. When rows change, the core
 * calls rowsChanged, which rebuilds the columns and the archived state. build has to run before
 * the window is activated, and closing_ stops such rebuilds while it closes. Actions run through
 * guarded report their errors here, whereas refused cell edits leave as a silent EAbort.
 */
#include "Qlmst/RationWindow.h"

#include "Qlmst/EditorDialog.h"
#include "Qlmst/FeedAmountEditor.h"
#include "Qlmst/PropertyLines.h"
#include "app/DBGridNew.h"
#include "app/Globals.h"
#include "app/GridUtils.h"
#include "app/KtoBer.h"
#include "app/MessageDlg.h"
#include "app/Trace.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShellSupport.h"
#include "CommonSql/DbDef.h"
#include "CommonSql/ExtDates.h"
#include "norfor/FoderstatNF.h"
#include "norfor/NorForDataModule.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using platform::ds::Field;

namespace qlmst {

namespace {

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

} // namespace

// A caller may hand in the calculator; otherwise the window tries to make one and carries on
// without it. The core borrows a raw pointer to it, null if that failed, and gets callbacks that
// capture this window, of which the destructor clears OnRowsChanged.
TRationWindow::TRationWindow(const TRationWindowKind &kind, shell::TMainForm &frame,
                             std::unique_ptr<TFoderstatNF> calc, std::unique_ptr<TRationCore> core)
    : TShellChild(frame, kind.WindowClass, 1), calc_(std::move(calc)), ration_(std::move(core)), kind_(kind)
{
    if (!calc_) {
        try {
            calc_ = std::make_unique<TFoderstatNF>(this);
        } catch (...) {
            // without the component the window still edits; calculations are refused
        }
    }
    ration_->Calc = calc_.get();
    ration_->OnRowsChanged = [this] { rowsChanged(); };
    ration_->FeedName = [this](const QString &id) { return feedNames_.Name(id); };
    ration_->ControlLabel = ControlParameterLabel;
}

// Cuts the core's callback before anything else so that late row changes cannot reach a
// half-destroyed window, then takes the grids off the data sources reached through the core. The
// grids are null if build never ran.
TRationWindow::~TRationWindow()
{
    ration_->OnRowsChanged = nullptr;
    closing_ = true;
    for (TDBGridNew *g : {dbgSelect_, dbgFoder_, dbgKontroll_})
        if (g)
            g->SetDataSource(nullptr);
}

bool HerdConnected() { return DbGlobals && DbGlobals->CurBesConnected(); }

TSqlConnection *TRationWindow::herdConnection() { return DbGlobals->CurBesConnection.get(); }

int TRationWindow::planPeriod() { return PeriodAddMonths(Globals ? Globals->IdPnr : 0, 1); }

// Order matters: the panes enter the splitter as list, properties, grids, which is what sizes and
// the stretch index 2 refer to. The name label is made before buildPanel so that newNameRow can
// place it. The core is opened before the two data grids are wired and their columns built.
void TRationWindow::build(const QList<int> &sizes)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splHorizontal_ = new QSplitter(Qt::Horizontal, this);
    splHorizontal_->setObjectName(u"splHorizontal"_s);
    splHorizontal_->setChildrenCollapsible(false);
    layout->addWidget(splHorizontal_);
    buildList();
    pnlProperties_ = new QWidget(splHorizontal_);
    pnlProperties_->setFocusPolicy(Qt::ClickFocus);
    pnlProperties_->setObjectName(u"pnlProperties"_s);
    auto *panel = new QVBoxLayout(pnlProperties_);
    panel->setContentsMargins(4, 4, 4, 4);
    lblName_ = newTitleLabel(u"lblBenamn"_s);
    lblName_->installEventFilter(this);
    buildPanel(panel);
    buildGrids();
    splHorizontal_->setStretchFactor(2, 1);
    splHorizontal_->setSizes(sizes);
    ration_->Open();
    wireGrids();
    BuildGridColumns();
    applyArchivedState();
}

// The list keeps its grid columns and look in the concrete window.
void TRationWindow::buildList()
{
    pnlSelect_ = new QWidget(splHorizontal_);
    pnlSelect_->setObjectName(u"pnlSelect"_s);
    pnlSelect_->setMinimumWidth(121);
    auto *v = new QVBoxLayout(pnlSelect_);
    v->setContentsMargins(2, 2, 2, 2);
    sbnShowArchived_ = new QToolButton(pnlSelect_);
    sbnShowArchived_->setObjectName(u"sbnShowArchived"_s);
    sbnShowArchived_->setCheckable(true);
    sbnShowArchived_->setText(u"Visar inte arkiverade"_s);
    // clicked comes from the user and not from setChecked, so updating the button in code does not
    // call SetShowArchived again.
    connect(sbnShowArchived_, &QToolButton::clicked, this, [this](bool down) { SetShowArchived(down); });
    v->addWidget(sbnShowArchived_);
    dbgSelect_ = new TDBGridNew(pnlSelect_);
    dbgSelect_->setObjectName(u"dbgSelect"_s);
    dbgSelect_->SetDataSource(&ration_->ListSource());
    dbgSelect_->SetReadOnly(true);
    dbgSelect_->SetRowSelect(true);
    dbgSelect_->SetFillLastColumn(true);
    dbgSelect_->SetShowIndicator(false);
    dbgSelect_->OnDblClick = [this](platform::ds::DataGrid &) { EditRecord(this); };
    pmuSelect_ = new QMenu(this);
    pmuSelect_->setObjectName(u"pmuSelect"_s);
    pmuSelect_->addAction(u"&Inställningar..."_s, this, [this] { EditRecord(this); })->setObjectName(u"mnuInst"_s);
    pmuSelect_->addSeparator();
    QAction *archived = pmuSelect_->addAction(u"&Visa arkiverade"_s);
    archived->setObjectName(u"mnuShowArchived"_s);
    archived->setCheckable(true);
    connect(archived, &QAction::triggered, this, [this](bool on) { SetShowArchived(on); });
    connect(pmuSelect_, &QMenu::aboutToShow, this, [this, archived] { archived->setChecked(GetShowArchived()); });
    dbgSelect_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgSelect_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmuSelect_->exec(dbgSelect_->viewport()->mapToGlobal(p)); });
    dbgSelect_->OnCalcCellColors = [this](platform::ds::DataGrid &, Field *, bool, platform::ds::CellAttributes &a) {
        if (ration_->Archived())
            a.Text = palette().color(QPalette::Disabled, QPalette::Text);
    };
    v->addWidget(dbgSelect_, 1);
}

// Makes the buttons that hide and show the list, one of them offered at a time, and places
// lblName_ beside them. The properties panel and the label must already exist, and the caller has
// to add the returned row to a layout.
QHBoxLayout *TRationWindow::newNameRow()
{
    auto *row = new QHBoxLayout;
    sbnHideSelect_ = new QToolButton(pnlProperties_);
    sbnHideSelect_->setObjectName(u"sbnHideSelect"_s);
    sbnHideSelect_->setText(u"<"_s);
    connect(sbnHideSelect_, &QToolButton::clicked, this, [this] { showList(false); });
    sbnShowSelect_ = new QToolButton(pnlProperties_);
    sbnShowSelect_->setObjectName(u"sbnShowSelect"_s);
    sbnShowSelect_->setText(u">"_s);
    sbnShowSelect_->hide();
    connect(sbnShowSelect_, &QToolButton::clicked, this, [this] { showList(true); });
    row->addWidget(sbnHideSelect_);
    row->addWidget(sbnShowSelect_);
    row->addWidget(lblName_, 1);
    return row;
}

QLabel *TRationWindow::newTitleLabel(const QString &objectName)
{
    auto *label = new QLabel(pnlProperties_);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

void TRationWindow::buildGrids()
{
    pnlData_ = new QWidget(splHorizontal_);
    pnlData_->setObjectName(u"pnlData"_s);
    auto *v = new QVBoxLayout(pnlData_);
    v->setContentsMargins(0, 0, 0, 0);
    splVertical_ = new QSplitter(Qt::Vertical, pnlData_);
    splVertical_->setChildrenCollapsible(false);
    v->addWidget(splVertical_);
    auto gridPanel = [this](const QString &panelName, const QString &gridName, TDBGridNew *&grid) {
        auto *panel = new QWidget(splVertical_);
        panel->setObjectName(panelName);
        auto *box = new QVBoxLayout(panel);
        box->setContentsMargins(0, 0, 0, 0);
        grid = new TDBGridNew(panel);
        grid->setObjectName(gridName);
        grid->SetScrollBars(TDBGridNew::TScrollStyle::Both);
        box->addWidget(grid);
        return panel;
    };
    pnlDataTop_ = gridPanel(u"pnlDataTop"_s, u"dbgFoder"_s, dbgFoder_);
    pnlDataBottom_ = gridPanel(u"pnlDataBottom"_s, u"dbgKontroll"_s, dbgKontroll_);
    splVertical_->setSizes({300, 300});
}

// Binds the grids to the core's rows and routes their events. Column, title and mouse handling is
// shared, while field changes go to separate handlers because a feed amount leads to a
// calculation. wireOwnGrids comes last, so what it sets wins.
void TRationWindow::wireGrids()
{
    dbgFoder_->SetDataSource(&ration_->FeedSource());
    dbgKontroll_->SetDataSource(&ration_->ControlSource());
    for (TDBGridNew *g : {dbgFoder_, dbgKontroll_}) {
        g->SetFixedCols(1);
        g->SetFillLastColumn(false);
        g->OnColEnter = [this](platform::ds::DataGrid &grid) { columnEntered(grid); };
        g->OnMouseDown = [this](platform::ds::DataGrid &grid, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
            titleMouse(grid, b, x, y, true);
        };
        g->OnMouseUp = [this](platform::ds::DataGrid &grid, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
            titleMouse(grid, b, x, y, false);
        };
        g->OnCalcTitleAttributes = [this](platform::ds::DataGrid &, Field *f, platform::ds::TitleAttributes &a) {
            styleTitle(f, a);
        };
    }
    dbgKontroll_->SetTitleLines(1);
    dbgFoder_->OnFieldChanged = [this](platform::ds::DataGrid &, Field *f) { feedFieldChanged(f); };
    dbgKontroll_->OnFieldChanged = [this](platform::ds::DataGrid &, Field *f) { controlFieldChanged(f); };
    dbgKontroll_->OnDblClick = [this](platform::ds::DataGrid &) { ControlsEdit(); };
    dbgKontroll_->OnMouseMove = [this](platform::ds::DataGrid &, Qt::KeyboardModifiers, int x, int y) { controlHint(x, y); };
    dbgKontroll_->OnCalcCellColors = [this](platform::ds::DataGrid &, Field *f, bool, platform::ds::CellAttributes &a) {
        styleControlCell(f, a);
    };
    platform::ds::DataGrid::ScrollTogether(dbgFoder_, dbgKontroll_);
    wireOwnGrids();
}

void TRationWindow::styleControlCell(Field *f, platform::ds::CellAttributes &a) const
{
    // Colours apply to a control's value columns alone. The field's Tag holds its level, put there
    // by TagLevelFields, and picks the state to show.
    if (!f || RoleOfField(TGridKind::Control, f->FieldName()) != TLevelRole::Value)
        return;
    const TStateLook look = ControlStateLook(ration_->ControlStateAt(f->Tag));
    a.Text = look.Text;
    a.Font.setBold(look.Bold);
    if (look.Background.isValid())
        a.Background = look.Background;
}

// ---- grid columns -----------------------------------------------------------------------------

void TRationWindow::setGridLines(const QStringList &titles)
{
    // The columns of both grids are built from the same titles. Tagging covers both row sets
    // because styling and amount edits read the level from Tag.
    dbgFoder_->SetSelected(FeedGridLines(titles));
    dbgKontroll_->SetSelected(ControlGridLines(titles));
    TagLevelFields(ration_->FeedRows(), ration_->Tables.Levels);
    TagLevelFields(ration_->ControlRows(), ration_->Tables.Levels);
}

// Gives the amount and limit cells of each titled level a two-decimal format and a stepping
// editor. Titles count from 0 and levels from 1, so level 2 uses titles[1]; a level past the end
// of the list reads as empty and is skipped.
void TRationWindow::installAmountEditors(const QStringList &titles)
{
    TUniTable &settings = ration_->BesVar;
    const double step =
        FeedAmountStep(settings.Active() && !settings.IsEmpty() ? settings.FieldByName(u"SIFODGIVA"_s).Value() : QVariant());
    for (int n = 1; n <= ration_->Tables.Levels; ++n) {
        if (titles.value(n - 1).isEmpty())
            continue;
        for (TLevelRole role : {TLevelRole::Value, TLevelRole::Lower, TLevelRole::Upper}) {
            const QString name = LevelField(TGridKind::Feed, role, n);
            ration_->FeedRows().FieldByName(name).SetDisplayFormat(u"#0.00"_s);
            // step and name are copied, since the grid calls this factory after the loop has moved
            // on.
            dbgFoder_->SetCellEditor(name, [this, step, name](QWidget *parent) {
                return NewFeedAmountEditor(parent, step, [this, name](double v) {
                    // feedFieldChanged is given as the callback so that a stepped value follows
                    // the path of a typed one.
                    return WriteSteppedAmount(ration_->FeedRows(), name, v, [this](Field *f) { feedFieldChanged(f); });
                });
            });
        }
    }
}

QString TRationWindow::selectedFeedField() const
{
    return dbgFoder_->SelectedField() ? dbgFoder_->SelectedField()->FieldName() : QString();
}

// Restores a selection after the columns were rebuilt: the old field if it still has a column,
// otherwise the value column of the level. With neither a column nor a level above 0 the selection
// is left alone.
void TRationWindow::reselect(const QString &selected, int level)
{
    if (!selected.isEmpty() && dbgFoder_->Model()->ColumnOfField(selected) >= 0)
        dbgFoder_->SetSelectedField(selected);
    else if (level > 0)
        dbgFoder_->SetSelectedField(LevelField(TGridKind::Feed, TLevelRole::Value, level));
}

// ---- the frame's protocol ---------------------------------------------------------------------

void TRationWindow::FormActivate(QObject *sender)
{
    if ((sender == &Frame() && Frame().AppActivating) || ration_->Busy)
        return;
    Frame().SetActiveDataSource(this, &ration_->ListSource(), shell::src::New | shell::src::Delete, 0);
    Frame().SetChildButtons(kind_.Buttons);
    onActivate();
    // Done once per window, so later activations keep what the user has arranged since.
    if (!layoutRestored_)
        restoreLayout();
    Frame().UpdateTabSet(this);
    Frame().RefreshActiveData();
    BuildGridColumns();
    applyArchivedState();
    // Set after applyArchivedState, which on the first activation updates the frame's buttons even
    // if the frame does not yet name this window as active.
    activated_ = true;
    if (!ration_->HasRation() && !QApplication::activeModalWidget())
        EditRecord(this);
}

void TRationWindow::FormDeactivate(QObject *sender)
{
    if ((sender == &Frame() && Frame().AppDeactivating) || ration_->Busy)
        return;
    // While the window is still the frame's active child its data source stays registered, except
    // when it is closing.
    if (!closing_ && Frame().ActiveChild() == this)
        return;
    Frame().ClearActiveDataSource();
}

bool TRationWindow::FormCloseQuery()
{
    // Set before posting, so that row changes caused by the post do not rebuild the columns.
    closing_ = true;
    try {
        ration_->PostGrids();
    } catch (const platform::EAbort &) {
        // a refused cell text keeps the window open with the cell in edit
        closing_ = false;
        return false;
    } catch (...) {
        // On other failures the pending edits are dropped and the window closes anyway.
        ration_->FeedRows().Cancel();
        ration_->ControlRows().Cancel();
    }
    storeLayout();
    return true;
}

void TRationWindow::rowsChanged()
{
    if (!closing_) {
        BuildGridColumns();
        applyArchivedState();
    }
}

// Runs an action on behalf of the user interface: an error is reported and becomes false, so
// callers can stop without handling exceptions.
bool TRationWindow::guarded(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (...) {
        shell::ReportException(std::current_exception());
        return false;
    }
}

// With swallow set a failure passes unreported. The panel is refreshed in either case, since the
// command may have changed something before failing.
void TRationWindow::runFrameCommand(shell::TCmd command, bool swallow)
{
    try {
        Frame().RunCommand(command);
    } catch (...) {
        if (!swallow)
            shell::ReportException(std::current_exception());
    }
    refreshPanel();
}

// ---- layout ----------------------------------------------------------------------------------------

void TRationWindow::restoreLayout()
{
    const TRationCore::TLayout layout = ration_->StoredLayout();
    RestoreRationSplitters(splHorizontal_, splVertical_, layout);
    // A null Select counts as shown; a null Archived leaves the present setting.
    showList(isNull(layout.Select) || layout.Select.toBool());
    if (!isNull(layout.Archived))
        SetShowArchived(layout.Archived.toBool());
    layoutRestored_ = true;
}

void TRationWindow::storeLayout()
{
    TRationCore::TLayout layout;
    layout.SplitV = pnlDataTop_->height();
    layout.SplitHL = pnlSelect_->isVisible() ? pnlSelect_->width() : splHorizontal_->sizes().value(0);
    layout.SplitH = pnlProperties_->width();
    // isHidden tells whether the list itself was hidden; isVisible would also be false when just
    // the window is out of view.
    layout.Select = !pnlSelect_->isHidden();
    layout.Archived = GetShowArchived();
    RunOrTrace(u"Window layout not saved ("_s + windowTitle() + u')', [&] { ration_->StoreLayout(layout); },
               TRACE_LOCATION);
}

void TRationWindow::showList(bool show)
{
    pnlSelect_->setVisible(show);
    // The buttons are null in a window whose panel does not use newNameRow.
    if (sbnHideSelect_) {
        sbnHideSelect_->setVisible(show);
        sbnShowSelect_->setVisible(!show);
    }
}

// ---- archived state and panel -----------------------------------------------------------------------

void TRationWindow::SetShowArchived(bool show)
{
    guarded([&] { ration_->SetShowArchived(show); });
    SetArchivedToggle(sbnShowArchived_, show);
    applyArchivedState();
}

// Makes the grids of an archived ration read-only and takes its commands from the frame's enabled
// set, or gives them back. With enabled bits 1110 and ration bits 0110, archived leaves 1000 and
// not archived gives 1110. The panel is refreshed last.
void TRationWindow::applyArchivedState()
{
    const bool archived = ration_->Archived();
    dbgFoder_->SetReadOnly(archived);
    dbgKontroll_->SetReadOnly(archived);
    // Once activated, the window touches the frame's buttons only while it is the active child;
    // otherwise it would change those of another window.
    if (Frame().ActiveChild() == this || !activated_) {
        const std::uint16_t bits = ration_->RationEnableBits();
        Frame().SetChildEnabled(archived ? std::uint16_t(Frame().ChildEnabled & ~bits)
                                         : std::uint16_t(Frame().ChildEnabled | bits));
    }
    refreshPanel();
}

// May be called before the panel has its lines and then does nothing, so callers need not know how
// far building has come.
void TRationWindow::refreshPanel()
{
    if (!lines_ || lines_->IsEmpty())
        return;
    const bool archived = ration_->Archived();
    lblName_->setText(ration_->Header().value(u"BENAMN"_s).toString());
    refreshTitles();
    lines_->Refresh(archived);
    lblName_->setEnabled(!archived);
}

// Adds the line for the latest calculation. stamp reads one of its columns by name and noted tells
// whether the core's CalcNote applies; both are copied into the lambdas because these run after
// this call has returned.
void TRationWindow::addCalcLine(std::function<QVariant(const char *)> stamp, std::function<bool()> noted)
{
    lines_->Add(
        u"Sen beräkning"_s,
        [this, stamp, noted] {
            const QVariant date = stamp("DAOPT"), kind = stamp("KDOPTTYP");
            // A note takes the place of the text only while no date is stored.
            if (isNull(date) && noted())
                return ration_->CalcNote.Text();
            QString t = isNull(date) ? QString() : date.toDateTime().toString(u"yyyy-MM-dd"_s);
            // A date of 5 March 2024 gives 2024-03-05, then two spaces and the kind's text;
            // without a kind the date stands alone.
            if (!isNull(kind))
                t += u"  "_s + ConstraintKindText(kind.toInt(), stamp("KDOPTSTA").toInt(), false);
            return t;
        },
        [this] { runFrameCommand(shell::TCmd::InstOpt); },
        [this, stamp, noted] {
            const QVariant kind = stamp("KDOPTTYP"), code = stamp("KDOPTSTA");
            if (isNull(stamp("DAOPT")) && noted())
                return ration_->CalcNote.Hint();
            // Kind 1 has a fixed hint, so its status code is not consulted. A null kind converts
            // to 0 and goes on to the code.
            if (kind.toInt() == 1)
                return u"Konsekvensberäkning"_s;
            return isNull(code) ? QString() : LpStatusText(code.toInt());
        });
}

QString TRationWindow::PropertyText(const QString &key) const { return lines_->Text(key); }

QString TRationWindow::PropertyHint(const QString &key) const { return lines_->Hint(key); }

QString TRationWindow::PropertyCaption(const QString &key) const { return lines_->Caption(key); }

bool TRationWindow::PropertyEnabled(const QString &key) const { return lines_->Enabled(key); }

// Turns a double-click on the name or on a property line into its edit action. For an archived
// ration the event goes to the base class unhandled, so no editor opens from here.
bool TRationWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick && !ration_->Archived()) {
        if (watched == lblName_) {
            EditRecord(this);
            return true;
        }
        if (lines_ && lines_->DoubleClick(watched))
            return true;
    }
    return TShellChild::eventFilter(watched, event);
}

// ---- grids --------------------------------------------------------------------------------------------

void TRationWindow::columnEntered(platform::ds::DataGrid &grid)
{
    Field *f = grid.SelectedField();
    if (!f)
        return;
    const int n = LevelOfField(f->FieldName(), ration_->Tables.Levels);
    // A column that belongs to no level leaves the grid's read-only setting and the current level
    // as they were.
    if (n >= 1) {
        // Read-only is set for the whole grid as a level column is entered, so Line columns refuse
        // edits while their neighbours accept them.
        grid.SetReadOnly(f->FieldName().startsWith(u"Line", Qt::CaseInsensitive) || ration_->Archived());
        enterLevel(n);
    }
    for (TDBGridNew *g : {dbgFoder_, dbgKontroll_}) {
        g->viewport()->update();
        g->horizontalHeader()->viewport()->update();
    }
    refreshPanel();
}

void TRationWindow::EnterColumn(bool feedGrid, const QString &field)
{
    TDBGridNew *g = feedGrid ? dbgFoder_ : dbgKontroll_;
    g->SetSelectedField(field);
    columnEntered(*g);
}

// Applies an edit to a level field and returns its outcome. When the edit is refused, the field
// gets its old value back, the reason is shown if there is a text, and EAbort tells the caller to
// stop without a second message. Exceptions outside platform::Exception pass through unchanged.
TEditOutcome TRationWindow::applyLevelEdit(TGridKind grid, TUniTable &rows, Field *field)
{
    try {
        return ApplyLevelEdit(grid, rows, field->FieldName(), ration_->Tables.Levels);
    } catch (const platform::Exception &) {
        field->SetValue(field->OldValue());
        if (const QString text = shell::ExceptionText(std::current_exception()); !text.isEmpty())
            ShowMessageDlg(text, mtError, mbOKOnly);
        throw platform::EAbort();
    }
}

// Follows a feed edit through: the level rules first, then, for a changed amount, amountEditedAt
// with the level and the core's storing and calculation. Other outcomes stop after the rules. A
// failed calculation is reported, the panel refreshed, and the method leaves with EAbort.
void TRationWindow::feedFieldChanged(Field *field)
{
    if (!field)
        return;
    const TEditOutcome outcome = applyLevelEdit(TGridKind::Feed, ration_->FeedRows(), field);
    // Field changes that arrive while such a calculation runs must not start another.
    if (outcome != TEditOutcome::AmountChanged || ration_->AmountCalcRuns())
        return;
    amountEditedAt(field->Tag);
    // the amount is stored and its level consequence-calculated at once
    try {
        platform::ui::WaitCursor wait;
        ration_->AmountEdited();
    } catch (...) {
        shell::ReportException(std::current_exception());
        refreshPanel();
        throw platform::EAbort();
    }
    refreshPanel();
}

void TRationWindow::controlFieldChanged(Field *field)
{
    if (field)
        applyLevelEdit(TGridKind::Control, ration_->ControlRows(), field);
}

void TRationWindow::controlHint(int x, int y)
{
    int column = -1, row = -1;
    const int code = GridHintHitTest(*dbgKontroll_, x, y, column, row);
    Field *f = column >= 0 ? dbgKontroll_->ColumnField(column) : nullptr;
    if (code == 4 && f && f->FieldName() == u"ParamLabel" && row >= 0 && NorForData) {
        QString hint;
        TUniTable &rows = ration_->ControlRows();
        // PARAMID is read from the row under the mouse, which need not be the current one.
        rows.WithBufferRow(row, [&] {
            const QVariantList v =
                NorForData->cdsFRCParameter
                    .Lookup(u"FRCParameterID"_s, rows.FieldByName(u"PARAMID"_s).Value(), u"Name;Unit"_s)
                    .toList();
            if (!v.isEmpty() && !isNull(v.value(0)))
                hint = v.value(0).toString() + u", "_s + v.value(1).toString();
        });
        dbgKontroll_->setToolTip(hint);
    } else if (code != 0) {
        dbgKontroll_->setToolTip(QString());
        QToolTip::hideText();
    }
}

void TRationWindow::titleMouse(platform::ds::DataGrid &grid, Qt::MouseButton button, int x, int y, bool press)
{
    const bool feed = &grid == dbgFoder_;
    QPoint &pressPos = feed ? titlePressFeed_ : titlePressControl_;
    int column = -1;
    const int code = press ? GridTitleMouseDown(grid, x, y, column, pressPos) : GridTitleMouseUp(grid, x, y, column, pressPos);
    Field *f = column >= 0 ? grid.ColumnField(column) : nullptr;
    if (!f)
        return;
    if (button == Qt::LeftButton && code == 5) {
        EnterColumn(feed, f->FieldName());
    } else if (button == Qt::RightButton && press && (code == 3 || code == 5 || code == 2)) {
        // A pending edit is settled first, because the menu's actions work on the same rows; if it
        // is refused no menu opens.
        if (!guarded([&] { (feed ? ration_->FeedRows() : ration_->ControlRows()).CheckBrowseMode(); }))
            return;
        EnterColumn(feed, f->FieldName());
        openTitleMenu(feed, f->FieldName(), grid.mapToGlobal(QPoint(x, y)));
    }
}

QStringList TRationWindow::removalCaptionsOf(TGridKind grid, TLevelRole role) const
{
    switch (role) {
    case TLevelRole::Lock: return removalCaptions(grid, TRemoval::Lock);
    case TLevelRole::Lower: return removalCaptions(grid, TRemoval::Lower);
    case TLevelRole::Upper: return removalCaptions(grid, TRemoval::Upper);
    default: return {};
    }
}

QStringList TRationWindow::TitleMenuItems(bool feedGrid, const QString &field) const
{
    const TGridKind grid = feedGrid ? TGridKind::Feed : TGridKind::Control;
    const TLevelRole role = RoleOfField(grid, field);
    // The qualifier is needed: inside the class the bare name finds the member and not the free
    // function.
    return qlmst::TitleMenuItems(grid, role, removalCaptionsOf(grid, role));
}

// item is an index into what TitleMenuItems returns for the same column. The pick is worked out
// from the same grid, role and removal captions as the menu, so the two must stay in step. Columns
// without a level have no actions.
void TRationWindow::RunTitleMenuItem(bool feedGrid, const QString &field, int item)
{
    using TAction = TTitleMenuPick::TAction;
    const TGridKind grid = feedGrid ? TGridKind::Feed : TGridKind::Control;
    const TLevelRole role = RoleOfField(grid, field);
    const int level = LevelOfField(field, ration_->Tables.Levels);
    if (level == 0)
        return;
    const TTitleMenuPick pick = PickTitleMenuItem(grid, role, int(removalCaptionsOf(grid, role).size()), item);
    guarded([&] {
        if (pick.Action == TAction::CopySettings)
            ration_->CopyControlSettings(level);
        else if (pick.Action == TAction::PasteSettings && !ration_->Clipboard.IsEmpty())
            ration_->PasteControlSettings(level);
        else if (pick.Action == TAction::Remove)
            removeSettings(grid, pick.What, pick.Scope, level);
    });
}

void TRationWindow::openTitleMenu(bool feedGrid, const QString &field, const QPoint &globalPos)
{
    const QStringList items = TitleMenuItems(feedGrid, field);
    if (items.isEmpty())
        return;
    QMenu menu(this);
    for (int i = 0; i < items.size(); ++i) {
        if (items[i] == u"-") {
            menu.addSeparator();
            continue;
        }
        QAction *a = menu.addAction(items[i]);
        // The index counts separators too: with items A, -, B, choosing B passes 2.
        a->setData(i);
        if (items[i] == u"Klistra in inställningar")
            a->setEnabled(!ration_->Clipboard.IsEmpty());
    }
    if (QAction *chosen = menu.exec(globalPos))
        RunTitleMenuItem(feedGrid, field, chosen->data().toInt());
}

// ---- commands ---------------------------------------------------------------------------------------

void TRationWindow::RecalculateRation(int kind, const QString &selection)
{
    try {
        platform::ui::WaitCursor wait;
        ration_->RecalculateRation(kind, selection);
    } catch (...) {
        refreshPanel();
        throw;
    }
    refreshPanel();
}

void TRationWindow::ReloadStored()
{
    ration_->Refresh();
    refreshPanel();
}

// Runs work with the feed grid's updates held. The controls are released before an error is
// reported, so the grid is live behind the message. The error is not passed on, so a caller cannot
// tell from the return that work failed.
void TRationWindow::withFeedRowsHeld(const std::function<void()> &work)
{
    TUniTable &rows = ration_->FeedRows();
    rows.DisableControls();
    try {
        work();
    } catch (...) {
        rows.EnableControls();
        shell::ReportException(std::current_exception());
        return;
    }
    rows.EnableControls();
}

void TRationWindow::FstGrpEdit()
{
    if (!guarded([&] { ration_->PostGrids(); }))
        return;   // a refused cell text stays in edit
    QVariantMap io;
    const QVariant alternative = ration_->Alternative();
    // Null, 0 or a negative alternative starts the dialog at 1; 3 stays 3.
    io[u"StartAlternative"_s] = isNull(alternative) || alternative.toInt() < 1 ? 1 : alternative.toInt();
    guarded([&] { Frame().RunDialog(shell::wnd::FstGrpEdit, io); });
    Frame().RefreshActiveData();
}

void TRationWindow::ControlsEdit()
{
    QVariantMap io;
    io[u"SelParMode"_s] = kind_.ControlsMode;
    // Stays Rejected if the dialog throws, so nothing is reloaded then.
    int result = QDialog::Rejected;
    guarded([&] { result = Frame().RunDialog(shell::wnd::FskEdit, io); });
    if (result == QDialog::Accepted) {
        RefreshDataSet(ration_->RappDefNF, true);
        RefreshDataSet(ration_->ControlRows(), true);
    }
}

// Opens the editor in the mode the sender asks for: New, Delete, or plain editing for any other
// sender, this window included. io carries the current ration's number in and a number back. The
// core is refreshed whatever the result, and it must be before LocateRation, which looks for a
// ration the editor may just have added.
void TRationWindow::EditRecord(QObject *sender)
{
    if (!guarded([&] { ration_->PostGrids(); }))
        return;   // a refused cell text stays in edit
    // the frame's New and Delete (tool button or menu item) start the editor's action
    const bool deleting = sender && (sender == Frame().Button(shell::TBtn::DeleteBtn) ||
                                     sender == Frame().Action(shell::TCmd::EditDelete));
    const bool adding =
        sender && (sender == Frame().Button(shell::TBtn::NewBtn) || sender == Frame().Action(shell::TCmd::EditNew));
    if (deleting && !ration_->HasRation())
        return;
    QVariantMap io;
    io[u"ShowArchived"_s] = GetShowArchived();
    if (ration_->HasRation())
        io[kind_.EditorId] = ration_->RationId();
    io[u"StartAction"_s] = adding ? 1 : deleting ? 2 : 0;
    const bool wasEmpty = !ration_->HasRation();
    int result = QDialog::Rejected;
    guarded([&] { result = Frame().RunDialog(kind_.Editor, io); });
    // The number handed back is followed after OK, or when the window had no ration before. A
    // cancel with rations present gives 0, and the selection stays where Refresh left it.
    const int remembered = result == QDialog::Accepted || wasEmpty ? io.value(kind_.EditorId).toInt() : 0;
    guarded([&] { ration_->Refresh(); });
    if (remembered > 0)
        ration_->LocateRation(remembered);
    BuildGridColumns();
    applyArchivedState();
}

} // namespace qlmst
