/*
 * Builds a settings dialog, fills it from the data settings file and writes it back when the user
 * confirms. The constructor creates the controls and loads them, and the first showEvent runs
 * FormActivate, so FromPrintCentre has to be set between the two. OK leads through accept to
 * FormCloseQuery, which checks, saves and makes the globals reread their settings. Cancel leaves
 * the edits unsaved.
 */
#include "reports/centre/AnvInst.h"

#include "app/Globals.h"
#include "CommonSql/ExtUtils.h"
#include "CommonSql/FormatSettings.h"
#include "platform/core/IniFile.h"
#include "platform/ui/MessageSeam.h"
#include "reports/PReport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace platform::ui;

namespace {

// Number edits take digits only (control keys pass).
void DigitsOnly(QLineEdit *e, int maxLength)
{
    // With a limit of 2 the field can hold 0 to 99. The limit also cuts text that code sets, not
    // only what the user types.
    e->setMaxLength(maxLength);
    // The pattern also matches empty text, so a field can be emptied; what then happens is decided
    // by the number check in FormCloseQuery. The edit owns the validator.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), e));
    QObject::connect(e, &QLineEdit::inputRejected, e, [] { QApplication::beep(); });
}

} // namespace

TAnvInstDlg::TAnvInstDlg(TGlobals &globals, QWidget *parent) : QDialog(parent), globals_(globals)
{
    setWindowTitle(u"Användarinställningar"_s);
    setProperty("helpContext", 2500);
    auto *main = new QVBoxLayout(this);
    gbxCover = new QGroupBox(u"Försättsblad"_s, this);
    auto *form = new QFormLayout(gbxCover);
    // Rows appear in the order of the calls. Adding a row by caption makes the new edit the
    // label's buddy, which gives the "&" shortcuts a target.
    auto edit = [&](const QString &caption) {
        auto *e = new QLineEdit(gbxCover);
        form->addRow(caption, e);
        return e;
    };
    edtNamn = edit(u"&Namn:"_s);
    edtOrg = edit(u"&Organisation:"_s);
    edtAdress = edit(u"&Adress:"_s);
    edtPadrAdress = edit(u"&Postadress:"_s);
    edtTelefon = edit(u"&Telefon:"_s);
    edtEpost = edit(u"&E-post:"_s);
    auto *logoRow = new QHBoxLayout;
    edtLogo = new QLineEdit(gbxCover);
    auto *sbnLogo = new QToolButton(gbxCover);
    sbnLogo->setText(u"..."_s);
    logoRow->addWidget(edtLogo, 1);
    logoRow->addWidget(sbnLogo);
    // A row that holds a layout gets no buddy by itself, so the label is made by hand to let its
    // shortcut reach the path edit.
    auto *logoLabel = new QLabel(u"&Företagslogotyp:"_s, gbxCover);
    logoLabel->setBuddy(edtLogo);
    form->addRow(logoLabel, logoRow);
    edtLogoWidth = edit(u"&Bredd:"_s);
    DigitsOnly(edtLogoWidth, 2);
    cboMemoFontSize = new QComboBox(gbxCover);
    // Has to precede the lineEdit() calls: a combo box that is not editable has no line edit and
    // returns null. It also lets the user type sizes outside the 10 to 20 offered.
    cboMemoFontSize->setEditable(true);
    for (int i = 10; i <= 20; ++i)
        cboMemoFontSize->addItem(QString::number(i));
    DigitsOnly(cboMemoFontSize->lineEdit(), 2);
    form->addRow(u"Te&ckenstorlek:"_s, cboMemoFontSize);
    form->addRow(new QLabel(u"Meddelandetext "_s, gbxCover));
    auto *pos = new QGroupBox(u"Position"_s, gbxCover);
    auto *pl = new QFormLayout(pos);
    // Same order as edtMemoPos and as the Memo keys both here and in FormCloseQuery; change them
    // together.
    const QStringList posCaptions = {u"Överkant (mm):"_s, u"Vänster (mm):"_s, u"Höger (mm):"_s, u"Nederkant (mm):"_s};
    for (int i = 0; i < 4; ++i) {
        edtMemoPos[i] = new QLineEdit(pos);
        DigitsOnly(edtMemoPos[i], 2);
        pl->addRow(posCaptions[i], edtMemoPos[i]);
    }
    form->addRow(pos);
    main->addWidget(gbxCover);
    gbxPages = new QGroupBox(u"Rapportsidor"_s, this);
    auto *pgl = new QVBoxLayout(gbxPages);
    chkHeaderLogo = new QCheckBox(u"&Skriv Quelmira logotyp i rapportheader"_s, gbxPages);
    pgl->addWidget(chkHeaderLogo);
    main->addWidget(gbxPages);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    main->addWidget(buttons);
    // accept is virtual, so this connection reaches the override below and with it the checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { platform::ui::showHelpContext(2500); });
    connect(sbnLogo, &QToolButton::clicked, this, &TAnvInstDlg::sbnLogoClick);

    platform::IniFile ini(globals.IniFileName, platform::IniFile::Mode::WriteThrough);
    // Runs before the reads, so that they see the keys as the migration leaves them.
    MigrateLogoKeys(ini);
    const QString reg = u"Reg"_s, ut = u"Utskrift"_s;
    edtNamn->setText(ini.ReadString(reg, u"Namn"_s, QString()));
    edtOrg->setText(ini.ReadString(reg, u"Org"_s, QString()));
    edtAdress->setText(ini.ReadString(reg, u"Adress"_s, QString()));
    edtPadrAdress->setText(ini.ReadString(reg, u"PadrAdress"_s, QString()));
    edtTelefon->setText(ini.ReadString(reg, u"Telefon"_s, QString()));
    edtEpost->setText(ini.ReadString(reg, u"Epost"_s, QString()));
    edtLogo->setText(ini.ReadString(ut, u"Logo"_s, QString()));
    // A default shown for a missing key becomes a stored value at the next OK, since
    // FormCloseQuery writes every key.
    edtLogoWidth->setText(QString::number(ini.ReadInteger(ut, u"LogoWidth"_s, 40)));
    cboMemoFontSize->setCurrentText(QString::number(ini.ReadInteger(ut, u"MemoFontSize"_s, 14)));
    const QStringList keys = {u"MemoTop"_s, u"MemoLeft"_s, u"MemoRight"_s, u"MemoBottom"_s};
    const int defaults[] = {30, 20, 20, 0};
    for (int i = 0; i < 4; ++i)
        edtMemoPos[i]->setText(QString::number(ini.ReadInteger(ut, keys[i], defaults[i])));
    chkHeaderLogo->setChecked(ini.ReadBool(ut, u"HeaderLogo"_s, true));
    // Looked up at each click, so it can be replaced at any time after construction.
    AskLogoFile = [this](const QString &startDir) {
        return QFileDialog::getOpenFileName(this, QString(), startDir, u"Bitmap-filer (*.bmp)"_s);
    };
}

void TAnvInstDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt sends a show event each time the window is shown again; the flag keeps the activation to
    // the first one.
    if (!activated_) {
        activated_ = true;
        FormActivate();
    }
}

void TAnvInstDlg::FormActivate()
{
    if (!FromPrintCentre)
        return;
    // Only the cover-page settings stay editable.
    gbxPages->setEnabled(false);
    // The hidden check box keeps the value loaded from the file, so FormCloseQuery writes it back
    // unchanged.
    gbxPages->hide();
    adjustSize();
}

void TAnvInstDlg::sbnLogoClick()
{
    // A cancelled file dialog gives an empty name, and the present path then stays.
    const QString file = AskLogoFile ? AskLogoFile(globals_.ImagesPath()) : QString();
    if (!file.isEmpty())
        edtLogo->setText(file);
}

bool TAnvInstDlg::FormCloseQuery()
{
    // The address is optional: only text left after trimming is checked.
    if (!edtEpost->text().trimmed().isEmpty() && !IsValidEmail(edtEpost->text().trimmed())) {
        edtEpost->setFocus();
        platform::ui::MessageDlg(u"Felaktig epostadress"_s, mtInformation, msgButton(mbOK));
        return false;
    }
    // Every number is read before anything is written.
    std::array<int, 6> numbers{};
    // Same order as the keys written below: numbers[i] goes to keys[i].
    const std::array<QLineEdit *, 6> edits = {edtLogoWidth, cboMemoFontSize->lineEdit(), edtMemoPos[0], edtMemoPos[1],
                                              edtMemoPos[2], edtMemoPos[3]};
    for (int i = 0; i < 6; ++i) {
        // Stops at the first field that fails and puts the focus there, so the user meets one
        // message at a time.
        if (!TryTextToInt(edits[i]->text().trimmed(), numbers[i])) {
            edits[i]->setFocus();
            platform::ui::MessageDlg(u"'%1' är inte ett giltigt heltal"_s.arg(edits[i]->text()), mtError, msgButton(mbOK));
            return false;
        }
    }
    platform::IniFile ini(globals_.IniFileName, platform::IniFile::Mode::Buffered);
    const QString reg = u"Reg"_s, ut = u"Utskrift"_s;
    ini.WriteString(reg, u"Namn"_s, edtNamn->text());
    ini.WriteString(reg, u"Org"_s, edtOrg->text());
    ini.WriteString(reg, u"Adress"_s, edtAdress->text());
    ini.WriteString(reg, u"PadrAdress"_s, edtPadrAdress->text());
    ini.WriteString(reg, u"Telefon"_s, edtTelefon->text());
    ini.WriteString(reg, u"Epost"_s, edtEpost->text());
    ini.WriteString(ut, u"Logo"_s, edtLogo->text());
    const QStringList keys = {u"LogoWidth"_s, u"MemoFontSize"_s, u"MemoTop"_s, u"MemoLeft"_s, u"MemoRight"_s, u"MemoBottom"_s};
    for (int i = 0; i < 6; ++i)
        ini.WriteInteger(ut, keys[i], numbers[i]);
    ini.WriteBool(ut, u"HeaderLogo"_s, chkHeaderLogo->isChecked());
    ini.UpdateFile();
    // Has to follow UpdateFile, because the buffered values reach the file only there.
    globals_.ReadSettings(false);
    return true;
}

void TAnvInstDlg::accept()
{
    if (FormCloseQuery())
        QDialog::accept();
}
