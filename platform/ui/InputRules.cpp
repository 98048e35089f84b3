#include "platform/ui/InputRules.h"

#include "platform/ui/LeaveCheck.h"
#include "platform/ui/MainWindowRef.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include <QWheelEvent>

#include <algorithm>

namespace platform::ui {
namespace {

// A control whose value the wheel steps: a combo box, a spin or date box, a
// slider. A scroll bar shows no value: it keeps the wheel, which scrolls the
// list, grid or page it belongs to.
bool showsValue(const QWidget *w)
{
    if (qobject_cast<const QAbstractSlider *>(w))
        return !qobject_cast<const QScrollBar *>(w);
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w);
}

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

const char *const kWayOut = "platformWayOut";
const char *const kWindowChoice = "platformWindowChoice";

bool isWayOut(const QAbstractButton *b) { return b->property(kWayOut).toBool(); }

bool isCancelButton(const QAbstractButton *b)
{
    if (auto *box = qobject_cast<const QDialogButtonBox *>(b->parentWidget()))
        if (box->buttonRole(const_cast<QAbstractButton *>(b)) == QDialogButtonBox::RejectRole)
            return true;
    QString caption = b->text();
    caption.remove(QLatin1Char('&'));
    return caption == kCancelCaption;
}

// The control an Escape pressed in `w` acts on first: `w` or the nearest
// control above it in `dialog` that keeps pending input (a grid for its cell
// editor, a date edit for its text).
PendingInput *pendingInputAt(QWidget *w, const QWidget *dialog)
{
    for (; w && w != dialog; w = w->parentWidget())
        if (auto *control = dynamic_cast<PendingInput *>(w))
            return control;
    return nullptr;
}

// A text box of its own (not a data control, a cell editor or the text of a
// spin or combo box) that the user can type in.
QLineEdit *plainTextBox(QWidget *w)
{
    auto *edit = qobject_cast<QLineEdit *>(w);
    if (!edit || edit->isReadOnly() || dynamic_cast<PendingInput *>(w) || inItemView(edit))
        return nullptr;
    for (QWidget *p = edit->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (dynamic_cast<PendingInput *>(p) || qobject_cast<QAbstractSpinBox *>(p) || qobject_cast<QComboBox *>(p))
            return nullptr;
    return edit;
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
        case QEvent::Show:
            // a window shows which control has the focus from the start, not
            // only once the focus has moved by Tab (the style draws the focus
            // frame of a list or a button only in a window where the keyboard
            // moved it, and showing a window forgets that)
            if (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog)
                w->setAttribute(Qt::WA_KeyboardFocusChange);
            return false;
        case QEvent::Wheel:
            if (wheelOverTabStrip(w, static_cast<QWheelEvent *>(event)))
                return true;
            return wheel(w, static_cast<QWheelEvent *>(event));
        case QEvent::KeyPress:
            return escape(w, static_cast<QKeyEvent *>(event));
        case QEvent::FocusIn:
            focusIn(w, static_cast<QFocusEvent *>(event));
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return pressBeside(w);
        case QEvent::MouseButtonRelease:
            cancelClick(w, static_cast<QMouseEvent *>(event));
            return false;
        case QEvent::Close:
            // the close button cancels as Avbryt does (the dialog's close rejects
            // it); the close that accept() sends on its way out is no cancel
            if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible() && HoldsDataControls(dialog)
                                                           && (event->spontaneous() || dialog->result() != QDialog::Accepted))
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

    // A text box remembers its text as the user enters it; the focus coming
    // back from a message or a pop-up is no new entry.
    void focusIn(QWidget *w, const QFocusEvent *event)
    {
        QLineEdit *edit = plainTextBox(w);
        if (!edit)
            return;
        const bool back = event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
        if (edit != typedIn_ || !back) {
            typedIn_ = edit;
            textAtEntry_ = edit->text();
        }
    }

    bool escape(QWidget *w, QKeyEvent *event)
    {
        if (event->key() != Qt::Key_Escape || (event->modifiers() & ~Qt::KeypadModifier))
            return false;
        if (QApplication::activePopupWidget())
            return false;   // a drop-down list closes by its own Escape
        QDialog *dialog = dataDialogOf(w);
        if (!dialog || !dialog->isVisible())
            return false;
        // the edit in progress goes first: its value comes back and the dialog stays
        if (PendingInput *control = pendingInputAt(w, dialog)) {
            if (control->HoldsEditInProgress()) {
                control->DropPendingInput();
                return true;
            }
        } else if (QLineEdit *edit = plainTextBox(w);
                   edit && edit == typedIn_ && edit->isModified() && edit->text() != textAtEntry_) {
            edit->setText(textAtEntry_);
            return true;
        }
        DropPendingInput(dialog);
        dialog->reject();
        return true;
    }

    // A press that left the focus where it was (the press gives the focus
    // before its filters hear it), outside the control holding an edit in
    // progress: the edit ends as on leaving the control; true (the press does
    // nothing more) when it was refused.
    static bool pressBeside(QWidget *w)
    {
        QWidget *focus = QApplication::focusWidget();
        if (!focus || QApplication::activePopupWidget() || w->window() != focus->window() || w == focus
            || focus->isAncestorOf(w))
            return false;
        // a press on the window's menu bar opens a menu, which is no leave: the
        // command chosen there posts what it needs
        if (qobject_cast<QMenuBar *>(w))
            return false;
        PendingInput *control = pendingInputAt(focus, focus->window());
        auto *controlWidget = dynamic_cast<QWidget *>(control);
        if (!controlWidget || controlWidget == w || controlWidget->isAncestorOf(w) || !control->HoldsEditInProgress())
            return false;
        // a dialog's way out drops the edit unchecked as it is released; a window's own
        // way out settles it in its close handling
        if (auto *b = qobject_cast<QAbstractButton *>(w); b && ((isCancelButton(b) && dataDialogOf(b)) || isWayOut(b)))
            return false;
        if (!w->property(kWindowChoice).toBool())
            return !control->EndEditInProgress();
        // another window chosen: what holds the user names the way
        MessageNote note(kLeaveHeldNote);
        if (control->EndEditInProgress())
            return false;
        note.Held();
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

    // The text box entered last and its text then.
    QPointer<QLineEdit> typedIn_;
    QString textAtEntry_;
};

} // namespace

QWidget *PendingInput::HeldField() { return dynamic_cast<QWidget *>(this); }

void InstallInputRules()
{
    static QPointer<InputRuleFilter> installed;
    if (installed || !qApp)
        return;
    installed = new InputRuleFilter(qApp);
    qApp->installEventFilter(installed);
}

void MarkWayOut(QAbstractButton *button)
{
    if (button)
        button->setProperty(kWayOut, true);
}

void MarkWindowChoice(QWidget *control)
{
    if (control)
        control->setProperty(kWindowChoice, true);
}

bool HoldsDataControls(const QWidget *window)
{
    if (!window)
        return false;
    for (const QWidget *w : window->findChildren<QWidget *>())
        if (w->window() == window && (dynamic_cast<const PendingInput *>(w) || HasLeaveCheck(w)))
            return true;
    return false;
}

namespace {

// The controls of `window` that hold pending input, gathered before any of
// them acts: ending or dropping one edit may close a grid's cell editors.
QList<QPointer<QWidget>> pendingInputsOf(QWidget *window)
{
    QList<QPointer<QWidget>> controls;
    if (window)
        for (QWidget *w : window->findChildren<QWidget *>())
            if (w->window() == window->window() && dynamic_cast<PendingInput *>(w))
                controls << w;
    return controls;
}

} // namespace

void DropPendingInput(QWidget *window)
{
    for (const QPointer<QWidget> &w : pendingInputsOf(window))
        if (w)
            dynamic_cast<PendingInput *>(w.data())->DropPendingInput();
}

bool EndPendingInput(QWidget *window)
{
    // the control the user is in goes last: a refusal of its text is told where the focus is
    QList<QPointer<QWidget>> controls = pendingInputsOf(window);
    if (QWidget *focus = QApplication::focusWidget())
        std::stable_partition(controls.begin(), controls.end(), [focus](const QPointer<QWidget> &w) {
            return !w || (w != focus && !w->isAncestorOf(focus));
        });
    for (const QPointer<QWidget> &w : std::as_const(controls)) {
        auto *input = w ? dynamic_cast<PendingInput *>(w.data()) : nullptr;
        if (input && input->HoldsEditInProgress() && !input->EndEditInProgress()) {
            MarkHeldInput(w);
            return false;
        }
    }
    return true;
}

namespace {

// The control whose text held the user last.
QPointer<QWidget> &heldInput()
{
    static QPointer<QWidget> control;
    return control;
}

// The field where a control of `window` shows the text it holds; nullptr when it holds none.
QWidget *heldFieldOf(QWidget *control, const QWidget *window)
{
    if (!control || control->window() != window->window() || (control != window && !window->isAncestorOf(control)))
        return nullptr;
    if (auto *input = dynamic_cast<PendingInput *>(control))
        return input->HoldsEditInProgress() ? input->HeldField() : nullptr;
    return HoldsToldRefusal(control) ? control : nullptr;
}

} // namespace

void MarkHeldInput(QWidget *control) { heldInput() = control; }

bool FocusHeldInput(QWidget *window, bool selectCellText)
{
    if (!window)
        return false;
    // the control whose text held, else the first that holds any
    QWidget *control = heldInput();
    QWidget *field = heldFieldOf(control, window);
    const QList<QPointer<QWidget>> controls = field ? QList<QPointer<QWidget>>() : pendingInputsOf(window);
    for (auto it = controls.begin(); !field && it != controls.end(); ++it)
        if ((field = heldFieldOf(*it, window)))
            control = *it;
    if (!field)
        return false;
    if (QWidget *top = field->window(); QApplication::activeWindow() != top)
        AskActivation(top);
    field->setFocus(Qt::OtherFocusReason);
    // a refused text shows selected, as its refusal left it; so does, when
    // asked, the text held in a grid's cell editor, ready to be typed over
    SelectToldRefusal(field);
    if (selectCellText && field != control) {
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(field))
            spin->selectAll();
        else if (auto *line = qobject_cast<QLineEdit *>(field) ? qobject_cast<QLineEdit *>(field)
                                                                : field->findChild<QLineEdit *>())
            line->selectAll();
    }
    return true;
}

} // namespace platform::ui
