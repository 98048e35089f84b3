// The keys the amount fields and grids of the three editors take, as a user
// types them: each place where the key filter is installed, the key that
// opens a cell and a key typed into the open cell. The grids of amounts take
// digits, control keys and, in their amount columns, the decimal comma, and
// drop a minus as any other key; the removed-feed total and a start date take
// digits only. The spin editor of a category's consumption lets a minus reach
// its range message.

#include "../Qlmst/QlmstHerd.h"
#include "../Udf/UdfHerd.h"
#include "../platform/dataset/CellTyping.h"
#include "EfkHerd.h"

#include "EFK/EfkDialogs.h"
#include "EFK/EfkEditDlg.h"
#include "EFK/EfkWidgets.h"
#include "Qlmst/QlmstEdit.h"
#include "Udf/UdfEdit.h"
#include "app/shell/ShellSupport.h"
#include "platform/dataset/DataGrid.h"
#include "platform/dataset/DataSetModel.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct KeyCase {
    const char *field;
    QString key;
    bool taken;
};

// Each key as the one that opens the cell of `row`, and typed after a 5 into
// the open cell; the cell's editor is then left with Escape.
void TypeKeys(QDialog &dlg, platform::ds::DataGrid *grid, int row, const std::vector<KeyCase> &cases)
{
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    for (const KeyCase &c : cases) {
        const QString field = QLatin1String(c.field);
        const QModelIndex cell = grid->Model()->index(row, grid->Model()->ColumnOfField(field));
        ASSERT_TRUE(cell.isValid()) << c.field;
        grid->setFocus();
        grid->setCurrentIndex(cell);
        QTest::keyClicks(grid, c.key);
        QWidget *opened = grid->indexWidget(cell);
        EXPECT_EQ(opened != nullptr, c.taken) << c.field << " opening key " << c.key.toStdString();
        if (opened) {
            EXPECT_EQ(celltyping::EditorText(opened), c.key) << c.field;
            QTest::keyClick(opened, Qt::Key_Escape);
        }
        QTest::keyClicks(grid, u"5"_s);
        QWidget *editor = grid->indexWidget(cell);
        ASSERT_TRUE(editor) << c.field;
        QWidget *typing = editor->focusProxy() ? editor->focusProxy() : editor;
        QTest::keyClicks(typing, c.key);
        EXPECT_EQ(celltyping::EditorText(editor), c.taken ? u"5"_s + c.key : u"5"_s) << c.field << " key " << c.key.toStdString();
        QTest::keyClick(typing, Qt::Key_Escape);
    }
}

struct ErrorHandler {
    ErrorHandler() { shell::InstallDataErrorHandler(); }
    ~ErrorHandler() { platform::ds::SetDataErrorHandler(nullptr); }
};

} // namespace

TEST(DigitKeys, RemovedFeedTotalTakesDigitsOnlyAndNeverStoresANegativeAmount)
{
    efktest::EfkHerd h;
    h.addCowCheck(1, u"Kor"_s);
    h.exec(u"UPDATE rv_besefkf SET VIUTF = 600 WHERE IDRADNR = 1"_s);
    h.exec(u"UPDATE rv_besefkf SET VIUTF = 300 WHERE IDRADNR = 2"_s);
    h.exec(u"INSERT INTO rv_besefkf (IDEFK, IDRADNR, IDFODNR, VIUTF, ANDAG) VALUES (1, 3, '001-0003-001', 100, 1)"_s);
    efk::TFodBortDlg dlg;
    dlg.CheckId = 1;
    dlg.show();
    QLineEdit *total = dlg.TotalEdit();
    total->setFocus();
    // a minus, a letter, a comma and the keypad's point are dropped; digits stay
    QTest::keyClicks(total, u"-5a,"_s);
    QTest::keyClick(total, Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClicks(total, u"0"_s);
    EXPECT_EQ(total->text(), u"50"_s);
    // nor does a pasted minus get in
    total->selectAll();
    QApplication::clipboard()->setText(u"-50"_s);
    QTest::keyClick(total, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(total->text(), u"50"_s);
    total->clear();
    QTest::keyClicks(total, u"-50"_s);
    QTest::mouseClick(dlg.CalcButton(), Qt::LeftButton);
    QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_DOUBLE_EQ(h.feedValue(1, 1, u"VIBORT"_s).toDouble(), 30.0);
    EXPECT_DOUBLE_EQ(h.feedValue(1, 2, u"VIBORT"_s).toDouble(), 15.0);
    EXPECT_DOUBLE_EQ(h.feedValue(1, 3, u"VIBORT"_s).toDouble(), 5.0);
    EXPECT_TRUE(h.messages.texts().isEmpty());
}

TEST(DigitKeys, CheckEditorGridsTakeDigitsAndTheDecimalCommaOnly)
{
    efktest::EfkHerd h;
    h.addCowCheck(1, u"Kor"_s);
    h.exec(u"INSERT INTO rv_besefk (IDEFK, BENAMN, KDEFKTYP, KDUDFTYP, DAEFKFOM, DAEFKTOM, IDFSTGRP, IDDJGRP, KDRAS, "
           u"KDDJTYP, KDLIV, VISLVIKT, ANMANSL, ANDAGST) VALUES (2, 'Kvigor', 1, 0, '2027-01-01', '2027-01-01', 1, 0, 1, "
           u"2, 1, 550, 24, 300)"_s);
    h.exec(u"INSERT INTO rv_besefkk (IDEFK, IDEFKTYP, FOM, TOM, VITILLVXTD, ANDJUR, DASTART) VALUES "
           u"(2, 1, 200, 299, 800, 5, '2027-03-01'), (2, 2, 300, 399, 1000, 5, NULL), (2, 3, NULL, NULL, NULL, NULL, NULL), "
           u"(2, 4, NULL, NULL, NULL, NULL, NULL), (2, 5, NULL, NULL, NULL, NULL, NULL)"_s);
    ErrorHandler handler;
    {
        efk::TEfkEditDlg dlg;
        dlg.StartCheck() = 1;
        TypeKeys(dlg, dlg.FeedGrid(), 0,
                 {{"VIUTF", u"-"_s, false}, {"VIUTF", u","_s, true}, {"VIUTF", u"a"_s, false},
                  {"PCSPILL", u"-"_s, false}, {"PCSPILL", u","_s, false}, {"ANDAG", u"x"_s, false}});
        TypeKeys(dlg, dlg.AnimalGrid(), 0,
                 {{"ANDJUR", u"-"_s, false}, {"ANDJUR", u","_s, false}, {"VILEVVIKT", u"+"_s, false},
                  {"ANDJUR", u" "_s, false}});
        TypeKeys(dlg, dlg.AnimalGrid(), 2, {{"VIVIKTOKN", u","_s, true}, {"VIVIKTOKN", u"-"_s, false}});
        dlg.reject();
    }
    {
        efk::TEfkEditDlg dlg;
        dlg.StartCheck() = 2;
        TypeKeys(dlg, dlg.AnimalGrid(), 0,
                 {{"DASTART", u"-"_s, false}, {"FOM", u"-"_s, false}, {"VITILLVXTD", u"a"_s, false}});
        dlg.reject();
    }
    EXPECT_TRUE(h.messages.texts().isEmpty()) << h.messages.texts().join(u" | "_s).toStdString();

    // the spin editor of a category's consumption in the check window
    efk::TAmountSpinEdit amount(nullptr, 999999.9);
    amount.show();
    for (const auto &[key, taken] : std::vector<std::pair<QString, bool>>{{u"-"_s, true}, {u","_s, true}, {u"a"_s, false}}) {
        amount.SetText(u"5"_s);
        amount.Edit()->end(false);
        QTest::keyClicks(amount.Edit(), key);
        EXPECT_EQ(amount.Text(), taken ? u"5"_s + key : u"5"_s) << key.toStdString();
    }
}

// "Tillväxt /dag" holds kg per day with two decimals: the comma and the
// keypad's decimal key go into it as into any amount with decimals.
TEST(DigitKeys, TheGrowthPerDayOfACowCategoryTakesItsDecimals)
{
    efktest::EfkHerd h;
    h.addCowCheck(1, u"Kor"_s);
    h.exec(u"UPDATE rv_besefkk SET ANDJUR = 4 WHERE IDEFK = 1 AND IDEFKTYP = 4"_s);
    ErrorHandler handler;
    efk::TEfkEditDlg dlg;
    dlg.StartCheck() = 1;
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    platform::ds::DataGrid *grid = dlg.AnimalGrid();
    const int column = grid->Model()->ColumnOfField(u"VIVIKTOKN"_s);
    const auto typeInto = [&](int row, const std::function<void(QWidget *)> &keys) {
        const QRect cell = grid->visualRect(grid->Model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_EQ(grid->currentIndex(), grid->Model()->index(row, column));
        keys(grid);
        QWidget *editor = grid->indexWidget(grid->currentIndex());
        ASSERT_TRUE(editor) << row;
        QTest::keyClick(editor->focusProxy() ? editor->focusProxy() : editor, Qt::Key_Return);
    };
    // categories 3 and 4: 0,2 typed as it reads, 0.15 with the keypad's decimal key
    typeInto(2, [](QWidget *grid) { QTest::keyClicks(grid, u"0"_s); QTest::keyClicks(QApplication::focusWidget(), u",2"_s); });
    typeInto(3, [](QWidget *grid) {
        QTest::keyClicks(grid, u"0"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Period, Qt::KeypadModifier);
        QTest::keyClicks(QApplication::focusWidget(), u"15"_s);
    });
    QTest::mouseClick(dlg.Button(u"btnOK"_s), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible()) << h.messages.texts().join(u" | "_s).toStdString();
    const auto growth = [&](int category) {
        return h.scalar(u"SELECT VIVIKTOKN FROM rv_besefkk WHERE IDEFK = 1 AND IDEFKTYP = ?"_s, {category}).toDouble();
    };
    EXPECT_DOUBLE_EQ(growth(3), 0.2);
    EXPECT_DOUBLE_EQ(growth(4), 0.15);
    EXPECT_TRUE(h.messages.texts().isEmpty()) << h.messages.texts().join(u" | "_s).toStdString();
}

TEST(DigitKeys, RationEditorGridsTakeDigitsAndTheDecimalCommaOnly)
{
    {
        qlmsttest::QlmstHerd herd;
        herd.addRation(1, u"Vinter"_s);
        ErrorHandler handler;
        qlmst::TQlmstEditDlg dlg;
        dlg.SetIdQlmst(1);
        TypeKeys(dlg, dlg.ColumnGrid(), 0,
                 {{"ANDJUR", u"-"_s, false}, {"ANDJUR", u","_s, false}, {"PCFETT", u","_s, true},
                  {"PCFETT", u"-"_s, false}, {"VIAVK1", u"-"_s, false}, {"VIAVK1", u"q"_s, false}});
        dlg.reject();
        EXPECT_TRUE(herd.messages.texts().isEmpty()) << herd.messages.texts().join(u" | "_s).toStdString();
    }
    {
        udftest::UdfHerd herd;
        herd.addRation(1, u"Kvigor"_s);
        ErrorHandler handler;
        udf::TUdFstEditDlg dlg;
        dlg.Core().Limits = udftest::UdfHerd::limits();
        dlg.SetIdUdFst(1);
        dlg.show();
        QApplication::processEvents();
        TypeKeys(dlg, dlg.IntervalGrid(), 0,
                 {{"FOM", u"-"_s, false}, {"FOM", u","_s, false}, {"VITILLVXTD", u"a"_s, false},
                  {"DASTART", u"-"_s, true}});
        dlg.reject();
        EXPECT_TRUE(herd.messages.texts().isEmpty()) << herd.messages.texts().join(u" | "_s).toStdString();
    }
}
