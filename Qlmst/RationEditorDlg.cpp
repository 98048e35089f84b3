/*
 * Builds the controls the ration editors share and turns clicks, drags and focus changes into
 * calls on the editor core. Attach has to come first: it sets the core pointer and the data
 * sources that the list, the buttons and the header controls are then bound to. Core operations
 * pass through run, while the core answers back through the installed hooks. The first show
 * activates the core, and done or tearDown ends its transaction, with closing_ keeping that to a
 * single time.
 */
#include "Qlmst/RationEditorDlg.h"

#include "CommonSql/ExtDates.h"
#include "CommonSql/ExtUtils.h"
#include "Qlmst/EditorDialog.h"
#include "Qlmst/QlmstDerived.h"
#include "app/Globals.h"
#include "app/shell/ShellSupport.h"
#include "norfor/FoderstatNF.h"
#include "platform/dataset/DataControls.h"
#include "platform/dataset/DataGrid.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using platform::ds::DataGrid;

namespace qlmst {

TRationEditorDlg::TRationEditorDlg(QWidget *parent, const QString &objectName, const QString &title, int helpContext)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setProperty("helpContext", helpContext);
}

TRationEditorDlg::~TRationEditorDlg() = default;

// Without Globals there is no current period to count from, and the result is 0.
int TRationEditorDlg::PlanPeriod() { return Globals ? PeriodAddMonths(Globals->IdPnr, 1) : 0; }

TAnimalLimits TRationEditorDlg::OpenNorForLimits()
{
    try {
        foderstat_ = std::make_unique<TFoderstatNF>(this);
        // The returned function reaches the component through the dialog, so it must not be called
        // after the dialog is gone.
        return [this](const QString &id, double &mn, double &mx) {
            return foderstat_->GetAnimalParamLimits(id, mn, mx);
        };
    } catch (...) {
        foderstat_.reset();   // without the component the fields keep their own limits
        // An empty std::function throws when called, so whoever receives the limits has to test it
        // first.
        return {};
    }
}

void TRationEditorDlg::Attach(TRationEditorCore *editor)
{
    // The dialog keeps a plain pointer and does not delete the core, which must outlive the data
    // sources and every connection made from it.
    editor_ = editor;
    dsList_ = std::make_unique<TDataSource>(&editor->List);
    dsRows_ = std::make_unique<TDataSource>(&editor->Rows);
    dsFGrp_ = std::make_unique<TDataSource>(&editor->BesFGrp);
    dsRas_ = std::make_unique<TDataSource>(&editor->RasIns);
}

void TRationEditorDlg::tearDown()
{
    // Destroying the focused control moves the focus, and the application-wide handler would then
    // call GridExit on a half-dismantled dialog.
    disconnect(qApp, nullptr, this, nullptr);
    // A dialog destroyed without passing through done still has its transaction open, so it is
    // ended here as a cancel.
    if (!closing_)
        editor_->Close(false);
    closing_ = true;
    // QWidget would delete its children only after this class's members, the data sources among
    // them, so the controls are deleted by hand while those still exist.
    qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
}

void TRationEditorDlg::InstallSharedHooks(TRationEditorHooks &h)
{
    h.AskTemplateName = [this](QString &name) { return AskTemplateName(name); };
    h.FocusField = [this](const QString &field) {
        // The control and the button are looked up when the hook runs, so the hooks may be
        // installed before either is built.
        FocusRefusedField(field, headerControls_.value(field), buttons_.value(u"btnNew"_s));
    };
    h.ShowArchivedChanged = [this](bool show) {
        if (sbnShowArchived_)
            SetArchivedToggle(sbnShowArchived_, show);
    };
    h.DisableArrows = [this] {
        // BuildList sets both arrows together, so testing one covers both; before that the hook
        // does nothing.
        if (sbnMoveUp_) {
            sbnMoveUp_->setEnabled(false);
            sbnMoveDown_->setEnabled(false);
        }
    };
    h.UndoUnavailable = [this] { EnableButton(u"btnCancel"_s, false); };
}

void TRationEditorDlg::BuildList(QWidget *panel, const QStringList &columns, int minimumWidth)
{
    const TRationListWidgets list = BuildRationList(panel, dsList_.get(), columns, minimumWidth);
    sbnMoveUp_ = list.MoveUp;
    sbnMoveDown_ = list.MoveDown;
    sbnShowArchived_ = list.ShowArchived;
    dbgSelect_ = list.Grid;
    TRationEditorCore *core = editor_;

    connect(sbnMoveUp_, &QToolButton::clicked, this, [this, core] {
        run([core] { core->MoveUp(); });
        dbgSelect_->setFocus();
    });
    connect(sbnMoveDown_, &QToolButton::clicked, this, [this, core] {
        run([core] { core->MoveDown(); });
        dbgSelect_->setFocus();
    });
    // Unlike toggled, clicked is not emitted by setChecked, so only a click of the user starts the
    // operation.
    connect(sbnShowArchived_, &QToolButton::clicked, this,
            [this, core](bool checked) { run([core, checked] { core->ShowArchivedClick(checked); }); });
    dbgSelect_->OnCalcCellColors = [this, core](DataGrid &grid, TField *, bool, platform::ds::CellAttributes &attrs) {
        if (Flag(BufferRowValues(core->List, grid.PaintingRow()), u"KDARKIV"_s))
            attrs.Text = palette().color(QPalette::Disabled, QPalette::Text);
    };
    // the ration number of the list's row under a point; 0 outside the rows
    auto rationAt = [core](DataGrid &grid, int x, int y) {
        const platform::ds::GridCoord c = grid.MouseCoord(x, y);
        // The grid counts its title rows in Y while the buffer does not: with one title row, Y = 3
        // is buffer row 2, and the title itself gives -1.
        const QVariantMap row = BufferRowValues(core->List, c.Y - grid.TitleRowCount());
        return row.isEmpty() ? 0 : Int(row, core->KeyField());
    };
    dbgSelect_->OnMouseDown = [core, rationAt](DataGrid &grid, Qt::MouseButton button, Qt::KeyboardModifiers, int x,
                                               int y) {
        if (button != Qt::LeftButton)
            return;
        // The flag is used up by the first left press after a refusal; other buttons return above
        // and leave it set.
        if (core->NoDragOnce) {
            core->NoDragOnce = false;
            return;
        }
        const int id = rationAt(grid, x, y);
        if (id == 0)
            return;
        // The number is remembered at the press, because at the drop the mouse position only tells
        // the target.
        core->DraggedId = id;
        grid.BeginDrag(false);   // a plain click still selects the row
    };
    dbgSelect_->OnDragOver = [this](DataGrid &, QObject *source, int, int, bool &accept) {
        // Only a drag that began in this same list is accepted.
        accept = source == dbgSelect_;
    };
    dbgSelect_->OnDragDrop = [this, core, rationAt](DataGrid &grid, QObject *, int x, int y) {
        const int target = rationAt(grid, x, y);
        // DraggedId starts at -1, so a drop without a remembered ration changes nothing, nor does
        // one outside the rows.
        if (target == 0 || core->DraggedId <= 0)
            return;
        run([core, target] { core->DropOn(target); });
        grid.viewport()->update();
        grid.setFocus();
    };
}

void TRationEditorDlg::BuildCommonButtons(TEditorButtonColumn &column, const std::function<void()> &onNew)
{
    TRationEditorCore *core = editor_;
    QPushButton *save = column.Add(u"btnSave"_s, u"S&para..."_s);
    QPushButton *get = column.Add(u"btnGet"_s, u"Hä&mta..."_s);
    connect(column.New, &QPushButton::clicked, this, [this, onNew] { run(onNew); });
    connect(column.Delete, &QPushButton::clicked, this, [this, core] { run([core] { core->DeleteRation(); }); });
    connect(column.Archive, &QPushButton::clicked, this, [this, core] { run([core] { core->ArchiveRation(true); }); });
    connect(save, &QPushButton::clicked, this, [this, core] { run([core] { core->SaveTemplate(true); }); });
    connect(get, &QPushButton::clicked, this, [this, core] { run([core] { core->FetchTemplate(); }); });
}

platform::ds::DBEdit *TRationEditorDlg::HeaderEdit(QWidget *box, const QString &name, const QString &field, int width)
{
    auto *e = new platform::ds::DBEdit(box);
    e->setObjectName(name);
    e->SetDataSource(dsList_.get());
    e->SetDataField(field);
    e->setFixedWidth(width);
    // The map holds one control per field: a second control on the same field replaces the first
    // as the place a refusal puts the focus.
    headerControls_.insert(field, e);
    return e;
}

platform::ds::DBLookupComboBox *TRationEditorDlg::HeaderLookup(QWidget *box, const QString &name, const QString &field,
                                                               TDataSource *list, const QString &key,
                                                               const QString &shown, int minimumWidth)
{
    auto *c = new platform::ds::DBLookupComboBox(box);
    c->setObjectName(name);
    c->SetDataSource(dsList_.get());
    c->SetDataField(field);
    c->SetListSource(list);
    // The ration's field stores the value of `key`, while the user sees the column `shown` of the
    // same list row.
    c->SetKeyField(key);
    c->SetListField(shown);
    c->setMinimumWidth(minimumWidth);
    headerControls_.insert(field, c);
    return c;
}

QLabel *TRationEditorDlg::BuddyLabel(QWidget *box, const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text, box);
    l->setBuddy(buddy);
    return l;
}

void TRationEditorDlg::WatchGridExit(DataGrid *grid)
{
    rowsGrid_ = grid;
    // The signal covers the whole application, since the focus may sit in a child widget of the
    // grid, whose loss of focus the grid itself would not get.
    connect(qApp, &QApplication::focusChanged, this, [this, grid](QWidget *old, QWidget *now) {
        auto inGrid = [grid](QWidget *w) { return w && (w == grid || grid->isAncestorOf(w)); };
        // a message box or another window taking the focus leaves the dialog's focus in the grid: no exit
        if (inGrid(old) && !inGrid(now) && !inGrid(focusWidget()) && !closing_ && !editor_->ReadOnly)
            run([this] { editor_->GridExit(); });
    });
}

void TRationEditorDlg::run(const std::function<void()> &operation)
{
    // Operations start in Qt signal handlers, which exceptions must not leave, so everything is
    // caught here. The repaint below follows a failure too, as the operation may have changed rows
    // before it threw.
    try {
        operation();
    } catch (...) {
        shell::ReportException(std::current_exception());   // a refused check (EAbort) shows nothing more
    }
    if (dbgSelect_)
        dbgSelect_->viewport()->update();
    if (rowsGrid_)
        rowsGrid_->viewport()->update();
}

void TRationEditorDlg::EnableButton(const QString &name, bool on)
{
    // An unknown name gives a null pointer and is ignored.
    if (QPushButton *b = buttons_.value(name))
        b->setEnabled(on);
}

bool TRationEditorDlg::AskTemplateName(QString &name) { return shell::AskName(this, u"Ange namn"_s, 30, name); }

void TRationEditorDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (activated_)
        return;
    // Set before the activation runs, so that a failing activation is not repeated when the dialog
    // is shown again.
    activated_ = true;
    run([this] { editor_->Activate(); });
    if (editor_->StartAction == int(TStartAction::Delete) && editor_->IsEmpty())
        QTimer::singleShot(0, this, [this] { reject(); });
}

void TRationEditorDlg::done(int result)
{
    // Escape and the window's close button also arrive here, through reject; once closing has
    // begun, a further call must not end the transaction twice.
    if (closing_)
        return;
    // Only OK asks the core. A refusal returns before closing_ is set, so the dialog stays fully
    // usable.
    if (result == QDialog::Accepted &&
        !EditorMayClose(this, buttons_.value(u"btnOK"_s), [this] { return editor_->CloseQuery(true); }))
        return;
    // On cancel, unposted input in the header and the rows is dropped before the transaction is
    // rolled back.
    if (result != QDialog::Accepted)
        DropPendingInput(this, {&editor_->List, &editor_->Rows});
    // Set before Close, so that focus changes during the closing no longer trigger GridExit.
    closing_ = true;
    editor_->Close(result == QDialog::Accepted);
    QDialog::done(result);
}

// Meant to run before the dialog is first shown, as the start values are used by the first
// activation.
void ApplyRationEditorIo(TRationEditorDlg &dlg, TRationEditorCore &core, const QVariantMap &io, const QString &idKey)
{
    if (io.contains(u"ShowArchived"_s))
        dlg.SetShowArchived(io.value(u"ShowArchived"_s).toBool());
    if (io.contains(idKey))
        core.StartId = io.value(idKey).toInt();
    // Unlike the two values above, a missing StartAction does not keep the old one: it becomes 0,
    // which is None.
    dlg.StartAction() = io.value(u"StartAction"_s).toInt();
}

} // namespace qlmst
