#pragma once
// Backups: SQLite's online backup API copies a database (its committed state,
// WAL content included) into a ".bak" file, which is switched to a rollback
// journal and gets the label table `backup_label` (media name, description,
// version). A copy that fails the quick check never becomes a backup. A restore
// checks the file (a database, sound, labelled) and copies it with the backup
// API into a sound target database in one step, so open connections of other
// parts see either the old or the new content, and then drops the label
// there; a damaged or missing target is replaced by renaming (see below).

#include <QString>

namespace platform::sql {

inline constexpr const char *LabelTable = "backup_label";

struct BackupLabel {
    QString mediaName;
    QString description;
    QString version;   // the database's stamped structure version at backup time
};

// Copies the database file into backupFile (replaced atomically when it exists)
// and writes the label (its version is read from the copy). The copy is
// written into a temporary file ".bak-" + six letters beside it, held locked
// while the backup runs; the temporary files that interrupted backups left in
// the folder (that form and its -journal, -wal, -shm, held by no one) are
// removed first. Throws EDatabaseError.
void backupDatabase(const QString &databaseFile, const QString &backupFile, const BackupLabel &label);

// The label of a backup file. Throws EDatabaseError for a missing file, a file
// that is not a database or one without a label.
BackupLabel readBackupLabel(const QString &backupFile);

// Whether a file offered as a backup is a damaged backup: a database file
// (its header is there, or zeroed) whose content cannot be read whole, as a
// backup cut short or with pages overwritten is. A file that never was a
// database, or a sound database without a label, is not.
bool isDamagedBackup(const QString &backupFile);

// Replaces the target database with the backup's content and drops the label
// there. The file is checked first (label and integrity); a refused or failing
// restore leaves the target as it was. A sound target takes the content in one
// step of the backup API, so connections that stay open on it see the new
// content. A damaged or missing target is never opened: the content is written
// beside it and renamed into its place, and what was there (the file with its
// -wal, -shm and -journal companions) is kept aside under the name
// "<name> skadad <yyyyMMdd HHmmss>.sqlite", which is returned (empty when
// nothing was kept). That road is refused while a connection of this process
// has the target open. Throws EDatabaseError.
QString restoreDatabase(const QString &backupFile, const QString &databaseFile);

// Moves a damaged database that no connection of this process has open (the
// file with its -wal, -shm and -journal companions) to the damaged name above,
// so that a new one can be made in its place; returns that name (empty when
// there was no file). Undone when a file cannot be moved. Throws EDatabaseError.
QString setDamagedDatabaseAside(const QString &databaseFile);

// Removes from a backup folder what backups cut short by a killed process
// left: the temporary files ".bak-" + six letters with their -journal, -wal
// and -shm files, unless a running backup holds them. Other files stay.
// Every backup does it first in its folder; the program at start in its own.
// Returns how many files were removed.
int removeLeftBackupFiles(const QString &folder);

// Removes from a folder of databases what restores cut short by a killed
// process left: the hidden copies ".<name>.sqlite.restore-" + six characters
// with their -journal, -wal and -shm files. Other files stay. Only for a
// folder no other process restores into (its programs' lock is held).
// Returns how many files were removed.
int removeLeftRestoreFiles(const QString &folder);

} // namespace platform::sql
