/*
 * Takes the program from process start to the end of its message loop. RunQuelmira builds the
 * application object and the real steps, and RunStartup walks those steps in a fixed order and
 * turns a silent abort into a normal end. The per-user lock comes first, then the globals, the
 * claim on the folder of databases, the settling of a cut-off conversion, the server, Common and
 * at last the window; each stage relies on the ones before it. The steps share the globals
 * DbGlobals and Globals, which must be created before any step that reads them.
 */
#include "app/shell/Startup.h"

#include "app/Globals.h"
#include "app/shell/HelpViewer.h"
#include "app/shell/MainWindow.h"
#include "app/shell/NorForDataShell.h"
#include "app/shell/ShellSupport.h"
#include "app/shell/SingleInstance.h"
#include "CommonSql/DbDef.h"
#include "CommonSql/ExtData.h"
#include "CommonSql/ExtSystem.h"
#include "app/MessageDlg.h"
#include "app/Trace.h"
#include "norfor/xml/DotNetDataSet.h"
#include "platform/ui/IconTheme.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/WaitCursor.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Fpu.h"
#include "platform/core/FileReplace.h"
#include "platform/core/NamedLock.h"
#include "platform/core/Paths.h"
#include "platform/sql/Backup.h"
#include "platform/sql/Instance.h"
#include "platform/sql/Sqlite.h"
#include "platform/core/VersionInfo.h"

#include <QApplication>
#include <QChart>
#include <QDir>
#include <QFileInfo>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace shell {

TCommandLine ParseCommandLine(const QStringList &arguments)
{
    TCommandLine result;
    // Absent parameters are read as empty strings, which match no rule, so a short command line
    // needs no case of its own. With the arguments program, /PRINTXML, /TESTSERVICE, i = 1 sets
    // PrintXml, i = 2 sets UseTestService, and 3 and 4 do nothing.
    for (int i = 1; i <= 4; ++i) {
        const QString p = i < arguments.size() ? arguments.at(i) : QString();
        // This switch carries a value, so it is found anywhere within the parameter; the others
        // must equal the whole parameter. All comparisons are case-sensitive: /printxml sets
        // nothing.
        if (p.contains(u"/PASSWORD:"_s))
            result.PasswordGiven = true;
        else if (p == u"/TESTSERVICE"_s)
            result.UseTestService = true;
        else if (p == u"/SWETESTSERVICE"_s)
            result.UseSweTestService = true;
        else if (p == u"/PRINTXML"_s)
            result.PrintXml = true;
    }
    return result;
}

QString RebuildLockName()
{
    QString product = platform::version::Velkatun().value(u"ProductName"_s);
    // Without a product name in the version data the lock is called "Rekonstruera databas -
    // Quelmira". The same name serves the check early in the start and the one in the folder of
    // databases, so a change here moves both.
    if (product.isEmpty())
        product = u"Quelmira"_s;
    return u"Rekonstruera databas - "_s + product;
}

QString RebuildRunningMessage()
{
    const QString name = u"Rekonstruera databas"_s;
    return u"Quelmira kan inte startas då "_s + name + u" körs."_s + u"\r\r"_s + u"Avsluta "_s + name +
           u" och försök igen!"_s + u"\r"_s;
}

QString LockFolderMessage(const QString &folder)
{
    return u"Quelmira kan inte startas då mappen "_s + folder + u" inte kan användas."_s +
           u"\r\r"_s + u"Kontrollera att mappen kan skapas och skrivas och försök igen!"_s;
}

QString DatabaseFolderInUseMessage(const QString &folder)
{
    // Qt keeps paths with forward slashes; the user is shown the form of the platform, on Windows
    // with backslashes.
    return u"Quelmira kan inte startas då en annan Quelmira redan använder databaserna i mappen "_s +
           QDir::toNativeSeparators(folder) + u" (i en annan session eller av en annan användare)."_s + u"\r\r"_s +
           u"Avsluta den andra Quelmira och försök igen!"_s + u"\r"_s;
}

QString RebuildCutOffMessage()
{
    return u"Rekonstruktionen av databaserna avbröts innan den var klar. Den slutförs nästa gång Quelmira startas."_s +
           u"\r\r"_s + u"Quelmira avslutas nu."_s;
}

// Takes this program's lock first and looks for the rebuild program's lock second. In the other
// order a rebuild program could start between the look and the take and go unseen. The lock is
// kept on return only when the result is Ours.
TDatabaseFolderUse ClaimDatabaseFolder(const QString &folder)
{
    if (folder.isEmpty())
        return TDatabaseFolderUse::Unusable;   // a server without a folder of its own
    switch (platform::TakeFolderLock(folder, kInstanceLockName)) {
    case platform::NamedLockResult::HeldElsewhere: return TDatabaseFolderUse::OtherCopy;
    case platform::NamedLockResult::Unusable: return TDatabaseFolderUse::Unusable;
    case platform::NamedLockResult::Taken: break;
    }
    if (platform::FolderLockExists(folder, RebuildLockName())) {
        // The claim has failed, so the lock is given back at once. Otherwise the folder would look
        // taken by this copy for as long as the message to the user stays open.
        platform::ReleaseFolderLock(folder, kInstanceLockName);
        return TDatabaseFolderUse::RebuildRunning;
    }
    return TDatabaseFolderUse::Ours;
}

void RemoveLeftoverFiles(const QString &databaseFolder, const QStringList &folders, const QString &backupFolder)
{
    platform::sql::removeLeftRestoreFiles(databaseFolder);
    // The backup folder is optional and empty by default; its backup sweep is then left out, and
    // the loop below skips the empty entry.
    if (!backupFolder.isEmpty())
        platform::sql::removeLeftBackupFiles(backupFolder);
    QStringList done;
    for (const QString &folder : QStringList{databaseFolder, backupFolder} + folders) {
        // Folders are compared in cleaned form, so one that is listed several times is swept once:
        // "C:/Data/" and "C:/Data/x/.." both become "C:/Data".
        const QString clean = QDir::cleanPath(folder);
        if (folder.isEmpty() || done.contains(clean))
            continue;
        done << clean;
        platform::RemoveLeftReplacements(clean);
    }
}

namespace {

// Each check that fails shows its message, if it has one, and returns 0 before later steps can
// touch anything. Reordering steps is risky, because many of them depend on a lock, a global
// object or a database state that an earlier one set up.
int runStartupSteps(TStartupSteps &steps, const QStringList &arguments)
{
    // The trace is opened with the control word as the process got it, so this has to come before
    // the first reset.
    steps.TraceInit(platform::fpu::ControlWordText());
    steps.ResetFpu();
    if (!steps.OsSupported()) {
        steps.ShowMessage(u"Programmet kan inte startas under detta operativsystem!"_s, TStartupMsgKind::Information);
        return 0;
    }
    steps.DisableGhosting();
    steps.ProbeChartControl();
    // Traced before the second reset, so that the trace shows the control word the chart probe
    // left behind.
    steps.Trace(platform::fpu::ControlWordText());
    steps.ResetFpu();

    // This call tries to take the lock, so it has to come before UnusableLockFolder, which reports
    // on that attempt.
    if (steps.OtherInstanceRunning()) {
        steps.ActivateRunningInstance();
        return 0;
    }
    // A lock that could not be taken at all does not count as another copy running, so it needs
    // this check of its own; without it the start would go on with no lock held.
    if (const QString folder = steps.UnusableLockFolder(); !folder.isEmpty()) {
        steps.ShowMessage(LockFolderMessage(folder), TStartupMsgKind::Error);
        return 0;
    }
    // Asked before any settings or databases are touched. The claim on the folder asks again
    // further down, since its locks also hold across sessions.
    if (steps.RebuildProgramRunning()) {
        steps.ShowMessage(RebuildRunningMessage(), TStartupMsgKind::Information);
        return 0;
    }
    steps.SetStartCursor();
    steps.CreateDbGlobals();
    steps.CreateGlobals();
    // The switches are written into Globals, so this cannot move above CreateGlobals.
    steps.ApplyCommandLine(ParseCommandLine(arguments));
    steps.InitApplication();
    steps.Trace(u"Version: %1"_s.arg(steps.FileVersion()));

    // The folder of the databases is claimed and a conversion cut off there
    // settled before the instance's master is opened: a run cut off while it
    // made master leaves a file that opens only once the run is undone.
    switch (steps.ClaimDatabaseFolder()) {
    case TDatabaseFolderUse::Ours: break;
    case TDatabaseFolderUse::OtherCopy:
        steps.ShowMessage(DatabaseFolderInUseMessage(steps.DatabaseFolder()), TStartupMsgKind::Information);
        return 0;
    case TDatabaseFolderUse::RebuildRunning:
        steps.ShowMessage(RebuildRunningMessage(), TStartupMsgKind::Information);
        return 0;
    case TDatabaseFolderUse::Unusable:
        // the server step tells what keeps the folder from being used
        if (steps.EnsureServerRunning())
            steps.ShowMessage(LockFolderMessage(steps.DatabaseFolder()), TStartupMsgKind::Error);
        return 0;
    }
    // Reached only with the folder claimed. Without the claim, the files removed here could belong
    // to a backup or restore that another copy is still making.
    steps.RemoveLeftoverFiles();
    // Set when a conversion was finished or run during this start; it decides whether all
    // databases are backed up before the window opens.
    bool rebuilt = false;
    switch (const TCutRebuild cut = steps.SettleCutRebuild(); cut.Outcome) {
    case TCutRebuildOutcome::None: break;
    case TCutRebuildOutcome::Finished: rebuilt = true; break;
    case TCutRebuildOutcome::Failed:
        steps.ShowMessage(CutRebuildText(cut), TStartupMsgKind::Error);
        return 0;
    case TCutRebuildOutcome::Undone:
        // Without Common the conversion runs again as at a first start; with
        // it the herds of the cut run are missing until the user runs it.
        if (steps.CommonExists()) {
            steps.ShowMessage(CutRebuildText(cut, steps.RebuildProgramFile()), TStartupMsgKind::Information);
            return 0;
        }
        steps.ShowMessage(CutRebuildText(cut), TStartupMsgKind::Information);
        break;
    }
    if (!steps.EnsureServerRunning())
        return 0;
    // The conversion needs both conditions: Common is missing and old data exist. If Common is
    // there, the old data are not looked for; if both are missing, the start goes on to
    // OpenCommon.
    if (!steps.CommonExists() && steps.OldDataExists()) {
        // Set before the outcome is known, which does no harm: the failing outcomes below all
        // return, so the backup is reached only after a completed run.
        rebuilt = true;
        switch (steps.RunRebuildProgram()) {
        case TRebuildProgramEnd::Done: break;
        case TRebuildProgramEnd::Failed:
            steps.ShowMessage(u"Rekonstruktion av databas är inte möjlig!"_s, TStartupMsgKind::Error);
            return 0;
        case TRebuildProgramEnd::CutOff:
            steps.ShowMessage(RebuildCutOffMessage(), TStartupMsgKind::Error);
            return 0;
        }
        // An exit code of 0 is not enough. Common must now exist and the version must match before
        // the result is opened.
        if (!steps.CommonExists() || !steps.RebuildVersionMatches()) {
            steps.ShowMessage(u"Rekonstruktion av databas har inte slutförts!"_s, TStartupMsgKind::Error);
            return 0;
        }
    }
    if (!steps.OpenCommon())
        return 0;
    // The backup waits until Common has been opened and is made before the user has a window in
    // which to change anything.
    if (rebuilt)
        steps.BackupAllDatabases();
    steps.CreateMainWindow();
    steps.RunMessageLoop();
    return 0;
}

} // namespace

int RunStartup(TStartupSteps &steps, const QStringList &arguments)
{
    // A silent abort (Common that cannot be created or connected) ends the
    // start like every other early end: its step has shown what the user
    // needs to know, and the process ends normally.
    try {
        return runStartupSteps(steps, arguments);
    } catch (const platform::EAbort &e) {
        // Only EAbort ends quietly here; exceptions of other types leave RunStartup.
        steps.Trace(e.message());
        return 0;
    }
}

namespace {

// The real steps of the program.
class TProgramSteps : public TStartupSteps {
public:
    TProgramSteps(QApplication &app) : app_(app) {}

    void TraceInit(const QString &text) override { ShellTraceInit(text, __FILE__, __LINE__); }
    void Trace(const QString &text) override { SHELL_TRACE(text); }
    void ResetFpu() override { platform::fpu::ResetControlWord(); }
    bool OsSupported() override { return IsWindows2000OrLater(); }
    void DisableGhosting() override { DisableWindowsGhosting(); }
    void ProbeChartControl() override { std::make_unique<QChart>().reset(); }
    bool OtherInstanceRunning() override { return instance_.OtherInstanceRunning(); }
    QString UnusableLockFolder() override { return instance_.UnusableLockFolder(); }
    // The answer is not used: this start ends whether or not the running copy took the message
    // within the default two seconds.
    void ActivateRunningInstance() override { instance_.SignalRunningInstance(); }
    bool RebuildProgramRunning() override { return MutexExists(RebuildLockName()); }
    void ShowMessage(const QString &text, TStartupMsgKind kind) override
    {
        ShellMessage(text, kind == TStartupMsgKind::Error ? smError : smInformation);
    }
    void SetStartCursor() override { startCursor_ = std::make_unique<platform::ui::WaitCursor>(Qt::BusyCursor); }
    void CreateDbGlobals() override
    {
        // An object that already exists is kept, so repeating the step does not replace it.
        if (!DbGlobals)
            DbGlobals = new TDbGlobals();
    }
    void CreateGlobals() override
    {
        // The user's folders are in place by the time the constructor of TGlobals runs.
        platform::paths::makeUserDirs();
        Globals = new TGlobals();   // it installs the database layer's host
        InstallDataErrorHandler();
        // The NorFor documents trace their reading failures into the program's trace.
        TDotNetDataSet::SetDefaultTraceSink([](const QString &line) { ::Trace(line, TRACE_LOCATION); });
    }
    void ApplyCommandLine(const TCommandLine &commandLine) override
    {
        // Joined with "or", so a switch can turn a setting on but its absence cannot turn one off:
        // a stored true stays true without the switch.
        Globals->UseTestService = Globals->UseTestService || commandLine.UseTestService;
        Globals->UseSweTestService = Globals->UseSweTestService || commandLine.UseSweTestService;
        Globals->PrintXml = Globals->PrintXml || commandLine.PrintXml;
    }
    void InitApplication() override
    {
        QApplication::setApplicationName(u"Quelmira"_s);
        QApplication::setApplicationDisplayName(u"Quelmira"_s);
        InstallNorForDataShell();   // the frame reaches the NorFor data module through it
        // Listening is allowed only while this process holds the single-instance lock, which the
        // sequence has taken by now.
        instance_.Listen();
    }
    QString FileVersion() override { return platform::version::Quelmira().value(u"FileVersion"_s); }
    bool EnsureServerRunning() override { return DbGlobals->EnsureServerRunning(); }
    QString DatabaseFolder() override { return platform::sql::Instance(DbGlobals->DbHostName()).folder(); }
    // The qualified name is needed: inside the class the member without parameters hides the free
    // function of the same name. An empty folder comes back as Unusable.
    TDatabaseFolderUse ClaimDatabaseFolder() override { return shell::ClaimDatabaseFolder(DatabaseFolder()); }
    void RemoveLeftoverFiles() override
    {
        // every folder the program replaces files in
        shell::RemoveLeftoverFiles(DatabaseFolder(),
                                   {Globals->DataPath(), Globals->KommDataPath(), Globals->BackupServiceDataPath(),
                                    Globals->BackupServiceLocalDataPath(),
                                    QFileInfo(Globals->IniFileName).absolutePath(),
                                    QFileInfo(Globals->InstIniFileName).absolutePath(),
                                    QFileInfo(Globals->StatIniFileName()).absolutePath(), platform::paths::configDir(),
                                    platform::paths::cacheDir(), platform::paths::xmlDumpDir()},
                                   Globals->BackupPath());
    }
    TCutRebuild SettleCutRebuild() override { return SettleCutRebuildAtStart(*Globals, *DbGlobals); }
    QString RebuildProgramFile() override { return DbGlobals->RebuildProgramFile(); }
    bool CommonExists() override { return DbGlobals->CommonExists(); }
    bool OldDataExists() override
    {
        // A path in the settings takes precedence; the standard folder for old data is used when
        // that setting is empty.
        const QString folder = Globals->KtoDataPath.isEmpty() ? platform::paths::oldDataDir() : Globals->KtoDataPath;
        return TDbGlobals::OldDataExists(folder);
    }
    TRebuildProgramEnd RunRebuildProgram() override
    {
        bool cutOff = false;
        if (DbGlobals->RunRebuildProgram(&cutOff))
            return TRebuildProgramEnd::Done;
        // cutOff is looked at only after a failed run and separates a killed or crashed program
        // from one that ended by itself or did not start.
        return cutOff ? TRebuildProgramEnd::CutOff : TRebuildProgramEnd::Failed;
    }
    bool RebuildVersionMatches() override { return DbGlobals->RebuildVersionMatches(); }
    bool OpenCommon() override { return DbGlobals->OpenCommon(false); }
    void BackupAllDatabases() override
    {
        BackupAfterRebuild(*DbGlobals);
    }
    void CreateMainWindow() override
    {
        window_ = std::make_unique<TMainForm>();
        window_->RunFirstActivation = true;
        window_->OwnsGlobals = true;
        // Ownership of the busy cursor passes to the window, so it outlasts this step;
        // startCursor_ is null from here on.
        window_->StartCursor = std::move(startCursor_);
        window_->setEnabled(false);   // the first activation enables it
        QObject::connect(&instance_, &TSingleInstance::bringToFront, window_.get(), &TMainForm::AppMessage);
        window_->show();
    }
    int RunMessageLoop() override
    {
        const int code = app_.exec();
        // Destroys the window as soon as the loop ends, while the application object and
        // instance_, whose signal is connected to it, still exist.
        window_.reset();
        return code;
    }

private:
    // Members are destroyed in reverse order, so on every way out the window goes first, then the
    // cursor, then instance_. Keep window_ last.
    QApplication &app_;
    TSingleInstance instance_;
    std::unique_ptr<platform::ui::WaitCursor> startCursor_;   // until the window takes it
    std::unique_ptr<TMainForm> window_;
};

} // namespace

namespace {

// The application object: errors that leave an event handler reach the
// program's exception report instead of ending the program.
class TQuelmiraApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        // The help key is tried first; when it is handled, the receiver does not get the event.
        // Both calls run inside the guard, so errors from either are caught in the same place.
        return DeliverGuarded(
            [&] { return HandleHelpKey(receiver, event) || QApplication::notify(receiver, event); });
    }
};

} // namespace

int RunQuelmira(int argc, char **argv)
{
    TQuelmiraApplication app(argc, argv);
    platform::ui::InstallQtTranslations();
    platform::ui::InstallInputRules();
    platform::ui::InstallIconTheme();   // before the first box of the start
    // a write that waits for another program's lock of its file shows that it waits
    platform::sql::SetLockWaitNotice(&platform::ui::WaitCursor::UntilIdle);
    // Declared after app and so destroyed before it, as Qt requires of widgets such as the main
    // window that the steps own.
    TProgramSteps steps(app);
    return RunStartup(steps, QApplication::arguments());
}

} // namespace shell
