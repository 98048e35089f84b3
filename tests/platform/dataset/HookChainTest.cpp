// An event slot served by several owners in turn: the latest live handler
// runs, a wrapping one reaches the one before it, and a handler ends with its
// owner whatever order the owners go in.
#include "platform/dataset/HookChain.h"

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

using platform::ds::HookChain;

namespace {

using Chain = HookChain<QStringList &>;

// `name` appended when the handler runs.
Chain::Handler says(const char *name)
{
    return [name](QStringList &ran) { ran << QString::fromLatin1(name); };
}
// Runs the one before it first, then appends `name`.
Chain::Wrapper wraps(const char *name)
{
    return [name](const Chain::Handler &previous, QStringList &ran) {
        previous(ran);
        ran << QString::fromLatin1(name);
    };
}
QStringList run(const Chain &chain)
{
    QStringList ran;
    chain(ran);
    return ran;
}

} // namespace

// A window's handler, an editor wrapping it, a second window opened later
// (under the editor, which keeps following the event): each owner that goes,
// removed or destroyed, in any order, takes its handler along and leaves the
// others' as they were; one destroyed without taking its handler off is
// counted as abandoned.
TEST(HookChain, EachOwnersHandlerGoesWithItsOwnerInAnyOrder)
{
    const struct {
        const char *what;
        int order[3];      // 0 the window, 1 the editor wrapping it, 2 a window opened later
        bool destroyed;    // the owner destroyed without removing its handler
        QStringList ran[3];   // what the event runs after each owner went
    } cases[] = {
        {"window, editor, later", {0, 1, 2}, false, {{"later", "editor"}, {"later"}, {}}},
        {"editor, window, later", {1, 0, 2}, true, {{"later"}, {"later"}, {}}},
        {"later, editor, window", {2, 1, 0}, false, {{"window", "editor"}, {"window"}, {}}},
        {"later, window, editor", {2, 0, 1}, true, {{"window", "editor"}, {"editor"}, {}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Chain chain;
        std::unique_ptr<QObject> owners[3] = {std::make_unique<QObject>(), std::make_unique<QObject>(),
                                              std::make_unique<QObject>()};
        EXPECT_FALSE(chain);
        chain.Set(owners[0].get(), says("window"));
        chain.Wrap(owners[1].get(), wraps("editor"));
        EXPECT_EQ(run(chain), (QStringList{"window", "editor"}));
        chain.Set(owners[2].get(), says("later"));
        EXPECT_EQ(run(chain), (QStringList{"later", "editor"}));
        EXPECT_EQ(chain.Owners(), (QList<const QObject *>{owners[0].get(), owners[2].get(), owners[1].get()}));
        for (int i = 0; i < 3; ++i) {
            const int going = c.order[i];
            if (c.destroyed)
                owners[going].reset();
            else
                chain.Remove(owners[going].get());
            EXPECT_EQ(run(chain), c.ran[i]) << "after owner " << going;
            EXPECT_EQ(chain.Owners().size(), 2 - i);
            EXPECT_EQ(chain.Abandoned(), c.destroyed ? i + 1 : 0);
        }
        EXPECT_FALSE(chain);
        // what is abandoned stays counted when the slot is served again and emptied
        QObject next;
        chain.Set(&next, says("next"));
        chain.Remove(&next);
        EXPECT_EQ(chain.Abandoned(), c.destroyed ? 3 : 0);
    }
}

// The editor's take-over stays above a window closed and opened again any
// number of times, and a take-over set again or a window set again keeps its place.
TEST(HookChain, ATakeOverStaysAboveWindowsOpenedAgain)
{
    Chain chain;
    QObject table, editor;
    chain.Set(&table, says("table"));
    chain.Wrap(&editor, wraps("editor"));
    for (int i = 0; i < 3; ++i) {
        QObject mixtures;
        chain.Set(&mixtures, says("mixtures"));
        chain.Wrap(&editor, wraps("editor again"));
        chain.Set(&table, says("table again"));
        EXPECT_EQ(run(chain), (QStringList{"mixtures", "editor again"})) << "opened " << i + 1 << " times";
        chain.Remove(&mixtures);
        EXPECT_EQ(run(chain), (QStringList{"table again", "editor again"}));
    }
    EXPECT_EQ(chain.Owners(), (QList<const QObject *>{&table, &editor}));
    EXPECT_EQ(chain.Abandoned(), 0);
}

// An owner registering again keeps its place under the handlers set after it,
// and a handler may take itself off while it runs.
TEST(HookChain, ASecondSetKeepsThePlaceAndAHandlerMayRemoveItselfWhileRunning)
{
    Chain chain;
    QObject window, editor;
    chain.Set(&window, says("window"));
    chain.Wrap(&editor, wraps("editor"));
    chain.Set(&window, says("window again"));
    EXPECT_EQ(run(chain), (QStringList{"window again", "editor"}));
    EXPECT_EQ(chain.Owners(), (QList<const QObject *>{&window, &editor}));

    chain.Wrap(&editor, [&](const Chain::Handler &previous, QStringList &ran) {
        chain.Remove(&editor);
        ran << QStringLiteral("editor gone");
        previous(ran);   // off the stack now: reaches nothing
    });
    EXPECT_EQ(run(chain), QStringList{"editor gone"});
    EXPECT_EQ(run(chain), QStringList{"window again"});
    EXPECT_TRUE(chain.Holds(&window));
    EXPECT_FALSE(chain.Holds(&editor));
}
