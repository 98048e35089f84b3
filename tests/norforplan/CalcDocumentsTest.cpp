// The component's calculation operations on their documents: worked cases
// through the XML the program writes and reads, the optimisation's statuses
// and compromise rations, and the errors of malformed documents.

#include "CalcDocFixture.h"
#include "ComponentFixture.h"
#include "OfflineFixture.h"

#include "norforplan/engine/Engine.h"
#include "platform/sql/Connection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <QSet>

using namespace calctest;
using namespace norforplan::engine;
using norforplan::ComponentError;

namespace {

constexpr double kMissing = -1e180;

bool has(const QVariant &v) { return v.isValid() && !v.isNull() && hasValue(v.toDouble()); }

class CalcDocumentsTest : public nftest::OfflineDbTest {
protected:
    void SetUp() override
    {
        OfflineDbTest::SetUp();
        insertHerdFeeds(*db);
    }

    QStringList frcIds() const { return column("SELECT FRCParameterID FROM FRCParameter ORDER BY SortOrder, FRCParameterID"); }
    QStringList ofcIds() const { return column("SELECT OFCParameterID FROM OFCParameter ORDER BY SortOrder, OFCParameterID"); }

    QString calculate(const QList<Animal> &animals, const QList<Ingredient> &ration, const QStringList &ids)
    {
        return norforplan::CalculateRationDocument(*db, kHerd, animalDocument(animals), rationDocument(ration), ids,
                                                   sink());
    }

    norforplan::LogSink sink()
    {
        return [this](const QString &line) { log << line; };
    }

    // The engine on the same inputs, without documents and database.
    static FeedTable herdFeedTable()
    {
        FeedTable out;
        const FeedTable t = testFeeds();
        for (auto it = t.constBegin(); it != t.constEnd(); ++it)
            out.insert(hf(it.key()), it.value());
        return out;
    }
    static QList<RationIngredient> engineRation(const QList<Ingredient> &rows)
    {
        QList<RationIngredient> out;
        for (const auto &r : rows)
            out.append({r.feed, r.animal, r.kg});
        return out;
    }

    QStringList log;
};

QHash<QString, double> valuesOf(const ReplyDocument &reply, const QString &animal)
{
    QHash<QString, double> out;
    for (const auto &r : reply.rows("FRCParameterValue"))
        if (r["AnimalID"].toString() == animal)
            out.insert(r["FRCParameterID"].toString(), r["Value"].toDouble());
    return out;
}

QList<Ingredient> cowRation(const QString &animal)
{
    return {{hf(GrassSilage1), animal, 11}, {hf(Barley), animal, 5}, {hf(RapeseedMeal), animal, 2.5},
            {hf(Concentrate18), animal, 3},  {hf(Mineral), animal, 0.2}};
}

} // namespace

// A 650 kg cow at 35 kg ECM, 100 days in milk: requirements, intake and
// balances within the published Nordic ranges, every requested id answered in
// the order asked, and the same numbers as the engine on the same inputs.
TEST_F(CalcDocumentsTest, CowWorkedCaseThroughTheDocuments)
{
    const Animal cow = cowAnimal("3-5", 650, 35, 100);
    QStringList ids = frcIds();
    ASSERT_GE(ids.size(), 40);
    ids << "nel_BAL" << "NoSuchId";
    const ReplyDocument reply(calculate({cow}, cowRation("3-5"), ids));
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(reply.columns("FRCParameterValue"), QStringList({"AnimalID", "FRCParameterID", "Value", "MaxRecommendation"}));

    const auto rows = reply.rows("FRCParameterValue");
    ASSERT_EQ(rows.size(), ids.size());
    for (const auto &r : rows)
        EXPECT_EQ(r["AnimalID"].toString(), "3-5");
    const auto v = valuesOf(reply, "3-5");
    EXPECT_EQ(QSet<QString>(v.keyBegin(), v.keyEnd()), QSet<QString>(ids.begin(), ids.end())); // one row per id
    EXPECT_NEAR(v["ECM"], 35.0, 0.05);
    EXPECT_NEAR(v["DMI"], 21.7, 1e-9);
    // the upper recommendations at the ration: a mineral's at its own 21.7 kg DM
    QHash<QString, double> max;
    for (const auto &r : rows)
        max.insert(r["FRCParameterID"].toString(), r["MaxRecommendation"].toDouble());
    EXPECT_NEAR(max["Ca"], 15 * 21.7, 1e-9);
    EXPECT_NEAR(max["Mg"], 6 * 21.7, 1e-9);
    EXPECT_NEAR(max["NEL_bal"], 105, 1e-9);
    EXPECT_EQ(max["NEL"], kMissing);
    EXPECT_GT(v["NEL_req"], 140);
    EXPECT_LT(v["NEL_req"], 165);
    EXPECT_GT(v["AAT_req"], 1900);
    EXPECT_LT(v["AAT_req"], 2500);
    EXPECT_GT(v["IC"], 17);
    EXPECT_LT(v["IC"], 23);
    EXPECT_GT(v["NEL_bal"], 95);
    EXPECT_LT(v["NEL_bal"], 108);
    EXPECT_GT(v["AAT_bal"], 95);
    EXPECT_LT(v["AAT_bal"], 120);
    EXPECT_GT(v["CP_DM"], 150);
    EXPECT_LT(v["CP_DM"], 190);
    // balances from supply and requirement
    EXPECT_NEAR(v["NEL_bal"], v["NEL"] / v["NEL_req"] * 100, 1e-6);
    EXPECT_NEAR(v["AAT_bal"], v["AAT"] / v["AAT_req"] * 100, 1e-6);
    // ids compared without regard to case, answered as sent; unknown ids missing
    EXPECT_EQ(v["nel_BAL"], v["NEL_bal"]);
    EXPECT_EQ(v["NoSuchId"], kMissing);

    // The documents and the database change nothing: the barley stored with
    // lower-case parameter ids evaluates like the table's.
    const auto direct = norforplan::engine::Engine().calculateRation({engineInput(cow)}, engineRation(cowRation("3-5")),
                                                                     herdFeedTable(), frcIds());
    for (const auto &d : direct)
        if (hasValue(d.value))
            EXPECT_NEAR(v[d.parameterId], d.value, 1e-9 * std::max(1.0, std::abs(d.value))) << d.parameterId.toStdString();
        else
            EXPECT_EQ(v[d.parameterId], kMissing) << d.parameterId.toStdString();
}

// A far-off dry cow, and a heifer ration's twelve growth intervals in one call
// (AnimalID "1".."12", as the young-stock calculation sends them).
// The herd's feedstuffs and the animal parameter ids the component keeps between calls
// follow every change of the database: one made through its own connection, one inside
// a transaction that is rolled back, one committed by another connection.
TEST_F(CalcDocumentsTest, KeptHerdFeedstuffsFollowEveryChange)
{
    const QString animal = animalDocument({cowAnimal("1-5", 650, 35, 100)});
    const QString ration = rationDocument({{hf(GrassSilage1), "1-5", 11}, {hf(Barley), "1-5", 5}});
    const auto nel = [&] {
        return ReplyDocument(norforplan::CalculateRationDocument(*db, kHerd, animal, ration, {"NEL"}, sink()))
            .rows("FRCParameterValue")
            .value(0)
            .value("Value")
            .toDouble();
    };
    const double first = nel();
    EXPECT_EQ(nel(), first);
    const QString halve = QStringLiteral("UPDATE HerdParameterValue SET Value = Value / 2 WHERE FeedStuffID = ?");

    db->sqlConnection().exec(halve, {hf(Barley)});
    const double own = nel();
    EXPECT_LT(own, first);

    db->sqlConnection().startTransaction();
    db->sqlConnection().exec(halve, {hf(Barley)});
    const double inside = nel();
    EXPECT_LT(inside, own);
    db->sqlConnection().rollback();
    EXPECT_EQ(nel(), own);

    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("kept_feeds_other"));
        other.setDatabaseName(db->fileName());
        ASSERT_TRUE(other.open());
        execSql(other, "UPDATE HerdParameterValue SET Value = Value / 2 WHERE FeedStuffID = ?", {hf(Barley)});
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("kept_feeds_other"));
    EXPECT_LT(nel(), own);
}

// The program's own animal document, sent to the recommendations and then to the
// calculation, is read once; a change of its rows, a document built anew with as many
// changes, or another document of the same rows is read again.
TEST_F(CalcDocumentsTest, KeptAnimalsOfTheProgramsDocumentFollowItsRows)
{
    const auto dmi = [&](TDNDataSet &animals, const QString &id) {
        TDNDataSet ration;
        ration.ReadXML(rationDocument({{hf(GrassSilage1), id, 11}, {hf(Barley), id, 5}}));
        const auto reply = norforplan::CalculateRationDataSet(*db, kHerd, animals, ration, {"NEL_bal"}, sink());
        TDNDataSetTable *t = reply->GetTable(QStringLiteral("FRCParameterValue"));
        t->First();
        return t->FieldByName(QStringLiteral("Value")).AsFloat();
    };
    const auto weightTo = [](TDNDataSet &animals, double weight) {
        TDNDataSetTable *v = animals.GetTable(QStringLiteral("AnimalParameterValue"));
        for (v->First(); !v->Eof(); v->Next())
            if (v->FieldByName(QStringLiteral("AnimalParameterID")).AsString() == QLatin1String("BW_cur")) {
                v->Edit();
                v->FieldByName(QStringLiteral("DecimalValue")).SetAsFloat(weight);
                v->Post();
            }
    };
    TDNDataSet animals;
    animals.ReadXML(animalDocument({cowAnimal("1-5", 650, 35, 100)}));
    ASSERT_NO_THROW(norforplan::GetRecommendationsDataSet(*db, animals, {"NEL_bal"}, sink()));
    const double heavy = dmi(animals, "1-5");
    EXPECT_EQ(dmi(animals, "1-5"), heavy);
    weightTo(animals, 550);
    const double light = dmi(animals, "1-5");
    EXPECT_NE(light, heavy);

    // the same number of changes on a document read anew
    animals.ReadXML(animalDocument({cowAnimal("1-5", 650, 35, 100)}));
    weightTo(animals, 750);
    const double heavier = dmi(animals, "1-5");
    EXPECT_NE(heavier, heavy);
    EXPECT_NE(heavier, light);
    // two documents read afresh, their rows alike in number and versions
    TDNDataSet first, second;
    first.ReadXML(animalDocument({cowAnimal("1-5", 650, 35, 100)}));
    second.ReadXML(animalDocument({cowAnimal("1-5", 750, 35, 100)}));
    EXPECT_EQ(dmi(first, "1-5"), heavy);
    EXPECT_EQ(dmi(second, "1-5"), heavier);
}

TEST_F(CalcDocumentsTest, DryCowAndYoungStockIntervals)
{
    const QStringList ids = {"ECM", "NEL_req", "AAT_req", "IC", "NEL_bal", "FV_IC", "CH4_ECM_NIN", "ADG_NEL", "ECM_NEL"};
    const ReplyDocument dry(calculate({dryCowAnimal("4-1", 680, 250)},
                                      {{hf(GrassSilage1), "4-1", 9}, {hf(Straw), "4-1", 2}, {hf(Mineral), "4-1", 0.1}},
                                      ids));
    auto d = valuesOf(dry, "4-1");
    EXPECT_EQ(d["ECM"], 0);
    EXPECT_GT(d["NEL_req"], 40);
    EXPECT_LT(d["NEL_req"], 70);
    EXPECT_GT(d["AAT_req"], 450);
    EXPECT_LT(d["AAT_req"], 900);
    EXPECT_GT(d["IC"], 11);
    EXPECT_LT(d["IC"], 16);
    EXPECT_LE(d["FV_IC"], 100);
    EXPECT_EQ(d["CH4_ECM_NIN"], kMissing);

    QList<Animal> intervals;
    QList<Ingredient> ration;
    for (int n = 1; n <= 12; ++n) {
        const double from = 40 + 50 * (n - 1), to = from + 50;
        const QString id = QString::number(n);
        intervals << heiferInterval(id, from, to, 800, 5 + n);
        // silage to about 2 % of the weight in DM, a little barley
        ration << Ingredient{hf(GrassSilage1), id, 0.02 * (from + to) / 2} << Ingredient{hf(Barley), id, 0.2};
    }
    const ReplyDocument young(calculate(intervals, ration, ids));
    const auto rows = young.rows("FRCParameterValue");
    ASSERT_EQ(rows.size(), 12 * ids.size());
    QHash<QString, int> perInterval;
    for (const auto &r : rows)
        ++perInterval[r["AnimalID"].toString()];
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(perInterval.value(QString::number(n)), ids.size()) << n;
    double lastReq = 0;
    for (int n = 1; n <= 12; ++n) {
        const auto h = valuesOf(young, QString::number(n));
        EXPECT_GT(h["NEL_req"], lastReq) << n; // heavier intervals need more
        lastReq = h["NEL_req"];
        EXPECT_EQ(h["ECM"], 0);
        EXPECT_EQ(h["ECM_NEL"], kMissing);
        EXPECT_TRUE(hasValue(h["ADG_NEL"]));
    }
    // the 300 kg interval: the published heifer ranges
    const auto h = valuesOf(young, "6"); // 290-340 kg
    EXPECT_GT(h["NEL_req"], 28);
    EXPECT_LT(h["NEL_req"], 50);
    EXPECT_GT(h["AAT_req"], 350);
    EXPECT_LT(h["AAT_req"], 700);
    EXPECT_GT(h["IC"], 5.5);
    EXPECT_LT(h["IC"], 9.5);

    // an interval by age carries the age, not the weight: the weight is derived
    // (40 kg at the start + 0.8 kg a day for 150 days = 160 kg, as a 140-180 kg interval)
    Animal byAge = heiferInterval("1", 140, 180, 800);
    byAge.remove("BW_cur_H").set("Age_actual_day_H", 150);
    const ReplyDocument ages(calculate({byAge}, {{hf(GrassSilage1), "1", 3.2}, {hf(Barley), "1", 0.2}}, ids));
    const ReplyDocument weights(calculate({heiferInterval("1", 140, 180, 800)},
                                          {{hf(GrassSilage1), "1", 3.2}, {hf(Barley), "1", 0.2}}, ids));
    EXPECT_NEAR(valuesOf(ages, "1")["NEL_req"], valuesOf(weights, "1")["NEL_req"], 1e-9);
    EXPECT_NEAR(valuesOf(ages, "1")["IC"], valuesOf(weights, "1")["IC"], 1e-9);
}

// A row for every animal and every requested id, unknown ids with missing values.
TEST_F(CalcDocumentsTest, RecommendationsForEveryAnimalAndId)
{
    const QList<Animal> animals = {cowAnimal("1-1", 650, 35, 100), cowAnimal("1-2", 600, 20, 250, 120)};
    const QStringList ids = {"NEL_bal", "AAT_bal", "DMI", "For_pct", "pbv_dm", "Unknown"};
    const ReplyDocument reply(norforplan::GetRecommendationsDocument(*db, animalDocument(animals), ids, sink()));
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(reply.columns("FRCRecommendation"),
              QStringList({"FRCParameterID", "AnimalID", "MinRecommendation", "MaxRecommendation"}));
    const auto rows = reply.rows("FRCRecommendation");
    ASSERT_EQ(rows.size(), 2 * ids.size());
    QList<AnimalInput> inputs = {engineInput(animals[0]), engineInput(animals[1])};
    QStringList engineIds = ids;
    engineIds[4] = "PBV_DM";
    const auto direct = norforplan::engine::Engine().getRecommendations(inputs, engineIds);
    ASSERT_EQ(direct.size(), rows.size());
    QHash<QString, QVariantMap> byKey; // animal + sent id
    for (const auto &r : rows)
        byKey.insert(r["AnimalID"].toString() + "|" + r["FRCParameterID"].toString(), r);
    ASSERT_EQ(byKey.size(), rows.size());
    for (qsizetype i = 0; i < direct.size(); ++i) {
        const auto r = byKey.value(direct[i].animalId + "|" + ids[i % ids.size()]);
        ASSERT_FALSE(r.isEmpty()) << i;
        // the documents carry 15 significant digits
        EXPECT_NEAR(r["MinRecommendation"].toDouble(), direct[i].minRecommendation,
                    1e-13 * std::abs(direct[i].minRecommendation));
        EXPECT_NEAR(r["MaxRecommendation"].toDouble(), direct[i].maxRecommendation,
                    1e-13 * std::abs(direct[i].maxRecommendation));
    }
    EXPECT_TRUE(has(byKey["1-1|NEL_bal"]["MinRecommendation"])); // NEL_bal has a range
    EXPECT_EQ(byKey["1-2|Unknown"]["MinRecommendation"].toDouble(), kMissing);
    EXPECT_EQ(byKey["1-2|Unknown"]["MaxRecommendation"].toDouble(), kMissing);
}

// A feeding check per category answers for that category; the whole check
// (several categories) gives one row per id, weighted by the animal counts.
TEST_F(CalcDocumentsTest, FeedingCheckPerCategoryAndWholeGroup)
{
    Animal older = cowAnimal("1", 650, 32, 150);
    older.set("animal_count", 30);
    Animal first = cowAnimal("3", 560, 26, 120, 0, 1);
    first.set("animal_count", 10);
    Animal heifers = dryCowAnimal("5", 520, 250);
    heifers.set("animal_count", 5).set("Lactation", 1);
    const QList<Ingredient> ration = {{hf(GrassSilage1), "1", 10.5}, {hf(Barley), "1", 5}, {hf(RapeseedMeal), "1", 2},
                                      {hf(GrassSilage1), "3", 9},    {hf(Barley), "3", 4}, {hf(RapeseedMeal), "3", 1.5},
                                      {hf(GrassSilage1), "5", 8},    {hf(Straw), "5", 1}};
    const QStringList ids = ofcIds();
    ASSERT_GE(ids.size(), 30);
    const QDateTime when(QDate(2026, 3, 1), QTime(8, 0));

    const QList<Ingredient> firstOnly = {ration[3], ration[4], ration[5]};
    const ReplyDocument one(norforplan::CalculateFeedingCheckDocument(*db, kHerd, animalDocument({first}),
                                                                      rationDocument(firstOnly), ids, when, sink()));
    ASSERT_TRUE(one.ok);
    EXPECT_EQ(one.columns("OFCParameterValue"),
              QStringList({"OFCParameterID", "Value", "MinRecommendation", "MaxRecommendation", "AnimalID"}));
    const auto oneRows = one.rows("OFCParameterValue");
    ASSERT_EQ(oneRows.size(), ids.size());
    QSet<QString> answered;
    for (const auto &r : oneRows) {
        answered.insert(r["OFCParameterID"].toString());
        EXPECT_EQ(r["AnimalID"].toString(), "3");
    }
    EXPECT_EQ(answered, QSet<QString>(ids.begin(), ids.end()));

    const ReplyDocument group(norforplan::CalculateFeedingCheckDocument(
        *db, kHerd, animalDocument({older, first, heifers}), rationDocument(ration), ids, when, sink()));
    const auto rows = group.rows("OFCParameterValue");
    ASSERT_EQ(rows.size(), ids.size()); // one row per id for the whole check
    QHash<QString, QVariantMap> byId;
    for (const auto &r : rows) {
        EXPECT_FALSE(byId.contains(r["OFCParameterID"].toString()));
        EXPECT_EQ(r["AnimalID"].toString(), "0"); // the whole check
        byId.insert(r["OFCParameterID"].toString(), r);
    }
    EXPECT_NEAR(byId["DMI"]["Value"].toDouble(), (30 * 17.5 + 10 * 14.5 + 5 * 9.0) / 45.0, 1e-9);
    const double nelReq = byId["NEL_req"]["Value"].toDouble();
    EXPECT_GT(nelReq, 40);
    EXPECT_LT(nelReq, 170);
    EXPECT_TRUE(has(byId["NEL_bal"]["MinRecommendation"]));
    EXPECT_TRUE(has(byId["NEL_bal"]["MaxRecommendation"]));
    EXPECT_LT(byId["NEL_bal"]["MinRecommendation"].toDouble(), byId["NEL_bal"]["MaxRecommendation"].toDouble());
}

namespace {

const QList<qint64> kOffered = {GrassSilage1, GrassSilage2, CloverSilage, Hay,         Straw,
                                MaizeSilage,  WholeCrop,    Barley,       Oats,        Wheat,
                                BeetPulp,     RapeseedMeal, RapeseedCake, SoybeanMeal, Concentrate18};

QList<qint64> herdIds(const QList<qint64> &feeds)
{
    QList<qint64> out;
    for (qint64 f : feeds)
        out << hf(f);
    return out;
}

QList<Limit> feedLimits(const QString &a)
{
    return {{hf(GrassSilage1), a, 4.0, 12.0}, {hf(Straw), a, {}, 1.0},  {hf(SoybeanMeal), a, {}, 0.0},
            {hf(Hay), a, 1.0, 1.0},           {hf(MaizeSilage), a, {}, 5.0}, {hf(Concentrate18), a, {}, 4.0}};
}

// The 20 constraint rows of a type-ration column level.
QList<Constraint> constraintRows(const QString &a)
{
    const QVariant none;
    return {{"FV_IC", a, none, 100.0},  {"For_pct", a, 45.0, 75.0}, {"NEL_bal", a, 98.0, 105.0},
            {"AAT_bal", a, 100.0, 112.0}, {"PBV_DM", a, 0.0, 30.0}, {"CP_DM", a, none, 180.0},
            {"NDF_DM", a, 300.0, none}, {"NDFf_DM", a, 200.0, none}, {"ST_DM", a, none, 250.0},
            {"Sug_DM", a, none, 80.0},  {"StSu_DM", a, none, 300.0}, {"CT_DM", a, 30.0, none},
            {"Fat_DM", a, none, 60.0},  {"DMI", a, none, 26.0},     {"AAT_NEL", a, 12.0, 18.0},
            {"Ca_P", a, 1.0, none},     {"NEL", a, none, none},     {"CH4_g_NIN", a, none, none},
            {"N_excreted", a, none, none}, {"FCost", a, none, none}};
}

} // namespace

// Optimisation through the documents: a status per animal, every offered feed
// in the ration (0 included) within its limits, every constraint row's value
// within its minimum and maximum; also with auto-balancing.
TEST_F(CalcDocumentsTest, OptimisationThroughTheDocuments)
{
    const QList<Animal> animals = {cowAnimal("2-3", 650, 35, 100), cowAnimal("2-4", 640, 25, 200, 90)};
    QList<Limit> limits = feedLimits("2-3") + feedLimits("2-4");
    QList<Constraint> rows = constraintRows("2-3") + constraintRows("2-4");
    for (bool autoBalance : {false, true}) {
        SCOPED_TRACE(autoBalance ? "auto-balance" : "maximum profit");
        const QString animalXml = animalDocument(animals), feedXml = feedstuffDocument(herdIds(kOffered), limits),
                      constraintXml = constraintDocument(rows);
        const QString text = norforplan::OptimizeRationDocument(*db, kHerd, animalXml, feedXml, constraintXml,
                                                                 autoBalance, sink());
        const ReplyDocument reply(text);
        ASSERT_TRUE(reply.ok);
        // the same documents handed over in process: the same reply to the last digit
        TDNDataSet a, f, c;
        a.ReadXML(animalXml);
        f.ReadXML(feedXml);
        c.ReadXML(constraintXml);
        EXPECT_EQ(norforplan::OptimizeRationDataSet(*db, kHerd, a, f, c, autoBalance, sink())->WriteXML().toStdString(),
                  text.toStdString());
        EXPECT_EQ(reply.columns("OptimizationStatus"), QStringList({"AnimalID", "Code"}));
        EXPECT_EQ(reply.columns("OptimizedRation"), QStringList({"AnimalID", "FeedStuffID", "Amount"}));
        EXPECT_EQ(reply.columns("OptimizationParameterValue"), QStringList({"AnimalID", "ParameterID", "Value", "MaxRecommendation"}));
        const auto statuses = reply.rows("OptimizationStatus");
        ASSERT_EQ(statuses.size(), 2);
        EXPECT_EQ(QSet<QString>({statuses[0]["AnimalID"].toString(), statuses[1]["AnimalID"].toString()}),
                  QSet<QString>({"2-3", "2-4"}));
        for (const auto &s : statuses)
            EXPECT_EQ(s["Code"].toInt(), 1) << s["AnimalID"].toString().toStdString();

        const auto ration = reply.rows("OptimizedRation");
        ASSERT_EQ(ration.size(), 2 * kOffered.size());
        for (const auto &r : ration) {
            const QString a = r["AnimalID"].toString();
            const qint64 feed = r["FeedStuffID"].toLongLong();
            const double kg = r["Amount"].toDouble();
            EXPECT_TRUE(herdIds(kOffered).contains(feed));
            EXPECT_GE(kg, 0);
            for (const auto &l : limits)
                if (l.feed == feed && l.animal == a) {
                    if (l.min.isValid())
                        EXPECT_GE(kg, l.min.toDouble() - 1e-6) << feed;
                    if (l.max.isValid())
                        EXPECT_LE(kg, l.max.toDouble() + 1e-6) << feed;
                }
        }
        const auto values = reply.rows("OptimizationParameterValue");
        ASSERT_EQ(values.size(), rows.size());
        for (const auto &v : values) {
            const QString a = v["AnimalID"].toString(), id = v["ParameterID"].toString();
            const double x = v["Value"].toDouble();
            for (const auto &c : rows)
                if (c.animal == a && c.parameter == id) {
                    const double tol = 1e-3 * std::max(1.0, std::abs(x));
                    if (c.min.isValid())
                        EXPECT_GE(x, c.min.toDouble() - tol) << a.toStdString() << " " << id.toStdString();
                    if (c.max.isValid())
                        EXPECT_LE(x, c.max.toDouble() + tol) << a.toStdString() << " " << id.toStdString();
                }
        }
    }
}

// An infeasible, an unbounded and an invalid programme give their codes and
// a compromise ration; the limits in conflict reach the host's log.
TEST_F(CalcDocumentsTest, OptimisationFailuresGiveCodesAndCompromise)
{
    const QString animal = animalDocument({cowAnimal("1-3", 650, 35, 100)});
    const QList<qint64> offered = {hf(GrassSilage1), hf(Barley), hf(RapeseedMeal)};
    const QList<Constraint> limits = {{"FV_IC", "1-3", {}, 100.0}, {"For_pct", "1-3", 45.0, {}},
                                      {"NEL_bal", "1-3", 98.0, 105.0}, {"AAT_bal", "1-3", 100.0, {}}};
    const auto optimise = [&](const QString &feeds, const QList<Constraint> &rows) {
        return ReplyDocument(
            norforplan::OptimizeRationDocument(*db, kHerd, animal, feeds, constraintDocument(rows), false, sink()));
    };
    const auto amountOf = [](const ReplyDocument &r, qint64 feed) {
        for (const auto &row : r.rows("OptimizedRation"))
            if (row["FeedStuffID"].toLongLong() == feed)
                return row["Amount"].toDouble();
        return -1.0;
    };

    const ReplyDocument infeasible = optimise(
        feedstuffDocument(offered, {{hf(GrassSilage1), "1-3", {}, 6.0}, {hf(Barley), "1-3", {}, 2.0},
                                    {hf(RapeseedMeal), "1-3", {}, 1.0}}),
        limits);
    EXPECT_EQ(infeasible.rows("OptimizationStatus").value(0)["Code"].toInt(), 11);
    EXPECT_NEAR(amountOf(infeasible, hf(GrassSilage1)), 6.0, 1e-6);
    EXPECT_NEAR(amountOf(infeasible, hf(Barley)), 2.0, 1e-6);
    EXPECT_EQ(infeasible.rows("OptimizationParameterValue").size(), limits.size());
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString &l) { return l.contains("NEL_bal min 98"); }))
        << log.join('\n').toStdString();

    // A by-product that earns money when fed, with nothing limiting it (the
    // price id stored in another case than the reference table's).
    exec("UPDATE HerdParameterValue SET Value = -50 WHERE FeedStuffID = ? AND FSTParameterID = 'price_kg'",
         {hf(Straw)});
    const ReplyDocument unbounded = optimise(feedstuffDocument({hf(GrassSilage1), hf(Barley), hf(Straw)}, {}),
                                             {{"For_pct", "1-3", 40.0, {}}, {"NEL_bal", "1-3", 98.0, {}}, {"DMI", "1-3", {}, {}}});
    EXPECT_EQ(unbounded.rows("OptimizationStatus").value(0)["Code"].toInt(), 21);
    EXPECT_EQ(unbounded.rows("OptimizedRation").size(), 3);
    EXPECT_EQ(unbounded.rows("OptimizationParameterValue").size(), 3);

    const ReplyDocument invalid = optimise(feedstuffDocument(offered, {{hf(Barley), "1-3", 5.0, 2.0}}), limits);
    EXPECT_EQ(invalid.rows("OptimizationStatus").value(0)["Code"].toInt(), 91);
    EXPECT_EQ(invalid.rows("OptimizedRation").size(), 3);
}

// Malformed or incomplete documents: a clear error with the component's
// prefixes, never a crash or a silent zero.
TEST_F(CalcDocumentsTest, MalformedDocumentsGiveClearErrors)
{
    const Animal cow = cowAnimal("1-1", 650, 30, 100);
    const QString animal = animalDocument({cow});
    const QString ration = rationDocument(cowRation("1-1"));
    const QString feeds = feedstuffDocument({hf(GrassSilage1), hf(Barley)}, {});
    const QString constraints = constraintDocument({{"NEL_bal", "1-1", 98.0, 105.0}});
    const QStringList ids = {"NEL_bal"};
    const auto calc = [&](const QString &a, const QString &r) {
        norforplan::CalculateRationDocument(*db, kHerd, a, r, ids, {});
    };
    const auto optimise = [&](const QString &f, const QString &c) {
        norforplan::OptimizeRationDocument(*db, kHerd, animal, f, c, false, {});
    };
    Animal noMilk = cow;
    noMilk.remove("milk");
    Animal noType = cow;
    QString typeless = animalDocument({noType});
    typeless.replace("<AnimalTypeID>1</AnimalTypeID>", "");

    struct Case {
        const char *what;
        std::function<void()> call;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"missing mandatory animal parameter", [&] { calc(animalDocument({noMilk}), ration); },
         {"ParameterValueValidationFailed", "milk"}},
        {"missing animal type", [&] { calc(typeless, ration); }, {"AnimalTypeID saknas"}},
        {"unknown feed id", [&] { calc(animal, rationDocument({{999, "1-1", 5}})); },
         {"BusinessLogicValidationFailed", "Okänt fodermedel 999"}},
        {"feed of another herd", [&] { calc(animal, rationDocument({{kForeignFeed, "1-1", 5}})); },
         {"Okänt fodermedel 3999999"}},
        {"negative amount", [&] { calc(animal, rationDocument({{hf(Barley), "1-1", -2}})); }, {"negativ"}},
        {"amount that is no number",
         [&] { calc(animal, QString(ration).replace("<Amount>11</Amount>", "<Amount>elva</Amount>")); },
         {"ExceptionType:DatasetStructure message=", "(RationDataset)"}},
        {"ration row of an unknown animal", [&] { calc(animal, rationDocument({{hf(Barley), "9-9", 2}})); },
         {"DatasetStructure", "9-9"}},
        {"truncated animal document", [&] { calc(animal.left(animal.size() / 2), ration); },
         {"(AnimalDataset)", "There is an error in XML document"}},
        {"truncated ration document", [&] { calc(animal, ration.left(ration.size() - 40)); },
         {"(RationDataset)", "There is an error in XML document"}},
        {"empty document", [&] { calc(QString(), ration); }, {"(AnimalDataset)"}},
        {"no DataSet document", [&] { calc("<hello/>", ration); }, {"(AnimalDataset)"}},
        {"documents swapped", [&] { calc(ration, animal); }, {"Tabellen Animal saknas"}},
        {"no constraint for the animal", [&] { optimise(feeds, constraintDocument({})); },
         {"dataset=OptimizationConstraintDataset", "There are no valid constraints specified for animal 1-1"}},
        {"constraint rows without min or max", [&] { optimise(feeds, constraintDocument({{"NEL_bal", "1-1", {}, {}}})); },
         {"At least one constraint should have a min or max value"}},
        {"limit on an unknown parameter", [&] { optimise(feeds, constraintDocument({{"Nonsense", "1-1", 1.0, {}}})); },
         {"Nonsense"}},
        {"unknown offered feed", [&] { optimise(feedstuffDocument({hf(Barley), 12345}, {}), constraints); },
         {"Okänt fodermedel 12345"}},
        {"truncated constraint document", [&] { optimise(feeds, constraints.left(200)); },
         {"dataset=OptimizationConstraintDataset"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const ComponentError &e) {
            EXPECT_TRUE(e.message().startsWith("ExceptionType:")) << e.message().toStdString();
            for (const QString &part : c.expected)
                EXPECT_TRUE(e.message().contains(part)) << e.message().toStdString() << " lacks " << part.toStdString();
        }
    }
    // the recommendations read the animal document the same way
    EXPECT_THROW(norforplan::GetRecommendationsDocument(*db, animal.left(100), ids, {}), ComponentError);
    EXPECT_THROW(norforplan::CalculateFeedingCheckDocument(*db, kHerd, animal, rationDocument({{hf(Barley), "1-1", -1}}),
                                                           ids, QDateTime(), {}),
                 ComponentError);
}

// Every reply holds all of its tables with the same columns, also empty.
TEST_F(CalcDocumentsTest, RepliesCarryAllTablesAlways)
{
    // no requested ids: the table is there without rows
    const ReplyDocument calc(calculate({cowAnimal("1-1", 650, 30, 100)}, cowRation("1-1"), {}));
    ASSERT_TRUE(calc.ok);
    EXPECT_EQ(calc.columns("FRCParameterValue"), QStringList({"AnimalID", "FRCParameterID", "Value", "MaxRecommendation"}));
    EXPECT_TRUE(calc.rows("FRCParameterValue").isEmpty());

    const ReplyDocument recs(norforplan::GetRecommendationsDocument(*db, animalDocument({cowAnimal("1-1", 650, 30, 100)}), {}, {}));
    EXPECT_EQ(recs.columns("FRCRecommendation").size(), 4);

    for (const char *name : {norforplan::calcdoc::Animal, norforplan::calcdoc::Ration,
                             norforplan::calcdoc::OptimizationFeedstuff, norforplan::calcdoc::OptimizationConstraint,
                             norforplan::calcdoc::CalculationResult, norforplan::calcdoc::Recommendation,
                             norforplan::calcdoc::OptimizationResult, norforplan::calcdoc::FeedingCheckResult}) {
        const auto schema = norforplan::calcDocumentSchema(name);
        EXPECT_EQ(schema.DataSetName, name);
        const ReplyDocument empty(schema.EmptyDocument());
        EXPECT_TRUE(empty.ok) << name;
        EXPECT_EQ(empty.ds.TableCount(), schema.Tables.size()) << name;
    }
    EXPECT_TRUE(norforplan::calcDocumentSchema("NoSuchDataset").DataSetName.isEmpty());
}

namespace {

class CalcComponentTest : public nftest::ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        insertHerdFeeds(client->Database());
    }
};

} // namespace

// The program's round trip through the component: empty documents from
// GetEmptyDataSet, the recommended limits turned into constraint rows as the
// program does, the optimised ration and a consequence calculation of it, and
// a feeding check; the login is checked by every operation.
TEST_F(CalcComponentTest, RoundTripThroughTheComponent)
{
    namespace doc = norforplan::calcdoc;
    for (const char *name : {doc::Animal, doc::Ration, doc::OptimizationFeedstuff, doc::OptimizationConstraint})
        EXPECT_EQ(client->GetEmptyDataSet(name), norforplan::calcDocumentSchema(name).EmptyDocument()) << name;

    const QString id = "1-5";
    const QString animal = animalDocument({cowAnimal(id, 650, 35, 100)});
    const QStringList recommended = {"FV_IC", "NEL_bal", "AAT_bal", "PBV_DM", "NDF_DM", "ST_DM", "CT_DM", "Fat_DM", "Ca", "P"};
    const auto recs = read(client->GetRecommendations(login, animal, recommended));
    QList<Constraint> rows;
    TDNDataSetTable *r = recs->GetTable("FRCRecommendation");
    ASSERT_NE(r, nullptr);
    for (r->First(); !r->Eof(); r->Next()) {
        const double lo = r->FieldByName("MinRecommendation").AsFloat(), hi = r->FieldByName("MaxRecommendation").AsFloat();
        rows.append({r->FieldByName("FRCParameterID").AsString(), r->FieldByName("AnimalID").AsString(),
                     hasValue(lo) ? QVariant(lo) : QVariant(), hasValue(hi) ? QVariant(hi) : QVariant()});
    }
    ASSERT_EQ(rows.size(), recommended.size());
    for (const char *shown : {"DMI", "For_pct", "NEL", "AAT", "CP_DM", "FCost"})
        rows.append({shown, id, {}, {}});
    const QList<qint64> offered = {hf(GrassSilage1), hf(Hay),          hf(Straw),       hf(Barley), hf(Oats),
                                   hf(RapeseedMeal), hf(SoybeanMeal), hf(Concentrate18), hf(Mineral)};

    const auto opt = read(client->OptimizeRation(login, kHerd, animal, feedstuffDocument(offered, {}),
                                                 constraintDocument(rows), false));
    TDNDataSetTable *status = opt->GetTable("OptimizationStatus");
    ASSERT_NE(status, nullptr);
    ASSERT_EQ(status->RecordCount(), 1);
    EXPECT_EQ(status->FieldByName("Code").AsInteger(), 1);
    QList<Ingredient> ration;
    TDNDataSetTable *amounts = opt->GetTable("OptimizedRation");
    for (amounts->First(); !amounts->Eof(); amounts->Next())
        if (amounts->FieldByName("Amount").AsFloat() > 0)
            ration.append({amounts->FieldByName("FeedStuffID").AsLargeInt(), id, amounts->FieldByName("Amount").AsFloat()});
    EXPECT_EQ(amounts->RecordCount(), offered.size());
    QHash<QString, double> optimised;
    TDNDataSetTable *values = opt->GetTable("OptimizationParameterValue");
    for (values->First(); !values->Eof(); values->Next())
        optimised.insert(values->FieldByName("ParameterID").AsString(), values->FieldByName("Value").AsFloat());
    EXPECT_GE(optimised["NEL_bal"], 98 - 1e-3);
    EXPECT_LE(optimised["NEL_bal"], 105 + 1e-3);

    // the consequence calculation of the optimised ration agrees with the optimiser
    const ReplyDocument calc(client->CalculateRation(login, kHerd, animal, rationDocument(ration), {"NEL_bal", "DMI"}));
    const auto v = valuesOf(calc, id);
    EXPECT_NEAR(v["NEL_bal"], optimised["NEL_bal"], 1e-3 * optimised["NEL_bal"]);
    EXPECT_NEAR(v["DMI"], optimised["DMI"], 1e-6 * optimised["DMI"]);

    const ReplyDocument check(client->CalculateFeedingCheck(login, kHerd, animalDocument({cowAnimal("1", 650, 35, 100)}),
                                                            rationDocument(cowRation("1")), {"DMI", "NEL_bal"},
                                                            QDateTime::currentDateTime()));
    EXPECT_EQ(check.rows("OFCParameterValue").size(), 2);

    // the engine's errors reach the caller unchanged; a foreign login is refused
    EXPECT_TRUE(nftest::errorOf([&] { client->CalculateRation(login, kHerd, animal, rationDocument({{999, id, 1}}), {"DMI"}); })
                    .startsWith("ExceptionType:BusinessLogicValidationFailed message=Okänt fodermedel 999"));
    for (const auto &call : std::initializer_list<std::function<void()>>{
             [&] { client->CalculateRation("nobody", kHerd, animal, rationDocument(ration), {"DMI"}); },
             [&] { client->GetRecommendations("nobody", animal, {"DMI"}); },
             [&] { client->OptimizeRation("nobody", kHerd, animal, feedstuffDocument(offered, {}), constraintDocument(rows), true); },
             [&] { client->CalculateFeedingCheck("nobody", kHerd, animal, rationDocument(ration), {"DMI"}, QDateTime()); }})
        EXPECT_FALSE(nftest::errorOf(call).isEmpty());
}

// Feedstuffs the herd takes from the NorFor feed table through the component
// are the ids the ration document names, and evaluate without a missing value
// where the table has the analyses.
TEST_F(CalcComponentTest, FeedsAddedFromTheNorForTableEvaluate)
{
    QList<qint64> ids;
    for (const char *norForId : {"001-0002", "008-0001", "009-0001"}) {
        const auto reply = read(client->AddNorForFeedStuff(login, kHerd, norForId, QString(), {}));
        TDNDataSetTable *t = reply->GetTable("HerdFeedStuff");
        ASSERT_TRUE(t && t->RecordCount() == 1) << norForId;
        ids << t->FieldByName("FeedStuffID").AsLargeInt();
    }
    const QStringList asked = {"DMI", "NEL", "AAT", "PBV_DM", "NDF_DM", "ST_DM", "CT_DM", "NEL_bal", "CH4_g_NIN"};
    const ReplyDocument reply(client->CalculateRation(login, kHerd, animalDocument({cowAnimal("1-1", 650, 30, 100)}),
                                                      rationDocument({{ids[0], "1-1", 12}, {ids[1], "1-1", 6}, {ids[2], "1-1", 2}}),
                                                      asked));
    const auto v = valuesOf(reply, "1-1");
    ASSERT_EQ(v.size(), asked.size());
    for (auto it = v.constBegin(); it != v.constEnd(); ++it)
        EXPECT_TRUE(hasValue(it.value())) << it.key().toStdString();
    EXPECT_NEAR(v["DMI"], 20, 1e-9);
    EXPECT_GT(v["NEL_bal"], 70);
    EXPECT_LT(v["NEL_bal"], 130);
    // the same feeds in another herd are not this herd's
    EXPECT_TRUE(nftest::errorOf([&] {
                    client->CalculateRation(login, kOtherHerd, animalDocument({cowAnimal("1-1", 650, 30, 100)}),
                                            rationDocument({{ids[0], "1-1", 12}}), asked);
                }).contains("Okänt fodermedel"));
}
