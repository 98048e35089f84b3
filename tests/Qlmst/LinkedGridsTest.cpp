// The type-ration window's two grids at 1366 x 768, whose sideways scroll bars go
// together: one notch or one arrow click moves one column in both, each bar stands where
// its grid is, and a refused minimum keeps both grids where they are, told once, through
// every way of scrolling and a resize, until Escape lets them scroll together again; an amount
// typed stays in its editor and in view through every resize, and nothing is told. The
// feed-amount dialog, whose grid has no frozen columns, scrolls by pixels and keeps every
// feed's name in view.

#include "../platform/dataset/LinkedScroll.h"
#include "RationWindowEnv.h"

#include "Qlmst/QlmsmDlg.h"
#include "Qlmst/QlmstForm.h"
#include "app/DBGridNew.h"
#include "platform/dataset/DataSetModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace qlmstlinked {

class TypeRationLinkedGrids : public rationwindowtest::RationWindowEnv {
protected:
    void SetUp() override
    {
        RationWindowEnv::SetUp();
        addWinterRation();
    }
    // The window opened on "Vinter".
    qlmst::TQlmstForm *openAtScreenSize()
    {
        return RationWindowEnv::openAtScreenSize<qlmst::TQlmstForm>(shell::TCmd::FuncQlmst, shell::wnd::Qlmst, 1);
    }
    // Amounts and bounds of every level of the first column, as stored.
    std::string stored() { return storedAmounts(u"rv_besqlm"_s, u"IDQLMST = 1 AND IDQLMSTK = 1"_s, 21); }
};

// The row of the feed whose name holds `part`; -1 without one.
int feedRow(const TDBGridNew &grid, const QString &part)
{
    const int name = grid.Model()->ColumnOfField(u"FeedDesc"_s);
    for (int row = 0; row < grid.Model()->rowCount(); ++row)
        if (grid.Model()->index(row, name).data().toString().contains(part))
            return row;
    return -1;
}

// One sideways notch of the touchpad or one click on a bar's arrow moves one column, in
// both grids, whichever grid it is made over.
TEST_F(TypeRationLinkedGrids, OneNotchOrOneArrowClickMovesOneColumnInBothGrids)
{
    qlmst::TQlmstForm *w = openAtScreenSize();
    ASSERT_TRUE(w);
    TDBGridNew *feed = w->FeedGrid(), *control = w->ControlGrid();
    ASSERT_GE(feed->horizontalScrollBar()->maximum(), 4) << "the levels do not fit: the grids scroll sideways";
    auto swipe = [](TDBGridNew *g, int notches) {
        testsupport::SwipeNotch(g->viewport(), g->viewport()->rect().center(), notches);
    };
    const struct {
        const char *what;
        std::function<void()> act;
        int columns;
    } moves[] = {
        {"a notch over the amounts", [&] { swipe(feed, -1); }, 1},
        {"a notch over the controls", [&] { swipe(control, -1); }, 1},
        {"a notch back over the amounts", [&] { swipe(feed, 1); }, -1},
        {"a click on the amounts' right arrow", [&] { gridview::ClickArrow(feed->horizontalScrollBar()); }, 1},
        {"a click on the controls' right arrow", [&] { gridview::ClickArrow(control->horizontalScrollBar()); }, 1},
        {"a click on the controls' left arrow", [&] { gridview::ClickArrow(control->horizontalScrollBar(), false); }, -1},
    };
    for (const auto &move : moves) {
        SCOPED_TRACE(move.what);
        const int before = gridview::FirstScrolledColumn(*feed);
        move.act();
        QApplication::processEvents();
        EXPECT_EQ(gridview::FirstScrolledColumn(*feed), before + move.columns) << gridview::Sideways(*feed);
        EXPECT_EQ(gridview::LinkedApart(*feed, *control), "");
    }
}

// Each bar stands where its grid's view is, and both grids show the same first column:
// after a click in the track (which moves the view), a drag of the thumb, and a window
// made smaller and larger again.
TEST_F(TypeRationLinkedGrids, EachBarStandsWhereItsGridIs)
{
    qlmst::TQlmstForm *w = openAtScreenSize();
    ASSERT_TRUE(w);
    TDBGridNew *feed = w->FeedGrid(), *control = w->ControlGrid();
    ASSERT_GT(feed->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(gridview::LinkedApart(*feed, *control), "");
    feed->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QApplication::processEvents();
    EXPECT_GT(gridview::FirstScrolledColumn(*feed), 0) << "a click in the track moves the view";
    for (const gridview::SidewaysMove &move : gridview::SidewaysMoves(*feed, *control, &frame())) {
        SCOPED_TRACE(move.what);
        move.act();
        QApplication::processEvents();
        EXPECT_EQ(gridview::LinkedApart(*feed, *control), "");
    }
}

// "Quelmirastat - fodergivor" at 1366 x 768: its grid has no frozen columns and moves by
// pixels, so that at every position of its bar, and after every click on its arrows and
// every notch, each feed's name is in view.
TEST_F(TypeRationLinkedGrids, TheFeedAmountDialogKeepsEveryFeedsNameInView)
{
    ASSERT_TRUE(openAtScreenSize());
    bool ran = false;
    steps.push_back([&](QDialog &d) {
        auto &dlg = static_cast<qlmst::TQlmsmDlg &>(d);
        dlg.show();
        QApplication::processEvents();
        TDBGridNew *grid = dlg.Grid();
        QScrollBar *bar = grid->horizontalScrollBar();
        const int name = grid->Model()->ColumnOfField(u"FeedDesc"_s);
        EXPECT_EQ(grid->FixedCols(), 0);
        EXPECT_EQ(grid->Model()->rowCount(), 4);
        EXPECT_GT(bar->maximum(), 0) << "the columns do not fit: the grid scrolls sideways";
        // the names that do not show where the user looks (none when every name is in view)
        auto namesOutOfView = [&](const QString &after) {
            QStringList out;
            for (int row = 0; row < grid->Model()->rowCount(); ++row) {
                const QRect cell = grid->visualRect(grid->Model()->index(row, name));
                const QRect seen = cell.intersected(grid->viewport()->rect());
                // what cannot show at all is what the columns are wider than the grid
                const int hidden = grid->horizontalHeader()->length() - grid->viewport()->width();
                if (seen.isEmpty() || seen.width() < cell.width() - std::max(hidden, 0))
                    out << after + u": "_s + grid->Model()->index(row, name).data().toString() + u" shows "_s +
                               QString::number(seen.width()) + u" of "_s + QString::number(cell.width()) + u" px"_s;
            }
            return out;
        };
        QStringList out;
        for (int value = bar->minimum(); value <= bar->maximum(); ++value) {
            bar->setValue(value);
            QApplication::processEvents();
            out << namesOutOfView(u"bar at "_s + QString::number(value));
        }
        bar->setValue(0);
        for (int click = 1; click <= 3 && bar->value() < bar->maximum(); ++click) {
            gridview::ClickArrow(bar);
            QApplication::processEvents();
            out << namesOutOfView(u"arrow click "_s + QString::number(click));
        }
        bar->setValue(0);
        for (int notch = 1; notch <= 3 && bar->value() < bar->maximum(); ++notch) {
            testsupport::SwipeNotch(grid->viewport(), grid->viewport()->rect().center());
            QApplication::processEvents();
            out << namesOutOfView(u"notch "_s + QString::number(notch));
        }
        EXPECT_EQ(out.join(u"\n"_s).toStdString(), "");
        ran = true;
        dlg.reject();
        return dlg.result();
    });
    frame().FsmBtnClick();
    EXPECT_TRUE(ran);
}

// "-5" typed in barley's level-1 "Min, kg", then every way of scrolling sideways and a
// resize: the refusal is told once, both grids stay where they were, each bar where its
// grid is, the refused text stays in its editor and nothing is stored; Escape stores
// nothing, and then a notch moves both grids again.
TEST_F(TypeRationLinkedGrids, ARefusedMinimumHoldsBothGridsUntilEscape)
{
    qlmst::TQlmstForm *w = openAtScreenSize();
    ASSERT_TRUE(w);
    TDBGridNew *feed = w->FeedGrid();
    ASSERT_GT(feed->horizontalScrollBar()->maximum(), 0);
    const int barley = feedRow(*feed, u"korn"_s);
    ASSERT_GE(barley, 0);
    EXPECT_EQ(refusedMinimumHeldUntilEscape(w, barley, [this] { return stored(); }), "");
}

// An amount ("Giva, kg") typed in the column furthest right, then the program's window made
// 900 x 600, 520 x 450 and as large as the screen again: no resize ends the edit or tells
// anything, the cell stays in view with its editor and text, and the control grid stands at
// the same column. A refused "-5" is told by the Enter that follows, once; "7", the resizes,
// "5" and Enter store 75.
TEST_F(TypeRationLinkedGrids, AnAmountTypedStaysInItsEditorAndInViewThroughEveryResize)
{
    qlmst::TQlmstForm *w = openAtScreenSize();
    ASSERT_TRUE(w);
    ASSERT_GT(w->FeedGrid()->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(amountsTypedThroughResizes(w, 0, [this] { return stored(); }), "");
}

// With an amount's editor open, refused or not, a press on either grid's scroll bar (its
// arrow, its track, its handle dragged) leaves the keys with the amount: a digit typed next
// goes into barley's "Min, kg", whose editor the user sees.
TEST_F(TypeRationLinkedGrids, APressOnEitherScrollBarLeavesTheKeysWithTheAmount)
{
    qlmst::TQlmstForm *w = openAtScreenSize();
    ASSERT_TRUE(w);
    TDBGridNew *feed = w->FeedGrid(), *control = w->ControlGrid();
    ASSERT_GT(feed->horizontalScrollBar()->maximum(), 0);
    const int barley = feedRow(*feed, u"korn"_s);
    ASSERT_GE(barley, 0);
    testsupport::FocusTakingMessages boxes;
    const struct {
        const char *what;
        std::function<void(QScrollBar *)> press;
    } presses[] = {
        {"an arrow", [](QScrollBar *bar) { gridview::ClickArrow(bar); }},
        {"the track", [](QScrollBar *bar) {
             const QRect track = gridview::ScrollBarPart(bar, QStyle::SC_ScrollBarAddPage);
             QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(track.right() - 2, track.center().y()));
         }},
        {"the handle", [](QScrollBar *bar) { gridview::DragThumbToTheEnd(bar); }},
    };
    const QModelIndex cell = feed->Model()->index(barley, feed->Model()->ColumnOfField(u"VIMINGIV1"_s));
    for (TDBGridNew *grid : {feed, control})
        for (const auto &[what, press] : presses)
            for (const QString typed : {u"-5"_s, u"7"_s}) {
                SCOPED_TRACE(grid->objectName().toStdString() + ", " + what + ", " + typed.toStdString());
                feed->horizontalScrollBar()->setValue(0);
                feed->setFocus();
                feed->setCurrentIndex(cell);
                testsupport::TypeKeys(typed);
                ASSERT_TRUE(feed->CellEditor(cell));
                press(grid->horizontalScrollBar());
                QApplication::processEvents();
                testsupport::TypeKeys(u"3"_s);
                QApplication::processEvents();
                QWidget *editor = feed->CellEditor(cell);
                ASSERT_TRUE(editor);
                // a refused text waits for its correction; a written one makes room for the next
                EXPECT_EQ(celltyping::EditorText(editor), typed == u"-5" ? u"-53"_s : u"3"_s);
                EXPECT_TRUE(gridview::CurrentCellShown(*feed));
                testsupport::PressKey(Qt::Key_Escape);
                testsupport::PressKey(Qt::Key_Escape);
                QApplication::processEvents();
                ASSERT_FALSE(feed->HoldsEditInProgress());
                herd->messages.clear();
            }
}

// A click on the title of the last whole column, "-5" in barley's level-1 "Min, kg", a
// sideways swipe (told once), then the same title clicked again: its press and its release act
// nowhere, so the refusal is not told again, "-5" stays in its editor and the current cell
// stays where it is typed in.
TEST_F(TypeRationLinkedGrids, ATitleClickedOverARefusedAmountDoesNothing)
{
    qlmst::TQlmstForm *w = openAtScreenSize();
    ASSERT_TRUE(w);
    TDBGridNew *feed = w->FeedGrid();
    const int barley = feedRow(*feed, u"korn"_s);
    ASSERT_GE(barley, 0);
    QHeaderView *titles = feed->horizontalHeader();
    const int last = gridview::LastWholeNumberColumn(*feed, barley);
    ASSERT_GE(last, 0);
    auto clickTitle = [&] {
        const QPoint at(titles->sectionViewportPosition(last) + titles->sectionSize(last) / 2,
                        titles->viewport()->height() - 4);
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    };
    clickTitle();
    EXPECT_EQ(feed->currentIndex().column(), last) << "the title's column was entered";

    testsupport::FocusTakingMessages boxes;
    herd->messages.clear();
    QWidget *editor = celltyping::TypeIntoCell(feed, barley, u"VIMINGIV1"_s, u"-5"_s);
    ASSERT_TRUE(editor);
    const QModelIndex typedIn = feed->currentIndex();
    testsupport::SwipeNotch(feed->viewport(), feed->viewport()->rect().center(), -1);
    QApplication::processEvents();
    const QStringList told = herd->messages.texts();
    ASSERT_EQ(told.size(), 1);
    clickTitle();
    EXPECT_EQ(herd->messages.texts(), told);
    EXPECT_EQ(feed->CellEditor(typedIn), editor);
    EXPECT_EQ(celltyping::EditorText(editor), u"-5"_s);
    EXPECT_EQ(feed->currentIndex(), typedIn);
    editor->setFocus();
    testsupport::PressKey(Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(feed->HoldsEditInProgress());
}

} // namespace qlmstlinked
