#include "reports/centre/RecipeConditions.h"

#include "CommonSql/ExtUtils.h"
#include "CommonSql/FormatSettings.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
bool isSet(const QVariant &v) { return v.isValid() && !v.isNull() && !v.toString().isEmpty(); }
} // namespace

bool RecipeAltOrderHolds(const std::array<int, 4> &a)
{
    for (int i = 1; i < 4; ++i) {
        if (a[i] > 0 && a[i - 1] <= 0)
            return false;
        if (a[i] > 0 && a[i] < a[i - 1])
            return false;
    }
    return true;
}

QString RecipeAltOrderMessage(const QString &valueName)
{
    const QString kind = valueName == u"ANKOR"_s     ? u"Antal kor"_s
                         : valueName == u"VIKGTOT"_s ? u"Kg totalt"_s
                                                     : u"Blandningsprocent"_s;
    return u"Alt 1-4 för %1 måste anges i stigande ordning"_s.arg(kind);
}

QString VaryingDmCheck(int interval, int count, const QString &dmText)
{
    if (interval == 0)
        return u"Utskriftsintervall TS-halt måste anges"_s;
    if (interval > 10)
        return u"Max 10 % i utskriftsintervall TS-halt"_s;
    if (count == 0)
        return u"Antal över/under aktuell TS-halt måste anges"_s;
    if (count > 5)
        return u"Max 5 över/under aktuell TS-halt"_s;
    double value = 0;
    if (dmText.trimmed().isEmpty() || !TryTextToFloat(dmText.trimmed(), value))
        return {};
    const double d = RoundToDecimals(0, value);
    if (d + interval * count > 100)
        return u"Intervallet av TS-halter överstiger 100%"_s;
    if (d - interval * count < 0)
        return u"Intervallet av TS-halter understiger 0%"_s;
    return {};
}

QVariant GroupKgPerCow(const QVariant &total, const QVariant &cows)
{
    const double t = isSet(total) ? std::trunc(total.toDouble()) : 0;
    const int n = isSet(cows) ? cows.toInt() : 0;
    if (t <= 0 || n <= 0)
        return {};
    return RoundToDecimals(1, t / n);
}

QVariant GroupTotalKg(const QVariant &cows, const QVariant &kgPerCow)
{
    if (!isSet(cows) || !isSet(kgPerCow))
        return {};
    return cows.toDouble() * kgPerCow.toDouble();
}
