#include "CommonSql/DbErrors.h"

#include "platform/core/FileReplace.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QStorageInfo>

using platform::sql::StorageFault;

namespace {

const QString kCR = QStringLiteral("\r");

// "SE001234" from "SE001234", "/x/SE001234.sqlite" or "/x/SE001234.bak".
QString databaseNameOf(const QString &database)
{
    if (database.isEmpty())
        return QString();
    return QFileInfo(database).completeBaseName();
}

// The folder whose rights matter, when the database was named by its file.
QString folderOf(const QString &database)
{
    if (!QDir::isAbsolutePath(database))
        return QString();
    return QDir::toNativeSeparators(QFileInfo(database).absolutePath());
}

QString theDatabase(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("Databasen") : QStringLiteral("Databasen ") + name;
}

} // namespace

QString RestoreAdvice(const QString &databaseName)
{
    QString item;
    if (databaseName.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0)
        item = QStringLiteral("Systemdata...");
    else if (databaseName.compare(QLatin1String("Common"), Qt::CaseInsensitive) == 0)
        item = QStringLiteral("Gemensam data...");
    else
        item = QStringLiteral("Aktuell besättning...");
    return QStringLiteral("Välj Arkiv - Återställning - ") + item;
}

QString SwedishDatabaseError(StorageFault fault, const QString &database)
{
    const QString name = databaseNameOf(database);
    const QString folder = folderOf(database);
    const QString rights = folder.isEmpty() ? QStringLiteral("Kontrollera att du har behörighet att skriva i databasens mapp.")
                                            : QStringLiteral("Kontrollera att du har behörighet att skriva i mappen ")
                                                  + folder + u'.';
    switch (fault) {
    case StorageFault::None:
        return QString();
    case StorageFault::DiskFull:
        return QStringLiteral("Disken är full.") + kCR + QStringLiteral("Frigör utrymme på disken och försök igen.");
    case StorageFault::IoError:
        return QStringLiteral("Fel vid läsning från eller skrivning till disken.") + kCR
               + QStringLiteral("Kontrollera att disken har ledigt utrymme och fungerar, och försök igen.");
    case StorageFault::ReadOnly: {
        // a write-protected file or folder, or rights the user lacks; the next try
        // after the mend writes (a connection opened read-only opens again for writing)
        const QString where = folder.isEmpty()
                                  ? QStringLiteral("databasens fil och kontrollera att du har behörighet att skriva i den "
                                                   "och i databasens mapp.")
                                  : QStringLiteral("filen ") + QDir::toNativeSeparators(QFileInfo(database).absoluteFilePath())
                                        + QStringLiteral(" och kontrollera att du har behörighet att skriva i den och i mappen ")
                                        + folder + u'.';
        return theDatabase(name) + QStringLiteral(" är skrivskyddad.") + kCR + QStringLiteral("Ta bort skrivskyddet från ")
               + where + kCR + QStringLiteral("Försök sedan igen.");
    }
    case StorageFault::Damaged:
        return theDatabase(name) + QStringLiteral(" är skadad och måste återställas från en säkerhetskopia.") + kCR + kCR
               + (name.isEmpty() ? QStringLiteral("Välj Arkiv - Återställning.") : RestoreAdvice(name));
    case StorageFault::CannotOpen:
        return theDatabase(name) + QStringLiteral(" kan inte öppnas.") + kCR
               + QStringLiteral("Kontrollera att filen finns och att disken har ledigt utrymme.") + kCR + rights;
    case StorageFault::Locked:
        // another program holds the file past the busy time-out; a moment later it takes the write
        return theDatabase(name) + QStringLiteral(" används just nu av ett annat program.") + kCR
               + QStringLiteral("Vänta en stund och försök sedan igen.");
    }
    return QString();
}

QString SwedishDatabaseError(const QString &message, const QString &database)
{
    // a lock met on a connection names its database in the message
    return SwedishDatabaseError(platform::sql::faultOfText(message),
                                database.isEmpty() ? platform::sql::lockedDatabaseOf(message) : database);
}

QString SwedishDatabaseError(int sqliteResultCode, const QString &database)
{
    return SwedishDatabaseError(platform::sql::faultOfResultCode(sqliteResultCode), database);
}

QString SwedishDatabaseError(const QSqlError &error, const QString &database)
{
    return SwedishDatabaseError(platform::sql::faultOf(error), database);
}

StorageFault DatabaseFolderFault(const QString &folder, const QString &error, bool *folderReadOnly)
{
    if (folderReadOnly)
        *folderReadOnly = false;
    // What SQLite met (a full disk, a damaged master), else what the folder
    // itself refuses. SQLite calls a full disk a write error where it grows its
    // shared-memory file: a write error where the disk has no room, or where a
    // file made in the folder finds none, is a full disk.
    const StorageFault fault = platform::sql::faultOfText(error);
    if (fault == StorageFault::IoError && QStorageInfo(folder).isValid() && QStorageInfo(folder).bytesAvailable() == 0)
        return StorageFault::DiskFull;
    if (fault != StorageFault::None && fault != StorageFault::IoError)
        return fault;
    try {
        // a page, as SQLite writes to open a database; never put in place
        platform::FileReplacement probe(folder + QStringLiteral("/.probe"), platform::MissingFolder::Create);
        probe.write(QByteArray(4096, '\0'));
    } catch (const platform::EFileWriteError &e) {
        switch (e.fault()) {
        case platform::FileFault::DiskFull: return StorageFault::DiskFull;
        case platform::FileFault::IoError: return StorageFault::IoError;
        case platform::FileFault::ReadOnly:
            if (fault != StorageFault::None)
                break;
            if (folderReadOnly)
                *folderReadOnly = true;
            return StorageFault::ReadOnly;
        case platform::FileFault::None:
        case platform::FileFault::Other: break;
        }
    }
    return fault;
}

QString DatabaseFolderFailureText(const QString &folder, const QString &error)
{
    const QString head = QStringLiteral("Databaserna i mappen ") + QDir::toNativeSeparators(folder)
                         + QStringLiteral(" kan inte användas.") + kCR + kCR;
    bool folderReadOnly = false;
    const StorageFault fault = DatabaseFolderFault(folder, error, &folderReadOnly);
    if (folderReadOnly)
        return head + QStringLiteral("Mappen är skrivskyddad.") + kCR
               + QStringLiteral("Kontrollera att du har behörighet att skriva i mappen.");
    if (fault != StorageFault::None)
        return head + SwedishDatabaseError(fault, folder + QStringLiteral("/master.sqlite"));
    return head + QStringLiteral("Kontrollera att mappen kan skapas och skrivas och försök igen!");
}
