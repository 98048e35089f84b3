/*
 * Holds the rules for herd keys and builds the error texts that callers recognise by their fixed
 * parts. A key packs association and herd number into one integer, and the texts show it through
 * formatHerdKey.
 */
#include "norforplan/ComponentTexts.h"

namespace norforplan {

bool isValidHerdKey(qint64 herd)
{
    // The key splits at one million: 5010050 gives association 5 and number 10050. 5000000 is
    // refused because its number is 0, and 100000001 because its association is 100. The sign is
    // tested separately, since division and remainder of a negative key are not positive.
    const qint64 association = herd / 1000000;
    const qint64 number = herd % 1000000;
    return herd > 0 && association >= 1 && association <= 99 && number >= 1;
}

QString formatHerdKey(qint64 herd)
{
    if (!isValidHerdKey(herd))
        return QString::number(herd);
    return QStringLiteral("%1-%2").arg(herd / 1000000).arg(herd % 1000000);
}

QString herdNotAuthorizedText(qint64 herd)
{
    return QStringLiteral("ExceptionType:HerdNotAuthorized message=Besättning %1 saknar behörighet i NorFor")
        .arg(formatHerdKey(herd));
}

QString feedStuffNotFoundText(qint64 herd, const QString &formattedId)
{
    return QStringLiteral("ExceptionType:FeedStuffNotFound message=Fodermedel %1 finns inte i besättning %2")
        .arg(formattedId, formatHerdKey(herd));
}

QString tokenNotCoveringText(qint64 herd)
{
    return QStringLiteral("Error - DB: ExceptionType:HerdNotAuthorizedByToken message=The token: Herdid %1 "
                          "is not authorized by the token")
        .arg(formatHerdKey(herd));
}

QString tokenMissingText() { return QStringLiteral("Error - DB: Nyckel saknas eller är ogiltig"); }

QString systemErrorText(const QString &detail)
{
    return QStringLiteral("ExceptionType:Systemerror errorDescription=") + detail;
}

QString structureErrorText(const QString &detail)
{
    return QStringLiteral("ExceptionType:DatasetStructure message=") + detail;
}

void requireValidHerdKey(qint64 herd)
{
    if (!isValidHerdKey(herd))
        throw ComponentError(herdNotAuthorizedText(herd));
}

bool isNoHerdId(qint64 herd)
{
    if (herd <= 0)
        return true;
    // Both placeholders also pass isValidHerdKey, since 1987654 reads as association 1, herd
    // 987654. The validity test alone therefore does not tell them from real herds.
    for (qint64 placeholder : kNoHerdPlaceholders)
        if (herd == placeholder)
            return true;
    return false;
}

} // namespace norforplan
