// Test entry point: a QApplication on the offscreen platform, with the XDG
// folders moved into a private temporary folder for the whole process, and
// scripted message answers that were never used failing the test. The
// program's input rules (platform/ui/InputRules.h) are installed as at start.
#include "platform/ui/InputRules.h"
#include "platform/ui/ScriptedMessages.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir sandbox(QDir::tempPath() + QStringLiteral("/qmsandbox-XXXXXX"));
    testsupport::UseSandbox(sandbox.path());
    ::testing::InitGoogleTest(&argc, argv);
    // a scripted answer left unused means the message it was meant for never came
    platform::ui::ScriptedMessages::setUnusedReporter(
        [](const QString &description) { ADD_FAILURE() << description.toStdString(); });
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quelmira"));
    // the program's rules for the wheel and a dialog's way out hold in every test
    platform::ui::InstallInputRules();
    return RUN_ALL_TESTS();
}
