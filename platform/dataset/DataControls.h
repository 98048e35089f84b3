#pragma once
// Data-aware controls: each shows one field of its data source's current
// record and writes the user's input back (through OnSetText) when the input
// is finished or the record is posted. Typing puts the data set into edit
// state when the data source's AutoEdit allows it. Errors of writing are
// reported through ReportDataError and leave the focus on the control with
// the input as typed, selected; nothing of the refused input stays in the
// record, and a posting the refusal stopped ends with a silent abort
// (EAbort). Leaving a control keeps the rule of platform/ui/LeaveCheck.h: a
// message or a menu taking the focus is no leave, and the press or Tab that
// met a refusal does nothing more. Input kept over such a pause stays as
// typed: no refresh of the record being edited shows the stored value over
// it, and the next leave, Enter or posting writes it. A press in the window on
// something that takes no focus (a page's tab) writes it as leaving the
// control does (EndEditInProgress). OnExit runs after a leave whose input was
// written (or none was typed), as the window's own handling of it. A field
// without a label of its own takes the caption of the label that names its
// control (QLabel::setBuddy) as its label, so that messages name it.
//
// The input typed goes through these states until it is written or dropped:
//
//     typed --write--> written (nothing typed: every refresh shows the field's value)
//       |  \--refused--> refusal told      --a key--> typed
//       |   \--failed--> write failure told --a key--> typed
//       \--Escape--> dropped (the field's value shows again)
//
// A write is refused by the field (a conversion, a range, OnSetText or
// OnValidate throwing, or a silent abort after its own message); it failed
// when the disk or the database could not take it (platform/sql/Faults.h), which is
// no refusal of the text: the next leave, Enter, posting or way out writes it
// again. A write that failed as the control was left for another window of
// the program is told once the user's choice there is known, the focus back
// in the control after its box (platform::ui::LeaveWrite): a way out chosen
// there tells it in its own one box. A window's way out (its close, a "Stäng" button) settles each of its
// controls on its own (SettleFieldsForClosing): a refusal told is dropped, any
// other input typed is written.

#include "platform/dataset/DataSetModel.h"
#include "platform/ui/InputRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <functional>
#include <memory>

class QCalendarWidget;

namespace platform::ds {

// The caption of a label as a message names it: "Mejeri&leverans kg:" reads
// "Mejerileverans kg" (no key marks, no closing colon).
QString LabelCaption(const QString &text);
// The caption of the label that names `control` in its window (QLabel::setBuddy,
// as a form layout's row label is), empty when none does.
QString BuddyCaption(const QWidget *control);

// A window's page switched away, or the record its controls show about to
// change: the input typed in each data-aware control of `window` is written as
// leaving it does. False when a write was refused or failed (told, and the
// control keeps the focus and its text); a refusal already told stays, without
// a word again.
bool WriteFieldsTyped(QWidget *window);
// A window's way out (its close, a "Stäng" button): the input of each
// data-aware control in `window` is settled on its own (FieldControl::
// SettleForClosing), the control with the focus last; a refused or failed
// write stops there, told once, the others still typed. True when nothing is
// left to tell.
bool SettleFieldsForClosing(QWidget *window);

// The link and the shared behaviour of the controls.
class FieldControl : public platform::ui::PendingInput {
public:
    ~FieldControl() override;
    void SetDataSource(DataSource *source);
    DataSource *GetDataSource() const { return link_.GetDataSource(); }
    void SetDataField(const QString &fieldName);
    const QString &DataField() const { return link_.FieldName(); }
    Field *GetField() const { return link_.GetField(); }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on);
    // Input typed and not written yet (refused or not): Escape undoes it
    // (platform/ui/InputRules.h).
    bool HoldsEditInProgress() const override { return link_.IsModified(); }
    // Escape and a dialog's way out (platform/ui/InputRules.h): the input typed
    // and not written yet is discarded unchecked and the field's value shown again.
    void DropPendingInput() override;
    // Writes the input typed as leaving the control does; false when refused.
    bool EndEditInProgress() override { return finishInput(); }
    // The input typed is the one its last write refused (and told); a key since starts it anew.
    bool HoldsToldRefusal() const { return told_ == Told::Refusal && link_.IsModified(); }
    // The input typed is the one whose last write the disk or the database failed (told).
    bool HoldsFailedWrite() const { return told_ == Told::WriteFailure && link_.IsModified(); }
    // The window's way out for this control: a refusal told is dropped, any
    // other input typed is written (a failed write tried again); false when the
    // write was refused or failed (told, and the control keeps the focus and the text).
    bool SettleForClosing();
    // After the user left the control and its input was written.
    std::function<void()> OnExit;

protected:
    FieldControl();
    // Shows the field's value (or nothing without a field).
    virtual void showValue() = 0;
    // Writes the control's input into the field.
    virtual void writeValue() = 0;
    virtual void updateReadOnly(bool readOnly) = 0;
    virtual QWidget *widget() = 0;
    // The user changed the input: start editing (false when that is refused).
    bool beginChange();
    // The user typed: the input differs from the field's value until written or dropped.
    void typed();
    // The input typed is discarded and the field's value shown again.
    void dropTyped();
    // The input is finished (focus leaves, Enter): write it now.
    bool finishInput();
    // The focus went out (after the control's own handling of it): when the
    // user left, the input is written, or refused and kept; then OnExit.
    bool leave(const QFocusEvent &event);
    // Writes the input; a refusal is reported, taken back, and the focus returns.
    // While one write is under way (its refusal's box has taken the focus)
    // another is not started: the input is not written yet.
    bool writeInput();
    // Gives the field the caption of the control's buddy label when it has no label.
    void labelField();
    bool editable() const;
    FieldDataLink link_;
    bool readOnly_ = false;
    bool showing_ = false;
    bool writing_ = false;
    bool typed_ = false;   // input typed and not written or dropped
    // what the last write of the input, as it stands, met and told
    enum class Told { Nothing, Refusal, WriteFailure };
    Told told_ = Told::Nothing;
    Qt::FocusReason leaving_ = Qt::NoFocusReason;   // of the leave being written
};

class DBEdit : public QLineEdit, public FieldControl {
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);

protected:
    void showValue() override;
    void writeValue() override;
    void updateReadOnly(bool ro) override { QLineEdit::setReadOnly(ro); }
    QWidget *widget() override { return this; }
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};

// A multi-line text bound to a memo field; every change of the text (typing,
// paste, insert) starts editing, and the text is written when the focus
// leaves or the record is posted.
class DBMemo : public QPlainTextEdit, public FieldControl {
    Q_OBJECT
public:
    explicit DBMemo(QWidget *parent = nullptr);
    // Starts editing before a change made from outside the keyboard (cut,
    // a pasted date); false when the data set refuses.
    bool BeginEdit() { return link_.Editing() || beginChange(); }

protected:
    void showValue() override;
    void writeValue() override;
    void updateReadOnly(bool ro) override { QPlainTextEdit::setReadOnly(ro); }
    QWidget *widget() override { return this; }
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void insertFromMimeData(const QMimeData *source) override;
};

class DBText : public QLabel, public FieldControl {
    Q_OBJECT
public:
    explicit DBText(QWidget *parent = nullptr);

protected:
    void showValue() override;
    void writeValue() override {}
    void updateReadOnly(bool) override {}
    QWidget *widget() override { return this; }
};

class DBCheckBox : public QCheckBox, public FieldControl {
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget *parent = nullptr);

protected:
    void showValue() override;
    void writeValue() override;
    void updateReadOnly(bool ro) override { setEnabled(!ro); }
    QWidget *widget() override { return this; }
    void nextCheckState() override;
};

// A combo box whose items are the texts the field may hold.
class DBComboBox : public QComboBox, public FieldControl {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget *parent = nullptr);

protected:
    void showValue() override;
    void writeValue() override;
    void updateReadOnly(bool ro) override { setEnabled(!ro); }
    QWidget *widget() override { return this; }
};

// A combo box listing the rows of another data set: shows ListField, writes
// KeyField of the chosen row into the field.
class DBLookupComboBox : public QComboBox, public FieldControl {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);
    ~DBLookupComboBox() override;
    void SetListSource(DataSource *source);
    void SetKeyField(const QString &name) { keyField_ = name; fillList(); }
    void SetListField(const QString &name) { listField_ = name; fillList(); }
    // Re-reads the list (after the list data set changed).
    void fillList();

protected:
    void showValue() override;
    void writeValue() override;
    void updateReadOnly(bool ro) override { setEnabled(!ro); }
    QWidget *widget() override { return this; }
    // Escape gives up a choice not written (refused, or its write failed), as in an edit.
    void keyPressEvent(QKeyEvent *e) override;

private:
    class ListLink;
    std::unique_ptr<ListLink> listLink_;
    QString keyField_, listField_;
};

// A date typed as dates are shown ("2026-08-15") or as its digits alone
// ("20260815"), written as an edit's text is: a text that is no date is
// refused naming the field, an emptied text clears the field. The button in
// the field or Alt+Down opens a calendar at the date shown (the field's), or
// at today when there is none; a day chosen there is written at once.
class DBDateEdit : public DBEdit {
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget *parent = nullptr);
    // Opens the calendar under the field (not when the field cannot be changed).
    void ShowCalendar();
    // The calendar (null until first opened).
    QCalendarWidget *Calendar() const { return calendar_; }

protected:
    void writeValue() override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void choose(const QDate &date);
    QCalendarWidget *calendar_ = nullptr;
};

} // namespace platform::ds
