/*
 * Gives the frame common routes for messages, modal dialogs, traces and exception reports. Message
 * calls translate the shell's kinds and button numbers into the platform's. Dialogs pass through
 * ExecDialog, where a replaceable executor can stand in for the modal loop. For exceptions,
 * DeliverGuarded catches what leaves an event handler and hands it to ReportException, which gets
 * its wording from ExceptionText and then picks the window by the error's type.
 */
#include "app/shell/ShellSupport.h"

#include "app/EditText.h"
#include "app/MessageDlg.h"
#include "app/Trace.h"
#include "CommonSql/DbErrors.h"
#include "CommonSql/ExtData.h"
#include "platform/core/Exceptions.h"
#include "platform/core/IniFile.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/ui/MessageSeam.h"

#include <QApplication>
#include <QDialog>

using namespace Qt::Literals::StringLiterals;

namespace shell {

namespace {

// Matches whole combinations rather than single bits; any other number gives OK alone.
platform::ui::TMsgDlgButtons seamButtons(unsigned buttons)
{
    switch (buttons) {
    case sbYesNo: return platform::ui::mbYesNo;
    case sbOKCancel: return platform::ui::mbOKCancel;
    case sbYesCancel: return platform::ui::mbYesCancel;
    default: return platform::ui::mbOKOnly;
    }
}

QString location(const char *file, int line)
{
    return u"("_s + QString::fromUtf8(file) + u", line "_s + QString::number(line) + u")"_s;
}

// Shared by ExecDialog and SetDialogExecutor. An empty function means the real modal loop.
TDialogExecutor &executor()
{
    static TDialogExecutor e;
    return e;
}

} // namespace

int ShellMessage(const QString &text, TShellMsgKind kind, unsigned buttons, int helpContext)
{
    return ShowMessageDlg(text, platform::ui::TMsgDlgType(kind), seamButtons(buttons), helpContext);
}

int ShellPlainMessage(const QString &text, TShellMsgKind kind, unsigned buttons, int helpContext)
{
    return platform::ui::MessageDlg(text, platform::ui::TMsgDlgType(kind), seamButtons(buttons), helpContext);
}

int ExecDialog(QDialog &dialog)
{
    // a dialog without a caption of its own shows the application title
    if (dialog.windowTitle().trimmed().isEmpty())
        dialog.setWindowTitle(platform::ui::applicationTitle());
    if (executor())
        return executor()(dialog);
    // Needs a name: an unnamed temporary would be destroyed before exec() starts, whereas this
    // object lives until the dialog has closed.
    const platform::ui::ActivationReturn back;
    return dialog.exec();
}

bool AskName(QWidget *parent, const QString &title, int maxLength, QString &name)
{
    TEditTextDlg dlg(parent);
    dlg.setWindowTitle(title);
    dlg.SetPrompt(QStringLiteral("Namn:"));
    dlg.SetMaxLength(maxLength);
    dlg.SetText(name);
    // Cancelling leaves the caller's name as it was. An accepted text is passed on without a check
    // for emptiness.
    if (ExecDialog(dlg) != QDialog::Accepted)
        return false;
    name = dlg.GetText();
    return true;
}

// Hands back the replaced executor, so a caller can put it back afterwards.
TDialogExecutor SetDialogExecutor(TDialogExecutor e)
{
    TDialogExecutor previous = std::move(executor());
    executor() = std::move(e);
    return previous;
}

void ShellTrace(const QString &text, const char *file, int line) { Trace(text, location(file, line)); }

void ShellTraceInit(const QString &text, const char *file, int line) { TraceInit(text, location(file, line)); }

// Rethrows the stored error to sort it by type, so `error` must not be null. The first matching
// handler wins, so the specific types must stay ahead of std::exception. An empty result tells
// ReportException to stay silent.
QString ExceptionText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const platform::EAbort &) {
        return {};
    } catch (const platform::EIniFileException &) {
        // a settings file that could not be saved was told once by the settings' notice
        return {};
    } catch (const std::exception &e) {
        return ErrorTextInSwedish(e);
    } catch (...) {
        return u"Okänt fel"_s;
    }
}

void InstallDataErrorHandler()
{
    platform::ds::SetDataErrorHandler(
        [](const QString &text) { ShowMessageDlg(TranslateDbErrorText(text), mtError, mbOKOnly); });
}

void ReportException(std::exception_ptr error)
{
    const QString text = ExceptionText(error);
    // An empty text ends the report before both the trace and the message.
    if (text.isEmpty())
        return;
    // Traced before the window opens, so the log has the line while the message still waits for
    // the user.
    ShellTrace(u"Exception: "_s + text, __FILE__, __LINE__);
    try {
        // Thrown a second time only to choose the window. The storage fault test comes first, so a
        // database error caused by a full disk shows as an error, not as information.
        std::rethrow_exception(error);
    } catch (const platform::Exception &e) {
        // A full disk, a damaged database and the like are errors, whatever raised them.
        if (platform::sql::faultOfText(e.message()) != platform::sql::StorageFault::None)
            ShellMessage(text, smError);
        else if (dynamic_cast<const platform::EDatabaseError *>(&e) || dynamic_cast<const platform::EConvertError *>(&e))
            ShellMessage(text, smInformation);
        else
            ShellPlainMessage(text, smError);
    } catch (...) {
        // Any other error: the platform's standard error box.
        ShellPlainMessage(text, smError);
    }
}

bool DeliverGuarded(const std::function<bool()> &deliver)
{
    try {
        return deliver();
    } catch (...) {
        ReportException(std::current_exception());
        return false;
    }
}

} // namespace shell
