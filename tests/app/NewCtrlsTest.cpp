/*
 * Drives the program's own controls and grid helpers the way a user would and reads the outcome
 * back from the control, its callbacks or the data set behind it. The data tests fill a small
 * in-memory table, link it through a DataSource to a navigator or grid, and then look at record
 * number, state or row order after a click or a call. Questions to the user are answered by a
 * script queued beforehand. Where layout or focus matters, the widget is shown and pending events
 * are run before anything is measured.
 */
#include <gtest/gtest.h>

#include "app/DBGridNew.h"
#include "app/GridUtils.h"
#include "app/NewCtrls.h"
#include "app/SpinNew.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/ScriptedMessages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

using namespace platform::ds;

namespace {

// The rows are in no field's sorted order and FeedCode 10 occurs twice, so a sort shows and a tie
// needs a second field. First() makes Korn the current record, which the navigator and grid tests
// start from.
void makeFeeds(ClientDataSet &cds)
{
    cds.AddField("FeedGroupID", FieldType::Integer);
    cds.AddField("FeedCode", FieldType::Integer);
    cds.AddField("Name", FieldType::String, 20);
    cds.CreateDataSet();
    cds.AppendRecord({3, 10, "Korn"});
    cds.AppendRecord({1, 20, "Vete"});
    cds.AppendRecord({2, 10, "Havre"});
    cds.First();
}

// Reads the field row by row as the data set's buffer holds them, so the result shows the order
// given by the index in use.
QStringList order(ClientDataSet &cds, const char *field = "Name")
{
    QStringList out;
    for (int r = 0; r < cds.BufferRowCount(); ++r)
        out << cds.BufferText(r, cds.FieldByName(field));
    return out;
}

} // namespace

// The reported set is worked out from the data set, not from the visible buttons: nbNext is
// reported here although just insert, delete and post were made visible.
TEST(DBNavigatorNew, ButtonStatesFollowTheDataSet)
{
    ClientDataSet cds;
    makeFeeds(cds);
    DataSource src(&cds);
    TDBNavigatorNew nav;
    QList<TNavButtonSet> reports;
    nav.OnButtonChanged = [&](TDBNavigatorNew &, TNavButtonSet s) { reports << s; };
    nav.SetVisibleButtons(NavButtonBit(nbInsert) | NavButtonBit(nbDelete) | NavButtonBit(nbPost));
    nav.SetDataSource(&src);
    const TNavButtonSet browse = nav.ReportedButtons();
    EXPECT_TRUE(browse & NavButtonBit(nbInsert));
    EXPECT_TRUE(browse & NavButtonBit(nbDelete));
    EXPECT_FALSE(browse & NavButtonBit(nbPost));
    EXPECT_FALSE(browse & NavButtonBit(nbFirst));   // at the beginning
    EXPECT_TRUE(browse & NavButtonBit(nbNext));
    // While inserting, post and cancel become available and edit drops out, but insert stays, so
    // one new record can follow another.
    cds.Insert();
    const TNavButtonSet inserting = nav.ReportedButtons();
    EXPECT_TRUE(inserting & NavButtonBit(nbPost));
    EXPECT_TRUE(inserting & NavButtonBit(nbCancel));
    EXPECT_TRUE(inserting & NavButtonBit(nbInsert));
    EXPECT_FALSE(inserting & NavButtonBit(nbEdit));
    EXPECT_TRUE(nav.Button(nbPost)->isEnabled());
    cds.Cancel();
    cds.Last();
    EXPECT_FALSE(nav.ReportedButtons() & NavButtonBit(nbNext));
    EXPECT_TRUE(nav.ReportedButtons() & NavButtonBit(nbPrior));

    // a read-only data set: no editing buttons
    cds.SetReadOnly(true);
    // Detaching reports the empty set and disables all ten buttons. Attaching again works the set
    // out afresh, now with the read-only flag counted in.
    nav.SetDataSource(nullptr);
    EXPECT_EQ(reports.last(), 0);
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(nav.Button(i)->isEnabled());
    nav.SetDataSource(&src);
    EXPECT_FALSE(nav.ReportedButtons() & NavButtonBit(nbInsert));
    EXPECT_FALSE(nav.ReportedButtons() & NavButtonBit(nbDelete));
    cds.SetReadOnly(false);

    // removing the data source disables everything and reports the empty set
    {
        // temp dies at the closing brace while the navigator still points to it. The navigator has
        // to forget it by itself, or the next look at the data set would go through a dead
        // pointer.
        DataSource temp(&cds);
        nav.SetDataSource(&temp);
        EXPECT_NE(nav.ReportedButtons(), 0);
    }
    EXPECT_EQ(nav.DataSource(), nullptr);
    EXPECT_EQ(reports.last(), 0);
    // disabling the navigator disables its buttons
    nav.SetDataSource(&src);
    nav.setEnabled(false);
    EXPECT_EQ(reports.last(), 0);
}

// BtnClick runs the same path as a press on the button. Delete asks first while ConfirmDelete is
// on: Cancel leaves 3 records, OK leaves 2, and with the question turned off the third click
// leaves 1 with the message count still at 2.
TEST(DBNavigatorNew, ClicksConfirmDeleteAndBeforeAction)
{
    ClientDataSet cds;
    makeFeeds(cds);
    DataSource src(&cds);
    TDBNavigatorNew nav;
    nav.SetDataSource(&src);
    platform::ui::ScriptedMessages messages;
    messages.press(platform::ui::mbCancel).press(platform::ui::mbOK);
    QList<int> clicks;
    nav.OnClick = [&](TDBNavigatorNew &, int b) { clicks << b; };
    nav.BtnClick(nbDelete);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).text, "Ta bort post?");
    EXPECT_EQ(messages.at(0).kind, platform::ui::mtConfirmation);
    EXPECT_EQ(messages.at(0).buttons, platform::ui::mbOKCancel);
    EXPECT_EQ(cds.RecordCount(), 3);   // Cancel keeps the record
    nav.BtnClick(nbDelete);
    EXPECT_EQ(cds.RecordCount(), 2);
    nav.ConfirmDelete = false;
    nav.BtnClick(nbDelete);
    EXPECT_EQ(cds.RecordCount(), 1);
    EXPECT_EQ(messages.count(), 2);
    // BeforeAction vetoes through the navigator's Continue flag. The insert is refused, so the
    // data set stays in Browse, while the edit goes through.
    nav.BeforeAction = [](TDBNavigatorNew &n, int b) { n.Continue = b != nbInsert; };
    nav.BtnClick(nbInsert);
    EXPECT_EQ(cds.State(), DataSetState::Browse);
    nav.BtnClick(nbEdit);
    EXPECT_EQ(cds.State(), DataSetState::Edit);
    nav.BtnClick(nbCancel);
    // OnClick hears of refused clicks as well: the delete answered with Cancel and the vetoed
    // insert are both in the list.
    EXPECT_EQ(clicks, QList<int>({nbDelete, nbDelete, nbDelete, nbInsert, nbEdit, nbCancel}));
    // a veto from the data set reaches the caller
    cds.BeforeEdit = [](DataSet &) { platform::Abort(); };
    // Abort() throws EAbort. BtnClick must let it pass, so that a caller can tell a stopped action
    // from a finished one.
    EXPECT_THROW(nav.BtnClick(nbEdit), platform::EAbort);
}

// The set alignment applies while the field is not focused; during editing the text stands to the
// left. Leaving restores the alignment, puts the cursor back at 0 and calls OnExit once.
TEST(MaskEditNew, AlignedWhenNotFocusedLeftWhileEditing)
{
    QWidget form;
    TMaskEditNew edit(&form);
    QLineEdit other(&form);
    edit.SetAlignment(Qt::AlignRight);
    edit.setText("12,5");
    int exits = 0;
    edit.OnExit = [&](TMaskEditNew &) { ++exits; };
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
    form.show();
    QApplication::setActiveWindow(&form);
    other.setFocus();
    QApplication::processEvents();
    // Showing the form and moving the focus may already have called OnExit, so the count starts
    // over here.
    exits = 0;
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
    edit.setFocus();
    QApplication::processEvents();
    // Some platforms do not hand the focus to a test window. The focused half is then skipped
    // rather than failed.
    if (edit.hasFocus()) {
        EXPECT_TRUE(edit.alignment() & Qt::AlignLeft);
        other.setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
        EXPECT_EQ(edit.cursorPosition(), 0);
        EXPECT_EQ(exits, 1);
    }
    // The digit signs trade places: 0 is a required digit in the program's masks and 9 an optional
    // one, while Qt has them the other way round. A required letter L becomes A. The leading "!"
    // and the middle part are dropped, and the last part stays as the blank character.
    EXPECT_EQ(QtInputMask("!000-0000-000;1;_"), "999-9999-999;_");
    EXPECT_EQ(QtInputMask("99/L;0; "), "00/A; ");
}

// Both columns are set to 50, so any further width of the second comes from the grid. With a
// viewport 300 wide and grid lines shown it must get 300 - 50 - 1 = 249.
TEST(DBGridNew, LastColumnFillsTheGrid)
{
    ClientDataSet cds;
    makeFeeds(cds);
    DataSource src(&cds);
    TDBGridNew grid;
    grid.SetShowIndicator(false);
    grid.SetDataSource(&src);
    grid.SetColumns({{"FeedCode", 0, "Kod", false, ""}, {"Name", 0, "Namn", false, ""}});
    grid.setColumnWidth(0, 50);
    grid.setColumnWidth(1, 50);
    grid.resize(300 + 2 * grid.frameWidth(), 200);
    grid.show();
    QApplication::processEvents();
    const int lines = grid.showGrid() ? 1 : 0;
    EXPECT_EQ(grid.columnWidth(1), grid.viewport()->width() - 50 - lines);
    int clicks = 0;
    grid.OnClick = [&](TDBGridNew &) { ++clicks; };
    // OnClick also follows a move by key. Down goes from record 1 to 2, and the mouse press on
    // model row 0 goes back to 1.
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(cds.RecNo(), 2);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.Model()->index(0, 0)).center());
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(cds.RecNo(), 1);
}

// At height 19 the upper button gets 19 div 2 + 1 = 10 rows, 0 to 9, and the lower one starts at
// 9, so the two share one pixel row.
TEST(SpinButtonNew, HoldingClicksAtOnceThenRepeats)
{
    TSpinButtonNew spin;
    spin.resize(13, 19);
    spin.show();
    EXPECT_EQ(spin.UpButton()->height(), 10);   // odd height: h div 2 + 1
    EXPECT_EQ(spin.DownButton()->y(), 9);
    int ups = 0, downs = 0;
    spin.OnUpClick = [&](TSpinButtonNew &) { ++ups; };
    spin.OnDownClick = [&](TSpinButtonNew &) { ++downs; };
    // The press alone must count as a click, before any release.
    QTest::mousePress(spin.UpButton(), Qt::LeftButton);
    EXPECT_EQ(ups, 1);
    QElapsedTimer t;
    t.start();
    // The press gave the first click, so the third is the second repeat, due about 400 + 100 = 500
    // ms later. The check asks for 450 because the clock starts after the press. The long timeout
    // is there for a slow machine and does not slow a normal run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ups >= 3; }, 60000));
    EXPECT_GE(t.elapsed(), 450);   // 400 ms before the first repeat, then 100 ms
    QTest::mouseRelease(spin.UpButton(), Qt::LeftButton);
    // released: the repeat has stopped, so no click can follow
    EXPECT_FALSE(spin.UpButton()->Repeating());
    const int held = ups;
    QCoreApplication::processEvents();
    EXPECT_EQ(ups, held);
    QTest::keyClick(&spin, Qt::Key_Down);
    EXPECT_EQ(downs, 1);
    // After the Down key, Space clicks the lower half too, although the mouse last held the upper
    // one.
    QTest::keyClick(&spin, Qt::Key_Space);
    EXPECT_EQ(downs, 2);
}

// A title click sorts by the sort list entry that starts with the column's field, and another
// click on the same title turns the order round.
TEST(GridUtils, SortByColumnTitle)
{
    ClientDataSet groups;
    groups.AddField("GroupID", FieldType::Integer);
    groups.AddField("GroupName", FieldType::String, 20);
    groups.CreateDataSet();
    ClientDataSet cds;
    cds.AddField("FeedGroupID", FieldType::Integer);
    cds.AddField("FeedCode", FieldType::Integer);
    cds.AddField("Name", FieldType::String, 20);
    cds.AddLookupField("Group", FieldType::String, 20, "FeedGroupID", groups, "GroupID", "GroupName");
    cds.AddCalculatedField("Calc", FieldType::Integer);
    cds.CreateDataSet();
    cds.AppendRecord({3, 10, "Korn"});
    cds.AppendRecord({1, 20, "Vete"});
    cds.AppendRecord({2, 10, "Havre"});
    const QStringList sortList = {"FeedCode;FeedGroupID", "Name"};
    // "FeedCode" finds the entry "FeedCode;FeedGroupID", so the two rows with code 10 are settled
    // by group: Havre (10, 2), Korn (10, 3), Vete (20, 1). The index is named after the clicked
    // field plus "__IdxA".
    EXPECT_TRUE(SortByGridColumn(cds, "FeedCode", sortList));
    EXPECT_EQ(cds.IndexName(), "FeedCode__IdxA");
    EXPECT_EQ(cds.FindIndexDef("FeedCode__IdxA")->Fields, "FeedCode;FeedGroupID");
    EXPECT_EQ(order(cds), QStringList({"Havre", "Korn", "Vete"}));
    // The second click gives the exact reverse, so both fields run downwards.
    EXPECT_TRUE(SortByGridColumn(cds, "FeedCode", sortList));
    EXPECT_EQ(order(cds), QStringList({"Vete", "Korn", "Havre"}));
    EXPECT_TRUE(SortByGridColumn(cds, "FeedCode", sortList));
    EXPECT_EQ(cds.IndexName(), "FeedCode__IdxA");
    // Three clicks have made two indexes, one per direction; the third click went back to the
    // first.
    EXPECT_EQ(cds.IndexDefs().size(), 2);   // created once, reused
    // A lookup column is sorted by its key field, FeedGroupID, which lies in the data set itself.
    // The calculated column and an unknown name are refused with false.
    EXPECT_TRUE(SortByGridColumn(cds, "Group", sortList));
    EXPECT_EQ(cds.IndexName(), "FeedGroupID__IdxA");
    EXPECT_FALSE(SortByGridColumn(cds, "Calc", sortList));
    EXPECT_FALSE(SortByGridColumn(cds, "Nope", sortList));
}

// Helper results are plain codes, and the title helpers pass the column and the last point back
// through their arguments, so the calls below build on each other and must keep their order.
TEST(GridUtils, TitleClicksHintsAndColumnLines)
{
    ClientDataSet cds;
    makeFeeds(cds);
    DataSource src(&cds);
    TwwDBGrid grid;
    grid.SetDataSource(&src);
    grid.SetTitleLines(2);
    // An entry is tab separated: field, width, title, T or F, and group. "~" breaks the title over
    // lines.
    grid.SetSelected({FormatSelectedEntry("FeedGroupID", 4, "Grp~nr", true, "Fodermedel"),
                      FormatSelectedEntry("FeedCode", 4, "Kod~nr", true, "Fodermedel"),
                      FormatSelectedEntry("Name", 20, "Namn~", false, "")});
    EXPECT_EQ(grid.Selected().first(), "FeedGroupID\t4\tGrp~nr\tT\tFodermedel");
    grid.resize(500, 200);
    grid.show();
    QApplication::processEvents();
    EXPECT_TRUE(IsGroupedColumn(grid, 0));
    EXPECT_FALSE(IsGroupedColumn(grid, 2));
    EXPECT_FALSE(IsGroupedColumn(grid, -1));
    EXPECT_TRUE(IsFieldInGroup(grid, "FeedCode", "Fodermedel"));
    // Changes the group part alone; width, title and flag of the Name entry stay as they were.
    SetColumnsGroup(grid, {"Name"}, "Namn");
    EXPECT_TRUE(IsFieldInGroup(grid, "Name", "Namn"));
    EXPECT_EQ(grid.Selected().last(), "Name\t20\tNamn~\tF\tNamn");

    const int mid = TitleMidY(grid);
    // CellRect counts the indicator as column 0 and the title as row 0, while the helpers count
    // data columns from 0. FeedCode is therefore 2 here and comes back as col 1.
    const QRect title = grid.CellRect(2, 0);   // FeedCode's title
    // A grouped title is split at mid: the group's caption above, the column's own below. Only the
    // lower part takes part in sorting.
    const int lowerY = mid + 3, upperY = title.top() + 2;
    int col = 0;
    QPoint press(-1, -1);
    // Codes for a press: 1 on the indicator, 2 on a group caption, 4 on a data row, 3 on a
    // column's own title without sorting yet. 5 tells the caller to sort.
    EXPECT_EQ(GridTitleMouseDown(grid, grid.CellRect(0, 0).center().x(), lowerY, col, press), 1);
    EXPECT_EQ(GridTitleMouseDown(grid, title.center().x(), upperY, col, press), 2);
    EXPECT_EQ(GridTitleMouseDown(grid, title.center().x(), grid.CellRect(2, 1).center().y(), col, press), 4);
    // without column moving: press stores, release near it sorts
    EXPECT_EQ(GridTitleMouseDown(grid, title.center().x(), lowerY, col, press), 3);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(GridTitleMouseUp(grid, title.center().x() + 2, lowerY, col, press), 5);
    // with column moving: a drag released elsewhere never sorts; a press near the release point does
    SetGridColumnMoveSize(grid, true, false);
    // Clears the point kept from the earlier press; otherwise this press at the same place could
    // match it and sort at once.
    press = QPoint(-1, -1);
    EXPECT_EQ(GridTitleMouseDown(grid, title.center().x(), lowerY, col, press), 3);
    const QRect other = grid.CellRect(3, 0);
    // With moving on, the release stores its point and the next presses are compared with it. The
    // title press in between is far off and gives 3 without replacing the point; the press one
    // pixel from the release gives 5.
    EXPECT_EQ(GridTitleMouseUp(grid, other.center().x(), lowerY, col, press), 3);
    EXPECT_EQ(GridTitleMouseDown(grid, title.center().x(), lowerY, col, press), 3);
    EXPECT_EQ(GridTitleMouseDown(grid, other.center().x() + 1, lowerY, col, press), 5);

    int row = 0;
    const QRect cell = grid.CellRect(3, 2);
    // col and row go in as the last cell hit and come out as the new one. Grid cell (3, 2) becomes
    // column 2, row 1.
    EXPECT_EQ(GridHintHitTest(grid, cell.center().x(), cell.center().y(), col, row), 4);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 1);
    // One pixel to the right is still the same cell, so 0 says that nothing changed and the hint
    // can stay.
    EXPECT_EQ(GridHintHitTest(grid, cell.center().x() + 1, cell.center().y(), col, row), 0);
    EXPECT_EQ(GridHintHitTest(grid, title.center().x(), lowerY, col, row), 3);
    EXPECT_EQ(GridHintHitTest(grid, title.center().x(), upperY, col, row), 2);
    // Outside the columns and rows the code is 1 and col becomes -1, which clears the remembered
    // cell.
    EXPECT_EQ(GridHintHitTest(grid, 499, 199, col, row), 1);
    EXPECT_EQ(col, -1);

    SetGridReadOnly(grid);
    EXPECT_TRUE(grid.ReadOnly());
    EXPECT_TRUE(grid.ColumnMoving());
    EXPECT_FALSE(grid.ColumnSizing());
    SetGridEditable(grid);
    EXPECT_FALSE(grid.ReadOnly());
    EXPECT_TRUE(grid.ColumnMoving());
}
