#include "EFK/EfkWidgets.h"

#include "Qlmst/EditorDialog.h"
#include "CommonSql/FormatSettings.h"
#include "app/SpinNew.h"

#include <QHBoxLayout>
#include <QLineEdit>

#include <algorithm>

namespace efk {

TAmountSpinEdit::TAmountSpinEdit(QWidget *parent, double maximum) : QWidget(parent), maximum_(maximum)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    edit_ = new QLineEdit(this);
    edit_->setAlignment(Qt::AlignRight);
    edit_->setFrame(false);
    edit_->installEventFilter(new qlmst::TDigitKeyFilter(edit_, [] { return qlmst::TFieldKeys::RangedDecimals; }));
    spin_ = new TSpinButtonNew(this);
    spin_->setFixedWidth(14);
    spin_->FocusControl = edit_;
    spin_->OnUpClick = [this](TSpinButtonNew &) { Step(1); };
    spin_->OnDownClick = [this](TSpinButtonNew &) { Step(-1); };
    row->addWidget(edit_, 1);
    row->addWidget(spin_);
    setFocusProxy(edit_);
    setAutoFillBackground(true);
    // a grid opens it only on a key that a number starts with
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

QString TAmountSpinEdit::Text() const { return edit_->text(); }

void TAmountSpinEdit::SetText(const QString &text) { edit_->setText(text); }

void TAmountSpinEdit::Step(int by)
{
    double v = 0;
    if (!TryTextToFloat(edit_->text(), v))
        v = 0;
    edit_->setText(FormatFloat(QStringLiteral("0.0"), std::clamp(v + by, 0.0, maximum_)));
}

} // namespace efk
