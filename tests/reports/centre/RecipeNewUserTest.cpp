// A new user prints a mixture's recipe, offscreen, in the main window: a
// mixture made in "Foderblandningar", "Skriv &ut..." opens the print centre
// on "Recept foderblandning" for it, "&Villkor..." sets the cows, and the PDF
// shows the alternatives. The NorFor data module is the real one.

#include "../../registers/FeedStuffEnv.h"
#include "PdfText.h"

#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "registers/AddFeedMixtureDlg.h"
#include "registers/FeedMixtureForm.h"
#include "registers/Install.h"
#include "registers/SelectIngredientDlg.h"
#include "reports/centre/Install.h"
#include "reports/centre/PrintCentral.h"
#include "reports/centre/RecipeConditions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {

// Adds the real registers and the print centre to the feedstuff environment, so the test can go
// from window to window as a user would.
class NewUserRecipe : public regtest::FeedStuffEnv {
protected:
    void SetUp() override
    {
        // The base class must be set up first, because herd and add() are used right after it.
        FeedStuffEnv::SetUp();
        herd->g().IdPnr = 202612;
        InstallRegisters();
        InstallPrintCentre();
        add({u"001-0002"_s, u"010-0001"_s});
        // The report's columns as the column dialog stores them.
        int order = 0;
        // order is raised before it is bound, so the columns get the sort orders 1, 2 and 3.
        for (const QString &id : {u"NF_FMAndel"_s, u"NF_FMKgPKo"_s, u"NF_FMAltViTot"_s})
            herd->herdExec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID) VALUES (0, 5, ?, ?)"_s, {++order, id});
    }
    void TearDown() override
    {
        // The installed windows and the report form are registered outside the fixture. They are
        // removed before the base class is torn down, so that later tests do not meet them.
        for (const QString &w : {shell::wnd::HerdFeed, shell::wnd::NorForFeed, shell::wnd::Mix, shell::wnd::PrintCentral,
                                 shell::wnd::RecipeDef})
            shell::UnregisterWindow(w);
        shell::UnregisterReportForm(0, 5);
        FeedStuffEnv::TearDown();
    }
};

TEST_F(NewUserRecipe, PrintsTheRecipeWithTheCowsSetInTheConditions)
{
    shell::TMainForm &f = frame();
    f.show();
    f.RegMixItemClick();
    // The queued steps handle the dialogs in the order they open. The static_casts depend on that
    // order, so a step for a new dialog must be put in at its right place.
    steps.push_back([](QDialog &d) {
        auto &dlg = static_cast<registers::TAddFeedMixtureDlg &>(d);
        dlg.edtFeedNameNew->setText(u"Kalvmix"_s);
        dlg.btnOkClick();
        return dlg.result();
    });
    steps.push_back([](QDialog &d) {
        auto &dlg = static_cast<registers::TSelectIngredientDlg &>(d);
        dlg.show();
        dlg.FormActivate();
        for (const QString &id : {u"001-0002-001"_s, u"010-0001-001"_s}) {
            EXPECT_TRUE(dlg.HerdList().Locate(u"FormattedFeedStuffID"_s, id));
            dlg.AddIngredient();
        }
        auto &t = dlg.TempIngredient();
        // The first ingredient gets 6 kg of dry matter and the second 3 kg. Each change is passed
        // on to the arithmetic by hand after the value is set.
        for (const auto &[order, kg] : {std::pair{1, 6.0}, std::pair{2, 3.0}}) {
            EXPECT_TRUE(t.Locate(u"MixOrder"_s, order));
            t.Edit();
            t.FieldByName(u"MixtureDMRation"_s).SetValue(kg);
            dlg.Arithmetic().FieldChanged(t.FindField(u"MixtureDMRation"_s));
        }
        dlg.btnOkClick();
        return dlg.result();
    });
    shell::DeliverGuarded([&] {
        f.EditNewItemClick();
        return true;
    });
    // Everything below needs the mixture, so the test stops here without it. The dialogs and
    // messages seen so far are printed to show where it went wrong.
    ASSERT_EQ(data->cdsFeedMixtures.RecordCount(), 1) << dialogs.join(u", "_s).toStdString() << " / "
                                                       << messages().join(u", "_s).toStdString();

    // These are filled by reference from the step below, so they must live until the print action
    // has been processed.
    QStringList opened;
    QString chosenReport;
    // The print centre: on the recipe report; "&Villkor..." then "Skriv ut" to a PDF.
    steps.push_back([&](QDialog &d) {
        auto &pc = static_cast<TPrintCentralDlg &>(d);
        chosenReport = pc.ListBoxReport->currentItem() ? pc.ListBoxReport->currentItem()->text() : QString();
        // The job is run directly, and the name of the finished file is recorded instead of the
        // file being opened.
        pc.ExecReportForm = [](TReportForm &form) { return form.RunJob(); };
        pc.OutputUi.openFile = [&](const QString &file) { opened << file; };
        // This opens the conditions dialog while the present step is still running. The next step
        // answers it, so that one must be queued before the print action is triggered.
        pc.VillkDefBtnClick();
        pc.RappIns().Edit();
        pc.RappIns().FieldByName(u"LGRANSKA"_s).SetValue(true);
        pc.RappIns().FieldByName(u"LPDF"_s).SetValue(true);
        pc.RappIns().Post();
        pc.OKBtnClick();
        // The printing is already done by OKBtnClick, so the value returned here does not decide
        // it.
        return int(QDialog::Rejected);
    });
    steps.push_back([](QDialog &d) {
        auto &dlg = static_cast<TDlgRecipeDef &>(d);
        dlg.rbnAnKor->click();
        // A click toggles the box, so it is clicked only when checked.
        if (dlg.dbcBlandPr->isChecked())
            dlg.dbcBlandPr->click();
        for (const auto &[edit, text] : {std::pair{dlg.edtAnkor[0], u"40"_s}, std::pair{dlg.edtAnkor[1], u"25"_s}}) {
            edit->setText(text);
            emit edit->textEdited(text);
            emit edit->editingFinished();
        }
        dlg.done(QDialog::Accepted);
        return dlg.result();
    });
    f.Action(shell::TCmd::FilePrint)->trigger();
    // Lets work that the action has put in the event queue finish before the results are checked.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(chosenReport, u"Recept foderblandning"_s);
    ASSERT_EQ(opened.size(), 1) << dialogs.join(u", "_s).toStdString() << " / " << messages().join(u", "_s).toStdString();
    const QString text = pctest::pdfText(opened.first());
    // The basic 40 cows appear as a column of their own beside the alternative of 25.
    for (const QString &s : {u"Recept foderblandning - Kalvmix"_s, u"Grundalternativ för 40 djur"_s, u"Antal kor: 25"_s,
                             u"Antal kor: 40"_s})
        EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();
}

} // namespace
