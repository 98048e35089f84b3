// A synchronisation run with the component's double: confirmations, token,
// version check, herd ids, stamps and endings.
#include "SyncFixture.h"

#include <QFileInfo>

using namespace synctest;

namespace {
// Compared in full with the dialog's text, including each \r that breaks a line, so a change of
// wording in the run must be repeated here.
const QString kClearQuestion = QStringLiteral(
    "Detta kommer att radera all data i alla\rbesättningars fodermedelstabeller!\r\rVill du fortsätta?");
const QString kFetchOnlyQuestion = QStringLiteral(
    "Du har bara behörighet att hämta data till besättningars fodermedelstabeller!\r\r"
    "Vill du fortsätta med enbart hämtning?");
} // namespace

// Both questions are put before the token, the component and the server come into play. A cancel
// must therefore leave no trace but a Start button that works again and an empty status line.
TEST_F(SyncFixture, CancelledConfirmationsEndBeforeAnythingRuns)
{
    struct Case {
        bool clear;
        QString user;
        QString question;
    };
    // The fetch-only user is written in capitals here and as bws1 in the next test; both must lead
    // to the same question, so the case of the name may not matter.
    const Case cases[] = {{true, QStringLiteral("bwa1"), kClearQuestion},
                          {false, QStringLiteral("BWS9"), kFetchOnlyQuestion}};
    for (const Case &c : cases) {
        // The fixture is shared by both rows, so the records that are counted per row are emptied
        // first. component.calls and server.requests are left alone because they must stay empty
        // throughout.
        messages.clear();
        ui.startEnabled.clear();
        login(c.user, QStringLiteral("p"));
        run->ClearLocalDb = c.clear;
        // Queued before the run starts, since StartSynchronize asks its question inside the call
        // and returns only when it has the answer.
        messages.answer(mrCancel);
        EXPECT_FALSE(run->StartSynchronize());
        EXPECT_FALSE(run->Result);
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.at(0).text, c.question);
        EXPECT_EQ(messages.at(0).kind, mtConfirmation);
        // Exactly two changes are allowed: locked as the run begins, released as it ends. A path
        // that returned early without the release would leave the user with a dead button.
        EXPECT_EQ(ui.startEnabled, (QList<bool>{false, true}));
        EXPECT_EQ(ui.statuses.last(), QString());
        EXPECT_TRUE(component.calls.isEmpty());
        EXPECT_TRUE(server.requests.isEmpty());
    }
}

// With no herd chosen the run still sends a list of one id, and the user name decides which. For
// example ba12 gives -1 and bk12 gives 1987654. The name also decides between DownloadOnly and
// Synchronize.
TEST_F(SyncFixture, FetchOnlyUserDownloadsAfterConfirmingAndNoHerdSendsThePlaceholder)
{
    struct Case {
        QString user;
        qint64 placeholder;
        QString call;
    };
    const Case cases[] = {{QStringLiteral("bws1"), 90123456, QStringLiteral("DownloadOnly")},
                          {QStringLiteral("ba12"), -1, QStringLiteral("Synchronize")},
                          {QStringLiteral("bk12"), 1987654, QStringLiteral("Synchronize")}};
    for (const Case &c : cases) {
        component.calls.clear();
        messages.clear();
        login(c.user, QString());
        // EditToken makes the run ask the window for the token instead of the service. That is why
        // the empty password does no harm and server.requests stays empty.
        run->EditToken = true;
        ui.tokens.push_back(QStringLiteral("HANDTOKEN"));
        // The other two users get no question, so no answer is queued for them.
        if (c.user == QLatin1String("bws1"))
            messages.answer(mrOk);
        EXPECT_TRUE(run->StartSynchronize()) << c.user.toStdString();
        // Looks at the last call because the version check is recorded ahead of the exchange.
        EXPECT_EQ(component.calls.last(), c.call);
        EXPECT_EQ(component.herds, (QList<qint64>{c.placeholder}));
        EXPECT_EQ(component.token, QStringLiteral("HANDTOKEN"));
        EXPECT_EQ(messages.last().text, QStringLiteral("Synkronisering klar!"));
        EXPECT_TRUE(server.requests.isEmpty());
    }
    // closes is not reset between the rows: three successful runs, one close per run.
    EXPECT_EQ(ui.closes, 3);
    EXPECT_TRUE(ui.statuses.contains(QStringLiteral("Synkronisering klar")));
}

TEST_F(SyncFixture, WithoutTokenTheRunStops)
{
    run->EditToken = true;
    // nullopt plays a user who cancels the key dialog. The run must end with the message about the
    // missing key before it touches the component.
    ui.tokens.push_back(std::nullopt);
    EXPECT_FALSE(run->StartSynchronize());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).text, QStringLiteral("Synkronisering kan ej utföras pga av saknad nyckel!"));
    EXPECT_TRUE(component.calls.isEmpty());

    // No login at all: the login dialog is offered, cancelled, and the run goes on without token.
    messages.clear();
    run->EditToken = false;
    EXPECT_FALSE(run->StartSynchronize());
    // ui.logins is empty, and LoginDialog then returns false, so a cancelled login needs no
    // scripted answer. The outcome is the same message as for a cancelled key.
    EXPECT_EQ(ui.loginsShown, 1);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Synkronisering kan ej utföras pga av saknad nyckel!")});
    EXPECT_TRUE(server.requests.isEmpty());
}

// Follows a refused login from the service's answer, through the login dialog, to the stored new
// password. The run doesn't carry on in the same call: it starts the window's timer and returns.
TEST_F(SyncFixture, FailedTokenShowsTheLoginAndRestartsWithBit3)
{
    login(QStringLiteral("bwa1"), QStringLiteral("fel"));
    // The refusal comes with HTTP status 200 as an ordinary result, so the run can recognise it by
    // its text alone.
    server.handler = [](const soaptest::Request &) {
        return soaptest::Answer{200, "OK",
                                soaptest::ResultEnvelope(QStringLiteral("http://webservice.brunvall.se/v2"),
                                                         QStringLiteral("GetNorForToken"),
                                                         QStringLiteral("Error - DB: Invalid user credentials for bwa1"))};
    };
    // 8 is 1 << 3, that is bit 3 by itself.
    run->Flags = 8;
    ui.logins.push_back({true, QStringLiteral("bwa1"), QStringLiteral("rätt")});
    // False although the new login was accepted, because this call exchanged nothing.
    // RunUi::StartTimer just counts, so no second run follows in the test and component.calls
    // stays empty.
    EXPECT_FALSE(run->StartSynchronize());
    EXPECT_EQ(ui.loginsShown, 1);
    EXPECT_EQ(ui.timerStarts, 1);
    EXPECT_EQ(globals->WebServicePassword, QStringLiteral("rätt"));
    EXPECT_TRUE(component.calls.isEmpty());
    // The new login was stored.
    globals->WebServicePassword.clear();
    // The password in memory was emptied first, so the value found afterwards can only have come
    // from the secret store.
    EXPECT_TRUE(globals->ReadWebServiceLogin());
    EXPECT_EQ(globals->WebServicePassword, QStringLiteral("rätt"));
}

// Three runs on one fixture: a new version with installation lines stops the run, one without
// lines gives a warning and goes on, and one already fetched goes on without asking for lines.
TEST_F(SyncFixture, NewVersionWithInstallationLinesShowsManualInstructionsAndStops)
{
    run->EditToken = true;
    ui.tokens.push_back(QStringLiteral("T"));
    component.newVersion = true;
    component.softwareLines = {QStringLiteral("setup.exe /quiet")};
    EXPECT_FALSE(run->StartSynchronize());
    // The list ends at GetNewSoftwareLines: once there are installation lines, neither
    // GetEmptyDataSet nor Synchronize may be called.
    EXPECT_EQ(component.calls, (QStringList{"IsNewVersionAvailable", "IsNewVersionFetched", "GetNewSoftwareLines"}));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Ny version finns tillgänglig")});
    EXPECT_EQ(ui.shownCaption, QStringLiteral("Installationsanvisning!"));
    const QString file = TSynchronizeRun::InstallationFile();
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("uppdnorf.bat"));
    // The batch file is written to the cache folder, and the instructions shown must name that
    // same path, with the platform's own separators.
    EXPECT_EQ(QFileInfo(file).absolutePath(), platform::paths::cacheDir());
    EXPECT_EQ(ui.shownLines,
              (QStringList{QStringLiteral("En ny version av NorFor Plan har laddats ner till din dator"), QString(),
                           QStringLiteral("Gör följande för att installera den:"),
                           QStringLiteral("1) Stäng av synkroniseringen."),
                           QStringLiteral("2) Se till att du är inloggad som administratör."),
                           QStringLiteral("3) Kör filen ") + QDir::toNativeSeparators(file)
                               + QStringLiteral(" (kör som administratör)")}));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Each line is closed with \n: the single line "setup.exe /quiet" becomes "setup.exe
    // /quiet\n".
    EXPECT_EQ(f.readAll(), QByteArray("setup.exe /quiet\n"));

    // Without lines the run warns and goes on; a fetched version is not fetched again.
    component.calls.clear();
    messages.clear();
    component.softwareLines.clear();
    // AskToken takes the answer out of the queue, so every run that edits its token needs a new
    // one.
    ui.tokens.push_back(QStringLiteral("T"));
    EXPECT_TRUE(run->StartSynchronize());
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("Ny version finns tillgänglig"),
                                             QStringLiteral("Synkronisering bör ske före uppgradering!"),
                                             QStringLiteral("Synkronisering klar!")}));
    component.calls.clear();
    component.fetched = true;
    ui.tokens.push_back(QStringLiteral("T"));
    run->Flags = 8;
    messages.clear();
    EXPECT_TRUE(run->StartSynchronize());
    // GetNewSoftwareLines is missing from the list because IsNewVersionFetched answered true.
    EXPECT_EQ(component.calls, (QStringList{"IsNewVersionAvailable", "IsNewVersionFetched",
                                            "GetEmptyDataSet HerdFeedStuffDataSet", "Synchronize"}));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Ny version finns tillgänglig")});   // bit 3: no final message
}

// Takes the herds from the list on screen to the ids sent, and from there to the marks (KDAPPL2)
// and stamps (DTLASTSYNC) in rv_besreg. A second run with fewer flags shows which part depends on
// bit 1.
TEST_F(SyncFixture, ChosenHerdsAreSentKeptAndStamped)
{
    ASSERT_TRUE(addHerd(1, 5084, QStringLiteral("Ekgården")));
    ASSERT_TRUE(addHerd(2, 33, QStringLiteral("Backa")));
    ASSERT_TRUE(addHerd(3, 700, QStringLiteral("Lund")));
    // Herd 3 carries a mark from before, which LoadHerds must turn into a choice.
    db.CommonConnection->exec(QStringLiteral("UPDATE rv_besreg SET KDAPPL2 = 1 WHERE IDFORNR = 3"));
    globals->IDFORNR = 2;
    globals->IDBESNR = 33;

    // 3 is bit 0 and bit 1 together. The second run sets 1, which drops bit 1 and nothing else.
    run->Flags = 3;
    run->PreselectedHerd = QStringLiteral("1-5084");
    run->LoadHerds();
    EXPECT_EQ(run->AllHerds, (QStringList{"1-5084  Ekgården", "2-33  Backa", "3-700  Lund"}));
    // Herd 1 is chosen through PreselectedHerd and herd 3 through its mark. Herd 2 is the current
    // one in globals, but that alone doesn't choose it.
    EXPECT_EQ(run->ChosenHerds, (QStringList{"1-5084  Ekgården", "3-700  Lund"}));
    // The new choice drops the marked herd 3 and takes in the unmarked herd 2, so the run has to
    // both clear and set marks.
    run->ChosenHerds = {QStringLiteral("1-5084  Ekgården"), QStringLiteral("2-33  Backa")};

    run->EditToken = true;
    run->ClearLocalDb = true;
    ui.tokens.push_back(QStringLiteral("T"));
    messages.answer(mrOk);
    // One second of slack, so that a stamp cut to whole seconds doesn't seem older than the start
    // of the run.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    EXPECT_TRUE(run->StartSynchronize());
    EXPECT_EQ(component.calls, (QStringList{"IsNewVersionAvailable", "ClearLocalDatabase",
                                            "GetEmptyDataSet HerdFeedStuffDataSet", "Synchronize"}));
    // An id is the association times 1000000 plus the herd number: 1 and 5084 give 1005084, 2 and
    // 33 give 2000033.
    EXPECT_EQ(component.herds, (QList<qint64>{1005084, 2000033}));
    // The same ids as text are padded with zeros to eight digits, so 1005084 becomes 01005084.
    EXPECT_EQ(run->ChosenHerdIds, (QStringList{"01005084", "02000033"}));
    EXPECT_EQ(common(QStringLiteral("SELECT group_concat(IDFORNR, ',') FROM rv_besreg WHERE KDAPPL2 = 1")).toString(),
              QStringLiteral("1,2"));
    // Two stamps for two herds sent. Herd 3 was in the register and marked, but it wasn't
    // exchanged and must stay unstamped.
    EXPECT_EQ(common(QStringLiteral("SELECT count(*) FROM rv_besreg WHERE DTLASTSYNC IS NOT NULL")).toInt(), 2);
    EXPECT_TRUE(common(QStringLiteral("SELECT DTLASTSYNC FROM rv_besreg WHERE IDFORNR = 3")).isNull());
    const QDateTime stamped = common(QStringLiteral("SELECT DTLASTSYNC FROM rv_besreg WHERE IDFORNR = 1")).toDateTime();
    EXPECT_GE(stamped, before.addSecs(-1));
    EXPECT_GE(globals->DTLASTSYNC, before);
    EXPECT_TRUE(ui.statuses.contains(QStringLiteral("Rensar lokal databas...")));

    // Without bit 1 the register's marks stay.
    run->Flags = 1;
    run->ChosenHerds = {QStringLiteral("3-700  Lund")};
    run->ClearLocalDb = false;
    ui.tokens.push_back(QStringLiteral("T"));
    EXPECT_TRUE(run->StartSynchronize());
    EXPECT_EQ(component.herds, (QList<qint64>{3000700}));
    // Herd 3 was sent this time, yet the marks are still those of the first run.
    EXPECT_EQ(common(QStringLiteral("SELECT group_concat(IDFORNR, ',') FROM rv_besreg WHERE KDAPPL2 = 1")).toString(),
              QStringLiteral("1,2"));
}

TEST_F(SyncFixture, ServiceErrorOfTheExchangeIsShownAndEndsTheRun)
{
    ASSERT_TRUE(addHerd(1, 5084, QStringLiteral("Ekgården")));
    run->ChosenHerds = {QStringLiteral("1-5084  Ekgården")};
    run->EditToken = true;
    ui.tokens.push_back(QStringLiteral("T"));
    // The text is raised as an exception from Synchronize. Removing "ExceptionType:" and
    // "HerdNotAuthorizedByToken" leaves the space after each, and "HerdId" becomes "Bes.nr", hence
    // the two leading spaces in the message.
    component.error = QStringLiteral("ExceptionType: HerdNotAuthorizedByToken HerdId 1005084");
    EXPECT_FALSE(run->StartSynchronize());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("  Bes.nr 1005084")});
    EXPECT_EQ(messages.last().kind, mtError);
    // Stamps belong to a completed exchange; a failed one may not make the herd look synchronised.
    EXPECT_EQ(common(QStringLiteral("SELECT count(*) FROM rv_besreg WHERE DTLASTSYNC IS NOT NULL")).toInt(), 0);
    EXPECT_EQ(ui.startEnabled.last(), true);
    // The window stays open after an error, with Start enabled, so the user can try again.
    EXPECT_EQ(ui.closes, 0);

    // An error text the rules do not know is shown as it stands: the run
    // never ends without a word.
    messages.clear();
    component.error = QStringLiteral("okänt fel");
    ui.tokens.push_back(QStringLiteral("T"));
    EXPECT_FALSE(run->StartSynchronize());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("okänt fel")});
    EXPECT_EQ(messages.last().kind, mtError);
}

// The whole way of a token without EditToken: stored user and password, request to the service,
// reply handed on to the component. No herd is chosen, so bf77 sends the same placeholder as bk12
// does.
TEST_F(SyncFixture, ProductionTokenReachesTheComponent)
{
    login(QStringLiteral("bf77"), QStringLiteral("lösen"));
    server.handler = [](const soaptest::Request &) {
        return soaptest::Answer{200, "OK",
                                soaptest::ResultEnvelope(QStringLiteral("http://webservice.brunvall.se/v2"),
                                                         QStringLiteral("GetNorForToken"), QStringLiteral("TK-9"))};
    };
    EXPECT_TRUE(run->StartSynchronize());
    EXPECT_EQ(component.token, QStringLiteral("TK-9"));
    EXPECT_EQ(component.herds, (QList<qint64>{1987654}));
    EXPECT_TRUE(ui.statuses.contains(QStringLiteral("Startar kommunikation...")));
    EXPECT_TRUE(ui.statuses.contains(QStringLiteral("Nyckel erhållen")));
    // The user name and password were already set and accepted, so the login dialog has no reason
    // to open.
    EXPECT_EQ(ui.loginsShown, 0);
}
