#include "SchemaFixture.h"
#include "TestSupport.h"
#include "platform/sql/Instance.h"
#include "platform/sql/Script.h"
#include "platform/sql/Version.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <algorithm>

namespace schematest {

Db::Db(const QString &instanceFolder, const QString &database)
{
    const platform::sql::Instance instance(instanceFolder);
    instance.create(database);
    conn_.open(instance, database);
}

QString Db::exec(const QString &sql)
{
    QSqlQuery q(conn_.database());
    if (!q.exec(sql))
        return q.lastError().text();
    return QString();
}

// A NULL in the first column gives a valid but null variant, while a failed statement or an empty
// result gives an invalid one; the view tests rely on isValid() to tell them apart.
QVariant Db::scalar(const QString &sql)
{
    QSqlQuery q(conn_.database());
    if (q.exec(sql) && q.next())
        return q.value(0);
    return QVariant();
}

std::vector<QVariantList> Db::rows(const QString &sql)
{
    std::vector<QVariantList> out;
    QSqlQuery q(conn_.database());
    if (!q.exec(sql))
        return out;
    while (q.next()) {
        QVariantList r;
        for (int i = 0; i < q.record().count(); ++i)
            r << q.value(i);
        out.push_back(r);
    }
    return out;
}

std::map<QString, ColumnInfo> tableColumns(Db &db, const QString &table)
{
    std::map<QString, ColumnInfo> out;
    // A table that does not exist yields no rows and so an empty map. The default is the SQL text
    // of the declaration, so a string default keeps its quotes.
    for (const QVariantList &r : db.rows(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
        ColumnInfo c;
        c.name = r.at(1).toString().toUpper();
        c.type = r.at(2).toString().toUpper();
        c.notNull = r.at(3).toInt() != 0;
        c.pk = r.at(5).toInt();
        c.defaultValue = r.at(4).toString();
        out[c.name] = c;
    }
    return out;
}

QStringList primaryKey(Db &db, const QString &table)
{
    std::vector<std::pair<int, QString>> keys;
    for (const auto &[name, c] : tableColumns(db, table))
        if (c.pk > 0)
            keys.emplace_back(c.pk, name);
    // The map is ordered by name, so the key order has to be restored: B at position 1 and A at 2
    // arrive as A, B and leave as B, A.
    std::sort(keys.begin(), keys.end());
    QStringList out;
    for (const auto &k : keys)
        out << k.second;
    return out;
}

std::vector<std::vector<IndexColumn>> tableIndexes(Db &db, const QString &table)
{
    std::vector<std::vector<IndexColumn>> out;
    // index_list also names the automatic indexes behind PRIMARY KEY and UNIQUE constraints, but
    // has no entry for an INTEGER PRIMARY KEY, which is the rowid itself.
    for (const QVariantList &ix : db.rows(QStringLiteral("PRAGMA index_list(%1)").arg(table))) {
        std::vector<IndexColumn> cols;
        for (const QVariantList &c : db.rows(QStringLiteral("PRAGMA index_xinfo(\"%1\")").arg(ix.at(1).toString()))) {
            if (c.at(5).toInt() == 0)   // auxiliary column (the rowid)
                continue;
            cols.push_back({c.at(2).toString().toUpper(), c.at(3).toInt() != 0, c.at(4).toString().toUpper()});
        }
        out.push_back(cols);
    }
    return out;
}

QStringList objectNames(Db &db, const QString &type)
{
    QStringList out;
    for (const QVariantList &r : db.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = '%1' "
                                                        "AND name NOT LIKE 'sqlite_%' ORDER BY name").arg(type)))
        out << r.at(0).toString().toLower();
    return out;
}

QStringList schemaSql(Db &db)
{
    QStringList out;
    for (const QVariantList &r : db.rows(QStringLiteral("SELECT type, name, sql FROM sqlite_master")))
        out << r.at(0).toString() + QLatin1Char(' ') + r.at(1).toString() + QLatin1Char(' ') + r.at(2).toString();
    // Sorting makes two databases compare equal whatever order their objects were created in.
    out.sort();
    return out;
}

QString dbVersion(Db &db)
{
    return platform::sql::readVersion(db.conn());
}

QString runScript(Db &db, const QString &path)
{
    try {
        platform::sql::runScriptFile(db.conn(), path);
        return QString();
    } catch (const platform::Exception &e) {
        return e.message();
    }
}

std::vector<QStringList> readTsv(const QString &relativePath)
{
    std::vector<QStringList> out;
    QFile f(testsupport::sourceDir() + QLatin1Char('/') + relativePath);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Empty fields are kept, so trailing tabs count towards the size of a row.
        out.push_back(line.split(QLatin1Char('\t')));
    }
    return out;
}

QString sqlDir()
{
    return testsupport::sourceDir() + QStringLiteral("/sql");
}

} // namespace schematest
