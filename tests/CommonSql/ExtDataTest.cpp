/*
 * Checks the data helpers: filter conditions, range messages, Swedish error texts, fixed-width
 * numbers, variant arrays and the text scrambler. The error translation is tested from two sides,
 * first on literal English texts and then on the messages a real ClientDataSet throws, so a
 * changed wording in the data layer shows up in the second. Format settings and the scrambler key
 * are state shared by the whole process. Tests that depend on decimal commas or date formats
 * therefore install default settings first, and the test that changes the key puts the old one
 * back.
 */
#include "CommonSql/ExtData.h"
#include "CommonSql/FormatSettings.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextCodec.h"
#include "platform/dataset/ClientDataSet.h"

#include <QDate>
#include <QSet>

#include <functional>

#include "QStringPrint.h"

#include <gtest/gtest.h>

namespace {
// Reads the literal as UTF-8, so that the Swedish letters in the expected texts compare correctly.
QString q(const char *s) { return QString::fromUtf8(s); }
} // namespace

TEST(FilterTexts, AddConditionAndPrefixRange)
{
    // Starts empty, so the first condition comes back without an operator in front of it.
    QString f;
    EXPECT_EQ(AddCondition(f, q("A=1"), q("OR")), q("A=1"));
    EXPECT_EQ(AddCondition(f, q("B=2"), q("OR")), q("A=1 OR B=2"));
    // The variable itself is changed, not only the return value. No parentheses are added, so a
    // caller that mixes AND and OR has to supply them.
    EXPECT_EQ(f, q("A=1 OR B=2"));

    // One range for each digit that may still follow, up to the given length. Prefix 12 with
    // length 4 matches 12 itself, then 120 to 129, then 1200 to 1299; the lower bound is filled
    // with zeros and the upper with nines.
    EXPECT_EQ(PrefixRangeFilter(q("F"), q("12"), 4), q("(F=12 OR F>=120 AND F<=129 OR F>=1200 AND F<=1299)"));
    // At or beyond the full length there is no digit left to add, so only the equality remains.
    EXPECT_EQ(PrefixRangeFilter(q("KOD"), q("1234"), 4), q("(KOD=1234)"));
    EXPECT_EQ(PrefixRangeFilter(q("KOD"), q("12345"), 4), q("(KOD=12345)"));
    // Blanks around the number are trimmed first, and a text of nothing but blanks gives no filter
    // at all.
    EXPECT_EQ(PrefixRangeFilter(q("F"), q("  "), 4), q(""));
    EXPECT_EQ(PrefixRangeFilter(q("F"), q(" 7 "), 2), q("(F=7 OR F>=70 AND F<=79)"));
    // Typed text that is no number never reaches the filter.
    EXPECT_EQ(PrefixRangeFilter(q("F"), q("1 OR 1=1"), 4), q(""));
}

TEST(RangeMessage, QuotesTextAndDateValues)
{
    SetFormatSettings(TFormatSettings());
    // Numbers stand bare in the message, while dates and texts are put in single quotes. Without a
    // field name the "för fältet" part is left out.
    EXPECT_EQ(FormatRangeMessage(500, q("ANTAL"), 0, 100, QMetaType::Int),
              q("500 är inte ett giltigt värde för fältet 'ANTAL'. Giltigt område är 0 till 100"));
    EXPECT_EQ(FormatRangeMessage(500, QString(), 0, 100, QMetaType::Int),
              q("500 är inte ett giltigt värde. Giltigt område är 0 till 100"));
    EXPECT_EQ(FormatRangeMessage(QDate(2030, 1, 1), q("DATUM"), QDate(2000, 1, 1), QDate(2029, 12, 31), QMetaType::QDate),
              q("'2030-01-01' är inte ett giltigt värde för fältet 'DATUM'. Giltigt område är '2000-01-01' till '2029-12-31'"));
    // A quote inside the value is doubled, so O'Hara is shown as 'O''Hara'.
    EXPECT_EQ(FormatRangeMessage(q("O'Hara"), q("X"), q("A"), q("B"), QMetaType::QString),
              q("'O''Hara' är inte ett giltigt värde för fältet 'X'. Giltigt område är 'A' till 'B'"));
    // The decimal comma comes from the format settings, and 0.0 is shown as plain 0.
    EXPECT_EQ(FormatRangeMessage(2.5, q("KG"), 0.0, 1.5, QMetaType::Double),
              q("2,5 är inte ett giltigt värde för fältet 'KG'. Giltigt område är 0 till 1,5"));
}

TEST(DbErrorText, TildeMarkersAndRequiredField)
{
    struct Case { const char *in; const char *out; };
    // A "-~" disappears and joins the halves, as in Foder-~stat to Foderstat, while a lone "~"
    // between letters becomes a blank, as in Torr~substans. Only the first marker in a text is
    // handled, which is why "c-~d" survives in the fifth case.
    const Case cases[] = {
        {"Fältet 'Foder-~stat' ...", "Fältet 'Foderstat' ..."},
        {"Fältet 'Torr~substans kg' ...", "Fältet 'Torr substans kg' ..."},
        {"'Ts- ~halt'", "'Ts halt'"},
        {"'Ts~ halt'", "'Tshalt'"},
        {"a-~b c-~d", "ab c-~d"},
        {"Field value required", "Fältet måste ha ett värde"},
        {"Field 'Vikt~kg' must have a value: Field value required", "Field 'Vikt kg' must have a value: Fältet måste ha ett värde"},
        {"nothing to do", "nothing to do"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TranslateDbErrorText(q(c.in)), q(c.out)) << c.in;
}

TEST(DbErrorText, TheDataLayersFieldMessagesInSwedish)
{
    struct Case { const char *in; const char *out; };
    // A data set name in front, such as "uteBesFFod: ", is dropped. Limits and values written with
    // a point get a comma, 5.5 to 5,5, while quoted input such as '3,x' is repeated as typed. The
    // last case continues after a known sentence and must come back untouched, so a match on the
    // beginning alone is not enough.
    const Case cases[] = {
        {"uteBesFFod: Field 'Quelmirastat' must have a value", "Fältet 'Quelmirastat' måste ha ett värde"},
        {"Field 'Antal~utfodringar' must have a value", "Fältet 'Antal utfodringar' måste ha ett värde"},
        {"10 is not a valid value for field 'Quelmirastat'. The allowed range is 1 to 9",
         "10 är inte ett giltigt värde för fältet 'Quelmirastat'. Tillåtna värden är mellan 1 och 9"},
        {"5.5 is not a valid value for field 'Hull vid kalvning'. The allowed range is 1 to 4.5",
         "5,5 är inte ett giltigt värde för fältet 'Hull vid kalvning'. Tillåtna värden är mellan 1 och 4,5"},
        {"'x' is not a valid integer value for field 'Ungdjursfoderst.'",
         "'x' är inte ett giltigt heltal för fältet 'Ungdjursfoderst.'"},
        {"'3,x' is not a valid floating point value for field 'Min kg/ko'",
         "'3,x' är inte ett giltigt flyttalsvärde för fältet 'Min kg/ko'"},
        {"'x' is not a valid integer value", "'x' är inte ett giltigt heltal"},
        {"'2027-02-30' is not a valid date for field 'Startdatum'",
         "'2027-02-30' är inte ett giltigt datum för fältet 'Startdatum'"},
        {"'0000-00-00' is not a valid date", "'0000-00-00' är inte ett giltigt datum"},
        {"'25:00' is not a valid time for field 'Tid'", "'25:00' är inte ett giltigt klockslag för fältet 'Tid'"},
        {"'x' is not a valid date and time for field 'Ändrad'",
         "'x' är inte ett giltigt datum med klockslag för fältet 'Ändrad'"},
        {"-5 is not a valid value for field 'Giva, kg'. The allowed range is 0 to 99,99",
         "-5 är inte ett giltigt värde för fältet 'Giva, kg'. Tillåtna värden är mellan 0 och 99,99"},
        {"Field 'X' must have a value, or not", "Field 'X' must have a value, or not"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TranslateDbErrorText(q(c.in)), q(c.out)) << c.in;
}

// Provokes the refusals on a live data set and translates the message that was really thrown. All
// cases share one data set, and the loop below brings it back to a neutral state after each.
TEST(DbErrorText, EveryRefusalOfTheDataLayerAUserCanMeetReadsInSwedish)
{
    using namespace platform::ds;
    ClientDataSet cds;
    cds.Name = q("uteBesTyp");
    cds.AddField(q("IDRAD"), FieldType::Integer);
    cds.AddField(q("KDLAAS"), FieldType::Boolean).SetDisplayLabel(q("Lås"));
    cds.AddField(q("VIGIVA"), FieldType::Float).SetDisplayLabel(q("Giva, kg"));
    cds.AddField(q("ANDAG"), FieldType::Integer).SetDisplayLabel(q("Antal dagar"));
    cds.AddField(q("DASTART"), FieldType::Date).SetDisplayLabel(q("Startdatum"));
    cds.AddField(q("DAANDRAD"), FieldType::DateTime).SetDisplayLabel(q("Ändrad"));
    cds.AddField(q("TIDPUNKT"), FieldType::Time).SetDisplayLabel(q("Tid"));
    cds.AddField(q("BENAMN"), FieldType::String, 20).SetDisplayLabel(q("Benämning"));
    cds.FieldByName(q("BENAMN")).SetRequired(true);
    // These limits are what the "a range" case breaks with 10. The row appended below holds 1 and
    // stays inside them.
    cds.FieldByName(q("ANDAG")).SetMinValue(1);
    cds.FieldByName(q("ANDAG")).SetMaxValue(9);
    cds.CreateDataSet();
    // The unique index is what the "a key violation" case runs into: its record repeats IDRAD 1.
    cds.AddIndex(q("ByRad"), q("IDRAD"), ixUnique);
    cds.SetIndexName(q("ByRad"));
    // Gives Edit a row to work on. The values follow the order of the AddField calls, and "Korn"
    // fills the required BENAMN.
    cds.AppendRecord({1, false, 1.0, 1, QVariant(), QVariant(), QVariant(), q("Korn")});
    struct Case {
        const char *name;
        std::function<void()> act;
        const char *swedish;
    };
    // The order matters: the last case empties the data set, so a case added after it would find
    // no row to edit.
    const Case cases[] = {
        {"a boolean", [&] { cds.Edit(); cds.FieldByName(q("KDLAAS")).SetAsString(q("1,5")); },
         "'1,5' är inte ett giltigt sanningsvärde för fältet 'Lås'"},
        {"a float", [&] { cds.Edit(); cds.FieldByName(q("VIGIVA")).SetAsString(q("x")); },
         "'x' är inte ett giltigt flyttalsvärde för fältet 'Giva, kg'"},
        {"an integer", [&] { cds.Edit(); cds.FieldByName(q("ANDAG")).SetAsString(q("2,5")); },
         "'2,5' är inte ett giltigt heltal för fältet 'Antal dagar'"},
        {"a range", [&] { cds.Edit(); cds.FieldByName(q("ANDAG")).SetAsString(q("10")); },
         "10 är inte ett giltigt värde för fältet 'Antal dagar'. Tillåtna värden är mellan 1 och 9"},
        {"a date", [&] { cds.Edit(); cds.FieldByName(q("DASTART")).SetAsString(q("2027-02-30")); },
         "'2027-02-30' är inte ett giltigt datum för fältet 'Startdatum'"},
        {"a date and time", [&] { cds.Edit(); cds.FieldByName(q("DAANDRAD")).SetAsString(q("igår kl 5")); },
         "'igår kl 5' är inte ett giltigt datum med klockslag för fältet 'Ändrad'"},
        {"a time", [&] { cds.Edit(); cds.FieldByName(q("TIDPUNKT")).SetAsString(q("25:99")); },
         "'25:99' är inte ett giltigt klockslag för fältet 'Tid'"},
        {"a required field", [&] { cds.Edit(); cds.FieldByName(q("BENAMN")).Clear(); cds.Post(); },
         "Fältet 'Benämning' måste ha ett värde"},
        {"a read-only field",
         [&] {
             cds.FieldByName(q("VIGIVA")).SetReadOnly(true);
             // The row is put into edit first, so the refusal comes from the field's own flag and
             // not from the state of the data set.
             cds.Edit();
             cds.FieldByName(q("VIGIVA")).SetAsFloat(2);
         },
         "Fältet 'Giva, kg' kan inte ändras"},
        {"a row not in edit", [&] { cds.FieldByName(q("ANDAG")).SetAsInteger(2); },
         "Raden är inte i redigeringsläge"},
        {"a read-only data set",
         [&] {
             cds.SetReadOnly(true);
             // Nothing is assigned here; opening the row for editing must already be refused.
             cds.Edit();
         },
         "Uppgifterna är skrivskyddade och kan inte ändras"},
        {"a key violation", [&] { cds.AppendRecord({1, false, 2.0, 2, QVariant(), QVariant(), QVariant(), q("Havre")}); },
         "Det finns redan en rad med samma nyckel."},
        {"a row not found", [&] { cds.GotoBookmark(Bookmark()); }, "Raden finns inte"},
        {"an empty data set", [&] { cds.EmptyDataSet(); cds.Delete(); },
         "Det finns inga rader att utföra detta på"},
    };
    for (const Case &c : cases) {
        // Stays empty when nothing is thrown, so a change that is accepted by mistake fails the
        // comparison below.
        QString shown;
        try {
            c.act();
        } catch (const platform::Exception &e) {
            shown = TranslateDbErrorText(e.message());
        }
        // A refused assignment leaves the row in edit and a refused append may leave a half-made
        // row. Without Cancel the "a row not in edit" case would find the data set still editing.
        if (cds.State() != DataSetState::Browse)
            cds.Cancel();
        // Clears both read-only flags whether or not this case set them, since the following cases
        // need to write.
        cds.SetReadOnly(false);
        cds.FieldByName(q("VIGIVA")).SetReadOnly(false);
        EXPECT_EQ(shown, q(c.swedish)) << c.name;
    }
}

TEST(FixedWidth, ImpliedDecimalsRightAligned)
{
    SetFormatSettings(TFormatSettings());
    struct Case { QVariant value; int w; int d; const char *expected; };
    // The decimals are implied: 12.5 with one decimal becomes 125 and is right-aligned in five
    // places. Null gives blanks over the full width. Small values keep a digit before the implied
    // point, so 0.05 gives "01", and -0.04 rounds to zero and loses its sign. Halves go away from
    // zero, 12.25 to 123 and -12.25 to -123, and 2.675 counts as a tie although its binary value
    // lies just below one.
    const Case cases[] = {
        {12.5, 5, 1, "  125"},   {-1.5, 5, 1, "  -15"},   {12, 9, 0, "       12"}, {45, 5, 1, "  450"},
        {QVariant(), 5, 1, "     "}, {QVariant(QMetaType(QMetaType::Double)), 4, 0, "    "},
        {0.05, 5, 1, "   01"},   {0.04, 5, 1, "   00"},   {-0.04, 5, 1, "   00"},    {2.675, 6, 2, "   268"},
        {12.25, 5, 1, "  123"},  {-12.25, 5, 1, " -123"}, {99999, 5, 0, "99999"},   {9999.94, 6, 1, " 99999"},
        {q("12,5"), 5, 1, "  125"}, {1234.5, 7, 0, "   1235"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FormatFixedWidth(c.value, c.w, c.d), q(c.expected)) << c.value.toString().toStdString();
    }
}

TEST(FixedWidth, ANumberThatDoesNotFitIsAnError)
{
    SetFormatSettings(TFormatSettings());
    // The width is judged after rounding and with the sign: 9999.96 with one decimal becomes
    // 100000, six characters in five places, and -1000.0 becomes -10000, also six. Width 0 cannot
    // hold even a single digit.
    for (const auto &[value, w, d] : {std::tuple{100000.0, 5, 0}, {9999.96, 5, 1}, {-1000.0, 5, 1}, {1.0, 0, 0}}) {
        try {
            FormatFixedWidth(value, w, d);
            // Reached only when no exception came, so a number that is silently cut also fails the
            // test.
            ADD_FAILURE() << value << " in " << w;
        } catch (const platform::Exception &e) {
            EXPECT_TRUE(e.message().contains(q("får inte plats"))) << e.message().toStdString();
        }
    }
    // A text that is no number is reported as a conversion error, which callers can tell from a
    // number that is too wide.
    EXPECT_THROW(FormatFixedWidth(q("abc"), 5, 0), platform::EConvertError);
}

TEST(VariantArrays, AppendRules)
{
    QVariant a;
    // An unset variant turns into a one-element list on the first append, so callers need no
    // set-up.
    VarArrayAppend(a, QString());
    ASSERT_EQ(a.typeId(), QMetaType::QVariantList);
    EXPECT_EQ(a.toList().size(), 1);
    EXPECT_EQ(a.toList().at(0).typeId(), QMetaType::QString);   // the first value is kept as it is
    VarArrayAppend(a, 7);
    VarArrayAppend(a, QString());
    const QVariantList list = a.toList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.at(1), QVariant(7));
    EXPECT_FALSE(list.at(2).isValid());   // an empty text appended becomes null
}

TEST(Scrambler, FormatAndRoundTripOverEveryCharacter)
{
    // One text per character code 1..254, in a short and a long text (the key cycles every 16).
    for (int code = 1; code <= 254; ++code) {
        const QByteArray bytes(1, char(code));
        const QString plain = QString::fromLatin1("x") + QString(platform::DecodeCp1252(bytes)) + QStringLiteral("ÅÄÖåäö€ 123");
        // Repeated because the start byte is random, which gives the same text a different
        // scrambled form from one round to the next.
        for (int round = 0; round < 3; ++round) {
            const QString s = ScrambleText(q("E"), plain);
            // Two hex digits for the start byte and two for each character: the 13 characters here
            // give 28.
            ASSERT_EQ(s.size(), 2 + 2 * plain.size());
            for (QChar c : s)
                ASSERT_TRUE((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')));
            ASSERT_EQ(ScrambleText(q("D"), s), plain) << code;
            // Lower-case hex digits must be accepted as well, although the output uses capitals.
            ASSERT_EQ(ScrambleText(q("D"), s.toLower()), plain) << code;
        }
    }
    QString all;
    for (int code = 1; code <= 254; ++code)
        all += platform::DecodeCp1252(QByteArray(1, char(code)));
    EXPECT_EQ(ScrambleText(q("D"), ScrambleText(q("E"), all)), all);
    // An empty text still gets its start byte, so the result is two digits and never empty.
    EXPECT_EQ(ScrambleText(q("E"), QString()).size(), 2);
    EXPECT_EQ(ScrambleText(q("D"), ScrambleText(q("E"), QString())), q(""));
}

TEST(Scrambler, Code255AndTheChainValue255)
{
    const QString y = QStringLiteral("\u00ff");   // code 255 in code page 1252
    const QByteArray key = ScramblerKey();
    // With the chain value 255 before it, code 255 comes back as code 0.
    const int k0 = static_cast<unsigned char>(key.at(0));
    // The scrambled byte is the character code plus the chain value, modulo 255, combined with the
    // key byte by XOR. Here 255 + 255 = 510 leaves 0, so b equals the key byte. Codes 0 and 255
    // leave the same remainder, so the scrambled byte cannot tell them apart, and code 255 stands
    // outside the round-trip test above.
    const int b = ((255 + 255) % 255) ^ k0;
    // The first pair, FF, is the start byte and serves as chain value for the first character.
    // Width 2 with a zero fill keeps a small b at two digits.
    const QString scrambled = QStringLiteral("FF%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    EXPECT_EQ(ScrambleText(q("D"), scrambled), QString(QChar(0)));
    // Any other chain value restores it.
    const int b2 = ((0x10 + 255) % 255) ^ k0;
    EXPECT_EQ(ScrambleText(q("D"), QStringLiteral("10%1").arg(b2, 2, 16, QLatin1Char('0'))), y);
}

TEST(Scrambler, ModesDamageAndKey)
{
    // The mode letter is case-sensitive, and a mode other than "E" or "D" gives an empty text and
    // no exception.
    EXPECT_EQ(ScrambleText(q("e"), q("abc")), q(""));
    EXPECT_EQ(ScrambleText(q("X"), q("abc")), q(""));
    EXPECT_EQ(ScrambleText(q("d"), q("0A0B")), q(""));
    // Damaged input must raise an error: characters that are not hex digits, or an odd number of
    // them.
    for (const char *bad : {"ZZ", "0A0", "0AXY", "G1"})
        EXPECT_THROW(ScrambleText(q("D"), q(bad)), platform::EConvertError) << bad;
    // A start byte alone is valid and stands for an empty text.
    EXPECT_EQ(ScrambleText(q("D"), q("7F")), q(""));

    // Scrambling the same text twice gives outputs of the same length that differ (random start byte).
    QSet<QString> outputs;
    // Eight tries, because two random start bytes can happen to agree; a single difference is
    // enough.
    for (int i = 0; i < 8; ++i)
        outputs.insert(ScrambleText(q("E"), q("lösenord")));
    EXPECT_GT(outputs.size(), 1);

    // Kept so that the key can be restored; text scrambled under it cannot be read under another.
    const QByteArray old = ScramblerKey();
    const QString s = ScrambleText(q("E"), q("hemligt"));
    EXPECT_FALSE(SetScramblerKey("short"));
    // The length is right at 16 bytes, so it is the control character that makes this key
    // unacceptable.
    EXPECT_FALSE(SetScramblerKey(QByteArray("0123456789abcde\x01", 16)));
    ASSERT_TRUE(SetScramblerKey("ABCDEFGHIJKLMNOP"));
    // The text was scrambled under the old key and must not come back under the new one.
    EXPECT_NE(ScrambleText(q("D"), s), q("hemligt"));
    EXPECT_EQ(ScrambleText(q("D"), ScrambleText(q("E"), q("hemligt"))), q("hemligt"));
    ASSERT_TRUE(SetScramblerKey(old));
    EXPECT_EQ(ScrambleText(q("D"), s), q("hemligt"));
}
