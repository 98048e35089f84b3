/*
 * Checks locks known by name between processes: while one process holds a name the others find it
 * busy, and the lock ends when its holder releases it or dies. A helper program plays the other
 * process and answers with one word. Held locks belong to the whole test process, so each test
 * releases what it took before the next one runs.
 */
#include "platform/core/NamedLock.h"
#include "CoreHelperProcess.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

using namespace platform;

TEST(NamedLock, SecondProcessSeesHeldLockAndKilledHolderReleasesIt)
{
    const QString name = QStringLiteral("Rekonstruera databas - Quelmira");
    QProcess holder;
    // Waiting for the word held makes sure that the helper has the lock before anything is
    // checked.
    ASSERT_EQ(coretest::startHelper(holder, {QStringLiteral("hold-lock"), name}), QStringLiteral("held"));

    EXPECT_TRUE(NamedLockExists(name));
    EXPECT_FALSE(AcquireNamedLock(name));
    // The name exists for everyone, but it is held here only if this process took it.
    EXPECT_FALSE(NamedLockHeldHere(name));
    EXPECT_EQ(coretest::runHelper({QStringLiteral("hold-lock"), name}), QStringLiteral("busy"));
    // who holds it: the holder, not this process, nor a process that only tried
    const qint64 self = QCoreApplication::applicationPid();
    EXPECT_TRUE(NamedLockHeldBy(name, holder.processId()));
    EXPECT_FALSE(NamedLockHeldBy(name, self));
    EXPECT_FALSE(NamedLockHeldBy(QStringLiteral("Quelmira"), holder.processId()));

    ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
    // SIGKILL gives the holder no chance to clean up, so nothing but its end can free the lock.
    // The end must be awaited before the lock is looked for.
    ASSERT_TRUE(holder.waitForFinished(10000));

    EXPECT_FALSE(NamedLockExists(name));
    EXPECT_FALSE(NamedLockHeldBy(name, holder.processId()));
    EXPECT_EQ(coretest::runHelper({QStringLiteral("lock-exists"), name}), QStringLiteral("free"));
    EXPECT_TRUE(AcquireNamedLock(name));
    EXPECT_TRUE(NamedLockHeldBy(name, self));
    EXPECT_EQ(coretest::runHelper({QStringLiteral("lock-exists"), name}), QStringLiteral("exists"));
    EXPECT_EQ(coretest::runHelper({QStringLiteral("hold-lock"), name}), QStringLiteral("busy"));
    ReleaseNamedLock(name);
    EXPECT_EQ(coretest::runHelper({QStringLiteral("lock-exists"), name}), QStringLiteral("free"));
}

TEST(NamedLock, TakenTwiceInOneProcessStaysHeld)
{
    const QString name = QStringLiteral("Quelmira");
    EXPECT_FALSE(NamedLockExists(name));
    EXPECT_TRUE(AcquireNamedLock(name));
    // Taking a lock again succeeds but is not counted: the single release below frees it.
    EXPECT_TRUE(AcquireNamedLock(name));
    EXPECT_TRUE(NamedLockHeldHere(name));
    EXPECT_TRUE(NamedLockExists(name));
    // Names are case-sensitive, like mutex names.
    EXPECT_FALSE(NamedLockExists(QStringLiteral("quelmira")));
    ReleaseNamedLock(name);
    EXPECT_FALSE(NamedLockExists(name));
    ReleaseNamedLock(name);   // not held: nothing happens
}

TEST(NamedLock, NamesWithAnyCharacterAndNoInheritanceByChildren)
{
    // The slash, the dots and the percent sign must not act as parts of a path or as an escape;
    // the name cut off before the slash is another lock.
    const QString odd = QStringLiteral("S\u00e4kerhetskopiera Quelmira/../%2f.x");
    ASSERT_TRUE(AcquireNamedLock(odd));
    EXPECT_EQ(coretest::runHelper({QStringLiteral("lock-exists"), odd}), QStringLiteral("exists"));
    EXPECT_EQ(coretest::runHelper({QStringLiteral("lock-exists"), QStringLiteral("S\u00e4kerhetskopiera Quelmira")}),
              QStringLiteral("free"));

    // A program started while the lock is held must not keep it alive.
    QProcess child;
    ASSERT_EQ(coretest::startHelper(child, {QStringLiteral("hold-lock"), QStringLiteral("other")}),
              QStringLiteral("held"));
    // The child still runs here, as its input is open; had it inherited the lock, the name would
    // still exist.
    ReleaseNamedLock(odd);
    EXPECT_FALSE(NamedLockExists(odd));
    child.closeWriteChannel();
    EXPECT_TRUE(child.waitForFinished(10000));
}

TEST(NamedLock, AFolderThatCannotBeUsedIsNoOtherHolder)
{
    testsupport::TempDir dir;
    {
        QFile blocker(dir.file(QStringLiteral("Quelmira")));   // a file where the lock folder must go
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    // Both results are stored and checked only after the variable has been put back, so that later
    // locks use the usual folder.
    const NamedLockResult result = TakeNamedLock(QStringLiteral("Blocked"));
    const bool acquired = AcquireNamedLock(QStringLiteral("Blocked"));
    qputenv("XDG_RUNTIME_DIR", previous);
    EXPECT_EQ(result, NamedLockResult::Unusable);
    EXPECT_FALSE(acquired);
    // The same name can be taken once the folder is usable, so the refusal was not due to another
    // holder.
    EXPECT_EQ(TakeNamedLock(QStringLiteral("Blocked")), NamedLockResult::Taken);
    ReleaseNamedLock(QStringLiteral("Blocked"));
}
