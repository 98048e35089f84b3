// A window with two grids that scroll together, the last amount typed in the upper one, then
// the window made narrower, narrower than the frozen columns, and wide again: no resize ends
// the edit or tells anything, the cell stays in view with its editor (the frozen columns
// giving it room by whole columns while the edit is open, in both grids alike), and the lower
// grid stands at the same column although the grids take their new sizes one after the
// other. An amount typed in a window already that narrow makes the same room in both.
#include <gtest/gtest.h>

#include "LinkedAmounts.h"
#include "LinkedScroll.h"

#include "platform/dataset/DataGrid.h"
#include "platform/ui/ScriptedMessages.h"
#include "tests/support/TypeKeys.h"

#include <QApplication>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace platform::ds;

// (the folder's tests are compiled together: the names here are this file's own)
namespace resize_open_editor {
using gridview::Amounts;
using gridview::TwoGrids;

namespace {

// The width of `chars` digits in the grids' font.
int charsWide(int chars)
{
    return DataGrid().CharWidth() * chars;
}

// The window as wide as sixty digits and more, where the user scrolls the grids to the third
// amount.
constexpr int kUsersPlace = 2;
QSize wideWindow() { return QSize(charsWide(60) + 80, 420); }

// The grids at the user's place, "7" typed (not written) into the last amount shown whole
// there, and the window made `narrow` digits wide, so that the grids move on to keep the amount
// in view; the editor, or nullptr when the grids did not move.
QWidget *typeThenNarrow(TwoGrids &grids, int narrow)
{
    DataGrid *upper = grids.upper.grid;
    QScrollBar *across = upper->horizontalScrollBar();
    across->setValue(kUsersPlace);
    QApplication::processEvents();
    upper->setFocus();
    upper->setCurrentIndex(upper->Model()->index(0, gridview::LastWholeNumberColumn(*upper, 0)));
    testsupport::TypeKeys(QStringLiteral("7"));
    grids.window.resize(charsWide(narrow), 300);
    QApplication::processEvents();
    return across->value() > kUsersPlace ? upper->CellEditor(upper->currentIndex()) : nullptr;
}

} // namespace

TEST(ResizeWithAnOpenEditor, KeepsTheEditAndTheGridsTogether)
{
    const struct {
        const char *typed, *more;
        bool refused;
        const char *written;   // what Enter writes
    } cases[] = {{"500", "", true, nullptr}, {"7", "5", false, "75"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        platform::ui::ScriptedMessages messages;
        SetDataErrorHandler([](const QString &m) { platform::ui::MessageDlg(m, platform::ui::mtError, platform::ui::mbOKOnly); });
        const int cw = charsWide(1);
        TwoGrids grids(cw * 60 + 80, 420);
        QWidget &window = grids.window;
        Amounts &upper = grids.upper, &lower = grids.lower;
        // the last amount typed into, the grids scrolled to their end: made narrower, the upper
        // grid goes further than the lower one could go before it took its own new size
        QScrollBar *across = upper.grid->horizontalScrollBar();
        ASSERT_GT(across->maximum(), 0) << "the window is too narrow for every amount";
        across->setValue(across->maximum());
        QApplication::processEvents();
        const int whole = gridview::LastWholeNumberColumn(*upper.grid, 0);
        ASSERT_EQ(whole, upper.grid->ColumnCount() - 1);
        upper.grid->setFocus();
        upper.grid->setCurrentIndex(upper.grid->Model()->index(0, whole));
        testsupport::TypeKeys(QString::fromLatin1(c.typed));
        ASSERT_TRUE(upper.grid->HoldsEditInProgress());
        EXPECT_EQ(gridview::EditHeldThroughResizes(
                      *upper.grid, *lower.grid, &window, QString::fromLatin1(c.typed), [&] { return messages.texts(); },
                      [&] { return upper.held(); },
                      {QSize(cw * 40, 420), QSize(cw * 20, 300), QSize(cw * 60 + 80, 420)}),
                  "");
        testsupport::TypeKeys(QString::fromLatin1(c.more) + QLatin1Char('\n'));
        EXPECT_EQ(messages.count(), c.refused ? 1 : 0);
        EXPECT_EQ(upper.grid->HoldsEditInProgress(), c.refused);
        QStringList after{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
        if (c.written)
            after[whole - 2] = QString::fromLatin1(c.written);
        EXPECT_EQ(upper.held(), after.join(QLatin1Char(' ')).toStdString());
        SetDataErrorHandler(nullptr);
    }
}

// The window first made narrower than the frozen columns, then an amount typed: both grids
// give it room beside the same whole frozen columns, at the same column, the one under the
// other; Escape ends the edit and both show all their frozen columns again.
TEST(ResizeWithAnOpenEditor, AnEditOpenedInANarrowWindowMakesRoomInBothGrids)
{
    platform::ui::ScriptedMessages messages;
    TwoGrids grids(charsWide(20), 300);
    Amounts &upper = grids.upper, &lower = grids.lower;
    const int frozenWidth = gridview::FrozenPart(*lower.grid)->width();
    ASSERT_GT(upper.grid->columnWidth(2), upper.grid->viewport()->width())
        << "the window leaves room for an amount beside the frozen columns";
    upper.grid->setFocus();
    upper.grid->setCurrentIndex(upper.grid->Model()->index(0, 2));
    testsupport::TypeKeys(QStringLiteral("7"));
    ASSERT_TRUE(upper.grid->HoldsEditInProgress());
    EXPECT_TRUE(gridview::CurrentCellShown(*upper.grid));
    EXPECT_EQ(gridview::ColumnsMisdrawn(*upper.grid), "");
    EXPECT_EQ(gridview::ColumnsMisdrawn(*lower.grid), "");
    EXPECT_EQ(gridview::LinkedApart(*upper.grid, *lower.grid), "");
    testsupport::PressKey(Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(upper.grid->HoldsEditInProgress());
    EXPECT_EQ(gridview::FrozenPart(*upper.grid)->width(), frozenWidth);
    EXPECT_EQ(gridview::FrozenPart(*lower.grid)->width(), frozenWidth);
    EXPECT_TRUE(messages.texts().isEmpty());
}

// The grids scrolled by the user to the third amount, the last amount shown typed in, the
// window made so narrow that the grids move on to keep it in view, and as wide as before again:
// both grids come back to the third amount, the edit open all along; Escape leaves them there.
TEST(ResizeWithAnOpenEditor, GrownAgainTheGridsComeBackToWhereTheUserHadThem)
{
    platform::ui::ScriptedMessages messages;
    const int cw = charsWide(1);
    TwoGrids grids(cw * 60 + 80, 420);
    DataGrid *upper = grids.upper.grid, *lower = grids.lower.grid;
    QScrollBar *across = upper->horizontalScrollBar();
    ASSERT_GT(across->maximum(), 2);
    across->setValue(2);
    QApplication::processEvents();
    const int whole = gridview::LastWholeNumberColumn(*upper, 0);
    upper->setFocus();
    upper->setCurrentIndex(upper->Model()->index(0, whole));
    testsupport::TypeKeys(QStringLiteral("7"));
    QWidget *editor = upper->CellEditor(upper->currentIndex());
    ASSERT_TRUE(editor);
    grids.window.resize(cw * 20, 300);
    QApplication::processEvents();
    ASSERT_GT(across->value(), 2) << "the narrow grids keep the amount in view where they stood";
    grids.window.resize(cw * 60 + 80, 420);
    QApplication::processEvents();
    for (const char *when : {"grown again", "after Escape"}) {
        SCOPED_TRACE(when);
        EXPECT_EQ(across->value(), 2) << gridview::Sideways(*upper);
        EXPECT_EQ(gridview::GridsWrong(*upper, *lower), QStringList());
        EXPECT_TRUE(gridview::CurrentCellShown(*upper));
        if (upper->HoldsEditInProgress()) {
            EXPECT_EQ(upper->CellEditor(upper->currentIndex()), editor);
            EXPECT_EQ(celltyping::EditorText(editor), "7");
            testsupport::PressKey(Qt::Key_Escape);
            QApplication::processEvents();
        }
    }
    EXPECT_FALSE(upper->HoldsEditInProgress());
    EXPECT_EQ(grids.upper.held(), "1 2 3 4 5 6 7 8 9 10");
    EXPECT_TRUE(messages.texts().isEmpty());
}

// The grids moved on from the user's place by a narrow window while an amount is typed; the edit
// dropped, and the user scrolls them to the first amount: that is the user's place now, and the
// window made as wide as before leaves them there.
TEST(ResizeWithAnOpenEditor, AScrollOfTheUsersOwnIsThePlaceTheGridsComeBackTo)
{
    platform::ui::ScriptedMessages messages;
    TwoGrids grids(wideWindow().width(), wideWindow().height());
    DataGrid *upper = grids.upper.grid;
    ASSERT_TRUE(typeThenNarrow(grids, 36));
    testsupport::PressKey(Qt::Key_Escape);
    QScrollBar *across = upper->horizontalScrollBar();
    across->triggerAction(QAbstractSlider::SliderToMinimum);
    QApplication::processEvents();
    ASSERT_EQ(across->value(), 0);
    grids.window.resize(wideWindow());
    QApplication::processEvents();
    EXPECT_EQ(across->value(), 0) << gridview::Sideways(*upper);
    EXPECT_EQ(gridview::GridsWrong(*upper, *grids.lower.grid).join(u'\n').toStdString(), "");
    EXPECT_TRUE(messages.texts().isEmpty());
}

// An amount typed and written in a window too narrow for it beside the frozen columns, which
// give it room while it is current; a scroll the user makes then gives every frozen column back,
// in both grids.
TEST(ResizeWithAnOpenEditor, AScrollOfTheUsersOwnGivesTheFrozenColumnsBackToAnAmountJustTyped)
{
    platform::ui::ScriptedMessages messages;
    TwoGrids grids(charsWide(20), 300);
    DataGrid *upper = grids.upper.grid, *lower = grids.lower.grid;
    const int frozenWidth = gridview::FrozenPart(*lower)->width();
    upper->setFocus();
    upper->setCurrentIndex(upper->Model()->index(0, 2));
    testsupport::TypeKeys(QStringLiteral("7\n"));
    ASSERT_FALSE(upper->HoldsEditInProgress());
    ASSERT_EQ(grids.upper.held(), "7 2 3 4 5 6 7 8 9 10");
    ASSERT_LT(gridview::FrozenPart(*upper)->width(), frozenWidth) << "the amount just typed has no room of its own";
    QScrollBar *across = upper->horizontalScrollBar();
    ASSERT_LT(across->value(), across->maximum());
    across->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QApplication::processEvents();
    EXPECT_EQ(gridview::FrozenPart(*upper)->width(), frozenWidth);
    EXPECT_EQ(gridview::FrozenPart(*lower)->width(), frozenWidth);
    EXPECT_EQ(lower->horizontalScrollBar()->value(), across->value());
    EXPECT_TRUE(messages.texts().isEmpty());
}

// The grids moved on from the user's place by a narrow window while an amount is typed; the edit
// ended there by Escape: every frozen column comes back and the grids stand where the amount shows
// whole beside them, and the window made as wide as before takes them back to the user's place.
TEST(ResizeWithAnOpenEditor, AnEditsEndKeepsTheAmountWholeAndTheUsersPlaceForTheWindowGrownAgain)
{
    platform::ui::ScriptedMessages messages;
    TwoGrids grids(wideWindow().width(), wideWindow().height());
    DataGrid *upper = grids.upper.grid;
    const int frozenWidth = gridview::FrozenPart(*upper)->width();
    ASSERT_TRUE(typeThenNarrow(grids, 38));
    testsupport::PressKey(Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(gridview::FrozenPart(*upper)->width(), frozenWidth);
    EXPECT_TRUE(gridview::CurrentCellShown(*upper)) << gridview::Sideways(*upper);
    EXPECT_EQ(gridview::GridsWrong(*upper, *grids.lower.grid).join(u'\n').toStdString(), "");
    grids.window.resize(wideWindow());
    QApplication::processEvents();
    EXPECT_EQ(upper->horizontalScrollBar()->value(), kUsersPlace) << gridview::Sideways(*upper);
    EXPECT_TRUE(messages.texts().isEmpty());
}

} // namespace resize_open_editor
