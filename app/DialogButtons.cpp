/*
 * Wires the button box by roles: its accepted and rejected signals go to the dialog's virtual
 * accept and reject, so a dialog that overrides either has its own version run by the buttons.
 */
#include "app/DialogButtons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

QDialogButtonBox *AddOkCancelButtons(QDialog &dialog, QBoxLayout &layout)
{
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(u"Avbryt"_s, QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout.addWidget(buttons);
    return buttons;
}
