#pragma once
// The NorFor servers of our component: a store of its own, an SQLite file in the
// user's data location, that keeps every herd's feedstuffs, parameter values and
// mixture ingredients as last uploaded, each version stamped. Synchronize and
// DownloadOnly exchange the offline database's herd data with it. The store also
// holds its operator's lists: herds denied to every token (DeniedHerd) and, for a
// token that is limited to some herds, those herds (TokenHerd); a token without
// rows there covers every herd that is not denied.

#include "norforplan/ComponentError.h"

#include <QList>
#include <QString>
#include <memory>

namespace platform::sql {
class Connection;
}

namespace norforplan {

class ServerStore {
public:
    // path empty: defaultPath().
    ServerStore(const QString &path, LogSink log);
    ~ServerStore();
    ServerStore(const ServerStore &) = delete;
    ServerStore &operator=(const ServerStore &) = delete;

    // <data location>/NorForServer/NorForServer.sqlite
    static QString defaultPath();
    QString fileName() const { return path_; }

    // Opens the file (creating it and its tables) on first use.
    platform::sql::Connection &connection();

    bool isDenied(qint64 herd);
    void setDenied(qint64 herd, bool denied);
    // Limits a token to these herds (an empty list lifts the limit).
    void limitToken(const QString &token, const QList<qint64> &herds);
    bool tokenCovers(const QString &token, qint64 herd);

    // A new version stamp "yyyy-MM-ddTHH:mm:ss", later than every stamp given before (call inside the
    // store's transaction).
    QString nextStamp();

    void log(const QString &text) const;

private:
    void createSchema();

    QString path_;
    LogSink log_;
    std::unique_ptr<platform::sql::Connection> connection_;
};

} // namespace norforplan
