// Consistency of the shipped NorFor feed table, read back from the offline database.

#include "OfflineFixture.h"
#include "norforplan/OfflineQueries.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <optional>

using nftest::OfflineDbTest;

namespace {

// One row of NorForFeedStuff with all its rows of NorForParameterValue. FeedTableTest::SetUp()
// fills it in two passes, the record fields first and then the two maps, which get their keys
// together and so always hold the same parameters. The tests work on these copies and go back to
// the database only for the tables around them, such as FeedType, Processing and Region.
struct Feed {
    qint64 id = 0;
    QString formatted;
    int group = 0;
    int code = 0;
    int type = 0;
    int processing = 0;
    bool secret = false;
    bool organic = false;
    QString name;
    QMap<QString, double> v;       // parameter id -> value
    QMap<QString, QString> origin; // parameter id -> origin

    // Tells a stored 0 from a missing value, which at() cannot do.
    bool has(const QString &p) const { return v.contains(p); }
    // Answers 0 for a parameter the feed does not have, so the range checks treat a missing value
    // as 0; that it is missing is reported by the first test through has().
    double at(const QString &p) const { return v.value(p); }
    QString label() const { return formatted + QLatin1Char(' ') + name; }
};

// Both ends belong to the range: the test faults only values below the minimum or above the
// maximum.
struct Range {
    double nelMin, nelMax, cpMin, cpMax;
};

// Energy (NEL20, MJ/kg DM) and crude protein (g/kg DM) that a feed of each type may have.
const QMap<int, Range> &classRanges()
{
    // Keyed by feed type. Type 21 has no entry, and a feed of a type without one is reported by
    // the energy and protein test. {0, 0, 0, 0} for type 19 admits exactly 0 for both values, and
    // type 20 must have energy but no protein.
    static const QMap<int, Range> r{
        {1, {5.0, 7.2, 90, 230}},   {2, {5.0, 7.0, 120, 240}},  {3, {4.5, 6.5, 60, 200}},
        {4, {4.8, 6.8, 70, 180}},   {5, {5.0, 6.4, 70, 160}},   {6, {5.8, 7.0, 60, 100}},
        {7, {3.0, 4.8, 20, 100}},   {8, {7.0, 8.5, 40, 120}},   {9, {7.0, 8.0, 70, 130}},
        {10, {7.0, 8.9, 80, 170}},  {11, {7.5, 8.6, 70, 120}},  {12, {5.0, 7.2, 100, 260}},
        {13, {6.0, 13.5, 150, 560}}, {14, {7.5, 8.8, 200, 380}}, {15, {5.0, 9.5, 80, 700}},
        {16, {5.0, 8.5, 50, 350}},  {17, {7.0, 9.5, 120, 260}}, {18, {7.0, 8.5, 280, 480}},
        {19, {0, 0, 0, 0}},         {20, {15, 22, 0, 0}},       {22, {0, 12, 0, 3000}},
    };
    return r;
}

// Used twice: methodOf() picks the analysis method by it, and the consistency test demands a
// particle size above 6 and an OrgFor of 100 for these types.
const QSet<int> kForageTypes{1, 2, 3, 4, 5, 6, 7, 12};

// FeedStuffID 120005. The one feed that may have no dry matter; the energy, protein and
// composition tests pass it over.
bool isWater(const Feed &f) { return f.group == 12 && f.code == 5; }

// The analysis method a feed of this kind carries, or nothing.
std::optional<QString> methodOf(const Feed &f)
{
    // These exclusions go by group and processing and must come before the choice by type: a feed
    // of type 1 with processing 13 has no method, not VOS.
    if (isWater(f) || f.group == 12 || f.group == 14 || f.group == 15 || f.processing == 13)
        return std::nullopt;
    // Has to stand before the forage test, since kForageTypes contains 5 and 6 too and would give
    // them VOS.
    if (f.type == 5 || f.type == 6)
        return QStringLiteral("IVOS");
    if (kForageTypes.contains(f.type))
        return QStringLiteral("VOS");
    return QStringLiteral("EFOS");
}

// Whether a feed is expected to carry a value of the parameter (data/norfor/README.md, "Empty cells").
bool expected(const Feed &f, const QString &p)
{
    // Not expected for any feed, so the first test also faults a price that has found its way into
    // the shipped table.
    if (p.startsWith(QLatin1String("Price")) || p == QLatin1String("OwnCrop_pct"))
        return false;
    // For water this list decides alone: anything outside it, even a stored 0, counts as not
    // expected.
    static const QSet<QString> basic{"DM", "DM_pct", "PS", "OrgFor", "Organic_pct"};
    if (isWater(f))
        return basic.contains(p);
    // Shares and rates of a fraction are expected only where the fraction is there. A feed with
    // NDF 0, or with no NDF value at all, must not carry iNDF or kdNDF; starch and protein below
    // follow the same rule.
    if (p == QLatin1String("iNDF") || p == QLatin1String("kdNDF"))
        return f.at(QStringLiteral("NDF")) > 0;
    if (p == QLatin1String("sST") || p == QLatin1String("kdST") || p == QLatin1String("dRUST"))
        return f.at(QStringLiteral("ST")) > 0;
    if (p == QLatin1String("sCP") || p == QLatin1String("iCP") || p == QLatin1String("kdCP") || p == QLatin1String("dRUP"))
        return f.at(QStringLiteral("CP")) > 0;
    // An empty optional equals no string, so a feed without a method is expected to carry none of
    // the three, and the others exactly one: type 5 has IVOS but neither VOS nor EFOS.
    if (p == QLatin1String("VOS") || p == QLatin1String("IVOS") || p == QLatin1String("EFOS"))
        return methodOf(f) == p;
    return true;
}

// Reads the whole table into memory before each test. The tests collect their faults as texts over
// all feeds and hand them to report() at the end, so one run shows every feed concerned instead of
// stopping at the first.
class FeedTableTest : public OfflineDbTest {
protected:
    void SetUp() override
    {
        OfflineDbTest::SetUp();
        QSqlQuery q(conn());
        // The value(0) to value(8) below follow the order of these columns; a column added in the
        // middle shifts them.
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT FeedStuffID, FormattedFeedStuffID, FeedGroupID, FeedCode, FeedTypeID, "
                                          "ProcessingID, SecretAnalysis, Organic, Name FROM NorForFeedStuff")));
        while (q.next()) {
            Feed f;
            f.id = q.value(0).toLongLong();
            f.formatted = q.value(1).toString();
            f.group = q.value(2).toInt();
            f.code = q.value(3).toInt();
            f.type = q.value(4).toInt();
            f.processing = q.value(5).toInt();
            f.secret = q.value(6).toBool();
            f.organic = q.value(7).toBool();
            f.name = q.value(8).toString();
            feeds.insert(f.id, f);
        }
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT FeedStuffID, FSTParameterID, Value, OriginID FROM NorForParameterValue")));
        while (q.next()) {
            // operator[] makes an empty Feed when a value belongs to an id without a record. Its
            // empty formatted id then fails the consistency test, so stray values do not go
            // unnoticed.
            Feed &f = feeds[q.value(0).toLongLong()];
            f.v.insert(q.value(1).toString(), q.value(2).toDouble());
            f.origin.insert(q.value(1).toString(), q.value(3).toString());
        }
        // An empty list would let the first test pass without comparing anything, hence the
        // assertion.
        total = norforplan::setParameterIds(conn(), QStringLiteral("Total"));
        ASSERT_FALSE(total.isEmpty());
    }

    // One expectation for the whole list, with at most the first 20 faults in its message, as a
    // systematic error can give a line for each feed and parameter.
    void report(const QStringList &faults) const
    {
        EXPECT_TRUE(faults.isEmpty()) << faults.mid(0, 20).join(QLatin1Char('\n')).toStdString();
    }

    // By FeedStuffID, which also gives the order in which faults are listed.
    QMap<qint64, Feed> feeds;
    QStringList total;
};

} // namespace

TEST_F(FeedTableTest, EveryFeedHasEveryParameterOfTotalOrADocumentedReason)
{
    QStringList faults;
    for (const Feed &f : feeds)
        for (const QString &p : total) {
            // Checked in both directions: a gap needs a reason in expected(), and a value where
            // expected() says there is none is a fault as well.
            if (expected(f, p) && !f.has(p))
                faults << f.label() + QStringLiteral(": ") + p + QStringLiteral(" missing");
            if (!expected(f, p) && f.has(p))
                faults << f.label() + QStringLiteral(": ") + p + QStringLiteral(" given but not expected");
        }
    report(faults);
}

TEST_F(FeedTableTest, IdsGroupsTypesRegionsAndProcessingAreConsistent)
{
    const QRegularExpression re(QStringLiteral("^\\d{3}-\\d{4}$"));
    QStringList faults;
    for (const Feed &f : feeds) {
        // Group 8 and code 1 must give "008-0001". The rebuilt text alone would accept a group of
        // four digits, as the padding sets only a minimum width; the pattern refuses it.
        if (!re.match(f.formatted).hasMatch()
            || f.formatted != QStringLiteral("%1-%2").arg(f.group, 3, 10, QLatin1Char('0')).arg(f.code, 4, 10, QLatin1Char('0')))
            faults << f.label() + QStringLiteral(": formatted id");
        // Four digits are kept for the code: group 8, code 1 is 80001. The LL makes the product 64
        // bits wide like the id.
        if (f.id != f.group * 10000LL + f.code)
            faults << f.label() + QStringLiteral(": FeedStuffID");
        if (scalar(QStringLiteral("SELECT FeedGroupID FROM FeedType WHERE FeedTypeID = ? AND Deleted = 0"), {f.type}).toInt() != f.group)
            faults << f.label() + QStringLiteral(": feed type not of its group");
        if (scalar(QStringLiteral("SELECT COUNT(*) FROM FeedGroup WHERE FeedGroupID = ? AND Deleted = 0"), {f.group}).toInt() != 1)
            faults << f.label() + QStringLiteral(": feed group");
        // Feed does not hold the region, so the join starts from the stored record; a count of 1
        // means that its RegionID exists in Region.
        if (scalar(QStringLiteral("SELECT COUNT(*) FROM Region r JOIN NorForFeedStuff n ON n.RegionID = r.RegionID "
                                  "WHERE n.FeedStuffID = ?"), {f.id}).toInt() != 1)
            faults << f.label() + QStringLiteral(": region");
        const QVariant minPs = scalar(QStringLiteral("SELECT ValidationMin FROM Processing WHERE ProcessingID = ?"), {f.processing});
        const QVariant maxPs = scalar(QStringLiteral("SELECT ValidationMax FROM Processing WHERE ProcessingID = ?"), {f.processing});
        // A processing that yields no minimum is a fault too. The limits themselves are allowed.
        if (!minPs.isValid() || f.at(QStringLiteral("PS")) < minPs.toDouble() || f.at(QStringLiteral("PS")) > maxPs.toDouble())
            faults << f.label() + QStringLiteral(": particle size outside its processing's range");
        // Holds both ways: each feed of group 13 is secret and no other feed is.
        if (f.secret != (f.group == 13))
            faults << f.label() + QStringLiteral(": secret analyses are the commercial concentrates'");
        // The flag stands for fully organic only; with Organic_pct 50 it must be off.
        if (f.organic != (f.at(QStringLiteral("Organic_pct")) == 100))
            faults << f.label() + QStringLiteral(": Organic flag and Organic_pct");
        const bool forage = kForageTypes.contains(f.type);
        // The limit of 6 belongs to the other feeds: a forage must lie above it. OrgFor has no
        // values in between, only 100 for forages and 0 for the rest.
        if (forage != (f.at(QStringLiteral("PS")) > 6) || f.at(QStringLiteral("OrgFor")) != (forage ? 100 : 0))
            faults << f.label() + QStringLiteral(": roughage by particle size and OrgFor");
    }
    report(faults);
    // The loop passes on an empty table as well, so the number of feeds is checked on its own.
    EXPECT_GE(feeds.size(), 140);
    EXPECT_LE(feeds.size(), 170);
}

TEST_F(FeedTableTest, DryMatterAndValuesLieWithinTheirLimits)
{
    QStringList faults;
    QSqlQuery q(conn());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT FSTParameterID, ValidationMin, ValidationMax FROM FSTParameter")));
    QMap<QString, std::pair<double, double>> limits;
    while (q.next())
        limits.insert(q.value(0).toString(), {q.value(1).toDouble(), q.value(2).toDouble()});
    for (const Feed &f : feeds) {
        const double dm = f.at(QStringLiteral("DM"));
        if (dm < 0 || dm > 1000 || (dm == 0 && !isWater(f)))
            faults << f.label() + QStringLiteral(": dry matter %1 g/kg").arg(dm);
        // Leaves room for one decimal in DM_pct: DM 865.5 gives 86.55, and a stored 86.6 is 0.05
        // off. The last thousandth takes up floating point error.
        if (std::abs(f.at(QStringLiteral("DM_pct")) - dm / 10) > 0.051)
            faults << f.label() + QStringLiteral(": DM_pct is not DM / 10");
        for (auto it = f.v.begin(); it != f.v.end(); ++it) {
            // A parameter without a row in FSTParameter gets the limits 0 and 0, so any other
            // value of it is reported.
            const auto lim = limits.value(it.key());
            if (it.value() < lim.first || it.value() > lim.second)
                faults << f.label() + QStringLiteral(": %1 = %2 outside %3..%4").arg(it.key()).arg(it.value()).arg(lim.first).arg(lim.second);
        }
    }
    report(faults);
    // value() answers a copy, which the reference keeps alive to the end of the test. Without the
    // record it would be an empty Feed, and the name check fails.
    const Feed &water = feeds.value(12 * 10000 + 5);
    EXPECT_EQ(water.name, QStringLiteral("Vatten"));
    EXPECT_EQ(water.at(QStringLiteral("DM")), 0);
}

TEST_F(FeedTableTest, EnergyAndProteinLieWithinTheRangesOfTheirFeedClass)
{
    QStringList faults;
    for (const Feed &f : feeds) {
        if (isWater(f))
            continue;
        // Asked before value(), which would answer a default Range for an unknown type and report
        // misleading limits.
        if (!classRanges().contains(f.type)) {
            faults << f.label() + QStringLiteral(": no class range for type %1").arg(f.type);
            continue;
        }
        const Range r = classRanges().value(f.type);
        const double nel = f.at(QStringLiteral("NELp20"));
        const double cp = f.at(QStringLiteral("CP"));
        if (nel < r.nelMin || nel > r.nelMax)
            faults << f.label() + QStringLiteral(": NEL20 %1 outside %2..%3").arg(nel).arg(r.nelMin).arg(r.nelMax);
        if (cp < r.cpMin || cp > r.cpMax)
            faults << f.label() + QStringLiteral(": CP %1 outside %2..%3").arg(cp).arg(r.cpMin).arg(r.cpMax);
        // values at the lower intake level are never below those at 20 kg, and ME exceeds NEL
        if (f.at(QStringLiteral("NELp8")) < nel || f.at(QStringLiteral("ME")) < nel)
            faults << f.label() + QStringLiteral(": NEL8 or ME below NEL20");
    }
    report(faults);
}

TEST_F(FeedTableTest, CompositionAddsUp)
{
    QStringList faults;
    for (const Feed &f : feeds) {
        if (isWater(f))
            continue;
        // Grams per kg dry matter; a missing part adds 0. The limit of 1020 below allows 2 % for
        // rounding in the single values.
        double sum = 0;
        for (const char *p : {"Ash", "CP", "NDF", "ST", "Sugar", "CFat", "Lactic", "Acetic", "Butyric", "Ethanol"})
            sum += f.at(QString::fromLatin1(p));
        // crude protein is N x 6.25 and exceeds 1000 g/kg for pure non-protein nitrogen (urea)
        if (sum > 1020 && f.at(QStringLiteral("CP")) <= 1000)
            faults << f.label() + QStringLiteral(": composition adds up to %1 g/kg DM").arg(sum);
        if (f.at(QStringLiteral("FA")) > f.at(QStringLiteral("CFat")))
            faults << f.label() + QStringLiteral(": fatty acids above crude fat");
        // Both are shares of the same crude protein in per cent, so together they cannot pass 100.
        if (f.at(QStringLiteral("sCP")) + f.at(QStringLiteral("iCP")) > 100)
            faults << f.label() + QStringLiteral(": soluble and indigestible protein above 100 %");
    }
    report(faults);
}

TEST_F(FeedTableTest, CalculatedValuesCarryOriginCalAndTableValuesStd)
{
    QStringList faults;
    // Any other parameter must have STD; a third origin is a fault for both kinds.
    const QSet<QString> calculated{"DM_pct", "ME", "NELp20", "NELp8", "AATp20", "AATp8", "PBVp20", "PBVp8"};
    for (const Feed &f : feeds)
        for (auto it = f.origin.begin(); it != f.origin.end(); ++it)
            if (it.value() != (calculated.contains(it.key()) ? QStringLiteral("CAL") : QStringLiteral("STD")))
                faults << f.label() + QStringLiteral(": origin of ") + it.key();
    report(faults);
}

TEST_F(FeedTableTest, TheTableCoversTheCommonNordicFeeds)
{
    QMap<int, int> perType;
    for (const Feed &f : feeds)
        ++perType[f.type];
    EXPECT_GE(perType.value(1), 8) << "grass silages of several cuts and qualities";
    EXPECT_GE(perType.value(2), 6) << "clover/grass silages";
    // Types 8, 11 and 22 have a class range but are not demanded here, so a table without them
    // passes.
    for (int type : {3, 4, 5, 6, 7, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20})
        EXPECT_GE(perType.value(type), 1) << "type " << type;
    EXPECT_GE(perType.value(10), 10) << "barley, oats, wheat, maize ...";
    int secret = 0;
    for (const Feed &f : feeds)
        secret += f.secret;
    EXPECT_GE(secret, 10);
    // At least one feed must lie in a region marked incomplete, so that this case occurs in the
    // shipped data.
    EXPECT_GE(scalar(QStringLiteral("SELECT COUNT(*) FROM NorForFeedStuff n JOIN Region r ON r.RegionID = n.RegionID "
                                    "WHERE r.Name LIKE '%ej komplett%'")).toInt(), 1);
}

// The add and select dialogs list regions 4 and 7 as Swedish feeds and 3, 4, 6, 7 as complete ones;
// new mixtures get region 1. None of those may be marked incomplete, and the Swedish feeds are there.
TEST_F(FeedTableTest, RegionsOfTheDialogModesAreCompleteAndHoldTheSwedishFeeds)
{
    // A count of 1 asks for two things at once: the region exists, and its name lacks the mark. A
    // missing region gives 0 and fails.
    for (int region : {1, 3, 4, 6, 7})
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Region WHERE RegionID = ? AND instr(Name, 'ej komplett') = 0"),
                         {region}).toInt(), 1) << "region " << region;
    EXPECT_GE(scalar(QStringLiteral("SELECT COUNT(*) FROM NorForFeedStuff WHERE RegionID IN (4, 7)")).toInt(), 140);
    // The same rule seen from the feeds, for the regions listed as complete: no feed of theirs may
    // hang on a marked region.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NorForFeedStuff n JOIN Region r ON r.RegionID = n.RegionID "
                                    "WHERE n.RegionID IN (3, 4, 6, 7) AND instr(r.Name, 'ej komplett') > 0")).toInt(), 0);
}
