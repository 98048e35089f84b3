// The visible and enabled states of every menu item and tool button, checked
// against the command table case by case.
#include "ShellFakes.h"
#include "app/shell/CommandTable.h"

#include <gtest/gtest.h>

using namespace shell;
using shelltest::kTypeRationCaps;
using shelltest::kTypeRationEnables;
using namespace Qt::Literals::StringLiterals;

namespace {

// Window classes the tests treat as registered. herdState() puts the whole set into its state, so
// a test that expects a window's command to be enabled depends on that class being listed here.
// With the set cleared, UnregisteredWindowsKeepTheirCommandsDisabled expects those commands to go
// off even though the rest of the state allows them.
QSet<QString> allWindows()
{
    return {wnd::Qlmst, wnd::UdFst, wnd::MedLakt, wnd::Efk, wnd::FodBdg, wnd::HerdFeed, wnd::Mix,
            wnd::NorForFeed, wnd::Memo, wnd::PrintCentral, wnd::FstGrpEdit, wnd::FskEdit, wnd::QlmstEdit,
            wnd::UdFstEdit, wnd::GrpEdit, wnd::RasEdit, wnd::OptInst, wnd::EfkEdit, wnd::KommInst,
            wnd::Export, wnd::AnvInst, wnd::BesLakt, wnd::SelNFPar, wnd::FstBerVal, wnd::Synchronize};
}

// Baseline for the tests that compute states: a connected herd, its database and the common one
// present, a period with a start date, and the windows registered. The other fields keep the
// defaults of TFrameState. A test changes the few fields it is about and calls
// ComputeCommandStates again, so a changed result can be put down to those fields.
TFrameState herdState()
{
    TFrameState s;
    s.herdDbConnected = true;
    s.herdDbExists = true;
    s.commonExists = true;
    s.periodHasStart = true;
    s.registered = allWindows();
    return s;
}

// Reads the computed result, not a menu or a button, so no frame window has to exist for these
// tests.
bool on(const TCommandStates &st, TCmd c) { return st.item(c).enabled; }
bool shown(const TCommandStates &st, TCmd c) { return st.item(c).visible; }

} // namespace

// Compares the static descriptions with a table written out by hand, so a change to a caption, key
// or help number has to be made in both places. Captions are compared exactly, including the &
// that marks the access key and the space that ends "&Avsluta ".
TEST(CommandTable, CaptionsShortcutsAndHelpContextsAsTheMenuHasThem)
{
    struct Row {
        TCmd cmd;
        QString caption;
        QKeySequence key;
        int help;
    };
    // An empty {} stands for a command without a shortcut. Commands that are not listed here are
    // covered by the name check further down, not by a caption check.
    const Row rows[] = {
        {TCmd::FileClose, u"Stä&ng"_s, QKeySequence(Qt::CTRL | Qt::Key_F4), 4},
        {TCmd::FileCloseAll, u"Stän&g alla"_s, {}, 5},
        {TCmd::FileBesVal, u"&Besättningsval..."_s, {}, 6},
        {TCmd::FileMemo, u"Ant&eckningar..."_s, QKeySequence(Qt::CTRL | Qt::Key_E), 35},
        {TCmd::FilePrinterSetup, u"Skrivar&inställning..."_s, {}, 298},
        {TCmd::FilePrint, u"Skriv &ut..."_s, QKeySequence(Qt::CTRL | Qt::Key_U), 11},
        {TCmd::FileExit, u"&Avsluta "_s, QKeySequence(Qt::ALT | Qt::Key_F4), 211},
        {TCmd::EditFind, u"&Sök..."_s, QKeySequence(Qt::CTRL | Qt::Key_S), 15},
        {TCmd::EditSort, u"Sorter&a..."_s, QKeySequence(Qt::CTRL | Qt::Key_A), 16},
        {TCmd::EditNew, u"&Ny post"_s, {}, 98},
        {TCmd::EditDelete, u"&Radera post"_s, {}, 99},
        {TCmd::EditAddRemove, u"&Lägg till/ta bort..."_s, QKeySequence(Qt::CTRL | Qt::Key_L), 150},
        {TCmd::EditFirst, u"F&örsta post"_s, QKeySequence(Qt::Key_F6), 17},
        {TCmd::EditLast, u"S&ista post"_s, QKeySequence(Qt::Key_F9), 20},
        {TCmd::EditCalc, u"&Omräkning"_s, QKeySequence(Qt::Key_F11), 1630},
        {TCmd::EditCalcMany, u"O&mräkning flera..."_s, QKeySequence(Qt::Key_F12), 1640},
        {TCmd::FuncQlmst, u"Q&uelmirastat"_s, QKeySequence(Qt::CTRL | Qt::Key_Y), 990},
        {TCmd::FuncUdFst, u"U&ngdjursfoderstat"_s, QKeySequence(Qt::CTRL | Qt::Key_Adiaeresis), 1230},
        {TCmd::FuncFodBdg, u"F&oderbudget"_s, {}, 0},
        {TCmd::RegNorForFeed, u"&NorFor fodermedelstabell"_s, QKeySequence(Qt::CTRL | Qt::Key_G), 70},
        {TCmd::InstFsk, u"Fo&derstatskontroller..."_s, QKeySequence(Qt::CTRL | Qt::Key_Aring), 1050},
        {TCmd::InstFst, u"Foders&tatsberäkning..."_s, QKeySequence(Qt::CTRL | Qt::Key_N), 82},
        {TCmd::InstOvr, u"Ö&vriga inställningar..."_s, {}, 127},
        {TCmd::HelpContents, u"&Innehåll"_s, QKeySequence(Qt::Key_F1), 0},
        {TCmd::HelpUse, u"&Använda hjälp"_s, {}, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.caption.toStdString());
        EXPECT_EQ(CmdInfo(r.cmd).caption, r.caption);
        EXPECT_EQ(CmdInfo(r.cmd).shortcut, r.key);
        EXPECT_EQ(CmdInfo(r.cmd).helpContext, r.help);
        // Catches an entry that sits in another command's place: its caption could look plausible
        // while it describes the wrong command.
        EXPECT_EQ(CmdInfo(r.cmd).cmd, r.cmd);
    }
    // Runs over the numbers 0 to kCmdCount - 1, so the values of TCmd must be contiguous from 0.
    // The round trip from command to object name and back also shows that names are unique: with
    // two commands under one name, the lookup could return one of them and the other would fail.
    for (int c = 0; c < kCmdCount; ++c)
        EXPECT_EQ(CmdByName(QString::fromLatin1(CmdInfo(TCmd(c)).objectName)), TCmd(c));
    EXPECT_EQ(MenuInfo(TMenu::Redigera).helpContext, 14);
    EXPECT_EQ(MenuInfo(TMenu::Installningar).helpContext, 77);
}

// Clears both herd flags and checks the two sides of the rule: what works on the open herd goes
// off, while choosing, synchronising, restoring and the common settings stay on. Restoring a herd
// belongs to the second group, backing one up to the first.
TEST(CommandTable, NoHerdLeavesOnlyTheHerdFreeCommands)
{
    TFrameState s = herdState();
    s.herdDbConnected = false;
    s.herdDbExists = false;
    const TCommandStates st = ComputeCommandStates(s);
    // The command's object name is added to a failure, as the loop would otherwise not tell which
    // one broke.
    for (TCmd c : {TCmd::FileMemo, TCmd::FileExport, TCmd::FilePrint, TCmd::FuncQlmst, TCmd::FuncUdFst,
                   TCmd::FuncMedLakt, TCmd::FuncEfk, TCmd::FuncFodBdg, TCmd::RegHerdFeed, TCmd::RegMix,
                   TCmd::InstFstGrp, TCmd::InstFst, TCmd::InstGrp, TCmd::InstOvr, TCmd::FileBackupHerd})
        EXPECT_FALSE(on(st, c)) << CmdInfo(c).objectName;
    for (TCmd c : {TCmd::FileBesVal, TCmd::FileSync, TCmd::FileBackupCommon, TCmd::FileBackupAll,
                   TCmd::FileRestoreHerd, TCmd::FileRestoreCommon, TCmd::FilePrinterSetup, TCmd::FileExit,
                   TCmd::InstKomm, TCmd::InstAnv, TCmd::HelpAbout})
        EXPECT_TRUE(on(st, c)) << CmdInfo(c).objectName;
    // The synchronise menu shows only its basic-data item without a herd.
    EXPECT_TRUE(shown(st, TCmd::FileSyncBasic));
    EXPECT_FALSE(shown(st, TCmd::FileSyncCurrent));
    EXPECT_FALSE(shown(st, TCmd::FileSyncSelected));
    // A tool button has a state of its own in the result, so it is checked besides the menu items.
    EXPECT_FALSE(st.button(TBtn::InstBtn).enabled);
}

// Clears the connection flag alone and leaves herdDbExists set: an existing database that is not
// connected is not enough for the feed budget.
TEST(CommandTable, FeedBudgetNeedsAHerd)
{
    TFrameState s = herdState();
    EXPECT_TRUE(on(ComputeCommandStates(s), TCmd::FuncFodBdg));
    s.herdDbConnected = false;
    EXPECT_FALSE(on(ComputeCommandStates(s), TCmd::FuncFodBdg));
}

// A version error is not the same as having no herd. FileBesVal, FileBackupAll and FileRestoreHerd
// stay on without a herd but go off here, while FileBackupHerd goes off without a herd and stays
// on here.
TEST(CommandTable, CommonVersionErrorDisablesHerdCommandsButKeepsTheRescueOnes)
{
    TFrameState s = herdState();
    s.commonVersionError = true;
    // Gives FileClose a window to close, as it is expected to be enabled below.
    s.childOpen = true;
    const TCommandStates st = ComputeCommandStates(s);
    for (TCmd c : {TCmd::FileBesVal, TCmd::FileBackupAll, TCmd::FileRestoreHerd, TCmd::FuncQlmst, TCmd::FilePrint,
                   TCmd::FuncFodBdg, TCmd::InstFst, TCmd::RegMix})
        EXPECT_FALSE(on(st, c)) << CmdInfo(c).objectName;
    for (TCmd c : {TCmd::FileClose, TCmd::FileSync, TCmd::FileBackupHerd, TCmd::FileBackupCommon,
                   TCmd::FileRestoreCommon, TCmd::FilePrinterSetup, TCmd::InstKomm, TCmd::InstAnv,
                   TCmd::HelpContents, TCmd::HelpAbout})
        EXPECT_TRUE(on(st, c)) << CmdInfo(c).objectName;
    // With a version error the herd counts as closed for the synchronise menu too.
    EXPECT_TRUE(shown(st, TCmd::FileSyncBasic));
}

// Feeds pairs of capability and enable words through the computation. Recalculation needs the
// capability, its enable bit and the calcAllowed gate together; the visibility of the button does
// not follow the gate.
TEST(CommandTable, CapabilityAndEnableWordsDriveTheChildCommands)
{
    // The first three fields are input, the rest expected results. The fields ending in Shown are
    // about visibility, the other expected ones about being enabled.
    struct Case {
        std::uint16_t caps, enables;
        bool calcAllowed;
        bool calc, calcMany, addRemove, addRemoveShown, calcBtnShown, editBtnShown;
    };
    // The rows differ so that single conditions show. With 0x0600, the enable word 0x0080 leaves
    // EditCalc off and EditCalcMany on, and in the row before, 0x00C0 carries both bits but the
    // closed gate turns both off. In the last row 0x07FF includes 0x0080, yet EditCalcMany stays
    // off because 0x3222 lacks the 0x0400 bit that 0x0600 has.
    const Case cases[] = {
        // type rations: its capability word and its enable bits set
        {kTypeRationCaps | cap::Memo, kTypeRationEnables, true, true, true, false, false, true, false},
        // with the recalculation capability and enable bit
        {0x0200 | cap::Memo, 0x0040, true, true, false, false, false, true, false},
        // gate closed
        {0x0600 | cap::Memo, 0x00C0, false, false, false, false, false, true, false},
        // enable bit missing
        {0x0600 | cap::Memo, 0x0080, true, false, true, false, false, true, false},
        // herd feedstuff table $3222 with every enable bit
        {0x3222 | cap::Memo, 0x07FF, true, true, false, true, true, true, true},
    };
    for (const Case &c : cases) {
        // A fresh state for every row, so that no word or gate carries over from the row before.
        TFrameState s = herdState();
        s.childOpen = true;
        s.childButtons = c.caps;
        s.childEnabled = c.enables;
        s.calcAllowed = c.calcAllowed;
        const TCommandStates st = ComputeCommandStates(s);
        // Shown as a decimal number in a failure: 0x0600 contributes 1536 to it.
        SCOPED_TRACE(c.caps);
        EXPECT_EQ(on(st, TCmd::EditCalc), c.calc);
        EXPECT_EQ(on(st, TCmd::EditCalcMany), c.calcMany);
        EXPECT_EQ(on(st, TCmd::EditAddRemove), c.addRemove);
        // Add/remove is hidden as well as disabled where the capability is missing, unlike
        // EditCalc, which stays visible and is merely disabled.
        EXPECT_EQ(shown(st, TCmd::EditAddRemove), c.addRemoveShown);
        EXPECT_TRUE(shown(st, TCmd::EditCalc));   // the menu item is always shown
        EXPECT_EQ(st.button(TBtn::CalcBtn).visible, c.calcBtnShown);
        EXPECT_EQ(st.button(TBtn::EditBtn).visible, c.editBtnShown);
        // Every row includes cap::Memo, which is what shows this button.
        EXPECT_TRUE(st.button(TBtn::MemoBtn).visible);
        EXPECT_TRUE(st.button(TBtn::InstBtn).visible);
    }
}

// Visibility comes from the capability word and being enabled from the enable word, with the
// version error overriding the second. The first state has both words set for the tested buttons,
// then the error alone is switched on.
TEST(CommandTable, ToolButtonsFollowCapabilityBitsAndVersionError)
{
    TFrameState s = herdState();
    s.childOpen = true;
    s.childButtons = cap::Form | cap::Fsm | cap::Hide | cap::Selection | cap::CreateFeedMix | cap::Memo;
    // There is no enable bit for Fsm in this word, although its button is expected to be enabled
    // below: its capability is enough.
    s.childEnabled = en::Form | en::Hide | en::Selection | en::CreateFeedMix;
    TCommandStates st = ComputeCommandStates(s);
    for (TBtn b : {TBtn::FormBtn, TBtn::FsmBtn, TBtn::HideBtn, TBtn::SelectionBtn, TBtn::CreateFeedMixBtn}) {
        EXPECT_TRUE(st.button(b).visible) << BtnInfo(b).objectName;
        EXPECT_TRUE(st.button(b).enabled) << BtnInfo(b).objectName;
    }
    s.commonVersionError = true;
    st = ComputeCommandStates(s);
    for (TBtn b : {TBtn::FormBtn, TBtn::HideBtn, TBtn::SelectionBtn, TBtn::CreateFeedMixBtn})
        EXPECT_FALSE(st.button(b).enabled) << BtnInfo(b).objectName;
    EXPECT_TRUE(st.button(TBtn::FsmBtn).enabled);   // always enabled while shown

    // With no child open only the notes button of the child buttons stays.
    TFrameState none = herdState();
    // childOpen is left as herdState() has it. The notes button still follows its capability bit
    // in that case.
    none.childButtons = cap::NoChild | cap::Memo;
    st = ComputeCommandStates(none);
    for (TBtn b : {TBtn::EditBtn, TBtn::FormBtn, TBtn::FsmBtn, TBtn::CalcBtn, TBtn::CalcManyBtn, TBtn::HideBtn,
                   TBtn::SelectionBtn, TBtn::CreateFeedMixBtn})
        EXPECT_FALSE(st.button(b).visible) << BtnInfo(b).objectName;
    EXPECT_TRUE(st.button(TBtn::MemoBtn).visible);
    EXPECT_FALSE(st.button(TBtn::CloseBtn).enabled);
}

// Each of four bits drives one command: 1 find, 2 sort, 4 new, 8 delete. A value of 9, for
// example, must enable find and delete and leave sort and new off, which shows that the bits do
// not influence each other.
TEST(CommandTable, DataSourceFlagsEnableFindSortNewDelete)
{
    TFrameState s = herdState();
    s.sourceBound = true;
    for (std::uint8_t flags : {0, 1, 2, 4, 8, 9, 12, 13, 15}) {
        s.sourceFlags = flags;
        const TCommandStates st = ComputeCommandStates(s);
        EXPECT_EQ(on(st, TCmd::EditFind), bool(flags & 1));
        EXPECT_EQ(on(st, TCmd::EditSort), bool(flags & 2));
        EXPECT_EQ(on(st, TCmd::EditNew), bool(flags & 4));
        EXPECT_EQ(on(st, TCmd::EditDelete), bool(flags & 8));
        EXPECT_EQ(st.button(TBtn::DeleteBtn).enabled, bool(flags & 8));
    }
    // All four flags remain set here, so the missing source alone has to turn find off.
    s.sourceBound = false;
    s.sourceFlags = 15;
    EXPECT_FALSE(on(ComputeCommandStates(s), TCmd::EditFind));
}

// The herd and its period stay complete, so the empty set is the sole reason for a command to be
// off.
TEST(CommandTable, UnregisteredWindowsKeepTheirCommandsDisabled)
{
    TFrameState s = herdState();
    s.registered.clear();
    const TCommandStates st = ComputeCommandStates(s);
    for (TCmd c : {TCmd::FuncQlmst, TCmd::FuncUdFst, TCmd::FuncMedLakt, TCmd::FuncEfk, TCmd::FuncFodBdg,
                   TCmd::RegHerdFeed, TCmd::RegMix, TCmd::RegNorForFeed, TCmd::FilePrint, TCmd::FileMemo,
                   TCmd::FileExport, TCmd::InstGrp, TCmd::InstKomm, TCmd::InstAnv, TCmd::FileSyncCurrent})
        EXPECT_FALSE(on(st, c)) << CmdInfo(c).objectName;
    // The frame's own dialogs need no registration.
    for (TCmd c : {TCmd::InstFst, TCmd::InstOvr, TCmd::HelpAbout, TCmd::FileBesVal, TCmd::FileBackupAll})
        EXPECT_TRUE(on(st, c)) << CmdInfo(c).objectName;
}

// One state is carried through all the steps, so their order matters: a field set in one step
// keeps its value in the next unless it is set again. The period, for one, stays without a start
// date to the end.
TEST(CommandTable, SpecialRules)
{
    TFrameState s = herdState();
    // Alternatives are locked while KDPARAFLAG is set and the latest period is calculated.
    s.paraFlagAndLatestCalculated = true;
    EXPECT_FALSE(on(ComputeCommandStates(s), TCmd::InstFstGrp));
    s.paraFlagAndLatestCalculated = false;
    EXPECT_TRUE(on(ComputeCommandStates(s), TCmd::InstFstGrp));
    // Sending data needs a period with a start date.
    s.periodHasStart = false;
    EXPECT_FALSE(on(ComputeCommandStates(s), TCmd::FileExport));
    // The feed-amount item only with the type-ration window active.
    EXPECT_FALSE(on(ComputeCommandStates(s), TCmd::InstQlmsm));
    // The class name of the active window alone decides here; childOpen is not touched.
    s.activeChildClass = wnd::Qlmst;
    EXPECT_TRUE(on(ComputeCommandStates(s), TCmd::InstQlmsm));
    // The NorFor table: needs the parameter table; without the data module the state stays.
    s.norForModuleExists = true;
    s.norForParametersReady = false;
    EXPECT_FALSE(on(ComputeCommandStates(s), TCmd::RegNorForFeed));
    s.norForParametersReady = true;
    EXPECT_TRUE(on(ComputeCommandStates(s), TCmd::RegNorForFeed));
    // The parameters are still marked ready from the step above. Without the module that no longer
    // counts, and the result repeats previousNorForFeedEnabled, first true and then false.
    s.norForModuleExists = false;
    s.previousNorForFeedEnabled = true;
    EXPECT_TRUE(on(ComputeCommandStates(s), TCmd::RegNorForFeed));
    s.previousNorForFeedEnabled = false;
    EXPECT_FALSE(on(ComputeCommandStates(s), TCmd::RegNorForFeed));
    // Navigator items follow the navigator's buttons.
    s.navigatorEnabled = {false, false, true, true};
    // The four flags stand in the order first, prior, next, last. The values false, false, true,
    // true are those of a navigator on its first record.
    const TCommandStates st = ComputeCommandStates(s);
    EXPECT_FALSE(on(st, TCmd::EditFirst));
    EXPECT_FALSE(on(st, TCmd::EditPrior));
    EXPECT_TRUE(on(st, TCmd::EditNext));
    EXPECT_TRUE(on(st, TCmd::EditLast));
}
