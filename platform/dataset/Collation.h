#pragma once
// Sort keys of texts for the data sets' orders: Swedish order (å ä ö after z),
// case-insensitive for " CIS" fields; case-sensitive orders put a lower-case
// letter before its upper-case form, as the platform's string comparison did.

#include <QByteArray>
#include <QStringView>

namespace platform::ds::detail {

QByteArray TextSortKey(QStringView text, bool caseInsensitive);
int CompareText(QStringView a, QStringView b, bool caseInsensitive);

} // namespace platform::ds::detail
