/*
 * Asks for a name and an optional alternative to copy from, and hands both back through GetName
 * and SourceAlternative; it stores nothing itself. The constructor only builds the widgets. Setup
 * must run before the dialog is shown, since it fills the list for a period and proposes the name.
 * edtNameExit keeps OK in step with the name.
 */
#include "registers/AddFsg.h"

#include "CommonSql/ExtUtils.h"
#include "platform/ui/MainWindowRef.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

TAddFstGrpDlg::TAddFstGrpDlg(TSqlConnection *connection, QWidget *parent) : QDialog(parent), connection_(connection)
{
    setWindowTitle(QStringLiteral("Nytt foderstatsalternativ"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    edtName = new QLineEdit(this);
    edtName->setMaxLength(12);
    cboFstGrp = new QComboBox(this);
    auto *nameLabel = new QLabel(QStringLiteral("&Namn:"), this);
    nameLabel->setBuddy(edtName);
    auto *copyLabel = new QLabel(QStringLiteral("&Kopiera från:"), this);
    copyLabel->setBuddy(cboFstGrp);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Avbryt"), this);
    auto *grid = new QGridLayout(this);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(edtName, 0, 1);
    grid->addWidget(btnOk, 0, 2);
    grid->addWidget(copyLabel, 1, 0);
    grid->addWidget(cboFstGrp, 1, 1);
    grid->addWidget(btnCancel, 1, 2);
    connect(btnOk, &QPushButton::clicked, this, &TAddFstGrpDlg::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TAddFstGrpDlg::reject);
    connect(edtName, &QLineEdit::editingFinished, this, &TAddFstGrpDlg::edtNameExit);
    setFixedSize(sizeHint().expandedTo(QSize(300, 90)));
    platform::ui::centreOnMainWindow(this);
}

void TAddFstGrpDlg::Setup(int period)
{
    cboFstGrp->clear();
    // Item data 0 means no source, the same value SourceAlternative gives when nothing is
    // selected.
    cboFstGrp->addItem(QString(), 0);
    QSqlQuery q = connection_->query(
        QStringLiteral("SELECT IDFSTGRP, BENAMN FROM RV_BESFGRP WHERE IDPNR = ? ORDER BY IDFSTGRP"), {period});
    while (q.next())
        cboFstGrp->addItem(QString::number(q.value(0).toInt()) + QLatin1Char(' ') + q.value(1).toString(),
                           q.value(0).toInt());
    // The empty item is counted too: with three alternatives listed, count() is 4 and the name
    // becomes "Alt 4".
    edtName->setText(QStringLiteral("Alt ") + QString::number(cboFstGrp->count()));
    // setText does not emit editingFinished, so the state of OK is set by hand.
    edtNameExit();
}

QString TAddFstGrpDlg::GetName() const { return edtName->text(); }

int TAddFstGrpDlg::SourceAlternative() const
{
    return cboFstGrp->currentIndex() < 0 ? 0 : cboFstGrp->currentData().toInt();
}

void TAddFstGrpDlg::edtNameExit() { btnOk->setEnabled(!IsBlank(edtName->text())); }

void TAddFstGrpDlg::accept()
{
    // The button may still show the state from before the latest typing, so the name is tested
    // afresh here.
    edtNameExit();
    if (!btnOk->isEnabled())
        return;   // Enter in an emptied name: no alternative without a name
    QDialog::accept();
}
