// A field checked on leaving, in one window of the program, and another window
// of the program taking the activation: the activation alone (what a window
// manager gives on its own as a box goes or a window is dragged, minimised or
// restored) checks nothing, nor does a modifier key pressed there or the
// activation coming back. The user's press or key in the other window is the
// leave: checked once before it acts, a refusal told in one box that names the
// way, the press or key doing nothing more and the field's window asked back
// with the focus in the field; a text taken lets the press act.

#include "platform/ui/LeaveCheck.h"
#include "platform/ui/MainWindowRef.h"
#include "platform/ui/ScriptedMessages.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace platform::ui;

namespace {

void settleChoice()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The field's window, its field refusing any text but a whole number, and another window
// with a button.
struct TwoWindows {
    QWidget editor, other;
    QLineEdit *field = new QLineEdit(&editor);
    QPushButton *button = new QPushButton(QStringLiteral("Räkna"), &other);
    int checks = 0, clicks = 0;

    TwoWindows()
    {
        (new QVBoxLayout(&editor))->addWidget(field);
        (new QVBoxLayout(&other))->addWidget(button);
        CheckOnLeave(field, [this] {
            ++checks;
            bool whole = false;
            field->text().toInt(&whole);
            if (!whole)
                MessageDlg(QStringLiteral("'%1' är inte ett giltigt heltal").arg(field->text()), mtError, mbOKOnly);
            return whole;
        });
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        other.show();
        editor.show();
        editor.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&editor));
        field->setFocus();
    }
    // The other window active, as the window manager gives it.
    void activateOther()
    {
        QApplication::setActiveWindow(&other);
        settleChoice();
        ASSERT_EQ(QApplication::activeWindow(), &other);
    }
};

} // namespace

TEST(LeaveChoice, AnActivationAloneIsNoLeaveTheUsersPressOrKeyThereIs)
{
    const QString refusal = QStringLiteral("'12x' är inte ett giltigt heltal\r\r") + kLeaveHeldNote;
    struct Case {
        const char *name;
        std::function<void(TwoWindows &)> then;   // after the other window's activation
        bool leaves;
    };
    const Case cases[] = {
        {"nothing more", [](TwoWindows &) {}, false},
        {"the activation back", [](TwoWindows &w) { QApplication::setActiveWindow(&w.editor); }, false},
        {"the program left and back",
         [](TwoWindows &w) {
             QApplication::setActiveWindow(nullptr);
             settleChoice();
             QApplication::setActiveWindow(&w.editor);
         },
         false},
        {"Ctrl alone there", [](TwoWindows &w) { QTest::keyPress(w.button, Qt::Key_Control); }, false},
        {"a press on its button", [](TwoWindows &w) { QTest::mouseClick(w.button, Qt::LeftButton); }, true},
        {"a key there", [](TwoWindows &w) { QTest::keyClick(w.button, Qt::Key_Space); }, true},
    };
    for (const Case &c : cases)
        for (const bool refused : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (refused ? ", a refused text" : ", a text taken"));
            ScriptedMessages messages;
            TwoWindows w;
            QTest::keyClicks(w.field, refused ? QStringLiteral("12x") : QStringLiteral("12"));
            ASSERT_NO_FATAL_FAILURE(w.activateOther());
            c.then(w);
            settleChoice();
            EXPECT_EQ(w.checks, c.leaves ? 1 : 0);
            if (!c.leaves || !refused) {
                EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
                // the press or key acts as it would anyway
                EXPECT_EQ(w.clicks, c.leaves ? 1 : 0);
                continue;
            }
            // told once, naming the way; the press or key does nothing more, and the
            // field's window is asked back with the focus in the field, the text selected
            EXPECT_EQ(messages.texts(), QStringList{refusal});
            EXPECT_EQ(w.clicks, 0);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&w.editor));
            EXPECT_EQ(QApplication::focusWidget(), w.field);
            EXPECT_EQ(w.field->selectedText(), QStringLiteral("12x"));
        }
}
