// The feed-amount dialog's rules (the level rule, the preset field rules, the
// update runs in their nested transactions, Cancel) and the feed mixture made
// from a ration level.

#include "QlmstComponentHerd.h"
#include "../norfor/NorForDataFixture.h"

#include "Qlmst/CreateFeedMixture.h"
#include "Qlmst/QlmsmDlgCore.h"
#include "norfor/xml/DNDataSet.h"
#include "norforplan/ComponentDocuments.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace qlmst;
using platform::ds::FieldType;

namespace {

// One feed row with every level's amount, lock and bounds.
struct FeedRow {
    TClientDataSet row;
    FeedRow()
    {
        for (int n = 1; n <= kLevels; ++n) {
            row.AddField(Lvl("VIGIVA", n), FieldType::Float);
            row.AddField(Lvl("KDLAASGI", n), FieldType::Boolean);
            row.AddField(Lvl("VIMINGIV", n), FieldType::Float);
            row.AddField(Lvl("VIMAXGIV", n), FieldType::Float);
        }
        row.CreateDataSet();
        row.Append();
        for (int n = 1; n <= kLevels; ++n) {
            row.FieldByName(Lvl("VIGIVA", n)).SetAsFloat(3);
            row.FieldByName(Lvl("KDLAASGI", n)).SetAsBoolean(n == 2);
            row.FieldByName(Lvl("VIMINGIV", n)).SetAsFloat(1);
            row.FieldByName(Lvl("VIMAXGIV", n)).SetAsFloat(8);
        }
    }
    QString level(int n)
    {
        auto text = [&](const char *f) {
            const TField &field = row.FieldByName(Lvl(f, n));
            return field.IsNull() ? u"-"_s : field.AsString();
        };
        return text("VIGIVA") + u'/' + (row.FieldByName(Lvl("KDLAASGI", n)).AsBoolean() ? u"L"_s : u"u"_s) + u'/' +
               text("VIMINGIV") + u'/' + text("VIMAXGIV");
    }
};

QString marked(const TLevelMarks &marks)
{
    QStringList levels;
    for (int n = 1; n <= kLevels; ++n)
        if (marks[n])
            levels << QString::number(n);
    return levels.join(u',');
}

} // namespace

TEST(QlmsmLevelRuleTest, PresetsOntoTheExistingLevels)
{
    const QVariantMap cows{{u"IDFSTTYP"_s, 1}, {u"VIAVK1"_s, 25}, {u"VIAVK2"_s, 30}, {u"VIAVK21"_s, 28}};
    const QVariantMap dry{{u"IDFSTTYP"_s, 5}};
    const QVariant none;
    struct Case {
        const char *name;
        QVariantMap preset;
        const QVariantMap &column;
        QString level1, level2, marks;
    } cases[] = {
        {"amount, no flags: a locked level stays", {{u"VIGIVA"_s, 5}}, cows, u"5/L/-/-"_s, u"3/L/1/8"_s, u"1,21"_s},
        {"overwrite without amount, both bounds",
         {{u"KDOVRLAAS"_s, true}, {u"VIMINGIVA"_s, 2}, {u"VIMAXGIVA"_s, 6}}, cows, u"-/u/2/6"_s, u"-/u/2/6"_s,
         u"1,2,21"_s},
        {"only remove locks", {{u"KDREMLAAS"_s, true}}, cows, u"3/u/-/-"_s, u"3/u/-/-"_s, u"1,2,21"_s},
        {"nothing set changes nothing but empties the bounds", {}, cows, u"3/u/-/-"_s, u"3/L/1/8"_s, QString()},
        {"dry cows: every level", {{u"VIGIVA"_s, 4}, {u"KDOVRLAAS"_s, true}}, dry, u"4/L/-/-"_s, u"4/L/-/-"_s,
         u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FeedRow f;
        TLevelMarks marks{};
        ApplyPresetToFeedRow(c.preset, f.row, c.column, marks);
        EXPECT_EQ(f.level(1).toStdString(), c.level1.toStdString());
        EXPECT_EQ(f.level(2).toStdString(), c.level2.toStdString());
        EXPECT_EQ(marked(marks).toStdString(), c.marks.toStdString());
        if (&c.column == &cows)
            EXPECT_EQ(f.level(3).toStdString(), "3/u/1/8");   // no level 3: left alone
    }
}

namespace {

struct FeedAmounts : qlmsttest::ComponentRations {
    std::unique_ptr<TQlmsmCore> dlg;
    QStringList progress;

    TQlmsmCore &openDialog(int column = 1)
    {
        calc = std::make_unique<TFoderstatNF>(sources());
        dlg = std::make_unique<TQlmsmCore>(h.db.CurBesConnection.get(), kPlan);
        dlg->Calc = calc.get();
        dlg->IdQlmst = 1;
        dlg->IdQlmstK = column;
        dlg->Progress.Show = [this](const QString &caption, const QString &info, const QString &gauge, int max) {
            progress << caption + u'|' + info + u'|' + gauge + u'|' + QString::number(max);
        };
        dlg->Activate();
        return *dlg;
    }
    void setPreset(int row, const QString &field, const QVariant &value)
    {
        ASSERT_TRUE(dlg->BesQNFsm.Locate(u"IDRADNR"_s, row));
        dlg->BesQNFsm.Edit();
        dlg->BesQNFsm.FieldByName(field).SetValue(value);
        dlg->BesQNFsm.Post();
    }
    QVariant amount(int column, int row, int level)
    {
        return value(u"SELECT VIGIVA"_s + QString::number(level) +
                         u" FROM rv_besqlm WHERE IDQLMST = 1 AND IDQLMSTK = ? AND IDRADNR = ?"_s,
                     {column, row});
    }
};

} // namespace

TEST(QlmsmTest, TabsPresetsAndFieldRules)
{
    FeedAmounts f;
    TQlmsmCore &dlg = f.openDialog();
    EXPECT_EQ(dlg.Tabs, QStringList({u"Äldre kor"_s, u"Sinkor, lågdräktiga"_s}));
    EXPECT_EQ(dlg.SelectedTab, u"Äldre kor"_s);
    EXPECT_EQ(dlg.Checked, QList<bool>({true, false}));
    EXPECT_EQ(dlg.BesQNFsm.RecordCount(), 4);   // one preset per feed of the alternative
    EXPECT_EQ(f.count(u"rv_besqnfsm"_s, u"IDQLMSTK = 1 AND VIGIVA IS NULL"_s), 4);

    f.setPreset(1, u"KDREMLAAS"_s, true);
    f.setPreset(1, u"VIGIVA"_s, 7);
    EXPECT_FALSE(dlg.BesQNFsm.FieldByName(u"KDREMLAAS"_s).AsBoolean());
    f.setPreset(1, u"KDREMLAAS"_s, true);
    EXPECT_TRUE(dlg.BesQNFsm.FieldByName(u"VIGIVA"_s).IsNull());
    f.setPreset(1, u"KDOVRLAAS"_s, true);
    EXPECT_FALSE(dlg.BesQNFsm.FieldByName(u"KDREMLAAS"_s).AsBoolean());
    f.setPreset(1, u"VIMAXGIVA"_s, 4);
    dlg.BesQNFsm.Edit();
    try {
        dlg.BesQNFsm.FieldByName(u"VIMINGIVA"_s).SetAsFloat(5);
        ADD_FAILURE() << "a minimum above the maximum was taken";
    } catch (const platform::Exception &e) {
        EXPECT_EQ(e.message(), u"Orimlig mingräns!"_s);
    }
    EXPECT_TRUE(dlg.BesQNFsm.FieldByName(u"VIMINGIVA"_s).IsNull());
    dlg.BesQNFsm.Cancel();

    EXPECT_FALSE(dlg.SelectTab(u"Kvigor"_s));
    EXPECT_EQ(f.h.messages.texts().last(), u"Lyckades ej byta grupp!"_s);
    ASSERT_TRUE(dlg.SelectTab(u"Sinkor, lågdräktiga"_s));
    EXPECT_EQ(dlg.IdQlmstK, 2);
    EXPECT_EQ(dlg.Checked, QList<bool>({false, true}));
}

TEST(QlmsmTest, RunsCommitAloneAndCancelUndoesEverything)
{
    FeedAmounts f;
    TQlmsmCore &dlg = f.openDialog();
    f.setPreset(1, u"VIGIVA"_s, 42);
    dlg.SelectAll();
    ASSERT_TRUE(dlg.Update()) << f.h.messages.texts().join(u" | "_s).toStdString();
    for (int level : {1, 2, 21})
        EXPECT_DOUBLE_EQ(f.amount(1, 1, level).toDouble(), 42) << level;
    EXPECT_EQ(f.column(1, 1, u"KDOPTTYP21"_s).toInt(), 1);
    EXPECT_FALSE(f.column(1, 1, u"DAOPT2"_s).isNull());
    // the dry-cow column got the copy at every level and was calculated where it has animals
    EXPECT_DOUBLE_EQ(f.amount(2, 1, 13).toDouble(), 42);
    EXPECT_EQ(f.count(u"rv_besqnfsm"_s, u"IDQLMSTK = 2 AND IDRADNR = 1 AND VIGIVA = 42"_s), 1);
    EXPECT_EQ(f.column(1, 2, u"KDOPTTYP1"_s).toInt(), 1);
    EXPECT_TRUE(f.progress.contains(u"Beräknar quelmirastat|Quelmiragrupp: Äldre kor|"
                                    u"Konsekvensberäknar alla avkastningsnivåer...|3"_s))
        << f.progress.join(u" ; "_s).toStdString();

    // a failing run undoes its own writes only (the amounts are locked now: overwrite them)
    f.setPreset(1, u"VIGIVA"_s, 43);
    f.setPreset(1, u"KDOVRLAAS"_s, true);
    dlg.Calc = nullptr;
    EXPECT_FALSE(dlg.Update());
    EXPECT_DOUBLE_EQ(f.amount(1, 1, 1).toDouble(), 42);
    EXPECT_DOUBLE_EQ(f.amount(2, 1, 1).toDouble(), 42);
    EXPECT_EQ(f.count(u"rv_besqnfsm"_s, u"IDQLMSTK = 1 AND IDRADNR = 1 AND VIGIVA = 43"_s), 1);   // the edit stays
    EXPECT_TRUE(f.h.messages.texts().join(u' ').contains(u"Beräkningskomponenten saknas"_s));

    // a column whose presets change nothing is skipped, the other one is calculated
    dlg.Calc = f.calc.get();
    f.h.exec(u"UPDATE rv_besqnfsm SET VIGIVA = NULL WHERE IDQLMSTK = 2"_s);
    dlg.Checked = {true, false};
    ASSERT_TRUE(dlg.Update());
    EXPECT_DOUBLE_EQ(f.amount(1, 1, 1).toDouble(), 43);

    // Cancel: the presets and amounts as before the dialog
    dlg.Close(false);
    EXPECT_DOUBLE_EQ(f.amount(1, 1, 1).toDouble(), 40);
    EXPECT_DOUBLE_EQ(f.amount(2, 1, 13).toDouble(), 0);
    EXPECT_EQ(f.count(u"rv_besqnfsm"_s, u"1"_s), 0);
    EXPECT_TRUE(f.column(1, 1, u"KDOPTTYP1"_s).isNull());
}

TEST(QlmsmTest, ASkippedColumnKeepsItsBoundsAndGetsNoCopy)
{
    FeedAmounts f;
    // every level of both columns has bounds; the presets are empty
    f.h.exec(u"UPDATE rv_besqlm SET VIMINGIV1 = 1, VIMAXGIV1 = 9, VIMINGIV2 = 2, VIMAXGIV2 = 8, VIMINGIV13 = 3, "
             u"VIMAXGIV13 = 7 WHERE IDQLMST = 1"_s);
    const QString bounds = f.value(u"SELECT group_concat(IDQLMSTK || '/' || IDRADNR || ':' || VIMINGIV1 || '-' || "
                                   u"VIMAXGIV1 || ',' || VIMINGIV2 || '-' || VIMAXGIV2 || ',' || VIMINGIV13 || '-' || "
                                   u"VIMAXGIV13, ' ') FROM (SELECT * FROM rv_besqlm WHERE IDQLMST = 1 "
                                   u"ORDER BY IDQLMSTK, IDRADNR)"_s)
                               .toString();
    TQlmsmCore &dlg = f.openDialog();
    ASSERT_EQ(f.count(u"rv_besqnfsm"_s, u"IDQLMSTK = 1 AND VIMINGIVA IS NULL AND VIMAXGIVA IS NULL"_s), 4);
    const struct {
        const char *name;
        QList<bool> checked;
    } cases[] = {{"the selected column alone", {true, false}}, {"both, the other one through a copy", {true, true}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dlg.Checked = c.checked;
        EXPECT_TRUE(dlg.Update()) << f.h.messages.texts().join(u" | "_s).toStdString();
        EXPECT_EQ(f.value(u"SELECT group_concat(IDQLMSTK || '/' || IDRADNR || ':' || VIMINGIV1 || '-' || "
                          u"VIMAXGIV1 || ',' || VIMINGIV2 || '-' || VIMAXGIV2 || ',' || VIMINGIV13 || '-' || "
                          u"VIMAXGIV13, ' ') FROM (SELECT * FROM rv_besqlm WHERE IDQLMST = 1 "
                          u"ORDER BY IDQLMSTK, IDRADNR)"_s)
                      .toString(),
                  bounds);
        EXPECT_EQ(f.count(u"rv_besqnfsm"_s, u"IDQLMSTK = 2"_s), 0);   // no copy stays behind
        EXPECT_TRUE(f.column(1, 1, u"KDOPTTYP1"_s).isNull());
        EXPECT_TRUE(f.column(1, 2, u"KDOPTTYP1"_s).isNull());
    }
    dlg.Close(true);
    EXPECT_EQ(f.count(u"rv_besqlm"_s, u"IDQLMST = 1 AND VIMINGIV1 IS NULL"_s), 0);
}

// ---- feed mixture from a level ----------------------------------------------------------------

TEST(CreateFeedMixtureTest, IngredientsInKgDryMatterInRowOrder)
{
    TClientDataSet feeds, herdFeeds;
    feeds.AddField(u"IDFODNR"_s, FieldType::String, 12);
    feeds.AddField(u"VIGIVA3"_s, FieldType::Float);
    feeds.CreateDataSet();
    for (const auto &[id, kg] : {std::pair{"010-0001-001", 10.0}, std::pair{"010-0002-001", 0.0},
                                 std::pair{"010-0009-001", 1.0}, std::pair{"010-0003-001", 2.5},
                                 std::pair{"010-0004-001", 1.5}})
        feeds.AppendRecord({QString::fromLatin1(id), kg});
    herdFeeds.AddField(u"FeedStuffID"_s, FieldType::Integer);
    herdFeeds.AddField(u"FormattedFeedStuffID"_s, FieldType::String, 20);
    herdFeeds.AddField(u"DM"_s, FieldType::Float);
    herdFeeds.CreateDataSet();
    herdFeeds.AppendRecord({1, u"010-0001-001"_s, 350});
    herdFeeds.AppendRecord({2, u"010-0002-001"_s, 860});
    herdFeeds.AppendRecord({3, u"010-0003-001"_s, 880});
    herdFeeds.AppendRecord({4, u"010-0004-001"_s, 0});
    TDNSchema schema;
    ASSERT_TRUE(norforplan::emptyDataSetSchema(u"RecipeDataset"_s, schema));
    TDNDataSet recipe;
    recipe.CreateTables(schema);
    TDNDataSetTable *ingredients = recipe.GetTable(u"Ingredient"_s);
    ASSERT_NE(ingredients, nullptr);
    QStringList missing;
    EXPECT_EQ(AppendRecipeIngredients(*ingredients, feeds, u"VIGIVA3"_s, herdFeeds, missing), 3);
    EXPECT_EQ(missing, QStringList{u"010-0009-001"_s});
    QStringList rows;
    for (ingredients->First(); !ingredients->Eof(); ingredients->Next())
        rows << ingredients->FieldByName(u"FeedStuffID"_s).AsString() + u':' +
                    (ingredients->FieldByName(u"Amount"_s).IsNull()
                         ? u"-"_s
                         : QString::number(ingredients->FieldByName(u"Amount"_s).AsFloat(), 'f', 3)) +
                    u':' + ingredients->FieldByName(u"MixOrder"_s).AsString() + u':' +
                    ingredients->FieldByName(u"FeedMixtureID"_s).AsString();
    EXPECT_EQ(rows.join(u' ').toStdString(), "1:3.500:1:-1 3:2.200:2:-1 4:-:3:-1");
}

namespace {
class MixtureFromLevel : public nfdtest::NorForDataTest {
protected:
    platform::ui::ScriptedMessages messages;
};
} // namespace

TEST_F(MixtureFromLevel, TheNewMixtureIsListedAtOnce)
{
    herdFeed(1, u"010-0001-001"_s, u"Ensilage"_s, false, {{u"DM"_s, 350}});
    herdFeed(2, u"010-0002-001"_s, u"Korn"_s, false, {{u"DM"_s, 860}});
    loadHerd();
    TClientDataSet feeds;
    feeds.AddField(u"IDFODNR"_s, FieldType::String, 12);
    feeds.AddField(u"VIGIVA1"_s, FieldType::Float);
    feeds.CreateDataSet();
    feeds.AppendRecord({u"010-0001-001"_s, 30.0});
    feeds.AppendRecord({u"010-0007-001"_s, 1.0});
    feeds.AppendRecord({u"010-0002-001"_s, 5.0});
    // cancelled: nothing made
    SetNewMixtureAsker([](QWidget *, TNewMixtureChoice &) { return false; });
    EXPECT_FALSE(CreateFeedMixtureFromLevel(*data, feeds, u"VIGIVA1"_s));
    EXPECT_EQ(data->cdsFeedMixtures.RecordCount(), 0);
    SetNewMixtureAsker([](QWidget *, TNewMixtureChoice &c) {
        c = {7, u"Från quelmirastat"_s, 10};
        return true;
    });
    EXPECT_TRUE(CreateFeedMixtureFromLevel(*data, feeds, u"VIGIVA1"_s));
    SetNewMixtureAsker({});
    EXPECT_EQ(messages.texts(), QStringList{u"Kunde ej hitta norforidentitet för fodermedel :010-0007-001"_s});
    ASSERT_EQ(data->cdsFeedMixtures.RecordCount(), 1);
    EXPECT_EQ(data->cdsFeedMixtures.FieldByName(u"Name"_s).AsString(), u"Från quelmirastat"_s);
    const qint64 id = data->cdsFeedMixtures.FieldByName(u"FeedStuffID"_s).AsLargeInt();
    EXPECT_EQ(scalar(u"SELECT GROUP_CONCAT(FeedStuffID || ':' || Amount || ':' || MixOrder, ' ') FROM "
                     u"(SELECT * FROM Ingredient WHERE FeedMixtureID = ? ORDER BY MixOrder)"_s,
                     {id})
                  .toString(),
              u"1:10.5:1 2:4.3:2"_s);

    // a creation the component refuses reaches the caller (the window shows it)
    data->LoginId = u"not a login"_s;
    SetNewMixtureAsker([](QWidget *, TNewMixtureChoice &c) {
        c = {8, u"Nekad"_s, 10};
        return true;
    });
    EXPECT_ANY_THROW(CreateFeedMixtureFromLevel(*data, feeds, u"VIGIVA1"_s));
    SetNewMixtureAsker({});
    EXPECT_EQ(data->cdsFeedMixtures.RecordCount(), 1);
}
