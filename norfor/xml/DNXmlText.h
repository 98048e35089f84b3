#pragma once
// The invariant texts of DataSet XML documents and a small writer for them.
// Numbers and dates are written and read here, never through the process's
// number formats, so a document is the same whatever the locale or the
// data-set field formats say.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

namespace dnxml {

inline const QString &XsNamespace()
{
    static const QString s = QStringLiteral("http://www.w3.org/2001/XMLSchema");
    return s;
}
inline const QString &MsDataNamespace()
{
    static const QString s = QStringLiteral("urn:schemas-microsoft-com:xml-msdata");
    return s;
}
inline const QString &DiffGramNamespace()
{
    static const QString s = QStringLiteral("urn:schemas-microsoft-com:xml-diffgram-v1");
    return s;
}

// A real in the general form with 15 significant digits and no trailing
// zeros, "." as decimal point (0.5, 12, -1E180); the exponent form when the
// magnitude is below 0.00001 or has more than 15 integer digits.
QString FloatText(double v);
// "yyyy-mm-ddThh:mm:ss" (24-hour clock, no fraction, no zone).
QString DateTimeText(const QDateTime &v);

// Readers: false when the text is not of the form (leading and trailing
// blanks are allowed).
bool ParseFloat(QStringView text, double &out);
bool ParseInteger(QStringView text, qint64 &out);
// "true"/"false" in any letter case, or a number (0 false, others true).
bool ParseBoolean(QStringView text, bool &out);
// The date of an xs:dateTime or xs:date text: its first 10 characters read
// as "yyyy-mm-dd".
bool ParseDate(QStringView text, QDate &out);

// Appends XML to a string: escaping of text and attribute values, raw
// fragments as they were read. Characters that XML cannot carry (control
// characters other than tab, line feed and carriage return) are left out;
// characters beyond Latin-1 are written as character references, so the
// text stays valid when it is stored in the declared iso-8859-1.
class XmlOut {
public:
    explicit XmlOut(QString &target) : s_(target) {}
    void raw(QStringView text) { s_.append(text); }
    void raw(QLatin1StringView text) { s_.append(text); }
    void raw(QChar c) { s_.append(c); }
    void text(QStringView text);
    // ` name="value"`
    void attribute(QLatin1StringView name, QStringView value);
    void attribute(QStringView name, QStringView value);
    // <name>text</name>
    void element(QStringView name, QStringView text);

private:
    void escaped(QStringView text, bool inAttribute);
    void attributeValue(QStringView value);
    QString &s_;
};

} // namespace dnxml
