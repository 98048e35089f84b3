// The hand-over between the two programs with the built rebuild program: the
// main program's database object runs it on a data folder that holds only old
// data, and a failed start check reaches the parent as exit code 255. The
// rebuild program's real sequence also runs in a child process under a
// file-size limit (the test program started again as that child), and in
// this process on a disk with too little space.

#include "OldDataTree.h"
#include "../CommonSql/DbTestHost.h"

#include "rebuild/DbConvertDlg.h"
#include "rebuild/Startup.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"

#include <QDirIterator>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

using namespace rebuildtest;

namespace {

const char *const kFolderVars[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};
// The child's folders: the test program's own start moves them into a sandbox.
const char *const kChildRoot = "QUELMIRA_VELKATUN_CHILD_ROOT";

void pointFoldersInto(const QString &root)
{
    for (const char *var : kFolderVars)
        qputenv(var, QDir(root).filePath(QString::fromLatin1(var).toLower()).toUtf8());
}

class HandOver : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *var : kFolderVars)
            saved_.append({var, qgetenv(var)});
        pointFoldersInto(root.path());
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

// The child: the rebuild program's real sequence as the main program starts
// it, on the folders the parent names. Its messages and the end of its run go
// to the standard output; the dialog's OK is pressed once the run is over.
TEST(VelkatunChild, Run)
{
    const QString root = qEnvironmentVariable(kChildRoot);
    if (root.isEmpty())
        GTEST_SKIP() << "runs only as the child of HandOver.AFullDiskInTheSecondHerdLeavesNothingAndSaysWhy";
    pointFoldersInto(root);
    platform::paths::setProgramDir(QFileInfo(QStringLiteral(VELKATUN_PROGRAM)).path());
    platform::ui::ScriptedMessages messages;
    QTimer ok;
    QObject::connect(&ok, &QTimer::timeout, [] {
        auto *dialog = qobject_cast<rebuild::TDBConvertDlg *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->bbnOk->isVisible())
            return;
        std::printf("progress %d of %d\n", dialog->pbrProgress->value(), dialog->pbrProgress->maximum());
        QTest::mouseClick(dialog->bbnOk, Qt::LeftButton);
    });
    ok.start(20);
    rebuild::TVelkatunSteps steps;
    const int code = rebuild::RunRebuild(steps, {QStringLiteral("velkatun"), rebuild::kAllowStart});
    for (const QString &text : messages.texts())
        std::printf("message %s\n", qPrintable(QString(text).replace(u'\r', u'|')));
    std::printf("exit %d\n", code);
    std::fflush(stdout);
}

// A disk that fills in the second herd: the first herd and Common fit under
// the child's file-size limit, the second herd's rows do not. SQLite calls the
// refused write a disk I/O error; the user reads the full disk in Swedish, and
// nothing the run made is left, not even the master database it created, so
// the main program finds the run not completed and hands over again.
TEST_F(HandOver, AFullDiskInTheSecondHerdLeavesNothingAndSaysWhy)
{
    const QString kto = data + QStringLiteral("/KtoData");
    writeOldData(kto, false);
    ASSERT_TRUE(testsupport::WriteLargeHerdFolder(kto + QStringLiteral("/07001002"), 0.3));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildRoot), root.path());
    child.setProcessEnvironment(env);
    child.setChildProcessModifier([] {
        const rlimit limit{2 << 20, 2 << 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);   // a write beyond the limit fails with EFBIG instead
    });
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=VelkatunChild.Run")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n');
    QStringList shown;
    for (const QString &line : lines)
        if (line.startsWith(QLatin1String("message ")))
            shown << line.mid(8);
    EXPECT_TRUE(lines.contains(QStringLiteral("exit 0"))) << lines.join(u'\n').toStdString();
    ASSERT_EQ(shown.size(), 1) << lines.join(u'\n').toStdString();
    const QString text = shown.first();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Fel vid rekonstruktion:|rv_"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("|Disken är full.|"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" kb ledigt på disk "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("|Starta om rekonstruktion!"))) << text.toStdString();
    for (const char *english : {"disk I/O error", "database or disk is full"})
        EXPECT_FALSE(text.contains(QLatin1String(english))) << text.toStdString();
    // tripped in the second herd: past the common tables and the first herd's 48 steps
    const auto progress = lines.filter(QStringLiteral("progress "));
    ASSERT_EQ(progress.size(), 1);
    EXPECT_GT(progress.first().section(u' ', 1, 1).toInt(), 33 + 48);

    const QDir instance(platform::paths::databasesRoot() + QStringLiteral("/QUELMIRA"));
    // no database, log or journal (the lock file of the one-copy rule may stay)
    EXPECT_EQ(instance.entryList({QStringLiteral("*.sqlite*")}, QDir::Files | QDir::Hidden), QStringList())
        << "left in " << instance.path().toStdString();
    TDbGlobals db;
    EXPECT_FALSE(db.CommonExists());
    EXPECT_TRUE(TDbGlobals::OldDataExists(kto));
    // the rows the full disk refused are no rows the old table lacked: no row log tells of them
    QDirIterator logs(kto, {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(logs.hasNext()) << logs.next().toStdString();
}

// Too little space where the databases go for what the conversion needs,
// though more than the old program's 10240 KB: refused with the space to free
// before anything is written, also before the instance's master database.
TEST_F(HandOver, TooLittleSpaceIsRefusedBeforeAnythingIsWritten)
{
    const QString kto = data + QStringLiteral("/KtoData");
    writeOldData(kto, false);
    for (const QString &herd : {QStringLiteral("/07001001"), QStringLiteral("/07001002")})
        ASSERT_TRUE(testsupport::WriteLargeHerdFolder(kto + herd, 0.6));
    // the rule: 1024 KB for each new database (Common and two herds), twice the old tables' bytes
    qint64 oldBytes = 0;
    QDirIterator it(kto, {QStringLiteral("*.DBF"), QStringLiteral("*.DBT")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        oldBytes += QFileInfo(it.next()).size();
    const qint64 needKb = 3 * 1024 + 2 * oldBytes / 1024;
    ASSERT_GT(needKb, 12000);

    platform::ui::ScriptedMessages messages;
    rebuild::TVelkatunSteps steps([](const QString &, qint64 &bytes, QString &mount) {
        bytes = 12000 * 1024;
        mount = QStringLiteral("/media/data");
        return true;
    });
    EXPECT_EQ(rebuild::RunRebuild(steps, {QStringLiteral("velkatun"), rebuild::kAllowStart}), -1);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).text, QStringLiteral("Det finns endast 12000 kb ledigt på disk /media/data:\r"
                                                  "Du bör frigöra minst %1kb innan du fortsätter!").arg(needKb - 12000));
    const QDir instance(platform::paths::databasesRoot() + QStringLiteral("/QUELMIRA"));
    EXPECT_EQ(instance.entryList(QDir::Files | QDir::Hidden), QStringList());   // nothing at all
}
