#pragma once
// "Utskriftsstatus": the page-status window of a running report with its
// cancel button, which turns into an OK button when the report system waits
// for the user to confirm the end.

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace platform::report {

class TKtoStatusForm : public QDialog {
    Q_OBJECT
public:
    explicit TKtoStatusForm(QWidget *parent = nullptr);

    void SetStatusText(const QString &text);
    QString StatusText() const;
    void SetCancelButton(); // aborts the report through onCancel
    void SetOkButton();     // sets the done flag
    bool Done() const { return done_; }
    void ClearDone() { done_ = false; }
    // Processes window messages until the OK button was pressed.
    void WaitForConfirmation();
    QPushButton *Button() const { return button_; }

    std::function<void()> onCancel;

private:
    QLabel *label_ = nullptr;
    QPushButton *button_ = nullptr;
    bool okMode_ = false;
    bool done_ = false;
};

} // namespace platform::report
