#pragma once
// A component on a private offline database and server store, loaded from the shipped data/norfor,
// and the program's way of reading its answers.

#include "norfor/xml/DotNetDataSet.h"
#include "norforplan/ComXmlClient.h"
#include "norforplan/OfflineDatabase.h"
#include "TestSupport.h"

#include <QDir>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

namespace nftest {

inline QString componentDataDir() { return testsupport::sourceDir() + QStringLiteral("/data/norfor"); }

// A herd key: association x 1,000,000 + herd.
inline qint64 herdKey(int association, int herd) { return qint64(association) * 1000000 + herd; }

class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client = makeClient(QStringLiteral("local"));
        login = client->Login(752);
    }

    // A component with its own offline database (one per machine) on the shared server store.
    std::unique_ptr<norforplan::ComXmlClient> makeClient(const QString &machine)
    {
        norforplan::ComponentSettings s;
        s.dbHost = tmp.path() + QLatin1Char('/') + machine;
        QDir().mkpath(s.dbHost);
        s.dbName = QStringLiteral("NorForOffline");
        s.serverStorePath = tmp.path() + QStringLiteral("/server/NorForServer.sqlite");
        s.referenceDataDir = componentDataDir();
        s.log = [this](const QString &line) { logLines << line; };
        return std::make_unique<norforplan::ComXmlClient>(s);
    }

    // The program's reading of an answer (tables rebuilt, left open).
    static std::unique_ptr<TDotNetDataSet> read(const QString &xml, int maxStringLength = 50)
    {
        auto ds = std::make_unique<TDotNetDataSet>();
        ds->MaxStringLength = maxStringLength;
        ds->TablesClosedAfterGet = false;
        ds->XML = xml;
        EXPECT_TRUE(ds->GetData(true));
        return ds;
    }

    QVariant scalar(norforplan::ComXmlClient &c, const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(c.Database().connection());
        q.prepare(sql);
        for (const auto &v : values)
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            return {};
        return q.value(0);
    }

    testsupport::TempDir tmp;
    QStringList logLines;
    std::unique_ptr<norforplan::ComXmlClient> client;
    QString login;
};

// The message of the component error a call raises ("" when it raises none).
template <class F>
QString errorOf(F &&f)
{
    try {
        f();
    } catch (const norforplan::ComponentError &e) {
        return e.message();
    }
    return QString();
}

} // namespace nftest
