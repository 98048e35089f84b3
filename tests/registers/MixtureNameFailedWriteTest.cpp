// A mixture's name typed in the mixture window's grid whose write fails, on a full
// disk or under another connection's write lock on the NorFor database: the failure
// is told once, the name stays in its cell with nothing stored, and once the fault is
// gone the next Enter, or the window's close, writes it without a word.
#include "FeedStuffEnv.h"

#include "app/shell/ChildWindow.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/sql/Sqlite.h"
#include "registers/FeedMixtureForm.h"
#include "registers/Install.h"
#include "tests/platform/dataset/CellTyping.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TypeKeys.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTest>

#include <functional>
#include <optional>

using namespace registers;
using namespace Qt::Literals::StringLiterals;

namespace {

// Types a mixture's name into the grid of a real main window while the database refuses writes,
// and compares the cell, the messages and the stored name before and after the fault ends. SetUp
// registers the windows and the error handler, creates one mixture and opens its window; fault()
// then switches a full disk or a foreign write lock on and off. The name is read back with a query
// of its own, so a value held only by the grid does not count as stored. TearDown lifts the faults
// before the windows and the data go.
class MixtureNameFailedWrite : public regtest::FeedStuffEnv {
protected:
    void SetUp() override
    {
        FeedStuffEnv::SetUp();
        herd->g().IdPnr = 202612;
        // Has to come before OpenChildWindow, which finds the mixture window through what is
        // registered here.
        InstallRegisters();
        shell::InstallDataErrorHandler();
        barley = add({u"010-0001"_s});
        mixture = addMixture(barley, u"010-0001-001"_s);
        ASSERT_NE(mixture, 0);
        main = std::make_unique<shell::TMainForm>();
        main->resize(1100, 700);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        mixtures = qobject_cast<TFeedMixtureForm *>(main->OpenChildWindow(shell::wnd::Mix));
        ASSERT_TRUE(mixtures);
        settle();
    }
    void TearDown() override
    {
        // The faults end first, so nothing written while the window closes can run into them. The
        // window then goes before the data it shows, and the handler and the registry are cleared
        // because they outlive the fixture.
        lock_.reset();
        full_.reset();
        main.reset();
        platform::ds::SetDataErrorHandler(nullptr);
        shell::ClearWindowRegistry();
        FeedStuffEnv::TearDown();
    }
    static void settle()
    {
        // Handling one event may post another, so a single round might not reach the end of the
        // chain.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    // Any kind other than "full" means the lock. A fault lasts as long as its object, so switching
    // it off is a reset.
    void fault(const QString &kind, bool on)
    {
        if (kind == u"full"_s) {
            if (on)
                full_.emplace(1);
            else
                full_.reset();
            return;
        }
        if (on) {
            QSqlQuery shortWait(data->NorForConnection());
            // The blocked write should give up after 50 ms instead of holding up the test for a
            // longer wait.
            ASSERT_TRUE(shortWait.exec(u"PRAGMA busy_timeout = 50"_s));
            // The lock needs a connection of its own, since a connection does not block itself.
            lock_ = std::make_unique<platform::sql::RawDb>(data->NorForConnection().databaseName(),
                                                           platform::sql::RawDb::ReadWrite);
            // IMMEDIATE takes the write lock at once, without a write. Others can still read, so
            // storedName() works while the lock is held.
            platform::sql::execRaw(lock_->handle(), u"BEGIN IMMEDIATE"_s);
        } else {
            lock_.reset();
        }
    }
    // The mixture's name as the NorFor database holds it.
    QString storedName()
    {
        QSqlQuery q(data->NorForConnection());
        q.prepare(u"SELECT Name FROM HerdFeedStuff WHERE FeedStuffID = ?"_s);
        q.addBindValue(mixture);
        // A failed query gives the same empty string as a missing row.
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    }
    // The mixture's row in the window's grid.
    int mixtureRow() const
    {
        platform::ds::ClientDataSet &l = data->cdsFeedMixtures;
        for (int row = 0; row < l.BufferRowCount(); ++row)
            if (l.BufferValue(row, l.FieldByName(u"FeedStuffID"_s)).toLongLong() == mixture)
                return row;
        return -1;
    }
    QStringList messages() const { return herd->messages.texts(); }

    std::unique_ptr<shell::TMainForm> main;
    // Turns null when the window is destroyed, which is how the tests see that a close went
    // through.
    QPointer<TFeedMixtureForm> mixtures;
    qint64 barley = 0, mixture = 0;

private:
    std::optional<testsupport::FileSizeLimit> full_;
    std::unique_ptr<platform::sql::RawDb> lock_;
};

TEST_F(MixtureNameFailedWrite, ANameThatCannotBeWrittenIsToldKeptAndWrittenOnTheNextTry)
{
    // Each case types a different name, so every round is a real change from the one stored by the
    // round before.
    const struct {
        const char *what;
        QString fault;
        QString told;
        QString typed;
        bool byClose;
    } cases[] = {
        {"full disk, Enter", u"full"_s, u"Disken är full."_s, u"Blandning vinter"_s, false},
        {"lock, Enter", u"lock"_s, u"Databasen NorForOffline används just nu av ett annat program."_s,
         u"Blandning sommar"_s, false},
        {"full disk, Stäng", u"full"_s, u"Disken är full."_s, u"Blandning kalv"_s, true},
        {"lock, Stäng", u"lock"_s, u"Databasen NorForOffline används just nu av ett annat program."_s,
         u"Blandning torr"_s, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        herd->messages.clear();
        // The cases that close the window leave none for the next round.
        if (!mixtures) {
            mixtures = qobject_cast<TFeedMixtureForm *>(main->OpenChildWindow(shell::wnd::Mix));
            ASSERT_TRUE(mixtures);
            settle();
        }
        platform::ds::DataGrid *grid = mixtures->Grid();
        const QString before = storedName();
        const int row = mixtureRow();
        ASSERT_GE(row, 0);
        fault(c.fault, true);
        QPointer<QWidget> cell = celltyping::TypeIntoCell(grid, row, u"Name"_s, c.typed);
        ASSERT_TRUE(cell);
        testsupport::PressKey(Qt::Key_Return);
        settle();
        ASSERT_EQ(messages().size(), 1) << messages().join(u" | "_s).toStdString();
        EXPECT_TRUE(messages().first().startsWith(c.told)) << messages().first().toStdString();
        // The editor itself must survive the failed write; a new one opened on the same cell would
        // not count.
        ASSERT_TRUE(cell);
        EXPECT_EQ(celltyping::EditorText(cell), c.typed);
        EXPECT_TRUE(grid->HoldsEditInProgress());
        EXPECT_EQ(storedName(), before);
        fault(c.fault, false);
        if (c.byClose) {
            main->CloseChild(mixtures);
            // The window is gone only after the pending messages have run, so the check on the
            // pointer comes after them.
            shell::ProcessPendingMessages();
            settle();
            EXPECT_FALSE(mixtures);
        } else {
            // The key press names no widget, so the cell must have the focus to receive it.
            cell->setFocus();
            testsupport::PressKey(Qt::Key_Return);
            settle();
            EXPECT_FALSE(grid->HoldsEditInProgress());
        }
        // Still the one message from the failure: the successful write adds none.
        EXPECT_EQ(messages().size(), 1) << messages().join(u" | "_s).toStdString();
        EXPECT_EQ(storedName(), c.typed);
    }
}

// Escape in the held cell drops the name: the stored one stays, and the window closes without a word.
TEST_F(MixtureNameFailedWrite, EscapeInTheHeldCellDropsTheName)
{
    platform::ds::DataGrid *grid = mixtures->Grid();
    fault(u"full"_s, true);
    QPointer<QWidget> cell = celltyping::TypeIntoCell(grid, mixtureRow(), u"Name"_s, u"Blandning vinter"_s);
    ASSERT_TRUE(cell);
    testsupport::PressKey(Qt::Key_Return);
    settle();
    ASSERT_EQ(messages().size(), 1);
    // Lifted before Escape, so a name that was still held could be written at the close. The old
    // name at the end then shows that it was really dropped.
    fault(u"full"_s, false);
    cell->setFocus();
    testsupport::PressKey(Qt::Key_Escape);
    settle();
    EXPECT_FALSE(grid->HoldsEditInProgress());
    main->CloseChild(mixtures);
    shell::ProcessPendingMessages();
    settle();
    EXPECT_FALSE(mixtures);
    EXPECT_EQ(messages().size(), 1) << messages().join(u" | "_s).toStdString();
    EXPECT_EQ(storedName(), u"Blandning"_s);
}

} // namespace
