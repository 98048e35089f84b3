#pragma once
// TBvlWS: one sending of feed data to the maker's feed import service (the
// dashboard Kvadrantvy) by its SOAP operation `SendFoder`. The send-data
// dialog creates one per sending, passes the send address of the settings,
// the web-service login and the data text, and on success reads the number of
// records the service has read from GetResult().

#include "app/MessageDlg.h"

#include <QString>

class QWidget;

// A WSDL file of the program: read from the program folder's data/, never
// from the current folder.
QString ProgramWsdlFile(const QString &name);

// Makes the registry store's web-service time-outs (HKEY_LOCAL_MACHINE
// "Software\Brunvall\WebService") the process-wide time-outs of the SOAP
// calls; absent or zero values leave them, failures are ignored.
void ApplyWebServiceTimeouts();

// Replaces the first occurrence of `found`, compared without regard to case
// (the rule of the web services' error-text tables).
void ReplaceFirstNoCase(QString &text, const QString &found, const QString &replacement);

class TBvlWS {
public:
    explicit TBvlWS(QWidget *owner);

    QWidget *Owner = nullptr;
    int SendMethod = 0;   // the settings' WebServiceSendMethod; carried, not used
    int ConnectionTimeout = 300000;
    int SendTimeout = 300000;
    int ReceiveTimeout = 300000;

    // Sends the data; true when the service answered with the number of
    // records read. Errors are shown (always as errors; `kind` has no effect).
    bool SendFoder(const QString &address, const QString &user, const QString &password, const QString &data,
                   QWidget *info, TMsgDlgType kind = mtError);
    bool CallSendFoder(const QString &address, const QString &user, const QString &password, const QString &data,
                       QWidget *info);
    // The service's answer to the last call (empty before a call and after a failed one).
    QString GetResult() const { return lastReply_; }

    // The three time-outs from the registry store (HKEY_LOCAL_MACHINE
    // "Software\Brunvall\WebService"); absent values give 300000. A value
    // that is no integer raises the registry error.
    void ReadTimeouts();
    // ReadTimeouts, then the non-zero values become the process-wide
    // time-outs of the SOAP calls; failures are ignored.
    void ApplyTimeouts();
    // The Swedish form of a service's or the transport's error text.
    static QString TranslateError(const QString &text);
    // Hides the information control, restores the cursor and shows the text.
    void ShowError(QWidget *info, const QString &text, TMsgDlgType kind);

private:
    QString lastReply_;
};
