// The mark of a conversion run: what an undo drops and what it leaves.
#include "CommonSql/RebuildRun.h"
#include "platform/core/FileReplace.h"
#include "platform/sql/Instance.h"
#include "platform/sql/Sqlite.h"
#include "ReadOnlyFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

void touch(const QString &file)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// A database as its creation leaves it: the header and a table of its own.
void createMade(const platform::sql::Instance &instance, const QString &name)
{
    instance.create(name);
    platform::sql::RawDb db(instance.databaseFile(name), platform::sql::RawDb::ReadWrite);
    platform::sql::execRaw(db.handle(), QStringLiteral("CREATE TABLE t (a INTEGER)"));
}

} // namespace

// Only the databases that were not there before the run are dropped, with
// the files it may leave half made; a second start finds nothing to do.
TEST(RebuildRun, AnUndoDropsWhatTheRunMadeAndNothingElse)
{
    testsupport::TempDir dir;
    const QString server = dir.file(QStringLiteral("QUELMIRA"));
    const platform::sql::Instance instance(server);
    createMade(instance, QStringLiteral("Common"));
    instance.create(QStringLiteral("SE000007"));
    const QString scratch = dir.file(QStringLiteral("quelmira.ini.rekonstruktion"));

    BeginRebuildRun(server, {scratch});
    for (const QString &name : {QStringLiteral("master"), QStringLiteral("SE001234"), QStringLiteral("SE012345")})
        instance.create(name);
    touch(scratch);

    const TCutRebuild cut = SettleCutRebuild(server);
    EXPECT_EQ(cut.Outcome, TCutRebuildOutcome::Undone);
    EXPECT_EQ(cut.Dropped, (QStringList{QStringLiteral("master"), QStringLiteral("SE001234"), QStringLiteral("SE012345")}));
    EXPECT_EQ(instance.databases(), (QStringList{QStringLiteral("Common"), QStringLiteral("SE000007")}));
    EXPECT_FALSE(QFile::exists(scratch));
    EXPECT_FALSE(QFile::exists(RebuildMarkFile(server)));
    EXPECT_EQ(SettleCutRebuild(server).Outcome, TCutRebuildOutcome::None);
}

// A mark that does not say what was there before drops nothing.
TEST(RebuildRun, AMarkWithoutItsListDropsNothing)
{
    testsupport::TempDir dir;
    const QString server = dir.file(QStringLiteral("QUELMIRA"));
    const platform::sql::Instance instance(server);
    createMade(instance, QStringLiteral("Common"));
    platform::ReplaceFile(RebuildMarkFile(server), QByteArray());
    const TCutRebuild cut = SettleCutRebuild(server);
    EXPECT_EQ(cut.Outcome, TCutRebuildOutcome::Undone);
    EXPECT_EQ(cut.Dropped, QStringList());
    EXPECT_EQ(instance.databases(), QStringList{QStringLiteral("Common")});
    EXPECT_FALSE(QFile::exists(RebuildMarkFile(server)));
}

// With no mark, a master that a start cut off while it made it left without
// its header (empty, beside the journal of that first write or not, or the
// header begun) is dropped, for the server step to make it as a missing one;
// a master with its header stays, whether it holds a table, nothing or bytes
// that are no database. The same after a run is undone when master was there
// before it.
TEST(RebuildRun, OnlyAMasterWithoutItsHeaderIsDropped)
{
    const QByteArray journal = QByteArray(512, '\0');
    const struct {
        const char *what;
        QByteArray file;     // master's file, or null for a made master
        bool withTable;      // a made master with a table of its own
        bool journalBeside;
        bool marked;         // a cut run marked with master there before it
        bool dropped;
    } cases[] = {
        {"empty", QByteArray(""), false, false, false, true},
        {"empty beside its journal", QByteArray(""), false, true, false, true},
        {"its header begun", QByteArray("SQLite format 3\0", 16), false, true, false, true},
        {"empty, a cut run undone", QByteArray(""), false, true, true, true},
        {"made", QByteArray(), false, false, false, false},
        {"made with a table", QByteArray(), true, false, false, false},
        {"a header's length of other bytes", QByteArray(100, 'x'), false, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const QString server = dir.file(QStringLiteral("QUELMIRA"));
        const platform::sql::Instance instance(server);
        createMade(instance, QStringLiteral("Common"));
        const QString master = instance.databaseFile(QStringLiteral("master"));
        if (c.file.isNull()) {
            instance.create(QStringLiteral("master"));
            if (c.withTable) {
                platform::sql::RawDb db(master, platform::sql::RawDb::ReadWrite);
                platform::sql::execRaw(db.handle(), QStringLiteral("CREATE TABLE t (a INTEGER)"));
            }
        } else {
            QFile f(master);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        if (c.journalBeside) {
            QFile f(master + QStringLiteral("-journal"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(journal);
        }
        if (c.marked)
            BeginRebuildRun(server, {});
        const qint64 size = QFileInfo(master).size();

        EXPECT_EQ(SettleCutRebuild(server).Outcome, c.marked ? TCutRebuildOutcome::Undone : TCutRebuildOutcome::None);
        EXPECT_EQ(QFile::exists(master), !c.dropped);
        EXPECT_EQ(QFile::exists(master + QStringLiteral("-journal")), c.journalBeside && !c.dropped);
        if (!c.dropped)
            EXPECT_EQ(QFileInfo(master).size(), size);
        EXPECT_TRUE(instance.exists(QStringLiteral("Common")));
    }
}

// With no mark, or once a run is undone or finished, a Common that a start
// cut off while it made it left without its tables (no header, beside its
// journal; or a header and nothing committed) is dropped, for the open of
// Common to make it anew; one that holds a table stays as it is.
TEST(RebuildRun, ACommonACutStartLeftWithoutItsTablesIsDropped)
{
    const struct {
        const char *what;
        std::function<void(const platform::sql::Instance &)> make;
        bool dropped;
    } cases[] = {
        {"empty beside its journal",
         [](const platform::sql::Instance &instance) {
             QDir().mkpath(instance.folder());
             QFile common(instance.databaseFile(QStringLiteral("Common")));
             ASSERT_TRUE(common.open(QIODevice::WriteOnly));
             QFile journal(common.fileName() + QStringLiteral("-journal"));
             ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
             journal.write(QByteArray(512, '\0'));
         },
         true},
        {"a header and no table", [](const platform::sql::Instance &instance) { instance.create(QStringLiteral("Common")); },
         true},
        {"a table", [](const platform::sql::Instance &instance) { createMade(instance, QStringLiteral("Common")); }, false},
    };
    for (const auto &c : cases) {
        for (const bool marked : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1%2").arg(QString::fromUtf8(c.what), marked ? QStringLiteral(", a run undone") : QString()).toStdString());
            testsupport::TempDir dir;
            const QString server = dir.file(QStringLiteral("QUELMIRA"));
            const platform::sql::Instance instance(server);
            c.make(instance);
            if (marked)
                BeginRebuildRun(server, {});
            EXPECT_EQ(SettleCutRebuild(server).Outcome, marked ? TCutRebuildOutcome::Undone : TCutRebuildOutcome::None);
            EXPECT_EQ(instance.exists(QStringLiteral("Common")), !c.dropped);
            EXPECT_FALSE(QFile::exists(instance.databaseFile(QStringLiteral("Common")) + QStringLiteral("-journal")));
        }
    }
}

// A mark that cannot be removed once its run is settled, undone or finished,
// stays, and the settling says so naming the file: a start that went on
// would leave it to drop, at the next start, every database made since.
TEST(RebuildRun, AMarkThatCannotBeRemovedIsToldNamingItsFile)
{
    for (const bool finished : {false, true}) {
        SCOPED_TRACE(finished ? "finished" : "undone");
        testsupport::TempDir dir;
        const QString server = dir.file(QStringLiteral("QUELMIRA"));
        const platform::sql::Instance instance(server);
        createMade(instance, QStringLiteral("Common"));
        const QString from = dir.file(QStringLiteral("quelmira.ini.rekonstruktion")),
                      to = dir.file(QStringLiteral("quelmira.ini"));
        if (finished) {
            touch(from);
            platform::ReplaceFile(RebuildMarkFile(server),
                                  (QStringLiteral("[Avslut]\nFrån1=") + from + QStringLiteral("\nTill1=") + to
                                   + QStringLiteral("\n"))
                                      .toUtf8());
        } else {
            BeginRebuildRun(server, {});
            instance.create(QStringLiteral("SE001234"));
        }
        const QString mark = RebuildMarkFile(server);
        testsupport::ReadOnlyFile kept(mark);
        if (!kept.held())
            GTEST_SKIP() << "the mark cannot be made to stay here";

        const TCutRebuild cut = SettleCutRebuild(server);
        EXPECT_EQ(cut.Outcome, TCutRebuildOutcome::Failed);
        EXPECT_TRUE(cut.Failure.startsWith(QStringLiteral("Kan inte ta bort filen ") + mark + QStringLiteral(": ")))
            << cut.Failure.toStdString();
        // the folder may be written: the file's lock is what to undo
        EXPECT_TRUE(cut.Failure.endsWith(QStringLiteral(": filen är låst mot ändringar (chattr +i).\rTa bort låsningen "
                                                         "med chattr -i och försök igen.")))
            << cut.Failure.toStdString();
        EXPECT_TRUE(CutRebuildText(cut).endsWith(cut.Failure));
        EXPECT_TRUE(QFile::exists(mark));
        // what the settling could do is done
        EXPECT_EQ(instance.databases(), QStringList{QStringLiteral("Common")});
        EXPECT_EQ(QFile::exists(to), finished);
    }
}
