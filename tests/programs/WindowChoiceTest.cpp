// "Fodermedelsuppgifter" beside the herd table holding a text it refuses (an
// emptied name, a price of -5), with two other data windows open, and another
// window chosen as the user chooses one: Ctrl+Tab in the editor's field, a
// press on another window's tab, a window chosen in the menu and a menu key
// (Ctrl+Y) that opens one. Nothing closes, so each try tells the refusal in
// one box that names the way (not a close); the herd table stays the active
// window with its editor, and the text stays in its field with the keys.
// Escape there gives the text up, and the choice goes through.
#include "ProgramWindows.h"

#include "tests/support/FocusTakingMessages.h"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabBar>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace progtest;

namespace {

class WindowChoice : public ProgramWindows {
protected:
    // A press on the tab of the window with `caption`, as the frame's window receives it.
    void pressTab(const QString &caption)
    {
        QTabBar *tabs = frame().TabSet();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == caption) {
                testsupport::ClickThroughWindow(*tabs, tabs->tabRect(i).center());
                return;
            }
        ADD_FAILURE() << "no tab " << caption.toStdString();
    }
    // A command chosen in its menu by the mouse.
    void chooseInMenu(shell::TMenu menu, shell::TCmd cmd)
    {
        QMenu *shown = frame().Menu(menu);
        QAction *item = frame().Action(cmd);
        shown->popup(frame().mapToGlobal(QPoint(10, 10)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
        QTest::mouseClick(shown, Qt::LeftButton, {}, shown->actionGeometry(item).center());
    }
    static void keyInField(int key)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::ControlModifier);
    }
};

// The desktop's key scheme the program meets here (redo on Ctrl+Shift+Z): a
// line edit of a window of its own leaves Ctrl+Y to the menu's shortcut.
// Offscreen, the scheme also binds redo to Ctrl+Y, which the edit would claim.
class RedoOnCtrlShiftZ : public QObject {
public:
    RedoOnCtrlShiftZ() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        return key->key() == Qt::Key_Y && key->modifiers() == Qt::ControlModifier;
    }
};

} // namespace

TEST_F(WindowChoice, TheEditorsRefusalHoldsTheChoiceOfAnotherWindowInOneBoxNamingTheWay)
{
    testsupport::FocusTakingMessages boxes;
    const RedoOnCtrlShiftZ keyScheme;
    shell::TMainForm &f = frame();
    ASSERT_TRUE(f.OpenChildWindow(shell::wnd::Mix));
    f.RunCommand(shell::TCmd::FuncFodBdg);
    ASSERT_TRUE(f.FindChild(shell::wnd::FodBdg));
    ASSERT_TRUE(openEditor());
    settle();
    const QPointer<shell::TShellChild> table = f.FindChild(shell::wnd::HerdFeed);
    ASSERT_EQ(f.ActiveChild(), table);

    struct Text {
        const char *name;
        std::function<QLineEdit *()> field;
        QString refused;
        QString told;   // how the box begins
    };
    const Text texts[] = {
        {"the name emptied", [] { return registers::HerdFeedStuffEditForm->edtName; }, u""_s, u"Fältet 'Namn'"_s},
        {"the price -5", [] { return registers::HerdFeedStuffEditForm->dbePrice[0]; }, u"-5"_s,
         u"Optimeringspris per kg foder: värdet -5"_s},
    };
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"Ctrl+Tab", [] { keyInField(Qt::Key_Tab); }},
        {"a press on another window's tab", [this] { pressTab(u"Foderblandningar"_s); }},
        {"a window chosen in the menu", [this] { chooseInMenu(shell::TMenu::Register, shell::TCmd::RegMix); }},
        {"Ctrl+Y", [] { keyInField(Qt::Key_Y); }},
    };
    for (const Text &text : texts) {
        SCOPED_TRACE(text.name);
        const QPointer<QWidget> editor = openEditor();
        ASSERT_TRUE(editor);
        ASSERT_EQ(f.ActiveChild(), table);
        const QPointer<QLineEdit> field = text.field();
        const QString stored = field->text();
        ASSERT_NE(stored, text.refused);
        field->setFocus();
        testsupport::TypeOver(field, text.refused);
        settle();
        for (const auto &[way, choose] : ways) {
            SCOPED_TRACE(way);
            herd->messages.clear();
            choose();
            settle();
            const QStringList told = herd->messages.texts();
            ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
            EXPECT_TRUE(told.constFirst().startsWith(text.told)) << told.constFirst().toStdString();
            EXPECT_TRUE(told.constFirst().endsWith(
                u"\r\rFönstret lämnas inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s))
                << told.constFirst().toStdString();
            EXPECT_EQ(f.ActiveChild(), table);
            EXPECT_FALSE(f.FindChild(shell::wnd::Qlmst)) << "no window opened";
            ASSERT_TRUE(editor);
            EXPECT_TRUE(editor->isVisible());
            ASSERT_TRUE(field);
            EXPECT_EQ(field->text(), text.refused);
            EXPECT_EQ(QApplication::focusWidget(), field.data());
        }
        // Escape gives the text up, and the choice goes through without a word
        herd->messages.clear();
        QTest::keyClick(field, Qt::Key_Escape);
        settle();
        EXPECT_EQ(field->text(), stored);
        keyInField(Qt::Key_Tab);
        settle();
        EXPECT_TRUE(herd->messages.texts().isEmpty()) << herd->messages.texts().join(u'|').toStdString();
        EXPECT_NE(f.ActiveChild(), table);
        EXPECT_FALSE(editor && editor->isVisible());
    }
}
