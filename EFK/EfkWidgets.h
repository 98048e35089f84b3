#pragma once
// Small widgets of the one-day check window.
//
// TAmountSpinEdit: the cell editor of a category amount in the feed grid, a
// line edit with the program's spin buttons (step 1, 0 to the amount's upper
// limit, one decimal). Its text is the user property the grid reads and writes;
// a text the user typed and that is not written yet stays when the grid shows
// the stored value again (the cells are shown anew as the row goes into edit
// for the write, also of a text the field then refuses), as in the grid's own
// editors. Tab and Shift+Tab go to the grid, which writes the text, or keeps a
// refused one, before it moves on. The line edit holds the focus for the editor,
// and its leave is the editor's: the grid judges it as it judges any cell
// editor's (a press on a cell, a title or a scroll bar writes the text, or finds
// a refused one, which keeps the focus and the keys while the press acts nowhere).
// Its input hints take numbers only, so a grid opens it only on a key that a
// number starts with.

#include <QWidget>

class QLineEdit;
class TSpinButtonNew;

namespace efk {

class TAmountSpinEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ Text WRITE ShowStored USER true)
public:
    TAmountSpinEdit(QWidget *parent, double maximum);
    QString Text() const;
    void SetText(const QString &text);
    // The stored value as the grid shows it: taken unless the editor holds a
    // text the user typed.
    void ShowStored(const QString &text);
    // One step up (1) or down (-1), kept within 0 and the maximum.
    void Step(int by);
    QLineEdit *Edit() const { return edit_; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *edit_;
    TSpinButtonNew *spin_;
    double maximum_;
};

} // namespace efk
