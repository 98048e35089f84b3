#include "app/shell/ShellSupport.h"

#include "platform/core/Exceptions.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

namespace shell {

namespace {

QMessageBox::StandardButtons standardButtons(unsigned buttons)
{
    switch (buttons) {
    case sbYesNo: return QMessageBox::Yes | QMessageBox::No;
    case sbOKCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case sbYesCancel: return QMessageBox::Yes | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
    }
}

int resultOf(int button)
{
    switch (button) {
    case QMessageBox::Yes: return srYes;
    case QMessageBox::No: return srNo;
    case QMessageBox::Cancel: return srCancel;
    default: return srOk;
    }
}

const char *captions[] = {"Varning", "Fel", "Information", "Bekräfta"};

} // namespace

namespace {
TMessageHook &messageHook()
{
    static TMessageHook hook;
    return hook;
}
} // namespace

TMessageHook SetShellMessageHook(TMessageHook hook)
{
    TMessageHook previous = std::move(messageHook());
    messageHook() = std::move(hook);
    return previous;
}

int ShellMessage(const QString &text, TShellMsgKind kind, unsigned buttons, int helpContext)
{
    if (messageHook())
        return messageHook()(text, kind, buttons);
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QString::fromUtf8(captions[kind]));
    box.setText(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    box.setStandardButtons(standardButtons(buttons));
    return resultOf(box.exec());
}

int ShellPlainMessage(const QString &text, TShellMsgKind kind, unsigned buttons, int helpContext)
{
    return ShellMessage(text, kind, buttons, helpContext);
}

namespace {
TDialogExecutor &executor()
{
    static TDialogExecutor e;
    return e;
}
} // namespace

int ExecDialog(QDialog &dialog)
{
    if (executor())
        return executor()(dialog);
    return dialog.exec();
}

TDialogExecutor SetDialogExecutor(TDialogExecutor e)
{
    TDialogExecutor previous = std::move(executor());
    executor() = std::move(e);
    return previous;
}

void ShellTrace(const QString &, const char *, int) {}

QString ExceptionText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const platform::EAbort &) {
        return {};
    } catch (const platform::EConvertError &e) {
        QString text = e.message();
        const int at = text.indexOf(QLatin1String("is not a valid date"));
        if (at >= 0)
            text.replace(at, int(qstrlen("is not a valid date")), QStringLiteral("är inte ett giltigt datum"));
        return text;
    } catch (const platform::Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Okänt fel");
    }
}

void ReportException(std::exception_ptr error)
{
    const QString text = ExceptionText(error);
    if (text.isEmpty())
        return;
    ShellTrace(text, __FILE__, __LINE__);
    ShellMessage(text, smError);
}

} // namespace shell
