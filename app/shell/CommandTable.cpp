/*
 * Holds the fixed texts, shortcuts and grouping of the menus, commands and tool buttons, and works
 * out which of them are shown and enabled. The tables are indexed by enum value, so their rows
 * must follow the order of the enumerators. ComputeCommandStates reads nothing but the frame state
 * it is given: it settles the menu items first and then the buttons, many of which copy the result
 * of their item. A new command therefore needs an enumerator, a row at the same position and a
 * line in ComputeCommandStates.
 */
#include "app/shell/CommandTable.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace shell {

namespace {

// Count stands for "no command": here an item that lies directly in its menu, in the button table
// a button without a menu command, and in CmdByName an unknown name.
constexpr TCmd kTop = TCmd::Count;

// Takes a bare key as well as one with modifiers, since Qt::Key converts to QKeyCombination: both
// Qt::Key_F6 and Qt::CTRL | Qt::Key_U fit.
QKeySequence key(QKeyCombination k) { return QKeySequence(k); }
// An empty sequence, for the commands without a shortcut.
const QKeySequence none;

// The rows carry no TMenu of their own, so their order is the only link to the enum. The letter
// after & opens the menu with Alt and must differ between the menus: "Re&gister" uses G because
// "&Redigera" has R.
const std::array<TMenuInfo, kMenuCount> kMenus = {{
    {"FileMenu", u"&Arkiv"_s, 3},
    {"EditMenu", u"&Redigera"_s, 14},
    {"FuncMenu", u"&Funktioner"_s, 21},
    {"RegMenu", u"Re&gister"_s, 66},
    {"InstMenu", u"&Inställningar"_s, 77},
    {"HelpMenu", u"&Hjälp"_s, 0},
}};

// CmdInfo takes the row at the command's enum value without looking at the row's own TCmd, so a
// row out of place would give one command the caption and shortcut of another. The third column
// names the parent item: FileBackupHerd names FileBackup and so belongs to its submenu. The three
// commands that are parents, FileSync, FileBackup and FileRestore, are the rows whose last flag is
// true, and each stands before its children; a new submenu needs both the flag and the parent
// column.
const std::array<TCmdInfo, kCmdCount> &cmds()
{
    // Built once, at the first call, so references from CmdInfo stay valid while the program runs.
    // No two rows share a shortcut, and it must stay so: Qt treats a shared one as ambiguous and
    // triggers neither action. Some familiar keys have another meaning here: Ctrl+A sorts, Ctrl+S
    // finds and Ctrl+N opens the ration settings. Each hint is a short and a long text parted by a
    // bar.
    static const std::array<TCmdInfo, kCmdCount> table = {{
        {TCmd::FileClose, TMenu::Arkiv, kTop, "FileCloseItem", u"Stä&ng"_s, key(Qt::CTRL | Qt::Key_F4), 4,
         u"Stäng|Stänger det aktiva fönstret"_s, false, false},
        {TCmd::FileCloseAll, TMenu::Arkiv, kTop, "FileCloseAllItem", u"Stän&g alla"_s, none, 5,
         u"Stäng alla|Stänger alla öppna fönster"_s, false, false},
        {TCmd::FileBesVal, TMenu::Arkiv, kTop, "FileBesValItem", u"&Besättningsval..."_s, none, 6,
         u"Besättningsval|Välj, lägg upp, ändra eller radera besättning"_s, true, false},
        {TCmd::FileMemo, TMenu::Arkiv, kTop, "FileMemoItem", u"Ant&eckningar..."_s, key(Qt::CTRL | Qt::Key_E), 35,
         u"Anteckningar|Besättningens anteckningar"_s, false, false},
        {TCmd::FileExport, TMenu::Arkiv, kTop, "FileExportItem", u"&Sänd data..."_s, none, 0,
         u"Sänd data|Sänder beräknade utfodringskontroller"_s, true, false},
        {TCmd::FileSync, TMenu::Arkiv, kTop, "FileSyncItem", u"S&ynkronisera..."_s, none, 0,
         u"Synkronisera|Synkronisera med NorFor"_s, false, true},
        {TCmd::FileSyncBasic, TMenu::Arkiv, TCmd::FileSync, "FileSyncBasicItem", u"&Basdata..."_s, none, 0,
         u"Synkronisera basdata|Synkroniserar basdata med NorFor"_s, false, false},
        {TCmd::FileSyncCurrent, TMenu::Arkiv, TCmd::FileSync, "FileSyncCurrentItem", u"&Aktuell besättning..."_s, none,
         0, u"Synkronisera besättning|Synkroniserar aktuell besättning med NorFor"_s, false, false},
        {TCmd::FileSyncSelected, TMenu::Arkiv, TCmd::FileSync, "FileSyncSelectedItem", u"&Välj besättningar..."_s,
         none, 0, u"Synkronisera besättningar|Synkroniserar valda besättningar med NorFor"_s, false, false},
        {TCmd::FileBackup, TMenu::Arkiv, kTop, "FileBackupItem", u"Sä&kerhetskopiering"_s, none, 0,
         u"Säkerhetskopiering|Säkerhetskopierar databaser"_s, true, true},
        {TCmd::FileBackupHerd, TMenu::Arkiv, TCmd::FileBackup, "FileBackupHerdItem", u"&Aktuell besättning..."_s,
         none, 0, u"Säkerhetskopiera besättning|Säkerhetskopierar aktuell besättning"_s, false, false},
        {TCmd::FileBackupCommon, TMenu::Arkiv, TCmd::FileBackup, "FileBackupCommonItem", u"&Gemensam data..."_s, none,
         0, u"Säkerhetskopiera gemensam data|Säkerhetskopierar gemensam data"_s, false, false},
        {TCmd::FileBackupAll, TMenu::Arkiv, TCmd::FileBackup, "FileBackupAllItem", u"A&lla databaser..."_s, none, 0,
         u"Säkerhetskopiera alla|Säkerhetskopierar alla databaser"_s, false, false},
        {TCmd::FileRestore, TMenu::Arkiv, kTop, "FileRestoreItem", u"&Återställning"_s, none, 0,
         u"Återställning|Återställer databaser från säkerhetskopior"_s, false, true},
        {TCmd::FileRestoreHerd, TMenu::Arkiv, TCmd::FileRestore, "FileRestoreHerdItem", u"&Aktuell besättning..."_s,
         none, 0, u"Återställ besättning|Återställer aktuell besättning"_s, false, false},
        {TCmd::FileRestoreCommon, TMenu::Arkiv, TCmd::FileRestore, "FileRestoreCommonItem", u"&Gemensam data..."_s,
         none, 0, u"Återställ gemensam data|Återställer gemensam data"_s, false, false},
        {TCmd::FilePrinterSetup, TMenu::Arkiv, kTop, "FilePrinterSetupItem", u"Skrivar&inställning..."_s, none, 298,
         u"Skrivarinställning|Väljer skrivare och dess inställningar"_s, true, false},
        {TCmd::FilePrint, TMenu::Arkiv, kTop, "FilePrintItem", u"Skriv &ut..."_s, key(Qt::CTRL | Qt::Key_U), 11,
         u"Skriv ut|Öppnar utskriftscentralen"_s, false, false},
        {TCmd::FileExit, TMenu::Arkiv, kTop, "FileExitItem", u"&Avsluta "_s, key(Qt::ALT | Qt::Key_F4), 211,
         u"Avsluta|Avslutar Quelmira"_s, true, false},

        {TCmd::EditUndo, TMenu::Redigera, kTop, "EditUndoItem", u"&Ångra"_s, key(Qt::CTRL | Qt::Key_Z), 0,
         u"Ångra|Ångrar senaste ändringen"_s, false, false},
        {TCmd::EditCut, TMenu::Redigera, kTop, "EditCutItem", u"&Klipp ut"_s, key(Qt::CTRL | Qt::Key_X), 0,
         u"Klipp ut|Klipper ut markerad text"_s, true, false},
        {TCmd::EditCopy, TMenu::Redigera, kTop, "EditCopyItem", u"K&opiera"_s, key(Qt::CTRL | Qt::Key_C), 0,
         u"Kopiera|Kopierar markerad text"_s, false, false},
        {TCmd::EditPaste, TMenu::Redigera, kTop, "EditPasteItem", u"K&listra in"_s, key(Qt::CTRL | Qt::Key_V), 0,
         u"Klistra in|Klistrar in text"_s, false, false},
        {TCmd::EditFind, TMenu::Redigera, kTop, "EditFindItem", u"&Sök..."_s, key(Qt::CTRL | Qt::Key_S), 15,
         u"Sök|Söker post"_s, true, false},
        {TCmd::EditSort, TMenu::Redigera, kTop, "EditSortItem", u"Sorter&a..."_s, key(Qt::CTRL | Qt::Key_A), 16,
         u"Sortera|Väljer sorteringsordning"_s, false, false},
        {TCmd::EditNew, TMenu::Redigera, kTop, "EditNewItem", u"&Ny post"_s, none, 98, u"Ny|Lägger till ny post"_s,
         true, false},
        {TCmd::EditDelete, TMenu::Redigera, kTop, "EditDeleteItem", u"&Radera post"_s, none, 99,
         u"Radera|Raderar aktuell post"_s, false, false},
        {TCmd::EditAddRemove, TMenu::Redigera, kTop, "EditAddRemoveItem", u"&Lägg till/ta bort..."_s,
         key(Qt::CTRL | Qt::Key_L), 150, u"Lägg till/ta bort|Lägger till eller tar bort fodermedel"_s, false, false},
        {TCmd::EditFirst, TMenu::Redigera, kTop, "EditFirstItem", u"F&örsta post"_s, key(Qt::Key_F6), 17,
         u"Första|Första post"_s, true, false},
        {TCmd::EditPrior, TMenu::Redigera, kTop, "EditPriorItem", u"För&egående post"_s, key(Qt::Key_F7), 18,
         u"Föregående|Föregående post"_s, false, false},
        {TCmd::EditNext, TMenu::Redigera, kTop, "EditNextItem", u"Näs&ta post"_s, key(Qt::Key_F8), 19,
         u"Nästa|Nästa post"_s, false, false},
        {TCmd::EditLast, TMenu::Redigera, kTop, "EditLastItem", u"S&ista post"_s, key(Qt::Key_F9), 20,
         u"Sista|Sista post"_s, false, false},
        {TCmd::EditCalc, TMenu::Redigera, kTop, "EditCalcItem", u"&Omräkning"_s, key(Qt::Key_F11), 1630,
         u"Omräkning|Omräkning"_s, true, false},
        {TCmd::EditCalcMany, TMenu::Redigera, kTop, "EditCalcManyItem", u"O&mräkning flera..."_s, key(Qt::Key_F12),
         1640, u"Omräkning flera|Omräkning av flera nivåer eller foderstater"_s, false, false},

        {TCmd::FuncQlmst, TMenu::Funktioner, kTop, "FuncQlmstItem", u"Q&uelmirastat"_s, key(Qt::CTRL | Qt::Key_Y), 990,
         u"Quelmirastat|Typfoderstater för mjölkkor"_s, false, false},
        {TCmd::FuncUdFst, TMenu::Funktioner, kTop, "FuncUdFstItem", u"U&ngdjursfoderstat"_s,
         key(Qt::CTRL | Qt::Key_Adiaeresis), 1230, u"Ungdjursfoderstat|Foderstater för ungdjur"_s, false, false},
        {TCmd::FuncMedLakt, TMenu::Funktioner, kTop, "FuncMedLaktItem", u"Medel&laktationskurvor"_s, none, 264,
         u"Medellaktationskurvor|Besättningens medellaktationskurvor"_s, false, false},
        {TCmd::FuncEfk, TMenu::Funktioner, kTop, "FuncEfkItem", u"&Endagars utfodringskontroll"_s, none, 1220,
         u"Endagars utfodringskontroll|Endagars utfodringskontroller"_s, true, false},
        {TCmd::FuncFodBdg, TMenu::Funktioner, kTop, "FuncFodBdgItem", u"F&oderbudget"_s, none, 0,
         u"Foderbudget|Besättningens foderbudget"_s, false, false},

        {TCmd::RegHerdFeed, TMenu::Register, kTop, "RegHerdFeedItem", u"&Besättningens fodermedelstabell"_s,
         key(Qt::CTRL | Qt::Key_B), 69, u"Besättningens fodermedel|Besättningens fodermedelstabell"_s, false, false},
        {TCmd::RegMix, TMenu::Register, kTop, "RegMixItem", u"Fo&derblandningar"_s, key(Qt::CTRL | Qt::Key_D), 71,
         u"Foderblandningar|Besättningens foderblandningar"_s, false, false},
        {TCmd::RegNorForFeed, TMenu::Register, kTop, "RegNorForFeedItem", u"&NorFor fodermedelstabell"_s,
         key(Qt::CTRL | Qt::Key_G), 70, u"NorFor fodermedel|NorFor fodermedelstabell"_s, true, false},

        {TCmd::InstFstGrp, TMenu::Installningar, kTop, "InstFstGrpItem", u"Foderstats&alternativ..."_s,
         key(Qt::CTRL | Qt::Key_R), 78, u"Foderstatsalternativ|Besättningens foderstatsalternativ"_s, false, false},
        {TCmd::InstFsk, TMenu::Installningar, kTop, "InstFskItem", u"Fo&derstatskontroller..."_s,
         key(Qt::CTRL | Qt::Key_Aring), 1050, u"Foderstatskontroller|Kontroller av foderstaterna"_s, false, false},
        {TCmd::InstFst, TMenu::Installningar, kTop, "InstFstItem", u"Foders&tatsberäkning..."_s,
         key(Qt::CTRL | Qt::Key_N), 82, u"Foderstatsberäkning|Inställningar för foderstatsberäkning"_s, false, false},
        {TCmd::InstQlmst, TMenu::Installningar, kTop, "InstQlmstItem", u"Q&uelmirastat - grund..."_s,
         key(Qt::CTRL | Qt::Key_Q), 980, u"Quelmirastat - grund|Grunduppgifter för typfoderstater"_s, true, false},
        {TCmd::InstQlmsm, TMenu::Installningar, kTop, "InstQlmsmItem", u"Que&lmirastat - fodergivor..."_s, none, 0,
         u"Fodergivor|Fodergivor för typfoderstatens nivåer"_s, false, false},
        {TCmd::InstUdFst, TMenu::Installningar, kTop, "InstUdFstItem", u"U&ngdjursfoderstat..."_s, none, 1320,
         u"Ungdjursfoderstat|Grunduppgifter för ungdjursfoderstater"_s, false, false},
        {TCmd::InstGrp, TMenu::Installningar, kTop, "InstGrpItem", u"&Grupper..."_s, key(Qt::CTRL | Qt::Key_W), 610,
         u"Grupper|Besättningens djurgrupper"_s, true, false},
        {TCmd::InstRas, TMenu::Installningar, kTop, "InstRasItem", u"&Raser..."_s, none, 620,
         u"Raser|Rasuppgifter"_s, false, false},
        {TCmd::InstOpt, TMenu::Installningar, kTop, "InstOptItem", u"&Optimering..."_s, key(Qt::CTRL | Qt::Key_O),
         640, u"Optimering|Gränser för optimering"_s, false, false},
        {TCmd::InstEfk, TMenu::Installningar, kTop, "InstEfkItem", u"&Endagars utfodringskontroll..."_s, none, 1280,
         u"Endagars utfodringskontroll|Inställningar för endagars utfodringskontroll"_s, false, false},
        {TCmd::InstKomm, TMenu::Installningar, kTop, "InstKommItem", u"Ko&mmunikation..."_s, none, 84,
         u"Kommunikation|Inställningar för kommunikation"_s, true, false},
        {TCmd::InstOvr, TMenu::Installningar, kTop, "InstOvrItem", u"Ö&vriga inställningar..."_s, none, 127,
         u"Övriga inställningar|Övriga inställningar"_s, false, false},
        {TCmd::InstAnv, TMenu::Installningar, kTop, "InstAnvItem", u"Användarin&ställningar..."_s, none, 0,
         u"Användarinställningar|Användarinställningar för utskrifter"_s, false, false},

        {TCmd::HelpContents, TMenu::Hjalp, kTop, "HelpContentsItem", u"&Innehåll"_s, key(Qt::Key_F1), 0,
         u"Innehåll|Hjälpens innehåll"_s, false, false},
        {TCmd::HelpUse, TMenu::Hjalp, kTop, "HelpUseItem", u"&Använda hjälp"_s, none, 1,
         u"Använda hjälp|Hur hjälpen används"_s, false, false},
        {TCmd::HelpAbout, TMenu::Hjalp, kTop, "HelpAboutItem", u"&Om..."_s, none, 0,
         u"Om|Om Quelmira"_s, true, false},
    }};
    return table;
}

// As with the commands, BtnInfo goes by position, so the rows must follow TBtn. The last column
// names the menu command that a button stands for, or Count when it has none, as for FormBtn and
// InstBtn. ComputeCommandStates does not read this column but pairs buttons and items itself, so a
// changed pairing must be made in both places.
const std::array<TBtnInfo, kBtnCount> &btns()
{
    // A button with a command repeats that command's hint word for word; a text changed in one
    // table must be changed in the other too. HideBtn is the one row whose second flag is true: it
    // has a down state, which reaches the window through SetShowSelection.
    static const std::array<TBtnInfo, kBtnCount> table = {{
        {TBtn::CloseBtn, "CloseBtn", u"Stäng|Stänger det aktiva fönstret"_s, false, false, TCmd::FileClose},
        {TBtn::PrintBtn, "PrintBtn", u"Skriv ut|Öppnar utskriftscentralen"_s, true, false, TCmd::FilePrint},
        {TBtn::SyncCurrentBtn, "SyncCurrentBtn", u"Synkronisera besättning|Synkronisera besättning"_s, true, false,
         TCmd::Count},
        {TBtn::FindBtn, "FindBtn", u"Sök|Söker post"_s, true, false, TCmd::EditFind},
        {TBtn::SortBtn, "SortBtn", u"Sortera|Väljer sorteringsordning"_s, false, false, TCmd::EditSort},
        {TBtn::NewBtn, "NewBtn", u"Ny|Lägger till ny post"_s, true, false, TCmd::EditNew},
        {TBtn::DeleteBtn, "DeleteBtn", u"Radera|Raderar aktuell post"_s, false, false, TCmd::EditDelete},
        {TBtn::EditBtn, "EditBtn", u"Lägg till/ta bort|Lägger till eller tar bort fodermedel"_s, false, false,
         TCmd::EditAddRemove},
        {TBtn::MemoBtn, "MemoBtn", u"Anteckningar|Besättningens anteckningar"_s, true, false, TCmd::FileMemo},
        {TBtn::FormBtn, "FormBtn", u"Detaljer|Visar fodermedlets detaljer"_s, false, false, TCmd::Count},
        {TBtn::FsmBtn, "FsmBtn", u"Fodergivor|Fodergivor för typfoderstatens nivåer"_s, false, false, TCmd::Count},
        {TBtn::CalcBtn, "CalcBtn", u"Omräkning|Omräkning"_s, true, false, TCmd::EditCalc},
        {TBtn::CalcManyBtn, "CalcManyBtn", u"Omräkning flera|Omräkning av flera nivåer eller foderstater"_s, false,
         false, TCmd::EditCalcMany},
        {TBtn::InstBtn, "InstBtn", u"Inställningar|Inställningar för aktivt fönster"_s, true, false, TCmd::Count},
        {TBtn::HideBtn, "HideBtn", u"Visa urval|Visa urval"_s, true, true, TCmd::Count},
        {TBtn::SelectionBtn, "SelectionBtn", u"Inställning av urval|Inställning av urval"_s, false, false,
         TCmd::Count},
        {TBtn::CreateFeedMixBtn, "CreateFeedMixBtn", u"Skapa foderblandning|Skapa foderblandning"_s, false, false,
         TCmd::Count},
    }};
    return table;
}

} // namespace

// The three lookups check no range. Count is a valid TCmd value but has no row, so it must be
// sorted out before CmdInfo is called, for instance when it comes from CmdByName or from a parent
// column.
const TMenuInfo &MenuInfo(TMenu menu) { return kMenus[size_t(menu)]; }
const TCmdInfo &CmdInfo(TCmd cmd) { return cmds()[size_t(cmd)]; }
const TBtnInfo &BtnInfo(TBtn btn) { return btns()[size_t(btn)]; }

TCmd CmdByName(const QString &objectName)
{
    // The index is filled from the command table at the first call and kept. Object names must be
    // unique: of two equal ones the later row would replace the earlier, which could then no
    // longer be found by name.
    static const QHash<QString, TCmd> byName = [] {
        QHash<QString, TCmd> h;
        for (const TCmdInfo &c : cmds())
            h.insert(QString::fromLatin1(c.objectName), c.cmd);
        return h;
    }();
    // "FilePrintItem" gives TCmd::FilePrint; the name of a menu, a button or anything else gives
    // Count. The comparison is exact, including upper and lower case.
    return byName.value(objectName, TCmd::Count);
}

// A connected herd database is not enough: while the common database has a version error the herd
// counts as closed. With herdDbConnected and commonVersionError both true the result is false, and
// every command that asks for a herd is disabled.
bool HerdOpen(const TFrameState &s) { return s.herdDbConnected && !s.commonVersionError; }

// Works from a snapshot and changes nothing outside its result, so equal states give equal
// answers. Every command and button gets a value here. The clipboard loop adds 0 to 3 to EditUndo,
// so Undo, Cut, Copy and Paste must stay neighbours in TCmd, in the order of editEnabled. Find,
// Sort, New and Delete need a bound source as well as their flag: flags without a source enable
// nothing.
TCommandStates ComputeCommandStates(const TFrameState &s)
{
    TCommandStates out;
    // The arguments come as enabled, then visible, the reverse of the stored pair and of setB
    // below. Visible may be left out, so an item is merely greyed unless its line says otherwise;
    // a second call for the same command replaces the first.
    auto set = [&](TCmd c, bool enabled, bool visible = true) { out.items[size_t(c)] = {visible, enabled}; };
    // Ties a command to the window or dialog behind it: when its name is not registered the
    // command is greyed, whatever else the state allows.
    auto reg = [&](const QString &name) { return s.registered.contains(name); };
    const bool herd = HerdOpen(s);
    // Kept apart from herd because some commands need no open herd but still require a common
    // database of the right version: FileBesVal must work before any herd is chosen, and so asks
    // for !cve alone.
    const bool cve = s.commonVersionError;
    // The first mask tells what the active window offers, the second what of it can be used now.
    // For EditAddRemove the first also decides visibility: offered but not enabled gives a grey
    // item, not offered gives none. EditCalc and EditCalcMany stay in the menu in both cases and
    // are only greyed.
    const std::uint16_t cb = s.childButtons;
    const std::uint16_t ce = s.childEnabled;

    // Arkiv
    set(TCmd::FileClose, s.childOpen);
    set(TCmd::FileCloseAll, s.childOpen);
    set(TCmd::FileBesVal, !cve);
    set(TCmd::FileMemo, herd && reg(wnd::Memo));
    set(TCmd::FileExport, herd && s.periodHasStart && reg(wnd::Export));
    // Registration enables all three items of the submenu alike, while the herd decides which are
    // seen. Without an open herd there is only the basic data; with one, that item gives way to
    // the current herd and the selection of herds. The submenu is thus never empty. The parents
    // FileSync, FileBackup and FileRestore are always enabled, so that they can be opened and
    // their children show what is possible.
    const bool sync = reg(wnd::Synchronize);
    set(TCmd::FileSync, true);
    set(TCmd::FileSyncBasic, sync, !herd);
    set(TCmd::FileSyncCurrent, sync, herd);
    set(TCmd::FileSyncSelected, sync, herd);
    set(TCmd::FileBackup, true);
    set(TCmd::FileBackupHerd, s.herdDbExists);
    set(TCmd::FileBackupCommon, s.commonExists);
    set(TCmd::FileBackupAll, !cve);
    set(TCmd::FileRestore, true);
    set(TCmd::FileRestoreHerd, !cve);
    set(TCmd::FileRestoreCommon, true);
    set(TCmd::FilePrinterSetup, true);
    set(TCmd::FilePrint, herd && reg(wnd::PrintCentral));
    set(TCmd::FileExit, true);

    // Redigera
    for (int i = 0; i < 4; ++i)
        set(TCmd(int(TCmd::EditUndo) + i), s.editEnabled[size_t(i)]);
    set(TCmd::EditFind, s.sourceBound && (s.sourceFlags & src::Find));
    set(TCmd::EditSort, s.sourceBound && (s.sourceFlags & src::Sort));
    set(TCmd::EditNew, s.sourceBound && (s.sourceFlags & src::New));
    set(TCmd::EditDelete, s.sourceBound && (s.sourceFlags & src::Delete));
    set(TCmd::EditAddRemove, (cb & cap::AddRemove) && (ce & en::AddRemove), (cb & cap::AddRemove) != 0);
    set(TCmd::EditFirst, s.navigatorEnabled[0]);
    set(TCmd::EditPrior, s.navigatorEnabled[1]);
    set(TCmd::EditNext, s.navigatorEnabled[2]);
    set(TCmd::EditLast, s.navigatorEnabled[3]);
    set(TCmd::EditCalc, s.calcAllowed && (cb & cap::Calc) && (ce & en::Calc));
    set(TCmd::EditCalcMany, s.calcAllowed && (cb & cap::CalcMany) && (ce & en::CalcMany) && reg(wnd::FstBerVal));

    // Funktioner (the feed budget needs a herd like the other herd windows)
    set(TCmd::FuncQlmst, herd && reg(wnd::Qlmst));
    set(TCmd::FuncUdFst, herd && reg(wnd::UdFst));
    set(TCmd::FuncMedLakt, herd && reg(wnd::MedLakt));
    set(TCmd::FuncEfk, herd && reg(wnd::Efk));
    set(TCmd::FuncFodBdg, herd && reg(wnd::FodBdg));

    // Register
    set(TCmd::RegHerdFeed, herd && reg(wnd::HerdFeed));
    set(TCmd::RegMix, herd && reg(wnd::Mix));
    // With the module present the item is worked out anew from the parameters, the herd and the
    // registration. Without it the state handed in by the caller is kept, as long as the window is
    // registered: previousNorForFeedEnabled true stays true even when no herd is open, and false
    // stays false.
    if (s.norForModuleExists)
        set(TCmd::RegNorForFeed, s.norForParametersReady && herd && reg(wnd::NorForFeed));
    else
        set(TCmd::RegNorForFeed, s.previousNorForFeedEnabled && reg(wnd::NorForFeed));

    // Inställningar
    set(TCmd::InstFstGrp, herd && !s.paraFlagAndLatestCalculated && reg(wnd::FstGrpEdit));
    set(TCmd::InstFsk, herd && reg(wnd::FskEdit));
    set(TCmd::InstFst, herd);
    set(TCmd::InstQlmst, herd && reg(wnd::QlmstEdit));
    set(TCmd::InstQlmsm, herd && s.activeChildClass == wnd::Qlmst);
    set(TCmd::InstUdFst, herd && reg(wnd::UdFstEdit));
    set(TCmd::InstGrp, herd && reg(wnd::GrpEdit));
    set(TCmd::InstRas, herd && reg(wnd::RasEdit));
    set(TCmd::InstOpt, herd && reg(wnd::OptInst));
    set(TCmd::InstEfk, herd && reg(wnd::EfkEdit));
    set(TCmd::InstKomm, reg(wnd::KommInst));
    set(TCmd::InstOvr, herd);
    set(TCmd::InstAnv, reg(wnd::AnvInst));

    // Hjälp
    set(TCmd::HelpContents, true);
    set(TCmd::HelpUse, true);
    set(TCmd::HelpAbout, true);

    // Tool buttons
    auto setB = [&](TBtn b, bool visible, bool enabled) { out.buttons[size_t(b)] = {visible, enabled}; };
    // Reads the items already stored in out, so the button lines must come after the menu lines;
    // moved above them, a button would copy a state not yet worked out.
    auto itemOn = [&](TCmd c) { return out.item(c).enabled; };
    // From here on the second argument is visibility and the third enabling. The buttons given a
    // plain true keep their place on the bar for every window and are just greyed, while those
    // with a cap bit come and go with the active window.
    setB(TBtn::CloseBtn, true, s.childOpen);
    setB(TBtn::PrintBtn, true, itemOn(TCmd::FilePrint));
    setB(TBtn::SyncCurrentBtn, true, sync);
    setB(TBtn::FindBtn, true, itemOn(TCmd::EditFind));
    setB(TBtn::SortBtn, true, itemOn(TCmd::EditSort));
    setB(TBtn::NewBtn, true, itemOn(TCmd::EditNew));
    setB(TBtn::DeleteBtn, true, itemOn(TCmd::EditDelete));
    // The bool parameters turn any nonzero mask into true. Button and item agree here: both are
    // hidden when the window does not offer the command.
    setB(TBtn::EditBtn, cb & cap::AddRemove, itemOn(TCmd::EditAddRemove));
    // The button is shown only for windows that offer it, whereas its menu item is always visible;
    // whether it works follows the item, so it needs an open herd and a registered memo window.
    setB(TBtn::MemoBtn, cb & cap::Memo, itemOn(TCmd::FileMemo));
    // No menu item to copy from, so the conditions stand here in full: no version error, and the
    // window's own enabled bit.
    setB(TBtn::FormBtn, cb & cap::Form, !cve && (ce & en::Form));
    // Has no enabled bit to ask: wherever a window offers the button, it can be pressed.
    setB(TBtn::FsmBtn, cb & cap::Fsm, true);
    // Hidden and greyed have different causes: with cap::Calc set and calcAllowed false the button
    // is shown but grey; without cap::Calc it is gone, though EditCalc is still seen in the menu.
    setB(TBtn::CalcBtn, cb & cap::Calc, itemOn(TCmd::EditCalc));
    // Also needs the dialog wnd::FstBerVal to be registered, through the item it copies.
    setB(TBtn::CalcManyBtn, cb & cap::CalcMany, itemOn(TCmd::EditCalcMany));
    // Asks for the herd alone, not for what the active window offers, so it can be enabled with no
    // window open.
    setB(TBtn::InstBtn, true, herd);
    // These last three follow the pattern of FormBtn: the window's cap bit shows them, and its en
    // bit enables them unless there is a version error.
    setB(TBtn::HideBtn, cb & cap::Hide, !cve && (ce & en::Hide));
    setB(TBtn::SelectionBtn, cb & cap::Selection, !cve && (ce & en::Selection));
    setB(TBtn::CreateFeedMixBtn, cb & cap::CreateFeedMix, !cve && (ce & en::CreateFeedMix));
    return out;
}

} // namespace shell
