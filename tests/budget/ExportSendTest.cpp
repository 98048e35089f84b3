// "S&tarta" of the send-data dialog against a local SOAP server, with the
// login in the secret-store double.
#include "ExportFixture.h"

#include "app/MessageDlg.h"
#include "CommonSql/DbErrors.h"
#include "budget/ExportSend.h"
#include "platform/soap/Soap.h"
#include "tests/platform/soap/SoapTestServer.h"

#include "tests/app/QStringPrinter.h"

#include <QDomDocument>

using namespace exporttest;
using soaptest::Answer;
using soaptest::Request;

namespace {

// Runs TExportSend against a SOAP server owned by the fixture and checks what the user is told,
// which calls the dialog gets, what the server receives and what is logged. The fixture stores a
// login and gives the sender a clock and a connection probe that read its own members. A case
// therefore steers a run by changing those members, the server's handler or the herd data before
// Start. Messages, requests and UI calls pile up from one Start to the next, so the loops either
// clear them or count on their sum.
const QString kNs = QStringLiteral("http://webservice.brunvall.se/VidErudaVivudiv");

// The text travels in a result envelope with status 200, so even an "Error - ..." text is a
// successful call at the HTTP level and the sender must judge it by its words.
Answer reply(const QString &text)
{
    return Answer{200, "OK", soaptest::ResultEnvelope(kNs, QStringLiteral("SendFoder"), text)};
}

// Keeps the order of the calls in one list, apart from the contents of the result box. The tests
// reset it by assigning a fresh object to the same member, because the sender was built on that
// member.
struct RecordingUi : TExportSendUi {
    QStringList calls;
    QStringList resultLines;
    QString resultCaption;
    QSize resultSize;
    bool sendingShown = false;

    void FocusCheckList() override { calls << QStringLiteral("focus"); }
    void OpenSettings() override { calls << QStringLiteral("settings"); }
    void ShowSending(bool shown) override
    {
        sendingShown = shown;
        calls << (shown ? QStringLiteral("sending") : QStringLiteral("sent"));
    }
    QWidget *InfoControl() override { return nullptr; }
    void ShowResult(const QString &caption, int width, int height, const QStringList &lines) override
    {
        resultCaption = caption;
        resultSize = QSize(width, height);
        resultLines = lines;
        calls << QStringLiteral("result");
    }
};

class ExportSendTest : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        // This lambda and the clock's below read their member at the moment of the call, so a test
        // can go offline or move the time after SetUp.
        SetExportInternetProbe([this] { return online; });
        login(server.url(), QStringLiteral("bwa1"), QStringLiteral("lösen"));
        sender.Now = [this] { return now; };
    }
    void TearDown() override
    {
        // The probe is kept outside the fixture and its lambda holds this; left in place it would
        // point at a destroyed object in the next test.
        SetExportInternetProbe({});
        platform::soap::ResetDefaultTimeouts();
        ExportTest::TearDown();
    }
    // The settings as the settings dialog leaves them: the login stored, then read.
    void login(const QString &address, const QString &user, const QString &password)
    {
        env.g().WebServiceURLSend = address;
        env.g().WebServiceUser = user;
        env.g().WebServicePassword = password;
        if (!user.isEmpty() && !password.isEmpty()) {
            // A failing ASSERT ends only login(), not its caller, which goes on with the failure
            // recorded.
            ASSERT_TRUE(env.g().WriteWebServiceLogin());
        }
        ASSERT_TRUE(env.g().ReadWebServiceLogin());
    }
    // Steps down from the envelope to the body, the called operation and its foder element. Wrong
    // nesting gives an empty string, since a null QDomElement has null children. It reads request
    // 0, so callers must first make sure that one arrived and that those of earlier cases are
    // cleared.
    QString sentData() const
    {
        QDomDocument doc;
        doc.setContent(server.requests.at(0).body, true);
        return doc.documentElement().firstChildElement().firstChildElement().firstChildElement(QStringLiteral("foder")).text();
    }

    soaptest::SoapTestServer server;
    RecordingUi ui;
    TExportSend sender{env.g(), ui};
    bool online = true;
    QDateTime now{QDate(2026, 12, 14), QTime(9, 5, 7)};
};

} // namespace

TEST_F(ExportSendTest, ARecordCountIsShownAndTheSendLogged)
{
    struct Case {
        QString reply;
        QStringList lines;
    };
    // A reply of 1 accounts for the one record sent; a reply of 0 leaves 1 - 0 = 1 to report as
    // failed on a second line. Both count as sent, so both are logged.
    const Case cases[] = {
        {QStringLiteral("1"), {QStringLiteral("1 post(er) skickade och inlästa")}},
        {QStringLiteral("0"),
         {QStringLiteral("0 post(er) skickade och inlästa,"),
          QStringLiteral("dock verkar inläsningen av 1 post(er) ha misslyckats")}},
    };
    for (const Case &c : cases) {
        server.requests.clear();
        ui = RecordingUi();
        server.handler = [&](const Request &) { return reply(c.reply); };
        // Moves from 09:05:07 to 09:05:08 and then 09:05:09, so the two log rows differ and their
        // order by time is fixed.
        now = now.addSecs(1);
        EXPECT_TRUE(sender.Start(true, 1, nullptr));
        EXPECT_EQ(env.messages.count(), 0) << env.messages.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(ui.resultCaption, QStringLiteral("Sändningsresultat"));
        EXPECT_EQ(ui.resultSize, QSize(449, 147));
        EXPECT_EQ(ui.resultLines, c.lines);
        EXPECT_EQ(ui.calls, (QStringList{QStringLiteral("sending"), QStringLiteral("sent"), QStringLiteral("result")}));
        // the file's text (an XML reader sees its CR LF as LF) with the login
        ASSERT_EQ(server.requests.size(), 1);
        // The data is compared as Latin-1, like the file's bytes, but the password is looked for
        // as UTF-8, the encoding of the request.
        EXPECT_EQ(sentData().toLatin1(), exportBytes().replace("\r\n", "\n"));
        EXPECT_TRUE(server.requests.at(0).body.contains(QStringLiteral("lösen").toUtf8()));
    }
    QSqlQuery q = env.herdDb().query(QStringLiteral("SELECT DASEND, TISEND, DAFOM, DATOM, KDTYP FROM rv_bessend "
                                                    "ORDER BY DASEND DESC, TISEND DESC"));
    QStringList rows;
    while (q.next())
        rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                            q.value(4).toString()}
                    .join(QLatin1Char('|'));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("2026-12-14|09:05:09|2026-11-02|2026-11-02|U"),
                                 QStringLiteral("2026-12-14|09:05:08|2026-11-02|2026-11-02|U")}));
}

TEST_F(ExportSendTest, FailedSendsAreShownAndNotLogged)
{
    struct Case {
        const char *name;
        Answer answer;
        QString shown;
    };
    // A fault with status 500, an error text in a normal result, and a result that is neither a
    // number nor an error. The first two are turned into Swedish, the last is shown word for word.
    const Case cases[] = {
        {"fault",
         Answer{500, "Internal Server Error",
                soaptest::FaultEnvelope(QStringLiteral("soap:Server"),
                                        QStringLiteral("Server was unable to process request. Fel Dubbettfil"))},
         QStringLiteral(" Filen har sänts tidigare!")},
        {"error reply", reply(QStringLiteral("Error - DB: Invalid user credentials for bwa1")),
         QStringLiteral("Ogiltigt användarnamn eller felaktigt lösenord för bwa1")},
        {"no number", reply(QStringLiteral("Mottaget")), QStringLiteral("Mottaget")},
    };
    for (const Case &c : cases) {
        env.messages.clear();
        ui = RecordingUi();
        server.handler = [&](const Request &) { return c.answer; };
        EXPECT_FALSE(sender.Start(true, 1, nullptr)) << c.name;
        ASSERT_EQ(env.messages.count(), 1) << c.name;
        EXPECT_EQ(env.messages.at(0).text, c.shown) << c.name;
        EXPECT_EQ(env.messages.at(0).kind, mtError) << c.name;
        EXPECT_TRUE(ui.resultLines.isEmpty()) << c.name;
        EXPECT_FALSE(ui.sendingShown) << c.name;
    }
    // The requests are not cleared between the cases, so 3 shows that each failure came after the
    // data had reached the server.
    EXPECT_EQ(server.requests.size(), 3);
    EXPECT_EQ(logRows(), 0);
}

TEST_F(ExportSendTest, StopsBeforeSendingWithItsMessage)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        int check;
        QStringList messages;
        QStringList calls;
        bool exported;
    };
    const QString failed = QStringLiteral("Fel vid skapande av exportfil!");
    // The 103,0 put back below just fills a field of 5 characters; 100000,0 needs 8. Only the
    // offline case leaves a file, as the connection is tried after the export is written. The
    // unknown-feeds case has to stay last: nothing in the loop puts rv_besefkf back.
    const Case cases[] = {
        {"no check chosen", [] {}, 0, {QStringLiteral("Endagars utfodringskontroll måste väljas!")}, {QStringLiteral("focus")}, false},
        {"no password", [this] { env.g().WebServicePassword.clear(); }, 1, {QStringLiteral("Inställningar saknas!")},
         {QStringLiteral("settings")}, false},
        {"no address", [this] { env.g().WebServiceURLSend = QStringLiteral("  "); }, 1,
         {QStringLiteral("Inställningar saknas!")}, {QStringLiteral("settings")}, false},
        {"plain http to another host",
         [this] { env.g().WebServiceURLSend = QStringLiteral("http://www.brunvall.se/bvljservice/viderudavivudiv.asmx"); },
         1, {QStringLiteral("Adressen måste börja med https://")}, {}, false},
        {"figure does not fit", [this] { setBalance(QStringLiteral("AAT_bal"), 100000.0); }, 1,
         {failed + QStringLiteral("\r\rAAT-balans: Värdet 100000,0 får inte plats i ett fält med 5 tecken.")}, {}, false},
        {"offline", [this] { online = false; }, 1, {QStringLiteral("Ingen anslutning till Internet")}, {}, true},
        {"unknown feeds", [this] { env.herdExec(QStringLiteral("UPDATE rv_besefkf SET IDFODNR = '007-0007-007'")); }, 1,
         {failed}, {}, false},
    };
    for (const Case &c : cases) {
        // what the cases before changed
        QFile::remove(exportFile());
        online = true;
        login(server.url(), QStringLiteral("bwa1"), QStringLiteral("lösen"));
        setBalance(QStringLiteral("AAT_bal"), 103.0);
        env.messages.clear();
        ui = RecordingUi();
        server.handler = [](const Request &) { return reply(QStringLiteral("1")); };
        // Has to follow the resets, which would otherwise undo what it breaks.
        c.arrange();
        EXPECT_FALSE(sender.Start(true, c.check, nullptr)) << c.name;
        EXPECT_EQ(env.messages.texts(), c.messages) << c.name;
        EXPECT_EQ(ui.calls, c.calls) << c.name;
        EXPECT_EQ(QFile::exists(exportFile()), c.exported) << c.name;
        EXPECT_TRUE(server.requests.isEmpty()) << c.name;
        EXPECT_EQ(logRows(), 0) << c.name;
    }
}

// The herd file failing the export or the log of the send: the box tells it in
// Swedish, never in SQLite's words.
TEST_F(ExportSendTest, AHerdFileThatFailsIsToldInSwedish)
{
    server.handler = [](const Request &) { return reply(QStringLiteral("1")); };
    // the send's log on a full disk: the data is sent, the log's failure told
    env.failWrites(QStringLiteral("rv_bessend"));
    // True in spite of the box: the result tells whether the data was sent, not whether the log
    // was written.
    EXPECT_TRUE(sender.Start(true, 1, nullptr));
    EXPECT_EQ(env.messages.texts(), QStringList{SwedishDatabaseError(platform::sql::StorageFault::DiskFull)});
    EXPECT_EQ(server.requests.size(), 1);
    env.allowWrites(QStringLiteral("rv_bessend"));
    EXPECT_EQ(logRows(), 0);
    // a herd file without the check's results (a herd made only in part)
    env.messages.clear();
    env.herdExec(QStringLiteral("DROP TABLE rv_besefkfk"));
    EXPECT_FALSE(sender.Start(true, 1, nullptr));
    EXPECT_EQ(env.messages.texts(),
              QStringList{QStringLiteral("Fel vid skapande av exportfil!\r\rTabellen rv_besefkfk finns inte i databasen.")});
    EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(ExportSendTest, MissingBalancesAreToldAndTheDataStillSent)
{
    server.handler = [](const Request &) { return reply(QStringLiteral("1")); };
    // An empty QVariant stores a null, a missing figure and not a zero. Unlike a figure too wide
    // for its field, it does not stop the send.
    setBalance(QStringLiteral("AAT_bal"), QVariant());
    EXPECT_TRUE(sender.Start(true, 1, nullptr));
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.at(0).text,
              QStringLiteral("'AAT-bal, % av behov' saknas som resultatmått\rmen data sänds ändå till Kvadrantvyen!"));
    EXPECT_EQ(env.messages.at(0).kind, mtInformation);
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(logRows(), 1);
}
