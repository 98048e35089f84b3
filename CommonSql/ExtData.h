#pragma once
// Data-side text helpers: filter texts, the Swedish range-violation message,
// the wording of database errors, numbers with implied decimals in
// fixed-width records, variant arrays and the reversible text scrambler that
// protects the stored web-service login.
//
// The data-set side (second cursors, filters and ranges applied to data sets,
// the message boxes) lives with the data sets.

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <exception>

// Appends " op " (when the filter is not empty) and the condition; returns the new filter.
QString AddCondition(QString &filter, const QString &condition, const QString &op);

// A filter matching every code of `width` digits that begins with the digits
// typed: (F=12 OR F>=120 AND F<=129 OR F>=1200 AND F<=1299). A blank value gives
// empty text. The value is a number typed by the user: anything but digits
// (after trimming) also gives empty text, so nothing but digits reaches the filter.
QString PrefixRangeFilter(const QString &fieldName, const QString &value, int width);

// "<value> är inte ett giltigt värde för fältet '<field>'. Giltigt område är <min> till <max>"
// (without a field name: "<value> är inte ett giltigt värde. Giltigt område är ...").
// For a text, date or unknown field type the three values are quoted.
QString FormatRangeMessage(const QVariant &value, const QString &fieldName, const QVariant &minimum,
                           const QVariant &maximum, QMetaType::Type fieldType);

// The text shown for a database error: a fault of the storage (full disk, damaged
// file, ...) in Swedish with what to do (DbErrors.h), else the first "~" line-break marker of a
// quoted grid title tidied, "Field value required" in Swedish, and the data
// layer's field messages in Swedish (TranslateFieldMessage).
QString TranslateDbErrorText(const QString &text);
// The text a box tells for an error that was caught: the data layer's and
// SQLite's English (a database, range or conversion error) as
// TranslateDbErrorText words it, a fault of the storage named by any other
// error in Swedish with what to do, else the error's own text (the program's
// own errors are worded in Swedish where they are raised).
QString ErrorTextInSwedish(const std::exception &error);
// The data layer's field messages in Swedish, with the field's label and
// the decimal comma (a data set's name in front is dropped); other texts are
// returned as they are:
//   "Field 'L' must have a value"       -> "Fältet 'L' måste ha ett värde"
//   "10 is not a valid value for field 'L'. The allowed range is 1 to 9"
//                                       -> "10 är inte ett giltigt värde för fältet 'L'. Tillåtna värden är mellan 1 och 9"
//   "'x' is not a valid integer value for field 'L'"
//                                       -> "'x' är inte ett giltigt heltal för fältet 'L'"
//   "'x' is not a valid floating point value for field 'L'"
//                                       -> "'x' är inte ett giltigt flyttalsvärde för fältet 'L'"
//   "'x' is not a valid date for field 'L'"
//                                       -> "'x' är inte ett giltigt datum för fältet 'L'"
//                                          (also "time": "klockslag", "date and time": "datum med klockslag")
//   "'x' is not a valid boolean value for field 'L'"
//                                       -> "'x' är inte ett giltigt sanningsvärde för fältet 'L'"
//   "Field 'L' cannot be modified"      -> "Fältet 'L' kan inte ändras"
//   and the refusals of a read-only data set, a row not in edit, a key
//   violation, a row not found, already deleted or changed by another user,
//   a deleted row, an empty data set, a table that does not exist; and
//   SQLite's refusals of a row written (a key taken, a value missing, a
//   check, a foreign key, a type, a size, a table or column missing).
QString TranslateFieldMessage(const QString &text);

// A number with d implied decimals right-aligned in w characters: 12.5 with
// (5, 1) gives "  125"; null gives w blanks. Halves round away from zero.
// A number that does not fit in w characters raises platform::Exception with
// a Swedish text (it would otherwise send a different figure).
QString FormatFixedWidth(const QVariant &value, int w, int d);

// Appends to a variant array (QVariantList); an empty text appended to an
// existing array is stored as null. A variant that is no array yet becomes a
// one-element array holding the value unchanged.
void VarArrayAppend(QVariant &array, const QVariant &value);

// "E" scrambles a text, "D" restores it; any other mode (also "e", "d") gives
// empty text. The scrambled form is hexadecimal digit pairs: a random start
// byte, then one pair per character (code page 1252). A damaged text raises
// platform::EConvertError in mode "D". Code 0 cannot be told from code 255 in
// the scrambled form (both come back as 255 unless the chain value is 255).
QString ScrambleText(const QString &mode, const QString &text);

// The scrambler's key: 16 printable characters of the installation. Texts are
// restored only with the key they were scrambled with.
QByteArray ScramblerKey();
// Replaces the key (an installation setting); a key that is not 16 printable
// ASCII characters is refused (returns false, the key stays).
bool SetScramblerKey(const QByteArray &key);
