// The program's message dialog: captions, results, Enter and Escape per button
// set (scripted and on the real dialog offscreen), centring on the main window.
#include "app/MessageDlg.h"

#include "platform/ui/MainWindowRef.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/ScriptedMessages.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace platform::ui;

namespace {
// Acts on a modal dialog from inside its own event loop. Call it before the call that opens the
// dialog, because that call blocks until the dialog closes. What act captures by reference must
// live until then.
void onModal(std::function<void(QWidget *)> act)
{
    // The timer has no parent and polls every 10 ms until a modal widget is up. It is stopped
    // before act runs, so act is called once, and deleteLater is used because the timer is still
    // inside its own signal.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

// One button set with the captions and the two key results expected of it. mrNone in enter or
// escape means the key gives no button's result.
struct SetCase {
    const char *name;
    TMsgDlgButtons set;
    QStringList captions;   // in the order shown
    int enter;
    int escape;
};

// Escape falls to the cancelling or refusing answer, or to OK where that is the sole button. The
// Abort set has none for it and expects mrNone, though its first caption reads "&Avbryt"; that one
// is Abort, not Cancel. The last set is built from bits, which carry no order, so its captions
// show that the dialog fixes the order itself.
const SetCase kSets[] = {
    {"OK", mbOKOnly, {"OK"}, mrOk, mrOk},
    {"Yes+No", mbYesNo, {"&Ja", "&Nej"}, mrYes, mrNo},
    {"OK+Cancel", mbOKCancel, {"OK", "Avbryt"}, mrOk, mrCancel},
    {"Yes+Cancel", mbYesCancel, {"&Ja", "Avbryt"}, mrYes, mrCancel},
    {"Yes+No+Cancel", mbYesNoCancel, {"&Ja", "&Nej", "Avbryt"}, mrYes, mrCancel},
    {"Abort+Retry+Ignore", mbAbortRetryIgnore, {"&Avbryt", "&Försök igen", "&Ignorera"}, mrRetry, mrNone},
    {"All sets", msgButton(mbAll) | msgButton(mbNoToAll) | msgButton(mbYesToAll) | msgButton(mbNo),
     {"&Nej", "&Alla", "N&ej till Alla", "Ja till &Alla"}, mrNone, mrNo},
};
} // namespace

// Each pass scripts two answers, used in the order queued: the first call gets Enter, the second
// Escape. The captions are read from the first request; both calls ask for the same set.
TEST(ShowMessageDlg, ButtonCaptionsEnterAndEscapePerSet)
{
    for (const SetCase &c : kSets) {
        ScriptedMessages messages;
        messages.pressEnter().pressEscape();
        EXPECT_EQ(ShowMessageDlg(QStringLiteral("Fråga"), mtConfirmation, c.set), c.enter) << c.name;
        EXPECT_EQ(ShowMessageDlg(QStringLiteral("Fråga"), mtConfirmation, c.set), c.escape) << c.name;
        const MessageRequest &shown = messages.at(0);
        EXPECT_EQ(shown.look, MessageLook::Dialog);
        EXPECT_EQ(shown.caption, QStringLiteral("Bekräfta"));
        QStringList captions;
        for (const MessageButton &b : shown.buttonList)
            captions << b.caption;
        EXPECT_EQ(captions, c.captions) << c.name;
    }
}

// The results are compared with plain numbers, so the constants cannot drift unnoticed: OK 1,
// Cancel 2, Yes 6, No 7. Presses are queued before the calls and taken one per dialog.
TEST(ShowMessageDlg, KindCaptionsAndResults)
{
    ScriptedMessages messages;
    messages.press(mbNo).press(mbOK).press(mbCancel).press(mbYes);
    EXPECT_EQ(ShowMessageDlg("a", mtConfirmation, mbYesNo), 7);
    EXPECT_EQ(ShowMessageDlg("b", mtWarning, mbOKCancel), 1);
    EXPECT_EQ(ShowMessageDlg("c", mtError, mbOKCancel), 2);
    EXPECT_EQ(ShowMessageDlg("d", mtInformation, mbYesCancel, 33), 6);
    EXPECT_EQ(messages.at(0).caption, QStringLiteral("Bekräfta"));
    EXPECT_EQ(messages.at(1).caption, QStringLiteral("Varning"));
    EXPECT_EQ(messages.at(2).caption, QStringLiteral("Fel"));
    EXPECT_EQ(messages.at(3).caption, QStringLiteral("Information"));
    EXPECT_EQ(messages.at(3).helpContext, 33);
    EXPECT_EQ(MessageDlgButtonCaption(mbHelp), QStringLiteral("&Hjälp"));
    EXPECT_EQ(MessageDlgButtonCaption(mbRetry), QStringLiteral("&Försök igen"));
}

TEST(ShowMessageDlg, RealDialogOnTheMainWindowAnswersTheKeys)
{
    QMainWindow main;
    main.setGeometry(50, 60, 900, 700);
    main.show();
    setMainWindow(&main);
    struct KeyCase { TMsgDlgButtons set; Qt::Key key; int expected; };
    const KeyCase cases[] = {{mbYesNo, Qt::Key_Escape, mrNo},   {mbYesNo, Qt::Key_Return, mrYes},
                             {mbOKCancel, Qt::Key_Return, mrOk}, {mbOKCancel, Qt::Key_Escape, mrCancel},
                             {mbOKOnly, Qt::Key_Escape, mrOk},   {mbYesCancel, Qt::Key_Escape, mrCancel}};
    for (const KeyCase &c : cases) {
        QString title;
        QStringList captions;
        QPoint centre;
        // Title, captions and position are read before the key is sent, since the key closes the
        // dialog and it may be gone when ShowMessageDlg returns.
        onModal([&](QWidget *w) {
            title = w->windowTitle();
            for (QPushButton *b : w->findChildren<QPushButton *>())
                captions << b->text();
            centre = w->frameGeometry().center();
            QTest::keyClick(w, c.key);
        });
        EXPECT_EQ(ShowMessageDlg(QStringLiteral("Avsluta Quelmira ?"), mtConfirmation, c.set), c.expected);
        EXPECT_EQ(title, QStringLiteral("Bekräfta"));
        // Allows a few pixels of rounding: 2 off sideways and 2 off in height gives 4 and still
        // passes.
        EXPECT_LE((centre - main.frameGeometry().center()).manhattanLength(), 4);
        if (c.set == mbYesNo) {
            EXPECT_EQ(captions, (QStringList{"&Ja", "&Nej"}));
        }
    }
    // main is a local of this test, so the shared reference has to be cleared before it is
    // destroyed.
    setMainWindow(nullptr);
}
