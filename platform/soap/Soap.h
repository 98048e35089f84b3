#pragma once
// SOAP 1.1 calls over HTTP: document/literal envelopes, the SOAPAction
// header, the endpoint and namespace read from a WSDL file's service port, the
// three time-outs (connecting, sending, receiving), and faults and transport
// failures turned into errors with a text to show.
//
//     platform::soap::SoapClient client;
//     client.SetWsdl(wsdlFile, u"NationalNorForDotNet"_s, u"NationalNorForDotNetSoap"_s);
//     const QString token = client.Call(u"GetToken"_s, {{u"herdIDs"_s, QVariant::fromValue(QList<qint64>{-1})},
//                                                       {u"languageID"_s, u"SE"_s}, {u"countryID"_s, u"SE"_s}});
//
// A call blocks its caller (a local event loop runs meanwhile) until the
// answer is in or a time-out expires.

#include "platform/core/Exceptions.h"
#include "platform/core/RegistryStore.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace platform::soap {

// A call that failed before the service answered with a fault: a missing or
// unreadable WSDL file, an address that cannot be reached, a time-out, an HTTP
// error, a redirect that is not followed, an answer above the size limit or
// an answer that is no SOAP message.
class SoapError : public Exception {
public:
    using Exception::Exception;
};

// The service answered with a SOAP fault; the text is its faultstring.
class SoapFault : public Exception {
public:
    SoapFault(const QString &faultCode, const QString &faultString, const QString &detail = QString())
        : Exception(faultString), faultCode(faultCode), detail(detail)
    {
    }
    QString faultCode;
    QString detail;
};

inline constexpr int kDefaultTimeout = 300000;   // milliseconds

struct Timeouts {
    int connectMs = kDefaultTimeout;
    int sendMs = kDefaultTimeout;
    int receiveMs = kDefaultTimeout;
    bool operator==(const Timeouts &) const = default;
};

// The process-wide time-outs every new client starts with (what the internet
// options of the Windows generation were). A value of 0 leaves that one as it is.
Timeouts DefaultTimeouts();
void SetDefaultTimeouts(const Timeouts &timeouts);
void ResetDefaultTimeouts();   // all three back to kDefaultTimeout

// The values `ConnectionTimeout`, `SendTimeout` and `ReceiveTimeout` of a
// registry-store key (milliseconds); an absent value or key gives
// kDefaultTimeout. A value that is no integer raises the store's error.
Timeouts ReadRegistryTimeouts(const RegistryStore &store, RegistryRoot root, const QString &key);

// What a WSDL file says about one port of one service.
struct WsdlPort {
    QString address;            // soap:address location
    QString targetNamespace;    // the definitions' target namespace
    QHash<QString, QString> soapActions;   // operation -> soapAction of the port's binding
};

// Reads the port; raises SoapError when the file is missing or unreadable or
// does not hold that service and port.
WsdlPort ReadWsdlPort(const QString &file, const QString &service, const QString &port);

// The SOAPAction of an operation: the namespace, "/" and the operation name
// (no second "/" when the namespace ends with one).
QString DefaultSoapAction(const QString &targetNamespace, const QString &operation);

// One part of a request message. Values: text, integers, Booleans, and a list
// of 64-bit integers (QList<qint64>), written as an array of "long" elements.
struct Param {
    QString name;
    QVariant value;
};

// The request envelope of a document/literal call.
QByteArray BuildEnvelope(const QString &targetNamespace, const QString &operation, const QList<Param> &params);
// The result text of a response envelope: the text of the first element
// inside the response element (`<op>Result`), empty when there is none.
// A fault raises SoapFault, a text that is no SOAP envelope SoapError.
QString ParseResponse(const QByteArray &body);

// The start of a long text for a message: at most `maxLines` lines and
// `maxChars` characters, "..." marking what was left out.
QString MessageExcerpt(const QString &text, int maxLines = 10, int maxChars = 2000);

inline constexpr qint64 kDefaultMaxReplyBytes = 100 * 1024 * 1024;

class SoapClient {
public:
    SoapClient();

    // Takes the endpoint, namespace and actions of the WSDL file's port.
    void SetWsdl(const QString &file, const QString &service, const QString &port);

    QString endpoint;          // the address called; a caller's setting replaces the WSDL's
    QString targetNamespace;
    QHash<QString, QString> soapActions;
    Timeouts timeouts;         // DefaultTimeouts() at construction
    // The longest a whole call may take, however the answer trickles in;
    // 0: the three time-outs added up.
    int deadlineMs = 0;
    // A longer answer is cut off and the call fails.
    qint64 maxReplyBytes = kDefaultMaxReplyBytes;

    QString SoapAction(const QString &operation) const;

    // Sends the request and answers the result text (see ParseResponse).
    // Redirects are followed only where they keep the request whole: 307 and
    // 308 to the same scheme, host and port. Any other redirect fails the call
    // with the address it pointed to; nothing is sent there.
    QString Call(const QString &operation, const QList<Param> &params);
};

} // namespace platform::soap
