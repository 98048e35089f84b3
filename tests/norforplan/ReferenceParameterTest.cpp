// The parameter ids, sets and look-up rows the program relies on.

#include "OfflineFixture.h"
#include "norforplan/OfflineQueries.h"

#include <QSet>

using nftest::OfflineDbTest;

namespace {

// The order matters: the suffix at index t goes with animal type t + 2, so _H is type 2, _B type 3
// and _S type 4. Each must be two characters long, because withoutSuffix cuts off that many.
const QStringList kYoungSuffixes{"_H", "_B", "_S"};

// What the program sends for an animal when the data exist: cows from type rations and from
// feeding checks alike, young stock from young-stock rations and checks.
const QSet<QString> kSentForCows{"milk", "f_milk", "p_milk", "BW_cur", "Lactation", "DIM", "gain_P1",
                                 "animal_count", "BCS_calv", "BCS_end", "PricePerKgECM", "kg_BCS", "BW_exp",
                                 "BW_calv", "gest_day", "Animal_ID", "Dry", "FeedingStrategy", "Race", "Stable"};
// Base ids without a suffix. Most are stored once for each kind of young stock, such as BW_exp_H;
// the few that are stored without one are picked out in the test that reads this set.
const QSet<QString> kSentForYoungStock{"animal_count", "BW_exp", "BW_cur", "BW_birth", "BW_start", "BW_end",
                                       "Carcass", "gest_day", "ADG_LW", "Age_slaughter", "Age_start",
                                       "Age_actual_day", "PricePerKgCW", "PricePerKgLW", "Animal_ID",
                                       "FeedingStrategy", "Race", "Stable"};

// Leads a stored id back to the base id used in kSentForYoungStock: "BW_exp_H" gives "BW_exp". An
// id without one of the suffixes comes back unchanged.
QString withoutSuffix(const QString &id)
{
    for (const QString &s : kYoungSuffixes)
        if (id.endsWith(s))
            return id.chopped(2);
    return id;
}

} // namespace

TEST_F(OfflineDbTest, EveryFeedstuffParameterTheProgramNamesExists)
{
    // The ids as the program writes them. Each must exist as a parameter and belong to the set
    // Total, since the feedstuff queries make columns only for members of the set they are given.
    const QStringList named{"DM", "DM_pct", "CP", "NDF", "ST", "PS", "ME", "Ca", "P", "OrgFor", "OwnCrop_pct",
                            "Organic_pct", "NELp20", "NELp8", "AATp20", "AATp8", "PBVp20", "PBVp8", "Price_Kg",
                            "Price_KgDM", "Price_MJ_20", "PriceActual_Kg", "PriceActual_KgDM", "PriceActual_MJ_20"};
    const QStringList total = norforplan::setParameterIds(conn(), QStringLiteral("Total"));
    for (const QString &id : named) {
        // Exactly one, not at least one: the column ignores case, so a second id that differs only
        // in its capitals would be counted too.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FSTParameter WHERE FSTParameterID = ?"), {id}).toInt(), 1)
            << id.toStdString();
        // This comparison is made by Qt and not by the database, so it has to be told to ignore
        // case.
        EXPECT_TRUE(total.contains(id, Qt::CaseInsensitive)) << id.toStdString();
    }
    // spellings of other parts of the program find the same parameter
    for (const char *alias : {"NELP20", "AATP20", "PBVP20", "CA", "Price_kg", "dm_pct"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FSTParameter WHERE FSTParameterID = ?"),
                         {QString::fromLatin1(alias)}).toInt(), 1) << alias;
    // The complete list in sort order, so both a parameter flagged in addition and one that lost
    // its flag are noticed.
    EXPECT_EQ(column(QStringLiteral("SELECT FSTParameterID FROM FSTParameter WHERE SecretParameter = 1 ORDER BY SortOrder")),
              (QStringList{"ME", "NELp20", "NELp8", "AATp20", "AATp8", "PBVp20", "PBVp8"}));
    // prices the user enters, and the per-kg-DM ones NorFor derives
    for (const char *id : {"DM", "Price_Kg", "PriceActual_Kg", "Price_MJ_20", "PriceActual_MJ_20"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT Editable FROM FSTParameter WHERE FSTParameterID = ?"), {QString::fromLatin1(id)}).toInt(), 1) << id;
    // An id that does not exist would read as 0 as well; these four are all in the list above,
    // where their existence is checked.
    for (const char *id : {"DM_pct", "Price_KgDM", "PriceActual_KgDM", "NELp20"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT Editable FROM FSTParameter WHERE FSTParameterID = ?"), {QString::fromLatin1(id)}).toInt(), 0) << id;
    // every parameter's type exists
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FSTParameter p LEFT JOIN FSTParameterType t "
                                    "ON t.FSTParameterTypeID = p.FSTParameterTypeID WHERE t.Name IS NULL")).toInt(), 0);
}

TEST_F(OfflineDbTest, SixSetNamesWithTheirMembers)
{
    // Together with the four and the two names below this makes the six sets. The lists are
    // complete, so a new set in the data has to be added here too.
    EXPECT_EQ(column(QStringLiteral("SELECT SetName FROM FSTParameterSet")), QStringList{"Total"});
    EXPECT_EQ(column(QStringLiteral("SELECT SetName FROM FRCParameterSet ORDER BY SetName")),
              (QStringList{"Standard", "StandardBHS", "Total", "TotalBHS_SE"}));
    EXPECT_EQ(column(QStringLiteral("SELECT SetName FROM OFCParameterSet ORDER BY SetName")),
              (QStringList{"StandardBHS_SE", "StandardNutrition"}));
    for (const char *set : {"Total", "TotalBHS_SE", "Standard", "StandardBHS"}) {
        // members are FRC parameters, numbered 1, 2, 3 ... in their set
        const QString s = QString::fromLatin1(set);
        // The outer join keeps a member whose parameter is missing and leaves its name null, so
        // the count is the number of members that lead nowhere.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FRCParameterSetting x LEFT JOIN FRCParameter p "
                                        "ON p.FRCParameterID = x.FRCParameterID WHERE x.SetName = ? AND p.Name IS NULL"), {s}).toInt(), 0) << set;
        const int n = scalar(QStringLiteral("SELECT COUNT(*) FROM FRCParameterSetting WHERE SetName = ?"), {s}).toInt();
        // Also keeps the next check meaningful, since in an empty set the highest number and the
        // count would both be 0.
        EXPECT_GT(n, 5) << set;
        // With different numbers that start at 1, the highest equals the count only when there is
        // no gap: members numbered 1, 2 and 4 would give 4 against a count of 3.
        EXPECT_EQ(scalar(QStringLiteral("SELECT MAX(SortOrder) FROM FRCParameterSetting WHERE SetName = ?"), {s}).toInt(), n) << set;
    }
    // optimisation limits: flagged in the standard sets only, with ids that fit the 8-character ParameterID
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FRCParameterSetting WHERE Standard = 1 AND SetName LIKE 'Total%'")).toInt(), 0);
    // Looks at flagged members only; longer ids are allowed as long as they are not used as
    // limits.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FRCParameterSetting WHERE Standard = 1 AND LENGTH(FRCParameterID) > 8")).toInt(), 0);
    // Makes sure that there are flagged members at all, without which the two counts of 0 above
    // would say nothing.
    EXPECT_GE(scalar(QStringLiteral("SELECT COUNT(*) FROM FRCParameterSetting WHERE Standard = 1 AND SetName = 'Standard'")).toInt(), 5);
    for (const char *set : {"StandardNutrition", "StandardBHS_SE"}) {
        // Only the flagged members are read, so a balance that is in the set without the flag does
        // not count.
        const QStringList standard = column(QStringLiteral("SELECT OFCParameterID FROM OFCParameterSetting "
                                                           "WHERE SetName = ? AND Standard = 1"), {QString::fromLatin1(set)});
        // the export of a feeding check needs both balances
        EXPECT_TRUE(standard.contains(QStringLiteral("NEL_bal")) && standard.contains(QStringLiteral("AAT_bal"))) << set;
    }
}

TEST_F(OfflineDbTest, RationControlAndFeedingCheckIdsWithTheirUnits)
{
    // Units are compared as exact text, so a change of spelling in the data fails here just as a
    // change of unit does.
    const struct {
        const char *id;
        const char *unit;
    } fixed[] = {{"CO2e_kg_NIN", "kg/dag"},   {"CH4_g_NIN", "g/dag"},   {"CH4_ECM_NIN", "MJ/kg ECM"},
                 {"N_excreted", "g/dag"},     {"P_excreted", "g/dag"},  {"CP_DM", "g/kg TS"},
                 {"PBV_DM", "g/kg TS"},       {"NEL_bal", "% av behov"}, {"AAT_bal", "% av behov"}};
    for (const auto &f : fixed)
        EXPECT_EQ(scalar(QStringLiteral("SELECT Unit FROM FRCParameter WHERE FRCParameterID = ?"), {QString::fromLatin1(f.id)}).toString(),
                  QString::fromUtf8(f.unit)) << f.id;
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FRCParameter WHERE FRCParameterID = 'NEL'")).toInt(), 1);
    // The two balances have rows of their own in the OFC table, apart from the FRC rows checked
    // above, and both tables must give the same unit.
    for (const char *id : {"NEL_bal", "AAT_bal"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT Unit FROM OFCParameter WHERE OFCParameterID = ?"), {QString::fromLatin1(id)}).toString(),
                  QStringLiteral("% av behov"));
    // short names fit the grids
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FRCParameter WHERE LENGTH(ShortName) > 10 OR ShortName IS NULL")).toInt(), 0);
    // The null test is needed because the length of null is null, and the comparison alone would
    // pass over a missing name.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OFCParameter WHERE LENGTH(ShortName) > 10 OR ShortName IS NULL")).toInt(), 0);
}

TEST_F(OfflineDbTest, AnimalParametersAsTheCalculationsSendThem)
{
    // every id the program computes a value for exists for the animal types that send it
    for (const QString &id : kSentForCows)
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM AnimalParameter WHERE AnimalParameterID = ? "
                                        "AND AnimalTypeID IN ('1', '5')"), {id}).toInt(), 1) << id.toStdString();
    // Each base id is either stored once without a suffix or once per kind of young stock, and the
    // two cases are checked differently.
    for (const QString &base : kSentForYoungStock) {
        // These six have a single row of type 5 and no suffix.
        if (base == QLatin1String("PricePerKgLW") || base == QLatin1String("animal_count") || base == QLatin1String("Animal_ID")
            || base == QLatin1String("FeedingStrategy") || base == QLatin1String("Race") || base == QLatin1String("Stable")) {
            EXPECT_EQ(scalar(QStringLiteral("SELECT AnimalTypeID FROM AnimalParameter WHERE AnimalParameterID = ?"), {base}).toString(),
                      QStringLiteral("5")) << base.toStdString();
            continue;
        }
        // For BW_exp the three rounds look for BW_exp_H with type 2, BW_exp_B with type 3 and
        // BW_exp_S with type 4. An id that is missing gives empty text and fails the comparison.
        for (int t = 0; t < 3; ++t) {
            if (base == QLatin1String("gest_day") && t > 0)
                continue;  // only heifers are pregnant
            const QString id = base + kYoungSuffixes[t];
            EXPECT_EQ(scalar(QStringLiteral("SELECT AnimalTypeID FROM AnimalParameter WHERE AnimalParameterID = ?"), {id}).toString(),
                      QString::number(t + 2)) << id.toStdString();
        }
    }
    // a mandatory parameter is one the program always sends for its animal type
    QSqlQuery q(conn());
    // Goes the other way from the checks above: from the data to what the program sends. A
    // mandatory parameter that is not in the sets would be one the program leaves out.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT AnimalParameterID, AnimalTypeID FROM AnimalParameter WHERE Mandatory = 1")));
    int mandatory = 0;
    while (q.next()) {
        ++mandatory;
        const QString id = q.value(0).toString();
        const QString type = q.value(1).toString();
        // Type 5 rows apply to cows and young stock alike, so the id must be in both sets, not
        // just in one of them.
        if (type == QLatin1String("5"))
            EXPECT_TRUE(kSentForCows.contains(id) && kSentForYoungStock.contains(id)) << id.toStdString();
        else if (type == QLatin1String("1"))
            EXPECT_TRUE(kSentForCows.contains(id)) << id.toStdString();
        else
            EXPECT_TRUE(kSentForYoungStock.contains(withoutSuffix(id))) << id.toStdString();
    }
    // Without this the loop would pass if no parameter were flagged as mandatory.
    EXPECT_GE(mandatory, 10);
    // This id and the next are in neither of the two sets of sent ids, so the data must not demand
    // them.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Mandatory FROM AnimalParameter WHERE AnimalParameterID = 'change_BCS'")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Mandatory FROM AnimalParameter WHERE AnimalParameterID = 'PricePerKgMilk'")).toInt(), 0);
    // dry levels send 0 or -1
    for (const char *id : {"milk", "f_milk", "p_milk"})
        EXPECT_LE(scalar(QStringLiteral("SELECT ValidateMin FROM AnimalParameter WHERE AnimalParameterID = ?"), {QString::fromLatin1(id)}).toDouble(), 0) << id;
    // the text parameters and their values, spelled as the program sends them
    EXPECT_EQ(scalar(QStringLiteral("SELECT ValidStringValues FROM AnimalParameter WHERE AnimalParameterID = 'FeedingStrategy'")).toString(),
              QStringLiteral("TMR;Seperate"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT ValidStringValues FROM AnimalParameter WHERE AnimalParameterID = 'Stable'")).toString(),
              QStringLiteral("Tied up;lose housing"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT ValidStringValues FROM AnimalParameter WHERE AnimalParameterID = 'Dry'")).toString(),
              QStringLiteral("Yes;No"));
    // The list is split and searched and not compared as a whole, so it may hold more races than
    // the four named here.
    const QStringList races = scalar(QStringLiteral("SELECT ValidStringValues FROM AnimalParameter WHERE AnimalParameterID = 'Race'"))
                                  .toString().split(QLatin1Char(';'));
    for (const char *r : {"SRB", "SLB", "JER", "RDM"})
        EXPECT_TRUE(races.contains(QString::fromLatin1(r))) << r;
    // Limits belong to decimal parameters; one that is not decimal must have neither a lower nor
    // an upper limit.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM AnimalParameter WHERE IsDecimal = 0 AND "
                                    "(ValidateMin IS NOT NULL OR ValidateMax IS NOT NULL)")).toInt(), 0);
    // With a null limit the condition is null and the row is not counted, so this finds only
    // parameters whose two limits are both set and stand the wrong way round.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM AnimalParameter WHERE IsDecimal = 1 AND NOT (ValidateMin <= ValidateMax)")).toInt(), 0);
    EXPECT_EQ(column(QStringLiteral("SELECT AnimalTypeID FROM AnimalType ORDER BY AnimalTypeID")),
              (QStringList{"1", "2", "3", "4", "5"}));
}

TEST_F(OfflineDbTest, LookUpRowsThePartsNameExist)
{
    EXPECT_EQ(column(QStringLiteral("SELECT OriginID FROM Origin ORDER BY OriginID")), (QStringList{"ANA", "CAL", "ENT", "STD"}));
    // The herd tests file their mixtures under this group, with ids such as 099-0001-001. A
    // missing group and one with an empty name both read as empty text, so one check covers them.
    EXPECT_FALSE(scalar(QStringLiteral("SELECT Name FROM FeedGroup WHERE FeedGroupID = 99 AND Deleted = 0")).toString().isEmpty());
    // At least one undeleted type must belong to the group as well.
    EXPECT_GE(scalar(QStringLiteral("SELECT COUNT(*) FROM FeedType WHERE FeedGroupID = 99 AND Deleted = 0")).toInt(), 1);
    // Number and name are checked together, so a renumbering of the types in the data is noticed.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM FeedType WHERE FeedTypeID = 12")).toString(), QStringLiteral("Bete"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM Region WHERE RegionID = 1")).toString(), QStringLiteral("Sverige"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Processing WHERE ProcessingID = 1")).toInt(), 1);
    EXPECT_GE(scalar(QStringLiteral("SELECT COUNT(*) FROM Region WHERE Name LIKE '%ej komplett%'")).toInt(), 1);
    // LIKE ignores the case of plain letters while GLOB respects it. Together the two checks say
    // that the words occur in a region name, but nowhere with a capital E.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Region WHERE Name GLOB '*Ej komplett*'")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM Country WHERE CountryID = 'SE'")).toString(), QStringLiteral("Sverige"));
}
