/*
 * Answers Windows-style system questions from what a Linux machine offers: named locks, a registry
 * store, standard folders, the kernel's route tables and the folders of database instances.
 * Process, lock and version calls are handed on to the platform layer with little added. The
 * service queries share one path: checkService refuses another machine or a service without a
 * usable instance folder by raising, and after that the state or display name is worked out from
 * the service name. The file and folder functions report failure by an empty text or false.
 */
#include "CommonSql/ExtSystem.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileReplace.h"
#include "platform/core/NamedLock.h"
#include "platform/core/Paths.h"
#include "platform/core/Process.h"
#include "platform/core/RegistryStore.h"
#include "platform/core/TextCodec.h"
#include "platform/core/VersionInfo.h"
#include "platform/sql/Instance.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>

namespace {

// The system texts of the errors the service queries can meet.
const QString kRpcUnavailable = QStringLiteral("RPC-servern är inte tillgänglig.");
const QString kNoSuchService = QStringLiteral("Den angivna tjänsten finns inte som installerad tjänst.");

// Leading backslashes are dropped first, so a UNC-style name such as "\\localhost" compares like
// the plain one. A blank name and "." also mean this machine.
bool isLocalMachine(const QString &machine)
{
    QString m = machine.trimmed();
    while (m.startsWith(u'\\'))
        m.remove(0, 1);
    return m.isEmpty() || m == u'.' || m.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
           || m.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

// Raises the error of a query that cannot reach the service.
void checkService(const QString &machine, const QString &service, const QString &prefix)
{
    // The machine is tested before the service, as the instance folder looked up below says
    // nothing about another computer.
    if (!isLocalMachine(machine))
        throw platform::Exception(prefix + QStringLiteral(" OpenSCManager failed: ") + kRpcUnavailable);
    if (InstanceServiceState(service) == 0)
        throw platform::Exception(prefix + QStringLiteral(" OpenService failed: ") + kNoSuchService);
}

// The prefix is matched without regard to case, but the rest keeps its spelling: "mssql$Abc" gives
// "Abc". A bare "MSSQL$" gives empty text, which the callers treat like a foreign service name.
QString instanceOfService(const QString &service)
{
    static const QString prefix = QStringLiteral("MSSQL$");
    if (!service.startsWith(prefix, Qt::CaseInsensitive))
        return QString();
    return service.mid(prefix.size());
}

// A default route that is up and not on the loopback device. The IPv4 table
// has the columns interface, destination, gateway, flags, ..., mask; the IPv6
// table destination, prefix length, ..., flags, interface.
bool hasDefaultRoute()
{
    constexpr uint kUp = 0x0001, kReject = 0x0200;
    QFile v4(QStringLiteral("/proc/net/route"));
    if (v4.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromLatin1(v4.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // The first line holds the column headings. The IPv6 table has none, so its loop starts at
        // the first line.
        for (const QString &line : lines.mid(1)) {
            const QStringList f = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            // Destination and mask must both be zero: a zero destination with another mask is no
            // default route. The flags are hexadecimal text, hence base 16.
            if (f.size() >= 8 && f[0] != QLatin1String("lo") && f[1] == QLatin1String("00000000")
                && f[7] == QLatin1String("00000000") && (f[3].toUInt(nullptr, 16) & kUp))
                return true;
        }
    }
    QFile v6(QStringLiteral("/proc/net/ipv6_route"));
    if (v6.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromLatin1(v6.readAll()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const QStringList f = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            if (f.size() >= 10 && f[9] != QLatin1String("lo") && f[0] == QString(32, u'0') && f[1] == QLatin1String("00")) {
                // An unreachable default route can be listed as up, so the reject flag has to be
                // tested as well.
                const uint flags = f[8].toUInt(nullptr, 16);
                if ((flags & kUp) && !(flags & kReject))
                    return true;
            }
        }
    }
    return false;
}

} // namespace

bool RunAndWait(const QString &commandLine, int /*showMode*/, const bool *continueFlag, int &exitCode)
{
    return platform::RunCommandLineAndWait(commandLine, QString(), exitCode, continueFlag);
}

bool ShellExecuteAndWait(const QString &file, const QString &parameters, const QString &directory, int &exitCode,
                         const bool *continueFlag, int /*showMode*/)
{
    if (!platform::OpenAndWait(file, parameters, directory, exitCode, continueFlag))
        return false;
    // False therefore has two meanings, not started or ended with another code than 0; exitCode is
    // passed through from the platform call.
    return exitCode == 0;
}

bool MutexExists(const QString &name) { return platform::NamedLockExists(name); }

// The test is the taking of the lock itself. Asking first and taking it afterwards would let two
// programs started together both believe they were alone.
bool OtherInstanceRunning(const QString &name) { return !platform::AcquireNamedLock(name); }

bool IsWindows2000OrLater() { return true; }

void DisableWindowsGhosting() {}

QString GetAppPath(const QString &exeName)
{
    if (exeName.trimmed().isEmpty())
        return QString();
    try {
        const platform::RegistryStore store;
        const QString key = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + exeName;
        const QString registered = store.ReadString(platform::RegistryRoot::LocalMachine, key, QString());
        if (!registered.isEmpty())
            return registered;
    } catch (const platform::Exception &) {
        // a value of another type: fall through to the search path
    }
    // Executable names are case-sensitive on Linux, so a Windows spelling is adapted: "Tool.EXE"
    // is searched for as "tool".
    QString name = exeName.trimmed().toLower();
    if (name.endsWith(QLatin1String(".exe")))
        name.chop(4);
    // A name with a folder in it is not looked for on the search path; for such a name the
    // registry entry above is the sole source.
    if (name.contains(u'/') || name.contains(u'\\'))
        return QString();
    return QStandardPaths::findExecutable(name);
}

QString GetShellFolder(int csidl)
{
    switch (csidl) {
    case 0x0000: // desktop
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case 0x0005: // my documents
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case 0x001A: // application data
    case 0x001C: // local application data
    case 0x0023: // common application data
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    case 0x0024: // the Windows folder
        return platform::paths::configDir();
    case 0x0026: // program files
        return QStringLiteral("/opt");
    default:
        return QString();
    }
}

// 35 is 0x0023 in the switch of GetShellFolder, and 38 below is 0x0026.
QString GetCommonAppDataFolder() { return GetShellFolder(35); }

QString GetProgramFilesFolder() { return GetShellFolder(38); }

QString BrowseForFolder(QWidget *owner, const QString &title, const QString &initialFolder, bool allowNewFolder)
{
    QFileDialog dialog(owner, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::ReadOnly, !allowNewFolder);
    if (!initialFolder.isEmpty())
        dialog.setDirectory(initialFolder);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) gives empty text for an empty selection, where indexing would fail; the directory
    // test below then turns it into the cancelled result.
    const QString chosen = dialog.selectedFiles().value(0);
    return QFileInfo(chosen).isDir() ? chosen : QString();
}

bool SaveTextToFile(const QString &text, const QString &fileName)
{
    try {
        // The added line break is the one LoadTextFileJoined takes off again, so a text saved and
        // loaded gains no empty last line.
        platform::ReplaceFile(fileName, platform::EncodeCp1252(text + u'\n'));
        return true;
    } catch (const platform::EFileWriteError &) {
        return false;
    }
}

QString LoadTextFileJoined(const QString &fileName, const QString &separator)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString text = platform::DecodeUtf8Or1252(file.readAll());
    // The pairs must go first; replacing single carriage returns before them would turn each
    // "\r\n" into two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    if (text.endsWith(u'\n'))
        text.chop(1);
    // Tells an empty file from one with a single line break: the first gives empty text, the
    // second has one empty line and gives one separator.
    if (text.isEmpty() && file.size() == 0)
        return QString();
    QString joined;
    // The separator also follows the last line: lines "a" and "b" with ";" give "a;b;".
    for (const QString &line : text.split(u'\n'))
        joined += line + separator;
    return joined;
}

QString GetVersionInfoValue(const QString &fileName, const QString &valueName)
{
    return platform::version::ReadVersionValue(fileName, valueName);
}

bool IsInternetConnected() { return hasDefaultRoute(); }

QString InstanceFolderOfService(const QString &service)
{
    const QString instance = instanceOfService(service);
    if (instance.isEmpty())
        return QString();
    return platform::sql::instanceFolder(QStringLiteral("(local)\\") + instance);
}

int InstanceServiceState(const QString &service)
{
    const QString folder = InstanceFolderOfService(service);
    if (folder.isEmpty())
        return 0;
    // A folder that exists but cannot be written counts as not installed, so checkService raises
    // for it too.
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable() ? kServiceRunning : 0;
}

int QueryServiceState(const QString &machine, const QString &service)
{
    const platform::ui::WaitCursor cursor;
    checkService(machine, service, QStringLiteral("QueryServiceState"));
    return InstanceServiceState(service);
}

bool IsServiceRunning(const QString &machine, const QString &service)
{
    // A service that is not installed raises in QueryServiceState instead of giving false here.
    return QueryServiceState(machine, service) == kServiceRunning;
}

QString GetServiceDisplayName(const QString &machine, const QString &service)
{
    const platform::ui::WaitCursor cursor;
    checkService(machine, service, QStringLiteral("ServiceDisplayName"));
    // checkService has passed, so the instance name is not empty; it is shown in capitals,
    // "mssql$abc" giving "SQL Server (ABC)".
    return QStringLiteral("SQL Server (%1)").arg(instanceOfService(service).toUpper());
}
