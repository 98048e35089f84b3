// The new-check and removed-feed dialogs: the copy list by kind, the name
// check, the spread of removed feed and OK enabled only after "&Beräkna".

#include "../Qlmst/ComboMousePick.h"
#include "EfkHerd.h"

#include "EFK/EfkDialogs.h"
#include "EFK/EfkWidgets.h"
#include "platform/dataset/DataGrid.h"
#include "platform/dataset/DataSetModel.h"
#include "tests/support/CloseButton.h"

#include <QClipboard>
#include <QComboBox>
#include "CommonSql/FormatSettings.h"
#include <QMetaProperty>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace efktest;

TEST(EfkAddDialog, CopyListFollowsTheKindAndNamesMustBeUnique)
{
    EfkHerd h;
    h.addCowCheck(1, u"Kor"_s);
    h.exec(u"INSERT INTO rv_besefk (IDEFK, BENAMN, KDEFKTYP, KDUDFTYP, DAEFKFOM, IDFSTGRP) VALUES "
           u"(2, 'Kvigor ålder', 1, 1, '2027-01-05', 1), (3, 'Kvigor vikt', 1, 0, '2027-01-06', 1), "
           u"(4, 'Arkiverad', 1, 1, '2027-01-07', NULL)"_s);
    efk::TAddEfkDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.CopyList()->count(), 2);   // the empty item and the cow check
    dlg.KindButton(2)->click();
    ASSERT_EQ(dlg.CopyList()->count(), 2);
    EXPECT_EQ(dlg.CopyList()->itemText(1), u"Kvigor ålder"_s);
    dlg.CopyList()->setCurrentIndex(1);
    EXPECT_EQ(dlg.CopyFromId(), 2);
    EXPECT_EQ(dlg.Kind(), 1);
    EXPECT_EQ(dlg.AgeBased(), 1);
    dlg.KindButton(0)->click();
    EXPECT_EQ(dlg.CopyList()->itemText(1), u"Kor"_s);
    EXPECT_EQ(dlg.CopyFromId(), 0);   // a choice made before the refill is lost
    dlg.NameEdit()->setText(u"Kor"_s);
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(h.messages.last().text, u"Endagars utfodringskontroll måste ha ett unikt namn!"_s);
    dlg.NameEdit()->setText(u"kor"_s);   // letter case counts
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    // from the placeholder: no copy list and no name check
    efk::TAddEfkDlg first;
    first.CopyAllowed = false;
    first.show();
    EXPECT_FALSE(first.CopyList()->isVisible());
    first.NameEdit()->setText(u"Kor"_s);
    first.accept();
    EXPECT_EQ(first.result(), QDialog::Accepted);
}

TEST(EfkAddDialog, ACopyPickedWithTheMouseIsKept)
{
    EfkHerd h;
    h.addCowCheck(1, u"Kor"_s);
    h.addCowCheck(2, u"Sinkor"_s);
    efk::TAddEfkDlg dlg;
    dlg.show();
    QTest::keyClicks(dlg.NameEdit(), u"Vinter"_s);
    ASSERT_TRUE(combopick::PickWithMouse(dlg.CopyList(), u"Kor"_s));
    EXPECT_EQ(dlg.CopyList()->currentText(), u"Kor"_s);
    EXPECT_EQ(dlg.CopyFromId(), 1);
    // another window and back: the list keeps the focus and the choice
    ASSERT_TRUE(combopick::VisitAnotherWindow(&dlg));
    EXPECT_EQ(QApplication::focusWidget(), dlg.CopyList());
    EXPECT_EQ(dlg.CopyList()->currentText(), u"Kor"_s);
    EXPECT_EQ(dlg.CopyFromId(), 1);
    dlg.accept();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.CopyFromId(), 1);
}

TEST(EfkAddDialog, OpensWithTheFocusInTheName)
{
    EfkHerd h;
    h.addCowCheck(1, u"Kor"_s);
    efk::TAddEfkDlg dlg;
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // typed at once, as the dialog opens: the name takes it, the kind stays
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClicks(focused, u"Kontroll 1"_s);
    EXPECT_EQ(dlg.CheckName(), u"Kontroll 1"_s);
    EXPECT_EQ(dlg.Kind(), 0);
}

TEST(EfkAddDialog, APastedNameIsKeptOnOneLine)
{
    EfkHerd h;
    h.addCowCheck(1, u"Kor maj"_s);
    efk::TAddEfkDlg dlg;
    dlg.show();
    auto paste = [&](const QString &text) {
        QApplication::clipboard()->setText(text);
        dlg.NameEdit()->clear();
        QTest::keyClick(dlg.NameEdit(), Qt::Key_V, Qt::ControlModifier);
    };
    // a name copied from a sheet: its tab and line breaks become single blanks, none at the ends
    paste(u"Kor\tmaj\r\n"_s);
    EXPECT_EQ(dlg.CheckName(), u"Kor maj"_s);
    dlg.accept();   // the name check compares the name as it would be stored
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(h.messages.last().text, u"Endagars utfodringskontroll måste ha ett unikt namn!"_s);
    paste(u"Kor\t\tjuni\nvecka 2"_s);
    EXPECT_EQ(dlg.CheckName(), u"Kor juni vecka 2"_s);
    dlg.accept();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
}

TEST(EfkRemovedDialog, SpreadsAndWritesAfterCalculating)
{
    EfkHerd h;
    h.addCowCheck(1, u"Kor"_s);
    h.exec(u"UPDATE rv_besefkf SET VIUTF = 600 WHERE IDRADNR = 1"_s);
    h.exec(u"UPDATE rv_besefkf SET VIUTF = 300 WHERE IDRADNR = 2"_s);
    h.exec(u"INSERT INTO rv_besefkf (IDEFK, IDRADNR, IDFODNR, VIUTF, ANDAG) VALUES (1, 3, '001-0003-001', 100, 1), "
           u"(1, 4, '001-0004-001', NULL, 1)"_s);
    efk::TFodBortDlg dlg;
    dlg.CheckId = 1;
    dlg.show();
    EXPECT_EQ(dlg.Rows().RecordCount(), 3);   // only rows with an amount fed
    EXPECT_FALSE(dlg.OkButton()->isEnabled());
    dlg.TotalEdit()->setText(u"50"_s);
    EXPECT_TRUE(dlg.CalcButton()->isEnabled());
    dlg.CalcButton()->click();
    EXPECT_TRUE(dlg.OkButton()->isEnabled());
    EXPECT_FALSE(dlg.CalcButton()->isEnabled());
    // unticking the second row: OK waits for another calculation
    dlg.Rows().Locate(u"IDRADNR"_s, 2);
    dlg.Rows().Edit();
    dlg.Rows().FieldByName(u"KDBORT"_s).SetAsBoolean(false);
    dlg.Rows().Post();
    dlg.TotalEdit()->setText(u"50 "_s);
    EXPECT_FALSE(dlg.OkButton()->isEnabled());
    dlg.CalcButton()->click();
    dlg.OkButton()->click();
    EXPECT_DOUBLE_EQ(h.feedValue(1, 1, u"VIBORT"_s).toDouble(), 42.9);
    EXPECT_TRUE(h.feedValue(1, 2, u"VIBORT"_s).isNull());
    EXPECT_DOUBLE_EQ(h.feedValue(1, 3, u"VIBORT"_s).toDouble(), 7.1);
}

TEST(EfkAmountEditor, TextIsTheUserPropertyAndStepsStayInRange)
{
    efk::TAmountSpinEdit edit(nullptr, 10);
    const QMetaProperty user = edit.metaObject()->userProperty();
    ASSERT_TRUE(user.isValid());
    user.write(&edit, FormatFloat(u"0.0"_s, 9.5));
    edit.Step(1);
    EXPECT_DOUBLE_EQ(TextToFloat(user.read(&edit).toString()), 10.0);
    edit.SetText(FormatFloat(u"0.0"_s, 0.5));
    edit.Step(-1);
    EXPECT_DOUBLE_EQ(TextToFloat(edit.Text()), 0.0);
}

// "Beräkna borttaget foder" leaves by Escape also while its grid has the
// focus, and by Avbryt or its close button, at the first press: nothing of the
// calculated removal is written.
TEST(EfkRemovedDialog, EscapeAvbrytAndTheCloseButtonLeaveAtTheFirstPressWritingNothing)
{
    enum class Way { EscapeInTheGrid, Avbryt, CloseButton };
    for (const Way way : {Way::EscapeInTheGrid, Way::Avbryt, Way::CloseButton}) {
        EfkHerd h;
        h.addCowCheck(1, u"Kor"_s);
        efk::TFodBortDlg dlg;
        dlg.CheckId = 1;
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        QTest::keyClicks(dlg.TotalEdit(), u"50"_s);
        QTest::mouseClick(dlg.CalcButton(), Qt::LeftButton);
        ASSERT_TRUE(dlg.OkButton()->isEnabled());
        auto *grid = dlg.findChild<platform::ds::DataGrid *>(u"dbgFeedStuff"_s);
        ASSERT_TRUE(grid);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->Model()->index(0, 0)).center());
        ASSERT_TRUE(grid->hasFocus());
        if (way == Way::EscapeInTheGrid)
            QTest::keyClick(grid, Qt::Key_Escape);
        else if (way == Way::Avbryt)
            QTest::mouseClick(dlg.findChild<QPushButton *>(u"btnCancel"_s), Qt::LeftButton);
        else
            testsupport::PressCloseButton(&dlg);
        EXPECT_FALSE(dlg.isVisible()) << int(way);
        EXPECT_EQ(dlg.result(), int(QDialog::Rejected)) << int(way);
        EXPECT_EQ(h.scalar(u"SELECT COUNT(*) FROM rv_besefkf WHERE VIBORT IS NOT NULL"_s).toInt(), 0) << int(way);
    }
}
