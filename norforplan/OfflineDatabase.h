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

namespace norforplan {

// Where the component reports what it does (reference-data loads, conflicts of an optimisation ...).
using LogSink = std::function<void(const QString &)>;

// Default settings of the original installation.
inline constexpr const char *kDefaultNorForDBHost = "(local)\\NORFOR";
inline constexpr const char *kDefaultNorForDBName = "NorForOffline";

// The instance folder a host setting names: "(local)\NORFOR" is <databasesRoot>/NORFOR; an
// absolute path is used as it is.
QString instanceFolder(const QString &host);

// <instance folder>/<name>.sqlite.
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

private:
    Options options_;
    QString file_;
    QString connectionName_;
};

} // namespace norforplan
