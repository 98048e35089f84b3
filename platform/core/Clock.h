#pragma once
// The program's calendar: today's date as the code that stamps or compares
// dates reads it. Tests fix it so that their dates do not move with the day
// they run on.

#include <QDate>

namespace platform::clock {

QDate today();
// Fixes today's date; an invalid date goes back to the system's.
void setToday(const QDate &date);

} // namespace platform::clock
