// The recipe report from the print centre: the conditions set in
// "&Villkor..." reach the report, and "Skriv ut" writes the PDF with them.

#include "PdfText.h"
#include "PrintCentreFixture.h"

#include "app/shell/CommandTable.h"
#include "app/shell/ShellSupport.h"
#include "reports/ReportSettings.h"
#include "reports/centre/RecipeConditions.h"
#include "reports/centre/RecipeReport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

using namespace Qt::StringLiterals;

TEST(RecipePrintCentre, ConditionsSetInTheDialogArePrinted)
{
    pctest::PrintCentreEnv env(false);
    // The catalogue is captured by reference in the form factory and in the dialog callback, so it
    // must outlive both. Id 900 ties the mixture to the object that is opened and selected below.
    TRecipeCatalogues cat;
    cat.Mixtures.insert(u"090-0001-001"_s, {900, u"Kalvblandning"_s});
    cat.Feeds.insert(u"090-0001-001"_s, {u"Kalvblandning"_s, 60.0});
    cat.Feeds.insert(u"001-0001-001"_s, {u"Hö, tidig skörd"_s, 85.0});
    cat.Feeds.insert(u"002-0002-001"_s, {u"Havre"_s, 87.0});
    // At 85 and 87 percent dry matter these amounts are 2.0 and 1.0 kg of fresh feed.
    cat.LoadIngredients = [](const QVariant &) {
        return QList<TRecipeIngredient>{{u"001-0001-001"_s, u"Hö, tidig skörd"_s, 1.7}, {u"002-0002-001"_s, u"Havre"_s, 0.87}};
    };
    // Registers the form for group 0, report 5, the pair selected below. The standard columns are
    // filled in only when the choices bring none.
    shell::RegisterReportForm(0, 5, [&](QWidget *owner, const TReportJobChoices &c) -> TReportForm * {
        TReportPageSettings page = LoadReportPageSettings(env.g(), &env.herdDb(), 0);
        page.HeaderLogo = false;
        auto *form = new TReceptRappForm(env.reportFile(), env.herdDb(), cat, page, owner);
        form->Choices = c;
        if (form->Choices.ReportParams.isEmpty())
            form->Choices.ReportParams = {u"NF_FMAndel"_s, u"NF_FMKgPKo"_s, u"NF_FMAltViTot"_s};
        return form;
    });
    // The destructor removes the registration even when an assertion ends the test early. Being
    // declared after env and cat, it runs before they are destroyed, so no factory with dangling
    // references stays registered.
    struct Unregister {
        ~Unregister() { shell::UnregisterReportForm(0, 5); }
    } unregister;
    // The dialog: cows 40 as basic, alternatives 20 and 60.
    const auto previous = shell::SetDialogExecutor([](QDialog &d) {
        // The executor is called for any dialog, so the type is tested and other dialogs are
        // rejected.
        auto *dlg = dynamic_cast<TDlgRecipeDef *>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        dlg->rbnAnKor->click();
        if (dlg->dbcBlandPr->isChecked())   // the print centre's new row starts with blend percent
            dlg->dbcBlandPr->click();
        for (const auto &[edit, text] : {std::pair{dlg->edtAnkor[0], u"40"_s}, std::pair{dlg->edtAnkor[1], u"20"_s},
                                         std::pair{dlg->edtAnkor[2], u"60"_s}}) {
            edit->setText(text);
            emit edit->textEdited(text);
            emit edit->editingFinished();
        }
        dlg->done(QDialog::Accepted);
        return dlg->result();
    });
    auto dlg = env.open(900);
    dlg->SelectGroup(0);
    dlg->SelectReport(5);
    dlg->SelectObject(900);
    // Connects the button with the real conditions dialog, using this test's catalogue, and checks
    // which window was asked for.
    dlg->RunNamedDialog = [&](const QString &name, QVariantMap &io) {
        EXPECT_EQ(name, shell::wnd::RecipeDef);
        return RunRecipeDefDialog(dlg.get(), env.herdDb(), io, cat);
    };
    dlg->VillkDefBtnClick();
    // The former executor is put back at once, so that it does not handle dialogs after this one.
    shell::SetDialogExecutor(previous);
    // Reads the stored conditions before printing, which separates a fault in saving from one in
    // the report.
    EXPECT_EQ(env.herdScalar(u"SELECT ANKORG || '/' || ANKORA1 || '/' || ANKORA2 FROM rv_rappinsfb WHERE IDFODNR = '090-0001-001'"_s)
                  .toString(),
              u"40/20/60"_s);
    pctest::PrintCentreEnv::setOption(*dlg, u"LGRANSKA"_s, true);
    pctest::PrintCentreEnv::setOption(*dlg, u"LPDF"_s, true);
    // The two options set above make this write a PDF, and its name is recorded in env.opened.
    dlg->OKBtnClick();
    ASSERT_EQ(env.opened.size(), 1);
    const QString text = pctest::pdfText(env.opened.first());
    for (const QString &s : {u"Recept foderblandning - Kalvblandning"_s, u"Antal kor: 20"_s, u"Antal kor: 40"_s,
                             u"Antal kor: 60"_s, u"Grundalternativ för 40 djur"_s, u"Hö, tidig skörd"_s})
        EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();
}
