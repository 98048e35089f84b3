#pragma once
// What a start of the program or of the rebuild program does around a
// conversion run found cut off (CommonSql/RebuildRun.h): a run finished in
// its renames has put its settings file in the place of the one read, so the
// settings are read again; and a rebuild is followed by a backup of every
// database, as after a hand-over that nothing cut off.

#include "CommonSql/RebuildRun.h"

class TGlobals;
class TDbGlobals;

// Settles the mark of the folder of the databases; the settings are read
// again when the run was finished.
TCutRebuild SettleCutRebuildAtStart(TGlobals &globals, TDbGlobals &db);

// Every database backed up into the backup folder, marked for backup or not,
// with the progress window and a message for each database that fails, and
// without the closing message. False when one failed.
bool BackupAfterRebuild(TDbGlobals &db);
