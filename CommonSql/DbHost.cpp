/*
 * Supplies the silent default host and the single pointer that selects the active one. DbHost()
 * reads that pointer at each call, so a host set later serves the next call, and setting null
 * returns to the default.
 */
#include "CommonSql/DbHost.h"

#include "platform/core/Paths.h"
#include "platform/core/VersionInfo.h"

#include <QCursor>
#include <QGuiApplication>

TDbSettings TDbHost::Settings() const
{
    // Fields not assigned here keep their TDbSettings initializers, such as 30 backup generations.
    TDbSettings s;
    s.BackupPath = platform::paths::backupDir();
    s.BackupServiceDataPath = platform::paths::backupServiceDir();
    s.BackupServiceLocalDataPath = platform::paths::backupServiceLocalDir();
    s.InstIniFile = platform::paths::join(platform::paths::programDir(), QStringLiteral("quelmirainst.ini"));
    s.IniFile = platform::paths::join(platform::paths::dataDir(), QStringLiteral("quelmira.ini"));
    s.DatabaseVersion = platform::version::Quelmira().value(QStringLiteral("DatabaseVersion"));
    s.ShortName = platform::version::Quelmira().value(QStringLiteral("ShortName"));
    return s;
}

void TDbHost::PlainMessage(const QString &, TDbMsgKind, int) {}
// Reports OK whatever the buttons, even for dmbYesNo, though nobody was asked.
int TDbHost::MessageDlg(const QString &, TDbMsgKind, TDbMsgButtons, int) { return DbMrOK; }
void TDbHost::Trace(const QString &, const char *, int) {}
void TDbHost::StatusText(QWidget *, const QString &) {}
void TDbHost::ShowInfoWindow(const QString &, const QString &) {}
void TDbHost::CloseInfoWindow() {}
std::unique_ptr<TDbProgress> TDbHost::NewProgress() { return nullptr; }

namespace {
// Returned by reference so SetDbHost can assign through it; the local static is null before any
// caller can read it.
TDbHost *&installedHost()
{
    static TDbHost *host = nullptr;
    return host;
}
} // namespace

TDbHost &DbHost()
{
    static TDbHost fallback;
    return installedHost() ? *installedHost() : fallback;
}

// Stores the bare pointer, so the host must outlive its use or be replaced before it is destroyed.
void SetDbHost(TDbHost *host) { installedHost() = host; }

