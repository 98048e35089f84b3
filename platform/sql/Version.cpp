/*
 * Compares version numbers as decimals of any length and keeps the database's own version in the
 * single row of dbversion. Both sides are parsed into digit strings without padding zeros, so
 * nothing is rounded and no number overflows.
 */
#include "platform/sql/Version.h"

#include "platform/sql/Connection.h"

#include <QRegularExpression>

namespace platform::sql {

namespace {
struct Decimal {
    QString whole;      // without leading zeros
    QString fraction;   // without trailing zeros
};

Decimal parse(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*\\+?([0-9]*)(?:\\.([0-9]*))?\\s*$"));
    const QRegularExpressionMatch m = number.match(text);
    Decimal d;
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return d;   // empty or not a number: 0
    d.whole = m.captured(1);
    while (d.whole.startsWith(QLatin1Char('0')))
        d.whole.remove(0, 1);
    // Trailing zeros go so that 6.4 and 6.40 compare equal.
    d.fraction = m.captured(2);
    while (d.fraction.endsWith(QLatin1Char('0')))
        d.fraction.chop(1);
    return d;
}
} // namespace

int compareVersions(const QString &a, const QString &b)
{
    const Decimal x = parse(a), y = parse(b);
    // Without leading zeros the longer whole part is the larger: 10 is above 9, though "10" sorts
    // before "9" as text.
    if (x.whole.size() != y.whole.size())
        return x.whole.size() < y.whole.size() ? -1 : 1;
    if (const int c = x.whole.compare(y.whole))
        return c < 0 ? -1 : 1;
    const int c = x.fraction.compare(y.fraction);   // digit by digit, shorter is smaller when a prefix
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QString readVersion(Connection &connection)
{
    try {
        const QVariant v = connection.scalar(QStringLiteral("SELECT version FROM dbversion WHERE id = 1"));
        return v.isNull() ? QString() : v.toString();
    } catch (...) {
        // A database without the table reads as an empty version, which compares as 0, so every
        // section tagged above 0 applies.
        return QString();
    }
}

void stampVersion(Connection &connection, const QString &version)
{
    connection.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS dbversion ("
                                   "id INTEGER PRIMARY KEY CHECK (id = 1), version TEXT NOT NULL)"));
    connection.exec(QStringLiteral("INSERT OR REPLACE INTO dbversion (id, version) VALUES (1, ?)"), {version});
}

} // namespace platform::sql
