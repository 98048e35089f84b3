// The print centre on a fixture herd: what each report shows, preselection,
// the remembered objects, bounds, recipe options and the paths of a job.

#include "PrintCentreFixture.h"

#include "platform/core/Fpu.h"
#include "platform/dataset/DataControls.h"
#include "platform/dataset/SqlDataSet.h"
#include "platform/ui/QtTranslations.h"
#include "app/shell/ShellSupport.h"
#include "platform/ui/ScriptedMessages.h"
#include "reports/centre/RationListCommon.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using pctest::PrintCentreEnv;

namespace {

// Report numbers start again at 0 in each group, so the group has to be chosen before the report.
// Both numbers are ids as stored in IDGROUP and IDREPORT; a group id is not a tab position, as
// group 10 sits among only six tabs.
void choose(TPrintCentralDlg &dlg, int group, int report)
{
    dlg.SelectGroup(group);
    dlg.SelectReport(report);
}

} // namespace

// A report id of -1 means that none is chosen. Print and preview both wait for a report, because
// options are stored per group and report and have no row to belong to before that.
TEST(PrintCentral, OpensOnFeedstuffsWithNoReportChosen)
{
    PrintCentreEnv env;
    auto dlg = env.open();
    EXPECT_EQ(dlg->windowTitle(), u"Utskriftscentral"_s);
    EXPECT_EQ(dlg->TabSetGroup->count(), 6);
    EXPECT_EQ(dlg->TabSetGroup->tabText(2), u"Besättningsuppgifter"_s);
    EXPECT_EQ(dlg->GroupId(), 0);
    EXPECT_EQ(dlg->ReportId(), -1);
    EXPECT_EQ(dlg->ListBoxReport->count(), 6);
    EXPECT_FALSE(dlg->OKBtn->isEnabled());
    EXPECT_FALSE(dlg->DBCheckBoxPrev->isEnabled());
    dlg->SelectReport(0);
    EXPECT_TRUE(dlg->OKBtn->isEnabled());
}

// One dialog walks through the whole table, so each step also shows that the controls of the
// report before it were put back. Report 4 of group 0, for instance, must hide the feed box that
// report 3 showed.
TEST(PrintCentral, SetUpOfEverySixteenReports)
{
    PrintCentreEnv env;
    auto dlg = env.open();
    // The first five flags, urval to recipe, say whether a box is shown; the last five, col to
    // shade, say whether a control is enabled. A box that does not apply disappears, while a
    // button or option that does not apply stays in place greyed.
    struct Expect {
        int group, report;
        QString title;
        bool urval, object, sort, feeds, recipe, col, row, cond, margin, shade;
        // Compared only when object is true; reports without an object list leave it empty.
        QString objectLabel;
    };
    // Read a row against the checks below: "Recept foderblandning" has object, recipe, col, cond
    // and margin set, so its mixture list and recipe box show, columns, conditions and margin are
    // enabled, and rows and shading are not.
    const QList<Expect> table = {
        {0, 0, u"NorFor fodermedel - kolumnvis"_s, true, false, true, true, false, false, true, false, true, true, {}},
        {0, 1, u"NorFor fodermedel - radvis"_s, true, false, true, true, false, true, false, false, true, true, {}},
        {0, 2, u"Besättningens fodermedel - kolumnvis"_s, true, false, true, true, false, false, true, false, true, true, {}},
        {0, 3, u"Besättningens fodermedel - radvis"_s, true, false, true, true, false, true, false, false, true, true, {}},
        {0, 4, u"Foderblandning - ingående fodermedel"_s, false, true, true, false, false, true, false, false, true, false, u"Fod&ermedel:"_s},
        {0, 5, u"Recept foderblandning"_s, false, true, false, false, true, true, false, true, true, false, u"Fod&ermedel:"_s},
        {8, 0, u"Foderlista alt 1"_s, false, true, false, false, false, true, true, true, true, true, u"Fod&erstat:"_s},
        {8, 1, u"Foderlista alt 2"_s, false, true, false, false, false, true, true, true, true, true, u"Fod&erstat:"_s},
        {8, 2, u"Foderlista alt 3"_s, false, true, false, false, false, true, true, true, true, true, u"Fod&erstat:"_s},
        {8, 3, u"Foderstatskontroll"_s, false, true, false, false, false, true, true, true, true, true, u"Fod&erstat:"_s},
        {2, 0, u"Besättningens anteckningar"_s, false, false, false, false, false, false, false, false, false, false, {}},
        {7, 0, u"Foderlista"_s, false, true, false, false, false, true, false, true, true, true, u"Fod&erstat:"_s},
        {7, 1, u"Gruppfoderlista"_s, false, true, false, false, false, true, false, true, true, true, u"Fod&erstat:"_s},
        {7, 2, u"Beräknad foderåtgång"_s, false, true, false, false, false, true, false, false, true, true, u"Fod&erstat:"_s},
        {9, 0, u"Endagars utfodringskontroll"_s, false, true, false, false, false, false, false, false, true, true,
         u"&Endagars utfodringskontroll:"_s},
        {10, 0, u"Foderbudget"_s, false, true, false, false, false, false, false, false, true, true, u"&Foderbudget:"_s},
    };
    for (const Expect &e : table) {
        SCOPED_TRACE(e.title.toStdString());
        choose(*dlg, e.group, e.report);
        EXPECT_EQ(dlg->ListBoxReport->currentItem()->text(), e.title);
        // isVisibleTo tells whether the box would show if the dialog did, so the answer does not
        // depend on the dialog being on screen; this test calls show() only after the loop.
        EXPECT_EQ(dlg->GroupBoxUrval->isVisibleTo(dlg.get()), e.urval);
        EXPECT_EQ(dlg->gbxUrvalComboBox->isVisibleTo(dlg.get()), e.object);
        EXPECT_EQ(dlg->gbxSort->isVisibleTo(dlg.get()), e.sort);
        EXPECT_EQ(dlg->gbxFodermedel->isVisibleTo(dlg.get()), e.feeds);
        EXPECT_EQ(dlg->gbxGrundAlt->isVisibleTo(dlg.get()), e.recipe);
        EXPECT_EQ(dlg->ColBtn->isEnabled(), e.col);
        EXPECT_EQ(dlg->RowBtn->isEnabled(), e.row);
        EXPECT_EQ(dlg->VillkBtn->isEnabled(), e.cond);
        EXPECT_EQ(dlg->cboKolMarg->isEnabled(), e.margin);
        EXPECT_EQ(dlg->DBCheckBoxSkugg->isEnabled(), e.shade);
        // Not a column of the table, because the Excel box is disabled for all sixteen reports.
        EXPECT_FALSE(dlg->DBCheckBoxExcel->isEnabled());
        EXPECT_TRUE(dlg->OKBtn->isEnabled());
        if (e.object)
            EXPECT_EQ(dlg->lblUrvalComboBox->text(), e.objectLabel);
        // The report's option row exists from its first choice on.
        EXPECT_EQ(env.herdScalar(u"SELECT COUNT(*) FROM rv_rappins WHERE IDGROUP = ? AND IDREPORT = ?"_s, {e.group, e.report}).toInt(), 1);
    }
    // Feedstuff reports: rows, sort captions, the alternative combo only for the herd's feeds.
    dlg->show();
    choose(*dlg, 0, 5);
    testsupport::SaveScreenshot(dlg.get(), u"print-centre-recipe"_s);
    // This choice stays in force after the picture: the label, length and sort checks that follow
    // read the controls as report 2 of group 0 sets them.
    choose(*dlg, 0, 2);
    testsupport::SaveScreenshot(dlg.get(), u"print-centre-feedstuffs"_s);
    EXPECT_EQ(dlg->LabelSel[1]->text(), u"Kod nr:"_s);
    EXPECT_EQ(dlg->EditHigh[1]->maxLength(), 4);
    EXPECT_FALSE(dlg->EditLow[4]->isEnabled());
    EXPECT_EQ(dlg->ListBoxSort->count(), 3);
    EXPECT_EQ(dlg->cboFeedAlternative->itemText(0), u"Alla"_s);
    EXPECT_TRUE(dlg->cboFeedAlternative->isVisibleTo(dlg.get()));
    choose(*dlg, 0, 0);
    EXPECT_FALSE(dlg->cboFeedAlternative->isVisibleTo(dlg.get()));
    // Object lists: newest check first with its period.
    choose(*dlg, 9, 0);
    // A check with two dates reads "from - to name"; one with a single date leaves out the dash
    // and the second date.
    EXPECT_EQ(dlg->cboUrval->itemText(0), u"2026-09-01 - 2026-09-30 Höst"_s);
    EXPECT_EQ(dlg->cboUrval->itemText(1), u"2026-03-01 Vår"_s);
    choose(*dlg, 0, 4);
    // The list drops the zero fill of the feed number and pads with blanks, so this text cannot
    // serve as a key. The tables are searched with the filled form, such as 090-0001-001.
    EXPECT_EQ(dlg->cboUrval->itemText(0), u"90-1-1     Kalvblandning"_s);
}

TEST(PrintCentral, NoRegisteredFormKeepsPrintDisabled)
{
    // With false the fixture leaves the report forms unregistered. The same report is printable
    // with the default fixture, so the disabled button comes from the missing form and not from
    // the choice.
    PrintCentreEnv env(false);
    auto dlg = env.open();
    choose(*dlg, 2, 0);
    EXPECT_FALSE(dlg->OKBtn->isEnabled());
}

TEST(PrintCentral, PreselectionFromTheActiveWindow)
{
    PrintCentreEnv env;
    {
        // The type-ration window with ration 3, then the young-stock tab: young stock 3.
        auto dlg = env.open(3);
        // Without a preset this list starts on ration 2, so getting 3 shows that the id handed to
        // open() was used.
        choose(*dlg, 8, 0);
        EXPECT_EQ(dlg->SelectedObjectId(), 3);
        // Here the tab is changed by its position, 3, and not by a group id as in choose(). The
        // preset must survive the change of tab.
        dlg->TabSetGroup->setCurrentIndex(3);
        dlg->SelectReport(0);
        EXPECT_EQ(dlg->SelectedObjectId(), 3);
        // A preset id that is not in a list chooses nothing, and nothing can be printed.
        choose(*dlg, 10, 0);
        // A preset that is missing from the list gives -1 even though the list has entries. That
        // differs from a remembered id that is gone, which falls back to the first entry: printing
        // some other object than the one in the window would mislead the user.
        EXPECT_EQ(dlg->SelectedObjectId(), -1);
        EXPECT_FALSE(dlg->OKBtn->isEnabled());
    }
    {
        // The mixture window: the recipe of its mixture.
        auto dlg = env.open();
        choose(*dlg, 0, 5);
        dlg->SelectObject(901);
        EXPECT_EQ(dlg->SelectedObjectId(), 901);
        // This zero-filled id is the form under which the recipe options are stored, in IDFODNR,
        // while SelectObject takes the numeric id.
        EXPECT_EQ(dlg->SelectedMixtureFormattedId(), u"090-0002-001"_s);
        dlg->SelectObject(12345);   // not in the list: unchanged
        EXPECT_EQ(dlg->SelectedObjectId(), 901);
    }
}

// Each block opens a new dialog on the same herd database, so a choice can only carry over through
// REPQLMNR in rv_besvar and not through the dialog's own state.
TEST(PrintCentral, TheRememberedObjectFollowsItsIdNotItsPosition)
{
    PrintCentreEnv env;
    {
        auto dlg = env.open();
        choose(*dlg, 8, 0);
        EXPECT_EQ(dlg->SelectedObjectId(), 2);   // nothing remembered: the first
        // Setting the index from code closes no drop-down list, so the handler that stores the
        // choice has to be called by hand.
        dlg->cboUrval->setCurrentIndex(1);
        dlg->cboUrvalCloseUp();
        EXPECT_EQ(env.herdScalar(u"SELECT REPQLMNR FROM rv_besvar"_s).toInt(), 3);
    }
    // A ration added before it does not move the choice.
    env.herdExec(u"INSERT INTO rv_bestyp (IDQLMST, BENAMN) VALUES (1, 'Första')"_s);
    {
        auto dlg = env.open();
        choose(*dlg, 8, 0);
        // With ration 1 added the list holds 1, 2, 3. A remembered position 1 would now give
        // ration 2; the remembered id still gives 3.
        EXPECT_EQ(dlg->SelectedObjectId(), 3);
    }
    // Deleted: the first ration, and printing stays possible.
    env.herdExec(u"DELETE FROM rv_bestyp WHERE IDQLMST = 3"_s);
    {
        auto dlg = env.open();
        choose(*dlg, 8, 0);
        // The remembered ration 3 no longer exists, so the first entry, now ration 1, is taken
        // instead of leaving nothing chosen.
        EXPECT_EQ(dlg->SelectedObjectId(), 1);
        EXPECT_TRUE(dlg->OKBtn->isEnabled());
    }
    // An empty list leaves nothing to print.
    env.herdExec(u"DELETE FROM rv_besfb"_s);
    {
        auto dlg = env.open();
        choose(*dlg, 10, 0);
        EXPECT_EQ(dlg->cboUrval->count(), 0);
        EXPECT_FALSE(dlg->OKBtn->isEnabled());
    }
}

TEST(PrintCentral, ExtraBoxesAndSortLineAreStored)
{
    PrintCentreEnv env;
    auto dlg = env.open();
    choose(*dlg, 10, 0);
    // setChecked changes the box without a click signal, so the click handler is called directly
    // to get the value stored.
    dlg->chkUrval->setChecked(true);
    dlg->chkUrvalClick();
    // This tick goes into the herd's settings row, rv_besvar, whereas the type size further down
    // goes into the row of its own report in rv_rappins.
    EXPECT_EQ(env.herdScalar(u"SELECT REPFBTS FROM rv_besvar"_s).toInt(), 1);
    choose(*dlg, 0, 1);
    dlg->ListBoxSort->setCurrentRow(2);
    dlg->ListBoxSortClick();
    dlg->cboTypsn->setCurrentIndex(2);
    // QComboBox emits activated only for a choice by the user, not for setCurrentIndex, so the
    // signal is sent by hand.
    emit dlg->cboTypsn->activated(2);   // the user picks type size 12
    choose(*dlg, 0, 0);
    EXPECT_EQ(dlg->cboTypsn->currentIndex(), -1);   // a new report starts empty
    choose(*dlg, 0, 1);
    // Report 0 was shown in between and emptied the type size, so the sort line and size seen here
    // must have been read back for report 1.
    EXPECT_EQ(dlg->ListBoxSort->currentRow(), 2);
    EXPECT_EQ(dlg->cboTypsn->currentText(), u"12"_s);
    EXPECT_EQ(dlg->JobChoices().FontSize, 12);
    EXPECT_EQ(env.herdScalar(u"SELECT KDTYPSN FROM rv_rappins WHERE IDGROUP = 0 AND IDREPORT = 1"_s).toInt(), 12);
}

TEST(PrintCentral, BoundsAreReadWhenLeftAndCompletedBeforeAJob)
{
    PrintCentreEnv env;
    auto dlg = env.open();
    choose(*dlg, 0, 0);
    dlg->EditLow[0]->setText(u"abc"_s);
    // The edits are indexed from 0 but the exit handlers take row numbers from 1: row 1 is
    // EditLow[0], and row 2 below is EditHigh[1]. Text that is not a number is cleared when the
    // field is left.
    dlg->EditLowExit(1);
    EXPECT_TRUE(dlg->EditLow[0]->text().isEmpty());
    dlg->EditHigh[1]->setText(u"25"_s);
    dlg->EditHighExit(2);
    dlg->OKBtnClick();
    // An ASSERT, because first() on an empty list is not allowed; the test has to stop here if no
    // job ran.
    ASSERT_EQ(pctest::jobs().seen.size(), 1);
    const TReportJobChoices &c = pctest::jobs().seen.first();
    // With both bounds empty the row is inactive but still carries a full range, so a form can
    // read the limits without testing for empty ones.
    EXPECT_FALSE(c.Urval[0].Active);
    EXPECT_EQ(c.Urval[0].High.Number, 999);
    // One filled bound is enough to make a row active. The empty low bound counts as 0 in the job.
    EXPECT_TRUE(c.Urval[1].Active);
    EXPECT_EQ(c.Urval[1].Low.Number, 0);
    EXPECT_EQ(c.Urval[1].High.Number, 25);
    // The description shows what the user typed and not the completed bounds: label, blank, empty
    // low, " - " and 25, which gives the two blanks before the dash.
    EXPECT_EQ(c.Urval[1].Description, u"Kod nr:  - 25"_s);
    // An open upper bound of a text row is a highest text, in place of the highest number used by
    // the number rows.
    EXPECT_EQ(c.Urval[2].High.Text, UrvalTextMax());
    // Inactive rows add nothing here; the text of the active row is put in with a blank before it.
    EXPECT_EQ(c.UrvalDescriptions(), u" Kod nr:  - 25"_s);
    EXPECT_EQ(c.SortFields, u"FormattedFeedStuffID"_s);
    EXPECT_EQ(c.FeedFilter, QString());

    // "Beräknad foderåtgång" with empty interval edits: 0 to 9999, inactive.
    choose(*dlg, 7, 2);
    EXPECT_EQ(dlg->lblUrvalEdit->text(), u"Tillväxtintervall:"_s);
    dlg->OKBtnClick();
    ASSERT_EQ(pctest::jobs().seen.size(), 2);
    // This refers to an element inside the list of seen jobs. Read it before the next OKBtnClick,
    // since adding another job may move the elements.
    const TReportJobChoices &u = pctest::jobs().seen.last();
    EXPECT_FALSE(u.Urval[0].Active);
    EXPECT_EQ(u.Urval[0].Low.Number, 0);
    EXPECT_EQ(u.Urval[0].High.Number, 9999);
    EXPECT_EQ(u.ObjectId, 3);
    dlg->edtUrvalLow->setText(u"500"_s);
    dlg->OKBtnClick();
    const TReportJobChoices &v = pctest::jobs().seen.last();
    EXPECT_TRUE(v.Urval[0].Active);
    EXPECT_EQ(v.Urval[0].Low.Number, 500);
    // The open upper bound is completed in the job but left blank in the text, so the description
    // ends with the dash and a blank.
    EXPECT_EQ(v.Urval[0].Description, u"Tillväxtintervall: 500 - "_s);
}

TEST(PrintCentral, RecipeOptionsDefaultAndAreStoredOnlyForTheRecipe)
{
    PrintCentreEnv env;
    auto dlg = env.open();
    choose(*dlg, 8, 0);
    dlg->OKBtnClick();
    // A job for another kind of report must not write a recipe options row, not even one with
    // default values.
    EXPECT_EQ(env.herdScalar(u"SELECT COUNT(*) FROM rv_rappinsfb"_s).toInt(), 0);

    choose(*dlg, 0, 5);
    // A mixture without stored options starts from the number of cows. The chosen basis decides
    // which amount can be typed: the cow count is enabled and the total weight disabled.
    EXPECT_TRUE(dlg->rbAntalKor->isChecked());
    EXPECT_FALSE(dlg->rbKgTotalt->isChecked());
    EXPECT_TRUE(dlg->chkBlandPr->isChecked());
    EXPECT_EQ(dlg->edtPcBlandg->text(), u"100"_s);
    EXPECT_TRUE(dlg->edtAnkorg->text().isEmpty());
    EXPECT_TRUE(dlg->edtAnkorg->isEnabled());
    EXPECT_FALSE(dlg->edtVikgtotg->isEnabled());
    EXPECT_FALSE(dlg->chkNewPpAlt->isEnabled());
    // Checking the button from code does not run the click handler; GrundAltClick is called to
    // bring the dialog in line with the new basis before the weight is typed.
    dlg->rbKgTotalt->setChecked(true);
    dlg->GrundAltClick();
    dlg->edtVikgtotg->setText(u"1200"_s);
    dlg->OKBtnClick();
    // The total-weight basis is stored as 2, and the job also stores values the user left alone,
    // such as the 100 percent below.
    EXPECT_EQ(env.herdScalar(u"SELECT KDBLANDTYP FROM rv_rappinsfb WHERE IDFODNR = '090-0001-001'"_s).toInt(), 2);
    EXPECT_EQ(env.herdScalar(u"SELECT VIKGTOTG FROM rv_rappinsfb WHERE IDFODNR = '090-0001-001'"_s).toInt(), 1200);
    EXPECT_EQ(env.herdScalar(u"SELECT PCBLANDG FROM rv_rappinsfb WHERE IDFODNR = '090-0001-001'"_s).toInt(), 100);
    // The other mixture has its own (default) options; back again shows the stored ones.
    dlg->SelectObject(901);
    // Options belong to one mixture, so the total weight just stored for 090-0001-001 must not
    // show for mixture 901.
    EXPECT_TRUE(dlg->rbAntalKor->isChecked());
    dlg->SelectObject(900);
    EXPECT_TRUE(dlg->rbKgTotalt->isChecked());
    EXPECT_EQ(dlg->edtVikgtotg->text(), u"1200"_s);
}

TEST(PrintCentral, ConditionsWithoutAMixtureAreRefused)
{
    PrintCentreEnv env;
    // Emptied before the dialog opens, so that the recipe report finds no mixture to list.
    env.mixtures.EmptyDataSet();
    auto dlg = env.open();
    choose(*dlg, 0, 5);
    EXPECT_FALSE(dlg->OKBtn->isEnabled());
    // The handler is called directly, and it must refuse with a message by itself instead of
    // relying on a button being disabled.
    dlg->VillkDefBtnClick();
    EXPECT_EQ(env.messages.texts(), QStringList{u"Ingen foderblandning vald!"_s});
}

TEST(PrintCentralJob, ThePrinterLeavesNoReportFile)
{
    PrintCentreEnv env;
    auto dlg = env.open();
    choose(*dlg, 2, 0);
    dlg->OKBtnClick();
    EXPECT_EQ(dlg->LastJobResult, TReportForm::ResultDone);
    EXPECT_TRUE(QFile::exists(pctest::jobs().printerFile));
    // The report file is only a step on the way to the printer and has to be gone once the job has
    // ended.
    EXPECT_FALSE(QFile::exists(env.reportFile()));
    EXPECT_TRUE(env.opened.isEmpty());
    EXPECT_EQ(env.previews, 0);
    // The two entries are the floating-point check being switched off for the job and on again
    // after it, in that order.
    EXPECT_EQ(env.fpuChecks, (QList<bool>{false, true}));
}

TEST(PrintCentralJob, PreviewAndPdfOpenThePdfBesideTheReportFile)
{
    PrintCentreEnv env;
    auto dlg = env.open();
    choose(*dlg, 9, 0);
    // Preview and PDF together mean that the PDF is opened for viewing: it gets the fixed name
    // RPFIL.PDF, no file name is asked for, and the preview window does not come.
    PrintCentreEnv::setOption(*dlg, u"LGRANSKA"_s, true);
    PrintCentreEnv::setOption(*dlg, u"LPDF"_s, true);
    env.printerValid = false;   // the file outputs need no printer
    dlg->OKBtnClick();
    const QString pdf = env.g().DataPath() + u"/RPFIL.PDF"_s;
    EXPECT_EQ(env.opened, QStringList{pdf});
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_FALSE(QFile::exists(env.reportFile()));
    EXPECT_EQ(env.previews, 0);
    EXPECT_TRUE(env.messages.texts().isEmpty());
    EXPECT_EQ(pctest::jobs().seen.first().ObjectId, 2);

    // Preview alone shows the preview.
    PrintCentreEnv::setOption(*dlg, u"LPDF"_s, false);
    // printerValid is still false here, so this also shows that the preview runs without a valid
    // printer.
    dlg->OKBtnClick();
    EXPECT_EQ(env.previews, 1);
    EXPECT_FALSE(QFile::exists(env.reportFile()));
}

TEST(PrintCentralJob, ACancelledSaveOrAnAbortedJobMakesNothing)
{
    PrintCentreEnv env;
    auto dlg = env.open();
    choose(*dlg, 10, 0);
    // PDF without preview asks for a file name. The fixture answers with saveAs, which is still
    // empty and so counts as a cancelled dialog.
    PrintCentreEnv::setOption(*dlg, u"LPDF"_s, true);
    dlg->OKBtnClick();   // the save dialog is cancelled
    EXPECT_TRUE(env.opened.isEmpty());
    EXPECT_TRUE(env.infos.isEmpty());
    EXPECT_FALSE(QFile::exists(env.reportFile()));
    EXPECT_FALSE(QFile::exists(env.g().DataPath() + u"/RPFIL.PDF"_s));

    env.saveAs = env.dir.file(u"budget.pdf"_s);
    dlg->OKBtnClick();
    EXPECT_TRUE(QFile::exists(env.saveAs));
    // A PDF saved under a chosen name is reported in a message, not opened as in the preview and
    // PDF case.
    EXPECT_EQ(env.infos, QStringList{u"Acrobat reader fil skapad med namnet: "_s + env.saveAs});

    // A form that stopped after its own message: result 2, no "Rapportfil saknas!", no PDF.
    env.infos.clear();
    // Removed so that the last check tells whether the aborted job wrote a file, and not that the
    // previous one did.
    QFile::remove(env.saveAs);
    pctest::jobs().nothing = true;
    dlg->OKBtnClick();
    EXPECT_EQ(dlg->LastJobResult, TReportForm::ResultAborted);
    EXPECT_TRUE(env.infos.isEmpty());
    EXPECT_FALSE(QFile::exists(env.saveAs));
}

namespace {

// A report form that stops after its own message, as a list without columns or rows does.
class StopsAfterItsMessage : public TReportForm {
public:
    StopsAfterItsMessage(const QString &file, QWidget *owner, QString text) : TReportForm(file, owner), text_(std::move(text))
    {
    }

protected:
    // Stopping while the report is being bound ends the form before any output, which the print
    // centre sees as ResultAborted.
    void BindReport(platform::report::BaseReport &) override { StopWithMessage(*this, text_); }

private:
    QString text_;
};

// Each message answered as scripted, and then at once, as the event loop goes on, the user's
// next click, on `next`: through its window, as the window system brings it (a window behind
// a modal one takes none).
struct ClickAfterTheBox : platform::ui::ScriptedMessages {
    // A QPointer turns null when the button is deleted, so a click still waiting in the queue
    // finds no button instead of a dead one.
    QPointer<QPushButton> next;
    int present(const platform::ui::MessageRequest &request) override
    {
        const int result = ScriptedMessages::present(request);
        // A timer of 0 ms only queues the click: it comes when events are next handled, after this
        // function has returned its answer. The lambda holds its own copy of the pointer and does
        // not need this object any more.
        if (next)
            QTimer::singleShot(0, next.data(), [button = next] {
                if (!button)
                    return;
                QWidget *top = button->window();
                // The click is sent to the native window, with the button's centre turned into
                // window coordinates. Sent straight to the button it would pass by the modal
                // blocking this test is about.
                QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, button->mapTo(top, button->rect().center()));
            });
        return result;
    }
};

// The dialogs the print centre opens, each closed at once as with Avbryt; their titles.
struct DialogsOpened {
    QStringList titles;
    // The initialiser installs the recorder and keeps the executor it replaces, which the
    // destructor puts back. Cancelling each dialog keeps the test from waiting for a user.
    shell::TDialogExecutor before =
        shell::SetDialogExecutor([this](QDialog &d) {
            titles << d.windowTitle();
            return int(QDialog::Rejected);
        });
    ~DialogsOpened() { shell::SetDialogExecutor(before); }
};

} // namespace

// A ration list's job that tells "Inga kolumner valda!" or "Inga rader valda!" in its status
// window, the message answered, and right after it a click on "Kolumner..." or "Rader..": that
// first click opens its dialog (the job's status window no longer holds the print centre).
TEST(PrintCentralJob, TheFirstClickAfterANothingChosenMessageActs)
{
    const struct {
        QString told;
        bool columns;
    } cases[] = {{u"Inga kolumner valda!"_s, true}, {u"Inga rader valda!"_s, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        PrintCentreEnv env(false);
        // The fixture registers no forms here, so this is the form the job gets. The factory has
        // to copy the choices into the form itself.
        shell::RegisterReportForm(8, 0, [&env, told = c.told](QWidget *owner, const TReportJobChoices &choices) -> TReportForm * {
            auto *form = new StopsAfterItsMessage(env.reportFile(), owner, told);
            form->Choices = choices;
            return form;
        });
        auto dlg = env.open();
        dlg->ExecReportForm = nullptr;   // the form's own modal status window, as in the program
        choose(*dlg, 8, 0);
        // Preview is chosen so that the job is not one for the printer.
        PrintCentreEnv::setOption(*dlg, u"LGRANSKA"_s, true);
        dlg->show();
        dlg->activateWindow();
        // The clicks go through real windows, so the print centre must be active before the first
        // one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        DialogsOpened dialogs;
        ClickAfterTheBox boxes;
        boxes.next = c.columns ? dlg->ColBtn : dlg->RowBtn;
        QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
        // Lets the queued click arrive if it has not been handled already while the job ran.
        QApplication::processEvents();
        EXPECT_EQ(boxes.texts(), QStringList{c.told});
        // Exactly one dialog is expected: none would mean that the click was lost to a window
        // still blocking the print centre.
        EXPECT_EQ(dialogs.titles.size(), 1) << "dialogs opened: " << dialogs.titles.join(u" | "_s).toStdString();
        EXPECT_EQ(dlg->LastJobResult, TReportForm::ResultAborted);
    }
}

TEST(PrintCentralJob, NoPrinterStopsOnlyAJobForThePrinter)
{
    PrintCentreEnv env;
    env.printerValid = false;
    auto dlg = env.open();
    choose(*dlg, 2, 0);
    dlg->OKBtnClick();
    EXPECT_EQ(env.messages.texts(), QStringList{u"Den valda standardskrivaren är inte giltig!"_s});
    // The printer is tested before the job starts, so no form is made and the floating-point check
    // is not touched.
    EXPECT_TRUE(pctest::jobs().seen.isEmpty());
    EXPECT_TRUE(env.fpuChecks.isEmpty());
}

TEST(PrintCentralJob, TheFloatingPointCheckComesBackAfterAnException)
{
    PrintCentreEnv env;
    auto dlg = env.open();
    choose(*dlg, 8, 1);
    PrintCentreEnv::setOption(*dlg, u"LGRANSKA"_s, true);
    PrintCentreEnv::setOption(*dlg, u"LPDF"_s, true);
    // The exception comes late, when the finished PDF is to be opened; both options above are
    // needed to get that far.
    dlg->OutputUi.openFile = [](const QString &) { throw std::runtime_error("viewer"); };
    // A control word other than the program's own is set first, so that the comparison below shows
    // it was really put back.
    platform::fpu::SetControlWord(0x027F);
    EXPECT_THROW(dlg->OKBtnClick(), std::runtime_error);
    EXPECT_EQ(env.fpuChecks, (QList<bool>{false, true}));
    EXPECT_EQ(platform::fpu::ControlWord(), platform::fpu::kProgramControlWord);
    // The exception reaches the caller, but the report file must be removed on that path too.
    EXPECT_FALSE(QFile::exists(env.reportFile()));
    // The ration list's job reads the settings row and the row choices.
    const TReportJobChoices &c = pctest::jobs().seen.first();
    EXPECT_EQ(c.ColumnCatalogue.size(), 21);
    EXPECT_TRUE(c.BesVar.contains(u"REPQLMIP"_s));
}

TEST(PrintCentral, CtrlTabMovesBetweenTabs)
{
    PrintCentreEnv env;
    auto dlg = env.open();
    QTest::keyClick(dlg.get(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(dlg->TabSetGroup->currentIndex(), 1);
    QTest::keyClick(dlg->ListBoxReport, Qt::Key_Tab, Qt::ControlModifier);   // also from a list with the focus
    EXPECT_EQ(dlg->TabSetGroup->currentIndex(), 2);
    // Qt reports Shift+Tab as Key_Backtab. Three steps back from tab 2 go 1, 0 and then round to
    // 5, the last of the six tabs.
    QTest::keyClick(dlg.get(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(dlg.get(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(dlg.get(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dlg->TabSetGroup->currentIndex(), 5);
    EXPECT_EQ(dlg->property("helpContext").toInt(), 2530);
}

TEST(PrintCentralJob, ThePdfSaveDialogSpeaksSwedish)
{
    PrintCentreEnv env;
    // Installed before the dialogs are made, since widgets take their translated texts when they
    // are created.
    platform::ui::InstallQtTranslations();
    // The file and the folder give the list the two rows that the wait below looks for. The
    // temporary QFile closes at the end of the statement and leaves an empty file behind.
    QFile(env.g().DataPath() + u"/Rapport.pdf"_s).open(QIODevice::WriteOnly);
    QDir().mkpath(env.g().DataPath() + u"/Mapp"_s);
    // Built directly and not through env.open(), so that askPdfFileName opens a real file dialog;
    // the executor below catches it.
    auto dlg = std::make_unique<TPrintCentralDlg>(env.g(), env.herdDb(), &env.mixtures, nullptr);
    QStringList texts;
    QString title;
    const auto previous = shell::SetDialogExecutor([&](QDialog &d) {
        auto *files = qobject_cast<QFileDialog *>(&d);
        if (!files)
            return int(QDialog::Rejected);
        title = d.windowTitle();
        // Only Qt's own file dialog is made of child widgets whose texts can be collected; a
        // native one would give findChildren nothing to read.
        files->setOption(QFileDialog::DontUseNativeDialog);
        files->setDirectory(env.g().DataPath());
        d.show();
        // the file list fills in the background
        QTest::qWaitFor([&] {
            for (const QAbstractItemView *v : d.findChildren<QAbstractItemView *>())
                if (v->objectName() == u"listView"_s && v->model() && v->model()->rowCount(v->rootIndex()) >= 2)
                    return true;
            return false;
        });
        auto add = [&texts](const QString &t) {
            // The shortcut marks are taken out so that a caption such as "&Spara" compares equal
            // to "Spara".
            if (!t.isEmpty())
                texts << QString(t).remove(u'&');
        };
        for (const QLabel *l : d.findChildren<QLabel *>())
            add(l->text());
        for (const QAbstractButton *b : d.findChildren<QAbstractButton *>()) {
            // Tool buttons may show only an icon, so their tool tips are collected along with the
            // captions.
            add(b->text());
            add(b->toolTip());
        }
        for (const QComboBox *c : d.findChildren<QComboBox *>())
            for (int i = 0; i < c->count(); ++i)
                add(c->itemText(i));
        // Stepping by two below 3 reads columns 0 and 2, the name and the type, and passes over
        // the size. Texts with a dot are left out, so file names such as Rapport.pdf are not taken
        // for words of the dialog.
        for (const QAbstractItemView *v : d.findChildren<QAbstractItemView *>()) {
            const QAbstractItemModel *m = v->model();
            if (!m)
                continue;
            for (int c = 0; c < m->columnCount(v->rootIndex()); ++c)
                add(m->headerData(c, Qt::Horizontal).toString());
            // the side bar's places and the file types of the list; sizes, dates and the
            // descriptions of known file kinds follow the system's locale
            for (int r = 0; r < m->rowCount(v->rootIndex()); ++r)
                for (int c = 0; c < std::min(m->columnCount(v->rootIndex()), 3); c += 2)
                    if (const QString t = m->index(r, c, v->rootIndex()).data().toString(); !t.contains(u'.'))
                        add(t);
        }
        for (const QAction *a : d.findChildren<QAction *>())
            add(a->text());
        testsupport::SaveScreenshot(&d, u"pdf-save-dialog"_s);
        d.hide();
        return int(QDialog::Rejected);
    });
    // The executor rejects the dialog, and a rejected dialog has to come back as an empty file
    // name.
    EXPECT_EQ(dlg->OutputUi.askPdfFileName(), QString());
    // Put back before the checks, because the lambda refers to local variables of this test and
    // must not be called after it ends.
    shell::SetDialogExecutor(previous);
    EXPECT_EQ(title, u"Spara PDF-fil som"_s);
    for (const QString &swedish : {u"Leta i:"_s, u"Dator"_s, u"Filnamn:"_s, u"Filer av typen:"_s, u"Spara"_s, u"Avbryt"_s,
                                   u"Namn"_s, u"Mapp"_s, u"Visa Storlek"_s, u"Ny mapp"_s})
        EXPECT_TRUE(texts.contains(swedish)) << swedish.toStdString() << ": " << texts.join(u'|').toStdString();
    const QStringList english = {u"Look in"_s, u"Computer"_s, u"File name"_s, u"Files of type"_s, u"Save"_s, u"Cancel"_s,
                                 u"Open"_s, u"Back"_s, u"Forward"_s, u"Parent Directory"_s, u"Create New Folder"_s,
                                 u"List View"_s, u"Detail View"_s, u"Name"_s, u"Size"_s, u"Type"_s, u"Date Modified"_s,
                                 u"New Folder"_s, u"Show"_s, u"Rename"_s, u"Delete"_s, u"Recent Places"_s, u"Folder"_s,
                                 u"File"_s, u"Remove"_s};
    // The word boundaries matter because Swedish words can begin with English ones: "Filer av
    // typen" contains the letters of "File" but not the word.
    for (const QString &text : texts)
        for (const QString &word : english)
            EXPECT_FALSE(text.contains(QRegularExpression(u"\\b"_s + word + u"\\b"_s)))
                << text.toStdString() << " | " << texts.join(u'|').toStdString();
}
