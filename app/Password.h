#pragma once
// "Inloggning": the user id and password of the web services. The caller fills
// both from the settings object, shows the dialog and on OK reads them back.
// The password field has the focus when the dialog opens, the user-id field
// when no user id is given.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget *parent = nullptr);

    void SetUserId(const QString &userId);
    QString UserId() const;
    void SetPassword(const QString &password);
    QString Password() const;

    QLabel *UserIdLabel = nullptr;
    QLabel *PasswordLabel = nullptr;
    QLineEdit *UserIdEdit = nullptr;
    QLineEdit *PasswordEdit = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
