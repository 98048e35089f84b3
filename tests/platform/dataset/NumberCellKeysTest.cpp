// A number cell opens only on a key that a number starts with: Space or a
// letter on an amount that is not being edited opens no editor and leaves the
// amount as stored, whether the cell has a spin editor, another editor that
// takes numbers only, or the grid's own editor on a number field. A list on a
// number field and a text cell still open on any key, and Space typed into an
// open spin editor does not blank its amount.
#include <gtest/gtest.h>

#include "CellTyping.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataGrid.h"
#include "platform/dataset/SpinCellEditor.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace platform::ds;

namespace {

// One feed row: its name, an amount with a spin editor, days with the grid's
// own editor, a stable kind chosen from a list, and a price in an editor of
// the window's own that takes numbers only.
struct FeedRow {
    QStringList errors;
    ClientDataSet cds;
    DataSource src{&cds};
    QDialog dialog;
    DataGrid *grid = new DataGrid(&dialog);

    FeedRow()
    {
        cds.AddField("BENAMN", FieldType::String, 20);
        cds.AddField("VIGIVA", FieldType::Float);
        cds.AddField("ANDAG", FieldType::Integer);
        cds.AddField("KDSTALL", FieldType::Integer);
        cds.AddField("PRIS", FieldType::Float);
        cds.CreateDataSet();
        cds.AppendRecord({"Mineralfoder", 0.05, 7, 1, 12.5});
        cds.AppendRecord({"Korn", 4.0, 7, 2, 2.1});
        cds.First();
        grid->SetDataSource(&src);
        grid->SetSelected({"BENAMN\t12\tFodermedel\tF\t", "VIGIVA\t7\tGiva, kg\tF\t", "ANDAG\t5\tDagar\tF\t",
                           "KDSTALL\t8\tStall\tF\t", "PRIS\t8\tPris\tF\t"});
        grid->SetCellEditor("VIGIVA", [](QWidget *parent) {
            auto *spin = new SpinCellEditor(parent);
            spin->setDecimals(2);
            spin->setRange(0, 99.99);
            return spin;
        });
        grid->SetCellEditor("KDSTALL", [](QWidget *parent) {
            auto *list = new QComboBox(parent);
            list->addItems({"0", "1", "2"});
            return list;
        });
        grid->SetCellEditor("PRIS", [](QWidget *parent) {
            auto *price = new QLineEdit(parent);
            price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            return price;
        });
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(grid);
        SetDataErrorHandler([this](const QString &m) { errors << m; });
        dialog.resize(560, 200);
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    ~FeedRow() { SetDataErrorHandler(nullptr); }

    QModelIndex cell(int row, const char *field) const
    {
        return grid->Model()->index(row, grid->Model()->ColumnOfField(field));
    }
    QModelIndex click(int row, const char *field)
    {
        const QModelIndex index = cell(row, field);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        return index;
    }
    QVariantList row(int r)
    {
        QVariantList values;
        for (int c = 0; c < grid->ColumnCount(); ++c)
            values << cds.BufferValue(r, *grid->ColumnField(c));
        return values;
    }
};

} // namespace

TEST(NumberCellKeys, ANumberCellOpensOnlyOnAKeyANumberStartsWith)
{
    struct Case {
        const char *field;
        QString key;
        bool opens;
    };
    const Case cases[] = {
        {"VIGIVA", " ", false}, {"VIGIVA", "x", false}, {"VIGIVA", "2", true},  {"VIGIVA", ",", true},
        {"ANDAG", " ", false},  {"ANDAG", "q", false},  {"ANDAG", "-", true},   {"PRIS", " ", false},
        {"PRIS", "k", false},   {"PRIS", ".", true},    {"KDSTALL", " ", true}, {"BENAMN", " ", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.key.toStdString() + "'");
        FeedRow d;
        const QVariantList before = d.row(0);
        const QModelIndex index = d.click(0, c.field);
        ASSERT_EQ(d.grid->currentIndex(), index);
        QTest::keyClicks(d.grid, c.key);
        QWidget *editor = d.grid->indexWidget(index);
        EXPECT_EQ(editor != nullptr, c.opens);
        if (editor)
            QTest::keyClick(editor->focusProxy() ? editor->focusProxy() : editor, Qt::Key_Escape);
        else
            EXPECT_EQ(QApplication::focusWidget(), d.grid);
        // leaving the cell for the next row
        d.click(1, c.field);
        d.cds.CheckBrowseMode();
        EXPECT_EQ(d.row(0), before);
        EXPECT_TRUE(d.errors.isEmpty()) << d.errors.join('|').toStdString();
    }
}

TEST(NumberCellKeys, SpaceInAnOpenSpinEditorDoesNotBlankItsAmount)
{
    FeedRow d;
    QWidget *editor = celltyping::OpenCellEditor(d.grid, 0, "VIGIVA");
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, " ");
    EXPECT_EQ(celltyping::EditorText(editor), "0,05");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(d.cds.FieldByName("VIGIVA").AsFloat(), 0.05);
    EXPECT_TRUE(d.errors.isEmpty()) << d.errors.join('|').toStdString();
}
