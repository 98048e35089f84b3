// The small shared windows offscreen: text entry, login, string list, progress
// window, information window and status text. Modal runs are driven by a timer
// and every message goes to the scripted answerer.
#include "app/EditText.h"
#include "app/GaugeDlg.h"
#include "app/InfoMsgDlg.h"
#include "app/Password.h"
#include "app/StatusText.h"
#include "app/StrlistShdlg.h"

#include "platform/ui/MainWindowRef.h"
#include "platform/ui/ScriptedMessages.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTest>
#include <QTimer>

namespace {
// Runs `act` on the dialog once it is shown modally.
void onModal(std::function<void(QWidget *)> act)
{
    // exec() does not return until its dialog closes, so this is called beforehand and the timer
    // fires inside the dialog's own event loop. It polls every 10 ms because no modal window
    // exists yet when it starts.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            // Stopped before acting, so that events handled during the action cannot start it a
            // second time. One call serves one exec().
            timer->stop();
            // Deleted later and not here, because the running function belongs to the timer's own
            // signal.
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}
} // namespace

TEST(EditTextDlg, BlankTextIsRefusedAndCancelCloses)
{
    platform::ui::ScriptedMessages messages;
    TEditTextDlg dlg;
    dlg.SetPrompt(QStringLiteral("Namn:"));
    dlg.SetMaxLength(30);
    // Has to be noted while the dialog runs: once exec() has returned, the dialog is closed in
    // either case.
    bool openAfterBlankOk = false;
    onModal([&](QWidget *) {
        // Spaces and a tab count as blank, so OK gives the message and leaves the dialog open. The
        // later Cancel click is what ends exec().
        dlg.TextEdit->setText(QStringLiteral("   \t"));
        dlg.OKBtn->click();
        openAfterBlankOk = dlg.isVisible();
        dlg.CancelBtn->click();
    });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_TRUE(openAfterBlankOk);
    ASSERT_EQ(messages.count(), 1);
    // The message is built from the prompt, colon included.
    EXPECT_EQ(messages.at(0).text, QStringLiteral("Namn: måste anges!"));
    EXPECT_EQ(messages.at(0).look, platform::ui::MessageLook::PlainBox);
    EXPECT_EQ(messages.at(0).kind, platform::ui::mtInformation);
    EXPECT_EQ(messages.at(0).buttons, platform::ui::mbOKOnly);

    // The same dialog is run again. Return is sent to the window and not to the field, so it must
    // reach OK as the default button.
    onModal([&](QWidget *w) {
        EXPECT_EQ(dlg.focusWidget(), dlg.TextEdit);
        dlg.TextEdit->clear();
        QTest::keyClicks(dlg.TextEdit, QStringLiteral("Vintermall"));
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetText(), QStringLiteral("Vintermall"));
    // Still the one message of the first run: accepted text gives none.
    EXPECT_EQ(messages.count(), 1);
}

TEST(EditTextDlg, MaximumLengthWidensFromSixteen)
{
    struct Case { int n; int grow; };
    // Up to 15 characters the form keeps its width; beyond that each character adds 10 pixels. 16
    // gives 10, 30 gives (30 - 15) * 10 = 150, and 50 gives 350. The OK button moves right by the
    // same amount.
    for (const Case c : {Case{8, 0}, Case{15, 0}, Case{16, 10}, Case{30, 150}, Case{50, 350}}) {
        TEditTextDlg dlg;
        dlg.SetMaxLength(c.n);
        EXPECT_EQ(dlg.width(), TEditTextDlg::kFormWidth + c.grow) << c.n;
        EXPECT_EQ(dlg.TextEdit->maxLength(), c.n);
        EXPECT_EQ(dlg.OKBtn->x(), 160 + c.grow);
        dlg.SetMaxLength(c.n);   // a second call does not add up
        EXPECT_EQ(dlg.width(), TEditTextDlg::kFormWidth + c.grow);
    }
    TEditTextDlg dlg;
    // Written straight into the field, the ninth character is lost to the default limit; SetText
    // below behaves differently.
    dlg.TextEdit->setText(QStringLiteral("123456789"));
    EXPECT_EQ(dlg.GetText(), QStringLiteral("12345678"));   // eight until set
    EXPECT_EQ(dlg.PromptLabel->text(), QStringLiteral("Text:"));

    // The callers set the text before the length: the default does not cut it.
    const QString name = QStringLiteral("Sommarfoder vecka 12");
    // The name has 20 characters, well over the default of eight, and must come through SetText
    // whole until a length is set.
    TEditTextDlg named;
    named.SetText(name);
    EXPECT_EQ(named.GetText(), name);
    named.SetMaxLength(30);
    EXPECT_EQ(named.GetText(), name);
    EXPECT_EQ(named.TextEdit->maxLength(), 30);
    TEditTextDlg shorter;
    shorter.SetText(name);
    // A length set explicitly does cut: 11 characters leave exactly the first word.
    shorter.SetMaxLength(11);
    EXPECT_EQ(shorter.GetText(), QStringLiteral("Sommarfoder"));
}

TEST(PasswordDlg, FocusFollowsTheStoredUserId)
{
    for (const bool withUser : {true, false}) {
        TPasswordDlg dlg;
        dlg.SetUserId(withUser ? QStringLiteral("rådgivare") : QString());
        dlg.SetPassword(QStringLiteral("hemligt"));
        // Focus is read while the dialog is open and compared afterwards. With a user id stored
        // only the password is left to type, so the focus starts there; without one it starts in
        // the user field.
        QWidget *focused = nullptr;
        onModal([&](QWidget *) {
            focused = dlg.focusWidget();
            dlg.PasswordEdit->setText(QStringLiteral("nytt"));
            dlg.OKBtn->click();
        });
        EXPECT_EQ(dlg.exec(), QDialog::Accepted);
        EXPECT_EQ(focused, withUser ? dlg.PasswordEdit : dlg.UserIdEdit);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Inloggning"));
        EXPECT_EQ(dlg.Password(), QStringLiteral("nytt"));
        EXPECT_EQ(dlg.PasswordEdit->echoMode(), QLineEdit::Password);
    }
}

TEST(ShowStrlist, LinesCloseAndPrintHook)
{
    TDlgShowStrlist dlg;
    dlg.setWindowTitle(QStringLiteral("Felmeddelanden från beräkningen!"));
    dlg.SetWidth(580);
    const QStringList lines{QStringLiteral("Optimering kan inte utföras då , foder saknas!"), QStringLiteral("rad 2")};
    dlg.SetLines(lines);
    EXPECT_EQ(dlg.width(), 580);
    EXPECT_EQ(dlg.Lines(), lines);
    EXPECT_TRUE(dlg.Memo1->isReadOnly());
    EXPECT_FALSE(dlg.PrintBtn->isEnabled());   // no report printer installed

    // With printing disabled, Return must land on the close button; if it did nothing, exec()
    // would never return.
    onModal([&](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);   // "&Stäng" closes with the cancel result

    StrlistPrintJob printed;
    // The printer is installed after the dialog was made and already run once, so the dialog must
    // look for it again when it is next shown.
    SetStrlistPrinter([&](QWidget *, const StrlistPrintJob &job) { printed = job; });
    onModal([&](QWidget *) {
        EXPECT_TRUE(dlg.PrintBtn->isEnabled());
        dlg.PrintBtn->click();
        dlg.CloseBtn->click();
    });
    dlg.exec();
    // The hook is global and its function refers to the local variable "printed", so it has to be
    // removed before the test ends.
    SetStrlistPrinter({});
    EXPECT_EQ(printed.caption, QStringLiteral("Felmeddelanden från beräkningen!"));
    EXPECT_EQ(printed.lines, lines);
    EXPECT_EQ(printed.leftMarginMm, 15);
    EXPECT_EQ(printed.topMarginMm, 8);
    EXPECT_EQ(printed.bottomMarginMm, 12);
}

TEST(ShowStrlist, WithoutACaptionTheApplicationTitleAndLongLinesWrap)
{
    TDlgShowStrlist dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Quelmira"));
    TEditTextDlg prompt;
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("Quelmira"));
    const QString line = QStringLiteral("Gårdspris saknas för fodermedel: ")
                       + QStringLiteral("Gräsensilage, 1:a skörd, tidig, hög ts-halt, med tillsatsmedel ").repeated(3);
    dlg.SetLines({line, QStringLiteral("rad 2")});
    dlg.show();
    // The text is laid out for the real window width only once the window is shown and its events
    // have run; the line count and document width below depend on that.
    QApplication::processEvents();
    // the whole line is seen on several lines of the window, nothing beyond its right edge
    EXPECT_GT(dlg.Memo1->document()->firstBlock().layout()->lineCount(), 1);
    EXPECT_LE(dlg.Memo1->document()->size().width(), dlg.Memo1->viewport()->width());
    // Wrapping is for display only: two lines went in and two come back, with no breaks added.
    EXPECT_EQ(dlg.Lines(), (QStringList{line, QStringLiteral("rad 2")}));
}

TEST(GaugeProgressDlg, StepsFillTheBarAndResetClears)
{
    QMainWindow main;
    main.setGeometry(0, 0, 1000, 800);
    main.show();
    // The progress window centres itself on this registered window. The reference is global and
    // the window is local, so it is cleared at the end of the test.
    platform::ui::setMainWindow(&main);
    TGaugeProgressDlg progress;
    EXPECT_EQ(progress.GetMax(), 100);
    progress.SetMax(6);
    progress.setWindowTitle(QStringLiteral("Säkerhetskopiering"));
    progress.SetInfo(QStringLiteral("Vänta..."));
    progress.ShowNow();
    EXPECT_TRUE(progress.isVisible());
    EXPECT_LE((progress.frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 4);
    // Six steps with a maximum of 6 fill the bar exactly. The counter starts at 0, so the last
    // text is SE5, and a seventh step leaves the bar at 6.
    for (int i = 0; i < 6; ++i) {
        progress.SetStepText(QStringLiteral("Säkerhetskopierar SE%1").arg(i));
        progress.StepIt();
    }
    EXPECT_EQ(progress.ProgressBar->value(), 6);
    EXPECT_EQ(progress.ProgressBar->value(), progress.GetMax());
    progress.StepIt();
    EXPECT_EQ(progress.ProgressBar->value(), 6);
    EXPECT_EQ(progress.LabelGauge->text(), QStringLiteral("Säkerhetskopierar SE5"));

    // Back to the starting state for another use: both texts empty, the value 0 and the maximum
    // 100 instead of 6, with the window at the size given.
    progress.Reset(300, 160);
    EXPECT_EQ(progress.LabelInfo->text(), QString());
    EXPECT_EQ(progress.LabelGauge->text(), QString());
    EXPECT_EQ(progress.GetMax(), 100);
    EXPECT_EQ(progress.ProgressBar->value(), 0);
    EXPECT_EQ(progress.size(), QSize(300, 160));
    platform::ui::setMainWindow(nullptr);
}

TEST(InfoMsgDlg, ShowsItsLineWithoutWaiting)
{
    TInfoMsgDlg info;
    info.setWindowTitle(QStringLiteral("Quelmira"));
    info.SetInfo(QStringLiteral("Skapar databas Common..."));
    // Returns at once, so no timer is needed here as for the modal dialogs: the caller goes on
    // working while the line is shown.
    info.ShowNow();
    EXPECT_TRUE(info.isVisible());
    EXPECT_FALSE(info.isModal());
    EXPECT_TRUE(info.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(info.size(), QSize(257, 65));
    EXPECT_EQ(info.LabelInfo->text(), QStringLiteral("Skapar databas Common..."));
}

TEST(StatusText, FirstLineIntoPanelZero)
{
    ShowStatusText(nullptr, QStringLiteral("ingenting"));   // no bar: nothing happens
    QMainWindow main;
    QStatusBar *bar = main.statusBar();
    // Only the text before the line break reaches the bar. With no panel in it yet, the bar itself
    // carries the text.
    ShowStatusText(bar, QStringLiteral("Säkerhetskopierar Common\nandra raden"));
    EXPECT_EQ(StatusText(bar), QStringLiteral("Säkerhetskopierar Common"));
    ShowStatusText(bar, QString());
    EXPECT_EQ(StatusText(bar), QString());

    auto *panel = new QLabel;
    // The panel is found by this object name; from then on the text goes into the label, and
    // StatusText() reads it back from there.
    panel->setObjectName(QLatin1String(kStatusPanel0));
    // The status bar becomes the label's parent and deletes it, so the test does not.
    bar->addWidget(panel, 1);
    ShowStatusText(bar, QStringLiteral("Byter besättning"));
    EXPECT_EQ(panel->text(), QStringLiteral("Byter besättning"));
    EXPECT_EQ(StatusText(bar), QStringLiteral("Byter besättning"));
}
