/*
 * Computes energy-corrected milk, calving dates and ages, and turns animal keys, status codes and
 * optimisation results into text or back. The functions keep no state; results come back as return
 * values or through reference parameters. Both ECM functions share one sum, the calving date rests
 * on the two status tests, and the age texts build on AgeMonthsDays(). Readers of a single key
 * part go through ParseAnimalKey(), whose fixed positions must match the widths that
 * FormatAnimalKey() writes.
 */
#include "app/KtoBer.h"

#include "CommonSql/ExtDates.h"
#include "CommonSql/ExtUtils.h"
#include "CommonSql/FormatSettings.h"

namespace {

// Shared by both ECM functions so that they differ in the last rounding alone. With 30 kg, 4.2 %
// fat and 3.4 % protein the products are 126 and 102, giving 1.26 and 1.02 kg and the sum 7.5 +
// 15.372 + 7.854 = 30.726; EcmKg() returns 31.
double fatAndProteinSum(double milkKg, double fatPct, double proteinPct)
{
    // The product is rounded before the division by 100, which is what leaves whole hundredths of
    // a kg. Dividing first would round to whole kg.
    const double fatKg = RoundToDecimals(0, milkKg * fatPct) / 100;
    const double proteinKg = RoundToDecimals(0, milkKg * proteinPct) / 100;
    return 0.25 * milkKg + 12.2 * fatKg + 7.7 * proteinKg;
}

// Takes at most five values, the size of v. Unused slots are passed as zeros, which the format
// ignores, so it may hold fewer conversions than five but each must be an unsigned one.
QString formatUnsigned(const char *format, std::initializer_list<int> values)
{
    // The platform's "%u": a negative number shows as its unsigned 32-bit form.
    unsigned v[5] = {};
    int i = 0;
    for (int x : values)
        v[i++] = static_cast<unsigned>(x);
    return QString::asprintf(format, v[0], v[1], v[2], v[3], v[4]);
}

} // namespace

qint64 EcmKg(double milkKg, double fatPct, double proteinPct)
{
    return qint64(RoundToDecimals(0, fatAndProteinSum(milkKg, fatPct, proteinPct)));
}

double EcmKgRounded(double milkKg, double fatPct, double proteinPct, int decimals)
{
    return RoundToDecimals(decimals, fatAndProteinSum(milkKg, fatPct, proteinPct));
}

// Divides by the ECM content of one kg of milk, without the intermediate rounding of fat and
// protein kg, so a round trip through EcmKg() need not return the same figure. With both defaults
// the divisor is 0.488 + 0.25 + 0.2618 = 0.9998. The defaults also keep the divisor well above
// zero when the percentages are missing.
double MilkFromEcm(double ecmKg, double fatPct, double proteinPct, int decimals)
{
    const double fat = fatPct < 1 ? 4.0 : fatPct;
    const double protein = proteinPct < 1 ? 3.4 : proteinPct;
    return RoundToDecimals(decimals, ecmKg / (fat * 12.2 / 100 + 0.25 + protein * 7.7 / 100));
}

int GestationLength(int breed)
{
    switch (breed) {
    case 1:
    case 4:
    case 5:
        return 280;
    case 2:
        return 278;
    default:
        return 283;
    }
}

QDate ExpectedCalvingDate(int breed, int inseminations, int status, bool noLactationYet,
                          const QDate &inseminationDate, const QDate &today)
{
    if (!inseminationDate.isValid() || IsNotPregnantStatus(status))
        return QDate();
    // The 15 days for 99 inseminations are part of the date itself, so they also shift the window
    // tested below.
    const QDate expected = inseminationDate.addDays(GestationLength(breed) + (inseminations == 99 ? 15 : 0));
    if (IsPregnantStatus(status))
        return expected;
    // For breed 1 inseminated on 2024-01-01 the expected date is 2024-10-07. An undecided status
    // shows it from 2024-07-09 without a lactation and from 2024-04-08 otherwise. There is no
    // upper limit: a date already passed is still returned.
    return today > expected.addDays(noLactationYet ? -91 : -183) ? expected : QDate();
}

// This list and the one in IsNotPregnantStatus() must agree with the "Dr" and "eDr" texts of
// PregnancyStatusText(). Codes in neither list, such as 3, 33, 43 and 53, count as undecided in
// ExpectedCalvingDate().
bool IsPregnantStatus(int status)
{
    switch (status) {
    case 2: case 4: case 22: case 32: case 42: case 52:
        return true;
    default:
        return false;
    }
}

bool IsNotPregnantStatus(int status)
{
    switch (status) {
    case 1: case 5: case 21: case 31: case 41: case 51:
        return true;
    default:
        return false;
    }
}

QString PregnancyStatusText(int status)
{
    switch (status) {
    case 1: return QStringLiteral("eDr U");
    case 2: return QStringLiteral("Dr U");
    case 3: return QStringLiteral("Dr? U");
    case 4: case 22: return QStringLiteral("Dr eU");
    case 5: case 21: return QStringLiteral("eDr eU");
    case 31: return QStringLiteral("eDr T");
    case 32: return QStringLiteral("Dr T");
    case 33: return QStringLiteral("Dr? T");
    case 41: return QStringLiteral("eDr");
    case 42: return QStringLiteral("Dr");
    case 43: return QStringLiteral("Dr?");
    case 51: return QStringLiteral("eDr A");
    case 52: return QStringLiteral("Dr A");
    case 53: return QStringLiteral("Dr? A");
    default: return QString();
    }
}

QString AnimalCategoryText(int category)
{
    switch (category) {
    case 1: return QStringLiteral("Rekr");
    case 2: return QStringLiteral("Slakt");
    case 3: return QStringLiteral("Stut");
    default: return QString();
    }
}

// Leaves months and days untouched when it returns false.
bool AgeMonthsDays(int &months, int &days, const QDate &birth, const QDate &reference)
{
    if (!birth.isValid())
        return false;
    // The month count ignores the day of the month, so it can be one too high. Birth 2024-01-20
    // and reference 2024-03-05 give 2 months and -15 days; the step back below turns that into 1
    // month and 14 days, counted from 2024-02-20.
    months = PeriodMonthsBetween(DateToPeriod(reference), DateToPeriod(birth));
    days = int(IncDate(QLatin1Char('m'), months, birth).daysTo(reference));
    if (days < 0) {
        --months;
        days = int(IncDate(QLatin1Char('m'), months, birth).daysTo(reference));
    }
    return true;
}

// Splits the month count, so 27 months become 2 years and 3 months; the days are passed on
// unchanged.
bool AgeYearsMonthsDays(int &years, int &months, int &days, const QDate &birth, const QDate &reference)
{
    int allMonths = 0;
    if (!AgeMonthsDays(allMonths, days, birth, reference))
        return false;
    years = allMonths / 12;
    months = allMonths % 12;
    return true;
}

QString AgeMonthsDaysText(int width, const QDate &birth, const QDate &reference)
{
    int months = 0, days = 0;
    if (!AgeMonthsDays(months, days, birth, reference))
        return QString();
    QString s;
    // arg() fills in the width and leaves the second conversion alone: width 3 gives "%3u/%2u",
    // and 5 months 7 days become "005/07". With width 0 the leading zero parts are dropped, and an
    // age of 0 days leaves the text empty.
    if (width > 0)
        s = formatUnsigned(QStringLiteral("%%1u/%2u").arg(width).toLatin1().constData(), {months, days});
    else if (months > 0)
        s = formatUnsigned("%u/%2u", {months, days});
    else if (days > 0)
        s = formatUnsigned("%u", {days});
    return BlanksToZeros(s);
}

QString AgeYearsMonthsDaysText(int width, const QDate &birth, const QDate &reference)
{
    int years = 0, months = 0, days = 0;
    if (!AgeYearsMonthsDays(years, months, days, birth, reference))
        return QString();
    QString s;
    // A positive width keeps all three parts even when the years are 0; without it the text starts
    // at the first part above zero, as in "2/03/04" or "3/04".
    if (width > 0)
        s = formatUnsigned(QStringLiteral("%%1u/%2u/%2u").arg(width).toLatin1().constData(), {years, months, days});
    else if (years > 0)
        s = formatUnsigned("%u/%2u/%2u", {years, months, days});
    else if (months > 0)
        s = formatUnsigned("%u/%2u", {months, days});
    else if (days > 0)
        s = formatUnsigned("%u", {days});
    return BlanksToZeros(s);
}

int DaysAfterMonths(int months, int days, const QDate &date)
{
    if (!date.isValid())
        return 0;
    // Months are added before days, and the order matters: 1 month and 10 days from 2024-01-25
    // reach 2024-03-06, 41 days on, while days first would reach 2024-03-04.
    return int(date.daysTo(IncDate(QLatin1Char('d'), days, IncDate(QLatin1Char('m'), months, date))));
}

// Association 0, herd 1234, number 56, year 21 and sex 2 give "000012340056212". The widths are
// minimums: a value with more digits lengthens the key and shifts the parts after it.
QString FormatAnimalKey(int association, int herd, int number, int birthYear, int sex)
{
    if (birthYear == -1)
        return BlanksToZeros(formatUnsigned("%2u%6u%4u??%1u", {association, herd, number, sex}));
    if (birthYear == -2)
        return BlanksToZeros(formatUnsigned("%2u%6u%4u__%1u", {association, herd, number, sex}));
    return BlanksToZeros(formatUnsigned("%2u%6u%4u%2u%1u", {association, herd, number, birthYear, sex}));
}

bool ParseAnimalKey(const QString &key, int &association, int &herd, int &number, int &birthYear, int &sex)
{
    // Cleared before the length test so that a failed call leaves no old values behind. Characters
    // after the fifteenth are ignored.
    association = herd = number = birthYear = sex = -1;
    if (key.size() < 15)
        return false;
    association = TextToIntDef(key.mid(0, 2), -1);
    herd = TextToIntDef(key.mid(2, 6), -1);
    number = TextToIntDef(key.mid(8, 4), -1);
    birthYear = TextToIntDef(key.mid(12, 2), -1);
    sex = TextToIntDef(key.mid(14, 1), -1);
    return association != -1 && herd != -1 && number != -1 && birthYear != -1 && sex != -1;
}

// Weights 2 and 1 alternate from the right, and a product above 9 loses 9, which equals adding its
// digits. For "0012340056" the sum is 5 + 3 + 5 + 8 + 3 + 4 + 1 = 29, so the digit is 1. The input
// must hold decimal digits alone, since nothing is checked here.
int AnimalIdCheckDigit(const QString &tenDigits)
{
    int sum = 5;
    int weight = 2;
    for (qsizetype i = tenDigits.size() - 1; i >= 0; --i) {
        int product = (tenDigits.at(i).unicode() - u'0') * weight;
        if (product > 9)
            product -= 9;
        sum += product;
        weight = weight == 2 ? 1 : 2;
    }
    // The outer remainder turns 10 into 0 when the sum is a multiple of ten.
    return (10 - sum % 10) % 10;
}

QString FormatAnimalId(int association, int herd, int number, bool withCheckDigit)
{
    if (association != 0)
        return formatUnsigned("%u-%u-%u", {association, herd, number});
    if (withCheckDigit) {
        // The digit is computed on the zero-filled form but printed after the plain numbers: herd
        // 1234 and number 56 give "SE-1234-56-1". An association other than 0 returns earlier, so
        // withCheckDigit has no effect there.
        const int check = AnimalIdCheckDigit(BlanksToZeros(formatUnsigned("%6u%4u", {herd, number})));
        return formatUnsigned("SE-%u-%u-%u", {herd, number, check});
    }
    return formatUnsigned("SE-%u-%u", {herd, number});
}

QString AnimalIdFromKey(const QString &key)
{
    int association = 0, herd = 0, number = 0, birthYear = 0, sex = 0;
    if (!ParseAnimalKey(key, association, herd, number, birthYear, sex))
        return QString();
    return FormatAnimalId(association, herd, number, true);
}

int AnimalSexFromKey(const QString &key)
{
    int association = 0, herd = 0, number = 0, birthYear = 0, sex = 0;
    return ParseAnimalKey(key, association, herd, number, birthYear, sex) ? sex : -1;
}

int BirthYearFromKey(const QString &key)
{
    int association = 0, herd = 0, number = 0, birthYear = 0, sex = 0;
    return ParseAnimalKey(key, association, herd, number, birthYear, sex) ? birthYear : -1;
}

QString BreedText(int breed1, int breed2)
{
    if (breed1 != 0 && breed2 != 0)
        return QString::number(breed1) + QLatin1Char('x') + QString::number(breed2);
    if (breed1 != 0)
        return QString::number(breed1);
    if (breed2 != 0)
        return QString::number(breed2);
    return QString();
}

int FirstNonZero(int a, int b) { return a != 0 ? a : b; }

QString KindNumberText(const QString &kind, int number)
{
    if (kind == QLatin1String("H"))
        return QStringLiteral("H ") + QString::number(number);
    if (kind == QLatin1String("O"))
        return QString::number(number);
    return QString();
}

bool IsLpSuccess(int code) { return code >= 0 && code <= 3; }

QString LpStatusText(int code)
{
    struct Band { int from, to; const char16_t *text; };
    static const Band bands[] = {
        {1, 3, u"Optimeringen lyckades"},
        {11, 16, u"Optimeringen verkar sakna lösning"},
        {21, 22, u"Optimeringen verkar sakna begränsningar"},
        {31, 34, u"Gränsvärdesfel"},
        {41, 45, u"Avslutat efter numeriska problem"},
        {51, 56, u"Fel i användarfunktioner"},
        {61, 63, u"Odefinierade användarfunktioner"},
        {71, 74, u"Avslutat på användarens begäran"},
        {81, 84, u"Otillräckligt lagringsutrymme"},
        {91, 93, u"Ogiltig input"},
        {141, 143, u"Systemfel"},
    };
    // The bands do not overlap, so at most one matches. A code outside them, including the success
    // code 0, shows the number alone, as in " (Kod =17)".
    QString text;
    for (const Band &b : bands)
        if (code >= b.from && code <= b.to)
            text = QString::fromUtf16(b.text);
    return text + QStringLiteral(" (Kod =") + QString::number(code) + QLatin1Char(')');
}

QString ConstraintKindText(int kind, int code, bool shortForm)
{
    QString text;
    switch (kind) {
    // Returns at once because a consequence calculation carries no failure mark. The other two
    // kinds go on to the test below: optimisation with code 11 in short form gives "O*".
    case kCalcConsequence: return shortForm ? QStringLiteral("K") : QStringLiteral("Kons");
    case kCalcOptimisation: text = shortForm ? QStringLiteral("O") : QStringLiteral("Opt"); break;
    case kCalcAutoBalance: text = shortForm ? QStringLiteral("A") : QStringLiteral("Aut"); break;
    default: return QString();
    }
    return IsLpSuccess(code) ? text : text + QLatin1Char('*');
}

int LiveWeightFromAdultWeight(int adultWeightKg)
{
    return int(RoundToDecimals(0, adultWeightKg * 0.871));
}

void TakeToken(QString &text, QChar separator, QString &token)
{
    // token and text must be different strings, because token is emptied before text is read.
    // Blank text is left as it is.
    token.clear();
    if (IsBlank(text))
        return;
    const QString t = TrimText(text);
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t.at(i).unicode() <= 0x20 || t.at(i) == separator) {
            token = TrimText(t.left(i));
            // Exactly one ending character is consumed. "12-34" leaves "34", while "1--2" leaves
            // "-2", whose next token is empty.
            text = t.mid(i + 1);
            return;
        }
    }
    token = t;
    text.clear();
}

// A dash is read as a separator, so negative numbers cannot be given. Outputs converted before a
// failure keep their values. An empty third token is accepted and leaves c at 0, and whatever
// follows the third token is not examined.
bool ParseDashTriple(const QString &text, int &a, int &b, int &c)
{
    a = b = c = 0;
    QString rest = text, token;
    const QChar dash = QLatin1Char('-');
    TakeToken(rest, dash, token);
    if (!TryTextToInt(token, a))
        return false;
    TakeToken(rest, dash, token);
    if (!TryTextToInt(token, b))
        return false;
    TakeToken(rest, dash, token);
    return token.isEmpty() || TryTextToInt(token, c);
}
