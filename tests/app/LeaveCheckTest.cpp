// Fields checked as the user leaves them, one of each kind, in a dialog: a
// refused text is told once, quoting it as typed; the field keeps the focus
// and the text, selected, and the Tab or the press that tried to leave does
// nothing more (the control it was going to is neither pressed nor checked).
// A message taking the focus is no leave, and Avbryt still gets out without
// a check.

#include "CommonSql/ExtData.h"
#include "app/NewCtrls.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataControls.h"
#include "platform/ui/LeaveCheck.h"
#include "platform/ui/ScriptedMessages.h"
#include "tests/support/FocusTakingMessages.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace platform::ds;
using platform::ui::mbOKOnly;
using platform::ui::mtInformation;

namespace {

void settleLeave()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A line edit's text, or a date edit's.
QString textOf(QWidget *field)
{
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        return edit->text();
    return static_cast<QAbstractSpinBox *>(field)->text();
}

QString selectedOf(QWidget *field)
{
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        return edit->selectedText();
    return static_cast<QAbstractSpinBox *>(field)->findChild<QLineEdit *>()->selectedText();
}

// The window's own check of a field: a whole number, told quoting the text.
bool wholeNumber(const QString &text)
{
    bool ok = false;
    text.toInt(&ok);
    if (!ok)
        platform::ui::MessageDlg(u"'"_qs + text + u"' är inte ett giltigt heltal"_qs, mtInformation, mbOKOnly);
    return ok;
}

// A date up to 15 March 2027, told quoting the text.
bool byTheIdes(const QDateEdit &edit)
{
    if (edit.date() <= QDate(2027, 3, 15))
        return true;
    platform::ui::MessageDlg(u"'"_qs + edit.text() + u"' ligger efter 2027-03-15"_qs, mtInformation, mbOKOnly);
    return false;
}

// The dialog: the field first, then a line edit, "Spara" and "Avbryt".
struct FieldDialog {
    QDialog dialog;
    ClientDataSet table;
    DataSource source{&table};
    QLineEdit *next = nullptr;
    QPushButton *save = nullptr, *cancel = nullptr;
    int saved = 0;
    int nextChecked = 0;   // the line edit after the field is checked on leaving too

    FieldDialog()
    {
        table.AddField("ANTAL", FieldType::Integer);
        table.AddField("DATUM", FieldType::Date);
        table.CreateDataSet();
        table.AppendRecord({5, QDate(2027, 3, 1)});
        table.FieldByName("DATUM").OnValidate = [](Field &f) {
            if (f.AsDate() > QDate(2027, 3, 15))
                throw platform::Exception(u"'"_qs + f.AsDate().toString(Qt::ISODate) + u"' ligger efter 2027-03-15"_qs);
        };
    }
    // A data-aware control of the table's field.
    template <class Control>
    Control *bound(const char *fieldName)
    {
        auto *control = new Control(&dialog);
        control->SetDataSource(&source);
        control->SetDataField(fieldName);
        return control;
    }
    void open(QWidget *field)
    {
        auto *layout = new QVBoxLayout(&dialog);
        auto *label = new QLabel(u"Antal:"_qs, &dialog);
        label->setBuddy(field);
        layout->addWidget(label);
        layout->addWidget(field);
        next = new QLineEdit(&dialog);
        platform::ui::CheckOnLeave(next, [this] { return ++nextChecked; });
        save = new QPushButton(u"Spara"_qs, &dialog);
        cancel = new QPushButton(u"Avbryt"_qs, &dialog);
        save->setAutoDefault(false);
        cancel->setAutoDefault(false);
        for (QWidget *w : {static_cast<QWidget *>(next), static_cast<QWidget *>(save), static_cast<QWidget *>(cancel)})
            layout->addWidget(w);
        QObject::connect(save, &QPushButton::clicked, [this] { ++saved; });
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        field->setFocus();
        settleLeave();
    }
};

} // namespace

TEST(LeaveCheck, ARefusedTextKeepsItsFieldAndTheLeaveDoesNothingMore)
{
    platform::ds::SetDataErrorHandler([](const QString &text) {
        platform::ui::MessageDlg(TranslateFieldMessage(text), platform::ui::mtError, mbOKOnly);
    });
    struct Kind {
        const char *name;
        std::function<QWidget *(FieldDialog &)> make;
        QString typed, message;
    };
    const Kind kinds[] = {
        {"data-aware edit", [](FieldDialog &d) { return d.bound<DBEdit>("ANTAL"); }, u"12x"_qs,
         u"'12x' är inte ett giltigt heltal för fältet 'Antal'"_qs},
        {"data-aware date edit", [](FieldDialog &d) { return d.bound<DBDateEdit>("DATUM"); }, u"2027-03-20"_qs,
         u"'2027-03-20' ligger efter 2027-03-15"_qs},
        {"line edit checked on leaving",
         [](FieldDialog &d) {
             auto *e = new QLineEdit(&d.dialog);
             platform::ui::CheckOnLeave(e, [e] { return wholeNumber(e->text()); });
             return e;
         },
         u"1 2"_qs, u"'1 2' är inte ett giltigt heltal"_qs},
        {"date edit checked on leaving",
         [](FieldDialog &d) {
             auto *e = new QDateEdit(QDate(2027, 3, 1), &d.dialog);
             e->setDisplayFormat(u"yyyy-MM-dd"_qs);
             platform::ui::CheckOnLeave(e, [e] { return byTheIdes(*e); });
             return e;
         },
         u"2027-03-20"_qs, u"'2027-03-20' ligger efter 2027-03-15"_qs},
        {"masked edit checked on leaving",
         [](FieldDialog &d) {
             auto *e = new TMaskEditNew(&d.dialog);
             e->SetAlignment(Qt::AlignRight);
             platform::ui::CheckOnLeave(e, [e] { return wholeNumber(e->text()); });
             return e;
         },
         u"4,5"_qs, u"'4,5' är inte ett giltigt heltal"_qs},
    };
    enum class Leave { Tab, PressOnAButton, PressInAnotherField };
    for (const Kind &kind : kinds)
        for (const Leave leave : {Leave::Tab, Leave::PressOnAButton, Leave::PressInAnotherField}) {
            SCOPED_TRACE(std::string(kind.name) + " left by " + std::to_string(int(leave)));
            platform::ui::ScriptedMessages messages;
            testsupport::FocusTakingMessages box;
            FieldDialog d;
            QWidget *field = kind.make(d);
            d.open(field);
            ASSERT_EQ(QApplication::focusWidget(), field);
            if (qobject_cast<QDateEdit *>(field)) {
                // a date is typed by its parts: the day, the last one
                QTest::keyClick(field, Qt::Key_End);
                QTest::keyClick(field, Qt::Key_Left, Qt::ShiftModifier);
                QTest::keyClick(field, Qt::Key_Left, Qt::ShiftModifier);
                QTest::keyClicks(field, kind.typed.right(2));
            } else {
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(field, kind.typed);
            }
            ASSERT_EQ(textOf(field), kind.typed);
            switch (leave) {
            case Leave::Tab: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); break;
            case Leave::PressOnAButton: QTest::mouseClick(d.save, Qt::LeftButton); break;
            case Leave::PressInAnotherField: QTest::mouseClick(d.next, Qt::LeftButton); break;
            }
            settleLeave();
            EXPECT_EQ(messages.texts(), QStringList{kind.message});
            EXPECT_EQ(QApplication::focusWidget(), field);
            EXPECT_EQ(textOf(field), kind.typed);
            EXPECT_EQ(selectedOf(field), kind.typed);
            EXPECT_EQ(d.saved, 0);
            EXPECT_EQ(d.nextChecked, 0);   // the focus taken back is no leave of the control it was going to
            // a message of its own over the field is no leave
            platform::ui::MessageDlg(u"Observera"_qs, mtInformation, mbOKOnly);
            settleLeave();
            EXPECT_EQ(messages.texts(), (QStringList{kind.message, u"Observera"_qs}));
            EXPECT_EQ(QApplication::focusWidget(), field);
            // Avbryt gets out at once, nothing checked
            QTest::mouseClick(d.cancel, Qt::LeftButton);
            settleLeave();
            EXPECT_FALSE(d.dialog.isVisible());
            EXPECT_EQ(d.dialog.result(), QDialog::Rejected);
            EXPECT_EQ(messages.count(), 2) << messages.texts().join('|').toStdString();
        }
    platform::ds::SetDataErrorHandler(nullptr);
}

// A field of a data window inside the main window (an MDI window): closing
// that window is no leave of the field, though the main window around it
// stays shown. The window's own close handling settles the field; nothing is
// checked or told as the window hides and the focus goes to the other window.
TEST(LeaveCheck, AnMdiWindowClosingIsNoLeaveOfItsFields)
{
    platform::ds::SetDataErrorHandler([](const QString &text) {
        platform::ui::MessageDlg(TranslateFieldMessage(text), platform::ui::mtError, mbOKOnly);
    });
    ClientDataSet table;
    table.AddField("ANTAL", FieldType::Integer);
    table.CreateDataSet();
    table.AppendRecord({5});
    DataSource source(&table);
    int checked = 0;
    const struct {
        const char *name;
        std::function<QLineEdit *(QWidget *)> make;
        QString typed;
    } kinds[] = {
        {"data-aware edit",
         [&](QWidget *parent) {
             auto *e = new DBEdit(parent);
             e->SetDataSource(&source);
             e->SetDataField("ANTAL");
             return e;
         },
         u"12x"_qs},
        {"line edit checked on leaving",
         [&](QWidget *parent) {
             auto *e = new QLineEdit(parent);
             platform::ui::CheckOnLeave(e, [&checked, e] { return ++checked && wholeNumber(e->text()); });
             return e;
         },
         u"7"_qs},
    };
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.name);
        platform::ui::ScriptedMessages messages;
        testsupport::FocusTakingMessages box;
        checked = 0;
        QMainWindow main;
        auto *area = new QMdiArea(&main);
        main.setCentralWidget(area);
        auto *other = new QWidget;
        new QLineEdit(other);
        area->addSubWindow(other)->setAttribute(Qt::WA_DeleteOnClose);
        auto *content = new QWidget;
        (new QVBoxLayout(content))->addWidget(kind.make(content));
        QMdiSubWindow *window = area->addSubWindow(content);
        window->setAttribute(Qt::WA_DeleteOnClose);
        main.show();
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        area->setActiveSubWindow(window);
        auto *field = content->findChild<QLineEdit *>();
        field->setFocus();
        settleLeave();
        ASSERT_EQ(QApplication::focusWidget(), field);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, kind.typed);
        const QPointer<QMdiSubWindow> closing = window;
        window->close();
        settleLeave();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(closing);
        EXPECT_TRUE(main.isVisible());
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(checked, 0);
        EXPECT_EQ(table.FieldByName("ANTAL").AsInteger(), 5);
    }
    platform::ds::SetDataErrorHandler(nullptr);
}
