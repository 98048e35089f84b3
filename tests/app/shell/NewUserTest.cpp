// The steps of a new user, offscreen: the first activation on a fresh
// installation (splash, herd choice at start), creating a herd, switching
// herds, the settings dialogs and the About box. With QUELMIRA_SCREENSHOTS
// set to a folder the windows are saved there as pictures (run under a real
// X server for the look of the program).
#include "ShellTestEnv.h"

#include "app/shell/AboutDlg.h"
#include "app/shell/FstInst.h"
#include "app/shell/HelpViewer.h"
#include "app/shell/HerdDlg.h"
#include "app/shell/MainWindow.h"
#include "app/shell/OvrInst.h"
#include "norforplan/ComXmlClient.h"
#include "norforplan/OfflineDatabase.h"
#include "platform/ui/FormGeometry.h"
#include "platform/ui/MainWindowRef.h"
#include "platform/ui/ScriptedMessages.h"
#include "platform/ui/WaitCursor.h"
#include "tests/support/PrintGeometry.h"
#include "tests/support/WheelNotch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSlider>
#include <QTabBar>
#include <QTextBrowser>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <QTimer>

#include "app/SpinNew.h"

using namespace shell;
using namespace shelltest;
using namespace Qt::Literals::StringLiterals;

namespace {

void snapshot(QWidget *widget, const QString &name)
{
    if (!testsupport::SaveScreenshot(widget, name))
        return;
    const QString folder = qEnvironmentVariable("QUELMIRA_SCREENSHOTS");
    if (QScreen *screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(QDir(folder).filePath(name + u"-screen.png"_s));
}

class NewUser : public ::testing::Test {
protected:
    // a screen that holds the window's default 800 x 600 with its frame (the offscreen one is 800 x 600)
    struct WideScreen {
        WideScreen() { platform::ui::SetScreenArea({0, 0, 1366, 768}); }
        ~WideScreen() { platform::ui::SetScreenArea({}); }
    } screen;
    ShellDbEnv env;
    GlobalsEnv globals{env.dir.path(), env.host.settings.DbHostName};
    platform::ui::ScriptedMessages messages;
    DialogScript script;
};

} // namespace

TEST_F(NewUser, FirstStartCreateChooseAndSwitchHerdsOpenSettings)
{
    TMainForm frame;
    frame.SplashMilliseconds = 300;
    frame.setEnabled(false);
    frame.StartCursor = std::make_unique<platform::ui::WaitCursor>(Qt::BusyCursor);
    frame.show();

    // First activation: splash, then the herd dialog with an empty list; the
    // user creates a herd and chooses it.
    script.then([&](QDialog &d) {
              auto &dlg = static_cast<TKlientDlg &>(d);
              EXPECT_EQ(dlg.windowTitle(), u"Besättningsval"_s);
              EXPECT_TRUE(dlg.Rows().isEmpty());
              EXPECT_FALSE(dlg.OkButton()->isEnabled());
              dlg.NewClick();
              EXPECT_EQ(dlg.Rows().size(), 1);
              EXPECT_TRUE(dlg.OkButton()->isEnabled());
              snapshot(&dlg, u"herd-choice"_s);
              return Accept(d);
          })
        .then([&](QDialog &d) {
            auto &dlg = static_cast<THerdNumberDlg &>(d);
            dlg.NumberEdit()->setText(u"7-123"_s);
            dlg.NameEdit()->setText(u"Solbacka gård"_s);
            snapshot(&dlg, u"new-herd"_s);
            return Accept(d);
        });
    frame.FirstActivation();
    EXPECT_TRUE(frame.FirstActivationDone());
    EXPECT_TRUE(frame.isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);   // the start-up's busy cursor has ended
    EXPECT_FALSE(frame.ApplicationEnded());
    EXPECT_EQ(script.shown, (QStringList{u"Besättningsval"_s, u"Ny besättning"_s}));
    EXPECT_EQ(frame.size(), QSize(800, 600));
    EXPECT_EQ(frame.StatusPanel(3)->text(), u"7-123 Solbacka gård"_s);
    // A herd never synchronised: no synchronisation exists here, so nothing is asked.
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(frame.Action(TCmd::InstFst)->isEnabled());
    EXPECT_TRUE(frame.Action(TCmd::InstOvr)->isEnabled());
    snapshot(&frame, u"main-window"_s);

    // A second herd, then back to the first.
    script.then([&](QDialog &d) {
              static_cast<TKlientDlg &>(d).NewClick();
              return Accept(d);
          })
        .then([&](QDialog &d) {
            auto &dlg = static_cast<THerdNumberDlg &>(d);
            dlg.NumberEdit()->setText(u"7-456"_s);
            dlg.NameEdit()->setText(u"Norrgården"_s);
            return Accept(d);
        });
    frame.RunCommand(TCmd::FileBesVal);
    EXPECT_EQ(frame.StatusPanel(3)->text(), u"7-456 Norrgården"_s);
    script.then([&](QDialog &d) {
        static_cast<TKlientDlg &>(d).GotoHerd(7, 123);
        return Accept(d);
    });
    frame.RunCommand(TCmd::FileBesVal);
    EXPECT_EQ(frame.StatusPanel(3)->text(), u"7-123 Solbacka gård"_s);
    EXPECT_EQ(env.db.CurBesConnection->databaseName(), u"SE000123"_s);

    // Feed-calculation settings: the milk price and the yield levels.
    script.then([&](QDialog &d) {
        auto &dlg = static_cast<TFstInstDlg &>(d);
        dlg.Table().Edit();
        dlg.Table().FieldByName(u"PROREECM"_s).SetAsInteger(420);
        dlg.LevelSpin(1)->OnUpClick(*dlg.LevelSpin(1));
        snapshot(&dlg, u"feed-calculation-settings"_s);
        return Accept(d);
    });
    frame.RunCommand(TCmd::InstFst);
    EXPECT_EQ(env.HerdScalar(u"SELECT PROREECM FROM rv_besvar"_s).toInt(), 420);
    EXPECT_EQ(Globals->AvkStep, 3);
    EXPECT_EQ(Globals->AvkEnd, 23);
    EXPECT_FALSE(env.db.CurBesConnection->inTransaction());

    // Other settings: Cancel writes nothing, OK writes the five keys.
    script.then([&](QDialog &d) {
        static_cast<TOvrInstDlg &>(d).ShowNotesBox()->setChecked(true);
        return Reject(d);
    });
    frame.RunCommand(TCmd::InstOvr);
    EXPECT_FALSE(Globals->ShowNotes);
    script.then([&](QDialog &d) {
        auto &dlg = static_cast<TOvrInstDlg &>(d);
        dlg.HintsBox()->setChecked(false);
        dlg.PercentBar()->setValue(80);
        snapshot(&dlg, u"other-settings"_s);
        return Accept(d);
    });
    frame.RunCommand(TCmd::InstOvr);
    EXPECT_FALSE(Globals->Hints);
    EXPECT_EQ(Globals->ScalerPercent, 80);
    EXPECT_TRUE(messages.texts().isEmpty());   // no lactation-curve window open: no hint

    // The About box.
    script.then([&](QDialog &d) {
        auto &box = static_cast<TAboutBox &>(d);
        EXPECT_TRUE(box.windowTitle().startsWith(u"Om "_s));
        EXPECT_TRUE(box.VersionLabel()->text().startsWith(u"Version "_s));
        EXPECT_TRUE(box.DatabaseVersionLabel()->text().startsWith(u"Databasversion "_s));
        EXPECT_FALSE(box.DatabaseVersionLabel()->toolTip().isEmpty());
        EXPECT_EQ(box.NorForLabel(0)->text(), u"NorFor Plan "_s + norforplan::ComXmlClient().GetVersion());
        EXPECT_EQ(box.NorForLabel(1)->text(), u"FST"_s);   // no data module: no login, design texts stay
        snapshot(&box, u"about"_s);
        return Accept(d);
    });
    frame.RunCommand(TCmd::HelpAbout);
    EXPECT_EQ(script.unscripted, 0);

    // Help by context: the contents and the page of the herd dialog.
    frame.RunCommand(TCmd::HelpContents);
    ASSERT_NE(HelpBrowser(), nullptr);
    EXPECT_TRUE(HelpBrowser()->source().toLocalFile().endsWith(u"/data/help/1.html"_s));
    EXPECT_TRUE(HelpBrowser()->toPlainText().contains(u"Quelmira"_s));
    ShowHelp(6);
    EXPECT_TRUE(HelpBrowser()->source().toLocalFile().endsWith(u"/data/help/6.html"_s));
    EXPECT_TRUE(HelpBrowser()->toPlainText().contains(u"Besättningsval"_s));
    // F1 in a dialog: the page of the dialog's context; the main window keeps F1 for its menu.
    TOvrInstDlg other(&frame, false);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    EXPECT_TRUE(HandleHelpKey(other.HintsBox(), &f1));
    EXPECT_TRUE(HelpBrowser()->source().toLocalFile().endsWith(u"/data/help/127.html"_s));
    EXPECT_FALSE(HandleHelpKey(&frame, &f1));
    QKeyEvent shiftF1(QEvent::KeyPress, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_FALSE(HandleHelpKey(other.HintsBox(), &shiftF1));
    QuitHelp();
}

// "Övriga inställningar" with the focus on its first check box: wheel notches over "Förstoring"
// change nothing and OK stores the enlargement as it was; with the focus on the slider the wheel
// steps it, as it steps a combo or spin box that has the focus.
TEST_F(NewUser, TheWheelMovesTheEnlargementSliderOnlyWhenItHasTheFocus)
{
    for (const bool focused : {false, true}) {
        TOvrInstDlg dlg(nullptr, false);
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        QWidget *focus = focused ? static_cast<QWidget *>(dlg.PercentBar()) : dlg.HintsBox();
        focus->setFocus();
        ASSERT_EQ(dlg.PercentBar()->value(), 100);
        for (int notch = 0; notch < 3; ++notch)
            testsupport::WheelNotch(dlg.PercentBar(), -1);
        EXPECT_EQ(QApplication::focusWidget(), focus) << focused;
        EXPECT_EQ(dlg.PercentBar()->value(), focused ? 70 : 100);
        dlg.accept();
        EXPECT_EQ(Globals->ScalerPercent, focused ? 70 : 100);
    }
}

// A zero-filled local NorFor database at start: the user is told in Swedish
// before anything reads it, and No ends the program with the file as it was.
TEST_F(NewUser, ADamagedNorForDatabaseAtStartIsToldBeforeAnythingReadsIt)
{
    const QString file = norforplan::offlineDatabaseFile(Globals->NorForDBHost, Globals->NorForDBName);
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QByteArray zeros(16 * 1024, '\0');
    for (const QString &companion : {file + u"-wal"_s, file + u"-shm"_s})
        QFile::remove(companion);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(zeros);
    }
    TMainForm frame;
    frame.SplashMilliseconds = 0;
    frame.show();
    messages.answer(platform::ui::mrNo);
    frame.FirstActivation();
    EXPECT_TRUE(frame.ApplicationEnded());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.at(0).text.startsWith(u"Den lokala NorFor-databasen är skadad:\r"_s + QDir::toNativeSeparators(file)))
        << messages.at(0).text.toStdString();
    EXPECT_TRUE(script.shown.isEmpty());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), zeros);
    f.close();
    QFile::remove(file);   // the next start makes it anew
}

TEST_F(NewUser, LaterActivationsDoNothingAndAClickEndsTheSplash)
{
    TMainForm frame;
    frame.SplashMilliseconds = 60000;
    frame.show();
    // the click comes once the splash shows, however long the start takes to show it
    QTimer clicker;
    bool clicked = false;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *splash = qobject_cast<TSplashDlg *>(w); splash && splash->isVisible()) {
                QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(splash, &press);
                clicked = true;
                clicker.stop();
                return;
            }
    });
    clicker.start(10);
    script.then(Reject);
    QElapsedTimer timer;
    timer.start();
    frame.FirstActivation();
    EXPECT_TRUE(clicked);
    EXPECT_LT(timer.elapsed(), 30000);
    EXPECT_EQ(script.shown, QStringList{u"Besättningsval"_s});
    frame.FirstActivation();   // a later activation does nothing
    EXPECT_EQ(script.shown.size(), 1);
}

// A box told while the splash is up (the start's loading of the NorFor data
// may tell one) belongs to the main window, never to the splash, which goes
// by itself; a modal dialog shown then has the splash close for it, so that
// nothing of the dialog is hidden under the splash.
TEST_F(NewUser, ABoxToldWhileTheSplashIsUpBelongsToTheMainWindowAndTheSplashGivesWay)
{
    TMainForm frame;
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QPointer<TSplashDlg> splash = new TSplashDlg(&frame, 60000);
    splash->show();
    splash->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(splash));

    ShellMessage(u"Fel vid hämtning av NorFor-data"_s, smError);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).owner.data(), &frame);
    EXPECT_FALSE(splash.isNull());

    QDialog dialog(&frame);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return splash.isNull(); }, 5000));
    ASSERT_TRUE(dialog.windowHandle());
    EXPECT_EQ(dialog.windowHandle()->transientParent(), frame.windowHandle());
    EXPECT_TRUE(dialog.isVisible());
}

TEST(ShellDialogs, ADialogWithoutACaptionShowsTheApplicationTitle)
{
    QStringList seen;
    const auto previous = shell::SetDialogExecutor([&seen](QDialog &d) {
        seen << d.windowTitle();
        return int(QDialog::Rejected);
    });
    QDialog untitled, titled;
    titled.setWindowTitle(u"Ny besättning"_s);
    shell::ExecDialog(untitled);
    shell::ExecDialog(titled);
    shell::SetDialogExecutor(previous);
    EXPECT_EQ(seen, (QStringList{u"Quelmira"_s, u"Ny besättning"_s}));
}

// A real dialog of the frame closed with a key gives the activation back to
// the window it opened over, also where nothing else activates a window when
// a modal one closes (no window manager), so that the menu's keys work on.
TEST(ShellDialogs, ARealDialogClosedByAKeyGivesTheActivationBackToTheWindowUnderIt)
{
    const auto previous = shell::SetDialogExecutor(nullptr);
    QMainWindow main;
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    for (const bool owned : {true, false}) {
        QDialog dialog(owned ? &main : nullptr);
        dialog.setWindowTitle(u"Ny besättning"_s);
        QTimer escape;
        escape.setInterval(10);
        QObject::connect(&escape, &QTimer::timeout, &dialog, [&] {
            if (QApplication::activeModalWidget() == &dialog && dialog.isActiveWindow()) {
                escape.stop();
                QTest::keyClick(&dialog, Qt::Key_Escape);
            }
        });
        escape.start();
        EXPECT_EQ(shell::ExecDialog(dialog), int(QDialog::Rejected)) << owned;
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }, 1000)) << owned;
    }
    shell::SetDialogExecutor(previous);
}

// While a window kept above the others is up (a feedstuff editor), help asked
// for is kept above too, so that a window manager shows it whole over that
// window as it comes; with none up it is a normal window again, where it was.
TEST(ShellDialogs, HelpIsStackedOverTheWindowKeptAbove)
{
    QMainWindow main;
    platform::ui::setMainWindow(&main);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    auto *editor = new QWidget(&main, Qt::Tool | Qt::WindowStaysOnTopHint);
    editor->setWindowTitle(u"Fodermedelsuppgifter"_s);
    editor->show();
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    ShowHelp(890);
    QWidget *help = HelpWindow();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    EXPECT_TRUE(help->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(QTest::qWaitForWindowActive(help));
    help->move(help->pos() + QPoint(30, 20));
    const QRect moved = help->geometry();
    delete editor;
    ShowHelp(1);
    EXPECT_FALSE(help->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->geometry(), moved);
    QuitHelp();
    platform::ui::setMainWindow(nullptr);
}

TEST(ShellDialogs, HelpAskedForInAModalDialogCanBeReadAndClosed)
{
    // the help window's buttons answer a real click while the dialog that asked for it is open
    QDialog dialog;
    dialog.setWindowTitle(u"Ny besättning"_s);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ShowHelp(6);
    QWidget *help = HelpWindow();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    QPushButton *close = nullptr;
    for (QPushButton *b : help->findChildren<QPushButton *>())
        if (b->text() == u"&Stäng"_s)
            close = b;
    ASSERT_NE(close, nullptr);
    QWindow *handle = help->windowHandle();
    const QPoint at = close->mapTo(help, close->rect().center());
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(QTest::qWaitFor([] { return HelpWindow() == nullptr || !HelpWindow()->isVisible(); }, 1000));
    EXPECT_TRUE(dialog.isVisible());
    QuitHelp();
}
