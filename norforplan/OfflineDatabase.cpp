/*
 * Binds one SQLite connection to the file that host and name select, and keeps its schema and
 * reference data current. open() creates a missing file, then the tables, then loads the reference
 * data, and this order matters because the load writes into those tables. Schema, version and
 * index work reaches SQLite through sqlConnection(), which raises while the database is closed, so
 * open() has to come first.
 */
#include "norforplan/OfflineDatabase.h"

#include "norforplan/OfflineSchema.h"
#include "platform/core/Exceptions.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Instance.h"

#include <sqlite3.h>

namespace norforplan {

QString offlineDatabaseFile(const QString &host, const QString &name)
{
    const platform::sql::Instance instance(host.trimmed());
    if (host.trimmed().isEmpty() || instance.folder().isEmpty())
        throw platform::EDatabaseError(QStringLiteral("Ingen databasmapp för \"%1\"").arg(host));
    return instance.databaseFile(name.trimmed());
}

OfflineDatabase::OfflineDatabase(Options options)
    : options_(std::move(options)), connection_(std::make_unique<platform::sql::Connection>())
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
    const platform::sql::Instance instance(options_.host.trimmed());
    const QString name = options_.name.trimmed();
    if (!instance.exists(name))
        instance.create(name);
    connection_->open(instance, name);
    // A failure here closes the connection again; otherwise isOpen() would report a half-prepared
    // database and the next open() would return early instead of trying anew.
    try {
        createSchema(connection());
        ensureReferenceData();
    } catch (...) {
        close();
        throw;
    }
}

void OfflineDatabase::close()
{
    herdFeedCache_.reset();
    connection_->close();
}

OfflineDatabase::DataVersion OfflineDatabase::dataVersion() const
{
    sqlite3 *h = sqlConnection().handle();
    DataVersion v;
    v.own = sqlite3_total_changes64(h);
    // PRAGMA data_version: changes with every commit of another connection
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(h, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v.others = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
}

bool OfflineDatabase::inTransaction() const { return sqlConnection().inTransaction(); }

bool OfflineDatabase::isOpen() const { return connection_->isOpen(); }

platform::sql::Connection &OfflineDatabase::sqlConnection() const
{
    if (!isOpen())
        throw platform::EDatabaseError(QStringLiteral("The NorFor offline database is not open"));
    return *connection_;
}

QSqlDatabase OfflineDatabase::connection() const { return sqlConnection().database(); }

bool OfflineDatabase::ensureReferenceData()
{
    const ReferenceDataVersion shipped = readReferenceDataVersion(options_.referenceDataDir);
    const ReferenceDataVersion stored = storedReferenceDataVersion(connection());
    // Any difference leads to a load, not just a lower stored version: stored 7 against shipped 6
    // reloads as well.
    if (stored.dataVersion == shipped.dataVersion)
        return false;
    refreshReferenceData();
    return true;
}

void OfflineDatabase::refreshReferenceData()
{
    // Goes through connection(), so it raises on a closed database before any file is read.
    loadReferenceData(connection(), options_.referenceDataDir);
    log(QStringLiteral("NorFor-referensdata version %1 inlästa från %2")
            .arg(version().dataVersion, options_.referenceDataDir));
}

ReferenceDataVersion OfflineDatabase::version() const { return storedReferenceDataVersion(connection()); }

void OfflineDatabase::rebuildIndexes() { sqlConnection().exec(QStringLiteral("REINDEX")); }

} // namespace norforplan
