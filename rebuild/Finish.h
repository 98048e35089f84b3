#pragma once
// What ties a converted installation to the main program: the version stamp
// of every database the conversion walked, and the finishing steps after a
// run in which every table converted: the old settings file taken over, the
// old herd register renamed so that the main program finds no old data any
// more, the settings migrated and the rebuild version written.

#include "CommonSql/SqlUtils.h"

#include <QString>

namespace rebuild {

// The folders and files the conversion works on (from the settings object).
struct TRebuildSettings {
    QString KtoDataPath;       // the old dBase data
    QString DataPath;          // the data folder
    QString IniFile;           // the data folder's "quelmira.ini"
    QString ImagesPath;        // the data folder's "Images"
    QString DatabaseVersion;   // the rebuild program's DatabaseVersion ("6.00")
    QString PortalURL;         // the maker's web entry page (KommURL)
};

// Stamps the database with the version (the stamp the update scripts read).
// True when it was written; on an error raises when `reraise`, else false.
bool CreateDBVersionProc(TSqlConnection *connection, const QString &version, bool reraise);

// The root folder of the old installation: two levels above the old data
// folder ("C:\Brunvall\Quelmira\Data" gives C:\Brunvall, ".../Old/Prog/Data"
// gives .../Old).
QString OldInstallFolder(const QString &ktoDataPath);

// Step 1: the old installation's "Quelmira/quelmira.ini" (found in any case)
// copied over the data folder's settings file with its own date. False when
// there was nothing to copy or the copy failed.
bool CopyOldSettingsFile(const TRebuildSettings &settings);
// Step 2: BESREG.DBF and BESREG.MDX, as found, renamed "_" + their names. A
// rename that fails (file missing, new name taken) is skipped.
void RenameOldHerdRegister(const QString &ktoDataPath);
// Step 3: the old folder keys removed, KommURL written and the logo pointed
// into the images folder. False on an error.
bool MigrateSettings(const TRebuildSettings &settings);
// Step 4: `Rekonstruktion` `Version` = the rebuild program's DatabaseVersion.
bool WriteRebuildVersion(const TRebuildSettings &settings);

// The four steps in order, each in its own error guard.
void RunFinishingSteps(const TRebuildSettings &settings);

} // namespace rebuild
