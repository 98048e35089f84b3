#pragma once
// The standard message dialog: the kind's icon, the word-wrapped text and one
// button per member of the set in member order, sized to its text and buttons.
// Enter presses the request's default button, Escape (and closing the window)
// its escape button; a request without an escape result ignores both.

#include "platform/ui/MessageSeam.h"

#include <QDialog>
#include <QMap>

class QLabel;
class QPushButton;

namespace platform::ui {

class MessageDialog : public QDialog {
    Q_OBJECT
public:
    explicit MessageDialog(const MessageRequest &request, QWidget *parent = nullptr);

    QPushButton *button(TMsgDlgBtn b) const { return buttons_.value(b, nullptr); }
    QLabel *textLabel() const { return text_; }
    int helpContext() const { return helpContext_; }

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QMap<int, QPushButton *> buttons_;
    QLabel *text_ = nullptr;
    int escapeResult_ = mrNone;
    int helpContext_ = 0;
};

// Builds the dialog for a request, stacks it over and centres it on the
// request's owner, shows it modally and returns the result.
int execMessageDialog(const MessageRequest &request);

} // namespace platform::ui
