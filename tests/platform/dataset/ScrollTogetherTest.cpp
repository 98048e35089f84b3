// Grids that scroll together (a window's amounts above the results of the same columns) move as
// one, and a refused text in either keeps both where they are, told once, whatever the user
// scrolls with. Every cell editor, frozen or not, closes through the grid's own rules. Beside
// frozen columns one notch or arrow moves one column and the bar shows where the view is; a grid
// without frozen columns scrolls by pixels. A double-click whose action opened nothing leaves the
// cell as a click does.
#include <gtest/gtest.h>

#include "CurrentCellShown.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataGrid.h"
#include "platform/ui/ScriptedMessages.h"
#include "tests/support/TypeKeys.h"
#include "tests/support/WheelNotch.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using namespace platform::ds;

// (the folder's tests are compiled together: the names here are this file's own)
namespace scroll_together {
namespace {

constexpr int kNameCol = 1, kV1 = 2, kV2 = 3;

// Feeds with a number and a name and eight amounts, each at most 100.
struct Feeds {
    ClientDataSet cds;
    DataSource src{&cds};
    explicit Feeds(int rows = 12)
    {
        cds.AddField("NR", FieldType::Integer);
        cds.AddField("NAMN", FieldType::String, 40);
        for (int c = 1; c <= 8; ++c)
            cds.AddField(QStringLiteral("V%1").arg(c), FieldType::Float).SetMaxValue(100);
        cds.CreateDataSet();
        for (int r = 1; r <= rows; ++r)
            cds.AppendRecord({r, QStringLiteral("Fodermedel %1").arg(r), 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0});
        cds.First();
    }
    QList<double> amounts(int nr)
    {
        cds.CheckBrowseMode();
        EXPECT_TRUE(cds.Locate("NR", nr));
        QList<double> values;
        for (int c = 1; c <= 8; ++c)
            values << cds.FieldByName(QStringLiteral("V%1").arg(c)).AsFloat();
        return values;
    }
    // An amount as the row holds it, without posting (a refused text stays in its editor).
    double held(int row, int level)
    {
        return cds.BufferValue(row, cds.FieldByName(QStringLiteral("V%1").arg(level))).toDouble();
    }
    QString name(int nr)
    {
        cds.CheckBrowseMode();
        EXPECT_TRUE(cds.Locate("NR", nr));
        return cds.FieldByName("NAMN").AsString();
    }
};

QStringList columnLines(bool nameTakesInput, int amounts = 8)
{
    QStringList lines{"NR\t4\tNr\tT\t", nameTakesInput ? "NAMN\t20\tNamn\tF\t" : "NAMN\t20\tNamn\tT\t"};
    for (int c = 1; c <= amounts; ++c)
        lines << QStringLiteral("V%1\t8\tNivå %1\tF\t").arg(c);
    return lines;
}

void setUp(DataGrid &grid, Feeds &feeds, bool nameTakesInput = false)
{
    grid.SetDataSource(&feeds.src);
    grid.SetSelected(columnLines(nameTakesInput));
    grid.SetFixedCols(2);
}

// The text of a cell editor.
QString editorText(QWidget *editor)
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line && editor)
        line = editor->findChild<QLineEdit *>();
    return line ? line->text() : QString();
}

// A press of the left button at `at` on a scroll bar, and its release.
void ClickBar(QScrollBar *bar, QPoint at)
{
    QTest::mousePress(bar, Qt::LeftButton, {}, at);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
    QApplication::processEvents();
}
QPoint RightArrow(QScrollBar *bar) { return QPoint(bar->width() - 4, bar->height() / 2); }
QPoint TrackRightOfThumb(QScrollBar *bar) { return QPoint(bar->width() - bar->height() - 6, bar->height() / 2); }

// The column the scrolling part shows first, as a place in the grid's order after the frozen
// columns: what the sideways bar must say.
int FirstShownPlace(const DataGrid &grid)
{
    return grid.horizontalHeader()->visualIndex(grid.columnAt(0)) - grid.FixedCols();
}

// Amounts above, results below (both typed in), in a window too narrow for every level.
struct TwoGrids {
    Feeds amountRows, resultRows;
    QWidget window;
    DataGrid *amounts = new DataGrid(&window);
    DataGrid *results = new DataGrid(&window);
    platform::ui::ScriptedMessages messages;

    TwoGrids()
    {
        setUp(*amounts, amountRows);
        setUp(*results, resultRows);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(amounts);
        layout->addWidget(results);
        DataGrid::ScrollTogether(amounts, results);
        SetDataErrorHandler([](const QString &m) { platform::ui::MessageDlg(m, platform::ui::mtError, platform::ui::mbOKOnly); });
        window.resize(amounts->CharWidth() * 60 + 80, 420);
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
    }
    ~TwoGrids() { SetDataErrorHandler(nullptr); }
    // Both grids at the same sideways place, each showing what its bar says.
    void expectTogetherAt(int value)
    {
        for (DataGrid *g : {amounts, results}) {
            EXPECT_EQ(g->horizontalScrollBar()->value(), value) << g->objectName().toStdString();
            EXPECT_EQ(FirstShownPlace(*g), value);
        }
    }
};

} // namespace

// "500" typed in an amount, then every way the user scrolls sideways, over either grid, again
// and again: the program lives, one message, both grids where they were, the text still in its
// editor, nothing stored. Escape stores nothing and the grids scroll as one again.
TEST(ScrollTogether, ARefusedTextKeepsBothGridsWhereTheyAreToldOnce)
{
    const struct {
        const char *name;
        std::function<void(TwoGrids &)> scroll;
    } ways[] = {
        {"a swipe over the amounts", [](TwoGrids &t) { testsupport::SwipeNotch(t.amounts->viewport(), QPoint(t.amounts->viewport()->width() - 5, 8)); }},
        {"a swipe over the results", [](TwoGrids &t) { testsupport::SwipeNotch(t.results->viewport(), QPoint(t.results->viewport()->width() - 5, 8)); }},
        {"the right arrow of the amounts' bar", [](TwoGrids &t) { ClickBar(t.amounts->horizontalScrollBar(), RightArrow(t.amounts->horizontalScrollBar())); }},
        {"the track of the results' bar", [](TwoGrids &t) { ClickBar(t.results->horizontalScrollBar(), TrackRightOfThumb(t.results->horizontalScrollBar())); }},
        {"the wheel over the results' bar", [](TwoGrids &t) { testsupport::WheelNotch(t.results->horizontalScrollBar(), -1); }},
        {"the bar moved", [](TwoGrids &t) { t.results->horizontalScrollBar()->setValue(2); }},
    };
    for (const auto &first : ways) {
        SCOPED_TRACE(first.name);
        TwoGrids t;
        t.amounts->setFocus();
        t.amounts->setCurrentIndex(t.amounts->Model()->index(2, kV1));
        testsupport::TypeKeys("500");
        first.scroll(t);
        for (int round = 0; round < 2; ++round)
            for (const auto &again : ways)
                again.scroll(t);
        t.window.resize(t.window.width() - 40, t.window.height());
        QApplication::processEvents();
        EXPECT_EQ(t.messages.count(), 1) << t.messages.texts().join(u'|').toStdString();
        t.expectTogetherAt(0);
        ASSERT_TRUE(t.amounts->HoldsRefusedText());
        EXPECT_EQ(editorText(t.amounts->CellEditor(t.amounts->currentIndex())), "500");
        EXPECT_EQ(t.amountRows.held(2, 1), 1.0);
        testsupport::PressKey(Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(t.amounts->HoldsEditInProgress());
        EXPECT_EQ(t.amountRows.amounts(3), (QList<double>{1, 2, 3, 4, 5, 6, 7, 8}));
        testsupport::SwipeNotch(t.results->viewport(), QPoint(20, 8));
        t.expectTogetherAt(1);
        EXPECT_EQ(t.messages.count(), 1);
    }
}

// A text typed in the results grid (not refused) is stored before a swipe over the amounts moves
// both; a refused one there keeps the amounts still as well.
TEST(ScrollTogether, AnEditInThePartnerEndsBeforeEitherScrolls)
{
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        TwoGrids t;
        t.results->setFocus();
        t.results->setCurrentIndex(t.results->Model()->index(0, kV1));
        testsupport::TypeKeys(refused ? "500" : "50");
        testsupport::SwipeNotch(t.amounts->viewport(), QPoint(t.amounts->viewport()->width() - 5, 8));
        QApplication::processEvents();
        t.expectTogetherAt(refused ? 0 : 1);
        EXPECT_EQ(t.messages.count(), refused ? 1 : 0);
        EXPECT_EQ(t.results->HoldsEditInProgress(), refused);
        EXPECT_EQ(t.resultRows.held(0, 1), refused ? 1.0 : 50.0);
    }
}

// A frozen name typed in batch entry: Enter walks down the names, Tab goes on to the next input
// cell, F2 and Shift+Tab into a frozen cell open its editor where it shows, Escape ends it.
TEST(ScrollTogether, AFrozenCellsEditorClosesThroughTheGridsRules)
{
    Feeds feeds;
    DataGrid grid;
    setUp(grid, feeds, true);
    grid.SetEnterMovesDown(true);
    grid.resize(grid.CharWidth() * 50 + 80, 300);
    grid.show();
    QApplication::setActiveWindow(&grid);
    QApplication::processEvents();
    QTableView *frozen = gridview::FrozenPart(grid);
    ASSERT_TRUE(frozen);
    auto cell = [&](int row, int column) { return grid.Model()->index(row, column); };
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, frozen->visualRect(cell(0, kNameCol)).center());
    testsupport::TypeKeys("Havre X\nKorn Y\n");
    QApplication::processEvents();
    EXPECT_EQ(feeds.name(1), "Havre X");
    EXPECT_EQ(feeds.name(2), "Korn Y");
    EXPECT_EQ(feeds.name(3), "Fodermedel 3");
    EXPECT_EQ(grid.currentIndex(), cell(2, kNameCol));
    EXPECT_EQ(QApplication::focusWidget(), &grid);

    testsupport::TypeKeys("Ärt\t");
    QApplication::processEvents();
    EXPECT_EQ(feeds.name(3), "Ärt");
    EXPECT_EQ(grid.currentIndex(), cell(2, kV1)) << "Tab goes on to the first amount";
    EXPECT_TRUE(grid.HoldsEditInProgress());
    testsupport::PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(grid.currentIndex(), cell(2, kNameCol));
    ASSERT_TRUE(grid.CellEditor(cell(2, kNameCol)));
    EXPECT_EQ(grid.CellEditor(cell(2, kNameCol))->parentWidget(), frozen->viewport());
    testsupport::PressKey(Qt::Key_Escape);
    EXPECT_FALSE(grid.HoldsEditInProgress());
    EXPECT_EQ(QApplication::focusWidget(), &grid);

    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    grid.setCurrentIndex(cell(5, kNameCol));
    testsupport::PressKey(Qt::Key_F2);
    ASSERT_TRUE(grid.CellEditor(cell(5, kNameCol)));
    EXPECT_EQ(grid.CellEditor(cell(5, kNameCol))->parentWidget(), frozen->viewport());
    EXPECT_TRUE(gridview::CurrentCellShown(grid));
    testsupport::TypeKeys("\n");
    EXPECT_EQ(grid.currentIndex(), cell(6, kNameCol));
    EXPECT_EQ(feeds.name(6), "Fodermedel 6");
}

// Beside frozen columns one notch, one arrow click or one touch of a held arrow moves one column,
// and the bar says which column shows first after every change of columns, size or rows; a press
// in the track pages.
TEST(ScrollTogether, OneNotchMovesOneColumnAndTheBarShowsWhereTheViewIs)
{
    Feeds feeds;
    DataGrid grid;
    setUp(grid, feeds);
    grid.resize(grid.CharWidth() * 44 + 80, 300);
    grid.show();
    QApplication::processEvents();
    QScrollBar *bar = grid.horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 2);
    testsupport::SwipeNotch(grid.viewport(), QPoint(20, 8));
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(grid.columnAt(0), kV2);
    ClickBar(bar, RightArrow(bar));
    EXPECT_EQ(bar->value(), 2);
    testsupport::SwipeNotch(grid.viewport(), QPoint(20, 8), 1);
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(FirstShownPlace(grid), 1);

    const struct {
        const char *name;
        std::function<void()> change;
    } changes[] = {
        {"more columns", [&] { grid.SetSelected(columnLines(false, 8)); }},
        {"fewer columns", [&] { grid.SetSelected(columnLines(false, 6)); }},
        {"made smaller", [&] { grid.resize(grid.width() - grid.CharWidth() * 10, grid.height()); }},
        {"made larger", [&] { grid.resize(grid.width() + grid.CharWidth() * 20, grid.height()); }},
        {"rows anew", [&] { feeds.cds.Refresh(); }},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.name);
        grid.resize(grid.CharWidth() * 44 + 80, 300);
        grid.SetSelected(columnLines(false, 8));
        QApplication::processEvents();
        bar->setValue(bar->maximum());
        QApplication::processEvents();
        c.change();
        QApplication::processEvents();
        EXPECT_EQ(FirstShownPlace(grid), bar->value());
        if (bar->value() > 0) {
            ClickBar(bar, QPoint(bar->height() + 3, bar->height() / 2));
            EXPECT_LT(bar->value(), bar->maximum()) << "a press in the track pages back";
            EXPECT_EQ(FirstShownPlace(grid), bar->value());
        }
    }
}

// Without frozen columns the grid scrolls by pixels: a last column that overflows by a little
// moves the first column by a little, never out of view.
TEST(ScrollTogether, AGridWithoutFrozenColumnsScrollsByPixels)
{
    Feeds feeds;
    DataGrid grid;
    grid.SetDataSource(&feeds.src);
    grid.SetSelected({"NAMN\t30\tFodermedel\tT\t", "V1\t8\tNivå 1\tF\t", "V2\t8\tNivå 2\tF\t"});
    int width = 2 * grid.frameWidth() + grid.verticalHeader()->width() + grid.verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < 3; ++c)
        width += grid.columnWidth(c);
    grid.resize(width - 30, 300);
    grid.show();
    QApplication::processEvents();
    QScrollBar *bar = grid.horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    auto nameShown = [&] {
        return grid.columnViewportPosition(0) + grid.columnWidth(0) > grid.CharWidth() * 10;
    };
    ClickBar(bar, RightArrow(bar));
    EXPECT_TRUE(nameShown()) << bar->value();
    testsupport::SwipeNotch(grid.viewport(), QPoint(20, 8));
    EXPECT_TRUE(nameShown()) << bar->value();
    for (int value = 0; value <= bar->maximum(); ++value) {
        bar->setValue(value);
        EXPECT_TRUE(nameShown()) << value;
    }
}

// A double-click whose action opens nothing leaves the cell as a click does: a digit then types
// into it. After an action that opened a window, a press on the empty room below the rows
// chooses no cell: a digit opens nothing until a cell is clicked.
TEST(ScrollTogether, ADoubleClickThatOpensNothingLeavesTheCellForTyping)
{
    for (const bool opens : {false, true}) {
        SCOPED_TRACE(opens);
        Feeds feeds(4);
        DataGrid grid;
        setUp(grid, feeds);
        QDialog details;
        grid.OnDblClick = [&](DataGrid &) {
            if (opens)
                details.show();
        };
        grid.resize(grid.CharWidth() * 50 + 80, 300);
        grid.show();
        QApplication::setActiveWindow(&grid);
        QApplication::processEvents();
        const QPoint at = grid.visualRect(grid.Model()->index(2, kV1)).center();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
        details.hide();
        QApplication::setActiveWindow(&grid);
        grid.setFocus();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(at.x(), grid.viewport()->height() - 5));
        testsupport::TypeKeys("9");
        EXPECT_EQ(grid.HoldsEditInProgress(), !opens);
        testsupport::TypeKeys("\n");
        EXPECT_EQ(feeds.amounts(3).value(0), opens ? 1.0 : 9.0);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
        testsupport::TypeKeys("8\n");
        EXPECT_EQ(feeds.amounts(3).value(0), 8.0) << "a click chooses the cell again";
    }
}

// The frozen part made anew again and again leaves nothing connected to the grid's bar (its
// value or its range), and rows added and taken away afterwards move the frozen part along.
TEST(ScrollTogether, AFrozenPartMadeAnewLeavesNoConnectionBehind)
{
    // the grid's own bar, of a kind that can count what follows it
    struct CountingBar : QScrollBar {
        int followers() const
        {
            return receivers(SIGNAL(valueChanged(int))) + receivers(SIGNAL(rangeChanged(int, int)));
        }
    };
    Feeds feeds;
    DataGrid grid;
    auto *bar = new CountingBar;
    grid.setVerticalScrollBar(bar);
    setUp(grid, feeds);
    grid.resize(400, 150);
    grid.show();
    QApplication::processEvents();
    const int before = bar->followers();
    for (int round = 0; round < 5; ++round) {
        grid.SetFixedCols(0);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        grid.SetFixedCols(2);
        QApplication::processEvents();
    }
    EXPECT_EQ(bar->followers(), before);
    grid.verticalScrollBar()->setValue(3);
    ASSERT_EQ(grid.verticalScrollBar()->value(), 3);
    EXPECT_EQ(gridview::FrozenPart(grid)->verticalScrollBar()->value(), 3);
    // rows change the bar's range: only the frozen part that shows follows it
    for (int nr = 13; nr <= 20; ++nr)
        feeds.cds.AppendRecord({nr, QStringLiteral("Fodermedel %1").arg(nr), 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0});
    QApplication::processEvents();
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_EQ(gridview::FrozenPart(grid)->verticalScrollBar()->value(), grid.verticalScrollBar()->value());
    feeds.cds.First();
    while (feeds.cds.RecordCount() > 3)
        feeds.cds.Delete();
    QApplication::processEvents();
    EXPECT_EQ(gridview::FrozenPart(grid)->verticalScrollBar()->value(), grid.verticalScrollBar()->value());
}

// A name opened by F2 and left as it stands writes nothing, whichever way the editor is left:
// the record stays in browse and no field change is heard.
TEST(ScrollTogether, AnEditorLeftUnchangedWritesNothing)
{
    const struct {
        const char *name;
        std::function<void(DataGrid &)> leave;
    } ways[] = {
        {"Enter", [](DataGrid &) { testsupport::PressKey(Qt::Key_Return); }},
        {"Tab", [](DataGrid &) { testsupport::PressKey(Qt::Key_Tab); }},
        {"a click on another row", [](DataGrid &g) {
             QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.Model()->index(4, kV1)).center());
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        Feeds feeds(6);
        DataGrid grid;
        setUp(grid, feeds, true);
        grid.SetFixedCols(0);
        int changes = 0;
        grid.OnFieldChanged = [&changes](DataGrid &, Field *) { ++changes; };
        grid.resize(grid.CharWidth() * 90 + 80, 300);
        grid.show();
        QApplication::setActiveWindow(&grid);
        grid.setFocus();
        QApplication::processEvents();
        grid.setCurrentIndex(grid.Model()->index(1, kNameCol));
        testsupport::PressKey(Qt::Key_F2);
        ASSERT_TRUE(grid.HoldsEditInProgress());
        way.leave(grid);
        QApplication::processEvents();
        EXPECT_EQ(feeds.cds.State(), DataSetState::Browse);
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(feeds.name(2), "Fodermedel 2");
    }
}

} // namespace scroll_together
