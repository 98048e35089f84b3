// The young-stock window's two grids at 1366 x 768, whose sideways scroll bars go together:
// one notch moves one column in both, each bar stands where its grid is after the editor's
// OK and after a ration with more intervals is chosen, a refused minimum keeps both grids
// where they are, told once, until Escape, and an amount typed stays in its editor and in view
// through every resize, nothing told.

#include "YoungStockRation.h"
#include "../Qlmst/RationWindowEnv.h"
#include "../platform/dataset/LinkedScroll.h"

#include "Udf/Install.h"
#include "Udf/UdfForm.h"
#include "app/DBGridNew.h"
#include "platform/dataset/DataSetModel.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace udflinked {

class UdfLinkedGrids : public rationwindowtest::RationWindowEnv {
protected:
    void SetUp() override
    {
        RationWindowEnv::SetUp();
        InstallUdf();
        herd->herdExec(u"INSERT OR IGNORE INTO rv_besrasins (KDRAS, KDKOEN, VIFOEDVIKT, VIFVUXVIKT) VALUES (1, 2, 40, 650)"_s);
        // "Kvigor 1" with two growth intervals, "Kvigor 2" with five
        for (const auto &[id, intervals] : {std::pair{1, 2}, std::pair{2, 5}})
            udftest::AddHeiferRation(*herd, id, intervals, feeds);
    }
    // The window opened on `ration`.
    udf::TUdFstForm *openAtScreenSize(int ration)
    {
        return RationWindowEnv::openAtScreenSize<udf::TUdFstForm>(shell::TCmd::FuncUdFst, shell::wnd::UdFst, ration);
    }
    // A click on a ration's name in the window's list.
    static void chooseRation(udf::TUdFstForm *w, const QString &name)
    {
        TDBGridNew *list = w->SelectGrid();
        for (int row = 0; row < list->Model()->rowCount(); ++row)
            if (list->Model()->index(row, 0).data().toString() == name)
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualRect(list->Model()->index(row, 0)).center());
        QApplication::processEvents();
    }
    // The amounts and bounds of every interval of "Kvigor 2", as stored.
    std::string stored() { return storedAmounts(u"rv_besudff"_s, u"IDUDFST = 2"_s, 5); }
};

// One sideways notch of the touchpad moves one column in both grids, whichever it is made over.
TEST_F(UdfLinkedGrids, OneNotchMovesOneColumnInBothGrids)
{
    udf::TUdFstForm *w = openAtScreenSize(2);
    ASSERT_TRUE(w);
    TDBGridNew *feed = w->FeedGrid(), *control = w->ControlGrid();
    ASSERT_GE(feed->horizontalScrollBar()->maximum(), 3) << "five intervals do not fit: the grids scroll sideways";
    for (const auto &[over, notches] : {std::pair{feed, -1}, std::pair{control, -1}, std::pair{feed, 1}}) {
        SCOPED_TRACE(over->objectName().toStdString() + " " + std::to_string(notches));
        const int before = gridview::FirstScrolledColumn(*feed);
        testsupport::SwipeNotch(over->viewport(), over->viewport()->rect().center(), notches);
        QApplication::processEvents();
        EXPECT_EQ(gridview::FirstScrolledColumn(*feed), before - notches) << gridview::Sideways(*feed);
        EXPECT_EQ(gridview::LinkedApart(*feed, *control), "");
    }
}

// After a ration with more intervals is chosen in the list and after the editor's OK, each
// bar stands where its grid is (the first interval shown with the thumb at the start of the
// bar) and a click in the track moves both grids a page on.
TEST_F(UdfLinkedGrids, EachBarStandsWhereItsGridIsAfterARationChangeAndTheEditor)
{
    udf::TUdFstForm *w = openAtScreenSize(1);
    ASSERT_TRUE(w);
    TDBGridNew *feed = w->FeedGrid(), *control = w->ControlGrid();
    QScrollBar *bar = feed->horizontalScrollBar();
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"Kvigor 2 chosen in the list", [&] { chooseRation(w, u"Kvigor 2"_s); }},
        {"the editor's OK",
         [&] {
             steps.push_back([](QDialog &d) {
                 d.show();
                 QTest::mouseClick(d.findChild<QPushButton *>(u"btnOK"_s), Qt::LeftButton);
                 return d.result();
             });
             w->EditRecord(nullptr);
             QApplication::processEvents();
         }},
        {"Kvigor 1 and Kvigor 2 again",
         [&] {
             chooseRation(w, u"Kvigor 1"_s);
             chooseRation(w, u"Kvigor 2"_s);
         }},
    };
    for (const auto &[what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        ASSERT_EQ(w->Core().RationId(), 2);
        ASSERT_GT(bar->maximum(), 0);
        EXPECT_EQ(gridview::LinkedApart(*feed, *control), "");
        if (bar->value() == bar->maximum())
            bar->setValue(0);
        const int first = gridview::FirstScrolledColumn(*feed);
        control->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QApplication::processEvents();
        EXPECT_EQ(gridview::FirstScrolledColumn(*feed), std::min(first + bar->pageStep(), bar->maximum()))
            << gridview::Sideways(*feed);
        EXPECT_EQ(gridview::LinkedApart(*feed, *control), "");
    }
}

// "-5" typed in the first interval's "Min, kg", then every way of scrolling sideways and a
// resize: the refusal is told once, both grids stay where they were, each bar where its grid
// is, the refused text stays in its editor and nothing is stored; Escape stores nothing, and
// then a notch moves both grids again.
TEST_F(UdfLinkedGrids, ARefusedMinimumHoldsBothGridsUntilEscape)
{
    udf::TUdFstForm *w = openAtScreenSize(2);
    ASSERT_TRUE(w);
    TDBGridNew *feed = w->FeedGrid();
    ASSERT_GT(feed->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(refusedMinimumHeldUntilEscape(w, 1, [this] { return stored(); }), "");
}

// An amount ("Giva, kg") typed in the column furthest right, then the program's window made
// 900 x 600, 520 x 450 and as large as the screen again: no resize ends the edit or tells
// anything, the cell stays in view with its editor and text, and the control grid stands at
// the same column. A refused "-5" is told by the Enter that follows, once; "7", the resizes,
// "5" and Enter store 75.
TEST_F(UdfLinkedGrids, AnAmountTypedStaysInItsEditorAndInViewThroughEveryResize)
{
    udf::TUdFstForm *w = openAtScreenSize(2);
    ASSERT_TRUE(w);
    ASSERT_GT(w->FeedGrid()->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(amountsTypedThroughResizes(w, 1, [this] { return stored(); }), "");
}

// An amount in the first interval's "Max, kg" of the first feed, refused by Enter ("-5", told
// once) or being typed ("7"), then the program's window made 520 x 450, where the grids move to
// keep the amount in view, and as large as the screen again: both grids come back to the first
// interval, its "Giva, kg" and "Värde" whole beside the frozen column, the amount still in its
// editor and nothing more told; Escape then leaves them there.
TEST_F(UdfLinkedGrids, GrownAgainBothGridsComeBackToTheFirstInterval)
{
    udf::TUdFstForm *w = openAtScreenSize(2);
    ASSERT_TRUE(w);
    TDBGridNew *feed = w->FeedGrid(), *control = w->ControlGrid();
    testsupport::FocusTakingMessages boxes;
    const struct {
        QString keys, shown;
        int told;
    } cases[] = {{u"-5\n"_s, u"-5"_s, 1}, {u"7"_s, u"7"_s, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys.toStdString());
        herd->messages.clear();
        ASSERT_EQ(feed->horizontalScrollBar()->value(), 0);
        feed->setFocus();
        feed->setCurrentIndex(feed->Model()->index(0, feed->Model()->ColumnOfField(u"VIMAXGIV1"_s)));
        testsupport::TypeKeys(c.keys);
        QApplication::processEvents();
        const QPointer<QWidget> editor = feed->CellEditor(feed->currentIndex());
        ASSERT_TRUE(editor);
        frame().resize(520, 450);
        QApplication::processEvents();
        ASSERT_GT(feed->horizontalScrollBar()->value(), 0) << "the amount needs the grids moved at 520 x 450";
        frame().resize(1366, 768);
        QApplication::processEvents();
        auto atTheFirstInterval = [&](const char *when) {
            SCOPED_TRACE(when);
            for (TDBGridNew *grid : {feed, control}) {
                EXPECT_EQ(gridview::FirstScrolledColumn(*grid), 0) << gridview::Sideways(*grid);
                const int first = grid->horizontalHeader()->logicalIndex(grid->FixedCols());
                EXPECT_TRUE(gridview::ColumnShownWhole(*grid, first)) << gridview::Sideways(*grid);
            }
            EXPECT_EQ(gridview::GridsWrong(*feed, *control), QStringList());
        };
        atTheFirstInterval("grown again");
        ASSERT_EQ(feed->CellEditor(feed->currentIndex()), editor.data());
        EXPECT_EQ(celltyping::EditorText(editor), c.shown);
        EXPECT_EQ(herd->messages.count(), c.told) << herd->messages.texts().join(u" | "_s).toStdString();
        editor->setFocus();
        testsupport::PressKey(Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(feed->HoldsEditInProgress());
        atTheFirstInterval("after Escape");
    }
}

} // namespace udflinked
