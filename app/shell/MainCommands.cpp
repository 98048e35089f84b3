// The main window's herd choice, synchronisation, settings, backup and
// restore commands, its first activation and its shutdown.
#include "app/shell/MainWindow.h"

#include "app/Globals.h"
#include "app/StatusText.h"
#include "app/shell/AboutDlg.h"
#include "app/shell/FstInst.h"
#include "app/shell/HelpViewer.h"
#include "app/shell/HerdDlg.h"
#include "app/shell/HerdServices.h"
#include "app/shell/OvrInst.h"
#include "app/shell/ShellHooks.h"
#include "app/shell/ShellSupport.h"
#include "CommonSql/DbDef.h"
#include "CommonSql/DbHost.h"
#include "CommonSql/ExtSystem.h"
#include "norfor/NorForDatabaseCheck.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Fpu.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/ui/FormGeometry.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QStatusBar>

using namespace Qt::Literals::StringLiterals;

namespace shell {

namespace {

// The installed chooser lives in a function-local static, built at the first call and empty until
// SetFileChooser fills it. It is returned by reference so that SetFileChooser can replace it in
// place.
TMainForm::TFileChooser &fileChooser()
{
    static TMainForm::TFileChooser chooser;
    return chooser;
}

// Tolerates a missing DbGlobals. The commands below ask this after a dialog or an opening instead
// of relying on the result those return, since what matters to the next step is whether a herd
// database is really connected.
bool herdConnected() { return DbGlobals && DbGlobals->CurBesConnected(); }

// May be called again for the same herd: mkpath also makes missing parent folders and succeeds
// when the folder is already there. Herd number 0 means no herd and makes nothing.
void createHerdFolder()
{
    if (Globals && Globals->IDBESNR > 0)
        QDir().mkpath(TDbGlobals::HerdDataFolder(Globals->DataPath(), Globals->IDBESNR));
}

const QString kFetching = u"Hämtar data från NorFor Plan..."_s;
const QString kUpdating = u"Uppdaterar databas..."_s;

} // namespace

// Hands the earlier chooser back so that the caller can put it in place again afterwards.
// Installing an empty one brings back the standard dialogs of chooseFile.
TMainForm::TFileChooser TMainForm::SetFileChooser(TFileChooser chooser)
{
    TFileChooser previous = std::move(fileChooser());
    fileChooser() = std::move(chooser);
    return previous;
}

// An installed chooser answers requests of every kind; without one the kind picks the dialog, and
// whatever is neither Folder nor Open is treated as Save. An empty result means that the user
// cancelled, and the backup and restore commands stop on it.
QString TMainForm::chooseFile(const TFileRequest &r)
{
    if (fileChooser())
        return fileChooser()(this, r);
    switch (r.kind) {
    case TFileRequest::Folder:
        return BrowseForFolder(this, r.title, r.folder, true);
    case TFileRequest::Open:
        return QFileDialog::getOpenFileName(this, r.title, QDir(r.folder).filePath(r.fileName), r.filter);
    default:
        return QFileDialog::getSaveFileName(this, r.title, QDir(r.folder).filePath(r.fileName), r.filter);
    }
}

// ---------------------------------------------------------------------------
// Herd choice

void TMainForm::loadHerdNorForData(bool offerSynchronisation)
{
    // Feedstuffs are fetched first and the mixtures brought up to date after them. A failed fetch
    // is reported and does not stop the mixture step.
    createHerdFolder();
    TShellNorFor *norFor = ShellNorFor();
    {
        // The inner block ends the wait cursor before the question about synchronising may be
        // shown.
        platform::ui::WaitCursor wait;
        ShowStatusText(statusBar(), kFetching);
        if (norFor) {
            try {
                norFor->LoadHerdFeedStuffs(Globals->HerdKey());
                norFor->LoadIngredientLookup();
            } catch (...) {
                ReportException(std::current_exception());
            }
        } else {
            SHELL_TRACE(u"Herd feedstuffs not loaded: NorFor Plan not available"_s);
        }
    }
    const TUpdateHerdMixtures &mixtures = UpdateHerdMixturesHook();
    // The question is asked only when the caller offers it and the herd has no valid
    // synchronisation time. With offerSynchronisation false, a herd never synchronised still goes
    // straight to the mixture update.
    if (!offerSynchronisation || Globals->DTLASTSYNC.isValid()) {
        ShowStatusText(statusBar(), kUpdating);
        if (mixtures)
            mixtures(false);
        else
            SHELL_TRACE(u"Herd mixtures not brought up to date: no mixture update installed"_s);
    } else {
        ShowStatusText(statusBar(), QString());
        if (!IsWindowRegistered(wnd::Synchronize)) {
            SHELL_TRACE(u"Herd never synchronised; no synchronisation available"_s);
        } else if (ShellMessage(u"Besättningen är inte synkroniserad enligt besättningsregistret!"_s + u"\r\r"_s +
                                    u"Vill du göra en synkronisering nu?"_s,
                                smConfirmation, sbYesNo) == srYes) {
            // The mixtures are not updated on this branch itself: a synchronisation that succeeds
            // does it in reloadAfterSynchronisation, and after a no they stay as they are.
            FileSyncCurrentItemClick();
        }
    }
    ShowStatusText(statusBar(), QString());
}

void TMainForm::openNotesAfterHerdChoice()
{
    if (Globals && Globals->ShowNotes && herdConnected())
        FileMemoItemClick();
}

void TMainForm::FileBesValItemClick()
{
    // the chooser over the windows leaves none of them: what they hold typed is
    // settled, the active window's leave check and posting after it, only once
    // another herd is chosen (TKlientDlg::done)
    if (!Globals)
        return;
    // Empty when no herd is open, so opening a first herd counts as a change below. Choosing the
    // herd that was already open gives the same text, and the reload is skipped.
    const QString remembered = herdConnected() ? Globals->CurrentHerdNumberText() : QString();
    // Cleared before the dialog runs, so that a window found here afterwards was set by this
    // choice and not by an earlier one that was held.
    heldWindow_ = nullptr;
    {
        TKlientDlg dlg(*this);
        if (HerdWindowsOpen())
            dlg.SetHerdWindowsOpen(true);
        ExecDialog(dlg);
    }
    // a switch held by a text: the chooser gone, the activation it gives back
    // to the window active when it opened (the editor beside the table) goes
    // to the window that held, the keys in the field whose text held
    if (const QPointer<QWidget> held = heldWindow_) {
        UpdateMenuItems();
        showHeldWindow(*held);
        return;
    }
    // The open herd is compared, not the dialog's result, because the dialog's buttons can make
    // another herd current even when it is then closed without a choice.
    if (herdConnected() && Globals->CurrentHerdNumberText() != remembered) {
        platform::ui::WaitCursor wait;
        createHerdFolder();
        ShowStatusText(statusBar(), kFetching);
        if (TShellNorFor *norFor = ShellNorFor()) {
            try {
                norFor->LoadHerdFeedStuffs(Globals->HerdKey());
                norFor->LoadIngredientLookup();
            } catch (...) {
                ReportException(std::current_exception());
            }
        }
        ShowStatusText(statusBar(), kUpdating);
        if (const TUpdateHerdMixtures &mixtures = UpdateHerdMixturesHook())
            mixtures(false);
        ShowStatusText(statusBar(), QString());
    }
    openNotesAfterHerdChoice();
    UpdateStatusPanels(7);
    UpdateMenuItems();
}

void TMainForm::SelectHerdAtStart()
{
    // Runs as a late step of FirstActivation. If the active window's data cannot be posted, the
    // chooser is not shown and the current herd stays untouched.
    if (!Globals || !PostActiveData())
        return;
    int result;
    {
        TKlientDlg dlg(*this);
        if (HerdWindowsOpen())
            dlg.SetHerdWindowsOpen(true);
        result = ExecDialog(dlg);
    }
    // A cancelled chooser leaves the herd that was current. Where the NorFor object says that herd
    // is not authorised, association 0 and herd 0 are selected in its place, with failures not
    // reported. Without a NorFor object there is no such check.
    if (result != QDialog::Accepted && Globals->HerdKey() > 0) {
        TShellNorFor *norFor = ShellNorFor();
        if (norFor && !norFor->IsHerdAuthorized(Globals->HerdKey()))
            herd::SelectHerd(*Globals, 0, 0, QString(), {}, true, false);
    }
    // Also reached after a cancel: a herd that is still open needs its feedstuffs and mixtures
    // just as a newly chosen one does.
    if (herdConnected())
        loadHerdNorForData(true);
    openNotesAfterHerdChoice();
    UpdateStatusPanels(7);
    UpdateMenuItems();
}

// Returns true only when the database is connected and the herd's own data could be read; the
// result of herd::OpenHerd is not used for this. withMessages has two effects: it lets
// herd::OpenHerd report failures, and it lets loadHerdNorForData offer a synchronisation. The
// restore commands pass false to reopen a herd without either.
bool TMainForm::OpenHerd(int association, int herdNumber, bool withMessages)
{
    if (!Globals)
        return false;
    bool result = false;
    if (herdNumber > 0)
        QDir().mkpath(TDbGlobals::HerdDataFolder(Globals->DataPath(), herdNumber));
    herd::OpenHerd(*Globals, association, herdNumber, withMessages);
    // Settings are written whether or not the herd opened.
    Globals->WriteSettings();
    if (herdConnected() && herd::LoadCurrentHerd(*Globals)) {
        // opened work of this session, as a herd chosen in the list: the quit backup takes it
        herd::MarkForBackup(association, herdNumber);
        herd::ReadListIndexes(*Globals);
        herd::ReadCalcFlags(*Globals);
        herd::WriteCalcFlags(*Globals);
        // The period must be loaded before the import state, which is written to the register from
        // the current period's test-milking date. In the other order the register could get the
        // date of the period loaded before.
        herd::LoadCurrentPeriod(*Globals);
        herd::UpdateImportState(*Globals);
        herd::UpdateHerdAnimalGroup();
        loadHerdNorForData(withMessages);
        result = true;
    }
    UpdateStatusPanels(7);
    openNotesAfterHerdChoice();
    UpdateMenuItems();
    return result;
}

// ---------------------------------------------------------------------------
// Synchronisation

bool TMainForm::RunSynchronize(int flags, const QString &herdNumber)
{
    // A missing synchronisation window gives the same false as a run that did not succeed, so
    // callers that must tell the two apart, such as FirstActivation, ask IsWindowRegistered
    // themselves.
    if (!IsWindowRegistered(wnd::Synchronize))
        return false;
    QVariantMap io;
    // UseTestService wins when both settings are on: TestMode is then 1. With only
    // UseSweTestService it is 2, and with neither the key is left out.
    if (Globals && Globals->UseTestService)
        io[u"TestMode"_s] = 1;
    else if (Globals && Globals->UseSweTestService)
        io[u"TestMode"_s] = 2;
    io[u"HideProductVersion"_s] = true;
    io[u"Flags"_s] = flags;
    if (!herdNumber.isEmpty())
        io[u"HerdNumber"_s] = herdNumber;
    // The map carries values both ways: the dialog's answer is read back from it under Success. If
    // the dialog leaves that key unset, the invalid variant converts to false and the run counts
    // as not completed.
    RunDialog(wnd::Synchronize, io);
    StartCursor.reset();
    return io.value(u"Success"_s).toBool();
}

void TMainForm::reloadAfterSynchronisation(bool norForWindowActive)
{
    // Called only after a successful run with a herd open. The loads share one try block, so the
    // first that throws skips those after it, including the refresh of the active window, while
    // the mixture update below still runs.
    platform::ui::WaitCursor wait;
    ShowStatusText(statusBar(), kFetching);
    if (TShellNorFor *norFor = ShellNorFor()) {
        try {
            norFor->OpenBasicData();
            norFor->LoadHerdFeedStuffs(Globals->HerdKey());
            norFor->LoadIngredientLookup();
            // The full feedstuff list is loaded again only if it had been loaded earlier in the
            // session.
            if (NorForFeedStuffsLoaded)
                norFor->LoadNorForFeedStuffs();
            if (norForWindowActive)
                RefreshActiveData();
        } catch (...) {
            // The next herd switch loads again.
        }
    }
    ShowStatusText(statusBar(), kUpdating);
    if (const TUpdateHerdMixtures &mixtures = UpdateHerdMixturesHook()) {
        // shown as on the other rebuild paths; the reload goes on
        try {
            // This is the one place here that passes true; the herd choice and opening paths pass
            // false.
            mixtures(true);
        } catch (...) {
            ReportException(std::current_exception());
        }
    }
    ShowStatusText(statusBar(), QString());
    UpdateStatusPanels(7);
}

void TMainForm::FileSyncCurrentItemClick()
{
    // Herd windows must close before their data is changed by the synchronisation. A window that
    // refuses stops the command before anything has started.
    if (!CloseHerdWindows())
        return;
    // Read after the herd windows have closed and before the dialog runs, so it tells which of the
    // remaining windows was in front when the synchronisation began.
    const bool norForActive = ActiveChildClass() == wnd::NorForFeed;
    const bool ok = RunSynchronize(1, Globals ? Globals->CurrentHerdNumberText() : QString());
    // A successful run with no herd open has nothing to reload here.
    if (!herdConnected() || !ok)
        return;
    reloadAfterSynchronisation(norForActive);
}

void TMainForm::FileSyncSelectedItemClick()
{
    if (!CloseHerdWindows())
        return;
    const bool norForActive = ActiveChildClass() == wnd::NorForFeed;
    // No herd number is passed, so HerdNumber is left out of the map, unlike in
    // FileSyncCurrentItemClick.
    const bool ok = RunSynchronize(3);
    if (!herdConnected() || !ok)
        return;
    reloadAfterSynchronisation(norForActive);
}

void TMainForm::SyncCurrentBtnClick()
{
    if (HerdOpen(FrameState()))
        FileSyncCurrentItemClick();
    else
        FileSyncSelectedItemClick();
}

QString TMainForm::SyncButtonHint() const
{
    // The wording follows the visibility of the FileSyncBasic action. The time is read from the
    // herd register at each call, and a herd without one gets the plain hint with no bracket.
    QString hint = Action(TCmd::FileSyncBasic)->isVisible() ? u"Synkronisera basdata"_s : u"Synkronisera besättning"_s;
    if (Globals && Globals->HerdKey() > 0) {
        const QDateTime last = herd::LastSync(Globals->IDFORNR, Globals->IDBESNR);
        if (last.isValid())
            hint += u" (senaste synkronisering: "_s + last.toString(u"yyyy-MM-dd hh:mm:ss"_s) + u")"_s;
    }
    return hint;
}

// ---------------------------------------------------------------------------
// Settings dialogs and printer

void TMainForm::InstFstItemClick()
{
    // The order counts: the active window is asked whether it may be left before its data is
    // posted, and a refusal at either step keeps the dialog from opening.
    if (!Globals || !CanLeaveActiveChild() || !PostActiveData())
        return;
    TShellChild *active = ActiveChild();
    // Noted before the dialog, when the window is known to exist. The dialog runs an event loop in
    // which windows may close, so IsChildOpen is asked before the pointer is used again.
    const bool qlmstActive = active && active->ChildClass() == wnd::Qlmst;
    TYieldLevels levels{Globals->AvkStart, Globals->AvkStep, Globals->AvkEnd};
    int result;
    {
        // The callback reads the local levels when it is called, copies them to Globals and saves
        // them at once. Both levels and Globals must therefore outlive the dialog.
        TFstInstDlg dlg(this, levels, [&] {
            Globals->AvkStart = levels.start;
            Globals->AvkStep = levels.step;
            Globals->AvkEnd = levels.end;
            Globals->WriteSettings();
        });
        result = ExecDialog(dlg);
    }
    if (result == QDialog::Accepted && qlmstActive && IsChildOpen(active))
        active->FormActivate(nullptr);
    RefreshActiveData();
}

void TMainForm::InstOvrItemClick()
{
    if (!CanLeaveActiveChild())
        return;
    int result;
    {
        TOvrInstDlg dlg(this, IsMedLaktFormOpen());
        result = ExecDialog(dlg);
    }
    // An open notes window takes over a changed stay-on-top choice at once. The refresh of the
    // active window below also runs after a cancel.
    if (result == QDialog::Accepted && memo_ && Globals)
        memo_->SetStayOnTop(Globals->StayOnTopAnteckningar);
    RefreshActiveData();
}

void TMainForm::FilePrinterSetupItemClick()
{
    if (!CanLeaveActiveChild() || QPrinterInfo::availablePrinters().isEmpty())
        return;
    // Printer drivers can change the floating-point control word while their dialog is open. The
    // check is off during that time, and the word is reset before the check is turned on again;
    // the other way round, the check could meet the driver's setting.
    FpuCheckOn = false;
    {
        // Static, so that the printer and options chosen last time are still set the next time the
        // dialog opens in the same session.
        static QPrinter printer;
        QPrintDialog dlg(&printer, this);
        dlg.setWindowTitle(u"Skrivarinställning"_s);
        dlg.setOption(QAbstractPrintDialog::PrintToFile, false);
        ExecDialog(dlg);
    }
    SHELL_TRACE(platform::fpu::ControlWordText());
    platform::fpu::ResetControlWord();
    FpuCheckOn = true;
}

// ---------------------------------------------------------------------------
// Backup and restore

namespace {

// The file dialogs split a filter's patterns at blanks; the blank of a backup
// mask ("QN 07000123*.bak") is matched by "?" instead.
QString dialogPattern(const QString &mask)
{
    // For example "QN 07000123*.bak" becomes "QN?07000123*.bak", which the dialog takes as one
    // pattern instead of two. The question mark matches one character of any kind, the blank
    // included.
    QString pattern = mask;
    pattern.replace(u' ', u'?');
    return pattern;
}

QString herdFilter(const QString &mask)
{
    // Two filters separated by ";;": the herd's own backups come first and are preselected, and
    // the second shows every .bak file.
    return u"Besättningens säkerhetskopior ("_s + dialogPattern(mask) + u");;Alla säkerhetskopior (*.bak)"_s;
}

QString commonFilter(const QString &mask)
{
    return u"Gemensamma säkerhetskopior ("_s + dialogPattern(mask) + u");;Alla säkerhetskopior (*.bak)"_s;
}

// A file whose backup label cannot be read is refused: a damaged backup as
// damaged, any other file like a backup of another database; the cause is
// written to the trace.
bool checkRestoreFile(const QString &database, const QString &file)
{
    // A false from CheckRestoreFile is passed on without a box from here; only an unreadable label
    // is told here. Exceptions of other types than platform::Exception go on to the caller.
    try {
        return DbGlobals->CheckRestoreFile(database, file);
    } catch (const platform::Exception &e) {
        SHELL_TRACE(u"Restore refused, no backup label in "_s + file + u": "_s + e.message());
        DbHost().MessageDlg(TDbGlobals::UnreadableBackupText(file), dmkError, dmbOK);
        return false;
    }
}

// What became of the current herd when a failed restore left it closed, and
// how to open it again.
QString herdClosedText()
{
    return u"Besättningen "_s + Globals->CurrentHerdNumberText() + u' ' + Globals->CurrentHerdName
           + u" är stängd.\rÖppna den igen med Arkiv - Besättningsval... när felet ovan är åtgärdat."_s;
}

// The same for the common data: without them the program cannot go on.
QString commonClosedText()
{
    return u"Gemensam data är stängd och programmet kan inte användas.\r"
           u"Avsluta programmet och starta det igen när felet ovan är åtgärdat."_s;
}

} // namespace

void TMainForm::FileBackupHerdItemClick()
{
    if (!Globals || !DbGlobals)
        return;
    const int a = Globals->IDFORNR, h = Globals->IDBESNR;
    TFileRequest r;
    r.kind = TFileRequest::Save;
    r.title = u"Säkerhetskopiera aktuell besättning"_s;
    // The mask serves the filter, and the proposed file name is asked for separately, so the
    // dialog starts with one concrete name in the backup folder.
    r.filter = herdFilter(DbGlobals->BackupFileMaskOfHerd(a, h));
    r.fileName = DbGlobals->BackupFileNameOfHerd(a, h);
    r.folder = DbGlobals->BackupPath();
    const QString file = chooseFile(r);
    if (file.isEmpty())
        return;
    DbGlobals->BackupHerd(a, h, false, statusBar(), file);
}

void TMainForm::FileBackupCommonItemClick()
{
    if (!DbGlobals)
        return;
    const QString common = u"Common"_s;
    TFileRequest r;
    r.kind = TFileRequest::Save;
    r.title = u"Säkerhetskopiera gemensam data"_s;
    r.filter = commonFilter(DbGlobals->BackupFileMask(common));
    r.fileName = DbGlobals->BackupFileName(common);
    r.folder = DbGlobals->BackupPath();
    const QString file = chooseFile(r);
    // The master database follows only when the backup of Common succeeded. It goes to the
    // standard backup folder under its own name, without another question, even when the user
    // chose another folder for Common.
    if (!file.isEmpty() && DbGlobals->BackupDatabase(common, file, false, statusBar()))
        DbGlobals->BackupDatabase(u"master"_s, QDir(DbGlobals->BackupPath()).filePath(DbGlobals->BackupFileName(u"master"_s)),
                                  false, statusBar());
}

void TMainForm::FileBackupAllItemClick()
{
    if (!DbGlobals)
        return;
    TFileRequest r;
    r.kind = TFileRequest::Folder;
    r.title = u"Databaserna kommer att säkerhetskopieras till den valda mappen."_s;
    r.folder = DbGlobals->BackupPath();
    const QString folder = chooseFile(r);
    if (folder.isEmpty())
        return;
    // Started after the folder is chosen, so the dialog itself keeps a normal cursor.
    platform::ui::WaitCursor wait;
    DbGlobals->BackupAllDatabases(folder, statusBar(), false, false, true);
}

void TMainForm::FileRestoreHerdItemClick()
{
    if (!Globals || !DbGlobals)
        return;
    // Copied now because the same numbers are needed to open the herd again after its database has
    // been closed and restored.
    const int a = Globals->IDFORNR, h = Globals->IDBESNR;
    TFileRequest r;
    r.kind = TFileRequest::Open;
    r.title = u"Återställning av aktuell besättning"_s;
    const QString mask = DbGlobals->BackupFileMaskOfHerd(a, h);
    r.filter = herdFilter(mask);
    r.fileName = mask;
    r.folder = DbGlobals->BackupPath();
    const QString file = chooseFile(r);
    if (file.isEmpty() ||
        ShellMessage(u"Är du säker att du vill återställa aktuell besättning?"_s, smConfirmation, sbYesNo) != srYes)
        return;
    const QString database = TDbGlobals::HerdDbName(h);
    // The file is checked before any window closes, so a refused file leaves the user's windows as
    // they were. If a window then refuses to close, the database has not been touched.
    if (!checkRestoreFile(database, file) || !CloseHerdWindows())
        return;
    bool restored = false;
    QString failure;
    // Must be read before CloseCurBes. It later decides whether the failure box also says that the
    // herd is closed: a herd that was not open before gets no such text.
    const bool wasOpen = DbGlobals->CurBesConnected();
    {
        platform::ui::WaitCursor wait;
        // The program's own connection has to be gone before the database can be replaced by the
        // backup.
        DbGlobals->CloseCurBes();
        restored = DbGlobals->RestoreDatabase(database, file, statusBar(), &failure);
    }
    if (restored) {
        // Passing true lets opening faults be shown, and a restored herd without a valid
        // synchronisation time brings the question about synchronising.
        if (!OpenHerd(a, h, true))
            ShellMessage(u"Fel vid öppning av besättningsdatabas!"_s, smError);
        return;
    }
    // The herd is as it was and opens again without a word. Where an open
    // herd does not (the disk that stopped the restore has no room to open it
    // either), the one box that tells the failure also says that the herd is
    // closed and how to open it again.
    if (!OpenHerd(a, h, false) && wasOpen)
        failure += u"\r\r"_s + herdClosedText();
    ShellMessage(failure, smError);
}

void TMainForm::FileRestoreCommonItemClick()
{
    if (!Globals || !DbGlobals)
        return;
    const QString common = u"Common"_s;
    TFileRequest r;
    r.kind = TFileRequest::Open;
    r.title = u"Återställning av gemensam data"_s;
    const QString mask = DbGlobals->BackupFileMask(common);
    r.filter = commonFilter(mask);
    r.fileName = mask;
    r.folder = DbGlobals->BackupPath();
    const QString file = chooseFile(r);
    if (file.isEmpty() ||
        ShellMessage(u"Är du verkligen säker att du vill återställa gemensam data?"_s, smConfirmation, sbYesNo) != srYes)
        return;
    if (!checkRestoreFile(common, file) || !CloseHerdWindows())
        return;
    platform::ui::WaitCursor wait;
    // Read before the closing below, for the same reason as in the herd restore.
    const bool herdWasOpen = DbGlobals->CurBesConnected();
    DbGlobals->CloseCommon();
    DbGlobals->CloseCurBes();
    QString failure;
    if (!DbGlobals->RestoreDatabase(common, file, statusBar(), &failure)) {
        // Common and the herd are as they were and open again without a word;
        // what does not open is told in the one box of the failure.
        const int a = Globals->IDFORNR, h = Globals->IDBESNR;
        // Common has to open before the herd is tried. If it does not, only the text about the
        // common data is added, since that one already tells the user to restart.
        if (!DbGlobals->ReopenCommon())
            failure += u"\r\r"_s + commonClosedText();
        else if (herdWasOpen && !OpenHerd(a, h, false))
            failure += u"\r\r"_s + herdClosedText();
        UpdateStatusPanels(7);
        UpdateMenuItems();
        // The wait cursor would otherwise last to the end of the method and lie over the message
        // box.
        wait.restore();
        ShellMessage(failure, smError);
        return;
    }
    if (DbGlobals->OpenCommon(true)) {
        bool opened = false;
        const int a = Globals->IDFORNR, h = Globals->IDBESNR;
        // The restored register may be older than the herd. With association 7 and herd 123 in it,
        // that herd is opened; if it is missing, the user is told and opened stays false, which
        // leads to one of the two choices below. With either number 0 there is nothing to open and
        // nothing to tell.
        if (a > 0 && h > 0 && herd::HerdExists(a, h))
            opened = OpenHerd(a, h, true);
        else if (a > 0 && h > 0)
            ShellMessage(u"Den aktuella besättningen saknas i besättningsregistret men databasen finns kvar."_s +
                             u"\r"_s + u"Återställ gemensam data igen eller lägg till besättningen på nytt!"_s,
                         smInformation);
        // An empty register is handled apart, since there is then no herd to choose from.
        if (herd::CountHerds() == 0)
            SelectHerdNoneRegistered();
        else if (!opened)
            SelectHerdAfterFailedOpen();
    }
    UpdateMenuItems();
}

// ---------------------------------------------------------------------------
// First activation

bool TMainForm::loadNorForBasicData()
{
    // The caller must have checked that the NorFor object exists. The status text is cleared on
    // failure too, and the exception goes on: FirstActivation ignores it at the first attempt and
    // ends the program at the second.
    TShellNorFor *norFor = ShellNorFor();
    ShowStatusText(statusBar(), kFetching);
    platform::ui::WaitCursor wait;
    bool result = false;
    try {
        result = norFor->OpenBasicData();
    } catch (...) {
        ShowStatusText(statusBar(), QString());
        throw;
    }
    ShowStatusText(statusBar(), QString());
    return result;
}

void TMainForm::endApplication()
{
    // Set first, so that closeEvent accepts the closing without question, window checks or backup.
    // The quit is queued, which lets the calling method return before the event loop ends.
    applicationEnded_ = true;
    StartCursor.reset();
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TMainForm::RestorePlacement()
{
    const QRect screen = this->screen() ? this->screen()->geometry() : QRect(0, 0, 800, 600);
    bool maximized = false;
    // The default is 800 by 600 in the middle of the screen: on 1920 by 1080 this gives top 240
    // and left 560. On a screen smaller than that, the negative offset is raised to 0.
    int top = qMax(0, (screen.height() - 600) / 2), height = 600;
    int left = qMax(0, (screen.width() - 800) / 2), width = 800;
    if (Globals) {
        try {
            const platform::IniFile ini(Globals->IniFileName, platform::IniFile::Mode::WriteThrough);
            const QString s = u"Fönster"_s;
            // The defaults above are passed in, so a value missing from the file keeps its
            // default. A failed read is ignored and the window still opens.
            maximized = ini.ReadBool(s, u"Maximized"_s, false);
            top = ini.ReadInteger(s, u"Top"_s, top);
            height = ini.ReadInteger(s, u"Height"_s, height);
            left = ini.ReadInteger(s, u"Left"_s, left);
            width = ini.ReadInteger(s, u"Width"_s, width);
        } catch (const std::exception &) {
        }
    }
    if (maximized) {
        showMaximized();
    } else {
        // The window is shown before it is measured, because the width of its frame and title bar
        // is known only once the window system has given it one.
        showNormal();
        // a placement stored on a larger screen, or on one no longer there, comes back inside the screen
        const QRect stored(left, top, width, height);
        const QRect outer = frameGeometry(), inner = geometry();
        // The frame's thickness on each side: with the outer left at 100 and the inner left at
        // 108, the left margin is 8. setGeometry places the inner area, so KeepInside needs these
        // margins to keep the title bar on the screen as well.
        const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                             outer.bottom() - inner.bottom());
        setGeometry(platform::ui::KeepInside(stored, frame, platform::ui::ScreenAreaAt(stored.center())));
    }
    QApplication::processEvents();
}

void TMainForm::SavePlacement()
{
    if (!Globals)
        return;
    try {
        platform::IniFile ini(Globals->IniFileName, platform::IniFile::Mode::WriteThrough);
        const QString s = u"Fönster"_s;
        // The bounds the window has now, maximised or not.
        const QRect r = geometry();
        ini.WriteBool(s, u"Maximized"_s, isMaximized());
        ini.WriteInteger(s, u"Top"_s, r.top());
        ini.WriteInteger(s, u"Height"_s, r.height());
        ini.WriteInteger(s, u"Left"_s, r.left());
        ini.WriteInteger(s, u"Width"_s, r.width());
    } catch (const std::exception &) {
    }
}

void TMainForm::FirstActivation()
{
    if (!firstActivationPending_)
        return;
    // Cleared before anything else, because the steps below run event loops. showEvent may have
    // queued this method more than once, and a later call then returns at the test above.
    firstActivationPending_ = false;
    RestorePlacement();

    // The local NorFor database is looked at before anything uses it: a damaged
    // one is made anew on the user's yes, else the program ends.
    if (Globals && !CheckNorForDatabaseAtStart(Globals->NorForDBHost, Globals->NorForDBName)) {
        endApplication();
        return;
    }

    // Held by a QPointer because the splash may close and be deleted while the data is loading;
    // each later use tests it first.
    QPointer<TSplashDlg> splash = new TSplashDlg(this, SplashMilliseconds);
    splash->show();
    splash->repaint();

    if (Globals && !Globals->NorForDBHost.isEmpty() && !Globals->NorForDBName.isEmpty()) {
        try {
            // Only an existing database is reindexed, and a failure does not stop the start.
            if (DatabaseExists(Globals->NorForDBHost, Globals->NorForDBName))
                RebuildAllIndexesOf(Globals->NorForDBHost, Globals->NorForDBName, true);
        } catch (...) {
        }
    }
    TShellNorFor *norFor = ShellNorFor();
    if (norFor) {
        // A failure is not shown here. The test for a data module and a login further down decides
        // whether it matters.
        try {
            norFor->CreateDataModule();
            loadNorForBasicData();
        } catch (...) {
        }
    } else {
        SHELL_TRACE(u"NorFor data module not available: basic data not loaded"_s);
    }

    // The start waits until the splash has closed. The loop is entered only while the splash is
    // visible, since its closed signal is what ends the loop: with a splash already gone it would
    // wait without end.
    if (splash) {
        QEventLoop wait;
        connect(splash, &TSplashDlg::closed, &wait, &QEventLoop::quit);
        if (splash && splash->isVisible())
            wait.exec();
    }

    // Without a data module or a login, a synchronisation is tried to provide them. If no such
    // window is registered the start goes on, if the run fails the program ends, and after a
    // success the basic data is loaded once more.
    if (norFor && (!norFor->DataModuleExists() || !norFor->LoggedIn())) {
        if (!IsWindowRegistered(wnd::Synchronize)) {
            SHELL_TRACE(u"No NorFor login and no synchronisation available: the start goes on"_s);
        } else if (!RunSynchronize(8)) {
            ShellMessage(u"Synkronisering slutfördes inte. Programmet kommer att avslutas!"_s, smInformation);
            endApplication();
            return;
        } else {
            try {
                // The first attempt may have made the module and failed only later, so it is
                // created only when missing.
                if (!norFor->DataModuleExists())
                    norFor->CreateDataModule();
                loadNorForBasicData();
            } catch (...) {
                ShellMessage(u"Fel vid anslutning till NorForOffline: "_s + ExceptionText(std::current_exception()) +
                                 u"\r\r"_s + u"Programmet kommer att avslutas!"_s,
                             smError);
                endApplication();
                return;
            }
        }
    }

    SelectHerdAtStart();
    setEnabled(true);
    if (DbGlobals && DbGlobals->CommonVersionError)
        DbGlobals->ShowVersionError(u"Common"_s, true);
    StartCursor.reset();
    UpdateMenuItems();
}

// ---------------------------------------------------------------------------
// Shutdown

bool TMainForm::FormCloseQuery()
{
    // what every window holds typed is settled before the question, not under
    // it: a refusal or a failed write is told once by its window, which stays
    // in front with its text, and the program stays without a question
    if (!SettleOpenWindows(false) || !CanLeaveActiveChild())
        return false;
    // Reached only when no window holds unsettled input, so a yes here can go straight on to
    // FormClose.
    return ShellMessage(u" Avsluta Quelmira ? "_s, smConfirmation, sbYesNo) == srYes;
}

// False means that some window stayed open and the program must go on running; windows closed
// before that one are not opened again. The databases are closed only after the last window has
// gone, since windows may still write while closing.
bool TMainForm::FormClose()
{
    // each window closes through its own close handling: the stay-on-top
    // editors and the notes first, then the data windows, the active one first
    for (const QPointer<QWidget> &window : {herdFeedEditor_, norForView_, QPointer<QWidget>(memo_.data())})
        if (window && !window->close()) {
            window->raise();
            window->activateWindow();
            return false;
        }
    ProcessPendingMessages();
    // Looked up anew each round, because closing one window changes which is active. With none
    // active, the last child is taken, until no child is left.
    while (TShellChild *child = ActiveChild() ? ActiveChild() : (Children().isEmpty() ? nullptr : Children().last())) {
        const QPointer<TShellChild> closing = child;
        CloseChild(child);
        ProcessPendingMessages();
        // A null pointer means the window is already deleted, and Closing() that it is on its way
        // out; both let the loop go on. A window that is neither has refused, and without this
        // exit the loop would try the same one for ever.
        if (closing && !closing->Closing()) {
            // it told why it stays: the program stays with it
            showHeldChild(*closing);
            return false;
        }
    }
    if (DbGlobals) {
        DbGlobals->CloseCommon();
        DbGlobals->CloseCurBes();
    }
    QuitHelp();
    if (DbGlobals)
        DbGlobals->BackupOnExit(statusBar());
    return true;
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // FormClose handles pending messages, so another close event can arrive while it runs.
    // closing_ lets that one through without a second question.
    if (applicationEnded_ || closing_) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    closing_ = true;
    if (!FormClose()) {
        // Reset after a refusal, so that the next attempt to close asks and settles everything
        // again.
        closing_ = false;
        event->ignore();
        return;
    }
    event->accept();
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (RunFirstActivation && firstActivationPending_)
        QMetaObject::invokeMethod(this, &TMainForm::FirstActivation, Qt::QueuedConnection);
}

} // namespace shell
