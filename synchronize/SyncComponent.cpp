/*
 * Puts norforplan::ComXmlClient behind the TSyncComponent interface and keeps the one factory that
 * supplies such components. SyncComponentFactory returns the factory that was set, or else a
 * default that builds its settings from Globals.
 */
#include "synchronize/SyncComponent.h"

#include "app/Globals.h"
#include "app/Trace.h"
#include "norforplan/ComXmlClient.h"

namespace {

// The program's component behind the synchronisation's interface.
class ComXmlSyncComponent : public TSyncComponent {
public:
    explicit ComXmlSyncComponent(const norforplan::ComponentSettings &settings) : client_(settings) {}
    bool IsNewVersionAvailable(const QString &token) override { return client_.IsNewVersionAvailable(token); }
    bool IsNewVersionFetched(const QString &token) override { return client_.IsNewVersionFetched(token); }
    QStringList GetNewSoftwareLines(const QString &token) override { return client_.GetNewSoftwareLines(token); }
    void ClearLocalDatabase() override { client_.ClearLocalDatabase(); }
    QString Synchronize(const QString &token, const QList<qint64> &herds) override
    {
        return client_.Synchronize(token, herds);
    }
    QString DownloadOnly(const QString &token, const QList<qint64> &herds) override
    {
        return client_.DownloadOnly(token, herds);
    }
    QString GetEmptyDataSet(const QString &name) override { return client_.GetEmptyDataSet(name); }

private:
    norforplan::ComXmlClient client_;
};

TSyncComponentFactory &installed()
{
    // Created on first use, so a factory can be set even during static initialisation elsewhere.
    static TSyncComponentFactory factory;
    return factory;
}

} // namespace

norforplan::ComponentSettings SyncComponentSettings(const TGlobals &globals)
{
    norforplan::ComponentSettings s;
    // An empty host or database name leaves the default in ComponentSettings untouched.
    if (!globals.NorForDBHost.isEmpty())
        s.dbHost = globals.NorForDBHost;
    if (!globals.NorForDBName.isEmpty())
        s.dbName = globals.NorForDBName;
    s.log = [](const QString &line) { Trace(line, TRACE_LOCATION); };
    return s;
}

std::unique_ptr<TSyncComponent> NewComXmlSyncComponent(const norforplan::ComponentSettings &settings)
{
    return std::make_unique<ComXmlSyncComponent>(settings);
}

TSyncComponentFactory SyncComponentFactory()
{
    // The caller gets a copy; setting another factory later does not change it.
    if (installed())
        return installed();
    return []() -> std::unique_ptr<TSyncComponent> {
        // Globals is tested when the factory is called, not when it is handed out. Without it the
        // result is null, which callers must expect.
        if (!Globals)
            return nullptr;
        return NewComXmlSyncComponent(SyncComponentSettings(*Globals));
    };
}

void SetSyncComponentFactory(TSyncComponentFactory factory) { installed() = std::move(factory); }
