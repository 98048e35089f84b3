// "Ny ungdjursfoderstat" worked with the mouse: the ration picked in
// "&Kopiera från:" is the one the dialog answers, until the basis changes.

#include "../Qlmst/ComboMousePick.h"
#include "UdfHerd.h"

#include "Udf/UdfDialogs.h"

#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace udftest;

TEST(UdfNewRationDialog, ACopyPickedWithTheMouseIsKept)
{
    UdfHerd h;
    h.addRation(1, u"Kvigor"_s);
    h.addRation(2, u"Tjurar"_s);
    h.addRation(3, u"Efter ålder"_s, 1);
    udf::TAddUdFstDlg dlg(&h.herdDb());
    dlg.show();
    QTest::keyClicks(dlg.NameEdit(), u"Stutar"_s);
    ASSERT_TRUE(combopick::PickWithMouse(dlg.CopyList(), u"Kvigor"_s));
    EXPECT_EQ(dlg.CopyList()->count(), 3);   // the empty entry and the two rations by weight
    EXPECT_EQ(dlg.CopyList()->currentText(), u"Kvigor"_s);
    EXPECT_EQ(dlg.GetCopyFromId(), 1);
    // another window and back: the list keeps the focus and the choice
    ASSERT_TRUE(combopick::VisitAnotherWindow(&dlg));
    EXPECT_EQ(QApplication::focusWidget(), dlg.CopyList());
    EXPECT_EQ(dlg.CopyList()->currentText(), u"Kvigor"_s);
    EXPECT_EQ(dlg.GetCopyFromId(), 1);
    dlg.accept();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.GetCopyFromId(), 1);
    EXPECT_EQ(dlg.GetBasis(), 0);

    // another basis drops the choice; a pick among its rations counts
    udf::TAddUdFstDlg byAge(&h.herdDb());
    byAge.show();
    byAge.AgeButton()->click();
    ASSERT_TRUE(combopick::PickWithMouse(byAge.CopyList(), u"Efter ålder"_s));
    EXPECT_EQ(byAge.GetCopyFromId(), 3);
    byAge.findChild<QRadioButton *>(u"rbnVikt"_s)->click();
    EXPECT_EQ(byAge.GetCopyFromId(), 0);
}
