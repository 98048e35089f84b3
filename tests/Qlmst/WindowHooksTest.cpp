// The data module's list hooks and the windows that register handlers on them:
// the herd table, the mixture window, the feedstuff editor over either list
// (opened from its list or switched by the mixture window's "Redigera") and
// the NorFor table's view, closed in every order, and the type-ration window
// opened afterwards to make a mixture of a level. A window's handlers end with
// the window: the lists move after each close with nothing of a closed window
// running, no window forgets to take its handlers off and no open window holds
// one on a list it does not show. The editor follows the mixture list of a
// mixture window opened again, which opens with each row's name beside its values.

#include "RationWindowEnv.h"

#include "Qlmst/CreateFeedMixture.h"
#include "Qlmst/QlmstForm.h"
#include "registers/FeedMixtureForm.h"
#include "registers/HerdFeedStuffEditForm.h"
#include "registers/HerdFeedStuffForm.h"
#include "registers/NorForFeedStuffForm.h"
#include "tests/norfor/ModuleHooks.h"
#include "tests/support/TypeKeys.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace shell;

namespace {

// How a window is opened, in the order a case opens them.
enum class Open { Table, EditorFromTable, Mixtures, Redigera, NorFor, View };
// The windows a case closes.
enum class Win { Table, Mixtures, Editor, NorFor, View };

const char *nameOf(Win w)
{
    switch (w) {
    case Win::Table: return "herd table";
    case Win::Mixtures: return "mixture window";
    case Win::Editor: return "editor";
    case Win::NorFor: return "NorFor table";
    case Win::View: return "NorFor view";
    }
    return "";
}

class WindowHooks : public rationwindowtest::RationWindowEnv {
protected:
    void SetUp() override
    {
        RationWindowEnv::SetUp();
        addWinterRation();
        ASSERT_TRUE(data->LoadNorForFeedStuffs(true));
        qlmst::SetNewMixtureAsker([this](QWidget *, qlmst::TNewMixtureChoice &c) {
            ++made_;
            c = {made_, u"Nivå %1"_s.arg(made_), 10};
            return true;
        });
        // the mixture the mixture window's "Redigera" shows
        ASSERT_TRUE(mixtureFromLevel());
    }
    void TearDown() override
    {
        qlmst::SetNewMixtureAsker({});
        RationWindowEnv::TearDown();
    }
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    // The type-ration window opened on "Vinter", "Skapa foderblandning" on level 1 (5 kg
    // of every feed) and the window closed again: true when the mixture list has one more
    // mixture.
    bool mixtureFromLevel()
    {
        auto *rations = openAtScreenSize<qlmst::TQlmstForm>(TCmd::FuncQlmst, wnd::Qlmst, 1);
        if (!rations)
            return false;
        platform::ds::DataSet &rows = rations->Core().BesQlm;
        for (rows.First(); !rows.Eof(); rows.Next())
            if (rows.FieldByName(u"VIGIVA1"_s).AsFloat() != 5) {
                rows.Edit();
                rows.FieldByName(u"VIGIVA1"_s).SetAsFloat(5);
                rows.Post();
            }
        rations->EnterColumn(true, u"VIGIVA1"_s);
        const int before = data->cdsFeedMixtures.RecordCount();
        frame().CreateFeedMixBtnClick();
        settle();
        const bool made = data->cdsFeedMixtures.RecordCount() == before + 1;
        frame().CloseChild(rations);
        ProcessPendingMessages();
        return made && !frame().FindChild(wnd::Qlmst);
    }

    void open(Open how)
    {
        switch (how) {
        case Open::Table:
            windows[Win::Table] = frame().OpenChildWindow(wnd::HerdFeed);
            ASSERT_TRUE(data->cdsHerdFeedStuffs.Locate(u"FormattedFeedStuffID"_s, feeds.first()));
            break;
        case Open::EditorFromTable:
            qobject_cast<registers::THerdFeedStuffForm *>(windows[Win::Table].data())->EditFormClick();
            windows[Win::Editor] = registers::HerdFeedStuffEditForm.data();
            break;
        case Open::Mixtures: windows[Win::Mixtures] = frame().OpenChildWindow(wnd::Mix); break;
        case Open::Redigera:
            qobject_cast<registers::TFeedMixtureForm *>(windows[Win::Mixtures].data())->EditFormClick();
            windows[Win::Editor] = registers::HerdFeedStuffEditForm.data();
            ASSERT_TRUE(windows[Win::Editor]);
            ASSERT_EQ(registers::HerdFeedStuffEditForm->DataMode(), 1);
            break;
        case Open::NorFor: windows[Win::NorFor] = frame().OpenChildWindow(wnd::NorForFeed); break;
        case Open::View:
            qobject_cast<registers::TNorForFeedStuffForm *>(windows[Win::NorFor].data())->ViewFormClick();
            windows[Win::View] = registers::NorForFeedStuffViewForm.data();
            break;
        }
        settle();
        EXPECT_EQ(misplaced(), QStringList()) << "after opening " << int(how);
    }
    // "Slot: window" for each handler an open window holds on a list it does not show: the
    // herd table's on the herd list, the mixture window's on the mixture list, the NorFor
    // windows' on the NorFor list, the editor's on the list of its mode (and its two checks
    // of the herd feedstuff's edits).
    QStringList misplaced() const
    {
        QStringList wrong;
        for (const auto &[w, window] : windows) {
            if (!window || !window->isVisible())
                continue;
            QStringList lists;
            switch (w) {
            case Win::Table: lists = {u"OnHerdFeedStuffs"_s}; break;
            case Win::Mixtures: lists = {u"OnFeedMixtures"_s}; break;
            case Win::NorFor:
            case Win::View: lists = {u"OnNorForFeedStuffs"_s}; break;
            case Win::Editor:
                lists = {u"OnHerdFeedStuffBeforeEdit"_s, u"OnHerdParameterValuesBeforeEdit"_s,
                         registers::HerdFeedStuffEditForm->DataMode() == 1 ? u"OnFeedMixtures"_s
                                                                          : u"OnHerdFeedStuffs"_s};
                break;
            }
            for (const QString &slot : nfdtest::SlotsOf(*data, window))
                if (std::none_of(lists.begin(), lists.end(), [&](const QString &l) { return slot.startsWith(l); }))
                    wrong << slot + u": "_s + QString::fromLatin1(nameOf(w));
        }
        return wrong;
    }
    // Stäng on a child window of the frame, the own close of a tool window.
    void close(Win w)
    {
        QWidget *window = windows[w];
        if (!window)
            return;   // gone with the window it belongs to
        if (auto *child = dynamic_cast<TShellChild *>(window))
            frame().CloseChild(child);
        else
            window->close();
        ProcessPendingMessages();
        settle();
        EXPECT_EQ(misplaced(), QStringList()) << "after closing " << nameOf(w);
    }
    // The windows open now.
    QList<const QObject *> openWindows() const
    {
        QList<const QObject *> open;
        for (const auto &[w, window] : windows)
            if (window && window->isVisible())
                open << window.data();
        return open;
    }
    // Each list moved to its end and back.
    void moveEveryList()
    {
        for (platform::ds::ClientDataSet *list : {&data->cdsHerdFeedStuffs, &data->cdsFeedMixtures,
                                                  &data->cdsNorForFeedStuffs})
            if (list->Active()) {
                list->Last();
                list->First();
            }
    }

    std::map<Win, QPointer<QWidget>> windows;

private:
    int made_ = 0;
};

// The herd table with the editor on a feed, the mixture window, "Redigera" on
// the mixture (the editor switches to the mixture list), the mixture window
// closed, Stäng in the editor: nothing of either is left on the lists, and a
// mixture made from a level of the type-ration window moves the mixture list
// with only the herd table's handlers there.
TEST_F(WindowHooks, TheEditorClosedAfterTheMixtureWindowLeavesNothingOfEitherOnTheLists)
{
    for (Open how : {Open::Table, Open::EditorFromTable, Open::Mixtures, Open::Redigera})
        ASSERT_NO_FATAL_FAILURE(open(how));
    close(Win::Mixtures);
    ASSERT_FALSE(windows[Win::Mixtures]);
    ASSERT_TRUE(windows[Win::Editor]);
    close(Win::Editor);
    ASSERT_FALSE(windows[Win::Editor]);
    EXPECT_EQ(nfdtest::HookedSlotsOutside(*data, openWindows()), QStringList());
    EXPECT_TRUE(mixtureFromLevel());
    moveEveryList();
    EXPECT_EQ(data->cdsFeedMixtures.RecordCount(), 2);
    close(Win::Table);
    EXPECT_EQ(nfdtest::HookedSlots(*data), QStringList());
}

// Every way of opening the windows that hook the lists, each set closed in
// every order: after each close no handler of a window that went is on any
// list, and the lists move; once all are closed no list holds a handler, and a
// mixture is made from a level.
TEST_F(WindowHooks, NoWindowKeepsAHookPastItsEndInAnyOrder)
{
    const struct {
        const char *what;
        std::vector<Open> opening;
        std::vector<Win> closing;
    } cases[] = {
        {"the editor on the herd table",
         {Open::Table, Open::EditorFromTable, Open::Mixtures},
         {Win::Editor, Win::Mixtures, Win::Table}},
        {"the editor switched by Redigera",
         {Open::Table, Open::EditorFromTable, Open::Mixtures, Open::Redigera},
         {Win::Editor, Win::Mixtures, Win::Table}},
        {"the editor opened by Redigera",
         {Open::Table, Open::Mixtures, Open::Redigera},
         {Win::Editor, Win::Mixtures, Win::Table}},
        {"the NorFor view beside the herd table",
         {Open::Table, Open::NorFor, Open::View},
         {Win::NorFor, Win::Table, Win::View}},
    };
    for (const auto &c : cases) {
        std::vector<Win> order = c.closing;
        std::sort(order.begin(), order.end());
        do {
            std::string trace = std::string(c.what) + ", closed:";
            for (Win w : order)
                trace += std::string(" ") + nameOf(w);
            SCOPED_TRACE(trace);
            windows.clear();
            for (Open how : c.opening)
                ASSERT_NO_FATAL_FAILURE(open(how));
            for (Win w : order)
                ASSERT_TRUE(windows[w] && windows[w]->isVisible()) << nameOf(w) << " not open";
            for (Win w : order) {
                close(w);
                EXPECT_EQ(nfdtest::HookedSlotsOutside(*data, openWindows()), QStringList()) << "after " << nameOf(w);
                moveEveryList();
            }
            EXPECT_EQ(nfdtest::HookedSlots(*data), QStringList());
            EXPECT_TRUE(mixtureFromLevel());
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

} // namespace

namespace {

// Two mixtures, the editor opened from the herd table, "Redigera" on the first, the mixture
// window closed and opened again: the editor follows the list to the second mixture and back,
// and a name typed there goes to the mixture it shows.
TEST_F(WindowHooks, TheEditorFollowsTheMixtureListOfAMixtureWindowOpenedAgain)
{
    ASSERT_TRUE(mixtureFromLevel());
    platform::ds::ClientDataSet &mixtures = data->cdsFeedMixtures;
    const auto storedName = [&](const QVariant &id) {
        QSqlQuery q(data->NorForConnection());
        q.prepare(u"SELECT Name FROM HerdFeedStuff WHERE FeedStuffID = ?"_s);
        q.addBindValue(id);
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    };
    for (Open how : {Open::Table, Open::EditorFromTable, Open::Mixtures})
        ASSERT_NO_FATAL_FAILURE(open(how));
    ASSERT_TRUE(mixtures.Locate(u"Name"_s, u"Nivå 1"_s));
    const QVariant first = mixtures.FieldByName(u"FeedStuffID"_s).Value();
    ASSERT_NO_FATAL_FAILURE(open(Open::Redigera));
    registers::THerdFeedStuffEditForm &editor = *registers::HerdFeedStuffEditForm;
    EXPECT_EQ(editor.edtName->text(), u"Nivå 1"_s);
    for (int i = 0; i < 2; ++i) {
        close(Win::Mixtures);
        ASSERT_NO_FATAL_FAILURE(open(Open::Mixtures));
        ASSERT_TRUE(registers::HerdFeedStuffEditForm);
        ASSERT_TRUE(mixtures.Locate(u"Name"_s, u"Nivå 2"_s));
        settle();
        EXPECT_EQ(editor.edtName->text(), u"Nivå 2"_s) << "opened again " << i + 1 << " times";
        ASSERT_TRUE(mixtures.Locate(u"Name"_s, u"Nivå 1"_s));
        settle();
        EXPECT_EQ(editor.edtName->text(), u"Nivå 1"_s) << "opened again " << i + 1 << " times";
    }
    ASSERT_TRUE(mixtures.Locate(u"Name"_s, u"Nivå 2"_s));
    const QVariant second = mixtures.FieldByName(u"FeedStuffID"_s).Value();
    // typed into the editor's "Namn" as the user types, and written by Enter
    testsupport::TypeOver(editor.edtName, u"Nivå 2 vinter"_s);
    QTest::keyClick(editor.edtName, Qt::Key_Return);
    settle();
    EXPECT_EQ(storedName(second), u"Nivå 2 vinter"_s);
    EXPECT_EQ(storedName(first), u"Nivå 1"_s);
    EXPECT_EQ(editor.edtName->text(), u"Nivå 2 vinter"_s);
}

} // namespace

namespace {

// Two mixtures, the second made from a level of the type-ration window, and the mixture
// window opened on the frame at 1366 x 768 (its upper list one row high, on the new
// mixture): each row's frozen columns (its name) beside its own values, also after a notch.
TEST_F(WindowHooks, TheMixtureWindowOpensWithEachNameBesideItsOwnValues)
{
    ASSERT_TRUE(mixtureFromLevel());
    ASSERT_NO_FATAL_FAILURE(open(Open::Mixtures));
    auto *mixtures = qobject_cast<registers::TFeedMixtureForm *>(windows[Win::Mixtures].data());
    ASSERT_TRUE(mixtures);
    platform::ds::DataGrid &g = *mixtures->Grid();
    auto *frozen = g.findChild<QTableView *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(frozen && frozen->isVisible());
    ASSERT_EQ(g.Model()->rowCount(), 2);
    const auto rowsShown = [&](const QTableView &view) {
        const int h = g.viewport()->height();
        return QList<int>{view.rowAt(1), view.rowAt(h - 2), view.rowViewportPosition(0)};
    };
    EXPECT_EQ(rowsShown(*frozen), rowsShown(g)) << "opened";
    for (int notch : {1, -1}) {
        testsupport::WheelNotch(g.viewport(), g.viewport()->rect().center(), notch);
        settle();
        EXPECT_EQ(rowsShown(*frozen), rowsShown(g)) << "a notch of " << notch;
    }
}

} // namespace
