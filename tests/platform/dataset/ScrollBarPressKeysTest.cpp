// Two grids that scroll together, an amount typed in the upper one, then a press on a scroll
// bar of either: the press ends the edit (the amount written), the grids move, and the keys
// typed next stay with the upper grid, where the amount was typed: a digit opens its cell
// again. (A press on a scroll bar gives the keyboard to the grid below the bar, as a press on a
// control that takes no focus gives it to the first one above it that does.)
#include <gtest/gtest.h>

#include "LinkedScroll.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataGrid.h"
#include "platform/ui/ScriptedMessages.h"
#include "tests/support/TypeKeys.h"

#include <QApplication>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace platform::ds;

namespace scroll_bar_press_keys {
namespace {

struct Amounts {
    ClientDataSet cds;
    DataSource src{&cds};
    DataGrid *grid;
    explicit Amounts(QWidget *window) : grid(new DataGrid(window))
    {
        cds.AddField("NAMN", FieldType::String, 40);
        QStringList lines{"NAMN\t20\tNamn\tT\t"};
        for (int c = 1; c <= 10; ++c) {
            cds.AddField(QStringLiteral("V%1").arg(c), FieldType::Float).SetMaxValue(100);
            lines << QStringLiteral("V%1\t8\tNivå %1\tF\t").arg(c);
        }
        cds.CreateDataSet();
        for (int r = 1; r <= 4; ++r)
            cds.AppendRecord({QStringLiteral("Fodermedel %1").arg(r), 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0});
        cds.First();
        grid->SetDataSource(&src);
        grid->SetSelected(lines);
        grid->SetFixedCols(1);
    }
};

} // namespace

TEST(ScrollBarPressKeys, StayWithTheGridWhoseCellWasTypedIn)
{
    for (const bool lowerBar : {true, false}) {
        SCOPED_TRACE(lowerBar ? "the lower grid's bar" : "the upper grid's bar");
        platform::ui::ScriptedMessages messages;
        QWidget window;
        Amounts upper(&window), lower(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(upper.grid);
        layout->addWidget(lower.grid);
        DataGrid::ScrollTogether(upper.grid, lower.grid);
        window.resize(upper.grid->CharWidth() * 45, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
        ASSERT_GT(upper.grid->horizontalScrollBar()->maximum(), 0);
        upper.grid->setFocus();
        upper.grid->setCurrentIndex(upper.grid->Model()->index(0, 1));
        testsupport::TypeKeys(QStringLiteral("7"));
        ASSERT_TRUE(upper.grid->HoldsEditInProgress());
        gridview::ClickArrow((lowerBar ? lower : upper).grid->horizontalScrollBar());
        QApplication::processEvents();
        EXPECT_EQ(messages.count(), 0);
        EXPECT_FALSE(upper.grid->HoldsEditInProgress());
        EXPECT_EQ(upper.cds.FieldByName("V1").AsFloat(), 7.0);
        EXPECT_EQ(upper.grid->horizontalScrollBar()->value(), 1);
        EXPECT_EQ(lower.grid->horizontalScrollBar()->value(), 1);
        EXPECT_TRUE(upper.grid->hasFocus());
        testsupport::TypeKeys(QStringLiteral("5"));
        EXPECT_TRUE(upper.grid->HoldsEditInProgress());
        EXPECT_FALSE(lower.grid->HoldsEditInProgress());
    }
}

} // namespace scroll_bar_press_keys
