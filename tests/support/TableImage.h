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
    QSqlQuery q = connection.query(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY rowid"));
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
