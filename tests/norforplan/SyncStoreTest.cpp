// The NorFor servers of our component: two machines (two offline databases) exchanging one herd's
// feedstuffs through the server store, as the synchronisation dialog calls the component.

#include "ComponentFixture.h"
#include "norforplan/ComponentTexts.h"
#include "norforplan/ServerStore.h"
#include "platform/sql/Connection.h"

#include <QSqlRecord>

#include <sqlite3.h>

#include <chrono>
#include <future>
#include <thread>

using namespace nftest;
using namespace norforplan;

namespace {

const qint64 kHerd = herdKey(5, 10050);
const QString kToken = QStringLiteral("token-5-10050");

class SyncStoreTest : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        other = makeClient("second");
        otherLogin = other->Login(752);
    }

    static QString addFeed(ComXmlClient &c, const QString &login, const QString &norForId, const QString &name = {})
    {
        auto reply = read(c.AddNorForFeedStuff(login, kHerd, norForId, name, {}));
        return reply->GetTable("HerdFeedStuff")->FieldByName("FormattedFeedStuffID").AsString();
    }

    // The herd's rows of the three tables, as text, by formatted id (ids left out: a machine may renumber).
    QStringList snapshot(ComXmlClient &c)
    {
        QStringList out;
        QSqlQuery q(c.Database().connection());
        q.exec("SELECT * FROM HerdFeedStuff ORDER BY FormattedFeedStuffID");
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                if (q.record().fieldName(i) != "FeedStuffID")
                    row << q.record().fieldName(i) + "=" + q.value(i).toString();
            out << row.join("|");
        }
        q.exec("SELECT h.FormattedFeedStuffID, v.FSTParameterID, v.OriginID, v.Value FROM HerdParameterValue v "
               "JOIN HerdFeedStuff h ON h.FeedStuffID = v.FeedStuffID ORDER BY 1, 2");
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                      QString::number(q.value(3).toDouble(), 'g', 17));
        q.exec("SELECT m.FormattedFeedStuffID, f.FormattedFeedStuffID, i.Amount, i.MixOrder FROM Ingredient i "
               "JOIN HerdFeedStuff m ON m.FeedStuffID = i.FeedMixtureID JOIN HerdFeedStuff f ON f.FeedStuffID = "
               "i.FeedStuffID ORDER BY 1, 2");
        while (q.next())
            out << QStringLiteral("%1 <- %2 %3 %4").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                         q.value(3).toString());
        return out;
    }

    // Sets a parameter value as the feedstuff window does.
    static void setValue(ComXmlClient &c, const QString &login, const QString &formatted, const QString &parameter,
                         double value)
    {
        auto doc = read(c.GetHerdFeedStuff(login, kHerd, formatted, {}));
        TDNDataSetTable &v = *doc->GetTable("HerdParameterValue");
        ASSERT_TRUE(v.Locate("FSTParameterID", parameter));
        v.Edit();
        v.FieldByName("Value").SetAsFloat(value);
        v.Post();
        ASSERT_TRUE(doc->UpdateData());
        c.UpdateHerdFeedStuffs(login, kHerd, doc->XML, {});
    }

    double valueOf(ComXmlClient &c, const QString &login, const QString &formatted, const QString &parameter)
    {
        auto doc = read(c.GetHerdFeedStuff(login, kHerd, formatted, {parameter}));
        TDNDataSetTable &v = *doc->GetTable("HerdParameterValue");
        return v.Locate("FSTParameterID", parameter) ? v.FieldByName("Value").AsFloat() : NAN;
    }

    // A new two-ingredient mixture through the documents.
    static QString mixture(ComXmlClient &c, const QString &login, const QString &a, const QString &b)
    {
        auto header = read(c.GetEmptyDataSet("HerdFeedStuffDataset"));
        TDNDataSetTable &h = *header->GetTable("HerdFeedStuff");
        h.Append();
        h.FieldByName("FeedStuffID").SetAsFloat(-1);
        h.FieldByName("FeedGroupID").SetAsFloat(99);
        h.FieldByName("FeedTypeID").SetAsFloat(1);
        h.FieldByName("HerdID").SetAsFloat(double(kHerd));
        h.FieldByName("Name").SetAsString("TMR");
        h.FieldByName("FeedCode").SetAsInteger(1);
        h.FieldByName("ProcessingID").SetAsFloat(1);
        h.FieldByName("SequenceNumber").SetAsInteger(1);
        h.FieldByName("FormattedFeedStuffID").SetAsString("000-0000-000");
        h.FieldByName("CountryID").SetAsString("SE");
        h.Post();
        EXPECT_TRUE(header->UpdateData());
        auto recipe = read(c.GetEmptyDataSet("RecipeDataset"));
        TDNDataSetTable &r = *recipe->GetTable("Ingredient");
        int order = 0;
        for (const QString &f : {a, b}) {
            auto feed = read(c.GetHerdFeedStuff(login, kHerd, f, {}));
            r.Append();
            r.FieldByName("FeedMixtureID").SetAsFloat(-1);
            r.FieldByName("FeedStuffID").SetAsFloat(feed->GetTable("HerdFeedStuff")->FieldByName("FeedStuffID").AsFloat());
            r.FieldByName("Amount").SetAsFloat(5);
            r.FieldByName("MixOrder").SetAsInteger(++order);
            r.Post();
        }
        EXPECT_TRUE(recipe->UpdateData());
        auto reply = read(c.NewMixture(login, kHerd, header->XML, recipe->XML));
        return reply->GetTable("HerdFeedStuff")->FieldByName("FormattedFeedStuffID").AsString();
    }

    std::unique_ptr<ComXmlClient> other;
    QString otherLogin;
};

// The program's rewrite of a service error (its synchronisation dialog), enough to see the text reads well.
QString rewritten(QString text)
{
    auto once = [&](const QString &what, const QString &by) {
        const qsizetype at = text.indexOf(what, 0, Qt::CaseInsensitive);
        if (at >= 0)
            text.replace(at, what.size(), by);
    };
    once("Error - DB:", "");
    once("ExceptionType:", "");
    once("HerdNotAuthorizedByToken", "");
    once("token", "nyckel");
    text.replace("Herdid", "Bes.nr", Qt::CaseInsensitive);
    once("message=The", "");
    once("is not authorized by the token", "behörighet saknas");
    return text.trimmed();
}

} // namespace

TEST_F(SyncStoreTest, TheStoreRenumbersABatchBothMachinesCreated)
{
    EXPECT_EQ(addFeed(*client, login, "008-0001", "Korn A"), "008-0001-001");
    EXPECT_EQ(addFeed(*other, otherLogin, "008-0001", "Korn B"), "008-0001-001");
    const QString silage = addFeed(*other, otherLogin, "001-0002");
    const QString tmr = mixture(*other, otherLogin, "008-0001-001", silage);

    auto first = read(client->Synchronize(kToken, {kHerd}), 30);
    EXPECT_EQ(first->GetTable("ChangedHerdFeedStuff")->RecordCount(), 0);
    EXPECT_EQ(first->GetTable("HerdFeedStuff")->RecordCount(), 0);

    auto second = read(other->Synchronize(kToken, {kHerd}), 30);
    TDNDataSetTable &changed = *second->GetTable("ChangedHerdFeedStuff");
    ASSERT_EQ(changed.RecordCount(), 1);
    changed.First();
    EXPECT_EQ(changed.FieldByName("HerdID").AsLargeInt(), kHerd);
    EXPECT_EQ(changed.FieldByName("OldFormattedFeedStuffID").AsString(), "008-0001-001");
    EXPECT_EQ(changed.FieldByName("NewFormattedFeedStuffID").AsString(), "008-0001-002");
    EXPECT_EQ(second->GetTable("HerdFeedStuff")->RecordCount(), 0);
    // the second machine now holds both batches, its mixture names its own one
    EXPECT_EQ(read(other->GetHerdFeedStuff(otherLogin, kHerd, "008-0001-001", {}))
                  ->GetTable("HerdFeedStuff")->FieldByName("Name").AsString(), "Korn A");
    auto recipe = read(other->GetRecipe(otherLogin, kHerd, tmr));
    EXPECT_TRUE(recipe->GetTable("Ingredient")->Locate("FormattedFeedStuffID", "008-0001-002"));

    // the first machine receives everything; both hold the same herd now
    client->Synchronize(kToken, {kHerd});
    EXPECT_EQ(snapshot(*client), snapshot(*other));
    auto mixed = read(client->GetRecipe(login, kHerd, tmr));
    EXPECT_TRUE(mixed->GetTable("Ingredient")->Locate("FormattedFeedStuffID", "008-0001-002"));
    EXPECT_EQ(read(client->GetHerdFeedStuff(login, kHerd, "008-0001-002", {}))
                  ->GetTable("HerdFeedStuff")->FieldByName("Name").AsString(), "Korn B");
}

TEST_F(SyncStoreTest, OlderChangesAreRejectedAndTheNewerValuesDownloaded)
{
    const QString barley = addFeed(*client, login, "008-0001");
    client->Synchronize(kToken, {kHerd});
    other->DownloadOnly(kToken, {kHerd});
    setValue(*client, login, barley, "DM", 870);
    setValue(*other, otherLogin, barley, "DM", 820);
    client->Synchronize(kToken, {kHerd});

    auto reply = read(other->Synchronize(kToken, {kHerd}), 30);
    TDNDataSetTable &rejected = *reply->GetTable("HerdFeedStuff");
    ASSERT_EQ(rejected.RecordCount(), 1);
    rejected.First();
    EXPECT_EQ(rejected.FieldByName("FormattedFeedStuffID").AsString(), barley);
    EXPECT_EQ(rejected.FieldByName("HerdID").AsLargeInt(), kHerd);
    EXPECT_EQ(valueOf(*other, otherLogin, barley, "DM"), 870);

    // a download keeps what was changed here while the store holds nothing newer
    setValue(*other, otherLogin, barley, "DM", 845);
    other->DownloadOnly(kToken, {kHerd});
    EXPECT_EQ(valueOf(*other, otherLogin, barley, "DM"), 845);
    other->Synchronize(kToken, {kHerd});
    client->DownloadOnly(kToken, {kHerd});
    EXPECT_EQ(valueOf(*client, login, barley, "DM"), 845);

    // a deletion travels too
    client->DeleteHerdFeedStuff(login, kHerd, barley);
    client->Synchronize(kToken, {kHerd});
    other->DownloadOnly(kToken, {kHerd});
    EXPECT_TRUE(errorOf([&] { other->GetHerdFeedStuff(otherLogin, kHerd, barley, {}); }).contains("FeedStuffNotFound"));
}

TEST_F(SyncStoreTest, ClearingTheLocalDatabaseAndDownloadingLosesNothing)
{
    const QString barley = addFeed(*client, login, "008-0001", "Korn");
    const QString silage = addFeed(*client, login, "001-0001", "Vallensilage");
    setValue(*client, login, barley, "DM", 860);
    mixture(*client, login, barley, silage);
    client->Synchronize(kToken, {kHerd});
    const QStringList before = snapshot(*client);
    ASSERT_GT(before.size(), 100);

    client->ClearLocalDatabase();
    EXPECT_TRUE(snapshot(*client).isEmpty());
    EXPECT_TRUE(errorOf([&] { client->GetHerdFeedStuff(login, kHerd, barley, {}); }).contains("FeedStuffNotFound"));
    auto reply = read(client->DownloadOnly(kToken, {kHerd}), 30);
    EXPECT_EQ(reply->GetTable("ChangedHerdFeedStuff")->RecordCount(), 0);
    EXPECT_EQ(snapshot(*client), before);
    // and the basic data are there again
    EXPECT_EQ(read(client->GetBasicData(login), 200)->TableCount(), 26);
}

TEST_F(SyncStoreTest, TokensThatDoNotCoverAHerdStopTheRunBeforeAnythingMoves)
{
    const qint64 neighbour = herdKey(5, 10051);
    addFeed(*client, login, "008-0001");
    client->Store().limitToken("limited", {kHerd});
    const QString error = errorOf([&] { client->Synchronize("limited", {kHerd, neighbour}); });
    EXPECT_TRUE(error.contains("HerdNotAuthorizedByToken")) << error.toStdString();
    EXPECT_EQ(rewritten(error), QString::fromUtf8("nyckel: Bes.nr 5-10051 behörighet saknas"));
    EXPECT_EQ(client->Store().connection().scalar("SELECT COUNT(*) FROM StoreHerdFeedStuff").toInt(), 0);
    EXPECT_EQ(scalar(*client, "SELECT COUNT(*) FROM HerdFeedStuff WHERE IsSyncDirty = 1").toInt(), 1);

    client->Store().setDenied(neighbour, true);
    EXPECT_TRUE(errorOf([&] { client->DownloadOnly(kToken, {neighbour}); }).contains("HerdNotAuthorizedByToken"));
    EXPECT_TRUE(errorOf([&] { client->Synchronize(kToken, {herdKey(100, 1)}); }).contains("HerdNotAuthorizedByToken"));
    EXPECT_EQ(rewritten(errorOf([&] { client->Synchronize("  ", {kHerd}); })), "Nyckel saknas eller är ogiltig");

    // no herd chosen (-1, or the placeholder of a user category): only the reference data
    for (qint64 none : {qint64(-1), qint64(1987654), qint64(90123456)}) {
        SCOPED_TRACE(none);
        auto reply = read(client->Synchronize("limited", {none}), 30);
        EXPECT_EQ(reply->GetTable("HerdFeedStuff")->RecordCount(), 0);
        EXPECT_EQ(reply->GetTable("ChangedHerdFeedStuff")->RecordCount(), 0);
        EXPECT_EQ(client->Store().connection().scalar("SELECT COUNT(*) FROM StoreHerdFeedStuff").toInt(), 0);
        EXPECT_TRUE(errorOf([&] { read(client->DownloadOnly("limited", {none}), 30); }).isEmpty());
    }

    // the program reads the reply over its empty "HerdFeedStuffDataSet" document
    TDotNetDataSet rejected;
    rejected.TablesClosedAfterGet = false;
    rejected.XML = client->GetEmptyDataSet("HerdFeedStuffDataSet");
    ASSERT_TRUE(rejected.GetData(false));
    rejected.XML = client->Synchronize(kToken, {kHerd});
    ASSERT_TRUE(rejected.GetData(true));
    EXPECT_NE(rejected.GetTable("ChangedHerdFeedStuff"), nullptr);
    EXPECT_EQ(client->Store().connection().scalar("SELECT COUNT(*) FROM StoreHerdFeedStuff").toInt(), 1);
}

TEST_F(SyncStoreTest, OurComponentNeverHasANewerVersion)
{
    EXPECT_FALSE(client->IsNewVersionAvailable(kToken));
    EXPECT_FALSE(client->IsNewVersionFetched(kToken));
    EXPECT_TRUE(client->GetNewSoftwareLines(kToken).isEmpty());
    EXPECT_FALSE(client->GetVersion().isEmpty());
}

namespace {
// Another process's writer on the store: takes the write lock, writes, and
// holds it for a while, or until it goes, before it commits.
class StoreWriter {
public:
    // holdMs < 0: held until the writer goes
    StoreWriter(const QString &file, int holdMs)
    {
        std::promise<void> locked;
        auto taken = locked.get_future();
        thread_ = std::thread([file, holdMs, &locked, release = release_.get_future()] {
            sqlite3 *db = nullptr;
            sqlite3_open(file.toUtf8().constData(), &db);
            sqlite3_exec(db, "BEGIN IMMEDIATE; DELETE FROM StoreHerdFeedStuff WHERE FeedStuffID = -99;", nullptr, nullptr, nullptr);
            locked.set_value();
            if (holdMs < 0)
                release.wait();
            else
                release.wait_for(std::chrono::milliseconds(holdMs));
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        });
        taken.wait();
    }
    ~StoreWriter()
    {
        release_.set_value();
        thread_.join();
    }

private:
    std::promise<void> release_;
    std::thread thread_;
};
} // namespace

TEST_F(SyncStoreTest, ABusyStoreIsWaitedForAndALockedOneFailsInTheComponentsErrorForm)
{
    addFeed(*client, login, "008-0001");
    const QString storeFile = client->Store().fileName();
    client->Store().connection();   // the store file exists

    // The other writer finishes within the busy time-out: the run waits for it.
    {
        StoreWriter writer(storeFile, 400);
        EXPECT_TRUE(errorOf([&] { client->Synchronize(kToken, {kHerd}); }).isEmpty());
    }
    EXPECT_EQ(client->Store().connection().scalar("SELECT COUNT(*) FROM StoreHerdFeedStuff").toInt(), 1);

    // Locked past the time-out: the error reads as every component error, and nothing local is lost.
    addFeed(*client, login, "008-0002");
    sqlite3_busy_timeout(client->Store().connection().handle(), 100);
    QString error;
    {
        StoreWriter writer(storeFile, -1);   // locked until the run has failed
        error = errorOf([&] { client->Synchronize(kToken, {kHerd}); });
    }
    EXPECT_TRUE(error.startsWith("ExceptionType:Systemerror errorDescription=")) << error.toStdString();
    EXPECT_TRUE(error.contains("locked", Qt::CaseInsensitive)) << error.toStdString();
    EXPECT_EQ(scalar(*client, "SELECT COUNT(*) FROM HerdFeedStuff WHERE IsSyncDirty = 1").toInt(), 1);
    EXPECT_EQ(client->Store().connection().scalar("SELECT COUNT(*) FROM StoreHerdFeedStuff").toInt(), 1);
}
