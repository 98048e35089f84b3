/*
 * Exercises the SOAP client over real HTTP on the loopback interface: reading WSDL ports, building
 * requests, and turning answers into results or errors. A test gives a SoapTestServer a handler,
 * points the client at its URL, runs `Call`, then compares the returned text or the error, and
 * often the requests the server recorded. That server has no thread of its own, so it answers only
 * while `Call` processes events in the test's thread; EndlessServer has its own thread to send at
 * full speed. Errors are told apart by the Swedish beginnings of their messages, so rewording a
 * message breaks tests here.
 */
#include "platform/soap/Soap.h"
#include "SoapTestServer.h"
#include "TestSupport.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace platform::soap;
using soaptest::Answer;
using soaptest::Request;
using soaptest::SoapTestServer;

namespace {

// Has no trailing slash: the expected SOAPAction is this text, a slash and the operation, as in
// ".../NorFor.Server.NationalNorForDotNet/GetToken".
const QString kTokenNs = QStringLiteral("http://norfor.info/NorFor.Server.NationalNorForDotNet");

QString shipped(const QString &name) { return testsupport::sourceDir() + QStringLiteral("/data/") + name; }

// The operation element of a request envelope.
QDomElement requestOperation(const QByteArray &body, QDomDocument &doc)
{
    // Namespace processing must be on, or localName() and namespaceURI() of the elements would be
    // null. The first child of the envelope is taken as the body, so a request with a SOAP header
    // before it would give the wrong element.
    doc.setContent(body, true);
    return doc.documentElement().firstChildElement().firstChildElement();
}

// The default time-outs are shared by the whole process. Resetting them in a destructor also
// covers a test that a failed ASSERT or an exception ends early, so later tests don't inherit a
// 300 ms limit.
struct TimeoutGuard {
    ~TimeoutGuard() { ResetDefaultTimeouts(); }
};

} // namespace

TEST(SoapWsdl, ShippedFilesNameTheirServicePortAndActions)
{
    struct Case {
        const char *file, *service, *port, *operation, *action;
    };
    const Case cases[] = {
        {"NorforServicev2.wsdl", "NorForServiceV2", "NorForServiceV2Soap", "GetNorForToken",
         "http://webservice.brunvall.se/v2/GetNorForToken"},
        {"TestServiceNationalNorForDotNet.wsdl", "NationalNorForDotNet", "NationalNorForDotNetSoap", "GetToken",
         "http://norfor.info/NorFor.Server.NationalNorForDotNet/GetToken"},
        {"SweTestServiceNationalNorForDotNet.wsdl", "NationalNorForDotNet", "NationalNorForDotNetSoap", "GetToken",
         "http://norfor.info/NorFor.Server.NationalNorForDotNet/GetToken"},
        {"VidErudaVivudiv.wsdl", "VidErudaVivudiv", "VidErudaVivudivSoap", "SendFoder",
         "http://webservice.brunvall.se/VidErudaVivudiv/SendFoder"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const WsdlPort port = ReadWsdlPort(shipped(QString::fromLatin1(c.file)), QString::fromLatin1(c.service),
                                           QString::fromLatin1(c.port));
        EXPECT_TRUE(port.address.startsWith(QStringLiteral("https://")));
        EXPECT_EQ(port.soapActions.value(QString::fromLatin1(c.operation)), QString::fromLatin1(c.action));
        // The action read from the file and the one built from the namespace must agree for every
        // shipped service.
        EXPECT_EQ(DefaultSoapAction(port.targetNamespace, QString::fromLatin1(c.operation)),
                  QString::fromLatin1(c.action));
    }
}

TEST(SoapWsdl, MissingFileOrPortIsAnError)
{
    testsupport::TempDir dir;
    EXPECT_THROW(ReadWsdlPort(dir.file(QStringLiteral("none.wsdl")), QStringLiteral("A"), QStringLiteral("B")),
                 SoapError);
    // The first test reads this same file and service with success, so only the port name can
    // cause the error here.
    EXPECT_THROW(ReadWsdlPort(shipped(QStringLiteral("VidErudaVivudiv.wsdl")), QStringLiteral("VidErudaVivudiv"),
                              QStringLiteral("OtherPort")),
                 SoapError);
    QFile bad(dir.file(QStringLiteral("bad.wsdl")));
    bad.open(QIODevice::WriteOnly);
    // Neither element is closed, so the text can't be parsed as XML whatever names are asked for.
    bad.write("<definitions><unclosed>");
    bad.close();
    EXPECT_THROW(ReadWsdlPort(bad.fileName(), QStringLiteral("A"), QStringLiteral("B")), SoapError);
    // This namespace already ends in a slash and must not get a second one.
    EXPECT_EQ(DefaultSoapAction(QStringLiteral("http://tempuri.org/"), QStringLiteral("Op")),
              QStringLiteral("http://tempuri.org/Op"));
}

TEST(SoapClient, CallSendsDocumentLiteralRequestAndReadsTheResult)
{
    testsupport::TempDir dir;
    SoapTestServer server;
    // The result holds markup characters and a non-ASCII letter. ResultEnvelope escapes them, so
    // the client must decode UTF-8 and undo the escaping exactly once to return the same text.
    server.handler = [](const Request &) {
        return Answer{200, "OK", soaptest::ResultEnvelope(kTokenNs, QStringLiteral("GetToken"), QStringLiteral("nyckel <1> & två"))};
    };
    const QString wsdl = dir.file(QStringLiteral("t.wsdl"));
    // The copy must exist before SetWsdl is given its path. Its address is this server's, which
    // the endpoint check below confirms was taken from the file.
    ASSERT_TRUE(server.writeWsdl(shipped(QStringLiteral("TestServiceNationalNorForDotNet.wsdl")), wsdl));
    SoapClient client;
    client.SetWsdl(wsdl, QStringLiteral("NationalNorForDotNet"), QStringLiteral("NationalNorForDotNetSoap"));
    EXPECT_EQ(client.endpoint, server.url());
    // A list argument must become one element with a nested element for each number, while strings
    // become plain text elements. The -1 shows that the sign survives.
    const QString result = client.Call(QStringLiteral("GetToken"),
                                       {{QStringLiteral("herdIDs"), QVariant::fromValue(QList<qint64>{-1, 12005084})},
                                        {QStringLiteral("languageID"), QStringLiteral("SE")},
                                        {QStringLiteral("countryID"), QStringLiteral("SE")}});
    EXPECT_EQ(result, QStringLiteral("nyckel <1> & två"));

    // An ASSERT, because the next line reads the first entry and would be out of range on an empty
    // list.
    ASSERT_EQ(server.requests.size(), 1);
    const Request &r = server.requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/service.asmx");
    // The quotes are part of the header's value. The name is looked up in lower case because the
    // server stores names that way.
    EXPECT_EQ(r.headers.value("soapaction"), "\"http://norfor.info/NorFor.Server.NationalNorForDotNet/GetToken\"");
    EXPECT_TRUE(r.headers.value("content-type").startsWith("text/xml; charset=utf-8"));
    QDomDocument doc;
    const QDomElement op = requestOperation(r.body, doc);
    EXPECT_EQ(doc.documentElement().localName(), QStringLiteral("Envelope"));
    EXPECT_EQ(op.localName(), QStringLiteral("GetToken"));
    EXPECT_EQ(op.namespaceURI(), kTokenNs);
    const QDomElement herds = op.firstChildElement(QStringLiteral("herdIDs"));
    EXPECT_EQ(herds.namespaceURI(), kTokenNs);
    QStringList longs;
    // Walks the children in document order, so the comparison below also checks that the numbers
    // keep the order of the list.
    for (QDomElement e = herds.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        EXPECT_EQ(e.localName(), QStringLiteral("long"));
        longs << e.text();
    }
    // The parentheses keep the preprocessor from splitting the macro's arguments at the comma
    // inside the braces.
    EXPECT_EQ(longs, (QStringList{"-1", "12005084"}));
    EXPECT_EQ(op.firstChildElement(QStringLiteral("languageID")).text(), QStringLiteral("SE"));
    EXPECT_EQ(op.firstChildElement(QStringLiteral("countryID")).text(), QStringLiteral("SE"));
}

TEST(SoapClient, FaultsAndHttpErrorsBecomeErrorsWithTheirTexts)
{
    SoapTestServer server;
    SoapClient client;
    client.endpoint = server.url();
    client.targetNamespace = QStringLiteral("http://example.se/ns");

    // The fault comes with status 500, yet must surface as a SoapFault with its code and text, not
    // as a plain HTTP error. The ">" in the text travels as "&gt;" and must come back unescaped.
    server.handler = [](const Request &) {
        return Answer{500, "Internal Server Error",
                      soaptest::FaultEnvelope(QStringLiteral("soap:Server"),
                                              QStringLiteral("Server was unable to process request. ---> Error - DB: Invalid user credentials for bwa1"))};
    };
    try {
        client.Call(QStringLiteral("Op"), {{QStringLiteral("UID"), QStringLiteral("u")}});
        ADD_FAILURE() << "no fault";
    } catch (const SoapFault &f) {
        EXPECT_EQ(f.faultCode, QStringLiteral("soap:Server"));
        EXPECT_EQ(f.message(),
                  QStringLiteral("Server was unable to process request. ---> Error - DB: Invalid user credentials for bwa1"));
    }

    // The same client goes on with a new handler, so an earlier failure must not spoil later
    // calls. With no fault in the body, the message is made from the status and reason.
    server.handler = [](const Request &) { return Answer{404, "Not Found", "<html>saknas</html>"}; };
    try {
        client.Call(QStringLiteral("Op"), {});
        ADD_FAILURE() << "no error";
    } catch (const SoapFault &) {
        ADD_FAILURE() << "an HTTP error is no fault";
    } catch (const SoapError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("HTTP-fel 404 (Not Found)"))) << e.what();
    }

    // Status 200 alone is no success: a body that isn't XML is an error. The next case has status
    // 500 and a body that can't be read as a fault either.
    server.handler = [](const Request &) { return Answer{200, "OK", "inget svar i XML"}; };
    EXPECT_THROW(client.Call(QStringLiteral("Op"), {}), SoapError);
    server.handler = [](const Request &) { return Answer{500, "Internal Server Error", "trasig"}; };
    EXPECT_THROW(client.Call(QStringLiteral("Op"), {}), SoapError);

    // A response without result element answers empty text.
    server.handler = [](const Request &) {
        return Answer{200, "OK",
                      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                      "<OpResponse xmlns=\"http://example.se/ns\"/></soap:Body></soap:Envelope>"};
    };
    // QString compares null and empty as equal, so this accepts either of them.
    EXPECT_EQ(client.Call(QStringLiteral("Op"), {}), QString());
}

TEST(SoapClient, UnreachableAddressAndBadAddressAreErrors)
{
    // Port 0 lets the system pick a free port. The probe stops listening at the end of its scope,
    // so a connection to that port is refused at once instead of timing out, provided no other
    // process takes it meanwhile.
    quint16 freePort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        freePort = probe.serverPort();
    }
    SoapClient client;
    client.endpoint = QStringLiteral("http://127.0.0.1:%1/x").arg(freePort);
    try {
        client.Call(QStringLiteral("Op"), {});
        ADD_FAILURE() << "no error";
    } catch (const SoapError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Anslutningen nekades"))) << e.what();
    }
    // Text that is no address must also end in a SoapError, not in some other exception or an
    // empty result.
    client.endpoint = QStringLiteral("ingen adress");
    EXPECT_THROW(client.Call(QStringLiteral("Op"), {}), SoapError);
}

TEST(SoapClient, ServerThatNeverAnswersHitsTheRegistryTimeout)
{
    TimeoutGuard guard;
    testsupport::TempDir dir;
    platform::RegistryStore store(dir.file(QStringLiteral("registry.ini")));
    const QString key = QStringLiteral("Software\\Brunvall\\WebService");
    EXPECT_EQ(ReadRegistryTimeouts(store, platform::RegistryRoot::LocalMachine, key), Timeouts{});
    // With one value stored, the other two must keep the default: each setting is read
    // independently.
    store.WriteInteger(platform::RegistryRoot::LocalMachine, key, QStringLiteral("ReceiveTimeout"), 300);
    const Timeouts partial = ReadRegistryTimeouts(store, platform::RegistryRoot::LocalMachine, key);
    EXPECT_EQ(partial.connectMs, kDefaultTimeout);
    EXPECT_EQ(partial.sendMs, kDefaultTimeout);
    EXPECT_EQ(partial.receiveMs, 300);
    // connecting and sending get all the time a loaded machine may need; only the answer is waited for briefly
    store.WriteInteger(platform::RegistryRoot::LocalMachine, key, QStringLiteral("ConnectionTimeout"), 60000);
    store.WriteInteger(platform::RegistryRoot::LocalMachine, key, QStringLiteral("SendTimeout"), 60000);
    SetDefaultTimeouts(ReadRegistryTimeouts(store, platform::RegistryRoot::LocalMachine, key));
    EXPECT_EQ(DefaultTimeouts(), (Timeouts{60000, 60000, 300}));
    SetDefaultTimeouts(Timeouts{0, 0, 0});   // zero keeps the values
    EXPECT_EQ(DefaultTimeouts(), (Timeouts{60000, 60000, 300}));

    SoapTestServer server;
    // The last field is `never`: the request is received and recorded, but the connection stays
    // open without an answer, so the client is left waiting in its receive phase.
    server.handler = [](const Request &) { return Answer{200, "OK", {}, true}; };
    // Gets no time-outs of its own, so the 300 ms can only come from the defaults set above.
    SoapClient client;
    client.endpoint = server.url();
    // without the answer's time-out the call would end here, with the whole call's message
    client.deadlineMs = 20000;
    try {
        client.Call(QStringLiteral("Op"), {{QStringLiteral("foder"), QStringLiteral("x")}});
        ADD_FAILURE() << "no time-out";
    } catch (const SoapError &e) {
        // The beginning names the wait for the answer; a call stopped by its deadline says
        // "Tidsgränsen för anropet överskreds" instead.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Tidsgränsen för svar överskreds"))) << e.what();
    }
    // The request arrived once: a time-out must not make the client send it again.
    EXPECT_EQ(server.requests.size(), 1);

    // A value that is no number must raise an error rather than fall back to the default
    // unnoticed.
    store.WriteString(platform::RegistryRoot::LocalMachine, key, QStringLiteral("SendTimeout"), QStringLiteral("abc"));
    EXPECT_THROW(ReadRegistryTimeouts(store, platform::RegistryRoot::LocalMachine, key), platform::Exception);
}

TEST(SoapClient, RedirectsElsewhereAreRefusedAndNothingIsSentThere)
{
    const QByteArray okBody = soaptest::ResultEnvelope(QStringLiteral("http://example.se/ns"), QStringLiteral("Op"),
                                                       QStringLiteral("12"));
    SoapTestServer elsewhere;   // the address a redirect points to
    elsewhere.handler = [&](const Request &) { return Answer{200, "OK", okBody}; };
    SoapTestServer server;
    struct Case {
        const char *what;
        int status;
        QString location;
        bool followed;
    };
    // Reaches the same port as server.url(), which says 127.0.0.1. Only the host's name differs,
    // and that must be enough to refuse.
    const QString otherHost = QStringLiteral("http://localhost:%1/service.asmx").arg(server.port());
    // 307 and 308 keep the method and the body, while clients may turn a 301 or 302 into a GET.
    // That is why /moved.asmx on the same server is followed with 307 but refused with 302.
    const QList<Case> cases = {
        {"307 to another host", 307, otherHost, false},
        {"307 to another port", 307, elsewhere.url(), false},
        {"308 to another scheme", 308, QStringLiteral("https://127.0.0.1:%1/service.asmx").arg(server.port()), false},
        {"302 on the same server (would lose the data)", 302, server.url(QStringLiteral("/moved.asmx")), false},
        {"301 to another host", 301, otherHost, false},
        {"307 on the same server", 307, server.url(QStringLiteral("/moved.asmx")), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both servers serve all the cases, so their records are emptied to make the counts below
        // belong to one case.
        server.requests.clear();
        elsewhere.requests.clear();
        // Capturing by reference works because the handler runs only during this round's `Call`
        // and is replaced in the next round. The path tells the second request from the first,
        // which would otherwise be redirected again.
        server.handler = [&](const Request &r) {
            if (r.path == "/moved.asmx")
                return Answer{200, "OK", okBody};
            Answer a{c.status, "Moved", {}};
            a.headers = {{"Location", c.location.toUtf8()}};
            return a;
        };
        SoapClient client;
        client.endpoint = server.url();
        client.targetNamespace = QStringLiteral("http://example.se/ns");
        try {
            // The argument's text is the marker searched for in the second request, to prove that
            // the body was sent again.
            const QString result = client.Call(QStringLiteral("Op"), {{QStringLiteral("PWD"), QStringLiteral("hemligt")}});
            // Reaching this line means that the call returned normally, which fails the cases that
            // should be refused.
            EXPECT_TRUE(c.followed) << "reported as success";
            EXPECT_EQ(result, QStringLiteral("12"));
            ASSERT_EQ(server.requests.size(), 2);
            EXPECT_EQ(server.requests[1].method, "POST");
            EXPECT_TRUE(server.requests[1].body.contains("hemligt"));
        } catch (const SoapError &e) {
            EXPECT_FALSE(c.followed) << e.what();
            EXPECT_TRUE(e.message().contains(c.location)) << e.what();
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Webbtjänsten hänvisade anropet vidare (%1 ").arg(c.status)))
                << e.what();
            // Only the original request came in. This also catches a redirect followed to another
            // path or host name that leads back to this server.
            EXPECT_EQ(server.requests.size(), 1);
        }
        // Checked for both outcomes, since the one redirect that is followed stays on the first
        // server.
        EXPECT_TRUE(elsewhere.requests.isEmpty());
    }
}

TEST(SoapClient, AnEndlessAnswerStopsAtTheSizeLimitAndTheDeadline)
{
    SoapTestServer server;
    SoapClient client;
    client.endpoint = server.url();
    // no time-out of a phase runs out however slowly a loaded machine goes: the
    // size limit and the call's deadline end the answers below
    client.timeouts = Timeouts{60000, 60000, 60000};

    // An endless answer of `chunk` bytes every `everyMs`: the error it ends with and how long it took.
    const auto endless = [&](int chunk, int everyMs, qint64 &elapsed) {
        // Copies the numbers, because the handler stays installed after this lambda has returned
        // and its parameters are gone.
        server.handler = [=](const Request &) {
            Answer a;
            a.streamChunk = chunk;
            a.streamEveryMs = everyMs;
            return a;
        };
        QElapsedTimer clock;
        clock.start();
        QString text = QStringLiteral("no error");
        try {
            client.Call(QStringLiteral("Op"), {});
        } catch (const SoapError &e) {
            text = e.message();
        }
        elapsed = clock.elapsed();
        return text;
    };
    qint64 elapsed = 0;
    // Fast: the size limit ends it.
    client.maxReplyBytes = 512 * 1024;
    // Eight pieces of 64 kB make exactly 512 kB, so the ninth takes the answer past the limit.
    QString text = endless(64 * 1024, 1, elapsed);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Svaret från webbtjänsten är större än 512 kB"))) << text.toStdString();

    // Slow, each piece within the receive time-out: the call's deadline ends it,
    // never before it is due. At the server's pace (16 bytes a piece, the pieces
    // at least 50 ms apart) the size limit takes 12 s, so a call past its
    // deadline ends there instead.
    client.deadlineMs = 1000;
    client.maxReplyBytes = 4 * 1024;
    // The limit of 4096 bytes needs 256 pieces of 16 bytes, far more than fit into the deadline of
    // 1000 ms.
    text = endless(16, 50, elapsed);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Tidsgränsen för anropet överskreds"))) << text.toStdString();
    // The 100 ms below the deadline allow for coarse Qt timers, which may fire up to 5 % early,
    // here at 950 ms.
    EXPECT_GE(elapsed, 900);
}

namespace {

// An endless answer served from a thread of its own as fast as the client takes
// it: the server's own output stays within a few pieces.
class EndlessServer : public QThread {
public:
    EndlessServer()
    {
        // The probe finds the port before the thread starts, so `port` is set once and run() can
        // read it without a lock. The server object itself is made in run(), because its signals
        // must be handled in that thread.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
        probe.close();
        start();
        // Waits until run() listens, so a client may connect as soon as the constructor returns.
        ready.acquire();
    }
    ~EndlessServer() override
    {
        // Ends exec() in run(), then waits for the thread. A QThread destroyed while still running
        // aborts the program.
        quit();
        wait();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/service.asmx").arg(port); }
    quint16 port = 0;

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, port);
        const QByteArray piece(256 * 1024, 'x');
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                const auto more = [socket, piece] {
                    // Refills up to two pieces: writing stops once 512 kB or more are waiting,
                    // which stays below 768 kB. Without this bound the server's own buffer would
                    // grow and spoil the memory measurement, as both share one process.
                    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 2 * piece.size())
                        socket->write(piece);
                };
                // Shared, because the request may arrive in several parts and each readyRead must
                // add to the same bytes.
                auto request = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, more, request] {
                    request->append(socket->readAll());
                    if (socket->property("answered").toBool() || !request->contains("</soap:Envelope>"))
                        return;
                    // Set before the first write, since the bytesWritten handler sends nothing
                    // until it sees the flag. It also keeps the header from being sent twice.
                    socket->setProperty("answered", true);
                    // No Content-Length is given, so only the closing of the connection would end
                    // the body, and this side never closes it.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: close\r\n\r\n");
                    more();
                });
                // Each write that leaves the buffer triggers the next refill, so the client's
                // reading sets the pace and no timer is needed.
                QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, more] {
                    if (socket->property("answered").toBool())
                        more();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        ready.release();
        exec();
    }

private:
    QSemaphore ready;
};

// The process's resident memory in kB ("VmRSS") or its peak since the last reset ("VmHWM").
qint64 memoryKb(const char *what)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:   1234 kB" is cut after the label and one separator, trimmed and
    // split at the blank, which gives 1234. Without a matching line the result is -1.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(what))
            return line.mid(int(qstrlen(what)) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

TEST(SoapClient, AnEndlessAnswerStaysNearTheSizeLimitInMemory)
{
    EndlessServer server;
    SoapClient client;
    client.endpoint = server.url();
    // time enough for the whole answer on a loaded machine: the size limit ends it
    client.timeouts = Timeouts{60000, 60000, 60000};
    client.deadlineMs = 600000;
    // The growth is later compared with this constant, so the client must really run with the
    // default limit.
    ASSERT_EQ(client.maxReplyBytes, kDefaultMaxReplyBytes);
    // the peak is counted from here
    {
        // Writing 5 to this file makes Linux reset the peak to the present resident size. The
        // block closes the file, which flushes the buffered write before the measuring starts.
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        ASSERT_TRUE(reset.open(QIODevice::WriteOnly));
        reset.write("5");
    }
    const qint64 before = memoryKb("VmRSS:");
    QString text = QStringLiteral("no error");
    try {
        client.Call(QStringLiteral("Op"), {});
    } catch (const SoapError &e) {
        text = e.message();
    }
    // Peak minus starting size, from kB to MB. With the limit of 100 MB the growth must stay below
    // 140 MB, so holding a second full copy of the answer would fail.
    const qint64 growthMb = (memoryKb("VmHWM:") - before) / 1024;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Svaret från webbtjänsten är större än 100 MB"))) << text.toStdString();
#if defined(__SANITIZE_ADDRESS__)
    // the address sanitizer keeps freed memory in quarantine: the peak says nothing here
    std::printf("peak growth %lld MB\n", growthMb);
#else
    // the answer itself up to the limit, and little more
    EXPECT_LT(growthMb, kDefaultMaxReplyBytes / (1024 * 1024) + 40) << growthMb;
#endif
}

TEST(SoapMessages, ExcerptKeepsTheFirstLines)
{
    QStringList lines;
    for (int i = 1; i <= 30; ++i)
        lines << QStringLiteral("rad %1").arg(i);
    // The dots follow the last kept line directly, without a line break.
    EXPECT_EQ(MessageExcerpt(lines.join(u'\n'), 3), QStringLiteral("rad 1\nrad 2\nrad 3..."));
    // Two lines are within the limit of three, so the text comes back unchanged, its final line
    // break included.
    EXPECT_EQ(MessageExcerpt(QStringLiteral("kort\ntext\n"), 3), QStringLiteral("kort\ntext\n"));
    // A single line passes the limit of 10 lines, but the limit of 100 characters still cuts it.
    EXPECT_EQ(MessageExcerpt(QString(5000, u'x'), 10, 100), QString(100, u'x') + QStringLiteral("..."));
    EXPECT_EQ(MessageExcerpt(QString()), QString());
}
