// Test entry point: a QApplication on the offscreen platform, with the XDG
// folders moved into a private temporary folder for the whole process, and
// scripted message answers that were never used failing the test. The
// program's input rules (platform/ui/InputRules.h) are installed as at start.
#include "platform/ui/InputRules.h"
#include "platform/ui/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir sandbox(QDir::tempPath() + QStringLiteral("/qmsandbox-XXXXXX"));
    const QByteArray root = sandbox.path().toUtf8();
    qputenv("QUELMIRA_TEST_SANDBOX", root);
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    QDir().mkpath(sandbox.path() + QStringLiteral("/runtime"));
    QFile::setPermissions(sandbox.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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
