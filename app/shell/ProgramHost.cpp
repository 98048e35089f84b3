/*
 * Adapts the database layer's host interface to the program's own settings, messages and windows.
 * Settings copies the current Globals into a fresh structure on each call, so a structure fetched
 * earlier does not follow later changes. Messages and traces pass on to the shell's support
 * functions after their kinds and buttons are converted. The host owns at most one information
 * window, while each progress window belongs to the caller that asked for it.
 */
#include "app/shell/ProgramHost.h"

#include "app/GaugeDlg.h"
#include "app/Globals.h"
#include "app/InfoMsgDlg.h"
#include "app/StatusText.h"
#include "app/shell/ShellSupport.h"
#include "platform/core/VersionInfo.h"
#include "platform/ui/MainWindowRef.h"

#include <QStatusBar>

using namespace Qt::Literals::StringLiterals;

namespace shell {

namespace {

// Holds its gauge dialog by value: Close only closes the window, and the dialog itself goes when
// the caller releases this object.
class TProgramProgress : public TDbProgress {
public:
    TProgramProgress() : dlg_(platform::ui::mainWindow()) {}
    void SetMax(int steps) override { dlg_.SetMax(steps); }
    void SetCaption(const QString &caption) override { dlg_.setWindowTitle(caption); }
    void SetInfo(const QString &text) override { dlg_.SetInfo(text); }
    void SetGauge(const QString &text) override { dlg_.SetStepText(text); }
    void Show() override { dlg_.ShowNow(); }
    void StepIt() override { dlg_.StepIt(); }
    void Close() override { dlg_.close(); }

private:
    TGaugeProgressDlg dlg_;
};

// Buttons are mapped by name, since the two enumerations need not share numbers. A value not
// listed gives a lone OK button.
unsigned shellButtons(TDbMsgButtons b)
{
    switch (b) {
    case dmbYesNo: return sbYesNo;
    case dmbOKCancel: return sbOKCancel;
    default: return sbOK;
    }
}

} // namespace

// Defaulted here, where TInfoMsgDlg is a complete type; the header only declares it, and deleting
// info_ needs the full definition.
TProgramDbHost::TProgramDbHost() = default;
TProgramDbHost::~TProgramDbHost() = default;

TDbSettings TProgramDbHost::Settings() const
{
    TDbSettings s;
    const TGlobals *g = Globals;
    // Before Globals exists the caller gets the structure's own defaults, without even the
    // application title.
    if (!g)
        return s;
    // An empty host name must not overwrite the structure's default; the short name below follows
    // the same rule.
    if (!g->DBHostName.isEmpty())
        s.DbHostName = g->DBHostName;
    s.BackupPath = g->BackupPath();
    s.BackupServiceDataPath = g->BackupServiceDataPath();
    s.BackupServiceLocalDataPath = g->BackupServiceLocalDataPath();
    s.UseBackupService = g->UseBackupService();
    s.NoAutoBackup = g->Param1;
    s.AutoBackupMaxGenerations = g->AutoBackupMaxGenerations;
    s.SkipRestoreChecks = g->Param2;
    s.DbMonitor = g->DBMonitorMoskel;
    s.InstIniFile = g->InstIniFileName;
    s.IniFile = g->IniFileName;
    s.DatabaseVersion = g->GetDatabaseVersion();
    if (!g->GetShortName().isEmpty())
        s.ShortName = g->GetShortName();
    s.AppTitle = u"Quelmira"_s;
    return s;
}

void TProgramDbHost::PlainMessage(const QString &text, TDbMsgKind kind, int helpContext)
{
    // The cast relies on TDbMsgKind having the same numbers as TShellMsgKind, for example 1 for an
    // error.
    ShellPlainMessage(text, TShellMsgKind(kind), sbOK, helpContext);
}

int TProgramDbHost::MessageDlg(const QString &text, TDbMsgKind kind, TDbMsgButtons buttons, int helpContext)
{
    return ShellMessage(text, TShellMsgKind(kind), shellButtons(buttons), helpContext);
}

void TProgramDbHost::Trace(const QString &text, const char *file, int line) { ShellTrace(text, file, line); }

void TProgramDbHost::StatusText(QWidget *statusBar, const QString &text)
{
    ShowStatusText(qobject_cast<QStatusBar *>(statusBar), text);
}

void TProgramDbHost::ShowInfoWindow(const QString &caption, const QString &text)
{
    // The new window is created before the assignment destroys any earlier one, so a second call
    // replaces the first window.
    info_ = std::make_unique<TInfoMsgDlg>(platform::ui::mainWindow());
    info_->setWindowTitle(caption);
    info_->SetInfo(text);
    info_->ShowNow();
}

void TProgramDbHost::CloseInfoWindow() { info_.reset(); }

std::unique_ptr<TDbProgress> TProgramDbHost::NewProgress() { return std::make_unique<TProgramProgress>(); }

} // namespace shell
