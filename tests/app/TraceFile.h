#pragma once
// The trace switched on into a file of a temporary folder while the object
// lives (an installation file of its own, app/Trace.h); off again after.

#include "app/Trace.h"

#include "TestSupport.h"

#include <QFile>

namespace testsupport {

class TraceFile {
public:
    TraceFile()
    {
        ResetTraceState();
        SetTraceInstallationFile(dir_.file(QStringLiteral("quelmirainst.ini")));
        QFile ini(dir_.file(QStringLiteral("quelmirainst.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[Special]\nTraceOn=1\nTraceLogFilePath=" + path().toUtf8() + "\n");
        ini.close();
        TraceInit(QStringLiteral("test"), TRACE_LOCATION);
    }
    ~TraceFile()
    {
        ResetTraceState();
        SetTraceInstallationFile(QString());
    }
    TraceFile(const TraceFile &) = delete;
    TraceFile &operator=(const TraceFile &) = delete;

    QString path() const { return dir_.file(QStringLiteral("trace.log")); }
    // The lines written since the trace was switched on (the first, "test", left out).
    QStringList lines() const
    {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList all = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        if (!all.isEmpty())
            all.removeFirst();
        return all;
    }

private:
    TempDir dir_;
};

} // namespace testsupport
