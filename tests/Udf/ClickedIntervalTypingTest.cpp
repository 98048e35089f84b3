// The young-stock editor's intervals worked with real clicks and keys. A click
// on a cell that takes no input (the start date, which only the first
// interval takes, or a derived age) puts the typing at the interval's first
// empty input cell, in the grid's column order: its start weight in an
// interval not begun yet, its end weight in one the editor began itself (date,
// start weight and start age chained from a complete interval before it).
// What is typed next with Tab lands in that interval. A click on a cell that
// takes input, or on any cell of a complete interval, stays where it is. A key
// typed on a cell that takes no input beeps and stores nothing. A click whose
// move the data set refused puts nothing at the start of the row clicked.

#include "UdfHerd.h"

#include "../platform/dataset/CellTyping.h"

#include "Udf/UdfEdit.h"
#include "app/shell/ShellSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataGrid.h"
#include "tests/support/Beeps.h"
#include "tests/support/TypeKeys.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace udftest;
using platform::ds::DataGrid;

namespace {

// Intervals 1 to 5 of the herd's ration are complete (100 to 599 kg); the
// editor begins interval 6 at 600 kg; interval 7 is empty.
constexpr int kComplete = 2;   // interval 3
constexpr int kBegun = 5;      // interval 6
constexpr int kEmpty = 6;      // interval 7

// The editor on the ration, shown and active.
void openEditor(udf::TUdFstEditDlg &dlg)
{
    dlg.Core().Limits = UdfHerd::limits();
    dlg.SetIdUdFst(1);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
}

DataGrid *intervalGrid(udf::TUdFstEditDlg &dlg) { return dlg.findChild<DataGrid *>(u"dbgUdFstK"_s); }

// A real click on a cell of the grid.
void clickCell(DataGrid &grid, int row, const QString &field)
{
    const QModelIndex cell = grid.Model()->index(row, grid.Model()->ColumnOfField(field));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
}

QString currentField(const DataGrid &grid)
{
    return grid.SelectedField() ? grid.SelectedField()->FieldName().toUpper() : QString();
}

} // namespace

TEST(UdfClickedInterval, AClickPutsTheTypingAtTheIntervalsFirstEmptyInputCell)
{
    struct Case {
        const char *what;
        int row;
        QString clicked;
        QString current;   // the cell current after the click
    };
    const Case cases[] = {
        {"empty interval, its start date", kEmpty, u"DASTART"_s, u"FOM"_s},
        {"empty interval, its start age", kEmpty, u"ANSTAALDER"_s, u"FOM"_s},
        {"empty interval, its end weight (takes input)", kEmpty, u"TOM"_s, u"TOM"_s},
        {"begun interval, its end age", kBegun, u"ANSLAALDER"_s, u"TOM"_s},
        {"begun interval, its start date", kBegun, u"DASTART"_s, u"TOM"_s},
        {"begun interval, its growth (takes input)", kBegun, u"VITILLVXTD"_s, u"VITILLVXTD"_s},
        {"complete interval, its end age", kComplete, u"ANSLAALDER"_s, u"ANSLAALDER"_s},
    };
    UdfHerd herd;
    herd.addRation(1, u"Kvigor"_s);
    shell::InstallDataErrorHandler();
    {
        udf::TUdFstEditDlg dlg;
        openEditor(dlg);
        DataGrid *grid = intervalGrid(dlg);
        ASSERT_TRUE(grid);
        TDataSet &k = dlg.Core().BesUdfK;
        ASSERT_EQ(k.BufferValue(kBegun, k.FieldByName(u"FOM"_s)).toInt(), 600) << "interval 6 begun by the editor";
        ASSERT_TRUE(k.BufferValue(kBegun, k.FieldByName(u"TOM"_s)).isNull());
        ASSERT_TRUE(k.BufferValue(kEmpty, k.FieldByName(u"FOM"_s)).isNull()) << "interval 7 empty";
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            clickCell(*grid, c.row, c.clicked);
            EXPECT_EQ(currentField(*grid), c.current);
            EXPECT_EQ(grid->currentIndex().row(), c.row);
        }
        // the complete interval's end age, clicked last, is derived and takes no input: a digit
        // or a letter typed on it beeps, opens no editor and stores nothing
        ASSERT_FALSE(grid->CellTakesInput(kComplete, grid->currentIndex().column()));
        const QVariant age = k.BufferValue(kComplete, k.FieldByName(u"ANSLAALDER"_s));
        for (const QString &key : {u"5"_s, u"x"_s}) {
            SCOPED_TRACE(key.toStdString());
            const int beeps = testsupport::Beeps();
            testsupport::TypeKeys(key);
            EXPECT_EQ(testsupport::Beeps(), beeps + 1);
            EXPECT_FALSE(grid->HoldsEditInProgress());
            EXPECT_EQ(currentField(*grid), u"ANSLAALDER"_s);
            EXPECT_EQ(grid->currentIndex().row(), kComplete);
        }
        EXPECT_EQ(k.BufferValue(kComplete, k.FieldByName(u"ANSLAALDER"_s)), age);
        // the typing lands in the cell the click chose
        clickCell(*grid, kEmpty, u"DASTART"_s);
        testsupport::TypeKeys(u"700"_s);
        EXPECT_EQ(celltyping::EditorText(QApplication::focusWidget()), u"700"_s);
        EXPECT_EQ(grid->indexWidget(grid->currentIndex()), QApplication::focusWidget());
        grid->CancelEditing();
        dlg.reject();
    }
    platform::ds::SetDataErrorHandler(nullptr);
    EXPECT_TRUE(herd.messages.texts().isEmpty()) << herd.messages.texts().join(u" | "_s).toStdString();
}

TEST(UdfClickedInterval, ValuesTypedAfterAClickOnABegunIntervalAreStoredInIt)
{
    UdfHerd herd;
    herd.addRation(1, u"Kvigor"_s);
    const QString before = herd.dump(u"rv_besudfk"_s);
    shell::InstallDataErrorHandler();
    {
        udf::TUdFstEditDlg dlg;
        openEditor(dlg);
        DataGrid *grid = intervalGrid(dlg);
        ASSERT_TRUE(grid);
        // by weight the grid reads: date, weight from and to, growth, age from and to, animals
        QStringList order;
        for (int visual = 0; visual < grid->ColumnCount(); ++visual)
            order << grid->ColumnField(grid->horizontalHeader()->logicalIndex(visual))->FieldName().toUpper();
        ASSERT_EQ(order, (QStringList{u"DASTART"_s, u"FOM"_s, u"TOM"_s, u"VITILLVXTD"_s, u"ANSTAALDER"_s,
                                      u"ANSLAALDER"_s, u"ANDJUR"_s}));
        // the grey end age of interval 6, then end weight 620 kg, 700 g a day, 10 animals
        clickCell(*grid, kBegun, u"ANSLAALDER"_s);
        testsupport::TypeKeys(u"620\t700\t10\n"_s);
        QTest::mouseClick(dlg.Button(u"btnOK"_s), Qt::LeftButton);
        EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    }
    platform::ds::SetDataErrorHandler(nullptr);
    EXPECT_TRUE(herd.messages.texts().isEmpty()) << herd.messages.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(herd.interval(1, 6, u"FOM"_s).toInt(), 600);
    EXPECT_EQ(herd.interval(1, 6, u"TOM"_s).toInt(), 620);
    EXPECT_EQ(herd.interval(1, 6, u"VITILLVXTD"_s).toInt(), 700);
    EXPECT_EQ(herd.interval(1, 6, u"ANDJUR"_s).toInt(), 10);
    // intervals 1 to 5 as they were; nothing typed in a later interval
    EXPECT_EQ(herd.dump(u"rv_besudfk"_s).section(u'\n', 0, 4), before.section(u'\n', 0, 4));
    for (int k = 7; k <= udf::kIntervals; ++k)
        for (const QString &field : {u"TOM"_s, u"VITILLVXTD"_s, u"ANDJUR"_s})
            EXPECT_TRUE(herd.interval(1, k, field).isNull()) << "interval " << k << " " << field.toStdString();
}

// The data set refuses every move: a click on a closed cell of the begun interval 6 leaves the
// current cell in interval 3, in the clicked column, and the editor's rule (the typing at the
// row's first empty input cell) does not act on a row the click did not reach; allowed, the same
// click puts the typing at the interval's end weight.
TEST(UdfClickedInterval, AClickWhoseMoveWasRefusedLeavesTheRowsStartAlone)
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
        ASSERT_EQ(currentField(*grid), u"TOM"_s);
        ASSERT_EQ(grid->currentIndex().row(), kComplete);
        int refused = 0;
        k.BeforeScroll = [&refused](TDataSet &) {
            ++refused;
            throw platform::EAbort();
        };
        clickCell(*grid, kBegun, u"DASTART"_s);
        QApplication::processEvents();
        EXPECT_EQ(currentField(*grid), u"DASTART"_s);
        EXPECT_EQ(grid->currentIndex().row(), kComplete);
        EXPECT_GE(refused, 1);
        k.BeforeScroll = nullptr;
        EXPECT_EQ(k.RecNo(), kComplete + 1);
        // the same click with the move allowed puts the typing at the interval's end weight
        clickCell(*grid, kBegun, u"DASTART"_s);
        EXPECT_EQ(currentField(*grid), u"TOM"_s);
        EXPECT_EQ(grid->currentIndex().row(), kBegun);
        dlg.reject();
    }
    platform::ds::SetDataErrorHandler(nullptr);
}
