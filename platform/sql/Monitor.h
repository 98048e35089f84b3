#pragma once
// The SQL monitor: when switched on (installation setting DBMonitorMoskel for
// the herd and Common connections) it keeps the statements the attached
// connections run, with their database and time, in memory and, when a log
// file is given, appends them there. Statements are recorded as prepared, with
// their parameter markers: bound values (a password among them) never reach
// the log.

#include <QDateTime>
#include <QList>
#include <QString>

namespace platform::sql {

class SqlMonitor {
public:
    struct Entry {
        QDateTime time;
        QString database;
        QString sql;
    };

    void setActive(bool on) { active_ = on; }
    bool isActive() const { return active_; }
    // Appends every statement to this file as well (empty: memory only).
    void setLogFile(const QString &path) { logFile_ = path; }
    QString logFile() const { return logFile_; }
    // The newest statements kept in memory (older ones are dropped).
    void setCapacity(int n) { capacity_ = n > 0 ? n : 1; }

    void record(const QString &database, const QString &sql);
    QList<Entry> entries() const { return entries_; }
    void clear() { entries_.clear(); }

private:
    bool active_ = false;
    int capacity_ = 5000;
    QString logFile_;
    QList<Entry> entries_;
};

} // namespace platform::sql
