// A new user prints the herd's notes from the frame, offscreen: a herd is
// created at the first start, "Skriv &ut..." opens the print centre, tab
// "Besättningsuppgifter", preview ticked, and the preview shows one page.
// With QUELMIRA_SCREENSHOTS set the windows are saved as pictures.

#include "NewUserFrame.h"
#include "tests/reports/ReportFormStep.h"

#include "app/shell/ChildWindow.h"
#include "app/shell/HerdDlg.h"
#include "app/shell/MainWindow.h"
#include "platform/dataset/DataControls.h"
#include "platform/dataset/SqlDataSet.h"
#include "platform/report/PreviewForm.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportRender.h"
#include "platform/ui/ScriptedMessages.h"
#include "reports/centre/AnvInst.h"
#include "reports/centre/Install.h"
#include "reports/centre/Memo.h"
#include "reports/centre/PrintCentral.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTabBar>

using namespace shell;
using namespace shelltest;
using namespace Qt::StringLiterals;

TEST(NewUserPrint, HerdNotesInThePreview)
{
    newuser::NewUserFrame user;
    auto &env = user.env;
    auto &messages = user.messages;
    auto &script = user.script;
    auto &frame = user.frame;
    ASSERT_TRUE(frame.Action(TCmd::FilePrint)->isEnabled());
    env.db.CurBesConnection->exec(u"UPDATE rv_besvar SET MEMO = 'Betet släpps den 15 maj. Kalvningar i höst: 12.'"_s);

    QString pageLabel;
    script.then([&](QDialog &d) {
              auto &pc = static_cast<TPrintCentralDlg &>(d);
              EXPECT_EQ(pc.windowTitle(), u"Utskriftscentral"_s);
              pc.TabSetGroup->setCurrentIndex(2);
              pc.SelectReport(0);
              pc.DBCheckBoxPrev->click();
              testsupport::SaveScreenshot(&pc, u"print-centre-notes"_s);
              pc.TabSetGroup->setCurrentIndex(1);
              pc.SelectReport(0);
              testsupport::SaveScreenshot(&pc, u"print-centre-ration-lists"_s);
              pc.TabSetGroup->setCurrentIndex(2);
              pc.SelectReport(0);
              EXPECT_TRUE(pc.DBCheckBoxPrev->isChecked());
              EXPECT_TRUE(pc.OKBtn->isEnabled());
              pc.OKBtn->click();
              return Reject(d);
          })
        .then(reporttest::RunReportFormStep)
        .then([&](QDialog &d) {
            auto &preview = static_cast<platform::report::TPreviewForm &>(d);
            preview.FormActivate();
            pageLabel = preview.PageLabelText();
            if (qEnvironmentVariableIsSet("KEEP_PDF"))
                platform::report::renderToPdf(platform::report::ReportDocument::load(Globals->DataPath() + u"/RPFIL.RPT"_s),
                                              qEnvironmentVariable("KEEP_PDF"));
            testsupport::SaveScreenshot(&preview, u"notes-preview"_s);
            return Reject(d);
        });
    frame.RunCommand(TCmd::FilePrint);
    EXPECT_EQ(pageLabel, u"Sidan 1 av 1"_s);
    EXPECT_EQ(script.unscripted, 0) << script.shown.join(u'|').toStdString();
    EXPECT_FALSE(QFile::exists(Globals->DataPath() + u"/RPFIL.RPT"_s));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();

    // The user settings from the menu, and the notes window.
    script.then([](QDialog &d) {
        testsupport::SaveScreenshot(&d, u"user-settings"_s);
        return Reject(d);
    });
    frame.RunCommand(TCmd::InstAnv);
    EXPECT_EQ(script.shown.last(), u"Användarinställningar"_s);
    frame.RunCommand(TCmd::FileMemo);
    int textTab = -1, pageTab = -1;
    EXPECT_TRUE(frame.GetMemoTabs(textTab, pageTab));
    EXPECT_EQ(pageTab, 0);
}
