// Where a box or modal dialog is stacked: over the window kept above the others
// when one is up (a window manager keeps a transient over its window), and
// centred on it, whole on the screen.
#include "platform/ui/MainWindowRef.h"
#include "platform/ui/MessageSeam.h"
#include "platform/ui/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

using namespace platform::ui;

namespace {

// Runs `act` on the next modal window as soon as it is shown (`skip`: one that is
// already up).
void whenModalShows(std::function<void(QWidget *)> act, QWidget *skip = nullptr)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act, skip] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w != skip && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

const QWindow *transientOf(const QWidget *w) { return w->windowHandle() ? w->windowHandle()->transientParent() : nullptr; }

// The main window, the feedstuff editor (a tool window kept above, owned by the
// main window), the notes window (a window of its own, kept above) and a plain
// window of the program.
class WindowStacking : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        main.setGeometry(screen.adjusted(10, 30, -10, -10));
        main.show();
        setMainWindow(&main);
        editor = std::make_unique<QWidget>(&main, Qt::Tool | Qt::WindowStaysOnTopHint);
        editor->setGeometry(screen.left() + 40, screen.top() + 60, 300, 220);
        notes = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
        notes->setGeometry(screen.left() + 360, screen.top() + 60, 200, 160);
        plain.setGeometry(screen.left() + 100, screen.top() + 300, 200, 120);
        activate(&main);
    }
    void TearDown() override
    {
        editor.reset();
        notes.reset();
        setMainWindow(nullptr);
    }
    static void activate(QWidget *w)
    {
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    static QPoint offset(const QWidget *box, const QWidget *over)
    {
        return box->frameGeometry().center() - over->frameGeometry().center();
    }

    QMainWindow main;
    std::unique_ptr<QWidget> editor, notes;
    QWidget plain;
};

TEST_F(WindowStacking, TheOwnerIsTheUppermostWindowKeptAboveElseTheActiveWindow)
{
    QDialog dialog(&main);
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QWidget *expected;
        const QWidget *shown = nullptr;
    };
    const Case cases[] = {
        {"nothing else up", [] {}, &main},
        {"a plain window active", [&] { activate(&plain); }, &plain},
        {"the editor up, the main window active", [&] { editor->show(); activate(&main); }, editor.get()},
        {"the notes kept above, activated after the editor",
         [&] { editor->show(); activate(notes.get()); activate(&main); }, notes.get()},
        {"the editor activated after the notes", [&] { notes->show(); activate(editor.get()); activate(&main); },
         editor.get()},
        {"the editor, shown first, activated alone after the notes showed",
         [&] {
             editor->show();
             notes->show();
             // a tool window of the active window counts as active before it is
             editor->activateWindow();
             ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == editor.get(); }));
             main.activateWindow();
             ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }));
         },
         editor.get()},
        {"the notes not kept above",
         [&] {
             notes->setWindowFlag(Qt::WindowStaysOnTopHint, false);
             activate(notes.get());
         },
         notes.get()},
        {"a dialog stacked over the editor", [&] {
             editor->show();
             stackOver(&dialog, editor.get());
             activate(&dialog);
             activate(&main);
         },
         &dialog},
        {"the dialog about to show is not its own owner", [&] {
             editor->show();
             stackOver(&dialog, editor.get());
             activate(&dialog);
         },
         editor.get(), &dialog},
    };
    for (const Case &c : cases) {
        c.arrange();
        EXPECT_EQ(dialogOwner(c.shown), c.expected) << c.name;
        for (QWidget *w : {static_cast<QWidget *>(&dialog), editor.get(), notes.get(), &plain})
            w->hide();
        notes->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        activate(&main);
    }
}

TEST_F(WindowStacking, EveryMessageShowsOverTheWindowKeptAboveCentredAndWhole)
{
    // the editor moved aside, and then partly off the screen; the main window active
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const MessageLook look : {MessageLook::PlainBox, MessageLook::Dialog}) {
        for (const int right : {screen.right() - 40, screen.right() + 150}) {
            editor->move(right - editor->width(), screen.top() + 80);
            editor->show();
            activate(&main);
            MessageRequest r;
            r.look = look;
            r.text = QStringLiteral("-5 är inte ett giltigt värde");
            r.buttons = mbOKOnly;
            const QString captions[kMsgDlgButtonCount] = {"&Ja", "&Nej", "OK"};
            fillButtons(r, captions);
            const QWindow *stackedOver = nullptr;
            QRect box;
            QPoint fromCentre;
            whenModalShows([&](QWidget *w) {
                stackedOver = transientOf(w);
                box = w->frameGeometry();
                fromCentre = offset(w, editor.get());
                QTest::keyClick(w, Qt::Key_Return);
            });
            EXPECT_EQ(presentMessage(r), mrOk);
            const char *name = look == MessageLook::Dialog ? "the program's dialog" : "the plain box";
            EXPECT_EQ(stackedOver, editor->windowHandle()) << name;
            EXPECT_TRUE(screen.contains(box)) << name << " at " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height() << " on " << screen.width() << "x" << screen.height();
            if (editor->frameGeometry().right() <= screen.right())
                EXPECT_LE(fromCentre.manhattanLength(), 4) << name;
            // the keys go on in the window that was active
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }, 1000)) << name;
        }
    }
}

TEST_F(WindowStacking, ScriptedMessagesRecordTheWindowTheyBelongTo)
{
    ScriptedMessages messages;
    MessageDlg(QStringLiteral("utan"), mtInformation, mbOKOnly);
    notes->show();
    activate(&main);
    MessageDlg(QStringLiteral("med"), mtInformation, mbOKOnly);
    {
        // a message that waits shows over the window up when it shows
        MessageNote note(QStringLiteral("not"));
        MessageDlg(QStringLiteral("väntar"), mtInformation, mbOKOnly);
        activate(editor.get());
    }
    ASSERT_EQ(messages.count(), 3);
    EXPECT_EQ(messages.at(0).owner, &main);
    EXPECT_EQ(messages.at(1).owner, notes.get());
    EXPECT_EQ(messages.at(2).owner, editor.get());
}

TEST_F(WindowStacking, AModalDialogOfTheMainWindowShowsOverTheWindowKeptAbove)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    editor->move(screen.right() - 20 - editor->width(), screen.top() + 80);
    activate(editor.get());
    activate(&main);
    struct Case {
        const char *name;
        bool placed;   // placed by its own code: stays where it was put
    };
    for (const Case c : {Case{"centred by Qt", false}, Case{"placed at 5,5", true}}) {
        QDialog dialog(&main);
        dialog.resize(160, 90);
        if (c.placed)
            dialog.move(screen.topLeft() + QPoint(5, 5));
        const QWindow *stackedOver = nullptr;
        QPoint fromCentre, at;
        const QWindow *boxOver = nullptr;
        whenModalShows([&](QWidget *w) {
            stackedOver = transientOf(w);
            fromCentre = offset(w, editor.get());
            at = w->pos();
            // a box of the dialog shows over the dialog
            whenModalShows(
                [&](QWidget *box) {
                    boxOver = transientOf(box);
                    QTest::keyClick(box, Qt::Key_Return);
                    QTimer::singleShot(0, w, [w] { static_cast<QDialog *>(w)->accept(); });
                },
                w);
            MessageDlg(QStringLiteral("i dialogen"), mtInformation, mbOKOnly);
        });
        dialog.exec();
        EXPECT_EQ(stackedOver, editor->windowHandle()) << c.name;
        EXPECT_EQ(boxOver, dialog.windowHandle()) << c.name;
        if (c.placed)
            EXPECT_EQ(at, screen.topLeft() + QPoint(5, 5)) << c.name;
        else
            EXPECT_LE(fromCentre.manhattanLength(), 4) << c.name;
    }
}

} // namespace

namespace {

TEST_F(WindowStacking, ABoxToldRightAfterAnotherGivesTheActivationBackToo)
{
    // the editor up, the main window active: each box is stacked over the
    // editor, and the keys go on in the main window after the second box
    editor->show();
    activate(&main);
    whenModalShows([](QWidget *first) {
        QTest::keyClick(first, Qt::Key_Return);
        whenModalShows([](QWidget *second) { QTest::keyClick(second, Qt::Key_Return); });
    });
    MessageDlg(QStringLiteral("Första"), mtInformation, mbOKOnly);
    MessageDlg(QStringLiteral("Andra"), mtInformation, mbOKOnly);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }, 1000));
}

} // namespace
