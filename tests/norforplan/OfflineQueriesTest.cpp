// The five read procedures of the offline database on a real SQLite file.

#include "OfflineFixture.h"
#include "norforplan/OfflineQueries.h"
#include "norforplan/OfflineSchema.h"
#include "platform/core/Exceptions.h"

#include <QSqlRecord>

using namespace norforplan;
using nftest::OfflineDbTest;

namespace {

// Takes the names from the record and not from a row, so it works before the first next() and on a
// result without rows.
QStringList fieldNames(const QSqlQuery &q)
{
    QStringList names;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        names << r.fieldName(i);
    return names;
}

// Two herds: herd 5-10050 with a silage, a barley batch and a mixture of both (and a mixture of that
// mixture); herd 1-1 with one feed of its own.
class HerdQueriesTest : public OfflineDbTest {
protected:
    // The base class opens the database first, because the inserts need its tables and connection.
    // Every test starts from these same rows, and the expected counts and lists below are derived
    // from them.
    void SetUp() override
    {
        OfflineDbTest::SetUp();
        addFeed(101, "001-0002-001", 5010050, "Ensilage vall 1", 0);
        addFeed(102, "008-0001-001", 5010050, "Korn egen", 0);
        addFeed(103, "099-0001-001", 5010050, "TMR", 1);
        addFeed(104, "099-0002-001", 5010050, "TMR med mineral", 1);
        addFeed(201, "001-0001-001", 1000001, "Annan besättning", 0);
        // The CAL figures follow from the ENT ones: 330 / 10 = 33 for DM_pct, and 45 / 0.33 =
        // 136.4 for Price_KgDM. CP is left out on purpose of the null check in the feedstuff test.
        value(101, "DM", "ENT", 330);
        value(101, "DM_pct", "CAL", 33);
        value(101, "Price_Kg", "ENT", 45);
        value(101, "Price_KgDM", "CAL", 136.4);
        value(102, "DM", "ENT", 860);
        value(102, "Price_Kg", "ENT", 210);
        value(201, "DM", "ENT", 350);
        // Mixture 103 takes 12 of feed 101 and 6 of feed 102, together 18, which is the amount of
        // 103 that mixture 104 takes in turn.
        ingredient(103, 101, 12.0, 1);
        ingredient(103, 102, 6.0, 2);
        ingredient(104, 103, 18.0, 1);
    }

    // Cuts group and code out of the formatted id, so the two cannot disagree with it:
    // "008-0001-001" gives group 8 from the first three characters and code 1 from the four after
    // the dash. The id must therefore have this fixed layout. The name is read as UTF-8 because it
    // may hold Swedish letters.
    void addFeed(qint64 id, const char *formatted, qint64 herd, const char *name, int mixture)
    {
        exec(QStringLiteral("INSERT INTO HerdFeedStuff (FeedStuffID, FormattedFeedStuffID, FeedGroupID, FeedCode, "
                            "SequenceNumber, HerdID, Name, IsMixture, CountryID) VALUES (?, ?, ?, ?, 1, ?, ?, ?, 'SE')"),
             {id, QString::fromLatin1(formatted), QString::fromLatin1(formatted).left(3).toInt(),
              QString::fromLatin1(formatted).mid(4, 4).toInt(), herd, QString::fromUtf8(name), mixture});
    }
    // Stores one value of one feedstuff. The parameter id must be spelled as a column name the
    // tests look up later, for instance Price_Kg.
    void value(qint64 id, const char *param, const char *origin, double v)
    {
        exec(QStringLiteral("INSERT INTO HerdParameterValue (FeedStuffID, FSTParameterID, OriginID, Value) VALUES (?, ?, ?, ?)"),
             {id, QString::fromLatin1(param), QString::fromLatin1(origin), v});
    }
    // The mixture comes first and the feed it contains second. The feed may itself be a mixture,
    // as 103 is inside 104.
    void ingredient(qint64 mixture, qint64 feed, double amount, int order)
    {
        exec(QStringLiteral("INSERT INTO Ingredient (FeedMixtureID, FeedStuffID, Amount, MixOrder) VALUES (?, ?, ?, ?)"),
             {mixture, feed, amount, order});
    }
};

} // namespace

TEST_F(OfflineDbTest, FindNorForFeedStuffsPivotsTheSet)
{
    // Without a set name the result has the record columns alone, which makes this the base line
    // for the wider results below.
    QSqlQuery plain = FindNorForFeedStuffs(conn());
    const QStringList record = fieldNames(plain);
    EXPECT_EQ(record.mid(0, 14), (QStringList{"FeedStuffID", "FormattedFeedStuffID", "FeedGroupID", "FeedCode", "FeedTypeID",
                                              "RegionID", "CountryID", "TextID", "Name", "DescriptionTextID",
                                              "SecretAnalysis", "LastEdited", "ProcessingID", "Organic"}));
    EXPECT_EQ(record.size(), 20) << "record columns and the six correction flags only";

    QSqlQuery q = FindNorForFeedStuffs(conn(), QStringLiteral("Total"));
    const QStringList params = setParameterIds(conn(), QStringLiteral("Total"));
    // The set adds one column per parameter after the record columns, in the order in which
    // setParameterIds lists them.
    EXPECT_EQ(fieldNames(q), record + params);
    EXPECT_EQ(params.first(), QStringLiteral("DM")) << "in the parameters' sort order";
    int rows = 0;
    // Starts as a null string, which sorts before any id, so the first row passes. The strict
    // comparison below also fails on an id that comes twice, which would mean that the pivot had
    // split a feedstuff over several rows.
    QString previous;
    bool sawBarley = false;
    while (q.next()) {
        ++rows;
        const QString id = q.value(QStringLiteral("FormattedFeedStuffID")).toString();
        EXPECT_LT(previous, id) << "ordered by formatted id";
        previous = id;
        // One known feedstuff stands for the cell contents: two stored values that must land in
        // the right columns, and one parameter without a value.
        if (id == QLatin1String("008-0001")) {
            sawBarley = true;
            EXPECT_EQ(q.value(QStringLiteral("Name")).toString(), QStringLiteral("Korn, valsat"));
            EXPECT_DOUBLE_EQ(q.value(QStringLiteral("DM")).toDouble(), 860);
            EXPECT_DOUBLE_EQ(q.value(QStringLiteral("NELp20")).toDouble(), 7.95);
            EXPECT_TRUE(q.value(QStringLiteral("Price_Kg")).isNull()) << "no value: null";
        }
    }
    EXPECT_EQ(rows, 153);
    // Without this flag the checks inside the loop would be skipped unnoticed if the barley row
    // were gone.
    EXPECT_TRUE(sawBarley);

    // a set name in another case is the same set; an unknown one adds no columns
    EXPECT_EQ(fieldNames(FindNorForFeedStuffs(conn(), QStringLiteral("total"))).size(), record.size() + params.size());
    // The whole text is taken as a set name and matches none, so only the record columns come
    // back. The count on Region after it shows that the table is still there and filled.
    EXPECT_EQ(fieldNames(FindNorForFeedStuffs(conn(), QStringLiteral("Total'; DROP TABLE Region; --"))), record);
    EXPECT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM Region")).toInt(), 0);
}

TEST_F(OfflineDbTest, FindNorForParameterValuesListsTheSetsValues)
{
    QSqlQuery q = FindNorForParameterValues(conn(), QStringLiteral("Total"));
    EXPECT_EQ(fieldNames(q), (QStringList{"FeedStuffID", "FSTParameterID", "OriginID", "NoOfAnalysis", "Deviation", "Value"}));
    int rows = 0;
    while (q.next()) {
        ++rows;
        // Feedstuff 80001 is the spot check for the row contents: CP with origin STD and value
        // 120.
        if (q.value(0).toLongLong() == 80001 && q.value(1).toString() == QLatin1String("CP")) {
            EXPECT_EQ(q.value(2).toString(), QStringLiteral("STD"));
            EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 120);
        }
    }
    // The set covers the whole table: as many rows as there are stored values, so none is dropped
    // and none doubled by the join to the set.
    EXPECT_EQ(rows, scalar(QStringLiteral("SELECT COUNT(*) FROM NorForParameterValue")).toInt());
    // only the set's parameters
    exec(QStringLiteral("DELETE FROM FSTParameterSetting WHERE SetName = 'Total' AND FSTParameterID = 'CP'"));
    // Only the membership of CP in Total was deleted, not its values, so their absence now shows
    // that the set does the filtering. The query is built again because the first one was run
    // before the delete.
    QSqlQuery without = FindNorForParameterValues(conn(), QStringLiteral("Total"));
    while (without.next())
        ASSERT_NE(without.value(1).toString(), QStringLiteral("CP"));
}

TEST_F(HerdQueriesTest, FindHerdFeedStuffsGivesOneRowPerFeedstuffOfTheHerd)
{
    QSqlQuery q = FindHerdFeedStuffs(conn(), QStringLiteral("5010050"), QStringLiteral("Total"));
    const QStringList names = fieldNames(q);
    const QStringList record = herdFeedStuffTable().columnNames();
    EXPECT_EQ(names.mid(0, record.size()), record);
    // The result carries the feedstuff id a second time, directly after the record columns, under
    // a name of its own so that look-ups by FeedStuffID stay unambiguous. Row 101 below has the
    // same id in both.
    EXPECT_EQ(names.value(record.size()), QStringLiteral("FeedStuffID_1"));
    for (const char *c : {"SequenceNumber", "HerdID", "IsMixture", "InUse", "Archive", "SyncTimestamp", "DM", "Price_Kg"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(c))) << c;
    QStringList ids;
    while (q.next()) {
        ids << q.value(QStringLiteral("FormattedFeedStuffID")).toString();
        if (q.value(QStringLiteral("FeedStuffID")).toLongLong() == 101) {
            EXPECT_DOUBLE_EQ(q.value(QStringLiteral("DM")).toDouble(), 330);
            EXPECT_DOUBLE_EQ(q.value(QStringLiteral("Price_Kg")).toDouble(), 45);
            // Feed 101 has no CP value in SetUp; the row must stay and show null, not drop out.
            EXPECT_TRUE(q.value(QStringLiteral("CP")).isNull());
            EXPECT_EQ(q.value(QStringLiteral("FeedStuffID_1")).toLongLong(), 101);
        }
    }
    // Mixtures are listed along with plain feedstuffs, in the order of the formatted id. Feed 201
    // is missing because it belongs to herd 1000001.
    EXPECT_EQ(ids, (QStringList{"001-0002-001", "008-0001-001", "099-0001-001", "099-0002-001"}));

    // without a set: the record columns only; a herd without feedstuffs: no rows
    QSqlQuery plain = FindHerdFeedStuffs(conn(), QStringLiteral("5010050"));
    // The one extra column is FeedStuffID_1, which is there with or without a set.
    EXPECT_EQ(fieldNames(plain).size(), record.size() + 1);
    QSqlQuery none = FindHerdFeedStuffs(conn(), QStringLiteral("2000002"), QStringLiteral("Total"));
    EXPECT_FALSE(none.next());
    // A herd number with other text in it raises an error, unlike the unknown but well-formed
    // number 2000002, which just gives no rows.
    EXPECT_THROW(FindHerdFeedStuffs(conn(), QStringLiteral("5010050 OR 1=1")), platform::EDatabaseError);
}

TEST_F(HerdQueriesTest, FindHerdParameterValuesOfTheHerdAndTheSet)
{
    QSqlQuery q = FindHerdParameterValues(conn(), QStringLiteral("5010050"), QStringLiteral("Total"));
    EXPECT_EQ(fieldNames(q), (QStringList{"FeedStuffID", "FSTParameterID", "OriginID", "Value"}));
    QStringList rows;
    while (q.next())
        rows << QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                   q.value(3).toString());
    // Six of the seven values from SetUp, by feedstuff and then by parameter. The seventh is the
    // DM of feed 201 in the other herd. Unlike the pivoted query this one has a row per value, so
    // a parameter without a value has no row at all.
    EXPECT_EQ(rows, (QStringList{"101 DM ENT 330", "101 DM_pct CAL 33", "101 Price_Kg ENT 45", "101 Price_KgDM CAL 136.4",
                                 "102 DM ENT 860", "102 Price_Kg ENT 210"}));
}

TEST_F(HerdQueriesTest, PlainSqlFindsIdsWithoutRegardToCase)
{
    // as the herd mixture expansion reads the price: "Price_kg"
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT hpv.Value FROM HerdParameterValue hpv JOIN HerdFeedStuff hfs "
                                           "ON hfs.FeedStuffID = hpv.FeedStuffID WHERE hfs.HerdID = ? "
                                           "AND hfs.FormattedFeedStuffID = ? AND hpv.FSTParameterID = 'Price_kg'"),
                            {5010050, QStringLiteral("001-0002-001")}).toDouble(), 45);
    // the usage query of the data module: one row per feedstuff and mixture that contains it
    const QStringList usage = column(QStringLiteral(
        "SELECT hfs1.FormattedFeedStuffID || '>' || IFNULL(hfs2.FormattedFeedStuffID, '') FROM HerdFeedStuff hfs1 "
        "LEFT OUTER JOIN Ingredient igt ON hfs1.FeedStuffID = igt.FeedStuffID "
        "LEFT OUTER JOIN HerdFeedStuff hfs2 ON hfs2.FeedStuffID = igt.FeedMixtureID "
        "WHERE hfs1.HerdID = ? ORDER BY hfs1.FeedStuffID"), {5010050});
    // The outer joins keep a feedstuff that no mixture uses. Feed 104 is such a one: its second id
    // is null, and IFNULL turns that into empty text, since joining text with null would make the
    // whole line null. The two ingredients of 103 give a line each, and 103 itself appears as part
    // of 104.
    EXPECT_EQ(usage, (QStringList{"001-0002-001>099-0001-001", "008-0001-001>099-0001-001", "099-0001-001>099-0002-001",
                                  "099-0002-001>"}));
}

TEST_F(HerdQueriesTest, FindIngredientsOfOneMixtureOrOfAll)
{
    // Herd and mixture are passed as text, like the ids of the other procedures.
    QSqlQuery one = FindIngredients(conn(), QStringLiteral("5010050"), QStringLiteral("103"));
    EXPECT_EQ(fieldNames(one), (QStringList{"FeedMixtureID", "FeedStuffID", "Amount", "MixOrder"}));
    QStringList rows;
    while (one.next())
        rows << QStringLiteral("%1:%2:%3:%4").arg(one.value(0).toString(), one.value(1).toString(), one.value(2).toString(),
                                                   one.value(3).toString());
    // In mixing order, with the amounts 12.0 and 6.0 read back as "12" and "6".
    EXPECT_EQ(rows, (QStringList{"103:101:12:1", "103:102:6:2"}));

    // An empty mixture id stands for all mixtures of the herd: two ingredients of 103 and one of
    // 104 make 3.
    QSqlQuery all = FindIngredients(conn(), QStringLiteral("5010050"), QString());
    int n = 0;
    while (all.next())
        ++n;
    EXPECT_EQ(n, 3);
    // another herd's number finds nothing of this herd
    QSqlQuery other = FindIngredients(conn(), QStringLiteral("1000001"), QStringLiteral("103"));
    EXPECT_FALSE(other.next());
}

TEST_F(OfflineDbTest, StatementsBindEveryValue)
{
    const SqlStatement s = findHerdFeedStuffsStatement(conn(), QStringLiteral("5010050"), QStringLiteral("Total"));
    EXPECT_FALSE(s.sql.contains(QStringLiteral("5010050")));
    // No quote anywhere means that the statement has no text literal, so neither the set name nor
    // a parameter id is written into it.
    EXPECT_FALSE(s.sql.contains(QStringLiteral("'")));
    // One bound value for each parameter of the set, and two more for the statement as a whole. A
    // set with more parameters therefore makes a statement with more placeholders.
    EXPECT_EQ(s.values.size(), setParameterIds(conn(), QStringLiteral("Total")).size() + 2);
    // The set name contains quotes and a condition that is true for each row. If it became part of
    // the SQL, the text would show up in the statement.
    const SqlStatement v = findHerdParameterValuesStatement(QStringLiteral("5010050"), QStringLiteral("x' OR '1'='1"));
    EXPECT_FALSE(v.sql.contains(QStringLiteral("OR '1'")));
    // Bound as a value it is merely the name of a set that does not exist, so the run succeeds and
    // finds no row.
    QSqlQuery q = runStatement(conn(), v);
    EXPECT_FALSE(q.next());
}
