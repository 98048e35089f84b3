/*
 * Checks the Swedish ordering in its two forms, the direct comparison SwedishCompare and the byte
 * keys of SwedishSortKey, which must order strings alike. A table of pairs runs through both, then
 * a list is sorted with the comparison, and last come letters built from combining marks.
 */
#include "platform/core/SwedishCollation.h"

#include <QString>
#include <QStringList>

#include <algorithm>

#include <gtest/gtest.h>

using platform::SwedishCompare;
using platform::SwedishSortKey;

namespace {
QString q(const char *utf8) { return QString::fromUtf8(utf8); }
// Reduces a comparison result to -1, 0 or 1, since only its sign carries meaning: 7 gives 1 - 0 =
// 1, and -3 gives 0 - 1 = -1.
int sign(int v) { return (v > 0) - (v < 0); }
int keySign(const QString &a, const QString &b)
{
    const QByteArray ka = SwedishSortKey(a), kb = SwedishSortKey(b);
    return sign(ka.compare(kb));
}
} // namespace

TEST(SwedishCollation, PairsCompareAsExpectedAndKeysAgree)
{
    // expected is the sign of a against b. Accents and variants count only when the base letters
    // tie: "é" follows "e", yet "éa" precedes "eb". In the same way æ goes with ä, ø with ö and ü
    // with y, so "über" lies between "vxa" and "yxa". Digits compare one by one, which puts "10"
    // before "9".
    struct Case {
        const char *a, *b;
        int expected;
    } cases[] = {
        {"abc", "ABC", 0},       {"Åsa", "åSA", 0},      {"z", "å", -1},        {"å", "ä", -1},
        {"ä", "ö", -1},          {"Ö", "z", 1},          {"æ", "ä", 1},         {"æble", "äpple", -1},
        {"ø", "ö", 1},           {"øa", "öb", -1},       {"ü", "y", 1},         {"über", "yxa", -1},
        {"über", "vxa", 1},      {"é", "e", 1},          {"éa", "eb", -1},      {"Ärter", "Ärtor", -1},
        {"", "a", -1},           {"a", "", 1},           {"", "", 0},           {"ab", "abc", -1},
        {"Hö", "Halm", 1},       {"10", "9", -1},        {"a b", "ab", -1},     {"Åkerböna", "Ärter", -1},
    };
    for (const Case &c : cases) {
        const QString a = q(c.a), b = q(c.b);
        EXPECT_EQ(sign(SwedishCompare(a, b)), c.expected) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign; std::sort relies on such consistency.
        EXPECT_EQ(sign(SwedishCompare(b, a)), -c.expected) << c.b << " vs " << c.a;
        EXPECT_EQ(keySign(a, b), c.expected) << "key " << c.a << " vs " << c.b;
    }
}

TEST(SwedishCollation, SortsAFeedListTheSwedishWay)
{
    QStringList names = {q("Öl-drav"), q("ärtor"), q("Åkerböna"), q("Zeolit"), q("havre"), q("Hö"),
                         q("Korn"), q("éxtra"), q("Ensilage")};
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return SwedishCompare(a, b) < 0; });
    // "éxtra" follows "Ensilage" because n comes before x, with é read as e.
    EXPECT_EQ(names, (QStringList{q("Ensilage"), q("éxtra"), q("havre"), q("Hö"), q("Korn"), q("Zeolit"),
                                  q("Åkerböna"), q("ärtor"), q("Öl-drav")}));
}

TEST(SwedishCollation, CombiningAccentsSortWithTheirBaseLetter)
{
    const QString decomposed = QStringLiteral("e\u0301a");  // e + combining acute, a
    // The base letters decide first, a before b; against "ea" they tie, and the accent makes the
    // string greater.
    EXPECT_LT(SwedishCompare(decomposed, QStringLiteral("eb")), 0);
    EXPECT_GT(SwedishCompare(decomposed, QStringLiteral("ea")), 0);
    // Decomposed å (a + ring) is an a with an accent, not the letter å; the
    // precomposed form is what the program stores.
    EXPECT_LT(SwedishCompare(QStringLiteral("a\u030A"), QStringLiteral("z")), 0);
}
