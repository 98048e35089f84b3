// A new type ration with its alternative and breed set, worked with real
// clicks and keys: a click on a cell of the first column of older cows that
// takes no input yet ("t o m", or the category name in the frozen column)
// puts the typing where that column begins, and the values typed with Tab
// between them land in that column, none in a later one (the cull cows).
// The second column, which the editor then begins itself (its start day and
// defaults chained from the first), takes the typing after a click on one of
// its closed cells at its first empty input cell, its end day. A key typed on
// a closed cell beeps and stores nothing.

#include "QlmstHerd.h"

#include "Qlmst/QlmstEdit.h"
#include "app/shell/ShellSupport.h"
#include "platform/dataset/DataGrid.h"
#include "platform/ui/FormGeometry.h"
#include "tests/support/Beeps.h"
#include "tests/support/TypeKeys.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

using namespace qlmsttest;
using platform::ds::DataGrid;

namespace {

// A ration as "Lägg till" leaves it, with group, alternative and breed chosen:
// eleven columns with their categories, nothing typed yet.
void addNewRation(QlmstHerd &herd, int id)
{
    herd.herdExec(u"INSERT INTO rv_bestyp (IDQLMST, BENAMN, IDFSTGRP, IDDJGRP, KDRAS, KDFKIKO, ANTDFKLVKO, "
                  u"ANTDFKLVFK, KDARKIV, KDAVKMJK) VALUES (?, 'Vår', 1, 1, 1, 0, 21, 21, 0, 0)"_s,
                  {id});
    for (int k = 1; k <= 11; ++k)
        herd.herdExec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, IDFSTTYP, ANDAGEKLV) VALUES (?, ?, ?, ?)"_s,
                      {id, k, qlmst::DefaultCategory(k), k == 9 ? QVariant(200) : QVariant()});
}

// A real click on a cell of a data row, on the part of the grid that shows it
// there (the frozen columns or the rest).
void clickCell(DataGrid &grid, int row, const char *field)
{
    const int column = grid.Model()->ColumnOfField(QString::fromLatin1(field)) + (grid.ShowIndicator() ? 1 : 0);
    const QPoint at = grid.CellRect(column, grid.TitleRowCount() + row).center();
    QWidget *w = grid.childAt(at);
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->mapFrom(&grid, at));
}

// Where the typing goes: the current cell's field and data row ("ANDAGEKLVF 0").
QString currentCell(const DataGrid &grid)
{
    const TField *field = grid.SelectedField();
    return (field ? field->FieldName().toUpper() : QString()) + u' ' + QString::number(grid.currentIndex().row());
}

} // namespace

TEST(QlmstClickedRow, TypingAfterAClickOnAClosedCellStaysInTheColumnClicked)
{
    // the cell clicked in the first column, then the closed cell clicked in the second
    const std::pair<const char *, const char *> clicks[] = {{"ANDAGEKLVT", "ANDAGEKLVF"}, {"IDFSTTYP", "IDFSTTYP"}};
    // the editor fitted to the tester's 1366 x 768 screen as the program fits it, whichever
    // test of this program made the main window (which installs the fitting) first
    platform::ui::InstallDesignedGeometry();
    platform::ui::SetScreenArea({0, 0, 1366, 768});
    const auto screenBack = qScopeGuard([] { platform::ui::SetScreenArea({}); });
    for (const auto &[clicked, clickedInBegun] : clicks) {
        SCOPED_TRACE(clicked);
        QlmstHerd herd;
        addNewRation(herd, 1);
        shell::InstallDataErrorHandler();
        {
            qlmst::TQlmstEditDlg dlg;
            dlg.Core().DaysMin = 1;
            dlg.Core().DaysMax = 999;
            dlg.SetIdQlmst(1);
            dlg.show();
            dlg.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
            DataGrid &grid = *dlg.ColumnGrid();
            // a click, the cell it leaves current, and keys typed from there, posted without a message
            auto clickAndType = [&](int row, const char *field, const QString &current, const QString &keys) {
                clickCell(grid, row, field);
                EXPECT_EQ(currentCell(grid), current);
                testsupport::TypeKeys(keys);
                EXPECT_NO_THROW(dlg.Core().BesTypK.CheckBrowseMode());
                EXPECT_TRUE(herd.messages.texts().isEmpty()) << herd.messages.texts().join(u" | "_s).toStdString();
            };
            // the end day of the first column, not begun, takes no input: a digit or a letter
            // typed on it (reached by Right from the start day, where the click puts the
            // typing) beeps, opens no editor and stores nothing
            clickCell(grid, 0, clicked);
            ASSERT_EQ(currentCell(grid), u"ANDAGEKLVF 0"_s);
            testsupport::PressKey(Qt::Key_Right);
            ASSERT_EQ(currentCell(grid), u"ANDAGEKLVT 0"_s);
            ASSERT_FALSE(grid.CellTakesInput(0, grid.currentIndex().column()));
            for (const QString &key : {u"5"_s, u"x"_s}) {
                SCOPED_TRACE(key.toStdString());
                const int beeps = testsupport::Beeps();
                testsupport::TypeKeys(key);
                EXPECT_EQ(testsupport::Beeps(), beeps + 1);
                EXPECT_FALSE(grid.HoldsEditInProgress());
                EXPECT_EQ(currentCell(grid), u"ANDAGEKLVT 0"_s);
            }
            EXPECT_TRUE(grid.GetDataSet()->BufferValue(0, *grid.SelectedField()).isNull());
            // from day 1 to day 100, 40 animals, levels 30, 38 and 46
            clickAndType(0, clicked, u"ANDAGEKLVF 0"_s, u"1\t100\t\t\t40\t\t\t\t30\t38\t46\t"_s);
            EXPECT_EQ(herd.col(1, 1, u"ANDAGEKLVF"_s).toInt(), 1);
            EXPECT_EQ(herd.col(1, 1, u"ANDAGEKLVT"_s).toInt(), 100);
            EXPECT_EQ(herd.col(1, 1, u"ANDJUR"_s).toInt(), 40);
            EXPECT_EQ(herd.col(1, 1, u"VIAVK1"_s).toDouble(), 30);
            EXPECT_EQ(herd.col(1, 1, u"VIAVK2"_s).toDouble(), 38);
            EXPECT_EQ(herd.col(1, 1, u"VIAVK3"_s).toDouble(), 46);
            for (const QString &field : {u"ANDJUR"_s, u"VIAVK1"_s})
                EXPECT_TRUE(herd.col(1, 9, field).isNull()) << "cull cows " << field.toStdString();
            EXPECT_TRUE(herd.col(1, 5, u"ANDAGEKLVF"_s).isNull()) << "first-calvers";

            // the second column, begun by the chaining: to day 200
            ASSERT_EQ(herd.col(1, 2, u"ANDAGEKLVF"_s).toInt(), 101);
            clickAndType(1, clickedInBegun, u"ANDAGEKLVT 1"_s, u"200\t"_s);
            EXPECT_EQ(herd.col(1, 2, u"ANDAGEKLVF"_s).toInt(), 101);
            EXPECT_EQ(herd.col(1, 2, u"ANDAGEKLVT"_s).toInt(), 200);
            EXPECT_TRUE(herd.col(1, 3, u"ANDAGEKLVT"_s).isNull());
            dlg.reject();
        }
        platform::ds::SetDataErrorHandler(nullptr);
    }
}
