#include "platform/core/SwedishCollation.h"

#include <QChar>
#include <QString>

#include <array>
#include <memory>

namespace platform {
namespace {

struct Weights {
    std::array<quint32, 0x10000> primary;    // 0: ignorable (combining marks)
    std::array<char16_t, 0x10000> secondary; // the case-folded character
};

constexpr char16_t kARing = 0x00E5, kADiaeresis = 0x00E4, kODiaeresis = 0x00F6;

// The base letter that decides the primary order, already lower case.
char16_t baseLetter(char16_t c, int depth = 0)
{
    const QChar folded = QChar(c).toCaseFolded();
    char16_t f = folded.unicode();
    switch (f) {
    case kARing:
    case kADiaeresis:
    case kODiaeresis:
        return f;
    case 0x00E6: // æ
        return kADiaeresis;
    case 0x00F8: // ø
        return kODiaeresis;
    case 0x00FC: // ü
        return u'y';
    default:
        break;
    }
    if (depth < 4 && folded.decompositionTag() == QChar::Canonical) {
        const QString d = folded.decomposition();
        if (!d.isEmpty() && d.front().unicode() != f)
            return baseLetter(d.front().unicode(), depth + 1);
    }
    return f;
}

quint32 primaryWeight(char16_t c)
{
    if (QChar(c).isMark())
        return 0;
    const char16_t base = baseLetter(c);
    switch (base) {
    case kARing:
        return 0x7B + 1;
    case kADiaeresis:
        return 0x7C + 1;
    case kODiaeresis:
        return 0x7D + 1;
    default:
        return base <= u'z' ? quint32(base) + 1 : quint32(base) + 4;
    }
}

const Weights &weights()
{
    static const std::unique_ptr<Weights> table = [] {
        auto w = std::make_unique<Weights>();
        for (quint32 c = 0; c < 0x10000; ++c) {
            const auto ch = static_cast<char16_t>(c);
            w->primary[c] = primaryWeight(ch);
            w->secondary[c] = QChar(ch).toCaseFolded().unicode();
        }
        return w;
    }();
    return *table;
}

} // namespace

int SwedishCompare(QStringView a, QStringView b)
{
    const Weights &w = weights();
    qsizetype i = 0, j = 0;
    const qsizetype na = a.size(), nb = b.size();
    for (;;) {
        while (i < na && w.primary[a[i].unicode()] == 0)
            ++i;
        while (j < nb && w.primary[b[j].unicode()] == 0)
            ++j;
        if (i == na || j == nb)
            break;
        const quint32 pa = w.primary[a[i].unicode()], pb = w.primary[b[j].unicode()];
        if (pa != pb)
            return pa < pb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < na)
        return 1;
    if (j < nb)
        return -1;
    const qsizetype n = std::min(na, nb);
    for (qsizetype k = 0; k < n; ++k) {
        const char16_t sa = w.secondary[a[k].unicode()], sb = w.secondary[b[k].unicode()];
        if (sa != sb)
            return sa < sb ? -1 : 1;
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

QByteArray SwedishSortKey(QStringView text)
{
    const Weights &w = weights();
    QByteArray key;
    key.reserve(text.size() * 5 + 3);
    for (QChar c : text) {
        const quint32 p = w.primary[c.unicode()];
        if (p == 0)
            continue;
        key.append(static_cast<char>((p >> 16) & 0xFF));
        key.append(static_cast<char>((p >> 8) & 0xFF));
        key.append(static_cast<char>(p & 0xFF));
    }
    key.append(3, '\0');
    for (QChar c : text) {
        const char16_t s = w.secondary[c.unicode()];
        key.append(static_cast<char>(s >> 8));
        key.append(static_cast<char>(s & 0xFF));
    }
    return key;
}

} // namespace platform
