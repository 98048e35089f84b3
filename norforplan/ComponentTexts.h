#pragma once
// The component's version and the texts of its errors that callers recognise.

#include "norforplan/ComponentError.h"

#include <QString>

namespace norforplan {

// The component's own version (GetVersion); our component never offers a newer one.
inline constexpr const char *kComponentVersion = "1.0.0";

// Association 1..99 and herd number 1..999999: association x 1,000,000 + herd.
bool isValidHerdKey(qint64 herd);
// "5-10050" for 5010050; the number itself when it is no valid herd key.
QString formatHerdKey(qint64 herd);

// The herd is not granted (invalid key or on the server store's deny list). Holds "HerdNotAuthorized".
QString herdNotAuthorizedText(qint64 herd);
// A granted herd has no feedstuff (or mixture) of that formatted id. Holds "FeedStuffNotFound".
QString feedStuffNotFoundText(qint64 herd, const QString &formattedId);
// The synchronisation token does not cover the herd; worded for the program's service-error rewrite
// ("Error - DB:", "ExceptionType:", "HerdNotAuthorizedByToken", "token", "Herdid", "message=The",
// "is not authorized by the token").
QString tokenNotCoveringText(qint64 herd);
// No token was given.
QString tokenMissingText();
// The herd ids a synchronisation run sends when no herd is chosen: -1 (and any id not above 0) and
// the placeholders of the two user categories that work with other people's herds. They ask for the
// reference data only.
inline constexpr qint64 kNoHerdPlaceholders[] = {1987654, 90123456};
bool isNoHerdId(qint64 herd);

// The forms of the component's other errors. The program's error cleaner takes
// their prefixes away, so the user reads the detail alone.
// Any other failure below an operation (a locked or damaged store, a database error) carries the
// system form, so that callers that look for "Exception" see it.
QString systemErrorText(const QString &detail);      // "ExceptionType:Systemerror errorDescription=" + detail
QString structureErrorText(const QString &detail);   // "ExceptionType:DatasetStructure message=" + detail

// Raises ComponentError(herdNotAuthorizedText) unless the key is valid.
void requireValidHerdKey(qint64 herd);

} // namespace norforplan
