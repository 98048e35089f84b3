// Ctrl+Tab, the frame's choice of the next window, over a price the herd
// feedstuff table refuses: however fast the keys come, no window is chosen,
// the refusal is told once and the text waits in its cell with the keys, in
// the window the user sees; Escape gives it up and the next Ctrl+Tab goes on.
#include "HerdTableWindow.h"
#include "../platform/dataset/CellTyping.h"

#include "app/shell/ChildWindow.h"
#include "app/shell/ShellSupport.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/ui/MessageSeam.h"
#include "tests/support/FocusTakingMessages.h"

#include <QMdiArea>

#include <functional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// Keys that come while the first message is being told, before its box holds
// the keyboard.
class KeysUnderTheFirstBox : public platform::ui::MessagePresenter {
public:
    explicit KeysUnderTheFirstBox(std::function<void()> keys)
        : keys_(std::move(keys)), answerer_(platform::ui::setMessagePresenter(this))
    {
    }
    ~KeysUnderTheFirstBox() override { platform::ui::setMessagePresenter(answerer_); }
    KeysUnderTheFirstBox(const KeysUnderTheFirstBox &) = delete;
    KeysUnderTheFirstBox &operator=(const KeysUnderTheFirstBox &) = delete;

    int present(const platform::ui::MessageRequest &request) override
    {
        if (auto keys = std::exchange(keys_, nullptr))
            keys();
        return answerer_->present(request);
    }

private:
    std::function<void()> keys_;
    platform::ui::MessagePresenter *answerer_;
};

class HerdTableWindowSwitch : public regtest::HerdTableWindow {
protected:
    void TearDown() override
    {
        platform::ds::SetDataErrorHandler(nullptr);
        shell::UnregisterWindow(shell::wnd::MedLakt);
        HerdTableWindow::TearDown();
    }
};

void ctrlTab()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
}

} // namespace

TEST_F(HerdTableWindowSwitch, CtrlTabThreeTimesOverARefusedPriceSwitchesNothingAndTellsOnce)
{
    platform::ds::DataGrid *grid = showTable();
    ASSERT_TRUE(grid);
    shell::InstallDataErrorHandler();
    // another window behind the table in the frame
    shell::RegisterChildWindow(shell::wnd::MedLakt, [](shell::TMainForm &f) {
        auto *other = new shell::TShellChild(f, shell::wnd::MedLakt, 1);
        other->setWindowTitle(u"Laktationskurvor"_s);
        return other;
    });
    ASSERT_TRUE(frame().OpenChildWindow(shell::wnd::MedLakt));
    frame().MdiArea()->setActiveSubWindow(form->SubWindow());
    QApplication::processEvents();
    ASSERT_EQ(frame().ActiveChild(), form.data());

    const QVariant price = listed(barley, u"Price_Kg"_s);
    testsupport::FocusTakingMessages box;
    const QPointer<QWidget> editor =
        celltyping::TypeIntoCell(grid, cellOf(barley, u"Price_Kg"_s).row(), u"Price_Kg"_s, u"-5"_s);
    ASSERT_TRUE(editor);
    herd->messages.clear();
    {
        // the second and third Ctrl+Tab come while the refusal of the first is told
        KeysUnderTheFirstBox keys([] {
            ctrlTab();
            ctrlTab();
        });
        ctrlTab();
        QApplication::processEvents();
    }
    EXPECT_EQ(herd->messages.count(), 1) << herd->messages.texts().join(u'|').toStdString();
    EXPECT_EQ(frame().ActiveChild(), form.data());
    ASSERT_TRUE(editor);
    EXPECT_EQ(celltyping::EditorText(editor), u"-5"_s);
    EXPECT_EQ(QApplication::focusWidget(), editor.data());
    EXPECT_EQ(listed(barley, u"Price_Kg"_s), price);

    // Escape gives the text up; Ctrl+Tab then chooses the other window without a word
    QTest::keyClick(editor, Qt::Key_Escape);
    herd->messages.clear();
    ctrlTab();
    QApplication::processEvents();
    EXPECT_TRUE(herd->messages.texts().isEmpty()) << herd->messages.texts().join(u'|').toStdString();
    EXPECT_EQ(frame().ActiveChildClass(), shell::wnd::MedLakt);
    EXPECT_EQ(listed(barley, u"Price_Kg"_s), price);
}
