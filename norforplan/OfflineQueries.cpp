/*
 * Builds the SQL text and the bound values of the read procedures side by side, and runs them
 * through runStatement(). Placeholders are positional, so each helper that adds a question mark to
 * the text must add its value at the same point in the order. Parameter ids used as column names
 * cannot be bound; they are checked and quoted instead. The statement builders can be used alone,
 * while the Find functions only build and run.
 */
#include "norforplan/OfflineQueries.h"

#include "norforplan/OfflineSchema.h"
#include "platform/core/Exceptions.h"
#include "platform/sql/Sqlite.h"

#include <QSqlError>

namespace norforplan {
namespace {

qint64 parseNumber(const QString &text, const char *what)
{
    bool ok = false;
    // Surrounding blanks are accepted; empty text, fractions and numbers beyond 64 bits leave ok
    // false and raise.
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw platform::EDatabaseError(
            QStringLiteral("Fel vid omvandling av '%1' till ett tal (%2)").arg(text, QString::fromLatin1(what)));
    return n;
}

QString recordColumns(const TableDef &t, const QString &alias)
{
    QStringList cols;
    for (const auto &c : t.columns)
        cols << alias + QLatin1Char('.') + quotedIdentifier(c.name);
    return cols.join(QLatin1String(", "));
}

// Parameter ids of the set that do not coincide with a record column of the table.
QStringList pivotIds(QSqlDatabase db, const QString &setName, const TableDef &t)
{
    QStringList ids;
    // A parameter named like a record column would give the result two columns of one name, and a
    // look-up by name could then find the wrong one. FeedStuffID_1 is excluded for the same
    // reason, since the herd query adds it as an alias.
    for (const QString &id : setParameterIds(db, setName))
        if (!t.column(id) && id.compare(QLatin1String("FeedStuffID_1"), Qt::CaseInsensitive) != 0)
            ids << id;
    return ids;
}

// "LEFT JOIN (SELECT FeedStuffID, MAX(CASE WHEN FSTParameterID = ? THEN Value END) AS "id", ...
//  FROM <values> [filter] GROUP BY FeedStuffID) p ON p.FeedStuffID = f.FeedStuffID"
QString pivotJoin(const QStringList &ids, const QString &valueSource, QVariantList &values)
{
    QStringList cases;
    for (const QString &id : ids) {
        // The key of the value tables allows one row per feedstuff and parameter, so MAX merely
        // picks that value out of the NULLs the CASE gives for the other rows. A feedstuff without
        // the parameter gets NULL. The id appears twice: bound for the comparison, quoted as the
        // column name.
        cases << QStringLiteral("MAX(CASE WHEN v.FSTParameterID = ? THEN v.Value END) AS %1").arg(quotedIdentifier(id));
        values << id;
    }
    // The LEFT JOIN keeps feedstuffs that have no parameter values at all. The ids must not be
    // empty, or the select list would end in a stray comma; callers check this first.
    return QStringLiteral(" LEFT JOIN (SELECT v.FeedStuffID, %1 FROM %2 GROUP BY v.FeedStuffID) p"
                          " ON p.FeedStuffID = f.FeedStuffID")
        .arg(cases.join(QLatin1String(", ")), valueSource);
}

QString pivotColumns(const QStringList &ids)
{
    QString s;
    for (const QString &id : ids)
        s += QStringLiteral(", p.%1").arg(quotedIdentifier(id));
    return s;
}

// Restricts parameter values to a set: an empty set name keeps every parameter.
QString setFilter(const QString &setName, QVariantList &values, const QString &column)
{
    if (setName.trimmed().isEmpty())
        return {};
    values << setName.trimmed();
    // Begins with AND, so the statement must already have a WHERE clause. An unknown set name
    // matches no parameter and therefore gives no rows, unlike an empty name.
    return QStringLiteral(" AND %1 IN (SELECT s.FSTParameterID FROM FSTParameterSetting s WHERE s.SetName = ?)")
        .arg(column);
}

} // namespace

qint64 parseHerdId(const QString &herdId) { return parseNumber(herdId, "HerdID"); }

QStringList setParameterIds(QSqlDatabase db, const QString &setName)
{
    QStringList ids;
    if (setName.trimmed().isEmpty())
        return ids;
    QSqlQuery q(db);
    // The LEFT JOIN keeps a setting whose parameter has no FSTParameter row; its SortOrder is then
    // NULL, which SQLite sorts first.
    q.prepare(QStringLiteral("SELECT s.FSTParameterID FROM FSTParameterSetting s "
                             "LEFT JOIN FSTParameter p ON p.FSTParameterID = s.FSTParameterID "
                             "WHERE s.SetName = ? ORDER BY p.SortOrder, s.FSTParameterID"));
    q.addBindValue(setName.trimmed());
    if (!q.exec())
        throw platform::EDatabaseError(platform::sql::queryFailureText(q));
    while (q.next()) {
        const QString id = q.value(0).toString();
        // The reference loader admits only plain ids; anything else never becomes a column.
        if (isPlainIdentifier(id) && !ids.contains(id, Qt::CaseInsensitive))
            ids << id;
    }
    return ids;
}

QSqlQuery runStatement(QSqlDatabase db, const SqlStatement &statement)
{
    QSqlQuery q(db);
    if (!q.prepare(statement.sql))
        throw platform::EDatabaseError(platform::sql::queryFailureText(q));
    // Values are bound in list order to the question marks from left to right.
    for (const QVariant &v : statement.values)
        q.addBindValue(v);
    if (!q.exec())
        throw platform::EDatabaseError(platform::sql::queryFailureText(q));
    return q;
}

SqlStatement findNorForFeedStuffsStatement(QSqlDatabase db, const QString &setName)
{
    const TableDef &t = norForFeedStuffTable();
    const QStringList ids = pivotIds(db, setName, t);
    SqlStatement s;
    s.sql = QStringLiteral("SELECT ") + recordColumns(t, QStringLiteral("f")) + pivotColumns(ids)
          + QStringLiteral(" FROM NorForFeedStuff f");
    if (!ids.isEmpty())
        s.sql += pivotJoin(ids, QStringLiteral("NorForParameterValue v"), s.values);
    s.sql += QStringLiteral(" ORDER BY f.FormattedFeedStuffID");
    return s;
}

QSqlQuery FindNorForFeedStuffs(QSqlDatabase db, const QString &setName)
{
    return runStatement(db, findNorForFeedStuffsStatement(db, setName));
}

SqlStatement findNorForParameterValuesStatement(const QString &setName)
{
    SqlStatement s;
    // The always-true condition gives setFilter() a WHERE to extend, whether or not it adds
    // anything.
    s.sql = QStringLiteral("SELECT v.FeedStuffID, v.FSTParameterID, v.OriginID, v.NoOfAnalysis, v.Deviation, v.Value "
                           "FROM NorForParameterValue v WHERE 1 = 1")
          + setFilter(setName, s.values, QStringLiteral("v.FSTParameterID"))
          + QStringLiteral(" ORDER BY v.FeedStuffID, v.FSTParameterID");
    return s;
}

QSqlQuery FindNorForParameterValues(QSqlDatabase db, const QString &setName)
{
    return runStatement(db, findNorForParameterValuesStatement(setName));
}

SqlStatement findHerdFeedStuffsStatement(QSqlDatabase db, const QString &herdId, const QString &setName)
{
    const qint64 herd = parseHerdId(herdId);
    const TableDef &t = herdFeedStuffTable();
    const QStringList ids = pivotIds(db, setName, t);
    SqlStatement s;
    s.sql = QStringLiteral("SELECT ") + recordColumns(t, QStringLiteral("f"))
          + QStringLiteral(", f.FeedStuffID AS FeedStuffID_1") + pivotColumns(ids)
          + QStringLiteral(" FROM HerdFeedStuff f");
    if (!ids.isEmpty()) {
        s.sql += pivotJoin(ids,
                           QStringLiteral("HerdParameterValue v JOIN HerdFeedStuff h ON h.FeedStuffID = v.FeedStuffID"
                                          " WHERE h.HerdID = ?"),
                           s.values);
        // The subquery's herd comes after the pivot ids and before the outer herd. With two
        // parameter ids and herd 5010050 the values are id1, id2, 5010050, 5010050; without pivot
        // columns only the last remains.
        s.values << herd;
    }
    s.sql += QStringLiteral(" WHERE f.HerdID = ? ORDER BY f.FormattedFeedStuffID");
    s.values << herd;
    return s;
}

QSqlQuery FindHerdFeedStuffs(QSqlDatabase db, const QString &herdId, const QString &setName)
{
    return runStatement(db, findHerdFeedStuffsStatement(db, herdId, setName));
}

SqlStatement findHerdParameterValuesStatement(const QString &herdId, const QString &setName)
{
    SqlStatement s;
    s.sql = QStringLiteral("SELECT v.FeedStuffID, v.FSTParameterID, v.OriginID, v.Value "
                           "FROM HerdParameterValue v JOIN HerdFeedStuff h ON h.FeedStuffID = v.FeedStuffID "
                           "WHERE h.HerdID = ?");
    // Must be added before setFilter() runs, because the herd's placeholder stands ahead of the
    // set name's.
    s.values << parseHerdId(herdId);
    s.sql += setFilter(setName, s.values, QStringLiteral("v.FSTParameterID"));
    s.sql += QStringLiteral(" ORDER BY v.FeedStuffID, v.FSTParameterID");
    return s;
}

QSqlQuery FindHerdParameterValues(QSqlDatabase db, const QString &herdId, const QString &setName)
{
    return runStatement(db, findHerdParameterValuesStatement(herdId, setName));
}

SqlStatement findIngredientsStatement(const QString &herdId, const QString &feedStuffId)
{
    SqlStatement s;
    // The herd is checked on the mixture, not on the ingredient. An id belonging to another herd's
    // mixture thus gives no rows.
    s.sql = QStringLiteral("SELECT i.FeedMixtureID, i.FeedStuffID, i.Amount, i.MixOrder "
                           "FROM Ingredient i JOIN HerdFeedStuff m ON m.FeedStuffID = i.FeedMixtureID "
                           "WHERE m.HerdID = ?");
    s.values << parseHerdId(herdId);
    if (!feedStuffId.trimmed().isEmpty()) {
        s.sql += QStringLiteral(" AND i.FeedMixtureID = ?");
        s.values << parseNumber(feedStuffId, "FeedStuffID");
    }
    s.sql += QStringLiteral(" ORDER BY i.FeedMixtureID, i.MixOrder, i.FeedStuffID");
    return s;
}

QSqlQuery FindIngredients(QSqlDatabase db, const QString &herdId, const QString &feedStuffId)
{
    return runStatement(db, findIngredientsStatement(herdId, feedStuffId));
}

} // namespace norforplan
