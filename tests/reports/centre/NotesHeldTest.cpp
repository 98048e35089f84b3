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
#include "platform/sql/Connection.h"
#include "platform/ui/ScriptedMessages.h"
#include "reports/centre/Install.h"
#include "reports/centre/Memo.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTest>

#include <QComboBox>
#include <QToolButton>

#include <functional>
#include <optional>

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
        otherHerdFile = env.db.CurBesConnection->filePath();
        ASSERT_TRUE(Globals->OpenHerd(7, 123, false));
        herdFile = env.db.CurBesConnection->filePath();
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
    // The general notes as the herd's own file holds them, whatever herd is open.
    static QString storedIn(const QString &file)
    {
        platform::sql::Connection c;
        c.open(file);
        return c.scalar(u"SELECT MEMO FROM rv_besvar"_s).toString();
    }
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
    QString herdFile, otherHerdFile;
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

namespace {

// The chooser's buttons that make a herd current and open its database before
// the chooser closes: each is pressed with the other herd highlighted.
struct ChooserButton {
    const char *name;
    std::function<void(TKlientDlg &)> press;
};
void PrintTo(const ChooserButton &b, std::ostream *os) { *os << b.name; }

const ChooserButton kChooserButtons[] = {
    {"New", [](TKlientDlg &d) { d.NewClick(); }},
    {"Change", [](TKlientDlg &d) { d.ChangeClick(); }},
    {"Delete", [](TKlientDlg &d) { d.DeleteClick(); }},
};

class NotesHeldByChooserButton : public NotesHeld, public ::testing::WithParamInterface<ChooserButton> {};

} // namespace

// A button of the chooser opens the herd it makes current in the connection
// the notes were opened on: the notes' text is settled before, and on a full
// disk the switch is held with one box before anything of the other herd is
// opened; once there is room the text is stored in its own herd.
TEST_P(NotesHeldByChooserButton, IsHeldBeforeAnotherHerdIsOpened)
{
    {
        const testsupport::FileSizeLimit full(16);
        script.then([](QDialog &d) {
            auto &chooser = static_cast<TKlientDlg &>(d);
            EXPECT_TRUE(chooser.GotoHerd(7, 456));
            GetParam().press(chooser);
            return d.isVisible() ? Accept(d) : d.result();
        });
        frame->FileBesValItemClick();
        ProcessPendingMessages();
        expectOneHeldBox(u"Besättningen byts inte förrän värdet är sparat."_s);
        // the notes have the keys once the chooser is gone, and nothing of the button's own work came
        EXPECT_TRUE(QTest::qWaitForWindowActive(notes));
        EXPECT_EQ(QApplication::focusWidget(), notes->ShownMemo());
        EXPECT_EQ(script.shown, QStringList{u"Besättningsval"_s});
        EXPECT_EQ(Globals->IDBESNR, 123);
        EXPECT_EQ(env.db.CurBesConnection->filePath(), herdFile);
    }
    messages.clear();
    messages.answer(platform::ui::mrNo);
    frame->Action(TCmd::FileExit)->trigger();
    ProcessPendingMessages();
    EXPECT_EQ(messages.texts(), QStringList{kQuestion}) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(storedIn(herdFile), kTyped);
    EXPECT_TRUE(storedIn(otherHerdFile).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Buttons, NotesHeldByChooserButton, ::testing::ValuesIn(kChooserButtons),
                         [](const auto &info) { return std::string(info.param.name); });

// A herd made by "Ny..." and chosen: the text typed is stored in the herd it
// was typed for before the new herd is made, and the notes window goes with
// its herd; the new herd's notes are untouched.
TEST_F(NotesHeld, AHerdMadeInTheChooserTakesNothingOfTheOldHerdsNotes)
{
    script
        .then([](QDialog &d) {
            static_cast<TKlientDlg &>(d).NewClick();
            return d.isVisible() ? Accept(d) : d.result();
        })
        .then([](QDialog &d) {
            auto &dlg = static_cast<THerdNumberDlg &>(d);
            dlg.NumberEdit()->setText(u"7-789"_s);
            dlg.NameEdit()->setText(u"Tredje"_s);
            return Accept(d);
        });
    frame->FileBesValItemClick();
    ProcessPendingMessages();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    ASSERT_EQ(Globals->IDBESNR, 789);
    const QString newHerdFile = env.db.CurBesConnection->filePath();
    EXPECT_NE(newHerdFile, herdFile);
    EXPECT_FALSE(notes) << "the old herd's notes window stays open over the new herd";
    // whatever notes window the new herd shows, the program's end writes nothing of the old herd into it
    messages.answer(platform::ui::mrNo);
    frame->Action(TCmd::FileExit)->trigger();
    ProcessPendingMessages();
    EXPECT_EQ(storedIn(herdFile), kTyped);
    EXPECT_TRUE(storedIn(newHerdFile).isEmpty());
    EXPECT_TRUE(storedIn(otherHerdFile).isEmpty());
}

namespace {

// What keeps the window's own close from writing the text: the disk, or the
// herd connection having another herd's database open meanwhile.
enum class CloseFault { FullDisk, OtherHerdOpen };
void PrintTo(CloseFault f, std::ostream *os) { *os << (f == CloseFault::FullDisk ? "FullDisk" : "OtherHerdOpen"); }

class NotesClose : public NotesHeld, public ::testing::WithParamInterface<CloseFault> {
protected:
    void pressClose()
    {
        QToolButton *close = nullptr;
        for (QToolButton *b : notes->findChildren<QToolButton *>())
            if (b->text() == u"&Stäng"_s)
                close = b;
        ASSERT_TRUE(close);
        QTest::mouseClick(close, Qt::LeftButton);
        ProcessPendingMessages();
    }
};

} // namespace

// "Stäng" over a text that cannot be written where it belongs: told once, the
// window stays with the text; once the fault is gone the text is stored in
// its own herd, never in the other one, and the window closes.
TEST_P(NotesClose, KeepsTheWindowUntilTheTextIsStoredInItsOwnHerd)
{
    std::optional<testsupport::FileSizeLimit> full;
    if (GetParam() == CloseFault::FullDisk)
        full.emplace(16);
    else
        ASSERT_TRUE(Globals->OpenHerd(7, 456, false));
    pressClose();
    ASSERT_EQ(messages.count(), 1) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(messages.at(0).text.contains(GetParam() == CloseFault::FullDisk ? u"disken"_s : u"kan inte sparas"_s,
                                             Qt::CaseInsensitive))
        << messages.at(0).text.toStdString();
    ASSERT_TRUE(notes);
    EXPECT_TRUE(notes->isVisible());
    EXPECT_EQ(notes->ShownMemo()->toPlainText(), kTyped);

    full.reset();
    if (GetParam() == CloseFault::OtherHerdOpen)
        ASSERT_TRUE(Globals->OpenHerd(7, 123, false));
    messages.clear();
    pressClose();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_FALSE(notes);
    EXPECT_EQ(storedIn(herdFile).toStdString(), kTyped.toStdString());
    EXPECT_TRUE(storedIn(otherHerdFile).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Faults, NotesClose, ::testing::Values(CloseFault::FullDisk, CloseFault::OtherHerdOpen),
                         [](const auto &info) {
                             return info.param == CloseFault::FullDisk ? "FullDisk" : "OtherHerdOpen";
                         });

// A font size the disk cannot take is told once and given up, the stored size
// shown again; with room it is stored.
TEST_F(NotesHeld, AFontSizeOnAFullDiskIsToldAndTheStoredSizeStays)
{
    QTest::keyClick(notes->ShownMemo(), Qt::Key_Escape);
    auto choose = [&](const QString &size) {
        const int i = notes->dbcFontSize->findText(size);
        ASSERT_GE(i, 0);
        notes->dbcFontSize->setCurrentIndex(i);
        emit notes->dbcFontSize->activated(i);
        ProcessPendingMessages();
    };
    {
        const testsupport::FileSizeLimit full(16);
        choose(u"14"_s);
        ASSERT_EQ(messages.count(), 1) << messages.texts().join(u'|').toStdString();
        EXPECT_TRUE(messages.at(0).text.contains(u"disken"_s, Qt::CaseInsensitive));
        EXPECT_EQ(notes->dbcFontSize->currentText(), u"10"_s);
        EXPECT_EQ(notes->ShownMemo()->font().pointSize(), 10);
    }
    EXPECT_TRUE(env.HerdScalar(u"SELECT MEMGENFS FROM rv_besvar"_s).isNull());
    messages.clear();
    choose(u"14"_s);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(env.HerdScalar(u"SELECT MEMGENFS FROM rv_besvar"_s).toInt(), 14);
    EXPECT_EQ(notes->ShownMemo()->font().pointSize(), 14);
}

// Arkiv > Skriv ut over a text the disk refused: the print centre comes and
// goes, and the notes shown again keep the text, tried by no one.
TEST_F(NotesHeld, PrintingOverATextTheDiskRefusedLeavesItHeld)
{
    const testsupport::FileSizeLimit full(16);
    ASSERT_FALSE(notes->SettleBeforeClose());
    messages.clear();
    script.then([](QDialog &d) { return Reject(d); });
    frame->FilePrintItemClick();
    ProcessPendingMessages();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    ASSERT_TRUE(notes);
    EXPECT_TRUE(notes->isVisible());
    EXPECT_EQ(notes->ShownMemo()->toPlainText(), kTyped);
}
