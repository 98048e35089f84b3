// The one-day check window at 1366 x 768: a refused category amount stays in its editor as
// typed, and its two grids, whose sideways scroll bars go together, stay where they are
// through every way of scrolling and a resize, told once, until Escape; the main window
// made smaller and larger with an amount being typed leaves its editor open, in view and
// told nothing, every column shown whole beside the next and the result grid at the same
// column under it; a press on either grid's scroll bar leaves the keys with the amount, and a
// title click or an arrow key over a refused amount moves nothing and is told once; closing
// the window writes an amount being typed or keeps a refused one open; the split between
// the grids is about even without a stored one and comes back where it was left at every start.

#include "tests/platform/dataset/CellTyping.h"
#include "tests/platform/dataset/LinkedScroll.h"
#include "tests/registers/FeedStuffEnv.h"
#include "OneDayCheckRows.h"

#include "EFK/EfkForm.h"
#include "EFK/Install.h"
#include "app/DBGridNew.h"
#include "app/shell/ChildWindow.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/ui/FormGeometry.h"
#include "tests/support/FocusTakingMessages.h"
#include "tests/support/TypeKeys.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace efklinked {

class EfkLinkedGrids : public regtest::FeedStuffEnv {
protected:
    testsupport::FixedToday today{QDate(2027, 1, 20)};

    void SetUp() override
    {
        FeedStuffEnv::SetUp();
        platform::ui::SetScreenArea({0, 0, 1366, 768});
        herd->g().IdPnr = 202612;
        InstallEfk();
        const QStringList feeds = {u"010-0001"_s, u"001-0002"_s, u"013-0001"_s};
        add(feeds);
        efktest::AddOneDayCheck(*herd, feeds);
    }
    void TearDown() override
    {
        platform::ui::SetScreenArea({});
        shell::UnregisterWindow(shell::wnd::Efk);
        shell::UnregisterWindow(shell::wnd::EfkEdit);
        FeedStuffEnv::TearDown();
    }
    // The frame at 1366 x 768 and the window opened on the check "Vinter", active.
    efk::TEfkForm *openAtScreenSize()
    {
        shell::TMainForm &f = frame();
        f.resize(1366, 768);
        f.show();
        shell::InstallDataErrorHandler();
        f.FuncEfkItemClick();
        auto *w = qobject_cast<efk::TEfkForm *>(f.FindChild(shell::wnd::Efk));
        f.activateWindow();
        if (!w || !QTest::qWaitForWindowActive(&f))
            return nullptr;
        QApplication::processEvents();
        return w;
    }
    // The category amounts of every feed, as stored.
    std::string stored()
    {
        return herd->herdScalar(u"SELECT group_concat(ifnull(VIKONS1, '-') || '/' || ifnull(VIKONS2, '-') || '/' || "
                                u"ifnull(KDLAAS1, '-'), ' ') FROM rv_besefkf WHERE IDEFK = 1"_s)
            .toString()
            .toStdString();
    }
    // "-5" typed over 64 in the protein concentrate's "Kons, kg" of "Äldre kor"; its editor.
    QWidget *typeRefusedAmount(TDBGridNew *feed)
    {
        const int protein = 2;
        const QModelIndex cell = feed->Model()->index(protein, feed->Model()->ColumnOfField(u"VIKONS1"_s));
        if (!feed->Model()->index(protein, feed->Model()->ColumnOfField(u"FeedDesc"_s)).data().toString().contains(u"RP"_s)
            || cell.data().toString() != u"64,0"_s)
            return nullptr;
        feed->setFocus();
        feed->setCurrentIndex(cell);
        testsupport::TypeKeys(u"-5"_s);
        return feed->CellEditor(cell);
    }
    // Where the user sees the text being typed in `editor`: the whole line it is typed in lies
    // within the scrolling part of `grid`, none of it beyond an edge.
    static bool typingShown(TDBGridNew *grid, QWidget *editor)
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (!line)
            line = editor->findChild<QLineEdit *>();
        if (!line || !line->isVisible() || line->width() <= 0)
            return false;
        const QRect at(line->mapTo(grid->viewport(), QPoint(0, 0)), line->size());
        return grid->viewport()->rect().contains(at);
    }
    // The window and the split between its feed grid and its result grid.
    QList<int> splitOf(efk::TEfkForm *w)
    {
        auto *split = qobject_cast<QSplitter *>(w->FeedGrid()->parentWidget());
        return split ? split->sizes() : QList<int>();
    }
    void closeWindow(efk::TEfkForm *w)
    {
        frame().CloseChild(w);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    const QString refusal = u"-5 är inte ett giltigt värde för fältet 'Kons, kg'. Tillåtna värden är mellan 0 och 999999,9"_s;
};

// Enter, Tab or Shift+Tab on a refused amount: told once, and the editor keeps the text as
// typed (never the stored 64) until Escape; nothing is stored.
TEST_F(EfkLinkedGrids, ARefusedAmountStaysInItsEditorAsTyped)
{
    efk::TEfkForm *w = openAtScreenSize();
    ASSERT_TRUE(w);
    TDBGridNew *feed = w->FeedGrid();
    const std::string before = stored();
    testsupport::FocusTakingMessages boxes;
    const struct {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Enter", Qt::Key_Return, {}}, {"Tab", Qt::Key_Tab, {}}, {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier}};
    for (const auto &[what, key, modifiers] : keys) {
        SCOPED_TRACE(what);
        herd->messages.clear();
        QWidget *editor = typeRefusedAmount(feed);
        ASSERT_TRUE(editor);
        testsupport::PressKey(key, modifiers);
        QApplication::processEvents();
        EXPECT_EQ(herd->messages.texts().join(u" | "_s).toStdString(), refusal.toStdString());
        ASSERT_EQ(feed->CellEditor(feed->currentIndex()), editor);
        EXPECT_EQ(celltyping::EditorText(editor).toStdString(), "-5");
        EXPECT_EQ(stored(), before);
        testsupport::PressKey(Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(feed->HoldsEditInProgress());
        EXPECT_EQ(stored(), before);
    }
}

// The refused amount, then every way of scrolling sideways and a resize: told once, both
// grids stay where they were (the results' captions under their groups), each bar where its
// grid is, the refused text stays in its editor and nothing is stored; Escape stores nothing,
// and then a notch moves both grids again.
TEST_F(EfkLinkedGrids, ARefusedAmountHoldsBothGridsUntilEscape)
{
    efk::TEfkForm *w = openAtScreenSize();
    ASSERT_TRUE(w);
    TDBGridNew *feed = w->FeedGrid(), *result = w->ResultGrid();
    ASSERT_GT(feed->horizontalScrollBar()->maximum(), 0) << "the categories do not fit: the grids scroll sideways";
    testsupport::FocusTakingMessages boxes;
    ASSERT_TRUE(typeRefusedAmount(feed));
    EXPECT_EQ(gridview::RefusalHeldUntilEscape(*feed, *result, &frame(), u"-5"_s, refusal,
                                               [this] { return herd->messages.texts(); }, [this] { return stored(); }),
              "");
}

// "-5" in an amount, then the main window made 1100 x 700, 900 x 600, 520 x 450 and as large
// as the screen again: no resize tells anything or ends the edit; "-5" stays in its editor,
// the cell in view, both grids at the same column with every column they show whole beside
// the next, nothing stored; Escape drops it.
TEST_F(EfkLinkedGrids, ARefusedAmountOutlivesTheMainWindowMadeSmallAndLargeAgain)
{
    efk::TEfkForm *w = openAtScreenSize();
    ASSERT_TRUE(w);
    TDBGridNew *feed = w->FeedGrid(), *result = w->ResultGrid();
    const std::string before = stored();
    testsupport::FocusTakingMessages boxes;
    QWidget *editor = typeRefusedAmount(feed);
    ASSERT_TRUE(editor);
    EXPECT_EQ(gridview::EditHeldThroughResizes(*feed, *result, &frame(), u"-5"_s,
                                               [this] { return herd->messages.texts(); }, [this] { return stored(); }),
              "");
    EXPECT_TRUE(typingShown(feed, editor));
    editor->setFocus();
    testsupport::PressKey(Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(feed->HoldsEditInProgress());
    EXPECT_EQ(stored(), before);
}

// "7" typed in an amount, the main window made 1100 x 700 and 900 x 600 (where the frozen
// columns leave no room for the amount's column beside them) and 1100 x 700 again, "5",
// Enter: the amount's editor stays open with what is typed where the user sees it, every
// column shown whole beside the next, the result grid at the same column right under it,
// and 75 is stored.
TEST_F(EfkLinkedGrids, AnAmountBeingTypedStaysInViewAsTheMainWindowIsResized)
{
    efk::TEfkForm *w = openAtScreenSize();
    ASSERT_TRUE(w);
    TDBGridNew *feed = w->FeedGrid(), *result = w->ResultGrid();
    testsupport::FocusTakingMessages boxes;
    const QModelIndex cell = feed->Model()->index(2, feed->Model()->ColumnOfField(u"VIKONS1"_s));
    feed->setFocus();
    feed->setCurrentIndex(cell);
    testsupport::TypeKeys(u"7"_s);
    QWidget *editor = feed->CellEditor(cell);
    ASSERT_TRUE(editor);
    EXPECT_EQ(gridview::EditHeldThroughResizes(*feed, *result, &frame(), u"7"_s,
                                               [this] { return herd->messages.texts(); }, [this] { return stored(); },
                                               {QSize(1100, 700), QSize(900, 600), QSize(1100, 700)}),
              "");
    EXPECT_TRUE(typingShown(feed, editor));
    testsupport::TypeKeys(u"5"_s);
    EXPECT_EQ(celltyping::EditorText(editor).toStdString(), "75");
    EXPECT_TRUE(typingShown(feed, editor));
    testsupport::PressKey(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(herd->messages.texts().isEmpty()) << herd->messages.texts().join(u" | "_s).toStdString();
    EXPECT_FALSE(feed->HoldsEditInProgress());
    // the frozen columns show whole again, both grids alike
    EXPECT_EQ(gridview::ColumnsMisdrawn(*feed), "");
    EXPECT_EQ(gridview::LinkedApart(*feed, *result), "");
    w->PostGrids();
    EXPECT_EQ(stored(), "32.0/-/- 48.0/-/- 75.0/-/1");
}

// The main window at 1100 x 700, where the protein concentrate's "Kons, kg" of "Äldre kor" does
// not fit whole beside the four frozen columns: "5" Enter writes it and what was typed stays
// whole in its own cell, the result grid at the same column under it, every column whole
// beside the next; a move to another column brings every frozen column back in both grids.
TEST_F(EfkLinkedGrids, TheAmountJustTypedStaysWholeInViewInANarrowedWindow)
{
    efk::TEfkForm *w = openAtScreenSize();
    ASSERT_TRUE(w);
    TDBGridNew *feed = w->FeedGrid(), *result = w->ResultGrid();
    testsupport::FocusTakingMessages boxes;
    frame().resize(1100, 700);
    QApplication::processEvents();
    const QModelIndex cell = feed->Model()->index(2, feed->Model()->ColumnOfField(u"VIKONS1"_s));
    feed->setFocus();
    feed->setCurrentIndex(cell);
    QApplication::processEvents();
    const int frozenWidth = gridview::FrozenPart(*feed)->width();
    ASSERT_FALSE(gridview::ColumnShownWhole(*feed, cell.column())) << "the amount fits beside the frozen columns";
    testsupport::TypeKeys(u"5\n"_s);
    QApplication::processEvents();
    EXPECT_TRUE(herd->messages.texts().isEmpty()) << herd->messages.texts().join(u" | "_s).toStdString();
    EXPECT_FALSE(feed->HoldsEditInProgress());
    ASSERT_EQ(feed->currentIndex(), cell);
    EXPECT_EQ(cell.data().toString(), u"5,0"_s);
    EXPECT_TRUE(gridview::ColumnShownWhole(*feed, cell.column())) << gridview::Sideways(*feed);
    EXPECT_EQ(gridview::GridsWrong(*feed, *result), QStringList());
    testsupport::PressKey(Qt::Key_Home);
    QApplication::processEvents();
    EXPECT_NE(feed->currentIndex().column(), cell.column());
    for (TDBGridNew *grid : {feed, result})
        EXPECT_EQ(gridview::FrozenPart(*grid)->width(), frozenWidth) << gridview::Sideways(*grid);
    EXPECT_EQ(gridview::GridsWrong(*feed, *result), QStringList());
    w->PostGrids();
    EXPECT_EQ(stored(), "32.0/-/- 48.0/-/- 5.0/-/1");
}

// With an amount's editor open, refused or not, a press on either grid's scroll bar (its
// arrow, its track, its handle dragged) leaves the keys with the amount: a digit typed next
// goes into the amount's editor, which the user sees.
TEST_F(EfkLinkedGrids, APressOnEitherScrollBarLeavesTheKeysWithTheAmount)
{
    efk::TEfkForm *w = openAtScreenSize();
    ASSERT_TRUE(w);
    TDBGridNew *feed = w->FeedGrid(), *result = w->ResultGrid();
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
    const QModelIndex cell = feed->Model()->index(2, feed->Model()->ColumnOfField(u"VIKONS1"_s));
    for (TDBGridNew *grid : {feed, result})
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
                EXPECT_TRUE(typingShown(feed, editor));
                testsupport::PressKey(Qt::Key_Escape);
                testsupport::PressKey(Qt::Key_Escape);
                QApplication::processEvents();
                ASSERT_FALSE(feed->HoldsEditInProgress());
                herd->messages.clear();
            }
}

// "-5" in an amount, then the title "Rest, kg" clicked twice, or an arrow or page key pressed
// twice: the first tells the refusal, the second nothing more; neither moves the current cell
// or closes the editor, and the next digit goes on the amount being typed.
TEST_F(EfkLinkedGrids, ATitleClickOrAKeyOverARefusedAmountIsToldOnceAndMovesNothing)
{
    efk::TEfkForm *w = openAtScreenSize();
    ASSERT_TRUE(w);
    TDBGridNew *feed = w->FeedGrid();
    const std::string before = stored();
    testsupport::FocusTakingMessages boxes;
    const int rest = feed->Model()->ColumnOfField(u"VIREST"_s);
    ASSERT_GE(rest, 0);
    const auto clickRestTitle = [&] {
        // the title as the user sees it, in whichever part of the grid shows it
        const QRect title = feed->CellRect(feed->horizontalHeader()->visualIndex(rest) + (feed->ShowIndicator() ? 1 : 0), 0);
        const QPoint at(title.center().x(), title.bottom() - 4);
        QWidget *under = feed->childAt(at);
        ASSERT_TRUE(under);
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(feed, at));
    };
    const struct {
        const char *what;
        std::function<void()> act;
    } leaves[] = {
        {"a click on the title \"Rest, kg\"", clickRestTitle},
        {"Up", [] { testsupport::PressKey(Qt::Key_Up); }},
        {"Down", [] { testsupport::PressKey(Qt::Key_Down); }},
        {"Page Down", [] { testsupport::PressKey(Qt::Key_PageDown); }},
    };
    for (const auto &[what, act] : leaves) {
        herd->messages.clear();
        QWidget *editor = typeRefusedAmount(feed);
        ASSERT_TRUE(editor);
        const QModelIndex typedIn = feed->currentIndex();
        for (int time = 1; time <= 2; ++time) {
            SCOPED_TRACE(std::string(what) + ", time " + std::to_string(time));
            act();
            QApplication::processEvents();
            EXPECT_EQ(herd->messages.texts().join(u" | "_s).toStdString(), refusal.toStdString());
            ASSERT_EQ(feed->CellEditor(typedIn), editor);
            EXPECT_EQ(celltyping::EditorText(editor).toStdString(), "-5");
            EXPECT_EQ(feed->currentIndex(), typedIn);
        }
        testsupport::TypeKeys(u"1"_s);
        EXPECT_EQ(celltyping::EditorText(editor).toStdString(), "-51") << what;
        testsupport::PressKey(Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(feed->HoldsEditInProgress()) << what;
        EXPECT_EQ(stored(), before);
    }
}

// "-5" Enter (told), "1", then a press on either grid's scroll bar (an arrow, the handle
// dragged): whatever the press tells, the keys stay with the amount, "2" goes on it.
TEST_F(EfkLinkedGrids, KeysStayWithARefusedAmountAfterAPressOnEitherScrollBar)
{
    efk::TEfkForm *w = openAtScreenSize();
    ASSERT_TRUE(w);
    TDBGridNew *feed = w->FeedGrid(), *result = w->ResultGrid();
    const std::string before = stored();
    testsupport::FocusTakingMessages boxes;
    const struct {
        const char *what;
        std::function<void(QScrollBar *)> press;
    } presses[] = {
        {"an arrow", [](QScrollBar *bar) { gridview::ClickArrow(bar); }},
        {"the handle", [](QScrollBar *bar) { gridview::DragThumbToTheEnd(bar); }},
    };
    for (TDBGridNew *grid : {feed, result})
        for (const auto &[what, press] : presses) {
            SCOPED_TRACE(grid->objectName().toStdString() + ", " + what);
            QWidget *editor = typeRefusedAmount(feed);
            ASSERT_TRUE(editor);
            testsupport::PressKey(Qt::Key_Return);
            QApplication::processEvents();
            ASSERT_EQ(herd->messages.texts().join(u" | "_s).toStdString(), refusal.toStdString());
            testsupport::TypeKeys(u"1"_s);
            ASSERT_EQ(celltyping::EditorText(editor).toStdString(), "-51");
            press(grid->horizontalScrollBar());
            QApplication::processEvents();
            testsupport::TypeKeys(u"2"_s);
            QApplication::processEvents();
            ASSERT_EQ(feed->CellEditor(feed->currentIndex()), editor);
            EXPECT_EQ(celltyping::EditorText(editor).toStdString(), "-512");
            EXPECT_TRUE(typingShown(feed, editor));
            testsupport::PressKey(Qt::Key_Escape);
            QApplication::processEvents();
            ASSERT_FALSE(feed->HoldsEditInProgress());
            EXPECT_EQ(stored(), before);
            herd->messages.clear();
        }
}

// The split between the feed grid and the result grid comes back where it was left, start
// after start at the same size: as first laid out, and as the user moved it.
TEST_F(EfkLinkedGrids, TheSplitComesBackWhereItWasLeftAtEveryStart)
{
    QList<int> left;
    for (int start = 0; start < 5; ++start) {
        SCOPED_TRACE(start);
        efk::TEfkForm *w = openAtScreenSize();
        ASSERT_TRUE(w);
        const QList<int> split = splitOf(w);
        ASSERT_EQ(split.size(), 2);
        if (start > 0)
            EXPECT_EQ(split, left);
        if (start == 1) {
            auto *splitter = qobject_cast<QSplitter *>(w->FeedGrid()->parentWidget());
            splitter->setSizes({250, split[0] + split[1] - 250});
            QApplication::processEvents();
        }
        left = splitOf(w);
        closeWindow(w);
    }
    EXPECT_EQ(left.value(0), 250);
}

// Without a split stored for the herd, the window at 1366 x 768 opens with the feed grid and
// the result grid sharing the height about equally.
TEST_F(EfkLinkedGrids, WithoutAStoredSplitTheGridsShareTheHeight)
{
    ASSERT_TRUE(herd->herdScalar(u"SELECT EFKSPLITH FROM rv_besvar"_s).isNull());
    efk::TEfkForm *w = openAtScreenSize();
    ASSERT_TRUE(w);
    const QList<int> split = splitOf(w);
    ASSERT_EQ(split.size(), 2);
    const int total = split[0] + split[1];
    ASSERT_GT(total, 400) << "the grids have the window's height";
    EXPECT_LE(std::abs(split[0] - split[1]), total / 10) << split[0] << " / " << split[1];
}

// The window closed with an amount being typed: a valid one is written before it goes; a
// refused one is told once and the window stays with "-5" in its editor, nothing stored,
// until Escape drops it and the window closes.
TEST_F(EfkLinkedGrids, ClosingTheWindowSettlesTheAmountBeingTyped)
{
    testsupport::FocusTakingMessages boxes;
    efk::TEfkForm *w = openAtScreenSize();
    ASSERT_TRUE(w);
    const std::string before = stored();
    QWidget *editor = typeRefusedAmount(w->FeedGrid());
    ASSERT_TRUE(editor);
    closeWindow(w);
    ASSERT_EQ(frame().FindChild(shell::wnd::Efk), w);
    EXPECT_EQ(herd->messages.texts().join(u" | "_s).toStdString(),
              (refusal + u"\r\rFönstret stängs inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s).toStdString());
    ASSERT_EQ(w->FeedGrid()->CellEditor(w->FeedGrid()->currentIndex()), editor);
    EXPECT_EQ(celltyping::EditorText(editor).toStdString(), "-5");
    EXPECT_EQ(stored(), before);
    editor->setFocus();
    testsupport::PressKey(Qt::Key_Escape);
    closeWindow(w);
    EXPECT_FALSE(frame().FindChild(shell::wnd::Efk));
    EXPECT_EQ(stored(), before);

    herd->messages.clear();
    w = openAtScreenSize();
    ASSERT_TRUE(w);
    TDBGridNew *feed = w->FeedGrid();
    feed->setFocus();
    feed->setCurrentIndex(feed->Model()->index(2, feed->Model()->ColumnOfField(u"VIKONS1"_s)));
    testsupport::TypeKeys(u"7"_s);
    closeWindow(w);
    EXPECT_FALSE(frame().FindChild(shell::wnd::Efk));
    EXPECT_TRUE(herd->messages.texts().isEmpty()) << herd->messages.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(stored(), "32.0/-/- 48.0/-/- 7.0/-/1");
}

} // namespace efklinked
