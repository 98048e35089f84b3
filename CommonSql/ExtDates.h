#pragma once
// Date and period helpers. A date that is not valid (QDate()) is "no date".
// A period (`IDPNR`) is an integer YYYYMM, year times 100 plus a month 1 to 12.

#include <QDate>
#include <QDateTime>
#include <QString>

// "yy-mm-dd"; empty text for no date.
QString FormatShortDate(const QDate &date);
// The date in the given FormatDateTime format; for no date as many "0" as the
// format text has characters ("yyyymmdd" gives "00000000").
QString FormatDateOrZeros(const QString &format, const QDate &date);
// A typed date: six or more characters without "-" are digits ("yyyymmdd" or
// "yymmdd"), anything else goes to DashedTextToDate. Raises
// platform::EConvertError for a text that is no date, quoting the text as
// given ("'0000-00-00' is not a valid date", not the rebuilt "2000-00-00").
QDate TextToDate(const QString &s);
// A date typed with dashes: a text longer than 7 characters is rebuilt from
// its first three fields with a two-digit year widened (below 50: 20xx, 50 to
// 99: 19xx), then read with the program's short date format.
QDate DashedTextToDate(const QString &s);
// "yyyy-mm-ddThh:nn:ss" (no fraction, no time zone).
QString DateTimeToXmlText(const QDateTime &value);
// "date T time" read as a date-time and written in the program's date-time form.
QString XmlTextToDateTimeText(const QString &s);
// Year times 100 plus month; 0 for no date.
int DateToPeriod(const QDate &date);
// The date plus n days ("d"), months ("m") or years ("y"), the day clamped to
// the target month; any other letter, and any error, gives the date unchanged.
QDate IncDate(QChar kind, int n, const QDate &date);
// The period n months later / earlier; a negative n leaves it unchanged.
int PeriodAddMonths(int period, int n);
int PeriodSubMonths(int period, int n);
// Months from period b to period a (negative when a is earlier).
int PeriodMonthsBetween(int a, int b);
// The absolute difference in whole days, truncated (times of day count). No
// date stands for the platform's day 0, 30 December 1899.
int WholeDaysBetween(const QDateTime &a, const QDateTime &b);
