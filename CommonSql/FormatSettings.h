#pragma once
// The program's number and date conventions and the conversions built on them.
//
// The program is Swedish throughout, so its conventions are the Swedish ones
// whatever the machine's locale says: decimal comma, dates "yyyy-MM-dd",
// times "HH:mm:ss". Every "locale" conversion of the helpers (reading a real,
// reading and writing a date, formatting a number with a mask) goes through
// the settings below; tests may swap them with SetFormatSettings.

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QChar(0x00A0);  // no-break space, as Swedish Windows writes it
    QChar DateSeparator = QLatin1Char('-');
    QChar TimeSeparator = QLatin1Char(':');
    // Formats in the letters of FormatDateTime below.
    QString ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    // Two-digit years typed into StrToDate count within this many years
    // before the current year (as the platform's century window).
    int TwoDigitYearCenturyWindow = 50;
};

// The conventions in force.
const TFormatSettings &FormatSettings();
// Replaces the conventions (tests); SetFormatSettings(TFormatSettings()) restores the default.
void SetFormatSettings(const TFormatSettings &settings);
// Makes Swedish the default locale of the running program, so that Qt's own
// editors read and show numbers and dates as the program's conventions do.
// Both programs call it first thing.
void UseProgramLocale();

// The platform's Trim: spaces and control characters removed at both ends.
QString TrimText(const QString &s);

// ---- Whole numbers -------------------------------------------------------

// The platform's integer conversion: leading blanks, an optional sign, decimal
// digits or hexadecimal with "$" or "0x"; 32-bit range; nothing may follow.
bool TryTextToInt(const QString &s, int &value);
bool TryTextToInt64(const QString &s, qint64 &value);
// As TryTextToInt; raises platform::EConvertError "'s' is not a valid integer value".
int TextToInt(const QString &s);
int TextToIntDef(const QString &s, int defaultValue);

// ---- Reals ---------------------------------------------------------------

// Reads a real with the decimal separator of the settings: blanks at both ends,
// an optional sign, digits with one decimal separator, an optional exponent.
bool TryTextToFloat(const QString &s, double &value);
// As TryTextToFloat; raises platform::EConvertError "'s' is not a valid floating point value".
double TextToFloat(const QString &s);

// Decimal rounding of a double as its 15 significant digits stand: binary
// noise below them (2.675 held as 2.67499999...) does not decide a tie.
enum class DecimalRounding { HalfEven, HalfAwayFromZero, TowardZero };
struct DecimalNumber {
    bool negative = false;   // false for a result of zero
    QString intDigits;       // no leading zeros; empty for zero
    QString fracDigits;      // exactly `decimals` digits (none for decimals <= 0)
    bool isZero() const;
    double toDouble() const;
};
// x rounded to `decimals` decimals (negative: to tens, hundreds...); x must be finite.
DecimalNumber RoundDecimal(double x, int decimals, DecimalRounding mode);

// The platform's FormatFloat: sections "positive;negative;zero", digit
// placeholders "0" and "#", "." for the decimal separator, "," anywhere in the
// integer part for thousand grouping, "E+"/"E-" exponents, literal texts in
// quotes; halves round away from zero. An empty format gives FloatToText.
QString FormatFloat(const QString &format, double value);
// The shortest general form with up to 15 significant digits.
QString FloatToText(double value);
// Fixed-point text with at most `precision` significant digits and `digits` decimals.
QString FloatToTextFixed(double value, int precision, int digits);

// ---- Dates and times ------------------------------------------------------

// The platform's FormatDateTime letters: yy/yyyy, m/mm/mmm/mmmm (month; minutes
// right after an hour), d/dd/ddd/dddd, h/hh, n/nn, s/ss, z/zzz, "c" (short date
// and, when not midnight, long time), "/" and ":" for the separators, quoted
// literals. Letters are taken without regard to case.
QString FormatDateTime(const QString &format, const QDateTime &value);
QString FormatDateTime(const QString &format, const QDate &value);

// The platform's StrToDate with the short date format of the settings: two or
// three numbers split by the date separator in the order of the format (two:
// the current year), a two-digit year widened with the century window.
bool TryTextToDateLocale(const QString &s, QDate &date);
// Raises platform::EConvertError "'s' is not a valid date".
QDate TextToDateLocale(const QString &s);
// The platform's StrToDateTime: a date, then optionally a blank and a time
// "h:m[:s[.z]]"; raises platform::EConvertError "'s' is not a valid date and time".
QDateTime TextToDateTimeLocale(const QString &s);
// The platform's DateTimeToStr: short date, and the long time when not midnight.
QString DateTimeToText(const QDateTime &value);

// The platform's VarToStr: null gives empty text, reals FloatToText, dates the
// short date form, date-times DateTimeToText, Booleans "True"/"False".
QString VariantToText(const QVariant &value);
