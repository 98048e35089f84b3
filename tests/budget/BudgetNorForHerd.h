#pragma once
// A budget herd with the NorFor data module loaded: two herd feedstuffs with
// their dry matter (F "Ensilage" 40 %, A "Korn" 50 %) and two calculated type
// rations, "Vinter" (50 cows, 10 kg dry matter of F and 2 of A a day at the
// mean level, first-calver share 20 %) and "Utan andel" (10 cows, 10 kg of F,
// no first-calver share). The window's and the core's tests share it.

#include "BudgetHerd.h"
#include "NorForTestData.h"

namespace budgettest {

class BudgetNorForHerd : public BudgetHerd {
protected:
    void SetUp() override
    {
        settings = NorForTestSettings(env.dir);
        NorForDataLoading = false;
        NorForEventsSuspended = false;
        data = std::make_unique<TNorForData>(settings);
        feed(9001, F, QStringLiteral("Ensilage"), 40);
        feed(9002, A, QStringLiteral("Korn"), 50);
        ASSERT_TRUE(data->OpenBasicData());
        ASSERT_TRUE(data->LoadHerdFeedStuffs(env.g().HerdKey()));
        env.g().NorForDBHost = settings.DBHost;
        env.g().NorForDBName = settings.DBName;
        typeRation(1, 20, 0, true, QStringLiteral("Vinter"));
        column(1, 1, 50);
        typeFeed(1, 1, 1, F, 1, 1, 1, 10);
        typeFeed(1, 1, 2, A, 1, 1, 1, 2);
        typeRation(2, QVariant(), 0, true, QStringLiteral("Utan andel"));
        column(2, 1, 10);
        typeFeed(2, 1, 1, F, 1, 1, 1, 10);
    }
    void TearDown() override { data.reset(); }

    void norFor(const QString &sql, const QVariantList &values) { ExecNorFor(*data, sql, values); }
    void feed(qint64 id, const QString &formatted, const QString &name, double dm)
    {
        const QStringList parts = formatted.split(QLatin1Char('-'));
        norFor(QStringLiteral("INSERT INTO HerdFeedStuff (FeedStuffID, FormattedFeedStuffID, FeedGroupID, FeedCode, FeedTypeID, "
                              "SequenceNumber, RegionID, CountryID, HerdID, Name, IsMixture, InUse, ProcessingID, SecretAnalysis) "
                              "VALUES (?, ?, ?, ?, 10, ?, 1, 'SE', ?, ?, 0, 0, 1, 0)"),
               {id, formatted, parts.value(0).toInt(), parts.value(1).toInt(), parts.value(2).toInt(), env.g().HerdKey(), name});
        norFor(QStringLiteral("INSERT INTO HerdParameterValue (FeedStuffID, FSTParameterID, OriginID, Value) VALUES (?, 'DM_pct', 'ENT', ?)"),
               {id, dm});
    }

    TNorForConnectionSettings settings;
    std::unique_ptr<TNorForData> data;
};

} // namespace budgettest
