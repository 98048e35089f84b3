#pragma once
// The main window's commands as data: every menu item and tool button with its
// caption, shortcut, help context and hint, and the one function that decides
// from the frame's state which of them are visible and enabled.
//
// The frame builds its menus and tool bar from this table and applies the
// states that `ComputeCommandStates` returns after every change of its state
// (`TMainForm::UpdateMenuItems`). The function knows nothing of windows, so
// the tests check it case by case against the table.

#include <QKeySequence>
#include <QSet>
#include <QString>

#include <array>
#include <cstdint>

namespace shell {

// Menu items (and the sub-menus that carry items of their own).
enum class TCmd : int {
    // Arkiv
    FileClose, FileCloseAll, FileBesVal, FileMemo, FileExport,
    FileSync, FileSyncBasic, FileSyncCurrent, FileSyncSelected,
    FileBackup, FileBackupHerd, FileBackupCommon, FileBackupAll,
    FileRestore, FileRestoreHerd, FileRestoreCommon,
    FilePrinterSetup, FilePrint, FileExit,
    // Redigera
    EditUndo, EditCut, EditCopy, EditPaste,
    EditFind, EditSort, EditNew, EditDelete, EditAddRemove,
    EditFirst, EditPrior, EditNext, EditLast,
    EditCalc, EditCalcMany,
    // Funktioner
    FuncQlmst, FuncUdFst, FuncMedLakt, FuncEfk, FuncFodBdg,
    // Register
    RegHerdFeed, RegMix, RegNorForFeed,
    // Inställningar
    InstFstGrp, InstFsk, InstFst, InstQlmst, InstQlmsm, InstUdFst, InstGrp, InstRas, InstOpt, InstEfk,
    InstKomm, InstOvr, InstAnv,
    // Hjälp
    HelpContents, HelpUse, HelpAbout,
    Count
};
inline constexpr int kCmdCount = int(TCmd::Count);

// Tool buttons, left to right (the record navigator sits between SortBtn and NewBtn).
enum class TBtn : int {
    CloseBtn, PrintBtn, SyncCurrentBtn, FindBtn, SortBtn,
    NewBtn, DeleteBtn, EditBtn, MemoBtn, FormBtn, FsmBtn, CalcBtn, CalcManyBtn, InstBtn,
    HideBtn, SelectionBtn, CreateFeedMixBtn,
    Count
};
inline constexpr int kBtnCount = int(TBtn::Count);

// The main menus, in menu-bar order.
enum class TMenu : int { Arkiv, Redigera, Funktioner, Register, Installningar, Hjalp, Count };
inline constexpr int kMenuCount = int(TMenu::Count);

struct TMenuInfo {
    const char *objectName;   // "FileMenu"
    QString caption;          // "&Arkiv"
    int helpContext;          // 0: none
};

struct TCmdInfo {
    TCmd cmd;
    TMenu menu;
    TCmd parent;              // the sub-menu an item sits in; Count for a top-level item
    const char *objectName;   // "FileCloseItem": the handler is <objectName>Click
    QString caption;          // with its access-key ampersand
    QKeySequence shortcut;
    int helpContext;          // 0: none
    QString hint;             // short|long, shown in status panel 0
    bool separatorBefore;
    bool isSubmenu;
};

struct TBtnInfo {
    TBtn btn;
    const char *objectName;   // "CloseBtn"
    QString hint;             // short|long
    bool separatorBefore;
    bool checkable;           // HideBtn
    TCmd command;             // the menu command it runs; Count when it has its own action
};

const TMenuInfo &MenuInfo(TMenu menu);
const TCmdInfo &CmdInfo(TCmd cmd);
const TBtnInfo &BtnInfo(TBtn btn);
// Looks a command up by its object name ("FuncQlmstItem"); Count when unknown.
TCmd CmdByName(const QString &objectName);

// Capability bits (ChildButtons) and enable bits (ChildEnabled).
namespace cap {
inline constexpr std::uint16_t AddRemove = 0x0002;   // "&Lägg till/ta bort..." and EditBtn
inline constexpr std::uint16_t Memo = 0x0008;        // always set by the frame
inline constexpr std::uint16_t Form = 0x0020;
inline constexpr std::uint16_t Fsm = 0x0080;
inline constexpr std::uint16_t Calc = 0x0200;
inline constexpr std::uint16_t CalcMany = 0x0400;
inline constexpr std::uint16_t Hide = 0x1000;
inline constexpr std::uint16_t Selection = 0x2000;
inline constexpr std::uint16_t CreateFeedMix = 0x4000;
inline constexpr std::uint16_t NoChild = 16;         // the word the frame sets with no child open
} // namespace cap
namespace en {
inline constexpr std::uint16_t AddRemove = 0x0001;
inline constexpr std::uint16_t Form = 0x0008;
inline constexpr std::uint16_t Calc = 0x0040;
inline constexpr std::uint16_t CalcMany = 0x0080;
inline constexpr std::uint16_t Hide = 0x0100;
inline constexpr std::uint16_t Selection = 0x0200;
inline constexpr std::uint16_t CreateFeedMix = 0x0400;
inline constexpr std::uint16_t AllButtons = 0x07FF;  // what SetChildButtons adds
} // namespace en
// Data-source flags (SourceFlags).
namespace src {
inline constexpr std::uint8_t Find = 1;
inline constexpr std::uint8_t Sort = 2;
inline constexpr std::uint8_t New = 4;
inline constexpr std::uint8_t Delete = 8;
} // namespace src

// Names of the windows and dialogs of other parts of the program that the
// frame opens through the window registry (ChildWindow.h). A command whose
// window or dialog is not registered stays disabled.
namespace wnd {
inline const QString Qlmst = QStringLiteral("TQlmstForm");
inline const QString UdFst = QStringLiteral("TUdFstForm");
inline const QString MedLakt = QStringLiteral("TMedLaktForm");
inline const QString Efk = QStringLiteral("TEfkForm");
inline const QString FodBdg = QStringLiteral("TFodBdgForm");
inline const QString HerdFeed = QStringLiteral("THerdFeedStuffForm");
inline const QString Mix = QStringLiteral("TFeedMixtureForm");
inline const QString NorForFeed = QStringLiteral("TNorForFeedStuffForm");
inline const QString Memo = QStringLiteral("TMemoForm");
inline const QString PrintCentral = QStringLiteral("TPrintCentralDlg");
inline const QString FstGrpEdit = QStringLiteral("TFstGrpEditDlg");
inline const QString FskEdit = QStringLiteral("TFskEditDlg");
inline const QString QlmstEdit = QStringLiteral("TQlmstEditDlg");
inline const QString UdFstEdit = QStringLiteral("TUdFstEditDlg");
inline const QString GrpEdit = QStringLiteral("TGrpEditDlg");
inline const QString RasEdit = QStringLiteral("TRasEditDlg");
inline const QString OptInst = QStringLiteral("TOptInstDlg");
inline const QString EfkEdit = QStringLiteral("TEfkEditDlg");
inline const QString KommInst = QStringLiteral("TKommInstDlg");
inline const QString Export = QStringLiteral("TExportDlg");
inline const QString AnvInst = QStringLiteral("TAnvInstDlg");
inline const QString BesLakt = QStringLiteral("TBesLaktDlg");
inline const QString SelNFPar = QStringLiteral("TDlgSelNFPar");
inline const QString FstBerVal = QStringLiteral("TFstBerValDlg");
inline const QString Synchronize = QStringLiteral("TSynchronizeDlg");
// The recipe report's conditions (the print centre's "&Villkor...").
inline const QString RecipeDef = QStringLiteral("TDlgRecipeDef");
// The key-figure group picker: io "Group", "Report"; "Action" "GetSaveNumber"
// with "Name" answers "Number" without showing a window; otherwise it is shown
// and, on OK, answers the chosen "Name".
inline const QString NyckGrpPick = QStringLiteral("TNyckGrpPickDlg");
} // namespace wnd

// Everything the visible and enabled states depend on.
struct TFrameState {
    bool childOpen = false;
    QString activeChildClass;         // empty when no child is active
    bool herdDbConnected = false;     // the current herd's database is connected
    bool commonVersionError = false;  // Common's structure differs from the program's
    bool periodHasStart = false;      // the current period has a start date
    bool paraFlagAndLatestCalculated = false;   // KDPARAFLAG set and the latest period calculated
    bool herdDbExists = false;        // the current herd's database file exists
    bool commonExists = false;
    std::uint16_t childButtons = cap::NoChild | cap::Memo;
    std::uint16_t childEnabled = 0;
    bool calcAllowed = true;
    bool sourceBound = false;
    std::uint8_t sourceFlags = 0;
    std::array<bool, 4> navigatorEnabled{};   // First, Prior, Next, Last
    std::array<bool, 4> editEnabled{};        // Undo, Cut, Copy, Paste on the focused control
    bool norForModuleExists = false;
    bool norForParametersReady = false;   // cdsFSTParameters open and not empty
    bool previousNorForFeedEnabled = false;
    QSet<QString> registered;         // windows and dialogs of wnd:: that can be opened
};

struct TItemState {
    bool visible = true;
    bool enabled = true;
    bool operator==(const TItemState &) const = default;
};

struct TCommandStates {
    std::array<TItemState, kCmdCount> items;
    std::array<TItemState, kBtnCount> buttons;
    const TItemState &item(TCmd c) const { return items[size_t(c)]; }
    const TItemState &button(TBtn b) const { return buttons[size_t(b)]; }
};

// "Herd open": the herd's database is connected and Common has the right version.
bool HerdOpen(const TFrameState &state);

// Every item's and button's state, computed from scratch.
TCommandStates ComputeCommandStates(const TFrameState &state);

} // namespace shell
