#pragma once
// "Användarinställningar": the user's details the cover page prints, the
// cover page's message text position and size, and whether report pages
// carry the program's logo. Kept in the data settings file; the old logo
// keys are moved on every opening. Everything is checked before anything is
// written: a bad e-mail address or number writes nothing.

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class TGlobals;

class TAnvInstDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAnvInstDlg(TGlobals &globals, QWidget *parent = nullptr);

    bool FromPrintCentre = false;
    // Tests pick the logo file here instead of the open dialog.
    std::function<QString(const QString &startDir)> AskLogoFile;

    QLineEdit *edtNamn = nullptr, *edtOrg = nullptr, *edtAdress = nullptr, *edtPadrAdress = nullptr,
              *edtTelefon = nullptr, *edtEpost = nullptr, *edtLogo = nullptr, *edtLogoWidth = nullptr;
    QComboBox *cboMemoFontSize = nullptr;
    std::array<QLineEdit *, 4> edtMemoPos{};   // top, left, right, bottom
    QCheckBox *chkHeaderLogo = nullptr;
    QGroupBox *gbxCover = nullptr, *gbxPages = nullptr;

    void FormActivate();
    void sbnLogoClick();
    // The OK path: checks, writes, rereads the settings; false keeps the dialog open.
    bool FormCloseQuery();

protected:
    void showEvent(QShowEvent *event) override;
    void accept() override;

private:
    TGlobals &globals_;
    bool activated_ = false;
};
