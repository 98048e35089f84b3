#include "Udf/UdfDialogs.h"

#include "app/MessageDlg.h"
#include "app/shell/ShellSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace udf {

// ---- "Ny ungdjursfoderstat" ---------------------------------------------------------

TAddUdFstDlg::TAddUdFstDlg(TSqlConnection *herd, QWidget *parent) : QDialog(parent), herd_(herd)
{
    setObjectName(u"AddUdFstDlg"_s);
    setWindowTitle(u"Ny ungdjursfoderstat"_s);
    auto *layout = new QVBoxLayout(this);
    auto *basis = new QGroupBox(u"Foderstaten ska räkna på:"_s, this);
    auto *basisLayout = new QHBoxLayout(basis);
    rbnVikt_ = new QRadioButton(u"&Vikt"_s, basis);
    rbnVikt_->setObjectName(u"rbnVikt"_s);
    rbnVikt_->setChecked(true);
    rbnAalder_ = new QRadioButton(u"Å&lder"_s, basis);
    rbnAalder_->setObjectName(u"rbnAalder"_s);
    basisLayout->addWidget(rbnVikt_);
    basisLayout->addWidget(rbnAalder_);
    layout->addWidget(basis);
    auto *form = new QFormLayout;
    edtName_ = new QLineEdit(this);
    edtName_->setObjectName(u"edtName"_s);
    edtName_->setMaxLength(20);
    cboUdFst_ = new QComboBox(this);
    cboUdFst_->setObjectName(u"cboUdFst"_s);
    cboUdFst_->setMinimumWidth(200);
    cboUdFst_->installEventFilter(this);
    auto *nameLabel = new QLabel(u"&Namn:"_s, this);
    nameLabel->setBuddy(edtName_);
    auto *copyLabel = new QLabel(u"&Kopiera från:"_s, this);
    copyLabel->setBuddy(cboUdFst_);
    form->addRow(nameLabel, edtName_);
    form->addRow(copyLabel, cboUdFst_);
    layout->addLayout(form);
    chkShowArchived_ = new QCheckBox(u"V&isa arkiverade"_s, this);
    chkShowArchived_->setVisible(false);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(u"Avbryt"_s, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    for (QRadioButton *b : {rbnVikt_, rbnAalder_})
        connect(b, &QRadioButton::clicked, this, [this] { FillCopyList(); });
    cboUdFst_->addItem(QString(), 0);
}

QString TAddUdFstDlg::GetName() const { return edtName_->text(); }

int TAddUdFstDlg::GetBasis() const { return rbnVikt_->isChecked() ? 0 : 1; }

int TAddUdFstDlg::GetCopyFromId() const
{
    return cboUdFst_->currentIndex() >= 0 ? cboUdFst_->currentData().toInt() : 0;
}

void TAddUdFstDlg::FillCopyList()
{
    cboUdFst_->clear();
    cboUdFst_->addItem(QString(), 0);
    QString sql = u"SELECT IDUDFST, BENAMN, IDFSTGRP FROM rv_besudf WHERE KDUDFTYP = ?"_s;
    if (!chkShowArchived_->isChecked())
        sql += u" AND IDFSTGRP IS NOT NULL"_s;
    QSqlQuery q = herd_->query(sql + u" ORDER BY IDUDFST DESC"_s, {GetBasis()});
    while (q.next()) {
        const QString name = q.value(1).toString();
        if (!name.isEmpty())
            cboUdFst_->addItem(q.value(2).isNull() ? name + u" (arkiverad)"_s : name, q.value(0).toInt());
    }
    cboUdFst_->setCurrentIndex(0);
}

bool TAddUdFstDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cboUdFst_ && event->type() == QEvent::FocusIn)
        FillCopyList();
    return QDialog::eventFilter(watched, event);
}

void TAddUdFstDlg::done(int result)
{
    if (result == QDialog::Accepted &&
        herd_->scalar(u"SELECT 1 FROM rv_besudf WHERE BENAMN = ? COLLATE BINARY"_s, {GetName()}).isValid()) {
        ShowMessageDlg(u"Foderstaten måste ha ett unikt namn!"_s, mtInformation, mbOKOnly);
        edtName_->setFocus();
        edtName_->selectAll();
        return;
    }
    QDialog::done(result);
}

// ---- "Tillväxtberäkning" ---------------------------------------------------------------

TUdfTillvBerDlg::TUdfTillvBerDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"UdfTillvBerDlg"_s);
    setWindowTitle(u"Tillväxtberäkning"_s);
    auto *form = new QFormLayout(this);
    auto number = [this](const QString &name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setMaxLength(4);
        e->setAlignment(Qt::AlignRight);
        e->setFixedWidth(60);
        e->installEventFilter(this);
        return e;
    };
    auto date = [this](const QString &name) {
        auto *d = new QDateEdit(this);
        d->setObjectName(name);
        d->setDisplayFormat(u"yyyy-MM-dd"_s);
        d->setCalendarPopup(true);
        d->setMinimumDate(QDate(1950, 1, 1));
        d->setDate(QDate::currentDate());
        d->installEventFilter(this);
        return d;
    };
    edtStartVikt = number(u"edtStartVikt"_s);
    dtpStartDatum = date(u"dtpStartDatum"_s);
    edtTillvPerDag = number(u"edtTillvPerDag"_s);
    edtSlutVikt = number(u"edtSlutVikt"_s);
    dtpSlutDatum = date(u"dtpSlutDatum"_s);
    form->addRow(u"Startvikt kg:"_s, edtStartVikt);
    form->addRow(u"Startdatum:"_s, dtpStartDatum);
    form->addRow(u"Tillväxt g/dag:"_s, edtTillvPerDag);
    form->addRow(u"Slutvikt kg:"_s, edtSlutVikt);
    form->addRow(u"Slutdatum:"_s, dtpSlutDatum);
}

void TUdfTillvBerDlg::SetStartWeight(int kg) { edtStartVikt->setText(QString::number(kg)); }

void TUdfTillvBerDlg::SetStartDate(const QDate &date) { dtpStartDatum->setDate(date); }

bool TUdfTillvBerDlg::eventFilter(QObject *watched, QEvent *event)
{
    // the end date's calendar pop-up taking the focus is no leave of the field:
    // the date picked there counts when the field itself is left
    if (event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        if (watched == edtTillvPerDag)
            FieldLeft(1);
        else if (watched == edtSlutVikt)
            FieldLeft(2);
        else if (watched == dtpSlutDatum)
            FieldLeft(3);
    }
    return QDialog::eventFilter(watched, event);
}

void TUdfTillvBerDlg::FieldLeft(int edited)
{
    TGrowthValues v;
    try {
        v.StartWeight = ReadWholeNumber(edtStartVikt->text(), u"Startvikt kg"_s);
        v.Growth = ReadWholeNumber(edtTillvPerDag->text(), u"Tillväxt g/dag"_s);
        v.EndWeight = ReadWholeNumber(edtSlutVikt->text(), u"Slutvikt kg"_s);
    } catch (...) {
        lastEdited_ = edited;
        shell::ReportException(std::current_exception());
        return;
    }
    v.StartDate = DayNumber(dtpStartDatum->date());
    v.EndDate = DayNumber(dtpSlutDatum->date());
    v.LastEdited = lastEdited_;
    switch (RecalcGrowth(v, edited)) {
    case 1: edtTillvPerDag->setText(QString::number(v.Growth)); break;
    case 2: edtSlutVikt->setText(QString::number(v.EndWeight)); break;
    case 3: dtpSlutDatum->setDate(DateOfDayNumber(v.EndDate)); break;
    default: break;
    }
    lastEdited_ = v.LastEdited;
}

} // namespace udf
