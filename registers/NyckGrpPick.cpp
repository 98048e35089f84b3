/*
 * Lets the user pick or delete a saved set by name, and works out the number under which a new set
 * is to be saved. LoadNames reads the names for the current mode, group and report and derives the
 * free numbers from them; choosing, numbering and deleting then rely on those two lists.
 * RunNyckGrpPick drives the dialog from a map of values and either shows it or only asks for a
 * number.
 */
#include "registers/NyckGrpPick.h"

#include "app/MessageDlg.h"
#include "app/shell/HelpViewer.h"
#include "app/shell/ShellSupport.h"
#include "platform/ui/MainWindowRef.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TNyckGrpPickDlg::TNyckGrpPickDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(u"Välj nyckeltalsgrupp"_s);
    auto *box = new QGroupBox(this);
    ComboBoxNyckelNamn = new QComboBox(box);
    ComboBoxNyckelNamn->setEditable(false);
    ComboBoxNyckelNamn->setMinimumWidth(240);
    (new QVBoxLayout(box))->addWidget(ComboBoxNyckelNamn);
    OKBtn = new QPushButton(u"OK"_s, this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(u"Avbryt"_s, this);
    HelpBtn = new QPushButton(u"&Hjälp"_s, this);
    DeleteBtn = new QPushButton(u"&Radera"_s, this);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {OKBtn, CancelBtn, HelpBtn, DeleteBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(box, 1);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { shell::ShowHelp(helpContext_); });
    // Deleting goes to the database and can throw. The exception is caught and reported here
    // because it must not escape from a slot into Qt's event loop.
    connect(DeleteBtn, &QPushButton::clicked, this, [this] {
        try {
            DeleteBtnClick();
        } catch (...) {
            shell::ReportException(std::current_exception());
        }
    });
    connect(ComboBoxNyckelNamn, &QComboBox::currentIndexChanged, this, [this] { updateButtons(); });
    // The combo box is still empty and has sent no signal, so the buttons are disabled by this
    // direct call.
    updateButtons();
    platform::ui::centreOnMainWindow(this);
}

void TNyckGrpPickDlg::SetNFMode(bool norFor) { norFor_ = norFor; }

void TNyckGrpPickDlg::SetIdReport(int report)
{
    idReport_ = report;
    // Group and report both start at 0, so this call loads at once, using the mode and group set
    // by then. Changing either of them later does not reload the names.
    if (idGroup_ >= 0 && idReport_ >= 0)
        LoadNames();
}

void TNyckGrpPickDlg::SetCaptionWord(const QString &word)
{
    word_ = word;
    setWindowTitle(u"Välj "_s + word);
}

void TNyckGrpPickDlg::LoadNames()
{
    ComboBoxNyckelNamn->clear();
    sets_ = nyckgrp::LoadSetNames(norFor_, idGroup_, idReport_);
    free_ = nyckgrp::FreeSetNumbers(sets_);
    for (const nyckgrp::TSetName &s : sets_)
        ComboBoxNyckelNamn->addItem(s.Name, s.Number);
    ComboBoxNyckelNamn->setCurrentIndex(sets_.isEmpty() ? -1 : 0);
    // Called directly because setCurrentIndex emits nothing when the index is unchanged, as when
    // the first added name has already become current.
    updateButtons();
}

QString TNyckGrpPickDlg::ChosenName() const
{
    return ComboBoxNyckelNamn->currentIndex() >= 0 ? ComboBoxNyckelNamn->currentText() : QString();
}

void TNyckGrpPickDlg::updateButtons()
{
    const bool chosen = ComboBoxNyckelNamn->currentIndex() >= 0;
    OKBtn->setEnabled(chosen);
    DeleteBtn->setEnabled(chosen);
}

// Needs the names loaded first: with both lists empty, a new name gives -1. Names match without
// regard to case, so with 'Test' stored as 4, saving 'test' asks about replacing and returns 4 on
// yes.
int TNyckGrpPickDlg::GetSaveNumber(const QString &name)
{
    if (name.contains(nyckgrp::kStandardWord)) {
        ShowMessageDlg(u"Namnet får inte innehålla ordet '"_s + nyckgrp::kStandardWord + u"'"_s, mtError, mbOKOnly);
        return -1;
    }
    const int existing = nyckgrp::FindSetNumber(sets_, name);
    if (existing < 0)
        return free_.isEmpty() ? -1 : free_.first();
    if (ShowMessageDlg(u"'"_s + name + u"' finns redan.\rVill du ersätta den?"_s, mtWarning, mbYesNo) != mrYes)
        return -1;
    return existing;
}

int TNyckGrpPickDlg::DeleteSet(const QString &name) { return nyckgrp::DeleteSet(norFor_, idGroup_, idReport_, name); }

void TNyckGrpPickDlg::DeleteBtnClick()
{
    const QString name = ChosenName();
    if (name.isEmpty())
        return;
    if (ShowMessageDlg(u"Radera "_s + word_ + u" '"_s + name + u"' ?"_s, mtConfirmation, mbOKCancel) != mrOk)
        return;
    if (name.contains(nyckgrp::kStandardWord)) {
        ShowMessageDlg(u"Grundinställning får inte raderas!"_s, mtInformation, mbOKOnly);
        return;
    }
    DeleteSet(name);
    // The reload also brings the freed number back into free_ and disables the buttons if no set
    // is left.
    LoadNames();
}

void TNyckGrpPickDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        shell::ShowHelp(helpContext_);
        return;
    }
    QDialog::keyPressEvent(event);
}

int RunNyckGrpPick(QWidget *owner, QVariantMap &io)
{
    TNyckGrpPickDlg pick(owner);
    pick.SetNFMode(io.value(u"NFMode"_s, false).toBool());
    pick.SetIdGroup(io.value(u"Group"_s, 0).toInt());
    // Has to come after mode and group, because it is this call that loads the names.
    pick.SetIdReport(io.value(u"Report"_s, 0).toInt());
    if (io.contains(u"CaptionWord"_s))
        pick.SetCaptionWord(io.value(u"CaptionWord"_s).toString());
    if (io.contains(u"HelpContext"_s))
        pick.SetHelpContext(io.value(u"HelpContext"_s).toInt());
    // The result is Accepted even if no number was found, so the caller must check Number for -1.
    // Messages and the replace question can still appear.
    if (io.value(u"Action"_s).toString() == u"GetSaveNumber"_s) {
        io[u"Number"_s] = pick.GetSaveNumber(io.value(u"Name"_s).toString());
        return QDialog::Accepted;
    }
    const int result = shell::ExecDialog(pick);
    // After a cancel, Name in the map is left as the caller passed it.
    if (result == QDialog::Accepted)
        io[u"Name"_s] = pick.ChosenName();
    return result;
}
