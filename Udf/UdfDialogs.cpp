/*
 * Builds two small modal dialogs and keeps their fields consistent while the user works. The first
 * collects a basis, a name and a ration to copy, and refills the copy list when a basis button is
 * clicked. The second reacts to leaving growth, end weight or end date: FieldLeft reads the number
 * fields and dates, RecalcGrowth works out one value, and only that field is rewritten.
 * lastEdited_ carries the previously left field from one call to the next.
 */
#include "Udf/UdfDialogs.h"

#include "Udf/UdfEditCore.h"

#include "CommonSql/ExtUtils.h"

#include "app/MessageDlg.h"
#include "app/shell/ShellSupport.h"
#include "platform/ui/LeaveCheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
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

TAddUdFstDlg::TAddUdFstDlg(TSqlConnection *herd, QWidget *parent) : TNewRationDlg(herd, UdfRationKind(), parent)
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
    BuildNameAndCopy(layout, u"cboUdFst"_s);
    // clicked comes once per user action; toggled would come from both buttons at each change and
    // fill the list twice.
    for (QRadioButton *b : {rbnVikt_, rbnAalder_})
        connect(b, &QRadioButton::clicked, this, [this] { FillCopyList(); });
    CopyList()->addItem(QString(), 0);
    NameEdit()->setFocus();   // the name is what the user types first
}

// Both accept and reject end in done, so returning without calling the base keeps the dialog open.
// Only acceptance is tested; a cancel goes straight to the base.
void TAddUdFstDlg::done(int result)
{
    // no ration is started without a name
    if (result == QDialog::Accepted && IsBlank(GetName())) {
        ShowMessageDlg(u"Namn måste anges!"_s, mtInformation, mbOKOnly);
        NameEdit()->setFocus();
        NameEdit()->selectAll();
        return;
    }
    TNewRationDlg::done(result);
}

// The result is bound to KDUDFTYP in the copy list's condition, so 0 and 1 must stay the stored
// codes for weight and age.
int TAddUdFstDlg::GetBasis() const { return rbnVikt_->isChecked() ? 0 : 1; }

// A change of basis drops an earlier choice.
void TAddUdFstDlg::FillCopyList() { TNewRationDlg::FillCopyList(u"KDUDFTYP = ?"_s, {GetBasis()}, false); }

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
        return e;
    };
    auto date = [this](const QString &name) {
        auto *d = new QDateEdit(this);
        d->setObjectName(name);
        d->setDisplayFormat(u"yyyy-MM-dd"_s);
        d->setCalendarPopup(true);
        // With this minimum DayNumber gives at least 18264 for these fields, never the 0 that
        // means no date.
        d->setMinimumDate(QDate(1950, 1, 1));
        d->setDate(QDate::currentDate());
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
    // the end date's calendar pop-up taking the focus is no leave of the
    // field: the date picked there counts when the field itself is left
    const std::pair<QWidget *, int> left[] = {{edtTillvPerDag, 1}, {edtSlutVikt, 2}, {dtpSlutDatum, 3}};
    for (const auto &[field, edited] : left)
        platform::ui::CheckOnLeave(field, [this, edited = edited] { return FieldLeft(edited); });
}

void TUdfTillvBerDlg::SetStartWeight(int kg) { edtStartVikt->setText(QString::number(kg)); }

void TUdfTillvBerDlg::SetStartDate(const QDate &date) { dtpStartDatum->setDate(date); }

bool TUdfTillvBerDlg::FieldLeft(int edited)
{
    TGrowthValues v;
    const QLineEdit *reading = nullptr;
    try {
        // reading names the field about to be parsed, so the handler knows which one failed. With
        // letters in the growth field, leaving growth returns false, but leaving end weight shows
        // the same message and returns true.
        reading = edtStartVikt;
        v.StartWeight = ReadWholeNumber(edtStartVikt->text(), u"Startvikt kg"_s);
        reading = edtTillvPerDag;
        v.Growth = ReadWholeNumber(edtTillvPerDag->text(), u"Tillväxt g/dag"_s);
        reading = edtSlutVikt;
        v.EndWeight = ReadWholeNumber(edtSlutVikt->text(), u"Slutvikt kg"_s);
    } catch (...) {
        lastEdited_ = edited;
        shell::ReportException(std::current_exception());
        return reading != (edited == 1 ? edtTillvPerDag : edited == 2 ? edtSlutVikt : nullptr);
    }
    v.StartDate = DayNumber(dtpStartDatum->date());
    v.EndDate = DayNumber(dtpSlutDatum->date());
    v.LastEdited = lastEdited_;
    // The result uses the same codes as edited. After growth (1) and then end weight (2) are left,
    // 3 comes back and only the end date is set.
    switch (RecalcGrowth(v, edited)) {
    case 1: edtTillvPerDag->setText(QString::number(v.Growth)); break;
    case 2: edtSlutVikt->setText(QString::number(v.EndWeight)); break;
    case 3: dtpSlutDatum->setDate(DateOfDayNumber(v.EndDate)); break;
    default: break;
    }
    lastEdited_ = v.LastEdited;
    return true;
}

} // namespace udf
