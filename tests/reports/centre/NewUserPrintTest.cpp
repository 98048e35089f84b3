// A new user prints the herd's notes from the frame, offscreen: a herd is
// created at the first start, "Skriv &ut..." opens the print centre, tab
// "Besättningsuppgifter", preview ticked, and the preview shows one page.
// With QUELMIRA_SCREENSHOTS set the windows are saved as pictures.

#include "NewUserFrame.h"
#include "PdfText.h"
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

#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>

using namespace shell;
using namespace shelltest;
using namespace Qt::StringLiterals;

// Follows the whole way from the menu command to the preview. The dialogs are modal, so what
// happens in each is scripted before the command runs, and the steps are used in the order in
// which the dialogs appear. The casts in the steps rely on that order.
TEST(NewUserPrint, HerdNotesInThePreview)
{
    newuser::NewUserFrame user;
    auto &env = user.env;
    auto &messages = user.messages;
    auto &script = user.script;
    auto &frame = user.frame;
    ASSERT_TRUE(frame.Action(TCmd::FilePrint)->isEnabled());
    // Written straight into the current herd's database before the print centre opens, so the
    // report finds it there.
    env.db.CurBesConnection->exec(u"UPDATE rv_besvar SET MEMO = 'Betet släpps den 15 maj. Kalvningar i höst: 12.'"_s);

    QString pageLabel;
    script.then([&](QDialog &d) {
              auto &pc = static_cast<TPrintCentralDlg &>(d);
              EXPECT_EQ(pc.windowTitle(), u"Utskriftscentral"_s);
              // Preview is ticked on this tab, then another tab is visited and this one chosen
              // again. The later check shows that the tick belongs to the report and survives the
              // change.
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
            // The report file can only be read while the preview is open; it is gone once the
            // command has returned, as checked below.
            if (qEnvironmentVariableIsSet("KEEP_PDF"))
                platform::report::renderToPdf(platform::report::ReportDocument::load(Globals->DataPath() + u"/RPFIL.RPT"_s),
                                              qEnvironmentVariable("KEEP_PDF"));
            testsupport::SaveScreenshot(&preview, u"notes-preview"_s);
            return Reject(d);
        });
    frame.RunCommand(TCmd::FilePrint);
    // The label is set inside the preview step, so it stays empty and fails here if the preview
    // never opened.
    EXPECT_EQ(pageLabel, u"Sidan 1 av 1"_s);
    // A dialog that the script did not expect is counted, and the titles shown so far are printed
    // to tell which one it was.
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
    // Both start at -1, so the page check cannot pass on a value left untouched.
    int textTab = -1, pageTab = -1;
    EXPECT_TRUE(frame.GetMemoTabs(textTab, pageTab));
    EXPECT_EQ(pageTab, 0);
}

// A new user's first budgets, made but not yet calculated (one still
// without its period, as "Ny foderbudget" leaves it), printed to a PDF
// through the print centre from the report's empty options: the header, the
// empty feed section with its sums and the key figures marked "**", the
// headings apart.
TEST(NewUserPrint, BudgetsWithoutResultsToPdf)
{
    newuser::NewUserFrame user;
    auto &script = user.script;
    auto &frame = user.frame;
    auto &herd = *user.env.db.CurBesConnection;
    // Budget 2 has null dates, which takes the report through the case of a missing period.
    herd.exec(u"INSERT INTO rv_besfb (IDFB, BENAMN, KDARKIV, DAFOM, DATOM) VALUES (1, 'Budget 2027', 0, '2027-01-01', "
              u"'2027-12-31'), (2, 'Utan period', 0, NULL, NULL)"_s);
    // Both budgets go through the same three dialogs: the print centre, the report form and the
    // save dialog. The steps are scripted anew in each round, and each budget gets its own file
    // name.
    for (int id : {1, 2}) {
        const QString pdf = user.env.dir.path() + u"/budget%1.pdf"_s.arg(id);
        script.then([&](QDialog &d) {
                  auto &pc = static_cast<TPrintCentralDlg &>(d);
                  pc.SelectGroup(10);
                  pc.SelectReport(0);
                  pc.SelectObject(id);
                  // Confirms that the budget was found in the list; otherwise another one could be
                  // printed and fail only on its name.
                  EXPECT_EQ(pc.SelectedObjectId(), id);
                  // The tick may be remembered from the first budget, and a second click would
                  // switch it off again.
                  if (!pc.DBCheckBoxPdf->isChecked())
                      pc.DBCheckBoxPdf->click();
                  EXPECT_TRUE(pc.OKBtn->isEnabled());
                  pc.OKBtn->click();
                  return Reject(d);
              })
            .then([](QDialog &d) { return d.exec(); })   // prints on its first showing, closes by its timer
            .then([&](QDialog &d) {
                auto &save = static_cast<QFileDialog &>(d);
                EXPECT_EQ(save.windowTitle(), u"Spara PDF-fil som"_s);
                save.selectFile(pdf);
                return Accept(d);
            });
        // The check below compares all message texts at once, so the message about the first PDF
        // must not still be there in the second round.
        user.messages.clear();
        frame.RunCommand(TCmd::FilePrint);
        EXPECT_EQ(script.unscripted, 0) << script.shown.join(u'|').toStdString();
        EXPECT_EQ(user.messages.texts().join(u'|'), u"Acrobat reader fil skapad med namnet: "_s + pdf);
        // Ends the test if the file is missing, since reading it would only give a row of
        // misleading text failures.
        ASSERT_TRUE(QFile::exists(pdf)) << id;
        const QString text = pctest::pdfText(pdf);
        for (const QString &s : {u"Foderbudget"_s, id == 1 ? u"Budget 2027"_s : u"Utan period"_s, u"Fodermedel"_s,
                                 u"Summa grovfoder"_s, u"Summa kraftfoder"_s, u"Nyckeltal"_s, u"Metan, kg/dag"_s,
                                 u"** Nyckeltal måste vara med i foderstatskontroll"_s})
            EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();
        // An empty list means that none of these column headings were printed without a gap
        // between them. This matters here because the report runs on empty options, with no column
        // spacing chosen.
        EXPECT_EQ(pctest::RunTogether(text, {u"Ts"_s, u"Spill"_s, u"Kor"_s, u"Kvigor"_s, u"Tjurar"_s, u"Stutar"_s,
                                             u"Totalt"_s, u"Kostnad"_s}),
                  QStringList())
            << text.toStdString();
        // The variable is used as a prefix here, not as a file name as in the test above: "out/"
        // gives "out/new-user-budget1.pdf". An existing file is not overwritten.
        if (qEnvironmentVariableIsSet("KEEP_PDF"))
            QFile::copy(pdf, qEnvironmentVariable("KEEP_PDF") + u"new-user-budget%1.pdf"_s.arg(id));
    }
}
