/*
 * The constructor keeps guarded pointers to just the controls it switched off, and the destructor
 * walks those same lists.
 */
#include "platform/ui/DisabledWhileBusy.h"

#include <QAction>
#include <QWidget>

namespace platform::ui {

DisabledWhileBusy::DisabledWhileBusy(std::initializer_list<QWidget *> widgets, std::initializer_list<QAction *> actions)
{
    // a widget's own state: one inside a disabled parent counts as enabled
    for (QWidget *w : widgets)
        if (w && !w->testAttribute(Qt::WA_ForceDisabled)) {
            // This sets WA_ForceDisabled, so a nested object given the same widget skips it and
            // leaves the enabling to the outer one.
            w->setEnabled(false);
            widgets_ << w;
        }
    for (QAction *a : actions)
        if (a && a->isEnabled()) {
            a->setEnabled(false);
            actions_ << a;
        }
}

DisabledWhileBusy::~DisabledWhileBusy()
{
    for (const QPointer<QWidget> &w : widgets_)
        if (w)
            w->setEnabled(true);
    for (const QPointer<QAction> &a : actions_)
        if (a)
            a->setEnabled(true);
}

} // namespace platform::ui
