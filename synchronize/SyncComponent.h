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

// The factory the dialog uses; the default makes the program's component
// (null until one is installed, see SetSyncComponentFactory).
TSyncComponentFactory SyncComponentFactory();
// Replaces the factory (the program's start installs the component's; tests a
// fake). An empty factory restores the default.
void SetSyncComponentFactory(TSyncComponentFactory factory);
