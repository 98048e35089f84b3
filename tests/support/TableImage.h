#pragma once
// The rows of a table as text, one line a row in the order of storage: two
// images compare equal when nothing of the table was written in between.

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace testsupport {

// `connection` answers query(sql) with a QSqlQuery (the program's connections).
template <class Connection>
QStringList TableImage(Connection &connection, const QString &table)
{
    QStringList rows;
    // the name is looked up as a bound value; only a table that exists is named in the query
    QSqlQuery known = connection.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"),
                                       {table});
    if (!known.next())
        return {QStringLiteral("<no table %1>").arg(table)};
    const QString name = known.value(0).toString().replace(QLatin1Char('"'), QStringLiteral("\"\""));
    QSqlQuery q = connection.query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(name));
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// The images of several tables, one after the other.
template <class Connection>
QStringList TableImages(Connection &connection, const QStringList &tables)
{
    QStringList rows;
    for (const QString &table : tables)
        rows << QStringLiteral("[") + table + QStringLiteral("]") << TableImage(connection, table);
    return rows;
}

} // namespace testsupport
