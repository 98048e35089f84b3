// The NorFor feedstuff table and its detail window on the shipped table. Its
// frozen columns never hide the current cell.
#include "FeedStuffEnv.h"
#include "../platform/dataset/CurrentCellShown.h"
#include "tests/app/QStringPrint.h"

#include "app/GridUtils.h"
#include "registers/NorForFeedStuffForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

using namespace registers;
using namespace Qt::Literals::StringLiterals;

namespace {

class NorForTable : public regtest::FeedStuffEnv {
protected:
    void SetUp() override
    {
        FeedStuffEnv::SetUp();
        ASSERT_TRUE(data->LoadNorForFeedStuffs(true));
        form = new TNorForFeedStuffForm(frame(), *data);
    }
    void TearDown() override
    {
        delete form.data();
        FeedStuffEnv::TearDown();
    }
    platform::ds::ClientDataSet &list() { return data->cdsNorForFeedStuffs; }
    bool allRows(const std::function<bool()> &test)
    {
        for (list().First(); !list().Eof(); list().Next())
            if (!test())
                return false;
        return true;
    }
    QPointer<TNorForFeedStuffForm> form;
};

TEST_F(NorForTable, KravFiltersAndTheRadioButtonsTakeEffectAtTheNextChange)
{
    const int all = list().RecordCount();
    EXPECT_EQ(form->lblRecordCount->text(), QString::number(all) + u" foder i urval"_s);
    form->rbKrav->setChecked(true);
    EXPECT_EQ(list().RecordCount(), all);   // no handler of its own
    form->chkConcentrates->click();
    EXPECT_EQ(form->FilterText, u"OrgFor>=50"_s);
    EXPECT_LT(list().RecordCount(), all);
    EXPECT_GT(list().RecordCount(), 0);
    EXPECT_TRUE(allRows([&] { return list().FieldByName(u"OrgFor"_s).AsFloat() >= 50; }));
    const int krav = list().RecordCount();
    form->rbNorFor->setChecked(true);
    EXPECT_EQ(list().RecordCount(), krav);
    form->chkOrganic->click();
    form->chkOrganic->click();
    EXPECT_EQ(form->FilterText, u"(PS>6 OR PS=Null)"_s);
    EXPECT_TRUE(allRows([&] {
        const auto &ps = list().FieldByName(u"PS"_s);
        return ps.IsNull() || ps.AsFloat() > 6;
    }));
}

TEST_F(NorForTable, GroupFieldAndComboFollowEachOther)
{
    form->edtFeedGroup->setText(u"12"_s);
    EXPECT_EQ(form->cboFeedGroup->currentData().toInt(), 12);
    EXPECT_TRUE(allRows([&] { return list().FieldByName(u"FeedGroupID"_s).AsInteger() == 12; }));
    EXPECT_GT(list().RecordCount(), 0);
    form->cboFeedGroup->setCurrentIndex(0);
    form->cboFeedGroupChange();
    EXPECT_TRUE(form->edtFeedGroup->text().isEmpty());
    form->cboFeedGroup->setCurrentIndex(form->cboFeedGroup->findData(1));
    form->cboFeedGroupChange();
    EXPECT_EQ(form->edtFeedGroup->text(), u"1"_s);
    EXPECT_TRUE(allRows([&] { return list().FieldByName(u"FeedGroupID"_s).AsInteger() == 1; }));
}

TEST_F(NorForTable, DetailWindowListsTheSelectionAndFollowsTheTable)
{
    form->ViewFormClick();
    ASSERT_TRUE(NorForFeedStuffViewForm);
    TNorForFeedStuffViewForm &view = *NorForFeedStuffViewForm;
    platform::ds::ClientDataSet &values = data->cdsNorForParameterValues;
    EXPECT_GT(values.RecordCount(), 10);
    // an empty selection lists nothing
    view.SetShowSelection(true);
    EXPECT_EQ(values.RecordCount(), 0);
    // a selection holding a quote still parses and lists exactly the chosen
    ASSERT_TRUE(herd->g().SaveReportParams(2, {u"DM"_s, u"A'B"_s}));
    view.SetShowSelection(true);
    ASSERT_EQ(values.RecordCount(), 1);
    EXPECT_EQ(values.FieldByName(u"FSTParameterID"_s).AsString(), u"DM"_s);
    view.SetShowSelection(false);
    EXPECT_GT(values.RecordCount(), 10);
    // scrolling the table updates the window
    ASSERT_TRUE(list().Locate(u"FormattedFeedStuffID"_s, u"005-0001"_s));
    EXPECT_EQ(values.FieldByName(u"FeedStuffID"_s).AsLargeInt(), 50001);
    EXPECT_EQ(data->cdsNorForFeedStuff.FieldByName(u"FeedStuffID"_s).AsLargeInt(), 50001);
    // the window's slot goes back when it closes
    delete NorForFeedStuffViewForm.data();
    EXPECT_FALSE(data->OnNorForFeedStuffsAfterScroll);
}

TEST_F(NorForTable, FixedColumnsAndHints)
{
    QStringList fields;
    for (const QString &line : form->Grid()->Selected())
        fields << line.section(u'\t', 0, 0);
    EXPECT_EQ(fields.mid(0, 6), (QStringList{u"FeedGroupID"_s, u"FeedCode"_s, u"Name"_s, u"FeedTypeID"_s,
                                             u"RegionID"_s, u"ProcessingName"_s}));
    EXPECT_EQ(form->Grid()->FixedCols(), 5);
    EXPECT_EQ(form->Tag(), 0);
    // a click on a title sorts by the column, alternately up and down, and marks its title
    form->resize(1000, 600);
    form->show();
    platform::ds::DataGrid &g = *form->Grid();
    const int column = g.Model()->ColumnOfField(u"Name"_s);
    const QRect title = g.CellRect(column + (g.ShowIndicator() ? 1 : 0), 0);
    const QPoint at(title.center().x(), title.bottom() - 3);
    const auto click = [&] {
        form->GridMouseDown(Qt::LeftButton, at.x(), at.y());
        form->GridMouseUp(Qt::LeftButton, at.x(), at.y());
    };
    click();
    EXPECT_EQ(list().IndexName(), u"Name__IdxA"_s);
    platform::ds::TitleAttributes sorted;
    g.calcTitleAttributes(column, sorted);
    EXPECT_TRUE(sorted.Background.isValid());
    click();
    EXPECT_EQ(list().IndexName(), u"Name__IdxD"_s);
    ASSERT_TRUE(SortByGridColumn(list(), u"FeedCode"_s, form->SortList()));
    EXPECT_EQ(list().IndexName(), u"FeedCode__IdxA"_s);
}

// Scrolled sideways, Right from the group number through the frozen columns and on across
// every parameter, and Left back: each key shows the current cell, beside the frozen columns.
TEST_F(NorForTable, EveryKeyMoveShowsTheCurrentCellBesideTheFrozenColumns)
{
    form->resize(1000, 600);
    form->show();
    QApplication::processEvents();
    platform::ds::DataGrid &g = *form->Grid();
    ASSERT_GT(g.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(gridview::ColumnsHiddenWalkingAcross(g, 2), QStringList());
    // Right from the group number: the code number is current and the only cell selected
    g.setCurrentIndex(g.Model()->index(1, 0));
    QTest::keyClick(&g, Qt::Key_Right);
    EXPECT_EQ(g.currentIndex(), g.Model()->index(1, 1));
    EXPECT_EQ(g.selectionModel()->selectedIndexes(), QModelIndexList{g.Model()->index(1, 1)});
}

// A parameter's title dragged with the mouse over the frozen titles and released there lands
// first in the scrolling part: the frozen columns stay the same, in their order, with nothing
// cut beside them and every cell reachable by the keys. A column moved into the first places (by
// the program) is frozen in its turn, and the last frozen one scrolls: the grid's order, not the
// columns' numbers, decides.
TEST_F(NorForTable, AColumnMovedToTheFrozenEdgeLeavesTheFrozenColumnsAsTheyWere)
{
    form->resize(1000, 600);
    form->show();
    QApplication::processEvents();
    platform::ds::DataGrid &g = *form->Grid();
    QHeaderView *header = g.horizontalHeader();
    const QStringList frozen = gridview::FrozenFields(g);
    ASSERT_EQ(frozen.size(), g.FixedCols());
    const int moved = header->logicalIndex(g.FixedCols() + 3);
    const QString movedField = g.ColumnField(moved)->FieldName();
    gridview::DragTitleOverTheFrozenTitles(g, moved);
    EXPECT_EQ(header->visualIndex(moved), g.FixedCols());
    EXPECT_EQ(gridview::FrozenFields(g), frozen);
    EXPECT_EQ(gridview::PositionsWithACutColumn(g), QList<int>());
    EXPECT_EQ(gridview::ColumnsHiddenWalkingAcross(g, 2), QStringList());

    header->moveSection(header->visualIndex(moved), 0);
    QApplication::processEvents();
    EXPECT_EQ(gridview::FrozenFields(g), QStringList{movedField} + frozen.mid(0, frozen.size() - 1));
    const int unfrozen = g.Model()->ColumnOfField(frozen.last());
    EXPECT_FALSE(g.IsFrozenColumn(unfrozen));
    EXPECT_TRUE(g.ColumnShown(unfrozen));
    EXPECT_EQ(gridview::PositionsWithACutColumn(g), QList<int>());
    EXPECT_EQ(gridview::ColumnsHiddenWalkingAcross(g, 2), QStringList());
}

} // namespace
