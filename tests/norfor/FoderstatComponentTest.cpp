// The calculation object against our NorFor Plan component: a type ration
// calculated, optimised and balanced, a young-stock ration over its intervals
// and a feeding check, with the component's own feed evaluation.

#include "ComponentHerd.h"

#include "norfor/FoderstatNFComponent.h"
#include "norforplan/OfflineDatabase.h"
#include "CommonSql/ExtUtils.h"
#include "app/KtoBer.h"
#include "tests/norforplan/CalcDocFixture.h"
#include "tests/norforplan/engine/ShippedFeeds.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace ftest;
using namespace Qt::StringLiterals;

namespace {

// The herd's feedstuffs in the component's offline database and in the data
// module's list, and a component the object creates with the same settings.
class RealHerd : public ::testing::Test {
protected:
    // The order of the members matters. The component keeps its database files in the herd's
    // directory and must be destroyed before the herd, and the two references below need the
    // component to exist.
    Herd h;
    ComponentHerd component;
    norforplan::ComponentSettings &settings = component.settings;
    QString &login = component.login;

    // Opening the component comes first, since it fills the feeds, logs in and creates alternative
    // 1, to which the rows below belong.
    void SetUp() override
    {
        component.open(h);
        int row = 0;
        for (qint64 feed : {enginetest::GrassSilage1, enginetest::Hay, enginetest::Barley, enginetest::RapeseedMeal,
                            enginetest::Mineral})
            h.exec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (202701, 1, ?, ?)"_s,
                   {++row, formatted(feed)});
        // Breed 1 gets a row for each sex, so the same herd can serve cows, heifers and bulls with
        // adult and birth weights.
        h.exec(u"INSERT INTO rv_besrasins (KDRAS, KDKOEN, VIFOEDVIKT, VIFVUXVIKT, VIFVUXVIK2, VIKDHULL, KDHULLSTART, KDHULLSLUT) "
               "VALUES (1, 2, 40, 650, 0, 40, 3.5, 3.25), (1, 1, 42, 1000, 800, 50, 3, 3)"_s);
    }

    // The number splits at four digits: 10008 becomes "001-0008-001" and 140012 becomes
    // "014-0012-001". Both the component's database and the herd's tables have to use this same
    // text.
    static QString formatted(qint64 feed) { return ComponentHerd::formatted(feed); }
    // Takes the herd's ordinary sources and replaces the login and the component factory with real
    // ones. The lambdas hold a pointer to the fixture and read login and settings when called, so
    // the object must not outlive the test.
    std::unique_ptr<TFoderstatNF> object()
    {
        TFoderstatNFSources s = h.sources();
        s.LoginId = [this] { return login; };
        s.NewComponent = [this] { return NewComXmlClientComponent(settings); };
        return std::make_unique<TFoderstatNF>(s);
    }
    QVariant value(const QString &sql, const QVariantList &bind = {}) { return h.scalar(sql, bind); }
    // The standard recommended limits of a parameter-selection group and report.
    void standardLimits(int group, int report)
    {
        // KDCALC 1 marks each of these as chosen for the calculation. The group and report decide
        // who reads them: the tests use group 3 with report 1 for cows and report 2 for young
        // stock.
        int order = 0;
        for (const char *id : {"FV_IC", "NEL_bal", "AAT_bal", "PBV_DM", "NDF_DM", "ST_DM", "Fat_DM", "Ca", "P"})
            h.exec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID, KDCALC) VALUES (?, ?, ?, ?, 1)"_s,
                   {group, report, order++, QString::fromLatin1(id)});
    }
    // The minerals' recommended limits besides the standard ones (which hold Ca and P).
    void mineralLimits(int group, int report)
    {
        // Starts at 20 to stay clear of the numbers 0 to 8 taken by the standard limits of the
        // same group and report.
        int order = 20;
        for (const char *id : {"Mg", "Na", "K"})
            h.exec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID, KDCALC) VALUES (?, ?, ?, ?, 1)"_s,
                   {group, report, order++, QString::fromLatin1(id)});
    }
    // A feed of the shipped NorFor table as a feedstuff of the herd, in the component and in
    // the data module's list, and in feed-ration alternative 1.
    void addShippedFeed(qint64 feed)
    {
        // The feed has to be known in three places under matching ids: the component's database
        // for its evaluation, the data module's list for dry matter and prices, and the
        // alternative for its use in a ration. If one is left out, the look-up or the price check
        // stops the calculation.
        const auto values = enginetest::shippedFeeds().value(feed);
        const qint64 id = calctest::hf(feed);
        calctest::execSql(component.offline->connection(),
                          "INSERT INTO HerdFeedStuff (FeedStuffID, FormattedFeedStuffID, HerdID, Name, IsMixture) "
                          "VALUES (?, ?, ?, ?, 0)",
                          {id, formatted(feed), calctest::kHerd, u"Foder %1"_s.arg(feed)});
        for (auto v = values.constBegin(); v != values.constEnd(); ++v)
            calctest::execSql(component.offline->connection(),
                              "INSERT INTO HerdParameterValue (FeedStuffID, FSTParameterID, OriginID, Value) VALUES (?, ?, 'ENT', ?)",
                              {id, v.key(), v.value()});
        // Both prices are set to 100 because a price of 0 or null counts as missing and would fail
        // the calculation with a note.
        h.addFeed(int(id), formatted(feed), values.value(u"DM"_s), 100.0, 100.0);
        // The row number follows those already present: after the five feeds of the set-up, the
        // added ones get 6 and 7.
        h.exec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (202701, 1, "
               "(SELECT count(*) + 1 FROM rv_besffod), ?)"_s,
               {formatted(feed)});
    }
    // Writes the parameters in list order without KDCALC, as results to show and not as limits.
    // The tests pass group 2 for rations and group 9 for the check.
    void resultParameters(int group, int report, const QStringList &ids)
    {
        int order = 0;
        for (const QString &id : ids)
            h.exec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID) VALUES (?, ?, ?, ?)"_s,
                   {group, report, order++, id});
    }
};

// Adds one type ration with a single lactating column of two yield levels, 25 and 35 kg. Queries
// in the tests can therefore leave out most keys.
class RealCowRation : public RealHerd {
protected:
    void SetUp() override
    {
        // The base set-up must run first: the ration refers to its alternative, breed and feeds.
        RealHerd::SetUp();
        h.exec(u"INSERT INTO rv_bestyp (IDQLMST, IDFSTGRP, KDRAS, IDDJGRP, KDFKIKO, VILVIKTSKO, VILVIKTSFK, ANTDFKLVKO, ANTDFKLVFK) "
               "VALUES (1, 1, 1, 0, 0, 650, 560, 21, 30)"_s);
        h.exec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, IDFSTTYP, VIAVK1, VIAVK2, PCFETT, PCPROT, VILEVVIKT, "
               "ANDAGEKLV, ANDRDAG) VALUES (1, 1, 1, 1, 25, 35, 4.2, 3.4, 650, 100, 20)"_s);
        // Fresh kg at level 1 and level 2. Each feed increases with the yield, which is what lets
        // a test demand a higher intake at level 2.
        const std::pair<qint64, std::pair<double, double>> amounts[] = {
            {enginetest::GrassSilage1, {40, 48}}, {enginetest::Barley, {5, 8}}, {enginetest::RapeseedMeal, {1.5, 3}},
            {enginetest::Mineral, {0.2, 0.25}}};
        int row = 0;
        for (const auto &[feed, kg] : amounts)
            h.exec(u"INSERT INTO rv_besqlm (IDQLMST, IDQLMSTK, IDRADNR, IDFODNR, VIGIVA1, VIGIVA2) VALUES (1, 1, ?, ?, ?, ?)"_s,
                   {++row, formatted(feed), kg.first, kg.second});
        // The order of this list becomes the row order of the stored controls, so FCost as the
        // fifth is expected in row 5.
        resultParameters(2, 51, {u"DMI"_s, u"NEL_bal"_s, u"AAT_bal"_s, u"ECM_NEL"_s, u"FCost"_s});
        standardLimits(3, 1);
    }
    // The level is part of the column name, so it is joined into the text while the parameter is
    // bound. A missing row or null reads as 0, which the lower bounds in the tests turn into a
    // failure.
    double control(const QString &param, int level)
    {
        return value(u"SELECT FKVARDE"_s + QString::number(level) + u" FROM rv_besqlmk WHERE PARAMID = ?"_s, {param}).toDouble();
    }
    // Sums the fresh amounts of column 1 at one level, to show that a calculation has written a
    // real ration back.
    double fresh(int level)
    {
        return value(u"SELECT sum(VIGIVA"_s + QString::number(level) + u") FROM rv_besqlm WHERE IDQLMSTK = 1"_s).toDouble();
    }
};

} // namespace

TEST_F(RealCowRation, ConsequenceOptimisationAndBalancing)
{
    auto o = object();
    // consequence: the user's amounts evaluated
    ASSERT_TRUE(o->CalcCowRation(u"IDQLMST=1 AND IDQLMSTK=1"_s, 0, 1, 99)) << h.messages.texts().join(u' ').toStdString();
    EXPECT_EQ(h.messages.count(), 0) << h.messages.texts().join(u' ').toStdString();
    // Wide bounds are used because the exact intake depends on the engine's feed values. The
    // larger amounts at level 2 have to give the larger intake.
    const double dmi1 = control(u"DMI"_s, 1), dmi2 = control(u"DMI"_s, 2);
    EXPECT_GT(dmi1, 14);
    EXPECT_LT(dmi1, 24);
    EXPECT_GT(dmi2, dmi1);
    EXPECT_GT(control(u"ECM_NEL"_s, 2), 15);
    // There are nine recommended limits but five result parameters. Just the results become rows,
    // so parameters used for limits alone must not show up here.
    EXPECT_EQ(value(u"SELECT count(*) FROM rv_besqlmk"_s).toInt(), 5);
    EXPECT_EQ(value(u"SELECT IDRADNR FROM rv_besqlmk WHERE PARAMID = 'FCost'"_s).toInt(), 5);

    // optimisation for maximum profit: statuses, amounts and controls of both levels
    ASSERT_TRUE(o->CalcCowRation(u"IDQLMST=1 AND IDQLMSTK=1"_s, 1, 1, 99)) << h.lists.join(u' ').toStdString();
    for (int level : {1, 2}) {
        // The stored type is the kind plus one: 2 after optimising and, further down, 3 after
        // balancing.
        EXPECT_EQ(value(u"SELECT KDOPTTYP"_s + QString::number(level) + u" FROM rv_bestypk"_s).toInt(), 2);
        const QVariant code = value(u"SELECT KDOPTSTA"_s + QString::number(level) + u" FROM rv_bestypk"_s);
        ASSERT_FALSE(code.isNull());
        // The solver may end without success on this small set of feeds. In that case its status
        // text must have reached the user's list, so a failure cannot pass in silence.
        EXPECT_TRUE(IsLpSuccess(code.toInt()) || h.lists.join(u' ').contains(LpStatusText(code.toInt())));
        EXPECT_GT(fresh(level), 5) << level;
        EXPECT_GT(control(u"DMI"_s, level), 10) << level;
    }
    // the recommended limits stored with the controls
    EXPECT_FALSE(value(u"SELECT MINVARDE1 FROM rv_besqlmk WHERE PARAMID = 'NEL_bal'"_s).isNull());

    // auto-balancing
    ASSERT_TRUE(o->CalcCowRation(u"IDQLMST=1 AND IDQLMSTK=1"_s, 2, 1, 1));
    EXPECT_EQ(value(u"SELECT KDOPTTYP1 FROM rv_bestypk"_s).toInt(), 3);
    // Balancing was asked for level 1 alone, so level 2 must keep the mark of the optimisation
    // before it.
    EXPECT_EQ(value(u"SELECT KDOPTTYP2 FROM rv_bestypk"_s).toInt(), 2);
}

TEST_F(RealHerd, YoungStockOverItsIntervals)
{
    // A ration by weight for live heifers, with the intervals 150 to 250 and 251 to 350 kg. The
    // second starts 1 kg above the end of the first, since both ends of an interval count.
    h.exec(u"INSERT INTO rv_besudf (IDUDFST, KDUDFTYP, KDDJTYP, KDRAS, IDFSTGRP, KDLIV, KDSTALLTYP, VISTVIKT, VISLVIKT, "
           "ANMANSL, ANDAGST, PRAVRAKN) VALUES (1, 0, 2, 1, 1, 1, 0, 40, 620, 26, 0, 25)"_s);
    h.exec(u"INSERT INTO rv_besudfk (IDUDFST, IDUDFSTK, KDAKTIV, FOM, TOM, VITILLVXTD, ANDJUR, ANSTAALDER) VALUES "
           "(1, 1, 1, 150, 250, 800, 10, 150), (1, 2, 1, 251, 350, 800, 10, 275)"_s);
    int row = 0;
    // One kg of each feed at both intervals gives the evaluation something to work on; the
    // balancing later replaces these amounts.
    for (qint64 feed : {enginetest::Hay, enginetest::Barley, enginetest::RapeseedMeal, enginetest::Mineral})
        h.exec(u"INSERT INTO rv_besudff (IDUDFST, IDRADNR, IDFODNR, VIGIVA1, VIGIVA2) VALUES (1, ?, ?, 1, 1)"_s,
               {++row, formatted(feed)});
    // Young stock reads its results from report 52 and its limits from report 2, where cows use 51
    // and 1.
    resultParameters(2, 52, {u"DMI"_s, u"NEL_bal"_s, u"ADG_NEL"_s});
    standardLimits(3, 2);
    auto o = object();
    ASSERT_TRUE(o->CalcYoungStockRation(u"IDUDFST=1 AND IDUDFSTK=1"_s, 0, 1)) << h.messages.texts().join(u' ').toStdString();
    EXPECT_GT(value(u"SELECT FKVARDE1 FROM rv_besudffk WHERE PARAMID = 'DMI'"_s).toDouble(), 3);
    // Runs kind 2 over all intervals of ration 1 in one call, whereas the call before treated a
    // single interval picked by its key.
    EXPECT_TRUE(o->CalcAllGrowthIntervals(1, 2)) << h.lists.join(u' ').toStdString();
    for (int n : {1, 2}) {
        // The status and the amounts of interval n are in columns numbered n, on the ration's row
        // and its feed rows, so no filter on the interval is needed.
        EXPECT_EQ(value(u"SELECT KDOPTTYP"_s + QString::number(n) + u" FROM rv_besudf"_s).toInt(), 3);
        EXPECT_GT(value(u"SELECT sum(VIGIVA"_s + QString::number(n) + u") FROM rv_besudff"_s).toDouble(), 2);
    }
}

TEST_F(RealHerd, FeedingCheckPerCategoryAndGroup)
{
    h.exec(u"INSERT INTO rv_besefk (IDEFK, KDEFKTYP, IDFSTGRP, KDRAS, IDDJGRP, KDDJTYP, VIPRODMJK, PCFETT, PCPROT, PRORELEVKG) "
           "VALUES (1, 0, 1, 1, 0, 1, 420, 4.2, 3.4, 450)"_s);
    // Categories 1 and 3 have 10 and 5 animals and the others none. The empty categories still
    // have rows, to show that they are left out of the result.
    h.exec(u"INSERT INTO rv_besefkk (IDEFK, IDEFKTYP, ANDJUR, VILEVVIKT, ANDAGEKLV, ANDRDAG) VALUES (1, 1, 10, 650, 150, 60), "
           "(1, 2, 0, 700, 0, 0), (1, 3, 5, 560, 120, 30), (1, 4, 0, 600, 0, 0), (1, 5, 0, 500, 0, 0)"_s);
    // The amounts are for the whole category: 450 kg of silage for 10 older cows is 45 kg a head,
    // and 200 kg for 5 first-calvers is 40 kg.
    h.exec(u"INSERT INTO rv_besefkf (IDEFK, IDRADNR, IDFODNR, VIKONS1, VIKONS3) VALUES (1, 1, ?, 450, 200), (1, 2, ?, 70, 30), "
           "(1, 3, ?, 20, 8)"_s,
           {formatted(enginetest::GrassSilage1), formatted(enginetest::Barley), formatted(enginetest::RapeseedMeal)});
    resultParameters(9, 51, {u"DMI"_s, u"NEL_bal"_s, u"ECM_NEL"_s});
    auto o = object();
    ASSERT_TRUE(o->RunFeedingCheck(1, 0)) << h.lists.join(u' ').toStdString();
    // FKVARDE without a number is the value of the whole group, and the numbered columns are those
    // of the categories.
    const double group = value(u"SELECT FKVARDE FROM rv_besefkfk WHERE PARAMID = 'DMI'"_s).toDouble();
    const double older = value(u"SELECT FKVARDE1 FROM rv_besefkfk WHERE PARAMID = 'DMI'"_s).toDouble();
    const double first = value(u"SELECT FKVARDE3 FROM rv_besefkfk WHERE PARAMID = 'DMI'"_s).toDouble();
    EXPECT_GT(older, 15);
    EXPECT_GT(first, 10);
    // The group's intake is an average over its animals, so it must lie between the two
    // categories. Which of them is higher is left open.
    EXPECT_LE(std::min(older, first), group);
    EXPECT_GE(std::max(older, first), group);
    // A category without animals stores null, which a window can tell from a calculated intake of
    // 0.
    EXPECT_TRUE(value(u"SELECT FKVARDE2 FROM rv_besefkfk WHERE PARAMID = 'DMI'"_s).isNull());
    EXPECT_EQ(value(u"SELECT count(*) FROM rv_besefkfk"_s).toInt(), 3);
}

namespace {

// The two arrays go together by position, so a mineral added to one needs its level at the same
// place in the other and a longer loop in mineralMaxima.
const char *const kMinerals[] = {"Ca", "P", "Mg", "Na", "K"};
// Grams per kg dry matter. The expression for sodium works out at about 11.8.
const double kTolerable[] = {15.0, 7.0, 6.0, 30.0 * 22.99 / 58.44, 30.0};

// The upper limits a ration window shows for its minerals ("Max", MAXVARDE) against the
// tolerable level per kg DM times the intake of the ration stored at the level, rounded as
// the values are; the differences as text.
QString mineralMaxima(Herd &h, const QString &controls, const QString &where, int n, double dmi)
{
    QStringList out;
    // A missing limit counts as a difference just like a wrong one. All five minerals are gone
    // through, so one failure lists each deviation and an empty text means full agreement.
    for (int m = 0; m < 5; ++m) {
        const QVariant max = h.scalar(u"SELECT MAXVARDE"_s + QString::number(n) + u" FROM "_s + controls + u" WHERE "_s +
                                          where + u" AND PARAMID = ?"_s,
                                      {QString::fromLatin1(kMinerals[m])});
        // The limit is rounded to whole grams, so both sides are whole numbers and can be compared
        // exactly: 15 x 20.3 = 304.5 would never match unrounded.
        const double want = RoundToDecimals(0, kTolerable[m] * dmi);
        if (max.isNull() || max.toDouble() != want)
            out << u"%1 level %2: %3, not %4 at %5 kg DM"_s.arg(QLatin1String(kMinerals[m])).arg(n)
                       .arg(max.toString(), QString::number(want), QString::number(dmi));
    }
    return out.join(u", "_s);
}

} // namespace

// Every calculation of a type-ration column and of a young-stock interval (consequence,
// optimisation, auto-balancing) stores as the minerals' upper limits their tolerable levels at
// the intake of the ration it stored for that level, not at an intake guessed before.
TEST_F(RealCowRation, MineralUpperLimitsAreTheTolerableLevelsAtEachLevelsIntake)
{
    // Removes the results the set-up chose, as the new list repeats DMI and NEL_bal and needs the
    // minerals as well. The limits of group 3 stay, and Mg, Na and K are added to them.
    h.exec(u"DELETE FROM rv_rappdefnf WHERE IDGROUP = 2"_s);
    resultParameters(2, 51, {u"DMI"_s, u"NEL_bal"_s, u"Ca"_s, u"P"_s, u"Mg"_s, u"Na"_s, u"K"_s});
    mineralLimits(3, 1);
    auto o = object();
    // One object runs all three kinds on the same ration, each storing over the one before. A
    // limit left from an earlier kind would no longer fit the new intake.
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(o->CalcCowRation(u"IDQLMST=1 AND IDQLMSTK=1"_s, kind, 1, 99)) << h.lists.join(u' ').toStdString();
        for (int n : {1, 2}) {
            // The intake is summed from the dry matter stored with the feeds, apart from the
            // stored control, so the limits are tested against the ration itself. The 0.05 below
            // leaves room for rounding.
            const double dmi =
                value(u"SELECT sum(VIGIVAKGTS"_s + QString::number(n) + u") FROM rv_besqlm WHERE IDQLMSTK = 1"_s).toDouble();
            EXPECT_NEAR(control(u"DMI"_s, n), dmi, 0.05);
            EXPECT_EQ(mineralMaxima(h, u"rv_besqlmk"_s, u"IDQLMSTK = 1"_s, n, dmi).toStdString(), "");
            // Kind 0 keeps the user's own amounts, which may well exceed a limit; after the other
            // two kinds the solver has chosen the amounts.
            if (kind != 0)   // an optimised ration within them
                for (const char *m : kMinerals)
                    EXPECT_LE(control(QString::fromLatin1(m), n),
                              value(u"SELECT MAXVARDE"_s + QString::number(n) + u" FROM rv_besqlmk WHERE PARAMID = ?"_s,
                                    {QString::fromLatin1(m)}).toDouble()) << m << " level " << n;
        }
    }
}

TEST_F(RealHerd, YoungStockMineralUpperLimitsAreTheTolerableLevelsAtEachIntervalsIntake)
{
    h.exec(u"INSERT INTO rv_besudf (IDUDFST, KDUDFTYP, KDDJTYP, KDRAS, IDFSTGRP, KDLIV, KDSTALLTYP, VISTVIKT, VISLVIKT, "
           "ANMANSL, ANDAGST, PRAVRAKN) VALUES (1, 0, 2, 1, 1, 1, 0, 40, 620, 26, 0, 25)"_s);
    h.exec(u"INSERT INTO rv_besudfk (IDUDFST, IDUDFSTK, KDAKTIV, FOM, TOM, VITILLVXTD, ANDJUR, ANSTAALDER) VALUES "
           "(1, 1, 1, 150, 250, 800, 10, 150), (1, 2, 1, 251, 350, 800, 10, 275)"_s);
    // The amounts differ between the intervals so that their intakes do too. A limit taken from
    // the wrong interval would then not match.
    const std::pair<qint64, std::pair<double, double>> amounts[] = {
        {enginetest::GrassSilage1, {12, 18}}, {enginetest::Barley, {1, 1.5}}, {enginetest::RapeseedMeal, {0.5, 0.7}},
        {enginetest::Mineral, {0.1, 0.15}}};
    int row = 0;
    for (const auto &[feed, kg] : amounts)
        h.exec(u"INSERT INTO rv_besudff (IDUDFST, IDRADNR, IDFODNR, VIGIVA1, VIGIVA2) VALUES (1, ?, ?, ?, ?)"_s,
               {++row, formatted(feed), kg.first, kg.second});
    resultParameters(2, 52, {u"DMI"_s, u"Ca"_s, u"P"_s, u"Mg"_s, u"Na"_s, u"K"_s});
    standardLimits(3, 2);
    mineralLimits(3, 2);
    auto o = object();
    // Evaluation runs once for each interval, while balancing goes through both in one call; the
    // expression below hides this difference from the checks that follow.
    for (int kind : {0, 2}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(kind == 0 ? o->CalcYoungStockRation(u"IDUDFST=1 AND IDUDFSTK=1"_s, 0, 1)
                                  && o->CalcYoungStockRation(u"IDUDFST=1 AND IDUDFSTK=2"_s, 0, 1)
                              : o->CalcAllGrowthIntervals(1, kind))
            << h.lists.join(u' ').toStdString();
        for (int n : {1, 2}) {
            const double dmi = value(u"SELECT sum(VIGIVAKGTS"_s + QString::number(n) + u") FROM rv_besudff"_s).toDouble();
            // At an intake of 0 the limits would be 0 as well and agree without proving anything,
            // so a real ration is required first.
            EXPECT_GT(dmi, 2);
            EXPECT_EQ(mineralMaxima(h, u"rv_besudffk"_s, u"IDUDFST = 1"_s, n, dmi).toStdString(), "");
        }
    }
}

// One ration, one verdict in both windows: a dry cow of 592 kg on day 262 fed 7.0 kg DM of
// haylage and 0.9 kg DM of mineral feed (the shipped table's 1-8 and 14-12) carries 182.5 g
// calcium, 67.4 g phosphorus and 75.6 g magnesium at 7.9 kg DM, above their tolerable levels
// (118.5, 55.3 and 47.4 g): the type ration's consequence calculation stores the same upper
// limits as the one-day check of the same cow and ration, and both values lie above them (the
// type ration stored 194 g calcium and 78 g magnesium before, taken at her intake capacity).
TEST_F(RealHerd, ADryCowsRationGetsTheSameMineralVerdictInTheTypeRationAndTheOneDayCheck)
{
    // The numbers hold the group and the code: 1-8 and 14-12. Neither feed is among those of the
    // set-up, so they are added to the component, the list and the alternative.
    const qint64 haylage = 10008, mineral = 140012;
    addShippedFeed(haylage);
    addShippedFeed(mineral);
    // The wanted dry matter divided by each feed's dry matter share gives the fresh weight: 7.0 /
    // 0.45 = 15.56 kg and 0.9 / 0.97 = 0.93 kg. Both windows get these same numbers, so they
    // evaluate one ration.
    const double haylageFresh = 7.0 / 0.45, mineralFresh = 0.9 / 0.97;
    // close-up dry cows, level 1: the cows 18 days before calving (day 262 of 280)
    h.exec(u"INSERT INTO rv_bestyp (IDQLMST, IDFSTGRP, KDRAS, IDDJGRP, KDFKIKO, VILVIKTSKO, VILVIKTSFK, ANTDFKLVKO, ANTDFKLVFK) "
           "VALUES (1, 1, 1, 0, 0, 592, 560, 18, 30)"_s);
    // Type 5 at level 1 derives the day from the 18 days above, 280 - 18 = 262. The check takes
    // the day directly from its own row, so the two must be kept equal.
    h.exec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, IDFSTTYP, PCFETT, PCPROT, VILEVVIKT, ANDAGEKLV, ANDRDAG) "
           "VALUES (1, 1, 1, 5, 4.2, 3.4, 592, 0, 262)"_s);
    h.exec(u"INSERT INTO rv_besqlm (IDQLMST, IDQLMSTK, IDRADNR, IDFODNR, VIGIVA1) VALUES (1, 1, 1, ?, ?), (1, 1, 2, ?, ?)"_s,
           {formatted(haylage), haylageFresh, formatted(mineral), mineralFresh});
    const QStringList shown = {u"DMI"_s, u"Ca"_s, u"P"_s, u"Mg"_s, u"Na"_s, u"K"_s};
    resultParameters(2, 51, shown);
    standardLimits(3, 1);
    mineralLimits(3, 1);
    // the one-day check: dry cows (category 2), one cow of the same weight and day
    h.exec(u"INSERT INTO rv_besefk (IDEFK, KDEFKTYP, IDFSTGRP, KDRAS, IDDJGRP, KDDJTYP, VIPRODMJK, PCFETT, PCPROT, PRORELEVKG) "
           "VALUES (1, 0, 1, 1, 0, 1, 0, 4.2, 3.4, 450)"_s);
    // Category 2 holds the single animal and the others have none, so the group's value is that of
    // this cow and can be compared with her type ration.
    h.exec(u"INSERT INTO rv_besefkk (IDEFK, IDEFKTYP, ANDJUR, VILEVVIKT, ANDAGEKLV, ANDRDAG) VALUES (1, 1, 0, 650, 150, 60), "
           "(1, 2, 1, 592, 0, 262), (1, 3, 0, 560, 120, 30), (1, 4, 0, 600, 0, 0), (1, 5, 0, 500, 0, 0)"_s);
    h.exec(u"INSERT INTO rv_besefkf (IDEFK, IDRADNR, IDFODNR, VIKONS2) VALUES (1, 1, ?, ?), (1, 2, ?, ?)"_s,
           {formatted(haylage), haylageFresh, formatted(mineral), mineralFresh});
    // The same list as for the type ration, so each mineral has a stored value and limit on both
    // sides.
    resultParameters(9, 51, shown);

    auto o = object();
    ASSERT_TRUE(o->CalcCowRation(u"IDQLMST=1 AND IDQLMSTK=1"_s, 0, 1, 1)) << h.messages.texts().join(u' ').toStdString();
    ASSERT_TRUE(o->RunFeedingCheck(1, 0)) << h.lists.join(u' ').toStdString();
    // The two helpers take the column as text because the tables name it differently: level 1 is
    // FKVARDE1 and MAXVARDE1 in the type ration, while the check's group columns have no number.
    const auto typeRation = [&](const QString &column, const QString &param) {
        return value(u"SELECT "_s + column + u" FROM rv_besqlmk WHERE PARAMID = ?"_s, {param}).toDouble();
    };
    const auto check = [&](const QString &column, const QString &param) {
        return value(u"SELECT "_s + column + u" FROM rv_besefkfk WHERE PARAMID = ?"_s, {param}).toDouble();
    };
    EXPECT_DOUBLE_EQ(typeRation(u"FKVARDE1"_s, u"DMI"_s), 7.9);
    EXPECT_DOUBLE_EQ(check(u"FKVARDE"_s, u"DMI"_s), 7.9);
    // The tolerable levels at 7.9 kg dry matter: 15 x 7.9 = 118.5, 7 x 7.9 = 55.3 and 6 x 7.9 =
    // 47.4.
    const std::pair<const char *, double> limits[] = {{"Ca", 118.5}, {"P", 55.3}, {"Mg", 47.4}};
    for (const auto &[param, max] : limits) {
        SCOPED_TRACE(param);
        const QString id = QString::fromLatin1(param);
        // The stored limit is in whole grams, so it may differ by up to half a gram; the two
        // windows, however, must agree with each other exactly.
        EXPECT_NEAR(typeRation(u"MAXVARDE1"_s, id), max, 0.5);
        EXPECT_EQ(typeRation(u"MAXVARDE1"_s, id), check(u"MAXVARDE"_s, id));
        EXPECT_EQ(typeRation(u"FKVARDE1"_s, id), check(u"FKVARDE"_s, id));
        EXPECT_GT(typeRation(u"FKVARDE1"_s, id), typeRation(u"MAXVARDE1"_s, id));   // shown above its upper limit
    }

    // auto-balanced, the mineral feed free: within the limits at the ration's own intake
    ASSERT_TRUE(o->CalcCowRation(u"IDQLMST=1 AND IDQLMSTK=1"_s, 2, 1, 1)) << h.lists.join(u' ').toStdString();
    // Balancing has changed the amounts, so the intake is read again. Limits kept from the
    // evaluation at 7.9 kg would be found out here if the new intake is another.
    const double dmi = value(u"SELECT sum(VIGIVAKGTS1) FROM rv_besqlm"_s).toDouble();
    EXPECT_EQ(mineralMaxima(h, u"rv_besqlmk"_s, u"IDQLMSTK = 1"_s, 1, dmi).toStdString(), "");
    for (const char *param : {"Ca", "P", "Mg"})
        EXPECT_LE(typeRation(u"FKVARDE1"_s, QString::fromLatin1(param)), typeRation(u"MAXVARDE1"_s, QString::fromLatin1(param)))
            << param;
}
