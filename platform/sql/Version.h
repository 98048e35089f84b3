#pragma once
// Database structure versions. Each database keeps its version in the one-row
// table `dbversion`; the update scripts stamp it after each version-tagged
// section, the rebuild program after converting. Versions compare as decimal
// numbers ("6.4" above "6.36", "10.00" above "9.99"); an empty or non-numeric
// version counts as 0. Whether a structure is current stays the exact text
// equality of the program's and the database's version (callers decide).

#include <QString>

namespace platform::sql {

class Connection;

inline constexpr const char *VersionTable = "dbversion";

// < 0, 0, > 0 as a is below, equal to or above b as decimal numbers.
int compareVersions(const QString &a, const QString &b);

// The stamped version; empty when the table or its row is missing or on any error.
QString readVersion(Connection &connection);
// Writes the version into the one-row table (created when missing). Throws.
void stampVersion(Connection &connection, const QString &version);

} // namespace platform::sql
