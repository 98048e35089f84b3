#include "norforplan/OfflineDatabase.h"

#include "norforplan/OfflineSchema.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Paths.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace norforplan {
namespace {

QString nextConnectionName()
{
    static QAtomicInteger<int> counter;
    return QStringLiteral("norforplan-offline-%1").arg(counter.fetchAndAddOrdered(1) + 1);
}

void pragma(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw platform::EDatabaseError(q.lastError().text());
}

} // namespace

QString instanceFolder(const QString &host)
{
    const QString h = host.trimmed();
    if (QDir::isAbsolutePath(h) && !h.startsWith(QLatin1String("\\\\")))
        return QDir::cleanPath(h);
    // "(local)\NORFOR", ".\NORFOR", "localhost\NORFOR", "SERVER\NORFOR": the instance part names the
    // folder; a host without an instance is the default instance.
    const int slash = h.lastIndexOf(QLatin1Char('\\'));
    QString instance = slash >= 0 ? h.mid(slash + 1) : QString();
    if (instance.isEmpty())
        instance = QStringLiteral("MSSQLSERVER");
    return platform::paths::join(platform::paths::databasesRoot(), instance.toUpper());
}

QString offlineDatabaseFile(const QString &host, const QString &name)
{
    return platform::paths::join(instanceFolder(host), name.trimmed() + QStringLiteral(".sqlite"));
}

OfflineDatabase::OfflineDatabase(Options options)
    : options_(std::move(options)), connectionName_(nextConnectionName())
{
    if (options_.referenceDataDir.isEmpty())
        options_.referenceDataDir = defaultReferenceDataDir();
    file_ = offlineDatabaseFile(options_.host, options_.name);
}

OfflineDatabase::~OfflineDatabase() { close(); }

void OfflineDatabase::log(const QString &text) const
{
    if (options_.log)
        options_.log(text);
}

void OfflineDatabase::open()
{
    if (isOpen())
        return;
    const QString folder = QFileInfo(file_).absolutePath();
    if (!QDir().mkpath(folder))
        throw platform::EFCreateError(QStringLiteral("Kan inte skapa mappen %1").arg(folder));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        db.setDatabaseName(file_);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (!db.open()) {
            const QString err = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName_);
            throw platform::EDatabaseError(err);
        }
    }
    try {
        QSqlDatabase db = connection();
        pragma(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        pragma(db, QStringLiteral("PRAGMA busy_timeout=10000"));
        createSchema(db);
        ensureReferenceData();
    } catch (...) {
        close();
        throw;
    }
}

void OfflineDatabase::close()
{
    if (!QSqlDatabase::contains(connectionName_))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

bool OfflineDatabase::isOpen() const
{
    return QSqlDatabase::contains(connectionName_) && QSqlDatabase::database(connectionName_, false).isOpen();
}

QSqlDatabase OfflineDatabase::connection() const
{
    if (!isOpen())
        throw platform::EDatabaseError(QStringLiteral("The NorFor offline database is not open"));
    return QSqlDatabase::database(connectionName_, false);
}

bool OfflineDatabase::ensureReferenceData()
{
    const ReferenceDataVersion shipped = readReferenceDataVersion(options_.referenceDataDir);
    const ReferenceDataVersion stored = storedReferenceDataVersion(connection());
    if (stored.dataVersion == shipped.dataVersion)
        return false;
    refreshReferenceData();
    return true;
}

void OfflineDatabase::refreshReferenceData()
{
    loadReferenceData(connection(), options_.referenceDataDir);
    log(QStringLiteral("NorFor-referensdata version %1 inlästa från %2")
            .arg(version().dataVersion, options_.referenceDataDir));
}

ReferenceDataVersion OfflineDatabase::version() const { return storedReferenceDataVersion(connection()); }

void OfflineDatabase::rebuildIndexes() { pragma(connection(), QStringLiteral("REINDEX")); }

} // namespace norforplan
