/*
 * Builds the login dialog from fixed-position widgets and passes the two texts in and out through
 * plain accessors. The caller sets the texts before the dialog is shown and reads them once it has
 * closed. Nothing is checked or stored here, so OK closes the dialog even when a field is empty.
 */
#include "app/Password.h"

#include "platform/ui/MainWindowRef.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TPasswordDlg::TPasswordDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Inloggning"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(233, 121);
    UserIdLabel = new QLabel(QStringLiteral("Användaridentitet:"), this);
    UserIdLabel->setGeometry(8, 8, 217, 17);
    UserIdEdit = new QLineEdit(this);
    UserIdEdit->setGeometry(8, 26, 217, 21);
    PasswordLabel = new QLabel(QStringLiteral("Lösenord:"), this);
    PasswordLabel->setGeometry(8, 52, 217, 17);
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setGeometry(8, 70, 217, 21);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    UserIdLabel->setBuddy(UserIdEdit);
    PasswordLabel->setBuddy(PasswordEdit);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setGeometry(70, 96, 75, 23);
    // As the default button, OK is also pressed by Enter in either edit.
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Avbryt"), this);
    CancelBtn->setGeometry(150, 96, 75, 23);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TPasswordDlg::SetUserId(const QString &userId) { UserIdEdit->setText(userId); }

QString TPasswordDlg::UserId() const { return UserIdEdit->text(); }

void TPasswordDlg::SetPassword(const QString &password) { PasswordEdit->setText(password); }

QString TPasswordDlg::Password() const { return PasswordEdit->text(); }

// The focus is chosen at each show from the text the field holds then, so SetUserId has to run
// before the dialog is shown.
void TPasswordDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    platform::ui::centreOnMainWindow(this);
    (UserIdEdit->text().isEmpty() ? UserIdEdit : PasswordEdit)->setFocus();
}
