// The young-stock editor worked as a user works it: the weights of a
// converted ration whose start weight lies above the breed's range (the end
// weight can be typed and left, and OK sends the user to the start weight),
// and an interval's end typed so that the chain breaks.

#include "../platform/dataset/CellTyping.h"
#include "UdfHerd.h"

#include "Udf/UdfEdit.h"
#include "app/shell/ShellSupport.h"
#include "platform/dataset/DataGrid.h"
#include "platform/dataset/DataSetModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace udftest;

namespace {

// The editor shown and active on ration `id` of the herd.
std::unique_ptr<udf::TUdFstEditDlg> showEditor(int id)
{
    auto dlg = std::make_unique<udf::TUdFstEditDlg>();
    dlg->Core().Limits = UdfHerd::limits();
    dlg->SetIdUdFst(id);
    dlg->show();
    dlg->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    return dlg;
}

} // namespace

TEST(UdfEditDialog, AStartWeightAboveItsRangeDoesNotTrapTheEndWeight)
{
    UdfHerd herd;
    herd.addRation(1, u"Konverterad"_s);
    herd.herdExec(u"UPDATE rv_besudf SET VISTVIKT = 9404 WHERE IDUDFST = 1"_s);
    const std::unique_ptr<udf::TUdFstEditDlg> editor = showEditor(1);
    udf::TUdFstEditDlg &dlg = *editor;
    auto *start = dlg.findChild<QLineEdit *>(u"dbeViStVikt"_s);
    auto *end = dlg.findChild<QLineEdit *>(u"dbeViSlVikt"_s);
    ASSERT_TRUE(start && end);
    auto type = [](QLineEdit *edit, const QString &text) {
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    };

    // an end weight typed and left: kept, no refusal, the focus moves on
    herd.messages.clear();
    type(end, u"280"_s);
    EXPECT_EQ(herd.messages.count(), 0) << herd.messages.texts().join(u" | "_s).toStdString();
    EXPECT_NE(QApplication::focusWidget(), end);
    EXPECT_EQ(dlg.Core().BesUdf.FieldByName(u"VISLVIKT"_s).AsInteger(), 280);

    // OK names the start weight and goes there; mended, OK closes
    dlg.Button(u"btnOK"_s)->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(herd.messages.texts(), QStringList{u"Startvikt måste vara mindre än eller lika med 619"_s});
    EXPECT_EQ(QApplication::focusWidget(), start);
    type(start, u"300"_s);
    herd.messages.clear();
    dlg.Button(u"btnOK"_s)->click();
    EXPECT_EQ(herd.messages.count(), 0) << herd.messages.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(herd.head(1, u"VISTVIKT"_s).toInt(), 300);
    EXPECT_EQ(herd.head(1, u"VISLVIKT"_s).toInt(), 280);
}

// Interval 1 made to end at 210 kg where interval 2 starts at 200: the chain
// is broken at interval 2, and no interval after the break gets a start date
// or an age (none counted from 0), also where the intervals after it follow on.
TEST(UdfEditDialog, AfterABrokenChainNoIntervalGetsAnAgeCountedFromZero)
{
    UdfHerd herd;
    herd.addRation(1, u"Kvigor"_s);
    ASSERT_EQ(herd.interval(1, 3, u"ANSTAALDER"_s).toInt(), 310);   // 60 + 2 × 125 days
    const std::unique_ptr<udf::TUdFstEditDlg> editor = showEditor(1);
    udf::TUdFstEditDlg &dlg = *editor;
    platform::ds::DataGrid *grid = dlg.IntervalGrid();
    ASSERT_TRUE(celltyping::TypeIntoCell(grid, 0, u"TOM"_s, u"210"_s));
    // another cell clicked: the end is written, and the grid shows no age after the break
    const auto cell = [grid](int row, const QString &field) {
        return grid->Model()->index(row, grid->Model()->ColumnOfField(field));
    };
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell(7, u"ANDJUR"_s)).center());
    EXPECT_EQ(cell(0, u"ANSLAALDER"_s).data().toString(), u"198"_s);
    for (int row = 1; row < 5; ++row)
        for (const QString &age : {u"ANSTAALDER"_s, u"ANSLAALDER"_s})
            EXPECT_TRUE(cell(row, age).data().toString().isEmpty()) << "interval " << row + 1 << " " << age.toStdString()
                                                                    << ": " << cell(row, age).data().toString().toStdString();
    QTest::mouseClick(dlg.Button(u"btnOK"_s), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted)) << herd.messages.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(herd.interval(1, 1, u"TOM"_s).toInt(), 210);
    EXPECT_EQ(herd.interval(1, 1, u"ANSTAALDER"_s).toInt(), 60);
    EXPECT_EQ(herd.interval(1, 2, u"FOM"_s).toInt(), 200);   // a set start is not moved
    for (int k = 2; k <= 5; ++k) {
        EXPECT_TRUE(herd.interval(1, k, u"ANSTAALDER"_s).isNull()) << "interval " << k << ": "
                                                                    << herd.interval(1, k, u"ANSTAALDER"_s).toInt();
        EXPECT_TRUE(herd.interval(1, k, u"DASTART"_s).isNull()) << "interval " << k;
    }
}

// An interval's end typed below its start, as a copied ration invites it:
// interval 3 ends at 350 kg where interval 4 still starts at 400 (a set start
// is not moved), then 399 typed as interval 4's end. Tab tells the refusal
// once, naming both ends, and the text stays in its cell; OK tells it again
// and the editor stays. A start typed above its end is refused alike. Escape
// drops the text and OK stores the ration without it.
TEST(UdfEditDialog, AnIntervalThatEndsBeforeItStartsIsRefusedAndNothingOfItStored)
{
    UdfHerd herd;
    herd.addRation(1, u"Kvigor"_s);
    herd.messages.clear();
    shell::InstallDataErrorHandler();
    const std::unique_ptr<udf::TUdFstEditDlg> editor = showEditor(1);
    udf::TUdFstEditDlg &dlg = *editor;
    platform::ds::DataGrid *grid = dlg.IntervalGrid();
    QWidget *typed = celltyping::TypeIntoCell(grid, 2, u"TOM"_s, u"350"_s);
    ASSERT_TRUE(typed);
    QTest::keyClick(typed, Qt::Key_Tab);
    ASSERT_EQ(herd.messages.count(), 0) << herd.messages.texts().join(u" | "_s).toStdString();

    const struct {
        int row;
        const char *field;
        QString text, refusal;
    } cases[] = {
        {3, "TOM", u"399"_s, u"'T o m' (399) får inte vara mindre än 'Fr o m' (400)."_s},
        {4, "FOM", u"600"_s, u"'Fr o m' (600) får inte vara större än 'T o m' (599)."_s},
    };
    for (const auto &c : cases) {
        herd.messages.clear();
        const QString field = QLatin1String(c.field);
        QWidget *cell = celltyping::TypeIntoCell(grid, c.row, field, c.text);
        ASSERT_TRUE(cell) << c.field;
        QTest::keyClick(cell, Qt::Key_Tab);
        EXPECT_EQ(herd.messages.texts(), QStringList{c.refusal}) << c.field;
        const QModelIndex index = grid->Model()->index(c.row, grid->Model()->ColumnOfField(field));
        ASSERT_EQ(grid->CellEditor(index), cell) << c.field << ": the refused text's cell closed";
        EXPECT_EQ(celltyping::EditorText(cell), c.text) << c.field;
        QTest::mouseClick(dlg.Button(u"btnOK"_s), Qt::LeftButton);
        EXPECT_TRUE(dlg.isVisible()) << c.field;
        EXPECT_EQ(herd.messages.texts(), (QStringList{c.refusal, c.refusal})) << c.field;
        QTest::keyClick(grid->CellEditor(index) ? grid->CellEditor(index) : grid, Qt::Key_Escape);
        EXPECT_TRUE(dlg.isVisible()) << c.field;
    }
    herd.messages.clear();
    QTest::mouseClick(dlg.Button(u"btnOK"_s), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted)) << herd.messages.texts().join(u" | "_s).toStdString();
    platform::ds::SetDataErrorHandler(nullptr);
    EXPECT_EQ(herd.interval(1, 3, u"TOM"_s).toInt(), 350);
    EXPECT_EQ(herd.interval(1, 4, u"FOM"_s).toInt(), 400);
    EXPECT_EQ(herd.interval(1, 4, u"TOM"_s).toInt(), 499);
    EXPECT_EQ(herd.interval(1, 5, u"FOM"_s).toInt(), 500);
}
