/*
 * Shows a line of status text above a single button whose click either calls onCancel or sets the
 * done flag, depending on okMode_. WaitForConfirmation switches to OK and blocks its caller on
 * that flag while other windows keep working.
 */
#include "platform/report/KtoStatusForm.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform::report {

TKtoStatusForm::TKtoStatusForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Utskriftsstatus"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(473, 113);
    auto *layout = new QVBoxLayout(this);
    label_ = new QLabel(this);
    label_->setAlignment(Qt::AlignCenter);
    layout->addWidget(label_, 1);
    button_ = new QPushButton(this);
    layout->addWidget(button_, 0, Qt::AlignHCenter);
    SetCancelButton();
    connect(button_, &QPushButton::clicked, this, [this] {
        if (okMode_) {
            done_ = true;
        } else if (onCancel) {
            onCancel();
        }
    });
}

void TKtoStatusForm::SetStatusText(const QString &text) { label_->setText(text); }
QString TKtoStatusForm::StatusText() const { return label_->text(); }

void TKtoStatusForm::SetCancelButton()
{
    okMode_ = false;
    button_->setText(QStringLiteral("Avbryt"));
}

void TKtoStatusForm::SetOkButton()
{
    okMode_ = true;
    button_->setText(QStringLiteral("OK"));
    button_->setDefault(true);
}

// The flag is cleared before the loop, so an earlier OK doesn't end this wait. Hiding or closing
// the window ends it too, with Done() still false; on a hidden window it returns at once.
void TKtoStatusForm::WaitForConfirmation()
{
    SetOkButton();
    done_ = false;
    while (!done_ && isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace platform::report
