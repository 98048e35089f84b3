/*
 * Lets the user type a size in mm and accepts it only when it parses and lies within the limits.
 * The caller sets the limits and the size, shows the dialog and reads ParticleSize after OK.
 * Typing is narrowed key by key in eventFilter, but the real check is FormCloseQuery, which accept
 * runs before closing.
 */
#include "registers/EditPsDlg.h"

#include "CommonSql/SqlDataSets.h"
#include "app/shell/ShellSupport.h"
#include "platform/core/Exceptions.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace registers {

QString ParticleSizeText(double size)
{
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 comes out as "0,3", and 20.0 as
    // "20".
    QString t = QString::number(size, 'g', 15);
    t.replace(u'.', u',');
    return t;
}

double ParticleSizeFromText(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    double v = 0;
    if (!t.isEmpty() && !t.contains(u'.')) {
        QString c = t;
        c.replace(u',', u'.');
        v = c.toDouble(&ok);
    }
    if (!ok || !std::isfinite(v))
        throw platform::EConvertError(u"'%1' is not a valid floating point value"_s.arg(text));
    return v;
}

TEditPsDlg::TEditPsDlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(u"EditPsDlg"_s);
    setWindowTitle(u"Behandling"_s);
    auto *frame = new QGroupBox(this);
    auto *row = new QHBoxLayout(frame);
    auto *label = new QLabel(u"Partikelstorlek:"_s, frame);
    edtParticleSize = new QLineEdit(frame);
    edtParticleSize->setObjectName(u"edtParticleSize"_s);
    edtParticleSize->setAlignment(Qt::AlignRight);
    edtParticleSize->setMaxLength(5);
    edtParticleSize->installEventFilter(this);
    label->setBuddy(edtParticleSize);
    row->addWidget(label);
    row->addWidget(edtParticleSize);
    row->addWidget(new QLabel(u"mm"_s, frame));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"OK"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"Avbryt"_s);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    // accept is virtual, so this connection still reaches the override below and its check.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

double TEditPsDlg::ParticleSize() const { return ParticleSizeFromText(edtParticleSize->text()); }

void TEditPsDlg::SetParticleSize(double size) { edtParticleSize->setText(ParticleSizeText(size)); }

bool TEditPsDlg::FormCloseQuery()
{
    double size = 0;
    try {
        size = ParticleSize();
    } catch (...) {
        shell::ReportException(std::current_exception());
        edtParticleSize->setFocus();
        return false;
    }
    // Both limits are allowed values: with 1 and 20, "20" passes and "20,5" does not. They start
    // at 0, so until the caller sets them only 0 is accepted.
    if (size < MinParticleSize || size > MaxParticleSize) {
        ShowRangeMessage(ParticleSizeText(size), u"Partikelstorlek:"_s, QString::number(MinParticleSize),
                         QString::number(MaxParticleSize), QMetaType::QString);
        edtParticleSize->setFocus();
        edtParticleSize->selectAll();
        return false;
    }
    return true;
}

void TEditPsDlg::accept()
{
    if (FormCloseQuery())
        QDialog::accept();
}

bool TEditPsDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtParticleSize && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString t = key->text();
        // Keys without text, control characters such as Backspace (8) and Enter (13), and Ctrl
        // shortcuts are let through. Pasted text therefore skips this test and is judged at OK.
        if (!t.isEmpty() && t.at(0).unicode() >= 32 && !(key->modifiers() & Qt::ControlModifier)) {
            const QChar c = t.at(0);
            if (!((c >= u'0' && c <= u'9') || c == u',')) {
                QApplication::beep();
                // Returning true swallows the key, so the character does not reach the edit.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace registers
