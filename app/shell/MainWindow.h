#pragma once
// TMainForm: the program's main window. An MDI frame with the main menu, a
// tool bar with the record navigator, a tab strip with one tab per child
// window and a status bar with four panels. It hosts the child-window
// protocol (ChildWindow.h), decides which commands are visible and enabled
// (CommandTable.h) and runs the commands.

#include "app/shell/ChildWindow.h"
#include "CommonSql/SqlDataSets.h"
#include "app/shell/CommandTable.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <cstdint>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTabBar;
class QToolBar;
class QKeyEvent;
class QMouseEvent;
class TDBNavigatorNew;

namespace platform::ui {
class WaitCursor;
}

namespace shell {

// The ways a window is left for good, each named in the box of a text that
// holds it: its own close (Stäng, Ctrl+F4, Stäng alla, the tool bar's close,
// the window's close button), the program's end and a herd switch.
enum class TWayOut { Close, Quit, HerdSwitch };

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // --- State of the child-window protocol ---
    std::uint16_t ChildButtons = 0;
    std::uint16_t ChildEnabled = 0;
    bool CalcAllowed = true;
    std::uint8_t SourceFlags = 0;
    std::uint8_t SourceMode = 0;
    QPointer<TShellChild> RememberedChild;
    TUniTable *RememberedTable = nullptr;
    bool AppActivating = false;
    bool AppDeactivating = false;
    bool FpuCheckOn = true;
    bool NorForFeedStuffsLoaded = false;
    bool MemoOpen = false;
    bool HerdSwitching = false;
    // Set by the herd feedstuff window once its check on leaving applies.
    bool LeaveCheckArmed = false;

    // --- Protocol operations the children call ---
    void SetChildButtons(std::uint16_t word);
    void SetChildEnabled(std::uint16_t word);
    void SetCalcAllowed(bool allowed);
    bool SetActiveDataSource(TShellChild *child, TDataSource *source, std::uint8_t flags, std::uint8_t mode);
    void ClearActiveDataSource();
    void ChildClosing(TShellChild *child);
    void UpdateTabSet(TShellChild *child);
    void RemoveTab(TShellChild *child);
    bool IsChildOpen(const QWidget *window) const;
    bool IsFormOpen(const QString &className) const;
    bool IsQlmstFormOpen() const { return IsFormOpen(wnd::Qlmst); }
    bool IsUdFstFormOpen() const { return IsFormOpen(wnd::UdFst); }
    bool IsEfkFormOpen() const { return IsFormOpen(wnd::Efk); }
    bool IsFodBdgFormOpen() const { return IsFormOpen(wnd::FodBdg); }
    bool IsMedLaktFormOpen() const { return IsFormOpen(wnd::MedLakt); }
    bool IsHerdFeedStuffFormOpen() const { return IsFormOpen(wnd::HerdFeed); }
    bool IsFeedMixtureFormOpen() const { return IsFormOpen(wnd::Mix); }
    bool IsNorForFeedStuffFormOpen() const { return IsFormOpen(wnd::NorForFeed); }
    bool HerdWindowsOpen() const;
    void CloseChild(TShellChild *child);
    // Closes the notes window and the herd's data windows (tag 1), each
    // through its own close handling, after every one of them settled what
    // it holds typed (SettleOpenWindows): false when one did not settle or
    // would not close, told by that window, which is then in front.
    bool CloseHerdWindows();
    // Every open window's own close settling, before any window closes (the
    // program's end; with `herdOnly` a herd switch: the editor over the herd's
    // tables, the notes and the herd's data windows): the stay-on-top editors
    // first (each asked to settle as a TSettlingWindow, which closes nothing),
    // then the notes window, the active data window and the others.
    // What a window's close would write is written; the first refusal or
    // failed write is told once, by its window, in a box that also says that
    // the program (or the herd) stays and that Escape in the field leaves
    // the text unsaved; that window comes in front with the focus in the
    // field. False then, and nothing closes.
    bool SettleOpenWindows(bool herdOnly);
    // The one settling of a window's typed input before it goes or is left by
    // `way`, whatever the window (a data window, the notes, a stay-on-top
    // editor): what can be written is written (a write that failed before is
    // tried again); what cannot is told once, in a box that also names the
    // way out; the window then comes in front with the focus in the held
    // field, so that Escape there drops the text, and the result is false.
    // Nothing is closed here, and no exception leaves it.
    bool SettleWindow(QWidget &window, TWayOut way);
    // The way the windows are being closed now: the program's end while the
    // frame closes, a herd switch while the herd's windows close, else a
    // window's own close.
    TWayOut ClosingWay() const;
    // The detail windows of the feedstuff tables register themselves here
    // while they exist (nullptr when they go).
    void SetNorForFeedStuffView(QWidget *window) { norForView_ = window; }
    void SetHerdFeedStuffEditor(QWidget *window) { herdFeedEditor_ = window; }
    bool NorForFeedStuffViewOpen() const { return !norForView_.isNull(); }
    bool HerdFeedStuffEditorOpen() const { return !herdFeedEditor_.isNull(); }
    void CloseNorForFeedStuffView();
    void CloseHerdFeedStuffEditor();
    bool GetMemoTabs(int &textTab, int &pageTab) const;
    // Closes the modeless notes window when it is open.
    void CloseMemoWindow();
    bool PostActiveData();
    // The active child's pending edits (its header edits, then its grids)
    // posted before a command of the frame runs or another window is chosen;
    // false when a refused text stops the command (reported once, the text
    // stays as typed in its cell or edit).
    bool PostActiveChildEdits();
    void RefreshActiveData();
    bool CanLeaveActiveChild();

    // The open children, first to last, and the active one.
    QList<TShellChild *> Children() const;
    TShellChild *ActiveChild() const;
    QString ActiveChildClass() const;
    TShellChild *FindChild(const QString &className) const;
    // Shows a newly created child: adds its tab, makes it an MDI child and
    // activates it maximised.
    void AddChild(TShellChild *child);
    // The navigator's data source and its data set (nullptr when none is bound).
    TDataSource *BoundSource() const;
    TDataSet *BoundDataSet() const;

    // --- Application-wide events ---
    // The program back from another program, and left for one (platform/ui/ProgramActivation.h:
    // the window manager's own doings are neither); both do nothing under the program's own box.
    void AppActivate();
    void AppDeactivate();
    void AppMessage();   // a second start asks this window to come to the front

    // --- Menus and tool bar ---
    void UpdateMenuItems();
    TFrameState FrameState() const;
    QAction *Action(TCmd cmd) const { return items_[size_t(cmd)]; }
    QAction *Button(TBtn btn) const { return buttons_[size_t(btn)]; }
    TDBNavigatorNew *DBNavigatorNew() const { return navigator_; }
    QMenu *Menu(TMenu menu) const { return menus_[size_t(menu)]; }
    QTabBar *TabSet() const { return tabs_; }
    QMdiArea *MdiArea() const { return mdi_; }
    // Runs a command as its menu item does (only when it is enabled).
    void RunCommand(TCmd cmd);

    // --- Status bar ---
    QLabel *StatusPanel(int index) const { return panels_[size_t(index)]; }
    void UpdateStatusPanels(int flags);
    // The hint of the status-bar panel at x (pixels from the bar's left edge); empty outside.
    QString StatusPanelHint(int x) const;
    int StatusPanelAt(int x) const;
    void StatusPanelDoubleClick(int panel);

    // --- Commands (handlers named after their menu items) ---
    void FileCloseItemClick();
    void FileCloseAllItemClick();
    void EditFindItemClick();
    void EditSortItemClick();
    void EditNewItemClick(QObject *sender = nullptr);
    void EditDeleteItemClick(QObject *sender = nullptr);
    void EditAddRemoveItemClick();
    void EditCalcItemClick();
    void EditCalcManyItemClick();
    void FuncQlmstItemClick() { OpenChildWindow(wnd::Qlmst); }
    void FuncUdFstItemClick() { OpenChildWindow(wnd::UdFst); }
    void FuncEfkItemClick() { OpenChildWindow(wnd::Efk); }
    void FuncFodBdgItemClick() { OpenChildWindow(wnd::FodBdg); }
    void FuncMedLaktItemClick();
    void RegHerdFeedItemClick();
    void RegMixItemClick() { OpenChildWindow(wnd::Mix); }
    void RegNorForFeedItemClick();
    void FormBtnClick();
    void HideBtnClick();
    void SelectionBtnClick();
    void CreateFeedMixBtnClick();
    void FsmBtnClick();
    void InstQlmsmItemClick();
    void InstFstGrpItemClick();
    void InstFskItemClick();
    void InstQlmstItemClick();
    void InstUdFstItemClick();
    void InstEfkItemClick();
    void InstGrpItemClick();
    void InstRasItemClick();
    void InstOptItemClick();
    void InstKommItemClick();
    void InstAnvItemClick();
    void InstBtnClick();
    void FileExportItemClick();
    void FileMemoItemClick();
    void FilePrintItemClick();
    void HelpContentsItemClick();
    void HelpUseItemClick();
    void HelpAboutItemClick();
    bool EnsureNorForFeedStuffs();

    // --- Herd choice ---
    void FileBesValItemClick();
    void SelectHerdAtStart();
    void SelectHerdNoneRegistered() { SelectHerdAtStart(); }
    void SelectHerdAfterFailedOpen() { SelectHerdAtStart(); }
    // Opens a herd; without messages nothing is asked or told (no offer to
    // synchronise a herd never synchronised), as for a herd opened again.
    bool OpenHerd(int association, int herd, bool withMessages);

    // --- Synchronisation ---
    // Runs the synchronisation dialog with the mode flags (1 herd lists
    // editable, 2 the choice stored in the herd register, 8 started by
    // itself); its success. False when no synchronisation dialog is registered.
    bool RunSynchronize(int flags, const QString &herdNumber = QString());
    void FileSyncCurrentItemClick();
    void FileSyncSelectedItemClick();
    void FileSyncBasicItemClick() { FileSyncSelectedItemClick(); }
    void SyncCurrentBtnClick();
    QString SyncButtonHint() const;

    // --- Settings, printer, backup and restore ---
    void InstFstItemClick();
    void InstOvrItemClick();
    void FilePrinterSetupItemClick();
    void FileBackupHerdItemClick();
    void FileBackupCommonItemClick();
    void FileBackupAllItemClick();
    void FileRestoreHerdItemClick();
    void FileRestoreCommonItemClick();

    // A file or folder the user picks (tests answer here instead of the file dialogs).
    struct TFileRequest {
        enum Kind { Save, Open, Folder } kind = Save;
        QString title;
        QString filter;     // "Name (mask);;Name (mask)"
        QString fileName;   // proposed name
        QString folder;     // starting folder
    };
    using TFileChooser = std::function<QString(QWidget *owner, const TFileRequest &request)>;
    static TFileChooser SetFileChooser(TFileChooser chooser);

    // --- First activation and shutdown ---
    // Set by the start-up: the first activation runs when the window is first
    // shown, and the window frees the settings object when it goes.
    bool RunFirstActivation = false;
    int SplashMilliseconds = 5000;
    bool OwnsGlobals = false;
    // The start-up's busy cursor, handed over with the window: it ends when
    // the first activation is done, after the synchronisation that a start
    // without NorFor login runs, or when the program ends during the start.
    std::unique_ptr<platform::ui::WaitCursor> StartCursor;
    void FirstActivation();
    bool FirstActivationDone() const { return !firstActivationPending_; }
    // The program was ended during the first activation.
    bool ApplicationEnded() const { return applicationEnded_; }
    // The close query: every window settled (SettleOpenWindows), the active
    // child's leave check, then the question.
    bool FormCloseQuery();
    // Closes the windows, each through its own close handling, then the
    // databases, help and the exit backup; false when a window would not
    // close (it told why and is in front): the program stays.
    bool FormClose();
    void RestorePlacement();
    void SavePlacement();

    // Opens a data window (at most one per class): nothing when it is the
    // active child or the active child may not be left; maximised when open,
    // else created through its registered factory. The window, or nullptr.
    TShellChild *OpenChildWindow(const QString &className);
    // Runs a registered modal dialog; mrCancel (2) when none is registered.
    int RunDialog(const QString &name, QVariantMap &io);
    int RunDialog(const QString &name);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void applyStates(const TCommandStates &states);
    void updateEditActions();
    void onSubWindowActivated(QMdiSubWindow *window);
    // Takes from an MDI window's own menu the keys that the frame's menu uses.
    void releaseMenuKeys(QMdiSubWindow &sub) const;
    void formChange();
    void navigate(int button);
    void layoutStatusPanels();
    void onTabClicked(int index);
    bool onTabChanging(int index);
    void triggerButton(TBtn btn);
    // What a key of the menu does pressed in a control of a window that takes
    // the menu's keys (menuKeysReach): the edit commands' keys act on the
    // control, and so does select all while no command has it; any other key
    // of the menu runs its command when it is enabled, else nothing, whatever
    // the control would make of it by the platform's key scheme. From a window
    // of its own F1 is that window's help and Alt+F4 closes that window.
    // (Window: the key is that window's own and never reaches the frame's command.)
    enum class TMenuKeyUse { Control, Command, Nothing, Window };
    TMenuKeyUse menuKeyUse(QObject *receiver, const QKeyEvent &key, TCmd *command = nullptr) const;
    // The frame itself, and a window of the program's own over it (the
    // feedstuff editors, the notes window) that is not modal, while no modal
    // window is up.
    bool menuKeysReach(const QWidget *window) const;
    // A command's key pressed in a control of `window`. A window of its own is
    // left for the command as for another window chosen (ownWindowHoldsInput):
    // a text it holds that cannot be written holds the command.
    void runMenuKey(TCmd command, QWidget &window);
    // Ctrl+Tab or Ctrl+Shift+Tab to another window, pressed in the active one
    // or in the editor over it, that a refused text in either holds back (the
    // refusal shown once).
    bool isHeldWindowSwitch(QObject *receiver, const QKeyEvent &key);
    // Whether the active child holds a text that keeps the user in it: its
    // posting before a command or what its cells and data controls hold typed
    // was refused or not written (told once).
    bool activeChildHoldsInput();
    // Whether the editor over the window (editorOf) holds a text that keeps
    // the user in it as another window is chosen: its typed input settled as
    // for a choice, not a close (the refusal told once, without a way out),
    // the editor then in front with the keys in the field.
    bool editorHoldsInput(TShellChild *child);
    // The same for a window of the program's own (an editor, the notes).
    bool ownWindowHoldsInput(QWidget *window);
    bool switchChecking_ = false;   // a Ctrl+Tab's check is running (its refusal being told)
    bool switchRefused_ = false;    // the last Ctrl+Tab of this press of Ctrl was refused
    // A mouse press into another window of the MDI area that a refused text
    // in the active one holds back.
    bool isHeldWindowClick(QObject *receiver, const QMouseEvent &press);
    // A press or release of the close button of the active data window, in
    // its title band or, maximised, among its buttons in the menu bar, taken
    // here as the frame's window receives it: the click closes the window as
    // Stäng does, which settles what it holds typed and names the close in its
    // box, and the press ends no edit first. True when the event was taken.
    bool isWindowCloseClick(QObject *receiver, const QEvent &event);
    // The data window whose close button is at `pos` of `widget`; nullptr elsewhere.
    QMdiSubWindow *closeButtonWindow(QWidget *widget, QPoint pos) const;
    QPointer<QMdiSubWindow> closePressed_;   // the window whose close button is held down
    // The stay-on-top editor that goes with a data window (the feedstuff
    // editor with the herd table and the mixture window, the NorFor
    // feedstuff's detail window with the NorFor table); nullptr when none is open.
    QWidget *editorOf(const TShellChild *child) const;
    // A close of the window asked by the user (Stäng, Ctrl+F4, Stäng alla, the
    // close buttons): the editor going with it settled, then the window, each
    // by its own box naming the close; false when one held.
    bool settleForClose(TShellChild *child);
    class TMenuKeyFilter;
    TMenuKeyFilter *menuKeys_ = nullptr;
    void runTransactionCommand(bool many);
    void loadHerdNorForData(bool offerSynchronisation);
    void openNotesAfterHerdChoice();
    void reloadAfterSynchronisation(bool norForWindowActive);
    bool loadNorForBasicData();
    void endApplication();
    // Brings a data window that held back a close in front, the focus on the
    // text it holds.
    void showHeldChild(TShellChild &child);
    // The open windows in the order the program's end or a herd switch
    // settles them (SettleOpenWindows).
    QList<QPointer<QWidget>> settleWindows(bool herdOnly) const;
    // What a window of its kind writes while it stays open (SettleWindow's
    // step without the box); false when something held.
    bool settleTypedInput(QWidget &window);
    // Brings the window that held a quit or a herd switch in front, the
    // focus in the field that holds the text.
    void showHeldWindow(QWidget &window);
    QString chooseFile(const TFileRequest &request);

    QMdiArea *mdi_ = nullptr;
    QTabBar *tabs_ = nullptr;
    QToolBar *toolBar_ = nullptr;
    std::array<QMenu *, kMenuCount> menus_{};
    std::array<QAction *, kCmdCount> items_{};
    std::array<QAction *, kBtnCount> buttons_{};
    TDBNavigatorNew *navigator_ = nullptr;
    std::array<QLabel *, 4> panels_{};
    QMenu *windowMenu_ = nullptr;
    QPointer<TShellChild> lastActive_;
    QPointer<QWidget> norForView_;
    QPointer<QWidget> herdFeedEditor_;
    QPointer<TShellMemo> memo_;
    bool selectingTab_ = false;
    bool previousNorForFeedEnabled_ = false;
    int pressedPanel_ = -1;
    bool firstActivationPending_ = true;
    bool applicationEnded_ = false;
    bool closing_ = false;
    bool destroying_ = false;
    // The window whose typed input held the last settling (SettleWindow).
    QPointer<QWidget> heldWindow_;
};

// The frame (nullptr before it is created and after it is destroyed).
TMainForm *MainForm();

// A window of its own (a stay-on-top editor, the notes) closing: what it holds
// typed is settled through the frame's one routine (TMainForm::SettleWindow)
// by the way the windows are closed now; without a frame, as it settles for a
// quit. False keeps the window open.
bool SettleClosingWindow(QWidget &window);

// Processes pending messages, including the deletion of closed windows.
void ProcessPendingMessages();

} // namespace shell
