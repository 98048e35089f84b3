#pragma once
// Damage done to a database file the way a disk or a careless copy does it:
// a 4 KB page of zeros in the middle, the file cut to half its size, or every
// byte zero. The file must be closed (no connection, no -wal left behind).

#include <QByteArray>
#include <QFile>
#include <QString>

namespace testsupport {

enum class Damage { ZeroPageInMiddle, CutToHalf, AllZero };

inline const char *damageName(Damage d)
{
    switch (d) {
    case Damage::ZeroPageInMiddle: return "zero page in the middle";
    case Damage::CutToHalf: return "cut to half";
    case Damage::AllZero: return "all zero";
    }
    return "";
}

// False when the file cannot be damaged so (missing, too small).
inline bool damageFile(const QString &path, Damage damage)
{
    constexpr qint64 Page = 4096;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const qint64 size = f.size();
    if (size < 4 * Page)
        return false;
    switch (damage) {
    case Damage::ZeroPageInMiddle:
        return f.seek((size / Page / 2) * Page) && f.write(QByteArray(Page, '\0')) == Page;
    case Damage::CutToHalf:
        return f.resize((size / Page / 2) * Page);
    case Damage::AllZero:
        return f.seek(0) && f.write(QByteArray(size, '\0')) == size;
    }
    return false;
}

} // namespace testsupport
