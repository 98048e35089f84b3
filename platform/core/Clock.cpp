/*
 * Answers with the date held in one function-local static while valid, else the system's.
 */
#include "platform/core/Clock.h"

namespace platform::clock {

namespace {
QDate &fixed()
{
    static QDate date;
    return date;
}
} // namespace

QDate today() { return fixed().isValid() ? fixed() : QDate::currentDate(); }

void setToday(const QDate &date) { fixed() = date; }

} // namespace platform::clock
