// A refused text in the two ration editors as a hurried user meets it: OK
// pressed with the mouse (or Enter in a header field) shows the refusal once,
// also when its box takes the focus for a while, and the editor stays with the
// text as typed; Avbryt then closes it at the first press, without the
// refusal, and nothing typed is stored.

#include "../Qlmst/QlmstHerd.h"
#include "../platform/dataset/CellTyping.h"
#include "UdfHerd.h"

#include "Qlmst/QlmstEdit.h"
#include "Udf/UdfEdit.h"
#include "app/shell/ShellSupport.h"
#include "platform/dataset/DataGrid.h"
#include "platform/dataset/DataSetModel.h"
#include "tests/support/FocusTakingMessages.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct ErrorHandler {
    ErrorHandler() { shell::InstallDataErrorHandler(); }
    ~ErrorHandler() { platform::ds::SetDataErrorHandler(nullptr); }
};

void ShowActive(QDialog &dlg)
{
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
}

// Messages as the screen shows them: each in a window of its own that takes
// the focus from the dialog and is gone again before the dialog is active.
struct BoxedMessages : platform::ui::ScriptedMessages {
    int present(const platform::ui::MessageRequest &request) override
    {
        const int result = ScriptedMessages::present(request);
        QWidget box;
        box.resize(300, 100);
        box.show();
        box.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
        box.hide();
        return result;
    }
};

// OK with the mouse (or `commit` first), then Avbryt with the mouse: the
// refusal once, the editor open with `typed` after OK; closed by Avbryt.
void OkThenAvbryt(QDialog &dlg, QWidget *typingIn, const QString &typed, const QString &refusal,
                  platform::ui::ScriptedMessages &messages, const std::function<void()> &commit = {})
{
    if (commit)
        commit();
    QTest::mouseClick(dlg.findChild<QPushButton *>(u"btnOK"_s), Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{refusal});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(celltyping::EditorText(typingIn), typed);
    QTest::mouseClick(dlg.findChild<QPushButton *>(u"btnCancel"_s), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
    EXPECT_EQ(messages.texts(), QStringList{refusal}) << "shown once";
}

} // namespace

TEST(EditorRefusal, TypeRationYieldIsRefusedOnceOnOkAndAvbrytCloses)
{
    qlmsttest::QlmstHerd herd;
    herd.addRation(1, u"Vinter"_s);
    ErrorHandler handler;
    BoxedMessages boxes;
    const QVariant before = herd.herdScalar(u"SELECT VIAVK1 FROM rv_bestypk WHERE IDQLMST = 1 AND IDQLMSTK = 1"_s);
    {
        qlmst::TQlmstEditDlg dlg;
        dlg.SetIdQlmst(1);
        ShowActive(dlg);
        QWidget *editor = celltyping::TypeIntoCell(dlg.ColumnGrid(), 0, u"VIAVK1"_s, u"999"_s);
        ASSERT_TRUE(editor);
        OkThenAvbryt(dlg, editor, u"999"_s,
                     u"999 är inte ett giltigt värde för fältet 'Avkastning kg ECM'. Tillåtna värden är mellan 0 och 99"_s,
                     boxes);
    }
    EXPECT_EQ(herd.herdScalar(u"SELECT VIAVK1 FROM rv_bestypk WHERE IDQLMST = 1 AND IDQLMSTK = 1"_s), before);
    EXPECT_FALSE(herd.herdDb().inTransaction());
}

TEST(EditorRefusal, YoungStockStartWeightIsRefusedOnceOnOkAndAvbrytCloses)
{
    // OK pressed with the mouse, and Enter in the field (the default button)
    for (const bool enter : {false, true}) {
        udftest::UdfHerd herd;
        herd.addRation(1, u"Kvigor"_s);
        ErrorHandler handler;
        const QVariant before = herd.herdScalar(u"SELECT VISTVIKT FROM rv_besudf WHERE IDUDFST = 1"_s);
        {
            udf::TUdFstEditDlg dlg;
            dlg.Core().Limits = udftest::UdfHerd::limits();
            dlg.SetIdUdFst(1);
            ShowActive(dlg);
            auto *field = qobject_cast<QLineEdit *>(dlg.HeaderControl(u"VISTVIKT"_s));
            ASSERT_TRUE(field);
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, u"1000"_s);
            const QString refusal =
                u"1000 är inte ett giltigt värde för fältet 'Startvikt'. Tillåtna värden är mellan 30 och 619"_s;
            if (enter) {
                QTest::keyClick(field, Qt::Key_Return);
                EXPECT_EQ(herd.messages.texts(), QStringList{refusal});
                EXPECT_TRUE(dlg.isVisible());
                herd.messages.clear();
            }
            OkThenAvbryt(dlg, field, u"1000"_s, refusal, herd.messages);
        }
        EXPECT_EQ(herd.herdScalar(u"SELECT VISTVIKT FROM rv_besudf WHERE IDUDFST = 1"_s), before) << enter;
        EXPECT_FALSE(herd.herdDb().inTransaction()) << enter;
    }
}

// Enter on a refused header field while the refusal's box takes the focus from
// the field, as the real message box does: the refusal once, the field keeps
// the text as typed and the focus, and the editor stays open.
namespace {

void EnterRefusedOnce(QDialog &dlg, QLineEdit *field, const QString &typed,
                      platform::ui::ScriptedMessages &messages)
{
    ASSERT_TRUE(field);
    testsupport::FocusTakingMessages boxes;
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key_Return);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(u" | "_s).toStdString();
    EXPECT_TRUE(messages.texts().first().startsWith(typed + u" är inte ett giltigt värde för fältet"_s))
        << messages.texts().first().toStdString();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(field->text(), typed);
    EXPECT_EQ(QApplication::focusWidget(), field);
}

} // namespace

TEST(EditorRefusal, EnterOnARefusedHeaderFieldShowsTheRefusalOnceWhileItsBoxTakesTheFocus)
{
    {
        udftest::UdfHerd herd;
        herd.addRation(1, u"Kvigor"_s);
        ErrorHandler handler;
        udf::TUdFstEditDlg dlg;
        dlg.Core().Limits = udftest::UdfHerd::limits();
        dlg.SetIdUdFst(1);
        ShowActive(dlg);
        EnterRefusedOnce(dlg, qobject_cast<QLineEdit *>(dlg.HeaderControl(u"VISTVIKT"_s)), u"9999"_s,
                         herd.messages);
        EXPECT_EQ(herd.messages.texts().value(0),
                  u"9999 är inte ett giltigt värde för fältet 'Startvikt'. Tillåtna värden är mellan 30 och 619"_s);
    }
    for (const QString &field : {u"ANTDFKLVKO"_s, u"VITAVKKO"_s}) {
        qlmsttest::QlmstHerd herd;
        herd.addRation(1, u"Vinter"_s);
        ErrorHandler handler;
        qlmst::TQlmstEditDlg dlg;
        dlg.SetIdQlmst(1);
        ShowActive(dlg);
        EnterRefusedOnce(dlg, qobject_cast<QLineEdit *>(dlg.HeaderControl(field)), u"99999"_s, herd.messages);
    }
}

// A refused start age left by Tab: the refusal once (the recalculation that
// leaving the start age starts waits for a stored age), the field keeps the
// focus and the text, selected; the age typed over it then counts.
TEST(EditorRefusal, AStartAgeRefusedOnLeavingIsToldOnceAndKeepsItsField)
{
    udftest::UdfHerd herd;
    herd.addRation(1, u"Kvigor"_s);
    ErrorHandler handler;
    udf::TUdFstEditDlg dlg;
    // heifers start at most 700 days old
    dlg.Core().Limits = [](const QString &id, double &mn, double &mx) {
        if (id != u"Age_start_H"_s)
            return udftest::UdfHerd::limits()(id, mn, mx);
        mn = 0, mx = 700;
        return true;
    };
    dlg.SetIdUdFst(1);
    ShowActive(dlg);
    testsupport::FocusTakingMessages boxes;
    auto *field = qobject_cast<QLineEdit *>(dlg.HeaderControl(u"ANDAGST"_s));
    ASSERT_TRUE(field);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, u"999"_s);
    QTest::keyClick(field, Qt::Key_Tab);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    ASSERT_EQ(herd.messages.count(), 1) << herd.messages.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(herd.messages.texts().first(),
              u"999 är inte ett giltigt värde för fältet 'Startålder'. Tillåtna värden är mellan 0 och 700"_s);
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(field->text(), u"999"_s);
    EXPECT_EQ(field->selectedText(), u"999"_s);
    QTest::keyClicks(QApplication::focusWidget(), u"90"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(herd.messages.count(), 1) << herd.messages.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(dlg.Core().BesUdf.FieldByName(u"ANDAGST"_s).AsInteger(), 90);
}
