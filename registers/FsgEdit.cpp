/*
 * Shows the feeding alternatives as tabs, with the chosen one's feeds in the left grid and the
 * herd's feedstuffs in the right one. The data and its rules belong to the editor object; the
 * dialog passes it clicks, drops and keys, mainly through guarded, and then redraws from its
 * state. The editor calls back through hooks to ask questions, show progress and announce changed
 * tabs. The order is Open, wiring, Activate once the window is shown, and CloseQuery and Close in
 * done. DragSource and DoubleClicked live in the editor and are shared by both grids, the buttons
 * and the tab strip.
 */
#include "registers/FsgEdit.h"

#include "app/DBGridNew.h"
#include "app/GaugeDlg.h"
#include "app/Globals.h"
#include "app/GridUtils.h"
#include "app/shell/HelpViewer.h"
#include "app/shell/ShellSupport.h"
#include "CommonSql/DbDef.h"
#include "norfor/NorForDataModule.h"
#include "platform/dataset/DataGrid.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/MainWindowRef.h"
#include "platform/ui/WaitCursor.h"
#include "registers/AddFsg.h"
#include "registers/ChangeUtfSys.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The design width less the two limit columns that are never offered.
constexpr int kWidth = 913 - 70;
constexpr int kHeight = 475;
} // namespace

// The widgets must exist before the wiring functions touch them. The hooks are set after Open, so
// nothing Open does can reach them, and the tab strip is first filled by FirstActivation.
TFstGrpEditDlg::TFstGrpEditDlg(TSqlConnection *connection, TClientDataSet &herdFeedStuffs, int currentPeriod,
                               bool periodClosing, QWidget *parent)
    : QDialog(parent),
      editor_(std::make_unique<TFstGrpEditor>(connection, herdFeedStuffs, currentPeriod, periodClosing))
{
    setWindowTitle(QStringLiteral("Foderstatsalternativ"));
    setProperty("helpContext", kHelpContext);
    buildWidgets();
    editor_->Open();
    wireEditor();
    wireFeedGrid();
    wireHerdGrid();
    resize(kWidth, kHeight);
    platform::ui::centreOnMainWindow(this);
    UpdateControls();
    // the dialog sees every key first (Ctrl+Tab wherever the focus is)
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
}

// Members are destroyed after this body but before QDialog deletes its child widgets, so the grids
// outlive the data sources and must be detached here.
TFstGrpEditDlg::~TFstGrpEditDlg()
{
    // the grids let go of the data sources before the editor closes its tables
    dbgBesFFod->SetDataSource(nullptr);
    dbgHerdFeedStuff->SetDataSource(nullptr);
}

void TFstGrpEditDlg::buildWidgets()
{
    auto *top = new QGroupBox(QStringLiteral("Utfodring"), this);
    dcbUtfSysGrf = new QComboBox(top);
    dcbUtfSysGrf->addItems(TFstGrpEditor::RoughageSystems());
    dcbUtfSysKrf = new QComboBox(top);
    dcbUtfSysKrf->addItems(TFstGrpEditor::ConcentrateSystems());
    auto *grfLabel = new QLabel(QStringLiteral("&Grovfoder:"), top);
    // The buddy makes the label's Alt key move the focus to the combo.
    grfLabel->setBuddy(dcbUtfSysGrf);
    auto *krfLabel = new QLabel(QStringLiteral("&Kraftfoder:"), top);
    krfLabel->setBuddy(dcbUtfSysKrf);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->addWidget(grfLabel);
    topLayout->addWidget(dcbUtfSysGrf, 1);
    topLayout->addSpacing(16);
    topLayout->addWidget(krfLabel);
    topLayout->addWidget(dcbUtfSysKrf, 1);

    gbxFeedStuff = new QGroupBox(this);
    dbgBesFFod = new platform::ds::DataGrid(gbxFeedStuff);
    dbgBesFFod->setObjectName(QStringLiteral("dbgBesFFod"));
    (new QVBoxLayout(gbxFeedStuff))->addWidget(dbgBesFFod);

    sbnInclude = new QToolButton(this);
    sbnInclude->setText(QStringLiteral("<"));
    sbnExclude = new QToolButton(this);
    sbnExclude->setText(QStringLiteral(">"));
    auto *moveButtons = new QVBoxLayout;
    moveButtons->addStretch();
    moveButtons->addWidget(sbnInclude);
    moveButtons->addWidget(sbnExclude);
    moveButtons->addStretch();

    gbxHerdFeedStuff = new QGroupBox(QStringLiteral("Besättningens fodermedel"), this);
    cboFeedStuff = new QComboBox(gbxHerdFeedStuff);
    cboFeedStuff->addItems({QStringLiteral("Alla fodermedel"), QStringLiteral("Fodermedel som inte används")});
    cboFeedStuff->setMaxVisibleItems(16);
    dbgHerdFeedStuff = new TDBGridNew(gbxHerdFeedStuff);
    dbgHerdFeedStuff->setObjectName(QStringLiteral("dbgHerdFeedStuff"));
    auto *herdLayout = new QVBoxLayout(gbxHerdFeedStuff);
    herdLayout->addWidget(cboFeedStuff);
    herdLayout->addWidget(dbgHerdFeedStuff);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Avbryt"), this);
    btnHelp = new QPushButton(QStringLiteral("&Hjälp"), this);
    btnChangeName = new QPushButton(QStringLiteral("&Byt namn..."), this);
    btnNew = new QPushButton(QStringLiteral("&Lägg till"), this);
    btnDelete = new QPushButton(QStringLiteral("&Radera"), this);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnOk, btnCancel, btnHelp})
        buttons->addWidget(b);
    buttons->addSpacing(24);
    for (QPushButton *b : {btnChangeName, btnNew, btnDelete})
        buttons->addWidget(b);
    buttons->addStretch();

    auto *middle = new QHBoxLayout;
    middle->addWidget(gbxFeedStuff, 1);
    middle->addLayout(moveButtons);
    middle->addWidget(gbxHerdFeedStuff, 1);
    middle->addLayout(buttons);

    tbsFstGrp = new QTabBar(this);
    tbsFstGrp->setShape(QTabBar::RoundedSouth);
    // A click on a tab leaves the focus where it was; the keyboard reaches the tabs through
    // Ctrl+Tab in eventFilter.
    tbsFstGrp->setFocusPolicy(Qt::NoFocus);
    // Without this the strip gets no drag or drop events, and tabBarEvent could not move a tab.
    tbsFstGrp->setAcceptDrops(true);
    tbsFstGrp->setExpanding(false);
    tbsFstGrp->setObjectName(QStringLiteral("tbsFstGrp"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addLayout(middle, 1);
    layout->addWidget(tbsFstGrp);

    // Started by FirstActivation when the editor does not want to stay open. The rejection then
    // comes from the event loop a tenth of a second later, not in the middle of activation.
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &QDialog::reject);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { shell::ShowHelp(kHelpContext); });
    connect(btnNew, &QPushButton::clicked, this, [this] {
        guarded([this] { editor_->AddAlternative(); });
        UpdateControls();
    });
    connect(btnChangeName, &QPushButton::clicked, this, [this] { guarded([this] { editor_->RenameAlternative(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] {
        guarded([this] { editor_->DeleteAlternative(); });
        UpdateControls();
    });
    // activated is sent for the user's choice only, not for setCurrentIndex, so syncFeedingSystems
    // cannot trigger this again. Syncing afterwards shows the editor's own value, also when the
    // change failed.
    connect(dcbUtfSysGrf, &QComboBox::activated, this, [this](int index) {
        guarded([&] { editor_->RoughageSystemChanged(index); });
        syncFeedingSystems();
    });
    connect(dcbUtfSysKrf, &QComboBox::activated, this, [this](int index) {
        guarded([&] { editor_->ConcentrateSystemChanged(index); });
        syncFeedingSystems();
    });
    connect(cboFeedStuff, &QComboBox::activated, this, [this](int item) {
        guarded([&] { editor_->SetHerdFeedFilter(item); });
        gbxHerdFeedStuff->setTitle(editor_->HerdFeedCaption());
    });
}

void TFstGrpEditDlg::wireEditor()
{
    TFstGrpEditor &e = *editor_;
    // Returning false means the user cancelled, and the answer is then left untouched. The same
    // holds for the feeding system question below.
    e.AskNewAlternative = [this](int period, TNewAlternativeAnswer &answer) {
        TAddFstGrpDlg dlg(editor_->Connection(), this);
        dlg.Setup(period);
        if (shell::ExecDialog(dlg) != QDialog::Accepted)
            return false;
        answer.Name = dlg.GetName();
        answer.SourceAlternative = dlg.SourceAlternative();
        return true;
    };
    e.AskNewName = [this](QString &name) {
        return shell::AskName(this, QStringLiteral("Byt namn på foderstatsalternativ"), 12, name);
    };
    e.AskFeedingSystemUpdate = [this](bool roughage, TFeedingSystemUpdate &update) {
        TChangeUtfSysDlg dlg(this);
        dlg.SetRoughage(roughage);
        if (shell::ExecDialog(dlg) != QDialog::Accepted)
            return false;
        // With roughage, only OtherAlternatives can come out true; the other four stay false
        // whatever their boxes say, because they apply to concentrates alone.
        update.HerdFacts = !roughage && dlg.chkBesUpp->isChecked();
        update.OtherAlternatives = dlg.chkOvrFstGrp->isChecked();
        update.TypeRations = !roughage && dlg.chkQlmst->isChecked();
        update.YoungStockRations = !roughage && dlg.chkUdFst->isChecked();
        update.FeedingChecks = !roughage && dlg.chkEfk->isChecked();
        return true;
    };
    // The three progress hooks share one dialog through this pointer. The outer shared_ptr is
    // needed because a std::function must be copyable, which a captured unique_ptr is not. A step
    // without a shown dialog does nothing, and closing destroys the dialog.
    auto progress = std::make_shared<std::unique_ptr<TGaugeProgressDlg>>();
    e.ProgressShow = [this, progress](int maximum) {
        *progress = std::make_unique<TGaugeProgressDlg>(this);
        (*progress)->setWindowTitle(QStringLiteral("Uppdaterar fodermedel"));
        (*progress)->SetInfo(QStringLiteral("Vänta..."));
        (*progress)->SetStepText(QStringLiteral("Uppdaterar..."));
        (*progress)->SetMax(maximum);
        (*progress)->ShowNow();
    };
    e.ProgressStep = [progress] {
        if (*progress)
            (*progress)->StepIt();
    };
    e.ProgressClose = [progress] { progress->reset(); };
    e.UpdateUsage = [] {
        if (!NorForData)
            return;
        NorForData->UpdateInUse(NorForData->cdsHerdFeedStuffs);
        NorForData->UpdateInUse(NorForData->cdsFeedMixtures);
    };
    // "grf" picks the roughage combo; any other name picks the concentrate combo.
    e.FocusControl = [this](const QString &control) {
        (control == QLatin1String("grf") ? dcbUtfSysGrf : dcbUtfSysKrf)->setFocus();
    };
    // Also refreshes the two feeding system combos, since syncTabs ends with them.
    e.TabsChanged = [this] { syncTabs(); };
}

void TFstGrpEditDlg::wireFeedGrid()
{
    using platform::ds::DataGrid;
    TFstGrpEditor &e = *editor_;
    dsrBesFFod_ = std::make_unique<platform::ds::DataSource>(&e.uteBesFFod);
    dbgBesFFod->SetTitleLines(2);
    dbgBesFFod->SetCalcFieldsEditable(true);
    // a column is at least as wide as its title lines
    const auto FormatSelectedEntry = [this](const QString &field, int width, const QString &title, bool readOnly,
                                            const QString &group) {
        // Widths are in characters and the title is measured in pixels, with 12 added as margin.
        // With 8 pixels per character, a title line of 100 pixels gives (100 + 12) / 8 + 1 = 15,
        // so a requested width of 5 becomes 15.
        for (const QString &line : title.split(QLatin1Char('~')))
            width = std::max(width, (dbgBesFFod->fontMetrics().horizontalAdvance(line) + 12) / dbgBesFFod->CharWidth() + 1);
        return ::FormatSelectedEntry(field, width, title, readOnly, group);
    };
    QStringList lines{FormatSelectedEntry(QStringLiteral("FeedDesc"), 30, QStringLiteral("Fodermedel~"), true, QString())};
    // The two limit columns are left out only when the global settings hide them; without Globals
    // they are shown.
    if (!Globals || !Globals->HideAlternativeFeedLimits()) {
        lines << FormatSelectedEntry(QStringLiteral("VIMINGIVA"), 5, QStringLiteral("Min~kg/ko"), false, QString())
              << FormatSelectedEntry(QStringLiteral("VIMAXGIVA"), 5, QStringLiteral("Max~kg/ko"), false, QString());
    }
    const QString group = QStringLiteral("Antal utfodringar/dag");
    // "Ta bort" must fit on its title line
    lines << FormatSelectedEntry(QStringLiteral("KDREMLAAS"), 7, QStringLiteral("Ta bort~lås"), false, QString())
          << FormatSelectedEntry(QStringLiteral("ANUTFDAGQN"), 9, QStringLiteral("Quelmirastat"), false, group)
          << FormatSelectedEntry(QStringLiteral("ANUTFDAGUD"), 12, QStringLiteral("Ungdjursfoderst."), false, group);
    dbgBesFFod->SetDataSource(dsrBesFFod_.get());
    dbgBesFFod->SetSelected(lines);
    // the feed list shows all its columns without scrolling sideways
    int width = dbgBesFFod->verticalHeader()->width() + 2 * dbgBesFFod->frameWidth()
                + dbgBesFFod->verticalScrollBar()->sizeHint().width() + 24;
    // Has to come after SetSelected, because the column widths are known only once the columns
    // exist.
    for (int c = 0; c < dbgBesFFod->ColumnCount(); ++c)
        width += dbgBesFFod->columnWidth(c);
    gbxFeedStuff->setMinimumWidth(width);
    dbgBesFFod->OnFieldChanged = [this](DataGrid &, platform::ds::Field *field) { editor_->FeedFieldChanged(*field); };
    dbgBesFFod->OnMouseDown = [this](DataGrid &g, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
        if (button != Qt::LeftButton)
            return;
        // The flag is left by a double-click in the herd list. The first press here only clears
        // it, so that the double-click does not turn into a drag.
        if (editor_->DoubleClicked) {
            editor_->DoubleClicked = false;
            return;
        }
        // Title rows and the empty space below the last row give -1, and no drag starts there.
        // Otherwise DragSource keeps the row's IDRADNR until the drop, where ExcludeFeed or
        // DropOnFeedGrid follows.
        const int number = feedRowNumberAt(x, y);
        if (number > 0) {
            editor_->DragSource = number;
            g.BeginDrag(false);
        }
    };
    dbgBesFFod->OnDragOver = [this](DataGrid &g, QObject *source, int, int, bool &accept) {
        if (editor_->DoubleClicked) {
            editor_->DoubleClicked = false;
            g.CancelDrag();
            accept = false;
            return;
        }
        // Rows come from the herd list or from this grid itself; OnDragDrop tells the editor which
        // of the two it was.
        accept = source == dbgHerdFeedStuff || source == dbgBesFFod;
    };
    dbgBesFFod->OnDragDrop = [this](DataGrid &g, QObject *source, int x, int y) {
        const TFeedDragSource kind = source == dbgHerdFeedStuff ? TFeedDragSource::HerdList
                                     : source == dbgBesFFod     ? TFeedDragSource::FeedGrid
                                                                : TFeedDragSource::None;
        // A drop on the title or below the last row passes -1 as the row number. On a data row the
        // table is moved there first, so that row is the current one when the editor handles the
        // drop.
        const platform::ds::GridCoord cell = g.MouseCoord(x, y);
        const int row = cell.Y - g.TitleRowCount();
        int number = -1;
        if (cell.Y >= g.TitleRowCount() && row < editor_->uteBesFFod.BufferRowCount()) {
            editor_->uteBesFFod.MoveToBufferRow(row);
            number = editor_->uteBesFFod.FieldByName(QStringLiteral("IDRADNR")).AsInteger();
        }
        guarded([&] { editor_->DropOnFeedGrid(kind, number); });
        g.viewport()->update();
        g.setFocus();
    };
    dbgBesFFod->OnDblClick = [this](DataGrid &) {
        // ExcludeFeed takes no row argument, so DragSource has to name the row first. The exclude
        // button does the same with the current row.
        editor_->DragSource = editor_->uteBesFFod.FieldByName(QStringLiteral("IDRADNR")).AsInteger();
        guarded([this] { editor_->ExcludeFeed(); });
    };
    // Keeps the button in step when the current row changes without passing through
    // UpdateControls.
    e.uteBesFFod.AfterScroll = [this](TDataSet &ds) { sbnExclude->setEnabled(!ds.IsEmpty()); };
    connect(sbnInclude, &QToolButton::clicked, this, [this] { guarded([this] { editor_->IncludeFeed(-1); }); });
    connect(sbnExclude, &QToolButton::clicked, this, [this] {
        editor_->DragSource = editor_->uteBesFFod.FieldByName(QStringLiteral("IDRADNR")).AsInteger();
        guarded([this] { editor_->ExcludeFeed(); });
    });
}

void TFstGrpEditDlg::wireHerdGrid()
{
    using platform::ds::DataGrid;
    TFstGrpEditor &e = *editor_;
    dsrHerdFeedStuffs_ = std::make_unique<platform::ds::DataSource>(&e.cdsHerdFeedStuffs);
    dbgHerdFeedStuff->SetDataSource(dsrHerdFeedStuffs_.get());
    dbgHerdFeedStuff->SetSelected({FormatSelectedEntry(QStringLiteral("FormattedFeedStuffID"), 11, QStringLiteral("Id"), true, QString()),
                                   FormatSelectedEntry(QStringLiteral("Name"), 25, QStringLiteral("Namn"), true, QString())});
    dbgHerdFeedStuff->SetReadOnly(true);
    dbgHerdFeedStuff->SetRowSelect(true);
    dbgHerdFeedStuff->SetShowIndicator(false);
    // The herd list takes the focus by a click but is skipped when the user tabs through the
    // dialog.
    dbgHerdFeedStuff->setFocusPolicy(Qt::ClickFocus);
    dbgHerdFeedStuff->DragEnabled = true;
    // Changes only the text shown, not the stored id. An id that ShortFeedStuffId refuses is shown
    // in full, so that no exception escapes while the grid is drawing.
    if (platform::ds::Field *id = e.cdsHerdFeedStuffs.FindField(QStringLiteral("FormattedFeedStuffID")))
        id->OnGetText = [](platform::ds::Field &f, QString &text, bool) {
            try {
                text = ShortFeedStuffId(f.AsString());
            } catch (...) {
                text = f.AsString();
            }
        };
    // In Qt the press comes before the double-click, so the flag is cleared here and set again in
    // OnDblClick. It then lasts until the next press or drag-over.
    dbgHerdFeedStuff->OnMouseDown = [this](DataGrid &, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        editor_->DoubleClicked = false;
    };
    dbgHerdFeedStuff->OnDblClick = [this](DataGrid &) {
        editor_->DoubleClicked = true;
        guarded([this] { editor_->IncludeFeed(-1); });
    };
    dbgHerdFeedStuff->OnDragOver = [this](DataGrid &, QObject *source, int, int, bool &accept) {
        if (editor_->DoubleClicked) {
            editor_->DoubleClicked = false;
            accept = false;
            return;
        }
        accept = source == dbgBesFFod;
    };
    // The source needs no test, as OnDragOver accepts only the feed grid. The row to exclude is
    // the one its OnMouseDown put in DragSource.
    dbgHerdFeedStuff->OnDragDrop = [this](DataGrid &, QObject *, int, int) {
        guarded([this] { editor_->ExcludeFeed(); });
    };
    e.cdsHerdFeedStuffs.AfterScroll = [this](TDataSet &ds) { sbnInclude->setEnabled(!ds.IsEmpty()); };
    // AfterScroll has only just been set, so the button's first state is worked out here.
    sbnInclude->setEnabled(!e.cdsHerdFeedStuffs.IsEmpty());
}

int TFstGrpEditDlg::feedRowNumberAt(int x, int y) const
{
    // Reads the number from the row buffer without moving the table's current row, unlike the drop
    // handler. With two title rows, grid row 3 is buffer row 1.
    const platform::ds::GridCoord cell = dbgBesFFod->MouseCoord(x, y);
    const int row = cell.Y - dbgBesFFod->TitleRowCount();
    TDataSet &rows = editor_->uteBesFFod;
    if (cell.Y < dbgBesFFod->TitleRowCount() || row >= rows.BufferRowCount())
        return -1;
    return rows.BufferValue(row, rows.FieldByName(QStringLiteral("IDRADNR"))).toInt();
}

void TFstGrpEditDlg::guarded(const std::function<void()> &work)
{
    // An exception must not escape into Qt's event loop, so it is reported here. The controls are
    // refreshed after a failure as well, since the editor may have changed part of its state
    // before it threw.
    try {
        work();
    } catch (...) {
        shell::ReportException(std::current_exception());
    }
    UpdateControls();
}

void TFstGrpEditDlg::syncTabs()
{
    syncing_ = true;
    // Reuses the existing tabs: going from four alternatives to three removes the last tab and
    // renames the first three. The chosen tab is set last, when its position is sure to exist.
    const QStringList tabs = editor_->Tabs();
    while (tbsFstGrp->count() > tabs.size())
        tbsFstGrp->removeTab(tbsFstGrp->count() - 1);
    for (int i = 0; i < tabs.size(); ++i) {
        if (i < tbsFstGrp->count())
            tbsFstGrp->setTabText(i, tabs.at(i));
        else
            tbsFstGrp->addTab(tabs.at(i));
    }
    tbsFstGrp->setCurrentIndex(editor_->TabIndex());
    syncing_ = false;
    syncFeedingSystems();
}

void TFstGrpEditDlg::syncFeedingSystems()
{
    dcbUtfSysGrf->setCurrentIndex(editor_->RoughageSystem());
    dcbUtfSysKrf->setCurrentIndex(editor_->ConcentrateSystem());
}

void TFstGrpEditDlg::UpdateControls()
{
    const bool any = editor_->HasAlternatives();
    for (QWidget *w : std::initializer_list<QWidget *>{dcbUtfSysGrf, dcbUtfSysKrf, btnChangeName, btnDelete})
        w->setEnabled(any);
    // Cancel is offered only while the editor can still undo; the state is read again after each
    // guarded step.
    btnCancel->setEnabled(editor_->UndoAvailable);
    sbnExclude->setEnabled(!editor_->uteBesFFod.IsEmpty());
    sbnInclude->setEnabled(editor_->cdsHerdFeedStuffs.Active() && !editor_->cdsHerdFeedStuffs.IsEmpty());
    gbxHerdFeedStuff->setTitle(editor_->HerdFeedCaption());
}

void TFstGrpEditDlg::FirstActivation()
{
    if (editor_->Activated)
        return;
    // Starts as true so that a failed Activate, which guarded reports, leaves the dialog open
    // instead of starting the timer.
    bool stays = true;
    guarded([&] { stays = editor_->Activate(); });
    syncTabs();
    UpdateControls();
    if (!stays)
        Timer1->start();
}

void TFstGrpEditDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The zero timer lets the window appear before the editor may ask something. A second show
    // before the timer fires queues another call, which the Activated test in FirstActivation
    // ends.
    if (!editor_->Activated)
        QTimer::singleShot(0, this, [this] { FirstActivation(); });
}

void TFstGrpEditDlg::done(int result)
{
    // OK, Cancel, Esc, the window's close button and Timer1 all end up here. Each early return
    // keeps the dialog open; only the QDialog::done at the end closes it.
    const bool ok = result == QDialog::Accepted;
    // an open cell editor hands its text to the field when it loses the focus
    if (QWidget *focus = QApplication::focusWidget(); focus && focus != dbgBesFFod && dbgBesFFod->isAncestorOf(focus))
        dbgBesFFod->setFocus();
    bool closes = true;
    try {
        // Only OK asks the question. It comes before the wait cursor is created, so the cursor
        // does not cover a message box.
        if (ok && !editor_->CloseQuery(true))
            return;
        platform::ui::WaitCursor wait;
        // The editor gets true only for OK without AutoClose. Cancel passes false, and so does OK
        // with AutoClose set, though the dialog's result is then still Accepted.
        closes = editor_->Close(ok && !editor_->AutoClose);
    } catch (...) {
        shell::ReportException(std::current_exception());
        return;   // a pending row that cannot be posted keeps the dialog open
    }
    if (!closes)
        return;
    QDialog::done(result);
}

void TFstGrpEditDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        shell::ShowHelp(kHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFstGrpEditDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+Tab and Ctrl+Shift+Tab choose the next and the previous tab, wherever the focus is
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        // One key press can arrive both as ShortcutOverride and as KeyPress. Both are swallowed so
        // that no widget uses the key itself, but the tab is cycled only on KeyPress, or it would
        // move two steps.
        auto *key = static_cast<QKeyEvent *>(event);
        // Qt usually reports Shift+Tab as Key_Backtab, so both keys are tested, and either Backtab
        // or the Shift modifier means backwards.
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && (key->modifiers() & Qt::ControlModifier)) {
            if (event->type() == QEvent::KeyPress)
                guarded([&] { editor_->CycleTab(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier)); });
            event->accept();
            return true;
        }
    }
    if (watched == tbsFstGrp)
        return tabBarEvent(event);
    // Moving into a cell editor inside the grid is not leaving it, hence the ancestor test. The
    // event itself still goes on to the grid.
    if (watched == dbgBesFFod && event->type() == QEvent::FocusOut
        && !dbgBesFFod->isAncestorOf(QApplication::focusWidget()))
        guarded([this] { editor_->uteBesFFod.CheckBrowseMode(); });   // leaving the grid posts its row
    if ((watched == dcbUtfSysGrf || watched == dcbUtfSysKrf) && event->type() == QEvent::FocusIn)
        editor_->FeedingSystemListEntered();
    return QDialog::eventFilter(watched, event);
}

// The tab strip: a click asks the editor before the tab changes; a tab dragged
// onto another place moves the alternative after the question (our own drag:
// the strip itself never reorders).
bool TFstGrpEditDlg::tabBarEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        // Returning true hides the event from QTabBar. The strip therefore never changes tab by
        // itself; the visible tab follows the editor through syncTabs.
        if (me->button() != Qt::LeftButton)
            return true;
        const int index = tbsFstGrp->tabAt(me->position().toPoint());
        // Here DragSource holds a tab index, while the feed grid stores a row number in the same
        // field. Each drag sets it anew at the press.
        editor_->DragSource = index;
        tabPressPos_ = me->position().toPoint();
        tabDragArmed_ = index >= 0;
        if (index >= 0 && index != editor_->TabIndex())
            guarded([&] { editor_->ChangeTab(index); });
        // Runs whether the change was accepted or refused, so the strip shows the alternative the
        // editor really stands on.
        syncTabs();
        return true;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        // A drag starts only after a press on a tab and enough movement. The distance is the sum
        // of both directions: with a limit of 10 pixels, 6 across and 4 down is enough.
        if (tabDragArmed_ && (me->buttons() & Qt::LeftButton)
            && (me->position().toPoint() - tabPressPos_).manhattanLength() >= QApplication::startDragDistance()) {
            // Disarmed before exec, which runs its own event loop until the drop; the release that
            // ends the drag may not reach this handler.
            tabDragArmed_ = false;
            auto *drag = new QDrag(tbsFstGrp);
            drag->setMimeData(platform::ds::NewDragMimeData(tbsFstGrp));
            drag->exec(Qt::MoveAction);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        tabDragArmed_ = false;
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The cast fits both cases, because QDragEnterEvent derives from QDragMoveEvent.
        auto *de = static_cast<QDragMoveEvent *>(event);
        if (qobject_cast<QTabBar *>(platform::ds::DragSourceOf(de->mimeData())))
            de->acceptProposedAction();
        else
            de->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *de = static_cast<QDropEvent *>(event);
        // Rows dragged from the two grids carry another source and are ignored here.
        if (!qobject_cast<QTabBar *>(platform::ds::DragSourceOf(de->mimeData())))
            return true;
        de->acceptProposedAction();
        // A drop beside the tabs gives -1, which is passed on for DropTab to judge.
        const int target = tbsFstGrp->tabAt(de->position().toPoint());
        const int from = editor_->DragSource;
        guarded([&] { editor_->DropTab(from, target); });
        syncTabs();
        return true;
    }
    default:
        // Painting, resizing and the rest go on to the tab bar as usual.
        return false;
    }
}

int ShowFstGrpEditDlg(QWidget *parent, int idFstGrp)
{
    // Without a herd connection, the global settings or the NorFor module there is nothing to
    // edit, and the caller sees the same result as for Cancel.
    if (!DbGlobals || !DbGlobals->CurBesConnection || !Globals || !NorForData)
        return QDialog::Rejected;
    TClientDataSet &herdFeeds = NorForData->cdsHerdFeedStuffs;
    // The dialog works on the module's own herd table, so it is loaded here if no other window has
    // opened it.
    if (!herdFeeds.Active())
        NorForData->LoadHerdFeedStuffs(Globals->HerdKey());
    TFstGrpEditDlg dlg(DbGlobals->CurBesConnection.get(), herdFeeds, Globals->IdPnr, Globals->KDPARAFLAG, parent);
    // Set before the dialog runs, because activation takes place when it is shown. Zero or a
    // negative number falls back to alternative 1.
    dlg.Editor().IdFstGrp = idFstGrp > 0 ? idFstGrp : 1;
    return shell::ExecDialog(dlg);
}
