#include "app/Trace.h"

#include "app/MessageDlg.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

namespace {
struct TraceState {
    bool on = false;
    QString path;
    bool firstCall = true;
    QString installationFile;   // empty: the program folder's
};

TraceState &state()
{
    static TraceState s;
    return s;
}

QString installationFile()
{
    if (!state().installationFile.isEmpty())
        return state().installationFile;
    return platform::paths::join(platform::paths::programDir(), QStringLiteral("quelmirainst.ini"));
}

// Appends the line; any failure switches tracing off instead of reaching the
// caller's operation.
void writeLine(const QString &text, const QString &location) noexcept
{
    try {
        const QString line = TraceLine(QDateTime::currentDateTime(), location, text) + QStringLiteral("\r\n");
        QFile file(state().path);
        const QByteArray bytes = line.toUtf8();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size()) {
            qWarning("Trace: cannot write %s (%s); tracing switched off", qPrintable(state().path),
                     qPrintable(file.errorString()));
            state().on = false;
        }
    } catch (...) {
        state().on = false;
    }
}
} // namespace

QString TraceSourcePosition(const QString &location)
{
    static const QString marker = QStringLiteral(", line ");
    const int at = location.indexOf(marker);
    const QString head = at >= 0 ? location.left(at) : location;
    const QString rest = at >= 0 ? location.mid(at + 1) : QString();
    const int sep = qMax(head.lastIndexOf(QLatin1Char('\\')), head.lastIndexOf(QLatin1Char('/')));
    QString position = head.mid(sep + 1) + rest;
    const int close = position.indexOf(QLatin1Char(')'));
    if (close >= 0)
        position.truncate(close);
    return position;
}

QString TraceLine(const QDateTime &time, const QString &location, const QString &text)
{
    return QStringLiteral("{") + time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral("} [")
           + TraceSourcePosition(location) + QStringLiteral("] ") + text;
}

QString DefaultTraceFilePath()
{
    return platform::paths::join(platform::paths::cacheDir(), QStringLiteral("Quelmira.log"));
}

void TraceInit(const QString &text, const QString &location)
{
    TraceState &s = state();
    try {
        const platform::IniFile ini(installationFile());
        s.on = ini.ReadBool(QStringLiteral("Special"), QStringLiteral("TraceOn"), false);
        s.path = ini.ReadString(QStringLiteral("Special"), QStringLiteral("TraceLogFilePath"), DefaultTraceFilePath());
    } catch (...) {
        s.on = false;
        return;
    }
    if (!s.on)
        return;
    const QString folder = QFileInfo(s.path).absolutePath();
    if (s.firstCall)
        QDir().mkpath(folder);
    if (QFileInfo(folder).isDir()) {
        writeLine(text, location);
        return;
    }
    s.on = false;
    if (s.firstCall) {
        s.firstCall = false;
        ShowMessageDlg(QStringLiteral("Loggning avstängd eftersom '") + QDir::toNativeSeparators(folder)
                           + QDir::separator() + QStringLiteral("' saknas!"),
                       mtError, mbOKOnly);
    }
}

void Trace(const QString &text, const QString &location)
{
    if (state().on)
        writeLine(text, location);
}

bool RunOrTrace(const QString &what, const std::function<void()> &work, const QString &location)
{
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        Trace(what + QStringLiteral(": ") + QString::fromUtf8(e.what()), location);
    } catch (...) {
        Trace(what + QStringLiteral(": unknown error"), location);
    }
    return false;
}

bool TraceIsOn() { return state().on; }

QString TraceFilePath() { return state().path; }

void SetTraceInstallationFile(const QString &path) { state().installationFile = path; }

void ResetTraceState()
{
    const QString installation = state().installationFile;
    state() = TraceState();
    state().installationFile = installation;
}
