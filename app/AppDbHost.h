#pragma once
// The database layer's window on the program: settings from the settings
// object, messages through the message seam, trace lines, status texts, the
// information window and the progress window. The settings object installs
// one for its lifetime.

#include "CommonSql/DbHost.h"

#include <QPointer>

class TGlobals;
class TInfoMsgDlg;

class TAppDbHost : public TDbHost {
public:
    explicit TAppDbHost(const TGlobals &globals) : globals_(globals) {}
    ~TAppDbHost() override;

    TDbSettings Settings() const override;
    void PlainMessage(const QString &text, TDbMsgKind kind, int helpContext = 0) override;
    int MessageDlg(const QString &text, TDbMsgKind kind, TDbMsgButtons buttons, int helpContext = 0) override;
    void Trace(const QString &text, const char *file, int line) override;
    void StatusText(QWidget *statusBar, const QString &text) override;
    void ShowInfoWindow(const QString &caption, const QString &text) override;
    void CloseInfoWindow() override;
    std::unique_ptr<TDbProgress> NewProgress() override;

private:
    const TGlobals &globals_;
    QPointer<TInfoMsgDlg> info_;
};
