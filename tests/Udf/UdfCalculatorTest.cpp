// The growth calculator as the user works it: numbers typed, fields left by
// moving on, the end date picked from its calendar pop-up.
#include "Udf/UdfDialogs.h"
#include "platform/ui/ScriptedMessages.h"
#include "tests/support/FocusTakingMessages.h"

#include <gtest/gtest.h>

#include <QApplication>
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

// A growth that is no whole number, and a click on the end weight: the
// message once, quoting the text as typed; the growth keeps the focus and
// the text, selected, and the growth typed over it counts.
TEST(UdfCalculator, AGrowthThatIsNoWholeNumberKeepsItsField)
{
    platform::ui::ScriptedMessages messages;
    testsupport::FocusTakingMessages boxes;
    udf::TUdfTillvBerDlg calc;
    calc.SetStartWeight(100);
    calc.SetStartDate(QDate(2027, 1, 1));
    calc.show();
    calc.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&calc));
    calc.edtSlutVikt->setText(u"300"_s);
    calc.edtTillvPerDag->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(calc.edtTillvPerDag, u"8OO"_s);
    QTest::mouseClick(calc.edtSlutVikt, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(messages.texts(), QStringList{u"'8OO' är inte ett heltal. Ange ett heltal i fältet Tillväxt g/dag."_s});
    EXPECT_EQ(QApplication::focusWidget(), calc.edtTillvPerDag);
    EXPECT_EQ(calc.edtTillvPerDag->selectedText(), u"8OO"_s);
    QTest::keyClicks(QApplication::focusWidget(), u"800"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(messages.count(), 1);
    // growth left, then the end weight: the end date 250 days on
    calc.edtSlutVikt->setFocus(Qt::TabFocusReason);
    QTest::keyClick(calc.edtSlutVikt, Qt::Key_Tab);
    EXPECT_EQ(calc.dtpSlutDatum->date(), QDate(2027, 1, 1).addDays(250));
}
