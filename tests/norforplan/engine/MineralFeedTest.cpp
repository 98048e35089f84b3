// Rations an adviser can feed: the minerals' upper recommendations are their
// tolerable levels at the intake of the ration they judge, and optimisation,
// auto-balancing and the compromise ration give a mineral feed for its minerals
// only (grams a day, never kilograms taken to dilute a limit per kg DM or to
// fill the intake).

#include "EngineTestUtil.h"
#include "ShippedFeeds.h"
#include "TestFeeds.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace enginetest;

namespace {

const QString kAnimal = QStringLiteral("m");
// The control rows a new herd gets with "Min/max beräknas" (young stock: the
// same without CT_DM).
const QStringList kNewHerdControls = {"FV_IC", "NEL_bal", "AAT_bal", "PBV_DM", "NDF_DM",
                                      "ST_DM", "CT_DM", "Fat_DM", "Ca", "P"};
const QStringList kMinerals = {"Ca", "P", "Mg", "Na", "K"};
const double kLevels[] = {constants::MaxTolerableCa, constants::MaxTolerableP, constants::MaxTolerableMg,
                          constants::MaxTolerableNa, constants::MaxTolerableK};

AnimalInput as(AnimalInput a)
{
    a.animalId = kAnimal;
    return a;
}

QList<OptimizationConstraint> recommendedRows(const AnimalInput &a, const QStringList &ids)
{
    QList<OptimizationConstraint> out;
    for (const auto &r : Engine().getRecommendations({a}, ids))
        out.append({r.parameterId, kAnimal, hasValue(r.minRecommendation) ? std::optional(r.minRecommendation) : std::nullopt,
                    hasValue(r.maxRecommendation) ? std::optional(r.maxRecommendation) : std::nullopt});
    return out;
}

bool mineralFeed(const FeedTable &table, qint64 feed)
{
    return table.value(feed).value(QStringLiteral("Ash")) > constants::MineralAshLimit;
}

// An answer calculated again as a consequence calculation.
struct Fed {
    int code = -1;
    double dmi = 0;
    double mineralFeed = 0;  // kg DM of mineral feeds
    QList<RationIngredient> ration;
    QList<ParameterValue> values;     // of the consequence calculation
    QList<ParameterValue> optimised;  // the optimisation's own

    double operator[](const char *id) const { return valueOf(values, kAnimal, QLatin1String(id)); }
    double amount(qint64 feed) const
    {
        for (const auto &r : ration)
            if (r.feedStuffId == feed)
                return r.amount;
        return 0;
    }
};

Fed feed(const AnimalInput &a, const QList<qint64> &offered, const QList<FeedstuffLimit> &bounds,
         const QList<OptimizationConstraint> &limits, const FeedTable &table, bool autoBalance)
{
    const auto result = Engine().optimizeRation({a}, offered, bounds, limits, table, autoBalance);
    Fed f;
    f.code = result.statuses.first().code;
    f.optimised = result.values;
    for (const auto &row : result.ration) {
        if (row.amount <= 0)
            continue;
        f.ration.append({row.feedStuffId, kAnimal, row.amount});
        f.dmi += row.amount;
        if (mineralFeed(table, row.feedStuffId))
            f.mineralFeed += row.amount;
    }
    f.values = Engine().calculateRation({a}, f.ration, table, kMinerals + QStringList{"DMI", "For_pct", "NEL_bal", "AAT_bal", "FCost"});
    return f;
}

// The upper limit of each mineral at a ration's own intake: the tolerable
// level per kg DM times the ration's DM, never below the requirement at that
// intake (the one-day check's lower limit of the ration). What a calculation
// answers as the ration's upper recommendation (the control's "Max" in the
// ration windows), the one-day check's upper limit, and, with check, each
// mineral the ration carries, against it; a text per difference.
// A mineral the limits do not hold may be above its level by what the ration's
// feeds other than mineral feeds carry above it (held: the minerals that must
// be within).
QString mineralVerdicts(const QList<RationIngredient> &ration, const QList<ParameterValue> &answered,
                        const AnimalInput &a, const FeedTable &table, bool check,
                        const QStringList &held = kMinerals)
{
    double dmi = 0;
    for (const auto &r : ration)
        dmi += r.amount;
    const auto checked = Engine().calculateFeedingCheck({a}, ration, table, kMinerals);
    QStringList out;
    const auto same = [](double x, double y) { return std::abs(x - y) <= 1e-9 * std::max(1.0, std::abs(y)); };
    for (int m = 0; m < kMinerals.size(); ++m) {
        const QString &id = kMinerals[m];
        const double limit = std::max(checked[m].minRecommendation, kLevels[m] * dmi);
        for (const auto &row : answered)
            if (row.parameterId == id && !same(row.maxRecommendation, limit))
                out << QStringLiteral("%1 max %2, not %3 at %4 kg DM").arg(id).arg(row.maxRecommendation).arg(limit).arg(dmi);
        if (!same(checked[m].maxRecommendation, limit))
            out << QStringLiteral("%1 check max %2, not %3").arg(id).arg(checked[m].maxRecommendation).arg(limit);
        double allowed = limit;
        if (!held.contains(id))
            for (const auto &r : ration)
                if (!mineralFeed(table, r.feedStuffId))
                    allowed += r.amount * std::max(0.0, table.value(r.feedStuffId).value(id) - kLevels[m]);
        const double v = valueOf(answered, kAnimal, id);
        if (check && hasValue(v) && v > allowed * (1 + 1e-6))
            out << QStringLiteral("%1 %2 > %3 at %4 kg DM").arg(id).arg(v).arg(limit).arg(dmi);
    }
    return out.join(QStringLiteral(", "));
}

// An answer's minerals against their limits at its own intake, in the
// optimisation's values and in the consequence calculation of the answer.
QString mineralsAbove(const Fed &f, const AnimalInput &a, const FeedTable &table = testFeeds(),
                      const QStringList &held = kMinerals)
{
    return (QStringList{mineralVerdicts(f.ration, f.values, a, table, true, held),
                        mineralVerdicts(f.ration, f.optimised, a, table, true, held)})
        .join(QStringLiteral(" ")).trimmed();
}

} // namespace

// Before any ration, the upper recommendation of each mineral is its tolerable
// level per kg DM at the intake expected of the animal (its energy requirement
// at 6.6 MJ NEL per kg DM), not at its intake capacity; never below the
// requirement. A dry cow of 592 kg on day 262 expects 7.0 kg DM, where her
// capacity would take 12.95 kg: calcium at most 105 g, not 194 g.
TEST(EngineRecommendations, MineralsAreAtMostTheirTolerableLevelAtTheExpectedIntake)
{
    AnimalInput dry = as(dryCow("", 592, 262));
    dry.decimalValues["Lactation"] = 3;
    const AnimalInput animals[] = {as(cow("", 650, 28, 60)), as(cow("", 700, 46, 100, 0, 1)), as(dryCow("", 650, 260)),
                                   dry, as(heifer("", 150, 900)), as(heifer("", 450, 700))};
    for (const AnimalInput &a : animals) {
        const auto recs = Engine().getRecommendations({a}, kMinerals + QStringList{"NEL", "DMI"});
        const double expected = recs[5].minRecommendation / 6.6;
        for (int m = 0; m < kMinerals.size(); ++m) {
            SCOPED_TRACE(testing::Message() << a.animalTypeId << " " << a.decimalValues.value("BW_cur", a.decimalValues.value("BW_cur_H"))
                                            << " kg, " << kMinerals[m].toStdString());
            const Recommendation &r = recs[m];
            EXPECT_GT(r.minRecommendation, 0);
            EXPECT_NEAR(r.maxRecommendation, std::max(r.minRecommendation, kLevels[m] * expected), 1e-9);
            EXPECT_GT(r.maxRecommendation, r.minRecommendation);
        }
    }
    const auto recs = Engine().getRecommendations({dry}, {"Ca", "Mg", "DMI"});
    EXPECT_NEAR(recs[0].maxRecommendation / constants::MaxTolerableCa, 7.0, 0.05);
    EXPECT_NEAR(recs[0].maxRecommendation, 105, 1);
    EXPECT_NEAR(recs[1].maxRecommendation, 42, 0.5);
    EXPECT_GT(recs[2].maxRecommendation, 12.9);   // the intake advice stays at the capacity
    // sodium chloride at 3 % of the dry matter
    EXPECT_NEAR(constants::MaxTolerableNa, 11.8, 0.01);
}

// One ration, one verdict: a dry cow of 592 kg on day 262 on 7.0 kg DM of
// haylage and 0.9 kg DM of mineral feed (the shipped table's 1-8 and 14-12)
// carries 182.5 g calcium and 75.6 g magnesium at 7.9 kg DM, above the 118.5 g
// and 47.4 g of their tolerable levels (phosphorus, 67.4 g, above its 55.3 g as
// well). The consequence calculation answers those maxima as the one-day check
// does; before, it gave 194 g and 78 g, taken at her intake capacity.
TEST(EngineRecommendations, ADryCowsRationGetsOneVerdictFromTheRationAndTheCheck)
{
    const qint64 offset = 1000000;
    const FeedTable shipped = shippedFeeds(offset);
    ASSERT_FALSE(shipped.isEmpty());
    const qint64 haylage = offset + 10008, mineral = offset + 140012;
    AnimalInput a = as(dryCow("", 592, 262));
    a.decimalValues["Lactation"] = 3;
    const auto r = ration(kAnimal, {{haylage, 7.0}, {mineral, 0.9}});
    const auto values = Engine().calculateRation({a}, r, shipped, kMinerals);
    const auto check = Engine().calculateFeedingCheck({a}, r, shipped, kMinerals);
    ASSERT_EQ(values.size(), 5);
    ASSERT_EQ(check.size(), 5);
    EXPECT_NEAR(values[0].value, 182.5, 1e-9);
    EXPECT_NEAR(values[2].value, 75.6, 1e-9);
    EXPECT_NEAR(values[0].maxRecommendation, 118.5, 1e-9);
    EXPECT_NEAR(values[2].maxRecommendation, 47.4, 1e-9);
    for (int m = 0; m < 5; ++m) {
        SCOPED_TRACE(kMinerals[m].toStdString());
        EXPECT_NEAR(check[m].value, values[m].value, 1e-9);
        EXPECT_NEAR(check[m].maxRecommendation, values[m].maxRecommendation, 1e-9);
        EXPECT_EQ(values[m].value > values[m].maxRecommendation, m <= 2);
    }
    EXPECT_EQ(mineralVerdicts(r, values, a, shipped, false).toStdString(), "");

    // Optimised with the recommended limits, which the program sends back as
    // they came (at her expected 7.0 kg DM): they bind per kg DM at the
    // answer's own intake. 9.5 kg DM of haylage carry 247 g potassium, within
    // its 30 g per kg DM though above the 210 g of 7.0 kg; the mineral feed is
    // held to calcium's and magnesium's levels at 9.5 kg and more.
    const FeedstuffLimit lockedHaylage{haylage, kAnimal, 9.5, 9.5};
    const Fed f = feed(a, {haylage, mineral}, {lockedHaylage}, recommendedRows(a, {"Ca", "Mg", "K"}), shipped, true);
    EXPECT_EQ(f.code, StatusOptimal);
    EXPECT_NEAR(f.amount(haylage), 9.5, 1e-6);
    EXPECT_GT(valueOf(f.values, kAnimal, "K"), recommendedRows(a, {"K"}).first().max.value());
    EXPECT_LE(f.amount(mineral), 0.5);
    EXPECT_EQ(mineralsAbove(f, a, shipped).toStdString(), "");
}

// The type ration of a new herd (grass silage, barley, rapeseed meal, mineral
// feed; the herd's default controls) for a 650 kg cow: auto-balancing gave 3.3
// to 6.0 kg of mineral feed with code 1, now grams as the optimisation gives;
// a mineral feed without a price is not fed to dilute either.
TEST(EngineAdvisableRations, TheTypeRationOfANewHerdGetsMineralFeedInGrams)
{
    const QList<qint64> offered = {GrassSilage1, Barley, RapeseedMeal, Mineral};
    FeedTable unpriced = testFeeds();
    unpriced[Mineral].insert(QStringLiteral("Price_Kg"), 0);
    struct Kind {
        const char *what;
        bool autoBalance;
        bool priced;
    };
    const Kind kinds[] = {{"optimisation", false, true}, {"auto-balancing", true, true},
                          {"optimisation, unpriced mineral feed", false, false}};
    for (const double ecm : {28.0, 38.0, 46.0}) {
        const AnimalInput a = as(cow("", 650, ecm, 100));
        const auto limits = recommendedRows(a, kNewHerdControls);
        double optimisedCost = 0;
        for (const Kind &k : kinds) {
            SCOPED_TRACE(testing::Message() << ecm << " kg ECM, " << k.what);
            const Fed f = feed(a, offered, {}, limits, k.priced ? testFeeds() : unpriced, k.autoBalance);
            ASSERT_EQ(f.code, StatusOptimal);
            EXPECT_GE(f.mineralFeed, 0.02);
            EXPECT_LE(f.mineralFeed, 0.4);
            EXPECT_EQ(mineralsAbove(f, a).toStdString(), "");
            // forage to appetite, concentrates for the yield
            EXPECT_GE(f["For_pct"], 45);
            EXPECT_LE(f.amount(Barley) + f.amount(RapeseedMeal), 0.3 * ecm + 1);
            if (!k.autoBalance && k.priced)
                optimisedCost = f["FCost"];
            else if (k.autoBalance)
                EXPECT_LE(f["FCost"], optimisedCost * 1.1);  // 79-111 kr against 41-55 kr before
        }
    }
}

// Young stock on the same feeds: a heifer of 201-350 kg was auto-balanced to
// 1.4-2.9 kg of mineral feed (up to 36 % of its dry matter); a calf of 120-180
// kg, which no ration of these feeds meets, kept a compromise of 0.6-1.0 kg.
TEST(EngineAdvisableRations, YoungStockAndTheirCompromiseGetMineralFeedInGrams)
{
    const QStringList controls = {"FV_IC", "NEL_bal", "AAT_bal", "PBV_DM", "NDF_DM", "ST_DM", "Fat_DM", "Ca", "P"};
    const QList<qint64> offered = {GrassSilage1, Barley, RapeseedMeal, Mineral};
    struct Case {
        double weight, gain;
        int code;
    };
    const Case cases[] = {{250, 800, StatusOptimal}, {300, 700, StatusOptimal}, {350, 900, StatusOptimal},
                          {150, 800, StatusInfeasible}, {180, 900, StatusInfeasible}};
    for (const Case &c : cases) {
        const AnimalInput a = as(heifer("", c.weight, c.gain));
        for (const bool autoBalance : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.weight << " kg " << (autoBalance ? "auto-balancing" : "optimisation"));
            const Fed f = feed(a, offered, {}, recommendedRows(a, controls), testFeeds(), autoBalance);
            EXPECT_EQ(f.code, c.code);
            EXPECT_LE(f.mineralFeed, 0.2);
            EXPECT_LE(f.mineralFeed, constants::MineralFeedShareMax * f.dmi);
            EXPECT_EQ(mineralsAbove(f, a).toStdString(), "");
        }
    }
}

// Rations of cows, dry cows and heifers on 3-8 feeds of the test table (most
// with a mineral feed, some with feed salt), with the new herd's controls, the
// same with a locked amount, energy and protein alone, and many limits per kg
// DM with every mineral: every answer with code 1 and every compromise keeps
// each mineral within its tolerable level at its own intake and its mineral
// feeds to a few per cent of the dry matter, and auto-balancing gives cows the
// forage the optimisation does, or 40 %. The upper limit each calculation
// answers for a ration (optimisation, auto-balancing, the consequence
// calculation of the answer and of amounts as typed) is that level at the
// ration's own intake, as the one-day check's. On these rations the engine had
// given 26 answers of auto-balancing and 14 of optimisation with code 1 and
// more than 5 % mineral feed (up to 10.9 kg), and 31 compromises of each kind
// (up to 15.1 kg); with the maxima taken at the intake capacity, dry cows and
// heifers were allowed up to twice the tolerable level.
TEST(EngineAdvisableRations, EveryAnswerKeepsMineralsWithinTheirTolerableLevels)
{
    const QStringList ratioLimits = {"FV_IC", "For_pct", "NEL_bal", "AAT_bal", "PBV_DM", "CP_DM", "NDF_DM",
                                     "NDFf_DM", "ST_DM", "Sug_DM", "StSu_DM", "CT_DM", "Fat_DM", "FA_DM", "Ca_P"};
    const QStringList limitSets[] = {kNewHerdControls, kNewHerdControls, {"NEL_bal", "AAT_bal"}, ratioLimits + kMinerals};
    const QList<qint64> forages = {GrassSilage1, GrassSilage2, CloverSilage, Hay, Straw, MaizeSilage, WholeCrop};
    const QList<qint64> others = {Barley, Oats, Wheat, BeetPulp, RapeseedMeal, RapeseedCake, SoybeanMeal, Concentrate18, Salt};
    const FeedTable table = testFeeds();
    QRandomGenerator rng(51), typing(57);
    const auto between = [&](double lo, double hi) { return lo + (hi - lo) * rng.generateDouble(); };
    int optimal = 0, compromises = 0, typedAbove = 0;
    for (int k = 0; k < 240; ++k) {
        const int kind = k % 3;
        const AnimalInput a = kind == 0   ? as(cow("", between(550, 750), between(15, 50), between(30, 250)))
                              : kind == 1 ? as(dryCow("", between(550, 750), between(220, 280)))
                                          : as(heifer("", between(150, 500), between(500, 950)));
        QList<qint64> offered = {forages[rng.bounded(int(forages.size()))]};
        if (rng.bounded(4) != 0)
            offered << Mineral;
        const int size = 3 + rng.bounded(6);
        while (offered.size() < size) {
            const qint64 f = rng.bounded(2) ? forages[rng.bounded(int(forages.size()))] : others[rng.bounded(int(others.size()))];
            if (!offered.contains(f))
                offered << f;
        }
        const int set = (k / 3) % 4;
        QList<FeedstuffLimit> bounds;
        if (set == 1) {
            const qint64 locked = offered[rng.bounded(int(offered.size()))];
            if (!mineralFeed(table, locked)) {
                const double kg = between(0.5, 3.0);
                bounds.append({locked, kAnimal, kg, kg});
            }
        }
        const auto limits = recommendedRows(a, limitSets[set]);
        double optimisedForage = 0;
        for (const bool autoBalance : {false, true}) {
            SCOPED_TRACE(testing::Message() << "ration " << k << ", limit set " << set << ", "
                                            << (autoBalance ? "auto-balancing" : "optimisation"));
            const Fed f = feed(a, offered, bounds, limits, table, autoBalance);
            ASSERT_TRUE(f.code == StatusOptimal || f.code == StatusInfeasible) << f.code;
            (f.code == StatusOptimal ? optimal : compromises)++;
            EXPECT_EQ(mineralsAbove(f, a, table, limitSets[set]).toStdString(), "");
            EXPECT_LE(f.mineralFeed, constants::MineralFeedShareMax * f.dmi + 1e-6);
            if (kind == 0 && f.code == StatusOptimal) {
                if (!autoBalance)
                    optimisedForage = f["For_pct"];
                else
                    EXPECT_GE(f["For_pct"], std::min(40.0, optimisedForage) - 0.5);
            }
        }
        // amounts as an adviser might type them, calculated as they stand
        QList<RationIngredient> typed;
        for (qint64 feed : offered)
            typed.append({feed, kAnimal, mineralFeed(table, feed) ? 0.05 + 0.5 * typing.generateDouble()
                                                                  : 0.5 + 7.5 * typing.generateDouble()});
        const auto values = Engine().calculateRation({a}, typed, table, kMinerals);
        EXPECT_EQ(mineralVerdicts(typed, values, a, table, false).toStdString(), "") << "typed ration " << k;
        typedAbove += mineralVerdicts(typed, values, a, table, true).isEmpty() ? 0 : 1;
    }
    EXPECT_GT(optimal, 240);
    EXPECT_GT(compromises, 100);
    EXPECT_GT(typedAbove, 10);   // the verdicts above are not all "within"
}

// Phosphorus from a feed, not a mineral feed: rapeseed expeller carries 11.5 g
// per kg DM, above the tolerable 7 g. Young heifers need it for their AAT; held
// to the recommended phosphorus at their own intake, those of 150-170 kg have no
// ration of these feeds (code 11, the compromise at the limit), those of 200 kg
// and more one within it. With the maximum taken at the intake capacity they got
// code 1 with 7-41 % more phosphorus than the level allows at what they eat.
TEST(EngineAdvisableRations, AFeedsOwnPhosphorusIsHeldToTheLevelAtTheAnswersIntake)
{
    struct Case {
        double weight, gain;
        int code;
    };
    const Case cases[] = {{150, 700, StatusInfeasible}, {170, 900, StatusInfeasible}, {200, 900, StatusOptimal},
                          {250, 700, StatusOptimal}};
    for (const Case &c : cases) {
        const AnimalInput a = as(heifer("", c.weight, c.gain));
        for (const bool autoBalance : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.weight << " kg, " << (autoBalance ? "auto-balancing" : "optimisation"));
            const Fed f = feed(a, {GrassSilage2, RapeseedCake, Barley}, {}, recommendedRows(a, {"NEL_bal", "AAT_bal", "P"}),
                               testFeeds(), autoBalance);
            EXPECT_EQ(f.code, c.code);
            EXPECT_GT(f.amount(RapeseedCake), 0.5);
            EXPECT_EQ(mineralsAbove(f, a).toStdString(), "");
        }
    }
}
