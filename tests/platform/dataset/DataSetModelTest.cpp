/*
 * Checks that a model, a grid and single-field controls show one in-memory data set through a
 * DataSource and write back to it. The tests build the same three rows with makeRations; those
 * with columns take them from lines(). Movement is tested both ways: a selection moves the data
 * set's cursor, and a cursor move or a refused one is carried back to the view. Model rows count
 * from 0 and RecNo from 1, so the same record has two numbers here.
 */
#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataControls.h"
#include "platform/dataset/DataGrid.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace platform::ds;

namespace {

// The fields, the calculated one included, are added before CreateDataSet. AppendRecord then gives
// four values for five fields, as DUBBEL is worked out by OnCalcFields: 2.5 gives 5 on the first
// row and 8.0 gives 16 on the second. First() leaves the cursor on row one, where the tests start.
void makeRations(ClientDataSet &cds)
{
    cds.AddField("IDFODNR", FieldType::Integer);
    cds.AddField("BENAMN", FieldType::String, 20);
    cds.AddField("VIKONS1", FieldType::Float);
    cds.AddField("KDLAAS1", FieldType::Boolean);
    cds.AddCalculatedField("DUBBEL", FieldType::Float);
    cds.OnCalcFields = [](DataSet &ds) {
        ds.FieldByName("DUBBEL").SetAsFloat(ds.FieldByName("VIKONS1").AsFloat() * 2);
    };
    cds.CreateDataSet();
    cds.AppendRecord({1, "Korn", 2.5, false});
    cds.AppendRecord({2, "Ensilage", 8.0, true});
    cds.AppendRecord({3, "Ärtor", 1.0, false});
    cds.First();
}

// Each line holds field, width in characters, title, read-only flag (T or F) and an optional group
// title, parted by tabs. IDFODNR has no line, so model column 0 is BENAMN and column 3 is DUBBEL.
QStringList lines()
{
    return {"BENAMN\t20\tFodermedel\tT\t", "VIKONS1\t9\tKons, kg\tF\tKor", "KDLAAS1\t3\tLås\tF\tKor",
            "DUBBEL\t9\tDubbelt\tT\t"};
}

} // namespace

TEST(DataSetModel, ReadsRowsByPositionWithoutMovingTheCursor)
{
    ClientDataSet cds;
    makeRations(cds);
    DataSource src(&cds);
    DataSetModel model;
    model.SetDataSource(&src);
    QList<GridColumn> cols;
    for (const QString &l : lines()) {
        GridColumn c;
        ASSERT_TRUE(ParseColumnLine(l, c));
        cols << c;
    }
    model.SetColumns(cols);
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), "Ärtor");
    EXPECT_EQ(model.data(model.index(1, 3)).toString(), "16");   // calculated for the row read
    EXPECT_EQ(model.data(model.index(1, 2), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Kons, kg");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, DataSetModel::GroupRole).toString(), "Kor");
    // Reading rows 1 and 2 must leave the cursor on the first record, and its own calculated
    // value, 2.5 * 2 = 5, must be back in place of the 16 worked out for the row read.
    EXPECT_EQ(cds.RecNo(), 1);
    EXPECT_EQ(cds.FieldByName("DUBBEL").AsFloat(), 5);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);   // read-only column
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);

    // editing through the model edits the row, and leaving it posts
    EXPECT_TRUE(model.setData(model.index(1, 1), "9,5"));
    // setData on model row 1 first brings the cursor to that row, hence RecNo 2, and opens it for
    // editing. The decimal comma in "9,5" is read as 9.5.
    EXPECT_EQ(cds.State(), DataSetState::Edit);
    EXPECT_EQ(cds.RecNo(), 2);
    model.SetCurrentRow(0);
    EXPECT_EQ(cds.State(), DataSetState::Browse);
    EXPECT_EQ(cds.Lookup("IDFODNR", 2, "VIKONS1").toDouble(), 9.5);

    // the row being inserted is a row of the model
    cds.Insert();
    // The unposted row counts at once, at the cursor's place, and Cancel takes it away again.
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.CurrentRow(), 0);
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), "*");
    cds.Cancel();
    EXPECT_EQ(model.rowCount(), 3);
}

TEST(DataSetModel, DisableControlsHoldsBackSignals)
{
    ClientDataSet cds;
    makeRations(cds);
    DataSource src(&cds);
    DataSetModel model;
    model.SetDataSource(&src);
    // The spies are attached after SetDataSource, so signals from the binding itself are not
    // counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy moves(&model, &DataSetModel::currentRowChanged);
    cds.DisableControls();
    cds.Last();
    cds.AppendRecord({4, "Havre", 3.0, false});
    cds.Edit();
    cds.FieldByName("BENAMN").SetAsString("Råg");
    cds.Post();
    EXPECT_EQ(resets.count() + changes.count() + moves.count(), 0);
    EXPECT_EQ(model.rowCount(), 3);   // what the view was last told
    cds.EnableControls();
    // All the held-back changes arrive as a single reset, followed by the current row: index 3,
    // the fourth record, appended while the controls were disabled.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(moves.last().at(0).toInt(), 3);
}

TEST(DataGrid, SelectionScrollsTheDataSetAndAVetoRestoresIt)
{
    ClientDataSet cds;
    makeRations(cds);
    DataSource src(&cds);
    DataGrid grid;
    grid.SetDataSource(&src);
    grid.SetSelected(lines());
    grid.resize(500, 200);
    grid.show();
    ASSERT_EQ(grid.currentIndex().row(), 0);
    grid.setCurrentIndex(grid.Model()->index(2, 1));
    EXPECT_EQ(cds.FieldByName("IDFODNR").AsInteger(), 3);
    // Abort refuses the move without an error message. The grid has already changed its own index
    // by then, so it must set it back to row 2.
    cds.BeforeScroll = [](DataSet &) { platform::Abort(); };
    grid.setCurrentIndex(grid.Model()->index(0, 1));
    EXPECT_EQ(cds.FieldByName("IDFODNR").AsInteger(), 3);
    EXPECT_EQ(grid.currentIndex().row(), 2);   // the selection went back
    cds.BeforeScroll = nullptr;
    cds.First();   // the data set moves: the grid follows
    EXPECT_EQ(grid.currentIndex().row(), 0);

    // a failing post while leaving a row: the error is reported, the row stays
    QStringList errors;
    // The handler captures the local list by reference, so it has to be taken away before the test
    // ends.
    SetDataErrorHandler([&](const QString &m) { errors << m; });
    cds.BeforePost = [](DataSet &) { throw platform::Exception("Fältet måste ha ett värde"); };
    // This edit is what makes the next move post: leaving row 0 runs BeforePost, whose exception,
    // unlike Abort, must be reported, and just once.
    grid.Model()->setData(grid.Model()->index(0, 1), "4");
    grid.setCurrentIndex(grid.Model()->index(1, 1));
    EXPECT_EQ(errors, QStringList({"Fältet måste ha ett värde"}));
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(cds.State(), DataSetState::Edit);
    cds.BeforePost = nullptr;
    cds.Cancel();
    SetDataErrorHandler(nullptr);

    // a list (whole rows): the row's selection goes back too, also where the
    // click that asked for the move selects the row it points at
    grid.SetReadOnly(true);
    grid.SetRowSelect(true);
    cds.First();
    QApplication::processEvents();
    cds.BeforeScroll = [](DataSet &) { platform::Abort(); };
    const std::pair<const char *, std::function<void()>> moves[] = {
        {"click", [&] { QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.Model()->index(2, 0)).center()); }},
        {"Down", [&] { QTest::keyClick(&grid, Qt::Key_Down); }},
    };
    for (const auto &[name, move] : moves) {
        SCOPED_TRACE(name);
        move();
        QApplication::processEvents();
        EXPECT_EQ(cds.FieldByName("IDFODNR").AsInteger(), 1);
        EXPECT_EQ(grid.currentIndex().row(), 0);
        // Qt keeps the current index and the selection apart, so one could return to row 0 while
        // the other stays on the row asked for; both are checked.
        QList<int> rows;
        for (const QModelIndex &i : grid.selectionModel()->selectedRows())
            rows << i.row();
        EXPECT_EQ(rows, QList<int>{0});
    }
}

TEST(DataGrid, GroupedTitlesAndGridCoordinates)
{
    ClientDataSet cds;
    makeRations(cds);
    DataSource src(&cds);
    DataGrid grid;
    grid.SetDataSource(&src);
    grid.SetTitleLines(2);
    grid.SetSelected(lines());
    grid.resize(600, 200);
    grid.show();
    QApplication::processEvents();
    auto *header = static_cast<GroupHeader *>(grid.horizontalHeader());
    EXPECT_TRUE(header->HasGroups());
    // the title cell of the second data column, upper and lower half
    const QRect title = grid.CellRect(2, 0);
    ASSERT_TRUE(title.isValid());
    // Grid coordinates count the indicator as column 0 and the titles as row 0, so data column n
    // is X = n + 1. Two pixels below the top lies the group title "Kor", shared by two columns,
    // yet the point must still give column 2.
    GridCoord c = grid.MouseCoord(title.center().x(), title.top() + 2);
    EXPECT_EQ(c.X, 2);
    EXPECT_EQ(c.Y, 0);
    const QRect cell = grid.CellRect(1, 2);
    c = grid.MouseCoord(cell.center().x(), cell.center().y());
    EXPECT_EQ(c.X, 1);
    EXPECT_EQ(c.Y, 2);
    c = grid.MouseCoord(2, cell.center().y());   // indicator column
    EXPECT_EQ(c.X, 0);
    c = grid.MouseCoord(599, 199);
    EXPECT_EQ(c.X, -1);
    // column widths in characters of the grid's font
    EXPECT_EQ(grid.columnWidth(0), 20 * grid.CharWidth() + 8);
    grid.SetFillLastColumn(true);
    EXPECT_GT(grid.columnWidth(3), 9 * grid.CharWidth() + 8);
}

TEST(DataControls, EditWritesTheFieldAndFollowsTheRecord)
{
    ClientDataSet cds;
    makeRations(cds);
    DataSource src(&cds);
    QWidget form;
    // The controls are declared after their parent form, so they are destroyed first and detach
    // from it; in the other order the form would delete objects that live on the stack.
    DBEdit name(&form);
    DBCheckBox lock(&form);
    DBText doubled(&form);
    DBEdit other(&form);
    name.SetDataSource(&src);
    name.SetDataField("BENAMN");
    lock.SetDataSource(&src);
    lock.SetDataField("KDLAAS1");
    doubled.SetDataSource(&src);
    doubled.SetDataField("DUBBEL");
    other.SetDataSource(&src);
    other.SetDataField("IDFODNR");
    form.show();
    EXPECT_EQ(name.text(), "Korn");
    EXPECT_EQ(doubled.text(), "5");
    cds.Next();
    EXPECT_EQ(name.text(), "Ensilage");
    EXPECT_TRUE(lock.isChecked());

    name.setFocus();
    QTest::keyClicks(&name, "x");
    // The first key opens the edit, while the typed text waits in the control until it is written
    // to the field.
    EXPECT_EQ(cds.State(), DataSetState::Edit);
    cds.Post();   // the pending input is written first
    EXPECT_EQ(cds.FieldByName("BENAMN").AsString(), "Ensilagex");

    // A check box has no pending input: the click changes the field at once, and Cancel brings the
    // stored value back.
    lock.click();
    EXPECT_EQ(cds.State(), DataSetState::Edit);
    EXPECT_FALSE(cds.FieldByName("KDLAAS1").AsBoolean());
    cds.Cancel();
    EXPECT_TRUE(lock.isChecked());

    // a read-only data set refuses typing: the value comes back
    cds.SetReadOnly(true);
    QTest::keyClicks(&name, "y");
    EXPECT_EQ(cds.State(), DataSetState::Browse);
}

TEST(DataControls, ControlsLetGoOfADataSetThatGoes)
{
    DataSource src;
    DBEdit name;
    name.SetDataSource(&src);
    name.SetDataField("BENAMN");
    DataGrid grid;
    grid.SetDataSource(&src);
    {
        // The inner scope destroys the data set while the source and its controls live on. They
        // must drop their pointers to it and its fields, or later use would reach freed memory.
        ClientDataSet cds;
        makeRations(cds);
        src.SetDataSet(&cds);
        EXPECT_EQ(name.text(), "Korn");
        EXPECT_EQ(grid.Model()->rowCount(), 3);
    }
    EXPECT_EQ(src.GetDataSet(), nullptr);
    EXPECT_EQ(name.GetField(), nullptr);
    EXPECT_EQ(grid.Model()->rowCount(), 0);
}
