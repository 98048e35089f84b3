// The window guards: a pause of the wait cursor for a message, and controls
// disabled while work runs.
#include "platform/ui/DisabledWhileBusy.h"
#include "platform/ui/WaitCursor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <stdexcept>

using namespace platform::ui;

namespace {
Qt::CursorShape shownCursor()
{
    return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
}
} // namespace

// A pause shows the normal cursor over whoever set the wait cursor and gives
// it back when it ends, also when the work leaves by an exception; without a
// wait cursor it leaves the cursor alone.
TEST(WaitCursorPause, ShowsTheNormalCursorAndGivesTheWaitCursorBack)
{
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        WaitCursor::Pause nothingToPause;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    {
        WaitCursor caller;
        WaitCursor busy(Qt::BusyCursor);
        try {
            WaitCursor::Pause normal;
            EXPECT_EQ(shownCursor(), Qt::ArrowCursor);
            throw std::runtime_error("fel");
        } catch (const std::runtime_error &) {
        }
        EXPECT_EQ(shownCursor(), Qt::BusyCursor);
        busy.restore();
        {
            WaitCursor::Pause normal;
            EXPECT_EQ(shownCursor(), Qt::ArrowCursor);
        }
        EXPECT_EQ(shownCursor(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A wait no caller planned (a write waiting for another program's lock) shows
// the wait cursor until the program is idle again; a message over it (its
// pause) keeps the normal cursor, and the wait cursor goes once the message's
// work is done. Under a cursor of the program's own it changes nothing.
TEST(WaitCursorUntilIdle, ShowsTheWaitUntilTheProgramIsIdle)
{
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    WaitCursor::UntilIdle();
    WaitCursor::UntilIdle();
    EXPECT_EQ(shownCursor(), Qt::WaitCursor);
    {
        WaitCursor::Pause normal;
        QApplication::processEvents();
        EXPECT_EQ(shownCursor(), Qt::ArrowCursor);
    }
    EXPECT_EQ(shownCursor(), Qt::WaitCursor);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::overrideCursor() == nullptr; }));
    {
        WaitCursor busy(Qt::BusyCursor);
        WaitCursor::UntilIdle();
        EXPECT_EQ(shownCursor(), Qt::BusyCursor);
        QApplication::processEvents();
        EXPECT_EQ(shownCursor(), Qt::BusyCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Only what the guard disabled comes back; a control already disabled, or
// deleted during the work, is left alone; an exception re-enables as well.
TEST(DisabledWhileBusy, ReEnablesWhatItDisabled)
{
    QWidget window;
    auto *list = new QPushButton(&window);
    auto *ok = new QPushButton(&window);
    auto *off = new QPushButton(&window);
    auto *gone = new QPushButton(&window);
    off->setEnabled(false);
    QAction calc(&window), save(&window);
    save.setEnabled(false);

    try {
        DisabledWhileBusy busy({list, ok, off, gone}, {&calc, &save});
        EXPECT_FALSE(list->isEnabled());
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_FALSE(calc.isEnabled());
        delete gone;
        throw std::runtime_error("fel");
    } catch (const std::runtime_error &) {
    }
    EXPECT_TRUE(list->isEnabled());
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_FALSE(off->isEnabled());
    EXPECT_TRUE(calc.isEnabled());
    EXPECT_FALSE(save.isEnabled());

    // a control inside a disabled parent is its own: it is enabled again
    window.setEnabled(false);
    {
        DisabledWhileBusy busy({list});
    }
    window.setEnabled(true);
    EXPECT_TRUE(list->isEnabled());
}
