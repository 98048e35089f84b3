#include "platform/dataset/Collation.h"

#include <QHash>

#if __has_include("platform/core/SwedishCollation.h")
#include "platform/core/SwedishCollation.h"
#else
#define QUELMIRA_LOCAL_SWEDISH_ORDER
#endif

#include <QChar>
#include <QString>

#ifdef QUELMIRA_LOCAL_SWEDISH_ORDER
// Until the core's Swedish collation is at hand: base letters without regard
// to case, å ä ö after z (æ as ä, ø as ö, ü as y), then the folded text.
namespace platform {
namespace {
char16_t swedishBase(QChar c)
{
    const char16_t f = c.toCaseFolded().unicode();
    switch (f) {
    case 0x00E5: return 0x7B;
    case 0x00E4: case 0x00E6: return 0x7C;
    case 0x00F6: case 0x00F8: return 0x7D;
    case 0x00FC: return u'y';
    default: break;
    }
    const QString d = QChar(f).decomposition();
    if (!d.isEmpty() && QChar(f).decompositionTag() == QChar::Canonical)
        return d.front().toCaseFolded().unicode();
    return f;
}
} // namespace
QByteArray SwedishSortKey(QStringView text)
{
    QByteArray key;
    for (QChar c : text) {
        const char16_t b = swedishBase(c);
        key.append(char(b >> 8)).append(char(b & 0xFF));
    }
    key.append(2, '\0');
    for (QChar c : text) {
        const char16_t f = c.toCaseFolded().unicode();
        key.append(char(f >> 8)).append(char(f & 0xFF));
    }
    return key;
}
int SwedishCompare(QStringView a, QStringView b)
{
    const QByteArray ka = SwedishSortKey(a), kb = SwedishSortKey(b);
    return ka < kb ? -1 : (kb < ka ? 1 : 0);
}
} // namespace platform
#endif

namespace platform::ds::detail {

namespace {
QByteArray makeTextSortKey(QStringView text, bool caseInsensitive);
}

QByteArray TextSortKey(QStringView text, bool caseInsensitive)
{
    // Short texts (identities, codes, names) repeat over the rows of a table and
    // over the tables sorted: each one's key is made once per thread.
    if (text.size() > 48)
        return makeTextSortKey(text, caseInsensitive);
    thread_local QHash<QString, QByteArray> known[2];
    QHash<QString, QByteArray> &keys = known[caseInsensitive ? 1 : 0];
    const QString t = text.toString();
    const auto it = keys.constFind(t);
    if (it != keys.constEnd())
        return *it;
    if (keys.size() >= 16384)
        keys.clear();
    return *keys.insert(t, makeTextSortKey(text, caseInsensitive));
}

namespace {
QByteArray makeTextSortKey(QStringView text, bool caseInsensitive)
{
    // The Swedish key holds 3-byte primary weights, three zero bytes, then the
    // folded characters. Primary weights fit in two bytes: the shorter form
    // keeps the order and halves what a sort compares.
    const QByteArray full = platform::SwedishSortKey(text);
    QByteArray key;
    key.reserve(full.size() + text.size() + 1);
    int i = 0;
    const auto *b = reinterpret_cast<const uchar *>(full.constData());
    for (; i + 2 < full.size(); i += 3) {
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 0)
            break;
        if (b[i] != 0) {
            key.append(char(0xFF)).append(char(0xFF));
        } else {
            key.append(char(b[i + 1])).append(char(b[i + 2]));
        }
    }
    key.append(2, '\0');
    key.append(full.constData() + std::min<qsizetype>(i + 3, full.size()), full.size() - std::min<qsizetype>(i + 3, full.size()));
    if (!caseInsensitive) {
        // case decides last: lower case first
        key.append('\0');
        for (QChar c : text)
            key.append(c.isUpper() ? '\2' : '\1');
    }
    return key;
}
} // namespace

int CompareText(QStringView a, QStringView b, bool caseInsensitive)
{
    const int c = platform::SwedishCompare(a, b);
    if (c != 0 || caseInsensitive)
        return c;
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const bool ua = a[i].isUpper(), ub = b[i].isUpper();
        if (ua != ub)
            return ua ? 1 : -1;
    }
    return 0;
}

} // namespace platform::ds::detail
