/*
 * Small helpers for numbers, texts, delimited lists and widgets, used by the date functions among
 * others. The text functions rest on a few shared pieces: find for searching, justify for padding
 * and GetField for picking fields by a 1-based number. Most return a new value, but ReplaceFirst,
 * SplitOffLine and SetDelimitedList change the text or list passed in. Number parsing, decimal
 * rounding and mask formatting come from the format settings. Nothing is remembered between calls.
 */
#include "CommonSql/ExtUtils.h"

#include "CommonSql/FormatSettings.h"

#include <QComboBox>
#include <QWidget>

#include <cmath>
#include <limits>

namespace {

// Counts control characters as blank along with the space, but not a no-break space (0xA0).
bool isSpaceOrControl(QChar c) { return c.unicode() <= 0x20; }

QString trimControl(const QString &s) { return TrimText(s); }

// Position (0-based) of `needle` in s from `from`, -1 when absent; an empty needle is never found.
qsizetype find(const QString &s, const QString &needle, qsizetype from = 0)
{
    // QString::indexOf finds an empty needle at the start position. Without this test ReplaceFirst
    // would insert text at the front and CountDelimiters would count positions.
    return needle.isEmpty() ? -1 : s.indexOf(needle, from);
}

// A text longer than w loses its right end whichever side is padded: "12345" right-justified to 3
// gives "123". A negative width counts as 0 and gives empty text.
QString justify(const QString &s, int w, QChar fill, bool left)
{
    w = std::max(0, w);
    if (s.size() >= w)
        return s.left(w);
    const QString pad(w - s.size(), fill);
    return left ? s + pad : pad + s;
}

} // namespace

// ---- Numbers ---------------------------------------------------------------

double PowerOf(double base, double exponent) { return std::pow(base, exponent); }

double RoundToDecimals(int d, double x)
{
    if (!std::isfinite(x))
        return x;
    return RoundDecimal(x, d, DecimalRounding::HalfEven).toDouble();
}

qint64 RoundHalfUp(double x)
{
    if (!std::isfinite(x))
        return 0;
    const DecimalRounding mode = x < 0 ? DecimalRounding::TowardZero : DecimalRounding::HalfAwayFromZero;
    const double r = RoundDecimal(x, 0, mode).toDouble();
    // Beyond the 64-bit range the nearest end of it.
    constexpr double top = 9223372036854775808.0;   // 2^63
    // The limits are tested differently because 2^63 itself does not fit in 64 bits while -2^63
    // does. Casting a double outside the range would be undefined.
    if (r >= top)
        return std::numeric_limits<qint64>::max();
    if (r < -top)
        return std::numeric_limits<qint64>::min();
    return qint64(r);
}

int IntMax(int a, int b) { return a > b ? a : b; }
int IntMin(int a, int b) { return a < b ? a : b; }

// The bounds may come in either order and both belong to the range: IsBetween(9, 1, 9) is true.
bool IsBetween(int a, int b, int x) { return a <= b ? (a <= x && x <= b) : (b <= x && x <= a); }

// The comparison is strict, so a difference equal to the tolerance is outside and a tolerance of 0
// is never met.
bool IsWithin(double x, double y, double tolerance) { return std::fabs(x - y) < tolerance; }

bool IsIntegerText(const QString &s)
{
    int v = 0;
    return TryTextToInt(s, v);
}

bool IsFloatText(const QString &s)
{
    double v = 0;
    return TryTextToFloat(s, v);
}

// Reads the part before the first blank: "12 abc" gives 12, while " 12" gives -1 because nothing
// stands before its blank. The text "-1" gives -1 as well, so callers cannot tell it from a
// failure.
int LeadingInteger(const QString &s)
{
    const qsizetype blank = s.indexOf(QLatin1Char(' '));
    const QString part = trimControl(blank < 0 ? s : s.left(blank + 1));
    int v = 0;
    if (part.isEmpty() || !TryTextToInt(part, v))
        return -1;
    return v;
}

// ---- Texts -----------------------------------------------------------------

bool IsBlank(const QString &s)
{
    for (QChar c : s)
        if (!isSpaceOrControl(c))
            return false;
    return true;
}

QString ReplaceFirst(QString &s, const QString &oldText, const QString &newText)
{
    const qsizetype p = find(s, oldText);
    if (p >= 0)
        s.replace(p, oldText.size(), newText);
    return s;
}

QString BlanksToZeros(const QString &s)
{
    QString r = s;
    r.replace(QLatin1Char(' '), QLatin1Char('0'));
    return r;
}

QString TrimLeftBlanks(const QString &s)
{
    qsizetype i = 0;
    // Stops at the last character, so a text of blanks alone keeps one. The size is signed, which
    // makes the limit -1 for an empty text and skips the loop.
    while (i < s.size() - 1 && s.at(i) == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}

QString TrimRightBlanks(const QString &s)
{
    qsizetype e = s.size();
    while (e > 0 && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.left(e);
}

// The right side goes first: a text of blanks alone is then already empty when TrimLeftBlanks gets
// it, and no single blank is left over.
QString TrimBlanks(const QString &s) { return TrimLeftBlanks(TrimRightBlanks(s)); }

QString LeftJustify(const QString &s, int w) { return justify(s, w, QLatin1Char(' '), true); }
QString RightJustify(const QString &s, int w) { return justify(s, w, QLatin1Char(' '), false); }
QString ZeroFillLeft(const QString &s, int w) { return justify(s, w, QLatin1Char('0'), false); }

QString TruncateText(const QString &s, int n) { return s.left(std::max(0, n)); }

QString RepeatChar(QChar c, int n) { return n > 0 ? QString(n, c) : QString(); }
QString ZeroString(int n) { return RepeatChar(QLatin1Char('0'), n); }
QString BlankString(int n) { return RepeatChar(QLatin1Char(' '), n); }

// Drops one field at a time from the front and returns what stands before the next delimiter.
// Field 2 of "a;b;c" is "b". A field past the end gives empty text, just as an empty field does.
QString GetField(const QString &s, const QString &delimiter, int n)
{
    if (n <= 0)
        return QString();
    QString cur = s;
    for (int i = 1; i < n; ++i) {
        const qsizetype p = find(cur, delimiter);
        if (p < 0)
            return QString();
        cur = cur.mid(p + 1);
    }
    const qsizetype p = find(cur, delimiter);
    return p < 0 ? cur : cur.left(p);
}

int CountDelimiters(const QString &s, const QString &delimiter)
{
    int count = 0;
    for (qsizetype p = find(s, delimiter); p >= 0; p = find(s, delimiter, p + 1))
        ++count;
    return count;
}

// Moves a piece of at most n characters from s to head, cutting after the last separator within
// that width, so the separator stays in head. "one two three" with n = 9 and a blank as separator
// gives head "one two " and leaves "three". A blank s stays as it is and head is empty.
void SplitOffLine(QString &s, int n, const QString &separators, QString &head)
{
    head.clear();
    if (IsBlank(s))
        return;
    const int b = int(std::min<qsizetype>(n, s.size()));
    // A width below 1 hands over the whole text, so a caller repeating the call until s is empty
    // comes to an end.
    if (b < 1) {
        head = s;
        s.clear();
        return;
    }
    const QString first = s.left(b);
    qsizetype k = 0;   // 1-based position of the split, 0 when none
    if (IsBlank(first)) {
        k = b;
    } else {
        for (qsizetype i = b; i >= 1; --i)
            if (separators.contains(first.at(i - 1))) {
                k = i;
                break;
            }
    }
    if (k > 0) {
        head = s.left(k);
        s = trimControl(s.mid(k));
    } else {
        // No separator within the width, so the word is cut hard at n characters.
        head = first;
        s = trimControl(s.mid(std::max(n, 0)));
    }
}

// Brings the text to two characters, a dash and six digits by filling with zeros: "1-23" becomes
// "01-000023". After the dash more than six characters are kept whole, as ZeroString gives empty
// text for a negative count.
QString NormalizeHerdId(const QString &s)
{
    const qsizetype dash = s.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return QStringLiteral("00000000");
    QString r = dash == 1 ? QStringLiteral("0") + s.at(0) + QLatin1Char('-') : s.left(3);
    const QString herd = s.mid(dash + 1);
    return r + ZeroString(int(6 - herd.size())) + herd;
}

QString FormatFieldsByMasks(const QString &text, const QString &masks, const QString &delimiter)
{
    QStringList parts;
    for (int k = 1;; ++k) {
        const QString part = GetField(text, delimiter, k);
        // GetField gives empty text both for an empty field and past the end, so formatting stops
        // at the first empty field and the ones after it are left out.
        if (part.isEmpty())
            break;
        const QString mask = GetField(masks, delimiter, k);
        int i = 0;
        double f = 0;
        // Integers are tried before floating point numbers; a part that is neither, or has no mask
        // at its position, is kept as typed.
        if (!mask.isEmpty() && TryTextToInt(part, i))
            parts << FormatFloat(mask, i);
        else if (!mask.isEmpty() && TryTextToFloat(part, f))
            parts << FormatFloat(mask, f);
        else
            parts << part;
    }
    return parts.join(delimiter);
}

// Accepts ASCII letters, digits, "-", "_" and ".", with exactly one "@" and a dot somewhere after
// it but not at the very end. Other characters, such as "+", are refused.
bool IsValidEmail(const QString &s)
{
    bool at = false, dotAfterAt = false;
    for (QChar c : s) {
        if (c == QLatin1Char('@')) {
            if (at)
                return false;
            at = true;
        } else if (c == QLatin1Char('.')) {
            if (at)
                dotAfterAt = true;
        } else if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                     || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-')
                     || c == QLatin1Char('_'))) {
            return false;
        }
    }
    return at && dotAfterAt && !s.endsWith(QLatin1Char('.'));
}

// ---- Lists, controls, canvas -------------------------------------------------

int IndexOfObject(const QVariantList &objects, const QVariant &object)
{
    return int(objects.indexOf(object));
}

int IndexOfObject(const QComboBox *list, const QVariant &object)
{
    Q_ASSERT(list);
    for (int i = 0; i < list->count(); ++i)
        if (list->itemData(i) == object)
            return i;
    return -1;
}

// Blanks separate unquoted items just as the delimiter does, and quotes keep both inside an item:
// a b,"c,d", split at the comma gives a, b, c,d and an empty last item.
QStringList SplitDelimitedText(const QString &text, QChar delimiter)
{
    QStringList items;
    const QChar quote = QLatin1Char('"');
    qsizetype p = 0;
    const qsizetype n = text.size();
    auto skipSpace = [&]() {
        while (p < n && text.at(p).unicode() >= 1 && text.at(p).unicode() <= 0x20)
            ++p;
    };
    skipSpace();
    while (p < n) {
        QString item;
        if (text.at(p) == quote) {
            ++p;
            while (p < n) {
                if (text.at(p) == quote) {
                    // A doubled quote inside quotes stands for one quote character; a single one
                    // ends the item. Without a closing quote the item runs to the end of the text.
                    if (p + 1 < n && text.at(p + 1) == quote) {
                        item += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text.at(p++);
            }
        } else {
            const qsizetype start = p;
            while (p < n && text.at(p).unicode() > 0x20 && text.at(p) != delimiter)
                ++p;
            item = text.mid(start, p - start);
        }
        items << item;
        skipSpace();
        if (p < n && text.at(p) == delimiter) {
            // A delimiter as the very last character has an empty item after it, which the loop
            // would otherwise miss as no text is left.
            if (p + 1 >= n)
                items << QString();
            ++p;
            skipSpace();
        }
    }
    return items;
}

void SetDelimitedList(QStringList &list, const QString &text, QChar delimiter)
{
    list = SplitDelimitedText(text, delimiter);
}

namespace {
void setChildrenEnabled(QWidget *container, bool enabled)
{
    Q_ASSERT(container);
    // Direct children are enough, since Qt disables the widgets inside a disabled parent too.
    // Enabling does not bring back earlier states: a child that was disabled by itself before is
    // enabled as well.
    const auto children = container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *w : children)
        w->setEnabled(enabled);
}
} // namespace

void DisableChildControls(QWidget *container) { setChildrenEnabled(container, false); }
void EnableChildControls(QWidget *container) { setChildrenEnabled(container, true); }

bool IsFormShowing(const QWidget *form) { return form && form->isVisible(); }

int MaxTextWidth(int width, const QFontMetrics &canvas, const QString &text)
{
    // Meant for a running maximum: the width so far goes in and the larger one comes out.
    return std::max(width, canvas.horizontalAdvance(text));
}

QString FitTextToWidth(const QFontMetrics &canvas, const QString &text, int width)
{
    QString s = text;
    // The whole text is measured again after each cut, because kerning can make its width differ
    // from the sum of its characters. If not even one character fits, the result is empty.
    while (!s.isEmpty() && canvas.horizontalAdvance(s) > width)
        s.chop(1);
    return s;
}
