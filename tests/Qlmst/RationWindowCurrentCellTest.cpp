// The type-ration window in a 1366 x 768 frame, its amount grid scrolled
// sideways: a key move never leaves the current cell under the frozen feed
// names, a value typed after Right from a name lands in the amount the user
// sees, and a click on the window's own tab ends the amount being typed.

#include "../platform/dataset/CurrentCellShown.h"
#include "../registers/FeedStuffEnv.h"

#include "Qlmst/Install.h"
#include "Qlmst/QlmstForm.h"
#include "app/DBGridNew.h"
#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "app/shell/ShellSupport.h"
#include "platform/dataset/DataSetModel.h"
#include "registers/Install.h"
#include "tests/support/TypeKeys.h"

#include <QApplication>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace shell;

namespace {

class RationWindowCurrentCell : public regtest::FeedStuffEnv {
protected:
    static constexpr int kPlan = 202701;

    void SetUp() override
    {
        FeedStuffEnv::SetUp();
        herd->g().IdPnr = 202612;
        InstallRegisters();
        InstallQlmst();
        add({u"010-0001"_s, u"001-0020"_s, u"004-0001"_s, u"013-0001"_s});
        QStringList feeds;
        for (data->cdsHerdFeedStuffs.First(); !data->cdsHerdFeedStuffs.Eof(); data->cdsHerdFeedStuffs.Next())
            feeds << data->cdsHerdFeedStuffs.FieldByName(u"FormattedFeedStuffID"_s).AsString();
        herd->herdExec(u"UPDATE rv_besvar SET PROREECM = 450, SIFODGIVA = 0.5"_s);
        herd->herdExec(u"INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN, KDUFSYSKRF) VALUES (?, 1, 'Bas', 0)"_s, {kPlan});
        for (int i = 0; i < feeds.size(); ++i)
            herd->herdExec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR, ANUTFDAG, ANUTFDAGQN, ANUTFDAGUD) "
                           u"VALUES (?, 1, ?, ?, 1, 1, 1)"_s,
                           {kPlan, i + 1, feeds[i]});
        // "Vinter": older cows on three levels and their mean level
        herd->herdExec(u"INSERT INTO rv_bestyp (IDQLMST, BENAMN, IDFSTGRP, KDRAS, IDDJGRP, KDFKIKO, VILVIKTSKO, "
                       u"VILVIKTSFK, ANTDFKLVKO, ANTDFKLVFK, KDARKIV, KDAVKMJK, KDUFSYSKRF) "
                       u"VALUES (1, 'Vinter', 1, 1, 0, 0, 650, 560, 21, 30, 0, 0, 0)"_s);
        herd->herdExec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, IDFSTTYP, ANDAGEKLVF, ANDAGEKLVT, VIAVK1, "
                       u"VIAVK2, VIAVK3, VIAVK21, PCFETT, PCPROT, VILEVVIKT, ANDAGEKLV, ANDRDAG, ANDJUR) "
                       u"VALUES (1, 1, 1, 1, 1, 120, 25, 30, 35, 30, 4.2, 3.4, 650, 60, 20, 40)"_s);
    }
    void TearDown() override
    {
        platform::ds::SetDataErrorHandler(nullptr);
        shell::ClearWindowRegistry();
        FeedStuffEnv::TearDown();
    }
    // The frame as the tester had it, the window opened on "Vinter" and active.
    qlmst::TQlmstForm *openWindow()
    {
        TMainForm &f = frame();
        f.resize(1366, 768);
        f.show();
        InstallDataErrorHandler();
        f.RunCommand(TCmd::FuncQlmst);
        auto *w = qobject_cast<qlmst::TQlmstForm *>(f.FindChild(wnd::Qlmst));
        if (!w || !w->Core().LocateRation(1))
            return nullptr;
        f.activateWindow();
        return QTest::qWaitForWindowActive(&f) ? w : nullptr;
    }
    // The amount of the first feed on level `level` as stored.
    QVariant stored(int level)
    {
        return herd->herdScalar(
            u"SELECT VIGIVA%1 FROM rv_besqlm WHERE IDQLMST = 1 AND IDQLMSTK = 1 AND IDRADNR = 1"_s.arg(level));
    }
};

} // namespace

TEST_F(RationWindowCurrentCell, RightFromAFeedsNameScrolledSidewaysAndFiveLandInTheAmountShown)
{
    qlmst::TQlmstForm *w = openWindow();
    ASSERT_TRUE(w);
    TDBGridNew *grid = w->FeedGrid();
    QApplication::processEvents();
    ASSERT_GT(grid->horizontalScrollBar()->maximum(), 0) << "the amounts do not fit: the grid scrolls sideways";
    for (TDBGridNew *g : {grid, w->ControlGrid()})
        EXPECT_EQ(gridview::ColumnsHiddenWalkingAcross(*g, 0), QStringList()) << g->objectName().toStdString();

    // scrolled with the arrow until the third level shows, a click on the first feed's name
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    QTableView *names = gridview::FrozenPart(*grid);
    ASSERT_TRUE(names);
    const QModelIndex name = grid->Model()->index(0, grid->Model()->ColumnOfField(u"FeedDesc"_s));
    QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, names->visualRect(name).center());
    QApplication::processEvents();
    ASSERT_EQ(grid->currentIndex(), name);
    const QVariant level2 = stored(2);
    // Right: the first level's amount is current and shown beside the names
    testsupport::PressKey(Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_EQ(grid->SelectedField()->FieldName(), u"VIGIVA1"_s);
    EXPECT_TRUE(gridview::CurrentCellShown(*grid));
    // "5" Enter: stored there, where the user sees it
    testsupport::TypeKeys(u"5"_s);
    EXPECT_TRUE(gridview::CurrentCellShown(*grid));
    testsupport::TypeKeys(u"\n"_s);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(stored(1).toDouble(), 5.0);
    EXPECT_EQ(stored(2), level2);
    EXPECT_TRUE(herd->messages.texts().isEmpty()) << herd->messages.texts().join(u'|').toStdString();
}

TEST_F(RationWindowCurrentCell, AClickOnTheWindowsOwnTabEndsTheAmountBeingTyped)
{
    qlmst::TQlmstForm *w = openWindow();
    ASSERT_TRUE(w);
    TDBGridNew *grid = w->FeedGrid();
    QTabBar *tabs = frame().TabSet();
    ASSERT_TRUE(tabs->isVisible());
    const QPoint ownTab = tabs->tabRect(tabs->currentIndex()).center();
    ASSERT_EQ(tabs->tabText(tabs->tabAt(ownTab)), w->windowTitle());
    // "3" typed on the first feed's second level, then a click on the window's own tab
    w->EnterColumn(true, u"VIGIVA2"_s);
    grid->setFocus();
    grid->setCurrentIndex(grid->Model()->index(0, grid->Model()->ColumnOfField(u"VIGIVA2"_s)));
    testsupport::TypeKeys(u"3"_s);
    ASSERT_TRUE(grid->indexWidget(grid->currentIndex()));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, ownTab);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(stored(2).toDouble(), 3.0);
    EXPECT_FALSE(grid->indexWidget(grid->currentIndex()));
    // Left and Right move the current cell; "-5" is a new edit there, refused as that cell refuses it
    testsupport::PressKey(Qt::Key_Left);
    testsupport::PressKey(Qt::Key_Right);
    EXPECT_EQ(grid->SelectedField()->FieldName(), u"VIGIVA2"_s);
    testsupport::TypeKeys(u"-5\n"_s);
    QApplication::processEvents();
    EXPECT_EQ(herd->messages.texts(),
              QStringList{u"-5 är inte ett giltigt värde för fältet 'Giva, kg'. Tillåtna värden är mellan 0 och 99,99"_s});
    EXPECT_DOUBLE_EQ(stored(2).toDouble(), 3.0);
}
