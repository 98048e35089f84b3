// Sorting keeps the current record: a change of a table's index or order
// leaves the cursor on the row it was on, and a click on a grid's column
// title, in the frozen columns or the scrolling part, moves no current row,
// so a window that sorts on the click shows the same row current afterwards.
#include <gtest/gtest.h>

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataGrid.h"

#include <QApplication>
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
            const QPoint at = grid.CellRect(column, 0).center();
            QWidget *title = grid.childAt(at);
            ASSERT_TRUE(title) << field;
            QTest::mouseClick(title, Qt::LeftButton, {}, title->mapFrom(&grid, at));
            QApplication::processEvents();
            EXPECT_EQ(cds.FieldByName("NAMN").AsString().toStdString(), "Korn") << field << " row select " << rowSelect;
            EXPECT_EQ(grid.currentIndex().row(), cds.RecNo() - 1) << field << " row select " << rowSelect;
            EXPECT_EQ(grid.selectionModel()->selectedIndexes().value(0).row(), cds.RecNo() - 1) << field;
        }
        EXPECT_EQ(cds.IndexFieldNames(), "TS DESC");
    }
}
