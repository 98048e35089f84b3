#include "app/AppDbHost.h"

#include "app/GaugeDlg.h"
#include "app/Globals.h"
#include "app/InfoMsgDlg.h"
#include "app/MessageDlg.h"
#include "app/StatusText.h"
#include "app/Trace.h"
#include "CommonSql/DbErrors.h"

#include <QStatusBar>

namespace {
// The database layer shows SQLite's errors as they came; a fault of the disk
// or of a database file reaches the user in Swedish.
QString inSwedish(const QString &text)
{
    const QString swedish = SwedishDatabaseError(text);
    return swedish.isEmpty() ? text : swedish;
}

class GaugeProgress : public TDbProgress {
public:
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
} // namespace

TAppDbHost::~TAppDbHost() { CloseInfoWindow(); }

TDbSettings TAppDbHost::Settings() const
{
    TDbSettings s = TDbHost::Settings();   // the build's version values when the program file has none
    s.DbHostName = globals_.DBHostName;
    s.DbUserName = globals_.DbUserName();
    s.BackupPath = globals_.BackupPath();
    s.BackupServiceDataPath = globals_.BackupServiceDataPath();
    s.BackupServiceLocalDataPath = globals_.BackupServiceLocalDataPath();
    s.UseBackupService = globals_.UseBackupService();
    s.NoAutoBackup = globals_.Param1;
    s.AutoBackupMaxGenerations = globals_.AutoBackupMaxGenerations;
    s.SkipRestoreChecks = globals_.Param2;
    s.DbMonitor = globals_.DBMonitorMoskel;
    s.InstIniFile = globals_.InstIniFileName;
    s.IniFile = globals_.IniFileName;
    if (const QString v = globals_.GetDatabaseVersion(); !v.isEmpty())
        s.DatabaseVersion = v;
    if (const QString v = globals_.GetShortName(); !v.isEmpty())
        s.ShortName = v;
    if (const QString v = globals_.GetProductName(); !v.isEmpty())
        s.AppTitle = v;
    return s;
}

void TAppDbHost::PlainMessage(const QString &text, TDbMsgKind kind, int helpContext)
{
    platform::ui::MessageDlg(inSwedish(text), TMsgDlgType(kind), mbOKOnly, helpContext);
}

int TAppDbHost::MessageDlg(const QString &text, TDbMsgKind kind, TDbMsgButtons buttons, int helpContext)
{
    return ShowMessageDlg(inSwedish(text), TMsgDlgType(kind), TMsgDlgButtons(buttons), helpContext);
}

void TAppDbHost::Trace(const QString &text, const char *file, int line)
{
    ::Trace(text, QStringLiteral("(%1, line %2)").arg(QString::fromUtf8(file)).arg(line));
}

void TAppDbHost::StatusText(QWidget *statusBar, const QString &text)
{
    ShowStatusText(qobject_cast<QStatusBar *>(statusBar), text);
}

void TAppDbHost::ShowInfoWindow(const QString &caption, const QString &text)
{
    if (!info_)
        info_ = new TInfoMsgDlg;
    info_->setWindowTitle(caption);
    info_->SetInfo(text);
    info_->ShowNow();
}

void TAppDbHost::CloseInfoWindow()
{
    delete info_.data();
}

std::unique_ptr<TDbProgress> TAppDbHost::NewProgress() { return std::make_unique<GaugeProgress>(); }
