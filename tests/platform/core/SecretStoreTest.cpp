/*
 * Checks the password stores at two levels. MemorySecretStore is called directly in this process,
 * while the keychain store runs in the helper program, whose printed lines are compared here. The
 * helper is started once inside a private D-Bus session with a test keyring and once with a bus
 * address that leads nowhere, so neither run depends on the user's own keyring.
 */
#include "platform/core/SecretStore.h"
#include "CoreHelperProcess.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace platform;

TEST(SecretStore, MemoryStoreKeepsPasswordsPerServiceAndAccount)
{
    MemorySecretStore store;
    EXPECT_FALSE(store.IsSecretServiceAvailable());
    EXPECT_TRUE(MemorySecretStore(true).IsSecretServiceAvailable());
    // nullopt means nothing is stored, which differs from a stored empty password such as the one
    // for account "b".
    EXPECT_EQ(store.ReadPassword(QStringLiteral("S"), QStringLiteral("a")), std::nullopt);
    store.WritePassword(QStringLiteral("S"), QStringLiteral("a"), QStringLiteral("one"));
    store.WritePassword(QStringLiteral("S"), QStringLiteral("b"), QString());
    store.WritePassword(QStringLiteral("T"), QStringLiteral("a"), QStringLiteral("two"));
    EXPECT_EQ(store.ReadPassword(QStringLiteral("S"), QStringLiteral("a")), QStringLiteral("one"));
    EXPECT_EQ(store.ReadPassword(QStringLiteral("S"), QStringLiteral("b")), QString());   // stored, empty
    EXPECT_EQ(store.ReadPassword(QStringLiteral("T"), QStringLiteral("a")), QStringLiteral("two"));
    store.DeletePassword(QStringLiteral("S"), QStringLiteral("a"));
    // Deleting an entry that is already gone must pass quietly. The same account name under
    // service "T" is a separate entry and survives.
    store.DeletePassword(QStringLiteral("S"), QStringLiteral("a"));
    EXPECT_EQ(store.ReadPassword(QStringLiteral("S"), QStringLiteral("a")), std::nullopt);
    EXPECT_EQ(store.ReadPassword(QStringLiteral("T"), QStringLiteral("a")), QStringLiteral("two"));
}

// Against a real secret service: a private D-Bus session with an unlocked
// gnome-keyring, the keychain store used from a second process.
TEST(SecretStore, KeychainStoreRoundTripOnATestKeyring)
{
    // Without these tools there is no private session to test in, so the test is skipped rather
    // than failed.
    for (const char *tool : {"dbus-run-session", "dbus-send", "gnome-keyring-daemon"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    }
    QProcess session;
    session.setProgram(QStringLiteral("dbus-run-session"));
    // Everything after "--" is the command run inside the new session: the script, which gets the
    // helper's path and its mode as arguments.
    session.setArguments({QStringLiteral("--"), QStringLiteral(KEYRING_SESSION_SCRIPT), QStringLiteral(CORE_TEST_HELPER),
                          QStringLiteral("keyring-roundtrip")});
    session.start();
    // Session, keyring daemon and helper must all finish within 90 seconds, well above QProcess's
    // default wait of 30.
    ASSERT_TRUE(session.waitForFinished(90000));
    const QString out = QString::fromUtf8(session.readAllStandardOutput());
    EXPECT_EQ(session.exitCode(), 0) << out.toStdString() << session.readAllStandardError().toStdString();
    // The lines must match in number and order. The non-ASCII password shows that the text
    // survives the keyring and the pipe as UTF-8, and "after=none" follows two deletes in a row.
    EXPECT_EQ(out.split(u'\n', Qt::SkipEmptyParts),
              (QStringList{"available=1", "before=none", QString::fromUtf8("read=hämligt lösenord"), "after=none",
                           "chosen=keychain"}));
}

TEST(SecretStore, WithoutSessionBusTheProgramFallsBackToMemory)
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("DISPLAY"));
    // A dead address is set rather than none, because a D-Bus client without the variable may
    // still find a bus by its default ways.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    probe.setProcessEnvironment(env);
    probe.setProgram(QStringLiteral(CORE_TEST_HELPER));
    probe.setArguments({QStringLiteral("keyring-roundtrip")});
    probe.start();
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    // Only the start is compared: the helper prints this line before its first read or write, so
    // what follows does not matter here.
    EXPECT_TRUE(out.startsWith(QStringLiteral("available=0"))) << out.toStdString();
}
