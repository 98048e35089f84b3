/*
 * Carries values both ways between the fields of a data set and Qt widgets. A refresh of the
 * record arrives through the link's callbacks and ends in showValue; a user's change goes through
 * beginChange, typed, finishInput and writeInput to writeValue. Edits and memos hold their text
 * until a leave or a posting (an edit also until Enter), while check boxes, combo boxes and the
 * calendar write at once. The shared flags showing_, typed_ and told_ separate the program's own
 * changes from the user's and decide whether a refresh may replace the text and whether a refused
 * input is tried again.
 */
#include "platform/dataset/DataControls.h"

#include "platform/core/Exceptions.h"
#include "platform/sql/Faults.h"
#include "platform/ui/LeaveCheck.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <optional>
#include <utility>

namespace platform::ds {

FieldControl::FieldControl()
{
    link_.OnDataChange = [this] {
        // the record being edited refreshed (its controls enabled again, the
        // program active again): the text being typed stays as typed
        if (typed_ && link_.Editing()) {
            link_.Modified();
            return;
        }
        // Past this point the field's value wins. showing_ is up around showValue so that the
        // widget signals it sets off are not taken for typing.
        typed_ = false;
        showing_ = true;
        showValue();
        showing_ = false;
        updateReadOnly(!editable());
    };
    // a posting writes pending input as leaving the control does; a refusal stops it
    link_.OnUpdateData = [this] {
        // The refusal has been told by writeInput, or by the write still under way, so the abort
        // carries no message of its own.
        if (!writeInput())
            throw EAbort();
    };
    link_.OnActiveChange = [this] { updateReadOnly(!editable()); };
    link_.OnEditingChange = [this] { updateReadOnly(!editable()); };
    link_.OnFocusControl = [this] {
        if (QWidget *w = widget())
            w->setFocus();
    };
}

FieldControl::~FieldControl() = default;

void FieldControl::SetDataSource(DataSource *source) { link_.SetDataSource(source); }

void FieldControl::SetDataField(const QString &fieldName) { link_.SetFieldName(fieldName); }

void FieldControl::SetReadOnly(bool on)
{
    readOnly_ = on;
    link_.ReadOnly = on;
    updateReadOnly(!editable());
}

// Input that was never typed leaves the link unmodified, and then nothing is reset or shown again.
void FieldControl::DropPendingInput()
{
    if (link_.IsModified())
        dropTyped();
}

void FieldControl::typed()
{
    typed_ = true;
    // Changed input is a new input: clearing the refusal lets WriteFieldsTyped and
    // SettleForClosing try to write it again.
    told_ = Told::Nothing;
    link_.Modified();
}

void FieldControl::dropTyped()
{
    // typed_ must fall before Reset: while it is set and the record is being edited, OnDataChange
    // keeps the text instead of showing the field's value.
    typed_ = false;
    told_ = Told::Nothing;
    link_.Reset();
}

bool FieldControl::SettleForClosing()
{
    if (!link_.IsModified())
        return true;
    // Just a told refusal is dropped here. A told write failure falls through to finishInput and
    // is written again, since its text was not what was wrong.
    if (HoldsToldRefusal()) {
        dropTyped();
        return true;
    }
    return finishInput();
}

bool FieldControl::editable() const
{
    // Without a field the control is read-only. The control's own flag, the field's kind and flag,
    // and the data set must all allow the change.
    Field *f = link_.GetField();
    return !readOnly_ && f && f->Kind() == FieldKind::Data && !f->ReadOnly() && f->GetDataSet().CanModify();
}

bool FieldControl::beginChange()
{
    // A change made by showValue itself must not put the data set into edit state.
    if (showing_)
        return false;
    // ok is set inside the guarded action, so it stays false when Edit throws before the
    // assignment.
    bool ok = false;
    GuardDataAction([&] { ok = editable() && link_.Edit(); });
    if (!ok) {
        showing_ = true;
        showValue();   // refused: the field's value comes back
        showing_ = false;
    }
    return ok;
}

// Input that was not modified counts as finished and touches no field. After a successful write
// dropTyped resets the link, so the control shows what the field made of the text.
bool FieldControl::finishInput()
{
    if (!link_.IsModified())
        return true;
    const bool ok = writeInput();
    if (ok)
        dropTyped();
    return ok;
}

bool FieldControl::writeInput()
{
    // False, not true: a caller that came in while a refusal's box is open must not believe the
    // input is in the record. A posting that gets here is aborted by OnUpdateData.
    if (writing_)
        return false;
    const QScopedValueRollback<bool> writing(writing_, true);
    // Done before the write, so that an error thrown by it can already name the field by its
    // caption.
    labelField();
    DataSet *ds = link_.GetDataSet();
    // Taken before writeValue, because handlers run by the write may change other fields before
    // one of them refuses.
    const DataSet::EditImage before = ds ? ds->SaveEditImage() : DataSet::EditImage();
    // the field's own change shows the value written
    const bool wasTyped = std::exchange(typed_, false);
    Told met = Told::Nothing;
    // a try tells its own failure: one a leave held untold goes; a leave for
    // another window of the program holds the box of a failed write until the
    // user's choice there is known (a way out chosen tries it again)
    platform::ui::DropLeaveFailure(widget());
    std::optional<platform::ui::LeaveWrite> leaveWrite;
    // leaving_ is set by leave() for the time of its write; a write started by Enter or a posting
    // finds NoFocusReason and holds nothing back.
    if (leaving_ == Qt::ActiveWindowFocusReason)
        leaveWrite.emplace(widget());
    try {
        writeValue();
        return true;
    } catch (const EAbort &) {
        met = Told::Refusal;   // told by the handler that aborted
    } catch (const platform::Exception &e) {
        // Reported before the kind of error is settled; the kind decides whether a way out drops
        // the input (Refusal) or writes it again (WriteFailure).
        ReportDataError(e.message());
        met = platform::sql::isWriteFailure(e) ? Told::WriteFailure : Told::Refusal;
    }
    // Put back before the edit image is restored, so that a refresh caused by the restoring leaves
    // the user's text in the control.
    typed_ = wasTyped;
    // nothing of a refused input is kept (an OnSetText that wrote other fields first)
    if (ds)
        ds->RestoreEditImage(before);
    // The input is still unwritten, so the link is marked again; told_ then records how this same
    // input was met.
    link_.Modified();
    told_ = met;
    if (leaveWrite && met == Told::WriteFailure) {
        // the focus comes back to the text once its box is shown
        leaveWrite->Hold([field = QPointer<QWidget>(widget())] {
            platform::ui::KeepRefusedField(field, Qt::OtherFocusReason);
        });
        return false;
    }
    if (leaveWrite)
        leaveWrite->Tell();   // a refusal is told now, or with what holds the leave
    platform::ui::KeepRefusedField(widget(), leaving_);
    return false;
}

// True also means "no real leave": nothing is written then and OnExit does not run. A refused
// write gives false, likewise without OnExit.
bool FieldControl::leave(const QFocusEvent &event)
{
    if (!widget() || !platform::ui::IsLeave(*widget(), event))
        return true;
    bool written = false;
    {
        // The inner scope puts leaving_ back before OnExit runs, so a write started from that
        // handler is not taken for part of this leave.
        const QScopedValueRollback<Qt::FocusReason> leaving(leaving_, event.reason());
        written = finishInput();
    }
    if (written && OnExit)
        OnExit();
    return written;
}

QString LabelCaption(const QString &text)
{
    // "R&&D &namn :" becomes "R&D namn :" in the loop, then loses its colon and the blank before
    // it: "R&D namn". A lone "&" at the very end has nothing to mark and is kept.
    QString caption;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;   // "&x" marks the key; "&&" is an ampersand
        caption += text.at(i);
    }
    // Blanks after the colon have to go first, or endsWith would miss it.
    caption = caption.simplified();
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption.trimmed();
}

QString BuddyCaption(const QWidget *control)
{
    // The search covers the control's whole window and the first label found with this buddy
    // decides. A null control gives an empty caption.
    if (control)
        for (const QLabel *label : control->window()->findChildren<QLabel *>())
            if (label->buddy() == control)
                return LabelCaption(label->text());
    return QString();
}

namespace {

// The data-aware controls of a window, the one with the window's focus last.
QList<FieldControl *> fieldControls(QWidget *window)
{
    // A null window gives an empty list, for which both callers below return true.
    QList<FieldControl *> controls;
    FieldControl *focused = nullptr;
    if (window)
        for (QWidget *w : window->findChildren<QWidget *>())
            if (auto *control = dynamic_cast<FieldControl *>(w)) {
                // focusWidget names the window's focus child even while another window is active,
                // so the order does not depend on activation.
                if (w == window->focusWidget())
                    focused = control;
                else
                    controls << control;
            }
    if (focused)
        controls << focused;
    return controls;
}

} // namespace

bool WriteFieldsTyped(QWidget *window)
{
    // The told refusal is tested first, so that the same text is not written, and its message not
    // shown, a second time. The loop ends at the first control that stops it; those before it stay
    // written.
    for (FieldControl *control : fieldControls(window))
        if (control->HoldsToldRefusal() || !control->EndEditInProgress())
            return false;
    return true;
}

bool SettleFieldsForClosing(QWidget *window)
{
    // Unlike WriteFieldsTyped, a told refusal does not stop the loop: SettleForClosing drops it
    // and goes on.
    for (FieldControl *control : fieldControls(window))
        if (!control->SettleForClosing())
            return false;
    return true;
}

void FieldControl::labelField()
{
    Field *f = GetField();
    QWidget *w = widget();
    // A label equal to the field name counts as no label; one that differs is left alone.
    if (!f || !w || f->DisplayLabel() != f->FieldName())
        return;
    if (const QString caption = BuddyCaption(w); !caption.isEmpty())
        f->SetDisplayLabel(caption);
}

// ---------------------------------------------------------------------------

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    // textChanged also fires when the program sets the text, hence the test of showing_. DBEdit
    // can do without it, as textEdited comes from the user's changes alone.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!showing_ && link_.Editing())
            typed();
    });
}

void DBMemo::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && link_.IsModified()) {
        dropTyped();
        return;
    }
    const bool changes = !e->text().isEmpty() || e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete ||
                         e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut);
    // Editing has to start before the base class applies the key, since a refresh on entering edit
    // state could overwrite the new character. When editing is refused the key is swallowed.
    if (changes && !link_.Editing() && !beginChange())
        return;
    QPlainTextEdit::keyPressEvent(e);
}

void DBMemo::insertFromMimeData(const QMimeData *source)
{
    // Paste from the context menu and dropped text come this way without a key press, so editing
    // is started here too.
    if (!link_.Editing() && !beginChange())
        return;
    QPlainTextEdit::insertFromMimeData(source);
}

void DBMemo::showValue()
{
    Field *f = GetField();
    const QString text = f ? f->AsString() : QString();
    // Setting an equal text again would lose the cursor position and the undo history.
    if (toPlainText() != text)
        setPlainText(text);
}

void DBMemo::writeValue()
{
    if (Field *f = GetField())
        f->SetAsString(toPlainText());
}

void DBMemo::focusOutEvent(QFocusEvent *e)
{
    // The base class finishes its focus handling first, because leave may give the focus back
    // after a refusal.
    QPlainTextEdit::focusOutEvent(e);
    leave(*e);
}

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (link_.Editing())
            typed();
    });
}

void DBEdit::showValue()
{
    Field *f = GetField();
    if (!f) {
        setText(QString());
        return;
    }
    // Set before the text, which QLineEdit cuts to the length in force. A string field of size 20
    // takes 20 characters; other types, or a size of 0, get QLineEdit's usual 32767.
    setMaxLength(f->DataType() == FieldType::String && f->Size() > 0 ? f->Size() : 32767);
    setAlignment(f->Alignment());
    // The editing form is shown just while the user is in the field and the record is being
    // edited; otherwise the display form.
    setText(hasFocus() && link_.Editing() ? f->Text() : f->DisplayText());
}

void DBEdit::writeValue()
{
    if (Field *f = GetField())
        f->SetText(text());
}

void DBEdit::focusInEvent(QFocusEvent *e)
{
    // The swap to the editing form comes before the base class, whose select-all on Tab would be
    // undone by a later setText. Input not written yet is left as typed.
    if (Field *f = GetField(); f && !link_.IsModified())
        setText(f->Text());
    QLineEdit::focusInEvent(e);
}

void DBEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    if (link_.IsModified() && !platform::ui::IsLeave(*this, *e))
        return;   // the typed text waits for the focus to come back
    // leave also returns true when the focus merely paused; the test above keeps such a pause from
    // replacing typed text here. After a written leave the display form comes back.
    if (leave(*e)) {
        showing_ = true;
        showValue();
        showing_ = false;
    }
}

void DBEdit::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && link_.IsModified()) {
        dropTyped();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // a refused text keeps the Enter: it presses no default button that would refuse it again
        if (finishInput())
            QLineEdit::keyPressEvent(e);
        return;
    }
    // isPrint keeps control characters, which Ctrl combinations can produce, from starting an
    // edit.
    const bool changes = (!e->text().isEmpty() && e->text().at(0).isPrint()) || e->key() == Qt::Key_Backspace
                         || e->key() == Qt::Key_Delete || e->matches(QKeySequence::Paste)
                         || e->matches(QKeySequence::Cut);
    if (changes && !link_.Editing()) {
        // the data set goes into edit state before the text changes; the
        // selection the key replaces (Ctrl+A, then a paste) is kept
        const QString typed = text();
        const int cursor = cursorPosition();
        const int selStart = selectionStart();
        // Text, cursor and selection are saved because beginChange may show the field's value
        // anew. With "2026" selected from right to left, start is 0, length 4 and cursor 0, so
        // setSelection(4, -4) restores it with the cursor at the left end.
        const int selLength = int(selectedText().size());
        if (!beginChange())
            return;
        setText(typed);
        if (selStart < 0)
            setCursorPosition(cursor);
        else if (cursor == selStart)
            setSelection(selStart + selLength, -selLength);
        else
            setSelection(selStart, selLength);
    }
    QLineEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------------------

DBText::DBText(QWidget *parent) : QLabel(parent) {}

void DBText::showValue()
{
    Field *f = GetField();
    setText(f ? f->DisplayText() : QString());
    if (f)
        setAlignment(f->Alignment() | Qt::AlignVCenter);
}

// ---------------------------------------------------------------------------

DBCheckBox::DBCheckBox(QWidget *parent) : QCheckBox(parent) {}

void DBCheckBox::showValue()
{
    Field *f = GetField();
    // No field shows as unchecked.
    setChecked(f && f->AsBoolean());
}

void DBCheckBox::nextCheckState()
{
    // Worked out before beginChange, which may refresh the box and change what isChecked returns.
    const bool next = !isChecked();
    if (!beginChange())
        return;
    setChecked(next);
    // setChecked does not mark the input by itself, and finishInput writes nothing unless the link
    // is modified.
    typed();
    finishInput();
}

void DBCheckBox::writeValue()
{
    if (Field *f = GetField())
        f->SetAsBoolean(isChecked());
}

// ---------------------------------------------------------------------------

DBComboBox::DBComboBox(QWidget *parent) : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, [this](int index) {
        // The signal comes after the box has taken the new choice. The text is saved and the index
        // set again below, because beginChange may have brought the field's old value back.
        const QString chosen = itemText(index);
        if (!beginChange())
            return;
        setCurrentIndex(index);
        if (isEditable())
            setEditText(chosen);
        typed();
        finishInput();
    });
}

void DBComboBox::showValue()
{
    Field *f = GetField();
    const QString t = f ? f->Text() : QString();
    // A value outside the list gives -1: a fixed list then shows no choice, while an editable box
    // still shows the text.
    const int i = findText(t);
    if (isEditable())
        setEditText(t);
    else
        setCurrentIndex(i);
}

void DBComboBox::writeValue()
{
    if (Field *f = GetField())
        f->SetText(currentText());
}

// ---------------------------------------------------------------------------

class DBLookupComboBox::ListLink : public DataLink {
public:
    explicit ListLink(DBLookupComboBox *c) : combo_(c) {}

protected:
    void ActiveChanged() override { combo_->fillList(); }
    // Changes and scrolling in the list's data set do not refill the box; after new rows fillList
    // must be called. Opening, closing and layout changes do refill it.
    void DataSetChanged() override {}
    void DataSetScrolled(int) override {}
    void LayoutChanged() override { combo_->fillList(); }

private:
    // Not owned: the combo box owns this link, so the pointer stays valid for the link's life.
    DBLookupComboBox *combo_;
};

DBLookupComboBox::DBLookupComboBox(QWidget *parent)
    : QComboBox(parent), listLink_(std::make_unique<ListLink>(this))
{
    connect(this, &QComboBox::activated, this, [this](int index) {
        // A refusal has already put the old choice back on screen through showValue.
        if (!beginChange())
            return;
        setCurrentIndex(index);
        typed();
        finishInput();
    });
}

// Defined here because unique_ptr needs the complete ListLink to delete it.
DBLookupComboBox::~DBLookupComboBox() = default;

void DBLookupComboBox::SetListSource(DataSource *source)
{
    listLink_->SetDataSource(source);
    fillList();
}

void DBLookupComboBox::fillList()
{
    // The earlier value is restored rather than false, so a refill during another showing does not
    // end that one's protection.
    const bool wasShowing = showing_;
    showing_ = true;
    clear();
    DataSet *ds = listLink_->GetDataSet();
    // The source and the two field names may be set in any order: each setter refills, and the
    // list stays empty until all are in place and the data set is open.
    if (ds && ds->Active() && !keyField_.isEmpty() && !listField_.isEmpty()) {
        Field *key = ds->FindField(keyField_);
        Field *text = ds->FindField(listField_);
        if (key && text)
            for (int r = 0; r < ds->BufferRowCount(); ++r)
                addItem(ds->BufferText(r, *text), ds->BufferValue(r, *key));
    }
    // clear() lost the choice, so the row of the field's value is looked up again.
    showValue();
    showing_ = wasShowing;
}

void DBLookupComboBox::showValue()
{
    Field *f = GetField();
    if (!f || f->IsNull()) {
        setCurrentIndex(-1);
        return;
    }
    const QVariant v = f->Value();
    // The first row with an equal key wins when keys repeat. A key missing from the list shows no
    // choice and leaves the field as it is.
    for (int i = 0; i < count(); ++i)
        if (CompareFieldValues(itemData(i), v, f->DataType(), false) == 0) {
            setCurrentIndex(i);
            return;
        }
    setCurrentIndex(-1);
}

void DBLookupComboBox::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && link_.IsModified()) {
        // The key ends here, so the Escape that undoes the choice does not also reach a dialog and
        // close it.
        dropTyped();
        return;
    }
    QComboBox::keyPressEvent(e);
}

void DBLookupComboBox::writeValue()
{
    // No chosen row writes an empty QVariant.
    if (Field *f = GetField())
        f->SetValue(currentIndex() < 0 ? QVariant() : itemData(currentIndex()));
}

// ---------------------------------------------------------------------------

namespace {

// The date a typed text gives: as dates are shown ("2026-08-15") or its digits
// alone ("20260815"); invalid for any other text.
QDate typedDate(const QString &text)
{
    const QString s = text.trimmed();
    // Eight digits can still be no date: "20260230" takes this path and comes back invalid.
    if (s.size() == 8 && std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); }))
        return QDate::fromString(s, QStringLiteral("yyyyMMdd"));
    return QDate::fromString(s, FieldFormats().dateFormat);
}

// The mark of the button that opens the calendar: an arrow down, as a drop-down list has.
QIcon calendarButtonIcon(const QWidget &edit)
{
    const qreal ratio = edit.devicePixelRatioF();
    // Made in device pixels but drawn in logical ones: at ratio 2 the pixmap is 32 by 32 and the
    // arrow's rectangle of 10 by 8 still sits centred in 16 by 16.
    QPixmap pixmap(QSize(16, 16) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOption option;
    option.initFrom(&edit);
    option.rect = QRect(3, 4, 10, 8);
    edit.style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, &edit);
    return QIcon(pixmap);
}

} // namespace

DBDateEdit::DBDateEdit(QWidget *parent) : DBEdit(parent)
{
    QAction *open = addAction(calendarButtonIcon(*this), QLineEdit::TrailingPosition);
    open->setToolTip(QStringLiteral("Kalender (Alt+Nedåtpil)"));
    connect(open, &QAction::triggered, this, [this] {
        // a press on the button is a press in the field: the field left before is settled first
        if (!hasFocus()) {
            setFocus(Qt::MouseFocusReason);
            if (window()->isActiveWindow() && !hasFocus())
                return;   // refused there, and kept
        }
        ShowCalendar();
    });
}

void DBDateEdit::writeValue()
{
    Field *f = GetField();
    if (!f)
        return;
    // Tested before the parsing, which would give an invalid date for blank text and so refuse it.
    if (text().trimmed().isEmpty()) {
        f->SetAsDate(QDate());
        return;
    }
    const QDate date = typedDate(text());
    if (!date.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date for field '%2'").arg(text(), f->DisplayName()));
    f->SetAsDate(date);
}

void DBDateEdit::ShowCalendar()
{
    if (isReadOnly() || !isEnabled())
        return;
    // Made once and kept as a child of the edit, which deletes it.
    if (!calendar_) {
        calendar_ = new QCalendarWidget(this);
        calendar_->setWindowFlags(Qt::Popup);
        calendar_->setLocale(QLocale(QLocale::Swedish, QLocale::Sweden));
        calendar_->setFirstDayOfWeek(Qt::Monday);
        calendar_->setMinimumDate(QDate(1900, 1, 1));
        calendar_->setMaximumDate(QDate(9999, 12, 31));
        // Both signals are needed, as the Enter key gives just activated; a double click can give
        // both, which choose allows for.
        connect(calendar_, &QCalendarWidget::clicked, this, &DBDateEdit::choose);
        connect(calendar_, &QCalendarWidget::activated, this, &DBDateEdit::choose);
    }
    // the date shown (typed or the field's), today when there is none
    QDate at = typedDate(text());
    if (!at.isValid())
        if (Field *f = GetField(); f && !f->IsNull())
            at = f->AsDate();
    if (!at.isValid())
        at = QDate::currentDate();
    calendar_->setSelectedDate(at);
    // The calendar is reused, so a page browsed to on an earlier opening might otherwise still be
    // showing.
    calendar_->setCurrentPage(at.year(), at.month());
    // under the field, or above it where the screen ends
    const QSize size = calendar_->sizeHint();
    // With the field's top at 1000, a height of 24, a calendar 200 high and the screen ending at
    // 1079, 1024 + 200 is too low and y becomes 1000 - 200 = 800. Sideways the left edge wins when
    // the calendar is wider than the screen.
    QPoint pos = mapToGlobal(QPoint(0, height()));
    if (const QScreen *screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        if (pos.y() + size.height() > room.bottom())
            pos.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
        pos.setX(std::max(room.left(), std::min(pos.x(), room.right() - size.width())));
    }
    calendar_->setGeometry(QRect(pos, size));
    calendar_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

void DBDateEdit::choose(const QDate &date)
{
    if (!calendar_->isVisible())
        return;   // a double click's second half
    calendar_->hide();
    // the keys back in the field, whose window the calendar may have taken the activation from
    window()->activateWindow();
    setFocus(Qt::PopupFocusReason);
    // Refused editing leaves the field's value on show and the chosen day is given up.
    if (!link_.Editing() && !beginChange())
        return;
    setText(date.toString(FieldFormats().dateFormat));
    // setText does not emit textEdited, so the input is marked by hand; without it finishInput
    // would find nothing to write.
    typed();
    finishInput();
}

void DBDateEdit::keyPressEvent(QKeyEvent *e)
{
    // Caught before DBEdit, so the key neither moves the cursor nor starts an edit.
    if (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier)) {
        ShowCalendar();
        return;
    }
    DBEdit::keyPressEvent(e);
}

} // namespace platform::ds
