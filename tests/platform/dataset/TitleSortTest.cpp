// Sorting keeps the current record: a change of a table's index or order
// leaves the cursor on the row it was on, and a click on a grid's column
// title, in the frozen columns or the scrolling part, moves no current row,
// so a window that sorts on the click shows the same row current afterwards.
// A click on a frozen column's title or cell means that column also when the
// grid is scrolled sideways, not the scrolled column that lies under it.
#include <gtest/gtest.h>

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataGrid.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

using namespace platform::ds;

namespace {

// Feeds in the order they were added; "Korn" is neither first nor last in any order.
void addFeeds(ClientDataSet &cds)
{
    cds.AddField("NR", FieldType::Integer);
    cds.AddField("NAMN", FieldType::String, 40);
    cds.AddField("TS", FieldType::Float);
    cds.AddField("GRUPP", FieldType::Integer);
    cds.CreateDataSet();
    cds.AppendRecord({4, "Vete", 86.0, 1});
    cds.AppendRecord({2, "Korn", 85.0, 1});
    cds.AppendRecord({1, "Gräsensilage", 35.0, 2});
    cds.AppendRecord({3, "Ärter", 87.0, 2});
    cds.AppendRecord({5, "Betfor", 89.0, 3});
}

// A real click at a point of the grid (grid-widget coordinates), on the part that shows it there.
void clickAt(DataGrid &grid, QPoint at)
{
    QWidget *w = grid.childAt(at);
    ASSERT_TRUE(w) << at.x() << "," << at.y();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->mapFrom(&grid, at));
    QApplication::processEvents();
}

} // namespace

TEST(TitleSort, AnIndexChangeKeepsTheCurrentRecord)
{
    ClientDataSet cds;
    addFeeds(cds);
    cds.AddIndex("NAMN__IdxA", "NAMN", IndexOptions(0));
    cds.AddIndex("NAMN__IdxD", "NAMN", ixDescending);
    ClientDataSet clone;
    clone.CloneCursor(cds, true);
    const std::function<void(DataSet &)> changes[] = {
        [](DataSet &d) { d.SetIndexName("NAMN__IdxA"); },
        [](DataSet &d) { d.SetIndexName("NAMN__IdxD"); },
        [](DataSet &d) { d.SetIndexFieldNames("TS"); },
        [](DataSet &d) { d.SetIndexFieldNames("GRUPP;NR DESC"); },
        [](DataSet &d) { d.SetIndexFieldNames(""); },
    };
    for (DataSet *ds : {static_cast<DataSet *>(&cds), static_cast<DataSet *>(&clone)}) {
        ds->SetFilter("GRUPP < 3");
        ds->SetFiltered(true);
        ASSERT_TRUE(ds->Locate("NAMN", "Korn"));
        int step = 0;
        for (const auto &change : changes) {
            change(*ds);
            EXPECT_EQ(ds->FieldByName("NAMN").AsString().toStdString(), "Korn") << step;
            EXPECT_EQ(ds->State(), DataSetState::Browse) << step;
            // the row's place follows the order; the cursor is on it
            EXPECT_EQ(ds->BufferValue(ds->RecNo() - 1, ds->FieldByName("NAMN")).toString().toStdString(), "Korn") << step;
            ++step;
        }
        // an edit in progress is posted and its row stays current
        ds->Edit();
        ds->FieldByName("TS").SetAsFloat(99.0);
        ds->SetIndexFieldNames("TS DESC");
        EXPECT_EQ(ds->State(), DataSetState::Browse);
        EXPECT_EQ(ds->FieldByName("NAMN").AsString().toStdString(), "Korn");
        EXPECT_EQ(ds->RecNo(), 1);
    }
}

TEST(TitleSort, AClickOnATitleMovesNoCurrentRowAndTheSortedGridShowsTheSameRow)
{
    for (const bool rowSelect : {false, true}) {
        ClientDataSet cds;
        addFeeds(cds);
        DataSource src(&cds);
        DataGrid grid;
        grid.SetDataSource(&src);
        grid.SetSelected({"NR\t4\tNr\tT\t", "NAMN\t16\tNamn\tT\t", "TS\t6\tTS\tF\t", "GRUPP\t6\tGrupp\tF\t"});
        grid.SetFixedCols(2);
        grid.SetRowSelect(rowSelect);
        // the windows sort by the clicked column when the button is released over its title
        grid.OnMouseUp = [&cds](DataGrid &g, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
            const GridCoord c = g.MouseCoord(x, y);
            if (c.Y != 0 || g.DataColumn(c.X) < 0)
                return;
            const QString field = g.ColumnField(g.DataColumn(c.X))->FieldName();
            cds.SetIndexFieldNames(cds.IndexFieldNames() == field ? field + " DESC" : field);
        };
        grid.resize(500, 260);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        ASSERT_TRUE(cds.Locate("NAMN", "Korn"));
        QApplication::processEvents();
        // "Namn" lies in the frozen columns, "TS" in the scrolling part: each clicked twice (both orders)
        for (const char *field : {"NAMN", "NAMN", "TS", "TS"}) {
            const int column = grid.Model()->ColumnOfField(field) + (grid.ShowIndicator() ? 1 : 0);
            clickAt(grid, grid.CellRect(column, 0).center());
            EXPECT_EQ(cds.FieldByName("NAMN").AsString().toStdString(), "Korn") << field << " row select " << rowSelect;
            EXPECT_EQ(grid.currentIndex().row(), cds.RecNo() - 1) << field << " row select " << rowSelect;
            EXPECT_EQ(grid.selectionModel()->selectedIndexes().value(0).row(), cds.RecNo() - 1) << field;
        }
        EXPECT_EQ(cds.IndexFieldNames(), "TS DESC");
    }
}

TEST(TitleSort, OverTheFrozenColumnsAScrolledGridMeansTheFrozenColumn)
{
    for (const bool indicator : {true, false}) {
        SCOPED_TRACE(indicator ? "indicator" : "no indicator");
        ClientDataSet cds;
        addFeeds(cds);
        DataSource src(&cds);
        DataGrid grid;
        grid.SetDataSource(&src);
        grid.SetSelected({"NR\t4\tNr\tT\t", "NAMN\t16\tNamn\tT\t", "TS\t12\tTS\tF\t", "GRUPP\t12\tGrupp\tF\t"});
        grid.SetShowIndicator(indicator);
        grid.SetFixedCols(2);
        QList<GridCoord> downs;
        grid.OnMouseDown = [&downs](DataGrid &g, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
            downs << g.MouseCoord(x, y);
        };
        grid.OnMouseUp = [&cds](DataGrid &g, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
            const GridCoord c = g.MouseCoord(x, y);
            if (c.Y == 0 && g.DataColumn(c.X) >= 0)
                cds.SetIndexFieldNames(g.ColumnField(g.DataColumn(c.X))->FieldName());
        };
        const int ind = indicator ? 1 : 0;
        const int nr = ind, namn = 1 + ind, grupp = 3 + ind;
        const int width = grid.CharWidth() * 30 + 60;   // room for the frozen columns and part of one more
        grid.resize(width, 220);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        // where the frozen titles and cells are shown before any scrolling
        const QRect nrTitle = grid.CellRect(nr, 0), namnTitle = grid.CellRect(namn, 0), namnCell = grid.CellRect(namn, 3);
        grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
        QApplication::processEvents();
        // the scrolling part has another column under the frozen name
        ASSERT_NE(grid.columnAt(namnTitle.center().x() - grid.viewport()->x()), 1);
        // the frozen columns are where they were, and a point on them means them
        EXPECT_EQ(grid.CellRect(nr, 0), nrTitle);
        EXPECT_EQ(grid.CellRect(namn, 0), namnTitle);
        EXPECT_EQ(grid.CellRect(namn, 3), namnCell);
        const struct {
            QPoint at;
            int x, y;
        } points[] = {
            {nrTitle.center(), nr, 0},
            {namnTitle.center(), namn, 0},
            {QPoint(namnTitle.right() - 1, namnTitle.top() + 1), namn, 0},
            {namnCell.center(), namn, 3},
        };
        for (const auto &p : points) {
            const GridCoord c = grid.MouseCoord(p.at.x(), p.at.y());
            EXPECT_EQ(c.X, p.x) << p.at.x() << "," << p.at.y();
            EXPECT_EQ(c.Y, p.y) << p.at.x() << "," << p.at.y();
        }
        // the scrolled part beside them keeps its own columns
        const QRect gruppCell = grid.CellRect(grupp, 2);
        ASSERT_GT(gruppCell.left(), namnTitle.right());
        EXPECT_EQ(grid.MouseCoord(gruppCell.center().x(), gruppCell.center().y()).X, grupp);
        // real clicks: the title sorts by name, the cell is the name cell of its row, and the
        // scrolling part stays where it was
        const int across = grid.horizontalScrollBar()->value();
        clickAt(grid, namnTitle.center());
        EXPECT_EQ(cds.IndexFieldNames(), "NAMN");
        clickAt(grid, namnCell.center());
        ASSERT_EQ(downs.size(), 2);
        EXPECT_EQ(downs[1].X, namn);
        EXPECT_EQ(downs[1].Y, 3);
        EXPECT_EQ(grid.currentIndex().column(), 1);
        EXPECT_EQ(grid.currentIndex().row(), 2);   // title row 0, data rows from 1
        EXPECT_EQ(grid.horizontalScrollBar()->value(), across);
    }
}
