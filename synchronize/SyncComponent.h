#pragma once
// What the synchronisation needs of the NorFor Plan component: the version
// check and software download, emptying the local database, the exchange with
// the NorFor servers and the empty reply document. The program's component
// (norforplan::ComXmlClient) stands behind it; TSynchronizeRun takes the
// component from a factory, which tests may replace.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TSyncComponent {
public:
    virtual ~TSyncComponent() = default;
    virtual bool IsNewVersionAvailable(const QString &token) = 0;
    virtual bool IsNewVersionFetched(const QString &token) = 0;
    virtual QStringList GetNewSoftwareLines(const QString &token) = 0;
    virtual void ClearLocalDatabase() = 0;
    virtual QString Synchronize(const QString &token, const QList<qint64> &herds) = 0;
    virtual QString DownloadOnly(const QString &token, const QList<qint64> &herds) = 0;
    virtual QString GetEmptyDataSet(const QString &name) = 0;
};

using TSyncComponentFactory = std::function<std::unique_ptr<TSyncComponent>()>;

class TGlobals;
namespace norforplan {
struct ComponentSettings;
}

// The component's settings from the settings object (`NorForDBHost`,
// `NorForDBName`; its log lines go to the trace).
norforplan::ComponentSettings SyncComponentSettings(const TGlobals &globals);
// The program's component (norforplan::ComXmlClient) behind the interface.
std::unique_ptr<TSyncComponent> NewComXmlSyncComponent(const norforplan::ComponentSettings &settings);

// The factory the dialog uses: the one set, else the program's component
// with the settings of the settings object.
TSyncComponentFactory SyncComponentFactory();
// Replaces the factory (tests); an empty factory restores the default.
void SetSyncComponentFactory(TSyncComponentFactory factory);
