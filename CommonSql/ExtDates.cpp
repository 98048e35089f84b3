/*
 * Turns dates into text and back, and does arithmetic on dates and YYYYMM periods. A typed text
 * passes from TextToDate, which puts dashes into a run of digits, to DashedTextToDate, which
 * widens a two-digit year, and from there to the locale reader. Longer period steps work on a
 * running count of months, so a change of year needs no case of its own. No state is kept between
 * calls; an unreadable text raises EConvertError.
 */
#include "CommonSql/ExtDates.h"

#include "CommonSql/ExtUtils.h"
#include "CommonSql/FormatSettings.h"
#include "platform/core/Exceptions.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// The month is not made zero-based, since the offset cancels when two results are subtracted:
// 202501 gives 24301 and 202411 gives 24299, two months apart.
int monthIndex(int period) { return (period / 100) * 12 + (period % 100); }

// Delphi-style serial day number: whole days plus the fraction of the day.
// Days since 30 December 1899, the platform's day 0; no date counts as day 0.
double serialDays(const QDateTime &t)
{
    if (!t.date().isValid())
        return 0;
    constexpr qint64 dayZero = 2415019;   // the Julian day of 30 December 1899
    const QTime time = t.time().isValid() ? t.time() : QTime(0, 0);
    return double(t.date().toJulianDay() - dayZero) + time.msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

QString FormatShortDate(const QDate &date)
{
    return date.isValid() ? FormatDateTime(QStringLiteral("yy-mm-dd"), date) : QString();
}

QString FormatDateOrZeros(const QString &format, const QDate &date)
{
    return date.isValid() ? FormatDateTime(format, date) : ZeroString(int(format.size()));
}

QDate TextToDate(const QString &s)
{
    QString t = s;
    if (t.size() >= 6 && !t.contains(QLatin1Char('-'))) {
        const qsizetype n = t.size();
        // Cut from the right, so the year may have two or four digits: "240305" becomes "24-03-05"
        // and "20240305" becomes "2024-03-05".
        t = t.left(n - 4) + QLatin1Char('-') + t.mid(n - 4, 2) + QLatin1Char('-') + t.right(2);
    }
    try {
        return DashedTextToDate(t);
    } catch (const platform::EConvertError &) {
        throw platform::EConvertError(QStringLiteral("'%1' is not a valid date").arg(s));
    }
}

QDate DashedTextToDate(const QString &s)
{
    QString t = s;
    const QString dash = QStringLiteral("-");
    if (t.size() > 7 && t.contains(dash)) {
        // Text after a third field is no part of a date.
        if (t.count(dash) > 2)
            throw platform::EConvertError(QStringLiteral("'%1' is not a valid date").arg(s));
        int year = 0;
        try {
            year = TextToInt(GetField(t, dash, 1));
        } catch (const platform::EConvertError &e) {
            QString message = e.message();
            message.replace(QStringLiteral("integer value"), QStringLiteral("date"), Qt::CaseInsensitive);
            throw platform::EConvertError(message);
        }
        if (year >= 0 && year < 50)
            year += 2000;
        else if (year >= 50 && year <= 99)
            year += 1900;
        t = QString::number(year) + dash + GetField(t, dash, 2) + dash + GetField(t, dash, 3);
    }
    return TextToDateLocale(t);
}

QString DateTimeToXmlText(const QDateTime &value)
{
    return FormatDateTime(QStringLiteral("yyyy-mm-dd'T'hh:nn:ss"), value);
}

QString XmlTextToDateTimeText(const QString &s)
{
    const qsizetype t = s.indexOf(QLatin1Char('T'));
    const QString text = t < 0 ? s : s.left(t) + QLatin1Char(' ') + s.mid(t + 1);
    return DateTimeToText(TextToDateTimeLocale(text));
}

int DateToPeriod(const QDate &date)
{
    return date.isValid() ? date.year() * 100 + date.month() : 0;
}

QDate IncDate(QChar kind, int n, const QDate &date)
{
    if (!date.isValid())
        return date;
    QDate r;
    switch (kind.toLower().unicode()) {
    case u'd': r = date.addDays(n); break;
    case u'm': r = date.addMonths(n); break;
    case u'y': r = date.addYears(n); break;
    default: return date;
    }
    return r.isValid() ? r : date;
}

// Moved one month at a time: forward, month 12 is followed by month 1 of the
// next year; backward, month 1 (or an invalid month below 2) by month 12 of
// the year before. A valid month takes the steps at once.
int PeriodAddMonths(int period, int n)
{
    int year = period / 100, month = period % 100;
    // Each step out of an invalid month uses up one of n: 202413 plus 3 becomes 202501 with 2
    // left, then 202503.
    for (; n > 0 && (month < 1 || month > 12); --n) {
        if (month >= 12) {
            month = 1;
            ++year;
        } else {
            ++month;
        }
    }
    if (n <= 0)
        return year * 100 + month;
    // With the month counted from 0, the quotient is the year and the remainder the month: 202411
    // plus 3 is 2024 * 12 + 10 + 3 = 24301, so year 2025, remainder 1, period 202502.
    const int index = year * 12 + (month - 1) + n;
    return (index / 12) * 100 + index % 12 + 1;
}

int PeriodSubMonths(int period, int n)
{
    int year = period / 100, month = period % 100;
    for (; n > 0 && (month < 1 || month > 12); --n) {
        if (month < 2) {
            month = 12;
            --year;
        } else {
            --month;
        }
    }
    if (n <= 0)
        return year * 100 + month;
    const int index = year * 12 + (month - 1) - n;
    // Integer division truncates toward zero, so a negative index is lowered by 11 to round down;
    // index -1 then gives month 12 of year -1 instead of month 0.
    const int y = index >= 0 ? index / 12 : (index - 11) / 12;
    return y * 100 + (index - y * 12) + 1;
}

int PeriodMonthsBetween(int a, int b) { return monthIndex(a) - monthIndex(b); }

int WholeDaysBetween(const QDateTime &a, const QDateTime &b)
{
    const double days = std::abs(serialDays(a) - serialDays(b));
    // Limited before the cast, because converting a double beyond the int range is undefined. The
    // cast drops the fraction: 36 hours apart counts as 1 day.
    return days >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(days);
}
