// "Ny ungdjursfoderstat" as the young-stock window starts it on a herd
// without young-stock rations (Ny in the window: the editor with its start
// action), worked with the keys: the name is typed where the focus is, a
// blank name is refused and the dialog stays, and Avbryt of the editor
// leaves no row behind in the ration tables.

#include "UdfHerd.h"

#include "Udf/UdfDialogs.h"
#include "Udf/UdfEdit.h"
#include "app/shell/ShellSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace udftest;

namespace {

// The frame's dialog executor for the editor and the new-ration dialog over
// it: each is shown for real and worked by `work`, which ends it.
struct ScriptedDialogs {
    explicit ScriptedDialogs(std::function<void(QDialog &)> work)
    {
        previous = shell::SetDialogExecutor([work](QDialog &d) {
            d.show();
            d.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d)) << d.windowTitle().toStdString();
            work(d);
            if (d.isVisible())
                ADD_FAILURE() << "\"" << d.windowTitle().toStdString() << "\" left open";
            return d.result();
        });
    }
    ~ScriptedDialogs() { shell::SetDialogExecutor(previous); }
    shell::TDialogExecutor previous;
};

// Where the keys go: the focused control, else the dialog itself.
QWidget *keysTarget(QWidget &dialog) { return QApplication::focusWidget() ? QApplication::focusWidget() : &dialog; }

} // namespace

TEST(UdfNewRationName, ABlankNameIsRefusedAndAvbrytLeavesNoRows)
{
    struct Case {
        const char *name;
        QString typed;        // into whatever holds the focus when the dialog opens
        bool blankThenEscape;   // Enter on the blank name first, then Escape
    } cases[] = {
        {"a blank name, then Escape", QString(), true},
        {"a name typed at once", u"Kvigor"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UdfHerd herd;
        QStringList refusalsWhileOpen;
        QString nameInEditor;
        ScriptedDialogs dialogs([&](QDialog &d) {
            if (auto *add = qobject_cast<udf::TAddUdFstDlg *>(&d)) {
                EXPECT_EQ(QApplication::focusWidget(), add->NameEdit());
                if (c.blankThenEscape) {
                    QTest::keyClick(keysTarget(d), Qt::Key_Return);
                    refusalsWhileOpen = herd.messages.texts();
                    EXPECT_TRUE(add->isVisible());
                    EXPECT_EQ(QApplication::focusWidget(), add->NameEdit());
                    if (add->isVisible())
                        QTest::keyClick(keysTarget(d), Qt::Key_Escape);
                } else {
                    QTest::keyClicks(keysTarget(d), c.typed);
                    QTest::keyClick(keysTarget(d), Qt::Key_Return);
                }
                return;
            }
            auto *editor = qobject_cast<udf::TUdFstEditDlg *>(&d);
            ASSERT_TRUE(editor);
            nameInEditor = editor->Core().BesUdf.FieldByName(u"BENAMN"_s).AsString();
            QTest::mouseClick(editor->findChild<QPushButton *>(u"btnCancel"_s), Qt::LeftButton);
        });
        // as the young-stock window's Ny opens the editor
        QVariantMap io = {{u"ShowArchived"_s, false}, {u"StartAction"_s, 1}};
        EXPECT_EQ(udf::RunUdFstEditDialog(nullptr, io), int(QDialog::Rejected));
        if (c.blankThenEscape) {
            EXPECT_EQ(refusalsWhileOpen, QStringList{u"Namn måste anges!"_s});
            EXPECT_TRUE(nameInEditor.isEmpty());
        } else {
            EXPECT_TRUE(herd.messages.texts().isEmpty()) << herd.messages.texts().join(u" | "_s).toStdString();
            EXPECT_EQ(nameInEditor, c.typed);
        }
        EXPECT_EQ(herd.count(u"rv_besudf"_s), 0) << herd.dump(u"rv_besudf"_s).toStdString();
        EXPECT_EQ(herd.count(u"rv_besudfk"_s), 0);
    }
}

// OK of the editor while it holds only the unnamed ration of a herd without
// young-stock rations (opened from the menu, "Lägg till" left without a name,
// or OK at once): refused once with the name's message, the editor stays with
// the focus on "Lägg till", and Escape then leaves no row behind.
TEST(UdfNewRationName, OkWithOnlyTheUnnamedRationStoresNothing)
{
    for (const bool addFirst : {true, false}) {
        SCOPED_TRACE(addFirst ? "Lägg till, a blank name, the dialog closed, OK" : "OK at once");
        UdfHerd herd;
        QStringList refusalsOfOk;
        bool stayed = false, focusOnNew = false;
        int rowsWhileOpen = -1;
        ScriptedDialogs dialogs([&](QDialog &d) {
            if (qobject_cast<udf::TAddUdFstDlg *>(&d)) {
                // a dialog shares its activation with the editor: wait until it has the keys
                EXPECT_TRUE(QTest::qWaitFor([&d] { return QGuiApplication::focusWindow() == d.windowHandle(); }));
                QTest::keyClick(keysTarget(d), Qt::Key_Return);   // refused: no name
                QTest::keyClick(keysTarget(d), Qt::Key_Escape);
                return;
            }
            auto *editor = qobject_cast<udf::TUdFstEditDlg *>(&d);
            ASSERT_TRUE(editor);
            QPushButton *add = editor->Button(u"btnNew"_s);
            if (addFirst) {
                add->setFocus();
                QTest::keyClick(add, Qt::Key_Space);
            }
            herd.messages.clear();
            QTest::mouseClick(editor->Button(u"btnOK"_s), Qt::LeftButton);
            refusalsOfOk = herd.messages.texts();
            stayed = editor->isVisible();
            focusOnNew = editor->focusWidget() == add;
            rowsWhileOpen = herd.count(u"rv_besudf"_s);
            if (editor->isVisible())
                QTest::keyClick(keysTarget(d), Qt::Key_Escape);
        });
        QVariantMap io = {{u"ShowArchived"_s, false}};
        EXPECT_EQ(udf::RunUdFstEditDialog(nullptr, io), int(QDialog::Rejected));
        EXPECT_EQ(refusalsOfOk, QStringList{u"Namn måste anges!"_s});
        EXPECT_TRUE(stayed);
        EXPECT_TRUE(focusOnNew);
        EXPECT_EQ(rowsWhileOpen, 1);   // the unnamed ration, still inside the undo transaction
        EXPECT_EQ(herd.count(u"rv_besudf"_s), 0) << herd.dump(u"rv_besudf"_s).toStdString();
        EXPECT_EQ(herd.count(u"rv_besudfk"_s), 0);
    }
}
