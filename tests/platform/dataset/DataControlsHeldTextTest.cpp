// The text typed in a data-aware control is the user's until it is written
// or dropped: another program taking the focus and a refresh of the record
// being edited leave it as typed, a press on a page's tab writes it as a
// leave does (a refusal keeps the page), and a window being destroyed writes
// nothing and tells nothing.

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataControls.h"
#include "platform/dataset/DataSource.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace platform::ds;

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A feed's name and amount, the refusals of writing them gathered as the
// program's error handler would show them.
class HeldText : public ::testing::Test {
protected:
    void SetUp() override
    {
        table.AddField("BENAMN", FieldType::String, 30);
        table.AddField("ANTAL", FieldType::Integer);
        table.CreateDataSet();
        table.AppendRecord({QStringLiteral("Korn"), 5});
        SetDataErrorHandler([this](const QString &text) { errors << text; });
    }
    void TearDown() override { SetDataErrorHandler(nullptr); }
    template <class Control>
    Control *bound(QWidget *parent, const char *field)
    {
        auto *control = new Control(parent);
        control->SetDataSource(&source);
        control->SetDataField(field);
        return control;
    }
    static void showActive(QWidget &window)
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    static void typeOver(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }
    ClientDataSet table;
    DataSource source{&table};
    QStringList errors;
};

// Typed, another program took the focus and gave it back, and the record was
// refreshed (its controls enabled again): the text is still as typed, and
// leaving the field writes it. Escape in a memo drops what was typed there.
TEST_F(HeldText, ATextTypedBeforeAnotherProgramOutlivesARefreshAndIsWrittenOnLeaving)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *name = bound<DBEdit>(&window, "BENAMN");
    auto *notes = bound<DBMemo>(&window, "BENAMN");
    auto *amount = bound<DBEdit>(&window, "ANTAL");
    for (QWidget *w : {static_cast<QWidget *>(name), static_cast<QWidget *>(amount), static_cast<QWidget *>(notes)})
        layout->addWidget(w);
    showActive(window);
    typeOver(name, QStringLiteral("Vete"));
    QApplication::setActiveWindow(nullptr);
    settle();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    table.DisableControls();
    table.EnableControls();
    settle();
    EXPECT_EQ(name->text(), QStringLiteral("Vete"));
    EXPECT_EQ(QApplication::focusWidget(), name);
    QTest::keyClick(name, Qt::Key_Tab);
    settle();
    EXPECT_EQ(table.FieldByName("BENAMN").AsString(), QStringLiteral("Vete"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();

    notes->setFocus();
    QTest::keyClicks(notes, QStringLiteral(" i regn"));
    QTest::keyClick(notes, Qt::Key_Escape);
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("Vete"));
    QTest::keyClick(notes, Qt::Key_Tab);
    settle();
    EXPECT_EQ(table.FieldByName("BENAMN").AsString(), QStringLiteral("Vete"));
}

// A press on the other page's tab over a typed amount: written as a leave
// writes it, and the page changes; over a refused one: told once, the page
// and the text stay.
TEST_F(HeldText, APageSwitchedAwayWritesItsTypedTextOrKeepsThePageOnARefusal)
{
    QTabWidget window;
    auto *first = new QWidget;
    auto *amount = bound<DBEdit>(first, "ANTAL");
    (new QVBoxLayout(first))->addWidget(amount);
    window.addTab(first, QStringLiteral("Mängd"));
    window.addTab(new QWidget, QStringLiteral("Anteckningar"));
    showActive(window);
    QTabBar *tabs = window.tabBar();
    typeOver(amount, QStringLiteral("7"));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    settle();
    EXPECT_EQ(table.FieldByName("ANTAL").AsInteger(), 7);
    EXPECT_EQ(window.currentIndex(), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();

    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    settle();
    typeOver(amount, QStringLiteral("12x"));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    settle();
    EXPECT_EQ(errors.size(), 1) << errors.join('|').toStdString();
    EXPECT_EQ(window.currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), amount);
    EXPECT_EQ(amount->text(), QStringLiteral("12x"));
    EXPECT_EQ(table.FieldByName("ANTAL").AsInteger(), 7);
}

// A window destroyed with a typed amount in the focus, refused or not yet
// left: nothing is written or told on its way out.
TEST_F(HeldText, AWindowDestroyedWritesAndTellsNothing)
{
    for (const QString &typed : {QStringLiteral("12x"), QStringLiteral("9")}) {
        SCOPED_TRACE(typed.toStdString());
        errors.clear();
        QMdiArea area;
        auto *page = new QWidget;
        auto *amount = bound<DBEdit>(page, "ANTAL");
        auto *name = bound<DBEdit>(page, "BENAMN");
        auto *layout = new QVBoxLayout(page);
        layout->addWidget(amount);
        layout->addWidget(name);
        QMdiSubWindow *window = area.addSubWindow(page);
        showActive(area);
        window->show();
        typeOver(amount, typed);
        const bool refused = typed == QStringLiteral("12x");
        if (refused) {
            QTest::keyClick(amount, Qt::Key_Tab);
            settle();
            ASSERT_EQ(errors.size(), 1);
            ASSERT_EQ(QApplication::focusWidget(), amount);
        }
        delete window;
        settle();
        EXPECT_EQ(errors.size(), refused ? 1 : 0) << errors.join('|').toStdString();
        EXPECT_EQ(table.FieldByName("ANTAL").AsInteger(), 5);
        if (table.State() != DataSetState::Browse)
            table.Cancel();
    }
}

} // namespace
