#include "CommonSql/DbErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>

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
        return QStringLiteral("Disken är full, så ändringen kunde inte sparas.") + kCR
               + QStringLiteral("Frigör utrymme på disken och försök igen.");
    case StorageFault::IoError:
        return QStringLiteral("Fel vid läsning från eller skrivning till disken.") + kCR
               + QStringLiteral("Kontrollera att disken har ledigt utrymme och fungerar, och försök igen.");
    case StorageFault::ReadOnly:
        return theDatabase(name) + QStringLiteral(" är skrivskyddad, så ändringen kunde inte sparas.") + kCR + rights;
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
