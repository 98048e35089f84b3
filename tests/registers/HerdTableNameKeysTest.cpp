// Names typed as keys in the herd feedstuff table's frozen "Namn" column:
// with "Massinmatning" ticked, Enter after a name goes on to the next feed's
// name, so names typed one after the other land on feed after feed; Tab from
// a name's editor goes on to the next cell that takes input; F2 on a name
// opens its editor where the name shows, in the frozen part.
#include "HerdTableWindow.h"
#include "../platform/dataset/CellTyping.h"
#include "tests/app/QStringPrint.h"
#include "tests/support/GridCells.h"
#include "tests/support/TypeKeys.h"

#include <QCheckBox>

using namespace registers;
using namespace Qt::Literals::StringLiterals;

namespace {

class HerdTableNames : public regtest::HerdTableWindow {
protected:
    // The name a feed has in the module's own record (what the recalculation stores).
    QString recordedName(qint64 feedStuffId)
    {
        platform::ds::ClientDataSet records;
        records.CloneCursor(data->cdsHerdFeedStuff, true);
        return records.Lookup(u"FeedStuffID"_s, feedStuffId, u"Name"_s).toString();
    }
    // Whether the focus is in the grid (the grid itself or an editor of its cells).
    bool gridHasFocus() const
    {
        QWidget *focus = QApplication::focusWidget();
        return focus && (focus == form->Grid() || form->Grid()->isAncestorOf(focus));
    }
};

TEST_F(HerdTableNames, BatchEntryNamesTypedWithEnterLandOnFeedAfterFeed)
{
    platform::ds::DataGrid *shown = showTable();
    ASSERT_TRUE(shown);
    platform::ds::DataGrid &g = *shown;
    THerdFeedStuffForm &f = *form;
    ASSERT_EQ(cellOf(silage, u"Name"_s).row(), 0);
    ASSERT_EQ(cellOf(barley, u"Name"_s).row(), 1);
    QTest::mouseClick(f.chkBatchEntry, Qt::LeftButton);
    ASSERT_TRUE(f.chkBatchEntry->isChecked());
    herd->messages.clear();

    testsupport::ClickCell(g, cellOf(silage, u"Name"_s));
    ASSERT_TRUE(g.IsFrozenColumn(g.currentIndex().column()));
    testsupport::TypeKeys(u"Havre X\n"_s);
    // Enter moved down the name column (fails while a frozen cell's editor closes by rules of
    // its own part instead of the grid's: Enter then stays on the silage)
    EXPECT_EQ(g.currentIndex(), cellOf(barley, u"Name"_s));
    testsupport::TypeKeys(u"Korn Y\n"_s);
    QApplication::processEvents();
    // (with Enter staying, the silage ends "Korn Y" and the barley keeps its name)
    EXPECT_EQ(listed(silage, u"Name"_s).toString(), u"Havre X"_s);
    EXPECT_EQ(listed(barley, u"Name"_s).toString(), u"Korn Y"_s);
    EXPECT_TRUE(f.BatchPending);

    // the batch ends: the names are stored with the recalculation
    QTest::mouseClick(f.chkBatchEntry, Qt::LeftButton);
    EXPECT_FALSE(f.BatchPending);
    EXPECT_EQ(recordedName(silage), u"Havre X"_s);
    EXPECT_EQ(recordedName(barley), u"Korn Y"_s);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

// Tab from a name's editor writes the name and goes on to the next cell that takes input,
// the grid keeping the keys; F2 on a name opens its editor in the frozen part, where the
// name shows, and Enter writes what is typed there.
TEST_F(HerdTableNames, TabFromANameGoesOnAndF2OpensTheNameWhereItShows)
{
    platform::ds::DataGrid *shown = showTable();
    ASSERT_TRUE(shown);
    platform::ds::DataGrid &g = *shown;
    auto *frozen = g.findChild<QTableView *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(frozen);
    const QModelIndex name = cellOf(silage, u"Name"_s);

    testsupport::ClickCell(g, name);
    testsupport::TypeKeys(u"Havre X\t"_s);
    QApplication::processEvents();
    EXPECT_EQ(listed(silage, u"Name"_s).toString(), u"Havre X"_s);
    EXPECT_EQ(g.CellEditor(name), nullptr);
    // the next cell after "Namn" that takes input (past the read-only type and region
    // numbers and the processing, chosen from its drop-down list): the dry matter, open for typing
    const QModelIndex next = g.currentIndex();
    EXPECT_EQ(next.row(), name.row());
    ASSERT_TRUE(g.SelectedField());
    EXPECT_EQ(g.SelectedField()->FieldName(), u"DM"_s);
    EXPECT_TRUE(g.CellEditor(next));
    EXPECT_TRUE(gridHasFocus());
    testsupport::PressKey(Qt::Key_Escape);

    // a click on another name gives the grid the keys again (fails while the close of a frozen
    // cell's editor leaves the grid taking no focus: F2 then goes to the table's window)
    testsupport::ClickCell(g, cellOf(barley, u"Name"_s));
    testsupport::PressKey(Qt::Key_F2);
    QWidget *editor = g.CellEditor(cellOf(barley, u"Name"_s));
    ASSERT_TRUE(editor);
    EXPECT_TRUE(frozen->viewport()->isAncestorOf(editor));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(celltyping::EditorText(editor), listed(barley, u"Name"_s).toString());
    testsupport::PressKey(Qt::Key_A, Qt::ControlModifier);
    testsupport::TypeKeys(u"Korn Y\n"_s);
    QApplication::processEvents();
    EXPECT_EQ(listed(barley, u"Name"_s).toString(), u"Korn Y"_s);
    EXPECT_TRUE(gridHasFocus());
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

} // namespace
