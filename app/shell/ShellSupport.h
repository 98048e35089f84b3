#pragma once
// The few services of the program's shared units the frame uses everywhere:
// the message dialog, the trace log and the exception report. One place, so
// that every window of the frame reaches them the same way.

#include <QString>

#include <exception>
#include <functional>

class QDialog;

class QWidget;

namespace shell {

// Message kinds and buttons as the program's message dialog numbers them.
enum TShellMsgKind { smWarning = 0, smError = 1, smInformation = 2, smConfirmation = 3 };
enum TShellButtons : unsigned { sbOK = 4, sbYesNo = 3, sbOKCancel = 12, sbYesCancel = 9 };
enum TShellResult { srOk = 1, srCancel = 2, srYes = 6, srNo = 7 };

// The program's message dialog (centred on the main window).
int ShellMessage(const QString &text, TShellMsgKind kind, unsigned buttons = sbOK, int helpContext = 0);
// The platform's plain message box.
int ShellPlainMessage(const QString &text, TShellMsgKind kind, unsigned buttons = sbOK, int helpContext = 0);
// One line of the trace log; ShellTraceInit re-reads the trace settings first.
void ShellTrace(const QString &text, const char *file, int line);
void ShellTraceInit(const QString &text, const char *file, int line);
#define SHELL_TRACE(text) ::shell::ShellTrace((text), __FILE__, __LINE__)

// Reports an exception that no routine showed: a silent abort shows nothing, nor
// a settings file that could not be saved (its notice told the user once);
// a database error is shown tidied; a conversion error in Swedish; any other error in the platform's error box. Every report is traced.
void ReportException(std::exception_ptr error);
// The text ReportException shows for an error (empty for a silent abort).
QString ExceptionText(std::exception_ptr error);

// Errors that data-aware controls catch (a row whose post fails when the grid
// leaves it, a cell text that is refused) are shown like any other, in Swedish.
void InstallDataErrorHandler();

// Delivers one event of the application. An exception that leaves an event
// handler is the program's unhandled error: it is reported (ReportException)
// and the event counts as not handled; the program goes on.
bool DeliverGuarded(const std::function<bool()> &deliver);

// Shows a modal dialog of the frame and returns its result. Tests install an
// executor that works the dialog without a modal loop (nullptr: the real one).
int ExecDialog(QDialog &dialog);
// Asks for a name in the one-line text dialog (caption `title`, prompt "Namn:",
// at most `maxLength` characters, starting from `name`) through ExecDialog;
// false when the user cancels, else the text typed is in `name`.
bool AskName(QWidget *parent, const QString &title, int maxLength, QString &name);
using TDialogExecutor = std::function<int(QDialog &)>;
TDialogExecutor SetDialogExecutor(TDialogExecutor executor);

} // namespace shell
