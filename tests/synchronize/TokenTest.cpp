// The token clients against a local HTTP server and the service error texts.
#include "SyncFixture.h"

#include "app/Trace.h"

#include <QDomDocument>
#include <QTcpServer>

using namespace synctest;
using soaptest::Answer;
using soaptest::Request;

namespace {
// A reply must carry the namespace of the service asked: this one for GetNorForToken in mode 0,
// the other for GetToken of the test services.
const QString kTokenV2Ns = QStringLiteral("http://webservice.brunvall.se/v2");
const QString kNationalNs = QStringLiteral("http://norfor.info/NorFor.Server.NationalNorForDotNet");

// Steps from the envelope to its first child and on to that element's first child, which is the
// operation as long as no header precedes the body. Namespace processing is switched on because
// localName() would otherwise be empty. The caller supplies doc and must keep it alive while it
// uses the element.
QDomElement operation(const Request &r, QDomDocument &doc)
{
    doc.setContent(r.body, true);
    return doc.documentElement().firstChildElement().firstChildElement();
}
} // namespace

// The table fixes both the wording and the order of the replacements. Texts without a known mark
// must come back unchanged with known false, because GetServiceToken accepts such a text as a
// token.
TEST(ServiceErrors, TranslationTable)
{
    struct Case {
        const char16_t *in;
        bool known;
        const char16_t *out;
    };
    // "HerdNotAuthorizedByToken" has to go before "token" is replaced, and just the first "token"
    // is replaced, in either case. In the fifth row that is the one in "by the token", so the
    // phrase about authorisation no longer matches and stays English. In the sixth row "Tokens"
    // uses up the replacement, the phrase stays whole and becomes "behörighet saknas". The string
    // literal row shows a text replaced as a whole, with its leading "x".
    const Case cases[] = {
        {u"abc.def-token", false, u"abc.def-token"},
        {u"an exception in lower case", false, u"an exception in lower case"},
        {u"x A string literal was expected, but no opening quote character was found", true,
         u"Kontrollera inställningar och försök igen!"},
        {u"Error - DB: HerdID 1005084 and herdid 2000033: Token expired, token again", true,
         u" Bes.nr 1005084 and Bes.nr 2000033: nyckel expired, token again"},
        {u"ExceptionType: HerdNotAuthorizedByToken message=The herd is not authorized by the token", true,
         u"   herd is not authorized by the nyckel"},
        {u"Exception: Tokens ok; herd is not authorized by the token", true, u"Exception: nyckels ok; herd behörighet saknas"},
        {u"Error: The connection to the server has been lost", true,
         u"Error: The Anslutningen till servern har brutits, försök synkronisera färre besättningar"},
    };
    for (const Case &c : cases) {
        // Starts as the opposite of what is expected, so the check fails if the function leaves
        // known unset.
        bool known = !c.known;
        EXPECT_EQ(TSynchronizeRun::TranslateServiceError(QString::fromUtf16(c.in), known), QString::fromUtf16(c.out));
        EXPECT_EQ(known, c.known) << QString::fromUtf16(c.in).toStdString();
    }
}

// One production login against a series of answers: a token, a token that resembles an error, an
// error text, a fault and a transport failure. The messages are never cleared, so the expected
// count grows from 0 to 3.
TEST_F(SyncFixture, ProductionTokenTakesTheReplyAndShowsServiceErrors)
{
    login(QStringLiteral("bwa1"), QStringLiteral("lösen"));
    server.handler = [](const Request &) {
        return Answer{200, "OK", soaptest::ResultEnvelope(kTokenV2Ns, QStringLiteral("GetNorForToken"), QStringLiteral("TOKEN-123"))};
    };
    EXPECT_TRUE(run->GetServiceToken());
    EXPECT_EQ(run->Token, QStringLiteral("TOKEN-123"));
    ASSERT_EQ(server.requests.size(), 1);
    // The quotation marks are part of the header's value, which is the namespace, a slash and the
    // operation.
    EXPECT_EQ(server.requests[0].headers.value("soapaction"), "\"http://webservice.brunvall.se/v2/GetNorForToken\"");
    QDomDocument doc;
    const QDomElement op = operation(server.requests[0], doc);
    EXPECT_EQ(op.localName(), QStringLiteral("GetNorForToken"));
    EXPECT_EQ(op.firstChildElement(QStringLiteral("UID")).text(), QStringLiteral("bwa1"));
    EXPECT_EQ(op.firstChildElement(QStringLiteral("PWD")).text(), QStringLiteral("lösen"));
    // isNull() is true for an element that doesn't exist, so this asks for Tickets to be sent,
    // whatever it contains.
    EXPECT_FALSE(op.firstChildElement(QStringLiteral("Tickets")).isNull());
    EXPECT_EQ(messages.count(), 0);

    // A token that only says "exception" in lower case is a token.
    server.handler = [](const Request &) {
        return Answer{200, "OK", soaptest::ResultEnvelope(kTokenV2Ns, QStringLiteral("GetNorForToken"), QStringLiteral("abc-exception-1"))};
    };
    EXPECT_TRUE(run->GetServiceToken());
    EXPECT_EQ(run->Token, QStringLiteral("abc-exception-1"));

    // Emptied so that the check below shows that the error text wasn't kept as a token.
    run->Token.clear();
    server.handler = [](const Request &) {
        return Answer{200, "OK",
                      soaptest::ResultEnvelope(kTokenV2Ns, QStringLiteral("GetNorForToken"),
                                               QStringLiteral("Error - DB: Invalid user credentials for bwa1"))};
    };
    EXPECT_FALSE(run->GetServiceToken());
    EXPECT_EQ(run->Token, QString());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().kind, mtError);
    // "Error - DB:" is cut away and the space that followed it remains at the front.
    EXPECT_EQ(messages.last().text, QStringLiteral(" Invalid user credentials for bwa1"));

    // A fault: its text through the same rules.
    server.handler = [](const Request &) {
        // The fault arrives with status 500, but it has a SOAP text to translate: "HerdID 5"
        // becomes "Bes.nr 5" and the rest stands.
        return Answer{500, "Internal Server Error",
                      soaptest::FaultEnvelope(QStringLiteral("soap:Server"),
                                              QStringLiteral("System.Exception: HerdID 5 is not known"))};
    };
    EXPECT_FALSE(run->GetServiceToken());
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.last().text, QStringLiteral("System.Exception: Bes.nr 5 is not known"));

    // A transport failure is no service error: no token, and the user is told
    // to check the connection.
    server.handler = [](const Request &) { return Answer{502, "Bad Gateway", "x"}; };
    EXPECT_FALSE(run->GetServiceToken());
    ASSERT_EQ(messages.count(), 3);
    // The 502 answer has a body that is no envelope, so there is no service text to show and the
    // user gets the fixed advice instead.
    EXPECT_EQ(messages.last().text, QStringLiteral("Kontrollera internetanslutning!"));
    EXPECT_EQ(run->Token, QString());
}

// Tracing on into a file of the test's folder.
class TracedSync : public SyncFixture {
protected:
    // The base comes first because it creates the folder's contents and the run. State left from
    // earlier tracing is dropped before the new settings file is named.
    void SetUp() override
    {
        SyncFixture::SetUp();
        ResetTraceState();
        SetTraceInstallationFile(dir.file(QStringLiteral("quelmirainst.ini")));
        QFile ini(dir.file(QStringLiteral("quelmirainst.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[Special]\nTraceOn=1\nTraceLogFilePath=" + traceFile().toUtf8() + "\n"));
        // Closing writes the buffered text to disk, which must happen before TraceInit reads the
        // settings.
        ini.close();
        TraceInit(QStringLiteral("test"), TRACE_LOCATION);
        ASSERT_TRUE(TraceIsOn());
    }
    void TearDown() override
    {
        // Tracing is switched off and its file name forgotten while the temporary folder still
        // exists.
        ResetTraceState();
        SetTraceInstallationFile(QString());
        SyncFixture::TearDown();
    }
    QString traceFile() { return dir.file(QStringLiteral("trace.log")); }
    // Gives an empty text when no trace was written, so a search in it simply fails.
    QString traced()
    {
        QFile f(traceFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Points the token service's WSDL at a port where nothing listens.
    void refusingService(const QString &wsdl)
    {
        // Listening without a port number lets the system pick a free one. Once the socket is
        // closed, a connection to that port is refused at once instead of timing out.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        QFile f(program + QStringLiteral("/data/") + wsdl);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(f.readAll());
        f.close();
        // Depends on the file still holding the local server's port. After one call that port is
        // gone, so the file must be written anew before the service can be reached or redirected
        // again.
        text.replace(QStringLiteral(":%1/").arg(server.port()), QStringLiteral(":%1/").arg(port));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
};

// Crosses both kinds of service with both ways of getting no answer. The user sees the same advice
// in all four rows, and the cause goes to the trace.
TEST_F(TracedSync, TokenRequestsWithoutAnAnswerTellToCheckTheConnectionAndTraceTheCause)
{
    // With 300 ms per time-out, the rows where the server keeps silent end quickly.
    const QString store = shortWebServiceTimeouts();
    login(QStringLiteral("bwa1"), QStringLiteral("x"));
    struct Case {
        const char *what;
        int mode;
        bool refuse;   // nothing listens; otherwise a server that never answers
    };
    for (const Case &c : {Case{"production, refused", 0, true}, Case{"production, no answer", 0, false},
                          Case{"test service, refused", 1, true}, Case{"test service, no answer", 1, false}}) {
        SCOPED_TRACE(c.what);
        run->Mode = c.mode;
        run->Token.clear();
        messages.clear();
        // Each row must find its own trace lines, not those of the row before.
        QFile::remove(traceFile());
        const QString wsdl = c.mode == 0 ? QStringLiteral("NorforServicev2.wsdl")
                                         : QStringLiteral("TestServiceNationalNorForDotNet.wsdl");
        if (c.refuse)
            refusingService(wsdl);
        else
            server.handler = [](const Request &) { return Answer{200, "OK", {}, true}; };
        // The modes differ here: production reports failure, while the test service returns true
        // even though Token is still empty.
        EXPECT_EQ(run->GetServiceToken(), c.mode != 0);
        EXPECT_EQ(run->Token, QString());
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.last().text, QStringLiteral("Kontrollera internetanslutning!"));
        EXPECT_EQ(messages.last().kind, mtInformation);
        const QString trace = traced();
        EXPECT_TRUE(trace.contains(QStringLiteral("Webbtjänsten svarar inte: "))) << trace.toStdString();
        // A refused connection is recognised by the address in the trace, a time-out by the "URL:"
        // entry.
        EXPECT_TRUE(trace.contains(c.refuse ? QStringLiteral("127.0.0.1") : QStringLiteral("URL:")))
            << trace.toStdString();
        // Puts back a WSDL file that points at the live server, so that a redirected file isn't
        // left behind for what follows.
        if (c.refuse)
            ASSERT_TRUE(server.writeWsdl(testsupport::sourceDir() + QStringLiteral("/data/") + wsdl,
                                         program + QStringLiteral("/data/") + wsdl));
    }
    QFile::remove(store);
}

TEST_F(TracedSync, ARunWithoutConnectionTellsSoBeforeItOffersTheLogin)
{
    login(QStringLiteral("bwa1"), QStringLiteral("x"));
    refusingService(QStringLiteral("NorforServicev2.wsdl"));
    // -1 means the dialog never opened, which differs from 0, opened before any message was shown.
    int messagesWhenLoginShown = -1;
    // A cancel is scripted explicitly, so RunUi's destructor also fails the test if the dialog
    // never comes.
    ui.logins.push_back({false, {}, {}});
    ui.onLogin = [&] { messagesWhenLoginShown = messages.count(); };
    EXPECT_FALSE(run->StartSynchronize());
    EXPECT_EQ(ui.loginsShown, 1);
    EXPECT_EQ(messages.count(), 1);
    ASSERT_EQ(messagesWhenLoginShown, 1);
    EXPECT_EQ(messages.at(0).text, QStringLiteral("Kontrollera internetanslutning!"));
    EXPECT_TRUE(component.calls.isEmpty());
}

// Without its WSDL file the production token fails before any request is sent, and the message
// gives the full path where the file was expected.
TEST_F(SyncFixture, ProductionTokenWithoutWsdlFileInTheProgramFolder)
{
    QFile::remove(program + QStringLiteral("/data/NorforServicev2.wsdl"));
    // A WSDL file in the current folder is not read.
    const QString previous = QDir::currentPath();
    // The copy placed here would work and points at the running server, so reading it by mistake
    // would show up as a recorded request.
    QDir::setCurrent(dir.path());
    server.writeWsdl(testsupport::sourceDir() + QStringLiteral("/data/NorforServicev2.wsdl"),
                     dir.file(QStringLiteral("NorforServicev2.wsdl")));
    login(QStringLiteral("bwa1"), QStringLiteral("x"));
    // The result is kept and checked after the current folder has been restored, so a failed check
    // can't leave the process in the temporary folder.
    const bool ok = run->GetServiceToken();
    QDir::setCurrent(previous);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(server.requests.isEmpty());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).text, QStringLiteral("Hittar ej filen: ") + program + QStringLiteral("/data/NorforServicev2.wsdl"));
    EXPECT_EQ(messages.at(0).kind, mtInformation);
}

TEST_F(SyncFixture, ProductionTokenTimesOutOnAServerThatNeverAnswers)
{
    const QString store = shortWebServiceTimeouts();
    login(QStringLiteral("bwa1"), QStringLiteral("x"));
    server.handler = [](const Request &) { return Answer{200, "OK", {}, true}; };
    EXPECT_FALSE(run->GetServiceToken());
    // The request did reach the server, and it was sent once: a time-out doesn't lead to a second
    // attempt.
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(run->Token, QString());
    QFile::remove(store);
}

// The test services follow looser rules than production. The reply isn't examined, a missing file
// or connection still returns true, and a fault goes to the caller as an exception.
TEST_F(SyncFixture, TestTokenTakesAnyReplyAndLetsFaultsThrough)
{
    run->Mode = 1;
    server.handler = [](const Request &) {
        return Answer{200, "OK", soaptest::ResultEnvelope(kNationalNs, QStringLiteral("GetToken"), QStringLiteral("Error text as token"))};
    };
    EXPECT_TRUE(run->GetServiceToken());
    EXPECT_EQ(run->Token, QStringLiteral("Error text as token"));
    EXPECT_EQ(messages.count(), 0);
    ASSERT_EQ(server.requests.size(), 1);
    QDomDocument doc;
    const QDomElement op = operation(server.requests[0], doc);
    EXPECT_EQ(op.localName(), QStringLiteral("GetToken"));
    // The request must carry a list of herds, and -1 is its single entry.
    EXPECT_EQ(op.firstChildElement(QStringLiteral("herdIDs")).firstChildElement(QStringLiteral("long")).text(),
              QStringLiteral("-1"));
    EXPECT_EQ(op.firstChildElement(QStringLiteral("languageID")).text(), QStringLiteral("SE"));
    EXPECT_EQ(op.firstChildElement(QStringLiteral("countryID")).text(), QStringLiteral("SE"));

    // Mode 2 reads the Swedish test server's file.
    run->Mode = 2;
    // Mode 1 has just worked with its own file, so the failure after this removal shows that mode
    // 2 reads another one. The message is an error here, while production reports a missing file
    // as information.
    QFile::remove(program + QStringLiteral("/data/SweTestServiceNationalNorForDotNet.wsdl"));
    EXPECT_TRUE(run->GetServiceToken());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).kind, mtError);
    EXPECT_EQ(messages.at(0).text, QStringLiteral("Hittar ej filen: ") + program
                                       + QStringLiteral("/data/SweTestServiceNationalNorForDotNet.wsdl"));

    run->Mode = 1;
    run->Token = QStringLiteral("old");
    server.handler = [](const Request &) { return Answer{503, "Service Unavailable", "x"}; };
    EXPECT_TRUE(run->GetServiceToken());
    // A failed request leaves the earlier token alone, so a true result doesn't mean that a new
    // token was received.
    EXPECT_EQ(run->Token, QStringLiteral("old"));
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.last().text, QStringLiteral("Kontrollera internetanslutning!"));
    EXPECT_EQ(messages.last().kind, mtInformation);

    server.handler = [](const Request &) {
        return Answer{500, "Internal Server Error",
                      soaptest::FaultEnvelope(QStringLiteral("soap:Client"), QStringLiteral("Bad herd"))};
    };
    // In production the fault's text would be translated and shown. Here it is thrown instead, and
    // the message count stays at 2.
    EXPECT_THROW(run->GetServiceToken(), platform::soap::SoapFault);
    EXPECT_EQ(messages.count(), 2);
}
