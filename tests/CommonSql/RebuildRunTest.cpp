// The mark of a conversion run: what an undo drops and what it leaves.
#include "CommonSql/RebuildRun.h"
#include "platform/core/FileReplace.h"
#include "platform/sql/Instance.h"
#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

void touch(const QString &file)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

} // namespace

// Only the databases that were not there before the run are dropped, with
// the files it may leave half made; a second start finds nothing to do.
TEST(RebuildRun, AnUndoDropsWhatTheRunMadeAndNothingElse)
{
    testsupport::TempDir dir;
    const QString server = dir.file(QStringLiteral("QUELMIRA"));
    const platform::sql::Instance instance(server);
    instance.create(QStringLiteral("Common"));
    instance.create(QStringLiteral("SE000007"));
    const QString scratch = dir.file(QStringLiteral("quelmira.ini.rekonstruktion"));

    BeginRebuildRun(server, {scratch});
    for (const QString &name : {QStringLiteral("master"), QStringLiteral("SE001234"), QStringLiteral("SE012345")})
        instance.create(name);
    touch(scratch);

    const TCutRebuild cut = SettleCutRebuild(server);
    EXPECT_EQ(cut.Outcome, TCutRebuildOutcome::Undone);
    EXPECT_EQ(cut.Dropped, (QStringList{QStringLiteral("master"), QStringLiteral("SE001234"), QStringLiteral("SE012345")}));
    EXPECT_EQ(instance.databases(), (QStringList{QStringLiteral("Common"), QStringLiteral("SE000007")}));
    EXPECT_FALSE(QFile::exists(scratch));
    EXPECT_FALSE(QFile::exists(RebuildMarkFile(server)));
    EXPECT_EQ(SettleCutRebuild(server).Outcome, TCutRebuildOutcome::None);
}

// A mark that does not say what was there before drops nothing.
TEST(RebuildRun, AMarkWithoutItsListDropsNothing)
{
    testsupport::TempDir dir;
    const QString server = dir.file(QStringLiteral("QUELMIRA"));
    const platform::sql::Instance instance(server);
    instance.create(QStringLiteral("Common"));
    platform::ReplaceFile(RebuildMarkFile(server), QByteArray());
    const TCutRebuild cut = SettleCutRebuild(server);
    EXPECT_EQ(cut.Outcome, TCutRebuildOutcome::Undone);
    EXPECT_EQ(cut.Dropped, QStringList());
    EXPECT_EQ(instance.databases(), QStringList{QStringLiteral("Common")});
    EXPECT_FALSE(QFile::exists(RebuildMarkFile(server)));
}
