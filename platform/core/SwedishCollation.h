#pragma once
// Swedish, case-insensitive text order: the order of the "SV_CI" collation of
// every database connection, of the " CIS" indexes of data sets and of their
// case-insensitive look-ups.
//
// Letters compare by their base letter without regard to case, with å, ä, ö
// after z (in that order); æ counts as ä, ø as ö, ü as y, and other accented
// letters as their base letter (é as e). Texts that are equal so far are told
// apart by their accents (e before é, ä before æ), never by case, so "Åsa" and
// "åsa" are equal, "Ekö" sorts before "Éko" only through the third letter.

#include <QByteArray>
#include <QStringView>

namespace platform {

// < 0, 0 or > 0 as a sorts before, equal to or after b.
int SwedishCompare(QStringView a, QStringView b);

// A key whose byte order (memcmp, shorter first on a common prefix) is the
// order of SwedishCompare; equal texts give equal keys.
QByteArray SwedishSortKey(QStringView text);

// Case-insensitive equality in the same sense (SwedishCompare == 0).
inline bool SwedishEquals(QStringView a, QStringView b) { return SwedishCompare(a, b) == 0; }

} // namespace platform
