#pragma once
// The numeric spin editor of a grid cell. It reads and shows numbers in the
// program's form (the decimal separator of the field formats, a point typed on
// the keypad taken as that separator too) and keeps what the user types as it
// stands: nothing typed is clamped, rounded or dropped while typing (a blank is
// no part of a number and is not taken, so Space never empties it). The grid
// writes the typed text into the field when it is committed (Enter, Tab,
// leaving the cell) and refuses a text that is no number or lies outside the
// editor's range with the field's messages; the editor then stays open with
// the refused text.
//
// The spin box's own reading of its text (when it loses the focus, is hidden
// or gets Enter itself) never replaces the typed text: a text out of range,
// refused by the grid, stays as typed and is never turned into the range's
// end or the last value.
//
// A step (arrow key, page key, the spin buttons) is an edit of its own: after
// each step the editor emits Stepped with the new value, and a handler may
// write it at once. The text so written counts as committed, so closing the
// editor afterwards writes nothing again. The wheel steps no cell editor: it
// scrolls the grid (platform/ui/InputRules.h).

#include <QDoubleSpinBox>

namespace platform::ds {

class SpinCellEditor : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit SpinCellEditor(QWidget *parent = nullptr);

    // The text in the editor, as typed.
    QString EditText() const;
    // Shows a field's value as the editor opens (null: empty); a value outside
    // the range is shown as it is. The text counts as committed.
    void ShowValue(const QVariant &value);
    // True when the text differs from the last committed one (never before
    // the editor showed a value, nor while a step is handed to Stepped).
    bool Modified() const;
    void MarkCommitted();
    // The typed text checked against number form and range: the text to write
    // (empty for an empty editor). Raises platform::EConvertError or
    // platform::ERangeError with the data layer's texts naming `label`.
    QString CheckedText(const QString &label) const;

    QValidator::State validate(QString &input, int &pos) const override;
    double valueFromText(const QString &text) const override;
    QString textFromValue(double value) const override;
    void stepBy(int steps) override;
    // A step goes from the number typed (read only when it is committed), not
    // from the value last shown: typed 2 over an empty amount steps down.
    StepEnabled stepEnabled() const override;

signals:
    void Stepped(double value);

protected:
    // The spin box rewrites its text from its value when shown; the editor
    // keeps the text it was given (an empty one for a null value).
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Runs a handler of the spin box and puts the typed text back when it was rewritten.
    template <class F>
    void keepingText(F &&handler);

    QString committed_;
    bool shown_ = false;
    bool stepping_ = false;
};

} // namespace platform::ds
