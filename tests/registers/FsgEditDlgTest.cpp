// The alternative editor as a new user meets it, offscreen: the first
// alternative, adding, copying, renaming, the feed list by buttons and drops,
// the tabs, the feeding systems and OK. With QUELMIRA_SCREENSHOTS set to a
// folder the windows are saved there as pictures.
#include "FstGrpEditorFixture.h"

#include "../app/shell/ShellTestEnv.h"

#include "app/DBGridNew.h"
#include "platform/dataset/DataGrid.h"
#include "registers/AddFsg.h"
#include "registers/ChangeUtfSys.h"
#include "registers/FsgEdit.h"
#include "registers/Install.h"
#include "tests/support/TableImage.h"
#include "tests/support/WheelNotch.h"
#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace fsgtest;
using namespace platform::ui;
using shelltest::DialogScript;

namespace {

void snapshot(QWidget *widget, const QString &name) { testsupport::SaveScreenshot(widget, name); }

void settle(int ms = 0)
{
    QElapsedTimer t;
    t.start();
    do
        QApplication::processEvents();
    while (t.elapsed() < ms);
}

// A drag from `source` dropped on `target` at the point (target coordinates).
void drop(QWidget *target, QObject *source, QPoint at)
{
    std::unique_ptr<QMimeData> mime(platform::ds::NewDragMimeData(source));
    QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent dropEvent(QPointF(at), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropEvent);
}

QPoint feedRowPoint(platform::ds::DataGrid *grid, int row)
{
    return grid->visualRect(grid->Model()->index(row, 0)).center();
}

} // namespace

TEST(FsgEditDlg, WithoutAlternativesCancelInTheNewDialogClosesWithoutWriting)
{
    EditorHerd h;
    DialogScript script;
    script.then([](QDialog &d) {
        auto &dlg = static_cast<TAddFstGrpDlg &>(d);
        EXPECT_EQ(dlg.windowTitle(), "Nytt foderstatsalternativ");
        EXPECT_EQ(dlg.GetName(), "Alt 1");
        EXPECT_TRUE(dlg.btnOk->isEnabled());
        dlg.edtName->clear();
        dlg.edtNameExit();
        EXPECT_FALSE(dlg.btnOk->isEnabled());
        dlg.reject();
        return int(QDialog::Rejected);
    });
    TFstGrpEditDlg dlg(&h.herdDb(), h.herdFeeds, kCurrent, false);
    dlg.show();
    settle();
    EXPECT_TRUE(dlg.isVisible());
    settle(300);   // the timer closes it
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(h.messages.count(), 0);
    EXPECT_EQ(h.count("SELECT COUNT(*) FROM rv_besfgrp"), 0);
    EXPECT_FALSE(h.herdDb().inTransaction());
}

TEST(FsgEditDlg, ANewUserBuildsThreeAlternativesEditsListsAndSaves)
{
    EditorHerd h;
    h.addAlternative(1, {1, 2, 3, 4});
    h.typeRation(1, 1, {1, 2, 3, 4}, 1);
    DialogScript script;
    TFstGrpEditDlg dlg(&h.herdDb(), h.herdFeeds, kCurrent, false);
    dlg.show();
    settle();
    TFstGrpEditor &e = dlg.Editor();
    ASSERT_TRUE(e.Activated);
    EXPECT_EQ(dlg.tbsFstGrp->count(), 1);
    EXPECT_EQ(dlg.windowTitle(), "Foderstatsalternativ");
    EXPECT_EQ(dlg.dbgBesFFod->Model()->rowCount(), 4);
    EXPECT_EQ(dlg.dbgBesFFod->Model()->data(dlg.dbgBesFFod->Model()->index(0, 0)).toString(), "1-1-1 Korn");
    EXPECT_EQ(dlg.dbgBesFFod->Model()->headerData(1, Qt::Horizontal).toString(), "Ta bort\nlås");

    // "Lägg till": an empty one and a copy of 1
    script.then([](QDialog &d) {
        auto &a = static_cast<TAddFstGrpDlg &>(d);
        EXPECT_EQ(a.GetName(), "Alt 2");
        a.edtName->setText("Kalvar");
        a.accept();
        return int(QDialog::Accepted);
    });
    script.then([](QDialog &d) {
        auto &a = static_cast<TAddFstGrpDlg &>(d);
        a.cboFstGrp->setCurrentIndex(1);
        a.accept();
        return int(QDialog::Accepted);
    });
    dlg.btnNew->click();
    dlg.btnNew->click();
    EXPECT_EQ(dlg.tbsFstGrp->count(), 3);
    EXPECT_EQ(dlg.tbsFstGrp->tabText(2), "3 Alt 3");
    EXPECT_EQ(h.list(3), QList<int>({1, 2, 3, 4}));
    // rename
    script.then([](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Byt namn på foderstatsalternativ");
        d.findChild<QLineEdit *>()->setText("Sinkor");
        d.accept();
        return int(QDialog::Accepted);
    });
    dlg.btnChangeName->click();
    EXPECT_EQ(dlg.tbsFstGrp->tabText(2), "3 Sinkor");

    // back to the first tab with Ctrl+Tab
    dlg.activateWindow();
    QTest::keyClick(dlg.dbgBesFFod, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(e.TabIndex(), 0);
    QTest::keyClick(dlg.dbgBesFFod, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(e.TabIndex(), 2);
    QTest::keyClick(dlg.dbgHerdFeedStuff, Qt::Key_Tab, Qt::ControlModifier);   // from any control
    ASSERT_EQ(e.TabIndex(), 0);

    // the feed list by button and by drops
    ASSERT_TRUE(e.cdsHerdFeedStuffs.Locate("FormattedFeedStuffID", feed(5)));
    drop(dlg.dbgBesFFod->viewport(), dlg.dbgHerdFeedStuff, feedRowPoint(dlg.dbgBesFFod, 1));
    EXPECT_EQ(h.list(1), QList<int>({1, 5, 2, 3, 4}));
    ASSERT_TRUE(e.cdsHerdFeedStuffs.Locate("FormattedFeedStuffID", feed(6)));
    dlg.sbnInclude->click();
    EXPECT_EQ(h.list(1), QList<int>({1, 5, 2, 3, 4, 6}));
    // a feed row dragged from row 1 onto row 4
    QTest::mousePress(dlg.dbgBesFFod->viewport(), Qt::LeftButton, {}, feedRowPoint(dlg.dbgBesFFod, 0));
    QTest::mouseRelease(dlg.dbgBesFFod->viewport(), Qt::LeftButton, {}, feedRowPoint(dlg.dbgBesFFod, 0));
    EXPECT_EQ(e.DragSource, 1);
    drop(dlg.dbgBesFFod->viewport(), dlg.dbgBesFFod, feedRowPoint(dlg.dbgBesFFod, 3));
    EXPECT_EQ(h.list(1), QList<int>({5, 2, 3, 1, 4, 6}));
    // a feed row dropped on the herd list leaves the list
    QTest::mousePress(dlg.dbgBesFFod->viewport(), Qt::LeftButton, {}, feedRowPoint(dlg.dbgBesFFod, 5));
    QTest::mouseRelease(dlg.dbgBesFFod->viewport(), Qt::LeftButton, {}, feedRowPoint(dlg.dbgBesFFod, 5));
    drop(dlg.dbgHerdFeedStuff->viewport(), dlg.dbgBesFFod, QPoint(20, 30));
    EXPECT_EQ(h.list(1), QList<int>({5, 2, 3, 1, 4}));
    // the current row by ">"
    dlg.dbgBesFFod->setCurrentIndex(dlg.dbgBesFFod->Model()->index(0, 0));
    dlg.sbnExclude->click();
    EXPECT_EQ(h.list(1), QList<int>({2, 3, 1, 4}));
    // a tick through the grid marks lock removal
    EXPECT_TRUE(dlg.dbgBesFFod->Model()->setData(dlg.dbgBesFFod->Model()->index(1, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(e.ChangedAlternatives[1] & fcLockRemoval);

    // the concentrate system of alternative 1 for its active type rations
    h.systemAsked.clear();
    script.then([](QDialog &d) {
        auto &c = static_cast<TChangeUtfSysDlg &>(d);
        EXPECT_EQ(c.windowTitle(), "Utfodring - Kraftfoder");
        for (QCheckBox *box : {c.chkBesUpp, c.chkOvrFstGrp, c.chkQlmst, c.chkUdFst, c.chkEfk}) {
            EXPECT_FALSE(box->isHidden());
            EXPECT_FALSE(box->isChecked());
        }
        c.chkQlmst->setChecked(true);
        snapshot(&c, "utfodring-kraftfoder");
        c.accept();
        return int(QDialog::Accepted);
    });
    dlg.dcbUtfSysKrf->setCurrentIndex(0);
    emit dlg.dcbUtfSysKrf->activated(0);
    EXPECT_EQ(h.herdScalar("SELECT KDUFSYSKRF FROM rv_bestyp WHERE IDQLMST = 1").toInt(), 0);
    EXPECT_EQ(dlg.dcbUtfSysKrf->currentText(), "Blandat i grovfoder, allt");
    script.then([](QDialog &d) {
        auto &c = static_cast<TChangeUtfSysDlg &>(d);
        EXPECT_EQ(c.windowTitle(), "Utfodring - Grovfoder");
        EXPECT_TRUE(c.chkBesUpp->isHidden());
        EXPECT_FALSE(c.chkOvrFstGrp->isHidden());
        c.reject();
        return int(QDialog::Rejected);
    });
    emit dlg.dcbUtfSysGrf->activated(2);
    EXPECT_EQ(dlg.dcbUtfSysGrf->currentIndex(), 1);   // Cancel: the former system
    snapshot(&dlg, "foderstatsalternativ");

    // a tab dragged onto the last tab: 1 becomes 3 after the question
    const QPoint first = dlg.tbsFstGrp->tabRect(0).center();
    QTest::mousePress(dlg.tbsFstGrp, Qt::LeftButton, {}, first);
    QTest::mouseRelease(dlg.tbsFstGrp, Qt::LeftButton, {}, first);
    h.messages.answer(mrOk);
    drop(dlg.tbsFstGrp, dlg.tbsFstGrp, dlg.tbsFstGrp->tabRect(2).center());
    EXPECT_EQ(h.messages.last().text, "Flytta foderstatsalternativ 1");
    EXPECT_EQ(dlg.tbsFstGrp->tabText(2), "3 Alt 1");
    EXPECT_EQ(dlg.tbsFstGrp->currentIndex(), 2);
    EXPECT_EQ(h.herdScalar("SELECT IDFSTGRP FROM rv_bestyp WHERE IDQLMST = 1").toInt(), 3);

    // OK carries the changed list into the ration and commits
    dlg.btnOk->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(h.herdDb().inTransaction());
    EXPECT_EQ(h.column(1, 1), "2:21 3:31 1:11 4:41");
    EXPECT_EQ(script.unscripted, 0);
}

TEST(FsgEditDlg, AMissingFeedingSystemBlocksTheTabAndOk)
{
    EditorHerd h;
    h.addAlternative(1, {1});
    h.addAlternative(2, {2}, kPlan, QVariant(), 1);
    TFstGrpEditDlg dlg(&h.herdDb(), h.herdFeeds, kCurrent, false);
    dlg.Editor().IdFstGrp = 2;
    dlg.show();
    settle();
    ASSERT_EQ(dlg.tbsFstGrp->currentIndex(), 1);
    EXPECT_EQ(dlg.dcbUtfSysGrf->currentIndex(), -1);
    QTest::mouseClick(dlg.tbsFstGrp, Qt::LeftButton, {}, dlg.tbsFstGrp->tabRect(0).center());
    EXPECT_EQ(dlg.tbsFstGrp->currentIndex(), 1);
    EXPECT_EQ(h.messages.last().text, "Utfodring - Grovfoder måste anges!");
    dlg.btnOk->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(h.messages.count(), 2);
    dlg.btnCancel->click();
    EXPECT_FALSE(dlg.isVisible());
}

TEST(FsgEditDlg, TheFrameReachesTheEditorThroughItsRegistry)
{
    InstallRegisters();
    EXPECT_TRUE(shell::IsWindowRegistered(shell::wnd::FstGrpEdit));
    EXPECT_TRUE(bool(shell::DialogRunner(shell::wnd::FstGrpEdit)));
}

// A wheel notch over "Grovfoder", "Kraftfoder" or another combo while the focus
// is in the feed grid changes nothing: OK stores the alternatives as OK
// without the wheel does.
TEST(FsgEditDlg, NoComboMovesByTheWheelAndOkStoresTheAlternativeAsItWas)
{
    QStringList stored[2];
    for (const bool wheel : {false, true}) {
        EditorHerd h;
        h.addAlternative(1, {1, 2, 3, 4});
        h.typeRation(1, 1, {1, 2, 3, 4}, 1);
        TFstGrpEditDlg dlg(&h.herdDb(), h.herdFeeds, kCurrent, false);
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        settle();
        if (wheel) {
            int combos = 0;
            EXPECT_EQ(testsupport::CombosMovedByTheWheel(&dlg, dlg.dbgBesFFod, &combos), QStringList());
            EXPECT_GE(combos, 2);
        }
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
        stored[wheel] = testsupport::TableImages(h.herdDb(), {"rv_besfgrp", "rv_besffod", "rv_bestyp", "rv_besqlm"});
    }
    EXPECT_EQ(stored[true], stored[false]);
}

namespace {

// The centre of a feed row's cell in the column of `field`.
QPoint feedCell(platform::ds::DataGrid *grid, int row, const QString &field)
{
    for (int c = 0; c < grid->ColumnCount(); ++c)
        if (grid->ColumnField(c) && grid->ColumnField(c)->FieldName() == field)
            return grid->visualRect(grid->Model()->index(row, c)).center();
    ADD_FAILURE() << "no column " << field.toStdString();
    return {};
}

// A double-click as the window system delivers it: a click, then the second
// press as a double-click, and its release.
void doubleClick(QWidget *widget, QPoint at)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

} // namespace

// A wheel notch over the tab strip chooses no alternative: strip and feed list
// stay on Alt 1, and what is changed then lands on Alt 1 and its ration.
TEST(FsgEditDlg, AWheelNotchOverTheTabsKeepsTabAndFeedsOnOneAlternative)
{
    EditorHerd h;
    h.addAlternative(1, {1, 2, 3, 4});
    h.addAlternative(2, {5});
    h.typeRation(1, 1, {1, 2, 3, 4}, 1);
    DialogScript script;
    TFstGrpEditDlg dlg(&h.herdDb(), h.herdFeeds, kCurrent, false);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    settle();
    ASSERT_EQ(dlg.tbsFstGrp->count(), 2);
    for (const int notches : {-1, 1, -1}) {
        testsupport::WheelNotch(dlg.tbsFstGrp, dlg.tbsFstGrp->tabRect(0).center(), notches);
        settle();
        EXPECT_EQ(dlg.tbsFstGrp->currentIndex(), 0) << "after a notch of " << notches;
        EXPECT_EQ(dlg.Editor().TabIndex(), 0);
    }
    EXPECT_EQ(dlg.dbgBesFFod->Model()->rowCount(), 4);
    // "Grovfoder" one step down by the keys, for this alternative only
    script.then([](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Utfodring - Grovfoder");
        d.accept();
        return int(QDialog::Accepted);
    });
    dlg.dcbUtfSysGrf->setFocus();
    QTest::keyClick(dlg.dcbUtfSysGrf, Qt::Key_Down);
    EXPECT_EQ(dlg.dcbUtfSysGrf->currentIndex(), 2);
    // and the mineral feed put into the list
    ASSERT_TRUE(dlg.Editor().cdsHerdFeedStuffs.Locate("FormattedFeedStuffID", feed(6)));
    QTest::mouseClick(dlg.sbnInclude, Qt::LeftButton);
    QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(h.herdScalar("SELECT group_concat(KDUFSYSGRF, ' ') FROM (SELECT * FROM rv_besfgrp WHERE IDPNR = ? "
                           "ORDER BY IDFSTGRP)",
                           {kPlan})
                  .toString(),
              "2 1");
    EXPECT_EQ(h.list(1), QList<int>({1, 2, 3, 4, 6}));
    EXPECT_EQ(h.list(2), QList<int>({5}));
    EXPECT_EQ(h.column(1, 1), "1:11 2:21 3:31 4:41 6:-");
}

// A feed taken out by a double-click, on its number of feedings too, is
// deleted from the alternative's rations and checks only after OK's question:
// Nej keeps the dialog with the feed out and every amount stored, Ja deletes.
TEST(FsgEditDlg, OkAsksBeforeItDeletesTheAmountsOfAFeedTakenOut)
{
    EditorHerd h;
    h.addAlternative(1, {1, 2, 3});
    h.addAlternative(2, {3});
    h.typeRation(1, 1, {1, 2, 3}, 2);
    h.typeRation(2, 1, {3, 1}, 1);
    h.typeRation(3, 2, {3}, 1);   // another alternative keeps its silage
    h.herdExec("INSERT INTO rv_besudf (IDUDFST, IDFSTGRP, KDARKIV) VALUES (1, 1, 0)");
    h.herdExec("INSERT INTO rv_besudff (IDUDFST, IDRADNR, IDFODNR, VIGIVA1) VALUES (1, 1, ?, 5), (1, 2, ?, NULL)",
               {feed(1), feed(3)});
    h.herdExec("INSERT INTO rv_besefk (IDEFK, IDFSTGRP) VALUES (1, 1)");
    h.herdExec("INSERT INTO rv_besefkf (IDEFK, IDRADNR, IDFODNR, VIUTF, ANDAG) VALUES (1, 1, ?, 1800, 1)", {feed(3)});
    const auto silage = [&] {
        return h.herdScalar("SELECT (SELECT COUNT(*) FROM rv_besqlm WHERE IDFODNR = ?) || ' ' || "
                            "(SELECT COUNT(*) FROM rv_besudff WHERE IDFODNR = ?) || ' ' || "
                            "(SELECT COUNT(*) FROM rv_besefkf WHERE IDFODNR = ?)",
                            {feed(3), feed(3), feed(3)})
            .toString();
    };
    ASSERT_EQ(silage(), "4 1 1");
    TFstGrpEditDlg dlg(&h.herdDb(), h.herdFeeds, kCurrent, false);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    settle();
    ASSERT_EQ(dlg.dbgBesFFod->Model()->rowCount(), 3);
    doubleClick(dlg.dbgBesFFod->viewport(), feedCell(dlg.dbgBesFFod, 2, "ANUTFDAGQN"));
    settle();
    ASSERT_EQ(h.list(1), QList<int>({1, 2}));
    h.messages.clear();
    h.messages.answer(mrNo);
    QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
    ASSERT_EQ(h.messages.count(), 1);
    EXPECT_EQ(h.messages.last().text, "Fodermedel som tagits bort ur foderstatsalternativ 1:\r"
                                      "    1-3-1 Ensilage\r"
                                      "Deras givor raderas i:\r"
                                      "    2 quelmirastater\r"
                                      "    1 endagars utfodringskontroll\r\r"
                                      "Vill du fortsätta?");
    EXPECT_TRUE(h.messages.last().hasButton(mbYes) && h.messages.last().hasButton(mbNo));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(h.list(1), QList<int>({1, 2}));
    EXPECT_EQ(silage(), "4 1 1");
    EXPECT_EQ(h.column(1, 2), "1:12 2:22 3:32");
    // Ja: as OK went before
    h.messages.answer(mrYes);
    QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(h.messages.count(), 2);
    EXPECT_FALSE(h.herdDb().inTransaction());
    EXPECT_EQ(h.column(1, 2), "1:12 2:22");
    EXPECT_EQ(h.column(2, 1), "1:11 2:-");
    EXPECT_EQ(silage(), "1 0 0");
}
