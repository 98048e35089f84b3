#pragma once
// One-line text entry with a mandatory value, used to name saved templates and
// settings sets: a prompt, the text, OK and "Avbryt". OK with a blank text
// shows "<prompt> måste anges!" and keeps the dialog open.
//
//     TEditTextDlg dlg;
//     dlg.setWindowTitle(caption);
//     dlg.SetPrompt(QStringLiteral("Namn:"));
//     dlg.SetMaxLength(30);
//     if (dlg.exec() == QDialog::Accepted) name = dlg.GetText();

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TEditTextDlg : public QDialog {
    Q_OBJECT
public:
    explicit TEditTextDlg(QWidget *parent = nullptr);

    void SetPrompt(const QString &text);
    // A given text is kept whole until the maximum length is set; the
    // maximum set afterwards cuts it to that length.
    void SetText(const QString &text);
    QString GetText() const;
    // The text's maximum length; from 16 characters up the dialog, the frame
    // and the edit grow by n x 10 - 150 pixels and the buttons move right.
    void SetMaxLength(int n);

    void accept() override;

    QFrame *Bevel1 = nullptr;
    QLabel *PromptLabel = nullptr;
    QLineEdit *TextEdit = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    static constexpr int kFormWidth = 241;
    static constexpr int kFormHeight = 80;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void layoutFor(int n);
    QString givenText_;
    bool lengthSet_ = false;
};
