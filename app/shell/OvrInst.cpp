/*
 * Lets the user edit display settings that live in the settings file. The constructor builds the
 * controls and fills them from the file; accept writes them back and then has Globals reread its
 * settings. The scaling values found at opening are kept in scaleBefore_ and percentBefore_, so
 * accept can tell whether the user changed them. Both directions tolerate a missing Globals and
 * exceptions from the file, so the dialog can still open and close.
 */
#include "app/shell/OvrInst.h"

#include "app/DialogButtons.h"
#include "app/Globals.h"
#include "app/shell/HelpViewer.h"
#include "app/shell/HerdServices.h"
#include "app/shell/ShellSupport.h"
#include "platform/core/IniFile.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace shell {

TOvrInstDlg::TOvrInstDlg(QWidget *owner, bool lactationWindowOpen) : QDialog(owner), lactationOpen_(lactationWindowOpen)
{
    setObjectName(u"OvrInstDlg"_s);
    setWindowTitle(u"Övriga inställningar"_s);
    setProperty("helpContext", 127);
    auto *layout = new QVBoxLayout(this);

    auto *general = new QGroupBox(u"Allmänt"_s, this);
    hints_ = new QCheckBox(u"&Visa förklaringstext"_s, general);
    (new QVBoxLayout(general))->addWidget(hints_);
    layout->addWidget(general);

    auto *fit = new QGroupBox(u"Anpassa fönster efter skärmstorlek"_s, this);
    auto *grid = new QGridLayout(fit);
    scale_ = new QCheckBox(u"&Medellaktations-/hullkurvor"_s, fit);
    percent_ = new QSlider(Qt::Horizontal, fit);
    percent_->setObjectName(u"PercentBar"_s);
    // The keyboard and page steps move by 10, but dragging can stop at any whole value, such as
    // 37, and that value is saved as it is.
    percent_->setRange(0, 100);
    percent_->setTickInterval(10);
    percent_->setTickPosition(QSlider::TicksBelow);
    percent_->setSingleStep(10);
    percent_->setPageStep(10);
    grid->addWidget(scale_, 0, 0, 1, 3);
    grid->addWidget(new QLabel(u"Förstoring"_s, fit), 1, 0, 1, 3);
    grid->addWidget(new QLabel(u"Ingen"_s, fit), 2, 0);
    grid->addWidget(percent_, 2, 1);
    grid->addWidget(new QLabel(u"Full"_s, fit), 2, 2);
    layout->addWidget(fit);

    auto *top = new QGroupBox(u"Visa alltid fönster överst"_s, this);
    onTop_ = new QCheckBox(u"&Anteckningar"_s, top);
    (new QVBoxLayout(top))->addWidget(onTop_);
    layout->addWidget(top);

    auto *open = new QGroupBox(u"Öppna vid val av besättning"_s, this);
    showNotes_ = new QCheckBox(u"An&teckningar"_s, open);
    (new QVBoxLayout(open))->addWidget(showNotes_);
    layout->addWidget(open);

    QPushButton *help = AddOkCancelButtons(*this, *layout)->addButton(u"&Hjälp"_s, QDialogButtonBox::HelpRole);
    // The same help number as the helpContext property above; change both together.
    connect(help, &QPushButton::clicked, this, [] { ShowHelp(127); });

    if (Globals) {
        // A failed read keeps the values fetched so far. Check boxes not reached stay unchecked,
        // while scaleBefore_ and percentBefore_ keep their initial true and 100.
        try {
            const platform::IniFile ini(Globals->IniFileName, platform::IniFile::Mode::WriteThrough);
            hints_->setChecked(ini.ReadBool(u"Övrigt"_s, u"Hints"_s, true));
            scaleBefore_ = ini.ReadBool(u"Scaler"_s, u"Medellaktationskurva"_s, true);
            // Clamped to the slider's own range: a stored 150 becomes 100. Without this the slider
            // would hold 100 against a remembered 150, and accept would see a change the user
            // never made.
            percentBefore_ = qBound(0, ini.ReadInteger(u"Scaler"_s, u"Percent"_s, 100), 100);
            onTop_->setChecked(ini.ReadBool(u"StayOnTop"_s, u"Anteckningar"_s, true));
            showNotes_->setChecked(ini.ReadBool(u"Anteckningar"_s, u"Show"_s, false));
        } catch (const std::exception &) {
        }
    }
    // Outside the try block, so the scaling controls get their values even without Globals or
    // after a failed read.
    scale_->setChecked(scaleBefore_);
    percent_->setValue(percentBefore_);
}

void TOvrInstDlg::accept()
{
    if (Globals) {
        try {
            platform::IniFile ini(Globals->IniFileName, platform::IniFile::Mode::WriteThrough);
            ini.WriteBool(u"Övrigt"_s, u"Hints"_s, hints_->isChecked());
            ini.WriteBool(u"Scaler"_s, u"Medellaktationskurva"_s, scale_->isChecked());
            ini.WriteInteger(u"Scaler"_s, u"Percent"_s, percent_->value());
            ini.WriteBool(u"StayOnTop"_s, u"Anteckningar"_s, onTop_->isChecked());
            ini.WriteBool(u"Anteckningar"_s, u"Show"_s, showNotes_->isChecked());
            // Must follow the writes, so that Globals picks up the new values.
            Globals->ReadSettings(false);
            // The notice needs both an open curve window and a real difference. Going from 100 to
            // 80 shows it; moving to 80 and back to 100 does not.
            if (lactationOpen_ &&
                (scale_->isChecked() != scaleBefore_ || percent_->value() != percentBefore_))
                ShellPlainMessage(u"OBS! Anpassning av fönster sker nästa"_s + u"\r"_s +
                                      u"gång medellaktationskurvor öppnas!"_s,
                                  smInformation);
            herd::ReadReportChoices(*Globals);
        } catch (const std::exception &) {
            // Saving is best effort: the dialog closes all the same.
        }
    }
    // Reached after a caught exception too, so a failed save cannot keep the dialog open.
    QDialog::accept();
}

} // namespace shell
