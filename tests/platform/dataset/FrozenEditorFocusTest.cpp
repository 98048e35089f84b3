// A grid with frozen columns keeps taking the focus by a click once a frozen
// cell's editor has closed, however it closed (Enter, Escape, Tab, a click on
// another control): a click on a frozen or a scrolling cell, from a text box
// of the window, gives the grid the keys, and a digit typed then opens that
// cell's editor.
#include <gtest/gtest.h>

#include "CellTyping.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataGrid.h"
#include "tests/support/GridCells.h"
#include "tests/support/TypeKeys.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using namespace platform::ds;

namespace {

// A window with a text box above a grid of feeds: a number and a name frozen at the left
// (the name takes input), three amounts beside them.
struct GridUnderATextBox {
    ClientDataSet cds;
    DataSource src{&cds};
    QWidget window;
    QLineEdit *box = new QLineEdit(&window);
    DataGrid *grid = new DataGrid(&window);

    GridUnderATextBox()
    {
        cds.AddField("NR", FieldType::Integer);
        cds.AddField("NAMN", FieldType::String, 40);
        for (int c = 1; c <= 3; ++c)
            cds.AddField(QStringLiteral("V%1").arg(c), FieldType::Float);
        cds.CreateDataSet();
        for (int r = 1; r <= 5; ++r)
            cds.AppendRecord({r, QStringLiteral("Fodermedel %1").arg(r), 1.0, 2.0, 3.0});
        cds.First();
        grid->SetDataSource(&src);
        grid->SetSelected({"NR\t4\tNr\tT\t", "NAMN\t20\tNamn\tF\t", "V1\t8\tNivå 1\tF\t", "V2\t8\tNivå 2\tF\t",
                           "V3\t8\tNivå 3\tF\t"});
        grid->SetFixedCols(2);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(box);
        layout->addWidget(grid);
        window.resize(600, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
    }
    QModelIndex cell(int row, const char *field) const { return grid->Model()->index(row, grid->Model()->ColumnOfField(field)); }
};

TEST(FrozenEditorFocus, AfterAFrozenEditorClosedAClickOnACellGivesTheGridTheKeys)
{
    struct Close {
        const char *how;
        std::function<void(GridUnderATextBox &)> act;
    };
    const Close closes[] = {
        {"Enter", [](GridUnderATextBox &) { testsupport::PressKey(Qt::Key_Return); }},
        {"Escape", [](GridUnderATextBox &) { testsupport::PressKey(Qt::Key_Escape); }},
        {"Tab", [](GridUnderATextBox &) { testsupport::PressKey(Qt::Key_Tab); }},
        {"a click on the text box", [](GridUnderATextBox &w) { QTest::mouseClick(w.box, Qt::LeftButton); }},
    };
    for (const Close &close : closes)
        for (const char *field : {"NAMN", "V2"}) {
            SCOPED_TRACE(std::string("the name's editor closed by ") + close.how + ", then a click on " + field);
            GridUnderATextBox w;
            testsupport::ClickCell(*w.grid, w.cell(0, "NAMN"));
            testsupport::TypeKeys(QStringLiteral("Hav"));
            ASSERT_TRUE(w.grid->HoldsEditInProgress());
            close.act(w);
            QApplication::processEvents();
            ASSERT_FALSE(w.grid->CellEditor(w.cell(0, "NAMN")));

            QTest::mouseClick(w.box, Qt::LeftButton);
            ASSERT_EQ(QApplication::focusWidget(), w.box);
            testsupport::ClickCell(*w.grid, w.cell(2, field));
            EXPECT_EQ(w.grid->currentIndex(), w.cell(2, field));
            testsupport::TypeKeys(QStringLiteral("7"));
            EXPECT_EQ(celltyping::EditorText(w.grid->CellEditor(w.cell(2, field))), QStringLiteral("7"));
            EXPECT_EQ(w.box->text(), QString());
        }
}

} // namespace
