/*
 * Turns the bytes of each connection into a Request, records it, passes it to the handler and
 * writes the returned Answer back. All of this happens in Qt slots in the thread that created the
 * server, so it needs a running event loop there, and no locks as long as the test uses that same
 * thread. The envelope functions build bodies for the handlers. An ordinary answer closes its
 * connection; a streamed one or one with `never` leaves it open.
 */
#pragma once
// A small HTTP server on the loopback interface for the tests of the SOAP
// clients: it records every request and answers it as the test's handler
// says (a result envelope, a fault, an HTTP error, or never).

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

namespace soaptest {

// A header that occurs twice keeps its last value, as QHash::insert replaces the earlier one.
struct Request {
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers;   // names in lower case
    QByteArray body;
};

// Tests fill this by position, as in Answer{200, "OK", {}, true}, so new fields belong at the end.
struct Answer {
    int status = 200;
    QByteArray reason = "OK";
    QByteArray body;
    bool never = false;   // keep the connection open and never answer
    QList<QPair<QByteArray, QByteArray>> headers;   // further header lines (a redirect's Location)
    // Endless answer: after the headers, `streamChunk` bytes every `streamEveryMs`
    // until the client goes.
    int streamChunk = 0;
    int streamEveryMs = 5;
};

inline QByteArray ResultEnvelope(const QString &ns, const QString &operation, const QString &result)
{
    // Only the result is escaped; namespace and operation go in as they are and must already be
    // valid XML.
    QString escaped = result.toHtmlEscaped();
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                           "<soap:Body><%1Response xmlns=\"%2\"><%1Result>%3</%1Result></%1Response>"
                           "</soap:Body></soap:Envelope>")
                .arg(operation, ns, escaped))
        .toUtf8();
}

// The code may use the prefix "soap", as in "soap:Server", because the envelope declares it.
inline QByteArray FaultEnvelope(const QString &code, const QString &text)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                           "<soap:Fault><faultcode>%1</faultcode><faultstring>%2</faultstring><detail/></soap:Fault>"
                           "</soap:Body></soap:Envelope>")
                .arg(code, text.toHtmlEscaped()))
        .toUtf8();
}

class SoapTestServer {
public:
    std::function<Answer(const Request &)> handler = [](const Request &) { return Answer{}; };
    // Filled before the handler runs, so a request that never gets an answer is counted too.
    QList<Request> requests;

    SoapTestServer() { listen(); }

    quint16 port() const { return server_.serverPort(); }
    QString url(const QString &path = QStringLiteral("/service.asmx")) const
    {
        // Uses the numeric address; the redirect test relies on it differing from "localhost".
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
    }

    // Copies a WSDL file with the address of its service port pointed at this server.
    bool writeWsdl(const QString &source, const QString &target) const
    {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        QString text = QString::fromUtf8(in.readAll());
        // Takes the first match in the file, so no other location attribute may precede the
        // port's. The 10 below is the length of `location="`, which leads to the first character
        // of the address.
        const int at = text.indexOf(QStringLiteral("location=\""));
        if (at < 0)
            return false;
        const int end = text.indexOf(u'"', at + 10);
        text.replace(at + 10, end - at - 10, url());
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        out.write(text.toUtf8());
        return true;
    }

private:
    void listen()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        // The QTcpServer member makes the class impossible to copy or move, so the captured `this`
        // stays valid.
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    const int headerEnd = buffer->indexOf("\r\n\r\n");
                    // The blank line that ends the header hasn't come yet; the bytes stay in the
                    // buffer for the next readyRead.
                    if (headerEnd < 0)
                        return;
                    Request request;
                    const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
                    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                    request.method = first.value(0);
                    request.path = first.value(1);
                    for (int i = 1; i < lines.size(); ++i) {
                        const int colon = lines[i].indexOf(':');
                        if (colon > 0)
                            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                                   lines[i].mid(colon + 1).trimmed());
                    }
                    const int length = request.headers.value("content-length").toInt();
                    // The 4 is the blank line's "\r\n\r\n": with the header ending at 200 and a
                    // length of 500, it waits for 704 bytes. A missing Content-Length counts as 0.
                    if (buffer->size() < headerEnd + 4 + length)
                        return;
                    request.body = buffer->mid(headerEnd + 4, length);
                    buffer->clear();
                    requests << request;
                    const Answer answer = handler(request);
                    if (answer.never)
                        return;
                    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + answer.reason + "\r\n";
                    out += "Content-Type: text/xml; charset=utf-8\r\nConnection: close\r\n";
                    for (const auto &[name, value] : answer.headers)
                        out += name + ": " + value + "\r\n";
                    // Leaves out Content-Length, so the client can't know where the body ends.
                    if (answer.streamChunk > 0) {
                        socket->write(out + "\r\n" + answer.body);
                        auto *timer = new QTimer(socket);
                        const QByteArray chunk(answer.streamChunk, 'x');
                        QObject::connect(timer, &QTimer::timeout, socket, [socket, chunk] {
                            // Skips a tick while four chunks or more are waiting, so a slow reader
                            // doesn't make the buffer grow.
                            if (socket->bytesToWrite() < 4 * chunk.size())
                                socket->write(chunk);
                        });
                        timer->start(answer.streamEveryMs);
                        return;
                    }
                    out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n";
                    out += answer.body;
                    socket->write(out);
                    // Closes only after the pending bytes have been written.
                    socket->disconnectFromHost();
                });
            }
        });
    }

    // Declared last and so destroyed first, along with its child sockets, while the handler and
    // the records their slots use still exist.
    QTcpServer server_;
};

} // namespace soaptest
