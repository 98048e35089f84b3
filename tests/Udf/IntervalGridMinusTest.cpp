// A minus typed into an interval cell of the two ration editors whose range
// starts at 0: the key reaches the cell, leaving the cell refuses the text
// with the range message, and nothing of it is stored.

#include "../Qlmst/QlmstHerd.h"
#include "UdfHerd.h"

#include "Qlmst/QlmstEdit.h"
#include "Udf/UdfEdit.h"
#include "app/shell/ShellSupport.h"
#include "platform/dataset/DataGrid.h"
#include "platform/dataset/DataSetModel.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct MinusCase {
    const char *field;
    QString typed;   // after the minus that opens the cell
    QString refusal;
};

// Opens the cell of the grid's first row with a typed minus, types the rest
// and leaves with Tab; then the stored value again and OK. `stored` reads the database.
void TypeMinusIntoEachCell(QDialog &dlg, platform::ds::DataGrid *grid, platform::ui::ScriptedMessages &messages,
                           const std::vector<MinusCase> &cases, const std::function<QVariant(const QString &)> &stored)
{
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    for (const MinusCase &c : cases) {
        const QString field = QLatin1String(c.field);
        const QString before = stored(field).toString();
        messages.clear();
        const QModelIndex cell = grid->Model()->index(0, grid->Model()->ColumnOfField(field));
        ASSERT_TRUE(cell.isValid()) << c.field;
        grid->setFocus();
        grid->setCurrentIndex(cell);
        QTest::keyClick(grid, Qt::Key_Minus);   // the key that opens the cell
        QWidget *editor = grid->indexWidget(cell);
        ASSERT_TRUE(editor) << c.field << ": the minus was dropped";
        QTest::keyClicks(editor, c.typed);
        QTest::keyClick(editor, Qt::Key_Tab);
        EXPECT_EQ(messages.texts(), QStringList{c.refusal}) << c.field;
        EXPECT_EQ(grid->indexWidget(cell), editor) << c.field << ": the cell stays in edit";
        EXPECT_EQ(grid->GetDataSet()->FieldByName(field).Value().toString(), before) << c.field;
        // the stored value typed again (Escape would leave the editor)
        QTest::keyClick(editor, Qt::Key_End);
        for (int i = 0; i < 12; ++i)
            QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, before);
        QTest::keyClick(editor, Qt::Key_Tab);
        EXPECT_EQ(grid->GetDataSet()->FieldByName(field).Value().toString(), before) << c.field;
        EXPECT_EQ(stored(field).toString(), before) << c.field;
    }
    messages.clear();
    dlg.findChild<QPushButton *>(u"btnOK"_s)->click();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted)) << messages.texts().join(u" | "_s).toStdString();
    for (const MinusCase &c : cases)
        EXPECT_FALSE(stored(QLatin1String(c.field)).toDouble() < 0) << c.field;
}

} // namespace

TEST(IntervalGridMinus, TypeRationEditorRefusesAMinusWithTheRangeMessage)
{
    qlmsttest::QlmstHerd herd;
    herd.addRation(1, u"Vinter"_s);
    shell::InstallDataErrorHandler();
    qlmst::TQlmstEditDlg dlg;
    dlg.SetIdQlmst(1);
    auto stored = [&](const QString &field) {
        return herd.herdScalar(u"SELECT "_s + field + u" FROM rv_bestypk WHERE IDQLMST = 1 AND IDQLMSTK = 1"_s);
    };
    TypeMinusIntoEachCell(dlg, dlg.ColumnGrid(), herd.messages,
                          {
                              {"ANDRDAG", u"5"_s, u"-5 är inte ett giltigt värde för fältet 'Dr dag'. Tillåtna värden är mellan 0 och 300"_s},
                              {"ANDJUR", u"5"_s, u"-5 är inte ett giltigt värde för fältet 'Antal djur'. Tillåtna värden är mellan 0 och 9999"_s},
                              {"VILEVVIKT", u"600"_s, u"-600 är inte ett giltigt värde för fältet 'Vikt kg'. Tillåtna värden är mellan 0 och 1999"_s},
                              {"PCFETT", u"4,2"_s, u"-4,2 är inte ett giltigt värde för fältet 'Fett %'. Tillåtna värden är mellan 0 och 9,9"_s},
                              {"VIAVK1", u"30"_s, u"-30 är inte ett giltigt värde för fältet 'Avkastning kg ECM'. Tillåtna värden är mellan 0 och 99"_s},
                          },
                          stored);
    platform::ds::SetDataErrorHandler(nullptr);
}

TEST(IntervalGridMinus, YoungStockEditorRefusesAMinusWithTheRangeMessage)
{
    udftest::UdfHerd herd;
    herd.addRation(1, u"Kvigor"_s);
    shell::InstallDataErrorHandler();
    udf::TUdFstEditDlg dlg;
    dlg.Core().Limits = udftest::UdfHerd::limits();
    dlg.SetIdUdFst(1);
    auto stored = [&](const QString &field) { return herd.interval(1, 1, field); };
    // the grid's columns come with the ration's basis
    dlg.show();
    QApplication::processEvents();
    auto *grid = dlg.findChild<platform::ds::DataGrid *>(u"dbgUdFstK"_s);
    ASSERT_TRUE(grid);
    TypeMinusIntoEachCell(dlg, grid, herd.messages,
                          {
                              {"FOM", u"100"_s, u"-100 är inte ett giltigt värde för fältet 'Startvikt kg'. Tillåtna värden är mellan 0 och 9999"_s},
                              {"VITILLVXTD", u"800"_s, u"-800 är inte ett giltigt värde för fältet 'Tillväxt g/dag'. Tillåtna värden är mellan 0 och 9999"_s},
                              {"ANDJUR", u"10"_s, u"-10 är inte ett giltigt värde för fältet 'Antal djur'. Tillåtna värden är mellan 0 och 999"_s},
                          },
                          stored);
    platform::ds::SetDataErrorHandler(nullptr);
}
