// The growth calculator as the user works it: numbers typed, fields left by
// moving on, the end date picked from its calendar pop-up.
#include "Udf/UdfDialogs.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

TEST(UdfCalculator, AnEndDatePickedFromTheCalendarCountsWhenTheFieldIsLeft)
{
    udf::TUdfTillvBerDlg calc;
    calc.SetStartWeight(100);
    calc.SetStartDate(QDate(2027, 1, 1));
    calc.dtpSlutDatum->setDate(QDate(2027, 3, 1));
    calc.show();
    calc.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&calc));

    calc.edtTillvPerDag->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(calc.edtTillvPerDag, u"800"_s);
    calc.dtpSlutDatum->setFocus(Qt::TabFocusReason);   // growth left first: nothing to derive yet
    EXPECT_EQ(calc.edtSlutVikt->text(), QString());

    // the pop-up opens and takes the focus: no leave of the end date
    QTest::mouseClick(calc.dtpSlutDatum, Qt::LeftButton, {},
                      QPoint(calc.dtpSlutDatum->width() - 6, calc.dtpSlutDatum->height() / 2));
    QCalendarWidget *calendar = calc.dtpSlutDatum->calendarWidget();
    ASSERT_TRUE(calendar && calendar->isVisible());
    EXPECT_EQ(calc.edtSlutVikt->text(), QString());
    calendar->setSelectedDate(QDate(2027, 6, 1));
    auto *days = calendar->findChild<QTableView *>();
    ASSERT_TRUE(days);
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(calc.dtpSlutDatum->date(), QDate(2027, 6, 1));

    // leaving the end date: 100 + round(151 x 0.8)
    calc.edtSlutVikt->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(calc.edtSlutVikt->text(), u"221"_s);
}
