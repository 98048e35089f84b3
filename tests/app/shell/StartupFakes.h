/*
 * Stands in for the steps that RunStartup calls, so a test can compare their order and steer their
 * outcome. The steps whose order matters append a tag to one log, while the texts they are given
 * go to separate lists. The public flags are the answers, and their defaults describe a fresh
 * installation that starts without trouble. The outcome of the rebuild step is remembered, because
 * the question about Common is asked again after it.
 */
#pragma once
// The start-up sequence's outside steps as fakes that record the order and
// answer as set; a test or a second process replaces the steps it runs for real.

#include "app/shell/Startup.h"
#include "platform/core/Exceptions.h"

#include <QStringList>

namespace shelltest {

using namespace shell;
using namespace Qt::Literals::StringLiterals;

// Records the steps in order and answers the questions as set.
class FakeSteps : public TStartupSteps {
public:
    QStringList log;
    bool os = true, otherInstance = false, rebuildRunning = false, server = true;
    bool commonExists = false, oldData = false, rebuildOk = true, commonAfterRebuild = true, versionMatches = true;
    bool rebuildCutOff = false;   // with rebuildOk false: the rebuild program was killed
    bool openCommon = true;
    bool openCommonAborts = false;
    TCommandLine commandLine;
    // Left empty, the start goes on; a path here ends it with a message that names the folder.
    QString lockFolder;
    TDatabaseFolderUse folderUse = TDatabaseFolderUse::Ours;
    TCutRebuild cut;

    void TraceInit(const QString &t) override { log << u"traceinit"_s; traces << t; }
    // Leaves no tag in log, like the steps with empty bodies, so the exact comparisons of log do
    // not depend on these calls.
    void Trace(const QString &t) override { traces << t; }
    void ResetFpu() override {}
    bool OsSupported() override { log << u"os"_s; return os; }
    void DisableGhosting() override {}
    void ProbeChartControl() override { log << u"chart"_s; }
    bool OtherInstanceRunning() override { log << u"instance"_s; return otherInstance; }
    QString UnusableLockFolder() override { return lockFolder; }
    void ActivateRunningInstance() override { log << u"activate-running"_s; }
    bool RebuildProgramRunning() override { log << u"rebuild-running?"_s; return rebuildRunning; }
    void ShowMessage(const QString &text, TStartupMsgKind kind) override
    {
        log << u"message"_s;
        messages << text;
    }
    void SetStartCursor() override {}
    void CreateDbGlobals() override { log << u"dbglobals"_s; }
    void CreateGlobals() override { log << u"globals"_s; }
    void ApplyCommandLine(const TCommandLine &c) override { commandLine = c; }
    void InitApplication() override {}
    QString FileVersion() override { return u"6.40.0.1"_s; }
    bool EnsureServerRunning() override { log << u"server"_s; return server; }
    QString DatabaseFolder() override { return u"/data/Quelmira/Databases/QUELMIRA"_s; }
    TDatabaseFolderUse ClaimDatabaseFolder() override { log << u"claim"_s; return folderUse; }
    void RemoveLeftoverFiles() override { log << u"leftovers"_s; }
    TCutRebuild SettleCutRebuild() override
    {
        log << u"cut?"_s;
        return cut;
    }
    QString RebuildProgramFile() override { return u"/opt/quelmira/velkatun"_s; }
    bool CommonExists() override
    {
        log << u"common?"_s;
        // With oldData set and the other defaults, the first call answers false and the one after
        // the rebuild true. Setting commonAfterRebuild to false keeps the second answer false too.
        return commonExists || (rebuilt && commonAfterRebuild);
    }
    bool OldDataExists() override { log << u"olddata?"_s; return oldData; }
    TRebuildProgramEnd RunRebuildProgram() override
    {
        log << u"rebuild"_s;
        // A failed run leaves this false, so CommonExists goes on answering from commonExists
        // alone.
        rebuilt = rebuildOk;
        if (rebuildOk)
            return TRebuildProgramEnd::Done;
        return rebuildCutOff ? TRebuildProgramEnd::CutOff : TRebuildProgramEnd::Failed;
    }
    bool RebuildVersionMatches() override { log << u"version?"_s; return versionMatches; }
    bool OpenCommon() override
    {
        log << u"opencommon"_s;
        // Thrown after the tag is logged, so an aborted opening and a refused one both end on
        // "opencommon".
        if (openCommonAborts)
            throw platform::EAbort();
        return openCommon;
    }
    void BackupAllDatabases() override { log << u"backup-all"_s; }
    void CreateMainWindow() override { log << u"mainwindow"_s; }
    int RunMessageLoop() override { log << u"loop"_s; return 0; }

    QStringList messages, traces;
    bool rebuilt = false;
};


} // namespace shelltest
