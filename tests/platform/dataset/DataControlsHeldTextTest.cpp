// The text typed in a data-aware control is the user's until it is written
// or dropped: another program taking the focus and a refresh of the record
// being edited leave it as typed, a press on a page's tab writes it as a
// leave does (a refusal keeps the page), and a window being destroyed writes
// nothing and tells nothing. A window's way out drops only a refusal told as
// it stands; a write the disk failed is no refusal and is written again.

#include "platform/core/Exceptions.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataControls.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/LeaveCheck.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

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
        other.AddField("GIVA", FieldType::Integer);
        other.CreateDataSet();
        other.AppendRecord({3});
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
    // An amount of another record ("GIVA", 3), beside the feed's.
    DBEdit *otherAmount(QWidget *parent)
    {
        auto *giva = new DBEdit(parent);
        giva->SetDataSource(&otherSource);
        giva->SetDataField("GIVA");
        return giva;
    }
    ClientDataSet table;
    DataSource source{&table};
    ClientDataSet other;
    DataSource otherSource{&other};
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

// A choice of a look-up the field refuses: told once, kept with the focus;
// Escape there gives it up, the stored choice shown and nothing written.
TEST_F(HeldText, EscapeInALookUpGivesUpTheChoiceRefused)
{
    ClientDataSet amounts;
    amounts.AddField("ID", FieldType::Integer);
    amounts.AddField("Name", FieldType::String, 10);
    amounts.CreateDataSet();
    amounts.AppendRecord({5, QStringLiteral("Fem")});
    amounts.AppendRecord({7, QStringLiteral("Sju")});
    DataSource amountList{&amounts};
    table.FieldByName("ANTAL").OnValidate = [](Field &f) {
        if (f.AsInteger() == 7)
            throw platform::Exception("Sju kan inte väljas");
    };
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *amount = bound<DBLookupComboBox>(&window, "ANTAL");
    amount->SetListSource(&amountList);
    amount->SetKeyField(QStringLiteral("ID"));
    amount->SetListField(QStringLiteral("Name"));
    layout->addWidget(amount);
    layout->addWidget(bound<DBEdit>(&window, "BENAMN"));
    showActive(window);
    ASSERT_EQ(amount->currentText(), QStringLiteral("Fem"));
    amount->setFocus();
    QTest::keyClick(amount, Qt::Key_Down);
    settle();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(amount->currentText(), QStringLiteral("Sju"));
    EXPECT_EQ(QApplication::focusWidget(), amount);
    QTest::keyClick(amount, Qt::Key_Escape);
    settle();
    EXPECT_EQ(amount->currentText(), QStringLiteral("Fem"));
    EXPECT_FALSE(amount->HoldsEditInProgress());
    QTest::keyClick(amount, Qt::Key_Tab);
    settle();
    EXPECT_EQ(errors.size(), 1) << errors.join('|').toStdString();
    EXPECT_EQ(table.FieldByName("ANTAL").AsInteger(), 5);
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

// "12x" Tab in an amount: told once, kept. What the window's way out then does
// depends on what became of the text: the refusal told as it stands is dropped
// without a word (the stored amount shows); a text typed over it is written; a
// refresh of the record meanwhile keeps the refused text as typed. Enter over a
// refused text leaves it selected, as Tab does.
TEST_F(HeldText, AWayOutDropsOnlyTheRefusalToldAsItStands)
{
    const struct {
        const char *name;
        std::function<void(QLineEdit *)> after;   // after the refusal, before the way out
        QString shown;                             // the text then
        int stored;                                // the amount after the way out
    } cases[] = {
        {"nothing", [](QLineEdit *) {}, QStringLiteral("12x"), 5},
        {"a text typed over it", [](QLineEdit *e) { QTest::keyClicks(e, QStringLiteral("9")); }, QStringLiteral("9"), 9},
        {"a refresh of the record", [this](QLineEdit *) {
             table.DisableControls();
             table.EnableControls();
         }, QStringLiteral("12x"), 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (table.State() != DataSetState::Browse)
            table.Cancel();
        errors.clear();
        QWidget window;
        auto *amount = bound<DBEdit>(&window, "ANTAL");
        auto *name = bound<DBEdit>(&window, "BENAMN");
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(amount);
        layout->addWidget(name);
        showActive(window);
        typeOver(amount, QStringLiteral("12x"));
        QTest::keyClick(amount, Qt::Key_Return);
        settle();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(QApplication::focusWidget(), amount);
        EXPECT_EQ(amount->selectedText(), QStringLiteral("12x")) << "Enter over a refused text";
        c.after(amount);
        settle();
        EXPECT_EQ(amount->text(), c.shown);
        EXPECT_TRUE(SettleFieldsForClosing(&window));
        EXPECT_EQ(errors.size(), 1) << errors.join('|').toStdString();
        EXPECT_EQ(table.FieldByName("ANTAL").AsInteger(), c.stored);
        EXPECT_EQ(amount->text(), QString::number(c.stored));
    }
}

// "7" Tab in an amount the disk cannot take: told, kept with the focus, and
// not taken for a refusal: the way out tries it again (told again while the
// disk is full) and writes it once there is room, without a word.
TEST_F(HeldText, AWriteTheDiskFailedIsWrittenAgainByTheWayOut)
{
    bool full = true;
    const QString diskFull = QStringLiteral("database or disk is full");
    table.FieldByName("ANTAL").OnSetText = [&](Field &f, const QString &text) {
        if (full)
            throw platform::Exception(diskFull);
        f.SetAsString(text);
    };
    QWidget window;
    auto *amount = bound<DBEdit>(&window, "ANTAL");
    auto *name = bound<DBEdit>(&window, "BENAMN");
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(amount);
    layout->addWidget(name);
    showActive(window);
    typeOver(amount, QStringLiteral("7"));
    QTest::keyClick(amount, Qt::Key_Tab);
    settle();
    EXPECT_EQ(errors, QStringList{diskFull});
    EXPECT_EQ(QApplication::focusWidget(), amount);
    EXPECT_TRUE(amount->HoldsFailedWrite());
    EXPECT_FALSE(amount->HoldsToldRefusal());
    EXPECT_FALSE(SettleFieldsForClosing(&window));
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(amount->text(), QStringLiteral("7"));
    full = false;
    EXPECT_TRUE(SettleFieldsForClosing(&window));
    EXPECT_EQ(errors.size(), 2) << errors.join('|').toStdString();
    EXPECT_EQ(table.FieldByName("ANTAL").AsInteger(), 7);
}

// A window's typed input is ended with the control holding the focus last: a
// refused amount beside it is told, not the one the user is in. The keys then
// go to the control whose text held, not to the first one in the window that
// holds input: the amount refused beside the focus, or a field checked on
// leaving that refused while an amount earlier in the window holds a text.
TEST_F(HeldText, TheFocusIsEndedLastAndTheControlThatHeldGetsTheKeys)
{
    QWidget window;
    auto *amount = bound<DBEdit>(&window, "ANTAL");
    auto *giva = otherAmount(&window);
    auto *checked = new QLineEdit(&window);
    platform::ui::CheckOnLeave(checked, [&] {
        errors << QStringLiteral("nej");
        return false;
    });
    auto *layout = new QVBoxLayout(&window);
    for (QWidget *w : {static_cast<QWidget *>(amount), static_cast<QWidget *>(giva), static_cast<QWidget *>(checked)})
        layout->addWidget(w);
    showActive(window);

    // "1x" typed in the amount (the focus), "2x" in the amount beside it
    typeOver(amount, QStringLiteral("1x"));
    QTest::keyClicks(giva, QStringLiteral("2x"));
    ASSERT_TRUE(giva->HoldsEditInProgress());
    EXPECT_FALSE(platform::ui::EndPendingInput(&window));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("'32x'"))) << errors.first().toStdString();
    EXPECT_TRUE(amount->HoldsEditInProgress());
    EXPECT_TRUE(platform::ui::FocusHeldInput(&window));
    EXPECT_EQ(QApplication::focusWidget(), giva);
    EXPECT_EQ(errors.size(), 1) << errors.join('|').toStdString();

    // a checked field refuses while the amount before it still holds "1x"
    giva->DropPendingInput();
    checked->setFocus();
    errors.clear();
    QTest::keyClicks(checked, QStringLiteral("z"));
    EXPECT_FALSE(platform::ui::RunLeaveCheck(checked));
    ASSERT_TRUE(amount->HoldsEditInProgress());
    EXPECT_TRUE(platform::ui::FocusHeldInput(&window));
    EXPECT_EQ(QApplication::focusWidget(), checked);
    EXPECT_EQ(errors, QStringList{QStringLiteral("nej")});
    amount->DropPendingInput();
}

// A page switched away or another record coming (WriteFieldsTyped) over two
// amounts holding typed text, one of them in the focus: the one beside the
// focus is written first and the focus last. A refusal beside the focus is
// told there and the text in the focus stays unwritten; a refusal in the focus
// is told in the focus once the one beside it is written.
TEST_F(HeldText, APageSwitchWritesTheFieldBesideTheFocusFirst)
{
    const struct {
        const char *name;
        QString inFocus, beside;
        int amount, giva;          // stored after the try
        bool toldBeside;           // the refusal told is the one beside the focus
    } cases[] = {
        {"refused beside the focus", QStringLiteral("1"), QStringLiteral("2x"), 5, 3, true},
        {"refused in the focus", QStringLiteral("1x"), QStringLiteral("2"), 5, 32, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        QWidget window;
        auto *amount = bound<DBEdit>(&window, "ANTAL");
        auto *giva = otherAmount(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(giva);
        layout->addWidget(amount);
        showActive(window);
        typeOver(amount, c.inFocus);
        QTest::keyClicks(giva, c.beside);   // "3" and the keys: "32" or "32x"
        ASSERT_TRUE(giva->HoldsEditInProgress());
        ASSERT_EQ(QApplication::focusWidget(), amount);

        EXPECT_FALSE(WriteFieldsTyped(&window));
        settle();
        ASSERT_EQ(errors.size(), 1) << errors.join('|').toStdString();
        EXPECT_EQ(errors.first().contains(QStringLiteral("'32x'")), c.toldBeside) << errors.first().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), c.toldBeside ? static_cast<QWidget *>(giva) : amount);
        EXPECT_EQ(amount->HoldsEditInProgress(), true);
        EXPECT_EQ(table.FieldByName("ANTAL").AsInteger(), c.amount);
        EXPECT_EQ(other.FieldByName("GIVA").AsInteger(), c.giva);
        amount->DropPendingInput();
        giva->DropPendingInput();
        for (DataSet *ds : {static_cast<DataSet *>(&table), static_cast<DataSet *>(&other)})
            if (ds->State() != DataSetState::Browse)
                ds->Cancel();
    }
}

} // namespace
