// The feed-data sending against a local HTTP server.
#include "app/BvlWS.h"

#include "platform/core/Paths.h"
#include "platform/core/RegistryStore.h"
#include "platform/soap/Soap.h"
#include "platform/ui/ScriptedMessages.h"
#include "tests/platform/soap/SoapTestServer.h"

#include "TestSupport.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QLabel>

using soaptest::Answer;
using soaptest::Request;

namespace {

// Sends feed data through TBvlWS to a local SOAP server and follows each outcome in the return
// value, GetResult() and the scripted messages. A reply that is a plain number is a sending; an
// error text, an empty reply, a fault, an HTTP error, a redirect or silence gives false and one
// message. The fixture provides the program folder where the WSDL file is looked up and an empty
// registry store. Order matters: the server's handler is set before sending, and time-outs are
// stored before the client is made, since its constructor reads them.
const QString kNs = QStringLiteral("http://webservice.brunvall.se/VidErudaVivudiv");
// Holds no root: the store takes that as a separate argument, LocalMachine in these tests.
const QString kTimeoutKey = QStringLiteral("Software\\Brunvall\\WebService");

// Wraps the text in a successful 200 answer. An error text sent this way is an ordinary result to
// the protocol, so the client has to recognise it by its wording.
Answer reply(const QString &text)
{
    return Answer{200, "OK", soaptest::ResultEnvelope(kNs, QStringLiteral("SendFoder"), text)};
}

// GoogleTest builds a new fixture for each test, so the server's request list and the recorded
// messages start empty every time.
class BvlWSTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::paths::setProgramDir(testsupport::sourceDir());
        // The store is a file on disk that outlives a test. Values left in it would change the
        // time-outs, and a malformed one makes the TBvlWS constructor throw.
        QFile::remove(platform::RegistryStore::DefaultFileName());
    }
    void TearDown() override
    {
        platform::paths::setProgramDir(QString());
        // Time-outs are process-wide in the SOAP layer; without this the 400 ms of the time-out
        // test would stay in force for later tests.
        platform::soap::ResetDefaultTimeouts();
        QFile::remove(platform::RegistryStore::DefaultFileName());
    }
    // The caller's message kind is mtWarning on purpose: failures must show mtError, so a kind
    // merely passed on would be noticed. The "ö" in the password and the line break in the data
    // check that both survive the XML.
    bool send(TBvlWS &ws, QWidget *info = nullptr)
    {
        return ws.SendFoder(server.url(), QStringLiteral("bwa1"), QStringLiteral("lösen"), QStringLiteral("rad1\nrad2"),
                            info, mtWarning);
    }

    soaptest::SoapTestServer server;
    platform::ui::ScriptedMessages messages;
};

} // namespace

TEST(BvlWSTranslate, ErrorTexts)
{
    const std::pair<const char16_t *, const char16_t *> cases[] = {
        {u"Error - DB: Invalid user credentials for bwa1", u"Ogiltigt användarnamn eller felaktigt lösenord för bwa1"},
        {u"error - db: felaktiga användaruppgifter angivna för ba2",
         u"Ogiltigt användarnamn eller felaktigt lösenord för ba2"},
        {u"Fel Dubbettfil", u"Filen har sänts tidigare!"},
        {u"x A string literal was expected, but no opening quote character was found. line 3",
         u"Kontrollera inställningar och försök igen!"},
        {u"Server was unable to process request. --> XML document must have a top level element.",
         u"  Kontrollera inställningar och försök igen!"},
        {u"Error - kelweb.err Not foundError - kelweb.err Not found", u"Error - kelweb.err Not found"},
        {u"Error - kelweb.err saknas. Klart", u" Klart"},
        {u"Error: line 4, line 5", u" rad 4, line 5"},
        {u"Error - Filäsning: x", u"Error - Filläsning: x"},
        {u"12", u"12"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(TBvlWS::TranslateError(QString::fromUtf16(in)), QString::fromUtf16(out)) << QString::fromUtf16(in).toStdString();
}

TEST_F(BvlWSTest, NumberReplyIsASendingAndTheRequestCarriesLoginAndData)
{
    server.handler = [](const Request &) { return reply(QStringLiteral("12")); };
    TBvlWS ws(nullptr);
    EXPECT_EQ(ws.GetResult(), QString());
    EXPECT_TRUE(send(ws));
    EXPECT_EQ(ws.GetResult(), QStringLiteral("12"));
    EXPECT_EQ(messages.count(), 0);
    ASSERT_EQ(server.requests.size(), 1);
    // The action is the namespace, a slash and the operation name, and the quotes belong to the
    // header's value.
    EXPECT_EQ(server.requests[0].headers.value("soapaction"), "\"" + kNs.toUtf8() + "/SendFoder\"");
    QDomDocument doc;
    // The second argument turns on namespace processing; without it localName() below would be
    // empty.
    doc.setContent(server.requests[0].body, true);
    // Walks from the envelope to its first child, the body, and on to the operation. This holds
    // only while no SOAP header element comes before the body.
    const QDomElement op = doc.documentElement().firstChildElement().firstChildElement();
    EXPECT_EQ(op.localName(), QStringLiteral("SendFoder"));
    EXPECT_EQ(op.firstChildElement(QStringLiteral("UID")).text(), QStringLiteral("bwa1"));
    EXPECT_EQ(op.firstChildElement(QStringLiteral("PWD")).text(), QStringLiteral("lösen"));
    EXPECT_EQ(op.firstChildElement(QStringLiteral("foder")).text(), QStringLiteral("rad1\nrad2"));
}

TEST_F(BvlWSTest, ErrorRepliesFaultsAndHttpErrorsAreShownTranslated)
{
    // "shown" is the translated text of the message, and empty means that only the start "HTTP-fel
    // 503" is checked. "result" is the untranslated reply, empty when the answer was a fault or an
    // HTTP error.
    struct Case {
        Answer answer;
        QString shown;
        QString result;
    };
    // "12 error" begins with a number and is still no sending: the whole reply must be the count.
    // The fault loses its English first sentence but keeps the space after it, hence the leading
    // space in the expected text.
    const Case cases[] = {
        {reply(QStringLiteral("Error - DB: Invalid user credentials for bwa1")),
         QStringLiteral("Ogiltigt användarnamn eller felaktigt lösenord för bwa1"),
         QStringLiteral("Error - DB: Invalid user credentials for bwa1")},
        // Not a record count: not counted as sent.
        {reply(QStringLiteral("Fel Dubbettfil")), QStringLiteral("Filen har sänts tidigare!"),
         QStringLiteral("Fel Dubbettfil")},
        {reply(QStringLiteral("12 error")), QStringLiteral("12 error"), QStringLiteral("12 error")},
        {reply(QString()), QStringLiteral("Webbtjänsten svarade inte med antalet lästa poster."), QString()},
        {Answer{500, "Internal Server Error",
                soaptest::FaultEnvelope(QStringLiteral("soap:Server"),
                                        QStringLiteral("Server was unable to process request. Fel Dubbettfil"))},
         QStringLiteral(" Filen har sänts tidigare!"), QString()},
        {Answer{503, "Service Unavailable", "nere"}, QString(), QString()},
    };
    for (const Case &c : cases) {
        messages.clear();
        server.handler = [&](const Request &) { return c.answer; };
        // Stands for the caller's "sending" notice; it is visible before the call, and the client
        // must have hidden it after a failure.
        QLabel info(QStringLiteral("Sänder..."));
        info.show();
        TBvlWS ws(nullptr);
        EXPECT_FALSE(send(ws, &info));
        EXPECT_FALSE(info.isVisible());
        EXPECT_EQ(ws.GetResult(), c.result);
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.at(0).kind, mtError);   // whatever kind the caller asked for
        if (c.shown.isEmpty())
            EXPECT_TRUE(messages.at(0).text.startsWith(QStringLiteral("HTTP-fel 503"))) << messages.at(0).text.toStdString();
        else
            EXPECT_EQ(messages.at(0).text, c.shown);
    }
}

TEST_F(BvlWSTest, ARedirectIsNoSendingAndALongReplyShowsItsFirstLines)
{
    // A redirect to another server: refused and shown, the password goes nowhere else.
    soaptest::SoapTestServer elsewhere;
    // A client that follows a 307 repeats the same POST with its body at the new address, and that
    // body holds the login.
    server.handler = [&](const Request &) {
        Answer a{307, "Temporary Redirect", {}};
        a.headers = {{"Location", elsewhere.url().toUtf8()}};
        return a;
    };
    TBvlWS ws(nullptr);
    EXPECT_FALSE(send(ws));
    EXPECT_TRUE(elsewhere.requests.isEmpty());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.at(0).text.contains(elsewhere.url())) << messages.at(0).text.toStdString();

    // An error reply of many lines: the message holds its first lines.
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("Error - rad %1").arg(i);
    server.handler = [&](const Request &) { return reply(lines.join(u'\n')); };
    messages.clear();
    EXPECT_FALSE(send(ws));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.at(0).text.startsWith(QStringLiteral("Error - rad 1\n"))) << messages.at(0).text.toStdString();
    // Nine line breaks make ten lines out of the 200 sent, the tenth ending in "...".
    EXPECT_EQ(messages.at(0).text.count(u'\n'), 9);
    EXPECT_TRUE(messages.at(0).text.endsWith(QStringLiteral("...")));
}

TEST_F(BvlWSTest, RegistryTimeoutsApplyAndAServerThatNeverAnswersFails)
{
    // Made while the store is still empty, so it shows the built-in values: 300000 ms, five
    // minutes, for each of the three.
    TBvlWS defaults(nullptr);
    EXPECT_EQ(defaults.ConnectionTimeout, 300000);
    EXPECT_EQ(defaults.SendTimeout, 300000);
    EXPECT_EQ(defaults.ReceiveTimeout, 300000);

    // Connecting and sending get all the time a loaded machine may need: only
    // the answer's time-out, far shorter, can run out against a silent server.
    platform::RegistryStore store;
    // Three different numbers, so that a mix-up between the time-outs would show in the checks
    // below.
    store.WriteInteger(platform::RegistryRoot::LocalMachine, kTimeoutKey, QStringLiteral("ConnectionTimeout"), 60000);
    store.WriteInteger(platform::RegistryRoot::LocalMachine, kTimeoutKey, QStringLiteral("SendTimeout"), 61000);
    store.WriteInteger(platform::RegistryRoot::LocalMachine, kTimeoutKey, QStringLiteral("ReceiveTimeout"), 400);
    server.handler = [](const Request &) { return Answer{200, "OK", {}, true}; };
    // A new client is needed here, as the first one was made before the values were stored.
    TBvlWS ws(nullptr);
    EXPECT_EQ(ws.ConnectionTimeout, 60000);
    EXPECT_EQ(ws.SendTimeout, 61000);
    EXPECT_EQ(ws.ReceiveTimeout, 400);
    EXPECT_FALSE(send(ws));
    EXPECT_EQ(platform::soap::DefaultTimeouts(), (platform::soap::Timeouts{60000, 61000, 400}));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.at(0).text.startsWith(QStringLiteral("Tidsgränsen för svar överskreds")))
        << messages.at(0).text.toStdString();

    // A value that is no integer: an error when the client is made, ignored when applied.
    store.WriteString(platform::RegistryRoot::LocalMachine, kTimeoutKey, QStringLiteral("SendTimeout"),
                      QStringLiteral("lång"));
    EXPECT_THROW(TBvlWS bad(nullptr), platform::Exception);
    // Has no expectation because an exception thrown here would itself fail the test.
    ws.ApplyTimeouts();
}

TEST_F(BvlWSTest, WsdlComesFromTheProgramFolderNotTheCurrentFolder)
{
    testsupport::TempDir program, current;
    // The WSDL file is put only in the current folder, and the program folder stays without one.
    // The handler would answer "3", so a client that used the wrong folder would report a sending
    // and leave a request on the server.
    ASSERT_TRUE(server.writeWsdl(testsupport::sourceDir() + QStringLiteral("/data/VidErudaVivudiv.wsdl"),
                                 current.file(QStringLiteral("VidErudaVivudiv.wsdl"))));
    platform::paths::setProgramDir(program.path());
    const QString previous = QDir::currentPath();
    QDir::setCurrent(current.path());
    server.handler = [](const Request &) { return reply(QStringLiteral("3")); };
    TBvlWS ws(nullptr);
    // The result is kept so that the process-wide current folder is restored before the checks,
    // one of which can leave the test at once.
    const bool sent = send(ws);
    QDir::setCurrent(previous);
    EXPECT_FALSE(sent);
    EXPECT_TRUE(server.requests.isEmpty());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).text,
              QStringLiteral("WSDL-filen saknas: ") + program.path() + QStringLiteral("/data/VidErudaVivudiv.wsdl"));
    EXPECT_EQ(ProgramWsdlFile(QStringLiteral("X.wsdl")), program.path() + QStringLiteral("/data/X.wsdl"));
}
