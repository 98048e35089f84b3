#include "platform/ui/LeaveCheck.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTextEdit>
#include <QTimer>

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != parent() || event->type() != QEvent::FocusOut || checking_)
            return false;
        const auto *focus = static_cast<QFocusEvent *>(event);
        const QPointer<QWidget> field = static_cast<QWidget *>(watched);
        if (!IsLeave(*field, *focus))
            return false;
        bool kept = false;
        {
            const QScopedValueRollback<bool> checking(checking_, true);
            kept = check_();
        }
        if (!kept && field)
            KeepRefusedField(field, focus->reason());
        return false;
    }

private:
    std::function<bool()> check_;
    bool checking_ = false;
};

} // namespace

bool IsLeave(const QWidget &field, const QFocusEvent &event)
{
    if (!field.isVisible() || takingBack)
        return false;
    switch (event.reason()) {
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        return false;
    case Qt::ActiveWindowFocusReason:
        // the window that takes the activation is already the active one
        return QApplication::activeWindow() && !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
    default:
        return true;
    }
}

void KeepRefusedField(QWidget *field, Qt::FocusReason reason)
{
    if (!field)
        return;
    if (reason == Qt::MouseFocusReason)
        SwallowPressAfterRefusal();
    {
        const QScopedValueRollback<bool> back(takingBack, true);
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

bool HasLeaveCheck(const QWidget *field)
{
    if (field)
        for (const QObject *child : field->children())
            if (dynamic_cast<const LeaveCheckFilter *>(child))
                return true;
    return false;
}

} // namespace platform::ui
