/*
 * Checks the calculation and text functions for milk, reproduction, age, animal keys and code
 * texts against fixed tables of inputs and expected results. The functions work on their arguments
 * alone, without database or settings, so the tests can run in any order. Most tables put values
 * on both sides of a limit or on a rounding tie, and each loop prints the failing input. Functions
 * that fill reference parameters also show what these hold after a failure.
 */
#include "app/KtoBer.h"
#include "QStringPrint.h"

#include <gtest/gtest.h>

namespace {
// The Swedish texts in the tables are UTF-8 literals, so they must be decoded as such to compare
// equal.
QString q(const char *s) { return QString::fromUtf8(s); }
} // namespace

// Fat and protein are first turned into kilograms rounded to two decimals and only then weighted.
// 30 kg at 4.23 and 3.41 gives 1.27 and 1.02 kg, and 7.5 + 12.2 x 1.27 + 7.7 x 1.02 = 30.848.
// Without the early rounding it would be 30.859, so the order of the steps shows in the result.
TEST(Ecm, RoundingOrderAndTies)
{
    struct Case { double milk, fat, protein; qint64 ecm; };
    const Case cases[] = {
        {30, 4.23, 3.41, 31}, {0, 4.2, 3.4, 0}, {25, 4.0, 3.3, 25}, {35, 4.1, 3.3, 35}, {40, 3.9, 3.35, 39},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EcmKg(c.milk, c.fat, c.protein), c.ecm) << c.milk << " " << c.fat << " " << c.protein;

    struct Rounded { double milk, fat, protein; int decimals; double ecm; };
    const Rounded rounded[] = {
        {30, 4.23, 3.41, 3, 30.848}, {30, 4.23, 3.41, 1, 30.8},
        // Protein 25 x 3.3 = 82.5: a tie, to even 82, so 0.82 kg.
        {25, 4.0, 3.3, 2, 24.76}, {25, 4.0, 3.3, 1, 24.8}, {25, 4.0, 3.3, 3, 24.764},
        // 35 x 4.1 and 35 x 3.3 are the ties 143.5 and 115.5 (binary: just below): 1.44 and 1.16 kg.
        {35, 4.1, 3.3, 2, 35.25},
    };
    for (const Rounded &c : rounded)
        EXPECT_DOUBLE_EQ(EcmKgRounded(c.milk, c.fat, c.protein, c.decimals), c.ecm) << c.milk << " " << c.decimals;
}

// The divisor is 0.25 + 0.122 x fat + 0.077 x protein. Percentages below 1 count as missing and
// are replaced by 4.0 and 3.4, so a milk amount without analysis still gets a sensible result.
TEST(Ecm, MilkFromEcmDefaultsBelowOnePercent)
{
    EXPECT_DOUBLE_EQ(MilkFromEcm(100, 0, 0, 2), 100.02);     // divisor 0.488 + 0.25 + 0.2618 = 0.9998
    EXPECT_DOUBLE_EQ(MilkFromEcm(100, 0.9, 0.5, 4), 100.02); // 100.020004 at four decimals
    EXPECT_DOUBLE_EQ(MilkFromEcm(100, 4.0, 3.4, 4), MilkFromEcm(100, 0, 0, 4));
    EXPECT_DOUBLE_EQ(MilkFromEcm(31, 5.0, 3.5, 1), 27.4);    // 31 / 1.1295 = 27.45
    EXPECT_DOUBLE_EQ(MilkFromEcm(0, 4.0, 3.4, 2), 0.0);
}

TEST(Reproduction, GestationAndStatuses)
{
    // Breeds outside the listed codes, also 0 and negative ones, fall back to 283 days.
    const std::pair<int, int> lengths[] = {{0, 283}, {1, 280}, {2, 278}, {3, 283}, {4, 280}, {5, 280}, {6, 283}, {-1, 283}};
    for (auto [breed, days] : lengths)
        EXPECT_EQ(GestationLength(breed), days) << breed;

    // An uncertain status such as 3 or 43 is neither pregnant nor not pregnant, and the same goes
    // for unknown codes. One function is therefore not the negation of the other, and callers must
    // ask the one they mean.
    struct Status { int code; const char *text; bool pregnant; bool notPregnant; };
    const Status statuses[] = {
        {1, "eDr U", false, true},  {2, "Dr U", true, false},   {3, "Dr? U", false, false}, {4, "Dr eU", true, false},
        {5, "eDr eU", false, true}, {21, "eDr eU", false, true}, {22, "Dr eU", true, false}, {31, "eDr T", false, true},
        {32, "Dr T", true, false},  {33, "Dr? T", false, false}, {41, "eDr", false, true},   {42, "Dr", true, false},
        {43, "Dr?", false, false},  {51, "eDr A", false, true},  {52, "Dr A", true, false},  {53, "Dr? A", false, false},
        {0, "", false, false},      {6, "", false, false},       {56, "", false, false},     {62, "", false, false},
    };
    for (const Status &s : statuses) {
        EXPECT_EQ(PregnancyStatusText(s.code), q(s.text)) << s.code;
        EXPECT_EQ(IsPregnantStatus(s.code), s.pregnant) << s.code;
        EXPECT_EQ(IsNotPregnantStatus(s.code), s.notPregnant) << s.code;
    }
    EXPECT_EQ(AnimalCategoryText(1), q("Rekr"));
    EXPECT_EQ(AnimalCategoryText(2), q("Slakt"));
    EXPECT_EQ(AnimalCategoryText(3), q("Stut"));
    EXPECT_EQ(AnimalCategoryText(4), q(""));
}

// The arguments are breed, insemination number, status, whether the animal has no lactation yet,
// insemination date and the reference date. With an uncertain or unrecorded status a date is given
// only once the reference day is close enough to it.
TEST(Reproduction, ExpectedCalvingDate)
{
    const QDate ins(2024, 1, 10);
    const QDate heifer = ins.addDays(280);   // breed 1
    // Uncertain status: only within 91 days (no lactation yet) or 183 days (cow) of the date.
    EXPECT_FALSE(ExpectedCalvingDate(1, 1, 3, true, ins, heifer.addDays(-91)).isValid());
    // The limit itself is excluded: 91 days before gives no date and 90 does. For cows the same
    // holds at 183 and 182.
    EXPECT_EQ(ExpectedCalvingDate(1, 1, 3, true, ins, heifer.addDays(-90)), heifer);
    EXPECT_FALSE(ExpectedCalvingDate(1, 1, 3, false, ins, heifer.addDays(-183)).isValid());
    EXPECT_EQ(ExpectedCalvingDate(1, 1, 3, false, ins, heifer.addDays(-182)), heifer);
    EXPECT_EQ(ExpectedCalvingDate(1, 1, 0, false, ins, heifer.addDays(10)), heifer);   // not recorded
    // Pregnant: at once; not pregnant or no date: none.
    EXPECT_EQ(ExpectedCalvingDate(1, 1, 2, true, ins, ins), heifer);
    EXPECT_EQ(ExpectedCalvingDate(2, 1, 42, false, ins, ins), ins.addDays(278));
    EXPECT_EQ(ExpectedCalvingDate(0, 1, 52, false, ins, ins), ins.addDays(283));
    EXPECT_FALSE(ExpectedCalvingDate(1, 1, 1, true, ins, heifer).isValid());
    EXPECT_FALSE(ExpectedCalvingDate(1, 1, 2, true, QDate(), heifer).isValid());
    // 99 inseminations: 15 days more.
    EXPECT_EQ(ExpectedCalvingDate(1, 99, 2, true, ins, ins), heifer.addDays(15));
}

// Whole months are counted first, then the days that remain. From 2020-02-29 to 2024-03-10 is 48
// months up to 2024-02-29 and 10 days, which gives 48/10 or 4/00/10.
TEST(Age, MonthsDaysAndTexts)
{
    const QDate ref(2024, 3, 10);
    struct Case { QDate birth; int width; const char *md; const char *ymd; };
    // With width 0, leading parts that are zero are left out, down to the days alone. A width pads
    // the first number and keeps all parts: 001/05 and 000/01/05. An age of 0 days and a missing
    // birth date both give an empty text.
    const Case cases[] = {
        {ref.addDays(-20), 0, "20", "20"},
        {QDate(2024, 2, 5), 0, "1/05", "1/05"},
        {QDate(2024, 2, 5), 3, "001/05", "000/01/05"},
        {QDate(2024, 1, 31), 0, "1/10", "1/10"},   // 2 months would pass the reference: Feb 29 + 10 days
        {QDate(2020, 2, 29), 0, "48/10", "4/00/10"},
        {ref, 0, "", ""},
        {QDate(), 0, "", ""},
        {QDate(2023, 3, 10), 0, "12/00", "1/00/00"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AgeMonthsDaysText(c.width, c.birth, ref), q(c.md)) << c.birth.toString().toStdString();
        EXPECT_EQ(AgeYearsMonthsDaysText(c.width, c.birth, ref), q(c.ymd)) << c.birth.toString().toStdString();
    }
    int y = 0, m = 0, d = 0;
    EXPECT_TRUE(AgeYearsMonthsDays(y, m, d, QDate(2020, 2, 29), ref));
    EXPECT_EQ((std::tuple{y, m, d}), (std::tuple{4, 0, 10}));
    EXPECT_FALSE(AgeMonthsDays(m, d, QDate(), ref));

    // A month step that lands on a missing day stops at the month's last day: 31 January plus one
    // month is 29 February, 29 days later.
    EXPECT_EQ(DaysAfterMonths(1, 0, QDate(2024, 1, 31)), 29);
    EXPECT_EQ(DaysAfterMonths(0, 10, QDate(2024, 1, 31)), 10);
    EXPECT_EQ(DaysAfterMonths(12, 0, QDate(2024, 3, 1)), 365);
    EXPECT_EQ(DaysAfterMonths(6, 15, QDate(2023, 1, 1)), 181 + 15);
}

// The key has 15 characters: association 2, herd 6, animal 4, birth year 2 and sex 1. 07 000123
// 0045 21 2 is animal 45 of herd 7-123, born in year 21.
TEST(AnimalKey, FormatParseAndIdentity)
{
    EXPECT_EQ(FormatAnimalKey(7, 123, 45, 21, 2), q("070001230045212"));
    EXPECT_EQ(FormatAnimalKey(7, 123, 45, -1, 2), q("070001230045??2"));
    EXPECT_EQ(FormatAnimalKey(7, 123, 45, -2, 2), q("070001230045__2"));

    int a, h, n, y, s;
    EXPECT_TRUE(ParseAnimalKey(q("070001230045212"), a, h, n, y, s));
    EXPECT_EQ((std::tuple{a, h, n, y, s}), (std::tuple{7, 123, 45, 21, 2}));
    // An unknown year gives false, yet the other parts are filled in and only the year is -1. A
    // key of the wrong length sets all five to -1. A false result alone does not tell which of the
    // two happened.
    EXPECT_FALSE(ParseAnimalKey(q("070001230045??2"), a, h, n, y, s));
    EXPECT_EQ(y, -1);
    EXPECT_EQ(a, 7);
    EXPECT_FALSE(ParseAnimalKey(q("07000123004521"), a, h, n, y, s));
    EXPECT_EQ((std::tuple{a, h, n, y, s}), (std::tuple{-1, -1, -1, -1, -1}));

    EXPECT_EQ(AnimalIdFromKey(q("070001230045??2")), q(""));
    EXPECT_EQ(AnimalIdFromKey(q("070001230045212")), q("7-123-45"));
    // Association 0 gives the form with SE and, when asked for, a check digit at the end; other
    // associations never show one here.
    EXPECT_EQ(AnimalIdFromKey(q("000001230045212")), q("SE-123-45-0"));
    EXPECT_EQ(AnimalSexFromKey(q("070001230045212")), 2);
    EXPECT_EQ(BirthYearFromKey(q("070001230045212")), 21);
    EXPECT_EQ(AnimalSexFromKey(q("x")), -1);
    EXPECT_EQ(BirthYearFromKey(q("070001230045__2")), -1);

    EXPECT_EQ(FormatAnimalId(0, 123, 45, true), q("SE-123-45-0"));
    EXPECT_EQ(FormatAnimalId(0, 123, 45, false), q("SE-123-45"));
    EXPECT_EQ(FormatAnimalId(7, 123, 45, true), q("7-123-45"));
    EXPECT_EQ(FormatAnimalId(0, 1, 1, true), q("SE-1-1-1"));
}

// Every second digit from the right is doubled, starting with the last, and the digits of a
// product are added. The sum plus 5 is filled up to the next ten. For 0001230045: 1 + 4 + 6 + 2 +
// 2 = 15, plus 5 is 20, so the check digit is 0.
TEST(AnimalKey, CheckDigits)
{
    struct Case { const char *digits; int check; };
    const Case cases[] = {
        {"0001230045", 0}, {"0000010001", 1}, {"2345671234", 5}, {"0000000000", 5}, {"9999999999", 5},
        {"0000000001", 3}, {"0000000005", 4},   // 5 x 2 = 10 counts 1
    };
    for (const Case &c : cases)
        EXPECT_EQ(AnimalIdCheckDigit(q(c.digits)), c.check) << c.digits;
}

TEST(CodeTexts, BreedsKindsAndResults)
{
    EXPECT_EQ(BreedText(1, 2), q("1x2"));
    EXPECT_EQ(BreedText(1, 0), q("1"));
    EXPECT_EQ(BreedText(0, 2), q("2"));
    EXPECT_EQ(BreedText(0, 0), q(""));
    EXPECT_EQ(FirstNonZero(0, 4), 4);
    EXPECT_EQ(FirstNonZero(3, 4), 3);
    EXPECT_EQ(KindNumberText(q("H"), 12), q("H 12"));
    EXPECT_EQ(KindNumberText(q("O"), 12), q("12"));
    EXPECT_EQ(KindNumberText(q("X"), 12), q(""));

    struct Lp { int code; const char *text; bool success; };
    // The code is appended to the text even when no text is known, which leaves a leading space.
    // Success covers 0, 1 and 3 here, and 0 succeeds without having a text.
    const Lp lps[] = {
        {0, " (Kod =0)", true},
        {1, "Optimeringen lyckades (Kod =1)", true},
        {3, "Optimeringen lyckades (Kod =3)", true},
        {4, " (Kod =4)", false},
        {12, "Optimeringen verkar sakna lösning (Kod =12)", false},
        {22, "Optimeringen verkar sakna begränsningar (Kod =22)", false},
        {34, "Gränsvärdesfel (Kod =34)", false},
        {41, "Avslutat efter numeriska problem (Kod =41)", false},
        {56, "Fel i användarfunktioner (Kod =56)", false},
        {61, "Odefinierade användarfunktioner (Kod =61)", false},
        {74, "Avslutat på användarens begäran (Kod =74)", false},
        {81, "Otillräckligt lagringsutrymme (Kod =81)", false},
        {93, "Ogiltig input (Kod =93)", false},
        {142, "Systemfel (Kod =142)", false},
        {17, " (Kod =17)", false},
        {-1, " (Kod =-1)", false},
    };
    for (const Lp &c : lps) {
        EXPECT_EQ(LpStatusText(c.code), q(c.text)) << c.code;
        EXPECT_EQ(IsLpSuccess(c.code), c.success) << c.code;
    }
    for (int code : {kLpOptimal, kLpInfeasible, kLpUnbounded, kLpBoundError, kLpNumericalTrouble, kLpUserFunctionError,
                     kLpUndefinedUserFunction, kLpUserAbort, kLpOutOfMemory, kLpInvalidInput, kLpSystemError})
        EXPECT_FALSE(LpStatusText(code).startsWith(QLatin1Char(' '))) << code;   // each names a band

    struct Kind { int kind, code; bool shortForm; const char *text; };
    // Optimised and automatic constraints get a star for the codes from 11 up in this table; kind
    // 1 ignores the code. The short form keeps the first letter and the star.
    const Kind kinds[] = {
        {1, 0, false, "Kons"}, {1, 11, true, "K"},  {2, 11, false, "Opt*"}, {2, 1, false, "Opt"}, {2, 0, true, "O"},
        {2, 41, true, "O*"},   {3, 3, false, "Aut"}, {3, 12, false, "Aut*"}, {3, 91, true, "A*"},  {4, 0, false, ""},
        {0, 0, true, ""},
    };
    for (const Kind &c : kinds)
        EXPECT_EQ(ConstraintKindText(c.kind, c.code, c.shortForm), q(c.text)) << c.kind << " " << c.code;

    // The pairs fit a factor of 0.871 with ties to even: 500 gives 435.5 and becomes 436, while
    // 1500 gives 1306.5 and becomes 1306.
    const std::pair<int, int> weights[] = {{500, 436}, {600, 523}, {550, 479}, {1500, 1306}, {0, 0}, {650, 566}};
    for (auto [adult, live] : weights)
        EXPECT_EQ(LiveWeightFromAdultWeight(adult), live) << adult;
}

// TakeToken moves the first part of text into token and leaves the rest. A space separates just as
// the given character does. The old token is always replaced, and text of blanks only yields an
// empty token and stays as it is.
TEST(Parsers, TakeTokenAndDashTriples)
{
    QString text = q("  12-34 "), token = q("old");
    TakeToken(text, QLatin1Char('-'), token);
    EXPECT_EQ(token, q("12"));
    EXPECT_EQ(text, q("34"));
    TakeToken(text, QLatin1Char('-'), token);
    EXPECT_EQ(token, q("34"));
    EXPECT_EQ(text, q(""));
    text = q("   ");
    TakeToken(text, QLatin1Char('-'), token);
    EXPECT_EQ(token, q(""));
    EXPECT_EQ(text, q("   "));
    text = q("ab cd");
    TakeToken(text, QLatin1Char('-'), token);
    EXPECT_EQ(token, q("ab"));
    EXPECT_EQ(text, q("cd"));

    struct Case { const char *text; bool ok; int a, b, c; };
    const Case cases[] = {
        {"1-2", true, 1, 2, 0},           {"12-345-6", true, 12, 345, 6}, {"001-0012-003", true, 1, 12, 3},
        {"1-x-3", false, 0, 0, 0},        {"", false, 0, 0, 0},           {"1", false, 0, 0, 0},
        {"x-1", false, 0, 0, 0},          {"1--3", false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // -9 cannot come from the table, so for "1-2" the check shows that the missing third part
        // is really set to 0. After a failure the outputs are not checked, so callers should not
        // rely on them.
        int a = -9, b = -9, cc = -9;
        EXPECT_EQ(ParseDashTriple(q(c.text), a, b, cc), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ((std::tuple{a, b, cc}), (std::tuple{c.a, c.b, c.c})) << c.text;
        }
    }
}
