// The program's end and a herd switch with the feedstuff editor open over the
// herd table, in the main window as the program has it: what the editor holds
// typed is written by its own close handling before anything closes, or told
// once with the program (or the switch) held and the text kept.
#include "FeedStuffEnv.h"
#include "tests/app/QStringPrint.h"

#include "app/shell/ChildWindow.h"
#include "registers/HerdFeedStuffEditForm.h"
#include "registers/HerdFeedStuffForm.h"
#include "registers/Install.h"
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
        barley = add({u"010-0001"_s});
        start();
    }
    void TearDown() override
    {
        main.reset();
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

// "74" typed in "Opt pris", or a name in "Namn", without Tab: Arkiv > Avsluta, Ja
// writes it and the program ends, without a word of Qt's on the way out.
TEST_F(QuitOverTheEditor, ATypedPriceOrNameIsWrittenAndTheProgramEnds)
{
    const struct {
        const char *what;
        QLineEdit *(*edit)(THerdFeedStuffEditForm &);
        QString typed;
    } cases[] = {
        {"Opt pris", [](THerdFeedStuffEditForm &e) { return e.dbePrice[0]; }, u"74"_s},
        {"Namn", [](THerdFeedStuffEditForm &e) { return e.edtName; }, u"Korn egen"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (!main)
            start();
        herd->messages.clear();
        testsupport::QtWarnings warnings;
        typeOver(c.edit(*editor), c.typed);
        quit();
        EXPECT_EQ(herd->messages.texts(), QStringList{kQuestion});
        EXPECT_FALSE(main->isVisible());
        EXPECT_FALSE(editor);
        main.reset();
        EXPECT_TRUE(warnings.texts().isEmpty()) << warnings.texts().join(u'|').toStdString();
        // the databases were closed with the program: open them again for the next case
        ASSERT_TRUE(herd->db.OpenCommon(false));
        ASSERT_TRUE(herd->g().OpenHerd(herdtest::HerdEnv::kAssociation, herdtest::HerdEnv::kHerd, false));
    }
    EXPECT_NEAR(storedPrice(), 74, 1e-9);
    EXPECT_EQ(storedName(), u"Korn egen"_s);
}

} // namespace
