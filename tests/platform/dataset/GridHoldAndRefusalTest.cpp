// What a grid's keys do after a double-click whose action opened a window, and
// after a click whose move the data set refused, with real clicks and keys in a
// window of the program's kind (a feed list with its number and name frozen).
// After the action's window is closed, the name under the double-click is not
// chosen for typing, but a key move chooses the cell it reaches (a digit or a
// letter then types into it) and F2 opens the name's editor. A click on another
// row that the data set refuses leaves the current cell and the selection on
// the data set's row, and a digit typed next goes into that row.
#include <gtest/gtest.h>

#include "CellTyping.h"

#include "platform/core/Exceptions.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataGrid.h"
#include "tests/support/GridCells.h"
#include "tests/support/TypeKeys.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <utility>

using namespace platform::ds;

// (a named namespace: the folder's test files are compiled together in batches)
namespace gridhold {

constexpr int kNr = 0, kName = 1, kV1 = 2, kV2 = 3;

// Feeds 1 to 8 with a number and a name frozen at the left and two amounts; a double-click
// opens the feed's window ("Fodermedelsuppgifter", closed by "Stäng") when `withWindow`.
struct FeedList {
    ClientDataSet cds;
    DataSource src{&cds};
    QWidget window;
    DataGrid *grid = new DataGrid(&window);
    QDialog *details = nullptr;

    explicit FeedList(bool withWindow)
    {
        cds.AddField("NR", FieldType::Integer);
        cds.AddField("NAMN", FieldType::String, 30);
        cds.AddField("V1", FieldType::Float);
        cds.AddField("V2", FieldType::Float);
        cds.CreateDataSet();
        for (int r = 1; r <= 8; ++r)
            cds.AppendRecord({r, QStringLiteral("Fodermedel %1").arg(r), 1.0, 2.0});
        cds.First();
        grid->SetDataSource(&src);
        grid->SetSelected({"NR\t4\tNr\tT\t", "NAMN\t20\tNamn\tF\t", "V1\t8\tNivå 1\tF\t", "V2\t8\tNivå 2\tF\t"});
        grid->SetFixedCols(2);
        if (withWindow)
            grid->OnDblClick = [this](DataGrid &) { openDetails(); };
        (new QVBoxLayout(&window))->addWidget(grid);
        window.resize(520, 300);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        grid->setFocus();
    }
    void openDetails()
    {
        details = new QDialog(&window);
        details->setWindowTitle(QStringLiteral("Fodermedelsuppgifter"));
        auto *close = new QPushButton(QStringLiteral("Stäng"), details);
        QObject::connect(close, &QPushButton::clicked, details, &QDialog::accept);
        (new QVBoxLayout(details))->addWidget(close);
        details->show();
        details->activateWindow();
    }
    QModelIndex cell(int row, int column) const { return grid->Model()->index(row, column); }
    // The current cell as (row, column).
    std::pair<int, int> current() const { return {grid->currentIndex().row(), grid->currentIndex().column()}; }
    // The stored value of a feed's field as text (the row being edited posted first).
    QString stored(int row, const char *field)
    {
        cds.CheckBrowseMode();
        return cds.BufferValue(row, cds.FieldByName(field)).toString();
    }
};

// A double-click on a feed's name opens its window; "Stäng" closes it. Then a key move to
// another cell chooses that cell for typing (a digit or a letter types into it), and F2 opens
// the name's own editor; the name is changed only where that was typed.
TEST(GridHoldAndRefusal, AfterADoubleClicksWindowAKeyMoveOrF2ChoosesTheCellForTyping)
{
    const struct {
        const char *what;
        Qt::Key key;
        const char *typed;
        int row, column;   // the cell the typing lands in
        QString value;     // stored there
    } cases[] = {
        {"Right, then a digit", Qt::Key_Right, "7\n", 2, kV1, "7"},
        {"Down, then a letter", Qt::Key_Down, "Havre\n", 3, kName, "Havre"},
        {"F2, then a letter", Qt::Key_F2, "Korn\n", 2, kName, "Korn"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FeedList f(true);
        const testsupport::CellSpot name = testsupport::CellShownAt(*f.grid, f.cell(2, kName));
        QTest::mouseClick(name.viewport, Qt::LeftButton, {}, name.center);
        QTest::mouseDClick(name.viewport, Qt::LeftButton, {}, name.center);
        QApplication::processEvents();
        ASSERT_TRUE(f.details && f.details->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.details));
        EXPECT_FALSE(f.grid->HoldsEditInProgress());
        QPushButton *close = f.details->findChild<QPushButton *>();
        QTest::mouseClick(close, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_FALSE(f.details->isVisible());
        f.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
        ASSERT_EQ(QApplication::focusWidget(), f.grid);
        ASSERT_EQ(f.current(), std::pair(2, kName));

        testsupport::PressKey(c.key);
        EXPECT_EQ(f.current(), std::pair(c.row, c.column));
        testsupport::TypeKeys(QString::fromUtf8(c.typed));
        QApplication::processEvents();
        EXPECT_FALSE(f.grid->HoldsEditInProgress());
        EXPECT_EQ(f.stored(c.row, c.column == kName ? "NAMN" : "V1"), c.value);
        if (c.row != 2 || c.column != kName)
            EXPECT_EQ(f.stored(2, "NAMN"), "Fodermedel 3");
    }
}

// The data set refuses every move (its BeforeScroll aborts): a real click on a cell of
// another row, in the scrolling part or the frozen one, leaves the current cell and the
// selection on the data set's row, in the clicked column, and "5" Enter typed next lands in
// the data set's row, not the clicked one.
TEST(GridHoldAndRefusal, AfterARefusedClickATypedDigitGoesIntoTheDataSetsRow)
{
    const struct {
        const char *what;
        int column;
        const char *field;
        QString typed, clickedRowValue;
    } cases[] = {
        {"an amount", kV2, "V2", "5", "2"},
        {"a frozen name", kName, "NAMN", "5", "Fodermedel 5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FeedList f(false);
        testsupport::ClickCell(*f.grid, f.cell(1, kV1));
        ASSERT_EQ(f.cds.FieldByName("NR").AsInteger(), 2);
        f.cds.BeforeScroll = [](DataSet &) { throw platform::EAbort(); };
        testsupport::ClickCell(*f.grid, f.cell(4, c.column));
        QApplication::processEvents();
        EXPECT_EQ(f.cds.FieldByName("NR").AsInteger(), 2);
        EXPECT_EQ(f.current(), std::pair(1, c.column));
        EXPECT_EQ(f.grid->selectionModel()->selectedIndexes(), QModelIndexList{f.cell(1, c.column)});
        testsupport::TypeKeys(QStringLiteral("5\n"));
        QApplication::processEvents();
        EXPECT_FALSE(f.grid->HoldsEditInProgress());
        EXPECT_EQ(f.stored(1, c.field), c.typed);
        EXPECT_EQ(f.stored(4, c.field), c.clickedRowValue);
        f.cds.BeforeScroll = nullptr;
    }
}

// "500" refused by Enter in an amount of a feed list whose double-click opens the feed's window,
// then a double-click on another feed's amount, pressed before: in the window in front (whose
// press takes the keyboard from the amount, a leave refused again) and in a window behind
// another one (whose press reaches the grid with the amount still holding the keyboard of its
// window), the feed's window does not open, the current cell stays on the refused amount with
// "500" in its editor, nothing more is told and nothing is stored.
TEST(GridHoldAndRefusal, ADoubleClickOverARefusedTextDoesNothing)
{
    for (const bool inFront : {true, false}) {
        SCOPED_TRACE(inFront ? "the window in front" : "the window behind another one");
        FeedList f(true);
        f.cds.FieldByName("V1").SetMaxValue(100);
        QStringList told;
        SetDataErrorHandler([&told](const QString &m) { told << m; });
        const QModelIndex other = f.cell(4, kV2);
        testsupport::ClickCell(*f.grid, other);
        f.grid->setCurrentIndex(f.cell(2, kV1));
        testsupport::TypeKeys(QStringLiteral("500\n"));
        QApplication::processEvents();
        ASSERT_EQ(told.size(), 1);
        QWidget *editor = f.grid->CellEditor(f.cell(2, kV1));
        ASSERT_TRUE(editor);
        QWidget front;
        if (!inFront) {
            front.show();
            front.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&front));
        }
        const testsupport::CellSpot spot = testsupport::CellShownAt(*f.grid, other);
        QTest::mouseDClick(spot.viewport, Qt::LeftButton, {}, spot.center);
        QApplication::processEvents();
        EXPECT_FALSE(f.details) << "the feed's window opened";
        EXPECT_EQ(f.current(), std::pair(2, kV1));
        EXPECT_EQ(f.grid->CellEditor(f.cell(2, kV1)), editor);
        EXPECT_EQ(celltyping::EditorText(editor), "500");
        EXPECT_EQ(told.size(), 1) << told.join(u'|').toStdString();
        EXPECT_EQ(f.cds.BufferValue(2, f.cds.FieldByName("V1")).toDouble(), 1.0);
        SetDataErrorHandler(nullptr);
    }
}

} // namespace gridhold
