/*
 * Timestamps each recorded statement while the monitor is on, appends it to the log file if one is
 * set and keeps it in a bounded list.
 */
#include "platform/sql/Monitor.h"

#include <QFile>

namespace platform::sql {

void SqlMonitor::record(const QString &database, const QString &sql)
{
    if (!active_)
        return;
    Entry e{QDateTime::currentDateTime(), database, sql.trimmed()};
    if (!logFile_.isEmpty()) {
        QFile f(logFile_);
        if (f.open(QIODevice::Append | QIODevice::Text)) {
            QString line = e.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral(" [")
                           + database + QStringLiteral("] ") + e.sql;
            // Gives each statement one log line; the copy kept in memory keeps its line breaks.
            line.replace(QLatin1Char('\n'), QLatin1Char(' '));
            f.write(line.toUtf8() + '\n');
        }
    }
    entries_.append(std::move(e));
    if (entries_.size() > capacity_)
        entries_.remove(0, entries_.size() - capacity_);
}

} // namespace platform::sql
