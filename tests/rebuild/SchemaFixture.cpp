#include "SchemaFixture.h"
#include "TestSupport.h"
#include "platform/sql/Instance.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>

namespace schematest {

namespace {

QString sqliteExec(sqlite3 *h, const QString &sql)
{
    char *err = nullptr;
    const int rc = sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc == SQLITE_OK)
        return QString();
    QString text = err ? QString::fromUtf8(err) : QStringLiteral("error %1").arg(rc);
    sqlite3_free(err);
    return text;
}

double versionNumber(const QString &v)
{
    bool ok = false;
    const double d = v.trimmed().toDouble(&ok);
    return ok ? d : 0.0;
}

} // namespace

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
    std::sort(keys.begin(), keys.end());
    QStringList out;
    for (const auto &k : keys)
        out << k.second;
    return out;
}

std::vector<std::vector<IndexColumn>> tableIndexes(Db &db, const QString &table)
{
    std::vector<std::vector<IndexColumn>> out;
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
    out.sort();
    return out;
}

QString dbVersion(Db &db)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT version FROM dbversion"));
    return v.isValid() ? v.toString() : QString();
}

int compareVersions(const QString &a, const QString &b)
{
    const double x = versionNumber(a), y = versionNumber(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

QString runScript(Db &db, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("cannot read ") + path;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));

    struct Section {
        QString version;   // empty for the part before the first section
        QStringList batches;
    };
    static const QRegularExpression sectionLine(QStringLiteral("^--\\s*version\\s+(\\S+)\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
    std::vector<Section> sections(1);
    QString current;
    auto endBatch = [&]() {
        if (!current.trimmed().isEmpty())
            sections.back().batches << current;
        current.clear();
    };
    for (const QString &line : lines) {
        const QString t = line.trimmed();
        if (t.compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
            endBatch();
            continue;
        }
        const auto m = sectionLine.match(t);
        if (m.hasMatch()) {
            endBatch();
            sections.push_back({m.captured(1), {}});
            continue;
        }
        current += line + QLatin1Char('\n');
    }
    endBatch();

    sqlite3 *h = db.conn().handle();
    if (!h)
        return QStringLiteral("no sqlite handle");
    QString err = sqliteExec(h, QStringLiteral("BEGIN"));
    if (!err.isEmpty())
        return err;
    for (const Section &s : sections) {
        if (!s.version.isEmpty() && compareVersions(dbVersion(db), s.version) >= 0)
            continue;
        for (const QString &b : s.batches) {
            // a batch that holds only comments is skipped
            bool onlyComments = true;
            for (const QString &l : b.split(QLatin1Char('\n')))
                if (!l.trimmed().isEmpty() && !l.trimmed().startsWith(QLatin1String("--")))
                    onlyComments = false;
            if (onlyComments)
                continue;
            err = sqliteExec(h, b);
            if (!err.isEmpty()) {
                sqliteExec(h, QStringLiteral("ROLLBACK"));
                return err + QStringLiteral("\nin batch:\n") + b.left(400);
            }
        }
        if (!s.version.isEmpty()) {
            err = sqliteExec(h, QStringLiteral("CREATE TABLE IF NOT EXISTS dbversion (version TEXT NOT NULL);"
                                               "DELETE FROM dbversion;"
                                               "INSERT INTO dbversion (version) VALUES ('%1')").arg(s.version));
            if (!err.isEmpty()) {
                sqliteExec(h, QStringLiteral("ROLLBACK"));
                return err;
            }
        }
    }
    return sqliteExec(h, QStringLiteral("COMMIT"));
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
        out.push_back(line.split(QLatin1Char('\t')));
    }
    return out;
}

QString sqlDir()
{
    return testsupport::sourceDir() + QStringLiteral("/sql");
}

} // namespace schematest
