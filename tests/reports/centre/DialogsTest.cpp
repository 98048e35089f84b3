// The print centre's dialogs: rows and named groups, user settings, list
// conditions and the notes window.

#include "reports/centre/AnvInst.h"
#include "reports/centre/ListDlgs.h"
#include "reports/centre/Memo.h"
#include "reports/centre/PrintDef.h"

#include "../../app/HerdEnv.h"
#include "tests/support/PrintGeometry.h"

#include "platform/core/IniFile.h"
#include "platform/ui/FormGeometry.h"
#include "platform/dataset/DataControls.h"
#include "platform/dataset/SqlDataSet.h"
#include "reports/PReport.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Drives the print centre's dialogs without a user: the tests set widgets, call the click and
// close handlers directly and then compare the lists, the database tables and the ini file. The
// first helpers build a rows dialog over the full row catalogue, whose positions are also what a
// saved group stores. Tests that need databases, settings or message answers create a HerdEnv
// before the dialog, so it outlives it. Where a result is written on OK, cancel or close, the
// dialog usually sits in its own block, and the stored values are read after that block has ended.
QStringList catalogue()
{
    QStringList names;
    for (int i = 0; i < RationListRowCount; ++i)
        names << RationListRowName(i);
    return names;
}

// Replaces the selection. The order of the rows given doesn't matter, since the list keeps only
// which items are selected; each row must exist, because the item is used without a null check.
void select(QListWidget *list, const QList<int> &rows)
{
    list->clearSelection();
    for (int r : rows)
        list->item(r)->setSelected(true);
}

// Prepares the dialog as its caller would: catalogue, chosen rows, name, mode and the group and
// report numbers first, then FormActivate(). That is called by hand because the dialog isn't shown
// here. Group 8 and report 0 are the values the saved-group tests look for in the tables.
std::unique_ptr<TPrintDefDlg> rowsDialog(const QStringList &chosen)
{
    auto dlg = std::make_unique<TPrintDefDlg>();
    dlg->SetCatalogue(catalogue());
    dlg->SetDestination(chosen);
    dlg->SetReportName(u"Foderlista alt 1"_s);
    dlg->SetMode(TPrintDefDlg::RowsMode);
    dlg->SetIdGroup(8);
    dlg->SetIdReport(0);
    dlg->FormActivate();
    return dlg;
}

} // namespace

TEST(PrintDefDlg, MovesKeepTheirOrderAndTheSourceStaysInCatalogueOrder)
{
    const QStringList cat = catalogue();
    auto dlg = rowsDialog({});
    EXPECT_EQ(dlg->windowTitle(), u"Definiera rader [Foderlista alt 1]"_s);
    EXPECT_EQ(dlg->GroupBoxDef->title(), u"Rader"_s);
    // Nothing is chosen yet, so the source holds the whole catalogue and there is nothing to
    // exclude.
    EXPECT_EQ(dlg->Source(), cat);
    EXPECT_FALSE(dlg->ExcludeBtn->isEnabled());

    select(dlg->SrcListBox, {3, 1});
    dlg->IncludeBtnClick();
    // Selected as 3 and then 1, but moved as 1 and then 3: the order in the list decides, not the
    // order of selecting.
    EXPECT_EQ(dlg->Destination(), (QStringList{cat[1], cat[3]}));
    EXPECT_TRUE(dlg->ExcludeBtn->isEnabled());
    EXPECT_TRUE(dlg->SrcListBox->item(1)->isSelected());   // the first selected place again

    select(dlg->DstListBox, {0});
    dlg->ExcludeBtnClick();
    EXPECT_EQ(dlg->Destination(), QStringList{cat[3]});
    EXPECT_EQ(dlg->Source().at(1), cat[1]);   // back at its catalogue place

    dlg->show();
    testsupport::SaveScreenshot(dlg.get(), u"rows-dialog"_s);
    dlg->IncAllBtnClick();
    EXPECT_EQ(dlg->Destination().size(), cat.size());
    EXPECT_EQ(dlg->Source(), QStringList());
    // An empty source disables the include button, the mirror of the exclude button at the start
    // of the test.
    EXPECT_FALSE(dlg->IncludeBtn->isEnabled());
    dlg->ExcAllBtnClick();
    EXPECT_EQ(dlg->Source(), cat);
    EXPECT_TRUE(dlg->Destination().isEmpty());
}

TEST(PrintDefDlg, DropsReorderAndInsert)
{
    const QStringList cat = catalogue();
    auto dlg = rowsDialog({cat[0], cat[1], cat[2], cat[3]});
    // The fourth chosen item onto the second.
    select(dlg->DstListBox, {3});
    // The dragged item is taken out and put in at index 1, so 0, 1, 2, 3 becomes 0, 3, 1, 2.
    dlg->DropOnDestination(dlg->DstListBox, 1);
    EXPECT_EQ(dlg->Destination(), (QStringList{cat[0], cat[3], cat[1], cat[2]}));
    // Dragged down behind the last.
    select(dlg->DstListBox, {0});
    // An index beyond the end means append: 0, 3, 1, 2 becomes 3, 1, 2, 0.
    dlg->DropOnDestination(dlg->DstListBox, 99);
    EXPECT_EQ(dlg->Destination(), (QStringList{cat[3], cat[1], cat[2], cat[0]}));
    // From the source onto the first place.
    dlg->FillSourceList();
    select(dlg->SrcListBox, {0});
    // Read before the drop, which removes it from the source. Rows 0 to 3 are already chosen, so
    // this is row 4 of the catalogue.
    const QString moved = dlg->Source().first();
    dlg->DropOnDestination(dlg->SrcListBox, 0);
    EXPECT_EQ(dlg->Destination().first(), moved);
    EXPECT_FALSE(dlg->Source().contains(moved));
}

TEST(PrintDefDlg, NamedGroupButtonsNeedGroupAndReport)
{
    // Built without rowsDialog(), so neither group nor report has been set and the buttons for
    // named groups stay hidden.
    TPrintDefDlg dlg;
    dlg.FormActivate();
    // isVisibleTo() tells whether the button would show if the dialog did; isVisible() would be
    // false for any widget here, as the dialog isn't open.
    EXPECT_FALSE(dlg.SaveBtn->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.GetBtn->isVisibleTo(&dlg));
    dlg.SetShowExtras(true);
    EXPECT_TRUE(dlg.GroupBoxExtras->isVisibleTo(&dlg));
    dlg.SetShowMemoLine(true);
    EXPECT_TRUE(dlg.GetShowMemoLine());
}

TEST(PrintDefDlg, NamedGroupsAreSavedAndLoaded)
{
    herdtest::HerdEnv env;
    const QStringList cat = catalogue();
    auto dlg = rowsDialog({cat[5], cat[2]});
    // Answers the question for the group's name, so saving needs no input window.
    dlg->AskName = [] { return u"Mina rader"_s; };
    dlg->SaveBtnClick();
    // The first group saved gets number 1, and its two rows carry the same number together with
    // group 8 and report 0.
    EXPECT_EQ(env.commonScalar(u"SELECT IDLOPNR FROM rv_srappdhuv WHERE BENAMN = 'Mina rader' AND IDGROUP = 8"_s).toInt(), 1);
    EXPECT_EQ(env.commonScalar(u"SELECT COUNT(*) FROM rv_srappdef WHERE IDLOPNR = 1 AND IDGROUP = 8 AND IDREPORT = 0"_s).toInt(), 2);

    // A position beyond the catalogue is skipped when loaded.
    env.commonExec(u"INSERT INTO rv_srappdef (IDLOPNR, IDGROUP, IDREPORT, IDCOLUMN, IDSELECTED) VALUES (1, 8, 0, 2, 40)"_s);
    // Starts from a different choice to show that loading replaces it: row 0 goes back to the
    // source and row 5 leaves it.
    auto other = rowsDialog({cat[0]});
    other->LoadNamedGroup(u"Mina rader"_s);
    EXPECT_EQ(other->Destination(), (QStringList{cat[5], cat[2]}));
    EXPECT_FALSE(other->Source().contains(cat[5]));
    EXPECT_TRUE(other->Source().contains(cat[0]));

    // Saving under an existing name asks before replacing.
    env.messages.answer(platform::ui::mrYes);
    // The Yes queued above is used up by the question that this save asks.
    auto again = rowsDialog({cat[7]});
    again->AskName = [] { return u"Mina rader"_s; };
    again->SaveBtnClick();
    // Still one header, so the group was replaced and not added. Its former rows 5 and 2 have
    // given way to row 7, stored as its catalogue position.
    EXPECT_EQ(env.commonScalar(u"SELECT COUNT(*) FROM rv_srappdhuv"_s).toInt(), 1);
    EXPECT_EQ(env.commonScalar(u"SELECT IDSELECTED FROM rv_srappdef WHERE IDLOPNR = 1"_s).toInt(), 7);
}

TEST(PrintDefDlg, TheHundredthGroupIsRefusedAndAFailedSaveLeavesNothing)
{
    herdtest::HerdEnv env;
    // Takes the numbers 1 to 99 for group 8 and report 0, leaving none for the group saved below.
    for (int n = 1; n <= 99; ++n)
        env.commonExec(u"INSERT INTO rv_srappdhuv (IDLOPNR, IDGROUP, IDREPORT, BENAMN) VALUES (?, 8, 0, ?)"_s, {n, u"G%1"_s.arg(n)});
    auto dlg = rowsDialog({catalogue()[1]});
    dlg->AskName = [] { return u"Ny grupp"_s; };
    dlg->SaveBtnClick();
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.at(0).text,
              u"Kan inte spara nyckeltalsgrupp 'Ny grupp'. Gruppen finns redan\reller fler än 99 nyckeltalsgrupper sparade!"_s);
    EXPECT_EQ(env.commonScalar(u"SELECT COUNT(*) FROM rv_srappdef"_s).toInt(), 0);

    // Frees number 50, so the next save gets past the limit and fails at the header instead.
    env.commonExec(u"DELETE FROM rv_srappdhuv WHERE IDLOPNR = 50"_s);
    // Makes SQLite abort each further insert into the header table. It is created after the 99
    // headers above, which it would have blocked too.
    env.commonExec(u"CREATE TRIGGER no_header BEFORE INSERT ON rv_srappdhuv BEGIN SELECT RAISE(ABORT, 'full'); END"_s);
    dlg->SaveBtnClick();
    EXPECT_EQ(env.messages.last().text, u"Kan inte spara nyckeltalsgrupp 'Ny grupp' !"_s);
    EXPECT_EQ(env.commonScalar(u"SELECT COUNT(*) FROM rv_srappdef"_s).toInt(), 0);   // no rows without their header
}

TEST(AnvInstDlg, DefaultsMigrationAndCancel)
{
    herdtest::HerdEnv env;
    {
        TAnvInstDlg dlg(env.g());
        EXPECT_EQ(dlg.edtLogoWidth->text(), u"40"_s);
        EXPECT_EQ(dlg.cboMemoFontSize->currentText(), u"14"_s);
        // The four position fields read 30, 20, 20 and 0 when nothing is stored; index 1 is the
        // left margin, as the MemoLeft check in the next test shows.
        EXPECT_EQ(dlg.edtMemoPos[0]->text(), u"30"_s);
        EXPECT_EQ(dlg.edtMemoPos[1]->text(), u"20"_s);
        EXPECT_EQ(dlg.edtMemoPos[2]->text(), u"20"_s);
        EXPECT_EQ(dlg.edtMemoPos[3]->text(), u"0"_s);
        EXPECT_TRUE(dlg.chkHeaderLogo->isChecked());
    }
    {
        // Writes the logo under its old keys, in a block of its own so that the writer is gone
        // before the dialog opens the file.
        platform::IniFile ini(env.g().IniFileName, platform::IniFile::Mode::WriteThrough);
        ini.WriteString(u"Reg"_s, u"Logo"_s, u"/bilder/gard.bmp"_s);
        ini.WriteInteger(u"Reg"_s, u"LogoBredd"_s, 35);
    }
    {
        TAnvInstDlg dlg(env.g());
        // Cancelling doesn't undo the move of the old logo keys, but it writes none of the
        // dialog's own fields, which the missing Namn shows.
        dlg.reject();
    }
    platform::IniFile ini(env.g().IniFileName);
    EXPECT_EQ(ini.ReadString(u"Utskrift"_s, u"Logo"_s, {}), u"/bilder/gard.bmp"_s);
    EXPECT_EQ(ini.ReadInteger(u"Utskrift"_s, u"LogoWidth"_s, 0), 35);
    EXPECT_FALSE(ini.ValueExists(u"Reg"_s, u"Logo"_s));
    EXPECT_FALSE(ini.ValueExists(u"Reg"_s, u"LogoBredd"_s));
    EXPECT_FALSE(ini.ValueExists(u"Reg"_s, u"Namn"_s));
}

TEST(AnvInstDlg, ChecksEverythingBeforeWriting)
{
    herdtest::HerdEnv env;
    TAnvInstDlg dlg(env.g());
    dlg.edtNamn->setText(u"Åsa Öberg"_s);
    dlg.edtEpost->setText(u"inte en adress"_s);
    // The name is valid and the address is not. Checking comes before writing, so the valid name
    // must not reach the file either.
    EXPECT_FALSE(dlg.FormCloseQuery());
    EXPECT_EQ(env.messages.last().text, u"Felaktig epostadress"_s);
    dlg.edtEpost->setText(u"asa@example.se"_s);
    // With the address corrected, an empty margin is the next reason to refuse. The count of 2
    // means one message for each refused attempt.
    dlg.edtMemoPos[1]->clear();
    EXPECT_FALSE(dlg.FormCloseQuery());
    EXPECT_EQ(env.messages.count(), 2);
    {
        platform::IniFile ini(env.g().IniFileName);
        EXPECT_FALSE(ini.ValueExists(u"Reg"_s, u"Namn"_s));   // nothing written
    }
    dlg.edtMemoPos[1]->setText(u"25"_s);
    dlg.chkHeaderLogo->setChecked(false);
    // With both fields valid the same call now accepts and writes the settings, without the dialog
    // having been shown.
    EXPECT_TRUE(dlg.FormCloseQuery());
    platform::IniFile ini(env.g().IniFileName);
    EXPECT_EQ(ini.ReadString(u"Reg"_s, u"Namn"_s, {}), u"Åsa Öberg"_s);
    EXPECT_EQ(ini.ReadInteger(u"Utskrift"_s, u"MemoLeft"_s, 0), 25);
    EXPECT_FALSE(ini.ReadBool(u"Utskrift"_s, u"HeaderLogo"_s, true));
    EXPECT_FALSE(env.g().HeaderLogo);   // read again at once
}

TEST(AnvInstDlg, FromThePrintCentreOnlyTheCoverPageIsEditable)
{
    herdtest::HerdEnv env;
    TAnvInstDlg dlg(env.g());
    // Set before show(), so that the window already opens in its limited form; isVisible() below
    // has meaning only for a shown window.
    dlg.FromPrintCentre = true;
    dlg.show();
    EXPECT_FALSE(dlg.gbxPages->isEnabled());
    EXPECT_FALSE(dlg.gbxPages->isVisible());
    dlg.edtLogoWidth->clear();
    // Typed as key presses because setText() would bypass the check on input: of "4-a5" the 4 and
    // the 5 get through.
    QTest::keyClicks(dlg.edtLogoWidth, u"4-a5"_s);
    EXPECT_EQ(dlg.edtLogoWidth->text(), u"45"_s);   // letters and minus are refused
    dlg.reject();
}

TEST(ListConditions, NullShowsDayOkStoresCancelKeeps)
{
    herdtest::HerdEnv env;
    {
        TQlmListDlg dlg(env.herdDb());
        EXPECT_EQ(dlg.windowTitle(), u"Villkor för utskrift av Quelmiralistor"_s);
        ASSERT_EQ(dlg.Groups.size(), 4);
        // The columns are still null, and null is shown as choice 1.
        for (QButtonGroup *g : dlg.Groups)
            EXPECT_EQ(g->checkedId(), 1);
        // Button 0 in the third group corresponds to TUTPERMAL3.
        dlg.Groups[2]->button(0)->setChecked(true);
        dlg.accept();
    }
    // OK stores the untouched groups too: what was null and shown as 1 is now a real 1.
    EXPECT_EQ(env.herdScalar(u"SELECT TUTPERMAL1 FROM rv_besvar"_s).toInt(), 1);
    EXPECT_EQ(env.herdScalar(u"SELECT TUTPERMAL3 FROM rv_besvar"_s).toInt(), 0);
    EXPECT_EQ(env.herdScalar(u"SELECT TUTPERMAL4 FROM rv_besvar"_s).toInt(), 1);
    {
        TUdfListDlg dlg(env.herdDb());
        ASSERT_EQ(dlg.Groups.size(), 2);
        dlg.Groups[0]->button(0)->setChecked(true);
        dlg.reject();
    }
    // Cancel leaves the column null and doesn't store the 1 that was shown for it.
    EXPECT_TRUE(env.herdScalar(u"SELECT UUTPERMAL5 FROM rv_besvar"_s).isNull());
    {
        TQlmListDlg dlg(env.herdDb());
        // A stored 0 comes back as 0, so it is told apart from null, which would give 1.
        EXPECT_EQ(dlg.Groups[2]->checkedId(), 0);
    }
}

TEST(MemoForm, TabsPerGroupAndAFontSizePerText)
{
    // Pairs of report group and tab: 8, 7, 9 and 10 lead to tabs 0 to 3, and groups without a tab
    // of their own, such as 0 and 2, share tab 3.
    const QList<std::pair<int, int>> tabs = {{8, 0}, {7, 1}, {9, 2}, {10, 3}, {0, 3}, {2, 3}};
    for (const auto &[group, tab] : tabs)
        EXPECT_EQ(TMemoForm::PrePageTabOf(group), tab) << group;
    herdtest::HerdEnv env;
    env.herdExec(u"UPDATE rv_besvar SET MEMO = 'Allmänt om gården', EFKMEMO = 'Kontroll i maj'"_s);
    {
        TMemoForm memo(env.g(), env.herdDb());
        EXPECT_EQ(memo.windowTitle(), u"Anteckningar"_s);
        EXPECT_EQ(memo.ShownMemo()->toPlainText(), u"Allmänt om gården"_s);
        // Page and tab are chosen first; ApplyFontSize() follows, as it works for the text then
        // shown.
        memo.ShowPage(1);
        memo.ShowPrePage(2);
        memo.ApplyFontSize();
        EXPECT_EQ(memo.tclMemo->currentIndex(), 1);
        EXPECT_EQ(memo.tbsPrePageMemo->currentIndex(), 2);
        EXPECT_EQ(memo.tbsPrePageMemo->tabText(2), u"Endagars utfodringskontroll"_s);
        EXPECT_EQ(memo.ShownMemo()->toPlainText(), u"Kontroll i maj"_s);
        memo.show();
        testsupport::SaveScreenshot(&memo, u"notes-window"_s);
        memo.dbcFontSize->setCurrentText(u"16"_s);
        // Called directly, so the test doesn't depend on setCurrentText() triggering the handler.
        memo.dbcFontSizeChange();
        EXPECT_EQ(memo.ShownMemo()->font().pointSize(), 16);
        // ShowPrePage() takes a tab number, not a report group: 7 is past the last tab and ends on
        // tab 3, whereas PrePageTabOf(7) is 1.
        memo.ShowPrePage(7);   // any other group: "Övriga"
        memo.ApplyFontSize();
        EXPECT_EQ(memo.tbsPrePageMemo->currentIndex(), 3);
        // This text has no stored size and shows 10; the 16 chosen on the other tab doesn't carry
        // over.
        EXPECT_EQ(memo.ShownMemo()->font().pointSize(), 10);
        memo.ShowPrePage(2);
        memo.ApplyFontSize();
        EXPECT_EQ(memo.dbcFontSize->currentText(), u"16"_s);
        // Typed text reaches the table when the window posts.
        memo.ShownMemo()->setFocus();
        // The cursor goes to the end so that the typed words are added after the existing text.
        memo.ShownMemo()->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo.ShownMemo(), u", åter i juni"_s);
        memo.close();
    }
    EXPECT_EQ(env.herdScalar(u"SELECT EFKMEMO FROM rv_besvar"_s).toString(), u"Kontroll i maj, åter i juni"_s);
    EXPECT_EQ(env.herdScalar(u"SELECT MEMEFKFS FROM rv_besvar"_s).toInt(), 16);
    // Showing a text in the default size doesn't store that size.
    EXPECT_TRUE(env.herdScalar(u"SELECT MEMOTHERFS FROM rv_besvar"_s).isNull());
    platform::IniFile ini(env.g().IniFileName);
    EXPECT_TRUE(ini.ValueExists(u"Anteckningar"_s, u"Width"_s));
}

// Shown in a font larger than the design font: the designed size grows once,
// at the first opening; after that the window opens as it was when it closed.
TEST(MemoForm, OpensAtThePlaceAndSizeItHadWhenItClosed)
{
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(16);
    // Font, designed geometry and screen area are set before the first window is built, since the
    // growth under test happens when it opens. The fixed screen area makes the result independent
    // of the machine.
    QApplication::setFont(font);
    platform::ui::InstallDesignedGeometry();
    platform::ui::SetScreenArea(QRect(0, 0, 1366, 768));
    herdtest::HerdEnv env;
    QList<QRect> opened;
    // Openings 0 to 2 must agree. The third window is moved after its place has been noted, so the
    // new place is expected at the fourth opening.
    for (int i = 0; i < 4; ++i) {
        TMemoForm memo(env.g(), env.herdDb());
        memo.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
        // Lets pending resize and move events finish, so the geometry noted is the settled one.
        QApplication::processEvents();
        opened << memo.geometry();
        if (i == 2)
            memo.setGeometry(200, 150, 830, 500);   // moved and resized by the user
        memo.close();
    }
    // Reset before the checks, because the setting reaches beyond this test.
    platform::ui::SetScreenArea({});
    EXPECT_GT(opened[0].width(), 401);
    EXPECT_GT(opened[0].height(), 225);
    // The first opening has grown beyond 401 x 225; if growth were applied again to the stored
    // size, the second would be larger than the first.
    EXPECT_EQ(opened[1], opened[0]);
    EXPECT_EQ(opened[2], opened[0]);
    EXPECT_EQ(opened[3], QRect(200, 150, 830, 500));
    const platform::IniFile ini(env.g().IniFileName);
    EXPECT_EQ(ini.ReadInteger(u"Anteckningar"_s, u"Width"_s, 0), 830);
    EXPECT_EQ(ini.ReadInteger(u"Anteckningar"_s, u"Height"_s, 0), 500);
}

// "Övriga inställningar" changing whether the notes are kept above leaves an open
// notes window open where it was.
TEST(MemoForm, StaysOpenWhenItsKeepAboveSettingChanges)
{
    herdtest::HerdEnv env;
    TMemoForm memo(env.g(), env.herdDb());
    memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    memo.setGeometry(210, 160, 700, 400);
    QApplication::processEvents();
    // Read back from the window instead of assumed, so the comparison holds even if the platform
    // adjusted the requested place.
    const QRect place = memo.geometry();
    // Both values are worked out before the loop starts: first the opposite of the present
    // setting, then the present one, so the flag really changes in each round.
    for (const bool onTop : {!memo.windowFlags().testFlag(Qt::WindowStaysOnTopHint),
                             memo.windowFlags().testFlag(Qt::WindowStaysOnTopHint)}) {
        memo.SetStayOnTop(onTop);
        QApplication::processEvents();
        // Qt hides a window when its flags change, so it has to be shown again and put back in its
        // place.
        EXPECT_TRUE(memo.isVisible()) << onTop;
        EXPECT_EQ(memo.windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
        EXPECT_EQ(memo.geometry(), place) << onTop;
    }
    memo.close();
}

TEST(MemoForm, ClosesOnAFullDiskKeepingItsFormerPlace)
{
    herdtest::HerdEnv env;
    // The file's bytes before the window opens, or an empty array if the file can't be read.
    const QByteArray before = [&] {
        QFile f(env.g().IniFileName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Drops messages from the setup, so the count of 1 below belongs to closing the window.
    env.messages.clear();
    TMemoForm memo(env.g(), env.herdDb());
    memo.show();
    {
        // Files can't grow past the limit while this object lives. The block confines it to
        // close(), so later file work runs without it.
        const testsupport::FileSizeLimit full(16);
        // Failing to store the place must not keep the window open.
        EXPECT_TRUE(memo.close());
    }
    EXPECT_FALSE(memo.isVisible());
    QFile f(env.g().IniFileName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The whole file is compared, which also rules out one that was cut short or emptied by the
    // failed write.
    EXPECT_EQ(f.readAll(), before);
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_TRUE(env.messages.at(0).text.contains(u": disken är full."_s)) << env.messages.at(0).text.toStdString();
}
