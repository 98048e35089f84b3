/*
 * Converts numbers, dates and variants to and from text with the separators and date formats held
 * in one shared TFormatSettings object. For masks, fixed decimals and rounding, a double is first
 * turned into decimal digits by toDigits and rounded as digits by roundDigits; FormatFloat then
 * lays them out through a parsed mask. The TryTextTo functions return false on bad text and leave
 * the result untouched, while TextToInt, TextToFloat and the date readers without Try throw
 * through convertError. Settings are read when a conversion runs, so SetFormatSettings affects the
 * next call.
 */
#include "CommonSql/FormatSettings.h"

#include "platform/core/Exceptions.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Built on first use, so static initialisers elsewhere can already format text. Nothing locks
// later changes: replace the settings before other threads start converting.
TFormatSettings &settingsStore()
{
    static TFormatSettings settings;
    return settings;
}

QString trimControl(const QString &s) { return TrimText(s); }

// A finite double as its 15 (or, where asked, 17) significant digits:
// value = d1.d2d3...dn x 10^exp.
struct Digits {
    bool negative = false;
    // Digit characters without a terminating zero, since 17 digits fill the array; read them with
    // count. 1234.5 is held as 1, 2, 3, 4, 5 and ten zeros with exp 3.
    char d[17] = {};
    int count = 15;
    int exp = 0;
};

// x must be finite and precision at most 17, the size of d. Fifteen digits bring back the decimal
// the double stands for: 2.675 is stored slightly below that value but prints as 2.67500000000000,
// so roundDigits can see a tie.
Digits toDigits(double x, int precision = 15)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, x);
    Digits g;
    g.count = precision;
    const char *p = buf;
    if (*p == '-') {
        g.negative = true;
        ++p;
    }
    int n = 0;
    // Taking digits alone skips the decimal point, whichever character the C locale uses for it.
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && n < precision)
            g.d[n++] = *p;
    if (*p == 'e')
        g.exp = std::atoi(p + 1);
    return g;
}

// True for empty text too, which isZero needs for a number without decimals.
bool allZero(const QString &s)
{
    for (QChar c : s)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

// Text of zeros alone becomes empty, the form in which DecimalNumber holds a whole part of zero.
QString stripLeadingZeros(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char('0'))
        ++i;
    return s.mid(i);
}

DecimalNumber roundDigits(const Digits &g, int decimals, DecimalRounding mode)
{
    // Number of leading digits that survive: 1234.5 has exp 3, so 0 decimals keep 4 digits and -2
    // decimals keep 2. It can exceed count, or fall below zero for a small value.
    const int keep = g.exp + 1 + decimals;
    const int count = g.count;
    QString n;
    if (keep >= count) {
        n = QString::fromLatin1(g.d, count) + QString(keep - count, QLatin1Char('0'));
    } else if (keep >= 0) {
        n = QString::fromLatin1(g.d, keep);
        // Compare the dropped digits with one half of the last kept unit.
        int cmp = 0;
        // The first dropped digit decides unless it is 5; then a later nonzero digit makes it more
        // than half. 2.675 to 2 decimals drops 5 and zeros, an exact tie.
        if (g.d[keep] > '5')
            cmp = 1;
        else if (g.d[keep] < '5')
            cmp = -1;
        else
            for (int i = keep + 1; i < count; ++i)
                if (g.d[i] != '0') {
                    cmp = 1;
                    break;
                }
        bool up = false;
        switch (mode) {
        case DecimalRounding::HalfEven: {
            // With no digit kept the last one counts as 0, which is even: 0.5 to 0 decimals gives
            // 0 here and 1 with HalfAwayFromZero.
            const bool lastOdd = keep > 0 && ((g.d[keep - 1] - '0') & 1);
            up = cmp > 0 || (cmp == 0 && lastOdd);
            break;
        }
        case DecimalRounding::HalfAwayFromZero:
            up = cmp >= 0;
            break;
        case DecimalRounding::TowardZero:
            break;
        }
        if (up) {
            // The carry runs left through the nines: 9.996 to 2 decimals keeps 999, which becomes
            // 000 and gets a 1 in front, read below as 10.00. With no kept digits the 1 stands
            // alone.
            qsizetype i = n.size() - 1;
            while (i >= 0 && n.at(i) == QLatin1Char('9')) {
                n[i] = QLatin1Char('0');
                --i;
            }
            if (i < 0)
                n.prepend(QLatin1Char('1'));
            else
                n[i] = QChar(n.at(i).unicode() + 1);
        }
    }
    // else: below a tenth of the unit, rounds to zero in every mode.

    DecimalNumber r;
    if (decimals > 0) {
        // Pads so that the split finds at least one whole digit: 0.05 to 2 decimals keeps "5",
        // which becomes "005" and splits into "0" and "05".
        if (n.size() < decimals + 1)
            n = QString(decimals + 1 - n.size(), QLatin1Char('0')) + n;
        r.fracDigits = n.right(decimals);
        r.intDigits = stripLeadingZeros(n.left(n.size() - decimals));
    } else {
        // Here n counts whole units, tens, hundreds and so on: 1234.5 with -2 decimals keeps "12"
        // and gives "1200". Zero has to stay empty, or isZero would no longer recognise it.
        r.intDigits = allZero(n) ? QString() : stripLeadingZeros(n) + QString(-decimals, QLatin1Char('0'));
    }
    // Set last, since it depends on the rounded digits: -0.004 to 2 decimals loses its sign.
    r.negative = g.negative && !r.isZero();
    return r;
}

[[noreturn]] void convertError(const QString &text, const char *what)
{
    // Both texts go in with one arg call, so a "%2" inside the converted text isn't taken for a
    // placeholder.
    throw platform::EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

// ---- FormatFloat ---------------------------------------------------------

struct MaskToken {
    enum Kind { Literal, Zero, Hash, Point, Exponent } kind;
    QString text;        // Literal: the text; Exponent: "E+", "e-" ...
    int expDigits = 0;   // Exponent: minimum digits
    // Set for tokens after the point; renderSection then takes the placeholder's digit from the
    // decimals.
    bool inFraction = false;
};

struct MaskSection {
    QList<MaskToken> tokens;
    bool thousands = false;
    bool scientific = false;
    int intPlaceholders = 0;
    int intMinDigits = 0;   // placeholders from the first "0" up to the point
    int fracPlaceholders = 0;
    int fracMinDigits = 0;  // up to and including the last "0" after the point
    bool hasPlaceholders() const { return intPlaceholders + fracPlaceholders > 0; }
};

// Splits a mask at semicolons outside quotes. The quotes stay in the text for parseSection to
// interpret. The result has at least one section, so the caller can take the first unchecked.
QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    sections << cur;
    return sections;
}

// Turns one section into tokens plus the counts that roundForSection and renderSection need.
// Placeholders are counted separately on each side of the point.
MaskSection parseSection(const QString &s)
{
    MaskSection m;
    bool afterPoint = false;
    int firstIntZero = -1;
    auto literal = [&m, &afterPoint](const QString &t) {
        if (!m.tokens.isEmpty() && m.tokens.last().kind == MaskToken::Literal)
            m.tokens.last().text += t;
        else
            m.tokens.append({MaskToken::Literal, t, 0, afterPoint});
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = s.indexOf(c, i + 1);
            // An unclosed quote runs to the end of the section. Setting i to the closing quote
            // lets the loop step past it.
            const qsizetype stop = end < 0 ? s.size() : end;
            literal(s.mid(i + 1, stop - i - 1));
            i = stop;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            const bool zero = c == QLatin1Char('0');
            m.tokens.append({zero ? MaskToken::Zero : MaskToken::Hash, QString(), 0, afterPoint});
            if (afterPoint) {
                // The last "0" sets the minimum: "0.0#0#" shows at most 4 decimals and at least 3.
                ++m.fracPlaceholders;
                if (zero)
                    m.fracMinDigits = m.fracPlaceholders;
            } else {
                // Positions from the first "0" on are forced, even a "#": "#0##" has at least 3
                // whole digits.
                if (zero && firstIntZero < 0)
                    firstIntZero = m.intPlaceholders;
                ++m.intPlaceholders;
            }
        } else if (c == QLatin1Char('.') && !afterPoint && !m.scientific) {
            m.tokens.append({MaskToken::Point, QString(), 0, false});
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            // The comma's exact place doesn't matter as long as it stands before the point; after
            // the point it is dropped.
            if (!afterPoint)
                m.thousands = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < s.size()
                   && (s.at(i + 1) == QLatin1Char('+') || s.at(i + 1) == QLatin1Char('-')) && !m.scientific) {
            // The zeros after the sign set the least number of exponent digits, 2 for "E+00", and
            // are consumed here so that they don't become placeholders. An E without a sign is
            // plain text.
            int digits = 0;
            qsizetype j = i + 2;
            while (j < s.size() && s.at(j) == QLatin1Char('0')) {
                ++digits;
                ++j;
            }
            m.tokens.append({MaskToken::Exponent, s.mid(i, 2), digits, afterPoint});
            m.scientific = true;
            i = j - 1;
        } else {
            literal(QString(c));
        }
    }
    m.intMinDigits = firstIntZero < 0 ? 0 : m.intPlaceholders - firstIntZero;
    return m;
}

// Writes the digits into the mask. The number must already be rounded to this section's decimals,
// because here digits are merely placed, padded with zeros or dropped as trailing zeros. The minus
// sign is left to the caller.
QString renderSection(const MaskSection &m, const DecimalNumber &num, int exponent)
{
    const TFormatSettings &fs = FormatSettings();
    QString intDigits = num.intDigits;
    if (intDigits.size() < m.intMinDigits)
        intDigits = QString(m.intMinDigits - intDigits.size(), QLatin1Char('0')) + intDigits;
    QString frac = num.fracDigits;
    // Optional decimals disappear from the end: 1.5 under "0.0##" arrives as "500" and leaves "5".
    while (frac.size() > m.fracMinDigits && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);

    QString out;
    // Whole digits beyond the placeholders. With 1234 under "#-##" it is 1, so the first
    // placeholder writes 1 and 2, giving "12-34"; with 7 under "###" it is -2 and the first two
    // write nothing.
    const qsizetype excess = intDigits.size() - m.intPlaceholders;
    auto emitIntDigit = [&](qsizetype j) {
        out += intDigits.at(j);
        // Groups are counted from the right over the digits, padding included, so 12 under "0,000"
        // gives 0, the separator and 012.
        const qsizetype right = intDigits.size() - 1 - j;
        if (m.thousands && right > 0 && right % 3 == 0)
            out += fs.ThousandSeparator;
    };
    auto emitAllIntDigits = [&]() {
        for (qsizetype j = 0; j < intDigits.size(); ++j)
            emitIntDigit(j);
    };
    int intIndex = 0, fracIndex = 0;
    bool intDone = m.intPlaceholders > 0;   // without placeholders the digits go at the point
    for (const MaskToken &t : m.tokens) {
        switch (t.kind) {
        case MaskToken::Literal:
            out += t.text;
            break;
        case MaskToken::Zero:
        case MaskToken::Hash:
            if (!t.inFraction) {
                const qsizetype pos = intIndex + excess;
                if (intIndex == 0)
                    for (qsizetype j = 0; j < excess; ++j)
                        emitIntDigit(j);
                if (pos >= 0)
                    emitIntDigit(pos);
                ++intIndex;
            } else {
                if (!intDone) {
                    emitAllIntDigits();
                    intDone = true;
                }
                if (fracIndex < frac.size())
                    out += frac.at(fracIndex);
                ++fracIndex;
            }
            break;
        case MaskToken::Point:
            if (!intDone) {
                emitAllIntDigits();
                intDone = true;
            }
            // No decimals left means no separator either: 3 under "0.##" gives "3".
            if (!frac.isEmpty())
                out += fs.DecimalSeparator;
            break;
        case MaskToken::Exponent: {
            if (!intDone) {
                emitAllIntDigits();
                intDone = true;
            }
            out += t.text.at(0);
            // A minus is written whichever sign the mask holds; a plus needs "E+".
            if (exponent < 0)
                out += QLatin1Char('-');
            else if (t.text.at(1) == QLatin1Char('+'))
                out += QLatin1Char('+');
            QString e = QString::number(std::abs(exponent));
            if (e.size() < t.expDigits)
                e.prepend(QString(t.expDigits - e.size(), QLatin1Char('0')));
            out += e;
            break;
        }
        }
    }
    if (!intDone && m.hasPlaceholders())
        emitAllIntDigits();
    return out;
}

// Rounds |value| for a section; for a scientific mask also finds the exponent.
DecimalNumber roundForSection(const MaskSection &m, double value, int &exponent)
{
    // The sign is dropped here; FormatFloat adds it back where the section calls for it.
    Digits g = toDigits(std::fabs(value));
    exponent = 0;
    if (!m.scientific)
        return roundDigits(g, m.fracPlaceholders, DecimalRounding::HalfAwayFromZero);
    const int intDigits = std::max(1, m.intPlaceholders);
    // Zero has no leading digit to move: the formula below would give it exponent -1 under
    // "00E+0".
    if (value == 0)
        return roundDigits(g, m.fracPlaceholders, DecimalRounding::HalfAwayFromZero);
    // Moves the point so that the mask's whole digits are filled: 1234.5 under "0.00E+00" gets
    // exponent 3 and the digits 1.23.
    exponent = g.exp - (intDigits - 1);
    Digits shifted = g;
    shifted.exp = intDigits - 1;
    DecimalNumber r = roundDigits(shifted, m.fracPlaceholders, DecimalRounding::HalfAwayFromZero);
    if (r.intDigits.size() > intDigits) {   // 9.99 became 10.0
        ++exponent;
        // Rounds the original digits again one place lower, not the rounded ones: 9.996 under
        // "0.00E+0" is now taken as 0.9996, which gives 1.00 with exponent 1.
        shifted.exp = intDigits - 2;
        r = roundDigits(shifted, m.fracPlaceholders, DecimalRounding::HalfAwayFromZero);
    }
    return r;
}

// First position of a lower-case letter in the format, whatever the format's own case; -1 when
// absent, which sorts first in TryTextToDateLocale. Serves year and day as well as month.
int monthOrderIndex(const QString &fmt, QChar letter)
{
    return int(fmt.toLower().indexOf(letter));
}

// Nine digits at most, so toInt cannot overflow. The length is returned because leading zeros
// carry meaning: "05" as a fraction differs from "5", and a year of "0024" from "24".
bool parseUnsigned(const QString &s, int &value, int &length)
{
    if (s.isEmpty() || s.size() > 9)
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    value = s.toInt();
    length = int(s.size());
    return true;
}

bool parseTime(const QString &s, QTime &time)
{
    const TFormatSettings &fs = FormatSettings();
    QString t = trimControl(s);
    int ms = 0;
    // The fraction is cut off before the split at the time separator. A point is accepted whatever
    // decimal separator is set.
    qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (dot < 0)
        dot = t.indexOf(fs.DecimalSeparator);
    if (dot >= 0) {
        QString frac = t.mid(dot + 1);
        int v = 0, len = 0;
        if (!parseUnsigned(frac, v, len))
            return false;
        // Scales by the number of digits: "5" gives 5 / 10^-2 = 500 ms, "1234" gives 123.
        ms = int(std::lround(v / std::pow(10.0, len - 3)));
        t = t.left(dot);
    }
    const QStringList parts = t.split(fs.TimeSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int hms[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        int len = 0;
        if (!parseUnsigned(parts.at(i), hms[i], len))
            return false;
    }
    // A fraction such as .9996 rounds to 1000 ms, which QTime would reject, so it is held at 999.
    // Hours from 24 and minutes or seconds from 60 fail in isValid.
    time = QTime(hms[0], hms[1], hms[2], std::min(ms, 999));
    return time.isValid();
}

} // namespace

// Strips characters up to U+0020 at both ends, control characters included, but keeps a no-break
// space, which QString::trimmed would remove.
QString TrimText(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

// Returns the shared object itself, so a held reference shows later changes.
const TFormatSettings &FormatSettings() { return settingsStore(); }
void SetFormatSettings(const TFormatSettings &settings) { settingsStore() = settings; }

// Affects QLocale objects made without an explicit locale; the separators in FormatSettings are
// not touched.
void UseProgramLocale() { QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden)); }

// ---- Whole numbers -------------------------------------------------------

bool TryTextToInt64(const QString &s, qint64 &value)
{
    // Blanks are allowed in front but not after the number. The sign comes before the base prefix:
    // "-$10" is -16.
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+'))) {
        negative = s.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < s.size() && s.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s.at(i) == QLatin1Char('0')
               && (s.at(i + 1) == QLatin1Char('x') || s.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digit after it is refused.
    if (i >= s.size())
        return false;
    quint64 acc = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        int d = -1;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        if (d < 0)
            return false;
        // Checked before the step, so that no digit can wrap the sum around.
        constexpr quint64 limit = quint64(std::numeric_limits<qint64>::max()) + 1;
        // Up to 2^63 is let through, so that the lowest negative value can be read; the test after
        // the loop refuses it without a minus. After 922337203685477580 a digit 8 passes and a 9
        // does not.
        if (acc > (limit - quint64(d)) / quint64(base))
            return false;
        acc = acc * base + quint64(d);
    }
    if (!negative && acc > quint64(std::numeric_limits<qint64>::max()))
        return false;
    // Negated while unsigned, because 2^63 has no positive qint64 form.
    value = negative ? qint64(0 - acc) : qint64(acc);
    return true;
}

bool TryTextToInt(const QString &s, int &value)
{
    qint64 v = 0;
    // Both ends are tested on the 64-bit value, so "$FFFFFFFF" is refused rather than wrapped to
    // -1.
    if (!TryTextToInt64(s, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = int(v);
    return true;
}

int TextToInt(const QString &s)
{
    int v = 0;
    if (!TryTextToInt(s, v))
        convertError(s, "integer value");
    return v;
}

// The default also covers numbers outside the int range.
int TextToIntDef(const QString &s, int defaultValue)
{
    int v = 0;
    return TryTextToInt(s, v) ? v : defaultValue;
}

// ---- Reals ---------------------------------------------------------------

bool TryTextToFloat(const QString &s, double &value)
{
    const QString t = trimControl(s);
    const QChar sep = FormatSettings().DecimalSeparator;
    QByteArray c;
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
        c += char(t.at(i++).unicode());
    int digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar ch = t.at(i);
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) {
            c += char(ch.unicode());
            ++digits;
        } else if (ch == sep && !point) {
            c += '.';
            point = true;
        } else {
            break;
        }
    }
    // Refuses a lone sign or separator; ",5" passes when the comma is the separator.
    if (digits == 0)
        return false;
    if (i < t.size() && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'))) {
        c += 'e';
        ++i;
        if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
            c += char(t.at(i++).unicode());
        int expDigits = 0;
        for (; i < t.size() && t.at(i) >= QLatin1Char('0') && t.at(i) <= QLatin1Char('9'); ++i, ++expDigits)
            c += char(t.at(i).unicode());
        if (expDigits == 0)
            return false;
    }
    // Anything left over refuses the whole text, as in "12 kr".
    if (i != t.size())
        return false;
    bool ok = false;
    const double v = c.toDouble(&ok);
    // Keeps a value too large for a double, such as 1E999, from coming out as infinity.
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

double TextToFloat(const QString &s)
{
    double v = 0;
    if (!TryTextToFloat(s, v))
        convertError(s, "floating point value");
    return v;
}

bool DecimalNumber::isZero() const { return intDigits.isEmpty() && allZero(fracDigits); }

// Goes through text so that the result is the double nearest to the decimal digits; scaling by
// powers of ten could add its own error.
double DecimalNumber::toDouble() const
{
    QByteArray text = (negative ? "-" : "") + (intDigits.isEmpty() ? QByteArray("0") : intDigits.toLatin1());
    if (!fracDigits.isEmpty())
        text += "." + fracDigits.toLatin1();
    return text.toDouble();
}

DecimalNumber RoundDecimal(double x, int decimals, DecimalRounding mode)
{
    // x must be finite. 1234567890123.455 to 2 decimals has exp 12, so 12 + 1 + 2 reaches 15 and
    // the longer digits are used.
    const Digits g = toDigits(x);
    // When the rounding place lies beyond the 15 digits they cannot decide:
    // the 17 digits that give the double back exactly do.
    if (g.exp + 1 + decimals >= g.count)
        return roundDigits(toDigits(x, 17), decimals, mode);
    return roundDigits(g, decimals, mode);
}

QString FormatFloat(const QString &format, double value)
{
    if (format.isEmpty())
        return FloatToText(value);
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    const QStringList sections = splitSections(format);
    // Sections are positive, negative and zero in that order. An empty negative section falls back
    // to the first, which then gets a minus sign below.
    const bool negSection = value < 0 && sections.size() > 1 && !sections.at(1).isEmpty();
    MaskSection m = parseSection(sections.at(negSection ? 1 : 0));
    int exponent = 0;
    DecimalNumber num = roundForSection(m, value, exponent);
    // Decided after rounding: 0.004 under "0.00;;'none'" gives "none".
    if (num.isZero() && sections.size() > 2 && !sections.at(2).isEmpty()) {
        m = parseSection(sections.at(2));
        num = roundForSection(m, 0.0, exponent);
        return renderSection(m, num, exponent);
    }
    QString out = renderSection(m, num, exponent);
    // The minus goes before leading text, so -5 under "'kr '0" gives "-kr 5". A value rounded to
    // zero gets none.
    if (value < 0 && !negSection && !num.isZero())
        out.prepend(QLatin1Char('-'));
    return out;
}

QString FloatToText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // QString::number writes a point in any locale and switches to an exponent for very large or
    // small values. That form is reshaped below: 1e+20 becomes 1E20 and 1e-07 becomes 1E-7.
    QString s = QString::number(value, 'g', 15);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString mant = s.left(e);
        QString ex = s.mid(e + 1);
        const bool neg = ex.startsWith(QLatin1Char('-'));
        if (ex.startsWith(QLatin1Char('+')) || neg)
            ex.remove(0, 1);
        ex = stripLeadingZeros(ex);
        s = mant + QLatin1Char('E') + (neg ? QStringLiteral("-") : QString()) + ex;
    }
    s.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
    return s;
}

QString FloatToTextFixed(double value, int precision, int digits)
{
    if (!std::isfinite(value))
        return FloatToText(value);
    precision = std::clamp(precision, 1, 15);
    digits = std::clamp(digits, 0, 18);
    const Digits g = toDigits(value);
    // A whole part longer than the precision falls back to the general form. This also keeps
    // precisionDecimals from going negative.
    if (value != 0 && g.exp + 1 > precision)
        return FloatToText(value);
    const int precisionDecimals = precision - (g.exp + 1);
    // The tighter limit does the rounding and zeros fill the rest: 1234.567 with precision 6 and 4
    // digits has room for 2 decimals, so 1234.57 is padded to four decimals as 1234.5700, with the
    // set separator.
    const DecimalNumber r = roundDigits(g, std::min(precisionDecimals, digits), DecimalRounding::HalfAwayFromZero);
    QString frac = r.fracDigits;
    if (frac.size() < digits)
        frac += QString(digits - frac.size(), QLatin1Char('0'));
    QString out = r.intDigits.isEmpty() ? QStringLiteral("0") : r.intDigits;
    if (digits > 0)
        out += FormatSettings().DecimalSeparator + frac;
    return (r.negative ? QStringLiteral("-") : QString()) + out;
}

// ---- Dates and times ------------------------------------------------------

QString FormatDateTime(const QString &format, const QDateTime &value)
{
    const TFormatSettings &fs = FormatSettings();
    // Month and day names are Swedish whatever the default locale is.
    const QLocale sv(QLocale::Swedish, QLocale::Sweden);
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    // Tells minutes from months: "m" or "mm" after an hour means minutes. Separators and quoted
    // text leave it set, so "hh:mm" works; the other date and time letters clear it.
    bool lastWasHour = false;
    auto pad = [](int v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = format.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run).toLower() == lc)
            ++run;
        const QChar l = lc;
        if (l == QLatin1Char('y')) {
            out += run <= 2 ? pad(d.year() % 100, 2) : pad(d.year(), 4);
            lastWasHour = false;
        } else if (l == QLatin1Char('m')) {
            if (lastWasHour && run <= 2)
                out += run == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            else if (run == 1)
                out += QString::number(d.month());
            else if (run == 2)
                out += pad(d.month(), 2);
            else
                out += sv.monthName(d.month(), run == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            lastWasHour = false;
        } else if (l == QLatin1Char('d')) {
            // Five or more expand ShortDateFormat by calling this function again, so that setting
            // must not itself hold such a run or a lone "c", or the calls would not end.
            if (run == 1)
                out += QString::number(d.day());
            else if (run == 2)
                out += pad(d.day(), 2);
            else if (run <= 4)
                out += sv.dayName(d.dayOfWeek(), run == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            else
                out += FormatDateTime(fs.ShortDateFormat, value);
            lastWasHour = false;
        } else if (l == QLatin1Char('h')) {
            out += run == 1 ? QString::number(t.hour()) : pad(t.hour(), 2);
            lastWasHour = true;
            // A third "h" is left for the next round, where it starts a new hour.
            run = std::min<qsizetype>(run, 2);
        } else if (l == QLatin1Char('n')) {
            out += run == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            lastWasHour = false;
        } else if (l == QLatin1Char('s')) {
            out += run == 1 ? QString::number(t.second()) : pad(t.second(), 2);
            lastWasHour = false;
        } else if (l == QLatin1Char('z')) {
            out += run >= 3 ? pad(t.msec(), 3) : QString::number(t.msec());
            lastWasHour = false;
        } else if (l == QLatin1Char('c') && run == 1) {
            out += DateTimeToText(value);
            lastWasHour = false;
        } else if (c == QLatin1Char('/')) {
            out += QString(run, fs.DateSeparator);
        } else if (c == QLatin1Char(':')) {
            out += QString(run, fs.TimeSeparator);
        } else {
            // Copied from the format itself, not from lc, so the case is kept.
            out += format.mid(i, run);
        }
        i += run;
    }
    return out;
}

QString FormatDateTime(const QString &format, const QDate &value)
{
    // With midnight as the time, a lone "c" prints the date alone.
    return FormatDateTime(format, QDateTime(value, QTime(0, 0)));
}

bool TryTextToDateLocale(const QString &s, QDate &date)
{
    const TFormatSettings &fs = FormatSettings();
    const QStringList parts = trimControl(s).split(fs.DateSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    // Lengths are kept beside the values because a two-digit year is recognised by how it was
    // written.
    int values[3] = {0, 0, 0}, lengths[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (!parseUnsigned(parts.at(i).trimmed(), values[i], lengths[i]))
            return false;

    // The order of year, month and day in the short date format.
    struct Pos { int index; char letter; };
    Pos order[3] = {{monthOrderIndex(fs.ShortDateFormat, QLatin1Char('y')), 'y'},
                    {monthOrderIndex(fs.ShortDateFormat, QLatin1Char('m')), 'm'},
                    {monthOrderIndex(fs.ShortDateFormat, QLatin1Char('d')), 'd'}};
    // Ordered by position, so "yyyy-mm-dd" reads year, month, day and "d/m/y" reads them in
    // reverse.
    std::sort(std::begin(order), std::end(order), [](const Pos &a, const Pos &b) { return a.index < b.index; });

    const int currentYear = QDate::currentDate().year();
    int y = currentYear, m = 0, d = 0, yearLength = 4;
    int k = 0;
    for (const Pos &p : order) {
        // Skipped without advancing k, so "3-5" fills month and day in the format's order and
        // keeps the current year.
        if (parts.size() == 2 && p.letter == 'y')
            continue;
        if (p.letter == 'y') {
            y = values[k];
            yearLength = lengths[k];
        } else if (p.letter == 'm') {
            m = values[k];
        } else {
            d = values[k];
        }
        ++k;
    }
    if (yearLength <= 2 && y < 100) {
        // With window 50 in the year 2024 the base is 1974: 80 becomes 1980, while 30 first
        // becomes 1930, lies below the base and moves to 2030. A window of 0 keeps the current
        // century.
        const int centuryBase = currentYear - fs.TwoDigitYearCenturyWindow;
        y += centuryBase / 100 * 100;
        if (fs.TwoDigitYearCenturyWindow > 0 && y < centuryBase)
            y += 100;
    }
    // The platform's dates run from year 1 to 9999.
    if (y < 1 || y > 9999 || !QDate::isValid(y, m, d))
        return false;
    date = QDate(y, m, d);
    return true;
}

QDate TextToDateLocale(const QString &s)
{
    QDate d;
    if (!TryTextToDateLocale(s, d))
        convertError(s, "date");
    return d;
}

QDateTime TextToDateTimeLocale(const QString &s)
{
    const QString t = trimControl(s);
    // The date ends at the first blank; without one the time is midnight. Extra blanks before the
    // time are trimmed by parseTime.
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    QDate date;
    QTime time(0, 0);
    const bool ok = TryTextToDateLocale(blank < 0 ? t : t.left(blank), date)
                    && (blank < 0 || parseTime(t.mid(blank + 1), time));
    if (!ok)
        convertError(s, "date and time");
    return QDateTime(date, time);
}

QString DateTimeToText(const QDateTime &value)
{
    const TFormatSettings &fs = FormatSettings();
    QString out = FormatDateTime(fs.ShortDateFormat, value);
    // Midnight is left out; TextToDateTimeLocale gives a text without a time the same value.
    if (value.time() != QTime(0, 0))
        out += QLatin1Char(' ') + FormatDateTime(fs.LongTimeFormat, value);
    return out;
}

QString VariantToText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // toString would write a point; this way the set decimal separator is used.
        return FloatToText(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return FormatDateTime(FormatSettings().ShortDateFormat, value.toDate());
    case QMetaType::QDateTime:
        return DateTimeToText(value.toDateTime());
    default:
        return value.toString();
    }
}
