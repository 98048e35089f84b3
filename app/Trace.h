#pragma once
// The trace log: one time-stamped line per call, appended to the trace file
// while tracing is switched on in the installation file ("quelmirainst.ini",
// section `Special`, keys `TraceOn` and `TraceLogFilePath`). The file is opened
// and closed for every line. Tracing never throws into the caller: a missing
// folder switches it off (with one warning per process), any other failure to
// write switches it off silently.
//
//     Trace(QStringLiteral("StartTransaction(CurBesTransaction) ") + name, TRACE_LOCATION);

#include <QDateTime>
#include <QString>

#include <functional>

// The calling code's source position in the form the trace expects:
// "(<source file path>, line <n>)".
#define TRACE_LOCATION QStringLiteral("(" __FILE__ ", line " QT_STRINGIFY(__LINE__) ")")

// Re-reads `TraceOn` and `TraceLogFilePath`, then writes one line like Trace.
// The first call that finds the trace folder missing (after trying to create
// it) shows "Loggning avstängd eftersom '<folder>/' saknas!" and leaves
// tracing off.
void TraceInit(const QString &text, const QString &location);

// Writes one line when tracing is on; nothing otherwise.
void Trace(const QString &text, const QString &location);

// Runs `work`, whose failure the user need not hear of (a window saving its
// layout as it closes): an exception goes no further than the trace line
// "<what>: <the exception's text>" at `location`. Whether `work` ran through.
bool RunOrTrace(const QString &what, const std::function<void()> &work, const QString &location);

// "{yyyy-MM-dd HH:mm:ss.zzz} [<file> line <n>] <text>" (without line end).
QString TraceLine(const QDateTime &time, const QString &location, const QString &text);
// The source position of a location: "GrpEdit line 232" for
// "... (<folders>/GrpEdit, line 232)"; a location without ", line " gives its
// file-name part, an empty one an empty text.
QString TraceSourcePosition(const QString &location);

bool TraceIsOn();
QString TraceFilePath();
// The trace file when `TraceLogFilePath` is absent: "Quelmira.log" in the
// user's cache folder.
QString DefaultTraceFilePath();

// The installation file TraceInit reads; empty restores the default (the
// program folder's "quelmirainst.ini"). Used by tests and tools.
void SetTraceInstallationFile(const QString &path);
// Puts the trace state back as at process start (off, no path, first-call
// flag set). For tests.
void ResetTraceState();
