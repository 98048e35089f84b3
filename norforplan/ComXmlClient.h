// norforplan/ComXmlClient.h
#pragma once
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include "norforplan/ComponentError.h"

class TDNDataSet;

namespace norforplan {

class OfflineDatabase;
class ServerStore;

// Where the component keeps its files; the host (the program) fills it from its settings.
struct ComponentSettings {
    QString dbHost = QStringLiteral("(local)\\NORFOR");   // NorForDBHost
    QString dbName = QStringLiteral("NorForOffline");     // NorForDBName
    QString serverStorePath;  // the server store's SQLite file; empty = default in the user's data location
    QString referenceDataDir; // data/norfor; empty = default beside the program
    LogSink log;              // the host's log sink (may be empty)
};

// The NorFor Plan component. Every operation opens the offline database on first use; every failure is a
// ComponentError whose text reaches the caller unchanged. Nothing received is ever run, shown or used as SQL
// text: ids, names and values reach SQLite as bound values only.
class ComXmlClient {
public:
    explicit ComXmlClient(ComponentSettings settings = {});
    ~ComXmlClient();

    QString Login(int countryId);                                            // -> login text
    QString AddNorForFeedStuff(const QString &login, qint64 herd, const QString &norForFormattedId,
                               const QString &name, const QStringList &parameterIds);
    QString CopyHerdFeedStuff(const QString &login, qint64 herd, const QString &herdFormattedId,
                              const QString &newName, const QStringList &parameterIds);
    QString GetHerdFeedStuff(const QString &login, qint64 herd, const QString &formattedId,
                             const QStringList &parameterIds);
    QString UpdateHerdFeedStuffs(const QString &login, qint64 herd, const QString &changedXml,
                                 const QStringList &parameterIds);
    void DeleteHerdFeedStuff(const QString &login, qint64 herd, const QString &formattedId);
    QString CalculateRation(const QString &login, qint64 herd, const QString &animalXml,
                            const QString &rationXml, const QStringList &parameterIds);
    QString GetRecommendations(const QString &login, const QString &animalXml, const QStringList &parameterIds);
    QString GetFSTVersion(const QString &login);
    QString GetFRCVersion(const QString &login);
    QString GetOFCVersion(const QString &login);
    QString OptimizeRation(const QString &login, qint64 herd, const QString &animalXml,
                           const QString &feedstuffXml, const QString &constraintXml, bool autoBalance);
    QString NewMixture(const QString &login, qint64 herd, const QString &herdFeedStuffXml, const QString &recipeXml);
    QString SaveMixture(const QString &login, qint64 herd, const QString &herdFeedStuffXml, const QString &recipeXml);
    QString GetRecipe(const QString &login, qint64 herd, const QString &formattedId);
    QString CalculateFeedingCheck(const QString &login, qint64 herd, const QString &animalXml,
                                  const QString &rationXml, const QStringList &parameterIds,
                                  const QDateTime &when);
    QString GetBasicData(const QString &login);
    bool IsNewVersionAvailable(const QString &token);
    bool IsNewVersionFetched(const QString &token);
    QString GetVersion();
    QStringList GetNewSoftwareLines(const QString &token);
    QString Synchronize(const QString &token, const QList<qint64> &herds);
    QString DownloadOnly(const QString &token, const QList<qint64> &herds);
    void ClearLocalDatabase();
    QString GetEmptyDataSet(const QString &name);

    // The calculation operations for a program that runs the component in its own process:
    // its documents as they stand, the reply as a document (CalcDocuments.h).
    std::unique_ptr<TDNDataSet> CalculateRationDataSet(const QString &login, qint64 herd, TDNDataSet &animals,
                                                       TDNDataSet &ration, const QStringList &parameterIds);
    std::unique_ptr<TDNDataSet> GetRecommendationsDataSet(const QString &login, TDNDataSet &animals,
                                                          const QStringList &parameterIds);
    std::unique_ptr<TDNDataSet> OptimizeRationDataSet(const QString &login, qint64 herd, TDNDataSet &animals,
                                                      TDNDataSet &feedstuffs, TDNDataSet &constraints,
                                                      bool autoBalance);

    // For the component's own files (the calculation operations live in ComXmlClientCalc.cpp).
    OfflineDatabase &Database();
    const LogSink &Log() const;

    ComXmlClient(const ComXmlClient &) = delete;
    ComXmlClient &operator=(const ComXmlClient &) = delete;

    // The server store of this component (opened on first use).
    ServerStore &Store();
    const ComponentSettings &Settings() const { return settings_; }

private:
    // Raises unless the text is a login this component gives.
    void checkLogin(const QString &login) const;
    // Raises the "HerdNotAuthorized" error unless the herd key is valid and not on the store's deny list.
    void checkHerd(qint64 herd);
    QString exchange(const QString &token, const QList<qint64> &herds, bool upload);

    ComponentSettings settings_;
    std::unique_ptr<OfflineDatabase> db_;
    QHash<QString, QString> emptyDocuments_;   // GetEmptyDataSet by name
    std::unique_ptr<ServerStore> store_;
};

// The list helper of the original; with Qt lists it only checks indexes.
class ComHelper {
public:
    QStringList NewBstrArray(int count);
    QString GetBstr(const QStringList &list, int index);
    void SetBstr(QStringList &list, int index, const QString &value);
    QList<qint64> NewInt64Array(int count);
    void SetInt64(QList<qint64> &list, int index, qint64 value);
};

} // namespace norforplan
