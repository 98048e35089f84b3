/*
 * Checks the general helpers for rounding, number and text tests, trimming and padding, field
 * splitting, lists and widgets, largely through tables of input and expected output. There are two
 * rounding functions with different rules, and their tables show where they part: RoundToDecimals
 * sends ties to the even digit, RoundHalfUp sends positive ties upwards. Expected texts with a
 * decimal comma rely on the default format settings, which those tests install first. The widget
 * tests need a running Qt application.
 */
#include "CommonSql/ExtUtils.h"
#include "CommonSql/FormatSettings.h"

#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QWidget>

#include "QStringPrint.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

QString q(const char *s) { return QString::fromUtf8(s); }

} // namespace

TEST(RoundToDecimals, TiesGoToEvenAndBinaryNoiseDoesNotDecide)
{
    struct Case { int d; double x; double expected; };
    // Ties are judged on the decimal number as written, not on its binary value: 2.675 goes to
    // 2.68 and 2.665 to 2.66, since 8 and 6 are the even digits. A negative count rounds to the
    // left of the point, so 1250 with -2 becomes 1200 and 35 with -1 becomes 40.
    const Case cases[] = {
        {0, 2.5, 2},      {0, 3.5, 4},       {0, -2.5, -2},     {0, -3.5, -4},
        {0, 0.5, 0},      {0, 1.5, 2},       {0, 2.4999, 2},    {0, -2.6, -3},
        {2, 2.675, 2.68}, {2, 2.665, 2.66},  {2, 1.005, 1.0},   {2, -2.675, -2.68},
        {1, 0.05, 0.0},   {1, 0.15, 0.2},    {1, 0.25, 0.2},    {1, 1.349, 1.3},
        {-1, 25, 20},     {-1, 35, 40},      {-2, 1250, 1200},  {-2, 1351, 1400},
        {0, 35 * 4.1, 144},  // 143.49999999999997 in binary, the tie 143.5 in decimal
        {3, 123.4565, 123.456}, {2, 0, 0},   {2, 1e-20, 0},     {0, 0.49999, 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(RoundToDecimals(c.d, c.x), c.expected) << "d=" << c.d << " x=" << c.x;

    // Beyond 15 digits: nothing is lost, nothing large becomes 0, ties still go to even.
    constexpr double big = std::numeric_limits<double>::max();
    // Compared exactly. 4503599627370495.5 lies between an odd and an even neighbour and goes up
    // to 496, while 494.5 goes down to 494. The largest double must come back unchanged, although
    // multiplying it by 100 on the way would overflow.
    const Case exact[] = {
        {0, 1234567890123456.0, 1234567890123456.0}, {2, 1234567890123456.0, 1234567890123456.0},
        {0, 1234567890123456.75, 1234567890123457.0}, {0, 4503599627370495.5, 4503599627370496.0},
        {0, 4503599627370494.5, 4503599627370494.0}, {0, 1e20, 1e20}, {2, big, big}, {0, -big, -big},
        {-2, big, big}, {15, 0.1, 0.1}, {-20, 1e15, 0},
    };
    for (const Case &c : exact)
        EXPECT_EQ(RoundToDecimals(c.d, c.x), c.expected) << "d=" << c.d << " x=" << c.x;
}

TEST(RoundHalfUp, HalvesUpAndNegativesTruncated)
{
    struct Case { double x; qint64 expected; };
    // Positive halves go up, while negative values lose their fraction: -2.7 gives -2 and -0.5
    // gives 0. 0.285 * 100 counts as 28.5 and so gives 29. Values outside the range of qint64 stop
    // at its limits.
    const Case cases[] = {
        {2.5, 3}, {2.4, 2}, {2.49999, 2}, {0.5, 1}, {0, 0}, {-2.5, -2}, {-2.7, -2}, {-0.5, 0},
        {0.285 * 100, 29},  // 28.499999999999996 in binary
        {1e12 + 0.5, 1000000000001LL},
        {1234567890123456.5, 1234567890123457LL}, {4503599627370495.0, 4503599627370495LL},
        {1e300, std::numeric_limits<qint64>::max()}, {-1e300, std::numeric_limits<qint64>::min()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RoundHalfUp(c.x), c.expected) << c.x;
}

TEST(NumberHelpers, RangesAndComparisons)
{
    // The two bounds may come in either order, and both belong to the range.
    EXPECT_TRUE(IsBetween(10, 1, 5));
    EXPECT_TRUE(IsBetween(1, 10, 5));
    EXPECT_TRUE(IsBetween(1, 10, 10));
    EXPECT_FALSE(IsBetween(1, 10, 11));
    EXPECT_TRUE(IsWithin(1.0, 1.05, 0.1));
    // In binary 1.1 - 1.0 comes out slightly above 0.1, so this case says nothing about a
    // difference exactly equal to the tolerance.
    EXPECT_FALSE(IsWithin(1.0, 1.1, 0.1));
    EXPECT_EQ(IntMax(-3, 2), 2);
    EXPECT_EQ(IntMin(-3, 2), -3);
    EXPECT_DOUBLE_EQ(PowerOf(2, 0.5), std::sqrt(2.0));
}

TEST(NumberHelpers, TextConversions)
{
    SetFormatSettings(TFormatSettings());
    // Leading blanks, a sign and hex written as $1F or 0x10 are accepted. A trailing blank is not,
    // nor is 2147483648, one more than a 32-bit integer holds.
    for (const char *s : {"12", "-7", "+3", "  42", "$1F", "0x10", "2147483647"})
        EXPECT_TRUE(IsIntegerText(q(s))) << s;
    for (const char *s : {"", " ", "12 ", "1.5", "1,5", "abc", "2147483648", "-", "$"})
        EXPECT_FALSE(IsIntegerText(q(s))) << s;
    // Unlike the integer test, this one allows blanks on both sides. Digits may be absent on one
    // side of the comma, but the exponent needs digits both before and after the "e".
    for (const char *s : {"1,5", "-0,25", " 3 ", "1e3", "12", ",5", "5,"})
        EXPECT_TRUE(IsFloatText(q(s))) << s;
    for (const char *s : {"1.5", "", "1,5,0", "e3", "1e", "x"})
        EXPECT_FALSE(IsFloatText(q(s))) << s;

    struct Case { const char *s; int expected; };
    // Reads the number in front of the first blank. -1 means that there is none, and since
    // negative numbers are accepted too, a text starting with -1 gives the same answer.
    const Case cases[] = {{"12 kor", 12}, {"7", 7}, {" 12 abc", -1}, {"", -1}, {"x 1", -1}, {"-3 st", -3}};
    for (const Case &c : cases)
        EXPECT_EQ(LeadingInteger(q(c.s)), c.expected) << c.s;
}

TEST(TextHelpers, BlanksAndTrimming)
{
    EXPECT_TRUE(IsBlank(q("")));
    EXPECT_TRUE(IsBlank(q(" \t\r\n ")));
    EXPECT_FALSE(IsBlank(q(" a ")));
    // Trimming on the left leaves one blank of an all-blank text, whereas trimming on the right or
    // on both sides leaves nothing.
    EXPECT_EQ(TrimLeftBlanks(q("   ")), q(" "));
    EXPECT_EQ(TrimLeftBlanks(q("  ab ")), q("ab "));
    EXPECT_EQ(TrimRightBlanks(q("   ")), q(""));
    EXPECT_EQ(TrimBlanks(q("   ")), q(""));
    EXPECT_EQ(TrimBlanks(q("  a b  ")), q("a b"));
    EXPECT_EQ(TrimBlanks(q("\ta ")), q("\ta"));   // only blanks, not control characters
    EXPECT_EQ(BlanksToZeros(q(" 1/ 5")), q("01/05"));
}

TEST(TextHelpers, JustifyCutsOnTheRight)
{
    // A text that is too long loses its right end even when it is aligned to the right. The same
    // goes for ZeroFillLeft, so 123456 in five places becomes 12345, a different number.
    EXPECT_EQ(RightJustify(q("ABCDEF"), 4), q("ABCD"));
    EXPECT_EQ(RightJustify(q("AB"), 4), q("  AB"));
    EXPECT_EQ(RightJustify(q("ABCD"), 4), q("ABCD"));
    EXPECT_EQ(LeftJustify(q("AB"), 4), q("AB  "));
    EXPECT_EQ(LeftJustify(q("ABCDEF"), 4), q("ABCD"));
    EXPECT_EQ(ZeroFillLeft(q("12"), 5), q("00012"));
    EXPECT_EQ(ZeroFillLeft(q("123456"), 5), q("12345"));
    EXPECT_EQ(TruncateText(q("abc"), 2), q("ab"));
    EXPECT_EQ(TruncateText(q("abc"), 5), q("abc"));
    EXPECT_EQ(RepeatChar(QLatin1Char('x'), 0), q(""));
    EXPECT_EQ(RepeatChar(QLatin1Char('x'), -2), q(""));
    EXPECT_EQ(ZeroString(3), q("000"));
    EXPECT_EQ(BlankString(2), q("  "));
}

TEST(TextHelpers, ReplaceFirstChangesTheVariable)
{
    QString s = q("a-b-c");
    EXPECT_EQ(ReplaceFirst(s, q("-"), q("+")), q("a+b-c"));
    EXPECT_EQ(s, q("a+b-c"));
    // A search text that does not occur leaves the variable as it was.
    EXPECT_EQ(ReplaceFirst(s, q("x"), q("y")), q("a+b-c"));
}

TEST(TextHelpers, GetFieldAndCountDelimiters)
{
    struct Case { const char *s; const char *delim; int n; const char *expected; };
    // Fields are numbered from 1. A number outside the text gives an empty result, the same as a
    // field that is really empty, so callers cannot tell the two apart. With "; " as delimiter the
    // split is made at the semicolon and the blank stays with the next field. An empty delimiter
    // makes the whole text field 1.
    const Case cases[] = {
        {"a;;c", ";", 1, "a"}, {"a;;c", ";", 2, ""}, {"a;;c", ";", 3, "c"}, {"a;;c", ";", 4, ""},
        {"a;;c", ";", 0, ""},  {"a; b", "; ", 2, " b"}, {"a; b; c", "; ", 3, " c"}, {"abc", ";", 1, "abc"},
        {"abc", ";", 2, ""},   {"a;b;", ";", 3, ""},    {"abc", "", 1, "abc"},      {"abc", "", 2, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetField(q(c.s), q(c.delim), c.n), q(c.expected)) << c.s << " | " << c.delim << " | " << c.n;

    EXPECT_EQ(CountDelimiters(q("a;b;;c"), q(";")), 3);
    EXPECT_EQ(CountDelimiters(q("abc"), q(";")), 0);
    // Overlapping matches count: ";;" is found at the first and at the second position of ";;;".
    EXPECT_EQ(CountDelimiters(q(";;;"), q(";;")), 2);
    EXPECT_EQ(CountDelimiters(q("abc"), q("")), 0);
}

TEST(TextHelpers, SplitOffLine)
{
    struct Case { const char *s; int n; const char *seps; const char *head; const char *rest; };
    // The head ends after the last separator within the first n characters: "ab,cd,ef" with 4
    // looks at "ab,c" and cuts after the comma. Without a separator it is cut hard at n, and n = 0
    // takes everything. A blank text of up to n characters gives an empty head and stays in the
    // rest, so a loop that runs until the rest is empty must also stop on an empty head.
    const Case cases[] = {
        {"Korn, hel", 16, ",", "Korn,", "hel"},           // splits even though it fits
        {"Abcdefghijklmnopqrst", 16, ",", "Abcdefghijklmnop", "qrst"},
        {"Abcdefghijklmnopqrst", 0, ",", "Abcdefghijklmnopqrst", ""},
        {"Ensilage gräs 1:a skörd", 16, " ", "Ensilage gräs ", "1:a skörd"},
        {"   ", 16, ",", "", "   "},
        {"abc", 16, ",", "abc", ""},
        {"ab,cd,ef", 4, ",", "ab,", "cd,ef"},
        {"   abc", 3, ",", "   ", "abc"},
    };
    for (const Case &c : cases) {
        // The old content of head shows that it is overwritten even when the result is empty; s
        // serves as both input and rest.
        QString s = q(c.s), head = q("old");
        SplitOffLine(s, c.n, q(c.seps), head);
        EXPECT_EQ(head, q(c.head)) << c.s;
        EXPECT_EQ(s, q(c.rest)) << c.s;
    }
}

TEST(TextHelpers, NormalizeHerdIdAndMasks)
{
    // The part before the dash is filled to two digits and the part after it to six. Without a
    // dash the result is eight zeros, and a part that is already too long is kept whole.
    EXPECT_EQ(NormalizeHerdId(q("7-123")), q("07-000123"));
    EXPECT_EQ(NormalizeHerdId(q("12-345678")), q("12-345678"));
    EXPECT_EQ(NormalizeHerdId(q("12345678")), q("00000000"));
    EXPECT_EQ(NormalizeHerdId(q("12-1234567")), q("12-1234567"));

    SetFormatSettings(TFormatSettings());
    // Each field takes the mask at its own position. A text that is no number and a field without
    // a mask are passed through, and the first empty field ends the output, so "1--3" gives only
    // 001.
    EXPECT_EQ(FormatFieldsByMasks(q("1-12"), q("000-0000-000"), q("-")), q("001-0012"));
    EXPECT_EQ(FormatFieldsByMasks(q("1-12-3"), q("000-0000-000"), q("-")), q("001-0012-003"));
    EXPECT_EQ(FormatFieldsByMasks(q("1-ab-3"), q("000-0000-000"), q("-")), q("001-ab-003"));
    EXPECT_EQ(FormatFieldsByMasks(q("1--3"), q("000-0000-000"), q("-")), q("001"));
    EXPECT_EQ(FormatFieldsByMasks(q("1-2-3"), q("00"), q("-")), q("01-2-3"));
    EXPECT_EQ(FormatFieldsByMasks(q("2,5"), q("0.00"), q(";")), q("2,50"));
}

TEST(TextHelpers, IsValidEmail)
{
    for (const char *s : {"anna@gard.se", "a.b_c-d@x.y.se", "@x.se"})
        EXPECT_TRUE(IsValidEmail(q(s))) << s;
    // Refused are a second @, a dot that comes only before the @, a final dot, blanks and letters
    // such as å.
    for (const char *s : {"", "anna.gard.se", "anna@gardse", "a@b@c.se", "anna@gard.se.", "an na@gard.se",
                          "anna@gård.se", "anna@.", "anna.x@se"})
        EXPECT_FALSE(IsValidEmail(q(s))) << s;
}

TEST(ListHelpers, DelimitedListAndObjects)
{
    QStringList list{q("old")};
    // A blank separates entries just as the given delimiter does, so "DATUM DESC" becomes two;
    // quotes, as in the third list, keep such a text together.
    SetDelimitedList(list, q("IDFODNR;DATUM DESC"), QLatin1Char(';'));
    EXPECT_EQ(list, (QStringList{q("IDFODNR"), q("DATUM"), q("DESC")}));
    SetDelimitedList(list, q("a;;b;"), QLatin1Char(';'));
    EXPECT_EQ(list, (QStringList{q("a"), q(""), q("b"), q("")}));
    SetDelimitedList(list, q("\"x y\";z"), QLatin1Char(';'));
    EXPECT_EQ(list, (QStringList{q("x y"), q("z")}));
    // An empty text gives no entries, while a trailing delimiter above gives one empty entry at
    // the end.
    SetDelimitedList(list, q(""), QLatin1Char(';'));
    EXPECT_TRUE(list.isEmpty());

    // The first of several equal values is found.
    EXPECT_EQ(IndexOfObject(QVariantList{1, 7, 7}, QVariant(7)), 1);
    EXPECT_EQ(IndexOfObject(QVariantList{1, 7}, QVariant(9)), -1);
    QComboBox box;
    box.addItem(q("a"), 10);
    box.addItem(q("b"), 20);
    // The combo box is searched by the data stored with its items, not by the visible text.
    EXPECT_EQ(IndexOfObject(&box, QVariant(20)), 1);
    EXPECT_EQ(IndexOfObject(&box, QVariant(30)), -1);
}

TEST(ControlHelpers, DirectChildrenOnlyAndTextWidths)
{
    QWidget form;
    // The widgets belong to their parents and are deleted with the form, which lives on the stack.
    auto *child = new QWidget(&form);
    auto *grandChild = new QLineEdit(child);
    DisableChildControls(&form);
    EXPECT_FALSE(child->isEnabled());
    // Qt makes the grandchild unusable through its parent. Because its own flag was not set,
    // enabling the child alone brings it back, and one disabled for its own reasons would stay so.
    EXPECT_FALSE(grandChild->testAttribute(Qt::WA_ForceDisabled));   // its own flag is untouched
    EnableChildControls(&form);
    EXPECT_TRUE(child->isEnabled());
    EXPECT_TRUE(grandChild->isEnabled());

    EXPECT_FALSE(IsFormShowing(nullptr));
    EXPECT_FALSE(IsFormShowing(&form));

    const QFontMetrics fm{QFont()};
    const QString text = q("Ensilage gräs");
    // Returns the larger of the given width and the measured one, so it can be called row after
    // row to find the widest text.
    EXPECT_EQ(MaxTextWidth(0, fm, text), fm.horizontalAdvance(text));
    EXPECT_EQ(MaxTextWidth(100000, fm, text), 100000);
    EXPECT_EQ(FitTextToWidth(fm, text, 0), q(""));
    EXPECT_EQ(FitTextToWidth(fm, text, -5), q(""));
    EXPECT_EQ(FitTextToWidth(fm, text, 100000), text);
    const QString fitted = FitTextToWidth(fm, text, fm.horizontalAdvance(q("Ensil")));
    // Only the prefix and the width limit are checked, because the exact cut depends on the font
    // of the machine.
    EXPECT_TRUE(text.startsWith(fitted));
    EXPECT_LE(fm.horizontalAdvance(fitted), fm.horizontalAdvance(q("Ensil")));
}
