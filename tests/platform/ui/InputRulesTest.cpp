// The program's input rules in plain Qt windows: the wheel over a value
// control without the focus scrolls its parent and changes nothing; in a
// dialog with a control holding input, Escape first undoes the edit in
// progress (the dialog stays), and Avbryt, the close button and an Escape with
// nothing in progress leave at the first press, the input dropped unchecked;
// OK drops nothing.

#include "platform/ui/InputRules.h"
#include "platform/ui/LeaveCheck.h"

#include "tests/support/CloseButton.h"
#include "tests/support/WheelNotch.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// A tall panel of value controls in a scroll area, the focus in a line edit.
struct ScrolledControls {
    QWidget window;
    QScrollArea *area = new QScrollArea(&window);
    QWidget *panel = new QWidget;
    QLineEdit *focus = new QLineEdit(panel);
    QComboBox *combo = new QComboBox(panel);
    QSpinBox *spin = new QSpinBox(panel);
    QDateEdit *date = new QDateEdit(QDate(2027, 5, 15), panel);
    QSlider *slider = new QSlider(Qt::Horizontal, panel);

    ScrolledControls()
    {
        auto *layout = new QVBoxLayout(panel);
        combo->addItems({"Kviga", "Tjur", "Ko"});
        spin->setRange(0, 100);
        spin->setValue(50);
        slider->setRange(0, 100);
        slider->setSingleStep(10);
        slider->setValue(100);
        for (QWidget *w : {static_cast<QWidget *>(focus), static_cast<QWidget *>(combo),
                           static_cast<QWidget *>(spin), static_cast<QWidget *>(date),
                           static_cast<QWidget *>(slider)}) {
            layout->addWidget(w);
            layout->addSpacing(300);
        }
        area->setWidget(panel);
        auto *outer = new QVBoxLayout(&window);
        outer->addWidget(area);
        window.resize(300, 400);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        focus->setFocus();
    }
    QString values() const
    {
        return combo->currentText() + '|' + QString::number(spin->value()) + '|' + date->date().toString(Qt::ISODate)
               + '|' + QString::number(slider->value());
    }
};

// Input that a check would refuse when the field is left: the check counts.
class CheckedEdit : public QLineEdit, public PendingInput {
public:
    using QLineEdit::QLineEdit;
    int refusals = 0;
    bool HoldsEditInProgress() const override { return isModified(); }
    void DropPendingInput() override { setText(QString()); }

protected:
    void focusOutEvent(QFocusEvent *e) override
    {
        QLineEdit::focusOutEvent(e);
        if (text() == "-5") {
            ++refusals;
            setFocus();
        }
    }
};

// A dialog that takes what its edit holds as it closes after OK.
class PostingDialog : public QDialog {
public:
    QLineEdit *edit = nullptr;
    QString posted;
    void accept() override
    {
        QDialog::accept();
        posted = edit->text();
    }
};

struct DataDialog {
    PostingDialog dialog;
    CheckedEdit *edit = new CheckedEdit(&dialog);
    QLineEdit *search = new QLineEdit("Korn", &dialog);
    QComboBox *list = new QComboBox(&dialog);
    QPushButton *cancel = nullptr;
    QPushButton *ok = nullptr;

    explicit DataDialog(bool buttonBox)
    {
        dialog.edit = edit;
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(edit);
        layout->addWidget(search);
        list->addItems({"Fri tilldelning", "Begränsad giva - grupp"});
        layout->addWidget(list);
        if (buttonBox) {
            auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
            QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
            QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
            cancel = box->button(QDialogButtonBox::Cancel);
            ok = box->button(QDialogButtonBox::Ok);
            layout->addWidget(box);
        } else {
            cancel = new QPushButton("Avbryt", &dialog);
            QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
            layout->addWidget(cancel);
            ok = new QPushButton("OK", &dialog);
            QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
            layout->addWidget(ok);
        }
        // OK leaves the focus in the field being typed in
        ok->setFocusPolicy(Qt::TabFocus);
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        edit->setFocus();
        QTest::keyClicks(edit, "-5");
    }
};

} // namespace

TEST(InputRules, TheWheelOverAControlWithoutTheFocusScrollsItsParentAndChangesNothing)
{
    ScrolledControls s;
    const QString before = s.values();
    for (QWidget *control : {static_cast<QWidget *>(s.combo), static_cast<QWidget *>(s.spin),
                             static_cast<QWidget *>(s.date), static_cast<QWidget *>(s.slider)}) {
        s.area->ensureWidgetVisible(control);
        const int scrolled = s.area->verticalScrollBar()->value();
        testsupport::WheelNotch(control, -1);
        EXPECT_EQ(s.values(), before) << control->metaObject()->className();
        EXPECT_EQ(QApplication::focusWidget(), s.focus) << control->metaObject()->className();
        EXPECT_NE(s.area->verticalScrollBar()->value(), scrolled) << control->metaObject()->className();
    }
}

TEST(InputRules, TheWheelStepsTheControlThatHasTheFocus)
{
    ScrolledControls s;
    s.area->ensureWidgetVisible(s.spin);
    s.spin->setFocus();
    testsupport::WheelNotch(s.spin, 1);
    EXPECT_EQ(s.spin->value(), 51);
    s.combo->setFocus();
    s.area->ensureWidgetVisible(s.combo);
    testsupport::WheelNotch(s.combo, -1);
    EXPECT_EQ(s.combo->currentText(), "Tjur");
    s.area->ensureWidgetVisible(s.slider);
    s.slider->setFocus();
    testsupport::WheelNotch(s.slider, -1);
    EXPECT_EQ(s.slider->value(), 90);
}

// Scroll bars keep the wheel: a list scrolls by a notch over its rows and over its scroll bar,
// also while another control has the focus.
TEST(InputRules, ListsAndScrollBarsScrollByTheWheel)
{
    QWidget window;
    auto *focus = new QLineEdit(&window);
    auto *list = new QListWidget(&window);
    for (int i = 1; i <= 200; ++i)
        list->addItem(QStringLiteral("Ko %1").arg(i));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(focus);
    layout->addWidget(list);
    window.resize(300, 300);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QScrollBar *bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    for (QWidget *over : {static_cast<QWidget *>(list->viewport()), static_cast<QWidget *>(bar)}) {
        focus->setFocus();
        const int before = bar->value();
        testsupport::WheelNotch(over, -1);
        EXPECT_GT(bar->value(), before) << over->metaObject()->className();
        EXPECT_EQ(QApplication::focusWidget(), focus) << over->metaObject()->className();
    }
    // the scroll bar of a scroll area too
    ScrolledControls s;
    QScrollBar *page = s.area->verticalScrollBar();
    const int top = page->value();
    testsupport::WheelNotch(page, -1);
    EXPECT_GT(page->value(), top);
}

TEST(InputRules, AvbrytTheCloseButtonAndEscapeWithNothingInProgressLeaveWithoutACheck)
{
    enum class Way { Avbryt, AvbrytOfAButtonBox, EscapeAfterTheUndo, EscapeInTheList, CloseButton };
    const struct {
        const char *name;
        Way way;
    } cases[] = {
        {"Avbryt", Way::Avbryt},
        {"Avbryt of a button box", Way::AvbrytOfAButtonBox},
        {"a second Escape", Way::EscapeAfterTheUndo},
        {"Escape in another control", Way::EscapeInTheList},
        {"the close button", Way::CloseButton},
    };
    for (const auto &c : cases) {
        DataDialog d(c.way == Way::AvbrytOfAButtonBox);
        switch (c.way) {
        case Way::Avbryt:
        case Way::AvbrytOfAButtonBox:
            QTest::mouseClick(d.cancel, Qt::LeftButton);
            break;
        case Way::EscapeAfterTheUndo:
            QTest::keyClick(d.edit, Qt::Key_Escape);
            EXPECT_TRUE(d.dialog.isVisible());
            QTest::keyClick(d.edit, Qt::Key_Escape);
            break;
        case Way::EscapeInTheList:
            QTest::keyClick(d.list, Qt::Key_Escape);
            break;
        case Way::CloseButton:
            testsupport::PressCloseButton(&d.dialog);
            break;
        }
        EXPECT_FALSE(d.dialog.isVisible()) << c.name;
        EXPECT_EQ(d.dialog.result(), int(QDialog::Rejected)) << c.name;
        EXPECT_EQ(d.edit->refusals, 0) << c.name;
        EXPECT_EQ(d.edit->text(), QString()) << c.name;
    }
}

TEST(InputRules, AnOpenDropDownListAndADialogWithoutDataControlsKeepTheirOwnEscape)
{
    {
        DataDialog d(false);
        d.list->setFocus();
        d.list->showPopup();
        QWidget *popup = QApplication::activePopupWidget();
        ASSERT_TRUE(popup);
        QTest::keyClick(popup, Qt::Key_Escape);
        EXPECT_TRUE(d.dialog.isVisible());
        EXPECT_EQ(d.edit->text(), "-5");
    }
    {
        // a plain dialog: a press on Avbryt takes the focus as Qt's buttons do
        QDialog plain;
        auto *edit = new QLineEdit(&plain);
        auto *cancel = new QPushButton("Avbryt", &plain);
        auto *layout = new QVBoxLayout(&plain);
        layout->addWidget(edit);
        layout->addWidget(cancel);
        plain.show();
        EXPECT_EQ(cancel->focusPolicy(), Qt::StrongFocus);
    }
}

TEST(InputRules, EscapeUndoesTheEditInProgressFirstAndTheDialogStays)
{
    // a data control's typed text: dropped unchecked
    {
        DataDialog d(false);
        QTest::keyClick(d.edit, Qt::Key_Escape);
        EXPECT_TRUE(d.dialog.isVisible());
        EXPECT_EQ(d.edit->text(), QString());
        EXPECT_EQ(d.edit->refusals, 0);
        EXPECT_EQ(QApplication::focusWidget(), d.edit);
    }
    // a search box's typing: its text as it was entered comes back, the data control keeps its text
    for (const int pauseMs : {0, 20}) {
        DataDialog d(true);
        d.edit->setText("7");
        d.search->setFocus();
        d.search->selectAll();
        QTest::keyClicks(d.search, "Ha", Qt::NoModifier, pauseMs);
        QTest::keyClick(d.search, Qt::Key_Escape);
        EXPECT_TRUE(d.dialog.isVisible()) << pauseMs;
        EXPECT_EQ(d.search->text(), "Korn") << pauseMs;
        EXPECT_EQ(d.edit->text(), "7") << pauseMs;
        // nothing more in progress: the next Escape leaves
        QTest::keyClick(d.search, Qt::Key_Escape);
        EXPECT_FALSE(d.dialog.isVisible()) << pauseMs;
        EXPECT_EQ(d.dialog.result(), int(QDialog::Rejected)) << pauseMs;
    }
}

TEST(InputRules, OkKeepsWhatTheDialogTakesAsItCloses)
{
    for (const bool buttonBox : {false, true}) {
        DataDialog d(buttonBox);
        QTest::keyClick(d.edit, Qt::Key_Backspace);
        QTest::keyClicks(d.edit, "12");
        QTest::mouseClick(d.ok, Qt::LeftButton);
        EXPECT_FALSE(d.dialog.isVisible()) << buttonBox;
        EXPECT_EQ(d.dialog.result(), int(QDialog::Accepted)) << buttonBox;
        EXPECT_EQ(d.dialog.posted, "-12") << buttonBox;
    }
}

// A list or a check box given the focus as its dialog opens shows its focus
// frame at once: it is drawn differently with the focus than without.
TEST(InputRules, TheControlWithTheFocusShowsItFromTheStart)
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *list = new QComboBox(&dialog);
    list->addItems({"Fri tilldelning", "Begränsad giva - grupp"});
    auto *box = new QCheckBox("Förstakalvare ingår", &dialog);
    auto *edit = new QLineEdit(&dialog);
    for (QWidget *w : {static_cast<QWidget *>(list), static_cast<QWidget *>(box), static_cast<QWidget *>(edit)})
        layout->addWidget(w);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    for (QWidget *control : {static_cast<QWidget *>(list), static_cast<QWidget *>(box)}) {
        control->setFocus();
        const QImage focused = control->grab().toImage();
        edit->setFocus();
        EXPECT_NE(control->grab().toImage(), focused) << control->metaObject()->className();
    }
}

// A field refused as another window of the program was chosen, where the refusal's message,
// closing, left no window of the program active (the window system handing the activation to
// the message's parent, or to none): the field's window takes the activation back with the
// focus, so that the next key goes into the field.
TEST(LeaveRule, ARefusedFieldTakesItsWindowsActivationBackAlsoWhenNoWindowIsActive)
{
    QWidget editor, other;
    auto *field = new QLineEdit(&editor);
    (new QVBoxLayout(&editor))->addWidget(field);
    (new QVBoxLayout(&other))->addWidget(new QLineEdit(&other));
    editor.show();
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QApplication::setActiveWindow(nullptr);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    platform::ui::KeepRefusedField(field, Qt::ActiveWindowFocusReason);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&editor));
    EXPECT_EQ(QApplication::focusWidget(), field);
}
