// The window-free rules of the type-ration window: derived values of a
// column, the level grids' columns, control colours, bound and limit checks,
// the removal statements of the title menus and the control clipboard.

#include "QlmstHerd.h"
#include "../app/QStringPrint.h"

#include "Qlmst/QlmstDerived.h"
#include "app/KtoBer.h"
#include "Qlmst/QlmstLevelGrid.h"
#include "norfor/FoderstatNF.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace qlmst;

namespace {

// A level exists for the grids when it has a title, so counting the non-empty titles from 1 to
// kLevels gives the number of levels shown.
int levelCount(const QVariantMap &header, const QVariantMap &column)
{
    int count = 0;
    for (int n = 1; n <= kLevels; ++n)
        count += LevelTitle(header, column, n).isEmpty() ? 0 : 1;
    return count;
}

} // namespace

// The two headers differ only in KDFKIKO. When it is false, first calvers get levels of their own
// in the dry columns, with their own weight and days; when it is true, those levels disappear.
TEST(QlmstDerivedTest, LevelsWeightsAndGestationDaysOfEachCategory)
{
    const QVariantMap separate{{u"KDFKIKO"_s, false}, {u"KDRAS"_s, 1}, {u"ANTDFKLVKO"_s, 21}, {u"ANTDFKLVFK"_s, 14},
                               {u"VILVIKTSKO"_s, 650}, {u"VILVIKTSFK"_s, 560}};
    QVariantMap included = separate;
    included[u"KDFKIKO"_s] = true;
    const QVariantMap dry4{{u"IDFSTTYP"_s, 4}}, dry5{{u"IDFSTTYP"_s, 5}};
    QVariantMap cows{{u"IDFSTTYP"_s, 1}, {u"VILEVVIKT"_s, 640}, {u"ANDRDAG"_s, 90}, {u"VIAVK21"_s, 30}};
    // Levels 1 to 8 become 22, 24 and so on up to 36. With the mean in VIAVK21 the column has 8 +
    // 1 = 9 levels, and level 9 itself stays untitled.
    for (int n = 1; n <= 8; ++n)
        cows[Lvl("VIAVK", n)] = 20 + 2 * n;

    // Including the first calvers halves the dry levels: category 4 goes from 2 to 1 and category
    // 5 from 4 to 2.
    EXPECT_EQ(levelCount(included, dry4), 1);
    EXPECT_EQ(levelCount(separate, dry4), 2);
    EXPECT_EQ(levelCount(included, dry5), 2);
    EXPECT_EQ(levelCount(separate, dry5), 4);
    EXPECT_EQ(levelCount(separate, cows), 9);
    EXPECT_TRUE(LevelTitle(separate, cows, 9).isEmpty());

    // The length is asked for with the header's KDRAS value 1 instead of being written as a
    // number, so the category 5 cases follow whatever the function returns.
    const int gestation = GestationLength(1);
    // The maps are held by reference, which works because they are locals of the test and outlive
    // the table. In category 5, levels 1 and 3 lie the header's number of days before calving, 21
    // for cows and 14 for first calvers, and levels 2 and 4 lie at full gestation. With first
    // calvers included, level 3 takes the cows' weight 650 but keeps its 14 days.
    struct Case {
        const QVariantMap &header;
        const QVariantMap &column;
        int level;
        QVariant weight;
        QVariant day;
    } cases[] = {
        {separate, dry4, 1, 650, 220}, {separate, dry4, 2, 560, 220},  {included, dry4, 2, 650, 220},
        {separate, dry5, 1, 650, gestation - 21}, {separate, dry5, 2, 650, gestation},
        {separate, dry5, 3, 560, gestation - 14}, {separate, dry5, 4, 560, gestation},
        {included, dry5, 3, 650, gestation - 14}, {separate, cows, 5, 640, 90},
    };
    for (const Case &c : cases) {
        // The trace number is category times ten plus level, so 53 is category 5, level 3. It does
        // not tell the separate header from the included one.
        SCOPED_TRACE(c.column.value(u"IDFSTTYP"_s).toInt() * 10 + c.level);
        EXPECT_EQ(CurrentWeight(c.header, c.column, c.level).toInt(), c.weight.toInt());
        EXPECT_EQ(GestationDay(c.header, c.column, c.level).toInt(), c.day.toInt());
    }
    // a null source gives a null weight
    EXPECT_TRUE(CurrentWeight(QVariantMap{{u"KDFKIKO"_s, false}}, dry4, 1).isNull());
}

// The dash appears only when a first day is given: no days gives the bare name, an end alone gives
// "60", both give "1-60" and a first day alone gives "1-". ColumnTitle must agree with this when
// it reads the same values from a column's fields.
TEST(QlmstDerivedTest, OneColumnTitleForWindowDialogAndCalculation)
{
    EXPECT_EQ(QlmstColumnTitle(1, {}, {}), u"Äldre kor"_s);
    EXPECT_EQ(QlmstColumnTitle(1, {}, 60), u"Äldre kor 60"_s);
    EXPECT_EQ(QlmstColumnTitle(2, 1, 60), u"1:a kalvare 1-60"_s);
    EXPECT_EQ(QlmstColumnTitle(5, 1, {}), u"Sinkor, högdräktiga 1-"_s);
    EXPECT_EQ(ColumnTitle({{u"IDFSTTYP"_s, 3}, {u"ANDAGEKLVF"_s, 200}}), QlmstColumnTitle(3, 200, {}));
}

TEST(QlmstLevelGridTest, ColumnsOfTheExistingLevelsWithTheMeanLevelLast)
{
    // Titles are indexed from 0, so level n sits at n - 1 and the mean level 21 at index 20.
    // Levels 7 to 20 stay empty and must get no grid columns.
    QStringList titles(kLevels);
    for (int n = 1; n <= 6; ++n)
        titles[n - 1] = QString::number(n);
    titles[20] = u"medel"_s;
    const QStringList feed = FeedGridLines(titles), control = ControlGridLines(titles);
    // One description column plus five columns for each of the seven titled levels makes 36. The
    // mean level therefore starts at 1 + 6 x 5 = 31 although its fields end in 21.
    ASSERT_EQ(feed.size(), 1 + 7 * 5);
    ASSERT_EQ(control.size(), feed.size());
    EXPECT_TRUE(feed[0].startsWith(u"FeedDesc\t30\tFodermedel~ \tT"_s));
    EXPECT_TRUE(control[0].startsWith(u"ParamLabel\t30\tFoderstatskontroll\tT"_s));
    // grid column 31..35 is the mean level, right after level 6
    EXPECT_EQ(feed[31], u"VIGIVA21\t7\tGiva, kg\tF\tmedel"_s);
    EXPECT_EQ(feed[32].section(u'\t', 0, 0), u"KDLAASGI21"_s);
    EXPECT_EQ(control[31].section(u'\t', 0, 3), u"FKVARDE21\t7\tVärde\tT"_s);
    // The last of a level's five columns is a separator of width 0.
    EXPECT_EQ(control[35].section(u'\t', 0, 1), u"Line21\t0"_s);
    // a right click on the mean level's lock title names level 21
    const QString lockField = feed[32].section(u'\t', 0, 0);
    EXPECT_EQ(LevelOfField(lockField), 21);
    EXPECT_EQ(RoleOfField(TGridKind::Feed, lockField), TLevelRole::Lock);
    EXPECT_EQ(RoleOfField(TGridKind::Control, u"MAXVARDE7"_s), TLevelRole::Upper);
    EXPECT_EQ(RoleOfField(TGridKind::Feed, u"FeedDesc"_s), TLevelRole::None);
    // The second argument is the highest level accepted, so 13 against 12 gives 0, meaning no
    // level.
    EXPECT_EQ(LevelOfField(u"VIGIVA13"_s, 12), 0);
}

// State 0 is unmarked, 1 and 2 are below and above the user's limits, 3 and 4 below and above the
// definition's, and 5 means the value lies on a user limit. A missing value gives 0 whatever
// limits are set. Closeness is judged with a tolerance: 12.0004 against 12.0 counts as on the
// limit, 11.9 against 12 as below it.
TEST(QlmstLevelGridTest, ControlStates)
{
    const QVariant none;
    struct Case {
        QVariant value, lower, upper, defMin, defMax;
        int state;
    } cases[] = {
        {none, 1, 2, 0, 9, 0},
        {12.0004, 12.0, none, none, none, 5},
        {11.9, 12, none, none, none, 1},
        {15, none, 14, none, none, 2},
        {14.0, 10, 14.0004, none, none, 5},
        {3, none, none, 4, none, 3},
        {9, none, none, 4, 8, 4},
        {6, none, none, 4, 8, 0},
        {6, 5, 7, 8, 9, 3},   // inside the user's limits, below the definition
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(ControlState(c.value, c.lower, c.upper, c.defMin, c.defMax), c.state);
    }
    // Only one property of each look is checked: the yellow background of 5, the bold type of 1
    // and the blue text of 4.
    EXPECT_EQ(ControlStateLook(5).Background, QColor(255, 255, 0));
    EXPECT_TRUE(ControlStateLook(1).Bold);
    EXPECT_EQ(ControlStateLook(4).Text, QColor(0, 0, 255));
}

// An empty side puts no demand on the other, but a filled side must still be reasonable alone: a
// maximum amount of -1 is refused without a minimum. Control limits may be negative, and the two
// sides differ, since a lower limit of -1500 passes while an upper limit of -1001 is refused.
TEST(QlmstLevelGridTest, BoundsAndLimitsWithEmptySides)
{
    const QVariant none;
    EXPECT_TRUE(FeedBoundsValid(none, 0.5));
    EXPECT_TRUE(FeedBoundsValid(3, none));
    EXPECT_FALSE(FeedBoundsValid(5, 4));
    EXPECT_TRUE(FeedBoundsValid(5, none));
    EXPECT_FALSE(FeedBoundsValid(none, -1));
    EXPECT_TRUE(ControlLimitsValid(-1500, none));
    EXPECT_FALSE(ControlLimitsValid(10, 9));
    EXPECT_FALSE(ControlLimitsValid(none, -1001));
}

TEST(QlmstLevelGridTest, EditRulesRefuseOrLockOnTheRow)
{
    // A single row with the fields of level 3 is enough, because the rules find the level from the
    // field name. The row is appended and not posted, so it stays open for edits throughout the
    // test.
    TClientDataSet row;
    for (const char *f : {"VIGIVA3", "VIMINGIV3", "VIMAXGIV3", "MINVARDE3", "MAXVARDE3"})
        row.AddField(QLatin1String(f), platform::ds::FieldType::Float);
    row.AddField(u"KDLAASFK3"_s, platform::ds::FieldType::Boolean);
    row.CreateDataSet();
    row.Append();
    // Stores the value first and then applies the rules, since ApplyLevelEdit judges what is
    // already in the row. It returns the refusal's message, or an empty string if the edit was
    // accepted. A refused value is cleared so that it cannot affect the next check.
    auto refusal = [&](TGridKind grid, const char *field, QVariant value) -> QString {
        row.FieldByName(QLatin1String(field)).SetValue(value);
        try {
            ApplyLevelEdit(grid, row, QLatin1String(field));
        } catch (const platform::Exception &e) {
            row.FieldByName(QLatin1String(field)).Clear();
            return e.message();
        }
        return {};
    };
    row.FieldByName(u"VIMAXGIV3"_s).SetValue(4);
    EXPECT_EQ(refusal(TGridKind::Feed, "VIMINGIV3", 5), u"Orimlig mingiva!"_s);
    row.FieldByName(u"VIMAXGIV3"_s).Clear();
    // With the maximum gone the same 5 is accepted and stays in the row, which is why a maximum of
    // 2 is refused on the next line.
    EXPECT_EQ(refusal(TGridKind::Feed, "VIMINGIV3", 5), QString());
    EXPECT_EQ(refusal(TGridKind::Feed, "VIMAXGIV3", 2), u"Orimlig maxgiva!"_s);
    // An edit of the amount field is reported as its own outcome, so the caller can tell it from
    // an edit of a bound.
    EXPECT_EQ(ApplyLevelEdit(TGridKind::Feed, row, u"VIGIVA3"_s), TEditOutcome::AmountChanged);

    // An accepted limit also sets the level's lock, which the next line checks.
    EXPECT_EQ(refusal(TGridKind::Control, "MINVARDE3", -1500), QString());
    EXPECT_TRUE(row.FieldByName(u"KDLAASFK3"_s).AsBoolean());
    // The lock is emptied so that the coming refusal can show it does not set the lock: 10 against
    // the upper limit 9 must leave the field null.
    row.FieldByName(u"KDLAASFK3"_s).Clear();
    row.FieldByName(u"MAXVARDE3"_s).SetValue(9);
    EXPECT_EQ(refusal(TGridKind::Control, "MINVARDE3", 10), u"Orimlig mingräns!"_s);
    EXPECT_TRUE(row.FieldByName(u"KDLAASFK3"_s).IsNull());
    row.FieldByName(u"MINVARDE3"_s).SetValue(8);
    EXPECT_EQ(refusal(TGridKind::Control, "MAXVARDE3", 7), u"Orimlig maxgräns!"_s);
}

// Captions are ordered by scope: 0 is the current level, 1 all levels and 2 the whole ration.
// Removing locks at a single level asks nothing, so its question is empty.
TEST(QlmstLevelGridTest, MenuCaptionsAndQuestions)
{
    EXPECT_EQ(RemovalCaptions(TGridKind::Feed, TRemoval::Lower).at(0), u"Ta bort mingivor för aktuell avkastningsnivå"_s);
    EXPECT_EQ(RemovalCaptions(TGridKind::Control, TRemoval::Upper).at(2), u"Ta bort maxvärde för hela quelmirastaten"_s);
    EXPECT_EQ(RemovalCaptions(TGridKind::Control, TRemoval::Lock).at(1), u"Ta bort lås för alla avkastningsnivåer"_s);
    EXPECT_TRUE(RemovalQuestion(TGridKind::Feed, TRemoval::Lock, TScope::Level).isEmpty());
    EXPECT_EQ(RemovalQuestion(TGridKind::Feed, TRemoval::Upper, TScope::AllLevels),
              u"Ta bort maxgiva för alla avkastningsnivåer?"_s);
    EXPECT_EQ(RemovalQuestion(TGridKind::Control, TRemoval::Lower, TScope::Ration),
              u"Ta bort minvärde för hela quelmirastaten?"_s);
}

// Feed menus hold only removals, while control menus add a separator and two clipboard items. Item
// positions therefore depend on the number of captions: with three, the separator is 3, copy 4 and
// paste 5; with two, they are 2, 3 and 4.
TEST(QlmstLevelGridTest, TitleMenuItemsAndWhatEachDoes)
{
    const QStringList three{u"aktuell"_s, u"alla"_s, u"hela"_s};
    const QStringList clipboard{u"Kopiera inställningar"_s, u"Klistra in inställningar"_s};
    EXPECT_EQ(TitleMenuItems(TGridKind::Feed, TLevelRole::Lower, three), three);
    EXPECT_EQ(TitleMenuItems(TGridKind::Control, TLevelRole::Lock, three), three + QStringList{u"-"_s} + clipboard);
    EXPECT_EQ(TitleMenuItems(TGridKind::Control, TLevelRole::Value, three), clipboard);
    EXPECT_TRUE(TitleMenuItems(TGridKind::Feed, TLevelRole::Value, three).isEmpty());
    EXPECT_TRUE(TitleMenuItems(TGridKind::Control, TLevelRole::Separator, three).isEmpty());

    using TAction = TTitleMenuPick::TAction;
    struct Case {
        TGridKind grid;
        TLevelRole role;
        int removals, item;
        TAction action;
        TRemoval what;
        int scope;
    };
    // The last two fields count only for Remove. In the other rows they just complete the
    // initialiser and are not compared.
    const Case cases[] = {
        // removals take their caption's index as the scope, with three captions or two
        {TGridKind::Feed, TLevelRole::Lock, 3, 0, TAction::Remove, TRemoval::Lock, 0},
        {TGridKind::Feed, TLevelRole::Upper, 3, 2, TAction::Remove, TRemoval::Upper, 2},
        {TGridKind::Control, TLevelRole::Lower, 2, 1, TAction::Remove, TRemoval::Lower, 1},
        // the separator does nothing; the clipboard follows it
        {TGridKind::Control, TLevelRole::Lower, 3, 3, TAction::Nothing, TRemoval::Lock, 0},
        {TGridKind::Control, TLevelRole::Lower, 3, 4, TAction::CopySettings, TRemoval::Lock, 0},
        {TGridKind::Control, TLevelRole::Lock, 2, 4, TAction::PasteSettings, TRemoval::Lock, 0},
        // a value column of the control grid has the clipboard alone
        {TGridKind::Control, TLevelRole::Value, 3, 0, TAction::CopySettings, TRemoval::Lock, 0},
        {TGridKind::Control, TLevelRole::Value, 3, 1, TAction::PasteSettings, TRemoval::Lock, 0},
        // columns without a menu and items past its end do nothing
        {TGridKind::Feed, TLevelRole::Value, 3, 0, TAction::Nothing, TRemoval::Lock, 0},
        {TGridKind::Feed, TLevelRole::Lock, 3, 3, TAction::Nothing, TRemoval::Lock, 0},
        {TGridKind::Control, TLevelRole::Upper, 3, 6, TAction::Nothing, TRemoval::Lock, 0},
    };
    for (const Case &c : cases) {
        const TTitleMenuPick pick = PickTitleMenuItem(c.grid, c.role, c.removals, c.item);
        SCOPED_TRACE(::testing::Message() << "role " << int(c.role) << ", item " << c.item);
        EXPECT_EQ(pick.Action, c.action);
        if (c.action == TAction::Remove) {
            EXPECT_EQ(pick.What, c.what);
            EXPECT_EQ(pick.Scope, c.scope);
        }
    }
}

// ---- on a herd database ------------------------------------------------------------------

namespace {

// Two rations with six feed rows and two control rows each give 12 and 4 rows in all. The updates
// have no WHERE, so the rows start alike and any difference afterwards comes from the removal
// under test.
struct GridHerd : qlmsttest::QlmstHerd {
    GridHerd()
    {
        addRation(1, u"Vinter"_s);
        addRation(2, u"Sommar"_s);
        // locks, bounds and limits at levels 2, 3 and 21 in both columns of both rations
        herdExec(u"UPDATE rv_besqlm SET KDLAASGI2 = 1, KDLAASGI21 = 1, VIMINGIV21 = 1, VIMAXGIV21 = 9"_s);
        herdExec(u"UPDATE rv_besqlmk SET KDLAASFK3 = 1, MINVARDE3 = 4, MAXVARDE3 = 40, KDLAASFK21 = 1, "
                 u"MINVARDE21 = 2"_s);
    }
    // The condition is joined into the SQL as it stands, so it must be complete and carry its own
    // values.
    int feeds(const QString &where) { return count(u"rv_besqlm"_s, where); }
    int controls(const QString &where) { return count(u"rv_besqlmk"_s, where); }
    // Builds the statement for the ration and column and runs it on the herd database. Both
    // default to 1, so rows of column 10 and of ration 2 show whether a scope reaches too far.
    void run(TGridKind grid, TRemoval what, TScope scope, int level, int ration = 1, int column = 1)
    {
        const TStatement st = RemovalStatement(TypeRationGrids(), grid, what, scope, level, {ration, column});
        herdExec(st.Sql, st.Values);
    }
};

} // namespace

TEST(QlmstLevelGridTest, RemovalScopesTouchOnlyTheirLevelsAndRows)
{
    GridHerd h;
    // current level 21 of column 1 of ration 1: only that column's level 21 locks
    h.run(TGridKind::Feed, TRemoval::Lock, TScope::Level, 21);
    EXPECT_EQ(h.feeds(u"KDLAASGI21 = 1"_s), 9);   // 12 rows, the 3 of column 1 of ration 1 cleared
    // The locks at level 2 of the same rows must survive, as the scope was a single level.
    EXPECT_EQ(h.feeds(u"IDQLMST = 1 AND IDQLMSTK = 1 AND KDLAASGI2 = 1"_s), 3);
    // all levels of the column
    h.run(TGridKind::Feed, TRemoval::Upper, TScope::AllLevels, 3);
    // The call passed level 3, yet level 21 is emptied: with AllLevels the given level does not
    // narrow the removal, and the mean level is included.
    EXPECT_EQ(h.feeds(u"IDQLMST = 1 AND IDQLMSTK = 1 AND VIMAXGIV21 IS NOT NULL"_s), 0);
    EXPECT_EQ(h.feeds(u"IDQLMST = 1 AND IDQLMSTK = 10 AND VIMAXGIV21 = 9"_s), 3);
    // the whole ration, not the other ration
    h.run(TGridKind::Control, TRemoval::Lower, TScope::Ration, 3);
    EXPECT_EQ(h.controls(u"IDQLMST = 1 AND (MINVARDE3 IS NOT NULL OR MINVARDE21 IS NOT NULL)"_s), 0);
    // Ration 2 has one control row in each of columns 1 and 10, and both keep their lower limits.
    EXPECT_EQ(h.controls(u"IDQLMST = 2 AND MINVARDE3 = 4 AND MINVARDE21 = 2"_s), 2);
    // Removing lower limits leaves the locks and upper limits of the same rows in place.
    EXPECT_EQ(h.controls(u"IDQLMST = 1 AND KDLAASFK3 = 1 AND MAXVARDE3 = 40"_s), 2);
}

// Copies level 3 of column 1 and pastes it into level 5 of column 10, so both column and level
// change. One parameter exists in both columns, one only in the source and one only in the target.
TEST(QlmstLevelGridTest, PasteAcrossColumnsChangesOnlyCommonParameters)
{
    GridHerd h;
    h.herdExec(u"INSERT INTO rv_besqlmk (IDQLMST, IDQLMSTK, IDRADNR, PARAMID, KDLAASFK3, MINVARDE3) "
               u"VALUES (1, 1, 2, 'AAT_bal', 1, 7)"_s);
    h.herdExec(u"INSERT INTO rv_besqlmk (IDQLMST, IDQLMSTK, IDRADNR, PARAMID, MINVARDE5, MAXVARDE5) "
               u"VALUES (1, 10, 2, 'Fat_g', 1, 2)"_s);
    // Gives the target an upper limit of its own, so the test can tell overwriting from filling an
    // empty field.
    h.herdExec(u"UPDATE rv_besqlmk SET MAXVARDE5 = 99 WHERE IDQLMSTK = 10 AND PARAMID = 'NEL_bal'"_s);
    TControlClipboard clipboard;
    ASSERT_TRUE(clipboard.Copy(h.herdDb(), TypeRationGrids(), {1, 1}, 3));
    // The two entries are NEL_bal from the herd and AAT_bal inserted above.
    ASSERT_EQ(clipboard.Entries().size(), 2);
    clipboard.Paste(h.herdDb(), TypeRationGrids(), {1, 10}, 5);
    // NEL_bal takes level 3's lock and limits (its upper limit 40 replaces 99)
    EXPECT_EQ(h.controls(u"IDQLMSTK = 10 AND PARAMID = 'NEL_bal' AND KDLAASFK5 = 1 AND MINVARDE5 = 4 AND "
                         u"MAXVARDE5 = 40 AND IDQLMST = 1"_s),
              1);
    // the parameter absent from the clipboard keeps its values; the absent target row is not made
    EXPECT_EQ(h.controls(u"IDQLMSTK = 10 AND PARAMID = 'Fat_g' AND MINVARDE5 = 1 AND MAXVARDE5 = 2"_s), 1);
    EXPECT_EQ(h.controls(u"IDQLMSTK = 10 AND PARAMID = 'AAT_bal'"_s), 0);
    // a copy that fails leaves the clipboard empty
    TLevelGridTables wrong = TypeRationGrids();
    // The clipboard still holds two entries here, so finding it empty afterwards shows that a
    // failed copy drops the old contents. The error comes back as false, not as an exception.
    wrong.ControlTable = u"rv_missing"_s;
    EXPECT_FALSE(clipboard.Copy(h.herdDb(), wrong, {1, 1}, 3));
    EXPECT_TRUE(clipboard.IsEmpty());
}
