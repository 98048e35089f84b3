// The young-stock editor's rule for a click on a cell that takes no input (the
// typing goes to the first empty input cell of the row clicked) acts only where
// the click reached: a click whose move the data set refused leaves the current
// cell on the data set's row, in the clicked column, and puts nothing at the
// start of the row clicked. Real clicks on the shown editor.

#include "UdfHerd.h"

#include "Udf/UdfEdit.h"
#include "app/shell/ShellSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataGrid.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace udftest;
using platform::ds::DataGrid;

// (a named namespace: the folder's test files are compiled together in batches)
namespace click_after_refusal {
namespace {

// Intervals 1 to 5 of the herd's ration are complete (100 to 599 kg); the editor begins
// interval 6 at 600 kg.
constexpr int kComplete = 2;   // interval 3
constexpr int kBegun = 5;      // interval 6

// The editor on the ration, shown and active.
void openEditor(udf::TUdFstEditDlg &dlg)
{
    dlg.Core().Limits = UdfHerd::limits();
    dlg.SetIdUdFst(1);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QApplication::processEvents();
}

DataGrid *intervalGrid(udf::TUdFstEditDlg &dlg) { return dlg.findChild<DataGrid *>(u"dbgUdFstK"_s); }

// A real click on a cell of the grid.
void clickCell(DataGrid &grid, int row, const QString &field)
{
    const QModelIndex cell = grid.Model()->index(row, grid.Model()->ColumnOfField(field));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
    QApplication::processEvents();
}

QString currentCell(const DataGrid &grid)
{
    const auto *field = grid.SelectedField();
    return (field ? field->FieldName().toUpper() : QString()) + u' ' + QString::number(grid.currentIndex().row());
}

} // namespace

// The data set refuses every move: a click on a closed cell of the begun interval 6 leaves the
// current cell in interval 3, in the clicked column, and the editor's rule (the typing at the
// row's first empty input cell) does not act on a row the click did not reach; allowed, the same
// click puts the typing at the interval's end weight.
TEST(UdfClickAfterRefusal, AClickWhoseMoveWasRefusedLeavesTheRowsStartAlone)
{
    UdfHerd herd;
    herd.addRation(1, u"Kvigor"_s);
    shell::InstallDataErrorHandler();
    {
        udf::TUdFstEditDlg dlg;
        openEditor(dlg);
        DataGrid *grid = intervalGrid(dlg);
        ASSERT_TRUE(grid);
        TDataSet &k = dlg.Core().BesUdfK;
        clickCell(*grid, kComplete, u"TOM"_s);
        ASSERT_EQ(currentCell(*grid), u"TOM 2"_s);
        int refused = 0;
        k.BeforeScroll = [&refused](TDataSet &) {
            ++refused;
            throw platform::EAbort();
        };
        clickCell(*grid, kBegun, u"DASTART"_s);
        EXPECT_EQ(currentCell(*grid), u"DASTART 2"_s);
        EXPECT_GE(refused, 1);
        k.BeforeScroll = nullptr;
        EXPECT_EQ(k.RecNo(), kComplete + 1);
        // the same click with the move allowed puts the typing at the interval's end weight
        clickCell(*grid, kBegun, u"DASTART"_s);
        EXPECT_EQ(currentCell(*grid), u"TOM 5"_s);
        dlg.reject();
    }
    platform::ds::SetDataErrorHandler(nullptr);
}

} // namespace click_after_refusal
