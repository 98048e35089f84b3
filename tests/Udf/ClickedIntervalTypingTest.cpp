// The young-stock editor's intervals worked with real clicks and keys: a
// click on a cell that takes no input (the start date, which only the first
// interval takes, or a derived age) of an interval not begun yet puts the
// typing where that interval begins, its start weight: what is typed next
// lands there, not in a cell further on.

#include "UdfHerd.h"

#include "../platform/dataset/CellTyping.h"

#include "Udf/UdfEdit.h"
#include "app/shell/ShellSupport.h"
#include "platform/dataset/DataGrid.h"
#include "tests/support/TypeKeys.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace udftest;
using platform::ds::DataGrid;

TEST(UdfClickedInterval, TypingAfterAClickOnAClosedCellBeginsTheIntervalClicked)
{
    for (const char *clicked : {"DASTART", "ANSTAALDER"}) {
        SCOPED_TRACE(clicked);
        UdfHerd herd;
        // by weight, intervals 1 to 5 from 100 to 599 kg: the sixth begins at 600, the seventh not yet
        herd.addRation(1, u"Kvigor"_s);
        shell::InstallDataErrorHandler();
        {
            udf::TUdFstEditDlg dlg;
            dlg.Core().Limits = UdfHerd::limits();
            dlg.SetIdUdFst(1);
            dlg.show();
            dlg.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
            auto *grid = dlg.findChild<DataGrid *>(u"dbgUdFstK"_s);
            ASSERT_TRUE(grid);
            constexpr int kSeventh = 6;
            const QModelIndex cell = grid->Model()->index(kSeventh, grid->Model()->ColumnOfField(QLatin1String(clicked)));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
            ASSERT_TRUE(grid->SelectedField());
            EXPECT_EQ(grid->SelectedField()->FieldName().toUpper(), u"FOM"_s);
            EXPECT_EQ(grid->currentIndex().row(), kSeventh);
            testsupport::TypeKeys(u"700"_s);
            EXPECT_EQ(celltyping::EditorText(QApplication::focusWidget()), u"700"_s);
            EXPECT_EQ(grid->indexWidget(grid->currentIndex()), QApplication::focusWidget());
            grid->CancelEditing();
            dlg.reject();
        }
        platform::ds::SetDataErrorHandler(nullptr);
    }
}
