#include "app/shell/MainWindow.h"

#include "app/shell/EditActions.h"

#include "app/Globals.h"
#include "app/NewCtrls.h"
#include "app/StatusText.h"
#include "app/shell/HerdServices.h"
#include "app/shell/ShellHooks.h"
#include "platform/ui/FormGeometry.h"
#include "platform/ui/IconTheme.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/LeaveCheck.h"
#include "platform/ui/MainWindowRef.h"
#include "platform/ui/MessageSeam.h"
#include "platform/ui/ProgramActivation.h"
#include "app/shell/AboutDlg.h"
#include "app/shell/HelpViewer.h"
#include "app/shell/ShellSupport.h"
#include "CommonSql/DbDef.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FlagGuard.h"
#include "platform/core/Fpu.h"
#include "platform/ui/WaitCursor.h"

#include <algorithm>
#include <utility>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

namespace shell {

namespace {

TMainForm *gMainForm = nullptr;

// The object name of status panel 0, the one the shared status-text routine writes.
constexpr const char *kPanel0Name = "StatusPanel0";

const std::array<const char *, 4> kNavNames = {"NavFirst", "NavPrior", "NavNext", "NavLast"};
const std::array<QString, 4> kNavHints = {u"Första"_s, u"Föregående"_s, u"Nästa"_s, u"Sista"_s};

// Icons of the tool buttons, by the names of the desktop's icon theme (in
// TBtn order). A button whose icon the theme lacks shows its caption.
const std::array<const char *, kBtnCount> kBtnIcons = {
    "window-close",  "document-print",         "emblem-synchronizing", "edit-find",
    "view-sort-ascending", "document-new",     "edit-delete",          "document-edit",
    "accessories-text-editor", "document-properties", "view-list-bullet", "accessories-calculator",
    "system-run",    "preferences-system",     "view-reveal",          "preferences-other",
    "insert-object"};

QIcon themeIcon(const char *name)
{
    const QString n = QString::fromLatin1(name);
    QIcon icon = QIcon::fromTheme(n);
    if (icon.isNull())
        icon = QIcon::fromTheme(n + u"-symbolic"_s);
    return icon;
}
const std::array<QString, 4> kPanelHints = {u"Information|Information"_s,
                                            u"Räknar med NorFor fodervärdering|Räknar med NorFor fodervärdering"_s,
                                            u"Senaste synkroniseringsdatum NorFor|Senaste synkroniseringsdatum NorFor"_s,
                                            u"Vald besättning|Vald besättning"_s};

// What a window of its own (a stay-on-top editor, the notes) writes while it stays open.
bool settleOwnWindow(QWidget &window)
{
    if (auto *settling = dynamic_cast<TSettlingWindow *>(&window))
        return settling->SettleTypedInput();
    if (auto *memo = qobject_cast<TShellMemo *>(&window))
        return memo->SettleBeforeClose();
    return platform::ui::EndPendingInput(&window);
}

// Whether a tool button's work settles what the active child holds typed first (below, by RunCommand's rule).
bool settlesBeforeButton(TBtn btn);

QString shortHint(const QString &hint) { return hint.section(u'|', 0, 0); }
QString longHint(const QString &hint) { return hint.contains(u'|') ? hint.section(u'|', 1) : hint; }

// The tab strip: a tab changes only when the frame allows it. The arrow keys
// choose the next or the previous window as a click on its tab does (and are
// refused as it is); the wheel turns no tab strip (the input rules).
class TTabSet : public QTabBar {
public:
    explicit TTabSet(QWidget *parent) : QTabBar(parent) {}
    std::function<bool(int)> canChange;
    std::function<void(int)> chosenByKey;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right) {
            QTabBar::keyPressEvent(event);
            return;
        }
        event->accept();
        const int step = (event->key() == Qt::Key_Left) != isRightToLeft() ? -1 : 1;
        int index = currentIndex() + step;
        while (index >= 0 && index < count() && !(isTabEnabled(index) && isTabVisible(index)))
            index += step;
        if (index < 0 || index >= count() || (canChange && !canChange(index)))
            return;
        setCurrentIndex(index);
        if (chosenByKey)
            chosenByKey(index);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        const int index = tabAt(event->position().toPoint());
        if (index >= 0 && index != currentIndex() && canChange && !canChange(index)) {
            event->accept();
            return;
        }
        QTabBar::mousePressEvent(event);
    }
};

// Panel 1: the NorFor sign, drawn by the frame.
class TNorForPanel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        p.setPen(QColor(0, 102, 51));
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter, u"N"_s);
    }
};

} // namespace

TMainForm *MainForm() { return gMainForm; }

void ProcessPendingMessages()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A text control claims some keys of the menu for itself by the platform's
// key scheme (on X11 Ctrl+U deletes the line, Ctrl+E goes to its end, Ctrl+D
// deletes a character; Ctrl+A selects all, Ctrl+Y redoes elsewhere): the
// menu's command runs instead, as it does for every other key of the menu, and
// posts what was typed first; a key of a command that is not enabled does
// nothing there (menuKeyUse). In a window of the program's own over the frame
// (the feedstuff editors, the notes) the menu's keys run their commands too,
// after that window settled what it holds typed. Ctrl+Tab, with which the MDI area
// chooses the next window (also from the editor over the active one), and a
// click into another window that is not maximised post what was typed in the
// active one (and its editor) first, as a click on another window's tab does:
// a refused text keeps the key or the click. A click on the active window's
// close button closes it as Ctrl+F4 does, the press ending no edit first.
class TMainForm::TMenuKeyFilter : public QObject {
public:
    explicit TMenuKeyFilter(TMainForm &frame) : QObject(&frame), frame_(frame) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick
             || event->type() == QEvent::MouseButtonRelease)
            && frame_.isWindowCloseClick(watched, *event))
            return true;
        if (event->type() == QEvent::KeyPress) {
            const auto &key = *static_cast<QKeyEvent *>(event);
            return frame_.isHeldWindowSwitch(watched, key) || menuKeyPressed(watched, key);
        }
        if (event->type() == QEvent::MouseButtonPress)
            return frame_.isHeldWindowClick(watched, *static_cast<QMouseEvent *>(event));
        if (event->type() == QEvent::ShortcutOverride)
            return menuKeyOverride(watched, *static_cast<QKeyEvent *>(event));
        return false;
    }

private:
    // A key of the menu is the control's own only where menuKeyUse says so. An
    // enabled command's key in the frame goes on to the menu's shortcut (the
    // override left unaccepted); every other key of the menu comes as a key
    // press (the override accepted, so no shortcut takes it: Qt would give a
    // tool window's keys to the frame's shortcuts without the window's settling).
    bool menuKeyOverride(QObject *watched, QKeyEvent &key)
    {
        const TMenuKeyUse use = frame_.menuKeyUse(watched, key);
        if (use == TMenuKeyUse::Control)
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (use == TMenuKeyUse::Nothing || widget->window() != &frame_)
            key.accept();
        return true;
    }
    // A key of the menu that no shortcut took (in a window of the program's
    // own, or of a command not enabled) is taken at its first receiver.
    bool menuKeyPressed(QObject *watched, const QKeyEvent &key)
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || (QApplication::focusWidget() && widget != QApplication::focusWidget()))
            return false;
        TCmd command = TCmd::Count;
        switch (frame_.menuKeyUse(watched, key, &command)) {
        case TMenuKeyUse::Control: return false;
        case TMenuKeyUse::Nothing: return true;
        case TMenuKeyUse::Window:
            if (command == TCmd::FileExit)
                QMetaObject::invokeMethod(widget->window(), &QWidget::close, Qt::QueuedConnection);
            else  // the page of the focused control's context, else the contents
                ShowHelp(HelpContextOf(widget) > 0 ? HelpContextOf(widget) : 1);
            return true;
        case TMenuKeyUse::Command: break;
        }
        frame_.runMenuKey(command, *widget->window());
        return true;
    }

    TMainForm &frame_;
};

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    gMainForm = this;
    setObjectName(u"MainForm"_s);
    platform::ui::setMainWindow(this);
    platform::ui::InstallDesignedGeometry();
    platform::ui::setHelpHandler([](int context) { ShowHelp(context); });
    if (DbGlobals && Globals)
        DbGlobals->Monitor.setActive(Globals->DBMonitorMoskel);
    SHELL_TRACE(platform::fpu::ControlWordText());
    platform::fpu::ResetControlWord();
    FpuCheckOn = true;
    setWindowTitle(u"Quelmira"_s);
    // the menu's keys come before a control's own use of them
    menuKeys_ = new TMenuKeyFilter(*this);
    qApp->installEventFilter(menuKeys_);
    setProperty("helpContext", 1);
    setMinimumSize(640, 480);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mdi_ = new QMdiArea(central);
    mdi_->setObjectName(u"MdiArea"_s);
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *tabs = new TTabSet(central);
    tabs->setObjectName(u"TabSet"_s);
    tabs->setShape(QTabBar::RoundedSouth);
    tabs->setExpanding(false);
    tabs->setDrawBase(false);
    tabs->canChange = [this](int index) { return onTabChanging(index); };
    tabs->chosenByKey = [this](int index) { onTabClicked(index); };
    tabs_ = tabs;
    platform::ui::MarkWindowChoice(tabs_);
    tabs_->setVisible(false);
    layout->addWidget(mdi_, 1);
    layout->addWidget(tabs_);
    setCentralWidget(central);
    connect(tabs_, &QTabBar::tabBarClicked, this, [this](int index) { onTabClicked(index); });
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *w) { onSubWindowActivated(w); });

    buildMenus();
    buildToolBar();
    buildStatusBar();

    // the program left for another program and back; the window manager's own
    // doings (a window moved by its frame, a box gone) are neither
    platform::ui::WatchProgramActivation(this, [this] { AppDeactivate(); }, [this] { AppActivate(); });
    auto *idle = new QTimer(this);
    idle->setInterval(500);
    connect(idle, &QTimer::timeout, this, [this] {
        UpdateStatusPanels(1);
        if (FpuCheckOn && platform::fpu::ControlWord() != platform::fpu::kProgramControlWord) {
            QApplication::beep();
            panels_[0]->setText(u"8087 $%1"_s.arg(platform::fpu::ControlWord(), 0, 16));
        }
    });
    idle->start();

    AppActivating = AppDeactivating = false;
    CalcAllowed = true;
    NorForFeedStuffsLoaded = false;
    SetChildButtons(0);
    SourceFlags = SourceMode = 0;
    MemoOpen = false;
}

TMainForm::~TMainForm()
{
    destroying_ = true;
    // the MDI area and the tab bar go with the base class, after this part of the
    // object: their last signals (activation of the remaining children) must not
    // reach it any more
    if (mdi_)
        mdi_->disconnect(this);
    if (tabs_)
        tabs_->disconnect(this);
    // nor the application's focus, state and clipboard signals (a focused child
    // that goes with the base class moves the focus)
    QObject::disconnect(qApp, nullptr, this, nullptr);
    QObject::disconnect(QApplication::clipboard(), nullptr, this, nullptr);
    // nor the notes window's end, when it goes with the base class as a child
    if (memo_)
        memo_->disconnect(this);
    ClearActiveDataSource();
    SavePlacement();
    // what a window still holds typed (a frame destroyed without its close) goes
    // with it unwritten: nothing ends an edit on the way out
    platform::ui::DropPendingInput(this);
    for (QWidget *window : findChildren<QWidget *>())
        if (window->isWindow())
            platform::ui::DropPendingInput(window);
    // the data windows go before the data module they show: on their way out they
    // let go of its tables and handlers
    if (mdi_) {
        const QList<QMdiSubWindow *> windows = mdi_->subWindowList();
        for (QMdiSubWindow *window : windows)
            delete window;
    }
    if (TShellNorFor *norFor = ShellNorFor()) {
        try {
            norFor->FreeDataModule();
        } catch (...) {
        }
    }
    if (OwnsGlobals) {
        delete Globals;
        Globals = nullptr;
    }
    if (gMainForm == this)
        gMainForm = nullptr;
}

// ---------------------------------------------------------------------------
// Building the frame

void TMainForm::buildMenus()
{
    for (int m = 0; m < kMenuCount; ++m) {
        const TMenuInfo &info = MenuInfo(TMenu(m));
        QMenu *menu = menuBar()->addMenu(info.caption);
        menu->setObjectName(QString::fromLatin1(info.objectName));
        menu->setProperty("helpContext", info.helpContext);
        menu->setToolTipsVisible(false);
        menus_[size_t(m)] = menu;
    }
    std::array<QMenu *, kCmdCount> submenus{};
    for (int c = 0; c < kCmdCount; ++c) {
        const TCmdInfo &info = CmdInfo(TCmd(c));
        QMenu *parentMenu = info.parent == TCmd::Count ? menus_[size_t(info.menu)] : submenus[size_t(info.parent)];
        if (info.separatorBefore && !parentMenu->actions().isEmpty())
            parentMenu->addSeparator();
        QAction *action = nullptr;
        if (info.isSubmenu) {
            QMenu *sub = parentMenu->addMenu(info.caption);
            sub->setObjectName(QString::fromLatin1(info.objectName).replace(u"Item"_s, u"Menu"_s));
            submenus[size_t(c)] = sub;
            action = sub->menuAction();
        } else {
            action = parentMenu->addAction(info.caption);
            const TCmd cmd = TCmd(c);
            connect(action, &QAction::triggered, this, [this, cmd] { RunCommand(cmd); });
        }
        action->setObjectName(QString::fromLatin1(info.objectName));
        action->setShortcut(info.shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setProperty("helpContext", info.helpContext);
        action->setToolTip(shortHint(info.hint));
        action->setStatusTip(longHint(info.hint));
        items_[size_t(c)] = action;
    }
    // The edit actions follow the focused control; their states are renewed
    // when the focus or the clipboard changes and before the menu opens.
    connect(menus_[size_t(TMenu::Redigera)], &QMenu::aboutToShow, this, &TMainForm::updateEditActions);
    connect(qApp, &QApplication::focusChanged, this, &TMainForm::updateEditActions);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &TMainForm::updateEditActions);
    // Every window may be reached by F1 on the menu; the hidden window list of
    // the platform is not needed (the tab strip lists the windows).
}

void TMainForm::buildToolBar()
{
    toolBar_ = addToolBar(u"ToolBar"_s);
    toolBar_->setObjectName(u"ToolBar"_s);
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setIconSize(QSize(20, 20));
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The program's start names the fallback theme before its first box; a
    // frame made without it (a test's) names it here.
    platform::ui::InstallIconTheme();
    auto addButton = [this](TBtn b) {
        const TBtnInfo &info = BtnInfo(b);
        if (info.separatorBefore)
            toolBar_->addSeparator();
        QAction *action = toolBar_->addAction(shortHint(info.hint));
        action->setObjectName(QString::fromLatin1(info.objectName));
        action->setIcon(themeIcon(kBtnIcons[size_t(b)]));
        action->setToolTip(shortHint(info.hint));
        action->setStatusTip(longHint(info.hint));
        action->setCheckable(info.checkable);
        connect(action, &QAction::triggered, this, [this, b] { triggerButton(b); });
        buttons_[size_t(b)] = action;
    };
    for (TBtn b : {TBtn::CloseBtn, TBtn::PrintBtn, TBtn::SyncCurrentBtn, TBtn::FindBtn, TBtn::SortBtn})
        addButton(b);
    toolBar_->addSeparator();
    navigator_ = new TDBNavigatorNew(toolBar_);
    navigator_->setObjectName(u"DBNavigatorNew"_s);
    navigator_->SetVisibleButtons(NavButtonBit(nbFirst) | NavButtonBit(nbPrior) | NavButtonBit(nbNext) |
                                  NavButtonBit(nbLast));
    navigator_->SetFlat(true);
    // The navigator lays its buttons out on its own size: give it the room of
    // its four buttons, as the tool bar sizes its widgets by their hints.
    navigator_->setFixedSize(4 * 23, 22);
    QStringList hints = DefaultNavigatorHints();
    for (int i = 0; i < 4; ++i)
        hints[i] = kNavHints[size_t(i)];
    navigator_->SetHints(hints);
    navigator_->OnButtonChanged = [this](TDBNavigatorNew &, TNavButtonSet) { UpdateMenuItems(); };
    navigator_->OnClick = [this](TDBNavigatorNew &, int) { UpdateMenuItems(); };
    // a move starts from what was typed, as the record commands do
    navigator_->BeforeAction = [this](TDBNavigatorNew &n, int) { n.Continue = PostActiveChildEdits(); };
    toolBar_->addWidget(navigator_);
    for (int b = int(TBtn::NewBtn); b < kBtnCount; ++b)
        addButton(TBtn(b));
    if (QWidget *sync = toolBar_->widgetForAction(buttons_[size_t(TBtn::SyncCurrentBtn)]))
        sync->installEventFilter(this);
    // the close button closes the active window through its close, which settles
    // what the window holds typed and names the close in its box; a button whose
    // command settles it first names the command's wait in its box: a press on
    // either ends no edit first
    for (int b = 0; b < kBtnCount; ++b)
        if (b == int(TBtn::CloseBtn) || settlesBeforeButton(TBtn(b)))
            platform::ui::MarkWayOut(qobject_cast<QAbstractButton *>(toolBar_->widgetForAction(buttons_[size_t(b)])));
}

void TMainForm::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(u"StatusBar"_s);
    bar->setSizeGripEnabled(true);
    auto *p0 = new QLabel(bar);
    p0->setObjectName(QString::fromLatin1(kPanel0Name));
    p0->setMinimumWidth(60);
    auto *p1 = new TNorForPanel(bar);
    p1->setObjectName(u"StatusPanel1"_s);
    p1->setFixedWidth(20);
    auto *p2 = new QLabel(bar);
    p2->setObjectName(u"StatusPanel2"_s);
    p2->setFixedWidth(53);
    auto *p3 = new QLabel(bar);
    p3->setObjectName(u"StatusPanel3"_s);
    p3->setFixedWidth(250);
    panels_ = {p0, p1, p2, p3};
    bar->addWidget(p0, 1);
    bar->addPermanentWidget(p1);
    bar->addPermanentWidget(p2);
    bar->addPermanentWidget(p3);
    for (int i = 0; i < 4; ++i) {
        panels_[size_t(i)]->setToolTip(shortHint(kPanelHints[size_t(i)]));
        panels_[size_t(i)]->installEventFilter(this);
        panels_[size_t(i)]->setMouseTracking(true);
    }
}

// ---------------------------------------------------------------------------
// Menu and button states

TFrameState TMainForm::FrameState() const
{
    TFrameState s;
    const QList<TShellChild *> children = Children();
    s.childOpen = !children.isEmpty();
    s.activeChildClass = ActiveChildClass();
    if (DbGlobals) {
        s.herdDbConnected = DbGlobals->CurBesConnected();
        s.commonVersionError = DbGlobals->CommonVersionError;
    }
    s.childButtons = ChildButtons;
    s.childEnabled = ChildEnabled;
    s.calcAllowed = CalcAllowed;
    s.sourceBound = BoundSource() != nullptr;
    s.sourceFlags = SourceFlags;
    if (navigator_ && BoundDataSet())
        for (int i = 0; i < 4; ++i)
            s.navigatorEnabled[size_t(i)] = navigator_->Button(i)->isEnabled();
    s.previousNorForFeedEnabled = previousNorForFeedEnabled_;
    s.editEnabled = EditActionStates(QApplication::focusWidget());
    if (DbGlobals) try {
        if (Globals) {
            s.periodHasStart = Globals->IdPnr > 0 && Globals->DAPERSTART.isValid();
            s.paraFlagAndLatestCalculated = s.herdDbConnected && Globals->KDPARAFLAG && herd::LatestPeriodCalculated();
            s.herdDbExists = Globals->IDBESNR > 0 && DbGlobals->HerdDbExists(Globals->IDBESNR);
        }
        s.commonExists = DbGlobals->CommonConnection && DbGlobals->CommonConnection->isOpen();
    } catch (...) {
        // A database that cannot be asked leaves its commands disabled.
    }
    if (const TShellNorFor *norFor = ShellNorFor()) {
        s.norForModuleExists = norFor->DataModuleExists();
        s.norForParametersReady = s.norForModuleExists && norFor->ParametersReady();
    }
    for (const QString &name : RegisteredWindows())
        s.registered.insert(name);
    return s;
}

void TMainForm::UpdateMenuItems()
{
    if (destroying_)
        return;
    const TFrameState state = FrameState();
    applyStates(ComputeCommandStates(state));
}

void TMainForm::updateEditActions()
{
    if (destroying_ || !items_[size_t(TCmd::EditUndo)])
        return;
    const std::array<bool, 4> states = EditActionStates(QApplication::focusWidget());
    for (int i = 0; i < 4; ++i)
        items_[size_t(int(TCmd::EditUndo) + i)]->setEnabled(states[size_t(i)]);
}

void TMainForm::applyStates(const TCommandStates &states)
{
    for (int c = 0; c < kCmdCount; ++c) {
        QAction *a = items_[size_t(c)];
        a->setVisible(states.items[size_t(c)].visible);
        a->setEnabled(states.items[size_t(c)].enabled);
    }
    for (int b = 0; b < kBtnCount; ++b) {
        QAction *a = buttons_[size_t(b)];
        a->setVisible(states.buttons[size_t(b)].visible);
        a->setEnabled(states.buttons[size_t(b)].enabled);
    }
    previousNorForFeedEnabled_ = states.item(TCmd::RegNorForFeed).enabled;
}

TDataSource *TMainForm::BoundSource() const { return navigator_ ? navigator_->DataSource() : nullptr; }

TDataSet *TMainForm::BoundDataSet() const
{
    TDataSource *source = BoundSource();
    return source ? source->GetDataSet() : nullptr;
}

void TMainForm::navigate(int button)
{
    if (!BoundSource())
        return;
    navigator_->BtnClick(button);
    UpdateMenuItems();
}

namespace {

// Whether RunCommand settles what the active child holds typed before the
// command. Not for the edit commands (they work on the text in the control),
// the closing commands (the windows' own close query posts), help (it reads
// nothing), nor the recalculations, which post first themselves.
bool postsChildEditsFirst(TCmd cmd)
{
    switch (cmd) {
    case TCmd::EditUndo:
    case TCmd::EditCut:
    case TCmd::EditCopy:
    case TCmd::EditPaste:
    case TCmd::FileClose:
    case TCmd::FileCloseAll:
    case TCmd::FileBesVal:
    case TCmd::FileExit:
    case TCmd::HelpContents:
    case TCmd::HelpUse:
    case TCmd::HelpAbout:
    case TCmd::EditCalc:
    case TCmd::EditCalcMany:
        return false;
    default:
        return true;
    }
}

// Whether triggerButton settles what the active child holds typed before the
// button's work: the buttons of the commands above, and those of their own but
// "Visa urval".
bool settlesBeforeButton(TBtn btn)
{
    const TCmd cmd = BtnInfo(btn).command;
    if (cmd == TCmd::Count)
        return btn != TBtn::HideBtn;
    return btn != TBtn::NewBtn && btn != TBtn::DeleteBtn && postsChildEditsFirst(cmd);
}

// (below, with what the boxes of held ways say)
bool settleActiveChildForCommand(TMainForm &frame);

} // namespace

bool TMainForm::PostActiveChildEdits()
{
    TShellChild *child = ActiveChild();
    if (!child)
        return true;
    try {
        child->PostHeaderEdits();
        child->PostGrids();
        return true;
    } catch (...) {
        ReportException(std::current_exception());   // a refused cell text was reported already (EAbort)
        return false;
    }
}

bool TMainForm::menuKeysReach(const QWidget *window) const
{
    if (window == this)
        return true;
    if (!window || window->windowType() == Qt::Popup || window->isModal() || QApplication::activeModalWidget()
        || !isEnabled())
        return false;
    for (const QWidget *owner = window->parentWidget(); owner; owner = owner->parentWidget())
        if (owner == this)
            return true;
    return false;
}

TMainForm::TMenuKeyUse TMainForm::menuKeyUse(QObject *receiver, const QKeyEvent &key, TCmd *command) const
{
    auto *widget = qobject_cast<QWidget *>(receiver);
    if (!widget || destroying_ || !menuKeysReach(widget->window()))
        return TMenuKeyUse::Control;
    const QKeySequence pressed(key.keyCombination());
    for (int c = 0; c < kCmdCount; ++c) {
        const QAction *item = items_[size_t(c)];
        if (!item || item->shortcut() != pressed)
            continue;
        const TCmd cmd = TCmd(c);
        if (cmd >= TCmd::EditUndo && cmd <= TCmd::EditPaste)
            return TMenuKeyUse::Control;
        if (command)
            *command = cmd;
        if (widget->window() != this && (cmd == TCmd::HelpContents || cmd == TCmd::FileExit))
            return TMenuKeyUse::Window;
        if (item->isEnabled())
            return TMenuKeyUse::Command;
        return key.matches(QKeySequence::SelectAll) ? TMenuKeyUse::Control : TMenuKeyUse::Nothing;
    }
    return TMenuKeyUse::Control;
}

bool TMainForm::isHeldWindowSwitch(QObject *receiver, const QKeyEvent &key)
{
    auto *widget = qobject_cast<QWidget *>(receiver);
    if (!widget || destroying_)
        return false;
    if (key.key() == Qt::Key_Control) {
        // a new press of Ctrl starts a new choice of window
        switchRefused_ = false;
        return false;
    }
    if (!(key.modifiers() & Qt::ControlModifier) || (key.key() != Qt::Key_Tab && key.key() != Qt::Key_Backtab))
        return false;
    // the keys that come while a refusal is told, or after it with Ctrl still
    // down, switch nothing and tell nothing again
    if (switchChecking_ || switchRefused_)
        return true;
    // the key's first receiver only: its way up through the parents asks no more
    if (widget != QApplication::focusWidget() || Children().size() < 2)
        return false;
    // in this window, or in the editor over the active window: the MDI area's own
    // filter switches windows from there too (the editor's owner is in the area)
    if (widget->window() != this && widget->window() != editorOf(ActiveChild()))
        return false;
    const QScopedValueRollback<bool> checking(switchChecking_, true);
    switchRefused_ = activeChildHoldsInput();
    return switchRefused_;
}

bool TMainForm::activeChildHoldsInput()
{
    // what the editor over the window holds typed (it goes when another window
    // is chosen), what the window posts before a command, then what its grids'
    // cells and its data controls hold typed, as leaving them for another window
    // would; what holds is told in one box that names the way
    platform::ui::MessageNote note(platform::ui::kLeaveHeldNote);
    const bool holds = editorHoldsInput(ActiveChild()) || !PostActiveChildEdits()
                       || (ActiveChild() && !platform::ui::EndPendingInput(ActiveChild()));
    if (holds)
        note.Held();
    return holds;
}

bool TMainForm::editorHoldsInput(TShellChild *child) { return ownWindowHoldsInput(editorOf(child)); }

void TMainForm::runMenuKey(TCmd command, QWidget &window)
{
    if (&window != this && postsChildEditsFirst(command) && ownWindowHoldsInput(&window))
        return;
    RunCommand(command);
}

bool TMainForm::ownWindowHoldsInput(QWidget *window)
{
    // (the window may go while it settles)
    const QPointer<QWidget> held = window;
    if (!held)
        return false;
    // settled as for a window chosen, not closed: its box names no close, but the
    // way the text is left
    platform::ui::MessageNote note(platform::ui::kLeaveHeldNote);
    bool settled = false;
    try {
        settled = settleOwnWindow(*held);
    } catch (...) {
        ReportException(std::current_exception());   // a refusal was told already (EAbort)
    }
    if (!settled && held)
        showHeldWindow(*held);
    if (!settled)
        note.Held();
    return !settled;
}

bool TMainForm::isHeldWindowClick(QObject *receiver, const QMouseEvent &press)
{
    // taken where the frame's window receives it, before a widget of another
    // window is given the focus (which would take it from a refused text)
    if (receiver != windowHandle() || destroying_ || !mdi_)
        return false;
    QWidget *w = childAt(mapFromGlobal(press.globalPosition().toPoint()));
    while (w && !qobject_cast<QMdiSubWindow *>(w))
        w = w->parentWidget();
    auto *sub = static_cast<QMdiSubWindow *>(w);
    return sub && sub->mdiArea() == mdi_ && sub != mdi_->currentSubWindow() && activeChildHoldsInput();
}

QMdiSubWindow *TMainForm::closeButtonWindow(QWidget *widget, QPoint pos) const
{
    QMdiSubWindow *active = mdi_->currentSubWindow();
    if (!active || !qobject_cast<TShellChild *>(active->widget()))
        return nullptr;
    QStyle *style = widget->style();
    // the title band of the window not maximised, laid out as the window lays it out to draw it
    if (widget == active && !active->isMaximized()) {
        QStyleOptionTitleBar band;
        band.initFrom(active);
        band.subControls = QStyle::SC_All;
        band.titleBarFlags = active->windowFlags();
        band.titleBarState = active->windowState();
        const int border = style->styleHint(QStyle::SH_TitleBar_NoBorder, &band, active) ? 0 : 4;
        band.rect = QRect(border, border, active->width() - 2 * border,
                          style->pixelMetric(QStyle::PM_TitleBarHeight, &band, active));
        return style->hitTestComplexControl(QStyle::CC_TitleBar, &band, pos, active) == QStyle::SC_TitleBarCloseButton
                   ? active
                   : nullptr;
    }
    // the buttons of the maximised window, shown in the menu bar, laid out as they lay themselves out
    if (qstrcmp(widget->metaObject()->className(), "QMdi::ControllerWidget") != 0 || !menuBar()->isAncestorOf(widget))
        return nullptr;
    QStyleOptionComplex buttons;
    buttons.initFrom(widget);
    buttons.subControls = QStyle::SC_MdiMinButton | QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
    return style->hitTestComplexControl(QStyle::CC_MdiControls, &buttons, pos, widget) == QStyle::SC_MdiCloseButton
               ? active
               : nullptr;
}

bool TMainForm::isWindowCloseClick(QObject *receiver, const QEvent &event)
{
    // taken where the frame's window receives it, before the press gives the
    // focus to the window whose title band it is on (which would take it from
    // a refused text)
    const auto &mouse = static_cast<const QMouseEvent &>(event);
    if (receiver != windowHandle() || destroying_ || !mdi_ || mouse.button() != Qt::LeftButton)
        return false;
    const QPoint at = mouse.position().toPoint();
    QWidget *widget = childAt(at);
    QMdiSubWindow *button = widget ? closeButtonWindow(widget, widget->mapFrom(this, at)) : nullptr;
    if (event.type() != QEvent::MouseButtonRelease) {
        closePressed_ = button;
        return button;
    }
    if (!closePressed_)
        return false;
    // released on the button it was pressed on: the window closes as by Ctrl+F4
    const QPointer<QMdiSubWindow> pressed = std::exchange(closePressed_, nullptr);
    if (button == pressed && pressed == mdi_->currentSubWindow())
        QMetaObject::invokeMethod(this, [this] { RunCommand(TCmd::FileClose); }, Qt::QueuedConnection);
    return true;
}

void TMainForm::RunCommand(TCmd cmd)
{
    QAction *action = items_[size_t(cmd)];
    if (!action->isEnabled())
        return;
    // a command starts from what was typed: a refused cell text stops it
    if (postsChildEditsFirst(cmd) && !settleActiveChildForCommand(*this))
        return;
    try {
        switch (cmd) {
        case TCmd::FileClose: FileCloseItemClick(); break;
        case TCmd::FileBesVal: FileBesValItemClick(); break;
        case TCmd::FileSyncBasic: FileSyncBasicItemClick(); break;
        case TCmd::FileSyncCurrent: FileSyncCurrentItemClick(); break;
        case TCmd::FileSyncSelected: FileSyncSelectedItemClick(); break;
        case TCmd::FileBackupHerd: FileBackupHerdItemClick(); break;
        case TCmd::FileBackupCommon: FileBackupCommonItemClick(); break;
        case TCmd::FileBackupAll: FileBackupAllItemClick(); break;
        case TCmd::FileRestoreHerd: FileRestoreHerdItemClick(); break;
        case TCmd::FileRestoreCommon: FileRestoreCommonItemClick(); break;
        case TCmd::FilePrinterSetup: FilePrinterSetupItemClick(); break;
        case TCmd::InstFst: InstFstItemClick(); break;
        case TCmd::InstOvr: InstOvrItemClick(); break;
        case TCmd::FileCloseAll: FileCloseAllItemClick(); break;
        case TCmd::FileMemo: FileMemoItemClick(); break;
        case TCmd::FileExport: FileExportItemClick(); break;
        case TCmd::FilePrint: FilePrintItemClick(); break;
        case TCmd::FileExit: close(); break;
        case TCmd::EditUndo:
        case TCmd::EditCut:
        case TCmd::EditCopy:
        case TCmd::EditPaste: {
            static const char *editSlots[] = {"undo", "cut", "copy", "paste"};
            if (QWidget *w = QApplication::focusWidget())
                QMetaObject::invokeMethod(w, editSlots[int(cmd) - int(TCmd::EditUndo)]);
            break;
        }
        case TCmd::EditFind: EditFindItemClick(); break;
        case TCmd::EditSort: EditSortItemClick(); break;
        case TCmd::EditNew: EditNewItemClick(action); break;
        case TCmd::EditDelete: EditDeleteItemClick(action); break;
        case TCmd::EditAddRemove: EditAddRemoveItemClick(); break;
        case TCmd::EditFirst: navigate(0); break;
        case TCmd::EditPrior: navigate(1); break;
        case TCmd::EditNext: navigate(2); break;
        case TCmd::EditLast: navigate(3); break;
        case TCmd::EditCalc: EditCalcItemClick(); break;
        case TCmd::EditCalcMany: EditCalcManyItemClick(); break;
        case TCmd::FuncQlmst: FuncQlmstItemClick(); break;
        case TCmd::FuncUdFst: FuncUdFstItemClick(); break;
        case TCmd::FuncMedLakt: FuncMedLaktItemClick(); break;
        case TCmd::FuncEfk: FuncEfkItemClick(); break;
        case TCmd::FuncFodBdg: FuncFodBdgItemClick(); break;
        case TCmd::RegHerdFeed: RegHerdFeedItemClick(); break;
        case TCmd::RegMix: RegMixItemClick(); break;
        case TCmd::RegNorForFeed: RegNorForFeedItemClick(); break;
        case TCmd::InstFstGrp: InstFstGrpItemClick(); break;
        case TCmd::InstFsk: InstFskItemClick(); break;
        case TCmd::InstQlmst: InstQlmstItemClick(); break;
        case TCmd::InstQlmsm: InstQlmsmItemClick(); break;
        case TCmd::InstUdFst: InstUdFstItemClick(); break;
        case TCmd::InstGrp: InstGrpItemClick(); break;
        case TCmd::InstRas: InstRasItemClick(); break;
        case TCmd::InstOpt: InstOptItemClick(); break;
        case TCmd::InstEfk: InstEfkItemClick(); break;
        case TCmd::InstKomm: InstKommItemClick(); break;
        case TCmd::InstAnv: InstAnvItemClick(); break;
        case TCmd::HelpContents: HelpContentsItemClick(); break;
        case TCmd::HelpUse: HelpUseItemClick(); break;
        case TCmd::HelpAbout: HelpAboutItemClick(); break;
        default: break;
        }
    } catch (...) {
        platform::ui::WaitCursor::Pause normal;
        ReportException(std::current_exception());
    }
}

void TMainForm::triggerButton(TBtn btn)
{
    QAction *button = buttons_[size_t(btn)];
    const TBtnInfo &info = BtnInfo(btn);
    try {
        if (info.command != TCmd::Count) {
            if (!items_[size_t(info.command)]->isEnabled())
                return;
            if (btn == TBtn::NewBtn)
                EditNewItemClick(button);
            else if (btn == TBtn::DeleteBtn)
                EditDeleteItemClick(button);
            else
                RunCommand(info.command);
            return;
        }
        if (btn != TBtn::HideBtn && !settleActiveChildForCommand(*this))
            return;
        switch (btn) {
        case TBtn::SyncCurrentBtn: SyncCurrentBtnClick(); break;
        case TBtn::FormBtn: FormBtnClick(); break;
        case TBtn::FsmBtn: FsmBtnClick(); break;
        case TBtn::InstBtn: InstBtnClick(); break;
        case TBtn::HideBtn: HideBtnClick(); break;
        case TBtn::SelectionBtn: SelectionBtnClick(); break;
        case TBtn::CreateFeedMixBtn: CreateFeedMixBtnClick(); break;
        default: break;
        }
    } catch (...) {
        platform::ui::WaitCursor::Pause normal;
        ReportException(std::current_exception());
    }
}

// ---------------------------------------------------------------------------
// Child-window protocol

void TMainForm::SetChildButtons(std::uint16_t word)
{
    ChildButtons = word | cap::Memo;
    ChildEnabled = ChildEnabled | en::AllButtons;
    UpdateMenuItems();
}

void TMainForm::SetChildEnabled(std::uint16_t word)
{
    ChildEnabled = word;
    UpdateMenuItems();
}

void TMainForm::SetCalcAllowed(bool allowed)
{
    CalcAllowed = allowed;
    UpdateMenuItems();
}

bool TMainForm::SetActiveDataSource(TShellChild *child, TDataSource *source, std::uint8_t flags, std::uint8_t mode)
{
    bool positioned = false;
    TDataSet *ds = source ? source->GetDataSet() : nullptr;
    auto *table = dynamic_cast<TUniTable *>(ds);
    if (table && RememberedChild && IsChildOpen(RememberedChild) && RememberedTable && RememberedTable != table &&
        table->TableName().toUpper() == RememberedTable->TableName().toUpper()) {
        try {
            TUniBookmark bookmark;
            GetUniBookmark(*RememberedTable, bookmark);
            table->First();
            GotoUniBookmark(*table, bookmark);
            positioned = UniBookmarkValid(bookmark) &&
                         GetKeyValues(*table, bookmark.KeyFields) == bookmark.KeyValues;
        } catch (const platform::EDatabaseError &) {
            positioned = false;
        }
    }
    navigator_->SetDataSource(source);
    SourceMode = mode;
    SourceFlags = flags;
    if (table) {
        RememberedChild = child;
        RememberedTable = table;
    }
    UpdateMenuItems();
    return positioned;
}

void TMainForm::ClearActiveDataSource()
{
    if (navigator_)
        navigator_->SetDataSource(nullptr);
    SourceFlags = SourceMode = 0;
    if (items_[0])
        UpdateMenuItems();
}

void TMainForm::ChildClosing(TShellChild *child)
{
    const QList<TShellChild *> children = Children();
    if (children.size() == 1 && children.first() == child) {
        try {
            child->FormDeactivate(child);
        } catch (...) {
        }
    }
    if (RememberedChild == child) {
        RememberedChild = nullptr;
        RememberedTable = nullptr;
    }
    if (lastActive_ == child)
        lastActive_ = nullptr;
    if (Children().isEmpty())
        formChange();
}

void TMainForm::UpdateTabSet(TShellChild *child)
{
    selectingTab_ = true;
    if (child) {
        const QString caption = child->windowTitle();
        int found = -1;
        for (int i = tabs_->count() - 1; i >= 0; --i)
            if (tabs_->tabText(i) == caption) {
                found = i;
                break;
            }
        if (found < 0)
            found = tabs_->addTab(caption);
        tabs_->setCurrentIndex(found);
    }
    selectingTab_ = false;
    tabs_->setVisible(tabs_->count() > 0);
}

void TMainForm::RemoveTab(TShellChild *child)
{
    if (tabs_->currentIndex() >= 0) {
        const QString caption = child->windowTitle();
        for (int i = tabs_->count() - 1; i >= 0; --i)
            if (tabs_->tabText(i) == caption) {
                tabs_->removeTab(i);
                break;
            }
    }
    tabs_->setVisible(tabs_->count() > 0);
}

bool TMainForm::onTabChanging(int)
{
    if (selectingTab_)
        return false;
    // what was typed in the window and in the editor over it is stored before
    // another is chosen; a refused text keeps the user in its window, the text as
    // typed, told in one box that names the way
    platform::ui::MessageNote note(platform::ui::kLeaveHeldNote);
    const bool leaves = !editorHoldsInput(ActiveChild()) && CanLeaveActiveChild() && PostActiveChildEdits();
    if (!leaves)
        note.Held();
    return leaves;
}

void TMainForm::onTabClicked(int index)
{
    if (index < 0)
        return;
    CloseNorForFeedStuffView();
    CloseHerdFeedStuffEditor();
    const QString caption = tabs_->tabText(index);
    platform::ui::WaitCursor wait;
    for (TShellChild *child : Children())
        if (child->windowTitle() == caption && child->SubWindow()) {
            try {
                child->SubWindow()->showMaximized();
                mdi_->setActiveSubWindow(child->SubWindow());
            } catch (...) {
            }
        }
}

bool TMainForm::IsChildOpen(const QWidget *window) const
{
    if (!window)
        return false;
    for (TShellChild *child : Children())
        if (child == window)
            return true;
    return false;
}

bool TMainForm::IsFormOpen(const QString &className) const { return FindChild(className) != nullptr; }

TShellChild *TMainForm::FindChild(const QString &className) const
{
    for (TShellChild *child : Children())
        if (child->ChildClass() == className)
            return child;
    return nullptr;
}

QList<TShellChild *> TMainForm::Children() const
{
    QList<TShellChild *> out;
    for (QMdiSubWindow *sub : mdi_->subWindowList(QMdiArea::CreationOrder))
        if (auto *child = qobject_cast<TShellChild *>(sub->widget()); child && !child->Closing())
            out << child;
    return out;
}

TShellChild *TMainForm::ActiveChild() const
{
    QMdiSubWindow *sub = mdi_->currentSubWindow();
    auto *child = sub ? qobject_cast<TShellChild *>(sub->widget()) : nullptr;
    return child && !child->Closing() ? child : nullptr;
}

QString TMainForm::ActiveChildClass() const
{
    TShellChild *child = ActiveChild();
    return child ? child->ChildClass() : QString();
}

bool TMainForm::HerdWindowsOpen() const
{
    for (TShellChild *child : Children())
        if (child->Tag() == 1)
            return true;
    return false;
}

void TMainForm::CloseChild(TShellChild *child)
{
    if (!child)
        return;
    if (RememberedChild == child) {
        RememberedChild = nullptr;
        RememberedTable = nullptr;
    }
    try {
        if (QMdiSubWindow *sub = child->SubWindow())
            sub->close();
        else
            child->close();
    } catch (...) {
    }
}

bool TMainForm::CloseHerdWindows()
{
    if (!SettleOpenWindows(true))
        return false;
    try {
        if (memo_) {
            memo_->close();
            MemoOpen = false;
            ProcessPendingMessages();
        }
        const QList<TShellChild *> children = Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            QPointer<TShellChild> child = *it;
            if (child && child->Tag() == 1) {
                CloseChild(child);
                ProcessPendingMessages();
                if (child && !child->Closing()) {
                    // it told why it stays: the others stay with it
                    showHeldChild(*child);
                    return false;
                }
            }
        }
        return !HerdWindowsOpen();
    } catch (...) {
        UpdateTabSet(nullptr);
        return false;
    }
}

namespace {

void bringToFront(QWidget &window)
{
    window.show();
    window.raise();
    platform::ui::AskActivation(&window);
}

// Whether a control of the window holds typed input not written yet.
bool holdsTypedInput(QWidget &window)
{
    const QList<QWidget *> controls = window.findChildren<QWidget *>();
    return std::any_of(controls.begin(), controls.end(), [](QWidget *w) {
        auto *input = dynamic_cast<platform::ui::PendingInput *>(w);
        return input && input->HoldsEditInProgress();
    });
}

// The way out told with what holds a window's close, a quit or a herd switch, in the same box.
const QString kCloseHeld = u"Fönstret stängs inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s;
const QString kQuitHeld = u"Quelmira avslutas inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s;
const QString kSwitchHeld =
    u"Besättningen byts inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s;
// A window held without a word of its own (its refusal told before).
const QString kHeldUntold = u"Ett inskrivet värde kan inte sparas."_s;

const QString &heldSentence(TWayOut way)
{
    switch (way) {
    case TWayOut::Quit: return kQuitHeld;
    case TWayOut::HerdSwitch: return kSwitchHeld;
    case TWayOut::Close: break;
    }
    return kCloseHeld;
}

// The row of the window's grid being typed in written, as leaving the grid writes it.
bool commitActiveGrid(TShellChild &child)
{
    try {
        child.CommitActiveGrid();
        return true;
    } catch (...) {
        ReportException(std::current_exception());
        return false;
    }
}

// What the active child holds typed settled before a command of the frame (a
// menu command, its key, a tool button): the cell or control being typed in
// is written as leaving it writes it, then the child's edits are posted and
// the row of its grid being typed in is written. What
// cannot be written is told in one box that also says the command waits, with
// the focus back on the text as typed; false then, and nothing else opens.
bool settleActiveChildForCommand(TMainForm &frame)
{
    TShellChild *child = frame.ActiveChild();
    if (!child)
        return true;
    {
        // what a command of the frame held by a value typed in the active window says of it
        platform::ui::MessageNote note(platform::ui::kLeaveHeldNote);
        if (platform::ui::EndPendingInput(child) && frame.PostActiveChildEdits() && commitActiveGrid(*child))
            return true;
        if (note.Told() == 0)
            ShellMessage(kHeldUntold, smInformation);
        note.Held();
    }
    if (child == frame.ActiveChild())
        platform::ui::FocusHeldInput(child, true);
    return false;
}

} // namespace

TWayOut TMainForm::ClosingWay() const
{
    if (closing_)
        return TWayOut::Quit;
    return HerdSwitching ? TWayOut::HerdSwitch : TWayOut::Close;
}

bool TMainForm::SettleOpenWindows(bool herdOnly)
{
    const TWayOut way = herdOnly ? TWayOut::HerdSwitch : TWayOut::Quit;
    for (const QPointer<QWidget> &window : settleWindows(herdOnly))
        if (window && !SettleWindow(*window, way))
            return false;
    return true;
}

QWidget *TMainForm::editorOf(const TShellChild *child) const
{
    const QString cls = child ? child->ChildClass() : QString();
    if (cls == wnd::HerdFeed || cls == wnd::Mix)
        return herdFeedEditor_;
    return cls == wnd::NorForFeed ? norForView_.data() : nullptr;
}

bool TMainForm::SettleWindow(QWidget &window, TWayOut way)
{
    const QPointer<QWidget> held = &window;
    heldWindow_ = nullptr;
    {
        // what cannot be written is told in one box that also says what
        // stays and how the text is left unsaved
        platform::ui::MessageNote note(heldSentence(way));
        if (settleTypedInput(window))
            return true;
        if (note.Told() == 0)
            ShellMessage(kHeldUntold, smInformation);
        note.Held();
    }
    heldWindow_ = held;
    if (held)
        showHeldWindow(*held);
    return false;
}

bool SettleClosingWindow(QWidget &window)
{
    if (TMainForm *frame = MainForm())
        return frame->SettleWindow(window, frame->ClosingWay());
    return settleOwnWindow(window);
}

bool TMainForm::settleTypedInput(QWidget &window)
{
    try {
        auto *child = qobject_cast<TShellChild *>(&window);
        if (!child)
            return settleOwnWindow(window);
        // a window behind holding typed input comes in front first: its text
        // is tried, and told when it cannot be written, where the user sees it
        if (child != ActiveChild() && holdsTypedInput(*child))
            showHeldChild(*child);
        return child->SettleBeforeClose();
    } catch (...) {
        ReportException(std::current_exception());   // a refusal was told already (EAbort)
        return false;
    }
}

QList<QPointer<QWidget>> TMainForm::settleWindows(bool herdOnly) const
{
    // the editors stay on top of every window: what they hold goes first
    QList<QPointer<QWidget>> windows{herdFeedEditor_};
    if (!herdOnly)
        windows << norForView_;
    windows << QPointer<QWidget>(memo_.data());
    QList<TShellChild *> children;
    for (TShellChild *child : Children())
        if (!herdOnly || child->Tag() == 1)
            children << child;
    if (TShellChild *active = ActiveChild(); active && children.removeOne(active))
        children.prepend(active);
    for (TShellChild *child : children)
        windows << QPointer<QWidget>(child);
    return windows;
}

void TMainForm::showHeldWindow(QWidget &window)
{
    if (auto *child = qobject_cast<TShellChild *>(&window)) {
        showHeldChild(*child);
        return;
    }
    bringToFront(window);
    platform::ui::FocusHeldInput(&window);
}

void TMainForm::showHeldChild(TShellChild &child)
{
    // the refusal gave the focus back to its text, in this window or in the child
    const QPointer<QWidget> text = focusWidget();
    if (QMdiSubWindow *sub = child.SubWindow(); sub && mdi_->currentSubWindow() != sub) {
        sub->showMaximized();
        mdi_->setActiveSubWindow(sub);
    }
    raise();
    platform::ui::AskActivation(this);
    // the field that holds the text takes the keys, so that Escape there drops it
    if (!platform::ui::FocusHeldInput(&child) && text && child.isAncestorOf(text))
        text->setFocus(Qt::OtherFocusReason);
}

void TMainForm::CloseNorForFeedStuffView()
{
    if (norForView_) {
        try {
            norForView_->close();
        } catch (...) {
        }
    }
}

void TMainForm::CloseHerdFeedStuffEditor()
{
    if (herdFeedEditor_) {
        try {
            herdFeedEditor_->close();
        } catch (...) {
        }
    }
}

bool TMainForm::GetMemoTabs(int &textTab, int &pageTab) const
{
    if (!memo_)
        return false;
    textTab = memo_->TextTab();
    pageTab = memo_->PageTab();
    return true;
}

void TMainForm::CloseMemoWindow()
{
    if (memo_)
        memo_->close();
}

bool TMainForm::PostActiveData()
{
    TDataSet *ds = BoundDataSet();
    if (!ds)
        return true;
    try {
        ds->CheckBrowseMode();
        return ds->State() == platform::ds::DataSetState::Browse || !ds->Active();
    } catch (...) {
        ReportException(std::current_exception());
        return false;
    }
}

void TMainForm::RefreshActiveData()
{
    TDataSet *ds = BoundDataSet();
    if (!ds)
        return;
    if (dynamic_cast<TUniTable *>(ds)) {
        try {
            RefreshDataSet(*ds, true);
        } catch (...) {
        }
        return;
    }
    // The NorFor client data sets: the herd feedstuff list keeps its row.
    ds->DisableControls();
    platform::ui::WaitCursor wait;
    try {
        RefreshDataSet(*ds, true);
    } catch (...) {
    }
    if (TDataSet *still = BoundDataSet(); still == ds)
        ds->EnableControls();
}

bool TMainForm::CanLeaveActiveChild()
{
    if (LeaveCheckArmed) {
        TShellChild *child = ActiveChild();
        if (child && child->ChildClass() == wnd::HerdFeed) {
            try {
                return child->CheckFeedStuffs();
            } catch (...) {
                return true;
            }
        }
    }
    return true;
}

void TMainForm::releaseMenuKeys(QMdiSubWindow &sub) const
{
    // The window menu of an MDI window closes it with the platform's close key
    // (Ctrl+W here), which the frame's menu gives to a command of its own: two
    // owners make the key do nothing. The frame's menu keeps its keys.
    QList<QKeySequence> menuKeys;
    for (const QAction *item : items_)
        if (item && !item->shortcut().isEmpty())
            menuKeys << item->shortcut();
    if (QMenu *menu = sub.systemMenu())
        for (QAction *action : menu->actions()) {
            QList<QKeySequence> keys = action->shortcuts();
            if (keys.removeIf([&](const QKeySequence &k) { return menuKeys.contains(k); }) > 0)
                action->setShortcuts(keys);
        }
}

void TMainForm::AddChild(TShellChild *child)
{
    QMdiSubWindow *sub = mdi_->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    releaseMenuKeys(*sub);
    sub->setWindowTitle(child->windowTitle());
    connect(child, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
    UpdateTabSet(child);
    sub->showMaximized();
    mdi_->setActiveSubWindow(sub);
    // the MDI area's own filter of the application (Ctrl+Tab) comes with its
    // windows: the frame's keys stay ahead of it
    qApp->installEventFilter(menuKeys_);
}

void TMainForm::onSubWindowActivated(QMdiSubWindow *window)
{
    auto *child = window ? qobject_cast<TShellChild *>(window->widget()) : nullptr;
    if (!window && !Children().isEmpty())
        return;   // the application lost the focus: AppDeactivate tells the child
    if (child == lastActive_)
        return;
    QPointer<TShellChild> previous = lastActive_;
    lastActive_ = child;
    if (previous && !previous->Closing()) {
        try {
            previous->FormDeactivate(previous);
        } catch (...) {
            ReportException(std::current_exception());
        }
    }
    if (child && !child->Closing()) {
        try {
            child->FormActivate(child);
        } catch (...) {
            ReportException(std::current_exception());
        }
    }
    formChange();
}

void TMainForm::formChange()
{
    const QString active = ActiveChildClass();
    if (active != wnd::NorForFeed)
        CloseNorForFeedStuffView();
    if (active != wnd::HerdFeed && active != wnd::Mix)
        CloseHerdFeedStuffEditor();
    if (Children().isEmpty()) {
        if (BoundSource())
            ClearActiveDataSource();
        SetChildButtons(cap::NoChild);
    }
    UpdateMenuItems();
}

// ---------------------------------------------------------------------------
// Application events

void TMainForm::AppActivate()
{
    // the program's activation changing under its own open box is the window manager
    // taking the keyboard (its close keys), not the user back from another program
    if (QApplication::activeModalWidget())
        return;
    platform::FlagGuard activating(AppActivating);
    if (TShellChild *child = ActiveChild())
        child->FormActivate(this);
}

void TMainForm::AppDeactivate()
{
    // the same under its own open box: the window manager handing the keyboard to the box
    // is no leave of the active window, whose activation comes back unannounced when it closes
    if (QApplication::activeModalWidget())
        return;
    {
        platform::FlagGuard deactivating(AppDeactivating);
        if (TShellChild *child = ActiveChild())
            child->FormDeactivate(this);
    }
    if (Globals) {
        Globals->WriteSettings();
        Globals->WriteUnsentCount();
    }
}

void TMainForm::AppMessage()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

bool TMainForm::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        panels_[0]->setText(static_cast<QStatusTipEvent *>(event)->tip().section(u'\n', 0, 0));
        return true;
    }
    return QMainWindow::event(event);
}

// ---------------------------------------------------------------------------
// Status bar

void TMainForm::UpdateStatusPanels(int flags)
{
    if (flags & 1) {
        const QDateTime last = Globals ? Globals->DTLASTSYNC : QDateTime();
        panels_[2]->setText(last.isValid() ? last.toString(u"yy-MM-dd"_s) : QString());
    }
    if (flags & 4) {
        // Only an open herd is named: a herd whose database stayed closed (a
        // refused choice, a failed opening) stays current for the restore.
        QString text;
        if (Globals && Globals->HerdKey() > 0 && DbGlobals && DbGlobals->CurBesConnected()) {
            try {
                herd::LoadCurrentHerd(*Globals);
            } catch (...) {
            }
            text = Globals->CurrentHerdNumberText() + u' ' + Globals->CurrentHerdName;
        }
        panels_[3]->setText(text);
    }
}

int TMainForm::StatusPanelAt(int x) const
{
    const QWidget *bar = statusBar();
    for (int i = 0; i < 4; ++i) {
        const QLabel *panel = panels_[size_t(i)];
        const int left = panel->mapTo(bar, QPoint(0, 0)).x();
        if (x >= left + 2 && x <= left + panel->width())
            return i;
    }
    return -1;
}

QString TMainForm::StatusPanelHint(int x) const
{
    const int panel = StatusPanelAt(x);
    return panel < 0 ? QString() : kPanelHints[size_t(panel)];
}

void TMainForm::StatusPanelDoubleClick(int panel)
{
    platform::ui::WaitCursor wait;
    try {
        if (panel == 2 && IsWindowRegistered(wnd::Synchronize))
            FileSyncSelectedItemClick();
        else if (panel == 3 && items_[size_t(TCmd::FileBesVal)]->isEnabled())
            FileBesValItemClick();
    } catch (...) {
        wait.restore();
        ReportException(std::current_exception());
    }
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter && toolBar_ &&
        watched == toolBar_->widgetForAction(buttons_[size_t(TBtn::SyncCurrentBtn)])) {
        const QString hint = SyncButtonHint();
        buttons_[size_t(TBtn::SyncCurrentBtn)]->setToolTip(hint);
        buttons_[size_t(TBtn::SyncCurrentBtn)]->setStatusTip(hint);
    }
    for (int i = 0; i < 4; ++i) {
        QLabel *panel = panels_[size_t(i)];
        if (watched != panel)
            continue;
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
            event->type() == QEvent::MouseMove) {
            const auto *me = static_cast<QMouseEvent *>(event);
            const int x = panel->mapTo(statusBar(), me->position().toPoint()).x();
            const int at = StatusPanelAt(x);
            if (event->type() == QEvent::MouseMove) {
                panel->setToolTip(shortHint(StatusPanelHint(x)));
            } else if (event->type() == QEvent::MouseButtonPress) {
                pressedPanel_ = at;
            } else {
                StatusPanelDoubleClick(pressedPanel_);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Commands

TShellChild *TMainForm::OpenChildWindow(const QString &className)
{
    TShellChild *open = FindChild(className);
    if (open && open == ActiveChild())
        return open;
    if (editorHoldsInput(ActiveChild()) || !CanLeaveActiveChild())
        return nullptr;
    if (open) {
        open->SubWindow()->showMaximized();
        mdi_->setActiveSubWindow(open->SubWindow());
        return open;
    }
    TChildFactory factory = ChildFactory(className);
    if (!factory)
        return nullptr;
    TShellChild *child = nullptr;
    {
        platform::ui::WaitCursor wait;
        child = factory(*this);
    }
    if (child)
        AddChild(child);
    return child;
}

int TMainForm::RunDialog(const QString &name, QVariantMap &io)
{
    TDialogRunner runner = DialogRunner(name);
    if (!runner)
        return srCancel;
    return runner(*this, io);
}

int TMainForm::RunDialog(const QString &name)
{
    QVariantMap io;
    return RunDialog(name, io);
}

bool TMainForm::settleForClose(TShellChild *child)
{
    // the editor over the window goes with it: what it holds typed first, as it stays on top
    if (!child)
        return true;
    if (QWidget *editor = editorOf(child); editor && !SettleWindow(*editor, TWayOut::Close))
        return false;
    return SettleWindow(*child, TWayOut::Close);
}

void TMainForm::FileCloseItemClick()
{
    // what the window holds typed is settled before its leave check and its close
    TShellChild *child = ActiveChild();
    if (!settleForClose(child) || !CanLeaveActiveChild())
        return;
    CloseChild(child);
    UpdateTabSet(nullptr);
}

void TMainForm::FileCloseAllItemClick()
{
    // each window settles what it holds typed in its own close, the active one here first
    if (!settleForClose(ActiveChild()) || !CanLeaveActiveChild())
        return;
    while (TShellChild *child = ActiveChild()) {
        const int before = Children().size();
        CloseChild(child);
        ProcessPendingMessages();
        if (Children().size() >= before)
            break;   // a window that refuses to close ends the loop
    }
    UpdateTabSet(nullptr);
}

namespace {
// The table name of a bound SQL table; empty for any other data set.
QString boundTableName(TDataSet &ds)
{
    auto *table = dynamic_cast<TUniTable *>(&ds);
    return table ? table->TableName() : QString();
}
} // namespace

void TMainForm::EditFindItemClick()
{
    if (!CanLeaveActiveChild() || !PostActiveData())
        return;
    TDataSet *ds = BoundDataSet();
    if (!ds || !Globals)
        return;
    Globals->ShowFindDialog(this, *ds, SourceMode, boundTableName(*ds));
}

void TMainForm::EditSortItemClick()
{
    if (!CanLeaveActiveChild() || !PostActiveData())
        return;
    TDataSet *ds = BoundDataSet();
    if (!ds || !Globals)
        return;
    if (Globals->ShowSortDialog(this, *ds, boundTableName(*ds)) == QDialog::Accepted)
        Globals->WriteListIndexes();
}

void TMainForm::EditNewItemClick(QObject *sender)
{
    TShellChild *child = ActiveChild();
    const QString cls = child ? child->ChildClass() : QString();
    if (cls == wnd::Qlmst || cls == wnd::UdFst || cls == wnd::Efk)
        child->EditRecord(sender);
    else if (cls == wnd::FodBdg)
        child->NewRecord();
    else if (BoundSource())
        navigator_->BtnClick(nbInsert);
}

void TMainForm::EditDeleteItemClick(QObject *sender)
{
    TShellChild *child = ActiveChild();
    const QString cls = child ? child->ChildClass() : QString();
    try {
        if (cls == wnd::Qlmst || cls == wnd::UdFst || cls == wnd::Efk)
            child->EditRecord(sender);
        else if (cls == wnd::FodBdg)
            child->DeleteRecord();
        else if (TDataSet *ds = BoundDataSet(); ds && ds->Active() && !ds->IsEmpty())
            navigator_->BtnClick(nbDelete);
    } catch (...) {
    }
}

void TMainForm::EditAddRemoveItemClick()
{
    if (!PostActiveData())
        return;
    TShellChild *child = ActiveChild();
    if (child && (child->ChildClass() == wnd::HerdFeed || child->ChildClass() == wnd::Mix))
        child->AddRemove();
}

void TMainForm::runTransactionCommand(bool many)
{
    if (!CalcAllowed)
        return;
    if (!PostActiveChildEdits())
        return;
    TShellChild *child = ActiveChild();
    const QString cls = child ? child->ChildClass() : QString();
    if (cls == wnd::FodBdg && !many)
        child->CommitActiveGrid();
    ProcessPendingMessages();
    child = ActiveChild();
    if (!child || child->ChildClass() != cls)
        return;
    if (!PostActiveData())
        return;
    if (!DbGlobals || !DbGlobals->CurBesConnected())
        return;

    TSqlTransaction transaction;
    try {
        StartSqlTransaction(DbGlobals->CurBesConnection.get(), transaction);
    } catch (...) {
        // Nothing was started, so nothing is rolled back (an outer transaction stays).
        ReportException(std::current_exception());
        return;
    }
    try {
        SHELL_TRACE(u"StartTransaction(CurBesTransaction) "_s + SqlTransactionName(transaction));
        if (!many) {
            if (cls == wnd::MedLakt)
                child->RecalculateCurves();
            else if (cls == wnd::Qlmst || cls == wnd::UdFst)
                child->RecalculateRation(1, QString());
            else if (cls == wnd::Efk)
                child->Calculate(0);
            else if (cls == wnd::FodBdg)
                child->Recalculate();
            else if (cls == wnd::HerdFeed)
                child->RecalculateFeedStuffs();
        } else if (cls == wnd::Qlmst || cls == wnd::UdFst) {
            const bool qlmst = cls == wnd::Qlmst;
            const QString id = qlmst ? u"IDQLMST"_s : u"IDUDFST"_s;
            QVariantMap io;
            io[u"Mode"_s] = qlmst ? 1 : 2;
            io[u"Id"_s] = child->CurrentValue(id);
            io[u"Column"_s] = qlmst ? child->CurrentValue(u"IDQLMSTK"_s) : QVariant(99);
            io[u"Alternative"_s] = child->CurrentValue(u"IDFSTGRP"_s);
            if (RunDialog(wnd::FstBerVal, io) == srOk) {
                const int choice = io.value(u"Choice"_s).toInt();
                const int kind = io.value(u"Kind"_s).toInt();
                QString selection;
                if (choice == 99)
                    selection = u"ALL"_s;
                else if (choice > 0)
                    selection = id + u'=' + QString::number(child->CurrentValue(id).toLongLong()) + u" AND "_s + id +
                                u"K="_s + QString::number(choice);
                child->RecalculateRation(kind, selection);
            }
        }
        const QString name = SqlTransactionName(transaction);
        CommitSqlTransaction(transaction);
        SHELL_TRACE(u"CommitTransaction(CurBesTransaction) "_s + name);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        const QString name = SqlTransactionStarted(transaction) ? SqlTransactionName(transaction) : QString();
        if (SqlTransactionStarted(transaction)) {
            try {
                RollbackSqlTransaction(transaction);
            } catch (...) {
            }
        }
        SHELL_TRACE(u"RollbackTransaction(CurBesTransaction) "_s + name + u" Exception"_s);
        // The results the window shows were not stored: it re-reads what is.
        if (TShellChild *current = ActiveChild(); current && current->ChildClass() == cls) {
            try {
                current->ReloadStored();
            } catch (...) {
                // the calculation's error is the one shown
            }
        }
        // What reaches the frame was shown by no routine (the calculation
        // routines catch and show their own errors).
        ReportException(error);
    }
    UpdateMenuItems();
}

void TMainForm::EditCalcItemClick() { runTransactionCommand(false); }

void TMainForm::EditCalcManyItemClick() { runTransactionCommand(true); }

void TMainForm::FuncMedLaktItemClick()
{
    if (!CalcAllowed || !PostActiveData())
        return;
    if (!IsMedLaktFormOpen() && !herd::HasLactationCurves() && RunDialog(wnd::BesLakt) != srOk)
        return;
    OpenChildWindow(wnd::MedLakt);
}

void TMainForm::RegHerdFeedItemClick()
{
    if (!IsHerdFeedStuffFormOpen() && CanLeaveActiveChild())
        buttons_[size_t(TBtn::HideBtn)]->setChecked(true);
    OpenChildWindow(wnd::HerdFeed);
}

void TMainForm::RegNorForFeedItemClick()
{
    ProcessPendingMessages();
    EnsureNorForFeedStuffs();
    OpenChildWindow(wnd::NorForFeed);
}

bool TMainForm::EnsureNorForFeedStuffs()
{
    if (NorForFeedStuffsLoaded)
        return true;
    TShellNorFor *norFor = ShellNorFor();
    if (!norFor)
        return false;
    platform::ui::WaitCursor wait;
    try {
        NorForFeedStuffsLoaded = norFor->LoadNorForFeedStuffs();
    } catch (...) {
        // The next call tries again.
    }
    return NorForFeedStuffsLoaded;
}

void TMainForm::FormBtnClick()
{
    if (!PostActiveData())
        return;
    TShellChild *child = ActiveChild();
    if (child && (child->ChildClass() == wnd::NorForFeed || child->ChildClass() == wnd::HerdFeed ||
                  child->ChildClass() == wnd::Mix))
        child->EditFormClick();
}

void TMainForm::HideBtnClick()
{
    TShellChild *child = ActiveChild();
    if (child && (child->ChildClass() == wnd::NorForFeed || child->ChildClass() == wnd::HerdFeed ||
                  child->ChildClass() == wnd::Mix))
        child->SetShowSelection(buttons_[size_t(TBtn::HideBtn)]->isChecked());
}

void TMainForm::SelectionBtnClick()
{
    TShellChild *child = ActiveChild();
    if (!child)
        return;
    const QString cls = child->ChildClass();
    int mode;
    if (cls == wnd::NorForFeed) {
        child->SaveSelection();
        mode = 2;
    } else if (cls == wnd::HerdFeed) {
        child->SaveSelection();
        child->EndBatchEntry();
        mode = 0;
    } else if (cls == wnd::Mix) {
        mode = 0;
    } else {
        return;
    }
    QVariantMap io;
    io[u"Mode"_s] = mode;
    io[u"FeedStuffID"_s] = child->CurrentValue(u"FeedStuffID"_s);
    io[u"ChildClass"_s] = cls;
    if (RunDialog(wnd::SelNFPar, io) == srOk) {
        platform::ui::WaitCursor wait;
        child->ApplySelection();
    }
}

void TMainForm::CreateFeedMixBtnClick()
{
    TShellChild *child = ActiveChild();
    if (child && (child->ChildClass() == wnd::Qlmst || child->ChildClass() == wnd::UdFst))
        child->CreateFeedMixture();
}

void TMainForm::FsmBtnClick()
{
    if (!PostActiveData())
        return;
    TShellChild *child = ActiveChild();
    if (child && child->ChildClass() == wnd::Qlmst)
        child->QlmsmClick();
}

void TMainForm::InstQlmsmItemClick()
{
    TShellChild *child = ActiveChild();
    if (child && child->ChildClass() == wnd::Qlmst)
        child->QlmsmClick();
}

void TMainForm::InstFstGrpItemClick()
{
    if (!CanLeaveActiveChild() || !PostActiveData())
        return;
    TShellChild *child = ActiveChild();
    if (child && (child->ChildClass() == wnd::Qlmst || child->ChildClass() == wnd::UdFst)) {
        child->FstGrpEdit();
        return;
    }
    QVariantMap io;
    io[u"StartAlternative"_s] = 1;
    if (RunDialog(wnd::FstGrpEdit, io) == srOk)
        RefreshActiveData();
}

void TMainForm::InstFskItemClick()
{
    if (!CanLeaveActiveChild() || !PostActiveData())
        return;
    TShellChild *child = ActiveChild();
    if (child && (child->ChildClass() == wnd::Qlmst || child->ChildClass() == wnd::UdFst) && child->isVisible()) {
        child->ControlsEdit();
        return;
    }
    RunDialog(wnd::FskEdit);
    RefreshActiveData();
}

void TMainForm::InstQlmstItemClick()
{
    TShellChild *child = ActiveChild();
    if (child && child->ChildClass() == wnd::Qlmst)
        child->EditRecord(nullptr);
    else
        RunDialog(wnd::QlmstEdit);
}

void TMainForm::InstUdFstItemClick()
{
    TShellChild *child = ActiveChild();
    if (child && child->ChildClass() == wnd::UdFst)
        child->EditRecord(nullptr);
    else
        RunDialog(wnd::UdFstEdit);
}

void TMainForm::InstEfkItemClick()
{
    TShellChild *child = ActiveChild();
    if (child && child->ChildClass() == wnd::Efk)
        child->EditRecord(nullptr);
    else
        RunDialog(wnd::EfkEdit);
}

void TMainForm::InstGrpItemClick()
{
    try {
        RunDialog(wnd::GrpEdit);
    } catch (...) {
        RefreshActiveData();
        throw;
    }
    RefreshActiveData();
}

void TMainForm::InstRasItemClick()
{
    if (RunDialog(wnd::RasEdit) == srOk)
        RefreshActiveData();
}

void TMainForm::InstOptItemClick()
{
    if (!CanLeaveActiveChild() || !PostActiveData())
        return;
    QVariantMap io;
    io[u"OptParMode"_s] = ActiveChildClass() == wnd::UdFst ? 1 : 0;
    RunDialog(wnd::OptInst, io);
}

void TMainForm::InstKommItemClick()
{
    if (!CanLeaveActiveChild() || !PostActiveData())
        return;
    RunDialog(wnd::KommInst);
}

void TMainForm::InstAnvItemClick() { RunDialog(wnd::AnvInst); }

void TMainForm::InstBtnClick()
{
    if (!CalcAllowed || !PostActiveData())
        return;
    const QString cls = ActiveChildClass();
    if (cls == wnd::Qlmst)
        RunCommand(TCmd::InstQlmst);
    else if (cls == wnd::UdFst)
        RunCommand(TCmd::InstUdFst);
    else if (cls == wnd::Efk)
        RunCommand(TCmd::InstEfk);
    else
        RunCommand(TCmd::InstOvr);
}

void TMainForm::FileExportItemClick()
{
    if (!CanLeaveActiveChild() || !PostActiveData())
        return;
    if (RunDialog(wnd::Export) == srOk) {
        RefreshActiveData();
        UpdateMenuItems();
    }
}

void TMainForm::FileMemoItemClick()
{
    if (!CanLeaveActiveChild() || !PostActiveData())
        return;
    if (memo_) {
        memo_->show();
        memo_->raise();
        memo_->activateWindow();
        return;
    }
    TMemoFactory factory = MemoFactory();
    if (!factory)
        return;
    memo_ = factory(*this);
    if (!memo_)
        return;
    memo_->setAttribute(Qt::WA_DeleteOnClose);
    connect(memo_, &QObject::destroyed, this, [this] { MemoOpen = false; });
    MemoOpen = true;
    memo_->show();
}

void TMainForm::FilePrintItemClick()
{
    if (!CanLeaveActiveChild())
        return;
    // the active child's grids are posted as for F11: a typed amount is in
    // the ration the print centre reads; a refused text stops here, reported
    // once, and stays in its cell
    if (!PostActiveChildEdits())
        return;
    TShellChild *child = ActiveChild();
    if (!PostActiveData())
        return;
    if (child) {
        try {
            child->FormDeactivate(nullptr);
        } catch (...) {
        }
    }
    int textTab = 0, pageTab = 0;
    const bool memoWasOpen = GetMemoTabs(textTab, pageTab);
    QVariantMap io;
    const QString cls = child ? child->ChildClass() : QString();
    auto preselect = [&](int group, int report) {
        io[u"Group"_s] = group;
        io[u"Report"_s] = report;
    };
    if (cls == wnd::NorForFeed) {
        preselect(0, 0);
    } else if (cls == wnd::HerdFeed) {
        preselect(0, 2);
    } else if (cls == wnd::Mix) {
        preselect(0, 5);
        if (!child->CurrentValue(u"FormattedFeedStuffID"_s).toString().trimmed().isEmpty())
            io[u"Object"_s] = child->CurrentValue(u"FeedStuffID"_s);
    } else if (cls == wnd::Qlmst) {
        preselect(8, 0);
        io[u"ObjectNumber"_s] = child->CurrentValue(u"IDQLMST"_s);
    } else if (cls == wnd::UdFst) {
        preselect(7, 0);
        io[u"ObjectNumber"_s] = child->CurrentValue(u"IDUDFST"_s);
    } else if (cls == wnd::Efk) {
        preselect(9, 0);
        io[u"ObjectNumber"_s] = child->CurrentValue(u"IDEFK"_s);
    } else if (cls == wnd::FodBdg) {
        preselect(10, 0);
        io[u"ObjectNumber"_s] = child->CurrentValue(u"IDFB"_s);
    }
    try {
        RunDialog(wnd::PrintCentral, io);
    } catch (...) {
        ReportException(std::current_exception());
    }
    if (child && IsChildOpen(child)) {
        try {
            child->FormActivate(nullptr);
        } catch (...) {
        }
    }
    if (memoWasOpen) {
        FileMemoItemClick();
        if (memo_)
            memo_->SetTabs(textTab, pageTab);
    }
}

void TMainForm::HelpContentsItemClick()
{
    if (!CanLeaveActiveChild())
        return;
    ShowHelp(1);
}

void TMainForm::HelpUseItemClick()
{
    if (!CanLeaveActiveChild())
        return;
    ShowHelp(kHelpOnHelpContext);
}

void TMainForm::HelpAboutItemClick()
{
    if (!CanLeaveActiveChild())
        return;
    TAboutBox box(this);
    ExecDialog(box);
}

} // namespace shell
