#pragma once
// Messages that take the focus as the real message box does: each message is
// answered as the scripted messages queued under this object answer it, but
// first a modal window of its own is shown and activated with the focus on
// its button, and the widget that had the focus gets it back when the box
// closes (in the window asked to take the activation, when one was asked
// before the box: a refused field taking its window back, as the program's
// box gives it back there). Cell editors and edits thus see the focus go into
// another window and come back, as they do in the program.

#include "platform/ui/MainWindowRef.h"
#include "platform/ui/MessageSeam.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace testsupport {

class FocusTakingMessages : public platform::ui::MessagePresenter {
public:
    FocusTakingMessages() : answerer_(platform::ui::setMessagePresenter(this)) {}
    ~FocusTakingMessages() override { platform::ui::setMessagePresenter(answerer_); }
    FocusTakingMessages(const FocusTakingMessages &) = delete;
    FocusTakingMessages &operator=(const FocusTakingMessages &) = delete;

    int present(const platform::ui::MessageRequest &request) override
    {
        QWidget *asked = platform::ui::ActivationAsked();
        const QPointer<QWidget> had = asked && asked->focusWidget() ? asked->focusWidget() : QApplication::focusWidget();
        QDialog box;
        box.setModal(true);
        auto *ok = new QPushButton(QStringLiteral("OK"), &box);
        box.show();
        box.activateWindow();
        // the box itself active: a window stacked over the active one counts as
        // active to qWaitForWindowActive before it is
        EXPECT_TRUE(QTest::qWaitFor([&box] { return QApplication::activeWindow() == &box; }));
        ok->setFocus();
        EXPECT_EQ(QApplication::focusWidget(), ok);
        const int result = answerer_ ? answerer_->present(request) : platform::ui::mrOk;
        box.hide();
        if (had) {
            had->window()->activateWindow();
            had->setFocus();
        }
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        return result;
    }

private:
    platform::ui::MessagePresenter *answerer_;
};

} // namespace testsupport
