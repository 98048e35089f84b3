// Two grids that scroll together, an amount typed in the upper one, then a press on a scroll
// bar of either: the press ends the edit (the amount written), the grids move, and the keys
// typed next stay with the upper grid, where the amount was typed: a digit opens its cell
// again. (A press on a scroll bar gives the keyboard to the grid below the bar, as a press on a
// control that takes no focus gives it to the first one above it that does.)
#include <gtest/gtest.h>

#include "LinkedAmounts.h"
#include "LinkedScroll.h"

#include "platform/ui/ScriptedMessages.h"
#include "tests/support/TypeKeys.h"

#include <QScrollBar>

namespace scroll_bar_press_keys {

TEST(ScrollBarPressKeys, StayWithTheGridWhoseCellWasTypedIn)
{
    for (const bool lowerBar : {true, false}) {
        SCOPED_TRACE(lowerBar ? "the lower grid's bar" : "the upper grid's bar");
        platform::ui::ScriptedMessages messages;
        gridview::TwoGrids grids(platform::ds::DataGrid().CharWidth() * 50, 400);
        platform::ds::DataGrid *upper = grids.upper.grid, *lower = grids.lower.grid;
        ASSERT_GT(upper->horizontalScrollBar()->maximum(), 0);
        upper->setFocus();
        upper->setCurrentIndex(upper->Model()->index(0, 2));
        testsupport::TypeKeys(QStringLiteral("7"));
        ASSERT_TRUE(upper->HoldsEditInProgress());
        gridview::ClickArrow((lowerBar ? lower : upper)->horizontalScrollBar());
        QApplication::processEvents();
        EXPECT_EQ(messages.count(), 0);
        EXPECT_FALSE(upper->HoldsEditInProgress());
        EXPECT_EQ(grids.upper.held(), "7 2 3 4 5 6 7 8 9 10");
        EXPECT_EQ(upper->horizontalScrollBar()->value(), 1);
        EXPECT_EQ(lower->horizontalScrollBar()->value(), 1);
        EXPECT_TRUE(upper->hasFocus());
        testsupport::TypeKeys(QStringLiteral("5"));
        EXPECT_TRUE(upper->HoldsEditInProgress());
        EXPECT_FALSE(lower->HoldsEditInProgress());
    }
}

} // namespace scroll_bar_press_keys
