// The filter expressions of the feedstuff tables and dialogs, the usage
// filter of the alternative combo and the parameter-selection filter.
#include "registers/FeedStuffGridSupport.h"

#include "platform/dataset/ClientDataSet.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace registers;
using namespace Qt::Literals::StringLiterals;

namespace {

// The condition the tests expect last whenever historical is false. It drops rows whose InUse is
// exactly 16384 or exactly 32768, so 16385 (16384 plus another bit) would still pass.
const QString kHistory = u"InUse<>16384 AND InUse<>32768"_s;

// Compares the whole expression text, so the order of the conditions, the brackets and the spacing
// all count. Expected order: PS, then code or group and batch, then type, with history at the end.
TEST(HerdFeedStuffFilter, BuildsTheConditionsInOrder)
{
    struct Case {
        const char *what;
        THerdFilterInput in;
        QString expected;
    };
    THerdFilterInput none;
    THerdFilterInput noConcentrates;
    // Unticking one kind leaves the condition of the other. PS 6 itself counts as concentrate,
    // since the two conditions are PS<=6 and PS>6, and each also admits a null PS.
    noConcentrates.concentrates = false;
    THerdFilterInput neither;
    neither.concentrates = neither.roughage = false;
    THerdFilterInput code;
    code.code = u"1"_s;
    THerdFilterInput everything;
    // Here historical is true, so the expected text ends at the type without kHistory. Typed
    // digits work as a prefix: group 12 gives 12, 120-129 and 1200-1299, while batch 1 stops at
    // three digits, 199.
    everything.roughage = false;
    everything.group = u"12"_s;
    everything.batch = u"1"_s;
    everything.typeId = 7;
    everything.historical = true;
    THerdFilterInput combo;
    combo.groupId = 5;
    THerdFilterInput pasted;
    // Pasted into the expression as it stands, this OR would let every row through. The whole
    // group condition is dropped instead, leaving kHistory alone.
    pasted.group = u"1 OR 1=1"_s;
    const Case cases[] = {
        {"both ticked, nothing else", none, kHistory},
        {"no concentrates", noConcentrates, u"(PS>6 OR PS=Null) AND "_s + kHistory},
        {"neither", neither, u"(PS>6 OR PS=Null) AND (PS<=6 OR PS=Null) AND "_s + kHistory},
        {"code 1", code,
         u"(FeedCode=1 OR FeedCode>=10 AND FeedCode<=19 OR FeedCode>=100 AND FeedCode<=199 OR FeedCode>=1000 AND "
         "FeedCode<=1999) AND "_s + kHistory},
        {"group, batch and type, history shown", everything,
         u"(PS<=6 OR PS=Null) AND (FeedGroupID=12 OR FeedGroupID>=120 AND FeedGroupID<=129 OR FeedGroupID>=1200 AND "
         "FeedGroupID<=1299) AND (SequenceNumber=1 OR SequenceNumber>=10 AND SequenceNumber<=19 OR "
         "SequenceNumber>=100 AND SequenceNumber<=199) AND FeedTypeID=7"_s},
        {"group combo", combo, u"FeedGroupID=5 AND "_s + kHistory},
        {"anything but digits never reaches the filter", pasted, kHistory},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HerdFeedStuffFilter(c.in), c.expected) << c.what;
}

// Runs the built expression on real rows, which shows that the filter parser binds AND tighter
// than OR inside the brackets.
TEST(HerdFeedStuffFilter, CodeOneKeepsItsPrefixesOnly)
{
    platform::ds::ClientDataSet t;
    t.AddField(u"FeedCode"_s, platform::ds::FieldType::Integer);
    t.AddField(u"InUse"_s, platform::ds::FieldType::Integer);
    t.CreateDataSet();
    // The codes sit on the edges of the prefix ranges: 19, 199 and 1999 are the last ones kept,
    // 20, 200 and 2000 the first ones dropped.
    for (int code : {1, 2, 10, 19, 20, 100, 199, 200, 1000, 1999, 2000})
        t.AppendRecord({code, 0});
    // Code 1 passes the code condition, so only the history condition can remove this row. If it
    // failed, 1 would be listed twice below.
    t.AppendRecord({1, 16384});   // used only in history
    THerdFilterInput in;
    in.code = u"1"_s;
    t.SetFilter(HerdFeedStuffFilter(in));
    t.SetFiltered(true);
    QList<int> kept;
    for (t.First(); !t.Eof(); t.Next())
        kept << t.FieldByName(u"FeedCode"_s).AsInteger();
    EXPECT_EQ(kept, (QList<int>{1, 10, 19, 100, 199, 1000, 1999}));
}

TEST(NorForFeedStuffFilter, KravAndNorForRulesAndTheExactGroup)
{
    TNorForFilterInput krav;
    krav.concentrates = false;
    // With krav set, the OrgFor limit of 50 takes the place of the PS condition.
    krav.krav = true;
    EXPECT_EQ(NorForFeedStuffFilter(krav), u"OrgFor>=50"_s);
    krav.concentrates = true;
    krav.roughage = false;
    EXPECT_EQ(NorForFeedStuffFilter(krav), u"OrgFor<50"_s);
    TNorForFilterInput norFor;
    norFor.concentrates = false;
    // The organic rule adds its own condition in front and keeps the PS one. The group is matched
    // exactly here, so 12 does not bring in 120-129 as in the herd filter.
    norFor.organic = true;
    norFor.group = u"12"_s;
    norFor.typeId = 3;
    EXPECT_EQ(NorForFeedStuffFilter(norFor), u"Organic_pct>0 AND (PS>6 OR PS=Null) AND FeedGroupID = 12 AND FeedTypeID=3"_s);
    TNorForFilterInput pasted;
    pasted.group = u"1'"_s;
    pasted.code = u"x"_s;
    EXPECT_EQ(NorForFeedStuffFilter(pasted), QString());
    EXPECT_EQ(NorForFeedStuffFilter(TNorForFilterInput()), QString());
}

TEST(RegionModeFilter, SwedishCompleteAndAll)
{
    EXPECT_EQ(RegionModeFilter(1, 0), u"(RegionID=4 OR RegionID=7)"_s);
    // The brackets keep the group condition applying to every region. A group of 0 adds no
    // condition, and mode 3 sets no region.
    EXPECT_EQ(RegionModeFilter(2, 5), u"(RegionID=3 OR RegionID=4 OR RegionID=6 OR RegionID=7) AND FeedGroupID=5"_s);
    EXPECT_EQ(RegionModeFilter(3, 0), QString());
    EXPECT_EQ(RegionModeFilter(3, 9), u"FeedGroupID=9"_s);
}

TEST(UsageFilter, ItemsOfTheAlternativeCombo)
{
    struct Case {
        int item;
        int alternative;
        qint64 inUse;
        bool accepted;
    };
    // Alternative n is bit n-1 of inUse: 1 is 0x1, 13 is 0x1000 and 14 is 0x2000. The numbered
    // items go by the alternative's number, not by their place in the combo, so the first item
    // with number 14 refuses 0x1000.
    const Case cases[] = {
        {uiAll, 0, 0x1C000, true},
        {uiInAlternatives, 0, 0x2000, true},        // alternative 14 only
        {uiInAlternatives, 0, 0x1000, true},        // alternative 13 only
        {uiInAlternatives, 0, 0x14000, false},
        {uiRemovable, 0, 0, true},
        {uiRemovable, 0, 0x8000, true},
        {uiRemovable, 0, 0x4000, false},
        {uiRemovable, 0, 0x8001, false},
        {uiFirstAlternative, 13, 0x1000, true},     // the period's only alternative is number 13
        {uiFirstAlternative, 14, 0x1000, false},
        {uiFirstAlternative + 1, 14, 0x2000, true},
        {uiFirstAlternative, 1, 0x1, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UsageFilterAccepts(c.item, c.alternative, c.inUse), c.accepted) << c.item << " " << c.inUse;
}

TEST(ParameterSelectionFilter, ListsTheChosenAndDoublesQuotes)
{
    // With nothing chosen the filter must still hold a condition, because an empty one would show
    // every row.
    EXPECT_EQ(ParameterSelectionFilter({}), u"FeedStuffID=0"_s);
    EXPECT_EQ(ParameterSelectionFilter({u"NEL20"_s, u"A'B"_s}), u"FeedStuffID=0 OR FSTParameterID='NEL20' OR FSTParameterID='A''B'"_s);
    // the filter parses and keeps exactly the chosen rows, a quote included
    platform::ds::ClientDataSet t;
    t.AddField(u"FeedStuffID"_s, platform::ds::FieldType::Integer);
    t.AddField(u"FSTParameterID"_s, platform::ds::FieldType::String, 20);
    t.CreateDataSet();
    // All rows have FeedStuffID 1, so the FeedStuffID=0 part never matches and only the parameter
    // names decide.
    for (const QString &id : {u"NEL20"_s, u"A'B"_s, u"CP"_s})
        t.AppendRecord({1, id});
    t.SetFilter(ParameterSelectionFilter({u"A'B"_s}));
    t.SetFiltered(true);
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.FieldByName(u"FSTParameterID"_s).AsString(), u"A'B"_s);
    t.SetFilter(ParameterSelectionFilter({}));
    EXPECT_EQ(t.RecordCount(), 0);
}

TEST(DigitEdit, TakesDigitsTypedOrPasted)
{
    TDigitEdit edit(4);
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, u"a"_s);
    QApplication::sendEvent(&edit, &a);
    QKeyEvent one(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, u"1"_s);
    QApplication::sendEvent(&edit, &one);
    EXPECT_EQ(edit.text(), u"1"_s);
    edit.clear();
    // One wrong character rejects the whole insert; the field stays empty rather than keeping 12.
    edit.insert(u"12x"_s);   // as a paste
    EXPECT_EQ(edit.text(), QString());
    edit.insert(u"123"_s);
    EXPECT_EQ(edit.text(), u"123"_s);
    // Leading zeros are accepted, and -1 marks text that is empty or not all digits.
    EXPECT_EQ(TypedNumber(u"0012"_s), 12);
    EXPECT_EQ(TypedNumber(u"1-2"_s), -1);
    EXPECT_EQ(TypedNumber(QString()), -1);
}

} // namespace
