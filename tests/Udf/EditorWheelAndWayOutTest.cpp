// The two ration editors under the wheel and on the way out: a wheel notch
// over any of their combo boxes while the focus is in the grid of rows changes
// nothing, and OK then stores the ration as it was; Avbryt, Escape and the
// close button over a refused number (99999 animals) in the grid close them
// (Escape once it has undone the cell), without the refusal, storing nothing.

#include "../Qlmst/QlmstHerd.h"
#include "../platform/dataset/CellTyping.h"
#include "UdfHerd.h"

#include "Qlmst/QlmstEdit.h"
#include "Udf/UdfEdit.h"
#include "app/shell/ShellSupport.h"
#include "platform/dataset/DataGrid.h"
#include "tests/support/TableImage.h"
#include "tests/support/TypeKeys.h"
#include "tests/support/CloseButton.h"
#include "tests/support/WheelNotch.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

struct WayOutErrors {
    WayOutErrors() { shell::InstallDataErrorHandler(); }
    ~WayOutErrors() { platform::ds::SetDataErrorHandler(nullptr); }
};

// One of the two editors over a herd with one ration, shown and active.
struct WayOutEditor {
    virtual ~WayOutEditor() = default;
    QDialog &dialog() { return *dlg; }
    platform::ds::DataGrid *rows() const { return grid; }
    static QString intervalField() { return u"ANDJUR"_s; }
    // the ration's header, rows and amounts as stored
    QStringList image() { return testsupport::TableImages(env->herdDb(), tables); }
    QStringList messages() const { return env->messages.texts(); }
    QVariant scalar(const QString &sql) { return env->herdScalar(sql); }

protected:
    void show(herdtest::HerdEnv &herd, QDialog *dialog, platform::ds::DataGrid *rowsGrid, const QStringList &stored)
    {
        env = &herd;
        dlg = dialog;
        grid = rowsGrid;
        tables = stored;
        dlg->show();
        dlg->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
    }

private:
    herdtest::HerdEnv *env = nullptr;
    QDialog *dlg = nullptr;
    platform::ds::DataGrid *grid = nullptr;
    QStringList tables;
};

struct WayOutTypeRation : WayOutEditor {
    qlmsttest::QlmstHerd herd;
    WayOutErrors handler;
    std::unique_ptr<qlmst::TQlmstEditDlg> dlg;
    WayOutTypeRation()
    {
        herd.addRation(1, u"Vinter"_s);
        dlg = std::make_unique<qlmst::TQlmstEditDlg>();
        dlg->SetIdQlmst(1);
        show(herd, dlg.get(), dlg->ColumnGrid(), {u"rv_bestyp"_s, u"rv_bestypk"_s, u"rv_besqlm"_s, u"rv_besqlmk"_s});
    }
};

struct WayOutYoungStock : WayOutEditor {
    udftest::UdfHerd herd;
    WayOutErrors handler;
    std::unique_ptr<udf::TUdFstEditDlg> dlg;
    WayOutYoungStock()
    {
        herd.addRation(1, u"Kvigor"_s);
        dlg = std::make_unique<udf::TUdFstEditDlg>();
        dlg->Core().Limits = udftest::UdfHerd::limits();
        dlg->SetIdUdFst(1);
        show(herd, dlg.get(), dlg->IntervalGrid(), {u"rv_besudf"_s, u"rv_besudfk"_s, u"rv_besudff"_s, u"rv_besudffk"_s});
    }
};

std::unique_ptr<WayOutEditor> openEditor(bool youngStock)
{
    if (youngStock)
        return std::make_unique<WayOutYoungStock>();
    return std::make_unique<WayOutTypeRation>();
}

const char *editorName(bool youngStock) { return youngStock ? "young-stock editor" : "type-ration editor"; }

} // namespace

TEST(EditorWheelAndWayOut, NoComboOfTheEditorsMovesByTheWheelAndOkStoresTheRationAsItWas)
{
    for (const bool youngStock : {false, true}) {
        std::unique_ptr<WayOutEditor> e = openEditor(youngStock);
        const QStringList before = e->image();
        ASSERT_FALSE(before.isEmpty());
        int combos = 0;
        EXPECT_EQ(testsupport::CombosMovedByTheWheel(&e->dialog(), e->rows(), &combos), QStringList())
            << editorName(youngStock);
        EXPECT_GE(combos, 3) << editorName(youngStock);
        QTest::mouseClick(e->dialog().findChild<QPushButton *>(u"btnOK"_s), Qt::LeftButton);
        EXPECT_EQ(e->dialog().result(), int(QDialog::Accepted)) << e->messages().join(u" | "_s).toStdString();
        EXPECT_EQ(e->image(), before) << editorName(youngStock);
    }
}

TEST(EditorWheelAndWayOut, AvbrytEscapeAndTheCloseButtonLeaveARefusedCellAtTheFirstPress)
{
    enum class Way { Avbryt, Escape, CloseButton };
    const struct {
        const char *name;
        Way way;
        bool refusedFirst;   // Tab showed the refusal before
    } ways[] = {
        {"Avbryt", Way::Avbryt, false},      {"Avbryt after the refusal", Way::Avbryt, true},
        {"Escape", Way::Escape, false},      {"Escape after the refusal", Way::Escape, true},
        {"the close button", Way::CloseButton, true},
    };
    for (const bool youngStock : {false, true})
        for (const auto &w : ways) {
            std::unique_ptr<WayOutEditor> e = openEditor(youngStock);
            const QStringList before = e->image();
            QWidget *editor = celltyping::TypeIntoCell(e->rows(), 0, e->intervalField(), u"99999"_s);
            ASSERT_TRUE(editor) << editorName(youngStock) << " " << w.name;
            if (w.refusedFirst) {
                QTest::keyClick(editor, Qt::Key_Tab);
                ASSERT_EQ(e->messages().size(), 1) << editorName(youngStock) << " " << w.name;
            }
            const qsizetype shown = e->messages().size();
            if (w.way == Way::Avbryt)
                QTest::mouseClick(e->dialog().findChild<QPushButton *>(u"btnCancel"_s), Qt::LeftButton);
            else if (w.way == Way::Escape) {
                // the first Escape undoes the cell and the editor stays; the second leaves
                QTest::keyClick(editor, Qt::Key_Escape);
                EXPECT_TRUE(e->dialog().isVisible()) << editorName(youngStock) << " " << w.name;
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            } else
                testsupport::PressCloseButton(&e->dialog());
            EXPECT_FALSE(e->dialog().isVisible()) << editorName(youngStock) << " " << w.name;
            EXPECT_EQ(e->dialog().result(), int(QDialog::Rejected)) << editorName(youngStock) << " " << w.name;
            EXPECT_EQ(e->messages().size(), shown) << editorName(youngStock) << " " << w.name;
            EXPECT_EQ(e->image(), before) << editorName(youngStock) << " " << w.name;
        }
}

// Escape meant for one cell undoes that cell only: a value typed with Enter
// in another cell of the row stays, the editor stays open, and OK stores it.
TEST(EditorWheelAndWayOut, EscapeInACellUndoesThatCellAndOkStoresTheRest)
{
    const struct {
        bool youngStock;
        const char *kept;
        const char *undone;
        QString undoneText;
        QString table, key;
        QVariant keptValue, undoneStored;
    } cases[] = {
        {false, "ANDJUR", "PCPROT", u"3,6"_s, u"rv_bestypk"_s, u"IDQLMST = 1 AND IDQLMSTK = 1"_s, 25, 3.4},
        {true, "ANDJUR", "VITILLVXTD", u"650"_s, u"rv_besudfk"_s, u"IDUDFST = 1 AND IDUDFSTK = 1"_s, 25, 800},
    };
    for (const auto &c : cases) {
        std::unique_ptr<WayOutEditor> e = openEditor(c.youngStock);
        platform::ds::DataGrid *grid = e->rows();
        auto cell = [&](const char *field) {
            grid->setFocus();
            grid->setCurrentIndex(grid->Model()->index(0, grid->Model()->ColumnOfField(QLatin1String(field))));
        };
        cell(c.kept);
        testsupport::TypeKeys(u"25\n"_s);
        cell(c.undone);
        testsupport::TypeKeys(c.undoneText);
        ASSERT_TRUE(grid->HoldsEditInProgress()) << editorName(c.youngStock);
        testsupport::PressKey(Qt::Key_Escape);
        EXPECT_TRUE(e->dialog().isVisible()) << editorName(c.youngStock);
        EXPECT_FALSE(grid->HoldsEditInProgress()) << editorName(c.youngStock);
        EXPECT_EQ(e->messages(), QStringList()) << editorName(c.youngStock);
        QTest::mouseClick(e->dialog().findChild<QPushButton *>(u"btnOK"_s), Qt::LeftButton);
        EXPECT_EQ(e->dialog().result(), int(QDialog::Accepted)) << e->messages().join(u" | "_s).toStdString();
        auto stored = [&](const char *field) {
            return e->scalar(u"SELECT "_s + QLatin1String(field) + u" FROM "_s + c.table + u" WHERE "_s + c.key);
        };
        EXPECT_EQ(stored(c.kept).toInt(), c.keptValue.toInt()) << editorName(c.youngStock);
        EXPECT_DOUBLE_EQ(stored(c.undone).toDouble(), c.undoneStored.toDouble()) << editorName(c.youngStock);
    }
}

// Enter on a cell of the rows grid with no editor open, on every cell of the
// first row (read-only ones too), neither opens nor changes anything and
// leaves the editor open: it never presses OK.
TEST(EditorWheelAndWayOut, EnterOnAGridCellLeavesTheEditorOpenAndChangesNothing)
{
    for (const bool youngStock : {false, true}) {
        std::unique_ptr<WayOutEditor> e = openEditor(youngStock);
        const QStringList before = e->image();
        platform::ds::DataGrid *grid = e->rows();
        for (int column = 0; column < grid->ColumnCount(); ++column) {
            grid->setFocus();
            grid->setCurrentIndex(grid->Model()->index(0, column));
            testsupport::PressKey(Qt::Key_Return);
            EXPECT_TRUE(e->dialog().isVisible()) << editorName(youngStock) << " " << column;
            EXPECT_FALSE(grid->HoldsEditInProgress()) << editorName(youngStock) << " " << column;
        }
        EXPECT_EQ(e->dialog().result(), 0) << editorName(youngStock);
        EXPECT_EQ(e->messages(), QStringList()) << editorName(youngStock);
        QTest::mouseClick(e->dialog().findChild<QPushButton *>(u"btnCancel"_s), Qt::LeftButton);
        EXPECT_EQ(e->image(), before) << editorName(youngStock);
    }
}

// Tab across the young-stock intervals, fast and slow: the read-only start
// ages and the start dates after the first are passed, so that each value
// lands in the column it was typed for, row after row.
TEST(EditorWheelAndWayOut, TabAcrossTheIntervalsPutsEachValueInItsColumn)
{
    for (const int pauseMs : {0, 30}) {
        WayOutYoungStock e;
        platform::ds::DataGrid *grid = e.rows();
        grid->setFocus();
        grid->setCurrentIndex(grid->Model()->index(0, grid->Model()->ColumnOfField(u"FOM"_s)));
        // per interval: from, to (weights as stored), growth, animals
        testsupport::TypeKeys(u"100\t199\t820\t12\t200\t299\t830\t11\t"_s, pauseMs);
        TDataSet &k = e.dlg->Core().BesUdfK;
        QStringList rows;
        for (int row = 0; row < 3; ++row) {
            QStringList values;
            for (const QString &field : {u"FOM"_s, u"TOM"_s, u"VITILLVXTD"_s, u"ANDJUR"_s})
                values << k.BufferText(row, k.FieldByName(field));
            rows << values.join(u' ');
        }
        EXPECT_EQ(rows, QStringList({u"100 199 820 12"_s, u"200 299 830 11"_s, u"300 399 800 10"_s})) << pauseMs;
        EXPECT_EQ(e.messages(), QStringList()) << pauseMs;
        // the third interval's first typed cell is the next one Tab reached
        EXPECT_EQ(grid->currentIndex(), grid->Model()->index(2, grid->Model()->ColumnOfField(u"FOM"_s))) << pauseMs;
    }
}
