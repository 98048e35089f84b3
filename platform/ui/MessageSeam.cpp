#include "platform/ui/MessageSeam.h"

#include "platform/ui/MainWindowRef.h"
#include "platform/ui/MessageDialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace platform::ui {
namespace {

// The platform's box, centred on the window it belongs to once it has its size
// (the box sizes itself to its text as it shows).
class PlainBox : public QMessageBox {
public:
    PlainBox(QMessageBox::Icon icon, const QString &caption, const QString &text, QWidget *owner)
        : QMessageBox(icon, caption, text, QMessageBox::NoButton), owner_(owner)
    {
        stackOver(this, owner);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        centreOver(this, owner_);
    }

private:
    QPointer<QWidget> owner_;
};

class WidgetPresenter : public MessagePresenter {
public:
    int present(const MessageRequest &request) override
    {
        const ActivationReturn back;
        if (request.look == MessageLook::Dialog)
            return execMessageDialog(request);
        return execPlainBox(request);
    }

private:
    static QMessageBox::Icon iconOf(TMsgDlgType kind)
    {
        switch (kind) {
        case mtWarning: return QMessageBox::Warning;
        case mtError: return QMessageBox::Critical;
        case mtConfirmation: return QMessageBox::Question;
        case mtInformation: break;
        }
        return QMessageBox::Information;
    }

    static int execPlainBox(const MessageRequest &request)
    {
        PlainBox box(iconOf(request.kind), request.caption, request.displayText(), request.owner);
        QMap<QAbstractButton *, int> results;
        QAbstractButton *help = nullptr;
        for (const MessageButton &b : request.buttonList) {
            if (b.button == mbHelp) {
                help = box.addButton(b.caption, QMessageBox::HelpRole);
                continue;
            }
            QPushButton *button = box.addButton(b.caption, QMessageBox::ActionRole);
            results.insert(button, b.result);
            if (b.result == request.defaultResult && request.defaultResult != mrNone)
                box.setDefaultButton(button);
            if (b.result == request.escapeResult && request.escapeResult != mrNone)
                box.setEscapeButton(button);
        }
        // Help shows the help page and leaves the question open.
        for (;;) {
            box.exec();
            QAbstractButton *clicked = box.clickedButton();
            if (clicked && clicked == help) {
                showHelpContext(request.helpContext);
                continue;
            }
            return clicked ? results.value(clicked, mrNone) : request.escapeResult;
        }
    }
};

WidgetPresenter &widgetPresenter()
{
    static WidgetPresenter presenter;
    return presenter;
}

MessagePresenter *&installed()
{
    static MessagePresenter *presenter = nullptr;
    return presenter;
}

HelpHandler &helpHandler()
{
    static HelpHandler handler;
    return handler;
}

// Captions of the plain box (no access keys, like the platform's own box).
const QString (&plainCaptions())[kMsgDlgButtonCount]
{
    static const QString captions[kMsgDlgButtonCount] = {
        QStringLiteral("Ja"), QStringLiteral("Nej"), QStringLiteral("OK"), QStringLiteral("Avbryt"),
        QStringLiteral("Avbryt"), QStringLiteral("Försök igen"), QStringLiteral("Ignorera"),
        QStringLiteral("Alla"), QStringLiteral("Nej till alla"), QStringLiteral("Ja till alla"),
        QStringLiteral("Hjälp")};
    return captions;
}
} // namespace

namespace {
// The window a modal window that just closed gave the activation back to: the
// activation arrives later than a modal window opened at once after it.
QPointer<QWidget> &handedBack()
{
    static QPointer<QWidget> window;
    return window;
}
} // namespace

ActivationReturn::ActivationReturn() : window_(QApplication::activeWindow())
{
    if (!window_ || !window_->isVisible())
        window_ = handedBack();
}

ActivationReturn::~ActivationReturn()
{
    const QWidget *now = QApplication::activeWindow();
    if (window_ && window_->isVisible() && (!now || !now->isVisible())) {
        window_->activateWindow();
        handedBack() = window_;
    }
}

int buttonResult(TMsgDlgBtn b)
{
    static const int results[kMsgDlgButtonCount] = {mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry,
                                                    mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone};
    return (b >= 0 && b < kMsgDlgButtonCount) ? results[b] : mrNone;
}

int defaultButtonOf(TMsgDlgButtons set)
{
    const TMsgDlgBtn b = hasButton(set, mbOK) ? mbOK : hasButton(set, mbYes) ? mbYes : mbRetry;
    return hasButton(set, b) ? int(b) : -1;
}

int escapeButtonOf(TMsgDlgButtons set)
{
    const TMsgDlgBtn b = hasButton(set, mbCancel) ? mbCancel : hasButton(set, mbNo) ? mbNo : mbOK;
    return hasButton(set, b) ? int(b) : -1;
}

QString MessageRequest::displayText() const
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

bool MessageRequest::hasButton(TMsgDlgBtn b) const { return platform::ui::hasButton(buttons, b); }

MessagePresenter *setMessagePresenter(MessagePresenter *presenter)
{
    MessagePresenter *previous = installed();
    installed() = presenter;
    return previous;
}

MessagePresenter *messagePresenter() { return installed() ? installed() : &widgetPresenter(); }

namespace {

MessageNote *livingNote = nullptr;

// A message whose every answer is OK: nothing waits on what the user answers.
bool asksNothing(const MessageRequest &request)
{
    return request.hasButton(mbOK) && (request.buttons & ~(msgButton(mbOK) | msgButton(mbHelp))) == 0;
}

} // namespace

MessageNote::MessageNote(QString note) : note_(std::move(note)), outer_(livingNote) { livingNote = this; }

MessageNote::~MessageNote()
{
    livingNote = outer_;
    try {
        showWaiting(QString());
    } catch (...) {
    }
}

void MessageNote::Held() { showWaiting(QStringLiteral("\r\r") + note_); }

namespace {
// Shows a request over the window it belongs to as it shows now.
int showOverOwner(MessageRequest request)
{
    request.owner = dialogOwner();
    return messagePresenter()->present(request);
}
} // namespace

void MessageNote::showWaiting(const QString &appended)
{
    if (waiting_.isEmpty())
        return;
    MessageRequest request = waiting_.takeFirst();
    request.text += appended;
    showOverOwner(request);
}

int presentMessage(const MessageRequest &request)
{
    if (!livingNote)
        return showOverOwner(request);
    for (MessageNote *note = livingNote; note; note = note->outer_)
        ++note->told_;
    // a message told after another: the earlier one held nothing by itself
    for (MessageNote *note = livingNote; note; note = note->outer_)
        note->showWaiting(QString());
    if (asksNothing(request)) {
        livingNote->waiting_.append(request);
        return mrOk;
    }
    return showOverOwner(request);
}

void fillButtons(MessageRequest &request, const QString (&captions)[kMsgDlgButtonCount])
{
    request.buttonList.clear();
    for (int i = 0; i < kMsgDlgButtonCount; ++i) {
        const auto b = TMsgDlgBtn(i);
        if (hasButton(request.buttons, b))
            request.buttonList.append({b, captions[i], buttonResult(b)});
    }
    const int def = defaultButtonOf(request.buttons);
    const int esc = escapeButtonOf(request.buttons);
    request.defaultResult = def < 0 ? int(mrNone) : buttonResult(TMsgDlgBtn(def));
    request.escapeResult = esc < 0 ? int(mrNone) : buttonResult(TMsgDlgBtn(esc));
}

QString kindCaption(TMsgDlgType kind)
{
    switch (kind) {
    case mtWarning: return QStringLiteral("Varning");
    case mtError: return QStringLiteral("Fel");
    case mtConfirmation: return QStringLiteral("Bekräfta");
    case mtInformation: break;
    }
    return QStringLiteral("Information");
}

QString applicationTitle() { return QStringLiteral("Quelmira"); }

int MessageDlg(const QString &text, TMsgDlgType kind, TMsgDlgButtons buttons, int helpContext, const QString &caption)
{
    MessageRequest request;
    request.look = MessageLook::PlainBox;
    request.caption = caption.isEmpty() ? kindCaption(kind) : caption;
    request.text = text;
    request.kind = kind;
    request.buttons = buttons;
    request.helpContext = helpContext;
    fillButtons(request, plainCaptions());
    return presentMessage(request);
}

void setHelpHandler(HelpHandler handler) { helpHandler() = std::move(handler); }

void showHelpContext(int helpContext)
{
    if (helpHandler())
        helpHandler()(helpContext);
}

} // namespace platform::ui
