// The hand-over between the two programs with the built rebuild program: the
// main program's database object runs it on a data folder that holds only old
// data, and a failed start check reaches the parent as exit code 255.

#include "OldDataTree.h"
#include "../CommonSql/DbTestHost.h"

#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace rebuildtest;

namespace {

class HandOver : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            saved_.append({var, qgetenv(var)});
            qputenv(var, root.file(QString::fromLatin1(var).toLower()).toUtf8());
        }
        data = platform::paths::dataDir();
        QDir().mkpath(data);
        host = std::make_unique<TestDbHost>();
        host->settings.DbHostName = platform::paths::databasesRoot() + QStringLiteral("/QUELMIRA");
        host->settings.IniFile = data + QStringLiteral("/quelmira.ini");
        host->settings.InstIniFile = root.file(QStringLiteral("no-inst.ini"));
        platform::paths::setProgramDir(QFileInfo(QStringLiteral(VELKATUN_PROGRAM)).path());
    }
    void TearDown() override
    {
        host.reset();
        for (const auto &[var, value] : saved_)
            qputenv(var, value);
    }

    testsupport::TempDir root;
    QString data;
    std::unique_ptr<TestDbHost> host;

private:
    QList<QPair<const char *, QByteArray>> saved_;
};

} // namespace

TEST_F(HandOver, TheMainProgramHandsOverOnlyOldData)
{
    const QString kto = data + QStringLiteral("/KtoData");
    writeOldData(kto, false);
    TDbGlobals db;
    ASSERT_TRUE(db.EnsureServerRunning());
    EXPECT_FALSE(db.CommonExists());
    EXPECT_TRUE(TDbGlobals::OldDataExists(kto));

    EXPECT_TRUE(db.RunRebuildProgram());
    EXPECT_TRUE(db.CommonExists());
    EXPECT_TRUE(db.RebuildVersionMatches());
    EXPECT_FALSE(TDbGlobals::OldDataExists(kto));   // not handed over again
    EXPECT_EQ(platform::IniFile(data + QStringLiteral("/quelmira.ini"))
                  .ReadString(QStringLiteral("Rekonstruktion"), QStringLiteral("Version"), QString()),
              QStringLiteral("6.00"));
    TSqlConnectionPtr herd;
    ASSERT_TRUE(OpenDatabaseConnection(herd, db.DbHostName(), QStringLiteral("SE001001")));
    EXPECT_EQ(herd->scalar(QStringLiteral("SELECT COUNT(*) FROM rv_besvar")).toInt(), 1);
    EXPECT_EQ(herd->scalar(QStringLiteral("SELECT PCGRFAPTIT FROM rv_besvar")).toInt(), 90);
    EXPECT_EQ(herd->scalar(QStringLiteral("SELECT MEMO FROM rv_besvar")).toString(), longMemo(QStringLiteral("Memo")));
}

TEST_F(HandOver, AFailedStartCheckReachesTheParentAs255)
{
    {   // an old data folder that names no absolute place: refused without a message
        platform::IniFile ini(data + QStringLiteral("/quelmira.ini"));
        ini.WriteString(QStringLiteral("Sökvägar"), QStringLiteral("KtoDataPath"), QStringLiteral("gammal/data"));
        ini.UpdateFile();
    }
    QProcess velkatun;
    velkatun.start(QStringLiteral(VELKATUN_PROGRAM), {QStringLiteral("/ALLOWSTART")});
    ASSERT_TRUE(velkatun.waitForFinished(60000));
    EXPECT_EQ(velkatun.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(velkatun.exitCode(), 255);
    TDbGlobals db;
    EXPECT_FALSE(db.RunRebuildProgram());
}
