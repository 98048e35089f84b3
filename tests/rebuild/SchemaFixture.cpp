#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>

namespace schematest {

namespace {

// Swedish order without regard to case: a-z, then å, ä, ö (æ sorts as ä, ø as ö).
int swedishWeight(QChar c)
{
    const QChar l = c.toLower();
    switch (l.unicode()) {
    case 0x00E5: return 'z' + 1;           // å
    case 0x00E4: case 0x00E6: return 'z' + 2; // ä æ
    case 0x00F6: case 0x00F8: return 'z' + 3; // ö ø
    default: return l.unicode() < 'z' + 1 ? l.unicode() : l.unicode() + 3;
    }
}

int svCiCompare(void *, int n1, const void *p1, int n2, const void *p2)
{
    const QString a = QString::fromUtf8(static_cast<const char *>(p1), n1);
    const QString b = QString::fromUtf8(static_cast<const char *>(p2), n2);
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        const int d = swedishWeight(a.at(i)) - swedishWeight(b.at(i));
        if (d != 0)
            return d < 0 ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

sqlite3 *handleOf(QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.data());
}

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

Db::Db(const QString &file)
{
    static std::atomic<int> counter{0};
    name_ = QStringLiteral("schematest-%1").arg(++counter);
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db_.setDatabaseName(file);
    if (db_.open()) {
        if (sqlite3 *h = handleOf(db_))
            sqlite3_create_collation_v2(h, "SV_CI", SQLITE_UTF8, nullptr, svCiCompare, nullptr);
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
}

Db::~Db()
{
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

QString Db::exec(const QString &sql)
{
    QSqlQuery q(db_);
    if (!q.exec(sql))
        return q.lastError().text();
    return QString();
}

QVariant Db::scalar(const QString &sql)
{
    QSqlQuery q(db_);
    if (q.exec(sql) && q.next())
        return q.value(0);
    return QVariant();
}

std::vector<QVariantList> Db::rows(const QString &sql)
{
    std::vector<QVariantList> out;
    QSqlQuery q(db_);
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

    sqlite3 *h = handleOf(db.conn());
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
