#pragma once
// The component's offline database: an SQLite file named by the host's
// NorForDBHost/NorForDBName settings. It holds the NorFor reference tables, the
// NorFor feed table, and the herds' feedstuffs, parameter values and mixture
// ingredients. The host hands the component the location and a log sink; the
// component depends on nothing of the program.

#include "norforplan/ReferenceData.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

namespace platform::sql {
class Connection;
}

namespace norforplan {

struct HerdFeedCache;

// Where the component reports what it does (reference-data loads, conflicts of an optimisation ...).
using LogSink = std::function<void(const QString &)>;

// Default settings of the original installation.
inline constexpr const char *kDefaultNorForDBHost = "(local)\\NORFOR";
inline constexpr const char *kDefaultNorForDBName = "NorForOffline";

// The database file a host and a database name give: "(local)\NORFOR" and "NorForOffline" are
// <databasesRoot>/NORFOR/NorForOffline.sqlite; an absolute host path is the instance folder itself.
// Raises platform::EDatabaseError when the host names no instance or the name is no database name.
QString offlineDatabaseFile(const QString &host, const QString &name);

class OfflineDatabase {
public:
    struct Options {
        QString host = QString::fromLatin1(kDefaultNorForDBHost);
        QString name = QString::fromLatin1(kDefaultNorForDBName);
        QString referenceDataDir;  // empty: defaultReferenceDataDir()
        LogSink log;
    };

    explicit OfflineDatabase(Options options);
    ~OfflineDatabase();
    OfflineDatabase(const OfflineDatabase &) = delete;
    OfflineDatabase &operator=(const OfflineDatabase &) = delete;

    // Opens (creating file and tables when missing) and loads the reference data when the
    // database has none or an older version than the shipped files.
    void open();
    void close();
    bool isOpen() const;

    QSqlDatabase connection() const;
    // The platform connection (transactions, savepoints, raw handle) behind connection().
    platform::sql::Connection &sqlConnection() const;
    QString fileName() const { return file_; }
    QString referenceDataDir() const { return options_.referenceDataDir; }

    // Loads the shipped reference data when missing or outdated; true when it loaded.
    bool ensureReferenceData();
    // Reloads the shipped reference data whatever the stored version.
    void refreshReferenceData();
    ReferenceDataVersion version() const;

    // Rebuilds every index (the program does this once at every start).
    void rebuildIndexes();

    void log(const QString &text) const;

    // A mark that changes with every change of the database's contents: the rows this
    // connection inserted, updated or deleted and the commits of other connections.
    struct DataVersion {
        qint64 own = -1;
        qint64 others = -1;
        bool operator==(const DataVersion &) const = default;
    };
    DataVersion dataVersion() const;
    // True while a transaction of this connection is open.
    bool inTransaction() const;
    // What the calculations keep between calls: the herd's feedstuffs and the animal
    // parameter ids (CalcDocuments.cpp); dropped when the database closes.
    std::shared_ptr<HerdFeedCache> &herdFeedCache() { return herdFeedCache_; }

private:
    Options options_;
    QString file_;
    std::unique_ptr<platform::sql::Connection> connection_;
    std::shared_ptr<HerdFeedCache> herdFeedCache_;
};

} // namespace norforplan
