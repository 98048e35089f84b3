// Entry point of the desktop test programs: an X server and a window manager of
// the program's own (XSession.h) started before the QApplication, which then
// runs on them (xcb); the XDG folders in a private temporary folder, unused
// scripted answers failing the test, and the program's input rules, Qt's
// Swedish texts and icon theme installed as at start. Where no X server or
// window manager can start, the program says why in one line that ctest reads
// as a skip, and runs no test. Listing the tests starts neither.
#include "DesktopSession.h"
#include "XSession.h"

#include "platform/ui/IconTheme.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/ScriptedMessages.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QTemporaryDir sandbox(QDir::tempPath() + QStringLiteral("/qmdesktop-XXXXXX"));
    testsupport::UseSandbox(sandbox.path());
    ::testing::InitGoogleTest(&argc, argv);

    desktop::XSession session;
    QString why;
    const bool listing = GTEST_FLAG_GET(list_tests);
    const bool up = !listing && session.Start(sandbox.path() + QStringLiteral("/x"), &why);
    qputenv("QT_QPA_PLATFORM", up ? "xcb" : "offscreen");
    qunsetenv("WAYLAND_DISPLAY");
    if (!listing && !up) {
        // one line that ctest reads as the test's skip
        std::printf("[  SKIPPED ] no X desktop for the desktop tests: %s\n", qPrintable(why));
        return 0;
    }

    platform::ui::ScriptedMessages::setUnusedReporter(
        [](const QString &description) { ADD_FAILURE() << description.toStdString(); });
    int result = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Quelmira"));
        platform::ui::InstallQtTranslations();
        platform::ui::InstallInputRules();
        platform::ui::InstallIconTheme();
        if (up)
            desktop::StartModalWatch();
        result = RUN_ALL_TESTS();
    }
    return result;
}
