#include "platform/sql/Admin.h"

#include "platform/core/Exceptions.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Faults.h"
#include "platform/sql/Sqlite.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <sqlite3.h>

namespace platform::sql {

namespace {
struct ViewKeys {
    QMap<QString, QString> columnsByView;   // upper-cased view name -> columns
};

QString tableKeys(sqlite3 *db, const QByteArray &table)
{
    sqlite3_stmt *stmt = nullptr;
    QString keys;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk", -1, &stmt, nullptr)
        != SQLITE_OK)
        return keys;
    sqlite3_bind_text(stmt, 1, table.constData(), table.size(), SQLITE_TRANSIENT);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        if (!keys.isEmpty())
            keys += QLatin1Char(';');
        keys += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    return keys;
}

void getPrimaryKeys(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
        return;
    }
    const QByteArray name(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]));
    const auto *views = static_cast<const ViewKeys *>(sqlite3_user_data(ctx));
    const QString key = QString::fromUtf8(name).toUpper();
    const QString keys = views && views->columnsByView.contains(key) ? views->columnsByView.value(key)
                                                                      : tableKeys(sqlite3_context_db_handle(ctx), name);
    const QByteArray out = keys.toUtf8();
    sqlite3_result_text(ctx, out.constData(), out.size(), SQLITE_TRANSIENT);
}

void freeViewKeys(void *p) { delete static_cast<ViewKeys *>(p); }
} // namespace

void registerPrimaryKeys(sqlite3 *db, const QStringList &viewKeys)
{
    auto *keys = new ViewKeys;
    for (const QString &entry : viewKeys) {
        const qsizetype bar = entry.indexOf(QLatin1Char('|'));
        if (bar > 0)
            keys->columnsByView.insert(entry.left(bar).trimmed().toUpper(), entry.mid(bar + 1).trimmed());
    }
    // SQLite frees the previous list when the function is replaced.
    if (sqlite3_create_function_v2(db, "GetPrimaryKeys", 1, SQLITE_UTF8, keys, getPrimaryKeys, nullptr, nullptr,
                                   freeViewKeys)
        != SQLITE_OK)
        throwSqliteError(db, QStringLiteral("GetPrimaryKeys"));
}

QString primaryKeyFields(const QSqlDatabase &db, const QString &table)
{
    if (!db.isOpen())
        return QString();
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("SELECT GetPrimaryKeys(?)")))
        return QString();
    q.addBindValue(table);
    if (!q.exec() || !q.next())
        return QString();
    return q.value(0).toString();
}

void reindex(Connection &connection) { connection.exec(QStringLiteral("REINDEX")); }

namespace {
// The lines of a check pragma other than "ok"; a check that cannot run
// reports SQLite's error and, through errorCode, its result code.
QStringList checkProblems(sqlite3 *db, const char *pragma, int *errorCode = nullptr)
{
    QStringList problems;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, pragma, -1, &stmt, nullptr) != SQLITE_OK) {
        if (errorCode)
            *errorCode = sqlite3_extended_errcode(db);
        return {QString::fromUtf8(sqlite3_errmsg(db))};
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const QString line = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        if (line != QLatin1String("ok"))
            problems << line;
    }
    if (rc != SQLITE_DONE) {
        if (errorCode)
            *errorCode = sqlite3_extended_errcode(db);
        problems << QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(stmt);
    return problems;
}
} // namespace

QStringList integrityProblems(sqlite3 *db) { return checkProblems(db, "PRAGMA integrity_check"); }

QStringList quickCheckProblems(sqlite3 *db) { return checkProblems(db, "PRAGMA quick_check"); }

DatabaseCheck checkDatabaseFile(const QString &file)
{
    const QFileInfo info(file);
    if (!info.exists())
        return {DatabaseCondition::Missing, QString()};
    // SQLite takes an empty file for a new database; a database of ours
    // always has its header.
    if (info.isFile() && info.size() == 0)
        return {DatabaseCondition::Damaged, QStringLiteral("empty file")};
    sqlite3 *db = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (opened != SQLITE_OK) {
        const QString why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(opened));
        const int code = db ? sqlite3_extended_errcode(db) : opened;
        sqlite3_close_v2(db);
        return {faultOfResultCode(code) == StorageFault::Damaged ? DatabaseCondition::Damaged : DatabaseCondition::Unreadable, why};
    }
    try {
        // The program's collation: the check reads tables that use it.
        prepareHandle(db, false);
    } catch (const Exception &e) {
        sqlite3_close_v2(db);
        return {DatabaseCondition::Unreadable, e.message()};
    }
    int code = SQLITE_OK;
    const QStringList problems = checkProblems(db, "PRAGMA quick_check", &code);
    sqlite3_close_v2(db);
    if (problems.isEmpty())
        return {DatabaseCondition::Sound, QString()};
    // A check that ran and listed faults, or stopped at a damaged page.
    const bool damaged = code == SQLITE_OK || faultOfResultCode(code) == StorageFault::Damaged;
    return {damaged ? DatabaseCondition::Damaged : DatabaseCondition::Unreadable, problems.first()};
}

QString engineVersion() { return QString::fromLatin1(sqlite3_libversion()); }

} // namespace platform::sql
