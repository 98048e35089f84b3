/*
 * Checks the conversions between text and numbers or dates, in both directions, against tables of
 * expected results. They all depend on one shared set of format settings, which SetFormatSettings
 * replaces as a whole. The fixture puts the defaults back around every test, and the expected
 * texts build on those defaults: decimal comma, no-break space between thousands, dates as
 * year-month-day and Swedish month names.
 */
#include "CommonSql/FormatSettings.h"
#include "platform/core/Exceptions.h"

#include "QStringPrint.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

QString q(const char *s) { return QString::fromUtf8(s); }

class FormatTest : public ::testing::Test {
protected:
    void SetUp() override { SetFormatSettings(TFormatSettings()); }
    // Runs even when an assertion has cut the test short, so changed separators do not reach the
    // tests that follow.
    void TearDown() override { SetFormatSettings(TFormatSettings()); }
};

} // namespace

TEST_F(FormatTest, FormatFloatMasks)
{
    struct Case { const char *mask; double value; const char *expected; };
    // Halves round away from zero, judged by the decimal digits: 1.005 is stored slightly below
    // that value and still gives 1,01. The sign is dropped when the result rounds to zero, as with
    // -0.04. The third section of a mask also applies after rounding, so 0.04 gives "noll", and
    // 9.96 rounds to 10 before the exponent is settled, giving 1,0E+01.
    const Case cases[] = {
        {"0", 2.5, "3"},          {"0", -2.5, "-3"},         {"0.00", 2.675, "2,68"},   {"0.00", 1.005, "1,01"},
        {"0.0", 12.5, "12,5"},    {"0.", 12.5, "13"},        {"0.", 12.0, "12"},        {"000", 12, "012"},
        {"0000", 12, "0012"},     {"000", 12345, "12345"},   {"#", 0, ""},              {"#.##", 1.5, "1,5"},
        {"0.##", 2, "2"},         {"0.0#", 2, "2,0"},        {"#,##0", 1234567, "1\u00a0234\u00a0567"},
        {"#,##0.00", -1234.5, "-1\u00a0234,50"},             {"0.0", -0.04, "0,0"},     {".00", 0.5, ",50"},
        {"0.00;(0.00)", -1.5, "(1,50)"},                     {"0.0;-0.0;'noll'", 0.04, "noll"},
        {"0 'kg'", 12, "12 kg"},  {"0.00E+00", 12345, "1,23E+04"},                      {"0.0E-0", 0.00012, "1,2E-4"},
        {"0.0E+00", 9.96, "1,0E+01"}, {"", 1.5, "1,5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatFloat(q(c.mask), c.value), q(c.expected)) << c.mask << " " << c.value;
}

TEST_F(FormatTest, FormatFloatFollowsTheDecimalSeparator)
{
    TFormatSettings fs;
    fs.DecimalSeparator = QLatin1Char('.');
    fs.ThousandSeparator = QLatin1Char(',');
    SetFormatSettings(fs);
    // In the mask the comma and the point are fixed symbols; the settings decide which characters
    // are written in their place.
    EXPECT_EQ(FormatFloat(q("#,##0.0"), 1234.56), q("1,234.6"));
    EXPECT_EQ(FloatToText(0.1), q("0.1"));
    double v = 0;
    EXPECT_TRUE(TryTextToFloat(q("1.5"), v));
    EXPECT_DOUBLE_EQ(v, 1.5);
    // The comma is now the thousand separator, yet it is refused in input rather than skipped.
    EXPECT_FALSE(TryTextToFloat(q("1,5"), v));
}

TEST_F(FormatTest, FloatToTextForms)
{
    EXPECT_EQ(FloatToText(0.1), q("0,1"));
    EXPECT_EQ(FloatToText(-12), q("-12"));
    EXPECT_EQ(FloatToText(1e20), q("1E20"));
    EXPECT_EQ(FloatToText(1.5e-7), q("1,5E-7"));
    // The value is first cut to 3 significant digits, 1.23, and then filled out to 4 decimals.
    EXPECT_EQ(FloatToTextFixed(1.23456, 3, 4), q("1,2300"));
    EXPECT_EQ(FloatToTextFixed(100, 15, 1), q("100,0"));
    EXPECT_EQ(FloatToTextFixed(-0.125, 15, 2), q("-0,13"));
}

TEST_F(FormatTest, TextToIntErrorsSpeakOfIntegers)
{
    EXPECT_EQ(TextToInt(q("-12")), -12);
    EXPECT_EQ(TextToIntDef(q("x"), 7), 7);
    try {
        TextToInt(q("12a"));
        FAIL();
    } catch (const platform::EConvertError &e) {
        EXPECT_EQ(e.message(), q("'12a' is not a valid integer value"));
    }
    // The point is no decimal separator under the default settings.
    EXPECT_THROW(TextToFloat(q("1.5")), platform::EConvertError);
}

TEST_F(FormatTest, TextToInt64KeepsItsRange)
{
    struct Case { const char *text; bool ok; qint64 value; };
    // Both ends of the range must pass and their neighbours fail. 18446744073709551616 is 2 to the
    // power 64 and would wrap round to 0, and the next number to 1, so looking at the wrapped
    // result is not enough to detect overflow.
    const Case cases[] = {
        {"9223372036854775807", true, std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", true, std::numeric_limits<qint64>::min()},
        {"$7FFFFFFFFFFFFFFF", true, std::numeric_limits<qint64>::max()},
        {"9223372036854775808", false, 0}, {"-9223372036854775809", false, 0},
        {"18446744073709551616", false, 0}, {"18446744073709551617", false, 0},
        {"99999999999999999999", false, 0}, {"$10000000000000000", false, 0}, {"0x1FFFFFFFFFFFFFFFF", false, 0},
    };
    for (const Case &c : cases) {
        qint64 v = -1;
        EXPECT_EQ(TryTextToInt64(q(c.text), v), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST_F(FormatTest, FormatDateTimeLetters)
{
    const QDateTime t(QDate(2024, 3, 5), QTime(7, 8, 9, 45));
    struct Case { const char *fmt; const char *expected; };
    // "mm" means the month, except after the hour, where "hh:mm" gives minutes; "nn" is minutes.
    // "/" is replaced by the date separator, and quoted text is copied as it stands.
    const Case cases[] = {
        {"yyyymmdd", "20240305"},   {"yy-mm-dd", "24-03-05"},          {"YYYY-MM-DD HH:NN:SS.zzz", "2024-03-05 07:08:09.045"},
        {"yyyymmddhhnnss", "20240305070809"},                          {"hh:mm", "07:08"},
        {"d/m/yy", "5-3-24"},       {"'dag' d", "dag 5"},              {"mmmm", "mars"},
        {"c", "2024-03-05 07:08:09"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDateTime(q(c.fmt), t), q(c.expected)) << c.fmt;
    EXPECT_EQ(FormatDateTime(q("c"), QDate(2024, 3, 5)), q("2024-03-05"));
}

TEST_F(FormatTest, TextToDateLocale)
{
    EXPECT_EQ(TextToDateLocale(q("2024-1-5")), QDate(2024, 1, 5));
    EXPECT_EQ(TextToDateLocale(q(" 2024-01-05 ")), QDate(2024, 1, 5));
    // Two parts are read as month and day in the current year, so this is 7 March.
    EXPECT_EQ(TextToDateLocale(q("3-7")), QDate(QDate::currentDate().year(), 3, 7));
    const int year = QDate::currentDate().year();
    // Ten years back must resolve to that past year and not to one a century off: in 2024 this
    // tests 14, expected as 2014.
    const int twoDigit = (year - 10) % 100;
    EXPECT_EQ(TextToDateLocale(QStringLiteral("%1-02-03").arg(twoDigit, 2, 10, QLatin1Char('0'))).year(), year - 10);
    for (const char *s : {"2024-13-01", "2024-02-30", "2024/01/05", "abc", "", "2024-01-05x", "1-2-3-4", "10000-01-01",
                          "20240-10-11"})
        EXPECT_THROW(TextToDateLocale(q(s)), platform::EConvertError) << s;
    // The loop above has already shown that this text throws; here the wording is what counts.
    try {
        TextToDateLocale(q("2024-13-01"));
    } catch (const platform::EConvertError &e) {
        EXPECT_EQ(e.message(), q("'2024-13-01' is not a valid date"));
    }
    EXPECT_EQ(TextToDateTimeLocale(q("2024-01-05 10:20:30")), QDateTime(QDate(2024, 1, 5), QTime(10, 20, 30)));
    // Seconds may be left out and are then zero.
    EXPECT_EQ(TextToDateTimeLocale(q("2024-01-05 10:20")), QDateTime(QDate(2024, 1, 5), QTime(10, 20)));
    EXPECT_THROW(TextToDateTimeLocale(q("2024-01-05 25:00")), platform::EConvertError);
}
