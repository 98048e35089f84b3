#include "platform/ui/MessageSeam.h"

#include "platform/ui/LeaveCheck.h"
#include "platform/ui/MainWindowRef.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/ProgramActivation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScopedValueRollback>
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

ActivationReturn::ActivationReturn() : window_(ActivationAsked())
{
    // the window asked to take the activation goes first (a refusal that took it back
    // before its box): the one active now is only on its way out
    if (!window_)
        window_ = QApplication::activeWindow();
    if (!window_ || !window_->isVisible())
        window_ = handedBack();
}

ActivationReturn::~ActivationReturn()
{
    if (window_ && window_->isVisible()) {
        handedBack() = window_;
        HandActivationBack(window_);
    }
}

namespace {

// The activation given back after a modal window closed, on its way (ActivationReturn).
class HandBack : public QObject {
public:
    static HandBack &instance()
    {
        static QPointer<HandBack> handBack;
        if (!handBack)
            handBack = new HandBack;
        return *handBack;
    }
    void start(QWidget *window)
    {
        window_ = window;
        ask();
        // on a desktop the window manager's choice may come between (not offscreen)
        if (OnDesktop()) {
            qApp->removeEventFilter(this);
            qApp->installEventFilter(this);
        } else {
            end();
        }
    }
    bool to(const QWidget *window) const { return window_ && window_ == window; }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (!window_ || forwarding_)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            end();   // the user's own choice, whatever it is
            return false;
        case QEvent::Show:
            // a window the program shows (a box, a dialog, a window opened) takes the activation itself
            if (auto *w = qobject_cast<QWidget *>(receiver); w && w->isWindow() && w != window_ && !isPopup(w))
                end();
            return false;
        case QEvent::Hide:
            if (receiver == window_)
                end();
            return false;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return key(receiver, static_cast<QKeyEvent *>(event));
        default:
            return false;
        }
    }

private:
    HandBack() : QObject(qApp) {}

    static bool isPopup(const QWidget *w) { return w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip; }

    void ask()
    {
        if (window_ && QApplication::activeWindow() != window_)
            AskActivation(window_);
    }
    void end()
    {
        window_ = nullptr;
        qApp->removeEventFilter(this);
    }

    bool key(QObject *receiver, QKeyEvent *event)
    {
        QWidget *to = InputWindowOf(receiver);
        if (!to || QApplication::activeModalWidget() || QApplication::activePopupWidget())
            return false;
        if (to == window_) {
            // the activation is there: the user's key arrived in the window itself
            if (event->type() == QEvent::KeyPress)
                end();
            return false;
        }
        // no shortcut of the window the key arrived in acts on it
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        // a key typed before the activation came back goes to the window it comes back to
        QWidget *target = window_->focusWidget() ? window_->focusWidget() : window_.data();
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                       event->nativeVirtualKey(), event->nativeModifiers(), event->text(), event->isAutoRepeat(),
                       event->count());
        ask();
        const QScopedValueRollback<bool> forwarding(forwarding_, true);
        QApplication::sendEvent(target, &copy);
        event->accept();
        return true;
    }

    QPointer<QWidget> window_;
    bool forwarding_ = false;
};

} // namespace

bool HandingActivationBack(const QWidget *window) { return HandBack::instance().to(window); }

void HandActivationBack(QWidget *window)
{
    if (window && window->isVisible())
        HandBack::instance().start(window);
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
