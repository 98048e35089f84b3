// A date is typed as the control shows it ("2026-08-15") or as its digits
// alone, and written when the field is left; a text that is no date is
// refused naming the field and stays, selected, with the focus; an emptied
// field holds no date. The calendar opens at the field's date, or at today
// when it has none, and a day chosen there is written at once.

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataControls.h"
#include "platform/dataset/DataSource.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFormLayout>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace platform::ds;

namespace dateedit {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// "Skördedatum" of a feed harvested 2025-06-01, with "Skörd nr" after it.
class DateEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        table.AddField("HarvestDate", FieldType::Date);
        table.AddField("CuttingNumber", FieldType::Integer);
        table.CreateDataSet();
        table.AppendRecord({QDate(2025, 6, 1), 1});
        SetDataErrorHandler([this](const QString &text) { errors << text; });
        auto *form = new QFormLayout(&window);
        date = new DBDateEdit(&window);
        date->SetDataSource(&source);
        date->SetDataField("HarvestDate");
        form->addRow(QStringLiteral("Skörde&datum:"), date);
        cutting = new DBEdit(&window);
        cutting->SetDataSource(&source);
        cutting->SetDataField("CuttingNumber");
        form->addRow(QStringLiteral("Skörd nr:"), cutting);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        date->setFocus();
        settle();
    }
    void TearDown() override { SetDataErrorHandler(nullptr); }
    QDate stored() const { return table.FieldByName("HarvestDate").AsDate(); }
    // The whole text chosen with Ctrl+A and typed over.
    void typeOver(const QString &text)
    {
        QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(date->selectedText(), date->text()) << "Ctrl+A chooses the whole date";
        if (text.isEmpty())
            QTest::keyClick(date, Qt::Key_Delete);
        QTest::keyClicks(date, text);
    }
    void tab()
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
    }
    ClientDataSet table;
    DataSource source{&table};
    QWidget window;
    DBDateEdit *date = nullptr;
    DBEdit *cutting = nullptr;
    QStringList errors;
};

TEST_F(DateEdit, ADateTypedAsShownOrAsDigitsIsStoredByTabAndAnEmptiedFieldHoldsNone)
{
    const struct {
        QString typed;
        QDate stored;
        QString shown;
    } cases[] = {
        {QStringLiteral("2026-08-15"), QDate(2026, 8, 15), QStringLiteral("2026-08-15")},
        {QStringLiteral("20260901"), QDate(2026, 9, 1), QStringLiteral("2026-09-01")},
        {QStringLiteral(" 2024-02-29 "), QDate(2024, 2, 29), QStringLiteral("2024-02-29")},
        {QString(), QDate(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        date->setFocus();
        typeOver(c.typed);
        EXPECT_EQ(date->text(), c.typed) << "every key taken as typed";
        tab();
        EXPECT_EQ(QApplication::focusWidget(), cutting);
        EXPECT_EQ(stored(), c.stored);
        EXPECT_EQ(table.FieldByName("HarvestDate").IsNull(), c.typed.isEmpty());
        EXPECT_EQ(date->text(), c.shown);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    }
}

// A text that is no date (nor a date of the calendar) is told once, naming the
// field, and stays selected with the focus; Escape shows the stored date again.
TEST_F(DateEdit, ATextThatIsNoDateIsRefusedAndKeptSelectedUntilEscape)
{
    for (const QString &typed : {QStringLiteral("2026-13-45"), QStringLiteral("2026-02-29"),
                                 QStringLiteral("2026-08-159"), QStringLiteral("2026815"), QStringLiteral("15/8")}) {
        SCOPED_TRACE(typed.toStdString());
        errors.clear();
        date->setFocus();
        typeOver(typed);
        tab();
        EXPECT_EQ(errors, QStringList{QStringLiteral("'%1' is not a valid date for field 'Skördedatum'").arg(typed)});
        EXPECT_EQ(QApplication::focusWidget(), date);
        EXPECT_EQ(date->text(), typed);
        EXPECT_EQ(date->selectedText(), typed);
        EXPECT_EQ(stored(), QDate(2025, 6, 1));
        QTest::keyClick(date, Qt::Key_Escape);
        EXPECT_EQ(date->text(), QStringLiteral("2025-06-01"));
        tab();
        EXPECT_EQ(QApplication::focusWidget(), cutting);
        EXPECT_EQ(errors.size(), 1);
        EXPECT_EQ(stored(), QDate(2025, 6, 1));
    }
}

// The calendar opens at the date the field shows, or at today's month when it
// is empty; Enter on a day there writes it.
TEST_F(DateEdit, TheCalendarOpensAtTheFieldsDateOrTodayAndWritesTheDayChosen)
{
    QTest::keyClick(date, Qt::Key_Down, Qt::AltModifier);
    QCalendarWidget *calendar = date->Calendar();
    ASSERT_TRUE(calendar && calendar->isVisible());
    EXPECT_EQ(calendar->yearShown(), 2025);
    EXPECT_EQ(calendar->monthShown(), 6);
    EXPECT_EQ(calendar->selectedDate(), QDate(2025, 6, 1));
    // a day further on, chosen by the keyboard
    QWidget *days = QApplication::focusWidget();
    ASSERT_TRUE(days && calendar->isAncestorOf(days));
    QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_Return);
    settle();
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), date);
    EXPECT_EQ(stored(), QDate(2025, 6, 2));
    EXPECT_EQ(date->text(), QStringLiteral("2025-06-02"));

    // emptied and stored: the calendar shows today
    typeOver(QString());
    tab();
    ASSERT_TRUE(table.FieldByName("HarvestDate").IsNull());
    date->setFocus();
    settle();
    date->ShowCalendar();
    ASSERT_TRUE(calendar->isVisible());
    const QDate today = QDate::currentDate();
    EXPECT_EQ(calendar->yearShown(), today.year());
    EXPECT_EQ(calendar->monthShown(), today.month());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_TRUE(table.FieldByName("HarvestDate").IsNull()) << "nothing chosen, nothing written";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

// The calendar opened by the button in the field and a day clicked there with
// the mouse: the day is written at once, the calendar closes and the keys are
// back in the field.
TEST_F(DateEdit, ADayClickedInTheCalendarIsWrittenAtOnce)
{
    QToolButton *button = date->findChild<QToolButton *>();
    ASSERT_TRUE(button && button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    QCalendarWidget *calendar = date->Calendar();
    ASSERT_TRUE(calendar && calendar->isVisible());
    auto *days = calendar->findChild<QTableView *>();
    ASSERT_TRUE(days);
    // the 15th is on the month's page once, whatever day the month begins on
    QModelIndex fifteenth;
    for (int row = 0; row < days->model()->rowCount(); ++row)
        for (int column = 0; column < days->model()->columnCount(); ++column)
            if (const QModelIndex at = days->model()->index(row, column); at.data().toString() == QStringLiteral("15"))
                fifteenth = at;
    ASSERT_TRUE(fifteenth.isValid());
    QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(fifteenth).center());
    settle();
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), date);
    EXPECT_EQ(stored(), QDate(2025, 6, 15));
    EXPECT_EQ(date->text(), QStringLiteral("2025-06-15"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

} // namespace dateedit
