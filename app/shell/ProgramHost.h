#pragma once
// The database layer's host in the program: its settings come from the
// settings object, its messages go through the program's message dialog and
// the platform's message box, its trace lines into the trace log, its status
// texts into the main window's status bar, and its small windows are the
// program's information and progress windows.

#include "CommonSql/DbHost.h"

#include <memory>

class TInfoMsgDlg;

namespace shell {

class TProgramDbHost : public TDbHost {
public:
    TProgramDbHost();
    ~TProgramDbHost() override;
    TDbSettings Settings() const override;
    void PlainMessage(const QString &text, TDbMsgKind kind, int helpContext) override;
    int MessageDlg(const QString &text, TDbMsgKind kind, TDbMsgButtons buttons, int helpContext) override;
    void Trace(const QString &text, const char *file, int line) override;
    void StatusText(QWidget *statusBar, const QString &text) override;
    void ShowInfoWindow(const QString &caption, const QString &text) override;
    void CloseInfoWindow() override;
    std::unique_ptr<TDbProgress> NewProgress() override;

private:
    std::unique_ptr<TInfoMsgDlg> info_;
};

} // namespace shell
