#pragma once
// Where the program's files live on Linux. The Windows folders of the original
// map onto the user's XDG locations; a path a setting names explicitly is used
// as it is by the callers.

#include <QString>

namespace platform::paths {

// The executable's folder: "quelmirainst.ini", sql/, data/ and the WSDL files.
// QUELMIRA_PROGRAM_DIR overrides it (tests, running from the build tree).
QString programDir();
void setProgramDir(const QString &dir);   // empty restores the default

// The user's data location: <XDG data>/Quelmira/Data ("quelmira.ini", herds,
// report file); its sub-folders in the same spirit.
QString dataDir();
QString backupDir();          // Data/Backup
QString kommDataDir();        // Data/KommData
QString oldDataDir();         // Data/KtoData  (old dBase generation)
QString xmlDumpDir();         // Data/Xml      (what "c:\temp\" was for /PRINTXML)
QString backupServiceDir();       // Data/BackupService
QString backupServiceLocalDir();  // Data/BackupService/Local

// The SQL stand-in's instances: <XDG data>/Quelmira/Databases/<INSTANCE>.
QString databasesRoot();

// <XDG config>/Quelmira: "MSKSTAT.INI" and the registry store.
QString configDir();
// <XDG cache>/Quelmira: the trace file "Quelmira.log" and "uppdnorf.bat".
QString cacheDir();

// Joins and normalises with forward slashes.
QString join(const QString &dir, const QString &name);

// The file or folder `name` below `dir` as it exists on disk, each part of
// `name` ("moskel/BESVAR.DBF") found without regard to case, the exact
// spelling first: the old dBase generation named its files in any case.
// Empty when some part does not exist.
QString findNoCase(const QString &dir, const QString &name);

// Creates the folder with its missing parents; true when it exists afterwards.
bool makeDir(const QString &dir);
// Creates the program's own folders in the user's locations (data with its
// backup, KommData and Xml folders, configuration, cache, instance root);
// true when all exist afterwards.
bool makeUserDirs();

} // namespace platform::paths
