#pragma once
// TExportSend: one press of "S&tarta" in the send-data dialog, without the
// window. It checks the choice and the settings, exports the chosen check
// (ExportCheck.h), sends the file's text through the feed import service
// (TBvlWS, which shows its own errors), shows how many records the service
// read and logs each sent record in the herd table rv_bessend. The dialog
// gives it what only a window can do through TExportSendUi; tests give a
// recording double.
//
// The password travels in the SOAP body, so an address that is neither
// "https://" nor a loopback host is refused before anything is exported.

#include "budget/ExportCheck.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class TGlobals;

class TExportSendUi {
public:
    virtual ~TExportSendUi() = default;
    virtual void FocusCheckList() = 0;
    // The communication settings, modally, on their page "Direktkommunikation".
    virtual void OpenSettings() = 0;
    // Shows the panel "Sänder via Internet..." (painted at once) or hides it.
    virtual void ShowSending(bool shown) = 0;
    // The control the send client hides before it shows an error.
    virtual QWidget *InfoControl() = 0;
    // A list window of lines ("Sändningsresultat", 449 x 147).
    virtual void ShowResult(const QString &caption, int width, int height, const QStringList &lines) = 0;
};

class TExportSend {
public:
    TExportSend(TGlobals &globals, TExportSendUi &ui);

    // The clock of the send moment (tests set one).
    std::function<QDateTime()> Now;

    // One start: `oneDayCheck` is the state of "Endagars utfodringskontroll",
    // `checkId` the chosen check (0 or below: none). True when the service
    // read the data and the send was logged.
    bool Start(bool oneDayCheck, int checkId, QWidget *owner);

    // The send moment of the last start that exported, and its periods.
    QDateTime SendTime;
    QStringList SentPeriods;

    // The lines of the result list for n records read of m sent.
    static QStringList ResultLines(qint64 read, int sent);

private:
    bool settingsComplete() const;
    bool send(const QString &fileName, QWidget *owner, QString &reply);
    void showResult(const QString &reply, int sent);
    void logSentPeriods();

    TGlobals &globals_;
    TExportSendUi &ui_;
};
