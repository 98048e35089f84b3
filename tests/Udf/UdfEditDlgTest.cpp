// The young-stock editor worked as a user works it: the weights of a
// converted ration whose start weight lies above the breed's range (the end
// weight can be typed and left, and OK sends the user to the start weight),
// and an interval's end typed so that the chain breaks.

#include "../platform/dataset/CellTyping.h"
#include "UdfHerd.h"

#include "Udf/UdfEdit.h"
#include "platform/dataset/DataGrid.h"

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
