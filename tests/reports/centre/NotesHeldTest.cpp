// The notes window's text on a disk that cannot take it, in the main window:
// every Arkiv > Avsluta and every herd switch tries to write it again and, while
// the disk is full, tells that once, in a box that says the program (or the
// herd) stays and how the text is left, and holds with the text kept; once the
// disk has room, the text is stored before the question. Escape in the text
// gives it up.
#include "../../app/shell/ShellTestEnv.h"

#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"
#include "platform/dataset/DataControls.h"
#include "platform/ui/ScriptedMessages.h"
#include "reports/centre/Install.h"
#include "reports/centre/Memo.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace shell;
using namespace shelltest;
using namespace Qt::StringLiterals;

namespace {

const QString kQuestion = u" Avsluta Quelmira ? "_s;

class NotesHeld : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(env.AddHerd(7, 123, u"Första"_s));
        ASSERT_TRUE(env.AddHerd(7, 456, u"Andra"_s));
        ASSERT_TRUE(Globals->OpenHerd(7, 123, false));
        // the settings file holds the open herd, as the program's opening of a herd leaves it
        ASSERT_TRUE(Globals->WriteSettings());
        ClearWindowRegistry();
        InstallPrintCentre();
        frame = std::make_unique<TMainForm>();
        frame->show();
        frame->FileMemoItemClick();
        notes = frame->findChild<TMemoForm *>();
        ASSERT_TRUE(notes);
        notes->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(notes));
        notes->ShownMemo()->setFocus();
        QTest::keyClicks(notes->ShownMemo(), kTyped);
    }
    void TearDown() override
    {
        frame.reset();
        ClearWindowRegistry();
    }
    QString stored() { return env.HerdScalar(u"SELECT MEMO FROM rv_besvar"_s).toString(); }
    // One message, the failure with the way out told for `held` (no question).
    void expectOneHeldBox(const QString &held)
    {
        ASSERT_EQ(messages.count(), 1) << messages.texts().join(u'|').toStdString();
        const QString text = messages.at(0).text;
        EXPECT_TRUE(text.contains(u"disken"_s, Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(held + u" Tryck Esc i fältet för att lämna det osparat."_s))
            << text.toStdString();
        EXPECT_TRUE(frame->isVisible());
        ASSERT_TRUE(notes);
        EXPECT_TRUE(notes->isVisible());
        EXPECT_EQ(notes->ShownMemo()->toPlainText(), kTyped);
    }

    const QString kTyped = u"Kor i losdrift"_s;
    ShellDbEnv env;
    GlobalsEnv globals{env.dir.path(), env.host.settings.DbHostName};
    platform::ui::ScriptedMessages messages;
    DialogScript script;
    std::unique_ptr<TMainForm> frame;
    QPointer<TMemoForm> notes;
};

} // namespace

TEST_F(NotesHeld, EveryQuitOnAFullDiskHoldsTheTextUntilTheDiskHasRoom)
{
    {
        const testsupport::FileSizeLimit full(16);
        for (int time = 1; time <= 2; ++time) {
            SCOPED_TRACE(time);
            messages.clear();
            frame->Action(TCmd::FileExit)->trigger();
            ProcessPendingMessages();
            expectOneHeldBox(u"Quelmira avslutas inte förrän värdet är sparat."_s);
        }
    }
    EXPECT_TRUE(stored().isEmpty());
    // room made: the text is stored before the question
    messages.clear();
    messages.answer(platform::ui::mrNo);
    frame->Action(TCmd::FileExit)->trigger();
    ProcessPendingMessages();
    EXPECT_EQ(messages.texts(), QStringList{kQuestion}) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(stored(), kTyped);
}

TEST_F(NotesHeld, AHerdSwitchOnAFullDiskIsHeldWithOneBoxAndEscapeGivesTheTextUp)
{
    {
        const testsupport::FileSizeLimit full(16);
        script.then([](QDialog &d) {
            EXPECT_TRUE(static_cast<TKlientDlg &>(d).GotoHerd(7, 456));
            return Accept(d);
        });
        frame->FileBesValItemClick();
        ProcessPendingMessages();
        // the chooser writes nothing of a switch it does not make: the one box is about the text
        expectOneHeldBox(u"Besättningen byts inte förrän värdet är sparat."_s);
        EXPECT_EQ(Globals->IDBESNR, 123);
    }
    EXPECT_TRUE(stored().isEmpty());
    // Escape in the text: the stored text shows again, and the switch goes through
    ASSERT_TRUE(notes);
    QTest::keyClick(notes->ShownMemo(), Qt::Key_Escape);
    EXPECT_TRUE(notes->ShownMemo()->toPlainText().isEmpty());
    messages.clear();
    script.then([](QDialog &d) {
        EXPECT_TRUE(static_cast<TKlientDlg &>(d).GotoHerd(7, 456));
        return Accept(d);
    });
    frame->FileBesValItemClick();
    ProcessPendingMessages();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(Globals->IDBESNR, 456);
}
