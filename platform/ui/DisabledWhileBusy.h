#pragma once
// Controls disabled while work runs: the widgets and actions given are
// disabled when the object is made and enabled again when it ends, however
// the work leaves (return or exception). Only what the object disabled comes
// back: a control that was disabled already stays so, and one deleted during
// the work is left alone.
//
//     platform::ui::DisabledWhileBusy busy({list_, okButton_});
//     runTheLongWork();

#include <QList>
#include <QPointer>

#include <initializer_list>

class QAction;
class QWidget;

namespace platform::ui {

class DisabledWhileBusy {
public:
    explicit DisabledWhileBusy(std::initializer_list<QWidget *> widgets, std::initializer_list<QAction *> actions = {});
    ~DisabledWhileBusy();
    DisabledWhileBusy(const DisabledWhileBusy &) = delete;
    DisabledWhileBusy &operator=(const DisabledWhileBusy &) = delete;

private:
    QList<QPointer<QWidget>> widgets_;
    QList<QPointer<QAction>> actions_;
};

} // namespace platform::ui
