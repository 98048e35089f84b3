// OK of the check editor on a herd without checks, as a new user presses it at
// once: the placeholder check has no name, so nothing is stored; the name is
// asked for in one box, the editor stays with the focus on "Lägg till", and
// Enter then presses "Lägg till" (not OK again). Leaving by Escape or by
// Avbryt leaves no check and no category row behind.

#include "EfkHerd.h"

#include "EFK/EfkDialogs.h"
#include "EFK/EfkEditDlg.h"
#include "app/shell/ShellSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

using namespace efktest;

TEST(EfkNamelessCheck, OkStoresNoCheckWithoutANameAndEnterThenPressesLaggTill)
{
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "left by Escape" : "left by Avbryt");
        EfkHerd h;
        int newCheckDialogs = 0;
        const auto previous = shell::SetDialogExecutor([&newCheckDialogs](QDialog &d) {
            if (qobject_cast<efk::TAddEfkDlg *>(&d))
                ++newCheckDialogs;
            return int(QDialog::Rejected);
        });
        const auto restore = qScopeGuard([previous] { shell::SetDialogExecutor(previous); });
        shell::InstallDataErrorHandler();
        {
            efk::TEfkEditDlg dlg;
            dlg.show();
            dlg.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
            h.messages.clear();
            QTest::mouseClick(dlg.Button(u"btnOK"_s), Qt::LeftButton);
            EXPECT_EQ(h.messages.texts(), QStringList{u"Namn måste anges!"_s});
            ASSERT_TRUE(dlg.isVisible());
            ASSERT_EQ(QApplication::focusWidget(), dlg.Button(u"btnNew"_s));

            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_EQ(newCheckDialogs, 1);
            EXPECT_EQ(h.messages.count(), 1) << h.messages.texts().join(u" | "_s).toStdString();
            EXPECT_TRUE(dlg.isVisible());

            if (escape)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else
                QTest::mouseClick(dlg.Button(u"btnCancel"_s), Qt::LeftButton);
            EXPECT_FALSE(dlg.isVisible());
        }
        platform::ds::SetDataErrorHandler(nullptr);
        EXPECT_EQ(h.count(u"rv_besefk"_s), 0);
        EXPECT_EQ(h.count(u"rv_besefkk"_s), 0);
    }
}
