#include <gtest/gtest.h>

#include "XmlFixtures.h"
#include "norfor/xml/DNXmlText.h"

#include <cmath>
#include <limits>

using namespace dnxml;

TEST(DNXmlText, FloatsWithFifteenSignificantDigits)
{
    const std::pair<double, const char *> cases[] = {
        {0.5, "0.5"},
        {12, "12"},
        {-12.25, "-12.25"},
        {0, "0"},
        {-0.0, "0"},
        {1e-6, "1E-6"},
        {0.00001, "0.00001"},
        {0.000012345, "0.000012345"},
        {1.5e-7, "1.5E-7"},
        {1.0 / 3, "0.3333333333333333"},   // 15 digits would not read back
        {2.0 / 3, "0.6666666666666666"},
        {123456789012345.0, "123456789012345"},
        {999999999999999.0, "999999999999999"},
        {1234567890123456.0, "1.234567890123456E15"},
        {1e15, "1E15"},
        {-1e180, "-1E180"},
        {1e180, "1E180"},
        {650.123456789012, "650.123456789012"},
        {std::numeric_limits<double>::infinity(), "INF"},
        // 15 digits that do not read back as the same double: the shortest that do
        {0.1 + 0.2, "0.30000000000000004"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E308"},
        {-std::numeric_limits<double>::max(), "-1.7976931348623157E308"},
        {std::numeric_limits<double>::min(), "2.2250738585072014E-308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},   // reads back
        {9007199254740994.0, "9.007199254740994E15"},
    };
    for (const auto &[v, text] : cases) {
        EXPECT_EQ(FloatText(v), QString::fromLatin1(text)) << v;
        double back = 0;
        ASSERT_TRUE(ParseFloat(FloatText(v), back)) << text;
        if (std::isfinite(v) && std::fabs(v) < 1e15 && FloatText(v).size() <= 17)
            EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << text;
        else if (std::isfinite(v))
            EXPECT_EQ(back, v) << text;
    }
}

TEST(DNXmlText, NumbersBeyondTheRangeOfADoubleReadAsItsLimits)
{
    // an older writer's 15 digits of the largest double, and the forms .NET writes
    const std::pair<const char16_t *, double> cases[] = {
        {u"1.79769313486232E+308", std::numeric_limits<double>::max()},
        {u"-1.79769313486232E+308", -std::numeric_limits<double>::max()},
        {u"1.7976931348623157E+308", std::numeric_limits<double>::max()},
        {u"5E-324", std::numeric_limits<double>::denorm_min()},
        {u"1E-400", 0.0},
        {u"-0.0001E-400", -0.0},
        {u"123E307", std::numeric_limits<double>::max()},
    };
    for (const auto &[text, expected] : cases) {
        double d = 1;
        ASSERT_TRUE(ParseFloat(text, d)) << QString::fromUtf16(text).toStdString();
        EXPECT_EQ(d, expected) << QString::fromUtf16(text).toStdString();
        EXPECT_EQ(std::signbit(d), std::signbit(expected)) << QString::fromUtf16(text).toStdString();
    }
}

TEST(DNXmlText, ReadersTakeTheInvariantFormsOnly)
{
    double d = 0;
    EXPECT_TRUE(ParseFloat(u" 1.5E-3 ", d));
    EXPECT_DOUBLE_EQ(d, 0.0015);
    EXPECT_TRUE(ParseFloat(u"+2", d));
    EXPECT_DOUBLE_EQ(d, 2);
    EXPECT_TRUE(ParseFloat(u"-INF", d));
    EXPECT_TRUE(std::isinf(d));
    for (const char16_t *bad : {u"1,5", u"", u"abc", u"1.5x", u"1 000"})
        EXPECT_FALSE(ParseFloat(bad, d)) << QString::fromUtf16(bad).toStdString();

    qint64 n = 0;
    EXPECT_TRUE(ParseInteger(u"-32768", n));
    EXPECT_EQ(n, -32768);
    EXPECT_FALSE(ParseInteger(u"1.0", n));
    EXPECT_FALSE(ParseInteger(u"99999999999999999999", n));

    bool b = false;
    for (const char16_t *yes : {u"true", u"True", u"TRUE", u"1", u"-2"}) {
        ASSERT_TRUE(ParseBoolean(yes, b));
        EXPECT_TRUE(b);
    }
    for (const char16_t *no : {u"false", u"False", u"0"}) {
        ASSERT_TRUE(ParseBoolean(no, b));
        EXPECT_FALSE(b);
    }
    EXPECT_FALSE(ParseBoolean(u"ja", b));

    QDate date;
    EXPECT_TRUE(ParseDate(u"2010-05-12T14:03:09.123+02:00", date));
    EXPECT_EQ(date, QDate(2010, 5, 12));
    EXPECT_FALSE(ParseDate(u"2010-02-30", date));
    EXPECT_FALSE(ParseDate(u"12.05.2010", date));

    EXPECT_EQ(DateTimeText(QDateTime(QDate(2010, 5, 12), QTime(14, 3, 9, 500))), "2010-05-12T14:03:09");
    EXPECT_EQ(DateTimeText(QDateTime(QDate(987, 1, 2), QTime(0, 0))), "0987-01-02T00:00:00");
}

TEST(DNXmlText, EscapingKeepsEveryTextReadable)
{
    QString s;
    XmlOut x(s);
    x.element(u"V", u"a<b & \"c\" > d\r\nÅÄÖ åäö €\x01\U0001F600");
    x.raw(QLatin1StringView("<E"));
    x.attribute(u"a", u"x\"y\tz\n<");
    x.raw(QLatin1StringView("/>"));
    EXPECT_EQ(s, QString::fromUtf8("<V>a&lt;b &amp; \"c\" &gt; d&#xD;\nÅÄÖ åäö &#x20AC;&#x1F600;</V>"
                                   "<E a=\"x&quot;y&#x9;z&#xA;&lt;\"/>"));
}
