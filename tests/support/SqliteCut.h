#pragma once
// A test's second process cut off as a kill or a power cut would cut it, at a
// chosen moment of SQLite's work on the disk. SQLite's file operations that
// change what is on the disk (a write, a truncation, a sync, the removal of a
// journal) are counted on the databases named, their journals and logs
// included; at the chosen one the process kills itself (SIGKILL) before the
// operation is done. Counted from 1; a cut at 0 only counts, so that a first
// run tells how many operations a piece of work takes.
//
// The parent names the cut in the child's environment (SqliteCutVariable);
// the child installs it before it opens its databases and arms it where the
// work to cut begins.

#include <QString>
#include <QStringList>

namespace testsupport {

// The environment variable and its value for a cut at operation `at` of the
// databases whose files are named (file names, "Common.sqlite").
inline constexpr char kSqliteCutVariable[] = "QUELMIRA_TEST_SQLITE_CUT";
QString SqliteCutValue(int at, const QStringList &databaseFiles);

// Installs the counting as SQLite's default file system when the environment
// names a cut; true then. Connections opened before keep the real one.
bool InstallSqliteCut();
// Counting begins (operations before are not counted).
void ArmSqliteCut();
// The operations counted so far.
int SqliteCutOperations();

// What a cut left of a database, for a test's trace and its tally of the
// states met: "file 0, journal 512, log -" (sizes in bytes, "-" for none).
QString CutFilesLeft(const QString &databaseFile);
// The tables a reader finds in a database's file; -1 when it cannot be read.
int CutTablesIn(const QString &databaseFile);

} // namespace testsupport
