#include "app/BvlWS.h"

#include "platform/core/Paths.h"
#include "platform/core/RegistryStore.h"
#include "platform/soap/Soap.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QWidget>

namespace {

const QString kTimeoutKey = QStringLiteral("Software\\Brunvall\\WebService");

// A reply counts as a sending only when it is the number of records read.
bool isRecordCount(const QString &reply)
{
    const QString t = reply.trimmed();
    if (t.isEmpty())
        return false;
    for (QChar c : t) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

bool IsBlankReply(const QString &reply) { return reply.trimmed().isEmpty(); }


} // namespace

QString ProgramWsdlFile(const QString &name)
{
    return platform::paths::join(platform::paths::join(platform::paths::programDir(), QStringLiteral("data")), name);
}

void ReplaceFirstNoCase(QString &text, const QString &found, const QString &replacement)
{
    const qsizetype at = text.indexOf(found, 0, Qt::CaseInsensitive);
    if (at >= 0)
        text.replace(at, found.size(), replacement);
}

void ApplyWebServiceTimeouts()
{
    try {
        platform::soap::SetDefaultTimeouts(platform::soap::ReadRegistryTimeouts(
            platform::RegistryStore(), platform::RegistryRoot::LocalMachine, kTimeoutKey));
    } catch (...) {
    }
}

TBvlWS::TBvlWS(QWidget *owner) : Owner(owner) { ReadTimeouts(); }

void TBvlWS::ReadTimeouts()
{
    const platform::soap::Timeouts t = platform::soap::ReadRegistryTimeouts(
        platform::RegistryStore(), platform::RegistryRoot::LocalMachine, kTimeoutKey);
    ConnectionTimeout = t.connectMs;
    SendTimeout = t.sendMs;
    ReceiveTimeout = t.receiveMs;
}

void TBvlWS::ApplyTimeouts()
{
    try {
        ReadTimeouts();
        platform::soap::SetDefaultTimeouts({ConnectionTimeout, SendTimeout, ReceiveTimeout});
    } catch (...) {
    }
}

bool TBvlWS::SendFoder(const QString &address, const QString &user, const QString &password, const QString &data,
                       QWidget *info, TMsgDlgType)
{
    return CallSendFoder(address, user, password, data, info);
}

bool TBvlWS::CallSendFoder(const QString &address, const QString &user, const QString &password,
                           const QString &data, QWidget *info)
{
    lastReply_.clear();
    platform::ui::WaitCursor cursor;
    try {
        platform::soap::SoapClient client;
        client.SetWsdl(ProgramWsdlFile(QStringLiteral("VidErudaVivudiv.wsdl")), QStringLiteral("VidErudaVivudiv"),
                       QStringLiteral("VidErudaVivudivSoap"));
        if (!address.trimmed().isEmpty())
            client.endpoint = address.trimmed();
        ApplyTimeouts();
        client.timeouts = platform::soap::DefaultTimeouts();
        lastReply_ = client.Call(QStringLiteral("SendFoder"), {{QStringLiteral("UID"), user},
                                                               {QStringLiteral("PWD"), password},
                                                               {QStringLiteral("foder"), data}});
    } catch (const std::exception &e) {
        lastReply_.clear();
        cursor.restore();
        const auto *p = dynamic_cast<const platform::Exception *>(&e);
        ShowError(info, platform::soap::MessageExcerpt(TranslateError(p ? p->message() : QString::fromUtf8(e.what()))),
                  mtError);
        return false;
    }
    // A reply goes into a message only with its first lines.
    if (lastReply_.contains(QStringLiteral("Error"))) {
        cursor.restore();
        ShowError(info, platform::soap::MessageExcerpt(TranslateError(lastReply_)), mtError);
        return false;
    }
    if (!isRecordCount(lastReply_)) {
        // Anything but the number of records read is no confirmation that the
        // data arrived, so the sending is not counted as done.
        cursor.restore();
        ShowError(info,
                  IsBlankReply(lastReply_) ? QStringLiteral("Webbtjänsten svarade inte med antalet lästa poster.")
                                           : platform::soap::MessageExcerpt(TranslateError(lastReply_)),
                  mtError);
        return false;
    }
    return true;
}

QString TBvlWS::TranslateError(const QString &text)
{
    QString result;
    if (text.contains(QStringLiteral("A string literal was expected, but no opening quote character was found"))) {
        result = QStringLiteral("Kontrollera inställningar och försök igen!");
    } else {
        result = text;
        const QString notFound = QStringLiteral("Error - kelweb.err Not found");
        const qsizetype at = result.indexOf(notFound);
        if (at >= 0)
            result.remove(at, notFound.size());
    }
    static const std::pair<const char16_t *, const char16_t *> replacements[] = {
        {u"Error - kelweb.err saknas.", u""},
        {u"Server was unable to process request.", u""},
        {u"Error - DB: Felaktiga användaruppgifter angivna för", u"Ogiltigt användarnamn eller felaktigt lösenord för"},
        {u"Error - DB: Invalid user credentials for", u"Ogiltigt användarnamn eller felaktigt lösenord för"},
        {u"XML document must have a top level element.", u"Kontrollera inställningar och försök igen!"},
        {u"line", u"rad"},
        {u"-->", u""},
        {u"Fel Dubbettfil", u"Filen har sänts tidigare!"},
        {u"Error - Filäsning:", u"Error - Filläsning:"},
        {u"Error:", u""},
    };
    for (const auto &[found, replacement] : replacements)
        ReplaceFirstNoCase(result, QString::fromUtf16(found), QString::fromUtf16(replacement));
    return result;
}

void TBvlWS::ShowError(QWidget *info, const QString &text, TMsgDlgType kind)
{
    if (info)
        info->hide();
    QApplication::processEvents();
    ShowMessageDlg(text, kind, mbOKOnly);
}
