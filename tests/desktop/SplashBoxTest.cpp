// A box told while the start's splash is up, as the window manager stacks
// them: the box belongs to the main window (a transient of it), the splash
// gives way, and the box is the uppermost window, whole and answered by a
// click on its OK; the main window has the activation back.
#include "DesktopSession.h"

#include "app/shell/AboutDlg.h"
#include "platform/ui/MainWindowRef.h"
#include "platform/ui/MessageSeam.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

using namespace desktop;
using namespace Qt::Literals::StringLiterals;

namespace {

TEST(SplashBox, ABoxToldWhileTheSplashIsUpIsUppermostOverTheMainWindowAndTheSplashGivesWay)
{
    QWidget main;   // the main window as boxes know it
    main.setWindowTitle(u"Quelmira"_s);
    auto *layout = new QVBoxLayout(&main);
    layout->addWidget(new QLineEdit(&main));
    main.setGeometry(200, 100, 900, 560);
    main.show();
    ASSERT_TRUE(WaitShown(&main));
    ASSERT_TRUE(WaitActive(&main));
    platform::ui::setMainWindow(&main);
    QPointer<shell::TSplashDlg> splash = new shell::TSplashDlg(&main, 60000);
    splash->show();
    ASSERT_TRUE(WaitShown(splash));
    const XWindow splashWindow = XWindowOf(splash);
    ASSERT_TRUE(Stacking().contains(splashWindow));

    ModalScript boxes;
    boxes.then([&](QWidget *box) {
        const XWindow boxWindow = XWindowOf(box);
        EXPECT_EQ(box->windowHandle()->transientParent(), main.windowHandle());
        EXPECT_TRUE(WaitUntil([&] { return splash.isNull() && !Stacking().contains(splashWindow); }));
        EXPECT_TRUE(WaitUntil([&] { return !Stacking().isEmpty() && Stacking().last() == boxWindow; }));
        EXPECT_TRUE(ScreenGeometry().contains(FrameGeometry(boxWindow)));
        for (QPushButton *button : box->findChildren<QPushButton *>())
            if (button->text() == u"OK"_s)
                Click(button);
    });
    const int answer = platform::ui::MessageDlg(u"Fel vid hämtning av NorFor-data."_s, platform::ui::mtError,
                                                platform::ui::mbOKOnly);
    EXPECT_EQ(answer, platform::ui::mrOk);
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_TRUE(splash.isNull());
    EXPECT_TRUE(WaitActive(&main));
    platform::ui::setMainWindow(nullptr);
}

} // namespace
