// The young-stock rules that need no database: derived values, end ages,
// the smallest end weight and age, the interval chaining and the growth
// calculator.
#include "Udf/UdfDerived.h"

#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace udf;

namespace {

QVariantMap interval(int k, QVariant fom, QVariant tom, QVariant growth = {}, QVariant startAge = {})
{
    return {{u"IDUDFSTK"_s, k}, {u"FOM"_s, fom}, {u"TOM"_s, tom}, {u"VITILLVXTD"_s, growth},
            {u"ANSTAALDER"_s, startAge}, {u"ANDJUR"_s, 10}};
}

QVector<QVariantMap> twelve()
{
    QVector<QVariantMap> rows;
    for (int k = 1; k <= kIntervals; ++k)
        rows << QVariantMap{{u"IDUDFSTK"_s, k}};
    return rows;
}

} // namespace

TEST(UdfDerived, IntervalDaysEndAgeAndTitle)
{
    struct Case {
        int basis;
        QVariant fom, tom, growth, startAge;
        QVariant days, endAge, mean;
        QString title;
    } cases[] = {
        {0, 200, 299, 800, 300, 125, 425, 249, u"200 - 299 kg"_s},
        {0, 200, 299, {}, 300, 0, 300, 249, u"200 - 299 kg"_s},      // no growth: 0 days
        {1, 150, 239, 900, 150, 90, 240, 194, u"150 - 239 dagar"_s}, // by age: the span
        {0, 100, 199, 800, 60, 125, 185, 149, u"100 - 199 kg"_s},    // the window's end age
        {0, 100, 199, 800, 9900, 125, 9900, 149, u"100 - 199 kg"_s}, // past 9999 stays at the start
        {0, 100, 101, 800, 0, 2, 2, 100, u"100 - 101 kg"_s},         // 2.5 days: halves to even
        {0, {}, 199, 800, 60, {}, {}, {}, u" - 199 kg"_s},
    };
    for (const Case &c : cases) {
        const QVariantMap header = {{u"KDUDFTYP"_s, c.basis}};
        const TIntervalView v = DeriveInterval(header, interval(1, c.fom, c.tom, c.growth, c.startAge));
        EXPECT_EQ(v.Days, c.days) << c.title.toStdString();
        EXPECT_EQ(v.EndAge, c.endAge) << c.title.toStdString();
        EXPECT_EQ(v.MeanValue, c.mean) << c.title.toStdString();
        EXPECT_EQ(v.Title, c.title);
    }
}

TEST(UdfDerived, HeaderTexts)
{
    QVariantMap h = {{u"KDUDFTYP"_s, 0}, {u"KDDJTYP"_s, 4}, {u"KDLIV"_s, false}};
    DeriveHeader(h);
    EXPECT_EQ(h.value(u"BEUDFSTTYP"_s).toString(), u"Vikt - Stut"_s);
    EXPECT_EQ(h.value(u"BEDJTYP"_s).toString(), u"Stut"_s);
    EXPECT_EQ(h.value(u"BESLAKTLIV"_s).toString(), u"Slakt"_s);
    EXPECT_EQ(h.value(u"KDKOEN"_s).toInt(), 1);
    EXPECT_EQ(ListTypeText(1, QVariant()), u"Ålder"_s);
    EXPECT_EQ(ListTypeText(QVariant(), 2), QString());
    EXPECT_EQ(RaisingText(QVariant()), QString());
    EXPECT_EQ(RaisingText(true), u"Liv"_s);
    QVariantMap none;
    DeriveHeader(none);
    EXPECT_TRUE(none.value(u"KDKOEN"_s).isNull());
}

TEST(UdfDerived, GestationDayOnlyForLiveHeifers)
{
    QVariantMap h = {{u"KDUDFTYP"_s, 1}, {u"KDDJTYP"_s, 2}, {u"KDLIV"_s, true}, {u"ANMANSL"_s, 24}, {u"KDRAS"_s, 1}};
    EXPECT_GT(DeriveInterval(h, interval(1, 600, 700, 800)).GestDay, 0);
    h[u"KDLIV"_s] = false;
    EXPECT_EQ(DeriveInterval(h, interval(1, 600, 700, 800)).GestDay, 0);
    h[u"KDLIV"_s] = true;
    h[u"KDDJTYP"_s] = 3;
    EXPECT_EQ(DeriveInterval(h, interval(1, 600, 700, 800)).GestDay, 0);
}

TEST(UdfDerived, EditorEndAgeIsTheLastDay)
{
    EXPECT_EQ(EditorEndAge(0, interval(1, 100, 199, 800, 60)), QVariant(184));
    EXPECT_EQ(EditorEndAge(0, interval(1, 100, 199, 800, 9900)), QVariant(9900));
    EXPECT_EQ(EditorEndAge(0, interval(1, 100, 199, 0, 60)), QVariant(60));
    // a span shorter than a day never ends before it starts
    EXPECT_EQ(EditorEndAge(0, interval(1, 100, 100, 3000, 60)), QVariant(60));
    EXPECT_TRUE(EditorEndAge(1, interval(1, 100, 199, 800, 60)).isNull());   // not shown by age
    EXPECT_TRUE(EditorEndAge(0, interval(1, 100, 199, 0, 0)).isNull());      // 0 shows empty
    EXPECT_EQ(EditorEndAge(0, interval(1, 100, 199, 800)), QVariant(124));   // the ration's start counts 0
    EXPECT_TRUE(EditorEndAge(0, interval(3, 300, 399, 800)).isNull());       // no start age after a break
}

TEST(UdfDerived, MinEndWeightAndAge)
{
    struct Case {
        int kind;
        bool live;
        int start, expected;
    } cases[] = {{3, false, 300, 170}, {4, false, 300, 170}, {2, false, 300, 156}, {2, true, 300, 301},
                 {3, true, 300, 301},  {1, false, 300, 0},   {3, false, 2000, 1134}};
    for (const Case &c : cases)
        EXPECT_EQ(MinEndWeight({{u"KDDJTYP"_s, c.kind}, {u"KDLIV"_s, c.live}, {u"VISTVIKT"_s, c.start}}), c.expected)
            << c.kind << ' ' << c.start;
    EXPECT_EQ(MinEndAge({{u"ANDAGST"_s, 200}}), 7);
    EXPECT_EQ(MinEndAge({}), 1);
}

TEST(UdfIntervals, Completeness)
{
    EXPECT_TRUE(IsIntervalComplete(0, {}, interval(1, 100, 199, 800)));
    EXPECT_FALSE(IsIntervalComplete(0, 20, interval(1, 100, 199)));
    EXPECT_TRUE(IsIntervalComplete(1, 20, interval(1, 100, 199)));   // end age given
    EXPECT_FALSE(IsIntervalComplete(1, {}, interval(1, 100, 199)));
    EXPECT_FALSE(IsIntervalComplete({}, 20, interval(1, 100, 199, 800)));
}

TEST(UdfIntervals, DatesAndAgesFollowTheChain)
{
    const QVariantMap header = {{u"KDUDFTYP"_s, 0}, {u"ANDAGST"_s, 60}};
    QVector<QVariantMap> rows = twelve();
    rows[0] = interval(1, 100, 199, 800);
    rows[0][u"DASTART"_s] = QDate(2027, 3, 1);
    rows[1] = interval(2, {}, 299, 800);
    rows[2] = interval(3, {}, 399, 0);    // growth 0: no length
    rows[3] = interval(4, {}, 450, 900);
    RecalcIntervalDates(rows, header, 0);
    EXPECT_EQ(rows[1].value(u"FOM"_s).toInt(), 200);
    EXPECT_EQ(rows[1].value(u"DASTART"_s).toDate(), QDate(2027, 3, 1).addDays(125));
    EXPECT_EQ(rows[1].value(u"ANSTAALDER"_s).toInt(), 185);
    EXPECT_EQ(EditorEndAge(0, rows[0]), QVariant(184));
    EXPECT_EQ(rows[0].value(u"ANSTAALDER"_s).toInt(), 60);
    EXPECT_EQ(rows[3].value(u"DASTART"_s), rows[2].value(u"DASTART"_s));   // after 0 days the same date
    EXPECT_EQ(rows[3].value(u"ANSTAALDER"_s), rows[2].value(u"ANSTAALDER"_s));
    EXPECT_TRUE(rows[0].value(u"KDAKTIV"_s).toBool());
    EXPECT_TRUE(rows[2].value(u"KDAKTIV"_s).toBool());   // growth 0 is set
    EXPECT_FALSE(rows[4].value(u"KDAKTIV"_s).toBool());
    EXPECT_EQ(rows[4].value(u"FOM"_s).toInt(), 451);      // an empty FOM follows the previous TOM
    EXPECT_TRUE(rows[5].value(u"FOM"_s).isNull());        // its predecessor has no TOM
}

TEST(UdfIntervals, EmptiedTomAndBrokenChain)
{
    const QVariantMap header = {{u"KDUDFTYP"_s, 0}, {u"ANDAGST"_s, 60}};
    QVector<QVariantMap> rows = twelve();
    rows[0] = interval(1, 100, 199, 800);
    rows[0][u"DASTART"_s] = QDate(2027, 3, 1);
    rows[1] = interval(2, 210, 299, 800);   // starts above 200: broken
    rows[2] = interval(3, 300, {}, 800);    // TOM emptied
    rows[3] = interval(4, 400, 499, 800);
    RecalcIntervalDates(rows, header, 0);
    EXPECT_EQ(rows[1].value(u"FOM"_s).toInt(), 210);   // a set FOM is never moved
    EXPECT_TRUE(rows[1].value(u"DASTART"_s).isNull());
    EXPECT_TRUE(rows[1].value(u"ANSTAALDER"_s).isNull());
    // interval 3 follows interval 2, but after the break there is nothing to count from
    EXPECT_TRUE(rows[2].value(u"DASTART"_s).isNull());
    EXPECT_TRUE(rows[2].value(u"ANSTAALDER"_s).isNull());
    EXPECT_TRUE(rows[3].value(u"FOM"_s).isNull());
    EXPECT_TRUE(rows[3].value(u"VITILLVXTD"_s).isNull());
    EXPECT_TRUE(rows[3].value(u"ANDJUR"_s).isNull());
    EXPECT_TRUE(rows[3].value(u"DASTART"_s).isNull());
    EXPECT_TRUE(rows[3].value(u"ANSTAALDER"_s).isNull());
    EXPECT_FALSE(rows[3].value(u"KDAKTIV"_s).toBool());
}

// A break at interval 2 with three intervals following on after it: none of
// them gets a start age, a start date or an end age (nothing counted from 0);
// once the break is closed every interval is dated and aged again.
TEST(UdfIntervals, NoAgeAfterABreakUntilTheChainIsWhole)
{
    const QVariantMap header = {{u"KDUDFTYP"_s, 0}, {u"ANDAGST"_s, 60}};
    QVector<QVariantMap> rows = twelve();
    rows[0] = interval(1, 100, 199, 800);
    rows[0][u"DASTART"_s] = QDate(2027, 3, 1);
    rows[1] = interval(2, 210, 299, 800);   // 90 kg: 112 days, were it counted
    for (int k = 3; k <= 5; ++k)
        rows[k - 1] = interval(k, k * 100, k * 100 + 99, 800);
    RecalcIntervalDates(rows, header, 0);
    for (int k = 2; k <= 5; ++k) {
        const QVariantMap &r = rows[k - 1];
        EXPECT_TRUE(r.value(u"ANSTAALDER"_s).isNull()) << "interval " << k << ": " << r.value(u"ANSTAALDER"_s).toInt();
        EXPECT_TRUE(r.value(u"DASTART"_s).isNull()) << "interval " << k;
        EXPECT_TRUE(EditorEndAge(0, r).isNull()) << "interval " << k << ": " << EditorEndAge(0, r).toInt();
    }

    rows[1][u"FOM"_s] = 200;
    RecalcIntervalDates(rows, header, 0);
    for (int k = 2; k <= 5; ++k) {
        const QVariantMap &r = rows[k - 1];
        EXPECT_EQ(r.value(u"ANSTAALDER"_s).toInt(), 60 + 125 * (k - 1)) << "interval " << k;
        EXPECT_EQ(r.value(u"DASTART"_s).toDate(), QDate(2027, 3, 1).addDays(125 * (k - 1))) << "interval " << k;
    }
    EXPECT_EQ(EditorEndAge(0, rows[4]), QVariant(60 + 125 * 5 - 1));
}

TEST(UdfIntervals, ChainingAWindowTouchesOnlyTwoIntervals)
{
    const QVariantMap header = {{u"KDUDFTYP"_s, 1}, {u"ANMANSL"_s, 20}};
    QVector<QVariantMap> rows = twelve();
    rows[0] = interval(1, 1, 100);
    rows[1] = interval(2, {}, 200);
    rows[3] = interval(4, 301, 400);   // interval 3 has no TOM
    ChainIntervals(rows, header, 1);
    EXPECT_EQ(rows[1].value(u"FOM"_s).toInt(), 101);
    EXPECT_TRUE(rows[1].value(u"KDAKTIV"_s).toBool());   // age basis with the end age
    EXPECT_EQ(rows[3].value(u"FOM"_s).toInt(), 301);     // outside the window
    ChainIntervals(rows, header, 0);
    EXPECT_TRUE(rows[3].value(u"FOM"_s).isNull());
    EXPECT_EQ(PrevIntervalTom(rows, 1), std::nullopt);
    EXPECT_TRUE(PrevIntervalTom(rows, 4)->isNull());
}

TEST(UdfGrowth, RecalcGrowthByTheLastTwoFields)
{
    const qint64 jan1 = DayNumber(QDate(2027, 1, 1));
    const qint64 jun1 = DayNumber(QDate(2027, 6, 1));
    ASSERT_EQ(jun1 - jan1, 151);
    struct Step {
        int edited;
        int growth, endWeight;
        qint64 endDate;
        int computed;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
        int growth, endWeight;
        qint64 endDate;
    } cases[] = {
        {"growth then end weight", {{1, 800, 0, 0, 0}, {2, 800, 300, 0, 3}}, 800, 300, jan1 + 250},
        {"growth then end date", {{1, 800, 0, 0, 0}, {3, 800, 0, jun1, 2}}, 800, 221, jun1},
        {"end date then end weight", {{3, 0, 0, jun1, 0}, {2, 0, 300, jun1, 1}}, 1325, 300, jun1},
        {"growth left twice", {{1, 800, 300, 0, 0}, {1, 800, 300, 0, 0}}, 800, 300, 0},
        {"equal dates", {{3, 0, 0, jan1, 0}, {2, 0, 300, jan1, 0}}, 0, 300, jan1},
    };
    for (const Case &c : cases) {
        TGrowthValues v;
        v.StartWeight = 100;
        v.StartDate = jan1;
        for (const Step &s : c.steps) {
            v.Growth = s.growth;   // the fields as the user left them
            v.EndWeight = s.endWeight;
            v.EndDate = s.endDate;
            EXPECT_EQ(RecalcGrowth(v, s.edited), s.computed) << c.name;
            EXPECT_EQ(v.LastEdited, s.edited);
        }
        EXPECT_EQ(v.Growth, c.growth) << c.name;
        EXPECT_EQ(v.EndWeight, c.endWeight) << c.name;
        EXPECT_EQ(v.EndDate, c.endDate) << c.name;
    }
}

TEST(UdfGrowth, NumberFields)
{
    EXPECT_EQ(ReadWholeNumber(u" 12 "_s, u"Startvikt kg"_s), 12);
    EXPECT_EQ(ReadWholeNumber(QString(), u"Startvikt kg"_s), 0);
    try {
        ReadWholeNumber(u"12,5"_s, u"Startvikt kg"_s);
        FAIL();
    } catch (const platform::EConvertError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(u"Startvikt kg"_s));
    }
}
