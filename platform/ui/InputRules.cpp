#include "platform/ui/InputRules.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>
#include <QWheelEvent>

namespace platform::ui {
namespace {

// A control whose value the wheel steps.
bool showsValue(const QWidget *w) { return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w); }

// Whether a control is a cell editor open in a grid (or any item view).
bool inItemView(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(p))
            return true;
    return false;
}

// The wheel turns no tab strip: a tab strip names what its window shows, and
// a notch meant for the list or grid beside it must not choose another page,
// alternative or window (whose choice may ask first and be refused). The
// notch goes on to the strip's parent, as over any control it is not for.
bool wheelOverTabStrip(QWidget *w, QWheelEvent *event)
{
    if (!qobject_cast<QTabBar *>(w))
        return false;
    event->ignore();
    return true;
}

bool holdsFocus(const QWidget *control)
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == control || control->isAncestorOf(focus));
}

// The dialog a widget sits in when that dialog holds data controls.
QDialog *dataDialogOf(const QWidget *w)
{
    auto *dialog = qobject_cast<QDialog *>(w->window());
    return dialog && HoldsDataControls(dialog) ? dialog : nullptr;
}

bool isCancelButton(const QAbstractButton *b)
{
    if (auto *box = qobject_cast<const QDialogButtonBox *>(b->parentWidget()))
        if (box->buttonRole(const_cast<QAbstractButton *>(b)) == QDialogButtonBox::RejectRole)
            return true;
    QString caption = b->text();
    caption.remove(QLatin1Char('&'));
    return caption == kCancelCaption;
}

class InputRuleFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::Polish:
            polish(w);
            return false;
        case QEvent::Wheel:
            if (wheelOverTabStrip(w, static_cast<QWheelEvent *>(event)))
                return true;
            return wheel(w, static_cast<QWheelEvent *>(event));
        case QEvent::KeyPress:
            return escape(w, static_cast<QKeyEvent *>(event));
        case QEvent::MouseButtonRelease:
            cancelClick(w, static_cast<QMouseEvent *>(event));
            return false;
        case QEvent::Close:
            // the close button cancels as Avbryt does (the dialog's close rejects it)
            if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible() && HoldsDataControls(dialog))
                DropPendingInput(dialog);
            return false;
        default:
            return false;
        }
    }

private:
    static void polish(QWidget *w)
    {
        // the wheel gives no control the focus (combo and spin boxes ask for it by default)
        if (w->focusPolicy() == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
        // a click on Avbryt does not take the focus from the field being typed in
        if (auto *b = qobject_cast<QAbstractButton *>(w); b && isCancelButton(b) && dataDialogOf(b))
            b->setFocusPolicy(Qt::TabFocus);
    }

    static bool wheel(QWidget *w, QWheelEvent *event)
    {
        if (!showsValue(w) || (!inItemView(w) && holdsFocus(w)))
            return false;
        // not for this control: the event goes on to its parent, which scrolls
        event->ignore();
        return true;
    }

    static bool escape(QWidget *w, QKeyEvent *event)
    {
        if (event->key() != Qt::Key_Escape || (event->modifiers() & ~Qt::KeypadModifier))
            return false;
        if (QApplication::activePopupWidget())
            return false;   // a drop-down list closes by its own Escape
        QDialog *dialog = dataDialogOf(w);
        if (!dialog || !dialog->isVisible())
            return false;
        DropPendingInput(dialog);
        dialog->reject();
        return true;
    }

    static void cancelClick(QWidget *w, QMouseEvent *event)
    {
        auto *b = qobject_cast<QAbstractButton *>(w);
        if (!b || event->button() != Qt::LeftButton || !b->isEnabled() || !b->isDown()
            || !b->rect().contains(event->position().toPoint()) || !isCancelButton(b))
            return;
        if (QDialog *dialog = dataDialogOf(b))
            DropPendingInput(dialog);
    }
};

} // namespace

void InstallInputRules()
{
    static QPointer<InputRuleFilter> installed;
    if (installed || !qApp)
        return;
    installed = new InputRuleFilter(qApp);
    qApp->installEventFilter(installed);
}

bool HoldsDataControls(const QWidget *window)
{
    if (!window)
        return false;
    for (const QWidget *w : window->findChildren<QWidget *>())
        if (w->window() == window && dynamic_cast<const PendingInput *>(w))
            return true;
    return false;
}

void DropPendingInput(QWidget *window)
{
    if (!window)
        return;
    // a drop may close a grid's cell editors: the controls are gathered first
    QList<QPointer<QWidget>> controls;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->window() == window && dynamic_cast<PendingInput *>(w))
            controls << w;
    for (const QPointer<QWidget> &w : controls)
        if (w)
            dynamic_cast<PendingInput *>(w.data())->DropPendingInput();
}

} // namespace platform::ui
