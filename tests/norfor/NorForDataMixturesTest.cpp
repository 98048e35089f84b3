// The herd's feed mixtures in its feed history, rebuilt from the NorFor
// database, on a herd database made by the schema scripts; and the resets of
// the FRC and OFC parameter selections.
#include "NorForDataFixture.h"

#include "norfor/NorForDataMixtures.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Instance.h"
#include "platform/sql/Script.h"

using namespace nfdtest;

namespace {

// Adds a herd database beside the NorFor one. Recipes and feed values go in through the base's
// helpers and feed history through herdExec(); context() hands both sides to the functions under
// test, and history() and ingredientValue() read back what these wrote.
class MixtureExpansionTest : public NorForDataTest {
protected:
    void SetUp() override
    {
        // The base comes first, since herdFeed() and ingredient() need the connection of the
        // module it creates.
        NorForDataTest::SetUp();
        const platform::sql::Instance instance(tmp.path() + QStringLiteral("/QUELMIRA"));
        // The name carries the digits of kHerd, 5010050, padded with zeros to nine.
        instance.create(QStringLiteral("SE005010050"));
        herd.open(instance, QStringLiteral("SE005010050"));
        platform::sql::runScriptFile(herd, testsupport::sourceDir() + QStringLiteral("/sql/CreateSeDbDefaultItems.sql"));

        // A: roughage (PS 30), B: concentrate (PS 2); M1 = 6 A + 4 B; M2 = 8 M1 + 2 B (kg dry matter)
        herdFeed(1, QStringLiteral("010-0001-001"), QStringLiteral("Ensilage"), false,
                 {{QStringLiteral("DM_pct"), 40}, {QStringLiteral("PS"), 30}, {QStringLiteral("PriceActual_Kg"), 100},
                  {QStringLiteral("Price_Kg"), 100}, {QStringLiteral("OwnCrop_pct"), 100}, {QStringLiteral("CP"), 150}});
        // B's CP of 1e180 is NorFor's mark for a missing value, not a number to calculate with.
        herdFeed(2, QStringLiteral("010-0002-001"), QStringLiteral("Korn"), false,
                 {{QStringLiteral("DM_pct"), 90}, {QStringLiteral("PS"), 2}, {QStringLiteral("PriceActual_Kg"), 300},
                  {QStringLiteral("Price_Kg"), 300}, {QStringLiteral("Organic_pct"), 50}, {QStringLiteral("CP"), 1e180}});
        // M1's stored values differ from what its recipe gives: 50 % dry matter against 51.43, and
        // a price of 150 against 145.71. The expected results can thus show which of the two was
        // used.
        herdFeed(11, QStringLiteral("099-0001-001"), QStringLiteral("Bas"), true,
                 {{QStringLiteral("DM_pct"), 50}, {QStringLiteral("PS"), 15}, {QStringLiteral("PriceActual_Kg"), 150}});
        herdFeed(12, QStringLiteral("099-0002-001"), QStringLiteral("Fullfoder"), true);
        ingredient(11, 1, 6, 1);
        ingredient(11, 2, 4, 2);
        ingredient(12, 11, 8, 1);
        ingredient(12, 2, 2, 2);
        // Loaded after the last insert, because the rebuild gets the module's herd table through
        // context() and would not find later feeds there.
        loadHerd();

        // KDNORFOR decides which periods are rebuilt: 202401 is, 202312 must stay as it is.
        herdExec(QStringLiteral("INSERT INTO rv_bespm (IDPNR, KDNORFOR) VALUES (202401, 1), (202312, 0)"));
        // B's PS is 6 here but 2 in NorFor. The plain feed's roughage rule is tested on the limit
        // value 6, while the mixture's PS is calculated with 2.
        herdExec(QStringLiteral("INSERT INTO rv_bestabhnf (IDPNR, IDFODNR, ISMIXTURE, PS, PRICE_KG) VALUES "
                                "(202401, '010-0001-001', 0, 30, 100), (202401, '010-0002-001', 0, 6, 300), "
                                "(202401, '099-0001-001', 1, NULL, NULL), (202401, '099-0002-001', 1, NULL, NULL), "
                                "(202312, '099-0001-001', 1, NULL, NULL)"));
        // a stale ingredient of M1 and an earlier row of B in M2 with a value of its own
        herdExec(QStringLiteral("INSERT INTO rv_besblandhnf (IDPNR, IDFODNR, IDINGRIDNT, AMOUNT) VALUES "
                                "(202401, '099-0001-001', '010-0009-001', 1), (202312, '099-0001-001', '010-0009-001', 1)"));
        // The amount of 1 must give way to the recipe's 2, while the CP of 111 must survive the
        // rebuild.
        herdExec(QStringLiteral("INSERT INTO rv_besblandhnf (IDPNR, IDFODNR, IDINGRIDNT, AMOUNT, CP) VALUES "
                                "(202401, '099-0002-001', '010-0002-001', 1, 111)"));
    }

    void herdExec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(herd.database());
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant &v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // A missing row gives an invalid QVariant, whose isNull() is true as well, so a check for NULL
    // alone does not prove that the row exists.
    QVariant herdValue(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(herd.database());
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            return {};
        return q.value(0);
    }
    QVariant history(const QString &column, int period, const QString &id)
    {
        // A column name cannot be bound as a query value, so it is put into the text; period and
        // feedstuff are bound.
        return herdValue(QStringLiteral("SELECT %1 FROM rv_bestabhnf WHERE IDPNR = ? AND IDFODNR = ?").arg(column),
                         {period, id});
    }
    // Reads period 202401 only, the one that is rebuilt.
    QVariant ingredientValue(const QString &column, const QString &mixture, const QString &id)
    {
        return herdValue(QStringLiteral("SELECT %1 FROM rv_besblandhnf WHERE IDPNR = 202401 AND IDFODNR = ? "
                                        "AND IDINGRIDNT = ?").arg(column),
                         {mixture, id});
    }
    // The context points at the module's own herd table and does not own it, so it may be used
    // only while the fixture's module lives. A reload through the module is seen by the next call.
    THerdMixtureContext context()
    {
        THerdMixtureContext c;
        c.herd = herd.database();
        c.norFor = data->NorForConnection();
        c.herdKey = kHerd;
        c.herdFeedStuffs = &data->cdsHerdFeedStuffs;
        return c;
    }

    platform::sql::Connection herd;
};

} // namespace

// Amounts are dry matter, so a share is the ingredient's amount over the recipe's sum, multiplied
// down through nested mixtures. B has PS 2 and adds no roughage and no roughage price.
TEST_F(MixtureExpansionTest, RoughageOfAMixtureWeighsEveryLevel)
{
    double share = 0, price = 0;
    ASSERT_TRUE(CalcMixtureRoughage(data->NorForConnection(), QStringLiteral("099-0001-001"), kHerd, share, price));
    EXPECT_NEAR(share, 60, 1e-9);   // 60 % of M1's dry matter is A
    EXPECT_NEAR(price, 60, 1e-9);   // A's price 100 x 100 % roughage x 0.6
    // The same two variables are used again, so the second call must overwrite the results of the
    // first.
    ASSERT_TRUE(CalcMixtureRoughage(data->NorForConnection(), QStringLiteral("099-0002-001"), kHerd, share, price));
    EXPECT_NEAR(share, 48, 1e-9);   // 0.8 x 0.6 through M1
    // A's price of 100 x 0.48, or M1's 60 x 0.8.
    EXPECT_NEAR(price, 48, 1e-9);
    // No such mixture exists, which is reported by the return value.
    EXPECT_FALSE(CalcMixtureRoughage(data->NorForConnection(), QStringLiteral("099-0099-001"), kHerd, share, price));
}

// X and Y contain each other, so following the recipes must stop by itself. The amounts are all 0,
// so the sum that shares are divided by is 0 too.
TEST_F(MixtureExpansionTest, RecipesThatContainEachOtherAndZeroAmountsEndWithoutFaults)
{
    herdFeed(21, QStringLiteral("099-0021-001"), QStringLiteral("X"), true);
    herdFeed(22, QStringLiteral("099-0022-001"), QStringLiteral("Y"), true);
    ingredient(21, 22, 0, 1);
    ingredient(22, 21, 0, 1);
    ingredient(21, 1, 0, 2);
    // Starting at -1 shows that the zeros below were really written by the call.
    double share = -1, price = -1;
    ASSERT_TRUE(CalcMixtureRoughage(data->NorForConnection(), QStringLiteral("099-0021-001"), kHerd, share, price));
    EXPECT_DOUBLE_EQ(share, 0);
    EXPECT_DOUBLE_EQ(price, 0);

    // SetUp loaded the herd's table before X and Y existed, so it is read again.
    ASSERT_TRUE(data->LoadHerdFeedStuffs(kHerd));
    herdExec(QStringLiteral("INSERT INTO rv_bestabhnf (IDPNR, IDFODNR, ISMIXTURE) VALUES (202401, '099-0021-001', 1)"));
    EXPECT_TRUE(RebuildHerdMixtures(context()));
    // Without any dry matter there is nothing to divide by, and the value stays empty instead of
    // becoming 0.
    EXPECT_TRUE(history(QStringLiteral("DM_PCT"), 202401, QStringLiteral("099-0021-001")).isNull());
    // Y and A still get their ingredient rows, although their amounts are 0.
    EXPECT_EQ(herdValue(QStringLiteral("SELECT COUNT(*) FROM rv_besblandhnf WHERE IDFODNR = '099-0021-001'")).toInt(), 2);
}

// Follows every value from the two recipes into the history. M1 is calculated from plain feeds; M2
// is calculated from B and from M1's values in NorFor, not from the history row just calculated
// for M1.
TEST_F(MixtureExpansionTest, RebuildOnATwoLevelRecipeGivesTheHandComputedValues)
{
    // Version 7.0 lies above the gate's limit, so the rebuild happens only because the second
    // argument is true.
    ASSERT_TRUE(UpdateHerdMixtures(context(), true, QStringLiteral("7.0")));

    // plain feeds: the roughage rule and the organic share from it
    EXPECT_DOUBLE_EQ(history(QStringLiteral("PCGRF"), 202401, QStringLiteral("010-0001-001")).toDouble(), 100);
    EXPECT_DOUBLE_EQ(history(QStringLiteral("PRGRFKG"), 202401, QStringLiteral("010-0001-001")).toDouble(), 100);
    EXPECT_DOUBLE_EQ(history(QStringLiteral("ORGFOR"), 202401, QStringLiteral("010-0001-001")).toDouble(), 100);
    // PS 6 still counts as concentrate; roughage starts above 6.
    EXPECT_DOUBLE_EQ(history(QStringLiteral("PCGRF"), 202401, QStringLiteral("010-0002-001")).toDouble(), 0);   // PS 6
    EXPECT_DOUBLE_EQ(history(QStringLiteral("PRGRFKG"), 202401, QStringLiteral("010-0002-001")).toDouble(), 0);

    // M1's rows: the stale ingredient is gone, the present ones carry the feeds' values
    EXPECT_EQ(herdValue(QStringLiteral("SELECT COUNT(*) FROM rv_besblandhnf WHERE IDPNR = 202401 "
                                       "AND IDFODNR = '099-0001-001'")).toInt(), 2);
    // The ingredient row of 202312 stays, although it names the same feed that was removed from
    // 202401.
    EXPECT_EQ(herdValue(QStringLiteral("SELECT COUNT(*) FROM rv_besblandhnf WHERE IDPNR = 202312")).toInt(), 1);
    const QString m1 = QStringLiteral("099-0001-001"), m2 = QStringLiteral("099-0002-001");
    const QString a = QStringLiteral("010-0001-001"), b = QStringLiteral("010-0002-001");
    EXPECT_DOUBLE_EQ(ingredientValue(QStringLiteral("AMOUNT"), m1, a).toDouble(), 6);
    EXPECT_EQ(ingredientValue(QStringLiteral("MIXORDER"), m1, b).toInt(), 2);
    EXPECT_EQ(ingredientValue(QStringLiteral("BEFODNAMN"), m1, a).toString(), QStringLiteral("Ensilage"));
    EXPECT_DOUBLE_EQ(ingredientValue(QStringLiteral("DM_PCT"), m1, a).toDouble(), 40);
    EXPECT_DOUBLE_EQ(ingredientValue(QStringLiteral("CP"), m1, a).toDouble(), 150);
    EXPECT_TRUE(ingredientValue(QStringLiteral("CP"), m1, b).isNull());   // NorFor's missing value stays empty
    // Comes from B's Organic_pct of 50.
    EXPECT_DOUBLE_EQ(ingredientValue(QStringLiteral("PCKRAV"), m1, b).toDouble(), 50);
    EXPECT_DOUBLE_EQ(ingredientValue(QStringLiteral("PCGRF"), m1, a).toDouble(), 100);
    EXPECT_EQ(ingredientValue(QStringLiteral("KDBETE"), m1, a).toInt(), 0);
    // M2's row of B keeps its own value; M1 as an ingredient takes its roughage from its recipe
    EXPECT_DOUBLE_EQ(ingredientValue(QStringLiteral("CP"), m2, b).toDouble(), 111);
    // The row's earlier amount was 1; the recipe's 2 replaces it.
    EXPECT_DOUBLE_EQ(ingredientValue(QStringLiteral("AMOUNT"), m2, b).toDouble(), 2);
    EXPECT_EQ(ingredientValue(QStringLiteral("ISMIXTURE"), m2, m1).toInt(), 1);
    EXPECT_NEAR(ingredientValue(QStringLiteral("PCGRF"), m2, m1).toDouble(), 60, 1e-9);
    // Weighted by dry matter: 100 x 0.6. M1's own history row below weighs by kg of feed and gives
    // 77.14 instead.
    EXPECT_NEAR(ingredientValue(QStringLiteral("PRGRFKG"), m2, m1).toDouble(), 60, 1e-9);

    // M1: 6 kg DM of A (40 % DM, 100 öre/kg) and 4 kg DM of B (90 % DM, 300 öre/kg):
    // 15 kg + 4.444 kg feed, 2833.3 öre
    const double kg1 = 15 + 4.0 / 0.9;
    // 10 kg dry matter in 19.444 kg feed is 51.43 %.
    EXPECT_NEAR(history(QStringLiteral("DM_PCT"), 202401, m1).toDouble(), 10 / kg1 * 100, 1e-9);
    // 1500 öre for A and 1333.3 for B, over 19.444 kg, is 145.71 öre/kg.
    EXPECT_NEAR(history(QStringLiteral("PRICE_KG"), 202401, m1).toDouble(), (1500 + 4.0 / 0.9 * 300) / kg1, 1e-9);
    // Only A has an OwnCrop_pct, 100, and it makes up 60 % of the dry matter.
    EXPECT_NEAR(history(QStringLiteral("PCHEM"), 202401, m1).toDouble(), 60, 1e-9);
    // Only B has an Organic_pct: 50 x 0.4.
    EXPECT_NEAR(history(QStringLiteral("PCKRAV"), 202401, m1).toDouble(), 20, 1e-9);
    EXPECT_NEAR(history(QStringLiteral("PCGRF"), 202401, m1).toDouble(), 60, 1e-9);
    // Only A is roughage: its 15 kg at 100 öre, spread over the whole 19.444 kg.
    EXPECT_NEAR(history(QStringLiteral("PRGRFKG"), 202401, m1).toDouble(), 1500 / kg1, 1e-9);
    // The 2 is B's PS in NorFor; with the history's 6 the result would be 20.4 instead of 18.8.
    EXPECT_NEAR(history(QStringLiteral("PS"), 202401, m1).toDouble(), 30 * 0.6 + 2 * 0.4, 1e-9);
    EXPECT_NEAR(history(QStringLiteral("ORGFOR"), 202401, m1).toDouble(), 60, 1e-9);
    // M2: 8 kg DM of M1 (50 % DM, 150 öre/kg, 60 % roughage) and 2 kg DM of B
    const double kg2 = 16 + 2.0 / 0.9;
    // 8 kg dry matter at 50 % is 16 kg feed and 2 kg at 90 % is 2.222, so 10 kg in 18.222 is 54.88
    // %.
    EXPECT_NEAR(history(QStringLiteral("DM_PCT"), 202401, m2).toDouble(), 10 / kg2 * 100, 1e-9);
    // 2400 öre for M1 and 666.7 for B, over 18.222 kg, is 168.29 öre/kg.
    EXPECT_NEAR(history(QStringLiteral("PRICE_KG"), 202401, m2).toDouble(), (16 * 150 + 2.0 / 0.9 * 300) / kg2, 1e-9);
    EXPECT_NEAR(history(QStringLiteral("PCGRF"), 202401, m2).toDouble(), 48, 1e-9);
    // M1 costs 150 / 0.5 = 300 öre per kg dry matter, and 4.8 of the 10 kg are roughage: 1440 öre
    // over 18.222 kg is 79.02.
    EXPECT_NEAR(history(QStringLiteral("PRGRFKG"), 202401, m2).toDouble(), 300 * 0.48 * 10 / kg2, 1e-9);
    // B's 50 x 0.2. The 20 calculated for M1 does not count here; it would add another 16.
    EXPECT_NEAR(history(QStringLiteral("PCKRAV"), 202401, m2).toDouble(), 10, 1e-9);
    // a period not calculated with NorFor is left alone
    EXPECT_TRUE(history(QStringLiteral("DM_PCT"), 202312, m1).isNull());
}

// A rebuild must not take its own earlier result as input, or the share would drift from run to
// run.
TEST_F(MixtureExpansionTest, RepeatedRebuildsGiveTheSameOrganicShare)
{
    // no ingredient has an organic share of its own; one mixture also had one stored before
    herdExec(QStringLiteral("UPDATE rv_bestabhnf SET ORGFOR = 35 WHERE IDFODNR = '099-0002-001'"));
    QStringList runs;
    // Three runs give two comparisons, which also catches a change that first shows in the third
    // run.
    for (int run = 0; run < 3; ++run) {
        ASSERT_TRUE(RebuildHerdMixtures(context()));
        // In SQL, NULL joined to text gives NULL, and GROUP_CONCAT leaves such a row out. IFNULL
        // keeps the row visible, and the sorted inner query fixes the order of the list.
        runs << herdValue(QStringLiteral("SELECT GROUP_CONCAT(IDPNR || ' ' || IDFODNR || ' ' || IFNULL(ORGFOR, 'null'), "
                                         "', ') FROM (SELECT * FROM rv_bestabhnf WHERE ISMIXTURE = 1 "
                                         "ORDER BY IDPNR, IDFODNR)"))
                    .toString();
    }
    EXPECT_EQ(runs.at(0), runs.at(1));
    EXPECT_EQ(runs.at(1), runs.at(2));
    EXPECT_NEAR(history(QStringLiteral("ORGFOR"), 202401, QStringLiteral("099-0001-001")).toDouble(), 60, 1e-9);
    // 0.8 x 0.6 from the recipe; the 35 stored beforehand leaves no trace.
    EXPECT_NEAR(history(QStringLiteral("ORGFOR"), 202401, QStringLiteral("099-0002-001")).toDouble(), 48, 1e-9);
}

// The limit lies at 6.35, which itself still rebuilds. Compared part by part, 6.4 would come
// before 6.35, and compared as text, so would 10.00; as decimal numbers both come after it.
TEST_F(MixtureExpansionTest, TheStructureVersionGateComparesAsDecimalNumbers)
{
    struct Case {
        const char *version;
        bool rebuilds;
    };
    // An empty version counts as old and rebuilds.
    const Case cases[] = {{"6.4", false}, {"6.36", false}, {"10.00", false}, {"6.35", true}, {"6.3", true}, {"", true}};
    for (const Case &c : cases) {
        // Emptied for each case, so that a value found below can come only from this case's
        // rebuild.
        herdExec(QStringLiteral("UPDATE rv_bestabhnf SET PCGRF = NULL, PRGRFKG = NULL"));
        EXPECT_EQ(UpdateHerdMixtures(context(), false, QString::fromLatin1(c.version)), c.rebuilds) << c.version;
        // The return value and the database must agree: a refused rebuild leaves the field empty.
        EXPECT_EQ(history(QStringLiteral("PCGRF"), 202401, QStringLiteral("010-0001-001")).isNull(), !c.rebuilds)
            << c.version;
    }
}

// ---------------------------------------------------------------------------

TEST_F(MixtureExpansionTest, ResetsOfTheParameterSelectionsTakeTheSetsParameters)
{
    // an unknown set changes nothing
    EXPECT_FALSE(ResetFrcReportDefinition(*data, herd.database(), QStringLiteral("NoSuchSet"), 3, 1, true));
    // The ten rows were there from the set-up of the database; a refused reset must not clear them
    // first.
    EXPECT_EQ(herdValue(QStringLiteral("SELECT COUNT(*) FROM rv_rappdefnf WHERE IDGROUP = 3 AND IDREPORT = 1")).toInt(), 10);

    ASSERT_TRUE(ResetFrcReportDefinition(*data, herd.database(), QStringLiteral("Standard"), 3, 1, true));
    // The expected number comes from NorFor's own tables: the set's parameters that are marked
    // standard and not deleted.
    const int standard = scalar(QStringLiteral("SELECT COUNT(*) FROM FRCParameterSetting s JOIN FRCParameter p "
                                               "ON p.FRCParameterID = s.FRCParameterID WHERE s.SetName = 'Standard' "
                                               "AND s.Standard = 1 AND p.Deleted = 0")).toInt();
    // Without this, a query that finds nothing would give 0 and could agree with an emptied
    // selection.
    ASSERT_GT(standard, 0);
    EXPECT_EQ(herdValue(QStringLiteral("SELECT COUNT(*) FROM rv_rappdefnf WHERE IDGROUP = 3 AND IDREPORT = 1")).toInt(),
              standard);
    // With the last argument true every row gets KDCALC 1, and no limits are filled in.
    EXPECT_EQ(herdValue(QStringLiteral("SELECT COUNT(*) FROM rv_rappdefnf WHERE IDGROUP = 3 AND IDREPORT = 1 "
                                       "AND KDCALC = 1 AND MINVALUE IS NULL")).toInt(), standard);

    // With the last argument false KDCALC stays empty; report 2 is a selection of its own beside
    // report 1.
    ASSERT_TRUE(ResetFrcReportDefinition(*data, herd.database(), QStringLiteral("Total"), 3, 2, false));
    EXPECT_EQ(herdValue(QStringLiteral("SELECT COUNT(*) FROM rv_rappdefnf WHERE IDGROUP = 3 AND IDREPORT = 2 "
                                       "AND KDCALC IS NULL")).toInt(),
              herdValue(QStringLiteral("SELECT COUNT(*) FROM rv_rappdefnf WHERE IDGROUP = 3 AND IDREPORT = 2")).toInt());

    // The OFC reset has no such argument and takes its parameters from the OFC tables.
    ASSERT_TRUE(ResetOfcReportDefinition(*data, herd.database(), QStringLiteral("StandardNutrition"), 9, 51));
    const int ofc = scalar(QStringLiteral("SELECT COUNT(*) FROM OFCParameterSetting s JOIN OFCParameter p "
                                          "ON p.OFCParameterID = s.OFCParameterID WHERE s.SetName = 'StandardNutrition' "
                                          "AND s.Standard = 1 AND p.Deleted = 0")).toInt();
    EXPECT_EQ(herdValue(QStringLiteral("SELECT COUNT(*) FROM rv_rappdefnf WHERE IDGROUP = 9 AND IDREPORT = 51")).toInt(),
              ofc);
}
