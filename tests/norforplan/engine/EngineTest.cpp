// Consequence calculation, recommendations, feeding checks and input checks of
// the calculation engine, with worked cases against published Nordic ranges.

#include "EngineTestUtil.h"
#include "TestFeeds.h"

#include "norforplan/engine/EngineError.h"
#include "TestSupport.h"

#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>

using namespace enginetest;

namespace {

QList<ParameterValue> calc(const QList<AnimalInput> &animals, const QList<RationIngredient> &r)
{
    return Engine().calculateRation(animals, r, testFeeds(), Engine::parameterIds());
}

// A feed's NEL/AAT per kg DM at an intake, straight from the table values.
double tableValueAt(qint64 feed, const char *at8, const char *at20, double dmi)
{
    const auto v = testFeeds().value(feed);
    const double v8 = v.value(at8), v20 = v.value(at20);
    return v8 + (v20 - v8) * (dmi - 8.0) / 12.0;
}

} // namespace

// A 650 kg cow at 35 kg ECM, 100 days in milk, on a grass-silage ration with
// barley, rapeseed meal and concentrate.
TEST(EngineCalculation, HighYieldingCowWithinNordicRanges)
{
    const auto r = calc({cow("1-5", 650, 35, 100)},
                        ration("1-5", {{GrassSilage1, 11}, {Barley, 5}, {RapeseedMeal, 2.5},
                                       {Concentrate18, 3}, {Mineral, 0.2}}));
    const auto v = [&](const char *id) { return valueOf(r, "1-5", id); };
    EXPECT_NEAR(v("ECM"), 35.0, 0.05);
    EXPECT_NEAR(v("DMI"), 21.7, 1e-9);
    // Energy: maintenance about 40 MJ plus 3.14 MJ per kg ECM.
    EXPECT_GT(v("NEL_req"), 140);
    EXPECT_LT(v("NEL_req"), 165);
    EXPECT_GT(v("AAT_req"), 1900);
    EXPECT_LT(v("AAT_req"), 2500);
    EXPECT_GT(v("AAT_req") / v("NEL_req"), 12.0); // g AAT per MJ NEL
    EXPECT_LT(v("AAT_req") / v("NEL_req"), 17.0);
    // Intake: capacity 17-23 fill units; the ration fills it but not over.
    EXPECT_GT(v("IC"), 17);
    EXPECT_LT(v("IC"), 23);
    EXPECT_GT(v("FV_IC"), 70);
    EXPECT_LE(v("FV_IC"), 100);
    // The ration is about balanced.
    EXPECT_GT(v("NEL_bal"), 95);
    EXPECT_LT(v("NEL_bal"), 108);
    EXPECT_GT(v("AAT_bal"), 95);
    EXPECT_LT(v("AAT_bal"), 120);
    EXPECT_GT(v("PBV_DM"), 0);
    EXPECT_LT(v("PBV_DM"), 40);
    EXPECT_GT(v("CP_DM"), 150);
    EXPECT_LT(v("CP_DM"), 190);
    EXPECT_GT(v("NEL_DM"), 6.5);
    EXPECT_LT(v("NEL_DM"), 7.3);
    EXPECT_NEAR(v("For_pct"), 11.0 / 21.7 * 100, 1e-6);
    // Chewing about 30-40 min per kg DM; starch under the limit.
    EXPECT_GT(v("CT_DM"), 25);
    EXPECT_LT(v("CT_DM"), 45);
    EXPECT_LT(v("ST_DM"), 250);
    // Environment: about 400-500 g methane, 0.6-1.0 MJ per kg ECM, 350-500 g N.
    EXPECT_GT(v("CH4_g_NIN"), 350);
    EXPECT_LT(v("CH4_g_NIN"), 550);
    EXPECT_GT(v("CH4_ECM_NIN"), 0.5);
    EXPECT_LT(v("CH4_ECM_NIN"), 1.0);
    EXPECT_NEAR(v("CO2e_kg_NIN"), v("CH4_g_NIN") * 27.0 / 1000.0, 1e-9);
    EXPECT_GT(v("N_excreted"), 300);
    EXPECT_LT(v("N_excreted"), 550);
    EXPECT_GT(v("N_eff"), 22);
    EXPECT_LT(v("N_eff"), 38);
    EXPECT_GT(v("P_excreted"), 20);
    EXPECT_LT(v("P_excreted"), 80);
    // Minerals supply the requirement.
    EXPECT_GT(v("Ca"), 100);
    EXPECT_GT(v("Ca_P"), 1.0);
    // Economy: silage 60 öre/kg at 330 g DM is 1.82 kr/kg DM.
    EXPECT_GT(v("FCost"), 40);
    EXPECT_LT(v("FCost"), 80);
    EXPECT_NEAR(v("IOFC"), 35.0 * 4.5 * v("ECM") / 35.0 - v("FCost"), 1e-6);
}

TEST(EngineCalculation, DryCowAndHeiferWithinNordicRanges)
{
    const auto r = calc({dryCow("4-1", 680, 250), heifer("3", 300, 800)},
                        ration("4-1", {{GrassSilage1, 9}, {Straw, 2}, {Mineral, 0.1}})
                            + ration("3", {{GrassSilage1, 5.5}, {Barley, 0.2}}));
    const auto d = [&](const char *id) { return valueOf(r, "4-1", id); };
    EXPECT_EQ(d("ECM"), 0);
    EXPECT_GT(d("NEL_req"), 40);
    EXPECT_LT(d("NEL_req"), 70);
    EXPECT_GT(d("AAT_req"), 450);
    EXPECT_LT(d("AAT_req"), 900);
    EXPECT_GT(d("IC"), 11);
    EXPECT_LT(d("IC"), 16);
    EXPECT_GT(d("NEL_bal"), 100); // ad lib silage covers a dry cow
    EXPECT_LE(d("FV_IC"), 100);
    EXPECT_FALSE(hasValue(d("CH4_ECM_NIN")));
    EXPECT_FALSE(hasValue(d("FCostECM")));

    const auto h = [&](const char *id) { return valueOf(r, "3", id); };
    EXPECT_EQ(h("ECM"), 0);
    EXPECT_GT(h("NEL_req"), 28);
    EXPECT_LT(h("NEL_req"), 45);
    EXPECT_GT(h("AAT_req"), 350);
    EXPECT_LT(h("AAT_req"), 650);
    EXPECT_GT(h("IC"), 5.5);
    EXPECT_LT(h("IC"), 8.5);
    EXPECT_GT(h("NEL_bal"), 90);
    EXPECT_LT(h("NEL_bal"), 130);
    // The gain the ration allows lies near the target of 800 g.
    EXPECT_GT(h("ADG_NEL"), 600);
    EXPECT_LT(h("ADG_NEL"), 1100);
    EXPECT_FALSE(hasValue(h("ECM_NEL")));
    EXPECT_TRUE(hasValue(h("IOFC")));
}

// Balances and ratios agree with their supply and requirement, and supply
// agrees with the table values at the ration's intake.
TEST(EngineCalculation, BalancesSumUpFromSupplyAndRequirement)
{
    const QList<AnimalInput> animals = {cow("1", 650, 35, 100), cow("2", 560, 25, 200, 150, 1), dryCow("3", 700, 270),
                                        heifer("4", 420, 700)};
    const QList<RationIngredient> r =
        ration("1", {{GrassSilage1, 11}, {Barley, 5}, {RapeseedMeal, 2.5}, {Concentrate18, 3}})
        + ration("2", {{GrassSilage2, 10}, {Oats, 4}, {SoybeanMeal, 1}})
        + ration("3", {{Hay, 8}, {Straw, 3}})
        + ration("4", {{MaizeSilage, 4}, {GrassSilage1, 4}, {RapeseedCake, 0.5}});
    const auto rows = calc(animals, r);
    ASSERT_EQ(rows.size(), animals.size() * Engine::parameterIds().size());
    for (const auto &a : animals) {
        const auto v = [&](const char *id) { return valueOf(rows, a.animalId, id); };
        SCOPED_TRACE(a.animalId.toStdString());
        EXPECT_NEAR(v("NEL_bal"), v("NEL") / v("NEL_req") * 100, 1e-9);
        EXPECT_NEAR(v("AAT_bal"), v("AAT") / v("AAT_req") * 100, 1e-9);
        EXPECT_NEAR(v("FV_IC"), v("FV") / v("IC") * 100, 1e-9);
        EXPECT_NEAR(v("NEL_DM"), v("NEL") / v("DMI"), 1e-9);
        EXPECT_NEAR(v("PBV_DM"), v("PBV") / v("DMI"), 1e-9);
        EXPECT_NEAR(v("AAT_NEL"), v("AAT") / v("NEL"), 1e-9);
        EXPECT_NEAR(v("DMI"), v("DMI_For") + v("Conc_DM"), 1e-9);
        EXPECT_NEAR(v("CT_DM"), v("CT") / v("DMI"), 1e-9);
        EXPECT_NEAR(v("CO2e_kg_NIN"), v("CH4_g_NIN") * 0.027, 1e-9);
        EXPECT_NEAR(v("N_excreted"), v("CP_DM") * v("DMI") / 6.25 - valueOf(rows, a.animalId, "N_eff") / 100
                                                                         * v("CP_DM") * v("DMI") / 6.25,
                    1e-6);
        if (a.animalTypeId == 1) {
            const double ecm = v("ECM");
            EXPECT_NEAR(v("ECM_NEL") - ecm, (v("NEL") - v("NEL_req")) / 3.14, 1e-9);
            if (ecm > 0) {
                EXPECT_NEAR(v("CH4_ECM_NIN"), v("CH4_g_NIN") * 0.05565 / ecm, 1e-9);
            }
        }
    }
    // Supply of cow 1 from the table values at 21.5 kg DM.
    const double dmi = 21.5;
    const double nel = 11 * tableValueAt(GrassSilage1, "NELp8", "NELp20", dmi)
                       + 5 * tableValueAt(Barley, "NELp8", "NELp20", dmi)
                       + 2.5 * tableValueAt(RapeseedMeal, "NELp8", "NELp20", dmi)
                       + 3 * tableValueAt(Concentrate18, "NELp8", "NELp20", dmi);
    const double aat = 11 * tableValueAt(GrassSilage1, "AATp8", "AATp20", dmi)
                       + 5 * tableValueAt(Barley, "AATp8", "AATp20", dmi)
                       + 2.5 * tableValueAt(RapeseedMeal, "AATp8", "AATp20", dmi)
                       + 3 * tableValueAt(Concentrate18, "AATp8", "AATp20", dmi);
    EXPECT_NEAR(valueOf(rows, "1", "NEL"), nel, 1e-9);
    EXPECT_NEAR(valueOf(rows, "1", "AAT"), aat, 1e-9);
}

TEST(EngineCalculation, MissingValuesAndUnknownIds)
{
    FeedTable feeds = testFeeds();
    feeds[Barley].remove("Ca"); // a herd feed whose calcium was removed
    const auto rows = Engine().calculateRation({cow("1", 650, 30, 120)},
                                               ration("1", {{GrassSilage1, 12}, {Barley, 6}}), feeds,
                                               {"Ca", "Ca_P", "P", "NoSuchId", "DMI"});
    ASSERT_EQ(rows.size(), 5);
    EXPECT_FALSE(hasValue(valueOf(rows, "1", "Ca")));
    EXPECT_FALSE(hasValue(valueOf(rows, "1", "Ca_P")));
    EXPECT_TRUE(hasValue(valueOf(rows, "1", "P")));
    EXPECT_EQ(valueOf(rows, "1", "NoSuchId"), constants::MissingValue);
    EXPECT_EQ(valueOf(rows, "1", "DMI"), 18);
    // A ration without feeds has no per-kg values.
    const auto empty = Engine().calculateRation({cow("1", 650, 30, 120)}, {}, feeds, {"NEL_DM", "NEL"});
    EXPECT_FALSE(hasValue(empty[0].value));
    EXPECT_EQ(empty[1].value, 0);
}

// "Dry" "Yes" means no milk whatever "milk" says.
// The engine keeps the feeds it read for later calls only while the caller
// passes the same data: a feed changed between calls is read anew.
TEST(EngineCalculation, AFeedChangedBetweenCallsIsReadAnew)
{
    const QList<AnimalInput> animals = {cow("1-5", 650, 35, 100)};
    const auto r = ration("1-5", {{GrassSilage1, 11}, {Barley, 5}});
    const auto ndf = [&](const FeedTable &feeds) {
        return valueOf(Engine().calculateRation(animals, r, feeds, {"NDF_DM"}), "1-5", "NDF_DM");
    };
    FeedTable feeds = testFeeds();
    const double before = ndf(feeds);
    EXPECT_EQ(ndf(feeds), before);
    feeds[Barley]["NDF"] += 100;
    const double changed = ndf(feeds);
    EXPECT_GT(changed, before + 10);
    FeedTable other = testFeeds();
    other[Barley]["NDF"] += 100;
    EXPECT_EQ(ndf(other), changed);
    EXPECT_EQ(ndf(testFeeds()), before);
}

TEST(EngineCalculation, DryFlagOverridesMilk)
{
    AnimalInput a = cow("1", 650, 30, 300, 230);
    a.stringValues["Dry"] = "Yes";
    const auto rows = calc({a}, ration("1", {{GrassSilage1, 12}}));
    EXPECT_EQ(valueOf(rows, "1", "ECM"), 0);
    EXPECT_LT(valueOf(rows, "1", "NEL_req"), 60);
}

// Intervals by age send the age, not the weight: the weight is derived.
TEST(EngineCalculation, YoungStockWeightDerivedFromAge)
{
    AnimalInput byAge = heifer("1", 300, 800);
    byAge.decimalValues.remove("BW_cur_H");
    byAge.decimalValues.insert("Age_start_H", 200);
    byAge.decimalValues.insert("Age_actual_day_H", 262); // 62 days at 800 g after 250 kg
    const auto rows = calc({byAge, heifer("2", 300, 800)}, {});
    EXPECT_NEAR(valueOf(rows, "1", "NEL_req"), valueOf(rows, "2", "NEL_req"), 0.2);
    byAge.decimalValues.remove("Age_actual_day_H");
    EXPECT_THROW(calc({byAge}, {}), EngineError);
}

TEST(EngineRecommendations, EveryAnimalAndIdGetsARow)
{
    const QStringList ids = {"NEL", "NEL_bal", "AAT", "FV_IC", "Ca", "CH4_g_NIN", "Unknown"};
    const auto recs = Engine().getRecommendations({cow("1-1", 650, 35, 100), heifer("2", 300, 800)}, ids);
    ASSERT_EQ(recs.size(), 2 * ids.size());
    const auto calcRows = calc({cow("1-1", 650, 35, 100)}, {});
    for (const auto &r : recs) {
        if (r.animalId == "1-1" && r.parameterId == "NEL") {
            EXPECT_NEAR(r.minRecommendation, valueOf(calcRows, "1-1", "NEL_req"), 1e-9);
            EXPECT_FALSE(hasValue(r.maxRecommendation));
        }
        if (r.parameterId == "NEL_bal") {
            EXPECT_EQ(r.minRecommendation, 98);
            EXPECT_EQ(r.maxRecommendation, 105);
        }
        if (r.parameterId == "FV_IC") {
            EXPECT_EQ(r.maxRecommendation, 100);
        }
        if (r.parameterId == "Ca") {
            EXPECT_GT(r.minRecommendation, r.animalId == "1-1" ? 80 : 15);
        }
        if (r.parameterId == "CH4_g_NIN" || r.parameterId == "Unknown") {
            EXPECT_FALSE(hasValue(r.minRecommendation));
            EXPECT_FALSE(hasValue(r.maxRecommendation));
        }
    }
}

// The highest intake advised lies near what such animals are published to
// eat (NRC 2001, Nutrient Requirements of Dairy Cattle, 7th rev. ed.):
//  - lactating cows, eq. 1-1: DMI = (0.372 FCM + 0.0968 BW^0.75) x
//    (1 - exp(-0.192 (week of lactation + 3.67))), 24.7 kg for 650 kg at
//    35 kg (ECM taken for FCM) in week 14;
//  - dry cows: about 2 % of body weight until the last weeks before calving
//    (ch. 2), 13 kg for 650 kg;
//  - growing heifers, the equation NRC 2001 takes over from NRC 1996 (beef):
//    DMI = BW^0.75 (0.2435 NEm - 0.0466 NEm^2 - 0.1128) / NEm, 6.9 kg for
//    300 kg on a ration of 1.3 Mcal NEm per kg DM.
// The advice is the model's predicted intake with the 5 % of the highest
// recommended energy balance: never below the intake capacity filled by
// forage, and no longer the capacity over a fill of 0.67 (28 kg and 20 kg).
TEST(EngineRecommendations, IntakeAdviceOfLactatingAndDryCowsAndHeifersAsPublished)
{
    const auto nrcLactating = [](double bw, double fcm, double week) {
        return (0.372 * fcm + 0.0968 * std::pow(bw, 0.75)) * (1 - std::exp(-0.192 * (week + 3.67)));
    };
    const auto nrcHeifer = [](double bw, double nem) {
        return std::pow(bw, 0.75) * (0.2435 * nem - 0.0466 * nem * nem - 0.1128) / nem;
    };
    struct Case {
        AnimalInput animal;
        double published;
    };
    const Case cases[] = {{cow("1-1", 650, 35, 100), nrcLactating(650, 35, 100 / 7.0)},
                          {dryCow("2", 650, 220), 0.02 * 650},
                          {heifer("3", 300, 800), nrcHeifer(300, 1.3)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.animal.animalId.toStdString());
        const auto recs = Engine().getRecommendations({c.animal}, {"DMI"});
        ASSERT_EQ(recs.size(), 1);
        const double max = recs[0].maxRecommendation;
        EXPECT_FALSE(hasValue(recs[0].minRecommendation));
        EXPECT_GT(max, 0.9 * c.published);
        EXPECT_LT(max, 1.2 * c.published);
        // never below what the animal's capacity takes of forage
        const double capacity = valueOf(calc({c.animal}, {}), c.animal.animalId, "IC");
        EXPECT_GE(max, capacity * 1.05 - 1e-9);
    }
}

// The whole group: one row per id, the categories weighted by their counts.
TEST(EngineFeedingCheck, WholeGroupGivesOneRowPerIdWeightedByCount)
{
    AnimalInput c1 = cow("1", 650, 32, 150);
    c1.decimalValues["animal_count"] = 30;
    AnimalInput c3 = cow("3", 560, 26, 150, 0, 1);
    c3.decimalValues["animal_count"] = 10;
    AnimalInput c2 = dryCow("2", 700, 250);
    c2.decimalValues["animal_count"] = 5;
    const QList<RationIngredient> r = ration("1", {{GrassSilage1, 11}, {Barley, 5}, {RapeseedMeal, 2}})
                                      + ration("3", {{GrassSilage1, 10}, {Barley, 4}, {RapeseedMeal, 1.5}})
                                      + ration("2", {{Hay, 9}, {Straw, 2}});
    const QStringList ids = {"DMI", "NEL_bal", "AAT_bal", "CH4_g_NIN", "ECM", "FCostECM"};
    const auto group = Engine().calculateFeedingCheck({c1, c3, c2}, r, testFeeds(), ids);
    ASSERT_EQ(group.size(), ids.size());
    for (int i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(group[i].parameterId, ids[i]);
        EXPECT_EQ(group[i].animalId, "0");
    }
    EXPECT_NEAR(group[0].value, (30 * 18.0 + 10 * 15.5 + 5 * 11.0) / 45.0, 1e-9);
    EXPECT_NEAR(group[1].minRecommendation, 98, 1e-9);
    EXPECT_NEAR(group[1].maxRecommendation, 105, 1e-9);
    // The dry cows have no cost per kg ECM: the mean is over the milking cows.
    const auto one = Engine().calculateFeedingCheck({c1}, ration("1", {{GrassSilage1, 11}, {Barley, 5}, {RapeseedMeal, 2}}),
                                                    testFeeds(), ids);
    const auto three = Engine().calculateFeedingCheck({c3}, ration("3", {{GrassSilage1, 10}, {Barley, 4}, {RapeseedMeal, 1.5}}),
                                                      testFeeds(), ids);
    EXPECT_EQ(one[0].animalId, "1");
    EXPECT_NEAR(group[5].value, (30 * one[5].value + 10 * three[5].value) / 40.0, 1e-9);
}

// The check uses the farm's actual prices where given.
TEST(EngineFeedingCheck, ActualPricesWhereGiven)
{
    FeedTable feeds = testFeeds();
    feeds[Barley].insert("PriceActual_Kg", 200);
    const auto r = ration("1", {{Barley, 8.6}});
    const auto check = Engine().calculateFeedingCheck({cow("1", 650, 30, 100)}, r, feeds, {"FCost"});
    const auto plan = Engine().calculateRation({cow("1", 650, 30, 100)}, r, feeds, {"FCost"});
    EXPECT_NEAR(check[0].value, 8.6 / 0.86 * 2.00, 1e-9);
    EXPECT_NEAR(plan[0].value, 8.6 / 0.86 * 2.30, 1e-9);
}

TEST(EngineInput, MalformedDocumentsGiveClearErrors)
{
    const Engine engine;
    const auto feeds = testFeeds();
    AnimalInput noWeight = cow("1-2", 650, 30, 100);
    noWeight.decimalValues.remove("BW_cur");
    QString text = errorOf([&] { engine.calculateRation({noWeight}, {}, feeds, {"NEL"}); });
    EXPECT_TRUE(text.startsWith("ExceptionType:ParameterValueValidationFailed message=")) << text.toStdString();
    EXPECT_TRUE(text.contains("BW_cur")) << text.toStdString();
    EXPECT_TRUE(text.contains("1-2"));

    AnimalInput noStable = heifer("5", 300, 800);
    noStable.stringValues.remove("Stable");
    EXPECT_TRUE(errorOf([&] { engine.getRecommendations({noStable}, {"NEL"}); }).contains("Stable"));
    AnimalInput badStable = heifer("5", 300, 800);
    badStable.stringValues["Stable"] = "Barn";
    EXPECT_TRUE(errorOf([&] { engine.getRecommendations({badStable}, {"NEL"}); }).contains("Barn"));
    AnimalInput noGain = heifer("5", 300, 800);
    noGain.decimalValues.remove("ADG_LW_H");
    EXPECT_TRUE(errorOf([&] { engine.getRecommendations({noGain}, {"NEL"}); }).contains("ADG_LW_H"));
    AnimalInput badType = heifer("5", 300, 800);
    badType.animalTypeId = 7;
    EXPECT_FALSE(errorOf([&] { engine.getRecommendations({badType}, {"NEL"}); }).isEmpty());
    AnimalInput heavy = cow("1", 650, 30, 100);
    heavy.decimalValues["BW_cur"] = std::nan("");
    EXPECT_FALSE(errorOf([&] { engine.getRecommendations({heavy}, {"NEL"}); }).isEmpty());

    FeedTable broken = feeds;
    broken[Barley]["NDF"] = std::nan("");
    text = errorOf([&] { engine.calculateRation({cow("1", 650, 30, 100)}, ration("1", {{Barley, 5}}), broken, {"NEL"}); });
    EXPECT_TRUE(text.contains("NDF")) << text.toStdString();
    text = errorOf([&] { engine.calculateRation({cow("1", 650, 30, 100)}, ration("1", {{999999, 5}}), feeds, {"NEL"}); });
    EXPECT_TRUE(text.startsWith("ExceptionType:BusinessLogicValidationFailed message=")) << text.toStdString();
    EXPECT_TRUE(text.contains("999999"));
    text = errorOf([&] { engine.calculateRation({cow("1", 650, 30, 100)}, ration("1", {{Barley, -2}}), feeds, {"NEL"}); });
    EXPECT_TRUE(text.contains("negativ")) << text.toStdString();
    text = errorOf([&] { engine.calculateRation({cow("1", 650, 30, 100)}, ration("9", {{Barley, 2}}), feeds, {"NEL"}); });
    EXPECT_TRUE(text.contains("9")) << text.toStdString();
    EXPECT_TRUE(text.contains("DatasetStructure"));
    EXPECT_FALSE(errorOf([&] { engine.calculateRation({cow("1", 650, 30, 100), cow("1", 600, 20, 100)}, {}, feeds, {"NEL"}); })
                     .isEmpty());
    EXPECT_FALSE(errorOf([&] { engine.calculateRation({}, {}, feeds, {"NEL"}); }).isEmpty());
}

// Every ration-control and feeding-check id of the shipped reference data is
// one the engine computes.
TEST(EngineReferenceData, EveryShippedParameterIdIsComputed)
{
    int checked = 0;
    for (const char *file : {"data/norfor/FRCParameter.tsv", "data/norfor/OFCParameter.tsv"}) {
        QFile f(testsupport::sourceDir() + "/" + file);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QTextStream in(&f);
        bool header = true;
        while (!in.atEnd()) {
            const QString line = in.readLine();
            if (line.startsWith('#') || line.trimmed().isEmpty())
                continue;
            if (header) {
                header = false;
                continue;
            }
            const QString id = line.section('\t', 0, 0);
            EXPECT_TRUE(Engine::parameterIds().contains(id)) << file << ": " << id.toStdString();
            ++checked;
        }
    }
    if (checked == 0)
        GTEST_SKIP() << "reference data not in this tree";
}
