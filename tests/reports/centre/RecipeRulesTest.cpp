// The recipe report's alternatives and cells, and the print conditions' rules.

#include "reports/centre/RecipeConditions.h"
#include "reports/centre/RecipeReport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
QVariantMap conditions(std::initializer_list<std::pair<QString, QVariant>> values)
{
    QVariantMap m;
    for (const auto &[k, v] : values)
        m.insert(k, v);
    return m;
}
// Printed() gives positions counted from 1, so each is lowered by one before it indexes Entries.
// The result is the values in printing order, which lets a test check the sort and the choice of
// alternatives together.
std::vector<int> printedValues(const TRecipeAlternatives &a)
{
    std::vector<int> out;
    for (int i : a.Printed())
        out.push_back(a.Entries[i - 1].Value);
    return out;
}
} // namespace

// The basic value (ANKORG 50) and its alternatives (30 and 60) merge into one ascending list.
// Basic then tells where the basic value ended up, counted from 1: here 2, which is Entries[1].
TEST(RecipeReport, AlternativesInOrderWithBatchOfCowsTimesFresh)
{
    const QVariantMap c = conditions({{u"KDBLANDTYP"_s, 1}, {u"ANKORG"_s, 50}, {u"ANKORA1"_s, 30}, {u"ANKORA2"_s, 60}});
    EXPECT_EQ(RecipeKind(c), TRecipeKind::Cows);
    TRecipeAlternatives a = BuildAlternatives(c, u"ANKOR"_s);
    EXPECT_EQ(printedValues(a), (std::vector<int>{30, 50, 60}));
    EXPECT_EQ(a.Basic, 2);
    // BatchKg stays a separate step after the list is built: 40 kg fresh per cow gives 1200 kg for
    // 30 cows and 2000 kg for 50.
    ComputeAlternatives(a, c, 40.0);
    EXPECT_DOUBLE_EQ(a.Entries[0].BatchKg, 30 * 40.0);
    EXPECT_EQ(a.Entries[0].Cows, 30);
    EXPECT_DOUBLE_EQ(a.Entries[1].BatchKg, 50 * 40.0);
    // Each ingredient's batch for 30 cows: 30 x its fresh kg per cow.
    EXPECT_DOUBLE_EQ(*AlternativeAmount(TRecipeKind::Cows, a.Entries[0], 25.0, 12.5, false), 375.0);
    // The basic one alone, and a basic 0 first.
    QVariantMap only = c;
    // With KDPRONLYG set, the alternatives 30 and 60 are still among the conditions but are not
    // printed.
    only.insert(u"KDPRONLYG"_s, 1);
    EXPECT_EQ(printedValues(BuildAlternatives(only, u"ANKOR"_s)), std::vector<int>{50});
    // A basic value larger than its four alternatives goes last, so Basic is 5 and not a fixed
    // first place.
    const TRecipeAlternatives big = BuildAlternatives(conditions({{u"ANKORG"_s, 90}, {u"ANKORA1"_s, 10}, {u"ANKORA2"_s, 20},
                                                                  {u"ANKORA3"_s, 30}, {u"ANKORA4"_s, 40}}),
                                                      u"ANKOR"_s);
    EXPECT_EQ(printedValues(big), (std::vector<int>{10, 20, 30, 40, 90}));
    EXPECT_EQ(big.Basic, 5);
}

// Here the alternatives are percentages of one batch, and the number of cows only sets the size of
// the full batch. RecipeValueName turns the kind into the name the values are read under, so
// PCBLANDG and PCBLANDA1 are listed and ANKORG is not.
TEST(RecipeReport, BlendPercentOfFortyCows)
{
    const QVariantMap c = conditions({{u"KDBLANDPR"_s, 1}, {u"KDBLANDTYP"_s, 1}, {u"ANKORG"_s, 40}, {u"PCBLANDG"_s, 100},
                                      {u"PCBLANDA1"_s, 80}});
    TRecipeAlternatives a = BuildAlternatives(c, RecipeValueName(RecipeKind(c)));
    EXPECT_EQ(printedValues(a), (std::vector<int>{80, 100}));
    ComputeAlternatives(a, c, 50.0);
    // The batch at 100 %: 50 kg for 40 cows is 2000 kg, so the 80 % alternative gets 1600 kg.
    const double T = 50.0 * 40;
    EXPECT_DOUBLE_EQ(a.Entries[1].BatchKg, T);
    EXPECT_DOUBLE_EQ(a.Entries[0].BatchKg, 0.8 * T);
    // Share 33.333 % of 1600 kg: 533.328, one decimal in "I blandning", unrounded in the running total.
    EXPECT_DOUBLE_EQ(*AlternativeAmount(TRecipeKind::Percent, a.Entries[0], 33.333, 1.0, false), 533.3);
    // The last argument chooses between the cell's rounded amount (false) and the exact one for
    // adding up (true). Summing the rounded cells would let the rounding errors grow with the
    // number of ingredients.
    EXPECT_NEAR(*AlternativeAmount(TRecipeKind::Percent, a.Entries[0], 33.333, 1.0, true), 533.328, 1e-9);
    EXPECT_EQ(AlternativeText(TRecipeKind::Percent, 80), u"Blandn: 80 %"_s);
    // Zero cows: no batch for the other alternatives.
    QVariantMap none = conditions({{u"KDBLANDTYP"_s, 1}, {u"ANKORG"_s, 0}, {u"ANKORA1"_s, 30}});
    TRecipeAlternatives z = BuildAlternatives(none, u"ANKOR"_s);
    ComputeAlternatives(z, none, 50.0);
    EXPECT_EQ(z.Entries[1].BatchKg, 0);
}

// Fresh weight is the dry matter amount divided by the dry matter share, and an ingredient's share
// is its part of the total fresh weight. An ingredient without usable dry matter gets empty values
// and stays out of that total, so the others still add up to 100 %.
TEST(RecipeReport, IngredientsWithoutDryMatterStayEmpty)
{
    // The feedstuff and its percent belong together by the number at the end of their names.
    // Number 2 is filled here without a number 1, so an unused first pair must not end the search.
    const QVariantMap c = conditions({{u"IDFODVTS2"_s, u"001-0001-001"_s}, {u"PCFODVTS2"_s, 40.0}});
    std::vector<TIngredientValues> v = {
        CalcIngredientFields(u"001-0001-001"_s, 8, 85.0, c),   // varying: 40 % in place of 85 %
        CalcIngredientFields(u"002-0002-001"_s, 9, 90.0, c),
        CalcIngredientFields(u"003-0003-001"_s, 2, 0.0, c),    // no dry matter
        CalcIngredientFields(u"999-9999-999"_s, 1, std::nullopt, c),   // not a herd feedstuff
    };
    EXPECT_DOUBLE_EQ(*v[0].Dm, 40);
    // 8 kg dry matter at 40 % is 20 kg fresh; at its own 85 % it would be about 9.4 kg.
    EXPECT_DOUBLE_EQ(*v[0].Fresh, 20);
    EXPECT_DOUBLE_EQ(*v[1].Fresh, 10);
    EXPECT_FALSE(v[2].Fresh);
    EXPECT_FALSE(v[3].Dm);
    const auto shares = IngredientShares(v);
    // 20 of 30 kg in total, rounded to three decimals.
    EXPECT_DOUBLE_EQ(*shares[0], 66.667);
    EXPECT_DOUBLE_EQ(*shares[1], 33.333);
    EXPECT_FALSE(shares[2]);
    EXPECT_FALSE(shares[3]);
    // A varying percent of 0 counts as no dry matter.
    EXPECT_FALSE(CalcIngredientFields(u"001-0001-001"_s, 8, 85.0, conditions({{u"IDFODVTS1"_s, u"001-0001-001"_s},
                                                                               {u"PCFODVTS1"_s, 0}}))
                     .Fresh);
    // The only ingredient has no fresh weight, so there is no total to divide by and the share is
    // empty.
    EXPECT_TRUE(IngredientShares({CalcIngredientFields(u"x"_s, 1, 0.0, c)})[0] == std::nullopt);
}

// Larger numbers get fewer decimals. The size is judged before rounding: 99.95 is below 100, keeps
// one decimal and so becomes "100,0", not "100". Zero is blank unless the flag asks for it, and
// the exact half in -5.25 goes to "-5,2".
TEST(RecipeReport, MagnitudeRule)
{
    struct Case {
        double x;
        bool zero;
        QString text;
    } cases[] = {{123.4, false, u"123"_s}, {99.95, false, u"100,0"_s}, {12.34, false, u"12,3"_s},
                 {0.456, false, u"0,46"_s}, {0, false, QString()}, {0, true, u"0,00"_s}, {-5.25, false, u"-5,2"_s}};
    for (const Case &c : cases)
        EXPECT_EQ(RecipeNumberText(c.x, c.zero), c.text) << c.x;
}

TEST(RecipeReport, VaryingDryMatter)
{
    // Three steps of 2 on either side of 35, which makes seven values from 35 - 6 to 35 + 6.
    const auto steps = VaryingDmSteps(35.0, 2, 3);
    EXPECT_EQ(steps, (std::vector<double>{29, 31, 33, 35, 37, 39, 41}));
    // 100 kg at 35 % in a batch of 1000 kg at 40 % dry matter.
    const TVaryingCells c = VaryingCells(50.0, 100, 35, 1000, 40);
    // The ingredient's dry matter is held constant: 100 kg at 35 % is 35 kg, which at 50 % takes
    // 70 kg fresh. The batch therefore shrinks by 30 kg to 970, while its 400 kg of dry matter now
    // make about 41.2 %.
    EXPECT_DOUBLE_EQ(*c.InBatch, 70);
    EXPECT_DOUBLE_EQ(*c.BatchSize, 970);
    EXPECT_NEAR(*c.BatchDm, 40 * 1000 / 970.0, 1e-9);
    EXPECT_FALSE(VaryingCells(0, 100, 35, 1000, 40).InBatch);      // x of 0
    // 35 kg dry matter at 90 % is about 39 kg, so the batch would be 0 - 100 + 39, below zero.
    EXPECT_FALSE(VaryingCells(90, 100, 35, 0, 40).BatchSize);      // B below 0
    EXPECT_FALSE(VaryingCells(30, 0, 35, 1000, 40).InBatch);       // not in the basic batch
}

// Zero means not given and may only follow the given values: a gap (30, 0, 60) or a lone last
// value fails. Equal neighbours pass, and so does a row with nothing given.
TEST(RecipeConditions, OrderRule)
{
    EXPECT_FALSE(RecipeAltOrderHolds({30, 0, 60, 0}));
    EXPECT_TRUE(RecipeAltOrderHolds({30, 30, 60, 0}));
    EXPECT_FALSE(RecipeAltOrderHolds({60, 30, 0, 0}));
    EXPECT_TRUE(RecipeAltOrderHolds({0, 0, 0, 0}));
    EXPECT_FALSE(RecipeAltOrderHolds({0, 0, 0, 10}));
    EXPECT_EQ(RecipeAltOrderMessage(u"ANKOR"_s), u"Alt 1-4 för Antal kor måste anges i stigande ordning"_s);
    EXPECT_EQ(RecipeAltOrderMessage(u"PCBLAND"_s), u"Alt 1-4 för Blandningsprocent måste anges i stigande ordning"_s);
}

// The arguments are the step, the number of steps on either side and the current percent as typed.
// The range is percent ± step × number: 35 - 50 falls below 0 and 95 + 6 passes 100. An empty
// answer means no objection.
TEST(RecipeConditions, VaryingRangeMessages)
{
    EXPECT_EQ(VaryingDmCheck(10, 5, u"35"_s), u"Intervallet av TS-halter understiger 0%"_s);
    EXPECT_EQ(VaryingDmCheck(2, 3, u"95"_s), u"Intervallet av TS-halter överstiger 100%"_s);
    EXPECT_EQ(VaryingDmCheck(0, 3, u"35"_s), u"Utskriftsintervall TS-halt måste anges"_s);
    EXPECT_EQ(VaryingDmCheck(11, 3, u"35"_s), u"Max 10 % i utskriftsintervall TS-halt"_s);
    EXPECT_EQ(VaryingDmCheck(2, 0, u"35"_s), u"Antal över/under aktuell TS-halt måste anges"_s);
    EXPECT_EQ(VaryingDmCheck(2, 6, u"35"_s), u"Max 5 över/under aktuell TS-halt"_s);
    EXPECT_EQ(VaryingDmCheck(2, 3, u"35,0"_s), QString());
    // Text that is not a number gives no message. Read as 0 it would have given the one about
    // falling below 0 %, since 0 - 50 is negative.
    EXPECT_EQ(VaryingDmCheck(10, 5, u"abc"_s), QString());
}

// The two functions are each other's inverse: total divided by cows, and cows times kg per cow.
// When an operand is missing or the division has no cows, the result is an invalid QVariant, not
// 0. A total of 0.9 kg also gives no value.
TEST(RecipeConditions, GroupArithmetic)
{
    EXPECT_DOUBLE_EQ(GroupKgPerCow(1200.0, 50).toDouble(), 24.0);
    EXPECT_DOUBLE_EQ(GroupTotalKg(50, 20.0).toDouble(), 1000.0);
    EXPECT_FALSE(GroupKgPerCow(0.9, 50).isValid());
    EXPECT_FALSE(GroupKgPerCow(1200.0, 0).isValid());
    EXPECT_FALSE(GroupTotalKg(QVariant(), 20.0).isValid());
}
