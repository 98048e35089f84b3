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
    case StorageFault::ReadOnly:
        return theDatabase(name) + QStringLiteral(" är skrivskyddad.") + kCR + rights;
    case StorageFault::Damaged:
        return theDatabase(name) + QStringLiteral(" är skadad och måste återställas från en säkerhetskopia.") + kCR + kCR
               + (name.isEmpty() ? QStringLiteral("Välj Arkiv - Återställning.") : RestoreAdvice(name));
    case StorageFault::CannotOpen:
        return theDatabase(name) + QStringLiteral(" kan inte öppnas.") + kCR
               + QStringLiteral("Kontrollera att filen finns och att disken har ledigt utrymme.") + kCR + rights;
    }
    return QString();
}

QString SwedishDatabaseError(const QString &message, const QString &database)
{
    return SwedishDatabaseError(platform::sql::faultOfText(message), database);
}

QString SwedishDatabaseError(int sqliteResultCode, const QString &database)
{
    return SwedishDatabaseError(platform::sql::faultOfResultCode(sqliteResultCode), database);
}

QString SwedishDatabaseError(const QSqlError &error, const QString &database)
{
    return SwedishDatabaseError(platform::sql::faultOf(error), database);
}

QString DatabaseFolderFailureText(const QString &folder, const QString &error)
{
    const QString head = QStringLiteral("Databaserna i mappen ") + QDir::toNativeSeparators(folder)
                         + QStringLiteral(" kan inte användas.") + kCR + kCR;
    // what SQLite met (a full disk, a damaged master), else what the folder itself refuses;
    // SQLite calls a full disk a write error where it grows its shared-memory file
    StorageFault fault = platform::sql::faultOfText(error);
    if (fault == StorageFault::IoError && QStorageInfo(folder).isValid() && QStorageInfo(folder).bytesAvailable() == 0)
        fault = StorageFault::DiskFull;
    if (const QString cause = SwedishDatabaseError(fault, folder + QStringLiteral("/master.sqlite")); !cause.isEmpty())
        return head + cause;
    try {
        const platform::FileReplacement probe(folder + QStringLiteral("/.probe"), platform::MissingFolder::Create);
    } catch (const platform::EFileWriteError &e) {
        switch (e.fault()) {
        case platform::FileFault::DiskFull:
            return head + SwedishDatabaseError(StorageFault::DiskFull);
        case platform::FileFault::IoError:
            return head + SwedishDatabaseError(StorageFault::IoError);
        case platform::FileFault::ReadOnly:
            return head + QStringLiteral("Mappen är skrivskyddad.") + kCR
                   + QStringLiteral("Kontrollera att du har behörighet att skriva i mappen.");
        case platform::FileFault::None:
        case platform::FileFault::Other: break;
        }
    }
    return head + QStringLiteral("Kontrollera att mappen kan skapas och skrivas och försök igen!");
}
