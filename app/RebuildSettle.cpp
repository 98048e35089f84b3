#include "app/RebuildSettle.h"

#include "app/Globals.h"
#include "CommonSql/DbDef.h"

TCutRebuild SettleCutRebuildAtStart(TGlobals &globals, TDbGlobals &db)
{
    const TCutRebuild cut = SettleCutRebuild(db.DbHostName());
    if (cut.Outcome == TCutRebuildOutcome::Finished)
        globals.ReadSettings(true);   // the run's settings file took the place of the one read
    return cut;
}

bool BackupAfterRebuild(TDbGlobals &db) { return db.BackupAllDatabases(db.BackupPath(), nullptr, true, false, true); }
