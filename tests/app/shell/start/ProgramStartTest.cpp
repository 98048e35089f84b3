// The program's start-up routine as the executable runs it, with the
// application object it makes itself and its real steps on folders of the
// test's own:
// - the rules for the user's wheel and keys (platform/ui/InputRules.h) are in
//   force from the start; a folder for the program's locks that cannot be
//   made ends the start with a message, where the rules are tried;
// - a conversion of the rebuild program cut off is settled by the start: one
//   cut while converting is undone and told, naming only what the run made
//   (a database it cannot drop, or a mark that cannot be removed, keeps the
//   mark and ends the start); one cut in its finishing
//   renames is finished, and the program goes on with the settings the run
//   put in place and the backup after a rebuild;
// - a first start on old data tells a rebuild program cut off (killed,
//   crashed) apart from one that refused or is missing;
// - a conversion cut off wherever it was, also while it made master, is
//   undone before any database there is opened and runs again (the built
//   rebuild program on old data), and the main window comes up on its herds;
//   so does a start after a first start cut while it made master; a first
//   start killed while it made Common, wherever SQLite was in its files,
//   leaves the next start to make Common anew and reach the herd chooser;
// - a server name that gives no folder is told in one box;
// - the tool bar has its icons after a start that showed a box first.
// A start that reaches the main window is ended once the test has looked at
// it, as the end of the message loop ends it.

#include "app/Globals.h"
#include "app/shell/AboutDlg.h"
#include "app/shell/HerdDlg.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Startup.h"
#include "CommonSql/RebuildRun.h"
#include "CommonSql/SqlUtils.h"
#include "platform/core/FileReplace.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Instance.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/ScriptedMessages.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ReadOnlyFile.h"
#include "tests/support/SqliteCut.h"
#include "tests/support/WheelNotch.h"
#ifdef VELKATUN_PROGRAM
#include "tests/rebuild/OldDataTree.h"
#endif

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <optional>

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

namespace {

// The program's folders (data, configuration, cache, runtime) in a temporary
// folder, the program's own files (scripts, data) from the source tree.
class ProgramFolders {
public:
    ProgramFolders()
    {
        for (const char *folder : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            qputenv(folder, (sandbox.path() + u'/' + QString::fromLatin1(folder)).toUtf8());
        const QString runtime = sandbox.filePath(u"runtime"_s);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        platform::paths::setProgramDir(QStringLiteral(QUELMIRA_SOURCE_DIR));
        QDir().mkpath(data());
    }
    ~ProgramFolders() { platform::paths::setProgramDir(QString()); }
    // The program run from a folder of the test's own, its files linked from
    // the source tree, with the rebuild program beside it as a shell script
    // (none when the script is empty).
    void installProgram(const QByteArray &rebuildScript)
    {
        const QString program = sandbox.filePath(u"program"_s);
        QDir().mkpath(program);
        for (const QString &folder : {u"sql"_s, u"data"_s})
            QFile::link(QStringLiteral(QUELMIRA_SOURCE_DIR "/") + folder, program + u'/' + folder);
        platform::paths::setProgramDir(program);
        if (rebuildScript.isEmpty())
            return;
        QFile rebuild(program + u"/velkatun"_s);
        if (rebuild.open(QIODevice::WriteOnly))
            rebuild.write("#!/bin/sh\n" + rebuildScript + '\n');
        rebuild.setPermissions(rebuild.permissions() | QFileDevice::ExeOwner);
    }
    QString databases() const { return platform::paths::databasesRoot() + u"/QUELMIRA"_s; }
    QString data() const { return platform::paths::dataDir(); }
    QString settings() const { return data() + u"/quelmira.ini"_s; }

    QTemporaryDir sandbox;
};

// Set by a test for the application object that the start makes: what is
// done as it is made, and what is looked at once the main window stands (with
// untilHerdChooser, once the first activation shows the herd chooser, the
// splash clicked away as it shows).
std::function<void()> atApplication;
std::function<void(shell::TMainForm &)> atMainWindow;
bool untilHerdChooser = false;

// The herd chooser is up: the splash, once it shows, is clicked away first.
bool herdChooserUp()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *splash = qobject_cast<shell::TSplashDlg *>(widget); splash && splash->isVisible()) {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(splash, &press);
        }
    return qobject_cast<shell::TKlientDlg *>(QApplication::activeModalWidget()) != nullptr;
}

// A routine of every application object: the test's look at the main window,
// then the end of the message loop (asked again until the start's own loop
// has ended: a loop that begins after the first end would run on).
void watchTheStart()
{
    if (atApplication)
        atApplication();
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [] {
        if (QThread::currentThread()->loopLevel() == 0)
            return;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *frame = qobject_cast<shell::TMainForm *>(widget)) {
                if (untilHerdChooser && !herdChooserUp())
                    return;
                if (auto look = std::exchange(atMainWindow, {}))
                    look(*frame);
                QCoreApplication::exit(0);
                return;
            }
        }
    });
    timer->start(20);
}

int runProgram()
{
    static const bool watching = [] {
        qAddPreRoutine(watchTheStart);
        return true;
    }();
    Q_UNUSED(watching);
    int argc = 1;
    char name[] = "quelmira";
    char *argv[] = {name, nullptr};
    return shell::RunQuelmira(argc, argv);
}

// Answers as scripted after building the window the message would show, as
// the real one is built (its kind's icon looked up in the icon theme).
class BuiltMessages : public platform::ui::ScriptedMessages {
public:
    int present(const platform::ui::MessageRequest &request) override
    {
        if (request.look == platform::ui::MessageLook::Dialog)
            platform::ui::MessageDialog dialog(request);
        else
            QMessageBox box(QMessageBox::Information, request.caption, request.displayText());
        return ScriptedMessages::present(request);
    }
};

} // namespace

// A box before the main window (here the undo of a cut conversion) looks its
// icon up in the desktop's theme; the tool bar still gets its icons from the
// fallback theme. The test's application has what a desktop without a
// platform theme gives: the system's icon folders and the bare "hicolor".
// The icon loader keeps what it read for the life of the process: this test
// comes before the others that make a main window (ctest runs each test in a
// process of its own).
TEST(ProgramStart, TheToolBarHasItsIconsAfterABoxBeforeTheMainWindow)
{
    const QString icons = u"/usr/share/icons"_s;
    if (!QFile::exists(icons + u"/Adwaita/index.theme"_s))
        GTEST_SKIP() << "no Adwaita icon theme on this system";
    ProgramFolders folders;
    BeginRebuildRun(folders.databases(), {});
    platform::sql::Instance(folders.databases()).create(u"SE001234"_s);

    BuiltMessages messages;
    atApplication = [icons] {
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << icons);
        QIcon::setThemeName(u"hicolor"_s);
    };
    QStringList withoutIcon;
    int buttons = 0;
    atMainWindow = [&](shell::TMainForm &frame) {
        for (int b = 0; b < shell::kBtnCount; ++b) {
            QAction *action = frame.Button(shell::TBtn(b));
            if (!action)
                continue;
            ++buttons;
            if (action->icon().isNull())
                withoutIcon << action->objectName();
        }
    };
    EXPECT_EQ(runProgram(), 0);
    atApplication = {};
    atMainWindow = {};

    ASSERT_GE(messages.count(), 1);
    EXPECT_TRUE(messages.at(0).text.startsWith(u"Den senaste rekonstruktionen av databaserna avbröts"_s))
        << messages.at(0).text.toStdString();
    EXPECT_GT(buttons, 0);
    EXPECT_EQ(withoutIcon, QStringList());
}

// Cut while converting after Common was there: the herd database the run
// made goes and Common stays; the start ends after the box that names the
// program to run, before it has made the instance's master.
TEST(ProgramStart, ACutConversionIsUndoneNamingOnlyWhatTheRunMade)
{
    ProgramFolders folders;
    const platform::sql::Instance instance(folders.databases());
    instance.create(u"Common"_s);
    {
        platform::sql::Connection common;
        common.open(instance, u"Common"_s);
        common.exec(u"CREATE TABLE egen (a INTEGER)"_s);
    }
    BeginRebuildRun(folders.databases(), {});
    instance.create(u"SE001234"_s);
    ASSERT_FALSE(instance.exists(u"master"_s));

    platform::ui::ScriptedMessages messages;
    atMainWindow = [](shell::TMainForm &) { ADD_FAILURE() << "the start went on to the main window"; };
    EXPECT_EQ(runProgram(), 0);
    atMainWindow = {};

    TCutRebuild told;
    told.Outcome = TCutRebuildOutcome::Undone;
    told.Dropped = {u"SE001234"_s};
    EXPECT_EQ(messages.texts(), QStringList{CutRebuildText(told, QStringLiteral(QUELMIRA_SOURCE_DIR "/velkatun"))});
    EXPECT_EQ(instance.databases(), QStringList{u"Common"_s});
    EXPECT_FALSE(QFile::exists(RebuildMarkFile(folders.databases())));
}

// A database of the cut run that cannot be dropped (here held open) keeps
// the mark for the next start; a mark that cannot be removed once the run is
// undone stays as well. The start says which file and ends: going on, it
// would leave the mark to drop every database made since at the next start.
TEST(ProgramStart, AFileOfTheCutRunThatCannotBeRemovedKeepsTheMarkAndEndsTheStart)
{
    for (const bool markStays : {false, true}) {
        SCOPED_TRACE(markStays ? "the mark cannot be removed" : "a database cannot be dropped");
        ProgramFolders folders;
        const platform::sql::Instance instance(folders.databases());
        BeginRebuildRun(folders.databases(), {});
        instance.create(u"Common"_s);
        const QString mark = RebuildMarkFile(folders.databases());
        std::optional<platform::sql::Connection> held;
        std::optional<testsupport::ReadOnlyFile> kept;
        if (markStays) {
            kept.emplace(mark);
            if (!kept->held())
                GTEST_SKIP() << "the mark cannot be made to stay here";
        } else {
            held.emplace();
            held->open(instance, u"Common"_s);
        }

        platform::ui::ScriptedMessages messages;
        atMainWindow = [](shell::TMainForm &) { ADD_FAILURE() << "the start went on to the main window"; };
        EXPECT_EQ(runProgram(), 0);
        atMainWindow = {};

        ASSERT_EQ(messages.count(), 1);
        const QString text = messages.at(0).text;
        if (markStays) {
            EXPECT_TRUE(text.contains(u"Kan inte ta bort filen "_s + mark + u": "_s)) << text.toStdString();
            EXPECT_FALSE(instance.exists(u"Common"_s));
        } else {
            EXPECT_TRUE(text.contains(u"Databasen Common (filen "_s)) << text.toStdString();
            EXPECT_TRUE(text.endsWith(u"Stäng andra program som kan använda den och försök igen."_s));
            EXPECT_TRUE(instance.exists(u"Common"_s));
        }
        EXPECT_TRUE(QFile::exists(mark));
    }
}

// A server name whose instance part gives no folder (a space in it) is told
// in one box naming the setting and its file, and the start ends.
TEST(ProgramStart, AServerNameWithoutAFolderIsToldInOneBox)
{
    ProgramFolders folders;
    const QString server = u"(local)\\QUEL MIRA"_s;
    {
        platform::IniFile ini(folders.settings());
        ini.WriteString(u"Settings"_s, u"DBHostName"_s, server);
        ini.UpdateFile();
    }
    platform::ui::ScriptedMessages messages;
    atMainWindow = [](shell::TMainForm &) { ADD_FAILURE() << "the start went on to the main window"; };
    EXPECT_EQ(runProgram(), 0);
    atMainWindow = {};

    EXPECT_EQ(messages.texts(), QStringList{ServerWithoutFolderText(server, folders.settings())});
}

namespace {

const char kCutStartChild[] = "QUELMIRA_CUT_START_CHILD";

// How a start run in a process of its own ended: cut (killed) or at the main
// window with the operations on Common's files it counted and its messages.
struct StartInChild {
    bool cut = false;
    int operations = -1;
    QStringList messages;
};

StartInChild startInChild(int cutAt)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kCutStartChild), u"1"_s);
    env.insert(QString::fromLatin1(testsupport::kSqliteCutVariable),
               testsupport::SqliteCutValue(cutAt, {u"Common.sqlite"_s}));
    child.setProcessEnvironment(env);
    // this program (it has no application object of its own to ask)
    child.start(QFileInfo(u"/proc/self/exe"_s).canonicalFilePath(), {u"--gtest_filter=CutStartChild.Run"_s});
    StartInChild run;
    if (!child.waitForFinished(120000))
        return run;
    run.cut = child.exitStatus() == QProcess::CrashExit;
    for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(u"operations "_s))
            run.operations = line.mid(11).toInt();
        else if (line.startsWith(u"message "_s))
            run.messages << line.mid(8);
    }
    return run;
}

} // namespace

// The child: the program's start on the folders the parent's environment
// names, killed where the parent's cut says in Common's files; uncut, it
// prints the operations counted there once the main window stands.
TEST(CutStartChild, Run)
{
    if (!qEnvironmentVariableIsSet(kCutStartChild))
        GTEST_SKIP() << "runs only as the child of the start's cut tests";
    platform::paths::setProgramDir(QStringLiteral(QUELMIRA_SOURCE_DIR));
    ASSERT_TRUE(testsupport::InstallSqliteCut());
    testsupport::ArmSqliteCut();
    platform::ui::ScriptedMessages messages;
    atMainWindow = [](shell::TMainForm &) {};
    runProgram();
    for (const QString &text : messages.texts())
        std::printf("message %s\n", qPrintable(QString(text).replace(u'\r', u'|')));
    std::printf("operations %d\n", testsupport::SqliteCutOperations());
    std::fflush(stdout);
}

// A first start on a fresh machine killed while it made Common: at every
// step of SQLite's work while the journal of Common's first page is there (an
// empty file beside it, the page written, the journal left), and at steps
// spread over the rest (the header without the tables, the tables in the log
// uncommitted, Common whole). Every next start makes what was cut anew
// without a word and reaches the herd chooser on a whole Common.
TEST(ProgramStart, AFirstStartCutWhileItMadeCommonLeavesTheNextStartToReachTheHerdChooser)
{
    int operations = 0;
    {
        ProgramFolders folders;
        const StartInChild whole = startInChild(0);
        ASSERT_FALSE(whole.cut);
        ASSERT_EQ(whole.messages, QStringList());
        operations = whole.operations;
        ASSERT_GT(operations, 20);
    }
    QList<int> cuts{1, 2, 3, 4, 5, 6, 7};
    for (int i = 1; i <= 5; ++i)
        cuts << 7 + i * (operations - 8) / 5;
    QStringList left;
    for (const int at : cuts) {
        SCOPED_TRACE(u"cut at %1 of %2"_s.arg(at).arg(operations).toStdString());
        ProgramFolders folders;
        const platform::sql::Instance instance(folders.databases());
        const QString common = instance.databaseFile(u"Common"_s);
        const StartInChild cut = startInChild(at);
        ASSERT_TRUE(cut.cut);
        left << testsupport::CutFilesLeft(common);
        SCOPED_TRACE(left.last().toStdString());

        platform::ui::ScriptedMessages messages;
        int registerRows = -1;
        untilHerdChooser = true;
        atMainWindow = [&](shell::TMainForm &) {
            platform::sql::Connection connection;
            connection.open(instance, u"Common"_s);
            registerRows = connection.scalar(u"SELECT COUNT(*) FROM rv_besreg"_s).toInt();
        };
        EXPECT_EQ(runProgram(), 0);
        untilHerdChooser = false;
        atMainWindow = {};
        EXPECT_EQ(registerRows, 0);   // reached, with the register of a whole Common
        EXPECT_EQ(messages.texts(), QStringList());
    }
    // the cuts met what a kill leaves: an empty file beside the journal of its
    // first page, and a header without the tables of the script
    EXPECT_TRUE(left.contains(u"file 0, journal 512, log -"_s)) << left.join(u" | "_s).toStdString();
    EXPECT_TRUE(left.filter(QRegularExpression(u"^file 4096, journal -, log [1-9]"_s)).size() > 0)
        << left.join(u" | "_s).toStdString();
}

// A first start on old data hands over to the rebuild program. One that did
// not end by itself (killed, crashed) cut its conversion off: the box says
// that the next start completes it. One that refused (exit code -1, seen as
// 255) or is not there makes the conversion not possible. Either way the
// start ends there.
TEST(ProgramStart, TheHandOverTellsARebuildProgramCutOffFromOneThatRefused)
{
    const QString notPossible = u"Rekonstruktion av databas är inte möjlig!"_s;
    const struct {
        const char *what;
        QByteArray script;
        QString told;
    } cases[] = {
        {"killed", "kill -KILL $$", shell::RebuildCutOffMessage()},
        {"crashed", "kill -SEGV $$", shell::RebuildCutOffMessage()},
        {"refused", "exit 255", notPossible},
        {"missing", {}, notPossible},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolders folders;
        folders.installProgram(c.script);
        QFile besreg(folders.data() + u"/KtoData/BESREG.DBF"_s);
        ASSERT_TRUE(QDir().mkpath(folders.data() + u"/KtoData"_s) && besreg.open(QIODevice::WriteOnly));
        besreg.close();

        platform::ui::ScriptedMessages messages;
        atMainWindow = [](shell::TMainForm &) { ADD_FAILURE() << "the start went on to the main window"; };
        EXPECT_EQ(runProgram(), 0);
        atMainWindow = {};

        EXPECT_EQ(messages.texts(), QStringList{c.told});
        EXPECT_FALSE(platform::sql::Instance(folders.databases()).exists(u"Common"_s));
    }
}

// Cut in its finishing renames: the start does the rename that puts the run's
// settings file in place, goes on with those settings and takes the backup of
// a rebuild before the main window.
TEST(ProgramStart, ACutInTheFinishingRenamesIsFinishedAndItsSettingsRead)
{
    ProgramFolders folders;
    const QString before = folders.sandbox.filePath(u"gammal"_s), run = folders.sandbox.filePath(u"KtoData"_s);
    auto writeSettings = [](const QString &file, const QString &kto) {
        platform::IniFile ini(file);
        ini.WriteString(u"Sökvägar"_s, u"KtoDataPath"_s, kto);
        ini.UpdateFile();
    };
    writeSettings(folders.settings(), before);
    const QString prepared = folders.settings() + u".rekonstruktion"_s;
    writeSettings(prepared, run);
    platform::ReplaceFile(RebuildMarkFile(folders.databases()),
                          (u"[Avslut]\nFrån1="_s + prepared + u"\nTill1="_s + folders.settings() + u"\n"_s).toUtf8(),
                          platform::MissingFolder::Create);

    platform::ui::ScriptedMessages messages;
    QString ktoOfTheProgram;
    atMainWindow = [&](shell::TMainForm &) { ktoOfTheProgram = Globals ? Globals->KtoDataPath : u"-"_s; };
    EXPECT_EQ(runProgram(), 0);
    atMainWindow = {};

    EXPECT_EQ(ktoOfTheProgram, run);
    EXPECT_FALSE(QFile::exists(RebuildMarkFile(folders.databases())));
    EXPECT_FALSE(QFile::exists(prepared));
    EXPECT_EQ(platform::IniFile(folders.settings()).ReadString(u"Sökvägar"_s, u"KtoDataPath"_s, QString()), run);
    // the backup after a rebuild: master and Common
    const QStringList backups = QDir(platform::paths::backupDir()).entryList({u"*.bak"_s}, QDir::Files);
    EXPECT_EQ(backups.size(), 2) << backups.join(u", "_s).toStdString();
    EXPECT_EQ(messages.texts(), QStringList());
}

#ifdef VELKATUN_PROGRAM
// A conversion cut off on old data, with Common not made yet, whatever its
// files were when it was cut: nothing made yet; master empty beside the
// journal of its creation (cut while it was being made), or without one; master
// made and Common empty beside its journal. The start undoes the run before it
// opens master, names what it dropped, hands over to the rebuild program,
// which converts everything, and comes up on the converted herds.
// A first start cut while it made master, before any run marked itself,
// leaves master empty, beside the journal or not: the next start makes it
// anew without a word and goes on, converting the old data where there are
// some; a master that holds a table is kept as it is.
TEST(ProgramStart, AConversionCutWhateverItsFilesWereIsRunAgainBeforeTheyAreOpened)
{
    const struct {
        const char *what;
        bool marked, oldData;
        QStringList whole, empty, journals, dropped;
        bool masterTable = false;
    } cases[] = {
        {"nothing made yet", true, true, {}, {}, {}, {}},
        {"master empty beside its journal", true, true, {}, {u"master"_s}, {u"master"_s}, {u"master"_s}},
        {"master empty without a journal", true, true, {}, {u"master"_s}, {}, {u"master"_s}},
        {"Common empty beside its journal", true, true, {u"master"_s}, {u"Common"_s}, {u"Common"_s}, {u"Common"_s, u"master"_s}},
        {"unmarked: master empty beside its journal", false, true, {}, {u"master"_s}, {u"master"_s}, {}},
        {"unmarked: master empty without a journal", false, true, {}, {u"master"_s}, {}, {}},
        {"unmarked, no old data: master empty beside its journal", false, false, {}, {u"master"_s}, {u"master"_s}, {}},
        {"unmarked, no old data: master empty without a journal", false, false, {}, {u"master"_s}, {}, {}},
        {"unmarked: master with a table", false, true, {u"master"_s}, {}, {}, {}, true},
    };
    // the journal a run killed while it made master left: the header of the
    // first write of a new database, its magic not written yet
    QByteArray journal = QByteArray::fromHex("0000000000000000" "00000000" "83cedd93" "00000000" "00000200" "00001000");
    journal.append(QByteArray(512 - journal.size(), '\0'));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolders folders;
        folders.installProgram("exec '" VELKATUN_PROGRAM "' \"$@\"");
        if (c.oldData)
            rebuildtest::writeOldData(folders.data() + u"/KtoData"_s, false);
        const platform::sql::Instance instance(folders.databases());
        if (c.marked)
            BeginRebuildRun(folders.databases(), {});
        for (const QString &name : c.whole)
            instance.create(name);
        if (c.masterTable) {
            platform::sql::Connection connection;
            connection.open(instance, u"master"_s);
            connection.exec(u"CREATE TABLE egen (a INTEGER)"_s);
        }
        for (const QString &name : c.empty) {
            QDir().mkpath(instance.folder());
            QFile empty(instance.databaseFile(name));
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        }
        for (const QString &name : c.journals) {
            QFile left(instance.databaseFile(name) + u"-journal"_s);
            ASSERT_TRUE(left.open(QIODevice::WriteOnly));
            left.write(journal);
        }

        platform::ui::ScriptedMessages messages;
        bool mainWindow = false;
        QMap<QString, int> herds;   // the converted herds with their owners' rows, as the main window finds them
        atMainWindow = [&](shell::TMainForm &) {
            mainWindow = true;
            for (const QString &herd : instance.databases()) {
                if (!herd.startsWith(u"SE"_s))
                    continue;
                platform::sql::Connection connection;
                connection.open(instance, herd);
                herds[herd] = connection.scalar(u"SELECT COUNT(*) FROM rv_besupp"_s).toInt();
            }
        };
        EXPECT_EQ(runProgram(), 0);
        atMainWindow = {};

        TCutRebuild told;
        told.Outcome = TCutRebuildOutcome::Undone;
        told.Dropped = c.dropped;
        EXPECT_EQ(messages.texts(), c.marked ? QStringList{CutRebuildText(told)} : QStringList());
        EXPECT_TRUE(mainWindow);
        const QMap<QString, int> converted{{u"SE001001"_s, 1}, {u"SE001002"_s, 1}};
        EXPECT_EQ(herds, c.oldData ? converted : (QMap<QString, int>()));
        EXPECT_FALSE(QFile::exists(RebuildMarkFile(folders.databases())));
        EXPECT_GT(QFileInfo(instance.databaseFile(u"master"_s)).size(), 0);
        EXPECT_TRUE(instance.exists(u"Common"_s));
        if (c.oldData)
            EXPECT_EQ(platform::IniFile(folders.settings()).ReadString(u"Rekonstruktion"_s, u"Version"_s, QString()),
                      u"6.00"_s);
        if (c.masterTable) {
            platform::sql::Connection connection;
            connection.open(instance, u"master"_s);
            EXPECT_EQ(connection.scalar(u"SELECT COUNT(*) FROM sqlite_master WHERE name = 'egen'"_s).toInt(), 1);
        }
    }
}
#endif

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
