// The desktop group itself: windows on the group's X server are managed by its
// window manager, and the mouse and keys sent through the X server reach them
// as a user's do; what the window manager did is read back from it.
#include "DesktopSession.h"

#include "platform/ui/MessageSeam.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace desktop;

// A top-level window with a line edit and a button, shown at a place of its own.
struct SmokeWindow {
    explicit SmokeWindow(const QString &title, QPoint at)
    {
        window.setWindowTitle(title);
        auto *layout = new QVBoxLayout(&window);
        edit = new QLineEdit(&window);
        button = new QPushButton(u"Fråga"_s, &window);
        layout->addWidget(edit);
        layout->addWidget(button);
        window.setGeometry(QRect(at, QSize(360, 140)));
        window.show();
    }
    QWidget window;
    QLineEdit *edit = nullptr;
    QPushButton *button = nullptr;
};

TEST(DesktopSmoke, WindowsAreManagedActivatedByAClickAndStackedAsTheWindowManagerSays)
{
    SmokeWindow first(u"Första"_s, QPoint(100, 100));
    ASSERT_TRUE(WaitShown(&first.window));
    ASSERT_TRUE(WaitActive(&first.window));
    const XWindow one = XWindowOf(&first.window);
    EXPECT_EQ(WidgetOf(one), &first.window);
    EXPECT_EQ(WindowTitle(one), u"Första"_s);
    EXPECT_EQ(ScreenGeometry(), QRect(0, 0, 1366, 768));
    // the frame holds the window, its title bar above it
    const QMargins extents = FrameExtents(one);
    EXPECT_GT(extents.top(), 0);
    EXPECT_EQ(FrameGeometry(one), WindowGeometry(one).marginsAdded(extents));

    SmokeWindow second(u"Andra"_s, QPoint(300, 160));
    ASSERT_TRUE(WaitShown(&second.window));
    ASSERT_TRUE(WaitActive(&second.window));
    const XWindow two = XWindowOf(&second.window);
    EXPECT_TRUE(StackedAbove(two, one));
    EXPECT_EQ(FocusWindow(), two);

    // a click on the part of the first window the second leaves free brings it to the front
    Click(first.edit, QPoint(10, 5));
    ASSERT_TRUE(WaitActive(&first.window));
    EXPECT_TRUE(WaitUntil([&] { return StackedAbove(one, two) && FocusWindow() == one; }));
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == first.edit; }));
}

TEST(DesktopSmoke, KeysAndTextArriveAsTypedSwedishLettersAndCombinationsToo)
{
    SmokeWindow window(u"Skriv"_s, QPoint(200, 200));
    ASSERT_TRUE(WaitShown(&window.window));
    Click(window.edit);
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == window.edit; }));
    const QString text = u"Korn ekologiskt 8-15-1, Åkerböna Ärt ö é 15 %"_s;
    Type(text);
    EXPECT_TRUE(WaitUntil([&] { return window.edit->text() == text; })) << window.edit->text().toStdString();
    // Ctrl+A and a letter: the whole text typed over
    Key(u"ctrl+a"_s);
    Type(u"x"_s);
    EXPECT_TRUE(WaitUntil([&] { return window.edit->text() == u"x"_s; })) << window.edit->text().toStdString();
    // Tab takes the focus to the button, Shift+Tab back
    Key(u"Tab"_s);
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == window.button; }));
    Key(u"shift+Tab"_s);
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == window.edit; }));
}

TEST(DesktopSmoke, AWindowDraggedByItsTitleBarMovesWithItsFrame)
{
    SmokeWindow window(u"Flytta"_s, QPoint(150, 120));
    ASSERT_TRUE(WaitShown(&window.window));
    const XWindow x = XWindowOf(&window.window);
    const QRect before = WindowGeometry(x);
    ASSERT_TRUE(DragByTitle(&window.window, QPoint(240, 130)));
    EXPECT_EQ(WindowGeometry(x), before.translated(240, 130));
    // Qt's idea of the place follows the window manager's
    EXPECT_TRUE(WaitUntil([&] { return window.window.geometry() == before.translated(240, 130); }));
    EXPECT_TRUE(WaitActive(&window.window));
}

TEST(DesktopSmoke, RealBoxesAreAnsweredInsideTheirOwnLoopAndAltF4ClosesTheActiveWindow)
{
    SmokeWindow window(u"Rutor"_s, QPoint(300, 250));
    ASSERT_TRUE(WaitShown(&window.window));
    QVector<int> results;
    QObject::connect(window.button, &QPushButton::clicked, [&] {
        results << platform::ui::MessageDlg(u"Värdet måste vara positivt."_s, platform::ui::mtError,
                                            platform::ui::mbOKOnly);
        results << platform::ui::MessageDlg(u"Spara ändringarna?"_s, platform::ui::mtConfirmation,
                                            platform::ui::mbYesNo);
    });
    ModalScript boxes;
    boxes.click(u"OK"_s).key(u"Escape"_s);
    Click(window.button);
    ASSERT_TRUE(WaitUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results, (QVector<int>{platform::ui::mrOk, platform::ui::mrNo}));
    EXPECT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.texts(), (QStringList{u"Värdet måste vara positivt."_s, u"Spara ändringarna?"_s}));
    EXPECT_EQ(boxes.open(), nullptr);
    // the window the boxes stood over has the activation back
    EXPECT_TRUE(WaitActive(&window.window));

    // Alt+F4 is the window manager's: it closes the active window
    Key(u"alt+F4"_s);
    EXPECT_TRUE(WaitUntil([&] { return !window.window.isVisible(); }));
}

} // namespace
