// The share arithmetic of a mixture recipe on the editor's working table:
// totals, recalculation by entry mode, the total boxes' limits, the kg dry
// matter limit, the checks at OK and the way back after a refused value.
#include "registers/MixtureArithmetic.h"

#include "platform/core/Exceptions.h"
#include "platform/ui/ScriptedMessages.h"

#include <gtest/gtest.h>

using namespace registers;
using namespace platform::ds;
using namespace Qt::Literals::StringLiterals;

namespace {

// Runs TMixtureArithmetic on a small ingredient table and checks the amounts, the shares and the
// texts of the total boxes. A test fills rows, usually lets loaded() derive kg as fed from kg dry
// matter, and then acts through a grid edit, through the exit of a total box, or by setting
// EntryMode and a box text directly. EntryMode decides which quantity the others are computed
// from. Rows, box texts and entry mode live on through a whole test, so each step starts from what
// the previous one left.
class MixtureArithmeticTest : public ::testing::Test {
protected:
    // One ingredient row: kg dry matter (null when < 0), g dry matter per kg, id.
    void row(double dm, int dmPct, int id, const QString &formatted = QString(), int cp = 0)
    {
        table.Append();
        // The appended row is not counted until it is posted, so the first row gets order 1 and
        // the numbers follow the sequence of the calls. The tests address rows by this number, not
        // by the feed id.
        table.FieldByName(u"MixOrder"_s).SetValue(table.RecordCount() + 1);
        table.FieldByName(u"FeedStuffID"_s).SetValue(id);
        // Without an explicit id the feed lands in group 010 with its number as the code: id 2
        // becomes 010-0002-001. This keeps ordinary rows out of group 12 code 5, which CheckShares
        // treats differently.
        table.FieldByName(u"FormattedFeedStuffID"_s).SetValue(
            formatted.isEmpty() ? u"010-%1-001"_s.arg(id, 4, 10, QLatin1Char('0')) : formatted);
        if (dm >= 0)
            table.FieldByName(u"MixtureDMRation"_s).SetValue(dm);
        table.FieldByName(u"DM_pct"_s).SetValue(dmPct);
        table.FieldByName(u"CP"_s).SetValue(cp);
        table.Post();
    }
    // Fills kg as fed from kg dry matter, as the editor's load does.
    void loaded()
    {
        // Kg as fed is kg dry matter x 1000 / DM_pct, so 6 kg at 300 g/kg gives 20 kg. The ASSERT
        // below returns from this helper only; the calling test continues after a failure.
        arith.EntryMode = TEnteredQuantity::KgDryMatter;
        ASSERT_TRUE(arith.RecalculateMixture());
    }
    QVariant value(int order, const QString &field)
    {
        return table.Lookup(u"MixOrder"_s, order, field);
    }
    double num(int order, const QString &field) { return value(order, field).toDouble(); }
    // Changes a cell as the grid does: edit, the new value, the field-changed hook.
    void gridEdit(int order, const QString &field, double v)
    {
        ASSERT_TRUE(table.Locate(u"MixOrder"_s, order));
        table.Edit();
        table.FieldByName(field).SetValue(v);
        // SetValue alone leaves the other columns as they are; this call recalculates them, with
        // the field telling which quantity was entered. Some tests skip it on purpose to build a
        // row whose columns disagree.
        arith.FieldChanged(table.FindField(field));
    }

    ClientDataSet table;
    // Must stay after the table: members are built in declaration order and destroyed in reverse,
    // and the arithmetic is constructed on the table.
    TMixtureArithmetic arith{table};
    platform::ui::ScriptedMessages messages;
};

TEST_F(MixtureArithmeticTest, TwoFeedsGiveTheQuantitiesAndTheTotalsLine)
{
    row(6, 300, 1, {}, 150);
    row(4, 880, 2, {}, 110);
    loaded();
    EXPECT_NEAR(num(1, u"MixtureRation"_s), 20.0, 1e-9);
    EXPECT_NEAR(num(2, u"MixtureRation"_s), 4.545454, 1e-5);
    EXPECT_DOUBLE_EQ(num(1, u"MixturePct"_s), 60.0);
    EXPECT_DOUBLE_EQ(num(2, u"MixturePct"_s), 40.0);
    // The shares are stored rounded to one decimal: 20 / 24.545 is 81.48 %, kept as 81.5. Later
    // recalculations from shares start from these rounded values.
    EXPECT_DOUBLE_EQ(num(1, u"MixturePctRation"_s), 81.5);
    EXPECT_DOUBLE_EQ(num(2, u"MixturePctRation"_s), 18.5);
    const TMixtureTotals &t = arith.Totals;
    EXPECT_EQ(t.GivaTsKo, u"10,00"_s);
    EXPECT_EQ(t.GivaKo, u"24,55"_s);
    EXPECT_EQ(t.Pct, u"100,0"_s);
    EXPECT_EQ(t.PctRat, u"100,0"_s);
    // 10 kg dry matter in 24.545 kg as fed is 407 g per kg.
    EXPECT_EQ(t.DM, u"407"_s);
    EXPECT_EQ(t.CP, u"134"_s);   // (6 x 150 + 4 x 110) / 10
    EXPECT_EQ(t.PctRatColor, TMixtureTotals::TColor::Gray);   // 100 in a disabled box
    EXPECT_TRUE(arith.FieldsLocked());
    // The share of dry matter cannot be typed in the grid after a recalculation, while the share
    // of fresh weight can.
    EXPECT_TRUE(table.FieldByName(u"MixturePct"_s).ReadOnly());
    EXPECT_FALSE(table.FieldByName(u"MixturePctRation"_s).ReadOnly());
}

TEST_F(MixtureArithmeticTest, ANewTotalDryMatterKeepsTheShares)
{
    row(6, 300, 1);
    row(4, 880, 2);
    loaded();
    ASSERT_TRUE(arith.GivaTsKoExit(u"20"_s));
    EXPECT_EQ(arith.EntryMode, TEnteredQuantity::DryMatterShare);
    // The rows follow from their shares of the new total: 60 % of 20 is 12 kg dry matter, and 12 /
    // 0.3 gives 40 kg as fed.
    EXPECT_NEAR(num(1, u"MixtureDMRation"_s), 12, 1e-9);
    EXPECT_NEAR(num(2, u"MixtureDMRation"_s), 8, 1e-9);
    EXPECT_NEAR(num(1, u"MixtureRation"_s), 40, 1e-9);
    EXPECT_DOUBLE_EQ(num(1, u"MixturePct"_s), 60.0);
    EXPECT_DOUBLE_EQ(num(2, u"MixturePct"_s), 40.0);
    EXPECT_EQ(arith.Totals.GivaTsKo, u"20,00"_s);

    // out of range: the message, nothing changed
    for (const QString &text : {u"0,5"_s, u"101"_s, u"abc"_s, QString()}) {
        EXPECT_FALSE(arith.GivaTsKoExit(text)) << text.toStdString();
        EXPECT_EQ(messages.last().text, u"Giva kg TS/ko ska anges mellan 1 och 100"_s);
    }
    // The four refused texts have not touched the rows of the accepted 20.
    EXPECT_NEAR(num(1, u"MixtureDMRation"_s), 12, 1e-9);
}

TEST_F(MixtureArithmeticTest, RetypingAnUnchangedTotalChangesNothing)
{
    // The amounts are chosen so that rounding would show. The first share is 28.57 %, stored as
    // 28.6, and 28.6 % of 3.5 is 1.001 kg instead of 1. A recalculation from shares would
    // therefore alter the row.
    row(1, 300, 1);
    row(2.5, 880, 2);
    loaded();
    ASSERT_EQ(arith.Totals.GivaTsKo, u"3,50"_s);
    ASSERT_EQ(arith.Totals.GivaKo, u"6,17"_s);
    const struct {
        const char *box;
        QString typed;
    } cases[] = {{"kg TS", u"3,50"_s}, {"kg TS", u"3,5"_s}, {"kg", u"6,17"_s}};
    // "3,5" counts as unchanged although the box says "3,50", and "6,17" does although the exact
    // sum is 6.1742. An unchanged total is accepted but must not switch the entry mode either.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box + (u' ' + c.typed).toStdString());
        EXPECT_TRUE(QString::fromLatin1(c.box) == u"kg TS"_s ? arith.GivaTsKoExit(c.typed) : arith.GivaKoExit(c.typed));
        EXPECT_DOUBLE_EQ(num(1, u"MixtureDMRation"_s), 1.0);
        EXPECT_DOUBLE_EQ(num(2, u"MixtureDMRation"_s), 2.5);
        EXPECT_EQ(arith.EntryMode, TEnteredQuantity::KgDryMatter);
    }
    // a total that does change scales the rows by their shares
    ASSERT_TRUE(arith.GivaTsKoExit(u"7"_s));
    // The rounded shares 28.6 and 71.4 add up to 100, so the rows give 2.002 + 4.998 = 7 exactly.
    EXPECT_NEAR(num(1, u"MixtureDMRation"_s) + num(2, u"MixtureDMRation"_s), 7.0, 1e-9);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MixtureArithmeticTest, AFreshWeightShareOffHundredTurnsTheSumRedAndScalesByTheShownTotal)
{
    row(6, 300, 1);
    row(4, 880, 2);
    loaded();
    // Only row 1 is edited. Row 2 keeps its 18.5 %, which is why the sum becomes 108,5 instead of
    // being levelled to 100.
    gridEdit(1, u"MixturePctRation"_s, 90);
    EXPECT_EQ(arith.EntryMode, TEnteredQuantity::FreshWeightShare);
    // kg as fed from the share and the shown total 24,55
    EXPECT_NEAR(num(1, u"MixtureRation"_s), 0.9 * 24.55, 1e-9);
    EXPECT_NEAR(num(2, u"MixtureRation"_s), 0.185 * 24.55, 1e-9);
    // The dry matter follows from the new fresh weight: 22.095 kg x 0.3 = 6.6285 kg.
    EXPECT_NEAR(num(1, u"MixtureDMRation"_s), 0.9 * 24.55 * 0.3, 1e-9);
    EXPECT_DOUBLE_EQ(num(1, u"MixturePctRation"_s), 90);
    EXPECT_EQ(arith.Totals.PctRat, u"108,5"_s);
    EXPECT_EQ(arith.Totals.PctRatColor, TMixtureTotals::TColor::Red);
    EXPECT_EQ(arith.Totals.GivaKo, u"26,64"_s);   // 24,55 x 1,085
}

TEST_F(MixtureArithmeticTest, TheTotalKgAsFedHasLimitsFromTheDryMatter)
{
    row(6, 300, 1);
    row(4, 880, 2);
    loaded();
    // 407 g/kg: between 1 / 0.407 and 100 / 0.407
    EXPECT_FALSE(arith.GivaKoExit(u"2"_s));
    EXPECT_EQ(messages.last().text, u"Giva kg/ko ska anges mellan 2,46 och 245,7"_s);
    EXPECT_FALSE(arith.GivaKoExit(u"x"_s));
    // 49,1 lies inside the limits, so the rows are scaled by their stored shares: 81.5 % gives
    // 40.0165 kg and 18.5 % gives 9.0835 kg.
    ASSERT_TRUE(arith.GivaKoExit(u"49,1"_s));
    EXPECT_NEAR(num(1, u"MixtureRation"_s), 0.815 * 49.1, 1e-9);
    EXPECT_NEAR(num(2, u"MixtureRation"_s), 0.185 * 49.1, 1e-9);
}

TEST_F(MixtureArithmeticTest, AFeedWithoutDryMatterGetsNoDerivedAmount)
{
    row(6, 300, 1);
    row(2, 0, 2);
    loaded();
    // Kg as fed would need a division by 0 g/kg, so the cell stays null and the recalculation
    // still succeeds.
    EXPECT_TRUE(value(2, u"MixtureRation"_s).isNull());
    gridEdit(2, u"MixtureRation"_s, 5);
    // In the other direction the product would be 0, yet the dry matter is null here too: a feed
    // without a dry matter content has no derived amount, whichever column was entered.
    EXPECT_TRUE(value(2, u"MixtureDMRation"_s).isNull());
    gridEdit(2, u"MixturePctRation"_s, 10);
    EXPECT_TRUE(value(2, u"MixtureDMRation"_s).isNull());
}

TEST_F(MixtureArithmeticTest, EmptyRecipeAndZeroAmountsLeaveTheBoxesWithoutDivisions)
{
    row(0, 300, 1);
    row(0, 0, 2);
    // Called without loaded(), so the totals are formed from rows whose kg as fed is still null.
    arith.UpdateTotals();
    EXPECT_TRUE(value(1, u"MixturePct"_s).isNull());
    EXPECT_EQ(arith.Totals.GivaTsKo, u"0,00"_s);
    // The averages per kg have nothing to divide by and stay empty, while the plain sum above
    // shows 0,00.
    EXPECT_TRUE(arith.Totals.DM.isEmpty());
    EXPECT_TRUE(arith.Totals.CP.isEmpty());
    EXPECT_EQ(arith.Totals.PctRatColor, TMixtureTotals::TColor::Red);
    // every entered quantity 0: nothing recomputed
    gridEdit(1, u"MixtureRation"_s, 0);
    EXPECT_DOUBLE_EQ(num(1, u"MixtureDMRation"_s), 0);
    EXPECT_TRUE(arith.FieldsLocked());
}

TEST_F(MixtureArithmeticTest, TooMuchDryMatterForTheFeedIsRefused)
{
    row(1, 350, 1);
    loaded();
    ASSERT_TRUE(table.Locate(u"MixOrder"_s, 1));
    table.Edit();
    try {
        // The refusal comes from setting the field itself, before any FieldChanged call: 40 / 0.35
        // = 114.3 kg as fed, beyond 99,9. It arrives as an exception, not as a message.
        table.FieldByName(u"MixtureDMRation"_s).SetValue(40);
        FAIL() << "accepted";
    } catch (const platform::Exception &e) {
        EXPECT_EQ(e.message(), u"Giva kg/ko blir orimlig (114,3), ange en giva (per kg ts) som medför värden "
                               u"mellan 0 och 99,9 "_s);
    }
    // The refused value never reached the field, but the row is still in edit state and has to be
    // cancelled.
    EXPECT_DOUBLE_EQ(table.FieldByName(u"MixtureDMRation"_s).AsFloat(), 1);
    table.Cancel();
}

TEST_F(MixtureArithmeticTest, ARefusedRecalculationPutsEveryRowBack)
{
    // 20 and 80 kg as fed; a total of 130 gives the first 26 kg, the second
    // 104 kg, beyond the field's 99.999, after the first was already done
    row(6, 300, 1);
    row(24, 300, 2);
    loaded();
    ASSERT_EQ(arith.Totals.GivaKo, u"100,00"_s);
    // Set directly to skip GivaKoExit, so that RecalculateMixture itself meets the value that does
    // not fit.
    arith.Totals.GivaKo = u"130"_s;
    arith.EntryMode = TEnteredQuantity::FreshWeightShare;
    EXPECT_FALSE(arith.RecalculateMixture());
    // One refusal gives one message, however many rows are put back.
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.last().text.startsWith(u"104 är inte ett giltigt värde för fältet 'Giva kg/ko'. Tillåtna "
                                                u"värden är mellan 0 och 99,999"_s))
        << messages.last().text.toStdString();
    EXPECT_NEAR(num(1, u"MixtureRation"_s), 20, 1e-9);
    EXPECT_NEAR(num(1, u"MixtureDMRation"_s), 6, 1e-9);
    EXPECT_NEAR(num(2, u"MixtureRation"_s), 80, 1e-9);
    // The box text is restored along with the rows; 130 would otherwise no longer match their sum.
    EXPECT_EQ(arith.Totals.GivaKo, u"100,00"_s);
    EXPECT_EQ(arith.Totals.PctRat, u"100,0"_s);
    EXPECT_TRUE(arith.FieldsLocked());
    EXPECT_EQ(table.State(), DataSetState::Browse);
}

TEST_F(MixtureArithmeticTest, ARefusedGridEditRestoresTheCellAsWell)
{
    row(6, 300, 1);
    row(4, 880, 2);
    loaded();
    arith.Totals.GivaKo = u"200"_s;   // as typed, not yet left
    // The edit of row 2 fails because of row 1, whose 81.5 % of 200 kg is 163 kg.
    gridEdit(2, u"MixturePctRation"_s, 50);   // row 1: 163 kg as fed, refused
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.last().text.contains(u"är inte ett giltigt värde för fältet 'Giva kg/ko'"_s))
        << messages.last().text.toStdString();
    EXPECT_DOUBLE_EQ(num(2, u"MixturePctRation"_s), 18.5);
    EXPECT_NEAR(num(2, u"MixtureDMRation"_s), 4, 1e-9);
    EXPECT_NEAR(num(1, u"MixtureRation"_s), 20, 1e-9);
    EXPECT_EQ(arith.Totals.GivaKo, u"24,55"_s);
    // The undo has gone through other rows, but the cursor is back on the edited one.
    EXPECT_EQ(table.FieldByName(u"MixOrder"_s).AsInteger(), 2);
}

TEST_F(MixtureArithmeticTest, TheChecksAtOkNameTheFirstFailingShare)
{
    row(6, 300, 2);
    row(4, 880, 1);
    row(0, 900, 3, u"012-0005-001"_s);
    loaded();
    // feed 3 (group 12 code 5) has 0 % of the dry matter but no fresh weight either
    EXPECT_FALSE(arith.CheckShares());
    EXPECT_EQ(messages.last().text, u"0 är inte ett giltigt värde för fältet 'Andel %'"_s);
    // The check leaves the cursor on the failing row, and the order of the table is as before.
    EXPECT_EQ(table.FieldByName(u"FeedStuffID"_s).AsInteger(), 3);
    EXPECT_EQ(table.IndexFieldNames(), u"MixOrder"_s);

    gridEdit(3, u"MixtureRation"_s, 1);   // 0,9 kg DM: a share of both now
    gridEdit(3, u"MixtureDMRation"_s, 0); // back to none of the dry matter ...
    ASSERT_TRUE(table.Locate(u"MixOrder"_s, 3));
    table.Edit();
    table.FieldByName(u"MixtureRation"_s).SetValue(1);   // ... but kept in the fresh weight
    table.Post();
    // UpdateTotals renews the shares from the amounts as they stand. A recalculation from the dry
    // matter would set the fresh weight back to 0.
    arith.EntryMode = TEnteredQuantity::KgDryMatter;
    arith.UpdateTotals();
    EXPECT_TRUE(arith.CheckShares());

    // a plain feed with 0 % of the dry matter is refused with the other label
    gridEdit(1, u"MixtureDMRation"_s, 0);
    ASSERT_TRUE(table.Locate(u"MixOrder"_s, 1));
    table.Edit();
    // Gives the row a fresh weight share, so that only its dry matter share is 0 and the label in
    // the message shows which one was tested.
    table.FieldByName(u"MixturePctRation"_s).SetValue(5);
    table.Post();
    EXPECT_FALSE(arith.CheckShares());
    EXPECT_EQ(messages.last().text, u"0 är inte ett giltigt värde för fältet 'Andel % av TS'"_s);

    // The check reads the text of the box, so changing the text alone is enough to fail it and to
    // pass it again.
    arith.Totals.GivaTsKo = u"0,50"_s;
    EXPECT_FALSE(arith.CheckTotalDryMatter());
    EXPECT_EQ(messages.last().text, u"Giva kg TS/ko ska anges mellan 1 och 100"_s);
    arith.Totals.GivaTsKo = u"10,00"_s;
    EXPECT_TRUE(arith.CheckTotalDryMatter());
}

TEST(MixtureArithmeticIds, Group12Code5IsTheIdsGroupAndCode)
{
    EXPECT_TRUE(IsGroup12Code5(u"012-0005-003"_s));
    // The parts are compared as numbers, so leading zeros do not matter, and the third part may be
    // absent. 0050 is 50, not 5.
    EXPECT_TRUE(IsGroup12Code5(u"12-5"_s));
    EXPECT_FALSE(IsGroup12Code5(u"012-0050-001"_s));
    EXPECT_FALSE(IsGroup12Code5(u"005-0012-001"_s));
}

} // namespace
