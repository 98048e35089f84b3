/*
 * Edits a number as text on top of Qt's spin box, taking the line edit's text, not value(), as
 * what the user entered. The same readNumber decides what counts as a number for validation,
 * stepping and the final check. ShowValue has to come first: until then Modified reports false and
 * the spin box's rewrites of the text are left standing. After that, CheckedText gives the text to
 * write, and MarkCommitted sets the text that Modified compares with.
 */
#include "platform/dataset/SpinCellEditor.h"

#include "platform/core/Exceptions.h"
#include "platform/dataset/Field.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QRegularExpression>

#include <cmath>

namespace platform::ds {

namespace {

QChar separator() { return FieldFormats().decimalSeparator; }

// The text in the program's form: a point becomes the decimal separator.
QString programForm(QString text)
{
    text.replace(QLatin1Char('.'), separator());
    return text.trimmed();
}

bool readNumber(const QString &typed, double &value)
{
    const QString t = programForm(typed);
    const QString sep = QRegularExpression::escape(QString(separator()));
    static QString builtFor;
    static QRegularExpression number;
    // The pattern is rebuilt only when the separator changes. With a comma, "5," and ",5" match,
    // while "," alone does not.
    if (builtFor != sep) {
        number = QRegularExpression(QStringLiteral("^[+-]?(\\d+(%1\\d*)?|%1\\d+)$").arg(sep));
        builtFor = sep;
    }
    if (!number.match(t).hasMatch())
        return false;
    QString c = t;
    c.replace(separator(), QLatin1Char('.'));
    bool ok = false;
    value = c.toDouble(&ok);
    return ok && std::isfinite(value);
}

} // namespace

SpinCellEditor::SpinCellEditor(QWidget *parent) : QDoubleSpinBox(parent)
{
    setLocale(QLocale(QLocale::Swedish, QLocale::Sweden));
    setGroupSeparatorShown(false);
    // With tracking off, value() can lag behind the typed text, so stepEnabled reads the text
    // itself.
    setKeyboardTracking(false);
}

QString SpinCellEditor::EditText() const { return lineEdit()->text(); }

void SpinCellEditor::ShowValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        setValue(minimum());
        lineEdit()->clear();
    } else {
        const double v = value.toDouble();
        setValue(v);
        // setValue clamps: with a maximum of 100, a field value of 250 leaves value() at 100, so
        // the text is set separately to show 250.
        if (v < minimum() || v > maximum())
            lineEdit()->setText(textFromValue(v));
    }
    shown_ = true;
    MarkCommitted();
}

// Texts are compared, not numbers: "2,0" typed over "2,00" counts as modified.
bool SpinCellEditor::Modified() const { return shown_ && !stepping_ && EditText() != committed_; }

void SpinCellEditor::MarkCommitted() { committed_ = EditText(); }

QString SpinCellEditor::CheckedText(const QString &label) const
{
    const QString typed = EditText().trimmed();
    if (typed.isEmpty())
        return QString();
    double v = 0;
    if (!readNumber(typed, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value for field '%2'").arg(typed, label));
    if (v < minimum() || v > maximum())
        throw ERangeError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                              .arg(typed, label, FloatToText(minimum()), FloatToText(maximum())));
    return programForm(typed);
}

QValidator::State SpinCellEditor::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    input.replace(QLatin1Char('.'), separator());
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        const bool sign = (c == QLatin1Char('-') || c == QLatin1Char('+')) && input.left(i).trimmed().isEmpty();
        if (!(c.isDigit() || c == separator() || sign))
            return QValidator::Invalid;
    }
    if (input.count(separator()) > 1)
        return QValidator::Invalid;
    double v = 0;
    // A number out of range is still Acceptable here, since only CheckedText tests the range.
    // Beginnings such as "" or "-" are Intermediate, so typing can go on.
    return readNumber(input, v) ? QValidator::Acceptable : QValidator::Intermediate;
}

double SpinCellEditor::valueFromText(const QString &text) const
{
    double v = 0;
    // Unreadable text yields the current value, so interpreting it changes no number.
    return readNumber(text, v) ? v : value();
}

QString SpinCellEditor::textFromValue(double value) const
{
    QString t = QString::number(value, 'f', decimals());
    t.replace(QLatin1Char('.'), separator());
    return t;
}

template <class F>
void SpinCellEditor::keepingText(F &&handler)
{
    const QString text = EditText();
    const int cursor = lineEdit()->cursorPosition();
    handler();
    // setText moves the cursor to the end, hence the saved position.
    if (shown_ && EditText() != text) {
        lineEdit()->setText(text);
        lineEdit()->setCursorPosition(cursor);
    }
}

void SpinCellEditor::showEvent(QShowEvent *event)
{
    keepingText([&] { QDoubleSpinBox::showEvent(event); });
}

void SpinCellEditor::hideEvent(QHideEvent *event)
{
    keepingText([&] { QDoubleSpinBox::hideEvent(event); });
}

void SpinCellEditor::focusOutEvent(QFocusEvent *event)
{
    keepingText([&] { QDoubleSpinBox::focusOutEvent(event); });
}

void SpinCellEditor::keyPressEvent(QKeyEvent *event)
{
    // Other keys must bypass keepingText, which would undo the very character they type.
    if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return)
        keepingText([&] { QDoubleSpinBox::keyPressEvent(event); });
    else
        QDoubleSpinBox::keyPressEvent(event);
}

QAbstractSpinBox::StepEnabled SpinCellEditor::stepEnabled() const
{
    double typed = 0;
    if (isReadOnly() || wrapping() || !readNumber(EditText(), typed))
        return QDoubleSpinBox::stepEnabled();
    StepEnabled steps = StepNone;
    // With a maximum of 100, a typed 150 can only step down.
    if (typed < maximum())
        steps |= StepUpEnabled;
    if (typed > minimum())
        steps |= StepDownEnabled;
    return steps;
}

void SpinCellEditor::stepBy(int steps)
{
    QDoubleSpinBox::stepBy(steps);
    // the step is the handler's to write: a posting it makes writes nothing of the editor
    const QScopedValueRollback<bool> stepping(stepping_, true);
    // Unless the handler calls MarkCommitted, Modified can turn true once the flag is restored,
    // leaving the stepped text still to be written.
    emit Stepped(value());
}

} // namespace platform::ds
