// The frame with nothing above it installed but the shared report routines:
// it starts, opens a herd, and every command whose window belongs to a
// folder that has not registered stays disabled.
#include "ShellTestEnv.h"

#include "app/StrlistShdlg.h"
#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "app/shell/HerdDlg.h"
#include "app/shell/MainWindow.h"
#include "platform/ui/ScriptedMessages.h"
#include "reports/Install.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QLineEdit>

using namespace shell;
using namespace shelltest;
using namespace Qt::Literals::StringLiterals;

TEST(FrameInstall, StartsWithOnlyTheReportRoutinesAndKeepsAbsentWindowsDisabled)
{
    ShellDbEnv env;
    GlobalsEnv globals{env.dir.path(), env.host.settings.DbHostName};
    platform::ui::ScriptedMessages messages;
    DialogScript script;
    ClearWindowRegistry();
    SetStrlistPrinter({});

    InstallReports();
    EXPECT_TRUE(RegisteredWindows().isEmpty()) << RegisteredWindows().join(u',').toStdString();
    EXPECT_TRUE(HasStrlistPrinter());

    TMainForm frame;
    frame.SplashMilliseconds = 0;
    frame.show();
    ScriptFirstHerd(script);
    frame.FirstActivation();
    ASSERT_TRUE(frame.FirstActivationDone());
    ASSERT_FALSE(frame.ApplicationEnded());
    frame.UpdateMenuItems();

    // The frame's own commands work with a herd open.
    for (TCmd c : {TCmd::FileBesVal, TCmd::InstFst, TCmd::InstOvr, TCmd::FileBackupHerd, TCmd::HelpAbout}) {
        SCOPED_TRACE(CmdInfo(c).objectName);
        EXPECT_TRUE(frame.Action(c)->isEnabled());
    }
    // Windows of the folders that are not installed.
    for (TCmd c : {TCmd::FuncQlmst, TCmd::FuncUdFst, TCmd::FuncMedLakt, TCmd::FuncEfk, TCmd::FuncFodBdg,
                   TCmd::RegHerdFeed, TCmd::RegMix, TCmd::RegNorForFeed, TCmd::FilePrint, TCmd::FileMemo,
                   TCmd::FileSyncCurrent, TCmd::InstFsk, TCmd::InstQlmst, TCmd::InstUdFst, TCmd::InstGrp,
                   TCmd::InstRas, TCmd::InstOpt, TCmd::InstEfk, TCmd::InstKomm, TCmd::InstAnv,
                   TCmd::EditCalcMany}) {
        SCOPED_TRACE(CmdInfo(c).objectName);
        EXPECT_FALSE(frame.Action(c)->isEnabled());
    }
    EXPECT_EQ(script.unscripted, 0);
    SetStrlistPrinter({});
}

// A script whose dialog never comes fails the test, naming the steps left.
TEST(DialogScriptHarness, StepsThatNeverRanFailTheTest)
{
    EXPECT_NONFATAL_FAILURE(
        {
            DialogScript script;
            script.then(Accept).then(Reject).then(Accept);
            QDialog dialog;
            dialog.setWindowTitle(u"Besättning"_s);
            EXPECT_EQ(ExecDialog(dialog), int(QDialog::Accepted));
        },
        "scripted dialog steps 2 to 3 never ran; dialogs shown: [Besättning]");
}
