/*
 * Checks that the program's folders lie inside the test sandbox and can be made, that files are
 * found whatever the case of their names, and that Abort throws an exception of its own kind.
 */
#include "platform/core/Exceptions.h"
#include "platform/core/Paths.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace platform;

TEST(Paths, LiveInsideTheTestSandbox)
{
    const QString root = testsupport::sandboxRoot();
    // Every path starts with an empty string, so without this the checks below would prove
    // nothing.
    ASSERT_FALSE(root.isEmpty());
    for (const QString &p : {paths::dataDir(), paths::configDir(), paths::cacheDir(), paths::databasesRoot()})
        EXPECT_TRUE(p.startsWith(root)) << p.toStdString();
    EXPECT_TRUE(paths::dataDir().endsWith(QStringLiteral("/Quelmira/Data")));
    EXPECT_EQ(paths::backupDir(), paths::dataDir() + QStringLiteral("/Backup"));
}

TEST(Paths, MakeUserDirsCreatesTheFolders)
{
    EXPECT_TRUE(paths::makeUserDirs());
    for (const QString &p : {paths::dataDir(), paths::backupDir(), paths::kommDataDir(), paths::xmlDumpDir(),
                             paths::configDir(), paths::cacheDir(), paths::databasesRoot()})
        EXPECT_TRUE(QFileInfo(p).isDir()) << p.toStdString();
    EXPECT_FALSE(paths::makeDir(QString()));
}

TEST(Paths, FindNoCaseResolvesEachPartInAnyCase)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("07001234/MOSKEL")));
    QFile f(dir.file(QStringLiteral("07001234/MOSKEL/BesVar.DBF")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(paths::findNoCase(dir.path(), QStringLiteral("07001234/moskel/besvar.dbf")),
              dir.file(QStringLiteral("07001234/MOSKEL/BesVar.DBF")));
    // A backslash parts folders just like a slash, and a folder can be found as well as a file.
    EXPECT_EQ(paths::findNoCase(dir.path(), QStringLiteral("07001234\\Moskel")), dir.file(QStringLiteral("07001234/MOSKEL")));
    // One missing part makes the whole result empty, and so does an empty starting folder.
    EXPECT_EQ(paths::findNoCase(dir.path(), QStringLiteral("07001234/moskel/besfgrp.dbf")), QString());
    EXPECT_EQ(paths::findNoCase(QString(), QStringLiteral("besreg.dbf")), QString());
}

TEST(Paths, ProgramDirOverride)
{
    // The path is tidied when set: x/.. cancels out, leaving /opt/y.
    paths::setProgramDir(QStringLiteral("/opt/x/../y"));
    EXPECT_EQ(paths::programDir(), QStringLiteral("/opt/y"));
    // An empty path ends the override, which also keeps it from reaching later tests.
    paths::setProgramDir(QString());
    EXPECT_NE(paths::programDir(), QStringLiteral("/opt/y"));
}

TEST(Exceptions, AbortIsSilentException)
{
    EXPECT_THROW(Abort(), EAbort);
    bool caught = false;
    try {
        Abort();
    } catch (const Exception &e) {
        // The flag shows that a handler for the general Exception catches an abort too, so such a
        // handler must tell EAbort apart itself.
        caught = true;
        EXPECT_NE(dynamic_cast<const EAbort *>(&e), nullptr);
    }
    EXPECT_TRUE(caught);
}
