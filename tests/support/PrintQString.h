#pragma once
// Readable QString values in test failure messages (one definition for every test helper
// header, so that a test program's sources can be compiled together in one batch).
#include <QString>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
