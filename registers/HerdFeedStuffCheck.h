#pragma once
// The feedstuff check that runs before the user leaves the herd feedstuff
// table: one line for every herd feedstuff (mixtures included) that lacks
// what the ration calculation needs, or whose region is incomplete.

#include <QString>
#include <QStringList>

class TNorForData;

namespace registers {

// "<ShortName> saknas för fodermedel: <identity>" (the parameter id when the
// parameter is not in the FST parameters).
QString MissingValueText(TNorForData &norFor, const QString &parameterId, const QString &identity);

// The lines of the check over every row of the herd list (without its
// filter), in list order; a row that raises contributes no further lines.
QStringList FeedStuffCheckLines(TNorForData &norFor);

} // namespace registers
