// A synchronisation run end to end against the program's NorFor Plan
// component: a second machine's batch forces a renumbering that reaches the
// herd database, then clearing the local database and downloading restores
// every feedstuff.
#include "SyncFixture.h"

#include "norfor/xml/DotNetDataSet.h"
#include "norforplan/ComXmlClient.h"

using namespace synctest;

namespace {

// Runs the synchronisation against the program's component with two machines, each with a local
// store of its own and both with the same server store. A test adds feedstuffs through clients of
// its own, starts the run and reads the herd database, the herd register and the component's
// stores back. The run's component is released before a client opens the same local folder and
// created again before StartSynchronize. kHerd is the key of herd 1-5084: 1 * 1000000 + 5084.
const qint64 kHerd = 1005084;

class ComponentRunTest : public SyncFixture {
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        SetSyncComponentFactory([this] { return NewComXmlSyncComponent(settings(QStringLiteral("local"))); });
        // A component the run already holds is let go first, so that the one created next comes
        // from the factory set above.
        run->ReleaseComponent();
        ASSERT_TRUE(run->CreateComponent());
    }

    // Only dbHost depends on `machine`; the server path is the same for both names. What "other"
    // adds is therefore unknown to "local" until each has synchronised with the common store.
    norforplan::ComponentSettings settings(const QString &machine) const
    {
        norforplan::ComponentSettings s = SyncComponentSettings(*globals);
        s.dbHost = dir.file(QStringLiteral("norfor/") + machine);
        QDir().mkpath(s.dbHost);
        s.serverStorePath = dir.file(QStringLiteral("server/NorForServer.sqlite"));
        s.referenceDataDir = testsupport::sourceDir() + QStringLiteral("/data/norfor");
        return s;
    }

    // Parses a reply of the component into a data set the caller owns. A document that cannot be
    // read marks the test as failed, but the data set is still returned.
    static std::unique_ptr<TDotNetDataSet> read(const QString &xml)
    {
        auto ds = std::make_unique<TDotNetDataSet>();
        ds->MaxStringLength = 50;
        ds->TablesClosedAfterGet = false;
        ds->XML = xml;
        EXPECT_TRUE(ds->GetData(true));
        return ds;
    }

    // Logs in, adds a feedstuff of herd kHerd and returns the full number the component gave it,
    // read from the reply: 008-0001 comes back as 008-0001-001 in an empty store.
    static QString addFeed(norforplan::ComXmlClient &c, const QString &norForId, const QString &name)
    {
        const QString login = c.Login(752);
        auto reply = read(c.AddNorForFeedStuff(login, kHerd, norForId, name, {}));
        return reply->GetTable(QStringLiteral("HerdFeedStuff"))->FieldByName(QStringLiteral("FormattedFeedStuffID")).AsString();
    }

    // Looks one full number up in the client's local store and returns its name, which tells the
    // tests which machine's batch holds that number.
    static QString nameOf(norforplan::ComXmlClient &c, const QString &id)
    {
        const QString login = c.Login(752);
        return read(c.GetHerdFeedStuff(login, kHerd, id, {}))
            ->GetTable(QStringLiteral("HerdFeedStuff"))
            ->FieldByName(QStringLiteral("Name"))
            .AsString();
    }
};

} // namespace

TEST_F(ComponentRunTest, RenumberedBatchReachesTheHerdAndClearThenDownloadRestoresIt)
{
    ASSERT_TRUE(addHerd(1, 5084, QStringLiteral("Ekgården")));
    {
        // The other machine has to synchronise first: its Korn B then holds 008-0001-001 on the
        // server before the local machine's batch arrives.
        norforplan::ComXmlClient other(settings(QStringLiteral("other")));
        EXPECT_EQ(addFeed(other, QStringLiteral("008-0001"), QStringLiteral("Korn B")), QStringLiteral("008-0001-001"));
        other.Synchronize(QStringLiteral("T"), {kHerd});
    }
    run->ReleaseComponent();
    {
        norforplan::ComXmlClient local(settings(QStringLiteral("local")));
        // The local store has not seen Korn B, so Korn A gets the same number 008-0001-001. This
        // collision is what forces the renumbering.
        EXPECT_EQ(addFeed(local, QStringLiteral("008-0001"), QStringLiteral("Korn A")), QStringLiteral("008-0001-001"));
    }
    ASSERT_TRUE(run->CreateComponent());
    // A herd row that refers to Korn A by its first number; the run has to rewrite it when the
    // component moves Korn A to 008-0001-002.
    db.CurBesConnection->exec(
        QStringLiteral("INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (202601, 1, 1, '008-0001-001')"));

    run->ChosenHerds = {QStringLiteral("1-5084  Ekgården")};
    run->EditToken = true;
    ui.tokens.push_back(QStringLiteral("T"));
    EXPECT_TRUE(run->StartSynchronize());
    EXPECT_EQ(run->ReportLines, (QStringList{QStringLiteral("Fodermedel med ändrade partinummer:"),
                                             QStringLiteral("\tBes.\tFoder"),
                                             QStringLiteral("\t1-5084\t8-1-1 ändrad till 8-1-2")}));
    QSqlQuery q = db.CurBesConnection->query(QStringLiteral("SELECT IDFODNR FROM rv_besffod"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("008-0001-002"));
    EXPECT_FALSE(common(QStringLiteral("SELECT DTLASTSYNC FROM rv_besreg WHERE IDBESNR = 5084")).isNull());

    // Clear, then download only: both batches come back from the servers.
    run->ClearLocalDb = true;
    run->OnlyDownload = true;
    // The second run asks for a token again, so another one is queued, and mrOk answers the
    // question asked before the local database is cleared.
    ui.tokens.push_back(QStringLiteral("T"));
    messages.clear();
    messages.answer(mrOk);
    EXPECT_TRUE(run->StartSynchronize());
    EXPECT_EQ(messages.at(0).text.left(20), QStringLiteral("Detta kommer att rad"));
    EXPECT_TRUE(run->ReportLines.isEmpty());
    run->ReleaseComponent();
    norforplan::ComXmlClient local(settings(QStringLiteral("local")));
    // The names show that the collision was settled for good: Korn B kept batch 001 and the local
    // Korn A came back as batch 002.
    EXPECT_EQ(nameOf(local, QStringLiteral("008-0001-001")), QStringLiteral("Korn B"));
    EXPECT_EQ(nameOf(local, QStringLiteral("008-0001-002")), QStringLiteral("Korn A"));
}

// The run must end in one message, leave the herd's synchronisation time unset and keep the
// feedstuff that was added locally.
TEST_F(ComponentRunTest, AFailureInTheComponentIsShownAndNothingLocalIsLost)
{
    ASSERT_TRUE(addHerd(1, 5084, QStringLiteral("Ekgården")));
    run->ReleaseComponent();
    {
        norforplan::ComXmlClient local(settings(QStringLiteral("local")));
        addFeed(local, QStringLiteral("008-0001"), QStringLiteral("Korn A"));
    }
    // The server store is damaged.
    QDir().mkpath(dir.file(QStringLiteral("server")));
    QFile store(dir.file(QStringLiteral("server/NorForServer.sqlite")));
    ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Bytes without SQLite's file header, so opening the store as a database fails instead of
    // giving an empty one.
    store.write(QByteArray(8192, 'x'));
    store.close();
    ASSERT_TRUE(run->CreateComponent());

    run->ChosenHerds = {QStringLiteral("1-5084  Ekgården")};
    run->EditToken = true;
    ui.tokens.push_back(QStringLiteral("T"));
    messages.clear();
    run->StartSynchronize();
    // Asserted rather than expected, since the next line reads message 0; on failure the texts
    // that did come are printed.
    ASSERT_EQ(messages.count(), 1) << messages.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(messages.at(0).text.contains(QStringLiteral("Systemerror"))) << messages.at(0).text.toStdString();
    EXPECT_TRUE(common(QStringLiteral("SELECT DTLASTSYNC FROM rv_besreg WHERE IDBESNR = 5084")).isNull());
    run->ReleaseComponent();
    QFile::remove(store.fileName());   // a repaired store (the feedstuff look-up checks the herd's rights there)
    norforplan::ComXmlClient local(settings(QStringLiteral("local")));
    EXPECT_EQ(nameOf(local, QStringLiteral("008-0001-001")), QStringLiteral("Korn A"));
}
