// A new user's steps, offscreen, in the main window with the NorFor data
// module on our component: the window in a herd without checks opens the
// editor, a check is added and filled in, OK, F11 writes results and today's
// date; Cancel undoes everything; a check whose alternative lost a feedstuff
// asks before its amounts go; a young-stock check is calculated; an exception
// during F11 rolls everything back; a layout that cannot be saved as the
// window closes is a trace line. With QUELMIRA_SCREENSHOTS set to a folder
// the window and the editor are saved there as pictures.

#include "tests/registers/FeedStuffEnv.h"
#include "tests/platform/dataset/CurrentCellShown.h"
#include "tests/app/TraceFile.h"

#include "EFK/EfkDialogs.h"
#include "EFK/EfkEditDlg.h"
#include "EFK/EfkForm.h"
#include "EFK/Install.h"
#include "app/DBGridNew.h"
#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "norfor/FoderstatNF.h"
#include "norfor/NorForDataMixtures.h"
#include "rebuild/Conversion.h"

#include "OldData.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs the one-day feed check window and its editor against a real herd database, checking both
// what is shown and what SQL finds stored. The fixture prepares feeds, prices, an animal group and
// a feed alternative before each test. Modal dialogs are driven by lambdas queued in steps, and
// each must be queued before the call that opens its dialog. A test then clicks the frame's menu
// handlers, moves the form's data sets and reads the tables back. Changes made by SQL behind an
// open window are followed by a refresh or by a move to another check.
void snapshot(QWidget *widget, const QString &name) { testsupport::SaveScreenshot(widget, name); }

// The order counts: feed i is stored as row i + 1, so 010-0001 is the row with IDRADNR 1 that the
// tests read. The tables hold the longer number with "-001" added, as in 010-0001-001.
const QStringList kFeeds = {u"010-0001"_s, u"001-0002"_s, u"013-0001"_s};
const QDate kToday{2027, 1, 20};   // the program's clock is fixed to it

class EfkWindow : public regtest::FeedStuffEnv {
protected:
    // As a member it is in place before SetUp runs and lasts until after TearDown, so the dates
    // written by a calculation can be compared with kToday.
    testsupport::FixedToday today{kToday};

    void SetUp() override
    {
        FeedStuffEnv::SetUp();
        herd->g().IdPnr = 202612;
        InstallEfk();
        // Lists are collected here instead of being shown, so a test can require that none came,
        // or print them when a calculation gives the wrong result.
        SetFoderstatListPresenter([this](const QString &caption, const QStringList &lines, int) {
            shownLists << caption + u": "_s + lines.join(u" | "_s);
        });
        add(kFeeds);
        // farm prices, which the evaluation needs
        for (const QString &feed : kFeeds) {
            // The price goes to the current record, so the feed must be found before Edit. A
            // failed ASSERT in SetUp also keeps googletest from running the test body.
            ASSERT_TRUE(gotoFeed(feed + u"-001"_s));
            data->cdsHerdFeedStuffs.Edit();
            data->cdsHerdFeedStuffs.FieldByName(u"PriceActual_Kg"_s).SetValue(1.5);
            data->cdsHerdFeedStuffs.Post();
        }
        ASSERT_TRUE(ResetOfcReportDefinition(*data, herd->herdDb().database(), u"StandardNutrition"_s, 9, 51));
        ASSERT_TRUE(ResetOfcReportDefinition(*data, herd->herdDb().database(), u"StandardNutrition"_s, 9, 52));
        herd->herdExec(u"INSERT INTO rv_besdjgrp (IDDJGRP, BENAMN) VALUES (1, 'Lösdrift')"_s);
        // The alternative is stored under period 202701 while the herd's IdPnr is 202612. The
        // tests count on its feeds being found with exactly this pair, so do not change one number
        // alone.
        herd->herdExec(u"INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN, KDUFSYSKRF) VALUES (202701, 1, 'Vinter', 1)"_s);
        for (int i = 0; i < kFeeds.size(); ++i)
            herd->herdExec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (202701, 1, ?, ?)"_s,
                           {i + 1, kFeeds[i] + u"-001"_s});
    }
    void TearDown() override
    {
        // InstallEfk runs again in the next test's SetUp, so both window ids are taken out after
        // each test.
        shell::UnregisterWindow(shell::wnd::Efk);
        shell::UnregisterWindow(shell::wnd::EfkEdit);
        // The presenter captures this fixture; left in place it would point to a destroyed object
        // once the test is over.
        SetFoderstatListPresenter({});
        FeedStuffEnv::TearDown();
    }
    QStringList shownLists;
    // The window opened from the menu of the shown frame.
    efk::TEfkForm *openWindow()
    {
        shell::TMainForm &f = frame();
        f.show();
        // In a herd without checks the editor runs inside this call, so its script must already be
        // queued. The cast below gives null if the window did not open, which the callers assert.
        f.FuncEfkItemClick();
        return qobject_cast<efk::TEfkForm *>(f.FindChild(shell::wnd::Efk));
    }
    QVariant scalar(const QString &sql, const QVariantList &values = {}) { return herd->herdScalar(sql, values); }

    // The editor's steps for a new cow check filled in with its data; OK or Cancel at the end.
    void scriptNewCowCheck(bool ok, const QString &name = u"Vinterkontroll"_s)
    {
        // The lambda runs only when the editor opens, after this function has returned, so ok and
        // name are captured by value.
        steps.push_back([this, ok, name](QDialog &d) {
            auto &dlg = static_cast<efk::TEfkEditDlg &>(d);
            dlg.show();
            // The name dialog opens while the editor's own step is still running, so its step has
            // to be the next one taken. At the front it comes before anything a test has queued
            // for later.
            steps.push_front([name](QDialog &add) {
                auto &a = static_cast<efk::TAddEfkDlg &>(add);
                a.show();
                a.NameEdit()->setText(name);
                add.accept();
                return int(QDialog::Accepted);
            });
            // The click returns only when the name dialog has been answered, which is why the new
            // record's name can be checked straight after.
            dlg.Button(u"btnNew"_s)->click();
            efk::TEfkEditCore &core = dlg.Core();
            EXPECT_EQ(core.BesEfk.FieldByName(u"BENAMN"_s).AsString(), name);
            // One Edit covers all the fields of the check. The script itself never posts this
            // record, unlike the category and feed rows below; that is left to the editor.
            core.BesEfk.Edit();
            core.BesEfk.FieldByName(u"DAEFKTOM"_s).SetValue(kToday);
            core.BesEfk.FieldByName(u"IDDJGRP"_s).SetValue(1);
            core.BesEfk.FieldByName(u"KDRAS"_s).SetValue(1);
            core.BesEfk.FieldByName(u"PCFETT"_s).SetValue(4.2);
            core.BesEfk.FieldByName(u"PCPROT"_s).SetValue(3.4);
            core.BesEfk.FieldByName(u"VIMEJLEV"_s).SetValue(1500);
            core.BesEfk.FieldByName(u"LEVINDEX"_s).SetValue(95.0);
            core.BesEfk.FieldByName(u"IDFSTGRP"_s).SetValue(1);
            // The alternative was set in the data set and not picked in a control, so its handler
            // is called by hand. It brings in the alternative's three feeds, which the loop
            // further down fills in.
            core.AlternativeChosen();
            EXPECT_EQ(core.BesEfkF.RecordCount(), 3);
            // One head count for each category 1 to 5, read as heads[n - 1]. Category 3, for
            // example, gets 15 animals of 560 kg with ANDAGEKLV 150 and ANDRDAG 60; category 5 has
            // no animals but is still expected among the shown ones.
            const int heads[] = {40, 8, 15, 3, 0};
            for (int n = 1; n <= 5; ++n) {
                // Edit works on the current row, so each category must be located first.
                EXPECT_TRUE(core.BesEfkK.Locate(u"IDEFKTYP"_s, n));
                core.BesEfkK.Edit();
                core.BesEfkK.FieldByName(u"ANDJUR"_s).SetValue(heads[n - 1]);
                core.BesEfkK.FieldByName(u"VILEVVIKT"_s).SetValue(n <= 2 ? 650 : 560);
                core.BesEfkK.FieldByName(u"ANDAGEKLV"_s).SetValue(n == 1 || n == 3 ? 150 : 0);
                core.BesEfkK.FieldByName(u"ANDRDAG"_s).SetValue(n == 2 || n == 4 ? 250 : 60);
                core.BesEfkK.Post();
            }
            // One amount for each feed row, in row order, so the loop relies on exactly three
            // rows. Row 1 gets 1800, the total that its category amounts must add up to later.
            const double fed[] = {1800, 600, 250};
            int i = 0;
            for (core.BesEfkF.First(); !core.BesEfkF.Eof(); core.BesEfkF.Next(), ++i) {
                core.BesEfkF.Edit();
                core.BesEfkF.FieldByName(u"VIUTF"_s).SetValue(fed[i]);
                core.BesEfkF.Post();
            }
            // Taken before either button is clicked, while the dialog is still open and filled in.
            snapshot(&dlg, u"efk-editor"_s);
            if (ok)
                dlg.Button(u"btnOK"_s)->click();
            else
                dlg.Button(u"btnCancel"_s)->click();
            // The button has already closed the dialog, so this hands its outcome, accepted or
            // rejected, back to whoever opened it.
            return dlg.result();
        });
    }
};

} // namespace

TEST_F(EfkWindow, NewUserAddsACheckAndCalculatesIt)
{
    shell::TMainForm &f = frame();
    f.resize(1280, 760);
    f.show();
    scriptNewCowCheck(true);
    f.FuncEfkItemClick();
    auto *form = qobject_cast<efk::TEfkForm *>(f.FindChild(shell::wnd::Efk));
    ASSERT_TRUE(form);
    // An empty queue shows that both the editor and the name dialog really opened, since each uses
    // up one step.
    EXPECT_TRUE(steps.empty());
    // The captions come in the order of opening, the editor before the dialog opened from it.
    // value() gives an empty text for a missing entry, so a dialog that never came is a failed
    // comparison and not a crash.
    EXPECT_EQ(dialogs.value(0), u"Endagars utfodringskontroll"_s);
    EXPECT_EQ(dialogs.value(1), u"Ny endagars foderstatskontroll"_s);
    ASSERT_EQ(form->uteBesEfk.RecordCount(), 1);
    EXPECT_EQ(form->NameLabel()->text(), u"Vinterkontroll"_s);
    EXPECT_EQ(form->ShownCategories(), (QList<int>{1, 2, 3, 4, 5}));
    // the editor's OK split the consumption
    EXPECT_DOUBLE_EQ(scalar(u"SELECT VIKONS1 + VIKONS2 + VIKONS3 + VIKONS4 FROM rv_besefkf WHERE IDRADNR = 1"_s).toDouble(), 1800);
    EXPECT_TRUE(f.ChildButtons & 0x0200);

    f.EditCalcItemClick();
    EXPECT_EQ(scalar(u"SELECT DAEFKBER FROM rv_besefk"_s).toDate(), kToday);
    EXPECT_GT(scalar(u"SELECT COUNT(*) FROM rv_besefkfk WHERE FKVARDE IS NOT NULL"_s).toInt(), 0);
    EXPECT_GT(form->uteBesEfkFk.RecordCount(), 0);
    EXPECT_TRUE(shownLists.isEmpty()) << qPrintable(shownLists.join(u'\n'));
    snapshot(&f, u"efk-window"_s);
    // both grids scrolled sideways: every key move shows the current cell beside the frozen columns
    for (TDBGridNew *g : {form->FeedGrid(), form->ResultGrid()}) {
        // If all columns fitted, walking across them would prove nothing, so the grid must first
        // have something to scroll.
        ASSERT_GT(g->horizontalScrollBar()->maximum(), 0) << g->objectName().toStdString();
        EXPECT_EQ(gridview::ColumnsHiddenWalkingAcross(*g, 0), QStringList()) << g->objectName().toStdString();
    }

    // a typed category amount locks its category and survives the next split
    TDataSet &feeds = form->uteBesEfkF;
    ASSERT_TRUE(feeds.Locate(u"IDRADNR"_s, 1));
    feeds.Edit();
    feeds.FieldByName(u"VIKONS1"_s).SetValue(1000.0);
    // Setting the field in code is not typing in the grid, so the grid's change handler is called
    // as an edit would do it. The lock in KDLAAS1 checked below depends on this.
    form->FeedGrid()->OnFieldChanged(*form->FeedGrid(), &feeds.FieldByName(u"VIKONS1"_s));
    f.EditCalcItemClick();
    EXPECT_TRUE(scalar(u"SELECT KDLAAS1 FROM rv_besefkf WHERE IDRADNR = 1"_s).toBool());
    EXPECT_DOUBLE_EQ(scalar(u"SELECT VIKONS1 FROM rv_besefkf WHERE IDRADNR = 1"_s).toDouble(), 1000);
    // A NULL in any of the four columns would make the whole SQL sum NULL and the number 0. With
    // 1000 locked in the first category, 1800 means that the other three share the remaining 800.
    EXPECT_DOUBLE_EQ(scalar(u"SELECT VIKONS1 + VIKONS2 + VIKONS3 + VIKONS4 FROM rv_besefkf WHERE IDRADNR = 1"_s).toDouble(), 1800);
}

TEST_F(EfkWindow, CancelUndoesEverything)
{
    shell::TMainForm &f = frame();
    f.show();
    // The name dialog is accepted and the category and feed rows are posted before Cancel, so the
    // empty tables below show that rows already posted are taken back too.
    scriptNewCowCheck(false);
    f.FuncEfkItemClick();
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM rv_besefk"_s).toInt(), 0);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM rv_besefkk"_s).toInt(), 0);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM rv_besefkf"_s).toInt(), 0);
    auto *form = qobject_cast<efk::TEfkForm *>(f.FindChild(shell::wnd::Efk));
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->uteBesEfk.IsEmpty());
    EXPECT_EQ(form->FeedGrid()->ColumnCount(), 0);
}

namespace {

// Stores a complete cow check directly by SQL, using the alternative and animal group from SetUp.
// The id also sets the date, id days before today: check 1 is dated 19 January and check 2 18
// January, and the window opens on check 1. The consumption per category is left unset, so any
// amount found there comes from a calculation.
void insertCowCheck(herdtest::HerdEnv &h, int id, const QString &name, int heads = 10)
{
    h.herdExec(u"INSERT INTO rv_besefk (IDEFK, BENAMN, KDEFKTYP, KDUDFTYP, DAEFKFOM, DAEFKTOM, IDFSTGRP, KDRAS, IDDJGRP, "
               u"KDDJTYP, VIPRODMJK, PCFETT, PCPROT, VIMEJLEV, ANDAGLEV, PRORELEVKG) "
               u"VALUES (?, ?, 0, 0, ?, ?, 1, 1, 1, 1, 32, 4.2, 3.4, 30, 1, 400)"_s,
               {id, name, kToday.addDays(-id).toString(Qt::ISODate),
                kToday.addDays(-id).toString(Qt::ISODate)});
    // All five category rows are written, but only the first has animals: the default gives 10, 0,
    // 0, 0, 0. With heads 0 the check has no animals at all.
    for (int n = 1; n <= 5; ++n)
        h.herdExec(u"INSERT INTO rv_besefkk (IDEFK, IDEFKTYP, ANDJUR, VILEVVIKT, ANDAGEKLV, ANDRDAG) VALUES (?, ?, ?, 650, 150, 60)"_s,
                   {id, n, n == 1 ? heads : 0});
    for (int i = 0; i < kFeeds.size(); ++i)
        h.herdExec(u"INSERT INTO rv_besefkf (IDEFK, IDRADNR, IDFODNR, VIUTF, ANDAG) VALUES (?, ?, ?, ?, 1)"_s,
                   {id, i + 1, kFeeds[i] + u"-001"_s, 100.0 * (i + 1)});
}

} // namespace

TEST_F(EfkWindow, BrowsingToACheckThatLostAFeedAsksFirst)
{
    insertCowCheck(*herd, 1, u"Ett"_s);
    insertCowCheck(*herd, 2, u"Två"_s);
    shell::TMainForm &f = frame();
    f.show();
    f.FuncEfkItemClick();
    auto *form = qobject_cast<efk::TEfkForm *>(f.FindChild(shell::wnd::Efk));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->CurrentValue(u"IDEFK"_s).toInt(), 1);
    // the period moved on: feed 013-0001 left the alternative
    herd->herdExec(u"DELETE FROM rv_besffod WHERE IDFODNR = '013-0001-001'"_s);
    // The question is asked while Next is running, so the answer must be given beforehand.
    herd->messages.answer(platform::ui::mrNo);
    form->uteBesEfk.Next();
    EXPECT_EQ(form->CurrentValue(u"IDEFK"_s).toInt(), 2);
    // The message writes the feed number without leading zeros, so 013-0001-001 appears as 13-1-1.
    EXPECT_TRUE(herd->messages.last().text.contains(u"13-1-1"_s));
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM rv_besefkf WHERE IDEFK = 2"_s).toInt(), 3);
    EXPECT_EQ(form->uteBesEfkF.RecordCount(), 3);
    // Check 1 was opened before the feed left the alternative, so it is asked about only now, on
    // the way back. Yes deletes its row for that feed and leaves two of three, while No above kept
    // all three for check 2.
    herd->messages.answer(platform::ui::mrYes);
    form->uteBesEfk.Prior();
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM rv_besefkf WHERE IDEFK = 1"_s).toInt(), 2);
}

TEST_F(EfkWindow, UnbalancedAndFailingCalculations)
{
    insertCowCheck(*herd, 1, u"Ett"_s, 0);
    // An old result is planted so that the test can see the calculation remove it even when the
    // consumption does not balance.
    herd->herdExec(u"INSERT INTO rv_besefkfk (IDEFK, IDRADNR, PARAMID, FKVARDE) VALUES (1, 1, 'DMI', 19)"_s);
    shell::TMainForm &f = frame();
    f.show();
    f.FuncEfkItemClick();
    // no animals: nothing can take the consumption
    f.EditCalcItemClick();
    EXPECT_EQ(herd->messages.last().text, u"Foderkonsumtion är inte i balans!"_s);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM rv_besefkfk"_s).toInt(), 0);
    EXPECT_TRUE(scalar(u"SELECT DAEFKBER FROM rv_besefk"_s).isNull());

    // an exception rolls back the split, the deleted results and the cleared date
    herd->herdExec(u"UPDATE rv_besefkk SET ANDJUR = 10 WHERE IDEFKTYP = 1"_s);
    herd->herdExec(u"UPDATE rv_besefk SET DAEFKBER = '2026-01-01'"_s);
    herd->herdExec(u"INSERT INTO rv_besefkfk (IDEFK, IDRADNR, PARAMID, FKVARDE) VALUES (1, 1, 'DMI', 19)"_s);
    // Clearing the date to NULL passes the trigger, but writing today's date aborts. The
    // calculation therefore fails after it has begun changing the tables, which gives the rollback
    // something to undo.
    herd->herdExec(u"CREATE TRIGGER efk_fail BEFORE UPDATE OF DAEFKBER ON rv_besefk WHEN NEW.DAEFKBER IS NOT NULL "
                   u"AND NEW.DAEFKBER <> '2026-01-01' BEGIN SELECT RAISE(ABORT, 'stopp'); END"_s);
    // The animals, date and result were changed by SQL behind the open window, so it must read
    // them again before calculating.
    f.RefreshActiveData();
    f.EditCalcItemClick();
    EXPECT_EQ(scalar(u"SELECT DAEFKBER FROM rv_besefk"_s).toString(), u"2026-01-01"_s);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM rv_besefkfk"_s).toInt(), 1);
    EXPECT_TRUE(scalar(u"SELECT VIKONS1 FROM rv_besefkf WHERE IDRADNR = 1"_s).isNull());
    // the window shows what is stored, not the split and results that were rolled back
    auto *form = qobject_cast<efk::TEfkForm *>(f.FindChild(shell::wnd::Efk));
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->uteBesEfkF.Locate(u"IDRADNR"_s, 1));
    EXPECT_TRUE(form->uteBesEfkF.FieldByName(u"VIKONS1"_s).IsNull());
    EXPECT_EQ(form->uteBesEfkFk.RecordCount(), 1);
}

TEST_F(EfkWindow, YoungStockCheckIsCalculated)
{
    // REPLACE is used because a row for this breed and sex may already exist. The 600 kg given
    // here leads to the limit of 720 checked in the editor below.
    herd->herdExec(u"INSERT OR REPLACE INTO rv_besrasins (KDRAS, KDKOEN, VIFOEDVIKT, VIFVUXVIKT, VIFVUXVIK2) VALUES (1, 2, 40, 600, 600)"_s);
    herd->herdExec(u"INSERT INTO rv_besefk (IDEFK, BENAMN, KDEFKTYP, KDUDFTYP, DAEFKFOM, DAEFKTOM, IDFSTGRP, KDRAS, IDDJGRP, "
                   u"KDDJTYP, KDLIV, VISTVIKT, ANDAGST, VISLVIKT, ANMANSL) "
                   u"VALUES (1, 'Kvigor', 1, 0, '2027-01-10', '2027-01-10', 1, 1, 1, 2, 1, 40, 1, 550, 24)"_s);
    // Only categories 1 and 2 have a weight interval and animals; the other three rows exist but
    // are empty, so the window is expected to show just two.
    herd->herdExec(u"INSERT INTO rv_besefkk (IDEFK, IDEFKTYP, FOM, TOM, VITILLVXTD, ANDJUR, ANSTAALDER) VALUES "
                   u"(1, 1, 200, 299, 800, 10, 300), (1, 2, 300, 399, 800, 12, 425), (1, 3, NULL, NULL, NULL, NULL, NULL), "
                   u"(1, 4, NULL, NULL, NULL, NULL, NULL), (1, 5, NULL, NULL, NULL, NULL, NULL)"_s);
    for (int i = 0; i < kFeeds.size(); ++i)
        herd->herdExec(u"INSERT INTO rv_besefkf (IDEFK, IDRADNR, IDFODNR, VIUTF, ANDAG) VALUES (1, ?, ?, ?, 1)"_s,
                       {i + 1, kFeeds[i] + u"-001"_s, 50.0 * (i + 1)});
    shell::TMainForm &f = frame();
    f.show();
    f.FuncEfkItemClick();
    auto *form = qobject_cast<efk::TEfkForm *>(f.FindChild(shell::wnd::Efk));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->ShownCategories(), (QList<int>{1, 2}));
    f.EditCalcItemClick();
    EXPECT_EQ(scalar(u"SELECT DAEFKBER FROM rv_besefk"_s).toDate(), kToday) << qPrintable(shownLists.join(u'\n'));
    // Both value columns must be filled in the same result row, one for each category shown.
    EXPECT_GT(scalar(u"SELECT COUNT(*) FROM rv_besefkfk WHERE FKVARDE1 IS NOT NULL AND FKVARDE2 IS NOT NULL"_s).toInt(), 0);
    // the editor on the young-stock check: its box and the weight intervals' columns
    steps.push_back([](QDialog &d) {
        auto &dlg = static_cast<efk::TEfkEditDlg &>(d);
        dlg.show();
        EXPECT_EQ(dlg.Core().CurrentId(), 1);
        // isVisibleTo tells whether the control itself is hidden within the dialog, whatever the
        // state of the dialog's own window.
        EXPECT_TRUE(dlg.Control(u"KDDJTYP"_s)->isVisibleTo(&dlg));
        EXPECT_FALSE(dlg.Control(u"VIMEJLEV"_s)->isVisibleTo(&dlg));
        EXPECT_EQ(dlg.AnimalGrid()->ColumnField(2)->FieldName(), u"FOM"_s);
        EXPECT_EQ(dlg.Core().BesEfk.FieldByName(u"VISLVIKT"_s).MaxValue(), 720);   // live: 600 x 1.2
        snapshot(&dlg, u"efk-editor-young"_s);
        dlg.Button(u"btnCancel"_s)->click();
        return dlg.result();
    });
    form->EditRecord(nullptr);
    EXPECT_TRUE(steps.empty());
    // without an end age no category is shown
    herd->herdExec(u"UPDATE rv_besefk SET ANMANSL = NULL"_s);
    f.RefreshActiveData();
    EXPECT_TRUE(form->ShownCategories().isEmpty());
}

TEST_F(EfkWindow, LayoutAndArchivedChecksKeptBetweenOpenings)
{
    insertCowCheck(*herd, 1, u"Gammal"_s);
    insertCowCheck(*herd, 2, u"Ny"_s);
    herd->herdExec(u"UPDATE rv_besefk SET KDARKIV = 1, IDFSTGRP = NULL WHERE IDEFK = 1"_s);
    shell::TMainForm &f = frame();
    f.show();
    f.FuncEfkItemClick();
    auto *form = qobject_cast<efk::TEfkForm *>(f.FindChild(shell::wnd::Efk));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->uteBesEfk.RecordCount(), 1);
    form->SetShowArchived(true);
    EXPECT_EQ(form->uteBesEfk.RecordCount(), 2);
    EXPECT_EQ(form->CurrentValue(u"IDEFK"_s).toInt(), 2);   // the current check stays
    // browsing to an archived check changes nothing and disables F11
    form->uteBesEfk.Locate(u"IDEFK"_s, 1);
    // Called directly so that the window has dealt with the archived check before its rows and
    // buttons are examined.
    form->CurrentCheckChanged();
    // This check has no alternative at all, yet its three feed rows must stay.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM rv_besefkf WHERE IDEFK = 1"_s).toInt(), 3);
    EXPECT_FALSE(form->NameLabel()->isEnabled());
    EXPECT_FALSE(f.ChildEnabled & 0x40);
    form->SetListVisible(false);
    f.CloseChild(form);
    // Closing is completed through the event loop, so a few rounds are run before the window is
    // looked for. The old form pointer must not be used after this.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    ASSERT_FALSE(f.FindChild(shell::wnd::Efk));
    f.FuncEfkItemClick();
    form = qobject_cast<efk::TEfkForm *>(f.FindChild(shell::wnd::Efk));
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->ListVisible());
    EXPECT_TRUE(form->ShowArchived());
    EXPECT_EQ(form->uteBesEfk.RecordCount(), 2);
}

TEST_F(EfkWindow, ALayoutThatCannotBeSavedIsTracedAndTheWindowClosesWithoutAMessage)
{
    insertCowCheck(*herd, 1, u"Vinter"_s);
    testsupport::TraceFile trace;
    herd->failWrites(u"rv_besvar"_s);   // the table of the window settings
    shell::TMainForm &f = frame();
    f.show();
    f.FuncEfkItemClick();
    auto *form = qobject_cast<efk::TEfkForm *>(f.FindChild(shell::wnd::Efk));
    ASSERT_TRUE(form);
    // Read before closing, as the form may be gone when the trace line is compared with it.
    const QString title = form->windowTitle();
    f.CloseChild(form);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_FALSE(f.FindChild(shell::wnd::Efk));
    EXPECT_TRUE(herd->messages.texts().isEmpty()) << herd->messages.texts().join(u" | "_s).toStdString();
    const QStringList traced = trace.lines().filter(u"Window layout not saved ("_s + title + u"): "_s);
    ASSERT_EQ(traced.size(), 1) << trace.lines().join(u"\n"_s).toStdString();
    // This is SQLite's own text for a full database, so the trace line must carry the cause and
    // not just the fact that saving failed.
    EXPECT_TRUE(traced.first().contains(u"database or disk is full"_s)) << traced.first().toStdString();
}

// A cow check of the old generation, converted from its old tables: the
// window shows its animal type and the editor lets the user change it.
TEST_F(EfkWindow, AConvertedCheckCanBeEdited)
{
    testsupport::TempDir old;
    // Writes one old table to a DBF file and converts it into the herd database. A failed ASSERT
    // leaves only this lambda, and the test goes on after the call.
    auto convert = [&](testsupport::OldTable &table, const QString &base) {
        const QString path = old.file(base + u".DBF"_s);
        ASSERT_TRUE(table.write(path));
        ASSERT_TRUE(rebuild::ConvertOldTable(herd->herdDb(), base, path));
    };
    testsupport::OldTable checks(u"BESEFK"_s);
    // The old table is written without this column, and the row below gives neither KDUDFTYP nor
    // KDDJTYP, so the conversion has to supply them.
    checks.without(u"KDEFKTYP"_s);
    checks.row({{u"IDEFK"_s, 1}, {u"BENAMN"_s, u"Vinter 2005"_s}, {u"DAEFKFOM"_s, QDate(2005, 2, 1)},
                {u"DAEFKTOM"_s, QDate(2005, 2, 1)}, {u"IDFSTGRP"_s, 1}, {u"IDDJGRP"_s, 1}, {u"KDRAS"_s, 1},
                {u"VIMEJLEV"_s, 30}, {u"VIPRODMJK"_s, 32}, {u"PCFETT"_s, 4.2}, {u"PCPROT"_s, 3.4}, {u"ANDAGLEV"_s, 1},
                {u"PRORELEVKG"_s, 400}});
    convert(checks, u"BESEFK"_s);
    testsupport::OldTable categories(u"BESEFKK"_s);
    for (int n = 1; n <= 5; ++n)
        categories.row({{u"IDEFK"_s, 1}, {u"IDEFKTYP"_s, n}, {u"ANDJUR"_s, n == 1 ? 10 : 0}, {u"VILEVVIKT"_s, 650},
                        {u"ANDAGEKLV"_s, 150}, {u"ANDRDAG"_s, 60}});
    convert(categories, u"BESEFKK"_s);
    testsupport::OldTable feeds(u"BESEFKF"_s);
    for (int i = 0; i < kFeeds.size(); ++i)
        feeds.row({{u"IDEFK"_s, 1}, {u"IDRADNR"_s, i + 1}, {u"IDFODNR"_s, kFeeds[i] + u"-001"_s}, {u"VIUTF"_s, 100.0 * (i + 1)},
                   {u"ANDAG"_s, 1}});
    convert(feeds, u"BESEFKF"_s);
    // Joining with NULL gives NULL in SQL, so "0:1" also shows that neither column was left empty.
    EXPECT_EQ(scalar(u"SELECT KDUDFTYP || ':' || KDDJTYP FROM rv_besefk"_s).toString(), u"0:1"_s);

    efk::TEfkForm *form = openWindow();
    ASSERT_TRUE(form);
    auto *animalType = form->findChild<QLabel *>(u"lblBEDJTYP"_s);
    ASSERT_TRUE(animalType);
    EXPECT_EQ(animalType->text(), u"Mjölkko"_s);
    steps.push_back([](QDialog &d) {
        auto &dlg = static_cast<efk::TEfkEditDlg &>(d);
        dlg.show();
        EXPECT_EQ(dlg.Core().CurrentId(), 1);
        for (const QString &field : {u"BENAMN"_s, u"VIMEJLEV"_s, u"ANARBTIMD"_s})
            EXPECT_TRUE(dlg.Control(field)->isEnabled()) << qPrintable(field);
        EXPECT_FALSE(dlg.FeedGrid()->ReadOnly());
        snapshot(&dlg, u"efk-editor-converted"_s);
        auto *name = qobject_cast<QLineEdit *>(dlg.Control(u"BENAMN"_s));
        EXPECT_TRUE(name);
        if (name) {
            // End puts the cursor after the existing name, so the typed text is added to it and
            // does not replace a selection.
            QTest::keyClick(name, Qt::Key_End);
            QTest::keyClicks(name, u" och vår"_s);
        }
        dlg.Button(u"btnOK"_s)->click();
        return dlg.result();
    });
    form->EditRecord(nullptr);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(scalar(u"SELECT BENAMN FROM rv_besefk WHERE IDEFK = 1"_s).toString(), u"Vinter 2005 och vår"_s);
}

// An alternative without feeds in the plan period does not take a check's
// feed rows: browsing and F11 keep them and ask nothing.
TEST_F(EfkWindow, ACheckWhoseAlternativeHasNoFeedsKeepsItsFeeds)
{
    // The group gets no rows in rv_besffod, which makes it an alternative that exists but has no
    // feeds.
    herd->herdExec(u"INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN, KDUFSYSKRF) VALUES (202701, 2, 'Tom', 1)"_s);
    insertCowCheck(*herd, 1, u"Ett"_s);
    insertCowCheck(*herd, 2, u"Två"_s);
    herd->herdExec(u"UPDATE rv_besefk SET IDFSTGRP = 2 WHERE IDEFK = 2"_s);
    efk::TEfkForm *form = openWindow();
    ASSERT_TRUE(form);
    ASSERT_EQ(form->CurrentValue(u"IDEFK"_s).toInt(), 1);
    // Messages are compared by count, so one that came while the window opened does not disturb
    // the test.
    const int shown = herd->messages.count();
    form->uteBesEfk.Next();
    ASSERT_EQ(form->CurrentValue(u"IDEFK"_s).toInt(), 2);
    frame().EditCalcItemClick();
    EXPECT_EQ(herd->messages.count(), shown) << qPrintable(herd->messages.texts().join(u'|'));
    // The inner query sorts by row number so that the joined text has a fixed order to compare
    // with. The amounts are those insertCowCheck stored: 100, 200 and 300.
    EXPECT_EQ(scalar(u"SELECT group_concat(IDFODNR || '=' || VIUTF, ' ') FROM "
                     u"(SELECT IDFODNR, VIUTF FROM rv_besefkf WHERE IDEFK = 2 ORDER BY IDRADNR)"_s).toString(),
              u"010-0001-001=100.0 001-0002-001=200.0 013-0001-001=300.0"_s);
    EXPECT_EQ(form->uteBesEfkF.RecordCount(), 3);
    EXPECT_EQ(scalar(u"SELECT DAEFKBER FROM rv_besefk WHERE IDEFK = 2"_s).toDate(), kToday)
        << qPrintable(shownLists.join(u'\n'));
}

// Space, or a letter, on a category's amount that is not being edited opens no editor:
// leaving the cell afterwards keeps the amount and its lock as they were stored.
TEST_F(EfkWindow, ASpaceOnACategoryAmountLeavesItAsStored)
{
    shell::TMainForm &f = frame();
    f.resize(1280, 760);
    scriptNewCowCheck(true);
    efk::TEfkForm *form = openWindow();
    ASSERT_TRUE(form);
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // Puts the amount and its lock in one text, for example 1000.0/1. A missing lock counts as 0,
    // while a missing amount makes the whole text empty, which the assertion below rules out.
    const auto stored = [&] { return scalar(u"SELECT VIKONS1 || '/' || ifnull(KDLAAS1, 0) FROM rv_besefkf WHERE IDRADNR = 1"_s).toString(); };
    const QString before = stored();
    ASSERT_FALSE(before.isEmpty());
    TDBGridNew *grid = form->FeedGrid();
    auto *model = grid->Model();
    // The cell is scrolled into view first, because visualRect gives its place in the viewport and
    // the click must land inside it.
    const auto clickCell = [&](int row, const QString &field) {
        const QModelIndex index = model->index(row, model->ColumnOfField(field));
        static_cast<QAbstractItemView *>(grid)->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        return index;
    };
    for (const QString &key : {u" "_s, u"x"_s}) {
        const QModelIndex cell = clickCell(0, u"VIKONS1"_s);
        ASSERT_EQ(grid->currentIndex(), cell);
        QTest::keyClicks(grid, key);
        EXPECT_FALSE(grid->indexWidget(cell)) << "'" << key.toStdString() << "' opened the editor";
        // Moving to the next row leaves the cell, which is when an unwanted edit would be written.
        // The second round then clicks back to row 0 and tries a letter.
        clickCell(1, u"VIKONS1"_s);
        EXPECT_EQ(stored().toStdString(), before.toStdString()) << "'" << key.toStdString() << "'";
    }
    EXPECT_TRUE(herd->messages.texts().isEmpty()) << herd->messages.texts().join(u" | "_s).toStdString();
}
