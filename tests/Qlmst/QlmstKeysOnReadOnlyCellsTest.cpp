// A letter typed on the type-ration editor's list of rations, which cannot be
// edited, chooses no other ration.

#include "QlmstHerd.h"

#include "Qlmst/QlmstEdit.h"
#include "app/shell/ShellSupport.h"
#include "platform/dataset/DataGrid.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// Ration 2 is named Sommar and ration 1 is current, so an item view's usual type-ahead search on
// "s" would jump from Vinter to the other ration.
TEST(QlmstReadOnlyKeys, ALetterOnTheRationListChoosesNoOtherRation)
{
    qlmsttest::QlmstHerd herd;
    herd.addRation(1, u"Vinter"_s);
    herd.addRation(2, u"Sommar"_s);
    shell::InstallDataErrorHandler();
    qlmst::TQlmstEditDlg dlg;
    dlg.SetIdQlmst(1);
    dlg.show();
    dlg.activateWindow();
    // Keyboard focus needs an active window, so the test waits before it uses the list.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    platform::ds::DataGrid *list = nullptr;
    // The list has no accessor here; it is found as the read-only grid that is not the column
    // grid.
    for (auto *g : dlg.findChildren<platform::ds::DataGrid *>())
        if (g != dlg.ColumnGrid() && g->ReadOnly())
            list = g;
    ASSERT_TRUE(list);
    list->setFocus();
    ASSERT_EQ(dlg.CurrentIdQlmst(), 1);
    const QModelIndex at = list->currentIndex();
    QTest::keyClicks(list, u"s"_s);
    QTest::keyClicks(list, u"S"_s);
    EXPECT_EQ(list->currentIndex(), at);
    EXPECT_EQ(dlg.CurrentIdQlmst(), 1);
    EXPECT_TRUE(herd.messages.texts().isEmpty()) << herd.messages.texts().join(u" | "_s).toStdString();
    dlg.reject();
    // The handler is not tied to the dialog, so it is taken out for the tests that follow.
    platform::ds::SetDataErrorHandler(nullptr);
}

