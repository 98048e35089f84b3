// The calculation choice dialog.

#include "norfor/FstBerVal.h"
#include "norfor/FoderstatNF.h"
#include "norfor/FoderstatNFSupport.h"

#include "app/Globals.h"
#include "platform/ui/MainWindowRef.h"
#include "platform/ui/MessageSeam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;
using namespace foderstat;

namespace {
// Asks which rations to recalculate and by which method, and hands the answer back as plain
// numbers. RunFstBerValDlg sets the mode, the ration key and the preset and runs the dialog;
// showing it fills the column list, and the answer is read from the buttons after OK. A choice is
// 99 for all, -1 for the current one, otherwise a column number. The three inputs must be in place
// before the dialog is shown, because FormActivate reads the list and looks up the preset at that
// point.
std::function<void(QWidget *)> &optInstRunner()
{
    static std::function<void(QWidget *)> runner;
    return runner;
}
constexpr int kHelpContext = 650;
} // namespace

void SetOptInstDialogRunner(std::function<void(QWidget *owner)> runner) { optInstRunner() = std::move(runner); }

// Only rows with KDAKTIV = 1 are read, so a ration without any gives an empty list. The number in
// each pair is IDQLMSTK, which the combo box keeps as item data and GetSelection returns.
QList<QPair<QString, int>> ActiveQlmstColumns(int rationId)
{
    QList<QPair<QString, int>> items;
    auto typk = herdTable(u"BESTYPK"_s, u"IDQLMSTK"_s, u"IDQLMST = ? AND KDAKTIV = 1"_s, {rationId});
    for (typk->First(); !typk->Eof(); typk->Next()) {
        const QString text = QlmstColumnTitle(intOf(*typk, u"IDFSTTYP"_s), typk->FieldByName(u"ANDAGEKLVF"_s).Value(),
                                              typk->FieldByName(u"ANDAGEKLVT"_s).Value());
        items << qMakePair(text, intOf(*typk, u"IDQLMSTK"_s));
    }
    return items;
}

TFstBerValDlg::TFstBerValDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(u"Beräkna foderstat"_s);
    setFixedSize(449, 241);
    // Radio buttons exclude each other within one parent, so the two group boxes keep the choice
    // of animals and the choice of method independent.
    gbxDjurVal = new QGroupBox(u"Val av djur"_s, this);
    gbxDjurVal->setGeometry(8, 8, 433, 105);
    rbnAlla = new QRadioButton(u"&Alla djur oavsett foderstatsalternativ"_s, gbxDjurVal);
    rbnAlla->setGeometry(12, 20, 400, 20);
    rbnAlla->setProperty("Tag", 99);
    rbnFstGrp = new QRadioButton(u"A&lla djur med foderstatsalternativ: "_s, gbxDjurVal);
    rbnFstGrp->setGeometry(12, 46, 200, 20);
    rbnFstGrp->setProperty("Tag", 0);
    cboFstGrp = new QComboBox(gbxDjurVal);
    cboFstGrp->setGeometry(214, 44, 205, 22);
    cboFstGrp->setMaxVisibleItems(12);
    cboFstGrp->setEnabled(false);
    rbnAktuellt = new QRadioButton(u"A&ktuellt djur"_s, gbxDjurVal);
    rbnAktuellt->setGeometry(12, 72, 400, 20);
    rbnAktuellt->setProperty("Tag", -1);
    rbnAktuellt->setChecked(true);
    gbxOptVal = new QGroupBox(u"Val av optimering"_s, this);
    gbxOptVal->setGeometry(8, 118, 330, 72);
    rbOpt = new QRadioButton(u"&Optimering (maximering av vinst)"_s, gbxOptVal);
    rbOpt->setGeometry(12, 20, 310, 20);
    rbOpt->setProperty("Tag", 0);
    rbOpt->setChecked(true);
    rbAuto = new QRadioButton(u"A&utobalansering (utan hänsyn till priser)"_s, gbxOptVal);
    rbAuto->setGeometry(12, 44, 310, 20);
    rbAuto->setProperty("Tag", 1);
    btnInstOpt = new QPushButton(u"&Inst optimering"_s, this);
    btnInstOpt->setGeometry(346, 126, 95, 25);
    gbxOptErrors = new QGroupBox(this);
    gbxOptErrors->setGeometry(8, 194, 200, 40);
    chbShowErrors = new QCheckBox(u"&Visa optimeringsproblem"_s, gbxOptErrors);
    chbShowErrors->setGeometry(10, 12, 185, 20);
    btnOk = new QPushButton(u"   OK"_s, this);
    btnOk->setGeometry(214, 206, 73, 25);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(u" Avbryt"_s, this);
    btnCancel->setGeometry(292, 206, 73, 25);
    btnHelp = new QPushButton(u"  &Hjälp"_s, this);
    btnHelp->setGeometry(370, 206, 73, 25);

    // setChecked does not emit clicked, so code that checks a button must bring the list's enabled
    // state in line itself, as SetSelection does.
    for (QRadioButton *b : {rbnAlla, rbnFstGrp, rbnAktuellt})
        connect(b, &QRadioButton::clicked, this, [this, b] { rbnDjurValClick(b); });
    for (QRadioButton *b : {rbOpt, rbAuto})
        connect(b, &QRadioButton::clicked, this, [this, b] { rbnOptValClick(b); });
    connect(btnInstOpt, &QPushButton::clicked, this, [this] { btnInstOptClick(); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { platform::ui::showHelpContext(kHelpContext); });

    // FormCreate
    setProperty("HelpContext", kHelpContext);
    // Matches rbOpt, checked above, so Kind() is right even if no method button is ever clicked.
    kind_ = 1;
    preset_ = 99;
    chbShowErrors->setChecked(Globals ? Globals->ShowErrors : true);
}

void TFstBerValDlg::SetMode(int mode)
{
    mode_ = mode;
    if (mode == 1) {
        setFixedWidth(457);
        rbnAlla->setText(u"&Alla foderstater för samtliga avkastningsnivåer"_s);
        rbnFstGrp->setText(u"A&lla avkastningsnivåer för:"_s);
        rbnAktuellt->setText(u"A&ktuell avkastningsnivå"_s);
        rbnFstGrp->setVisible(true);
        cboFstGrp->setVisible(true);
    } else if (mode == 2) {
        setFixedSize(457, 251);
        rbnAlla->setText(u"&Alla foderstater för samtliga tillväxtintervall"_s);
        rbnFstGrp->setVisible(false);
        cboFstGrp->setVisible(false);
        rbnAktuellt->setText(u"A&ktuellt tillväxtintervall"_s);
        // Takes the place of the hidden middle button, so no gap is left in the group.
        rbnAktuellt->move(rbnFstGrp->pos());
    }
}

// 99 checks all, 1 and up one column, 0 or less the current one. The list is filled only when the
// dialog is shown, so the number stays in preset_ until then.
void TFstBerValDlg::SetSelection(int value)
{
    preset_ = value;
    if (value == 99)
        rbnAlla->setChecked(true);
    else if (value >= 1)
        rbnFstGrp->setChecked(true);
    else
        rbnAktuellt->setChecked(true);
    cboFstGrp->setEnabled(rbnFstGrp->isChecked());
}

// With the column button checked the answer is the item's data, not its position; an empty list
// gives -1, the same as the current one.
int TFstBerValDlg::GetSelection() const
{
    if (rbnAlla->isChecked())
        return 99;
    if (rbnAktuellt->isChecked())
        return -1;
    const int i = cboFstGrp->currentIndex();
    return i < 0 ? -1 : cboFstGrp->itemData(i).toInt();
}

void TFstBerValDlg::FormActivate()
{
    if (mode_ != 1)
        return;
    cboFstGrp->clear();
    for (const auto &item : ActiveQlmstColumns(RationKey))
        cboFstGrp->addItem(item.first, item.second);
    // Preset 3 selects the item whose data is 3. A preset that is not in the list falls back to
    // the first item, and an empty list to no selection.
    const int found = cboFstGrp->findData(preset_);
    cboFstGrp->setCurrentIndex(found >= 0 ? found : (cboFstGrp->count() > 0 ? 0 : -1));
}

void TFstBerValDlg::rbnDjurValClick(QRadioButton *sender)
{
    cboFstGrp->setEnabled(sender && sender->property("Tag").toInt() == 0);
}

void TFstBerValDlg::rbnOptValClick(QRadioButton *sender)
{
    // Tag 0 gives kind 1, tag 1 gives kind 2.
    kind_ = sender && sender->property("Tag").toInt() != 0 ? 2 : 1;
}

void TFstBerValDlg::btnInstOptClick()
{
    if (optInstRunner())
        optInstRunner()(this);
    btnOk->setFocus();
}

void TFstBerValDlg::FormCloseQuery(int result)
{
    if (result == QDialog::Accepted && Globals)
        Globals->ShowErrors = chbShowErrors->isChecked();
}

void TFstBerValDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    platform::ui::centreOnMainWindow(this);
    FormActivate();
}

// Accept, reject and Escape all end in done, so this override sees the result before the dialog
// hides.
void TFstBerValDlg::done(int result)
{
    FormCloseQuery(result);
    QDialog::done(result);
}

int RunFstBerValDlg(QWidget *parent, QVariantMap &io)
{
    TFstBerValDlg dlg(parent);
    const int mode = io.value(u"Mode"_s, 1).toInt();
    dlg.SetMode(mode);
    dlg.RationKey = io.value(u"Id"_s).toInt();
    dlg.SetSelection(io.value(u"Column"_s, 99).toInt());
    const int result = dlg.exec();
    if (result == QDialog::Accepted) {
        // io is written only on OK, so a cancel leaves the caller's map as it was. In mode 1 with
        // Column 3 in and that column active, OK without other clicks gives Choice 3 and Kind 1.
        io[u"Choice"_s] = dlg.GetSelection();
        io[u"Kind"_s] = dlg.Kind();
        return platform::ui::mrOk;
    }
    return platform::ui::mrCancel;
}
