/*
 * Checks the arithmetic on periods, which are integers of the form year times 100 plus month, and
 * the helpers that step dates, count days and convert dates to and from text. Missing dates are
 * ordinary input here and give 0, an empty text, zeros or another missing date, while text that
 * cannot be read as a date must raise EConvertError. The tests of text conversion install the
 * default format settings first, because those are shared by the process.
 */
#include "CommonSql/ExtDates.h"
#include "CommonSql/FormatSettings.h"
#include "platform/core/Exceptions.h"

#include "QStringPrint.h"

#include <gtest/gtest.h>

namespace {
QString q(const char *s) { return QString::fromUtf8(s); }
} // namespace

TEST(PeriodArithmetic, AddSubtractAndCount)
{
    struct Case { int period; int n; int added; int subtracted; };
    // Counts run across year ends: 202412 minus 16 goes twelve months back to 202312 and four more
    // to 202308. A count of zero or below leaves the period unchanged in both directions, so -5
    // does not turn an addition into a subtraction.
    const Case cases[] = {
        {202412, 1, 202501, 202411},  {202401, 1, 202402, 202312},  {202403, 24, 202603, 202203},
        {202403, 0, 202403, 202403},  {202403, -5, 202403, 202403}, {202406, 12, 202506, 202306},
        {202406, 6, 202412, 202312},  {202406, 7, 202501, 202311},  {202401, 13, 202502, 202212},
        {202412, 16, 202604, 202308}, {200001, 1, 200002, 199912},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PeriodAddMonths(c.period, c.n), c.added) << c.period << " + " << c.n;
        EXPECT_EQ(PeriodSubMonths(c.period, c.n), c.subtracted) << c.period << " - " << c.n;
        // Checks the way back only for positive counts: with -5 the period stood still, so the
        // distance would be 0 and not -5.
        if (c.n > 0) {
            EXPECT_EQ(PeriodMonthsBetween(c.added, c.period), c.n);
            EXPECT_EQ(PeriodMonthsBetween(c.subtracted, c.period), -c.n);
        }
    }
    // The result is the first period minus the second, so it is negative when the first is the
    // earlier one.
    EXPECT_EQ(PeriodMonthsBetween(202501, 202412), 1);
    EXPECT_EQ(PeriodMonthsBetween(202412, 202501), -1);
    EXPECT_EQ(PeriodMonthsBetween(202406, 202406), 0);
    // An invalid month steps month by month: backward, month 0 is followed by 12 of the year before.
    EXPECT_EQ(PeriodSubMonths(202400, 1), 202312);
    EXPECT_EQ(PeriodAddMonths(202400, 1), 202401);
}

TEST(DateHelpers, PeriodsAndIncrements)
{
    EXPECT_EQ(DateToPeriod(QDate(2024, 3, 31)), 202403);
    EXPECT_EQ(DateToPeriod(QDate()), 0);
    struct Case { char kind; int n; QDate from; QDate expected; };
    // Month and year steps that land past the end of a month stop at its last day: 31 January plus
    // one month is 29 February in 2024 and 28 February in 2023. An unknown unit, 'w' here, returns
    // the date unchanged.
    const Case cases[] = {
        {'m', 1, QDate(2024, 1, 31), QDate(2024, 2, 29)}, {'m', 1, QDate(2023, 1, 31), QDate(2023, 2, 28)},
        {'m', -1, QDate(2024, 3, 31), QDate(2024, 2, 29)}, {'m', 13, QDate(2024, 5, 15), QDate(2025, 6, 15)},
        {'d', 1, QDate(2024, 2, 28), QDate(2024, 2, 29)}, {'d', -1, QDate(2024, 3, 1), QDate(2024, 2, 29)},
        {'y', 1, QDate(2024, 2, 29), QDate(2025, 2, 28)}, {'w', 1, QDate(2024, 2, 29), QDate(2024, 2, 29)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IncDate(QLatin1Char(c.kind), c.n, c.from), c.expected) << c.kind << c.n;
    EXPECT_FALSE(IncDate(QLatin1Char('d'), 1, QDate()).isValid());

    // The time of day counts: 18:00 on the 10th to 06:00 on the 12th is 36 hours, which holds one
    // whole day.
    EXPECT_EQ(WholeDaysBetween(QDateTime(QDate(2024, 3, 10), QTime(18, 0)), QDateTime(QDate(2024, 3, 12), QTime(6, 0))), 1);
    // The later time comes first here and the answer is still positive, so the order of the
    // arguments does not matter.
    EXPECT_EQ(WholeDaysBetween(QDateTime(QDate(2024, 3, 12), QTime(6, 0)), QDateTime(QDate(2024, 3, 10), QTime(6, 0))), 2);
    // Spans a change to summer time: still counted in whole calendar days.
    EXPECT_EQ(WholeDaysBetween(QDateTime(QDate(2024, 3, 30), QTime(12, 0)), QDateTime(QDate(2024, 3, 31), QTime(12, 0))), 1);
    // No date is the platform's day 0, 30 December 1899.
    EXPECT_EQ(WholeDaysBetween(QDateTime(), QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2);
    EXPECT_EQ(WholeDaysBetween(QDateTime(QDate(2024, 3, 10), QTime(0, 0)), QDateTime()), 45361);
    EXPECT_EQ(WholeDaysBetween(QDateTime(), QDateTime()), 0);
    // The widest span tried, from year 1 to year 9999. An invalid QTime beside a valid date is
    // taken as midnight by QDateTime.
    EXPECT_EQ(WholeDaysBetween(QDateTime(QDate(9999, 12, 31), QTime()), QDateTime(QDate(1, 1, 1), QTime())), 3652058);
}

TEST(DateHelpers, FormattingAndXmlTexts)
{
    SetFormatSettings(TFormatSettings());
    EXPECT_EQ(FormatShortDate(QDate(2024, 3, 5)), q("24-03-05"));
    EXPECT_EQ(FormatShortDate(QDate()), q(""));
    // A missing date fills the width of the mask with zeros, so fixed-width output keeps its
    // columns.
    EXPECT_EQ(FormatDateOrZeros(q("yyyymmdd"), QDate()), q("00000000"));
    EXPECT_EQ(FormatDateOrZeros(q("yyyymmdd"), QDate(2024, 3, 5)), q("20240305"));
    // The half second is cut off, not rounded up to 10.
    EXPECT_EQ(DateTimeToXmlText(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 500))), q("2024-03-05T07:08:09"));
    EXPECT_EQ(XmlTextToDateTimeText(q("2024-03-05T07:08:09")), q("2024-03-05 07:08:09"));
    // A time of exactly midnight is left out, so the text looks like a plain date.
    EXPECT_EQ(XmlTextToDateTimeText(q("2024-03-05T00:00:00")), q("2024-03-05"));
    EXPECT_THROW(XmlTextToDateTimeText(q("2024-03-05Tx")), platform::EConvertError);
}

TEST(DateHelpers, TextToDate)
{
    SetFormatSettings(TFormatSettings());
    struct Case { const char *text; QDate expected; };
    // Two-digit years up to 49 belong to the 2000s and from 50 to the 1900s. Without dashes the
    // text needs six or eight digits; with dashes month and day may be a single digit.
    const Case cases[] = {
        {"490101", QDate(2049, 1, 1)},   {"500101", QDate(1950, 1, 1)},   {"20240115", QDate(2024, 1, 15)},
        {"2024-1-5", QDate(2024, 1, 5)}, {"24-01-15", QDate(2024, 1, 15)}, {"99-12-31", QDate(1999, 12, 31)},
        {"00-02-29", QDate(2000, 2, 29)}, {"2024-02-29", QDate(2024, 2, 29)}, {"19991231", QDate(1999, 12, 31)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextToDate(q(c.text)), c.expected) << c.text;

    // Covers impossible dates (month 13, 29 February 2023), wrong digit counts (seven and nine), a
    // trailing blank, a five-digit year and a fourth part.
    for (const char *bad : {"20241301", "2023-02-29", "abcdefgh", "2024011", "991340", "202401011", "20240101 ",
                            "99999-01-01", "2024-01-01-05"})
        EXPECT_THROW(TextToDate(q(bad)), platform::EConvertError) << bad;
    // the message quotes the text as typed, not as rebuilt
    for (const char *typed : {"20241301", "0000-00-00", "20x4-01-15"}) {
        try {
            TextToDate(q(typed));
            ADD_FAILURE() << typed;
        } catch (const platform::EConvertError &e) {
            EXPECT_EQ(e.message(), q("'") + q(typed) + q("' is not a valid date"));
        }
    }
    try {
        DashedTextToDate(q("20x4-01-15"));
        FAIL();
    } catch (const platform::EConvertError &e) {
        // Only the part that could not be read is quoted here, whereas TextToDate above quotes the
        // whole typed text.
        EXPECT_EQ(e.message(), q("'20x4' is not a valid date"));
    }
}
