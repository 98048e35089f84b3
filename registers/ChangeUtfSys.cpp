/*
 * Shows tick boxes for what else to update and closes with OK or Avbryt; the ticks are left in
 * public members for the caller to read. SetRoughage picks the boxes to show and completes the
 * title.
 */
#include "registers/ChangeUtfSys.h"

#include "platform/ui/MainWindowRef.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TChangeUtfSysDlg::TChangeUtfSysDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Utfodring"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    gbxUpdate = new QGroupBox(QStringLiteral("Uppdatera även:"), this);
    chkBesUpp = new QCheckBox(QStringLiteral("&Besättningsuppgifter (Register)"), gbxUpdate);
    chkOvrFstGrp = new QCheckBox(QStringLiteral("Övriga &foderstatsalternativ"), gbxUpdate);
    chkQlmst = new QCheckBox(QStringLiteral("Aktiva &quelmirastater"), gbxUpdate);
    chkUdFst = new QCheckBox(QStringLiteral("Aktiva &ungdjursfoderstater"), gbxUpdate);
    chkEfk = new QCheckBox(QStringLiteral("Aktiva &endagars utfodringskontroller"), gbxUpdate);
    auto *boxes = new QVBoxLayout(gbxUpdate);
    for (QCheckBox *c : {chkBesUpp, chkOvrFstGrp, chkQlmst, chkUdFst, chkEfk})
        boxes->addWidget(c);
    // Takes up the room below the boxes, so the ones still shown stay at the top when others are
    // hidden.
    boxes->addStretch();
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Avbryt"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbxUpdate);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Measured while no box is hidden, so a later SetRoughage changes the boxes but not the size
    // of the dialog.
    setFixedSize(QSize(241, 201).expandedTo(sizeHint()));
    platform::ui::centreOnMainWindow(this);
}

void TChangeUtfSysDlg::SetRoughage(bool roughage)
{
    // chkOvrFstGrp is left out because it is shown for both kinds. Hiding a box does not alter its
    // tick.
    for (QCheckBox *c : {chkBesUpp, chkQlmst, chkUdFst, chkEfk})
        c->setVisible(!roughage);
    // Built from the bare title each time, so repeated calls do not pile up endings.
    setWindowTitle(QStringLiteral("Utfodring") + (roughage ? QStringLiteral(" - Grovfoder") : QStringLiteral(" - Kraftfoder")));
}
