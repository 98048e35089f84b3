// A new type ration with its alternative and breed set, worked with real
// clicks and keys: a click on a cell of the first column of older cows that
// takes no input yet ("t o m", or the category name in the frozen column)
// puts the typing where that column begins, and the values typed with Tab
// between them land in that column, none in a later one (the cull cows).

#include "QlmstHerd.h"

#include "Qlmst/QlmstEdit.h"
#include "app/shell/ShellSupport.h"
#include "platform/dataset/DataGrid.h"
#include "tests/support/TypeKeys.h"

#include <QApplication>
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

// A real click at a point of the grid, on the part that shows it there (the frozen columns or the rest).
void clickAt(DataGrid &grid, QPoint at)
{
    QWidget *w = grid.childAt(at);
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->mapFrom(&grid, at));
}

} // namespace

TEST(QlmstClickedRow, TypingAfterAClickOnAClosedCellStaysInTheColumnClicked)
{
    for (const char *clicked : {"ANDAGEKLVT", "IDFSTTYP"}) {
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
            const int column = grid.Model()->ColumnOfField(QString::fromLatin1(clicked));
            clickAt(grid, grid.CellRect(column + (grid.ShowIndicator() ? 1 : 0), 1).center());
            ASSERT_TRUE(grid.SelectedField());
            EXPECT_EQ(grid.SelectedField()->FieldName().toUpper(), u"ANDAGEKLVF"_s);
            EXPECT_EQ(grid.currentIndex().row(), 0);
            // from day 1 to day 100, 40 animals, levels 30, 38 and 46
            testsupport::TypeKeys(u"1\t100\t\t\t40\t\t\t\t30\t38\t46\t"_s);
            EXPECT_NO_THROW(dlg.Core().BesTypK.CheckBrowseMode());
            EXPECT_TRUE(herd.messages.texts().isEmpty()) << herd.messages.texts().join(u" | "_s).toStdString();
            EXPECT_EQ(herd.col(1, 1, u"ANDAGEKLVF"_s).toInt(), 1);
            EXPECT_EQ(herd.col(1, 1, u"ANDAGEKLVT"_s).toInt(), 100);
            EXPECT_EQ(herd.col(1, 1, u"ANDJUR"_s).toInt(), 40);
            EXPECT_EQ(herd.col(1, 1, u"VIAVK1"_s).toDouble(), 30);
            EXPECT_EQ(herd.col(1, 1, u"VIAVK2"_s).toDouble(), 38);
            EXPECT_EQ(herd.col(1, 1, u"VIAVK3"_s).toDouble(), 46);
            for (const QString &field : {u"ANDJUR"_s, u"VIAVK1"_s})
                EXPECT_TRUE(herd.col(1, 9, field).isNull()) << "cull cows " << field.toStdString();
            EXPECT_TRUE(herd.col(1, 5, u"ANDAGEKLVF"_s).isNull()) << "first-calvers";
            dlg.reject();
        }
        platform::ds::SetDataErrorHandler(nullptr);
    }
}

