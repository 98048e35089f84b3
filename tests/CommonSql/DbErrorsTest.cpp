// The storage faults a user meets reach him in Swedish with what to do. Each
// fault is made for real: a full database (SQLite's page limit, which fails
// as ENOSPC does), a file-size limit (EFBIG, a write error to SQLite), a
// read-only connection, zero-filled pages, a folder that does not exist, a
// write transaction another connection holds on the file.

#include "CommonSql/DbErrors.h"
#include "CommonSql/ExtData.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/SqlDataSet.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Sqlite.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>

#include "tests/support/PrintQString.h"

using platform::sql::StorageFault;

namespace {

// A database of 200 rows of 1000 bytes, closed again.
QString makeDatabase(const testsupport::TempDir &dir, const QString &name)
{
    const QString file = dir.file(name + QStringLiteral(".sqlite"));
    platform::sql::RawDb db(file, platform::sql::RawDb::Create);
    platform::sql::execRaw(db.handle(), QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT);"
                                                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)"
                                                       " INSERT INTO t SELECT i, printf('%.1000c', 'x') FROM n;"
                                                       "PRAGMA wal_checkpoint(TRUNCATE);"));
    return file;
}

// The message of the database error that `fn` raises ("" when none).
QString errorOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const platform::EDatabaseError &e) {
        return e.message();
    }
    return QString();
}

const QString kInsertMuch = QStringLiteral(
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
    " INSERT INTO t (v) SELECT printf('%.1000c', 'y') FROM n");

struct FaultCase {
    const char *name;
    StorageFault fault;
    const char *english;     // SQLite's text, as the error carries it
    const char *swedish;     // what the user reads first
    std::function<QString(const testsupport::TempDir &)> make;   // the real error's message
};

} // namespace

TEST(DbErrors, EveryStorageFaultReadsInSwedishWithWhatToDo)
{
    const FaultCase cases[] = {
        {"full disk", StorageFault::DiskFull, "database or disk is full", "Disken är full",
         [](const testsupport::TempDir &dir) {
             // SQLite's own limit on the file's pages fails as a full disk does (ENOSPC)
             platform::sql::Connection c;
             c.open(makeDatabase(dir, QStringLiteral("SE000001")));
             c.exec(QStringLiteral("PRAGMA max_page_count = ") + c.scalar(QStringLiteral("PRAGMA page_count")).toString());
             return errorOf([&] { c.exec(kInsertMuch); });
         }},
        {"write error", StorageFault::IoError, "disk I/O error", "Fel vid läsning från eller skrivning till disken",
         [](const testsupport::TempDir &dir) {
             // a file-size limit: the write beyond it fails with EFBIG, which Qt's
             // driver words as SQLite does, without the system's cause
             platform::sql::Connection c;
             c.open(makeDatabase(dir, QStringLiteral("SE000001")));
             const testsupport::FileSizeLimit full(QFileInfo(c.filePath()).size() + 1000);
             QSqlQuery q(c.database());
             return q.exec(kInsertMuch) ? QString() : q.lastError().text();
         }},
        {"read-only", StorageFault::ReadOnly, "attempt to write a readonly database", "Databasen är skrivskyddad",
         [](const testsupport::TempDir &dir) {
             platform::sql::RawDb db(makeDatabase(dir, QStringLiteral("SE000001")), platform::sql::RawDb::ReadOnly);
             return errorOf([&] { platform::sql::execRaw(db.handle(), QStringLiteral("DELETE FROM t")); });
         }},
        {"damaged", StorageFault::Damaged, "database disk image is malformed", "Databasen är skadad",
         [](const testsupport::TempDir &dir) {
             const QString file = makeDatabase(dir, QStringLiteral("SE000001"));
             QFile f(file);
             f.open(QIODevice::ReadWrite);
             f.seek(f.size() / 2 / 4096 * 4096);
             f.write(QByteArray(4096 * 4, '\0'));
             f.close();
             platform::sql::Connection c;
             c.open(file);
             return errorOf([&] { c.scalar(QStringLiteral("SELECT sum(length(v)) FROM t")); });
         }},
        {"cannot open", StorageFault::CannotOpen, "unable to open database file", "Databasen kan inte öppnas",
         [](const testsupport::TempDir &dir) {
             return errorOf([&] {
                 platform::sql::RawDb db(dir.file(QStringLiteral("missing/SE000001.sqlite")), platform::sql::RawDb::ReadWrite);
             });
         }},
        {"locked", StorageFault::Locked, "database is locked", "Databasen SE000001 används just nu av ett annat program",
         [](const testsupport::TempDir &dir) {
             // another program's write transaction, held past a short busy time-out
             const QString file = makeDatabase(dir, QStringLiteral("SE000001"));
             platform::sql::RawDb other(file, platform::sql::RawDb::ReadWrite);
             platform::sql::execRaw(other.handle(), QStringLiteral("BEGIN IMMEDIATE"));
             platform::sql::Connection c;
             c.open(file);
             c.exec(QStringLiteral("PRAGMA busy_timeout = 20"));
             return errorOf([&] { c.exec(QStringLiteral("DELETE FROM t")); });
         }},
    };
    for (const FaultCase &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const QString message = c.make(dir);
        ASSERT_TRUE(message.contains(QLatin1String(c.english))) << message.toStdString();
        EXPECT_EQ(platform::sql::faultOfText(message), c.fault);
        // the one point every message box goes through
        const QString shown = TranslateDbErrorText(message);
        EXPECT_TRUE(shown.startsWith(QString::fromUtf8(c.swedish))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QLatin1String(c.english))) << shown.toStdString();
    }
}

// SQLite calls a write beyond a file-size limit a disk I/O error; the
// connection keeps the system's cause, which makes it a full disk. The error
// raised on the connection names the full disk itself, so that the message
// box, far from the connection, says "Disken är full" (a full disk met where
// SQLite grows its shared-memory file, at a herd's opening, is met the same way).
TEST(DbErrors, AWriteBeyondAFileSizeLimitIsAFullDiskOnItsConnection)
{
    testsupport::TempDir dir;
    platform::sql::Connection c;
    c.open(makeDatabase(dir, QStringLiteral("SE000001")));
    const QString ioError = QString::fromUtf8(sqlite3_errstr(SQLITE_IOERR));
    const struct {
        const char *way;
        std::function<void()> write;
    } ways[] = {
        {"a query", [&] { c.exec(kInsertMuch); }},
        {"statements without results", [&] { platform::sql::execRaw(c.handle(), kInsertMuch); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        QString message;
        {
            const testsupport::FileSizeLimit full(QFileInfo(c.filePath()).size() + 1000);
            message = errorOf(way.write);
        }
        EXPECT_EQ(platform::sql::faultOfText(message), StorageFault::DiskFull) << message.toStdString();
        EXPECT_TRUE(TranslateDbErrorText(message).startsWith(QStringLiteral("Disken är full."))) << message.toStdString();
        EXPECT_EQ(platform::sql::faultOfFailure(ioError, c.handle()), StorageFault::DiskFull);
    }
    EXPECT_EQ(platform::sql::faultOfFailure(ioError, nullptr), StorageFault::IoError);
    EXPECT_EQ(platform::sql::namingFullDisk(ioError, nullptr), ioError);
    EXPECT_EQ(platform::sql::faultOfFailure(QStringLiteral("UNIQUE constraint failed: t.id"), c.handle()), StorageFault::None);
}

// Another program's write transaction on the file, held past the busy time-out:
// the box names the database, whichever way the program met the lock (a data
// set's write, a statement of its connection, a Qt query, statements without
// results). SQLite's words raised by a trigger are no lock and name nothing.
TEST(DbErrors, ALockIsToldWithTheNameOfItsDatabase)
{
    testsupport::TempDir dir;
    const QString file = makeDatabase(dir, QStringLiteral("SE000001"));
    platform::sql::Connection c;
    c.open(file);
    c.exec(QStringLiteral("PRAGMA busy_timeout = 20"));
    platform::ds::SqlTable table(c.database(), QStringLiteral("t"));
    table.Open();
    platform::sql::RawDb other(file, platform::sql::RawDb::ReadWrite);
    platform::sql::execRaw(other.handle(), QStringLiteral("BEGIN IMMEDIATE"));
    const struct {
        const char *way;
        std::function<QString()> write;
    } ways[] = {
        {"a data set's write",
         [&] {
             return errorOf([&] {
                 table.Edit();
                 table.FieldByName(QStringLiteral("v")).SetAsString(QStringLiteral("z"));
                 table.Post();
             });
         }},
        {"a statement", [&] { return errorOf([&] { c.exec(QStringLiteral("DELETE FROM t")); }); }},
        {"a Qt query",
         [&] {
             QSqlQuery q(c.database());
             return q.exec(QStringLiteral("DELETE FROM t")) ? QString() : platform::sql::queryFailureText(q);
         }},
        {"statements without results",
         [&] { return errorOf([&] { platform::sql::execRaw(c.handle(), QStringLiteral("DELETE FROM t")); }); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        const QString message = way.write();
        EXPECT_EQ(platform::sql::faultOfText(message), StorageFault::Locked) << message.toStdString();
        EXPECT_EQ(TranslateDbErrorText(message), QStringLiteral("Databasen SE000001 används just nu av ett annat program.\r"
                                                                "Vänta en stund och försök sedan igen."));
    }
    table.Cancel();
    platform::sql::execRaw(other.handle(), QStringLiteral("ROLLBACK"));
    c.exec(QStringLiteral("CREATE TRIGGER locked BEFORE DELETE ON t BEGIN SELECT RAISE(ABORT, 'database is locked'); END"));
    const QString raised = errorOf([&] { c.exec(QStringLiteral("DELETE FROM t")); });
    EXPECT_TRUE(raised.endsWith(QStringLiteral("database is locked"))) << raised.toStdString();
    EXPECT_TRUE(TranslateDbErrorText(raised).startsWith(QStringLiteral("Databasen används just nu")));
}

TEST(DbErrors, ResultCodesAndQtErrorsGiveTheSameFaults)
{
    const struct {
        int code;
        StorageFault fault;
    } codes[] = {
        {SQLITE_FULL, StorageFault::DiskFull},          {SQLITE_IOERR_WRITE, StorageFault::IoError},
        {SQLITE_IOERR_FSYNC, StorageFault::IoError},    {SQLITE_READONLY_DBMOVED, StorageFault::ReadOnly},
        {SQLITE_CORRUPT, StorageFault::Damaged},        {SQLITE_NOTADB, StorageFault::Damaged},
        {SQLITE_CANTOPEN_ISDIR, StorageFault::CannotOpen}, {SQLITE_CONSTRAINT_UNIQUE, StorageFault::None},
        {SQLITE_BUSY, StorageFault::Locked},            {SQLITE_LOCKED_SHAREDCACHE, StorageFault::Locked},
    };
    for (const auto &c : codes) {
        EXPECT_EQ(platform::sql::faultOfResultCode(c.code), c.fault) << c.code;
        // Qt's driver gives the code as text and SQLite's text after its own
        EXPECT_EQ(platform::sql::faultOf(QSqlError(QStringLiteral("Unable to fetch row"),
                                                   QString::fromUtf8(sqlite3_errstr(c.code)), QSqlError::StatementError,
                                                   QString::number(c.code))),
                  c.fault)
            << c.code;
    }
    EXPECT_EQ(SwedishDatabaseError(SQLITE_FULL), SwedishDatabaseError(StorageFault::DiskFull));
    EXPECT_TRUE(SwedishDatabaseError(QStringLiteral("UNIQUE constraint failed: t.id")).isEmpty());
    // a constraint is no fault of the storage: told as the refusal it is
    EXPECT_EQ(TranslateDbErrorText(QStringLiteral("UNIQUE constraint failed: t.id")),
              QStringLiteral("Det finns redan en rad med samma nyckel."));
}

TEST(DbErrors, NamedDatabaseGetsItsRestoreCommandAndFolder)
{
    const QString folder = QStringLiteral("/data/Databases/QUELMIRA");
    EXPECT_EQ(SwedishDatabaseError(QStringLiteral("Backup: database disk image is malformed"), folder + QStringLiteral("/Common.sqlite")),
              QStringLiteral("Databasen Common är skadad och måste återställas från en säkerhetskopia.\r\r"
                             "Välj Arkiv - Återställning - Gemensam data..."));
    EXPECT_TRUE(SwedishDatabaseError(StorageFault::Damaged, QStringLiteral("SE001234"))
                    .endsWith(QStringLiteral("Välj Arkiv - Återställning - Aktuell besättning...")));
    EXPECT_TRUE(SwedishDatabaseError(StorageFault::Damaged, QStringLiteral("master")).endsWith(QStringLiteral("Systemdata...")));
    EXPECT_EQ(SwedishDatabaseError(StorageFault::ReadOnly, folder + QStringLiteral("/SE001234.sqlite")),
              QStringLiteral("Databasen SE001234 är skrivskyddad.\rTa bort skrivskyddet från filen ") + folder
                  + QStringLiteral("/SE001234.sqlite och kontrollera att du har behörighet att skriva i den och i mappen ")
                  + folder + QStringLiteral(".\rFörsök sedan igen."));
    // unnamed, as SQLite's own text reaches the box from a write
    EXPECT_EQ(SwedishDatabaseError(StorageFault::ReadOnly),
              QStringLiteral("Databasen är skrivskyddad.\rTa bort skrivskyddet från databasens fil och kontrollera att du "
                             "har behörighet att skriva i den och i databasens mapp.\rFörsök sedan igen."));
}

// SQLite calls a full disk a write error where it grows its shared-memory
// file: in a database folder whose file system has no room left the user reads
// of a full disk; with room, of a failing disk. The file system of /proc has
// no bytes free.
TEST(DbErrors, AWriteErrorInAFolderWithoutRoomIsAFullDisk)
{
    const QString noRoom = QStringLiteral("/proc");
    if (!QStorageInfo(noRoom).isValid() || QStorageInfo(noRoom).bytesAvailable() != 0)
        GTEST_SKIP() << "no file system without room here";
    testsupport::TempDir dir;
    const QString head = QStringLiteral(" kan inte användas.\r\r");
    for (const char *english : {"disk I/O error", "Kan inte öppna databasfilen x: disk I/O error"}) {
        EXPECT_EQ(DatabaseFolderFailureText(noRoom, QString::fromUtf8(english)),
                  QStringLiteral("Databaserna i mappen ") + noRoom + head + SwedishDatabaseError(StorageFault::DiskFull))
            << english;
        EXPECT_EQ(DatabaseFolderFailureText(dir.path(), QString::fromUtf8(english)),
                  QStringLiteral("Databaserna i mappen ") + dir.path() + head + SwedishDatabaseError(StorageFault::IoError))
            << english;
    }
}

// A row a grid posts that SQLite itself refuses (a key taken, a check, a
// foreign key; a value missing, a type, a size): the box reads in Swedish,
// whatever the table's constraint, and no English word of SQLite's is left in it.
TEST(DbErrors, ARowSQLiteRefusesIsToldInSwedish)
{
    testsupport::TempDir dir;
    const QString file = dir.file(QStringLiteral("rows.sqlite"));
    {
        platform::sql::RawDb db(file, platform::sql::RawDb::Create);
        platform::sql::execRaw(db.handle(),
                               QStringLiteral("CREATE TABLE p (id INTEGER PRIMARY KEY);"
                                              "INSERT INTO p VALUES (1);"
                                              "CREATE TABLE r (id INTEGER PRIMARY KEY, code TEXT UNIQUE, amount REAL "
                                              "NOT NULL CHECK (amount >= 0), parent INTEGER REFERENCES p (id));"
                                              "INSERT INTO r VALUES (1, 'A', 5, 1);"));
    }
    platform::sql::Connection c;
    c.open(file);
    c.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    platform::ds::SqlTable rows(c.database(), QStringLiteral("r"));
    rows.Open();
    const struct {
        const char *what;
        const char *field;
        QVariant value;
        const char *swedish;
    } cases[] = {
        {"a unique code taken", "code", QStringLiteral("A"), "Det finns redan en rad med samma nyckel."},
        {"a check", "amount", -1.0, "Ett värde är inte tillåtet."},
        {"a foreign key", "parent", 7, "Raden hänger ihop med andra uppgifter och kan inte ändras eller tas bort så."},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const QString message = errorOf([&] {
            rows.Append();
            rows.FieldByName(QStringLiteral("code")).SetAsString(QStringLiteral("B"));
            rows.FieldByName(QStringLiteral("amount")).SetAsFloat(1);
            rows.FieldByName(QString::fromLatin1(k.field)).SetValue(k.value);
            rows.Post();
        });
        rows.Cancel();
        ASSERT_FALSE(message.isEmpty());
        EXPECT_EQ(TranslateDbErrorText(message), QString::fromUtf8(k.swedish)) << message.toStdString();
    }
    // the texts of SQLite's other refusals of a write
    for (const auto &[english, swedish] :
         {std::pair{"NOT NULL constraint failed: r.amount", "Ett värde som måste anges saknas."},
          {"datatype mismatch", "Ett värde har fel typ."},
          {"string or blob too big", "Ett värde är för stort för att sparas."},
          {"constraint failed", "Raden kan inte sparas så: databasen tillåter det inte."},
          {"no such column: VIFOD", "Kolumnen VIFOD finns inte i databasen."}})
        EXPECT_EQ(TranslateDbErrorText(QString::fromUtf8(english)), QString::fromUtf8(swedish)) << english;
}

// The data layer's own refusals that reach a box: a row deleted in the change
// log and shown (a status filter that lists deleted rows) cannot be changed,
// and a table missing from the database (a herd file made only in part)
// cannot be opened. Both read in Swedish, whatever the data set's name.
TEST(DbErrors, ARowOrTableTheDataLayerRefusesIsToldInSwedish)
{
    platform::ds::ClientDataSet feeds;
    feeds.Name = QStringLiteral("cdsFeeds");
    feeds.AddField("ID", platform::ds::FieldType::Integer);
    feeds.AddField("Amount", platform::ds::FieldType::Float);
    feeds.CreateDataSet();
    feeds.AppendRecord({1, 5.0});
    feeds.MergeChangeLog();
    feeds.Delete();
    feeds.SetStatusFilter(platform::ds::usDeleted);
    ASSERT_EQ(feeds.RecordCount(), 1);
    const QString deleted = errorOf([&] {
        feeds.Edit();
        feeds.FieldByName("Amount").SetAsFloat(7);
    });
    ASSERT_FALSE(deleted.isEmpty());
    EXPECT_EQ(TranslateDbErrorText(deleted), QStringLiteral("Raden är borttagen och kan inte ändras")) << deleted.toStdString();

    testsupport::TempDir dir;
    platform::sql::Connection c;
    c.open(makeDatabase(dir, QStringLiteral("SE000001")));
    platform::ds::SqlTable missing(c.database(), QStringLiteral("rv_besefkfk"));
    const QString table = errorOf([&] { missing.Open(); });
    ASSERT_FALSE(table.isEmpty());
    EXPECT_EQ(TranslateDbErrorText(table), QStringLiteral("Tabellen rv_besefkfk finns inte i databasen.")) << table.toStdString();
}
