#pragma once
// Small text, number, list and control helpers shared by every part of the
// program and by Velkatun. Several of them behave unlike the library routine
// of a similar name, and callers rely on that: fixed-width texts are cut on
// the right, GetField steps one character past the START of a delimiter, and
// SplitOffLine always splits at the last separator. Positions count from 1 in
// the comments; "blank" is the space character, except in IsBlank.
//
// Date and period helpers: CommonSql/ExtDates.h. Filter texts, messages,
// fixed-width numbers and the scrambler: CommonSql/ExtData.h.

#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <QVariant>

class QComboBox;
class QWidget;

// ---- Numbers ---------------------------------------------------------------

double PowerOf(double base, double exponent);
// x rounded to d decimals, halves to even (d < 0 rounds to tens, hundreds ...).
// A tie is judged on the 15 significant digits of x, so 2.675 is the tie it
// stands for and gives 2.68; where the place lies beyond those digits (large
// values), on the exact value. A value without more decimals than asked comes
// back unchanged.
double RoundToDecimals(int d, double x);
// Truncated toward zero, plus 1 when the fraction is at least 0.5; negative
// values are only truncated (-2.5 gives -2). The fraction is judged as in
// RoundToDecimals; values beyond the 64-bit range give its nearest end.
qint64 RoundHalfUp(double x);
int IntMax(int a, int b);
int IntMin(int a, int b);
// a <= x <= b or b <= x <= a.
bool IsBetween(int a, int b, int x);
// |x - y| strictly below the tolerance.
bool IsWithin(double x, double y, double tolerance);
bool IsIntegerText(const QString &s);
// With the program's decimal separator (CommonSql/FormatSettings.h).
bool IsFloatText(const QString &s);
// The text up to and including the first blank, trimmed, as an integer; -1
// when that part is empty or no number; a text without a blank is taken whole.
int LeadingInteger(const QString &s);

// ---- Texts -----------------------------------------------------------------

// Empty after removing spaces and control characters at both ends.
bool IsBlank(const QString &s);
// Replaces the first occurrence of `oldText` in s; returns the new s.
QString ReplaceFirst(QString &s, const QString &oldText, const QString &newText);
// Every blank becomes "0".
QString BlanksToZeros(const QString &s);
// Leading blanks removed, but never the last character ("   " gives " ").
QString TrimLeftBlanks(const QString &s);
QString TrimRightBlanks(const QString &s);
// TrimRightBlanks then TrimLeftBlanks; blanks only give the empty text.
QString TrimBlanks(const QString &s);
// Padded on the right to w; a longer text keeps its first w characters.
QString LeftJustify(const QString &s, int w);
// Padded on the left to w; a longer text keeps its FIRST w characters.
QString RightJustify(const QString &s, int w);
// As RightJustify with "0" in place of blanks.
QString ZeroFillLeft(const QString &s, int w);
QString TruncateText(const QString &s, int n);
QString RepeatChar(QChar c, int n);
QString ZeroString(int n);
QString BlankString(int n);
// The n-th field (from 1); n <= 0 or a field past the last gives empty text.
// Each skip continues one character after the START of the delimiter, so with
// "; " the fields after the first begin with the blank.
QString GetField(const QString &s, const QString &delimiter, int n);
// Occurrences of the delimiter, each search continuing one character after the
// start of the previous hit.
int CountDelimiters(const QString &s, const QString &delimiter);
// One step of breaking a text into lines of at most n characters: head takes
// the text up to and including the last separator within the first n
// characters (or the first n characters when none is), s keeps the trimmed
// rest. `separators` is a set of characters.
void SplitOffLine(QString &s, int n, const QString &separators, QString &head);
// "F-BBBBBB" or "FF-BBBBBB" as "FF-BBBBBB"; no dash gives "00000000".
QString NormalizeHerdId(const QString &s);
// Each delimited part of the text that is a number and has a mask at the same
// position formatted with FormatFloat; other parts copied; stops at the first
// empty part ("1-12" with "000-0000-000" gives "001-0012").
QString FormatFieldsByMasks(const QString &text, const QString &masks, const QString &delimiter);
bool IsValidEmail(const QString &s);

// ---- Lists, controls, canvas -------------------------------------------------

// Index of the first item whose attached object (item data) equals `object`; -1 when none.
int IndexOfObject(const QVariantList &objects, const QVariant &object);
int IndexOfObject(const QComboBox *list, const QVariant &object);
// Clears the list and fills it from the text split at the delimiter; blanks
// also separate and double quotes group (as the platform's delimited text).
void SetDelimitedList(QStringList &list, const QString &text, QChar delimiter);
QStringList SplitDelimitedText(const QString &text, QChar delimiter);
// Every direct child widget disabled / enabled; grand-children untouched.
void DisableChildControls(QWidget *container);
void EnableChildControls(QWidget *container);
bool IsFormShowing(const QWidget *form);
// The larger of width and the text's width in pixels.
int MaxTextWidth(int width, const QFontMetrics &canvas, const QString &text);
// The text shortened from its end until it fits the width; stops at empty text.
QString FitTextToWidth(const QFontMetrics &canvas, const QString &text, int width);
