// The young-stock window through the frame, on the NorFor data module of our
// component: an amount typed into the feed grid and not yet committed counts
// for F11 and for a change of ration in the window's list, and a refused text
// stops both with its message and stays in its cell. Scrolled sideways, a key
// move always shows the current cell beside the frozen feed names.

#include "YoungStockRation.h"
#include "../platform/dataset/CellTyping.h"
#include "../platform/dataset/CurrentCellShown.h"
#include "../registers/FeedStuffEnv.h"

#include "Qlmst/Install.h"
#include "Udf/Install.h"
#include "Udf/UdfForm.h"
#include "app/DBGridNew.h"
#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "app/shell/ShellSupport.h"
#include "platform/dataset/DataSetModel.h"
#include "registers/Install.h"
#include "tests/support/TypeKeys.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace shell;

namespace {

class UdfWindow : public regtest::FeedStuffEnv {
protected:
    static constexpr int kPlan = 202701;

    void SetUp() override
    {
        FeedStuffEnv::SetUp();
        herd->g().IdPnr = 202612;
        InstallRegisters();
        InstallQlmst();
        InstallUdf();
        add({u"010-0001"_s, u"001-0020"_s, u"004-0001"_s, u"013-0001"_s});
        QStringList feeds;
        const double prices[] = {60, 250, 300, 900};   // an optimisation needs the feeds' prices
        for (data->cdsHerdFeedStuffs.First(); !data->cdsHerdFeedStuffs.Eof(); data->cdsHerdFeedStuffs.Next()) {
            feeds << data->cdsHerdFeedStuffs.FieldByName(u"FormattedFeedStuffID"_s).AsString();
            QSqlQuery q(data->NorForConnection());
            q.prepare(u"INSERT OR REPLACE INTO HerdParameterValue (FeedStuffID, FSTParameterID, OriginID, Value) "
                      u"VALUES (?, 'Price_Kg', 'ENT', ?)"_s);
            q.addBindValue(data->cdsHerdFeedStuffs.FieldByName(u"FeedStuffID"_s).AsLargeInt());
            q.addBindValue(prices[(feeds.size() - 1) % 4]);
            ASSERT_TRUE(q.exec());
        }
        ASSERT_TRUE(data->LoadHerdFeedStuffs(herd->g().HerdKey()));
        herd->herdExec(u"UPDATE rv_besvar SET SIFODGIVA = 0.5"_s);
        herd->herdExec(u"INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN, KDUFSYSKRF) VALUES (?, 1, 'Bas', 0)"_s, {kPlan});
        for (int i = 0; i < feeds.size(); ++i)
            herd->herdExec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (?, 1, ?, ?)"_s,
                           {kPlan, i + 1, feeds[i]});
        herd->herdExec(u"INSERT OR IGNORE INTO rv_besrasins (KDRAS, KDKOEN, VIFOEDVIKT, VIFVUXVIKT) VALUES (1, 2, 40, 650)"_s);
        for (int id : {1, 2})
            udftest::AddHeiferRation(*herd, id, 2, feeds);
        // the first feed's amount of interval 2 is locked: the optimisation keeps what is typed
        herd->herdExec(u"UPDATE rv_besudff SET KDLAASGI2 = 1 WHERE IDRADNR = 1"_s);
        // the writes of that amount and the interval's calculation stamps, in their order
        herd->herdExec(u"CREATE TABLE write_log (seq INTEGER PRIMARY KEY AUTOINCREMENT, what TEXT)"_s);
        herd->herdExec(u"CREATE TRIGGER log_amount AFTER UPDATE OF VIGIVA2 ON rv_besudff WHEN NEW.IDRADNR = 1 BEGIN "
                       u"INSERT INTO write_log (what) VALUES (NEW.IDUDFST || ': amount ' || ifnull(NEW.VIGIVA2, '-')); "
                       u"END"_s);
        herd->herdExec(u"CREATE TRIGGER log_stamp AFTER UPDATE OF KDOPTTYP2 ON rv_besudf BEGIN INSERT INTO write_log "
                       u"(what) VALUES (NEW.IDUDFST || ': calc ' || ifnull(NEW.KDOPTTYP2, '-')); END"_s);
    }
    void TearDown() override
    {
        platform::ds::SetDataErrorHandler(nullptr);
        shell::ClearWindowRegistry();
        FeedStuffEnv::TearDown();
    }
    // The frame shown at the size given, the window opened on ration 1 and active.
    udf::TUdFstForm *openWindow(int width, int height)
    {
        TMainForm &f = frame();
        f.resize(width, height);
        f.show();
        InstallDataErrorHandler();
        f.RunCommand(TCmd::FuncUdFst);
        auto *w = qobject_cast<udf::TUdFstForm *>(f.FindChild(wnd::UdFst));
        if (!w || !w->Core().LocateRation(1))
            return nullptr;
        f.activateWindow();
        return QTest::qWaitForWindowActive(&f) ? w : nullptr;
    }
    // The window at 1366 x 768 made narrow enough for the feed grid's amounts to scroll sideways.
    udf::TUdFstForm *openNarrowWindow()
    {
        udf::TUdFstForm *w = openWindow(1366, 768);
        if (!w)
            return nullptr;
        w->SubWindow()->showNormal();
        w->SubWindow()->resize(760, 600);
        QApplication::processEvents();
        return w;
    }
    QStringList writes()
    {
        QStringList out;
        QSqlQuery q = herd->herdDb().query(u"SELECT what FROM write_log ORDER BY seq"_s);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    QVariant amount(int ration)
    {
        return herd->herdScalar(u"SELECT VIGIVA2 FROM rv_besudff WHERE IDUDFST = ? AND IDRADNR = 1"_s, {ration});
    }
};

} // namespace

TEST_F(UdfWindow, ATypedAmountCountsBeforeF11AndARationChange)
{
    udf::TUdFstForm *w = openWindow(1340, 720);
    ASSERT_TRUE(w);
    udf::TUdFstFormCore &core = w->Core();
    TDBGridNew *grid = w->FeedGrid();
    w->EnterColumn(true, u"VIGIVA2"_s);
    ASSERT_EQ(core.Level(), 2);
    auto typeAmount = [&](const QString &text) { return celltyping::TypeIntoCell(grid, 0, u"VIGIVA2"_s, text); };

    // refused: F11 stops with the range message and the cell stays in edit
    QWidget *editor = typeAmount(u"150"_s);
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_F11);
    EXPECT_EQ(herd->messages.texts(),
              QStringList{u"150 är inte ett giltigt värde för fältet 'Giva, kg'. Tillåtna värden är mellan 0 och 99,99"_s});
    EXPECT_EQ(grid->indexWidget(grid->currentIndex()), editor);
    EXPECT_EQ(writes(), QStringList()) << "nothing was written or calculated";
    QTest::keyClick(editor, Qt::Key_Escape);
    herd->messages.clear();

    // "2,5" and F11: written as Enter writes it (with its consequence calculation), then optimised
    editor = typeAmount(u"2,5"_s);
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_F11);
    const QStringList optimised = {u"1: amount 2.5"_s, u"1: calc 1"_s, u"1: calc 2"_s};
    EXPECT_EQ(writes(), optimised) << herd->messages.texts().join(u" | "_s).toStdString();
    EXPECT_DOUBLE_EQ(amount(1).toDouble(), 2.5);
    EXPECT_EQ(grid->indexWidget(grid->currentIndex()), nullptr);
    w->PropertyPanel()->setFocus();
    EXPECT_EQ(writes(), optimised) << "leaving the cell afterwards writes nothing more";

    // "4,5" and another ration chosen through the window's list: stored in the ration it was typed in
    editor = typeAmount(u"4,5"_s);
    ASSERT_TRUE(editor);
    ASSERT_EQ(QApplication::focusWidget(), editor);
    ASSERT_TRUE(core.LocateRation(2));
    EXPECT_EQ(core.RationId(), 2);
    EXPECT_DOUBLE_EQ(amount(1).toDouble(), 4.5);
    EXPECT_TRUE(amount(2).isNull());
}

// The feed grid scrolled sideways: every key move shows the current cell beside the frozen
// feed names, and Right from a feed's name and "1" Enter store 1 in the first interval's
// amount, which the user sees.
TEST_F(UdfWindow, RightFromAFeedsNameScrolledSidewaysLandsInTheAmountShown)
{
    udf::TUdFstForm *w = openNarrowWindow();
    ASSERT_TRUE(w);
    TDBGridNew *grid = w->FeedGrid();
    ASSERT_GT(grid->horizontalScrollBar()->maximum(), 0);
    for (TDBGridNew *g : {grid, w->ControlGrid()})
        EXPECT_EQ(gridview::ColumnsHiddenWalkingAcross(*g, 0), QStringList()) << g->objectName().toStdString();

    ASSERT_TRUE(gridview::FrozenPart(*grid));
    ASSERT_EQ(grid->currentIndex(), gridview::ClickFirstCellScrolledAcross(*grid, 0));
    const QVariant second = amount(1);
    testsupport::PressKey(Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_EQ(grid->SelectedField()->FieldName(), u"VIGIVA1"_s);
    EXPECT_TRUE(gridview::CurrentCellShown(*grid));
    testsupport::TypeKeys(u"1\n"_s);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(herd->herdScalar(u"SELECT VIGIVA1 FROM rv_besudff WHERE IDUDFST = 1 AND IDRADNR = 1"_s).toDouble(), 1.0);
    EXPECT_EQ(amount(1), second);
    EXPECT_TRUE(gridview::CurrentCellShown(*grid));
}

// The young-stock window narrow enough to scroll sideways: nothing of a scrolled amount shows
// beside the frozen feed names, and "1" typed in the first interval's amount, one sideways
// swipe, "4" Enter store 1 and then 4 there, each while the user sees it.
TEST_F(UdfWindow, ASwipeWithAnAmountOpenStoresNothingOutOfView)
{
    udf::TUdFstForm *w = openNarrowWindow();
    ASSERT_TRUE(w);
    TDBGridNew *grid = w->FeedGrid();
    ASSERT_GT(grid->horizontalScrollBar()->maximum(), 0);
    for (TDBGridNew *g : {grid, w->ControlGrid()})
        EXPECT_EQ(gridview::PositionsWithACutColumn(*g), QList<int>()) << g->objectName().toStdString();
    const QVariant second = amount(1);
    grid->setCurrentIndex(grid->Model()->index(0, grid->Model()->ColumnOfField(u"VIGIVA1"_s)));
    EXPECT_EQ(gridview::TypedAcrossASwipe(*grid, u"1"_s, u"4"_s), QString());
    EXPECT_DOUBLE_EQ(herd->herdScalar(u"SELECT VIGIVA1 FROM rv_besudff WHERE IDUDFST = 1 AND IDRADNR = 1"_s).toDouble(), 4.0);
    EXPECT_EQ(amount(1), second);
}
