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
