/*
 * Builds the feed budget window and passes what the user does in it to a core object that holds
 * the data sets and runs the calculation. The constructor makes the grids and panels, opens the
 * core, binds the grids to its data sources and then installs the callbacks. After that, widget
 * handlers call the core, many of them inside Guard, and the core calls back when the budget is
 * scrolled or a row is saved. Follow-up work after a saved row is queued, so it starts when the
 * grid has finished with that row. Which grid is active is kept in the core; focus changes move
 * it, and it decides what new, delete and commit act on.
 */
#include "budget/FodBdgForm.h"

#include "CommonSql/ExtUtils.h"
#include "CommonSql/FormatSettings.h"
#include "app/Globals.h"
#include "app/GridUtils.h"
#include "app/Trace.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShellSupport.h"
#include "budget/AddFodBdg.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FlagGuard.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/LeaveCheck.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

using namespace platform::ds;

namespace fodbdg {

namespace {

// An information line's place in the window's list of them.
constexpr int kInfoLineRole = Qt::UserRole;

// A click on a column title makes that column the current one.
void TitleMouseDown(DataGrid &g, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)
{
    int column = -1;
    QPoint press;
    GridTitleMouseDown(g, x, y, column, press);
    // The press point is kept as a property of the grid itself, because the title handlers are
    // free functions shared by several grids. Each grid thus has its own press for TitleMouseUp to
    // hand on.
    g.setProperty("pressPos", press);
}

void TitleMouseUp(DataGrid &g, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y)
{
    if (b != Qt::LeftButton)
        return;
    int column = -1;
    // With no earlier press on this grid the property is unset and toPoint gives (0, 0).
    QPoint press = g.property("pressPos").toPoint();
    if (GridTitleMouseUp(g, x, y, column, press) == 5 && column >= 0)
        g.SetSelectedField(g.ColumnField(column) ? g.ColumnField(column)->FieldName() : QString());
}

// Runs one handler of a control; an error is shown, never passed to Qt.
void Guard(const std::function<void()> &fn)
{
    // Code after a Guard call carries on even when the handler failed. A caller that needs the
    // outcome therefore sets a result to the failure value first and lets the handler overwrite
    // it, as the leave check of the header edits does.
    try {
        fn();
    } catch (...) {
        shell::ReportException(std::current_exception());
    }
}

} // namespace

// ---- timeline bar ---------------------------------------------------------------------

TTimelineBar::TTimelineBar(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(18);
    // Without tracking, move events come only while a button is down, and the hand cursor of
    // mouseMoveEvent would not follow the mouse.
    setMouseTracking(true);
}

// The width is in pixels, and a width of 0 or less hides the bar; the fixed width is still kept at
// 1 or more. The explicit update is needed because new segments at an unchanged width would not
// cause a repaint by themselves.
void TTimelineBar::SetSegments(int barWidth, std::vector<TTimelineSegment> segments)
{
    barWidth_ = barWidth;
    segments_ = std::move(segments);
    setFixedWidth(std::max(barWidth_, 1));
    setVisible(barWidth_ > 0);
    update();
}

// A segment covers its left pixel but not the one after its end: with left 10 and width 20 it
// takes x from 10 to 29, and 30 belongs to the next. Where segments overlap, the first in the list
// is found. The pointer leads into segments_ and is valid until the next SetSegments.
const TTimelineSegment *TTimelineBar::SegmentAt(int x) const
{
    for (const TTimelineSegment &s : segments_)
        if (x >= s.left && x < s.left + s.width)
            return &s;
    return nullptr;
}

// The order of drawing counts: background and frame first, then for each segment the fill, the
// separator over it and the name on top. Segments leave one pixel free above and below for the
// frame. A negative separatorLeft means no separator; otherwise it is a position in the bar, not
// an offset within the segment.
void TTimelineBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    p.setPen(palette().mid().color());
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    for (const TTimelineSegment &s : segments_) {
        const QRect r(s.left, 1, s.width, height() - 2);
        p.fillRect(r, s.calculated ? kCalculatedColor : kNotCalculatedColor);
        if (s.separatorLeft >= 0)
            p.fillRect(QRect(s.separatorLeft, 1, 1, height() - 2), kSeparatorColor);
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, FitTextToWidth(QFontMetrics(font()), s.name, s.width));
    }
}

void TTimelineBar::mouseMoveEvent(QMouseEvent *e)
{
    setCursor(SegmentAt(int(e->position().x())) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Nothing happens beside the segments, on a segment whose id is not positive, or while no callback
// is set.
void TTimelineBar::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (const TTimelineSegment *s = SegmentAt(int(e->position().x())); s && s->id > 0 && OnSegmentDblClick)
        OnSegmentDblClick(*s);
}

// ---- creation -------------------------------------------------------------------------

TFodBdgForm::TFodBdgForm(shell::TMainForm &frame, TSqlConnection &herd, TSqlConnectionPtr norFor)
    : TShellChild(frame, shell::wnd::FodBdg, 1), herd_(herd), norFor_(std::move(norFor))
{
    setObjectName(QStringLiteral("FodBdgForm"));
    setWindowTitle(QStringLiteral("Foderbudget"));
    setProperty("helpContext", 2510);
    // The caller may leave the NorFor connection out, and the window then makes one of its own.
    // This has to come before the core is built, since the core is given the connection's database
    // handle.
    if (!norFor_)
        norFor_ = NewSqlServerConnection(Globals->NorForDBHost, Globals->NorForDBName);
    core_ = std::make_unique<TFodBdgFormCore>(herd_, norFor_->database(), Globals ? qint64(Globals->HerdKey()) : 0);
    // The grids must exist before the builders, which place them in their layouts. The data
    // sources are bound after the core has opened, and the hooks come last, so that opening and
    // binding do not call back into a window that is still being set up.
    createGrids();
    buildList();
    pnlTop = buildTop();
    QWidget *results = buildResults(buildTimeline());
    pnlBottom = buildInventory();
    buildSplitters(results);
    core_->Open();
    showGrids();
    hookCore();
    hookFocus();
    hookGrids();
}

TFodBdgForm::~TFodBdgForm()
{
    // the grids go before the data sets they show
    for (DataGrid *g : {dbgSelect, dbgFbPlanQlmst, dbgFbPlanUdFst, dbgFbF, dbgBehov, dbgFodInv})
        if (g)
            g->SetDataSource(nullptr);
    // Reset by hand, once no grid shows its data sets any longer. Focus changes can still arrive
    // while the window is being taken down, and focusMoved tests core_ to leave those alone.
    core_.reset();
}

// ---- builders -------------------------------------------------------------------------

namespace {
DataGrid *NewGrid(QWidget *parent, const QString &name)
{
    auto *g = new DataGrid(parent);
    g->setObjectName(name);
    g->SetTitleLines(2);
    return g;
}
} // namespace

void TFodBdgForm::createGrids()
{
    // made first, so that they lead the focus chain
    dbgSelect = NewGrid(this, QStringLiteral("dbgSelect"));
    dbgFbPlanQlmst = NewGrid(this, QStringLiteral("dbgFbPlanQlmst"));
    dbgFbPlanUdFst = NewGrid(this, QStringLiteral("dbgFbPlanUdFst"));
    dbgFbF = NewGrid(this, QStringLiteral("dbgFbF"));
    dbgBehov = NewGrid(this, QStringLiteral("dbgBehov"));
    dbgFodInv = NewGrid(this, QStringLiteral("dbgFodInv"));
}

void TFodBdgForm::buildList()
{
    dbgSelect->SetReadOnly(true);
    dbgSelect->SetRowSelect(true);
    dbgSelect->setMinimumWidth(kMinListWidth);
    dbgSelect->setMaximumWidth(kMaxListWidth);
    pmuSelect = new QMenu(this);
    mniArchive = pmuSelect->addAction(QStringLiteral("&Arkivera..."));
    mniShowArchived = pmuSelect->addAction(QStringLiteral("&Visa arkiverade"));
    mniShowArchived->setCheckable(true);
    connect(mniArchive, &QAction::triggered, this, [this] { Guard([this] { ArchiveBudget(); }); });
    // triggered comes from the user's choice and not from setChecked, so popupListMenu can bring
    // the tick up to date without running SetShowArchived.
    connect(mniShowArchived, &QAction::triggered, this, [this](bool on) { Guard([&] { SetShowArchived(on); }); });
    dbgSelect->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgSelect, &QWidget::customContextMenuRequested, this, &TFodBdgForm::popupListMenu);
}

void TFodBdgForm::popupListMenu(const QPoint &pos)
{
    mniShowArchived->setChecked(GetShowArchived());
    pmuSelect->popup(dbgSelect->viewport()->mapToGlobal(pos));
}

QWidget *TFodBdgForm::buildProperties()
{
    pnlProperties = new QWidget(this);
    btnHideList = new QPushButton(QStringLiteral("<"), pnlProperties);
    btnHideList->setObjectName(QStringLiteral("btnHideList"));
    btnShowList = new QPushButton(QStringLiteral(">"), pnlProperties);
    btnShowList->setObjectName(QStringLiteral("btnShowList"));
    for (QPushButton *b : {btnHideList, btnShowList})
        b->setFixedWidth(22);
    btnArchived = new QPushButton(ShowArchivedCaption(false), pnlProperties);
    btnArchived->setObjectName(QStringLiteral("btnArchived"));
    btnArchived->setCheckable(true);
    connect(btnHideList, &QPushButton::clicked, this, [this] { SetListVisible(false); });
    connect(btnShowList, &QPushButton::clicked, this, [this] { SetListVisible(true); });
    // clicked, unlike toggled, is not sent by setChecked. SetShowArchived can therefore set this
    // button without being called a second time from here.
    connect(btnArchived, &QPushButton::clicked, this, [this](bool on) { Guard([&] { SetShowArchived(on); }); });

    auto edit = [this](const QString &name) {
        auto *e = new QLineEdit(pnlProperties);
        e->setObjectName(name);
        return e;
    };
    dbeBeNamn = edit(QStringLiteral("dbeBeNamn"));
    dbeBeNamn->setMaxLength(30);
    dbeDaFom = edit(QStringLiteral("dbeDaFom"));
    dbeDaTom = edit(QStringLiteral("dbeDaTom"));
    dbeDtBer = edit(QStringLiteral("dbeDtBer"));
    dbeDtBer->setReadOnly(true);
    for (QLineEdit *e : {dbeDaFom, dbeDaTom})
        e->setMaximumWidth(90);
    // Enter, or leaving an edit, stores what was typed; a refused text keeps the edit
    for (QLineEdit *e : {dbeBeNamn, dbeDaFom, dbeDaTom}) {
        e->installEventFilter(this);
        connect(e, &QLineEdit::returnPressed, this, [this, e] { Guard([&] { storeHeaderEdit(*e); }); });
        platform::ui::CheckOnLeave(e, [this, e] {
            // Starts as false so that an error inside Guard counts as not stored and keeps the
            // focus in the edit. Enter and leaving both end in storeHeaderEdit, which does nothing
            // for an unmodified text, so Enter followed by a leave stores once.
            bool stored = false;
            Guard([&] { stored = storeHeaderEdit(*e); });
            return stored;
        });
    }

    auto *props = new QGridLayout(pnlProperties);
    props->setContentsMargins(4, 4, 4, 4);
    auto *nav = new QHBoxLayout;
    nav->addWidget(btnHideList);
    nav->addWidget(btnShowList);
    nav->addWidget(btnArchived);
    nav->addStretch();
    props->addLayout(nav, 0, 0, 1, 4);
    props->addWidget(new QLabel(QStringLiteral("Namn"), pnlProperties), 1, 0);
    props->addWidget(dbeBeNamn, 1, 1, 1, 3);
    props->addWidget(new QLabel(QStringLiteral("Datum"), pnlProperties), 2, 0);
    props->addWidget(dbeDaFom, 2, 1);
    props->addWidget(new QLabel(QStringLiteral("-"), pnlProperties), 2, 2);
    props->addWidget(dbeDaTom, 2, 3);
    props->addWidget(new QLabel(QStringLiteral("Beräknad"), pnlProperties), 3, 0);
    props->addWidget(dbeDtBer, 3, 1, 1, 3);
    props->setRowStretch(4, 1);
    return pnlProperties;
}

QWidget *TFodBdgForm::buildTop()
{
    auto *panel = new QWidget(this);
    auto *top = new QHBoxLayout(panel);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(buildProperties());
    top->addWidget(buildPlanGrid(true), 3);
    top->addWidget(buildPlanGrid(false), 3);
    return panel;
}

QWidget *TFodBdgForm::buildTimeline()
{
    auto *timeline = new QWidget(this);
    auto *tl = new QGridLayout(timeline);
    tl->setContentsMargins(4, 2, 4, 2);
    tl->setVerticalSpacing(1);
    // The bars follow the order of kTimelineBars, and the first entry has to be the cows:
    // ShowQlmstTimeline fills bars[0] with the cow segments, and ShowUdFstTimeline fills the bars
    // from index 1 on with the kinds at the same index.
    for (size_t i = 0; i < std::size(kTimelineBars); ++i) {
        const TAnimalKind kind = kTimelineBars[i];
        bars[i] = new TTimelineBar(timeline);
        bars[i]->setObjectName(QStringLiteral("shpBar%1").arg(i + 1));
        tl->addWidget(new QLabel(AnimalKindGroupName(kind), timeline), int(i), 0);
        tl->addWidget(bars[i], int(i), 1, Qt::AlignLeft);
        // A segment's id belongs to a different table depending on the bar: a type ration for the
        // cows, a young-stock ration for the other kinds. The kind is captured by value because
        // the loop variable is gone when the double click comes.
        bars[i]->OnSegmentDblClick = [this, kind](const TTimelineSegment &s) {
            Guard([&] { kind == kCows ? OpenQlmst(s.id, false) : OpenUdFst(s.id, false); });
        };
    }
    chkShowFeedStuff = new QCheckBox(QStringLiteral("&Ingående fodermedel"), timeline);
    chkShowFeedStuff->setObjectName(QStringLiteral("chkShowFeedStuff"));
    // toggled also fires when restoreLayout sets the box, so a restored tick reaches the core by
    // the same way as a click. The box starts unticked, and restoring an unticked state therefore
    // sends nothing. The same holds for chkFiltInv.
    connect(chkShowFeedStuff, &QCheckBox::toggled, this, &TFodBdgForm::includedFeedsToggled);
    tl->addWidget(chkShowFeedStuff, 0, 2);
    tl->setColumnStretch(2, 1);
    return timeline;
}

QWidget *TFodBdgForm::buildResults(QWidget *timeline)
{
    tbcFbF = new QTabBar(this);
    tbcFbF->setObjectName(QStringLiteral("tbcFbF"));
    // The tabs are added before the signal is connected. QTabBar makes the first added tab current
    // and signals it, which would otherwise run SelectTab before the core has been opened.
    for (int tab = 0; tab < kResultTabCount; ++tab)
        tbcFbF->addTab(ResultTabCaption(TResultTab(tab)));
    connect(tbcFbF, &QTabBar::currentChanged, this, [this](int tab) { Guard([&] { SelectTab(TResultTab(tab)); }); });
    auto *results = new QWidget(this);
    auto *rl = new QVBoxLayout(results);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    rl->addWidget(timeline);
    rl->addWidget(tbcFbF);
    // Both result grids share this space. SelectTab shows one and hides the other; until its first
    // call the need overview is the one on show.
    rl->addWidget(dbgBehov, 1);
    rl->addWidget(dbgFbF, 1);
    dbgFbF->hide();
    return results;
}

QWidget *TFodBdgForm::buildInventory()
{
    auto *panel = new QWidget(this);
    auto *bl = new QVBoxLayout(panel);
    bl->setContentsMargins(0, 0, 0, 0);
    auto *invHead = new QHBoxLayout;
    invHead->addWidget(new QLabel(QStringLiteral("Inventering"), panel));
    chkFiltInv = new QCheckBox(QStringLiteral("&Visa inventering för aktuell rad"), panel);
    chkFiltInv->setObjectName(QStringLiteral("chkFiltInv"));
    connect(chkFiltInv, &QCheckBox::toggled, this, [this](bool on) { Guard([&] { inventoryFilterToggled(on); }); });
    invHead->addWidget(chkFiltInv);
    invHead->addStretch();
    bl->addLayout(invHead);
    bl->addWidget(dbgFodInv, 1);
    lbxInfo = new QListWidget(panel);
    lbxInfo->setObjectName(QStringLiteral("lbxInfo"));
    lbxInfo->setMaximumHeight(60);
    // itemEntered is sent only with mouse tracking on, and the cursor over the lines depends on
    // it.
    lbxInfo->setMouseTracking(true);
    QPalette pal = lbxInfo->palette();
    pal.setColor(QPalette::Text, Qt::red);
    lbxInfo->setPalette(pal);
    lbxInfo->hide();
    connect(lbxInfo, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        Guard([&] { infoLineChosen(*item); });
    });
    connect(lbxInfo, &QListWidget::itemEntered, this, [this](QListWidgetItem *item) {
        lbxInfo->viewport()->setCursor(infoLineOf(*item).archived ? Qt::ArrowCursor : Qt::PointingHandCursor);
    });
    bl->addWidget(lbxInfo);
    return panel;
}

// The flag chooses between the two plan grids throughout the window: true stands for the cows'
// type rations (IDQLMST), false for the young-stock rations (IDUDFST). The two grids are alike
// apart from names, captions and the field that gets the drop-down.
QWidget *TFodBdgForm::buildPlanGrid(bool type)
{
    DataGrid *grid = type ? dbgFbPlanQlmst : dbgFbPlanUdFst;
    grid->SetCalcFieldsEditable(true);
    // "Öppna quelmirastat..." / "Öppna ungdjursfoderstat..."
    auto *menu = new QMenu(grid);
    menu->setObjectName(type ? QStringLiteral("pmuFbPlanQlmst") : QStringLiteral("pmuFbPlanUdFst"));
    QAction *openItem = menu->addAction(type ? QStringLiteral("Öppna quelmirastat...") : QStringLiteral("Öppna ungdjursfoderstat..."));
    openItem->setObjectName(type ? QStringLiteral("pmuFbPlanQlmstOpen") : QStringLiteral("pmuFbPlanUdFstOpen"));
    connect(openItem, &QAction::triggered, this, [this, type] { Guard([&] { openPlanRation(type); }); });
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this, menu, type](const QPoint &pos) {
        popupPlanMenu(type, *menu, pos);
    });
    // The ration names are read when an editor is made, not here: the grids are built before the
    // core is opened, and a later editor gets the names of that moment.
    grid->SetCellEditor(type ? QStringLiteral("QlmstDesc") : QStringLiteral("UdFstDesc"), [this, type](QWidget *parent) -> QWidget * {
        auto *combo = new QComboBox(parent);
        combo->setObjectName(type ? QStringLiteral("dlcIDQLMST") : QStringLiteral("dlcIDUDFST"));
        combo->addItems(core_->RationNames(type));
        return combo;
    });
    return grid;
}

void TFodBdgForm::buildSplitters(QWidget *results)
{
    splitV = new QSplitter(Qt::Vertical, this);
    // The order of adding is what saveLayout and restoreLayout rely on: in splitV index 0 is the
    // top panel, 1 the results and 2 the inventory, and in splitH index 0 is the budget list.
    // Moving or inserting a part means changing the indexes there too.
    splitV->addWidget(pnlTop);
    splitV->addWidget(results);
    splitV->addWidget(pnlBottom);
    // The results in the middle take up the change when the window is resized, while the panels
    // above and below keep their height as far as possible.
    splitV->setStretchFactor(1, 1);
    splitH = new QSplitter(Qt::Horizontal, this);
    splitH->setObjectName(QStringLiteral("splitH"));
    splitH->addWidget(dbgSelect);
    splitH->addWidget(splitV);
    splitH->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitH);
}

void TFodBdgForm::showGrids()
{
    TFodBdgFormCore &c = *core_;
    dbgSelect->SetDataSource(&c.dsrBesFb);
    dbgSelect->SetSelected(BudgetListColumns());
    dbgFbPlanQlmst->SetDataSource(&c.dsrBesFbPlanQlmst);
    dbgFbPlanQlmst->SetSelected(PlanColumns(true));
    dbgFbPlanUdFst->SetDataSource(&c.dsrBesFbPlanUdFst);
    dbgFbPlanUdFst->SetSelected(PlanColumns(false));
    // The two result grids are bound here without columns. Their columns come from
    // BuildResultColumns, which runs again whenever the budget or the tab changes and after a
    // calculation.
    dbgFbF->SetDataSource(&c.dsrBesFbF);
    dbgBehov->SetDataSource(&c.dsrBehov);
    dbgFodInv->SetDataSource(&c.dsrBesFodInv);
    dbgFodInv->SetSelected(InventoryColumns());
    dbgFodInv->SetCalcFieldsEditable(true);
    dbgFodInv->SetCellEditor(QStringLiteral("FeedDesc"), [this](QWidget *parent) -> QWidget * {
        auto *combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("dlcFodInvFeed"));
        for (const QString &fod : core_->InventoryFeeds())
            combo->addItem(core_->FeedDesc(fod));
        return combo;
    });
    for (DataGrid *g : {dbgFbF, dbgBehov})
        g->SetFixedCols(3);
}

// ---- wiring ---------------------------------------------------------------------------

void TFodBdgForm::hookCore()
{
    TFodBdgFormCore &c = *core_;
    c.OnBudgetScrolled = [this] { budgetScrolled(); };
    c.OnPlanSaved = [this](bool type) { afterPlanChange(type); };
    c.OnPlanRefreshed = [this](bool type) { type ? ShowQlmstTimeline() : ShowUdFstTimeline(); };
    c.OnRepaint = [this] { repaintGrids(); };
    // a dry matter or spill saved in either grid: the other grid and the colours follow once the grid is at rest
    c.OnResultSaved = [this](TDataSet &ds) {
        // With the window as context object, Qt drops the queued call if the window is deleted
        // before it runs. The other queued calls here are made the same way.
        QMetaObject::invokeMethod(this, [this, &ds] { Guard([&] { core_->ResultSaved(ds); }); }, Qt::QueuedConnection);
    };
    // a value typed before the row's ration or feedstuff goes once its refusal is shown; the cell of the choice comes next
    c.OnChooseFirst = [this](TActiveGrid kind) {
        QMetaObject::invokeMethod(this, [this, kind] {
            DataGrid *grid = gridOf(kind);
            grid->CancelEditing();
            grid->SetSelectedField(kind == TActiveGrid::PlanQlmst   ? QStringLiteral("QlmstDesc")
                                   : kind == TActiveGrid::PlanUdFst ? QStringLiteral("UdFstDesc")
                                                                    : QStringLiteral("FeedDesc"));
            grid->setFocus();
        }, Qt::QueuedConnection);
    };
    c.OnInventorySaved = [this] {
        // An inventory row changes the stock but not the need, so a run limited to the supply is
        // enough. Plan and spill changes need the whole run.
        QMetaObject::invokeMethod(this, [this] { Guard([this] { CalculateBudget(true); }); }, Qt::QueuedConnection);
    };
}

void TFodBdgForm::hookFocus()
{
    for (auto [grid, kind] : {std::pair{dbgFbPlanQlmst, TActiveGrid::PlanQlmst}, std::pair{dbgFbPlanUdFst, TActiveGrid::PlanUdFst},
                              std::pair{dbgFodInv, TActiveGrid::Inventory}}) {
        // Each focus change in the program reaches all three handlers, and each of them judges it
        // for its own grid. The grid is the context object, so the connection ends with it.
        connect(qApp, &QApplication::focusChanged, grid, [this, grid, kind](QWidget *, QWidget *now) {
            Guard([&] { focusMoved(*grid, kind, now); });
        });
    }
}

void TFodBdgForm::focusMoved(const DataGrid &grid, TActiveGrid kind, QWidget *now)
{
    if (!core_)   // the window is going: its widgets hand the focus on
        return;
    // A message, a dialog or a cell's drop-down takes the focus into a window of
    // its own: that is no leave, the focus comes back to the grid. Leaving the
    // budget window for another child window commits through FormDeactivate.
    // The window's own state says which grid was left, whichever grid hears first.
    if (!now || now->window() != grid.window())
        return;
    // Focus on a cell editor or another widget inside the grid counts as focus in the grid.
    const bool has = now == &grid || grid.isAncestorOf(now);
    // Going from the inventory to a plan grid, the plan grid's handler is called first, as it was
    // connected first. It leaves the inventory itself and then enters its own grid, and the
    // inventory's handler afterwards finds another grid active and does nothing. In the other
    // direction the plan grid's handler leaves first and the inventory's then enters. A refused
    // leave stops the entry, so the grid with the unsaved row stays active.
    if (has && ActiveGrid() != kind) {
        if (ActiveGrid() != TActiveGrid::None && !leaveGridFor(now))
            return;
        EnterGrid(kind);
    } else if (!has && ActiveGrid() == kind) {
        leaveGridFor(now);
    }
}

bool TFodBdgForm::leaveGridFor(QWidget *now)
{
    // Looked up before LeaveGrid, which may change the active grid; after a refusal this is where
    // the focus goes back.
    DataGrid *left = gridOf(ActiveGrid());
    try {
        LeaveGrid();
        return true;
    } catch (...) {
        shell::ReportException(std::current_exception());
    }
    // Refused (a row that cannot be saved): within the window the user stays
    // at the row, and the press that moved the focus does nothing more, so
    // the budget list does not move to another budget over it.
    if (left && now && isAncestorOf(now)) {
        SwallowPressAfterRefusal();
        left->setFocus();
    }
    // False tells focusMoved not to enter the new grid. It is returned also when the focus went to
    // a widget outside this window, where the error is shown but the focus is not pulled back.
    return false;
}

// Null for None, which leaveGridFor checks for before it uses the result.
DataGrid *TFodBdgForm::gridOf(TActiveGrid kind) const
{
    switch (kind) {
    case TActiveGrid::PlanQlmst: return dbgFbPlanQlmst;
    case TActiveGrid::PlanUdFst: return dbgFbPlanUdFst;
    case TActiveGrid::Inventory: return dbgFodInv;
    case TActiveGrid::None: break;
    }
    return nullptr;
}

void TFodBdgForm::hookGrids()
{
    dbgSelect->OnCalcCellColors = [this](DataGrid &g, Field *, bool, CellAttributes &a) {
        // The colour goes by the row being painted, not by the current row, since the grid asks
        // for cells all over the list.
        if (core_->ArchivedAt(g.PaintingRow()))
            a.Text = palette().color(QPalette::Disabled, QPalette::Text);
    };
    for (DataGrid *g : {dbgFbF, dbgBehov, dbgFbPlanQlmst, dbgFbPlanUdFst}) {
        g->OnMouseDown = TitleMouseDown;
        g->OnMouseUp = TitleMouseUp;
    }
    for (DataGrid *g : {dbgFbF, dbgBehov}) {
        g->OnFieldChanged = [this](DataGrid &grid, Field *f) { resultFieldChanged(grid, f); };
        g->OnCalcCellColors = [this](DataGrid &grid, Field *f, bool, CellAttributes &a) { resultCellColors(grid, f, a); };
    }
    dbgFodInv->OnCalcCellColors = [this](DataGrid &g, Field *, bool, CellAttributes &a) {
        a.Text = cellText(core_->InventoryRowGreyed(g.PaintingRow()) ? TCellText::Grey : TCellText::Black);
    };
    dbgFbF->setMouseTracking(true);
    dbgFbF->OnMouseMove = [this](DataGrid &g, Qt::KeyboardModifiers, int x, int y) { stockHintAt(g, x, y); };
}

void TFodBdgForm::resultFieldChanged(DataGrid &grid, Field *f)
{
    // a spill: saved and calculated once the grid is at rest
    if (!f || !f->FieldName().contains(QLatin1String("pcspill"), Qt::CaseInsensitive))
        return;
    // The name test looks for a part of the name and ignores case, so every field whose name
    // contains it counts as a spill. The data set is noted now, and the queued call then works on
    // the one in which the change was made.
    TDataSet *ds = grid.GetDataSet();
    QMetaObject::invokeMethod(this, [this, ds] { Guard([&] { spillChanged(*ds); }); }, Qt::QueuedConnection);
}

void TFodBdgForm::resultCellColors(DataGrid &grid, Field *f, CellAttributes &a) const
{
    if (!f)
        return;
    const TCellLook look = core_->ResultCellLook(*grid.GetDataSet(), grid.PaintingRow(), f->FieldName());
    a.Text = cellText(look.text);
    if (look.windowBackground)
        a.Background = palette().color(QPalette::Window);
}

void TFodBdgForm::stockHintAt(DataGrid &g, int x, int y)
{
    int column = -1, row = -1;
    const int hit = GridHintHitTest(g, x, y, column, row);
    // After these three results the hint on show stays as it is. After any other result it is
    // taken away first, and a new one is put up only for result 4 with a real column.
    if (hit == 0 || hit == 2 || hit == 3)
        return;
    g.setToolTip(QString());
    QToolTip::hideText();
    if (hit != 4 || column < 0)
        return;
    Field *f = g.ColumnField(column);
    const QString hint = f ? core_->StockHint(row, f->FieldName()) : QString();
    // The hint is both set as the grid's tool tip and shown at once: showText gives it without the
    // usual hover delay, and the tool tip keeps Qt's own hover in step with it. An empty hint
    // clears the old one.
    g.setToolTip(hint);
    if (!hint.isEmpty())
        QToolTip::showText(g.mapToGlobal(QPoint(x, y)), hint, &g);
}

// Grey follows the palette's disabled text, so it suits the user's colour scheme, while the other
// colours are fixed. Black, and a value that has no case, end at the return below the switch.
QColor TFodBdgForm::cellText(TCellText text) const
{
    switch (text) {
    case TCellText::Grey: return palette().color(QPalette::Disabled, QPalette::Text);
    case TCellText::Blue: return Qt::blue;
    case TCellText::Red: return Qt::red;
    case TCellText::Black: break;
    }
    return Qt::black;
}

void TFodBdgForm::includedFeedsToggled(bool on)
{
    // A repaint is enough, without reading data again: the grids ask for each cell's colours while
    // painting, through the handlers set in hookGrids.
    core_->ShowIncludedFeeds = on;
    repaintGrids();
}

void TFodBdgForm::inventoryFilterToggled(bool on)
{
    core_->FilterInventory = on;
    ApplyInventoryFilter();
    UpdateEditState();
}

void TFodBdgForm::openPlanRation(bool type)
{
    TUniTable &t = type ? core_->uteBesFbPlanQlmst : core_->uteBesFbPlanUdFst;
    const int id = t.FieldByName(type ? QStringLiteral("IDQLMST") : QStringLiteral("IDUDFST")).AsInteger();
    type ? OpenQlmst(id, false) : OpenUdFst(id, false);
}

void TFodBdgForm::popupPlanMenu(bool type, QMenu &menu, const QPoint &pos)
{
    // refused without a message on an empty grid
    const TUniTable &t = type ? core_->uteBesFbPlanQlmst : core_->uteBesFbPlanUdFst;
    if (t.Active() && !t.IsEmpty())
        menu.popup((type ? dbgFbPlanQlmst : dbgFbPlanUdFst)->viewport()->mapToGlobal(pos));
}

void TFodBdgForm::repaintGrids()
{
    for (DataGrid *g : {dbgFbF, dbgBehov, dbgFodInv})
        g->viewport()->update();
}

// ---- the current budget -------------------------------------------------------------

QVariant TFodBdgForm::CurrentValue(const QString &name) const
{
    // Answers for the budget key alone, in any letter case. Other names, and a budget number of 0,
    // give an invalid QVariant.
    if (name.compare(QLatin1String("IDFB"), Qt::CaseInsensitive) == 0 && core_->CurrentBudget())
        return core_->CurrentBudget();
    return {};
}

TResultTab TFodBdgForm::CurrentTab() const { return TResultTab(tbcFbF->currentIndex()); }

QString TFodBdgForm::storedHeaderText(const QLineEdit &edit) const
{
    if (&edit == dbeBeNamn)
        return core_->BudgetName();
    // Any edit other than the name and the start date is taken for the end date, so a new header
    // edit needs a branch of its own here.
    return ShortDate(&edit == dbeDaFom ? core_->BudgetFrom() : core_->BudgetTo());
}

void TFodBdgForm::refreshHeaderEdits()
{
    // Text typed but not yet stored is replaced here. The modified mark is what storeHeaderEdit
    // goes by, so after this the edits count as settled.
    for (QLineEdit *e : {dbeBeNamn, dbeDaFom, dbeDaTom}) {
        e->setText(storedHeaderText(*e));
        e->setModified(false);
    }
    const QDateTime ber = core_->Calculated();
    dbeDtBer->setText(ber.isValid() ? DateTimeToText(ber) : QString());
}

void TFodBdgForm::budgetScrolled()
{
    // The core is moved to the budget before the columns, the edit state and the bars are asked
    // for, as all of these come from the core. Besides the core's own callback, adding, deleting,
    // archiving and the switch for archived budgets end here too.
    platform::FlagGuard scrolling(core_->Scrolling);
    refreshHeaderEdits();
    core_->BudgetScrolled();
    dbgFodInv->SetReadOnly(core_->InventoryReadOnly());
    BuildResultColumns();
    UpdateEditState();
    ShowQlmstTimeline();
    ShowUdFstTimeline();
    // Left out until the window has been activated once: restoring the layout passes through here
    // as well, before Activated is set.
    if (core_->Activated)
        FillInfoLines();
}

// ---- protocol -------------------------------------------------------------------------

void TFodBdgForm::FormActivate(QObject *sender)
{
    // A call sent by the main window itself changes nothing here; the refresh below is for a
    // switch to this window.
    if (sender == &Frame())
        return;
    RegisterDataSource();
    Frame().SetChildButtons(shell::cap::Calc);
    if (!core_->Activated) {
        // Runs before Activated is set. SetShowArchived inside it calls budgetScrolled, which then
        // skips the information lines; the call of budgetScrolled further down fills them when the
        // list is up to date.
        restoreLayout();
        core_->Activated = true;
        UpdateEditState();
        core_->ReleaseFeedLists();
        ApplyInventoryFilter();
    }
    Frame().UpdateTabSet(this);
    // The list is read again at each activation, not just the first, and the parts that depend on
    // the budget are then brought into line with the row that is current afterwards.
    RefreshDataSet(core_->uteBesFb, true);
    budgetScrolled();
    SelectTab(CurrentTab());
    // the normal cursor once the window is up
    QApplication::restoreOverrideCursor();
    // With no budget at all the window goes straight to adding one. The flag keeps an activation
    // that arrives while that dialog is open from starting a second one.
    if (core_->uteBesFb.IsEmpty() && !core_->AddDialogShowing)
        NewRecord();
}

void TFodBdgForm::FormDeactivate(QObject *sender)
{
    if (sender == &Frame() || Frame().AppDeactivating)
        return;
    // Another child window has taken over, so the row being edited is saved now. Within the
    // window, leaving a grid is handled by focusMoved instead.
    if (Frame().ActiveChild() && Frame().ActiveChild() != this)
        CommitActiveGrid();
    // While this window is still the active child its data source stays registered, except when it
    // is closing.
    if (!core_->Closing && Frame().ActiveChild() == this)
        return;
    Frame().ClearActiveDataSource();
}

bool TFodBdgForm::SettleBeforeClose()
{
    // pending edits are saved; one that cannot be saved keeps the window open with its error shown
    try {
        // Each step may throw, and the first failure ends the sequence, so the steps after it have
        // not been run when the window stays open.
        PostHeaderEdits();
        if (!platform::ui::EndPendingInput(this))
            return false;
        if (core_->uteBesFb.Active())
            core_->uteBesFb.CheckBrowseMode();
        // All three grids are committed, not just the active one.
        for (TActiveGrid grid : {TActiveGrid::PlanQlmst, TActiveGrid::PlanUdFst, TActiveGrid::Inventory})
            core_->CommitGrid(grid);
    } catch (...) {
        shell::ReportException(std::current_exception());
        return false;
    }
    return true;
}

bool TFodBdgForm::FormCloseQuery()
{
    if (!SettleBeforeClose())
        return false;
    // Set once everything is saved, since a window that stays open must not count as closing. From
    // here on LeaveGrid no longer registers a data source, and FormDeactivate clears the frame's
    // data source even while this is still the active child.
    core_->Closing = true;
    // A layout that cannot be saved is traced and does not stop the window from closing.
    RunOrTrace(QStringLiteral("Window layout not saved (") + windowTitle() + QLatin1Char(')'), [this] { saveLayout(); },
               TRACE_LOCATION);
    return true;
}

void TFodBdgForm::RegisterDataSource()
{
    // The core names the source and its flags according to the active grid, so this has to be
    // called again after each entering or leaving of a grid.
    const auto [source, flags] = core_->ActiveSource();
    Frame().SetActiveDataSource(this, source, flags, 0);
}

void TFodBdgForm::UpdateEditState()
{
    const bool editable = IsEditable();
    for (DataGrid *g : {dbgFbF, dbgBehov})
        g->SetReadOnly(!editable);
    for (DataGrid *g : {dbgFbPlanQlmst, dbgFbPlanUdFst})
        g->SetReadOnly(!core_->PlanEditable());
    dbgFodInv->SetReadOnly(core_->InventoryReadOnly());
    // The header's direct children are first enabled or disabled together, and then the three
    // buttons and the calculation time are switched on again: the list must stay reachable for a
    // budget that cannot be edited, and dbeDtBer is read-only in any case. A new widget on this
    // panel follows the editable state unless it is added below.
    for (QWidget *w : pnlProperties->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->setEnabled(editable);
    for (QPushButton *b : {btnHideList, btnShowList, btnArchived})
        b->setEnabled(true);
    dbeDtBer->setEnabled(true);
    // ChildEnabled is a set of bits, and just the Calc bit is changed; the other buttons keep the
    // state they had.
    std::uint16_t enabled = Frame().ChildEnabled;
    enabled = editable ? (enabled | shell::en::Calc) : (enabled & ~shell::en::Calc);
    Frame().SetChildEnabled(enabled);
}

void TFodBdgForm::CommitActiveGrid() { core_->CommitGrid(core_->ActiveGrid()); }

void TFodBdgForm::EnterGrid(TActiveGrid grid)
{
    core_->EnterGrid(grid);
    RegisterDataSource();
}

void TFodBdgForm::LeaveGrid()
{
    core_->LeaveGrid();
    if (!core_->Closing)
        RegisterDataSource();
}

void TFodBdgForm::NewRecord()
{
    // With a grid active the command concerns a line in that grid, otherwise a whole budget.
    // DeleteRecord makes the same distinction.
    if (ActiveGrid() != TActiveGrid::None) {
        core_->AppendLine();
        return;
    }
    TAddFodBdgDlg dlg(herd_, this);
    platform::FlagGuard showing(core_->AddDialogShowing);
    if (shell::ExecDialog(dlg) != QDialog::Accepted)
        return;
    core_->AddBudget(dlg.BudgetName());
    budgetScrolled();
}

void TFodBdgForm::DeleteRecord()
{
    if (ActiveGrid() != TActiveGrid::None)
        core_->DeleteLine();
    else if (core_->DeleteBudget())
        budgetScrolled();
}

void TFodBdgForm::Recalculate() { CalculateBudget(false); }

// ---- calculation ------------------------------------------------------------------------

std::unique_ptr<QLabel> TFodBdgForm::runPanel()
{
    auto panel = std::make_unique<QLabel>(QStringLiteral("Beräknar foderbudget..."), this);
    panel->setObjectName(QStringLiteral("pnlInfo"));
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameShape(QFrame::Panel);
    panel->setAutoFillBackground(true);
    panel->setFixedSize(240, 40);
    // Centred over the window: at 1000 by 600 the panel of 240 by 40 is placed at (380, 280).
    panel->move((width() - panel->width()) / 2, (height() - panel->height()) / 2);
    panel->raise();
    panel->show();
    // Painted at once, because the calculation keeps the event loop from running and an ordinary
    // paint event would come too late.
    panel->repaint();
    return panel;
}

bool TFodBdgForm::CalculateBudget(bool supplyOnly)
{
    {
        // the panel and the hourglass while the run lasts, however it ends
        std::unique_ptr<QLabel> panel;
        std::optional<platform::ui::WaitCursor> wait;
        // The core calls back when the run is certain to go ahead, so a request that does nothing
        // shows neither panel nor hourglass. Both belong to this block, which also removes them
        // when an error passes through.
        const bool ran = core_->CalculateBudget(supplyOnly, [&] {
            panel = runPanel();
            wait.emplace();
        });
        // False means that nothing ran, for instance because another run is in progress or the
        // budget has no period. The grids are then left as they are.
        if (!ran)
            return false;
        refreshHeaderEdits();
    }
    BuildResultColumns();
    ApplyInventoryFilter();
    FillInfoLines();
    return true;
}

void TFodBdgForm::afterPlanChange(bool type)
{
    // the save itself is done; the calculation follows once the grid is at rest
    QMetaObject::invokeMethod(this, [this, type] {
        Guard([&] {
            CalculateBudget(false);
            type ? ShowQlmstTimeline() : ShowUdFstTimeline();
            RefreshInventory();
            // Checked when the queued call runs, not when the row was saved: by then the user may
            // have left the grid, and the feed list is loaded only for the active one.
            if (ActiveGrid() == (type ? TActiveGrid::PlanQlmst : TActiveGrid::PlanUdFst))
                core_->LoadFeedList(type);
        });
    }, Qt::QueuedConnection);
}

void TFodBdgForm::spillChanged(TDataSet &ds)
{
    // A call that arrives while an earlier one is still saving or calculating is dropped, so the
    // save cannot set off a second run inside the first.
    if (core_->SpillRunning)
        return;
    platform::FlagGuard running(core_->SpillRunning);
    // The row is saved before the run because the need is computed in the database, which would
    // otherwise still have the old spill.
    core_->PostPending(ds);
    CalculateBudget(false);
}

// ---- header ---------------------------------------------------------------------------

bool TFodBdgForm::storeHeaderEdit(QLineEdit &edit)
{
    if (!edit.isModified())
        return true;
    if (&edit == dbeBeNamn)
        SetBudgetName(edit.text());
    else
        SetBudgetDate(&edit == dbeDaFom ? TPeriodEnd::From : TPeriodEnd::To, edit.text());
    // True means that the edit may be left. After a refusal the modified mark is still set and the
    // result is false. An edit that has been disabled gives true even with unsaved text, since the
    // focus cannot be held in it.
    return !edit.isModified() || !edit.isEnabled();
}

void TFodBdgForm::PostHeaderEdits()
{
    for (QLineEdit *e : {dbeBeNamn, dbeDaFom, dbeDaTom})
        if (!storeHeaderEdit(*e))
            throw platform::EAbort();
}

bool TFodBdgForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    // Escape over a typed text, refused or not, gives the stored value back
    // without checking the text; with nothing typed it goes on as usual.
    if (edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // A keypad modifier is disregarded, while Shift, Ctrl or Alt with Escape goes on as usual.
        // Returning true keeps the key from going further, so this Escape does nothing beyond
        // restoring the text.
        if (key->key() == Qt::Key_Escape && !(key->modifiers() & ~Qt::KeypadModifier) && edit->isModified()) {
            edit->setText(storedHeaderText(*edit));
            edit->setModified(false);
            edit->selectAll();
            return true;
        }
    }
    return shell::TShellChild::eventFilter(watched, event);
}

bool TFodBdgForm::SetBudgetName(const QString &name)
{
    // The modified mark is cleared for a stored name alone; the two early returns leave it set,
    // which is how storeHeaderEdit learns the outcome.
    switch (core_->SetBudgetName(name)) {
    case THeaderEdit::Refused:
        platform::ui::KeepRefusedField(dbeBeNamn, Qt::OtherFocusReason);
        return false;
    case THeaderEdit::NotEditable: return false;
    case THeaderEdit::Stored: break;
    }
    dbeBeNamn->setModified(false);
    return true;
}

bool TFodBdgForm::SetBudgetDate(TPeriodEnd end, const QString &text)
{
    QLineEdit *edit = end == TPeriodEnd::From ? dbeDaFom : dbeDaTom;
    // a date refused, or one whose write failed: told once, kept where it was typed
    THeaderEdit result = THeaderEdit::Refused;
    shell::DeliverGuarded([&] {
        // If the core throws here, result keeps its starting value and the failure is treated like
        // a refused date.
        result = core_->SetBudgetDate(end, text);
        return true;
    });
    switch (result) {
    case THeaderEdit::Refused:
        platform::ui::KeepRefusedField(edit, Qt::OtherFocusReason);
        return false;
    case THeaderEdit::NotEditable: return false;
    case THeaderEdit::Stored: break;
    }
    // The text is rewritten from the stored date, so the edit shows it in the short form whatever
    // way it was typed.
    edit->setText(ShortDate(end == TPeriodEnd::From ? core_->BudgetFrom() : core_->BudgetTo()));
    edit->setModified(false);
    ShowQlmstTimeline();
    ShowUdFstTimeline();
    UpdateEditState();
    // A new period changes the months, so the whole budget is calculated again, which also
    // rebuilds the columns. When no run takes place, for instance while the other end of the
    // period is still missing, budgetScrolled brings the window up to date instead.
    if (IsEditable() && !CalculateBudget(false))
        budgetScrolled();
    return true;
}

void TFodBdgForm::ArchiveBudget()
{
    if (core_->ArchiveBudget())
        budgetScrolled();
}

void TFodBdgForm::SetShowArchived(bool show)
{
    // Menu, button and restored layout all come through here, so the button's state and caption
    // agree with the core whichever of them was used.
    btnArchived->setChecked(show);
    btnArchived->setText(ShowArchivedCaption(show));
    core_->SetShowArchived(show);
    budgetScrolled();
}

void TFodBdgForm::SetListVisible(bool show)
{
    // Kept as a flag for saveLayout, because isVisible would also be false whenever the window
    // itself is not on screen. Exactly one of the two buttons is shown at a time.
    listVisible_ = show;
    dbgSelect->setVisible(show);
    btnHideList->setVisible(show);
    btnShowList->setVisible(!show);
}

// ---- results --------------------------------------------------------------------------

void TFodBdgForm::SelectTab(TResultTab tab)
{
    // Edits in the result grids are saved before the core changes what those grids show.
    core_->SaveResultEdits();
    // Called from code with a tab that is not the current one, this just moves the tab bar. Its
    // signal then calls SelectTab again with the tab now current, and that call does the work, so
    // it is done once.
    if (CurrentTab() != tab) {
        tbcFbF->setCurrentIndex(int(tab));   // comes back here
        return;
    }
    core_->SelectTab(tab);
    dbgBehov->setVisible(tab == TResultTab::NeedOverview);
    dbgFbF->setVisible(tab != TResultTab::NeedOverview);
    BuildResultColumns();
    RefreshInventory();
}

void TFodBdgForm::BuildResultColumns()
{
    const QStringList months = Globals ? Globals->MonthNames : QStringList();
    dbgFbF->SetSelected(core_->ResultColumnLines(months));
    dbgBehov->SetSelected(core_->NeedOverviewColumnLines(months));
    // Set again because the columns have just been replaced; the first three stay in place while
    // the months scroll.
    for (DataGrid *g : {dbgFbF, dbgBehov})
        g->SetFixedCols(3);
}

// ---- inventory --------------------------------------------------------------------------

void TFodBdgForm::ApplyInventoryFilter()
{
    core_->ApplyInventoryFilter();
    // The filter can change whether the inventory may be edited, so the state is asked for again
    // after filtering and, likewise, after a refresh.
    dbgFodInv->SetReadOnly(core_->InventoryReadOnly());
}

void TFodBdgForm::RefreshInventory()
{
    core_->RefreshInventory();
    dbgFodInv->SetReadOnly(core_->InventoryReadOnly());
}

// ---- timeline and information lines --------------------------------------------------------

void TFodBdgForm::ShowQlmstTimeline() { bars[0]->SetSegments(core_->BarWidth(), core_->Segments(kCows)); }

void TFodBdgForm::ShowUdFstTimeline()
{
    // Starts at 1, since bar 0 belongs to the cows and is filled by ShowQlmstTimeline.
    for (size_t i = 1; i < std::size(kTimelineBars); ++i)
        bars[i]->SetSegments(core_->BarWidth(), core_->Segments(kTimelineBars[i]));
}

void TFodBdgForm::FillInfoLines()
{
    lbxInfo->clear();
    infoLines_ = core_->Info();
    for (size_t i = 0; i < infoLines_.size(); ++i) {
        auto *item = new QListWidgetItem(infoLines_[i].text, lbxInfo);
        // An item holds just the index of its line in infoLines_, so the list and infoLines_ have
        // to be refilled together, as here.
        item->setData(kInfoLineRole, int(i));
        item->setForeground(Qt::red);
    }
    lbxInfo->setVisible(lbxInfo->count() > 0);
}

TInfoLine TFodBdgForm::infoLineOf(const QListWidgetItem &item) const
{
    const int i = item.data(kInfoLineRole).toInt();
    // An index outside the current lines gives an empty line instead of reading past the end.
    return i >= 0 && size_t(i) < infoLines_.size() ? infoLines_[size_t(i)] : TInfoLine{};
}

void TFodBdgForm::infoLineChosen(const QListWidgetItem &item)
{
    // Taken as a copy: EditQlmst below refills the list, which deletes the item and replaces
    // infoLines_ while this method is still running. Nothing after this line may use item.
    const TInfoLine line = infoLineOf(item);
    switch (core_->InfoLineAction(line)) {
    case TInfoAction::OpenTypeRation: OpenQlmst(line.idqlmst, false); break;
    case TInfoAction::OpenYoungStock: OpenUdFst(line.idudfst, false); break;
    case TInfoAction::EditInTypeRation: OpenQlmst(line.idqlmst, true); break;
    case TInfoAction::EditSettings: EditQlmst(line.idqlmst); break;
    case TInfoAction::None: break;
    }
}

// ---- links to the ration windows ------------------------------------------------------------

void TFodBdgForm::OpenQlmst(int id, bool edit)
{
    // nothing for a ration that is not in the list
    if (core_->RationListed(true, id))
        openRation(true, id, edit);
}

void TFodBdgForm::OpenUdFst(int id, bool edit)
{
    // Unlike OpenQlmst, this does not ask whether the ration is in the list; it just requires a
    // positive id.
    if (id > 0)
        openRation(false, id, edit);
}

void TFodBdgForm::openRation(bool type, int id, bool edit)
{
    const bool archived = core_->RationArchived(type, id);
    shell::TShellChild *child = Frame().OpenChildWindow(type ? shell::wnd::Qlmst : shell::wnd::UdFst);
    if (!child)
        return;
    // An archived ration may be missing from the other window's list, so the archived ones are
    // shown before the search. The setting is not touched when they are already shown.
    if (archived && !child->GetShowArchived())
        child->SetShowArchived(true);
    try {
        // With the other window opened, the frame's bound data set is taken to be that window's
        // list, and the cursor is moved to the ration there. There may be none, and then the
        // search is left out.
        if (TDataSet *ds = Frame().BoundDataSet())
            ds->Locate(type ? QStringLiteral("IDQLMST") : QStringLiteral("IDUDFST"), id);
    } catch (...) {
        // the window stays where it was
    }
    if (edit)
        child->EditRecord(nullptr);
}

void TFodBdgForm::EditQlmst(int id)
{
    if (!core_->RationListed(true, id))
        return;
    QVariantMap io{{QStringLiteral("IdQlmst"), id}, {QStringLiteral("ShowArchived"), core_->RationArchived(true, id)}};
    // After an accepted dialog the core's ration query is read again first, because the
    // information lines and the cow bar are built from the core's data.
    if (Frame().RunDialog(shell::wnd::QlmstEdit, io) == QDialog::Accepted) {
        core_->qryQlmst.Refresh();
        FillInfoLines();
        ShowQlmstTimeline();
    }
}

// ---- layout ---------------------------------------------------------------------------------

void TFodBdgForm::restoreLayout()
{
    const std::optional<TBudgetLayout> layout = core_->StoredLayout();
    if (!layout) {
        SetListVisible(true);
        // Called even for the default, since it also sets the button and its caption and refreshes
        // the window for the current budget.
        SetShowArchived(false);
        return;
    }
    // Starts from the present sizes and replaces those with a stored value above 0. With 200, 300
    // and 100 and a stored top of 250 but bottom 0, the request is 250, 300 and 100; QSplitter
    // then shares out the difference, as its total height does not change.
    QList<int> v = splitV->sizes(), h = splitH->sizes();
    if (layout->topHeight > 0 && v.size() == 3)
        v[0] = layout->topHeight;
    if (layout->bottomHeight > 0 && v.size() == 3)
        v[2] = layout->bottomHeight;
    splitV->setSizes(v);
    if (layout->listWidth > 0 && h.size() == 2)
        h[0] = layout->listWidth;
    splitH->setSizes(h);
    SetListVisible(layout->listVisible);
    SetShowArchived(layout->showArchived);
    chkShowFeedStuff->setChecked(layout->showIncludedFeeds);
    chkFiltInv->setChecked(layout->filterInventory);
}

void TFodBdgForm::saveLayout()
{
    const QList<int> v = splitV->sizes(), h = splitH->sizes();
    // The values are given by position and must follow the order of TBudgetLayout's fields.
    // value() gives 0 for a missing index, and restoreLayout takes 0 as no stored size.
    core_->StoreLayout({v.value(0), v.value(2), h.value(0), listVisible_, GetShowArchived(), chkShowFeedStuff->isChecked(),
                        chkFiltInv->isChecked()});
}

} // namespace fodbdg
