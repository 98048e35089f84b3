/*
 * Gives each test a NorFor data module of its own, built over a temporary directory, so that tests
 * share no database. The helpers write and read through the module's own connection, which puts
 * their rows where its next load looks for them. The order matters: herd rows go in first, then
 * loadHerd() reads them into the module's tables, and rows added later need another load.
 */
#pragma once
// The NorFor data module on a private offline database and server store (our
// component, loaded from the shipped data/norfor), with herd feedstuffs,
// values and recipes written straight into the offline database.

#include "norfor/NorForDataModule.h"
#include "TestSupport.h"
#include "platform/ui/ScriptedMessages.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace nfdtest {

inline constexpr qint64 kHerd = 5010050;   // association 5, herd 10050

class NorForDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.DBHost = tmp.path() + QStringLiteral("/NORFOR");
        QDir().mkpath(settings.DBHost);
        settings.DBName = QStringLiteral("NorForOffline");
        settings.ServerStorePath = tmp.path() + QStringLiteral("/server/NorForServer.sqlite");
        settings.ReferenceDataDir = testsupport::sourceDir() + QStringLiteral("/data/norfor");
        settings.Log = [this](const QString &line) { logLines << line; };
        data = std::make_unique<TNorForData>(settings);
        NorForDataLoading = false;
        NorForEventsSuspended = false;
    }
    void TearDown() override { data.reset(); }

    // An ASSERT leaves only the helper it stands in: after a failed statement the calling test
    // runs on, with the failure recorded.
    void exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(data->NorForConnection());
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant &v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // Gives an invalid QVariant when the query fails or finds no row; toInt() then reads 0, just
    // as for a stored NULL.
    QVariant scalar(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(data->NorForConnection());
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            return {};
        return q.value(0);
    }

    // A herd feedstuff (or mixture) of kHerd with its parameter values.
    void herdFeed(qint64 id, const QString &formatted, const QString &name, bool mixture,
                  const std::map<QString, double> &values = {}, int feedTypeId = 10, bool secret = false)
    {
        // "010-0002-001" becomes group 10, code 2 and sequence number 1; a missing part would
        // become 0.
        const QStringList parts = formatted.split(QLatin1Char('-'));
        exec(QStringLiteral("INSERT INTO HerdFeedStuff (FeedStuffID, FormattedFeedStuffID, FeedGroupID, FeedCode, "
                            "FeedTypeID, SequenceNumber, RegionID, CountryID, HerdID, Name, IsMixture, InUse, "
                            "ProcessingID, SecretAnalysis) VALUES (?, ?, ?, ?, ?, ?, 1, 'SE', ?, ?, ?, 0, 1, ?)"),
             {id, formatted, parts.value(0).toInt(), parts.value(1).toInt(), feedTypeId, parts.value(2).toInt(),
              kHerd, name, mixture, secret});
        for (const auto &[param, value] : values)
            exec(QStringLiteral("INSERT INTO HerdParameterValue (FeedStuffID, FSTParameterID, OriginID, Value) "
                                "VALUES (?, ?, 'ENT', ?)"),
                 {id, param, value});
    }
    void ingredient(qint64 mixture, qint64 feed, double amount, int order)
    {
        exec(QStringLiteral("INSERT INTO Ingredient (FeedMixtureID, FeedStuffID, Amount, MixOrder) VALUES (?, ?, ?, ?)"),
             {mixture, feed, amount, order});
    }

    // Basic data and the herd's tables loaded.
    void loadHerd()
    {
        ASSERT_TRUE(data->OpenBasicData());
        ASSERT_TRUE(data->LoadHerdFeedStuffs(kHerd));
    }

    testsupport::TempDir tmp;
    TNorForConnectionSettings settings;
    QStringList logLines;
    // Declared last and so destroyed first: the settings' log callback writes into logLines, which
    // must outlive the module.
    std::unique_ptr<TNorForData> data;
};

} // namespace nfdtest
