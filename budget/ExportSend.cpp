/*
 * Carries one send from the button press to the log row. Start turns down a missing choice,
 * incomplete settings or a refused address before the export, then has ExportCheck write the file,
 * tests the connection and lets send read the file back and pass its text to the service. The
 * periods ExportCheck reports are kept in SentPeriods and logged with SendTime once the service
 * has accepted the text.
 */
#include "budget/ExportSend.h"

#include "app/BvlWS.h"
#include "app/Globals.h"
#include "app/MessageDlg.h"
#include "CommonSql/DbDef.h"
#include "CommonSql/ExtData.h"
#include "CommonSql/ExtSystem.h"
#include "CommonSql/ExtUtils.h"
#include "platform/core/Exceptions.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Shows the sending panel for the scope.
class SendingPanel {
public:
    explicit SendingPanel(TExportSendUi &ui) : ui_(ui) { ui_.ShowSending(true); }
    // The destructor hides the panel on each way out of the scope, an exception included. Copying
    // is barred because a copy would hide it too early.
    ~SendingPanel() { ui_.ShowSending(false); }
    SendingPanel(const SendingPanel &) = delete;
    SendingPanel &operator=(const SendingPanel &) = delete;

private:
    TExportSendUi &ui_;
};

} // namespace

TExportSend::TExportSend(TGlobals &globals, TExportSendUi &ui)
    : Now([] { return QDateTime::currentDateTime(); }), globals_(globals), ui_(ui)
{
}

bool TExportSend::settingsComplete() const
{
    return !IsBlank(globals_.WebServiceURLSend) && !IsBlank(globals_.WebServiceUser)
        && !IsBlank(globals_.WebServicePassword);
}

bool TExportSend::Start(bool oneDayCheck, int checkId, QWidget *owner)
{
    if (oneDayCheck && checkId <= 0) {
        ShowMessageDlg(QStringLiteral("Endagars utfodringskontroll måste väljas!"), mtInformation, mbOKOnly);
        ui_.FocusCheckList();
        return false;
    }
    if (!settingsComplete()) {
        ShowMessageDlg(QStringLiteral("Inställningar saknas!"), mtInformation, mbOKOnly);
        ui_.OpenSettings();
        return false;
    }
    if (!IsSecureSendAddress(globals_.WebServiceURLSend)) {
        ShowMessageDlg(InsecureSendAddressMessage(), mtError, mbOKOnly);
        return false;
    }

    // Taken once, so the log rows of one start carry the same moment. The periods are cleared with
    // it, so a failed export leaves none from an earlier start.
    SendTime = Now();
    SentPeriods.clear();
    TExportCheckResult exported;
    const QString folder = globals_.DataPath();
    if (!ExportCheck(folder, oneDayCheck ? TExportKind::OneDayCheck : TExportKind::HerdFeedUse, checkId, exported)) {
        QString text = QStringLiteral("Fel vid skapande av exportfil!");
        if (!exported.Error.isEmpty())
            text += QStringLiteral("\r\r") + exported.Error;
        ShowMessageDlg(text, mtInformation, mbOKOnly);
        return false;
    }
    SentPeriods = exported.SentPeriods;
    // The names are looked up only when a balance row is missing. Missing rows give a notice, and
    // the send goes on.
    const QString missing = BalanceMissingMessage(
        exported.NelMissing || exported.AatMissing ? BalanceParamNames() : TBalanceParamNames(),
        exported.NelMissing, exported.AatMissing);
    if (!missing.isEmpty())
        ShowMessageDlg(missing, mtInformation, mbOKOnly);

    // The export file is already written by now, and nothing here removes it when the start ends.
    if (!ExportInternetConnected()) {
        ShowMessageDlg(QStringLiteral("Ingen anslutning till Internet"), mtInformation, mbOKOnly);
        return false;
    }
    QString reply;
    const bool sent = send(ExportFileName(folder), owner, reply);
    if (!sent)
        return false;
    showResult(reply, exported.RecordCount);
    logSentPeriods();
    return true;
}

bool TExportSend::send(const QString &fileName, QWidget *owner, QString &reply)
{
    // Declared first and so destroyed last: the panel stays up while the file is read and until
    // the client is gone.
    SendingPanel panel(ui_);
    const QString text = LoadTextFileJoined(fileName, kCrLf);
    TBvlWS client(owner);
    const bool ok = client.SendFoder(globals_.WebServiceURLSend, globals_.WebServiceUser,
                                     globals_.WebServicePassword, text, ui_.InfoControl());
    reply = client.GetResult();
    return ok;
}

QStringList TExportSend::ResultLines(qint64 read, int sent)
{
    // With 3 read of 5 sent, the second line reports 2 failed; when read equals or exceeds sent
    // there is one line.
    if (read < sent)
        return {QString::number(read) + QStringLiteral(" post(er) skickade och inlästa,"),
                QStringLiteral("dock verkar inläsningen av ") + QString::number(sent - read)
                    + QStringLiteral(" post(er) ha misslyckats")};
    return {QString::number(read) + QStringLiteral(" post(er) skickade och inlästa")};
}

void TExportSend::showResult(const QString &reply, int sent)
{
    bool whole = false;
    // whole is set only for an integer, so " 1 " counts as 1, while an empty reply or other text
    // opens no list.
    const qint64 read = reply.trimmed().toLongLong(&whole);
    if (whole)
        ui_.ShowResult(QStringLiteral("Sändningsresultat"), 449, 147, ResultLines(read, sent));
}

void TExportSend::logSentPeriods()
{
    try {
        TSqlConnection &herd = *DbGlobals->CurBesConnection;
        const QString table = DbTableName(2, QStringLiteral("BESSEND"));
        for (const QString &text : SentPeriods) {
            TSentPeriod period;
            if (!ParseSentPeriod(text, period))
                continue;
            herd.exec(QStringLiteral("INSERT INTO ") + table
                          + QStringLiteral(" (DASEND, TISEND, DAFOM, DATOM, KDTYP) VALUES (?, ?, ?, ?, ?)"),
                      {SendTime.date().toString(QStringLiteral("yyyy-MM-dd")),
                       SendTime.time().toString(QStringLiteral("HH:mm:ss")),
                       period.From.toString(QStringLiteral("yyyy-MM-dd")),
                       period.To.toString(QStringLiteral("yyyy-MM-dd")), period.Type});
        }
    } catch (const platform::Exception &e) {
        // The data has already gone out, so a database error is shown and not passed on. It ends
        // the loop, leaving the remaining periods unlogged.
        ShowMessageDlg(ErrorTextInSwedish(e), mtError, mbOKOnly);
    }
}
