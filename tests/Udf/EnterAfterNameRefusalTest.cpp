// The two ration editors on a herd without rations: OK is refused once for the
// unnamed ration, the focus goes to "Lägg till", and Enter then presses "Lägg
// till" (its dialog asks for the new ration) instead of OK again.

#include "../Qlmst/QlmstHerd.h"
#include "UdfHerd.h"

#include "Qlmst/NewRationDlg.h"
#include "Qlmst/QlmstEdit.h"
#include "Udf/UdfEdit.h"
#include "app/shell/ShellSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void EnterAfterTheRefusalPressesLaggTill(qlmst::TRationEditorDlg &dlg, platform::ui::ScriptedMessages &messages)
{
    int newRationDialogs = 0;
    const auto previous = shell::SetDialogExecutor([&newRationDialogs](QDialog &d) {
        if (qobject_cast<qlmst::TNewRationDlg *>(&d))
            ++newRationDialogs;
        return int(QDialog::Rejected);
    });
    const auto restore = qScopeGuard([previous] { shell::SetDialogExecutor(previous); });
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    messages.clear();
    QTest::mouseClick(dlg.Button(u"btnOK"_s), Qt::LeftButton);
    ASSERT_EQ(messages.texts(), QStringList{u"Namn måste anges!"_s});
    ASSERT_EQ(QApplication::focusWidget(), dlg.Button(u"btnNew"_s));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(newRationDialogs, 1);
    EXPECT_EQ(messages.count(), 1) << messages.texts().join(u" | "_s).toStdString();
    EXPECT_TRUE(dlg.isVisible());
    dlg.reject();
}

} // namespace

TEST(EditorEnterAfterRefusal, TypeRationEditor)
{
    qlmsttest::QlmstHerd herd;
    qlmst::TQlmstEditDlg dlg;
    EnterAfterTheRefusalPressesLaggTill(dlg, herd.messages);
}

TEST(EditorEnterAfterRefusal, YoungStockEditor)
{
    udftest::UdfHerd herd;
    udf::TUdFstEditDlg dlg;
    EnterAfterTheRefusalPressesLaggTill(dlg, herd.messages);
}
