// The program's end and a herd switch with the feedstuff editor open over the
// herd table, in the main window as the program has it: what the editor holds
// typed is written by its own close handling before anything closes, or told
// once with the program (or the switch) held and the text kept.
#include "FeedStuffEnv.h"
#include "tests/app/QStringPrint.h"

#include "app/shell/ChildWindow.h"
#include "app/shell/ShellSupport.h"
#include "platform/dataset/DataSetModel.h"
#include "registers/HerdFeedStuffEditForm.h"
#include "registers/HerdFeedStuffForm.h"
#include "registers/Install.h"
#include "tests/platform/dataset/CellTyping.h"
#include "tests/support/FocusTakingMessages.h"
#include "tests/support/QtWarnings.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace registers;
using namespace Qt::Literals::StringLiterals;

namespace {

class QuitOverTheEditor : public regtest::FeedStuffEnv {
protected:
    void SetUp() override
    {
        FeedStuffEnv::SetUp();
        herd->g().IdPnr = 202612;
        InstallRegisters();
        // refusals of the editor's fields are told as the program tells them
        shell::InstallDataErrorHandler();
        barley = add({u"010-0001"_s});
        start();
    }
    void TearDown() override
    {
        main.reset();
        platform::ds::SetDataErrorHandler(nullptr);
        shell::ClearWindowRegistry();
        FeedStuffEnv::TearDown();
    }
    // The main window shown with the herd table and the editor on barley.
    void start()
    {
        main = std::make_unique<shell::TMainForm>();
        main->resize(1100, 700);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        main->RegHerdFeedItemClick();
        table = qobject_cast<THerdFeedStuffForm *>(main->FindChild(shell::wnd::HerdFeed));
        ASSERT_TRUE(table);
        ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
        table->EditFormClick();
        editor = HerdFeedStuffEditForm.data();
        ASSERT_TRUE(editor);
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    }
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    // The text typed over the edit's own, without leaving it.
    static void typeOver(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }
    // Arkiv > Avsluta, the question answered `answer` (when it comes).
    void quit(int answer = platform::ui::mrYes)
    {
        herd->messages.answer(answer);
        main->Action(shell::TCmd::FileExit)->trigger();
        settle();
    }
    QString storedName()
    {
        platform::ds::ClientDataSet all;
        all.CloneCursor(data->cdsHerdFeedStuffs, true);
        return all.Lookup(u"FeedStuffID"_s, barley, u"Name"_s).toString();
    }
    double storedPrice() { return storedValue(barley, u"Price_Kg"_s).toDouble(); }

    std::unique_ptr<shell::TMainForm> main;
    qint64 barley = 0;
    QPointer<THerdFeedStuffForm> table;
    QPointer<THerdFeedStuffEditForm> editor;
};

const QString kQuestion = u" Avsluta Quelmira ? "_s;

// "74" typed in "Opt pris", or a name in "Namn", without Tab, or a name Tabbed
// (in the feed's record, written when the editor closes): Arkiv > Avsluta, Ja
// writes it and the program ends, without a word of Qt's on the way out.
TEST_F(QuitOverTheEditor, ATypedPriceOrNameIsWrittenAndTheProgramEnds)
{
    const struct {
        const char *what;
        QLineEdit *(*edit)(THerdFeedStuffEditForm &);
        QString typed;
        bool tab;
    } cases[] = {
        {"Opt pris", [](THerdFeedStuffEditForm &e) -> QLineEdit * { return e.dbePrice[0]; }, u"74"_s, false},
        {"Namn", [](THerdFeedStuffEditForm &e) -> QLineEdit * { return e.edtName; }, u"Korn egen"_s, false},
        {"Namn, Tab", [](THerdFeedStuffEditForm &e) -> QLineEdit * { return e.edtName; }, u"Korn tabbad"_s, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (!main)
            start();
        herd->messages.clear();
        testsupport::QtWarnings warnings;
        QLineEdit *edit = c.edit(*editor);
        typeOver(edit, c.typed);
        if (c.tab) {
            QTest::keyClick(edit, Qt::Key_Tab);
            settle();
        }
        quit();
        EXPECT_EQ(herd->messages.texts(), QStringList{kQuestion});
        EXPECT_FALSE(main->isVisible());
        EXPECT_FALSE(editor);
        main.reset();
        EXPECT_TRUE(warnings.texts().isEmpty()) << warnings.texts().join(u'|').toStdString();
        if (c.typed == u"74"_s)
            EXPECT_NEAR(storedPrice(), 74, 1e-9);
        else
            EXPECT_EQ(storedName(), c.typed);
        // the databases were closed with the program: open them again for the next case
        ASSERT_TRUE(herd->db.OpenCommon(false));
        ASSERT_TRUE(herd->g().OpenHerd(herdtest::HerdEnv::kAssociation, herdtest::HerdEnv::kHerd, false));
    }
}

// "12x" typed in "Opt pris" (no Tab): Arkiv > Avsluta tells the refusal once, with
// the way out, and the program stays without its question, the editor in front
// with the text in its field. Avsluta again: the editor's close gives up the text it told (as
// its "Stäng" does), and the question alone comes; Ja ends the program with the
// stored price.
TEST_F(QuitOverTheEditor, ARefusedPriceIsToldOnceAndHoldsTheProgram)
{
    testsupport::FocusTakingMessages box;
    const QVariant before = storedValue(barley, u"Price_Kg"_s);
    QLineEdit *price = editor->dbePrice[0];
    typeOver(price, u"12x"_s);
    herd->messages.pressEnter();
    main->Action(shell::TCmd::FileExit)->trigger();
    settle();
    EXPECT_EQ(herd->messages.texts(), QStringList{u"'12x' är inte ett giltigt flyttal\r\rQuelmira avslutas inte. "
                                                  u"Rätta värdet, eller tryck Esc i fältet för att lämna det osparat."_s});
    EXPECT_TRUE(main->isVisible());
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), editor.data());
    EXPECT_EQ(QApplication::focusWidget(), price);
    EXPECT_EQ(price->text(), u"12x"_s);
    EXPECT_TRUE(table);

    herd->messages.clear();
    quit();
    EXPECT_EQ(herd->messages.texts(), QStringList{kQuestion});
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(storedValue(barley, u"Price_Kg"_s), before);
}

// The herd table closed (Arkiv > Stäng) with the editor open over it: the
// editor goes through its own close first, so a name Tabbed into the feed's
// record is written; a refused price is told once by it and keeps the table
// and the editor, the text in its field.
TEST_F(QuitOverTheEditor, TheTableClosesItsEditorThroughTheEditorsOwnClose)
{
    testsupport::FocusTakingMessages box;
    typeOver(editor->edtName, u"Korn egen"_s);
    QTest::keyClick(editor->edtName, Qt::Key_Tab);
    settle();
    main->CloseChild(table);
    shell::ProcessPendingMessages();
    EXPECT_FALSE(table);
    EXPECT_FALSE(editor);
    EXPECT_TRUE(herd->messages.texts().isEmpty()) << herd->messages.texts().join(u'|').toStdString();
    EXPECT_EQ(storedName(), u"Korn egen"_s);

    main->RegHerdFeedItemClick();
    table = qobject_cast<THerdFeedStuffForm *>(main->FindChild(shell::wnd::HerdFeed));
    ASSERT_TRUE(table);
    ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
    table->EditFormClick();
    editor = HerdFeedStuffEditForm.data();
    ASSERT_TRUE(editor);
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    typeOver(editor->dbePrice[0], u"12x"_s);
    herd->messages.pressEnter();
    main->CloseChild(table);
    shell::ProcessPendingMessages();
    EXPECT_EQ(herd->messages.texts(), QStringList{u"'12x' är inte ett giltigt flyttal"_s});
    EXPECT_TRUE(table);
    ASSERT_TRUE(editor);
    EXPECT_EQ(QApplication::activeWindow(), editor.data());
    EXPECT_EQ(QApplication::focusWidget(), editor->dbePrice[0]);
    EXPECT_EQ(editor->dbePrice[0]->text(), u"12x"_s);
}

// A price (beside the frozen columns) or a name (in them) typed in the herd
// table's grid and left open there as the editor over it is chosen: Arkiv >
// Avsluta, Ja writes it, and no cell editor is closed through a view it does
// not belong to.
TEST_F(QuitOverTheEditor, ATextTypedInTheTablesGridIsWrittenAsTheProgramEnds)
{
    const struct {
        const char *field;
        QString typed;
    } cases[] = {{"Price_Kg", u"63"_s}, {"Name", u"Korn x"_s}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        if (!main)
            start();
        table->SetShowSelection(false);
        settle();
        platform::ds::DataGrid *grid = table->Grid();
        ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
        const QPointer<QWidget> cell = celltyping::TypeIntoCell(grid, grid->currentIndex().row(),
                                                                QString::fromLatin1(c.field), c.typed);
        ASSERT_TRUE(cell);
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
        settle();
        ASSERT_TRUE(cell);
        herd->messages.clear();
        testsupport::QtWarnings warnings;
        quit();
        EXPECT_EQ(herd->messages.texts(), QStringList{kQuestion});
        EXPECT_FALSE(main->isVisible());
        main.reset();
        EXPECT_TRUE(warnings.texts().isEmpty()) << warnings.texts().join(u'|').toStdString();
        ASSERT_TRUE(herd->db.OpenCommon(false));
        ASSERT_TRUE(herd->g().OpenHerd(herdtest::HerdEnv::kAssociation, herdtest::HerdEnv::kHerd, false));
    }
    EXPECT_NEAR(storedPrice(), 63, 1e-9);
    EXPECT_EQ(storedName(), u"Korn x"_s);
}

} // namespace
