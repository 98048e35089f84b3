#pragma once
// TEditPsDlg, "Behandling": asks for a feedstuff's particle size when its
// processing method changes. The size is shown and read with a decimal
// comma whatever the locale; OK checks it against the method's limits.

#include <QDialog>

class QLineEdit;

namespace registers {

class TEditPsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TEditPsDlg(QWidget *owner = nullptr);

    // The size in the edit; raises platform::EConvertError for a text that is no number.
    double ParticleSize() const;
    void SetParticleSize(double size);
    int MinParticleSize = 0;
    int MaxParticleSize = 0;

    // OK: false (the dialog stays open) when the size is no number or outside the limits.
    bool FormCloseQuery();
    void accept() override;

    QLineEdit *edtParticleSize = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The shortest decimal text of a size, with a decimal comma ("12,5", "20").
QString ParticleSizeText(double size);
// The size of a text with a decimal comma (a point is no decimal separator here);
// raises platform::EConvertError with the platform's text when it is no number.
double ParticleSizeFromText(const QString &text);

} // namespace registers
