/*
 * Builds the small name dialog in code and guards its closing. Each edit of the name decides
 * whether OK can be pressed, and OK then checks the herd's budgets before the dialog is accepted.
 * A taken name leaves the dialog open for another try, and Cancel skips the check. Nothing is
 * stored here: the caller reads the name after acceptance.
 */
#include "budget/AddFodBdg.h"

#include "CommonSql/ExtUtils.h"
#include "app/MessageDlg.h"
#include "budget/FodBdgRules.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TAddFodBdgDlg::TAddFodBdgDlg(TSqlConnection &herd, QWidget *parent) : QDialog(parent), herd_(herd)
{
    setObjectName(QStringLiteral("AddFodBdgDlg"));
    setWindowTitle(QStringLiteral("Ny foderbudget"));
    auto *label = new QLabel(QStringLiteral("&Namn:"), this);
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(30);
    edtName->setMinimumWidth(260);
    label->setBuddy(edtName);
    auto *buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    // The field starts empty and textChanged comes only with a change, so the disabled state has
    // to be set by hand.
    btnOk->setEnabled(false);
    btnCancel = buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(edtName, &QLineEdit::textChanged, this, [this] { edtNameChange(); });
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edtName, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    if (parent)
        move(parent->window()->geometry().center() - rect().center());
}

QString TAddFodBdgDlg::BudgetName() const { return edtName->text(); }

void TAddFodBdgDlg::edtNameChange() { btnOk->setEnabled(!TrimBlanks(edtName->text()).isEmpty()); }

bool TAddFodBdgDlg::FormCloseQuery()
{
    if (!fodbdg::BudgetNameTaken(herd_, edtName->text()))
        return true;
    ShowMessageDlg(QStringLiteral("Foderbudgeten måste ha ett unikt namn!"), mtInformation, mbOKOnly);
    // Selecting the refused name lets the next keystroke replace it.
    edtName->setFocus();
    edtName->selectAll();
    return false;
}

void TAddFodBdgDlg::accept()
{
    // Tests the button again because accept can also be called without a click on it.
    if (btnOk->isEnabled() && FormCloseQuery())
        QDialog::accept();
}
