#pragma once
// Dairy formulas and code texts shared by the calculations, editors and
// reports: energy-corrected milk and its inverse, gestation and expected
// calving, pregnancy-status, use-category and optimisation-result texts, the
// animal key and identity with its check digit, ages, and two small parsers.
// The rounding order of the ECM formula is fixed: ECM values are stored and
// compared.

#include <QDate>
#include <QString>

// ---- Milk and reproduction ---------------------------------------------------

// ECM in whole kg: fat and protein kg rounded to 0.01 kg (halves to even),
// then 0.25 x milk + 12.2 x fat kg + 7.7 x protein kg rounded to whole kg.
qint64 EcmKg(double milkKg, double fatPct, double proteinPct);
// The same sum rounded to `decimals` with RoundToDecimals.
double EcmKgRounded(double milkKg, double fatPct, double proteinPct, int decimals);
// Milk kg from ECM; a fat % below 1 counts as 4.0, a protein % below 1 as 3.4.
double MilkFromEcm(double ecmKg, double fatPct, double proteinPct, int decimals);
// Days: 280 for breeds 1, 4 and 5, 278 for breed 2, 283 for every other code.
int GestationLength(int breed);
// The expected calving date, or QDate() (no date). A pregnant status gives it
// at once; an uncertain or unrecorded status only when today is within 91
// (no lactation yet) or 183 days (cow) of it. 99 inseminations add 15 days.
QDate ExpectedCalvingDate(int breed, int inseminations, int status, bool noLactationYet,
                          const QDate &inseminationDate, const QDate &today = QDate::currentDate());
bool IsPregnantStatus(int status);      // 2, 4, 22, 32, 42, 52
bool IsNotPregnantStatus(int status);   // 1, 5, 21, 31, 41, 51
QString PregnancyStatusText(int status);
// 1 "Rekr", 2 "Slakt", 3 "Stut".
QString AnimalCategoryText(int category);

// ---- Age -----------------------------------------------------------------------

// False when there is no birth date; else whole months and remaining days.
bool AgeMonthsDays(int &months, int &days, const QDate &birth, const QDate &reference);
bool AgeYearsMonthsDays(int &years, int &months, int &days, const QDate &birth, const QDate &reference);
// "m/dd" (months in `width` characters when width > 0), "d" under a month;
// blanks written as zeros; empty text without a birth date.
QString AgeMonthsDaysText(int width, const QDate &birth, const QDate &reference);
QString AgeYearsMonthsDaysText(int width, const QDate &birth, const QDate &reference);
// Days from the date to the date plus m months plus d days.
int DaysAfterMonths(int months, int days, const QDate &date);

// ---- Animal key and identity ------------------------------------------------------

// 15 digits: association 2, herd 6, number 4, birth year 2 ("??" for -1,
// "__" for -2), sex 1.
QString FormatAnimalKey(int association, int herd, int number, int birthYear, int sex);
// Every output starts as -1; false for a key shorter than 15 characters or a part that is no number.
bool ParseAnimalKey(const QString &key, int &association, int &herd, int &number, int &birthYear, int &sex);
// Check digit of 10 digits (herd zero-filled to 6, number to 4).
int AnimalIdCheckDigit(const QString &tenDigits);
// "assoc-herd-number" when the association is not 0, else "SE-herd-number[-check]".
QString FormatAnimalId(int association, int herd, int number, bool withCheckDigit);
QString AnimalIdFromKey(const QString &key);
int AnimalSexFromKey(const QString &key);
int BirthYearFromKey(const QString &key);
// "1x2", "1", "2" or empty text.
QString BreedText(int breed1, int breed2);
int FirstNonZero(int a, int b);
// "H" gives "H <number>", "O" the number alone, any other kind empty text.
QString KindNumberText(const QString &kind, int number);

// ---- Calculation results -------------------------------------------------------------

// Optimisation result codes: the first code of each band of LpStatusText.
// Codes 0 to 3 are success.
inline constexpr int kLpOptimal = 1;
inline constexpr int kLpInfeasible = 11;
inline constexpr int kLpUnbounded = 21;
inline constexpr int kLpBoundError = 31;
inline constexpr int kLpNumericalTrouble = 41;
inline constexpr int kLpUserFunctionError = 51;
inline constexpr int kLpUndefinedUserFunction = 61;
inline constexpr int kLpUserAbort = 71;
inline constexpr int kLpOutOfMemory = 81;
inline constexpr int kLpInvalidInput = 91;
inline constexpr int kLpSystemError = 141;

// Calculation kinds of a ration level (`KDOPTTYP`).
inline constexpr int kCalcConsequence = 1;
inline constexpr int kCalcOptimisation = 2;
inline constexpr int kCalcAutoBalance = 3;

bool IsLpSuccess(int code);
// The band text followed by " (Kod =<code>)".
QString LpStatusText(int code);
// "Kons"/"K", "Opt"/"O", "Aut"/"A"; "*" after Opt and Aut when the code is no success.
QString ConstraintKindText(int kind, int code, bool shortForm);
// Adult weight x 0.871, halves to even.
int LiveWeightFromAdultWeight(int adultWeightKg);
// Takes the first token of the trimmed text up to a blank, control character
// or the separator; the text keeps what follows that character.
void TakeToken(QString &text, QChar separator, QString &token);
// Two or three integers separated by "-" (c is 0 with two); false on a conversion error.
bool ParseDashTriple(const QString &text, int &a, int &b, int &c);
