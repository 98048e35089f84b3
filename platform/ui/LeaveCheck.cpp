#include "platform/ui/LeaveCheck.h"

#include "platform/ui/InputRules.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTextEdit>
#include <QTimer>

#include <utility>

namespace platform::ui {
namespace {

// Set while a refused field takes the focus back: the control the leave was
// going to (which a message's closing may have given the focus) is not left
// by the user.
bool takingBack = false;

// Takes the next mouse press, then lets go.
class PressEater : public QObject {
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
            return false;
        qApp->removeEventFilter(this);
        return true;
    }
};

// Marks a field refused as another window of the program was chosen, until
// the next key or press in it (or its next refusal for another reason).
class ActivationRefusal : public QObject {
public:
    explicit ActivationRefusal(QWidget *field) : QObject(field) { field->installEventFilter(this); }
    bool Live() const { return live_; }
    void End()
    {
        if (!live_)
            return;
        live_ = false;
        parent()->removeEventFilter(this);
        deleteLater();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress)
            End();
        return false;
    }

private:
    bool live_ = true;
};

ActivationRefusal *activationRefusalOf(const QWidget *field)
{
    for (QObject *child : field->children())
        if (auto *mark = dynamic_cast<ActivationRefusal *>(child); mark && mark->Live())
            return mark;
    return nullptr;
}

// The text of a field as typed (a line edit, a spin or date box, an editable combo box, a text box).
QString fieldText(const QWidget *field)
{
    if (auto *edit = qobject_cast<const QLineEdit *>(field))
        return edit->text();
    if (auto *spin = qobject_cast<const QAbstractSpinBox *>(field))
        return spin->text();
    if (auto *combo = qobject_cast<const QComboBox *>(field))
        return combo->currentText();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(field))
        return plain->toPlainText();
    if (auto *text = qobject_cast<const QTextEdit *>(field))
        return text->toPlainText();
    return QString();
}

void selectText(QWidget *field)
{
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->selectAll();
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(field))
        spin->selectAll();
    else if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        plain->selectAll();
    else if (auto *text = qobject_cast<QTextEdit *>(field))
        text->selectAll();
}

class LeaveCheckFilter : public QObject {
public:
    LeaveCheckFilter(QWidget *field, std::function<bool()> check) : QObject(field), check_(std::move(check))
    {
        field->installEventFilter(this);
    }

    // Runs the check as the field is left; false when refused (told, and the field kept).
    bool check(Qt::FocusReason reason)
    {
        if (checking_)
            return false;   // the check's own message took the focus: the text is not taken yet
        const QPointer<QWidget> field = static_cast<QWidget *>(parent());
        bool kept = false;
        {
            const QScopedValueRollback<bool> checking(checking_, true);
            kept = check_();
        }
        if (!field)
            return kept;
        refused_ = !kept;
        if (refused_) {
            refusedText_ = fieldText(field);
            KeepRefusedField(field, reason);
        }
        return kept;
    }
    bool holdsToldRefusal() const { return refused_ && fieldText(static_cast<QWidget *>(parent())) == refusedText_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != parent() || event->type() != QEvent::FocusOut || checking_)
            return false;
        const auto *focus = static_cast<QFocusEvent *>(event);
        auto *field = static_cast<QWidget *>(watched);
        if (!IsLeave(*field, *focus) || KeepsRefusalOnLateActivation(field, *focus, holdsToldRefusal()))
            return false;
        check(focus->reason());
        return false;
    }

private:
    std::function<bool()> check_;
    bool checking_ = false;
    bool refused_ = false;
    QString refusedText_;   // the text the last check refused
};

// Whether the window the field belongs to (its MDI window inside the main
// window, else its own window) is hidden or being hidden, as when it closes.
bool inHiddenWindow(const QWidget &field)
{
    // an MDI window's content is hidden first as the window closes, while its
    // frame in the area and the main window around it are still shown
    const QWidget *w = &field;
    while (!w->isWindow() && !qobject_cast<const QMdiSubWindow *>(w->parentWidget()))
        w = w->parentWidget();
    return !w->isVisible();
}

// A field the program losing the focus took the focus from, without a leave. A press while
// the program is inactive moves the window's focus to the control pressed without a word to the
// field (the window system activates the window after the press): when the window comes back
// with the focus elsewhere, that was the user leaving the field, and the field hears it then as
// the focus-out it missed. Back in the field, nothing was left.
class LeaveWhileInactive : public QObject {
public:
    explicit LeaveWhileInactive(QWidget *field) : QObject(field)
    {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusBack(now); });
    }
    static void Watch(QWidget *field)
    {
        for (QObject *child : field->children())
            if (auto *watch = dynamic_cast<LeaveWhileInactive *>(child); watch && !watch->done_)
                return;
        new LeaveWhileInactive(field);
    }

private:
    void focusBack(QWidget *now)
    {
        auto *field = static_cast<QWidget *>(parent());
        if (!now || done_)
            return;
        const bool ownWindow = now->window() == field->window();
        // a message or a pop-up over the window is no choice of the user's: the watch waits on
        if (!ownWindow && (QApplication::activeModalWidget() || QApplication::activePopupWidget()))
            return;
        done_ = true;
        deleteLater();
        if (now == field || field->isAncestorOf(now))
            return;
        // another control of the window (as a press there leaves it), or another window of the program
        QFocusEvent out(QEvent::FocusOut, ownWindow ? Qt::OtherFocusReason : Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(field, &out);
    }

    bool done_ = false;
};

LeaveCheckFilter *leaveCheckOf(const QWidget *field)
{
    if (field)
        for (QObject *child : field->children())
            if (auto *filter = dynamic_cast<LeaveCheckFilter *>(child))
                return filter;
    return nullptr;
}

} // namespace

bool IsLeave(QWidget &field, const QFocusEvent &event)
{
    // a window hidden or closing has settled its fields in its own close handling
    if (takingBack || inHiddenWindow(field))
        return false;
    switch (event.reason()) {
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        return false;
    case Qt::ActiveWindowFocusReason:
        // the program losing the focus to another program: the leave, if any, comes with its return
        if (!QApplication::activeWindow()) {
            LeaveWhileInactive::Watch(&field);
            return false;
        }
        // the window that takes the activation is already the active one
        return !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
    case Qt::OtherFocusReason:
        // the focus taken away with nothing to go to: a window or control being
        // destroyed, or the program clearing the focus, is not the user leaving
        return QApplication::focusWidget() != nullptr;
    default:
        return true;
    }
}

void KeepRefusedField(QWidget *field, Qt::FocusReason reason)
{
    if (!field)
        return;
    MarkHeldInput(field);
    // a refusal that met another window's choice is remembered until the next key or press in the field
    ActivationRefusal *mark = activationRefusalOf(field);
    if (reason == Qt::ActiveWindowFocusReason && !mark)
        new ActivationRefusal(field);
    else if (reason != Qt::ActiveWindowFocusReason && mark)
        mark->End();
    if (reason == Qt::MouseFocusReason)
        SwallowPressAfterRefusal();
    {
        const QScopedValueRollback<bool> back(takingBack, true);
        // another window of the program chosen: the field's window takes the activation back
        // (also when the refusal's message, closing, left no window of the program active:
        // the window system gives the activation back to the message's parent, not to the field)
        if (QWidget *window = field->window(); QApplication::activeWindow() != window && !QApplication::activeModalWidget())
            window->activateWindow();
        field->setFocus(Qt::OtherFocusReason);
    }
    selectText(field);
    // the field's own handling of the focus-out may follow the check and take
    // the selection away (a line edit left by Tab does)
    QTimer::singleShot(0, field, [field = QPointer<QWidget>(field)] {
        if (field)
            selectText(field);
    });
}

bool KeepsRefusalOnLateActivation(QWidget *field, const QFocusEvent &event, bool refusalHeld)
{
    if (!field || event.reason() != Qt::ActiveWindowFocusReason || !refusalHeld || !activationRefusalOf(field))
        return false;
    KeepRefusedField(field, event.reason());
    return true;
}

void CheckOnLeave(QWidget *field, std::function<bool()> check) { new LeaveCheckFilter(field, std::move(check)); }

void SwallowPressAfterRefusal()
{
    auto *eater = new PressEater;
    qApp->installEventFilter(eater);
    QTimer::singleShot(0, eater, &QObject::deleteLater);
}

bool HasLeaveCheck(const QWidget *field) { return leaveCheckOf(field) != nullptr; }

bool RunLeaveCheck(QWidget *field)
{
    LeaveCheckFilter *filter = leaveCheckOf(field);
    return !filter || filter->check(Qt::OtherFocusReason);
}

bool HoldsToldRefusal(const QWidget *field)
{
    const LeaveCheckFilter *filter = leaveCheckOf(field);
    return filter && filter->holdsToldRefusal();
}

void SelectToldRefusal(QWidget *field)
{
    if (HoldsToldRefusal(field))
        selectText(field);
}

namespace {

// The box of a failed write a leave held, waiting for the user's choice to be
// known (LeaveWrite); a child of the write's owner.
class HeldLeaveFailure : public QObject {
public:
    HeldLeaveFailure(QObject *owner, QVector<MessageRequest> boxes, std::function<void()> told)
        : QObject(owner), boxes_(std::move(boxes)), told_(std::move(told))
    {
        QTimer::singleShot(0, this, &HeldLeaveFailure::tell);
    }

private:
    void tell()
    {
        if (QApplication::activePopupWidget() || QApplication::mouseButtons() != Qt::NoButton) {
            QTimer::singleShot(50, this, &HeldLeaveFailure::tell);
            return;
        }
        const QVector<MessageRequest> boxes = std::exchange(boxes_, {});
        const std::function<void()> told = std::move(told_);
        // shown now: a try of the owner's during the box is a new one
        setParent(nullptr);
        deleteLater();
        for (const MessageRequest &request : boxes)
            presentMessage(request);
        if (told)
            told();
    }
    QVector<MessageRequest> boxes_;
    std::function<void()> told_;
};

} // namespace

LeaveWrite::LeaveWrite(QObject *owner) : owner_(owner), note_(QString()) { DropLeaveFailure(owner); }

void LeaveWrite::Hold(std::function<void()> told)
{
    QVector<MessageRequest> boxes = note_.TakeWaiting();
    if (owner_ && !boxes.isEmpty())
        new HeldLeaveFailure(owner_, std::move(boxes), std::move(told));
}

void DropLeaveFailure(QObject *owner)
{
    if (!owner)
        return;
    const QObjectList children = owner->children();
    for (QObject *child : children)
        if (auto *held = dynamic_cast<HeldLeaveFailure *>(child))
            delete held;
}

} // namespace platform::ui
