#pragma once
// What ties a converted installation to the main program: the version stamp
// of every database the conversion walked, and the finishing steps after a
// run in which every table converted: the old settings file taken over, the
// old herd register renamed so that the main program finds no old data any
// more, the settings migrated and the rebuild version written.
//
// The finishing steps change nothing in place until the run is whole: the
// settings steps work on a prepared copy beside the settings file, and the
// run's mark (CommonSql/RebuildRun.h) takes the renames that put it in place
// and give the old herd register its new name before they are done, so a
// run cut off before them is undone and one cut off in them is finished.

#include "CommonSql/RebuildRun.h"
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
// Step 2: BESREG.DBF and BESREG.MDX, as found, to be renamed "_" + their
// names; a file that is missing or whose new name is taken is left out.
QList<TRebuildRename> OldHerdRegisterRenames(const QString &ktoDataPath);
// Step 3: the old folder keys removed, KommURL written and the logo pointed
// into the images folder. False on an error.
bool MigrateSettings(const TRebuildSettings &settings);
// Step 4: `Rekonstruktion` `Version` = the rebuild program's DatabaseVersion.
bool WriteRebuildVersion(const TRebuildSettings &settings);

// The prepared settings file beside the settings file; a run that is undone
// removes it.
QString PreparedSettingsFile(const QString &iniFile);

// The four steps, each in its own error guard: steps 1, 3 and 4 on the
// prepared settings file, which then takes the settings file's place together
// with the renames of step 2, through the mark of the run on the server's
// folder of databases. Raises platform::Exception when the mark cannot be
// written: the run is then not whole.
void RunFinishingSteps(const TRebuildSettings &settings, const QString &server);

} // namespace rebuild
