// The program's start-up routine as the executable runs it, with the
// application object it makes itself: the rules for the user's wheel and keys
// (platform/ui/InputRules.h) are in force in it from the start. The start is
// ended early by a folder for the program's locks that cannot be made; its
// message, answered by the test, is where the rules are tried.

#include "app/shell/Startup.h"
#include "platform/ui/ScriptedMessages.h"
#include "tests/support/WheelNotch.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Answers the program's messages as scripted; at the first one it tries the
// wheel over a list without the focus in a window of its own.
class RulesProbe : public platform::ui::ScriptedMessages {
public:
    QString listAfterTheWheel;
    int present(const platform::ui::MessageRequest &request) override
    {
        if (listAfterTheWheel.isEmpty()) {
            QWidget window;
            auto *layout = new QVBoxLayout(&window);
            auto *typing = new QLineEdit(&window);
            auto *list = new QComboBox(&window);
            list->addItems({u"Kviga"_s, u"Tjur"_s, u"Ko"_s});
            layout->addWidget(typing);
            layout->addWidget(list);
            window.show();
            window.activateWindow();
            if (QTest::qWaitForWindowActive(&window)) {
                typing->setFocus();
                testsupport::WheelNotch(list, -1);
                listAfterTheWheel = list->currentText();
            }
        }
        return ScriptedMessages::present(request);
    }
};

} // namespace

TEST(ProgramStart, TheInputRulesHoldFromTheStart)
{
    QTemporaryDir sandbox;
    ASSERT_TRUE(sandbox.isValid());
    for (const char *folder : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(folder, (sandbox.path() + u'/' + QString::fromLatin1(folder)).toUtf8());
    const QString runtime = sandbox.filePath(u"runtime"_s);
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    // a file where the program's folder for its locks belongs
    QFile blocker(runtime + u"/Quelmira"_s);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    RulesProbe probe;
    int argc = 1;
    char name[] = "quelmira";
    char *argv[] = {name, nullptr};
    EXPECT_EQ(shell::RunQuelmira(argc, argv), 0);
    ASSERT_EQ(probe.count(), 1);
    EXPECT_TRUE(probe.last().text.startsWith(u"Quelmira kan inte startas då mappen"_s)) << probe.last().text.toStdString();
    EXPECT_EQ(probe.listAfterTheWheel, u"Kviga"_s);
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
