#include "platform/ui/LeaveCheck.h"

#include "platform/ui/InputRules.h"
#include "platform/ui/MainWindowRef.h"
#include "platform/ui/ProgramActivation.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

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
        if (!IsLeave(*field, *focus))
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

bool isModifier(int key)
{
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

// Set while the user's press or key in another window of the program is told to
// the field it leaves: that focus-out is the leave.
bool choosing = false;
// Counts the fields kept with a refused text, so that the press or key that met a refusal does nothing more.
int keptFields = 0;

// A field whose window lost the activation with no choice of the user's known: the
// window manager gave it to another window of the program (a box gone, a window
// minimised) or to none (the window manager holding the keyboard for a move by the
// frame or for its keys, another program chosen). The user's next press or key in
// another window of the program is the choice of that window: the field hears it
// as its leave before the press or key acts there, and a refusal there holds it (the
// field's window takes the activation back and the press or key does nothing
// more). The box that tells a refusal then names the way (kLeaveHeldNote). The
// focus back in the field is no leave. A press in the field's own window while the
// program was inactive moves the window's focus to the control pressed without a
// word to the field (the window system activates the window after the press): when
// the window comes back with the focus there, that was the user leaving the field,
// and the field hears it then as the focus-out it missed.
class PendingLeave : public QObject {
public:
    static void Watch(QWidget *field)
    {
        for (QObject *child : field->children())
            if (auto *watch = dynamic_cast<PendingLeave *>(child); watch && !watch->done_)
                return;
        new PendingLeave(field);
    }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (done_ || (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::KeyPress))
            return false;
        // a modifier alone is half of a key (Ctrl of Ctrl+F4, whose command settles what it needs itself)
        if (type == QEvent::KeyPress && isModifier(static_cast<QKeyEvent *>(event)->key()))
            return false;
        QWidget *to = InputWindowOf(receiver);
        auto *field = static_cast<QWidget *>(parent());
        // a box or a menu over the program is answered there; the field's own window decides by its focus
        if (!to || to == field->window() || QApplication::activeModalWidget() || QApplication::activePopupWidget())
            return false;
        // a key typed before the activation given back after a box reached the field's window goes there
        if (type == QEvent::KeyPress && HandingActivationBack(field->window()))
            return false;
        end();
        if (leaveFor(field))
            return false;
        event->accept();   // the press or key met a refusal: it does nothing more, not as a shortcut either
        return true;
    }

private:
    explicit PendingLeave(QWidget *field) : QObject(field)
    {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusBack(now); });
        qApp->installEventFilter(this);
    }

    void end()
    {
        done_ = true;
        qApp->removeEventFilter(this);
        deleteLater();
    }

    void focusBack(QWidget *now)
    {
        auto *field = static_cast<QWidget *>(parent());
        if (!now || done_ || now->window() != field->window())
            return;
        end();
        if (now == field || field->isAncestorOf(now))
            return;
        // another control of the window, as a press there leaves it
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(field, &out);
    }

    // The leave of the field for the window the user chose; false when the field kept its text.
    static bool leaveFor(QWidget *field)
    {
        const int kept = keptFields;
        MessageNote note(kLeaveHeldNote);
        {
            const QScopedValueRollback<bool> chosen(choosing, true);
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(field, &out);
        }
        if (keptFields == kept)
            return true;
        note.Held();
        return false;
    }

    bool done_ = false;
};

// A window left with the user's choice not known yet (WhenWindowLeft).
class WindowLeave : public QObject {
public:
    WindowLeave(QWidget *window, std::function<void()> leave) : QObject(window), leave_(std::move(leave))
    {
        qApp->installEventFilter(this);
        WatchProgramActivation(this, [this] { left(); }, {});
    }
    bool Watching() const { return !done_; }
    void Left() { left(); }
    void SetLeave(std::function<void()> leave) { leave_ = std::move(leave); }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        auto *window = static_cast<QWidget *>(parent());
        switch (event->type()) {
        case QEvent::WindowActivate:
            if (receiver == window)
                end();   // back, nothing left
            return false;
        case QEvent::ShortcutOverride:   // (a key of a command there comes as a shortcut first)
        case QEvent::KeyPress:
            if (isModifier(static_cast<QKeyEvent *>(event)->key()) || HandingActivationBack(window))
                return false;
            [[fallthrough]];
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (QWidget *to = InputWindowOf(receiver);
                to && to != window && !QApplication::activeModalWidget() && !QApplication::activePopupWidget())
                left();
            return false;
        default:
            return false;
        }
    }

private:
    void left()
    {
        if (done_)
            return;
        end();
        if (leave_)
            leave_();
    }
    void end()
    {
        done_ = true;
        qApp->removeEventFilter(this);
        deleteLater();
    }

    std::function<void()> leave_;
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
        // the user's press or key in another window of the program
        if (choosing)
            return true;
        // the window manager's doings and a message over the window are no leave: the user's
        // choice of another window, if any, is known by the next press or key there
        if (!QApplication::activeModalWidget() && !QApplication::activePopupWidget())
            PendingLeave::Watch(&field);
        return false;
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
    ++keptFields;
    if (reason == Qt::MouseFocusReason)
        SwallowPressAfterRefusal();
    {
        const QScopedValueRollback<bool> back(takingBack, true);
        // another window of the program chosen: the field's window takes the activation back
        // (also when the refusal's message, closing, left no window of the program active:
        // the window system gives the activation back to the message's parent, not to the field)
        if (QWidget *window = field->window(); QApplication::activeWindow() != window && !QApplication::activeModalWidget())
            AskActivation(window);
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

void CheckOnLeave(QWidget *field, std::function<bool()> check) { new LeaveCheckFilter(field, std::move(check)); }

void SwallowPressAfterRefusal()
{
    auto *eater = new PressEater;
    qApp->installEventFilter(eater);
    QTimer::singleShot(0, eater, &QObject::deleteLater);
}

bool HasLeaveCheck(const QWidget *field) { return leaveCheckOf(field) != nullptr; }

void WhenWindowLeft(QWidget *window, std::function<void()> leave)
{
    if (!window)
        return;
    for (QObject *child : window->children())
        if (auto *watch = dynamic_cast<WindowLeave *>(child); watch && watch->Watching()) {
            watch->SetLeave(std::move(leave));
            return;
        }
    auto *watch = new WindowLeave(window, std::move(leave));
    // the program already left for another one (its windows hear of it after the program)
    if (ProgramLeft())
        watch->Left();
}

QWidget *InputWindowOf(QObject *receiver)
{
    if (!receiver)
        return nullptr;
    if (receiver->isWidgetType())
        return static_cast<QWidget *>(receiver)->window();
    if (receiver->isWindowType())
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->windowHandle() == receiver)
                return w;
    return nullptr;
}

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
        QVector<MessageRequest> boxes = std::exchange(boxes_, {});
        const std::function<void()> told = std::move(told_);
        // shown now: a try of the owner's during the box is a new one
        setParent(nullptr);
        deleteLater();
        // the text takes its window back first, so that the box gives the activation back
        // there as it closes; the box says how the text is left
        if (told)
            told();
        if (!boxes.isEmpty())
            boxes.last().text += QStringLiteral("\r\r") + kLeaveHeldNote;
        for (const MessageRequest &request : std::as_const(boxes))
            presentMessage(request);
    }
    QVector<MessageRequest> boxes_;
    std::function<void()> told_;
};

} // namespace

LeaveWrite::LeaveWrite(QObject *owner) : owner_(owner)
{
    DropLeaveFailure(owner);
    note_.emplace(QString());
}

void LeaveWrite::Hold(std::function<void()> told)
{
    QVector<MessageRequest> boxes = note_ ? note_->TakeWaiting() : QVector<MessageRequest>();
    if (owner_ && !boxes.isEmpty())
        new HeldLeaveFailure(owner_, std::move(boxes), std::move(told));
}

void LeaveWrite::Tell()
{
    if (!note_)
        return;
    const QVector<MessageRequest> boxes = note_->TakeWaiting();
    note_.reset();
    for (const MessageRequest &request : boxes)
        presentMessage(request);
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
