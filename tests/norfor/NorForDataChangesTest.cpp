// Herd feedstuff changes through our component: add, copy, delete with the
// cursor where it belongs, price marks, DiffGrams of edits, mixtures saved
// and recalculated, new mixtures, and the herd authorisation probe.
#include "NorForDataFixture.h"

#include "CommonSql/DbErrors.h"
#include "norforplan/ComXmlClient.h"
#include "norforplan/ServerStore.h"
#include "platform/core/Exceptions.h"
#include "platform/sql/Connection.h"
#include "ReadOnlyFile.h"

using namespace nfdtest;
using namespace platform::ds;

namespace {

// Drives the data module's changes to a herd and checks each against the module's datasets, the
// stored rows, or both. A test seeds rows with herdFeed and ingredient, calls loadHerd so that the
// module's lists hold them, makes the change, and then compares; rows seeded after the load would
// be missing from the lists. The helpers read with SQL past the module's datasets, so a change
// that only reached memory does not pass. Message boxes go to the scripted messages, whose count
// shows whether the user was told anything.
class HerdChangesTest : public NorForDataTest {
protected:
    // Ordered by id so that every run picks the same feeds. The list is shorter than n when the
    // table holds fewer rows, and empty when the query fails, so callers that index it count on
    // the shipped feed table being there.
    QStringList norForIds(int n)
    {
        QStringList ids;
        QSqlQuery q(data->NorForConnection());
        q.exec(QStringLiteral("SELECT FormattedFeedStuffID FROM NorForFeedStuff ORDER BY FormattedFeedStuffID"));
        while (ids.size() < n && q.next())
            ids << q.value(0).toString();
        return ids;
    }
    // The column name goes into the SQL text because SQLite cannot bind an identifier; the id and
    // the parameter are bound. Without a column the value itself is read, and "OriginID" tells
    // whether it was entered or calculated.
    QVariant stored(qint64 id, const QString &param, const QString &column = QStringLiteral("Value"))
    {
        return scalar(QStringLiteral("SELECT %1 FROM HerdParameterValue WHERE FeedStuffID = ? AND FSTParameterID = ?")
                          .arg(column),
                      {id, param});
    }
    qint64 idOf(const QString &formatted)
    {
        return scalar(QStringLiteral("SELECT FeedStuffID FROM HerdFeedStuff WHERE FormattedFeedStuffID = ?"), {formatted})
            .toLongLong();
    }
    // A test that expects a box queues its answer before the call that shows it; the others check
    // that the count stayed at 0.
    platform::ui::ScriptedMessages messages;
};

} // namespace

TEST_F(HerdChangesTest, AddingThreeNorForFeedStuffsGivesTheThirdsId)
{
    loadHerd();
    const QStringList ids = norForIds(3);
    // Starts at -1, an id no row has, so that a call which never writes it cannot pass for one
    // that does.
    qint64 id = -1;
    data->AddNorForFeedStuffs(ids, nullptr, id);
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(data->cdsHerdFeedStuffs.RecordCount(), 3);
    // The third feedstuff was inserted last and so has the herd's highest id.
    EXPECT_EQ(id, scalar(QStringLiteral("SELECT MAX(FeedStuffID) FROM HerdFeedStuff WHERE HerdID = ?"), {kHerd}).toLongLong());
    // A herd id is the feed's own id with a batch number after it: the first 8 characters of
    // "010-0001-001" are "010-0001", the form norForIds gives.
    EXPECT_EQ(scalar(QStringLiteral("SELECT FormattedFeedStuffID FROM HerdFeedStuff WHERE FeedStuffID = ?"), {id})
                  .toString()
                  .left(8),
              ids.at(2));
    // the value list has every parameter of the new feedstuffs
    ClientDataSet all;
    all.CloneCursor(data->cdsHerdParameterValues, true);
    // One row for each parameter of each new feedstuff: with 50 parameters, three feedstuffs give
    // 150 rows.
    EXPECT_EQ(all.RecordCount(), 3 * data->cdsFSTParameter.RecordCount());
}

TEST_F(HerdChangesTest, AFailingAddIsShownAndTheOnesBeforeItStay)
{
    loadHerd();
    const QStringList ids = norForIds(2);
    messages.answer(platform::ui::mrOk);
    qint64 id = -1;
    // The unknown id stands between two good ones. The one record expected below shows both halves
    // of the rule: the first add is not rolled back, and the add stops at the failure, so the last
    // id is never reached.
    data->AddNorForFeedStuffs({ids.at(0), QStringLiteral("999-9999"), ids.at(1)}, nullptr, id);
    // 0 and not the -1 it started with: the failed call must set the id itself, so a caller can
    // test for 0.
    EXPECT_EQ(id, 0);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.last().text.contains(QLatin1String("999-9999")));
    // The user gets the reason with the offending id in it, without the exception's own field
    // labels.
    EXPECT_FALSE(messages.last().text.contains(QLatin1String("ExceptionType:")));
    EXPECT_EQ(data->cdsHerdFeedStuffs.RecordCount(), 1);
}

// Adding a feedstuff on a full disk: the component's database cannot grow, and
// the user reads why in Swedish, with what to do, not SQLite's English.
TEST_F(HerdChangesTest, AnAddOnAFullDiskIsToldInSwedish)
{
    loadHerd();
    const QString id = norForIds(1).at(0);
    messages.answer(platform::ui::mrOk);
    qint64 added = -1;
    {
        // The limit holds for this block only, so the checks after it, which query the database,
        // run without it.
        const testsupport::FileSizeLimit full(1000);
        data->AddNorForFeedStuff(id, QStringLiteral("Eget ensilage"), added);
    }
    EXPECT_EQ(added, 0);
    ASSERT_EQ(messages.count(), 1);
    // Running out of room can reach SQLite as a full database or as a failed write, depending on
    // which call the system refuses, so either Swedish text is accepted.
    const QStringList swedish = {SwedishDatabaseError(platform::sql::StorageFault::DiskFull),
                                 SwedishDatabaseError(platform::sql::StorageFault::IoError)};
    EXPECT_TRUE(swedish.contains(messages.last().text)) << messages.last().text.toStdString();
    EXPECT_EQ(data->cdsHerdFeedStuffs.RecordCount(), 0);
}

TEST_F(HerdChangesTest, CopyMakesANewBatchWithItsName)
{
    loadHerd();
    qint64 first = 0;
    data->AddNorForFeedStuff(norForIds(1).at(0), QStringLiteral("Eget ensilage"), first);
    ASSERT_NE(first, 0);
    // The copy is asked for by formatted id while the add gave back the numeric one, so the
    // formatted id is looked up between the two calls.
    const QString formatted =
        scalar(QStringLiteral("SELECT FormattedFeedStuffID FROM HerdFeedStuff WHERE FeedStuffID = ?"), {first}).toString();
    qint64 copy = 0;
    data->CopyHerdFeedStuff(formatted, QStringLiteral("Kopia"), copy);
    ASSERT_NE(copy, 0);
    EXPECT_NE(copy, first);
    EXPECT_TRUE(data->cdsHerdFeedStuffs.Locate(QStringLiteral("FeedStuffID"), copy));
    EXPECT_EQ(data->cdsHerdFeedStuffs.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Kopia"));
    // The copy stays the same feed under the next batch number: the original is the first batch,
    // the copy the second.
    EXPECT_EQ(data->cdsHerdFeedStuffs.FieldByName(QStringLiteral("SequenceNumber")).AsInteger(), 2);
}

TEST_F(HerdChangesTest, DeletingPutsTheCursorOnTheNextRowOrTheNewLast)
{
    herdFeed(1, QStringLiteral("010-0001-001"), QStringLiteral("A"), false);
    herdFeed(2, QStringLiteral("010-0002-001"), QStringLiteral("B"), false);
    herdFeed(3, QStringLiteral("010-0003-001"), QStringLiteral("C"), false);
    herdFeed(4, QStringLiteral("010-0004-001"), QStringLiteral("D"), false);
    // Marks feedstuff 2 as in use straight in the database, before the load, so that its delete
    // below has a usage to set to 0 first.
    exec(QStringLiteral("UPDATE HerdFeedStuff SET InUse = 16384 WHERE FeedStuffID = 2"));
    loadHerd();
    ClientDataSet &t = data->cdsHerdFeedStuffs;
    t.Last();
    // The cursor is on 4, the last row, so no row follows the deleted one and the cursor must fall
    // back to 3.
    data->DeleteHerdFeedStuff(t);
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(t.FieldByName(QStringLiteral("FeedStuffID")).AsInteger(), 3);   // the new last row
    ASSERT_TRUE(t.Locate(QStringLiteral("FeedStuffID"), 2));
    // Now 1, 2 and 3 are left and the cursor is on 2. A row does follow this time, so the cursor
    // goes on to 3 and not back to 1.
    data->DeleteHerdFeedStuff(t);   // stored with usage 0 first, then deleted
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM HerdFeedStuff WHERE FeedStuffID = 2")).toInt(), 0);
    EXPECT_EQ(t.FieldByName(QStringLiteral("FeedStuffID")).AsInteger(), 3);   // the row after it
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(HerdChangesTest, DeletingAListSkipsAnIdNotInTheHerd)
{
    herdFeed(1, QStringLiteral("010-0001-001"), QStringLiteral("A"), false);
    herdFeed(2, QStringLiteral("010-0002-001"), QStringLiteral("B"), false);
    herdFeed(3, QStringLiteral("010-0003-001"), QStringLiteral("C"), false);
    loadHerd();
    // The missing id is in the middle, so the delete of the third shows that the list goes on past
    // it. Adding a list behaves differently and stops at the first id that fails.
    data->DeleteHerdFeedStuffs({QStringLiteral("010-0001-001"), QStringLiteral("010-9999-001"),
                                QStringLiteral("010-0003-001")});
    // One comparison covers both deletes and the row that must stay: a survivor would give "1,2"
    // or "2,3".
    EXPECT_EQ(scalar(QStringLiteral("SELECT GROUP_CONCAT(FeedStuffID) FROM HerdFeedStuff")).toString(),
              QStringLiteral("2"));
    EXPECT_EQ(data->cdsHerdFeedStuffs.RecordCount(), 1);
}

TEST_F(HerdChangesTest, ADeleteTheComponentRefusesIsShownCleaned)
{
    herdFeed(1, QStringLiteral("010-0001-001"), QStringLiteral("A"), false);
    herdFeed(11, QStringLiteral("099-0001-001"), QStringLiteral("M"), true);
    // Mixture 11 takes an amount of 5 of feedstuff 1, first in the mix order. That use is what
    // makes the component refuse to delete feedstuff 1.
    ingredient(11, 1, 5, 1);
    loadHerd();
    ASSERT_TRUE(data->cdsHerdFeedStuffs.Locate(QStringLiteral("FeedStuffID"), 1));
    messages.answer(platform::ui::mrOk);
    data->DeleteHerdFeedStuff(data->cdsHerdFeedStuffs);
    ASSERT_EQ(messages.count(), 1);
    // The component's error carries its text in a message= attribute; the user must see the text
    // without that wrapping.
    EXPECT_FALSE(messages.last().text.contains(QLatin1String("message=")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM HerdFeedStuff WHERE FeedStuffID = 1")).toInt(), 1);
}

TEST_F(HerdChangesTest, AnEnteredPriceMarksItsSiblingsCalculated)
{
    // The seeded prices agree with each other, 100 x 1000 / 400 = 250, so a price per kg dry
    // matter that was not recalculated would still read 250 below.
    herdFeed(1, QStringLiteral("010-0001-001"), QStringLiteral("Korn"), false,
             {{QStringLiteral("DM"), 400}, {QStringLiteral("Price_Kg"), 100}, {QStringLiteral("Price_KgDM"), 250}});
    loadHerd();
    ASSERT_TRUE(data->SetHerdParameterValue(200.0, 1, QStringLiteral("Price_Kg"), QStringLiteral("010-0001-001")));
    EXPECT_DOUBLE_EQ(stored(1, QStringLiteral("Price_Kg")).toDouble(), 200);
    EXPECT_EQ(stored(1, QStringLiteral("Price_Kg"), QStringLiteral("OriginID")).toString(), QStringLiteral("ENT"));
    EXPECT_EQ(stored(1, QStringLiteral("Price_KgDM"), QStringLiteral("OriginID")).toString(), QStringLiteral("CAL"));
    EXPECT_DOUBLE_EQ(stored(1, QStringLiteral("Price_KgDM")).toDouble(), 500);   // recalculated: 200 x 1000 / 400
    // the reloaded tables show it
    EXPECT_DOUBLE_EQ(data->cdsHerdFeedStuffs.Lookup(QStringLiteral("FeedStuffID"), 1, QStringLiteral("Price_KgDM")).toDouble(),
                     500);
    // Nothing may be left pending in the value table after the save and reload, or the price would
    // still count as an unsaved edit.
    EXPECT_EQ(data->cdsHerdParameterValue.ChangeCount(), 0);
}

// The rule is a static function of the parameter name alone, so this test needs neither the
// fixture nor a database.
TEST(HerdChanges, EachEnteredPriceMarksItsOwnSiblings)
{
    struct Case {
        const char *entered;
        QStringList marked;
    };
    // The lower-case row checks that the name is matched without regard to case. The plain and the
    // "Actual" prices mark only their own kind, and entering a price per kg dry matter marks
    // nothing. The lists are compared with their order, so the siblings must come in the order
    // given here.
    const Case cases[] = {
        {"Price_Kg", {QStringLiteral("Price_KgDM"), QStringLiteral("Price_MJ_20")}},
        {"price_kg", {QStringLiteral("Price_KgDM"), QStringLiteral("Price_MJ_20")}},
        {"PriceActual_Kg", {QStringLiteral("PriceActual_KgDM"), QStringLiteral("PriceActual_MJ_20")}},
        {"Price_MJ_20", {QStringLiteral("Price_Kg"), QStringLiteral("Price_KgDM")}},
        {"PriceActual_MJ_20", {QStringLiteral("PriceActual_Kg"), QStringLiteral("PriceActual_KgDM")}},
        {"Price_KgDM", {}},
        {"PriceActual_KgDM", {}},
        {"DM", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TNorForData::PricesMarkedCalculated(QString::fromLatin1(c.entered)), c.marked) << c.entered;
}

TEST_F(HerdChangesTest, GridEditsAreSentAsInsertedAndEmptiedValues)
{
    herdFeed(1, QStringLiteral("010-0001-001"), QStringLiteral("Korn"), false,
             {{QStringLiteral("DM"), 860}, {QStringLiteral("CP"), 120}});
    loadHerd();
    ClientDataSet &t = data->cdsHerdFeedStuffs;
    ASSERT_TRUE(t.Locate(QStringLiteral("FeedStuffID"), 1));
    // typing into an empty cell: a new "ENT" value
    t.Edit();
    t.FieldByName(QStringLiteral("NDF")).SetAsFloat(210);
    // The row is still in edit here; the test does not post it but hands the changed field to the
    // module, which stores it. NDF was not seeded for this feedstuff, so the value has to be
    // created, not updated.
    ASSERT_TRUE(data->ApplyFieldChange(&t.FieldByName(QStringLiteral("NDF")), false));
    EXPECT_DOUBLE_EQ(stored(1, QStringLiteral("NDF")).toDouble(), 210);
    EXPECT_EQ(stored(1, QStringLiteral("NDF"), QStringLiteral("OriginID")).toString(), QStringLiteral("ENT"));
    // emptying a stored value: removed locally, sent as missing, gone from the database
    ASSERT_TRUE(t.Locate(QStringLiteral("FeedStuffID"), 1));
    // Each save reloads the list, so the row is located anew before the next edit instead of
    // trusting where the cursor was left.
    t.Edit();
    t.FieldByName(QStringLiteral("CP")).Clear();
    ASSERT_TRUE(data->ApplyFieldChange(&t.FieldByName(QStringLiteral("CP")), false));
    // An invalid result means that no row came back: emptying a cell removes the value and does
    // not store a 0 in its place.
    EXPECT_FALSE(stored(1, QStringLiteral("CP")).isValid());
    // a record field: copied into the record and stored
    ASSERT_TRUE(t.Locate(QStringLiteral("FeedStuffID"), 1));
    t.Edit();
    t.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Korn, eget"));
    ASSERT_TRUE(data->ApplyFieldChange(&t.FieldByName(QStringLiteral("Name")), false));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM HerdFeedStuff WHERE FeedStuffID = 1")).toString(),
              QStringLiteral("Korn, eget"));
}

TEST_F(HerdChangesTest, UpdatingAllChangedFeedStuffsSendsNoMixture)
{
    herdFeed(1, QStringLiteral("010-0001-001"), QStringLiteral("Korn"), false, {{QStringLiteral("DM"), 860}});
    herdFeed(11, QStringLiteral("099-0001-001"), QStringLiteral("M"), true);
    ingredient(11, 1, 5, 1);
    loadHerd();
    ClientDataSet &t = data->cdsHerdFeedStuffs;
    ASSERT_TRUE(t.Locate(QStringLiteral("FeedStuffID"), 1));
    t.Edit();
    t.FieldByName(QStringLiteral("CP")).SetAsFloat(130);
    // Posted and left waiting, unlike the single field edit: the call below has to gather every
    // changed record, here an ordinary feedstuff and a mixture together.
    t.Post();
    ASSERT_TRUE(t.Locate(QStringLiteral("FeedStuffID"), 11));
    t.Edit();
    t.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Blandning 2"));
    t.Post();
    ASSERT_TRUE(data->UpdateAndCalcFeedStuffs());
    // Both records were changed, but only the feedstuff may be in this list; the mixture goes its
    // own way, as the name check below shows.
    EXPECT_EQ(data->LastSentFeedStuffs, QStringList{QStringLiteral("010-0001-001")});
    EXPECT_DOUBLE_EQ(stored(1, QStringLiteral("CP")).toDouble(), 130);
    // the mixture's edit is not lost to the reload: it is stored with its mixture, recipe unchanged
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM HerdFeedStuff WHERE FeedStuffID = 11")).toString(),
              QStringLiteral("Blandning 2"));
    // The amount column holds a real number, which SQLite writes as "5.0" when it is joined to
    // text, even though 5 was seeded.
    EXPECT_EQ(scalar(QStringLiteral("SELECT FeedStuffID || ':' || Amount FROM Ingredient WHERE FeedMixtureID = 11"))
                  .toString(),
              QStringLiteral("1:5.0"));
}

TEST_F(HerdChangesTest, AMixtureIsSavedAsComposedAndRecalculated)
{
    herdFeed(1, QStringLiteral("010-0001-001"), QStringLiteral("Ensilage"), false, {{QStringLiteral("DM"), 350}});
    herdFeed(2, QStringLiteral("010-0002-001"), QStringLiteral("Korn"), false, {{QStringLiteral("DM"), 860}});
    herdFeed(3, QStringLiteral("010-0003-001"), QStringLiteral("Raps"), false, {{QStringLiteral("DM"), 880}});
    herdFeed(11, QStringLiteral("099-0001-001"), QStringLiteral("Fullfoder"), true);
    ingredient(11, 1, 6, 1);
    ingredient(11, 2, 4, 2);
    loadHerd();
    ASSERT_TRUE(data->cdsFeedMixtures.Locate(QStringLiteral("FeedStuffID"), 11));
    // Has to come before the edits and the save: the ingredient list counts as a mixture's recipe
    // only when it was loaded for that mixture.
    ASSERT_TRUE(data->LoadIngredients(11));
    ClientDataSet &rows = data->cdsIngredientFeedStuffs;
    ASSERT_TRUE(rows.Locate(QStringLiteral("FeedStuffID"), 1));
    // The recipe goes from 6 of feed 1 and 4 of feed 2 to 5 of feed 1 and 2 of feed 3, so one save
    // has to carry a changed, a deleted and an added row.
    rows.Edit();
    rows.FieldByName(QStringLiteral("Amount")).SetAsFloat(5);
    rows.Post();
    ASSERT_TRUE(rows.Locate(QStringLiteral("FeedStuffID"), 2));
    rows.Delete();
    rows.Append();
    rows.FieldByName(QStringLiteral("FeedMixtureID")).SetAsInteger(11);
    rows.FieldByName(QStringLiteral("FeedStuffID")).SetAsInteger(3);
    rows.FieldByName(QStringLiteral("Amount")).SetAsFloat(2);
    rows.FieldByName(QStringLiteral("MixOrder")).SetAsInteger(2);
    rows.Post();

    ASSERT_TRUE(data->SaveMixture(QStringLiteral("099-0001-001"), false));
    // The inner query sorts by mix order so that the joined text shows the order of the
    // ingredients as well as their amounts.
    EXPECT_EQ(scalar(QStringLiteral("SELECT GROUP_CONCAT(FeedStuffID || ':' || Amount, ',') FROM "
                                    "(SELECT * FROM Ingredient WHERE FeedMixtureID = 11 ORDER BY MixOrder)"))
                  .toString(),
              QStringLiteral("1:5.0,3:2.0"));
    // recalculated by NorFor: the mixture's dry matter from its ingredients
    const double dm = stored(11, QStringLiteral("DM")).toDouble();
    // A mean weighted by amount would be (5 x 350 + 2 x 880) / 7, about 501. Only the range
    // between the two ingredients is checked, so the test does not tie itself to NorFor's exact
    // formula.
    EXPECT_GT(dm, 350);
    EXPECT_LT(dm, 880);
    // and the module shows the saved recipe
    EXPECT_EQ(data->cdsIngredientFeedStuffs.RecordCount(), 2);
    // The total over both saved rows, 5 + 2 = 7; the old recipe's total would be 10.
    EXPECT_DOUBLE_EQ(data->cdsIngredientFeedStuffs.FieldByName(QStringLiteral("AmountTotal")).AsFloat(), 7);
}

TEST_F(HerdChangesTest, ANewMixtureFromARecipeIsStoredAndCurrent)
{
    herdFeed(1, QStringLiteral("010-0001-001"), QStringLiteral("Ensilage"), false, {{QStringLiteral("DM"), 350}});
    herdFeed(2, QStringLiteral("010-0002-001"), QStringLiteral("Korn"), false, {{QStringLiteral("DM"), 860}});
    loadHerd();
    // Must come first, since the Ingredient table filled below belongs to the recipe dataset that
    // this call sets up.
    ASSERT_TRUE(data->LoadRecipe(QString()));
    TDNDataSetTable *ingredients = data->DotNetDataSetRecipe.GetTable(QStringLiteral("Ingredient"));
    ASSERT_NE(ingredients, nullptr);
    int order = 1;
    for (const auto &[id, formatted, amount] :
         {std::tuple{1, "010-0001-001", 7.5}, std::tuple{2, "010-0002-001", 2.5}}) {
        ingredients->Append();
        // The mixture has no id yet, so its rows carry -1 until it is stored. The count by the new
        // id at the end shows that they were moved over to it.
        ingredients->FieldByName(QStringLiteral("FeedMixtureID")).SetAsInteger(-1);
        ingredients->FieldByName(QStringLiteral("FeedStuffID")).SetAsInteger(id);
        ingredients->FieldByName(QStringLiteral("FormattedFeedStuffID")).SetAsString(QString::fromLatin1(formatted));
        ingredients->FieldByName(QStringLiteral("Amount")).SetAsFloat(amount);
        // Counts up from 1 so that the stored recipe keeps the order in which the rows are added.
        ingredients->FieldByName(QStringLiteral("MixOrder")).SetAsInteger(order++);
        ingredients->Post();
    }
    ASSERT_TRUE(data->NewMixture(1, 10, QStringLiteral("Ny blandning")));
    EXPECT_EQ(data->cdsFeedMixtures.RecordCount(), 1);
    EXPECT_EQ(data->cdsFeedMixtures.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Ny blandning"));
    // Read from the current row, which works because the new mixture is left current after the
    // reload.
    const qint64 id = data->cdsFeedMixtures.FieldByName(QStringLiteral("FeedStuffID")).AsLargeInt();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Ingredient WHERE FeedMixtureID = ?"), {id}).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT IsMixture FROM HerdFeedStuff WHERE FeedStuffID = ?"), {id}).toInt(), 1);
}

TEST_F(HerdChangesTest, TheProbeGrantsOnlyOnSuccessOrNotFound)
{
    // The basic data is enough for the probe; no herd is loaded here, and none has to be.
    ASSERT_TRUE(data->OpenBasicData());
    // the herd has no feedstuff "1-1": the component's not-found answer grants
    EXPECT_TRUE(data->IsHerdAuthorized(kHerd));
    // Now the feedstuff the probe asks for exists, so the second way to a grant is tried: a plain
    // success instead of a not-found answer.
    herdFeed(1, QStringLiteral("001-0001-000"), QStringLiteral("A"), false);
    EXPECT_TRUE(data->IsHerdAuthorized(kHerd));
    EXPECT_EQ(messages.count(), 0);
    // an explicit denial: no access, no message
    data->NewClient()->Store().setDenied(6000001, true);
    EXPECT_FALSE(data->IsHerdAuthorized(6000001));
    // Herd 0 is refused as quietly as the denied one; the message count below covers both.
    EXPECT_FALSE(data->IsHerdAuthorized(0));
    EXPECT_EQ(messages.count(), 0);
    // any other failure denies and says why
    data->LoginId = QStringLiteral("not a login");
    messages.answer(platform::ui::mrOk);
    EXPECT_FALSE(data->IsHerdAuthorized(kHerd));
    EXPECT_EQ(messages.count(), 1);
    // The flag stays down although a message was shown: a refused login is not reported as a check
    // that could not be carried out, which the full disk in the next test is.
    EXPECT_FALSE(data->HerdCheckFailed);
}

TEST_F(HerdChangesTest, AFullDiskIsNoDenialOfTheHerd)
{
    ASSERT_TRUE(data->OpenBasicData());
    data->LoginId.clear();
    // Emptied so that message 0 below is the one from the probe on the full disk.
    messages.clear();
    {
        // With a limit of 0 the probe's write to the database has no room. The block ends before
        // the second probe, which has to find room again.
        const testsupport::FileSizeLimit full(0);
        EXPECT_FALSE(data->IsHerdAuthorized(kHerd));
    }
    // Tells the caller that the False above means "could not be checked" and not "no right to this
    // herd".
    EXPECT_TRUE(data->HerdCheckFailed);
    ASSERT_EQ(messages.count(), 1);
    // SQLite's write error on a disk without room is told as the full disk it is
    EXPECT_TRUE(messages.at(0).text.startsWith(QStringLiteral("Disken är full.")))
        << messages.at(0).text.toStdString();
    EXPECT_EQ(messages.at(0).kind, platform::ui::mtError);
    // with room again the right is there
    EXPECT_TRUE(data->IsHerdAuthorized(kHerd));
    // A probe that gets its answer clears the flag, so one full disk does not mark the later
    // checks as failed.
    EXPECT_FALSE(data->HerdCheckFailed);
}

// ---------------------------------------------------------------------------
// Edits that a save and the reload after it must not lose.

namespace {

// Works by comparing the stored recipes and computed values before and after an action as one
// text, so that a change to any amount or value shows. twoMixtures comes first, because its saves
// produce the computed values that mixtureState reads.
class KeptEditsTest : public HerdChangesTest {
protected:
    // Two mixtures of three feeds, each saved once so that NorFor computed their values.
    void twoMixtures()
    {
        herdFeed(1, QStringLiteral("010-0001-001"), QStringLiteral("Ensilage"), false, {{QStringLiteral("DM"), 350}});
        herdFeed(2, QStringLiteral("010-0002-001"), QStringLiteral("Korn"), false, {{QStringLiteral("DM"), 860}});
        herdFeed(3, QStringLiteral("010-0003-001"), QStringLiteral("Raps"), false, {{QStringLiteral("DM"), 880}});
        herdFeed(11, QStringLiteral("099-0001-001"), QStringLiteral("Fullfoder"), true);
        herdFeed(12, QStringLiteral("099-0002-001"), QStringLiteral("Kraftfoder"), true);
        // Feedstuff 2 is in both mixtures, 4 in the first and 3 in the second, so rows that ended
        // up under the wrong mixture would show in the text.
        ingredient(11, 1, 6, 1);
        ingredient(11, 2, 4, 2);
        ingredient(12, 2, 3, 1);
        ingredient(12, 3, 5, 2);
        loadHerd();
        // ASSERT_TRUE leaves only this helper when it fails, not the test that called it; the same
        // goes for rename. It is also why both return void.
        ASSERT_TRUE(data->SaveMixture(QStringLiteral("099-0001-001"), false));
        ASSERT_TRUE(data->SaveMixture(QStringLiteral("099-0002-001"), false));
    }
    // Both recipes and the mixtures' computed values as stored.
    QString mixtureState()
    {
        // Gives text such as "11:1:6.0,11:2:4.0,12:2:3.0,12:3:5.0 / 11:DM:...". Both inner queries
        // are sorted, so equal contents give equal text however the rows lie in the table.
        return scalar(QStringLiteral("SELECT GROUP_CONCAT(FeedMixtureID || ':' || FeedStuffID || ':' || Amount, ',') "
                                     "FROM (SELECT * FROM Ingredient ORDER BY FeedMixtureID, MixOrder)"))
                   .toString()
             + QStringLiteral(" / ")
             + scalar(QStringLiteral("SELECT GROUP_CONCAT(FeedStuffID || ':' || FSTParameterID || ':' || Value, ',') "
                                     "FROM (SELECT * FROM HerdParameterValue WHERE FeedStuffID IN (11, 12) "
                                     "ORDER BY FeedStuffID, FSTParameterID)"))
                   .toString();
    }
    // Goes through the same field save as the grid, reload included. The tests also use it on an
    // unrelated feedstuff just to bring that reload about.
    void rename(qint64 id, const QString &name)
    {
        ClientDataSet &t = data->cdsHerdFeedStuffs;
        ASSERT_TRUE(t.Locate(QStringLiteral("FeedStuffID"), id));
        t.Edit();
        t.FieldByName(QStringLiteral("Name")).SetAsString(name);
        ASSERT_TRUE(data->ApplyFieldChange(&t.FieldByName(QStringLiteral("Name")), false));
    }
    QString nameOf(qint64 id)
    {
        return scalar(QStringLiteral("SELECT Name FROM HerdFeedStuff WHERE FeedStuffID = ?"), {id}).toString();
    }
};

} // namespace

TEST_F(KeptEditsTest, ASaveKeepsTheStoredRecipeWhenTheListHoldsNoneLoadedForIt)
{
    twoMixtures();
    const QString before = mixtureState();
    // Makes sure the text to compare with holds a recipe and a computed value; two empty texts
    // would be equal as well and prove nothing.
    ASSERT_TRUE(before.contains(QStringLiteral("11:1:6")));
    ASSERT_TRUE(before.contains(QStringLiteral("11:DM:")));

    // a filter hides every mixture: the reload after a rename leaves the ingredient list empty
    data->cdsFeedMixtures.SetFilter(QStringLiteral("Name = 'ingen'"));
    data->cdsFeedMixtures.SetFiltered(true);
    rename(1, QStringLiteral("Ensilage, vall"));
    ASSERT_EQ(data->cdsFeedMixtures.RecordCount(), 0);
    EXPECT_EQ(data->cdsIngredientFeedStuffs.RecordCount(), 0);
    // "0" says that the ingredient list belongs to no mixture. A save must then leave the stored
    // recipe alone and not take the empty list for a recipe without ingredients.
    EXPECT_EQ(data->ParamIngredientId, QStringLiteral("0"));
    for (const char *mixture : {"099-0001-001", "099-0002-001"})
        ASSERT_TRUE(data->SaveMixture(QString::fromLatin1(mixture), false)) << mixture;
    EXPECT_EQ(mixtureState(), before);

    // a load that fails part-way does not count as the recipe either
    data->cdsFeedMixtures.SetFiltered(false);
    int posts = 0;
    // Mixture 11 has two ingredients, so failing the second post leaves one row in the list: a
    // half-loaded recipe that looks like a real one.
    data->cdsIngredientFeedStuffs.BeforePost = [&posts](platform::ds::DataSet &) {
        if (++posts == 2)
            throw platform::EDatabaseError(QStringLiteral("disk I/O error"));
    };
    EXPECT_FALSE(data->LoadIngredients(11));
    // Taken off before the save, which posts rows of its own when it reloads. The handler also
    // refers to the local counter and must not outlive it.
    data->cdsIngredientFeedStuffs.BeforePost = nullptr;
    EXPECT_EQ(data->cdsIngredientFeedStuffs.RecordCount(), 1);
    // The list holds one of the two rows. Stored as it stands it would drop feedstuff 2 from the
    // mixture, so the save has to go by the failed load and not by the row count.
    ASSERT_TRUE(data->SaveMixture(QStringLiteral("099-0001-001"), false));
    EXPECT_EQ(mixtureState(), before);
}

TEST_F(KeptEditsTest, ClearedFieldsOfTheListAreStoredAsEmpty)
{
    herdFeed(1, QStringLiteral("010-0001-001"), QStringLiteral("Korn"), false, {{QStringLiteral("DM"), 860}});
    const QString fields[] = {QStringLiteral("UserCode"), QStringLiteral("AdvisorComment"), QStringLiteral("LotNumber")};
    const auto fill = [this] {
        exec(QStringLiteral("UPDATE HerdFeedStuff SET UserCode = 'K1', AdvisorComment = 'Skördat sent', LotNumber = 7 "
                            "WHERE FeedStuffID = 1"));
    };
    // the field edit of the herd list, and the update of every changed feedstuff
    for (const bool all : {false, true}) {
        // Filled again on each pass because the first one empties the fields. The load follows,
        // since the module does not see an update made directly in the database.
        fill();
        loadHerd();
        ClientDataSet &t = data->cdsHerdFeedStuffs;
        ASSERT_TRUE(t.Locate(QStringLiteral("FeedStuffID"), 1));
        t.Edit();
        for (const QString &f : fields)
            t.FieldByName(f).Clear();
        if (all) {
            t.Post();
            ASSERT_TRUE(data->UpdateAndCalcFeedStuffs());
        } else {
            // Only UserCode is handed over, yet all three fields were cleared in the same edit, so
            // the whole record has to be stored and not just the named field.
            ASSERT_TRUE(data->ApplyFieldChange(&t.FieldByName(QStringLiteral("UserCode")), false));
        }
        for (const QString &f : fields) {
            const QVariant v = scalar(QStringLiteral("SELECT %1 FROM HerdFeedStuff WHERE FeedStuffID = 1").arg(f));
            // NULL and empty text both count as empty; what must not come back is the old value.
            EXPECT_TRUE(v.isNull() || v.toString().isEmpty()) << f.toStdString() << " all " << all << ": "
                                                              << v.toString().toStdString();
        }
    }
}

TEST_F(KeptEditsTest, APriceSetWhileAnotherRecordIsModifiedKeepsBoth)
{
    herdFeed(1, QStringLiteral("010-0001-001"), QStringLiteral("Korn"), false,
             {{QStringLiteral("DM"), 400}, {QStringLiteral("Price_Kg"), 100}});
    herdFeed(2, QStringLiteral("010-0002-001"), QStringLiteral("Havre"), false, {{QStringLiteral("DM"), 860}});
    loadHerd();
    // This is the record table, not the list the user edits. Posting to it directly leaves
    // feedstuff 2 changed and not yet stored when the price of feedstuff 1 is set.
    ClientDataSet &rec = data->cdsHerdFeedStuff;
    ASSERT_TRUE(rec.Locate(QStringLiteral("FeedStuffID"), 2));
    rec.Edit();
    rec.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Havre, egen"));
    rec.Post();
    ASSERT_TRUE(data->SetHerdParameterValue(250.0, 1, QStringLiteral("Price_Kg"), QStringLiteral("010-0001-001")));
    EXPECT_DOUBLE_EQ(stored(1, QStringLiteral("Price_Kg")).toDouble(), 250);
    // Read from the database: the price save reloads the tables, so a name that was only held in
    // memory would be gone by now.
    EXPECT_EQ(nameOf(2), QStringLiteral("Havre, egen"));
}

TEST_F(KeptEditsTest, MixtureRecordsEditedInTheListsAreStoredWithTheirMixture)
{
    twoMixtures();
    const QString before = mixtureState();
    // a mixture's name edited in the mixture list, then a feedstuff's field saved
    ClientDataSet &mixtures = data->cdsFeedMixtures;
    ASSERT_TRUE(mixtures.Locate(QStringLiteral("FeedStuffID"), 12));
    mixtures.Edit();
    mixtures.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Kraftfoder 2"));
    mixtures.Post();
    rename(1, QStringLiteral("Ensilage, vall"));
    EXPECT_EQ(nameOf(1), QStringLiteral("Ensilage, vall"));
    EXPECT_EQ(nameOf(12), QStringLiteral("Kraftfoder 2"));
    // Storing a new name must leave the recipe and the computed values as they were.
    EXPECT_EQ(mixtureState(), before);
    EXPECT_EQ(data->cdsFeedMixtures.Lookup(QStringLiteral("FeedStuffID"), 12, QStringLiteral("Name")).toString(),
              QStringLiteral("Kraftfoder 2"));
}

TEST_F(HerdChangesTest, APriceIsStoredWhereverTheValueListStands)
{
    // a shipped feed with a negative protein balance (PBVp20 -25 g/kg DM); the value list's
    // current row gives its value field that parameter's limits and editability
    loadHerd();
    qint64 id = 0;
    data->AddNorForFeedStuff(QStringLiteral("004-0001"), QString(), id);
    ASSERT_NE(id, 0);
    const QString formatted =
        scalar(QStringLiteral("SELECT FormattedFeedStuffID FROM HerdFeedStuff WHERE FeedStuffID = ?"), {id}).toString();
    ClientDataSet &list = data->cdsHerdParameterValues;
    ASSERT_TRUE(data->cdsHerdFeedStuffs.Locate(QStringLiteral("FeedStuffID"), id));
    struct Case {
        const char *current;   // the parameter the list stands on
        double max;
        bool readOnly;
        double price;
    };
    // Each pass stores a different price, so a value left from the pass before cannot satisfy the
    // checks. For DM_pct the price of 160 is also above the row's maximum of 100, on top of the
    // field being read-only.
    const Case cases[] = {
        {"DM", 1000, false, 150},          // 0 to 1000: the balance of -25 lies outside
        {"DM_pct", 100, true, 160},        // not editable: the value field is read-only
        {"PBVp20", 3000, true, 170},
        {"Price_Kg", 100000, false, 180},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.current);
        ASSERT_TRUE(list.Locate(QStringLiteral("FSTParameterID"), QString::fromLatin1(c.current)));
        Field &value = list.FieldByName(QStringLiteral("Value"));
        // These two checks confirm that the current row's limits are really in force on the shared
        // value field; without them a pass could succeed without meeting the case it is meant for.
        ASSERT_DOUBLE_EQ(value.MaxValue(), c.max);
        ASSERT_EQ(value.ReadOnly(), c.readOnly);
        ASSERT_TRUE(data->SetHerdParameterValue(c.price, id, QStringLiteral("Price_Kg"), formatted));
        EXPECT_DOUBLE_EQ(stored(id, QStringLiteral("Price_Kg")).toDouble(), c.price);
        // The balance must come through the reload unchanged: with the list on DM, -25 is below
        // the minimum of 0 and would be refused if it were checked against that row's limits.
        EXPECT_DOUBLE_EQ(stored(id, QStringLiteral("PBVp20")).toDouble(), -25);
        EXPECT_DOUBLE_EQ(
            data->cdsHerdFeedStuffs.Lookup(QStringLiteral("FeedStuffID"), id, QStringLiteral("Price_Kg")).toDouble(),
            c.price);
        // the value list shows the new values, the price and the negative balance
        ClientDataSet values;
        // A clone has a cursor of its own, so looking up the two values does not move the list.
        values.CloneCursor(list, false);
        // Both key fields are needed, because the list has a row for the same parameter under
        // every feedstuff.
        ASSERT_TRUE(values.Locate(QStringLiteral("FeedStuffID;FSTParameterID"), QVariantList{id, QStringLiteral("Price_Kg")}));
        EXPECT_DOUBLE_EQ(values.FieldByName(QStringLiteral("Value")).AsFloat(), c.price);
        ASSERT_TRUE(values.Locate(QStringLiteral("FeedStuffID;FSTParameterID"), QVariantList{id, QStringLiteral("PBVp20")}));
        EXPECT_DOUBLE_EQ(values.FieldByName(QStringLiteral("Value")).AsFloat(), -25);
    }
    EXPECT_EQ(messages.count(), 0);
}

// The offline database write-protected when the program started (its file and
// the -wal and -shm that a check at start left beside it): an entered price is
// refused as read-only. Once the files are writable again, the next one is
// stored through the component, and the program's own connection to the
// database takes writes as well.
TEST_F(HerdChangesTest, APriceRefusedOnAWriteProtectedDatabaseIsStoredOnceTheFileIsWritable)
{
    herdFeed(1, QStringLiteral("010-0001-001"), QStringLiteral("Korn"), false,
             {{QStringLiteral("DM"), 400}, {QStringLiteral("Price_Kg"), 100}});
    loadHerd();   // the component has used the database before
    // The module is closed before the file is protected, so that the new one below opens its
    // connections on a database it cannot write.
    data.reset();
    const QString file = QDir(settings.DBHost).filePath(QStringLiteral("NorForOffline.sqlite"));
    testsupport::ReadOnlyFile readOnly(file);
    // Some accounts, such as a superuser, may write to a protected file all the same; the case
    // cannot be set up there, so the test is skipped and not failed.
    if (!readOnly.held())
        GTEST_SKIP() << "no file here refuses writing to this process";
    {
        // Reading through a separate connection leaves the -wal and -shm files behind, which have
        // to exist before they can be protected in turn.
        platform::sql::Connection check;
        check.open(file);
        ASSERT_EQ(check.scalar(QStringLiteral("SELECT count(*) FROM HerdFeedStuff")).toInt(), 1);
    }
    testsupport::ReadOnlyFile readOnlyWal(file + QStringLiteral("-wal"));
    testsupport::ReadOnlyFile readOnlyShm(file + QStringLiteral("-shm"));
    data = std::make_unique<TNorForData>(settings);
    loadHerd();
    // the failure the herd table tells
    QString failure;
    try {
        data->SetHerdParameterValue(200.0, 1, QStringLiteral("Price_Kg"), QStringLiteral("010-0001-001"));
    } catch (const platform::Exception &e) {
        // The refusal arrives as an exception and not as a message box. If nothing were thrown,
        // the text would stay empty and the check below would fail.
        failure = e.message();
    }
    EXPECT_EQ(platform::sql::faultOfText(failure), platform::sql::StorageFault::ReadOnly) << failure.toStdString();

    // All three files are released, since SQLite in write-ahead mode also writes to the -wal and
    // -shm beside the database.
    readOnly.makeWritable();
    readOnlyWal.makeWritable();
    readOnlyShm.makeWritable();
    // The same module and the same call as before: the user can enter the price again without
    // restarting the program.
    EXPECT_TRUE(data->SetHerdParameterValue(200.0, 1, QStringLiteral("Price_Kg"), QStringLiteral("010-0001-001")));
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
    EXPECT_DOUBLE_EQ(stored(1, QStringLiteral("Price_Kg")).toDouble(), 200);
    // The module's own connection was first opened while the file was protected, so it must have
    // given up its read-only state for the update below to work.
    platform::sql::Connection &own = data->NorForDatabase().sqlConnection();
    EXPECT_FALSE(own.readOnlyFile());
    EXPECT_NO_THROW(own.exec(QStringLiteral("UPDATE HerdFeedStuff SET Name = ? WHERE FeedStuffID = 1"), {QStringLiteral("Korn B")}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM HerdFeedStuff WHERE FeedStuffID = 1")).toString(), QStringLiteral("Korn B"));
}
