// A minus typed into an interval cell of the two ration editors: the key is
// dropped (digits and control keys only), so "-5" and Tab store 5 with no
// message, and nothing negative is ever stored.

#include "../Qlmst/QlmstHerd.h"
#include "UdfHerd.h"
#include "../platform/dataset/CellTyping.h"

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
    QString typed;   // after the minus
};

// Types a minus on the cell of the grid's first row, then the rest (which
// opens the cell), a minus again, and leaves with Tab; then OK. `stored`
// reads the database.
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
        QTest::keyClick(grid, Qt::Key_Minus);
        EXPECT_FALSE(grid->indexWidget(cell)) << c.field << ": the minus opened the cell";
        QTest::keyClicks(grid, c.typed.left(1));   // the digit opens the cell
        QWidget *editor = grid->indexWidget(cell);
        ASSERT_TRUE(editor) << c.field;
        QWidget *typing = editor->focusProxy() ? editor->focusProxy() : editor;
        QTest::keyClick(typing, Qt::Key_Minus);
        QTest::keyClicks(typing, c.typed.mid(1));
        EXPECT_EQ(celltyping::EditorText(editor), c.typed) << c.field;
        QTest::keyClick(editor, Qt::Key_Tab);
        EXPECT_EQ(messages.texts(), QStringList()) << c.field;
        EXPECT_FALSE(grid->indexWidget(cell)) << c.field << ": the cell stays in edit";
        EXPECT_EQ(grid->GetDataSet()->FieldByName(field).AsString(), c.typed) << c.field << " (was " << before.toStdString() << ")";
    }
    messages.clear();
    dlg.findChild<QPushButton *>(u"btnOK"_s)->click();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted)) << messages.texts().join(u" | "_s).toStdString();
    for (const MinusCase &c : cases)
        EXPECT_EQ(stored(QLatin1String(c.field)).toDouble(), QString(c.typed).replace(u',', u'.').toDouble()) << c.field;
}

} // namespace

TEST(IntervalGridMinus, TypeRationEditorDropsAMinus)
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
                              {"ANDRDAG", u"5"_s},
                              {"ANDJUR", u"5"_s},
                              {"VILEVVIKT", u"600"_s},
                              {"PCFETT", u"4,2"_s},
                              {"VIAVK1", u"30"_s},
                          },
                          stored);
    platform::ds::SetDataErrorHandler(nullptr);
}

TEST(IntervalGridMinus, YoungStockEditorDropsAMinus)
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
                              {"FOM", u"100"_s},
                              {"VITILLVXTD", u"800"_s},
                              {"ANDJUR", u"10"_s},
                          },
                          stored);
    platform::ds::SetDataErrorHandler(nullptr);
}
