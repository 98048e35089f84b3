// The web-service login against a real secret service: a private D-Bus
// session with an unlocked test keyring, the login used from a second process.
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

TEST(LoginKeyring, PasswordMovesIntoAndReadsBackFromTheKeyring)
{
    for (const char *tool : {"dbus-run-session", "dbus-send", "gnome-keyring-daemon"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    }
    QProcess session;
    session.setProgram(QStringLiteral("dbus-run-session"));
    session.setArguments({QStringLiteral("--"), QStringLiteral(KEYRING_SESSION_SCRIPT), QStringLiteral(LOGIN_KEYRING_HELPER)});
    session.start();
    ASSERT_TRUE(session.waitForFinished(90000));
    const QString out = QString::fromUtf8(session.readAllStandardOutput());
    EXPECT_EQ(session.exitCode(), 0) << out.toStdString() << session.readAllStandardError().toStdString();
    EXPECT_EQ(out.split(u'\n', Qt::SkipEmptyParts),
              (QStringList{"available=1", QString::fromUtf8("migrated=gammalt lösen"), "file=removed",
                           QString::fromUtf8("read=gammalt lösen"), "written=1",
                           QString::fromUtf8("again=bwa1 nytt lösen")}));
}
