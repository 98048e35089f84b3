/*
 * Turns doubles, integers, booleans and dates into the fixed spellings of DataSet XML and back,
 * and appends escaped markup to a string. The number readers share one path: the text is trimmed
 * into a small buffer and std::from_chars must then use it up to the last character, so "12abc" is
 * refused. ParseBoolean falls back on ParseFloat for texts that are no word. In XmlOut, values
 * pass through one escaping routine before they reach the target string, which is held by
 * reference and must outlive the writer.
 */
#include "norfor/xml/DNXmlText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace dnxml {

QString FloatText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Negative zero compares equal to 0, so it is written without its sign.
    if (v == 0)
        return QStringLiteral("0");
    // 15 significant digits, correctly rounded: d.ddddddddddddddde[+-]x.
    // When those do not read back as the same number (0.1 + 0.2, or a value
    // near the largest double that would round up past it), the shortest
    // digits that do (at most 17).
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    double back = 0;
    const auto check = std::from_chars(buf, res.ptr, back, std::chars_format::scientific);
    // 0.1 + 0.2 first gives 3.00000000000000e-01, which reads back as 0.3, so the buffer is
    // overwritten with 3.0000000000000004e-01.
    if (check.ec != std::errc() || back != v)
        res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const char *p = buf;
    const char *end = res.ptr;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[20];
    int nd = 0;
    // Collects the digits without the point, at most 17 of them, and leaves p on the 'e'.
    while (p < end && *p != 'e') {
        if (*p != '.')
            digits[nd++] = *p;
        ++p;
    }
    int exp10 = 0;
    // std::from_chars takes a minus sign but no plus, so a '+' is stepped over: "e+02" gives 2,
    // "e-07" gives -7.
    std::from_chars(p + 1 + (p[1] == '+'), end, exp10);
    while (nd > 1 && digits[nd - 1] == '0')
        --nd;

    char out[64];
    int n = 0;
    if (negative)
        out[n++] = '-';
    // 0.00001 has exp10 -5 and stays positional, 0.000001 becomes 1E-6. 1e14 is written with its
    // 15 digits, 1e15 as 1E15.
    if (exp10 < -5 || exp10 >= 15) {
        out[n++] = digits[0];
        if (nd > 1) {
            out[n++] = '.';
            for (int i = 1; i < nd; ++i)
                out[n++] = digits[i];
        }
        out[n++] = 'E';
        const auto er = std::to_chars(out + n, out + sizeof out, exp10);
        n = int(er.ptr - out);
    } else if (exp10 >= 0) {
        // 250 arrives as digits "25" with exp10 2: the third place lies past nd and is filled with
        // '0'.
        for (int i = 0; i <= exp10; ++i)
            out[n++] = i < nd ? digits[i] : '0';
        if (nd > exp10 + 1) {
            out[n++] = '.';
            for (int i = exp10 + 1; i < nd; ++i)
                out[n++] = digits[i];
        }
    } else {
        out[n++] = '0';
        out[n++] = '.';
        // 0.00025 has exp10 -4, so three zeros follow the point before "25".
        for (int i = 0; i < -exp10 - 1; ++i)
            out[n++] = '0';
        for (int i = 0; i < nd; ++i)
            out[n++] = digits[i];
    }
    return QString::fromLatin1(out, n);
}

namespace {

void twoDigits(char *&p, int v)
{
    *p++ = char('0' + v / 10 % 10);
    *p++ = char('0' + v % 10);
}

// The text without leading and trailing blanks, as Latin-1 bytes; false when
// it holds other characters or is too long to be a number.
bool latinTrimmed(QStringView text, char *buf, int size, int &len)
{
    text = text.trimmed();
    // Keeps len below size and above 0, so callers may look at the first character. The buffer
    // gets no terminating zero; reading must stop at len.
    if (text.isEmpty() || text.size() >= size)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c > 0x7F)
            return false;
        buf[i] = char(c);
    }
    len = int(text.size());
    return true;
}

// The power of ten of the first significant digit of a number text
// (digits, an optional fraction and exponent): 1 for 1.5, -2 for 0.03.
int decimalMagnitude(const char *p, const char *end)
{
    // Counts the integer digits from the first significant one, or else the zeros right after the
    // point as a negative number, and adds the exponent: 123.4 gives 3, 0.5 gives 0, 0.03 gives
    // -1.
    int intDigits = 0, leadingFractionZeros = 0;
    bool significant = false, fraction = false;
    for (; p < end && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            fraction = true;
        } else if (!fraction) {
            significant = significant || *p != '0';
            intDigits += significant;
        } else if (!significant) {
            if (*p == '0')
                ++leadingFractionZeros;
            else
                significant = true;
        }
    }
    long long exponent = 0;
    if (p < end) {
        ++p;
        const bool negative = p < end && *p == '-';
        p += p < end && (*p == '-' || *p == '+');
        // Digits after the value reaches 100000 are ignored, so a very long exponent cannot
        // overflow; the most it can become is 999999.
        for (; p < end && exponent < 100000; ++p)
            exponent = exponent * 10 + (*p - '0');
        exponent = negative ? -exponent : exponent;
    }
    return int(exponent + (intDigits > 0 ? intDigits : -leadingFractionZeros));
}

} // namespace

QString DateTimeText(const QDateTime &v)
{
    const QDate d = v.date();
    const QTime t = v.time();
    char buf[24];
    char *p = buf;
    int y = d.year();
    if (y < 0)
        y = 0;
    *p++ = char('0' + y / 1000 % 10);
    *p++ = char('0' + y / 100 % 10);
    twoDigits(p, y % 100);
    *p++ = '-';
    twoDigits(p, d.month());
    *p++ = '-';
    twoDigits(p, d.day());
    *p++ = 'T';
    // An invalid QTime reports -1 for its parts, which would not give digits, so midnight is
    // written instead.
    twoDigits(p, t.isValid() ? t.hour() : 0);
    *p++ = ':';
    twoDigits(p, t.isValid() ? t.minute() : 0);
    *p++ = ':';
    twoDigits(p, t.isValid() ? t.second() : 0);
    return QString::fromLatin1(buf, int(p - buf));
}

bool ParseFloat(QStringView text, double &out)
{
    char buf[64];
    int len = 0;
    if (!latinTrimmed(text, buf, sizeof buf, len))
        return false;
    const char *p = buf;
    const char *end = buf + len;
    if (*p == '+')
        ++p;
    const std::string_view sv(p, size_t(end - p));
    if (sv == "INF") {
        out = std::numeric_limits<double>::infinity();
        return true;
    }
    if (sv == "-INF") {
        out = -std::numeric_limits<double>::infinity();
        return true;
    }
    // NaN counts as a successful reading; callers that need a real number must test for it, as
    // ParseBoolean does.
    if (sv == "NaN") {
        out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    const auto res = std::from_chars(p, end, out, std::chars_format::general);
    // On a range error std::from_chars leaves out untouched, so the value has to be set here.
    if (res.ec == std::errc::result_out_of_range && res.ptr == end) {
        // Beyond the range of a double: an older writer's 15 digits of the
        // largest double (1.79769313486232E+308) stand for that double, and
        // a value too small to hold is 0.
        const bool negative = *p == '-';
        // The sign is skipped because decimalMagnitude expects a digit or point first.
        // 1.79769313486232E+308 gives 1 + 308 = 309 and so the largest double; 1E-400 gives 1 -
        // 400 = -399 and so 0.
        out = decimalMagnitude(p + negative, end) > 0 ? std::numeric_limits<double>::max() : 0.0;
        if (negative)
            out = -out;
        return true;
    }
    // out may already hold 12 when "12abc" is refused, so it means something only when the result
    // is true.
    return res.ec == std::errc() && res.ptr == end;
}

bool ParseInteger(QStringView text, qint64 &out)
{
    char buf[32];
    int len = 0;
    if (!latinTrimmed(text, buf, sizeof buf, len))
        return false;
    const char *p = buf;
    if (*p == '+')
        ++p;
    const auto res = std::from_chars(p, buf + len, out, 10);
    // "12.0" stops at the point and a number beyond qint64 gives a range error; both return false.
    return res.ec == std::errc() && res.ptr == buf + len;
}

bool ParseBoolean(QStringView text, bool &out)
{
    const QStringView t = text.trimmed();
    if (t.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0) {
        out = true;
        return true;
    }
    if (t.compare(QLatin1StringView("false"), Qt::CaseInsensitive) == 0) {
        out = false;
        return true;
    }
    double d = 0;
    if (!ParseFloat(t, d) || std::isnan(d))
        return false;
    out = d != 0;
    return true;
}

bool ParseDate(QStringView text, QDate &out)
{
    text = text.trimmed();
    // The length is tested first, which makes the fixed positions below safe to index. Text after
    // the tenth character is not looked at, so a time or zone does not shift the date.
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return false;
    auto number = [&](int from, int count, int &v) {
        v = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
        }
        return true;
    };
    int y = 0, m = 0, d = 0;
    if (!number(0, 4, y) || !number(5, 2, m) || !number(8, 2, d))
        return false;
    out = QDate(y, m, d);
    // Month 13 or 30 February passes the digit test and is caught here, after out has been
    // overwritten.
    return out.isValid();
}

// ---------------------------------------------------------------------------

void XmlOut::escaped(QStringView text, bool inAttribute)
{
    // the common case: nothing to escape
    qsizetype plain = 0;
    const qsizetype n = text.size();
    while (plain < n) {
        const char16_t c = text[plain].unicode();
        // Stops at a quote in element text too; the loop below decides by context. Text without
        // such characters is appended in one piece.
        if (c < 0x20 || c == u'&' || c == u'<' || c == u'>' || c == u'"' || c > 0xFF)
            break;
        ++plain;
    }
    s_.append(text.first(plain));
    for (qsizetype i = plain; i < n; ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'&':
            s_.append(QLatin1StringView("&amp;"));
            continue;
        case u'<':
            s_.append(QLatin1StringView("&lt;"));
            continue;
        case u'>':
            s_.append(QLatin1StringView("&gt;"));
            continue;
        case u'"':
            if (inAttribute)
                s_.append(QLatin1StringView("&quot;"));
            else
                s_.append(QChar(c));
            continue;
        case u'\r':
            // An XML parser turns a bare carriage return into a line feed, so a reference is
            // needed in text as well as in attributes.
            s_.append(QLatin1StringView("&#xD;"));
            continue;
        case u'\n':
            // Parsers normalize bare line feeds and tabs in attribute values to spaces; the
            // references preserve them there.
            if (inAttribute)
                s_.append(QLatin1StringView("&#xA;"));
            else
                s_.append(QChar(c));
            continue;
        case u'\t':
            if (inAttribute)
                s_.append(QLatin1StringView("&#x9;"));
            else
                s_.append(QChar(c));
            continue;
        default:
            break;
        }
        if (c < 0x20 || c == 0xFFFE || c == 0xFFFF)
            continue;   // not an XML character
        if (c <= 0xFF) {
            s_.append(QChar(c));
            continue;
        }
        char32_t cp = c;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
                // The pair D83D DE00 becomes &#x1F600; and the extra step keeps the low half from
                // being met again.
                cp = QChar::surrogateToUcs4(c, text[i + 1].unicode());
                ++i;
            } else {
                continue;   // a lone surrogate is no character
            }
        } else if (QChar::isLowSurrogate(c)) {
            continue;
        }
        s_.append(QLatin1StringView("&#x"));
        s_.append(QString::number(uint(cp), 16).toUpper());
        s_.append(QLatin1Char(';'));
    }
}

void XmlOut::text(QStringView text) { escaped(text, false); }

void XmlOut::attributeValue(QStringView value)
{
    s_.append(QLatin1StringView("=\""));
    escaped(value, true);
    s_.append(QLatin1Char('"'));
}

void XmlOut::attribute(QLatin1StringView name, QStringView value)
{
    s_.append(QLatin1Char(' '));
    s_.append(name);
    attributeValue(value);
}

void XmlOut::attribute(QStringView name, QStringView value)
{
    s_.append(QLatin1Char(' '));
    s_.append(name);
    attributeValue(value);
}

void XmlOut::element(QStringView name, QStringView value)
{
    // The name is written unescaped, so it must already be a valid XML name. An empty value still
    // gives a start and an end tag.
    s_.append(QLatin1Char('<'));
    s_.append(name);
    s_.append(QLatin1Char('>'));
    escaped(value, false);
    s_.append(QLatin1StringView("</"));
    s_.append(name);
    s_.append(QLatin1Char('>'));
}

} // namespace dnxml
