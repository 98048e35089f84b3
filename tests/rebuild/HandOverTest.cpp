// The hand-over between the two programs with the built rebuild program: the
// main program's database object runs it on a data folder that holds only old
// data, and a failed start check reaches the parent as exit code 255. The
// rebuild program's real sequence also runs in a child process under a
// file-size limit (the test program started again as that child), and in
// this process on a disk with too little space.

#include "OldDataTree.h"
#include "../CommonSql/DbTestHost.h"

#include "HelperProcess.h"

#include "CommonSql/RebuildRun.h"
#include "CommonSql/SqlUtils.h"
#include "rebuild/DbConvertDlg.h"
#include "rebuild/Finish.h"
#include "rebuild/Startup.h"
#include "platform/core/IniFile.h"
#include "platform/core/NamedLock.h"
#include "platform/core/Paths.h"
#include "platform/ui/ScriptedMessages.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Instance.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using namespace rebuildtest;

namespace {

const char *const kFolderVars[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};
// The child's folders: the test program's own start moves them into a sandbox.
const char *const kChildRoot = "QUELMIRA_VELKATUN_CHILD_ROOT";
const char *const kChildByHand = "QUELMIRA_VELKATUN_CHILD_BY_HAND";
const char *const kChildArguments = "QUELMIRA_VELKATUN_CHILD_ARGUMENTS";
const char *const kChildHold = "QUELMIRA_VELKATUN_CHILD_HOLD";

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
// it (or, with kChildByHand set, as the user starts it; with kChildArguments
// set, with the words of its value as arguments), on the folders the parent
// names. Its messages and the end of its run go to the standard
// output; the dialog's OK is pressed once the run is over, or, with
// kChildHold set, once the standard input closes (the run holds its locks
// until then; "holding" tells the parent).
TEST(VelkatunChild, Run)
{
    const QString root = qEnvironmentVariable(kChildRoot);
    if (root.isEmpty())
        GTEST_SKIP() << "runs only as the child of the HandOver tests";
    pointFoldersInto(root);
    platform::paths::setProgramDir(QFileInfo(QStringLiteral(VELKATUN_PROGRAM)).path());
    platform::ui::ScriptedMessages messages;
    QTimer ok;
    const bool hold = qEnvironmentVariableIsSet(kChildHold);
    QObject::connect(&ok, &QTimer::timeout, [hold] {
        auto *dialog = qobject_cast<rebuild::TDBConvertDlg *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->bbnOk->isVisible())
            return;
        std::printf("progress %d of %d\n", dialog->pbrProgress->value(), dialog->pbrProgress->maximum());
        if (hold) {
            std::printf("holding\n");
            std::fflush(stdout);
            std::string line;
            while (std::getline(std::cin, line)) {
            }
        }
        QTest::mouseClick(dialog->bbnOk, Qt::LeftButton);
    });
    ok.start(20);
    rebuild::TVelkatunSteps steps;
    QStringList arguments{QStringLiteral("velkatun")};
    if (qEnvironmentVariableIsSet(kChildArguments))
        arguments << qEnvironmentVariable(kChildArguments).split(u' ');
    else if (!qEnvironmentVariableIsSet(kChildByHand))
        arguments << rebuild::kAllowStart;
    const int code = rebuild::RunRebuild(steps, arguments);
    for (const QString &text : messages.texts())
        std::printf("message %s\n", qPrintable(QString(text).replace(u'\r', u'|')));
    std::printf("exit %d\n", code);
    std::fflush(stdout);
}

namespace {

struct ChildRun {
    QStringList lines;
    QStringList messages;   // carriage returns as "|"
    bool killed = false;
    QString all() const { return lines.join(u'\n'); }
};

// Runs the child on the root's folders with the variables added to its environment.
ChildRun runChild(const QString &root, const QMap<QString, QString> &variables = {},
                  const std::function<void()> &modifier = {})
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildRoot), root);
    for (auto it = variables.begin(); it != variables.end(); ++it)
        env.insert(it.key(), it.value());
    child.setProcessEnvironment(env);
    if (modifier)
        child.setChildProcessModifier(modifier);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=VelkatunChild.Run")});
    ChildRun run;
    if (!child.waitForFinished(120000))
        return run;
    run.killed = child.exitStatus() == QProcess::CrashExit;
    run.lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n');
    for (const QString &line : run.lines)
        if (line.startsWith(QLatin1String("message ")))
            run.messages << line.mid(8);
    return run;
}

// A child's limit on the size of every file it writes: a write beyond it
// fails as on a full disk.
std::function<void()> fileSizeLimit(rlim_t bytes)
{
    return [bytes] {
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);   // a write beyond the limit fails with EFBIG instead
    };
}

// The space a run that met a full disk names: what it needs on the disk of
// the databases, what is free there, and what to free before the next run.
struct SpaceTold {
    qint64 needKb = -1, freeKb = -1, toFreeKb = -1;
};

SpaceTold spaceTold(const QString &text)
{
    const QRegularExpressionMatch space = QRegularExpression(
        QStringLiteral("\\|Rekonstruktionen behöver minst (\\d+) kb ledigt på disk [^|]+, där det nu finns (\\d+) kb\\."
                       "\\|Du bör frigöra minst (\\d+) kb innan du startar om\\.\\|")).match(text);
    if (!space.hasMatch())
        return {};
    return {space.captured(1).toLongLong(), space.captured(2).toLongLong(), space.captured(3).toLongLong()};
}

} // namespace

// Started by hand on a server name that gives no folder for its databases:
// one box naming the setting and its file, and the end with exit code 0.
// Nothing is made outside the data folders: no lock, no mark, neither in the
// file system's root nor in the folder it was started in.
TEST_F(HandOver, AServerNameWithoutAFolderIsToldInOneBoxAndNothingIsMade)
{
    writeOldData(data + QStringLiteral("/KtoData"), false);
    const QString server = QStringLiteral("(local)\\QUEL MIRA"), settings = data + QStringLiteral("/quelmira.ini");
    {
        platform::IniFile ini(settings);
        ini.WriteString(QStringLiteral("Settings"), QStringLiteral("DBHostName"), server);
        ini.UpdateFile();
    }
    const QStringList outside = {QStringLiteral("/Rekonstruera databas - Quelmira.lock"), QStringLiteral("/Rekonstruktion.ini")};
    for (const QString &file : outside)
        ASSERT_FALSE(QFile::exists(file)) << "left by an earlier run: " << file.toStdString();
    const QString started = root.file(QStringLiteral("started here"));
    ASSERT_TRUE(QDir().mkpath(started));
    const QByteArray folder = QFile::encodeName(started);

    const ChildRun run = runChild(root.path(), {{QString::fromLatin1(kChildByHand), QStringLiteral("1")}},
                                  [folder] { (void)::chdir(folder.constData()); });
    EXPECT_TRUE(run.lines.contains(QStringLiteral("exit 0"))) << run.all().toStdString();
    EXPECT_EQ(run.messages, QStringList{ServerWithoutFolderText(server, settings).replace(u'\r', u'|')});
    for (const QString &file : outside)
        EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    EXPECT_EQ(QDir(started).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList());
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
    const ChildRun run = runChild(root.path(), {}, fileSizeLimit(2 << 20));
    const QStringList &lines = run.lines;
    const QStringList &shown = run.messages;
    EXPECT_TRUE(lines.contains(QStringLiteral("exit 0"))) << lines.join(u'\n').toStdString();
    ASSERT_EQ(shown.size(), 1) << lines.join(u'\n').toStdString();
    const QString text = shown.first();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Fel vid rekonstruktion:|rv_"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("|Disken är full.|"))) << text.toStdString();
    // the space named is what the run needs beyond what is free now, after its
    // databases were dropped: no more free than needed beside "Disken är full"
    const SpaceTold space = spaceTold(text);
    ASSERT_GE(space.needKb, 0) << text.toStdString();
    EXPECT_GT(space.needKb, space.freeKb);
    EXPECT_EQ(space.toFreeKb, space.needKb - space.freeKb);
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

// A disk that fills while the last table of the run is copied, the second
// herd's send log: what is left of the old data then asks less than a new
// database's room, and the space to free is that room, 1024 kb, as the least
// that lets the next run through.
TEST_F(HandOver, AFullDiskInTheLastTableAsksAtLeastADatabasesRoom)
{
    const QString kto = data + QStringLiteral("/KtoData");
    writeOldData(kto, false);
    const QString moskel = kto + QStringLiteral("/07001002/MOSKEL");
    ASSERT_TRUE(QFile::remove(moskel + QStringLiteral("/RAPPDEFNF.DBF")));   // the send log comes last
    testsupport::OldTable sent(QStringLiteral("BESSEND"));
    for (int i = 0; i < 12000; ++i)
        sent.row({{QStringLiteral("DASEND"), QDate(2000, 1, 1).addDays(i / 100)},
                  {QStringLiteral("TISEND"), QStringLiteral("%1:%2").arg(i % 100 / 60).arg(i % 60)},
                  {QStringLiteral("DAFOM"), QDate(2000, 1, 1)}, {QStringLiteral("KDTYP"), QStringLiteral("M")}});
    ASSERT_TRUE(sent.write(moskel + QStringLiteral("/BESSEND.DBF")));
    // the rule asks twice the old bytes: less than 1024 kb for the send log
    ASSERT_LT(2 * QFileInfo(moskel + QStringLiteral("/BESSEND.DBF")).size() / 1024, 1024);

    // The send log takes the second herd's database from about 0.7 MB to 2.1
    // MB and its log to 1.5 MB: the limit fails the database's own growth as
    // the log is emptied into it. (Met in the log at the commit, it would read
    // as a failing disk: SQLite keeps no system cause for that write.)
    const ChildRun run = runChild(root.path(), {}, fileSizeLimit(1800 << 10));
    ASSERT_EQ(run.messages.size(), 1) << run.all().toStdString();
    const QString text = run.messages.first();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Fel vid rekonstruktion:|rv_bessend|Disken är full.|"))) << text.toStdString();
    const SpaceTold space = spaceTold(text);
    EXPECT_EQ(space.toFreeKb, 1024) << text.toStdString();
    EXPECT_EQ(space.needKb, space.freeKb + 1024);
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
    // nothing but the lock of the one-copy rule, taken before any check
    EXPECT_EQ(instance.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Rekonstruera databas - Quelmira.lock")});
}

// ---- A conversion cut off ----------------------------------------------------------

namespace {

// Every table of every database of the folder with the number of its rows.
QMap<QString, int> rowsOfEveryTable(const QString &server)
{
    QMap<QString, int> rows;
    for (const QString &database : platform::sql::Instance(server).databases()) {
        TSqlConnectionPtr c;
        EXPECT_TRUE(OpenDatabaseConnection(c, server, database)) << database.toStdString();
        if (!c)
            continue;
        QStringList tables;
        QSqlQuery query = c->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE ?"),
                                   {QStringLiteral("table"), QStringLiteral("sqlite_%")});
        while (query.next())
            tables << query.value(0).toString();
        for (const QString &table : tables)
            rows.insert(database + u'.' + table,
                        c->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + platform::sql::quoteIdentifier(table)).toInt());
    }
    return rows;
}

// The program's locks taken by this process as the program takes them: in
// the session, in the folder of the databases (unless it is empty), or both.
struct ProgramLocks {
    bool session;
    QString folder;
    bool taken = true;
    ProgramLocks(bool inSession, QString databases) : session(inSession), folder(std::move(databases))
    {
        if (session)
            taken = platform::AcquireNamedLock(rebuild::kProgramLockName);
        if (!folder.isEmpty())
            taken = platform::TakeFolderLock(folder, rebuild::kProgramLockName) == platform::NamedLockResult::Taken && taken;
    }
    ~ProgramLocks()
    {
        if (!folder.isEmpty())
            platform::ReleaseFolderLock(folder, rebuild::kProgramLockName);
        if (session)
            platform::ReleaseNamedLock(rebuild::kProgramLockName);
    }
};

class CutConversion : public HandOver {
protected:
    QString kto() const { return data + QStringLiteral("/KtoData"); }
    QString server() const { return platform::paths::databasesRoot() + QStringLiteral("/QUELMIRA"); }
    QString version() const
    {
        return platform::IniFile(data + QStringLiteral("/quelmira.ini"))
            .ReadString(QStringLiteral("Rekonstruktion"), QStringLiteral("Version"), QString());
    }

    // The rows of a run that nothing cut off; then everything it wrote is
    // gone and the same old data wait to be converted.
    QMap<QString, int> uninterruptedRun()
    {
        writeOldData(kto(), false);
        const ChildRun run = runChild(root.path());
        EXPECT_TRUE(run.lines.contains(QStringLiteral("exit 0"))) << run.all().toStdString();
        EXPECT_EQ(run.messages, QStringList());
        const QMap<QString, int> rows = rowsOfEveryTable(server());
        for (const char *var : kFolderVars)
            QDir(QDir(root.path()).filePath(QString::fromLatin1(var).toLower())).removeRecursively();
        QDir().mkpath(data);
        writeOldData(kto(), false);
        return rows;
    }

    ChildRun cutAt(const char *point)
    {
        return runChild(root.path(), {{QStringLiteral("QUELMIRA_REBUILD_CUT"), QString::fromLatin1(point)}});
    }

    // What a replacement of the file cut short by a kill leaves beside it: its
    // hidden new file, half written, which no process holds any more.
    static void leaveCutReplacement(const QString &file)
    {
        const QFileInfo info(file);
        QFile left(info.dir().filePath(u'.' + info.fileName() + QStringLiteral(".replace-Xy12Zw")));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write("[Sökvägar]\nKtoData");
    }
    // No hidden file anywhere in the test's folders.
    void expectNoHiddenFile() const
    {
        QDirIterator hidden(root.path(), {QStringLiteral(".*")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (hidden.hasNext())
            ADD_FAILURE() << "left: " << hidden.next().toStdString();
    }
};

} // namespace

// Killed in its first herd: Common with the herds registered and a herd with
// one table of rows are left, each file sound. The program's start undoes the
// run, and with Common gone it hands over as at a first start: every table
// ends with the rows of a run that nothing cut off.
TEST_F(CutConversion, ACutInTheFirstHerdIsUndoneAndTheProgramsStartConvertsAgain)
{
    const QMap<QString, int> whole = uninterruptedRun();
    ASSERT_GT(whole.value(QStringLiteral("SE001001.rv_bestyp")), 0);

    const ChildRun cut = cutAt("herd");
    ASSERT_TRUE(cut.killed) << cut.all().toStdString();
    const QMap<QString, int> half = rowsOfEveryTable(server());
    EXPECT_GT(half.value(QStringLiteral("Common.rv_besreg")), 0);
    EXPECT_EQ(half.value(QStringLiteral("SE001001.rv_besupp")), whole.value(QStringLiteral("SE001001.rv_besupp")));
    EXPECT_LT(half.value(QStringLiteral("SE001001.rv_bestyp")), whole.value(QStringLiteral("SE001001.rv_bestyp")));
    EXPECT_FALSE(half.contains(QStringLiteral("SE001002.rv_besupp")));
    EXPECT_TRUE(QFile::exists(RebuildMarkFile(server())));
    EXPECT_TRUE(TDbGlobals::OldDataExists(kto()));
    EXPECT_EQ(version(), QString());

    const TCutRebuild settled = SettleCutRebuild(server());
    EXPECT_EQ(settled.Outcome, TCutRebuildOutcome::Undone);
    EXPECT_EQ(settled.Dropped, (QStringList{QStringLiteral("Common"), QStringLiteral("master"), QStringLiteral("SE001001")}));
    EXPECT_FALSE(QFile::exists(RebuildMarkFile(server())));
    EXPECT_EQ(QDir(server()).entryList({QStringLiteral("*.sqlite*")}, QDir::Files | QDir::Hidden), QStringList());
    TDbGlobals db;
    EXPECT_FALSE(db.CommonExists());
    ASSERT_TRUE(TDbGlobals::OldDataExists(kto()));

    EXPECT_TRUE(db.RunRebuildProgram());
    EXPECT_TRUE(db.CommonExists());
    EXPECT_EQ(version(), QStringLiteral("6.00"));
    EXPECT_EQ(rowsOfEveryTable(server()), whole);
}

// Killed before Common is made: the next start of the rebuild program undoes
// it, says so once and converts everything.
TEST_F(CutConversion, ACutBeforeCommonIsUndoneAndToldByTheNextRun)
{
    const QMap<QString, int> whole = uninterruptedRun();
    const ChildRun cut = cutAt("master");
    ASSERT_TRUE(cut.killed) << cut.all().toStdString();
    EXPECT_TRUE(QFile::exists(RebuildMarkFile(server())));
    // and a replacement of the run's settings copy cut short, as a kill in the finishing steps leaves it
    leaveCutReplacement(rebuild::PreparedSettingsFile(data + QStringLiteral("/quelmira.ini")));

    const ChildRun again = runChild(root.path());
    EXPECT_TRUE(again.lines.contains(QStringLiteral("exit 0"))) << again.all().toStdString();
    TCutRebuild told;
    told.Outcome = TCutRebuildOutcome::Undone;
    told.Dropped = {QStringLiteral("master")};
    EXPECT_EQ(again.messages, QStringList{CutRebuildText(told).replace(u'\r', u'|')});
    EXPECT_FALSE(QFile::exists(RebuildMarkFile(server())));
    EXPECT_EQ(version(), QStringLiteral("6.00"));
    EXPECT_EQ(rowsOfEveryTable(server()), whole);
    expectNoHiddenFile();
}

// Killed while it wrote its row logs: the hidden new files of the logs stay
// in the old data folder, a herd folder and its moskel folder. The next run
// removes them, and no other file there, also none hidden alike.
TEST_F(CutConversion, TheRowLogsACutRunWasWritingAreRemovedByTheNextRun)
{
    writeOldData(kto(), false);
    const QString herd = kto() + QStringLiteral("/07001001");
    const QStringList cut = {kto() + QStringLiteral("/rv_besreg.log"), herd + QStringLiteral("/rv_besupp.log"),
                             herd + QStringLiteral("/MOSKEL/rv_bessend.log")};
    const QStringList others = {herd + QStringLiteral("/MOSKEL/anteckningar.txt"), kto() + QStringLiteral("/BESREG.DBF")};
    auto hidden = [](const QString &file) {
        const QFileInfo info(file);
        return info.dir().filePath(u'.' + info.fileName() + QStringLiteral(".replace-Xy12Zw"));
    };
    for (const QString &file : cut + others)
        leaveCutReplacement(file);

    const ChildRun run = runChild(root.path());
    EXPECT_TRUE(run.lines.contains(QStringLiteral("exit 0"))) << run.all().toStdString();
    EXPECT_EQ(version(), QStringLiteral("6.00"));
    for (const QString &file : cut)
        EXPECT_FALSE(QFile::exists(hidden(file))) << hidden(file).toStdString();
    for (const QString &file : others)
        EXPECT_TRUE(QFile::exists(hidden(file))) << hidden(file).toStdString();
}

// Killed in the renames that finish it, after the old herd register got its
// new name: every table was converted, so the next start finishes the
// renames; the settings file is the run's, with the rebuild version.
TEST_F(CutConversion, ACutInTheFinishingRenamesIsFinishedByTheNextStart)
{
    const QMap<QString, int> whole = uninterruptedRun();
    const ChildRun cut = cutAt("finish");
    ASSERT_TRUE(cut.killed) << cut.all().toStdString();
    EXPECT_TRUE(QFile::exists(kto() + QStringLiteral("/_BESREG.DBF")));
    EXPECT_TRUE(QFile::exists(kto() + QStringLiteral("/BESREG.MDX")));
    EXPECT_EQ(version(), QString());

    EXPECT_EQ(SettleCutRebuild(server()).Outcome, TCutRebuildOutcome::Finished);
    EXPECT_FALSE(QFile::exists(RebuildMarkFile(server())));
    EXPECT_TRUE(QFile::exists(kto() + QStringLiteral("/_BESREG.MDX")));
    EXPECT_FALSE(QFile::exists(rebuild::PreparedSettingsFile(data + QStringLiteral("/quelmira.ini"))));
    EXPECT_EQ(version(), QStringLiteral("6.00"));
    EXPECT_FALSE(TDbGlobals::OldDataExists(kto()));
    EXPECT_EQ(rowsOfEveryTable(server()), whole);
}

// Killed in its finishing renames, then started again by itself (no main
// program in between): the rebuild program settles the mark before it looks
// for the old data, which the run has renamed. The renames are finished, the
// settings file is the run's with the rebuild version, every database is
// backed up as the program's start does after a hand-over, the user is told,
// and nothing is converted again.
TEST_F(CutConversion, ACutInTheFinishingRenamesIsFinishedByTheRebuildProgramItself)
{
    const QMap<QString, int> whole = uninterruptedRun();
    const QString ini = data + QStringLiteral("/quelmira.ini");
    const ChildRun cut = cutAt("finish");
    ASSERT_TRUE(cut.killed) << cut.all().toStdString();
    ASSERT_TRUE(QFile::exists(kto() + QStringLiteral("/_BESREG.DBF")));
    ASSERT_TRUE(QFile::exists(kto() + QStringLiteral("/BESREG.MDX")));
    ASSERT_TRUE(QFile::exists(rebuild::PreparedSettingsFile(ini)));
    ASSERT_TRUE(QFile::exists(RebuildMarkFile(server())));
    leaveCutReplacement(rebuild::PreparedSettingsFile(ini));
    leaveCutReplacement(RebuildMarkFile(server()));

    const ChildRun again = runChild(root.path(), {{QString::fromLatin1(kChildByHand), QStringLiteral("1")}});
    EXPECT_TRUE(again.lines.contains(QStringLiteral("exit 0"))) << again.all().toStdString();
    EXPECT_EQ(again.messages, QStringList{QString(rebuild::kCutRunFinishedText).replace(u'\r', u'|')})
        << again.all().toStdString();
    EXPECT_FALSE(QFile::exists(RebuildMarkFile(server())));
    EXPECT_TRUE(QFile::exists(kto() + QStringLiteral("/_BESREG.DBF")));
    EXPECT_TRUE(QFile::exists(kto() + QStringLiteral("/_BESREG.MDX")));
    EXPECT_FALSE(TDbGlobals::OldDataExists(kto()));
    EXPECT_FALSE(QFile::exists(rebuild::PreparedSettingsFile(ini)));
    EXPECT_EQ(version(), QStringLiteral("6.00"));
    EXPECT_EQ(rowsOfEveryTable(server()), whole);
    QStringList backups = QDir(data + QStringLiteral("/Backup")).entryList({QStringLiteral("*.bak")}, QDir::Files);
    for (QString &file : backups)
        file = file.section(u' ', 1, 1);
    EXPECT_EQ(backups, (QStringList{QStringLiteral("07001001"), QStringLiteral("07001002"), QStringLiteral("Gemensam"),
                                    QStringLiteral("master")}));
    expectNoHiddenFile();
}

// A database the cut run made that cannot be dropped (here: still open in
// another program's connection): the rebuild program started again keeps the
// mark, says which database stays and why, and converts nothing; once the
// database is free the next start undoes the run and converts again.
TEST_F(CutConversion, ADatabaseThatCannotBeDroppedKeepsTheMarkAndIsTold)
{
    const QMap<QString, int> whole = uninterruptedRun();
    const ChildRun cut = cutAt("herd");
    ASSERT_TRUE(cut.killed) << cut.all().toStdString();
    const QString herdFile = platform::sql::Instance(server()).databaseFile(QStringLiteral("SE001001"));
    const QByteArray herdBytes = [&] {
        QFile f(herdFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    {
        TSqlConnectionPtr held;
        ASSERT_TRUE(OpenDatabaseConnection(held, server(), QStringLiteral("SE001001")));
        platform::ui::ScriptedMessages messages;
        rebuild::TVelkatunSteps steps;
        EXPECT_EQ(rebuild::RunRebuild(steps, {QStringLiteral("velkatun")}), 0);
        ASSERT_EQ(messages.count(), 1) << messages.texts().join(u'|').toStdString();
        const QString text = messages.at(0).text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Den senaste rekonstruktionen av databaserna avbröts innan den var klar.\r\r"
                                                   "Databasen SE001001 (filen ")))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral(" kan inte tas bort.\rStäng andra program som kan använda den och försök igen.")))
            << text.toStdString();
        EXPECT_TRUE(QFile::exists(RebuildMarkFile(server())));
        EXPECT_TRUE(QFile::exists(herdFile));
        EXPECT_FALSE(DatabaseExists(server(), QStringLiteral("SE001002")));   // nothing converted
        EXPECT_TRUE(TDbGlobals::OldDataExists(kto()));
        EXPECT_EQ(version(), QString());
    }
    // the locks the run here took for this process's life end as with the process
    platform::ReleaseNamedLock(QStringLiteral("Rekonstruera databas - Quelmira"));
    platform::ReleaseFolderLock(server(), QStringLiteral("Rekonstruera databas - Quelmira"));
    QFile f(herdFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == herdBytes);

    const ChildRun again = runChild(root.path());
    EXPECT_TRUE(again.lines.contains(QStringLiteral("exit 0"))) << again.all().toStdString();
    EXPECT_EQ(again.messages.size(), 1) << again.all().toStdString();
    EXPECT_FALSE(QFile::exists(RebuildMarkFile(server())));
    EXPECT_EQ(version(), QStringLiteral("6.00"));
    EXPECT_EQ(rowsOfEveryTable(server()), whole);
}

// The run cannot write its mark (a folder stands where it goes): nothing is
// converted and the user is told why in Swedish. The folder is no mark of a
// run cut off either.
TEST_F(CutConversion, ARunThatCannotBeMarkedConvertsNothing)
{
    writeOldData(kto(), false);
    ASSERT_TRUE(QDir().mkpath(RebuildMarkFile(server())));
    const ChildRun run = runChild(root.path());
    EXPECT_TRUE(run.lines.contains(QStringLiteral("exit 0"))) << run.all().toStdString();
    ASSERT_EQ(run.messages.size(), 1) << run.all().toStdString();
    const QString text = run.messages.first();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Rekonstruktionen kan inte starta:|Kan inte spara filen ")
                                + QDir::toNativeSeparators(RebuildMarkFile(server())) + u':'))
        << text.toStdString();
    for (const char *english : {"directory", "error", "denied"})
        EXPECT_FALSE(text.contains(QLatin1String(english))) << text.toStdString();
    EXPECT_EQ(platform::sql::Instance(server()).databases(), QStringList());
    EXPECT_TRUE(TDbGlobals::OldDataExists(kto()));
    EXPECT_EQ(version(), QString());
    EXPECT_TRUE(QFileInfo(RebuildMarkFile(server())).isDir());
}

// ---- One folder of databases, one program ---------------------------------------------

// The program (its start with the real locks, in a session of its own) and the
// rebuild program started by hand keep out of each other's way on the same
// folder of databases, whichever came first.
TEST_F(CutConversion, TheProgramAndTheRebuildProgramExcludeEachOther)
{
    writeOldData(kto(), false);
    QDir().mkpath(server());
    QProcessEnvironment programSession = QProcessEnvironment::systemEnvironment();
    QDir().mkpath(root.file(QStringLiteral("program-session")));
    programSession.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.file(QStringLiteral("program-session")));

    QProcess program;
    ASSERT_EQ(testsupport::startHelper(program, QStringLiteral(STARTUP_HELPER), {server()}, programSession),
              QStringLiteral("running"));
    const ChildRun refused = runChild(root.path(), {{QString::fromLatin1(kChildByHand), QStringLiteral("1")}});
    EXPECT_EQ(refused.messages,
              QStringList{QStringLiteral("Rekonstruktion kan inte utföras då Quelmira körs.||Avsluta Quelmira och försök igen!|")})
        << refused.all().toStdString();
    EXPECT_FALSE(DatabaseExists(server(), QStringLiteral("Common")));
    program.closeWriteChannel();
    ASSERT_TRUE(program.waitForFinished(10000));

    QProcess velkatun;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildRoot), root.path());
    env.insert(QString::fromLatin1(kChildByHand), QStringLiteral("1"));
    env.insert(QString::fromLatin1(kChildHold), QStringLiteral("1"));
    velkatun.setProcessEnvironment(env);
    velkatun.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=VelkatunChild.Run")});
    QString seen;
    while (!seen.contains(QLatin1String("holding")) && velkatun.waitForReadyRead(60000))
        seen += QString::fromUtf8(velkatun.readAll());
    ASSERT_TRUE(seen.contains(QLatin1String("holding"))) << seen.toStdString();
    EXPECT_EQ(testsupport::runHelper(QStringLiteral(STARTUP_HELPER), {server()}, programSession),
              QStringLiteral("message Quelmira kan inte startas då Rekonstruera databas körs.||"
                             "Avsluta Rekonstruera databas och försök igen!|\nexit 0"));
    velkatun.closeWriteChannel();
    EXPECT_TRUE(velkatun.waitForFinished(30000));
}

namespace {

// Every file of the folders (locks aside) with its bytes.
QMap<QString, QByteArray> filesOf(const QStringList &folders)
{
    QMap<QString, QByteArray> files;
    for (const QString &folder : folders) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (file.endsWith(QLatin1String(".lock")))
                continue;
            QFile f(file);
            files.insert(file, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
        }
    }
    return files;
}

} // namespace

// The program at its herd chooser on converted databases whose settings still
// name old data, and the rebuild program started by hand with "/ALLOWSTART",
// with or without the running program's id: refused as without the argument,
// and the settings file, the old herd register and every database keep every
// byte. The same from another session, where only the lock in the folder of
// the databases tells of the program.
TEST_F(CutConversion, AllowStartByHandBesideTheProgramIsRefusedAndChangesNothing)
{
    writeOldData(kto(), false);
    const ChildRun converted = runChild(root.path());
    ASSERT_TRUE(converted.lines.contains(QStringLiteral("exit 0"))) << converted.all().toStdString();
    ASSERT_TRUE(DatabaseExists(server(), QStringLiteral("SE001001")));
    writeOldData(kto(), false);   // old data again, where the settings look for them
    {
        platform::IniFile ini(data + QStringLiteral("/quelmira.ini"));
        for (const char *section : {"Quelmira", "WebService", "Optimering", "Settings"})
            ini.WriteString(QString::fromLatin1(section), QStringLiteral("Nyckel"), QStringLiteral("värde"));
        ini.DeleteKey(QStringLiteral("Sökvägar"), QStringLiteral("KommURL"));   // as the program's start read them
        ini.UpdateFile();
    }
    const QMap<QString, QByteArray> before = filesOf({data, server()});
    ASSERT_TRUE(before.contains(kto() + QStringLiteral("/BESREG.DBF")));

    QProcessEnvironment otherSession = QProcessEnvironment::systemEnvironment();
    QDir().mkpath(root.file(QStringLiteral("program-session")));
    otherSession.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.file(QStringLiteral("program-session")));
    const struct {
        const char *what;
        QProcessEnvironment session;
    } sessions[] = {{"the same session", QProcessEnvironment::systemEnvironment()}, {"another session", otherSession}};
    for (const auto &session : sessions) {
        QProcess program;
        ASSERT_EQ(testsupport::startHelper(program, QStringLiteral(STARTUP_HELPER), {server()}, session.session),
                  QStringLiteral("running"));
        for (const bool namesTheProgram : {false, true}) {
            SCOPED_TRACE(std::string(session.what) + (namesTheProgram ? ", naming the program" : ""));
            QMap<QString, QString> env;
            if (namesTheProgram)
                env.insert(QString::fromLatin1(kHandOverProcessVariable), QString::number(program.processId()));
            const ChildRun run = runChild(root.path(), env);
            EXPECT_TRUE(run.lines.contains(QStringLiteral("exit 0"))) << run.all().toStdString();
            EXPECT_EQ(run.messages, QStringList{QStringLiteral(
                                        "Rekonstruktion kan inte utföras då Quelmira körs.||Avsluta Quelmira och försök igen!|")})
                << run.all().toStdString();
            const QMap<QString, QByteArray> after = filesOf({data, server()});
            for (auto it = after.begin(); it != after.end(); ++it)
                EXPECT_TRUE(it.value() == before.value(it.key(), "<none before>")) << it.key().toStdString();
            for (auto it = before.begin(); it != before.end(); ++it)
                EXPECT_TRUE(after.contains(it.key())) << "gone: " << it.key().toStdString();
        }
        program.closeWriteChannel();
        ASSERT_TRUE(program.waitForFinished(10000));
    }
}

// The program's own hand-over: the process that holds the program's locks (in
// the session and in the folder of the databases) runs the rebuild program
// through the database object, and the conversion runs beside it. The rebuild
// program here is its real sequence in this test program, whose messages are
// answered, so that a refusal cannot wait on a box.
TEST_F(CutConversion, TheProgramsOwnHandOverRunsBesideItsLocks)
{
    writeOldData(kto(), false);
    QDir().mkpath(server());
    const ProgramLocks locks(true, server());
    ASSERT_TRUE(locks.taken);

    const QString program = root.file(QStringLiteral("velkatun"));
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexec '" + QFile::encodeName(QCoreApplication::applicationFilePath())
                     + "' --gtest_filter=VelkatunChild.Run \"$@\"\n");
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    {
        platform::IniFile inst(host->settings.InstIniFile);
        inst.WriteString(QStringLiteral("Sökvägar"), QStringLiteral("Rekonstruera databas"), program);
        inst.UpdateFile();
    }
    qputenv(kChildRoot, root.path().toUtf8());
    TDbGlobals db;
    const bool ran = db.RunRebuildProgram();
    qunsetenv(kChildRoot);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(db.CommonExists());
    EXPECT_TRUE(DatabaseExists(server(), QStringLiteral("SE001001")));
    EXPECT_EQ(version(), QStringLiteral("6.00"));
    EXPECT_FALSE(TDbGlobals::OldDataExists(kto()));
}

// "/ALLOWSTART" from the process the hand-over names, which started the run,
// lets it by the running program only when that process holds the program's
// locks. Here it holds one of them and another copy of the program the other
// (in this session on another folder of databases, or in another session on
// this one): refused as a start by hand, nothing converted. Two arguments
// typed by hand get no further past the session's lock than one.
TEST_F(CutConversion, AStarterWithoutTheProgramsLocksIsRefused)
{
    writeOldData(kto(), false);
    QDir().mkpath(server());
    const QString elsewhere = root.file(QStringLiteral("andra-databaser"));
    QDir().mkpath(elsewhere);
    const QProcessEnvironment thisSession = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment otherSession = thisSession;
    QDir().mkpath(root.file(QStringLiteral("program-session")));
    otherSession.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.file(QStringLiteral("program-session")));
    const struct {
        const char *what;
        QString arguments;
        bool namesThisProcess;
        bool heldInSession;   // the locks this process holds
        QString heldFolder;
        QProcessEnvironment programSession;   // where the other copy runs, and on which folder
        QString programFolder;
    } cases[] = {
        {"the starter holds the folder's lock, not the session's", rebuild::kAllowStart, true, false, server(), thisSession,
         elsewhere},
        {"the starter holds the session's lock, not the folder's", rebuild::kAllowStart, true, true, QString(), otherSession,
         server()},
        {"two arguments by hand", QStringLiteral("a b"), false, false, QString(), thisSession, elsewhere},
        {"\"/ALLOWSTART\" and another argument by hand", QStringLiteral("/ALLOWSTART 1"), false, false, QString(),
         thisSession, elsewhere},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QProcess program;
        ASSERT_EQ(testsupport::startHelper(program, QStringLiteral(STARTUP_HELPER), {c.programFolder}, c.programSession),
                  QStringLiteral("running"));
        {
            const ProgramLocks locks(c.heldInSession, c.heldFolder);
            ASSERT_TRUE(locks.taken);
            QMap<QString, QString> env{{QString::fromLatin1(kChildArguments), c.arguments}};
            if (c.namesThisProcess)
                env.insert(QString::fromLatin1(kHandOverProcessVariable), QString::number(QCoreApplication::applicationPid()));
            const ChildRun run = runChild(root.path(), env);
            EXPECT_TRUE(run.lines.contains(QStringLiteral("exit 0"))) << run.all().toStdString();
            EXPECT_EQ(run.messages, QStringList{QStringLiteral(
                                        "Rekonstruktion kan inte utföras då Quelmira körs.||Avsluta Quelmira och försök igen!|")})
                << run.all().toStdString();
            EXPECT_FALSE(DatabaseExists(server(), QStringLiteral("Common")));
        }
        program.closeWriteChannel();
        ASSERT_TRUE(program.waitForFinished(10000));
    }
}
