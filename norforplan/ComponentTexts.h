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

// The forms of the component's other errors. The program's error cleaner takes
// their prefixes away, so the user reads the detail alone.
QString systemErrorText(const QString &detail);      // "ExceptionType:Systemerror errorDescription=" + detail
QString structureErrorText(const QString &detail);   // "ExceptionType:DatasetStructure message=" + detail

// Raises ComponentError(herdNotAuthorizedText) unless the key is valid.
void requireValidHerdKey(qint64 herd);

} // namespace norforplan
