#pragma once
// The calendar of a feed budget: a period of at most one year from its first
// to its last day, both included, cut into at most thirteen months. Month 1 is
// the calendar month of the first day, month n the calendar month n - 1 months
// later, each holding only its days inside the period. The helpers here are
// pure: the calculation, the supply, the window and the report all count
// months and days the same way through them.

#include <QDate>
#include <QString>

#include <optional>

namespace fodbdg {

inline constexpr int kMaxMonths = 13;

// Animal kinds of the results (0 the sum over all kinds).
enum TAnimalKind : int { kAllAnimals = 0, kCows = 1, kHeifers = 2, kBulls = 3, kSteers = 4 };

// The two dry-cow columns of a type ration (low-pregnant and close-up): the
// budget mixes their older-cow and first-calver levels by the ration's
// first-calver share; every other column feeds its mean level.
inline constexpr int kLowPregnantColumn = 10;
inline constexpr int kCloseUpColumn = 11;

// "Mjölkko", "Kviga", "Tjur", "Stut" for kinds 1 to 4; empty for other values.
QString AnimalKindText(int kind);
// "Mjölkkor", "Kvigor", "Tjurar", "Stutar" for kinds 1 to 4 (the timeline's bars and the tabs); empty for others.
QString AnimalKindGroupName(int kind);
// "Kor", "Kvigor", "Tjurar", "Stutar" for 1 to 4 and "Totalt" for 0 (result columns).
QString AnimalKindColumnTitle(int kind);

// Month boundaries between the period's first day and d, plus 1.
int MonthNumber(const QDate &start, const QDate &d);
// The number of months the period touches (0 without both dates or when the end is earlier).
int MonthCount(const QDate &start, const QDate &end);
// First and last day of month n inside the period.
QDate MonthFirstDay(const QDate &start, const QDate &end, int n);
QDate MonthLastDay(const QDate &start, const QDate &end, int n);
// Days of month n inside the period (0 outside).
int MonthDays(const QDate &start, const QDate &end, int n);
// The first day of the calendar month of month n.
QDate CalendarMonthStart(const QDate &start, int n);

// The day one year after d (the same day of the month, clamped to the month).
QDate OneYearAfter(const QDate &d);
// A period is at most one year: the last day lies before the first day plus one year.
bool PeriodWithinYear(const QDate &from, const QDate &to);

// Kilograms as fed from kilograms of dry matter at a dry-matter percentage;
// none without a value or without a positive percentage.
std::optional<double> KgAsFed(const std::optional<double> &kgDm, const std::optional<double> &dmPct);

// A date in the program's short date form.
QString ShortDate(const QDate &d);

} // namespace fodbdg
