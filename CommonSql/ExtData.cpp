/*
 * Builds SQL filter text, fixed-width number fields and Swedish error messages, collects values in
 * variant lists, and scrambles text to hex and back. Error handling runs in layers:
 * ErrorTextInSwedish picks the text out of an exception, TranslateDbErrorText tries
 * SwedishDatabaseError and strips tilde markers, and TranslateFieldMessage matches what is left
 * against English patterns. The functions keep no state between calls apart from the compiled
 * patterns and one process-wide scrambling key. Text has to be unscrambled under the key that was
 * in force when it was scrambled, so SetScramblerKey belongs before the first use of ScrambleText.
 */
#include "CommonSql/ExtData.h"

#include "CommonSql/DbErrors.h"
#include "CommonSql/ExtUtils.h"
#include "CommonSql/FormatSettings.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextCodec.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// Returns a reference to the one key, created on first call, so an assignment through it in
// SetScramblerKey takes effect for every later ScrambleText.
QByteArray &keyStore()
{
    static QByteArray key = QByteArrayLiteral("kN4#vQ8r!Lm2$Tz7");
    return key;
}

// Makes a single-quoted literal, doubling inner quotes: O'Hara becomes 'O''Hara'.
QString quoted(const QString &s)
{
    QString r = s;
    r.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

// Accepts both letter cases and gives -1 for anything else, which hexPair turns into an exception.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Reads the two hex digits at i as a value from 0 to 255. A position past the end counts as a bad
// digit, so text of odd length throws at its last pair instead of being cut short.
int hexPair(const QString &s, qsizetype i)
{
    const int hi = i < s.size() ? hexValue(s.at(i)) : -1;
    const int lo = i + 1 < s.size() ? hexValue(s.at(i + 1)) : -1;
    if (hi < 0 || lo < 0)
        throw platform::EConvertError(
            QStringLiteral("'%1' is not a valid integer value").arg(QLatin1Char('$') + s.mid(i, 2)));
    return hi * 16 + lo;
}

} // namespace

// Changes filter in place and also returns a copy of it. The operator is written only between
// conditions, never before the first. No parentheses are added, so mixing AND and OR follows SQL
// precedence unless the conditions bring their own. An empty condition is still joined with its
// operator, so test PrefixRangeFilter's result before passing it here.
QString AddCondition(QString &filter, const QString &condition, const QString &op)
{
    if (!filter.isEmpty())
        filter += QLatin1Char(' ') + op + QLatin1Char(' ');
    filter += condition;
    return filter;
}

// Finds whole numbers of up to width digits that begin with the given digits, using numeric
// ranges. Value 12 with width 4 gives (F=12 OR F>=120 AND F<=129 OR F>=1200 AND F<=1299). Blank or
// non-digit input gives an empty string, meaning no filter.
QString PrefixRangeFilter(const QString &fieldName, const QString &value, int width)
{
    if (IsBlank(value))
        return QString();
    const QString v = TrimText(value);
    // The digits go into the SQL unquoted, so signs, decimals and letters are all refused here.
    for (QChar c : v)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QString();
    QString filter = fieldName + QLatin1Char('=') + v;
    // Each round allows one more trailing digit, from all zeros to all nines. AND binds tighter
    // than OR, so the ranges need no parentheses of their own. A value already width digits or
    // longer skips the loop and leaves only the equality test.
    for (int k = 1; k <= width - int(v.size()); ++k)
        filter += QStringLiteral(" OR %1>=%2%3 AND %1<=%2%4")
                      .arg(fieldName, v, QString(k, QLatin1Char('0')), QString(k, QLatin1Char('9')));
    return QLatin1Char('(') + filter + QLatin1Char(')');
}

QString FormatRangeMessage(const QVariant &value, const QString &fieldName, const QVariant &minimum,
                           const QVariant &maximum, QMetaType::Type fieldType)
{
    // Text, dates and fields of unknown type get quotes; other types, such as numbers, are shown
    // bare.
    const bool quote = fieldType == QMetaType::QString || fieldType == QMetaType::QDate
                       || fieldType == QMetaType::UnknownType;
    auto text = [quote](const QVariant &v) {
        const QString s = VariantToText(v);
        return quote ? quoted(s) : s;
    };
    QString msg = text(value);
    if (!fieldName.isEmpty())
        msg += QStringLiteral(" är inte ett giltigt värde för fältet ") + quoted(fieldName) + QLatin1Char('.');
    else
        msg += QStringLiteral(" är inte ett giltigt värde.");
    return msg + QStringLiteral(" Giltigt område är ") + text(minimum) + QStringLiteral(" till ") + text(maximum);
}

// A text that SwedishDatabaseError recognises is final; only the others go through the marker and
// pattern steps below.
QString TranslateDbErrorText(const QString &text)
{
    if (const QString storage = SwedishDatabaseError(text); !storage.isEmpty())
        return storage;
    QString s = text;
    // The longer markers are tested first because each contains the plain tilde, and matching that
    // one early would leave a stray hyphen or blank. One branch runs per call: "re-~quired"
    // becomes "required", while "a- ~b" becomes "a b". This must precede TranslateFieldMessage,
    // whose patterns are anchored at both ends and would fail on a leftover marker.
    if (s.contains(QStringLiteral("- ~")))
        ReplaceFirst(s, QStringLiteral("- ~"), QStringLiteral(" "));
    else if (s.contains(QStringLiteral("-~")))
        ReplaceFirst(s, QStringLiteral("-~"), QString());
    else if (s.contains(QStringLiteral("~ ")))
        ReplaceFirst(s, QStringLiteral("~ "), QString());
    else
        ReplaceFirst(s, QStringLiteral("~"), QStringLiteral(" "));
    ReplaceFirst(s, QStringLiteral("Field value required"), QStringLiteral("Fältet måste ha ett värde"));
    return TranslateFieldMessage(s);
}

// Database, conversion and range errors get the full translation. Any other exception is checked
// against SwedishDatabaseError alone and otherwise keeps its own wording, tildes included.
QString ErrorTextInSwedish(const std::exception &error)
{
    // The platform's exceptions carry a QString message; for any other std::exception, what() is
    // read as UTF-8.
    const auto *e = dynamic_cast<const platform::Exception *>(&error);
    const QString text = e ? e->message() : QString::fromUtf8(error.what());
    if (dynamic_cast<const platform::EDatabaseError *>(&error) || dynamic_cast<const platform::EConvertError *>(&error)
        || dynamic_cast<const platform::ERangeError *>(&error))
        return TranslateDbErrorText(text);
    const QString storage = SwedishDatabaseError(text);
    return storage.isEmpty() ? text : storage;
}

namespace {
// A number of a field message with the decimal comma.
QString commaNumber(QString number) { return number.replace(QLatin1Char('.'), QLatin1Char(',')); }
} // namespace

// Tries the fixed table first, then the required, range, conversion and date patterns, and returns
// text unchanged when none matches. Text that is already Swedish can therefore pass through.
QString TranslateFieldMessage(const QString &text)
{
    // the data layer may put the data set's name in front ("uteX: Field ...")
    static const QString prefix = QStringLiteral("^(?:[A-Za-z_][A-Za-z0-9_]*: )?");
    // The shared prefix uses a non-capturing group, so group 1 is the first real value in every
    // pattern. A capturing group there would shift all the numbers used below.
    static const QRegularExpression required(prefix + QStringLiteral("Field '(.*)' must have a value$"));
    static const QRegularExpression range(
        prefix + QStringLiteral("(\\S+) is not a valid value for field '(.*)'\\. The allowed range is (\\S+) to (\\S+)$"));
    // The rejected value is quoted as the user typed it and may hold line breaks, hence the option
    // that lets the dot match them.
    static const QRegularExpression conversion(
        prefix + QStringLiteral("'(.*)' is not a valid (integer|floating point|boolean) value(?: for field '(.*)')?$"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression dateConversion(
        prefix + QStringLiteral("'(.*)' is not a valid (date and time|date|time)(?: for field '(.*)')?$"),
        QRegularExpression::DotMatchesEverythingOption);
    // the texts of a refused change of a field, a row or a table
    struct Fixed {
        QRegularExpression english;
        QString swedish;   // %1: the field's label
    };
    // Order matters, as the first match wins. The general "constraint failed" entry also fits the
    // UNIQUE and CHECK texts, so it has to stay below them. An entry whose pattern has a group
    // needs %1 in its Swedish text, and one without a group must not have it.
    static const Fixed fixed[] = {
        {QRegularExpression(prefix + QStringLiteral("Field '(.*)' cannot be modified$")),
         QStringLiteral("Fältet '%1' kan inte ändras")},
        {QRegularExpression(prefix + QStringLiteral("Cannot modify a read-only dataset$")),
         QStringLiteral("Uppgifterna är skrivskyddade och kan inte ändras")},
        {QRegularExpression(prefix + QStringLiteral("Dataset not in edit or insert mode$")),
         QStringLiteral("Raden är inte i redigeringsläge")},
        {QRegularExpression(prefix + QStringLiteral("Key violation\\.$")),
         QStringLiteral("Det finns redan en rad med samma nyckel.")},
        {QRegularExpression(prefix + QStringLiteral("Record not found or changed by another user$")),
         QStringLiteral("Raden finns inte längre eller har ändrats av någon annan")},
        {QRegularExpression(prefix + QStringLiteral("Record not found$")), QStringLiteral("Raden finns inte")},
        {QRegularExpression(prefix + QStringLiteral("Record already deleted$")),
         QStringLiteral("Raden är redan borttagen")},
        {QRegularExpression(prefix + QStringLiteral("Cannot perform this operation on an empty dataset$")),
         QStringLiteral("Det finns inga rader att utföra detta på")},
        {QRegularExpression(prefix + QStringLiteral("Cannot modify a deleted record$")),
         QStringLiteral("Raden är borttagen och kan inte ändras")},
        // SQLite's own refusals of a row written
        {QRegularExpression(prefix + QStringLiteral("(?:UNIQUE|PRIMARY KEY) constraint failed(?::.*)?$")),
         QStringLiteral("Det finns redan en rad med samma nyckel.")},
        {QRegularExpression(prefix + QStringLiteral("NOT NULL constraint failed(?::.*)?$")),
         QStringLiteral("Ett värde som måste anges saknas.")},
        {QRegularExpression(prefix + QStringLiteral("CHECK constraint failed(?::.*)?$")),
         QStringLiteral("Ett värde är inte tillåtet.")},
        {QRegularExpression(prefix + QStringLiteral("FOREIGN KEY constraint failed$")),
         QStringLiteral("Raden hänger ihop med andra uppgifter och kan inte ändras eller tas bort så.")},
        {QRegularExpression(prefix + QStringLiteral("(?:\\w+ )?constraint failed(?::.*)?$")),
         QStringLiteral("Raden kan inte sparas så: databasen tillåter det inte.")},
        {QRegularExpression(prefix + QStringLiteral("datatype mismatch$")), QStringLiteral("Ett värde har fel typ.")},
        {QRegularExpression(prefix + QStringLiteral("string or blob too big$")),
         QStringLiteral("Ett värde är för stort för att sparas.")},
        {QRegularExpression(prefix + QStringLiteral("no such table: (.*)$")),
         QStringLiteral("Tabellen %1 finns inte i databasen.")},
        // the data layer's words for a table it cannot open
        {QRegularExpression(prefix + QStringLiteral("Table '(.*)' does not exist$")),
         QStringLiteral("Tabellen %1 finns inte i databasen.")},
        {QRegularExpression(prefix + QStringLiteral("no such column: (.*)$")),
         QStringLiteral("Kolumnen %1 finns inte i databasen.")},
    };
    // lastCapturedIndex is 0 for a pattern without groups, and then the Swedish text is used as it
    // stands.
    for (const Fixed &f : fixed)
        if (const auto m = f.english.match(text); m.hasMatch())
            return m.lastCapturedIndex() >= 1 ? f.swedish.arg(m.captured(1)) : f.swedish;
    if (const auto m = required.match(text); m.hasMatch())
        return QStringLiteral("Fältet '%1' måste ha ett värde").arg(m.captured(1));
    // Only the numbers get a decimal comma, so a field name containing a point is kept: 1.5 is
    // shown as 1,5.
    if (const auto m = range.match(text); m.hasMatch())
        return QStringLiteral("%1 är inte ett giltigt värde för fältet '%2'. Tillåtna värden är mellan %3 och %4")
            .arg(commaNumber(m.captured(1)), m.captured(2), commaNumber(m.captured(3)), commaNumber(m.captured(4)));
    if (const auto m = conversion.match(text); m.hasMatch()) {
        const QString kind = m.captured(2) == QLatin1String("integer")   ? QStringLiteral("heltal")
                             : m.captured(2) == QLatin1String("boolean") ? QStringLiteral("sanningsvärde")
                                                                         : QStringLiteral("flyttalsvärde");
        // Both arguments go in with one arg call, so a "%2" typed by the user is not taken for a
        // placeholder. The field part is built separately and appended for the same reason.
        QString swedish = QStringLiteral("'%1' är inte ett giltigt %2").arg(m.captured(1), kind);
        // The length is 0 when the optional field part was absent, and also when the name is
        // empty.
        if (m.capturedLength(3) > 0)
            swedish += QStringLiteral(" för fältet '%1'").arg(m.captured(3));
        return swedish;
    }
    if (const auto m = dateConversion.match(text); m.hasMatch()) {
        const QString kind = m.captured(2) == QLatin1String("date") ? QStringLiteral("datum")
                             : m.captured(2) == QLatin1String("time") ? QStringLiteral("klockslag")
                                                                       : QStringLiteral("datum med klockslag");
        QString swedish = QStringLiteral("'%1' är inte ett giltigt %2").arg(m.captured(1), kind);
        if (m.capturedLength(3) > 0)
            swedish += QStringLiteral(" för fältet '%1'").arg(m.captured(3));
        return swedish;
    }
    return text;
}

QString FormatFixedWidth(const QVariant &value, int w, int d)
{
    if (!value.isValid() || value.isNull())
        return BlankString(w);
    double x = 0;
    if (value.typeId() == QMetaType::QString) {
        x = TextToFloat(value.toString());
    } else {
        bool ok = false;
        x = value.toDouble(&ok);
        if (!ok)
            throw platform::EConvertError(
                QStringLiteral("Could not convert variant of type (%1) into type (Double)")
                    .arg(QString::fromLatin1(value.typeName())));
    }
    const QString formatted = FormatFloat(QStringLiteral("0.") + ZeroString(d), x);
    QString digits = formatted;
    // The separator is looked up in the settings, as it may be a comma. With d 0 there may be none
    // to remove.
    const qsizetype sep = digits.indexOf(FormatSettings().DecimalSeparator);
    if (sep >= 0)
        digits.remove(sep, 1);
    // A number that is too wide throws instead of being truncated, which would silently change its
    // value. A minus sign takes up one of the w characters, and the message shows the number with
    // its separator.
    if (digits.size() > w)
        throw platform::Exception(
            QStringLiteral("Värdet %1 får inte plats i ett fält med %2 tecken.").arg(formatted).arg(w));
    return RightJustify(digits, w);
}

// Anything that is not yet a list, such as an invalid variant, is replaced by a new list of one
// element, and its old content is dropped.
void VarArrayAppend(QVariant &array, const QVariant &value)
{
    if (array.typeId() == QMetaType::QVariantList) {
        // toList gives a copy, so the extended list has to be assigned back. An empty string is
        // appended as an invalid variant, and a value that is itself a list becomes a single
        // nested element.
        QVariantList list = array.toList();
        const bool emptyText = value.typeId() == QMetaType::QString && value.toString().isEmpty();
        list.append(emptyText ? QVariant() : value);
        array = list;
    } else {
        array = QVariantList{value};
    }
}

// Mode "E" scrambles and "D" reverses it; any other mode gives an empty string. The output is a
// random start byte followed by one byte per Windows-1252 character, all as two hex digits, so n
// characters become 2n + 2 digits.
QString ScrambleText(const QString &mode, const QString &text)
{
    const QByteArray &key = keyStore();
    if (mode == QLatin1String("E")) {
        const QByteArray plain = platform::EncodeCp1252(text);
        // The random start makes the same text come out differently from call to call. It is
        // written first because decoding needs it.
        int a = int(QRandomGenerator::global()->bounded(256));
        QString out = QStringLiteral("%1").arg(a, 2, 16, QLatin1Char('0'));
        for (qsizetype i = 0; i < plain.size(); ++i) {
            const int ch = static_cast<unsigned char>(plain.at(i));
            // Each output byte feeds the next, so a changed byte also affects the decoding of its
            // successor. The sum is at most 254 and the key bytes are below 128, so the result
            // always fits in two hex digits.
            a = ((a + ch) % 255) ^ static_cast<unsigned char>(key.at(i % key.size()));
            out += QStringLiteral("%1").arg(a, 2, 16, QLatin1Char('0'));
        }
        return out.toUpper();
    }
    if (mode == QLatin1String("D")) {
        if (text.isEmpty())
            return QString();
        // Here a holds the previous scrambled byte, beginning with the start byte, just as in the
        // other mode.
        int a = hexPair(text, 0);
        QByteArray plain;
        for (qsizetype i = 2, k = 0; i < text.size(); i += 2, ++k) {
            const int b = hexPair(text, i);
            const int c = b ^ static_cast<unsigned char>(key.at(k % key.size()));
            // Undoes the sum modulo 255. With a 250 and character 65, scrambling gave 315 % 255 =
            // 60; as 250 is not below 60, this yields 60 - 250 + 255 = 65.
            plain.append(char(a < c ? c - a : c - a + 255));
            a = b;
        }
        return platform::DecodeCp1252(plain);
    }
    return QString();
}

// Hands out a copy, so changing the result does not alter the key in use.
QByteArray ScramblerKey() { return keyStore(); }

// Accepts exactly 16 printable ASCII characters; otherwise it returns false and the current key
// stays. The fixed length also keeps the modulo by key size in ScrambleText from dividing by zero.
bool SetScramblerKey(const QByteArray &key)
{
    if (key.size() != 16)
        return false;
    // Bytes above 127 are refused whether char is signed or not: they are either negative or
    // greater than 0x7E.
    for (char c : key)
        if (c < 0x20 || c > 0x7E)
            return false;
    keyStore() = key;
    return true;
}
