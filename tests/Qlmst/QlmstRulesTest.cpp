// The editor's rules without a database: chaining, editable cells, day
// ranges, gap closing, the yield series and pop-up values, the curve means and
// the derived titles.
#include "Qlmst/QlmstDerived.h"
#include "Qlmst/QlmstEditRules.h"
#include "Qlmst/QlmstEntry.h"

#include <gtest/gtest.h>

using namespace qlmst;
using namespace Qt::Literals::StringLiterals;

namespace {

QVector<QVariantMap> freshColumns()
{
    QVector<QVariantMap> cols;
    for (int k = 1; k <= kColumns; ++k)
        cols << QVariantMap{{u"IDQLMSTK"_s, k}, {u"IDFSTTYP"_s, DefaultCategory(k)},
                            {u"ANDAGEKLV"_s, DefaultCategory(k) == 3 ? QVariant(200) : QVariant()}};
    return cols;
}

QVariant v(const QVector<QVariantMap> &cols, int k, const QString &f) { return cols[k - 1].value(f); }

TChainContext context(const QString &edited = {})
{
    TChainContext c;
    c.AdultWeight = 620;
    c.DryWeightCows = 650;
    c.DaysMax = 999;
    c.EditedField = edited;
    return c;
}

} // namespace

TEST(QlmstChain, TypedDaysStartTheChainStepByStep)
{
    QVector<QVariantMap> cols = freshColumns();
    // start 1 typed in column 1
    cols[0][u"ANDAGEKLVF"_s] = 1;
    ChainColumns(cols, context(u"ANDAGEKLVF"_s), 1);
    EXPECT_EQ(v(cols, 1, u"ANDJUR"_s), 1);
    EXPECT_EQ(v(cols, 1, u"VILEVVIKT"_s), 620);
    EXPECT_EQ(v(cols, 1, u"PCFETT"_s).toDouble(), 4.0);
    EXPECT_EQ(v(cols, 1, u"PCPROT"_s).toDouble(), 3.4);
    EXPECT_EQ(v(cols, 1, u"ANDAGEKLV"_s), 51);
    EXPECT_TRUE(v(cols, 1, u"KDAKTIV"_s).toBool());
    EXPECT_TRUE(v(cols, 2, u"ANDAGEKLVF"_s).isNull());

    // end 60: the middle moves to 31 and column 2 starts at 61 with defaults, no middle yet
    cols[0][u"ANDAGEKLVT"_s] = 60;
    ChainColumns(cols, context(u"ANDAGEKLVT"_s), 1);
    EXPECT_EQ(v(cols, 1, u"ANDAGEKLV"_s), 31);
    EXPECT_EQ(v(cols, 2, u"ANDAGEKLVF"_s), 61);
    EXPECT_EQ(v(cols, 2, u"ANDJUR"_s), 1);
    EXPECT_TRUE(v(cols, 2, u"ANDAGEKLV"_s).isNull());
    ChainColumns(cols, context(), 0);   // leaving the grid
    EXPECT_EQ(v(cols, 2, u"ANDAGEKLV"_s), 111);

    // end 120 for column 2, then leaving the grid
    cols[1][u"ANDAGEKLVT"_s] = 120;
    ChainColumns(cols, context(u"ANDAGEKLVT"_s), 2);
    EXPECT_EQ(v(cols, 2, u"ANDAGEKLV"_s), 91);
    EXPECT_EQ(v(cols, 3, u"ANDAGEKLVF"_s), 121);
    ChainColumns(cols, context(), 0);
    EXPECT_EQ(v(cols, 3, u"ANDAGEKLV"_s), 171);
    EXPECT_TRUE(v(cols, 4, u"ANDAGEKLVF"_s).isNull());

    // an end day of DaysMax does not move the next start
    cols[2][u"ANDAGEKLVT"_s] = 999;
    cols[3][u"ANDAGEKLVF"_s] = 500;
    ChainColumns(cols, context(u"ANDAGEKLVT"_s), 3);
    EXPECT_EQ(v(cols, 4, u"ANDAGEKLVF"_s), 500);

    // emptying the end of column 1 empties column 2, which keeps its own end
    cols[0][u"ANDAGEKLVT"_s] = QVariant();
    ChainColumns(cols, context(u"ANDAGEKLVT"_s), 1);
    EXPECT_TRUE(v(cols, 2, u"ANDAGEKLVF"_s).isNull());
    EXPECT_TRUE(v(cols, 2, u"ANDJUR"_s).isNull());
    EXPECT_TRUE(v(cols, 2, u"PCFETT"_s).isNull());
    EXPECT_EQ(v(cols, 2, u"ANDAGEKLVT"_s), 120);
    EXPECT_EQ(v(cols, 3, u"ANDAGEKLVF"_s), 121);
}

TEST(QlmstChain, ActiveColumns)
{
    TChainContext c = context();
    struct Case {
        const char *what;
        QVariantMap column;
        bool included;
        QVariant dryWeight;
        bool active;
    } cases[] = {
        {"started older cows", {{u"IDFSTTYP"_s, 1}, {u"ANDAGEKLVF"_s, 1}, {u"VILEVVIKT"_s, 600}}, false, 650, true},
        {"older cows without weight", {{u"IDFSTTYP"_s, 1}, {u"ANDAGEKLVF"_s, 1}}, false, 650, false},
        {"first-calvers counted among cows", {{u"IDFSTTYP"_s, 2}, {u"ANDAGEKLVF"_s, 1}, {u"VILEVVIKT"_s, 540},
                                              {u"VIAVK1"_s, 20}}, true, 650, false},
        {"first-calvers with a level", {{u"IDFSTTYP"_s, 2}, {u"ANDAGEKLVF"_s, 1}, {u"VILEVVIKT"_s, 540},
                                        {u"VIAVK21"_s, 20}}, false, 650, true},
        {"cull cows without levels", {{u"IDFSTTYP"_s, 3}, {u"VILEVVIKT"_s, 600}}, false, 650, false},
        {"dry cows with the older cows' dry weight", {{u"IDFSTTYP"_s, 4}}, false, 650, true},
        {"dry cows without it", {{u"IDFSTTYP"_s, 5}}, false, QVariant(), false},
    };
    for (const Case &k : cases) {
        c.FirstCalversIncluded = k.included;
        c.DryWeightCows = k.dryWeight;
        EXPECT_EQ(IsColumnActive(k.column, c), k.active) << k.what;
    }
}

TEST(QlmstGrid, EditableCells)
{
    const QVariantMap unstarted1 = {{u"IDQLMSTK"_s, 1}, {u"IDFSTTYP"_s, 1}};
    const QVariantMap started1 = {{u"IDQLMSTK"_s, 1}, {u"IDFSTTYP"_s, 1}, {u"ANDAGEKLVF"_s, 1}, {u"VIAVK1"_s, 20}};
    const QVariantMap ended1 = {{u"IDQLMSTK"_s, 1}, {u"IDFSTTYP"_s, 1}, {u"ANDAGEKLVF"_s, 1}, {u"ANDAGEKLVT"_s, 60}};
    const QVariantMap col2 = {{u"IDQLMSTK"_s, 2}, {u"IDFSTTYP"_s, 1}, {u"ANDAGEKLVF"_s, 61}};
    const QVariantMap cull = {{u"IDQLMSTK"_s, 9}, {u"IDFSTTYP"_s, 3}};
    const QVariantMap dry = {{u"IDQLMSTK"_s, 10}, {u"IDFSTTYP"_s, 4}};
    const QVariantMap heifer = {{u"IDQLMSTK"_s, 5}, {u"IDFSTTYP"_s, 2}, {u"ANDAGEKLVF"_s, 1}};
    struct Case {
        const char *field;
        const QVariantMap &column;
        bool included;
        bool editable;
    } cases[] = {
        {"ANDAGEKLVF", unstarted1, false, true},  {"ANDAGEKLVF", ended1, false, false},
        {"ANDAGEKLVF", col2, false, false},       {"ANDAGEKLVT", unstarted1, false, false},
        {"ANDAGEKLVT", started1, false, true},    {"ANDAGEKLVT", cull, false, false},
        {"ANDAGEKLV", cull, false, true},         {"ANDAGEKLV", dry, false, false},
        {"ANDJUR", unstarted1, false, false},     {"ANDJUR", cull, false, true},
        {"ANDJUR", dry, false, true},             {"ANDRDAG", cull, false, false},
        {"VILEVVIKT", dry, false, false},         {"PCFETT", started1, false, true},
        {"VIAVK1", started1, false, true},        {"VIAVK2", started1, false, true},
        {"VIAVK3", started1, false, false},       {"VIAVK21", started1, false, true},
        {"VIAVK1", cull, false, true},            {"VIAVK1", unstarted1, false, false},
        {"VIAVK1", dry, false, false},            {"PCFETT", heifer, true, false},
        {"PCFETT", heifer, false, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CellEditable(QString::fromLatin1(c.field), c.column, c.included), c.editable)
            << c.field << " of column " << c.column.value(u"IDQLMSTK"_s).toInt();
    EXPECT_TRUE(CellGrey(u"VIAVK5"_s, dry, false));
    EXPECT_TRUE(CellGrey(u"ANDJUR"_s, heifer, true));
    EXPECT_FALSE(CellGrey(u"ANDJUR"_s, dry, false));
}

TEST(QlmstGrid, DayRanges)
{
    const QVariantMap col1 = {{u"IDQLMSTK"_s, 1}, {u"IDFSTTYP"_s, 1}};
    const QVariantMap col2 = {{u"IDQLMSTK"_s, 2}, {u"IDFSTTYP"_s, 1}, {u"ANDAGEKLVF"_s, 61}, {u"ANDAGEKLVT"_s, 90}};
    const QVariantMap cull = {{u"IDQLMSTK"_s, 9}, {u"IDFSTTYP"_s, 3}};
    struct Case {
        const char *what;
        QString field;
        QVariantMap column;
        QVariant prev, next;
        int lo, hi;
    } cases[] = {
        {"a start day is always DaysMin", u"ANDAGEKLVF"_s, col1, {}, {}, 1, 1},
        {"column 2 between its neighbours", u"ANDAGEKLVT"_s, col2, 60, 120, 61, 119},
        {"no neighbours", u"ANDAGEKLVT"_s, col1, {}, {}, 2, 999},
        {"next end not above the lowest", u"ANDAGEKLVT"_s, col2, 60, 61, 61, 0},
        {"middle within the column", u"ANDAGEKLV"_s, col2, {}, {}, 61, 90},
        {"cull cows anywhere", u"ANDAGEKLV"_s, cull, {}, {}, 1, 999},
    };
    for (const Case &c : cases) {
        const TDayRange r = DayRange(c.field, c.column, c.prev, c.next, 1, 999);
        EXPECT_EQ(r.Lowest, c.lo) << c.what;
        EXPECT_EQ(r.Highest, c.hi) << c.what;
    }
    EXPECT_EQ(DayRangeMessage(5, {1, 1}),
              u"5 är inte ett giltigt värde för fältet 'Dagar efter kalvning'. Tillåtna värden är mellan 1 och 1"_s);
}

TEST(QlmstGrid, EmptiedLevelClosesTheGap)
{
    QVariantMap c;
    for (int n = 1; n <= 6; ++n)
        c[Lvl("VIAVK", n)] = 20 + 2 * n;
    c[u"VIAVK21"_s] = 30;
    c[u"VIAVK3"_s] = QVariant();
    CloseLevelGap(c, 3);
    EXPECT_EQ(c[u"VIAVK3"_s], 28);
    EXPECT_EQ(c[u"VIAVK5"_s], 32);
    EXPECT_TRUE(c[u"VIAVK6"_s].isNull());
    EXPECT_EQ(c[u"VIAVK21"_s], 30);
}

TEST(QlmstEntry, OfferedLevelsAndSeries)
{
    const shell::TYieldLevels settings{20, 2, 30};
    struct Case {
        const char *what;
        QVariantMap column;
        shell::TYieldLevels offered;
    } cases[] = {
        {"no levels: the settings", {}, {20, 2, 30}},
        {"25 and 28", {{u"VIAVK1"_s, 25}, {u"VIAVK2"_s, 28}}, {25, 3, 28}},
        {"falling", {{u"VIAVK1"_s, 40}, {u"VIAVK2"_s, 38}, {u"VIAVK3"_s, 36}}, {40, 2, 36}},
        {"one level", {{u"VIAVK1"_s, 30}}, {30, 2, 32}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InitialYieldLevels(c.column, settings), c.offered) << c.what;

    QVariantMap col = {{u"VIAVK21"_s, 27}, {u"VIAVK9"_s, 50}};
    WriteYieldSeries(col, 20, 2, 30);
    EXPECT_EQ(col[u"VIAVK1"_s], 20);
    EXPECT_EQ(col[u"VIAVK6"_s], 30);
    EXPECT_TRUE(col[u"VIAVK7"_s].isNull());
    EXPECT_TRUE(col[u"VIAVK9"_s].isNull());
    EXPECT_EQ(col[u"VIAVK21"_s], 27);
    WriteYieldSeries(col, 40, 2, 36);
    EXPECT_EQ(col[u"VIAVK1"_s], 40);
    EXPECT_EQ(col[u"VIAVK3"_s], 36);
    EXPECT_TRUE(col[u"VIAVK4"_s].isNull());

    // the spin rules: start 1 with step 5 ends at 96; raising the start with the end at 99
    shell::TYieldLevels y{1, 5, 91};
    EXPECT_TRUE(shell::yield::EndUp(y));
    EXPECT_EQ(y.end, 96);
    EXPECT_FALSE(shell::yield::EndUp(y));
    shell::TYieldLevels z{60, 3, 99};
    EXPECT_TRUE(shell::yield::StartUp(z));
    EXPECT_EQ(z.end, 97);
}

TEST(QlmstCurves, WeightedMeans)
{
    TLactationCurve c2, c3;
    for (int n = 0; n < kCurveMonths; ++n) {
        c2.Milk[n] = 30 + n;
        c3.Milk[n] = 40 + n;
        c2.Fat[n] = c3.Fat[n] = 4.0;
        c2.Protein[n] = c3.Protein[n] = 3.3;
    }
    auto curve = [&](int k) -> std::optional<TLactationCurve> {
        if (k == 2)
            return c2;
        if (k == 3)
            return c3;
        return std::nullopt;
    };
    // days 1 to 60, class 2 weighs 0.4 and class 3 0.6
    auto share = [](int k, int) -> std::optional<double> { return k == 2 ? 0.4 : 0.6; };
    const TCurveAverages a = AverageFromCurves(1, 60, {2, 3}, curve, share);
    const double w1 = 30.44, w2 = 29.56;
    const double expected = (0.4 * (30 * w1 + 31 * w2) + 0.6 * (40 * w1 + 41 * w2)) / (w1 + w2);
    EXPECT_EQ(a.Yield.toInt(), qRound(expected));
    EXPECT_DOUBLE_EQ(a.Fat.toDouble(), 4.0);
    EXPECT_DOUBLE_EQ(a.Protein.toDouble(), 3.3);

    // one day (cull cows at day 200): month 7 decides
    auto none = [](int, int) -> std::optional<double> { return std::nullopt; };
    EXPECT_EQ(AverageFromCurves(200, 200, {2, 3}, curve, none).Yield.toInt(), qRound((36 + 46) / 2.0));
    // a class without a curve is left out
    EXPECT_EQ(AverageFromCurves(200, 200, {1, 2}, curve, none).Yield.toInt(), 36);
    // no milk: no mean
    TLactationCurve dry;
    EXPECT_TRUE(AverageFromCurves(1, 0, {1}, [&](int) { return std::optional(dry); }, none).Yield.isNull());

    int a0 = 0, e0 = 0;
    EXPECT_TRUE(CurveDaySpan({{u"IDFSTTYP"_s, 2}, {u"ANDAGEKLVF"_s, 301}}, a0, e0));
    EXPECT_EQ(a0, 301);
    EXPECT_EQ(e0, 0);
    EXPECT_FALSE(CurveDaySpan({{u"IDFSTTYP"_s, 4}}, a0, e0));
    EXPECT_TRUE(CurveDaySpan({{u"IDFSTTYP"_s, 3}, {u"ANDAGEKLV"_s, 200}}, a0, e0));
    EXPECT_EQ(a0, 200);
    EXPECT_EQ(e0, 200);
}

TEST(QlmstDerived, TitlesOfColumnsAndLevels)
{
    const QVariantMap header = {{u"KDFKIKO"_s, false}, {u"ANTDFKLVKO"_s, 21}, {u"KDAVKMJK"_s, false}};
    EXPECT_EQ(ColumnTitle({{u"IDFSTTYP"_s, 1}}), u"Äldre kor"_s);
    EXPECT_EQ(ColumnTitle({{u"IDFSTTYP"_s, 1}, {u"ANDAGEKLVT"_s, 60}}), u"Äldre kor 60"_s);
    EXPECT_EQ(ColumnTitle({{u"IDFSTTYP"_s, 2}, {u"ANDAGEKLVF"_s, 1}, {u"ANDAGEKLVT"_s, 60}}), u"1:a kalvare 1-60"_s);
    EXPECT_EQ(LevelTitle(header, {{u"IDFSTTYP"_s, 5}}, 1), u"Äldre kor -21 d f klv"_s);
    EXPECT_TRUE(LevelTitle({{u"KDFKIKO"_s, true}}, {{u"IDFSTTYP"_s, 4}}, 2).isEmpty());
    EXPECT_EQ(LevelTitle(header, {{u"IDFSTTYP"_s, 1}, {u"VIAVK21"_s, 27}}, 21), u"27 kg ECM (medel)"_s);
    EXPECT_EQ(LevelTitle(header, {{u"IDFSTTYP"_s, 1}, {u"VIAVK3"_s, 28}}, 3), u"28 kg ECM (3)"_s);
}
