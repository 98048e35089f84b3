/*
 * Drives a data grid over a three-row client data set through its model, its hooks and hand-made
 * mouse and drag events. Each test builds its own Feeds, so an edit made in one cannot reach the
 * next. Values go in through the model's setData, which returns false on a refusal, while the
 * wording of refusals is gathered from the data error handler. Drags are sent straight to a widget
 * as enter, move and drop, and the hooks get their points in the grid's own coordinates, which
 * MouseCoord turns into a column and a row.
 */
#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataGrid.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace platform::ds;

namespace {

// Members are destroyed in reverse order, so the grid goes before the source it shows, and the
// source before the data set it points to. Keep that order when adding members.
struct Feeds {
    ClientDataSet cds;
    DataSource src{&cds};
    DataGrid grid;
    Feeds()
    {
        cds.AddField("IDRADNR", FieldType::Smallint);
        cds.AddField("ANUTFDAGQN", FieldType::Smallint);
        cds.AddField("VIMINGIVA", FieldType::Float);
        cds.AddCalculatedField("KDREMLAAS", FieldType::Boolean);
        cds.FieldByName("ANUTFDAGQN").SetDisplayLabel("Quelmirastat");
        cds.FieldByName("ANUTFDAGQN").SetMinValue(1);
        cds.FieldByName("ANUTFDAGQN").SetMaxValue(9);
        cds.FieldByName("VIMINGIVA").SetDisplayLabel("Min kg/ko");
        cds.CreateDataSet();
        // Three values for four fields: the last field is calculated, and VIMINGIVA starts as
        // null.
        for (int r = 1; r <= 3; ++r)
            cds.AppendRecord({r, 1, QVariant()});
        cds.First();
        grid.SetDataSource(&src);
        // The order here gives the model columns the tests index by number: 1 is the field limited
        // to 1 to 9, 2 the float, 3 the calculated tick.
        grid.SetSelected({"IDRADNR\t4\tNr\tT\t", "ANUTFDAGQN\t9\tQuelmirastat\tF\t", "VIMINGIVA\t5\tMin\tF\t",
                          "KDREMLAAS\t5\tTa bort~lås\tF\t"});
        grid.resize(400, 200);
        grid.show();
    }
    // Counts data rows and columns from 0, whereas MouseCoord and CellRect count the title row and
    // a leading column too: cell(1, 1) is X 2, Y 2 there.
    QModelIndex cell(int row, int col) { return grid.Model()->index(row, col); }
};

// The point is in the coordinates of the widget given. The answer to the move decides: a refused
// move gets no drop, even when one is asked for.
void sendDrag(QWidget *viewport, QMimeData *mime, QPoint at, bool drop, bool *accepted)
{
    // as a real drag arrives: enter, move, drop
    QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    *accepted = move.isAccepted();
    if (drop && *accepted) {
        QDropEvent dropEvent(QPointF(at), Qt::MoveAction | Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &dropEvent);
    }
}

} // namespace

TEST(DataGridHooks, FieldChangedThroughTheGridAlsoForAnEditableCalculatedTick)
{
    Feeds f;
    QStringList changed;
    f.grid.OnFieldChanged = [&](DataGrid &, Field *field) {
        changed << field->FieldName() + "=" + field->AsString();
    };
    // a calculated tick is editable only when the grid allows it
    EXPECT_FALSE(f.grid.Model()->flags(f.cell(0, 3)) & Qt::ItemIsUserCheckable);
    f.grid.SetCalcFieldsEditable(true);
    EXPECT_TRUE(f.grid.Model()->flags(f.cell(0, 3)) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(f.grid.Model()->setData(f.cell(1, 1), "3"));
    // Same row as the edit before, so both changes belong to one record and the hook tells them in
    // the order made.
    EXPECT_TRUE(f.grid.Model()->setData(f.cell(1, 3), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(changed, QStringList({"ANUTFDAGQN=3", "KDREMLAAS=True"}));
    // a change the data set refuses reaches no hook
    EXPECT_FALSE(f.grid.Model()->setData(f.cell(1, 1), "10"));
    EXPECT_EQ(changed.size(), 2);
    f.cds.Cancel();
}

TEST(DataGridHooks, FieldMessagesNameTheFieldAndTheRowStaysInEdit)
{
    Feeds f;
    QStringList errors;
    SetDataErrorHandler([&](const QString &m) { errors << m; });
    f.cds.FieldByName("ANUTFDAGQN").SetRequired(true);
    EXPECT_FALSE(f.grid.Model()->setData(f.cell(0, 1), "10"));
    EXPECT_FALSE(f.grid.Model()->setData(f.cell(0, 1), "x"));
    EXPECT_FALSE(f.grid.Model()->setData(f.cell(0, 2), "1,2,3"));
    // Empty text is taken even though the field is required, because that rule is checked only
    // when the record is posted.
    EXPECT_TRUE(f.grid.Model()->setData(f.cell(0, 1), ""));
    EXPECT_EQ(f.cds.State(), DataSetState::Edit);
    f.grid.setCurrentIndex(f.cell(2, 1));   // leaving the row posts: the required value is missing
    EXPECT_EQ(f.cds.State(), DataSetState::Edit);
    EXPECT_EQ(f.grid.currentIndex().row(), 0);
    // Three refused values and one failed post; the emptied field itself told nothing.
    ASSERT_EQ(errors.size(), 4);
    EXPECT_EQ(errors[0], "10 is not a valid value for field 'Quelmirastat'. The allowed range is 1 to 9");
    EXPECT_EQ(errors[1], "'x' is not a valid integer value for field 'Quelmirastat'");
    EXPECT_EQ(errors[2], "'1,2,3' is not a valid floating point value for field 'Min kg/ko'");
    EXPECT_TRUE(errors[3].endsWith("Field 'Quelmirastat' must have a value")) << errors[3].toStdString();
    // a small integer without limits of its own keeps to its type's range
    EXPECT_THROW(f.cds.FieldByName("IDRADNR").SetAsInteger(40000), platform::ERangeError);
    f.cds.Cancel();
    // The handler writes into the local list, so it must not outlive this test.
    SetDataErrorHandler(nullptr);
}

TEST(DataGridHooks, DragOverAcceptsBySourceAndDropGivesThePoint)
{
    Feeds f;
    QWidget other;
    other.setObjectName("dbgHerdFeedStuff");
    QObject *seenSource = nullptr;
    QPoint dropped;
    f.grid.OnDragOver = [&](DataGrid &, QObject *source, int, int, bool &accept) {
        seenSource = source;
        accept = source == &other;
    };
    f.grid.OnDragDrop = [&](DataGrid &g, QObject *, int x, int y) {
        dropped = QPoint(x, y);
        EXPECT_EQ(g.MouseCoord(x, y).Y, 2);   // title row 0, data rows from 1
    };
    const QRect r = f.grid.visualRect(f.cell(1, 1));
    std::unique_ptr<QMimeData> fromOther(NewDragMimeData(&other));
    EXPECT_EQ(DragSourceOf(fromOther.get()), &other);
    EXPECT_EQ(fromOther->data(DragSourceMimeType()), "dbgHerdFeedStuff");
    bool accepted = false;
    sendDrag(f.grid.viewport(), fromOther.get(), r.center(), true, &accepted);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(seenSource, &other);
    // The event carried a viewport point; the hook is given the same spot measured from the grid's
    // corner.
    EXPECT_EQ(dropped, f.grid.viewport()->mapTo(&f.grid, r.center()));

    // a drag from elsewhere (no source of ours) is refused and dropped nowhere
    dropped = QPoint();
    QMimeData foreign;
    foreign.setText("x");
    sendDrag(f.grid.viewport(), &foreign, r.center(), true, &accepted);
    EXPECT_FALSE(accepted);
    // The hook was asked here too, with a null source: otherwise the pointer from the first drag
    // would still be seen.
    EXPECT_EQ(seenSource, nullptr);
    EXPECT_TRUE(dropped.isNull());
}

TEST(DataGridHooks, BeginDragIsArmedByAPressAndDroppedByTheRelease)
{
    Feeds f;
    f.grid.OnMouseDown = [](DataGrid &g, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { g.BeginDrag(false); };
    const QPoint p = f.grid.visualRect(f.cell(1, 1)).center();
    QTest::mousePress(f.grid.viewport(), Qt::LeftButton, {}, p);
    // The press alone arms the drag; no mouse movement is needed.
    EXPECT_TRUE(f.grid.Dragging());
    QTest::mouseRelease(f.grid.viewport(), Qt::LeftButton, {}, p);
    EXPECT_FALSE(f.grid.Dragging());
    f.grid.BeginDrag(false);
    f.grid.CancelDrag();
    EXPECT_FALSE(f.grid.Dragging());
}

TEST(DataGridHooks, ADragOverTheFrozenColumnsOfAScrolledGridIsADragOverTheirCells)
{
    Feeds f;
    f.grid.SetFixedCols(2);
    f.grid.resize(f.grid.CharWidth() * 14 + 80, 200);
    // The resize must be worked through first, or the scroll bar's maximum read next could be the
    // old one.
    QApplication::processEvents();
    f.grid.horizontalScrollBar()->setValue(f.grid.horizontalScrollBar()->maximum());
    QApplication::processEvents();
    QList<GridCoord> over, dropped;
    f.grid.OnDragOver = [&](DataGrid &g, QObject *, int x, int y, bool &accept) {
        over << g.MouseCoord(x, y);
        accept = true;
    };
    f.grid.OnDragDrop = [&](DataGrid &g, QObject *, int x, int y) { dropped << g.MouseCoord(x, y); };
    const QPoint at = f.grid.CellRect(2, 2).center();   // the second frozen column, second row
    // columnAt wants a viewport position, hence the subtraction. Without this check the test could
    // pass on an unscrolled grid, where plain column lookup is right anyway.
    ASSERT_NE(f.grid.columnAt(at.x() - f.grid.viewport()->x()), 1);   // scrolled: another column lies under it
    // the window hands a drag to the widget under the point that takes drops, or to its nearest parent that does
    QWidget *target = f.grid.childAt(at);
    while (target && !target->acceptDrops())
        target = target->parentWidget();
    ASSERT_TRUE(target);
    std::unique_ptr<QMimeData> mime(NewDragMimeData(&f.grid));
    bool accepted = false;
    sendDrag(target, mime.get(), target->mapFrom(&f.grid, at), true, &accepted);
    EXPECT_TRUE(accepted);
    ASSERT_EQ(dropped.size(), 1);
    // X 2 is the second frozen column, not the scrolled one beneath it.
    EXPECT_EQ(dropped[0].X, 2);
    EXPECT_EQ(dropped[0].Y, 2);
    ASSERT_FALSE(over.isEmpty());
    EXPECT_EQ(over.last().X, 2);
}
