/*
 * Opens the SQLite store on demand, builds its tables from the offline database's own table
 * definitions, and answers which herds a token may reach and which version stamp comes next. The
 * query methods reach the database through connection(), so whichever runs first creates the file
 * and the schema. Access is split into two independent checks, isDenied and tokenCovers, and the
 * caller has to ask both. nextStamp keeps its last value in StoreInfo, so stamps go on rising
 * after a restart.
 */
#include "norforplan/ServerStore.h"

#include "norforplan/OfflineSchema.h"
#include "platform/core/Paths.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Transaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace norforplan {
namespace {

// The store's tables have the columns of the offline database's herd tables, plus the version stamp.
QString storeTableSql(const QString &storeName, const TableDef &local, const QString &extra)
{
    QStringList parts;
    for (const ColumnDef &c : local.columns) {
        QString s = quotedIdentifier(c.name) + QLatin1Char(' ') + sqlTypeName(c.type);
        // These ids compare without regard to ASCII case in lookups, in indexes and in the primary
        // key alike.
        if (c.type == ColumnType::Text && c.name.endsWith(QLatin1String("ID")))
            s += QLatin1String(" COLLATE NOCASE");
        parts << s;
    }
    // The extra column has to come before PRIMARY KEY: SQLite accepts table constraints only after
    // the last column.
    if (!extra.isEmpty())
        parts << extra;
    QStringList key;
    for (const QString &k : local.primaryKey)
        key << quotedIdentifier(k);
    parts << QStringLiteral("PRIMARY KEY (%1)").arg(key.join(QLatin1String(", ")));
    // An existing table is left as it is, so a change in the local definition reaches newly
    // created stores only.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
        .arg(quotedIdentifier(storeName), parts.join(QLatin1String(", ")));
}

} // namespace

ServerStore::ServerStore(const QString &path, LogSink log)
    : path_(path.trimmed().isEmpty() ? defaultPath() : path.trimmed()), log_(std::move(log))
{
}

// Defined here because the header only forward-declares Connection, and unique_ptr needs the
// complete type to delete it.
ServerStore::~ServerStore() = default;

QString ServerStore::defaultPath()
{
    return platform::paths::join(platform::paths::join(platform::paths::dataDir(), QStringLiteral("NorForServer")),
                                 QStringLiteral("NorForServer.sqlite"));
}

void ServerStore::log(const QString &text) const
{
    if (log_)
        log_(text);
}

platform::sql::Connection &ServerStore::connection()
{
    if (!connection_) {
        QDir().mkpath(QFileInfo(path_).absolutePath());
        // WriteOnly truncates, so this check is what keeps the contents of an existing store.
        if (!QFileInfo::exists(path_)) {
            QFile file(path_);   // SQLite takes an empty file as a new database
            if (!file.open(QIODevice::WriteOnly))
                throw ComponentError(QStringLiteral("Kan inte skapa NorFor-serverns fil %1").arg(path_));
        }
        // connection_ is set only after open has succeeded, so a failed open is tried again on the
        // next call. createSchema reads connection_ and therefore comes after the assignment.
        auto c = std::make_unique<platform::sql::Connection>();
        c->open(path_, QStringLiteral("NorForServer"));
        connection_ = std::move(c);
        createSchema();
    }
    return *connection_;
}

void ServerStore::createSchema()
{
    platform::sql::Connection &c = *connection_;
    // Only the feedstuff carries a stamp: its values and recipe are replaced together with it and
    // share its version.
    c.exec(storeTableSql(QStringLiteral("StoreHerdFeedStuff"), *findTable(QStringLiteral("HerdFeedStuff")),
                         QStringLiteral("\"StoreStamp\" DATETIME NOT NULL")));
    c.exec(storeTableSql(QStringLiteral("StoreHerdParameterValue"),
                         *findTable(QStringLiteral("HerdParameterValue")), QString()));
    c.exec(storeTableSql(QStringLiteral("StoreIngredient"), *findTable(QStringLiteral("Ingredient")), QString()));
    c.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"IX_StoreHerdFeedStuff_Herd\" "
                          "ON \"StoreHerdFeedStuff\" (\"HerdID\", \"FormattedFeedStuffID\")"));
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"DeniedHerd\" (\"HerdID\" INTEGER PRIMARY KEY)"));
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"TokenHerd\" (\"Token\" TEXT NOT NULL, "
                          "\"HerdID\" INTEGER NOT NULL, PRIMARY KEY (\"Token\", \"HerdID\"))"));
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"StoreInfo\" (\"InfoKey\" TEXT PRIMARY KEY, "
                          "\"InfoValue\" TEXT)"));
}

bool ServerStore::isDenied(qint64 herd)
{
    return connection().scalar(QStringLiteral("SELECT COUNT(*) FROM \"DeniedHerd\" WHERE \"HerdID\" = ?"), {herd})
               .toInt()
        > 0;
}

void ServerStore::setDenied(qint64 herd, bool denied)
{
    if (denied)
        connection().exec(QStringLiteral("INSERT OR IGNORE INTO \"DeniedHerd\" (\"HerdID\") VALUES (?)"), {herd});
    else
        connection().exec(QStringLiteral("DELETE FROM \"DeniedHerd\" WHERE \"HerdID\" = ?"), {herd});
}

void ServerStore::limitToken(const QString &token, const QList<qint64> &herds)
{
    platform::sql::Connection &c = connection();
    // One transaction, because a token without rows covers every herd: stopping between the delete
    // and the inserts would otherwise lift the limit.
    platform::sql::Transaction transaction(c);
    c.exec(QStringLiteral("DELETE FROM \"TokenHerd\" WHERE \"Token\" = ?"), {token});
    for (qint64 h : herds)
        c.exec(QStringLiteral("INSERT OR IGNORE INTO \"TokenHerd\" (\"Token\", \"HerdID\") VALUES (?, ?)"),
               {token, h});
    transaction.commit();
}

// A token with rows for herds 5 and 7 covers 5 but not 6. Denied herds are not looked at here.
bool ServerStore::tokenCovers(const QString &token, qint64 herd)
{
    platform::sql::Connection &c = connection();
    const int limits = c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"TokenHerd\" WHERE \"Token\" = ?"), {token})
                           .toInt();
    if (limits == 0)
        return true;
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"TokenHerd\" WHERE \"Token\" = ? AND \"HerdID\" = ?"),
                    {token, herd})
               .toInt()
        > 0;
}

QString ServerStore::nextStamp()
{
    platform::sql::Connection &c = connection();
    const QString format = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
    QDateTime stamp = QDateTime::currentDateTime();
    // Milliseconds are dropped because the stored stamp has none: 10:00:05.400 would count as
    // later than 10:00:05 and give the same text twice.
    stamp.setTime(QTime(stamp.time().hour(), stamp.time().minute(), stamp.time().second()));
    const QDateTime last = QDateTime::fromString(
        c.scalar(QStringLiteral("SELECT \"InfoValue\" FROM \"StoreInfo\" WHERE \"InfoKey\" = 'LastStamp'")).toString(),
        format);
    // With 10:00:05 stored and a clock at or before that second, the result is 10:00:06. A clock
    // set back therefore cannot make stamps fall. Without a stored stamp, last is invalid and the
    // clock is used.
    if (last.isValid() && stamp <= last)
        stamp = last.addSecs(1);
    const QString text = stamp.toString(format);
    c.exec(QStringLiteral("INSERT OR REPLACE INTO \"StoreInfo\" (\"InfoKey\", \"InfoValue\") VALUES ('LastStamp', ?)"),
           {text});
    return text;
}

} // namespace norforplan
