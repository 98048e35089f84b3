// The message seam: default and escape buttons per set, the two real looks
// driven by the keyboard offscreen, and the scripted answerer.
#include "platform/ui/MainWindowRef.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/MessageSeam.h"
#include "platform/ui/ScriptedMessages.h"
#include "platform/ui/WaitCursor.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace platform::ui;

namespace {

// Runs `act` on the next modal window as soon as it is shown.
void onModal(std::function<void(QWidget *)> act)
{
    // Heap-allocated without a parent because it has to outlive this call: onModal returns at
    // once, and the timer fires later, inside the event loop that the blocking presentMessage or
    // MessageDlg runs. So onModal must be called before the message is shown.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            // Stopped before `act` runs, since `act` can process events while the modal window is
            // still up, and another tick would run it a second time. deleteLater rather than
            // delete, because this lambda is running from the timer's own signal and is destroyed
            // along with it.
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

// One button set with the result that each of the two keys must give. Several tests walk the same
// table, so a row added here is checked against the computed defaults and against a real dialog.
struct SetCase {
    TMsgDlgButtons set;
    int enter;   // result of Enter (mrNone: nothing)
    int escape;  // result of Escape (mrNone: nothing)
};

// The Escape column shows an order of preference: Cancel if the set has it (Yes/No/Cancel gives
// mrCancel), else No (OK/No/Help gives mrNo), else OK (OK alone gives mrOk). Abort/Retry/Ignore
// has none of these, hence mrNone. No on its own answers Escape but is no default for Enter.
const SetCase kSets[] = {
    {mbOKOnly, mrOk, mrOk},
    {mbYesNo, mrYes, mrNo},
    {mbOKCancel, mrOk, mrCancel},
    {mbYesCancel, mrYes, mrCancel},
    {mbYesNoCancel, mrYes, mrCancel},
    {mbAbortRetryIgnore, mrRetry, mrNone},
    {msgButton(mbRetry) | msgButton(mbCancel), mrRetry, mrCancel},
    {msgButton(mbNo), mrNone, mrNo},
    {msgButton(mbOK) | msgButton(mbNo) | msgButton(mbHelp), mrOk, mrNo},
};

} // namespace

TEST(MessageSeam, DefaultAndEscapeButtonsPerSet)
{
    for (const SetCase &c : kSets) {
        MessageRequest r;
        r.buttons = c.set;
        // One caption per button kind, indexed by the button's position in the set type. The texts
        // don't matter here, as just the two computed results are compared.
        const QString captions[kMsgDlgButtonCount] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"};
        fillButtons(r, captions);
        EXPECT_EQ(r.defaultResult, c.enter) << "set " << c.set;
        EXPECT_EQ(r.escapeResult, c.escape) << "set " << c.set;
    }
    // Help maps to mrNone because pressing it doesn't end the message.
    EXPECT_EQ(buttonResult(mbYesToAll), mrYesToAll);
    EXPECT_EQ(buttonResult(mbHelp), mrNone);
}

TEST(MessageSeam, RealDialogAnswersEnterAndEscapeAsTheSetSays)
{
    for (const SetCase &c : kSets) {
        for (const bool enter : {true, false}) {
            const int expected = enter ? c.enter : c.escape;
            // With no button behind the key the dialog would stay open and presentMessage would
            // not return. Two of the eighteen combinations are skipped: Escape for
            // Abort/Retry/Ignore and Enter for No alone.
            if (expected == mrNone)
                continue;   // the key does nothing; covered below
            MessageRequest r;
            r.look = MessageLook::Dialog;
            r.text = QStringLiteral("Första raden\rAndra raden");
            r.buttons = c.set;
            const QString captions[kMsgDlgButtonCount] = {"&Ja", "&Nej", "OK", "Avbryt", "&Avbryt", "&Försök igen",
                                                           "&Ignorera", "&Alla", "N&ej till Alla", "Ja till &Alla",
                                                           "&Hjälp"};
            fillButtons(r, captions);
            QString shownText;
            // Capturing by reference is sound because presentMessage blocks in this same scope
            // until the key has closed the dialog. The label is read before the key is sent, while
            // the dialog is still there.
            onModal([&](QWidget *w) {
                shownText = w->findChild<QLabel *>(QStringLiteral("Message"))->text();
                QTest::keyClick(w, enter ? Qt::Key_Return : Qt::Key_Escape);
            });
            EXPECT_EQ(presentMessage(r), expected) << "set " << c.set << (enter ? " Enter" : " Escape");
            // The message text separates lines with \r, and the label must show them as \n.
            EXPECT_EQ(shownText, QStringLiteral("Första raden\nAndra raden"));
        }
    }
}

TEST(MessageSeam, AMessageClosedByAKeyGivesTheActivationBackToTheWindowUnderIt)
{
    // where nothing else activates a window when a modal one closes (a session
    // without a window manager), the window under the message is active again,
    // so that the menu's keys work on in it
    for (const MessageLook look : {MessageLook::PlainBox, MessageLook::Dialog}) {
        QMainWindow main;
        main.show();
        main.activateWindow();
        // The window must really be active before the message opens, or there would be no
        // activation to give back.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        MessageRequest r;
        r.look = look;
        r.text = QStringLiteral("-5 är inte ett giltigt värde");
        r.buttons = mbOKOnly;
        // The remaining captions are null strings, which is enough because the set holds just OK,
        // the third slot.
        const QString captions[kMsgDlgButtonCount] = {"&Ja", "&Nej", "OK"};
        fillButtons(r, captions);
        onModal([](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); });
        EXPECT_EQ(presentMessage(r), mrOk);
        // Activation arrives through events after presentMessage has returned, so it is waited
        // for, up to a second, rather than read at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }, 1000))
            << (look == MessageLook::Dialog ? "the program's dialog" : "the plain box");
    }
}

TEST(MessageSeam, EscapeWithoutEscapeButtonKeepsTheDialogOpen)
{
    MessageRequest r;
    r.look = MessageLook::Dialog;
    r.buttons = mbAbortRetryIgnore;
    // Captions are filled in just for the slots this set uses: Abort, Retry and Ignore.
    const QString captions[kMsgDlgButtonCount] = {"", "", "", "", "&Avbryt", "&Försök igen", "&Ignorera", "", "", "", ""};
    fillButtons(r, captions);
    bool stillOpen = false;
    onModal([&](QWidget *w) {
        QTest::keyClick(w, Qt::Key_Escape);
        // Read between the two actions: after Escape, to see that it closed nothing, and before
        // the click on Ignore, which ends the dialog and lets presentMessage return.
        stillOpen = w->isVisible();
        static_cast<MessageDialog *>(w)->button(mbIgnore)->click();
    });
    EXPECT_EQ(presentMessage(r), mrIgnore);
    EXPECT_TRUE(stillOpen);
}

TEST(MessageSeam, HelpButtonShowsHelpAndStaysOpen)
{
    // Starts at a value other than the expected 14, so a handler that isn't called shows up as a
    // failure.
    int helpShown = -1;
    setHelpHandler([&](int context) { helpShown = context; });
    MessageRequest r;
    r.look = MessageLook::Dialog;
    r.buttons = msgButton(mbOK) | msgButton(mbHelp);
    r.helpContext = 14;
    const QString captions[kMsgDlgButtonCount] = {"", "", "OK", "", "", "", "", "", "", "", "&Hjälp"};
    fillButtons(r, captions);
    onModal([&](QWidget *w) {
        // Return comes after Help on purpose: the result mrOk proves that the dialog was still
        // open to take the key.
        static_cast<MessageDialog *>(w)->button(mbHelp)->click();
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_EQ(presentMessage(r), mrOk);
    EXPECT_EQ(helpShown, 14);
    // The handler refers to the local helpShown, so it is removed before that variable goes out of
    // scope.
    setHelpHandler({});
}

TEST(MessageSeam, DialogIsCentredOnTheMainWindow)
{
    QMainWindow main;
    main.setGeometry(100, 100, 800, 600);
    main.show();
    setMainWindow(&main);
    MessageRequest r;
    r.look = MessageLook::Dialog;
    r.text = QStringLiteral("Mitt på");
    const QString captions[kMsgDlgButtonCount] = {"", "", "OK", "", "", "", "", "", "", "", ""};
    fillButtons(r, captions);
    QPoint centre;
    onModal([&](QWidget *w) {
        // The position is taken while the dialog is still shown, since the key on the next line
        // closes it.
        centre = w->frameGeometry().center();
        QTest::keyClick(w, Qt::Key_Return);
    });
    presentMessage(r);
    // Allows a few pixels for rounding: a centre off by 2 across and 2 down passes, 3 and 2 does
    // not.
    EXPECT_LE((centre - main.frameGeometry().center()).manhattanLength(), 4);
    // Clears the program-wide reference before the local window is destroyed.
    setMainWindow(nullptr);
}

TEST(MessageSeam, PlainBoxUsesStandardBoxWithKindCaption)
{
    QString title;
    QStringList buttons;
    onModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(MessageDlg(QStringLiteral("Radera?"), mtConfirmation, mbYesNo), mrNo);
    EXPECT_EQ(title, QStringLiteral("Bekräfta"));
    // The comparison is with whole captions, so the box must show them without a mnemonic sign.
    EXPECT_TRUE(buttons.contains(QStringLiteral("Ja")) && buttons.contains(QStringLiteral("Nej")));

    onModal([&](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); });
    EXPECT_EQ(MessageDlg(QStringLiteral("Klart"), mtInformation, mbOKCancel), mrOk);
}

TEST(ScriptedMessages, RecordsAnswersAndNests)
{
    ScriptedMessages outer;
    outer.answer(mrNo);
    {
        ScriptedMessages inner;
        // Answers are used in the order queued. Escape on Yes/No gives mrNo, Enter on OK/Cancel
        // gives mrOk, and the pressed Cancel gives mrCancel, which leaves nothing queued for the
        // fourth message.
        inner.pressEscape().pressEnter().press(mbCancel);
        EXPECT_EQ(MessageDlg(QStringLiteral("a"), mtConfirmation, mbYesNo), mrNo);
        EXPECT_EQ(MessageDlg(QStringLiteral("b"), mtWarning, mbOKCancel), mrOk);
        EXPECT_EQ(MessageDlg(QStringLiteral("c"), mtWarning, mbOKCancel), mrCancel);
        EXPECT_EQ(MessageDlg(QStringLiteral("d"), mtError, mbOKOnly, 7), mrOk);   // unscripted: Enter
        EXPECT_EQ(inner.count(), 4);
        EXPECT_EQ(inner.texts(), (QStringList{"a", "b", "c", "d"}));
        EXPECT_EQ(inner.unscripted(), 1);
        EXPECT_EQ(inner.last().kind, mtError);
        EXPECT_EQ(inner.last().helpContext, 7);
        EXPECT_EQ(inner.last().caption, QStringLiteral("Fel"));
        EXPECT_EQ(inner.results(), (QVector<int>{mrNo, mrOk, mrCancel, mrOk}));
    }
    // The outer object takes over again with its own answer still queued; the four inner messages
    // are not in its count.
    EXPECT_EQ(MessageDlg(QStringLiteral("e"), mtConfirmation, mbYesNo), mrNo);
    EXPECT_EQ(outer.count(), 1);
    EXPECT_EQ(outer.pending(), 0);
}

// An answer queued for a message that never comes fails the test, naming the
// answer and the messages that did come.
TEST(ScriptedMessages, AnswersLeftUnusedFailTheTest)
{
    // The object lives inside the macro's block so that its destructor, which reports the unused
    // answer, runs where the failure is expected. The message uses up mrYes, and Escape is left.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessages messages;
            messages.answer(mrYes).pressEscape();
            MessageDlg(QStringLiteral("Spara?"), mtConfirmation, mbYesNo);
        },
        "1 scripted message answer(s) never used: Escape; messages shown: [Spara?]");
    {
        ScriptedMessages used;
        used.answer(mrYes);
        MessageDlg(QStringLiteral("Spara?"), mtConfirmation, mbYesNo);
        EXPECT_TRUE(used.unusedDescription().isEmpty());
    }
}

// Under a note, the way out is said only in the box told last before the work
// held: a box after which the work went on shows as told (before the next one,
// or as the note ends), a question shows at once and as asked, and a held work
// whose last word was a question adds the note nowhere.
TEST(MessageNote, OnlyTheBoxToldBeforeTheHoldSaysTheWayOut)
{
    // The note as it appears when appended to a box: set off by an empty line, though MessageNote
    // is given the bare sentence.
    const QString held = QStringLiteral("\r\rDet stannar.");
    const auto box = [](const char *text) { MessageDlg(QString::fromLatin1(text), mtError, mbOKOnly); };
    const struct {
        const char *what;
        std::function<void()> told;
        bool holds;
        QStringList shown;
        int count;
    } cases[] = {
        {"one refusal that holds", [&] { box("a"); }, true, {QStringLiteral("a") + held}, 1},
        {"a refusal that let the work go on, then one that holds", [&] { box("a"); box("b"); }, true,
         {QStringLiteral("a"), QStringLiteral("b") + held}, 2},
        {"a refusal that let the work go on to its end", [&] { box("a"); }, false, {QStringLiteral("a")}, 1},
        {"a box with Help", [] { MessageDlg(QStringLiteral("h"), mtError, mbOKOnly | msgButton(mbHelp)); }, true,
         {QStringLiteral("h") + held}, 1},
        {"a question last", [&] {
             // With no answer queued the question gets Enter, hence mrYes. It counts towards
             // Told() like a box, so the total is 2.
             box("a");
             EXPECT_EQ(MessageDlg(QStringLiteral("q"), mtConfirmation, mbYesNo), mrYes);
         }, true, {QStringLiteral("a"), QStringLiteral("q")}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedMessages messages;
        {
            // The inner scope matters: a box kept back is shown at the latest when the note is
            // destroyed, so the shown texts are compared after the brace.
            MessageNote note(QStringLiteral("Det stannar."));
            c.told();
            EXPECT_EQ(note.Told(), c.count);
            if (c.holds)
                note.Held();
        }
        EXPECT_EQ(messages.texts(), c.shown);
        // Starts a fresh record to check that a message after the note's end carries no trace of
        // it.
        messages.clear();
        MessageDlg(QStringLiteral("efter"), mtError, mbOKOnly);
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("efter")});
    }
}

// The wait cursor shows while its object lives and nests; restore() ends it early.
TEST(WaitCursor, ShowsWhileItLivesAndNests)
{
    // Override cursors form one stack for the whole application, so a cursor left by earlier code
    // would spoil the checks below.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        WaitCursor outer;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            WaitCursor busy(Qt::BusyCursor);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
            // After this early end the destructor of `busy` must not take a second cursor off the
            // stack, or the outer wait cursor would be gone at the check after the block.
            busy.restore();
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
