/*
 * Counts and clips the numbered months of a budget period, and adds the small conversions that go
 * with them: names of animal kinds, the one-year limit, feed weight from dry matter and date text.
 * MonthNumber is bare calendar arithmetic, and MonthCount puts the validity checks in front of it.
 * MonthDays relies on MonthCount to reject a month outside the period before it asks for that
 * month's first and last day.
 */
#include "budget/FodBdgPeriod.h"

#include "CommonSql/ExtDates.h"
#include "CommonSql/FormatSettings.h"

#include <QDateTime>

namespace fodbdg {

QString AnimalKindText(int kind)
{
    switch (kind) {
    case kCows: return QStringLiteral("Mjölkko");
    case kHeifers: return QStringLiteral("Kviga");
    case kBulls: return QStringLiteral("Tjur");
    case kSteers: return QStringLiteral("Stut");
    default: return {};
    }
}

QString AnimalKindGroupName(int kind)
{
    switch (kind) {
    case kCows: return QStringLiteral("Mjölkkor");
    case kHeifers: return QStringLiteral("Kvigor");
    case kBulls: return QStringLiteral("Tjurar");
    case kSteers: return QStringLiteral("Stutar");
    default: return {};
    }
}

QString AnimalKindColumnTitle(int kind)
{
    switch (kind) {
    case kAllAnimals: return QStringLiteral("Totalt");
    case kCows: return QStringLiteral("Kor");
    case kHeifers: return QStringLiteral("Kvigor");
    case kBulls: return QStringLiteral("Tjurar");
    case kSteers: return QStringLiteral("Stutar");
    default: return {};
    }
}

int MonthNumber(const QDate &start, const QDate &d)
{
    // The day of the month plays no part: 15 November 2023 to 2 February 2024 gives 12 + 2 - 11 +
    // 1 = 4.
    return (d.year() - start.year()) * 12 + d.month() - start.month() + 1;
}

int MonthCount(const QDate &start, const QDate &end)
{
    // A full year that starts in mid-month touches thirteen months: 15 January to 14 January gives
    // 12 + 1 - 1 + 1 = 13.
    if (!start.isValid() || !end.isValid() || end < start)
        return 0;
    return MonthNumber(start, end);
}

QDate CalendarMonthStart(const QDate &start, int n)
{
    // Counting from day 1 keeps addMonths from clamping the day, as it would from the 31st.
    return QDate(start.year(), start.month(), 1).addMonths(n - 1);
}

QDate MonthFirstDay(const QDate &start, const QDate &end, int n)
{
    Q_UNUSED(end);
    const QDate first = CalendarMonthStart(start, n);
    return first < start ? start : first;
}

QDate MonthLastDay(const QDate &start, const QDate &end, int n)
{
    const QDate last = CalendarMonthStart(start, n + 1).addDays(-1);
    return last > end ? end : last;
}

int MonthDays(const QDate &start, const QDate &end, int n)
{
    // Outside the period the clipped first and last day no longer belong together, so their
    // distance would mean nothing.
    if (n < 1 || n > MonthCount(start, end))
        return 0;
    return int(MonthFirstDay(start, end, n).daysTo(MonthLastDay(start, end, n))) + 1;
}

QDate OneYearAfter(const QDate &d) { return IncDate(QLatin1Char('y'), 1, d); }

bool PeriodWithinYear(const QDate &from, const QDate &to)
{
    // From 1 January 2024 the last day allowed is 31 December 2024.
    return to < OneYearAfter(from);
}

std::optional<double> KgAsFed(const std::optional<double> &kgDm, const std::optional<double> &dmPct)
{
    if (!kgDm || !dmPct || *dmPct <= 0)
        return std::nullopt;
    return *kgDm / *dmPct * 100.0;
}

QString ShortDate(const QDate &d)
{
    return d.isValid() ? DateTimeToText(QDateTime(d, QTime(0, 0))) : QString();
}

} // namespace fodbdg
