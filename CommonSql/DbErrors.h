#pragma once
// The database layer's errors as the user reads them. SQLite words the faults
// of the storage under a database in English ("database or disk is full");
// the user gets them in Swedish, with what he can do about them: free disk
// space, check the rights to the database's folder, restore from a backup.
// Every place where a database error reaches a message box goes through
// TranslateDbErrorText (ExtData.h), which asks here first.

#include "platform/sql/Faults.h"

#include <QString>

class QSqlError;

// The restore command that brings a database back: "Välj Arkiv - Återställning - "
// and "Systemdata..." for "master", "Gemensam data..." for "Common",
// "Aktuell besättning..." for a herd database.
QString RestoreAdvice(const QString &databaseName);

// The Swedish text of a storage fault. `database` names the database, by its
// name ("Common", "SE001234") or by its file; a file also names the folder
// whose rights the user should check. Empty for StorageFault::None.
QString SwedishDatabaseError(platform::sql::StorageFault fault, const QString &database = QString());
// The Swedish text of an error message that holds one of SQLite's storage
// texts ("Backup: database or disk is full"), else an empty text. Without
// `database` a lock names the database its message names.
QString SwedishDatabaseError(const QString &message, const QString &database = QString());
// The same from an SQLite result code or a Qt SQL error.
QString SwedishDatabaseError(int sqliteResultCode, const QString &database = QString());
QString SwedishDatabaseError(const QSqlError &error, const QString &database = QString());

// The storage fault behind an error met in a folder of databases: the fault
// the error names, a write error being a full disk where the folder's disk
// has no room for a file made in it; else what the folder refuses to such a
// file; None when neither names one. The folder is made when it is missing.
// `folderReadOnly` tells a folder that may not be written.
platform::sql::StorageFault DatabaseFolderFault(const QString &folder, const QString &error,
                                                bool *folderReadOnly = nullptr);

// The instance folder of the databases cannot be used (made, written, or its
// master database opened): the folder and the real cause, found from the
// error met and, when that names none, from a file made in the folder.
QString DatabaseFolderFailureText(const QString &folder, const QString &error);
