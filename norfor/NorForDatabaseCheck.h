#pragma once
// The local NorFor database (the component's offline database) at start and in
// the messages of its faults. It is checked at every start as Common is, and a
// damaged file is never used: the user is asked whether it is to be made anew.
// Yes keeps the damaged file beside it ("NorForOffline skadad <date time>.sqlite")
// and the component makes a new one from the shipped reference data and feed
// table at its first use; the herds' feedstuffs come back from the NorFor server
// with the next synchronisation, so only changes never synchronised are lost.
// No ends the start and leaves the file as it is.

#include <QString>

// The question put for a damaged local NorFor database file.
QString DamagedNorForDatabaseQuestion(const QString &file);

// Checks the local NorFor database that the host and database name settings
// name. True when the start may go on: the file is sound, missing (the
// component makes it), left unmade by a start cut off while the component
// made it (dropped without a word, for the component to make it anew), or
// damaged and set aside on the user's yes.
bool CheckNorForDatabaseAtStart(const QString &host, const QString &name);

// The Swedish text of a fault of the storage under the local NorFor database
// (damaged, a full disk, no rights) named in an error message; empty when the
// message names none.
QString NorForDatabaseErrorText(const QString &message);
