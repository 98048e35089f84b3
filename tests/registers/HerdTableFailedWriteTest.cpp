// A farm price typed in the herd feedstuff table on a full disk: the failed write is told, and
// the text is not taken for a refused one: it stays in its editor, and once there is room again
// the next Enter or a click on another row writes it; a write that fails again is told again.
// Nothing typed goes without a word. The full disk is this process's limit on the size of its
// files (testsupport::FileSizeLimit), which every write of the NorFor databases meets.
#include "HerdTableWindow.h"
#include "../platform/dataset/CellTyping.h"
#include "app/shell/ShellSupport.h"
#include "platform/dataset/DataSetModel.h"
#include "tests/support/GridCells.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TypeKeys.h"

#include <functional>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

class HerdTableFailedWrite : public regtest::HerdTableWindow {
protected:
    // The disk full for this process, or with room again.
    void diskFull(bool full)
    {
        if (full)
            full_.emplace(1);
        else
            full_.reset();
    }
    std::optional<testsupport::FileSizeLimit> full_;
};

} // namespace

TEST_F(HerdTableFailedWrite, APriceTypedOnAFullDiskIsWrittenOnceThereIsRoom)
{
    const struct {
        const char *name;
        std::function<void()> again;
    } ways[] = {
        {"Enter", [] { testsupport::PressKey(Qt::Key_Return); }},
        {"a click on another row", [this] { testsupport::ClickCell(*form->Grid(), cellOf(silage, u"Price_Kg"_s)); }},
    };
    platform::ds::DataGrid *grid = showTable();
    ASSERT_TRUE(grid);
    shell::InstallDataErrorHandler();
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        herd->messages.clear();
        // the stored price is 50
        ASSERT_TRUE(celltyping::TypeIntoCell(grid, cellOf(barley, u"Price_Kg"_s).row(), u"Price_Kg"_s, u"50"_s));
        testsupport::PressKey(Qt::Key_Return);
        ASSERT_DOUBLE_EQ(storedValue(barley, u"Price_Kg"_s).toDouble(), 50);
        ASSERT_EQ(messages(), QStringList());
        // "63" Enter on a full disk: told, and kept in its editor
        diskFull(true);
        QPointer<QWidget> editor =
            celltyping::TypeIntoCell(grid, cellOf(barley, u"Price_Kg"_s).row(), u"Price_Kg"_s, u"63"_s);
        ASSERT_TRUE(editor);
        testsupport::PressKey(Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_EQ(messages().size(), 1);
        // told in the words of a full disk, though SQLite calls the write beyond the limit a write error
        EXPECT_TRUE(messages().first().startsWith(u"Disken är full."_s)) << messages().first().toStdString();
        ASSERT_TRUE(editor);
        EXPECT_EQ(celltyping::EditorText(editor), u"63"_s);
        // tried again while the disk is still full: told again, still kept
        way.again();
        QApplication::processEvents();
        EXPECT_EQ(messages().size(), 2) << messages().join(u" | "_s).toStdString();
        ASSERT_TRUE(editor);
        EXPECT_EQ(celltyping::EditorText(editor), u"63"_s);
        // room again: the same way writes it, without a word
        diskFull(false);
        editor->setFocus();
        way.again();
        QApplication::processEvents();
        EXPECT_EQ(messages().size(), 2) << messages().join(u" | "_s).toStdString();
        EXPECT_FALSE(grid->HoldsEditInProgress());
        EXPECT_DOUBLE_EQ(storedValue(barley, u"Price_Kg"_s).toDouble(), 63);
        EXPECT_DOUBLE_EQ(listed(barley, u"Price_Kg"_s).toDouble(), 63);
    }
    platform::ds::SetDataErrorHandler(nullptr);
}
