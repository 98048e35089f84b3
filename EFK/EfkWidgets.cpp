#include "EFK/EfkWidgets.h"

#include "Qlmst/EditorDialog.h"
#include "CommonSql/FormatSettings.h"
#include "app/SpinNew.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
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
    edit_->installEventFilter(this);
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

void TAmountSpinEdit::ShowStored(const QString &text)
{
    if (!edit_->isModified())
        edit_->setText(text);
}

bool TAmountSpinEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != edit_)
        return QWidget::eventFilter(watched, event);
    // the line edit would take Tab as a move of the focus past the grid's own handling
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            QApplication::sendEvent(this, event);
            return true;
        }
    }
    // the line edit holds the focus for the editor: its leave is the editor's, which the grid
    // judges (a press on a cell, a title or a scroll bar writes the amount or holds a refused
    // one, which then keeps the focus, and the press does nothing more)
    if (event->type() == QEvent::FocusOut && QApplication::sendEvent(this, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool TAmountSpinEdit::event(QEvent *event)
{
    // the line edit's leave handed on (the editor itself never holds the focus): taken when the
    // grid keeps the focus in the editor, else the line edit goes on with its own handling
    if (event->type() == QEvent::FocusOut)
        return false;
    return QWidget::event(event);
}

void TAmountSpinEdit::Step(int by)
{
    double v = 0;
    if (!TryTextToFloat(edit_->text(), v))
        v = 0;
    edit_->setText(FormatFloat(QStringLiteral("0.0"), std::clamp(v + by, 0.0, maximum_)));
}

} // namespace efk
