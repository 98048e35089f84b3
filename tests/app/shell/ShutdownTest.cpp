// Shutdown: the closing question, closing order, the exit backup and its
// switch, the window placement kept for the next start.
#include "ShellFakes.h"
#include "ShellTestEnv.h"

#include "app/shell/HerdServices.h"
#include "app/shell/MainWindow.h"
#include "platform/core/IniFile.h"
#include "platform/ui/FormGeometry.h"
#include "app/shell/ShellSupport.h"
#include "platform/ui/ScriptedMessages.h"
#include "tests/platform/dataset/CellTyping.h"
#include "tests/support/FocusTakingMessages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

using namespace shell;
using namespace shelltest;
using namespace Qt::Literals::StringLiterals;

namespace {

// A data window that records its closing into a shared log.
class ClosingChild : public FakeChild {
public:
    ClosingChild(TMainForm &f, const QString &cls, QStringList *closed)
        : FakeChild(f, cls, 1, 0x0200, 0, nullptr, cls), closed_(closed)
    {
    }
    bool FormCloseQuery() override
    {
        *closed_ << ChildClass() + (DbGlobals->CurBesConnected() ? u" (herd open)"_s : QString());
        return true;
    }

private:
    QStringList *closed_;
};

class Shutdown : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(env.AddHerd(7, 123, u"Testgården"_s));
        ASSERT_TRUE(herd::OpenHerd(*Globals, 7, 123, true));
        frame = std::make_unique<TMainForm>();
        frame->show();
        for (const QString &cls : {wnd::Qlmst, wnd::Efk})
            RegisterChildWindow(cls, [this, cls](TMainForm &f) { return new ClosingChild(f, cls, &closed); });
        frame->OpenChildWindow(wnd::Qlmst);
        frame->OpenChildWindow(wnd::Efk);
        ProcessPendingMessages();
    }
    void TearDown() override
    {
        frame.reset();
        ClearWindowRegistry();
    }
    QStringList backups() const
    {
        return QDir(Globals->BackupPath()).entryList({u"*.bak"_s}, QDir::Files, QDir::Name);
    }

    ShellDbEnv env;
    GlobalsEnv globals{env.dir.path(), env.host.settings.DbHostName};
    platform::ui::ScriptedMessages messages;
    std::unique_ptr<TMainForm> frame;
    QStringList closed;
};

} // namespace

TEST_F(Shutdown, NoKeepsEverythingOpen)
{
    messages.answer(platform::ui::mrNo);
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(messages.texts(), QStringList{u" Avsluta Quelmira ? "_s});
    EXPECT_EQ(frame->Children().size(), 2);
    EXPECT_TRUE(env.db.CurBesConnected());
    EXPECT_TRUE(closed.isEmpty());
}

TEST_F(Shutdown, YesClosesWindowsThenDatabasesThenBacksUpTheMarkedHerds)
{
    env.db.CommonConnection->exec(u"UPDATE rv_besreg SET KDAPPL3 = 1 WHERE IDBESNR = 123"_s);
    messages.answer(platform::ui::mrYes);
    EXPECT_TRUE(frame->close());
    ProcessPendingMessages();
    // Each window closed while the herd database was still open.
    EXPECT_EQ(closed, (QStringList{u"TEfkForm (herd open)"_s, u"TQlmstForm (herd open)"_s}));
    EXPECT_FALSE(env.db.CurBesConnected());
    EXPECT_FALSE(env.db.CommonConnection && env.db.CommonConnection->isOpen());
    const QStringList files = backups();
    EXPECT_EQ(files.filter(u"master"_s).size(), 1) << files.join(u", "_s).toStdString();
    EXPECT_EQ(files.filter(u"Gemensam"_s).size(), 1) << files.join(u", "_s).toStdString();
    EXPECT_EQ(files.filter(u"07000123"_s).size(), 1) << files.join(u", "_s).toStdString();
}

TEST_F(Shutdown, NoExitBackupWithParam1)
{
    Globals->Param1 = true;
    messages.answer(platform::ui::mrYes);
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(Shutdown, AnUnmarkedHerdIsNotBackedUp)
{
    env.db.CommonConnection->exec(u"UPDATE rv_besreg SET KDAPPL3 = 0"_s);
    messages.answer(platform::ui::mrYes);
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(backups().filter(u"07000123"_s).isEmpty());
}

TEST_F(Shutdown, PlacementIsKeptForTheNextStart)
{
    frame->setGeometry(40, 50, 900, 640);
    ProcessPendingMessages();
    const QRect shown = frame->geometry();
    messages.answer(platform::ui::mrYes);
    frame->close();
    frame.reset();
    const platform::IniFile ini(Globals->IniFileName, platform::IniFile::Mode::WriteThrough);
    EXPECT_FALSE(ini.ReadBool(u"Fönster"_s, u"Maximized"_s, true));
    EXPECT_EQ(ini.ReadInteger(u"Fönster"_s, u"Width"_s, 0), shown.width());
    EXPECT_EQ(ini.ReadInteger(u"Fönster"_s, u"Height"_s, 0), shown.height());
    EXPECT_EQ(ini.ReadInteger(u"Fönster"_s, u"Left"_s, -1), shown.left());

    // The next window takes the placement (on a screen that holds it).
    platform::ui::SetScreenArea({0, 0, 1366, 768});
    TMainForm next;
    next.RestorePlacement();
    EXPECT_EQ(next.geometry().size(), shown.size());
    platform::ui::SetScreenArea({});
}

TEST_F(Shutdown, AStoredPlacementComesBackInsideTheScreen)
{
    // a 1366 x 768 screen with a panel of 32 pixels at its top
    const QRect area(0, 32, 1366, 736);
    platform::ui::SetScreenArea(area);
    // the window's bounds and its bounds with the frame, from a stored placement
    const auto restored = [](const QRect &stored) {
        {
            platform::IniFile ini(Globals->IniFileName, platform::IniFile::Mode::WriteThrough);
            ini.WriteBool(u"Fönster"_s, u"Maximized"_s, false);
            ini.WriteInteger(u"Fönster"_s, u"Top"_s, stored.top());
            ini.WriteInteger(u"Fönster"_s, u"Height"_s, stored.height());
            ini.WriteInteger(u"Fönster"_s, u"Left"_s, stored.left());
            ini.WriteInteger(u"Fönster"_s, u"Width"_s, stored.width());
        }
        TMainForm next;
        next.RestorePlacement();
        return std::pair{next.geometry(), next.frameGeometry()};
    };
    // larger than the screen: the window fills it
    auto [bounds, frame] = restored({40, 50, 1600, 1000});
    EXPECT_EQ(frame, area);
    // beyond the right and bottom edges, or above and left of the screen: moved in, its size kept
    std::tie(bounds, frame) = restored({900, 500, 800, 600});
    EXPECT_EQ(bounds.size(), QSize(800, 600));
    EXPECT_EQ(frame.bottomRight(), area.bottomRight());
    std::tie(bounds, frame) = restored({-200, 0, 800, 600});
    EXPECT_EQ(bounds.size(), QSize(800, 600));
    EXPECT_EQ(frame.topLeft(), area.topLeft());
    // inside: as it was stored
    std::tie(bounds, frame) = restored({40, 50, 900, 640});
    EXPECT_EQ(bounds, QRect(40, 50, 900, 640));
    platform::ui::SetScreenArea({});
}

TEST_F(Shutdown, AMaximisedRunKeepsTheMaximisedBounds)
{
    frame->setGeometry(40, 50, 300, 200);
    ProcessPendingMessages();
    frame->showMaximized();
    ProcessPendingMessages();
    const QRect shown = frame->geometry();
    ASSERT_NE(shown.size(), QSize(300, 200));
    messages.answer(platform::ui::mrYes);
    frame->close();
    frame.reset();
    const platform::IniFile ini(Globals->IniFileName, platform::IniFile::Mode::WriteThrough);
    EXPECT_TRUE(ini.ReadBool(u"Fönster"_s, u"Maximized"_s, false));
    EXPECT_EQ(ini.ReadInteger(u"Fönster"_s, u"Width"_s, 0), shown.width());
    EXPECT_EQ(ini.ReadInteger(u"Fönster"_s, u"Height"_s, 0), shown.height());
    EXPECT_EQ(ini.ReadInteger(u"Fönster"_s, u"Top"_s, -1), shown.top());
}

// A write the database failed, waiting in a window's grid while another
// window is in front: Arkiv > Avsluta tries it again through the window, tells
// its failure once, in a box that says the program stays and how the text is
// left, and holds the program without the question, that window in front with
// the keys in the text. Once the database takes writes again, Avsluta writes
// it, asks, and Ja ends the program.
TEST_F(Shutdown, AFailedWriteWaitingInAGridIsTriedAgainAndToldOnce)
{
    InstallDataErrorHandler();
    struct HandlerBack {
        ~HandlerBack() { platform::ds::SetDataErrorHandler(nullptr); }
    } handlerBack;
    QStringList stored;
    RegisterChildWindow(wnd::UdFst, [&stored](TMainForm &f) { return new GridChild(f, wnd::UdFst, stored); });
    auto *window = static_cast<GridChild *>(frame->OpenChildWindow(wnd::UdFst));
    ASSERT_TRUE(window);
    ProcessPendingMessages();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    testsupport::FocusTakingMessages box;
    window->failWrites = true;
    const QPointer<QWidget> editor = celltyping::TypeIntoCell(window->grid, 0, u"GIVA"_s, u"12"_s);
    ASSERT_TRUE(editor);
    messages.pressEnter();
    QTest::keyClick(editor, Qt::Key_Return);
    ProcessPendingMessages();
    ASSERT_EQ(messages.count(), 1);
    const QStringList held{messages.at(0).text + u"\r\rQuelmira avslutas inte förrän värdet är sparat. Tryck Esc i fältet "
                                                 u"för att lämna det osparat."_s};
    frame->MdiArea()->setActiveSubWindow(frame->FindChild(wnd::Efk)->SubWindow());
    ProcessPendingMessages();
    ASSERT_EQ(frame->ActiveChildClass(), wnd::Efk);

    for (int time = 1; time <= 2; ++time) {
        messages.clear();
        messages.pressEnter();
        const int tried = window->writes;
        frame->Action(TCmd::FileExit)->trigger();
        ProcessPendingMessages();
        EXPECT_EQ(messages.texts(), held) << time;
        EXPECT_EQ(window->writes, tried + 1);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(frame->ActiveChild(), window);
        ASSERT_TRUE(editor);
        EXPECT_EQ(celltyping::EditorText(editor), u"12"_s);
        EXPECT_EQ(QApplication::focusWidget(), editor);
    }
    EXPECT_TRUE(closed.isEmpty()) << closed.join(u'|').toStdString();

    window->failWrites = false;
    messages.clear();
    messages.answer(platform::ui::mrYes);
    frame->Action(TCmd::FileExit)->trigger();
    ProcessPendingMessages();
    EXPECT_EQ(messages.texts(), QStringList{u" Avsluta Quelmira ? "_s});
    EXPECT_EQ(stored, QStringList{u"TUdFstForm 12"_s});
    EXPECT_FALSE(frame->isVisible());
}

// A window whose settling tells why its record was left as it was and lets the
// quit go on: its box says nothing of a way out, alone (the question follows)
// or before the box of another window's amount that the database failed to
// write, which holds the quit and alone says how the program is left.
TEST_F(Shutdown, OnlyTheBoxOfTheTextThatHoldsTheQuitSaysTheWayOut)
{
    InstallDataErrorHandler();
    const auto handlerBack = qScopeGuard([] { platform::ds::SetDataErrorHandler(nullptr); });
    const QString told = u"Posten kunde inte sparas."_s;
    struct TellingChild : FakeChild {
        TellingChild(TMainForm &f, QString text)
            : FakeChild(f, wnd::FodBdg, 1, 0x0200, 0, nullptr, wnd::FodBdg), text(std::move(text))
        {
        }
        bool SettleBeforeClose() override
        {
            ShellMessage(text, smInformation);
            return true;
        }
        QString text;
    };
    QStringList stored;
    RegisterChildWindow(wnd::FodBdg, [told](TMainForm &f) { return new TellingChild(f, told); });
    RegisterChildWindow(wnd::UdFst, [&stored](TMainForm &f) { return new GridChild(f, wnd::UdFst, stored); });
    auto *grids = static_cast<GridChild *>(frame->OpenChildWindow(wnd::UdFst));
    ASSERT_TRUE(grids);
    ProcessPendingMessages();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    testsupport::FocusTakingMessages box;
    const QString quitHeld =
        u"\r\rQuelmira avslutas inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s;
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "a failed write behind" : "nothing held");
        QPointer<QWidget> editor;
        QString failure;
        if (held) {
            frame->MdiArea()->setActiveSubWindow(grids->SubWindow());
            grids->failWrites = true;
            editor = celltyping::TypeIntoCell(grids->grid, 0, u"GIVA"_s, u"12"_s);
            ASSERT_TRUE(editor);
            messages.clear();
            messages.pressEnter();
            QTest::keyClick(editor, Qt::Key_Return);
            ProcessPendingMessages();
            ASSERT_EQ(messages.count(), 1);
            failure = messages.at(0).text;
        }
        TShellChild *telling = frame->OpenChildWindow(wnd::FodBdg);
        ProcessPendingMessages();
        ASSERT_EQ(frame->ActiveChild(), telling);
        messages.clear();
        messages.pressEnter();
        if (held)
            messages.pressEnter();
        else
            messages.answer(platform::ui::mrNo);
        frame->Action(TCmd::FileExit)->trigger();
        ProcessPendingMessages();
        const QStringList shown = held ? QStringList{told, failure + quitHeld} : QStringList{told, u" Avsluta Quelmira ? "_s};
        EXPECT_EQ(messages.texts(), shown);
        EXPECT_TRUE(frame->isVisible());
        if (held) {
            EXPECT_EQ(frame->ActiveChild(), grids);
            ASSERT_TRUE(editor);
            EXPECT_EQ(QApplication::focusWidget(), editor.data());
            QTest::keyClick(editor, Qt::Key_Escape);
        }
    }
    EXPECT_TRUE(stored.isEmpty()) << stored.join(u'|').toStdString();
}
