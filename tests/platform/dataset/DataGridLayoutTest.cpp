// What the grid shows fits where it is shown: column widths in characters
// hold that many digits, every title is whole in its title row, the frozen
// columns stay on the rows of the scrolling part and follow the grid's mouse
// tracking, Enter can walk down a column as values are typed, and a value
// that only the current row shows is painted anew when the current row moves.
#include <gtest/gtest.h>

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataGrid.h"
#include "tests/support/ScreenShows.h"
#include "tests/support/WheelNotch.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <functional>

using namespace platform::ds;

namespace {

struct Rows {
    ClientDataSet cds;
    DataSource src{&cds};
    DataGrid grid;
    explicit Rows(int count)
    {
        cds.AddField("NR", FieldType::Integer);
        cds.AddField("NAMN", FieldType::String, 40);
        cds.AddField("PRIS", FieldType::Float);
        cds.AddField("DATUM", FieldType::String, 10);
        for (int c = 1; c <= 6; ++c)
            cds.AddField(QStringLiteral("V%1").arg(c), FieldType::Float);
        cds.CreateDataSet();
        for (int r = 1; r <= count; ++r)
            cds.AppendRecord({r, QStringLiteral("Fodermedel %1").arg(r), QVariant(), QStringLiteral("2027-01-15"), -1549.5,
                              100.0, 1, 2, 3, 4});
        cds.First();
        grid.SetDataSource(&src);
    }
    QModelIndex cell(int row, int col) { return grid.Model()->index(row, col); }
};

QString cellText(DataGrid &grid, int row, int col) { return grid.Model()->index(row, col).data().toString(); }

} // namespace

TEST(DataGridLayout, ColumnsInCharactersHoldTheirDigitsAndTitlesAreWhole)
{
    Rows r(3);
    r.grid.SetTitleLines(1);
    // widths in characters as the forms give them; titles of one to three lines,
    // single words longer than their column
    r.grid.SetSelected({"NR\t3\tRgn\tF\t", "NAMN\t12\tNamn\tF\t", "PRIS\t5\tBehandling\tF\t",
                        "DATUM\t10\tDatum\tF\t", "V1\t7\tStall-platser\tF\t", "V2\t5\tGrupp nr\tF\t",
                        "V3\t4\tAndel % av TS\tF\t", "V4\t6\tKalvn~nr~(dagar)\tF\t", "V5\t6\tHemmaförbrukning\tF\t",
                        "V6\t6\tA\tF\t"});
    r.grid.resize(1200, 300);
    r.grid.show();
    QApplication::processEvents();
    const QFontMetrics fm(r.grid.font());
    auto *header = static_cast<GroupHeader *>(r.grid.horizontalHeader());
    for (int c = 0; c < r.grid.ColumnCount(); ++c) {
        // a column of n characters holds n digits
        const int chars = r.grid.Columns()[c].Width;
        EXPECT_GE(r.grid.columnWidth(c), fm.horizontalAdvance(QString(chars, QLatin1Char('0'))) + 6) << c;
        const QString title = r.grid.Model()->headerData(c, Qt::Horizontal).toString();
        const QFontMetrics tm(header->TitleFont(c));
        // no word of a title is wider than its section, the wrapped title fits the row
        for (const QString &word : title.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
            EXPECT_LE(tm.horizontalAdvance(word) + 2 * GroupHeader::kTitlePadding, header->sectionSize(c))
                << title.toStdString();
        const QRect used = tm.boundingRect(QRect(0, 0, header->sectionSize(c) - 2 * GroupHeader::kTitlePadding, 1000),
                                           Qt::AlignLeft | Qt::TextWordWrap, title);
        EXPECT_LE(used.height() + 2, header->height()) << title.toStdString();
    }
    // the three-line title sets the row's height
    EXPECT_GE(header->height(), 3 * fm.lineSpacing());
    // the cells' texts are whole in their columns
    for (int c : {0, 2, 3, 5})
        EXPECT_LE(fm.horizontalAdvance(cellText(r.grid, 0, c)) + 6, r.grid.columnWidth(c)) << c;
}

TEST(DataGridLayout, FrozenColumnsStayOnTheRowsOfTheScrollingPart)
{
    Rows r(60);
    r.grid.SetSelected({"NAMN\t12\tNamn\tF\t", "PRIS\t8\tPris\tF\t", "DATUM\t10\tDatum\tF\t", "V1\t30\tV1\tF\t",
                        "V2\t30\tV2\tF\t"});
    r.grid.SetFixedCols(1);
    r.grid.resize(400, 220);   // narrow enough for a horizontal scroll bar
    r.grid.show();
    QApplication::processEvents();
    auto *frozen = r.grid.findChild<QTableView *>();
    ASSERT_TRUE(frozen);
    auto sameRows = [&] {
        const int y = r.grid.viewport()->height() / 2;
        return frozen->rowAt(y) == r.grid.rowAt(y) && frozen->rowAt(2) == r.grid.rowAt(2);
    };
    // by the scroll bar, to the end and back, and by moving the current row
    for (int value : {10, r.grid.verticalScrollBar()->maximum(), 3}) {
        r.grid.verticalScrollBar()->setValue(value);
        QApplication::processEvents();
        EXPECT_TRUE(sameRows()) << value;
    }
    r.cds.Last();
    QApplication::processEvents();
    EXPECT_TRUE(sameRows());
    // rows that come after the grid was shown
    r.cds.First();
    for (int i = 0; i < 40; ++i)
        r.cds.AppendRecord({100 + i, QStringLiteral("Ny %1").arg(i), 1.0, QString(), 0, 0, 0, 0, 0, 0});
    r.grid.verticalScrollBar()->setValue(r.grid.verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_TRUE(sameRows());
}

// A grid with room for one row of two, as a window's upper list of mixtures, on its last row:
// the frozen columns show the rows of the scrolling part when it opens (its frozen columns set
// before it shows, on a grid laid out on its last row before its window shows, or once it
// shows, as a window applies its columns when it is activated),
// after the list changes (a row added, the list emptied and filled again, a row deleted) and
// after every notch of the wheel over either part.
TEST(DataGridLayout, FrozenColumnsShowTheScrollingPartsRowsAtOpeningAfterAChangeAndEveryNotch)
{
    enum class Frozen { BeforeItShows, OnItsLastRowNotShownYet, OnceItShows };
    for (const Frozen when : {Frozen::BeforeItShows, Frozen::OnItsLastRowNotShownYet, Frozen::OnceItShows}) {
        SCOPED_TRACE(int(when));
        Rows r(2);
        r.grid.SetTitleLines(4);
        r.grid.SetSelected({"NAMN\t12\tNamn\tF\t", "PRIS\t8\tPris\tF\t", "DATUM\t10\tDatum\tF\t",
                            "V1\t30\tV1\tF\t", "V2\t30\tV2\tF\t"});
        if (when == Frozen::BeforeItShows)
            r.grid.SetFixedCols(2);
        r.cds.Last();
        r.grid.resize(400, r.grid.horizontalHeader()->sizeHint().height() + r.grid.verticalHeader()->defaultSectionSize()
                               + r.grid.horizontalScrollBar()->sizeHint().height() + 2 * r.grid.frameWidth());
        if (when == Frozen::OnItsLastRowNotShownYet) {
            // laid out in its window before the window shows, on the current row
            r.grid.doItemsLayout();
            static_cast<QAbstractItemView &>(r.grid).scrollTo(r.grid.currentIndex());
            ASSERT_EQ(r.grid.verticalScrollBar()->value(), 1);
            r.grid.SetFixedCols(2);
        }
        r.grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&r.grid));
        QApplication::processEvents();
        if (when == Frozen::OnceItShows) {
            ASSERT_EQ(r.grid.verticalScrollBar()->value(), 1);
            r.grid.SetFixedCols(2);
            QApplication::processEvents();
        }
        auto *frozen = r.grid.findChild<QTableView *>();
        ASSERT_TRUE(frozen);
        // the rows each part shows at the top, in the middle and at the bottom of the rows' area
        const auto rowsShown = [&](const QTableView &view) {
            const int h = r.grid.viewport()->height();
            return QList<int>{view.rowAt(1), view.rowAt(h / 2), view.rowAt(h - 2), view.rowViewportPosition(0)};
        };
        EXPECT_EQ(rowsShown(*frozen), rowsShown(r.grid)) << "opened";
        EXPECT_EQ(r.grid.rowAt(1), 1);
        const std::pair<const char *, std::function<void()>> changes[] = {
            {"a row added",
             [&] { r.cds.AppendRecord({3, QStringLiteral("Fodermedel 3"), 1.0, QString(), 0, 0, 0, 0, 0, 0}); }},
            {"emptied and filled",
             [&] {
                 r.cds.EmptyDataSet();
                 for (int i = 1; i <= 3; ++i)
                     r.cds.AppendRecord({i, QStringLiteral("Ny %1").arg(i), 1.0, QString(), 0, 0, 0, 0, 0, 0});
             }},
            {"the first row deleted",
             [&] {
                 r.cds.First();
                 r.cds.Delete();
                 r.cds.Last();
             }},
        };
        for (const auto &[what, change] : changes) {
            change();
            QApplication::processEvents();
            EXPECT_EQ(rowsShown(*frozen), rowsShown(r.grid)) << what;
        }
        for (int notch : {1, 1, -1, -1, 1}) {
            for (QWidget *over : {r.grid.viewport(), frozen->viewport()}) {
                testsupport::WheelNotch(over, over->rect().center(), notch);
                QApplication::processEvents();
                EXPECT_EQ(rowsShown(*frozen), rowsShown(r.grid)) << "a notch of " << notch;
            }
        }
    }
}

TEST(DataGridLayout, MovingInAFrozenColumnKeepsTheScrollingPartWhereItIs)
{
    Rows r(60);
    r.grid.SetSelected({"NAMN\t12\tNamn\tF\t", "PRIS\t8\tPris\tF\t", "DATUM\t10\tDatum\tF\t", "V1\t30\tV1\tF\t",
                        "V2\t30\tV2\tF\t"});
    r.grid.SetFixedCols(1);
    r.grid.resize(400, 220);
    r.grid.show();
    QApplication::processEvents();
    r.grid.setFocus();
    r.grid.setCurrentIndex(r.cell(0, 0));
    QScrollBar *across = r.grid.horizontalScrollBar();
    across->setValue(across->maximum());
    QApplication::processEvents();
    ASSERT_GT(across->value(), 0);
    const int scrolled = across->value();
    auto *frozen = r.grid.findChild<QTableView *>();
    ASSERT_TRUE(frozen);
    // by a key, by the data set and by a click on a frozen cell: the row comes into view, the
    // scrolling part stays sideways where it was
    const std::pair<const char *, std::function<void()>> moves[] = {
        {"Down", [&] { QTest::keyClick(&r.grid, Qt::Key_Down); }},
        {"Last", [&] { r.cds.Last(); }},
        {"click", [&] { QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, frozen->visualRect(r.cell(frozen->rowAt(5), 0)).center()); }},
        {"First", [&] { r.cds.First(); }},
    };
    for (const auto &[name, move] : moves) {
        SCOPED_TRACE(name);
        move();
        QApplication::processEvents();
        EXPECT_EQ(r.grid.currentIndex().column(), 0);
        EXPECT_EQ(across->value(), scrolled);
        const int y = r.grid.rowViewportPosition(r.grid.currentIndex().row());
        EXPECT_GE(y, 0);
        EXPECT_LE(y + r.grid.rowHeight(0), r.grid.viewport()->height());
    }
    EXPECT_EQ(r.cds.RecNo(), 1);
}

TEST(DataGridLayout, FrozenColumnsFollowTheGridsMouseTracking)
{
    Rows r(5);
    r.grid.SetSelected({"NAMN\t12\tNamn\tF\t", "PRIS\t8\tPris\tF\t", "V1\t30\tV1\tF\t", "V2\t30\tV2\tF\t"});
    r.grid.SetFixedCols(1);
    r.grid.resize(400, 220);
    r.grid.show();
    QApplication::processEvents();
    QList<QPoint> heard;
    r.grid.OnMouseMove = [&](DataGrid &, Qt::KeyboardModifiers, int x, int y) { heard << QPoint(x, y); };
    // a move without a button over the first row's frozen cell, heard in grid coordinates
    auto moveOverFrozenCell = [&] {
        heard.clear();
        auto *frozen = r.grid.findChild<QTableView *>();
        if (!frozen)
            return false;
        const QPoint at = frozen->visualRect(r.cell(0, 0)).center();
        QTest::mouseMove(frozen->viewport(), at);
        QTest::mouseMove(frozen->viewport(), at + QPoint(1, 0));
        return !heard.isEmpty() && r.grid.DataColumn(r.grid.MouseCoord(heard.last().x(), heard.last().y()).X) == 0;
    };
    EXPECT_TRUE(moveOverFrozenCell()) << "tracked from the start";
    r.grid.setMouseTracking(false);
    EXPECT_FALSE(moveOverFrozenCell());
    // made anew while the grid does not track, then tracking again
    r.grid.SetFixedCols(0);
    r.grid.SetFixedCols(1);
    QApplication::processEvents();
    EXPECT_FALSE(moveOverFrozenCell());
    r.grid.setMouseTracking(true);
    EXPECT_TRUE(moveOverFrozenCell());
    r.grid.SetFixedCols(0);
    r.grid.SetFixedCols(1);
    QApplication::processEvents();
    EXPECT_TRUE(moveOverFrozenCell()) << "made anew while the grid tracks";
}

TEST(DataGridLayout, EnterWalksDownAColumnWhenAskedTo)
{
    for (bool down : {true, false}) {
        Rows r(5);
        r.grid.SetSelected({"NAMN\t12\tNamn\tF\t", "PRIS\t8\tPris\tF\t"});
        r.grid.SetEnterMovesDown(down);
        r.grid.resize(400, 220);
        r.grid.show();
        QApplication::setActiveWindow(&r.grid);
        r.grid.setFocus();
        QApplication::processEvents();
        r.grid.setCurrentIndex(r.cell(0, 1));
        for (const char *price : {"60", "250", "300", "900"}) {
            // the first key opens the cell's editor, which takes the rest
            QTest::keyClick(&r.grid, price[0]);
            QTest::keyClicks(QApplication::focusWidget(), price + 1);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QApplication::processEvents();   // the editor commits after the key
        }
        r.cds.CheckBrowseMode();
        QStringList prices;
        for (r.cds.First(); !r.cds.Eof(); r.cds.Next())
            prices << r.cds.FieldByName("PRIS").AsString();
        EXPECT_EQ(prices.join(' ').toStdString(), down ? "60 250 300 900 " : "900    ") << down;
    }
}

TEST(DataGridLayout, AValueThatFollowsTheCurrentRowIsRepaintedOnTheRowsLeftAndEntered)
{
    // a mark that only the current row shows, as a total of the current record's details
    ClientDataSet cds;
    cds.AddField("NR", FieldType::Integer);
    cds.AddField("NAMN", FieldType::String, 40);
    cds.AddField("V1", FieldType::Float);
    Field &frozenMark = cds.AddCalculatedField("TOTAL", FieldType::String, 10);
    Field &mark = cds.AddCalculatedField("MARK", FieldType::String, 10);
    cds.CreateDataSet();
    for (int n = 1; n <= 4; ++n)
        cds.AppendRecord({n, QStringLiteral("Blandning %1").arg(n), 1.0});
    int current = 0;
    cds.AfterScroll = [&](DataSet &ds) { current = ds.FieldByName("NR").AsInteger(); };
    for (Field *f : {&frozenMark, &mark})
        f->OnGetText = [&](Field &field, QString &text, bool) {
            text = field.GetDataSet().FieldByName("NR").AsInteger() == current ? QStringLiteral("%1,00").arg(current)
                                                                              : QString();
        };
    cds.First();
    DataSource src(&cds);
    DataGrid grid;
    grid.SetDataSource(&src);
    grid.SetSelected({"NAMN\t12\tNamn\tF\t", "TOTAL\t8\tGiva\tF\t", "V1\t30\tV1\tF\t", "MARK\t8\tGiva\tF\t"});
    grid.SetFixedCols(2);
    grid.resize(700, 220);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QApplication::processEvents();
    auto *frozen = grid.findChild<QTableView *>();
    ASSERT_TRUE(frozen);
    // every row's marks as the screen shows them are what the grid paints now
    auto marksShownFresh = [&](const char *step) {
        QApplication::processEvents();
        for (int row = 0; row < 4; ++row) {
            const QModelIndex fixed = grid.Model()->index(row, 1), scrolling = grid.Model()->index(row, 3);
            EXPECT_TRUE(testsupport::ScreenShowsWhatIsPaintedNow(frozen->viewport(), frozen->visualRect(fixed)))
                << step << " row " << row;
            EXPECT_TRUE(testsupport::ScreenShowsWhatIsPaintedNow(grid.viewport(), grid.visualRect(scrolling)))
                << step << " row " << row;
        }
    };
    marksShownFresh("shown");
    // a click on a row's name (in the frozen part, where the user sees it), then the arrow key
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, frozen->visualRect(grid.Model()->index(2, 0)).center());
    ASSERT_EQ(current, 3);
    marksShownFresh("click");
    QTest::keyClick(&grid, Qt::Key_Down);
    ASSERT_EQ(current, 4);
    marksShownFresh("key");
    // a move of the data set by the program
    cds.First();
    marksShownFresh("program");
}
