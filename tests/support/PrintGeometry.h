#pragma once
// Readable rectangles and sizes in test failure messages (inline, for every test
// program's sources compiled together in one batch).
#include <QRect>
#include <QSize>
#include <ostream>

inline void PrintTo(const QRect &r, std::ostream *os)
{
    *os << r.width() << 'x' << r.height() << (r.x() < 0 ? "" : "+") << r.x() << (r.y() < 0 ? "" : "+") << r.y();
}
inline void PrintTo(const QSize &s, std::ostream *os) { *os << s.width() << 'x' << s.height(); }
