#include "Qlmst/AddQlmst.h"

#include "app/MessageDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace qlmst {

TAddQlmstDlg::TAddQlmstDlg(TSqlConnection *herd, QWidget *parent) : QDialog(parent), herd_(herd)
{
    setObjectName(u"AddQlmstDlg"_s);
    setWindowTitle(u"Ny quelmirastat"_s);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtName_ = new QLineEdit(this);
    edtName_->setObjectName(u"edtName"_s);
    edtName_->setMaxLength(20);
    cboQlmst_ = new QComboBox(this);
    cboQlmst_->setObjectName(u"cboQlmst"_s);
    cboQlmst_->setEditable(false);
    cboQlmst_->setMinimumWidth(200);
    cboQlmst_->installEventFilter(this);
    auto *nameLabel = new QLabel(u"&Namn:"_s, this);
    nameLabel->setBuddy(edtName_);
    auto *copyLabel = new QLabel(u"&Kopiera från:"_s, this);
    copyLabel->setBuddy(cboQlmst_);
    form->addRow(nameLabel, edtName_);
    form->addRow(copyLabel, cboQlmst_);
    layout->addLayout(form);
    chkShowArchived_ = new QCheckBox(u"V&isa arkiverade"_s, this);
    chkShowArchived_->setObjectName(u"chkShowArchived"_s);
    chkShowArchived_->setVisible(false);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(u"Avbryt"_s, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    FillCopyList();
}

QString TAddQlmstDlg::GetName() const { return edtName_->text(); }

int TAddQlmstDlg::GetCopyFromId() const { return cboQlmst_->currentIndex() >= 0 ? cboQlmst_->currentData().toInt() : 0; }

void TAddQlmstDlg::FillCopyList()
{
    const int chosen = GetCopyFromId();
    cboQlmst_->clear();
    cboQlmst_->addItem(QString(), 0);
    QString sql = u"SELECT IDQLMST, BENAMN, IDFSTGRP FROM rv_bestyp"_s;
    if (!chkShowArchived_->isChecked())
        sql += u" WHERE IDFSTGRP IS NOT NULL"_s;
    QSqlQuery q = herd_->query(sql + u" ORDER BY IDQLMST DESC"_s);
    while (q.next()) {
        const QString name = q.value(1).toString();
        if (name.isEmpty())
            continue;
        cboQlmst_->addItem(q.value(2).isNull() ? name + u" (arkiverad)"_s : name, q.value(0).toInt());
    }
    const int index = cboQlmst_->findData(chosen);
    cboQlmst_->setCurrentIndex(index >= 0 ? index : 0);
}

bool TAddQlmstDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cboQlmst_ && event->type() == QEvent::FocusIn)
        FillCopyList();
    return QDialog::eventFilter(watched, event);
}

void TAddQlmstDlg::done(int result)
{
    if (result == QDialog::Accepted &&
        herd_->scalar(u"SELECT 1 FROM rv_bestyp WHERE BENAMN = ?"_s, {GetName()}).isValid()) {
        ShowMessageDlg(u"Quelmirastaten måste ha ett unikt namn!"_s, mtInformation, mbOKOnly);
        edtName_->setFocus();
        edtName_->selectAll();
        return;
    }
    QDialog::done(result);
}

} // namespace qlmst
