#pragma once
// A herd made by the shipped scripts (settings object, database object) with
// the NorFor data module on our component's offline database, whose herd
// feedstuffs the export reads, and one calculated one-day check:
//
//   feed A 001-0001-001  PS 6    DM 90 %  CP 200  own crop 100 %  price 0 / 250
//   feed B 001-0002-001  PS 6.5  DM 40 %  CP 150  own crop none   price 100 / actual 120
//   feed R 001-0003-001  PS 10   (ingredient only)
//   mixture M 099-0001-001: 6 kg A + 4 kg R dry matter = 40 % roughage
//                        DM 50 %  CP 100  own crop 50 %  actual price 200
//   check 1 from 2026-11-02, no end date, 40 + 5 + null animals:
//   60 kg A over 3 days, 30 kg B over 1 day, 10 kg M over 0 days, 5 kg of
//   an unknown feed; NEL_bal 98.4, AAT_bal 103.

#include "NorForTestData.h"
#include "tests/app/HerdEnv.h"

#include "app/WebServiceLogin.h"
#include "norfor/NorForDataModule.h"
#include "platform/core/SecretStore.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace exporttest {

inline constexpr qint64 kHerdKey = 7000123;   // HerdEnv's association 7, herd 123

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto store = std::make_unique<platform::MemorySecretStore>(true);
        secrets = store.get();
        SetWebServiceSecretStore(std::move(store));
        settings = budgettest::NorForTestSettings(env.dir);
        data = std::make_unique<TNorForData>(settings);
        NorForDataLoading = false;
        NorForEventsSuspended = false;
        herdFeeds();
        ASSERT_TRUE(data->OpenBasicData());
        ASSERT_TRUE(data->LoadHerdFeedStuffs(kHerdKey));
        oneDayCheck();
        QDir().mkpath(env.g().DataPath());
    }
    void TearDown() override
    {
        data.reset();
        SetWebServiceSecretStore(nullptr);
    }

    void norFor(const QString &sql, const QVariantList &values = {}) { budgettest::ExecNorFor(*data, sql, values); }
    void feed(qint64 id, const QString &formatted, bool mixture, const std::map<QString, double> &values)
    {
        const QStringList parts = formatted.split(QLatin1Char('-'));
        norFor(QStringLiteral("INSERT INTO HerdFeedStuff (FeedStuffID, FormattedFeedStuffID, FeedGroupID, FeedCode, "
                              "FeedTypeID, SequenceNumber, RegionID, CountryID, HerdID, Name, IsMixture, InUse, "
                              "ProcessingID, SecretAnalysis) VALUES (?, ?, ?, ?, 10, ?, 1, 'SE', ?, ?, ?, 0, 1, 0)"),
               {id, formatted, parts.value(0).toInt(), parts.value(1).toInt(), parts.value(2).toInt(), kHerdKey,
                formatted, mixture});
        for (const auto &[param, value] : values)
            norFor(QStringLiteral("INSERT INTO HerdParameterValue (FeedStuffID, FSTParameterID, OriginID, Value) "
                                  "VALUES (?, ?, 'ENT', ?)"),
                   {id, param, value});
    }
    void herdFeeds()
    {
        feed(9001, QStringLiteral("001-0001-001"), false,
             {{"DM_pct", 90}, {"CP", 200}, {"PS", 6}, {"OwnCrop_pct", 100}, {"PriceActual_Kg", 0}, {"Price_Kg", 250}});
        feed(9002, QStringLiteral("001-0002-001"), false,
             {{"DM_pct", 40}, {"CP", 150}, {"PS", 6.5}, {"PriceActual_Kg", 120}, {"Price_Kg", 100}});
        feed(9003, QStringLiteral("001-0003-001"), false, {{"DM_pct", 35}, {"CP", 120}, {"PS", 10}, {"Price_Kg", 90}});
        feed(9004, QStringLiteral("099-0001-001"), true,
             {{"DM_pct", 50}, {"CP", 100}, {"PS", 5}, {"OwnCrop_pct", 50}, {"PriceActual_Kg", 200}});
        norFor(QStringLiteral("INSERT INTO Ingredient (FeedMixtureID, FeedStuffID, Amount, MixOrder) VALUES (9004, 9001, 6, 1)"));
        norFor(QStringLiteral("INSERT INTO Ingredient (FeedMixtureID, FeedStuffID, Amount, MixOrder) VALUES (9004, 9003, 4, 2)"));
    }
    void oneDayCheck()
    {
        env.herdExec(QStringLiteral("INSERT INTO rv_besefk (IDEFK, BENAMN, DAEFKFOM, DAEFKTOM, DAEFKBER) "
                                    "VALUES (1, 'Novemberkontroll', '2026-11-02', NULL, '2026-11-05')"));
        for (const QVariantList &k : {QVariantList{1, 1, 40}, QVariantList{1, 2, 5}, QVariantList{1, 3, QVariant()}})
            env.herdExec(QStringLiteral("INSERT INTO rv_besefkk (IDEFK, IDEFKTYP, ANDJUR) VALUES (?, ?, ?)"), k);
        const QVariantList fed[] = {{1, QStringLiteral("001-0001-001"), 1, 60.0, 3},
                                    {1, QStringLiteral("001-0002-001"), 2, 30.0, 1},
                                    {1, QStringLiteral("099-0001-001"), 3, 10.0, 0},
                                    {1, QStringLiteral("005-0005-005"), 4, 5.0, 1}};
        for (const QVariantList &f : fed)
            env.herdExec(QStringLiteral("INSERT INTO rv_besefkf (IDEFK, IDFODNR, IDRADNR, VIUTF, ANDAG) VALUES (?, ?, ?, ?, ?)"), f);
        setBalance(QStringLiteral("NEL_bal"), 98.4);
        setBalance(QStringLiteral("AAT_bal"), 103.0);
    }
    void setBalance(const QString &param, const QVariant &value, int check = 1)
    {
        env.herdExec(QStringLiteral("DELETE FROM rv_besefkfk WHERE IDEFK = ? AND PARAMID = ?"), {check, param});
        if (value.isValid())
            env.herdExec(QStringLiteral("INSERT INTO rv_besefkfk (IDEFK, IDRADNR, PARAMID, FKVARDE) "
                                        "VALUES (?, (SELECT COUNT(*) + 1 FROM rv_besefkfk WHERE IDEFK = ?), ?, ?)"),
                         {check, check, param, value});
    }

    QString exportFile() const { return env.globals->DataPath() + QStringLiteral("/mcexp.dat"); }
    QByteArray exportBytes() const
    {
        QFile f(exportFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    int logRows() { return env.herdScalar(QStringLiteral("SELECT COUNT(*) FROM rv_bessend")).toInt(); }

    herdtest::HerdEnv env;
    platform::MemorySecretStore *secrets = nullptr;
    TNorForConnectionSettings settings;
    std::unique_ptr<TNorForData> data;
};

// The record of check 1 built by hand, field by field.
inline QString expectedRecord(const QString &nel = QStringLiteral("  984"), const QString &aat = QStringLiteral(" 1030"),
                              const QString &to = QStringLiteral("20261102"))
{
    return QStringLiteral("07000123")       // association 07, herd 000123
         + QStringLiteral("20261102") + to  // from date; to date (the from date when none)
         + QStringLiteral("U")
         + QStringLiteral("  450")          // 45 animals, 1 implied decimal
         + QStringLiteral("    350")        // DM 18 + 12 + 5
         + QStringLiteral("    210")        // concentrate DM 18 x 1 + 12 x 0 + 5 x 0.6
         + QStringLiteral("    145")        // bought DM 18 x 0 + 12 x 1 + 5 x 0.5
         + QStringLiteral("     59000")     // protein 18 x 200 + 12 x 150 + 5 x 100
         + QStringLiteral("      106")      // cost 250 x 20 + 120 x 30 + 200 x 10 öre
         + QStringLiteral("       62")      // concentrate cost 50 + 0 + 12
         + QStringLiteral("       46")      // bought cost 0 + 36 + 10
         + QStringLiteral("    45")         // animals
         + QStringLiteral("      ") + QStringLiteral("    ") + nel + aat;
}

} // namespace exporttest
