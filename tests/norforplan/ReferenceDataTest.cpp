// Loading the shipped reference data into the offline database.

#include "OfflineFixture.h"
#include "norforplan/OfflineSchema.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Paths.h"
#include "platform/sql/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QTextStream>

using namespace norforplan;
using nftest::OfflineDbTest;

namespace {

// Copies the files directly in the folder and leaves out subfolders. QFile::copy does not
// overwrite, so the target must not yet hold files of the same names.
void copyDir(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QFileInfo &fi : QDir(from).entryInfoList(QDir::Files))
        ASSERT_TRUE(QFile::copy(fi.absoluteFilePath(), to + QLatin1Char('/') + fi.fileName()));
}

// The text is added straight after the last byte, so the file must end with a line break for it to
// become a row of its own.
void appendLine(const QString &file, const QString &line)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(line.toUtf8() + "\n");
}

// Replaces every occurrence. The text must be present, so that a change in the shipped data shows
// up here and not as a test that runs on an unaltered copy.
void replaceInFile(const QString &file, const QString &from, const QString &to)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    // Closed before the second open, because a QFile that is already open cannot be opened again
    // in another mode.
    f.close();
    ASSERT_TRUE(text.contains(from));
    text.replace(from, to);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

} // namespace

TEST_F(OfflineDbTest, FirstOpenCreatesTheFileAndLoadsEveryReferenceTable)
{
    EXPECT_TRUE(QFileInfo::exists(tmp.path() + QStringLiteral("/NorForOffline.sqlite")));
    for (const TableDef &t : referenceTables())
        EXPECT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(t.name)).toInt(), 0)
            << t.name.toStdString();
    EXPECT_EQ(referenceTables().size(), 26u);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NorForFeedStuff")).toInt(), 153);
    const ReferenceDataVersion v = db->version();
    // The version stored in the database must be the one that the shipped files state, since a
    // later open goes by it to decide on a reload.
    EXPECT_EQ(v.dataVersion, readReferenceDataVersion(nftest::shippedDataDir()).dataVersion);
    EXPECT_FALSE(v.fstVersion.isEmpty());
    EXPECT_FALSE(v.frcVersion.isEmpty());
    EXPECT_FALSE(v.ofcVersion.isEmpty());
    ASSERT_FALSE(logLines.isEmpty());
    // A load reports its version in the log. The next test relies on this when it takes an empty
    // log as proof that nothing was loaded.
    EXPECT_TRUE(logLines.last().contains(v.dataVersion));
}

TEST_F(OfflineDbTest, ReopenKeepsDataAndReloadsOnlyForANewVersion)
{
    exec(QStringLiteral("INSERT INTO HerdFeedStuff (FeedStuffID, FormattedFeedStuffID, HerdID, Name) VALUES (1, '001-0001-001', 5010050, 'x')"));
    // The old connection is closed before the file is opened again, and the log is emptied so that
    // it holds only what the second open writes.
    db.reset();
    logLines.clear();
    db = open(nftest::shippedDataDir());
    EXPECT_TRUE(logLines.isEmpty()) << "same version: nothing reloaded";
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM HerdFeedStuff")).toInt(), 1);

    // A new shipped version replaces the reference data, never the herds' feedstuffs.
    const QString copy = tmp.path() + QStringLiteral("/data");
    copyDir(nftest::shippedDataDir(), copy);
    // Read while the database is still open; the reset further down ends access to it.
    const QString old = db->version().dataVersion;
    // Any version other than the stored one will do. The key and the tab are part of the search
    // text so that the same number elsewhere in the file is left alone.
    replaceInFile(copy + QStringLiteral("/Version.tsv"), QStringLiteral("DataVersion\t") + old,
                  QStringLiteral("DataVersion\t9999.1"));
    // A visible change in the data itself, so the test can tell a real reload from a mere update
    // of the version number.
    replaceInFile(copy + QStringLiteral("/Region.tsv"), QStringLiteral("Norra Sverige"), QStringLiteral("Norrland"));
    db.reset();
    db = open(copy);
    EXPECT_EQ(db->version().dataVersion, QStringLiteral("9999.1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM Region WHERE RegionID = 7")).toString(), QStringLiteral("Norrland"));
    // The feedstuff inserted at the start has now survived both a plain reopen and a reload.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM HerdFeedStuff")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Region")).toInt(), 8) << "replaced, not appended";
}

TEST_F(OfflineDbTest, AFaultyFileChangesNothing)
{
    const QString copy = tmp.path() + QStringLiteral("/data");
    // Each entry is a row that spoils one file in one way, with the text that the error must
    // contain. Here that is the file name, which tells the user where to look.
    const struct {
        const char *file;
        const char *line;
        const char *inMessage;
    } faults[] = {
        {"FeedGroup.tsv", "x\t1\t\tFel\t10\t0", "FeedGroup.tsv"},              // not a number
        {"Region.tsv", "1\t\tDubblett", "Region.tsv"},                        // duplicate key
        {"FSTParameterSetting.tsv", "Total\tPS\t2", "FSTParameterSetting.tsv"},  // flag not 0/1
    };
    for (const auto &f : faults) {
        // Each round starts from an unspoiled copy. Otherwise the fault of the round before would
        // still be there and could raise the error first, and copyDir would fail on the existing
        // files.
        QDir(copy).removeRecursively();
        copyDir(nftest::shippedDataDir(), copy);
        appendLine(copy + QLatin1Char('/') + QString::fromLatin1(f.file), QString::fromLatin1(f.line));
        // Counted before the load, to compare with the count after the failure.
        const int regions = scalar(QStringLiteral("SELECT COUNT(*) FROM Region")).toInt();
        try {
            // Called directly on the open connection, so the version plays no part and the load is
            // tried each time.
            loadReferenceData(conn(), copy);
            // Records the failure without leaving the loop, so the remaining faults are still
            // tried.
            ADD_FAILURE() << "no error for " << f.file;
        } catch (const platform::Exception &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(f.inMessage))) << e.message().toStdString();
        }
        // The counts must be as before even though the load failed halfway, also for Region when
        // its own file holds the duplicate key.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Region")).toInt(), regions);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NorForFeedStuff")).toInt(), 153);
    }
}

TEST_F(OfflineDbTest, AFeedColumnThatIsNoParameterIsRefused)
{
    const QString copy = tmp.path() + QStringLiteral("/data");
    copyDir(nftest::shippedDataDir(), copy);
    // The tab and the line break limit the match to a last field that is exactly EFOS; the new
    // name EFOSX is no known parameter.
    replaceInFile(copy + QStringLiteral("/NorForFeedStuff.tsv"), QStringLiteral("\tEFOS\n"), QStringLiteral("\tEFOSX\n"));
    try {
        loadReferenceData(conn(), copy);
        FAIL() << "unknown parameter column accepted";
    } catch (const platform::Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("EFOSX"))) << e.message().toStdString();
    }
}

TEST_F(OfflineDbTest, RefreshReloadsWhateverTheVersion)
{
    // Emptying a table does not touch the stored version, so an ordinary open would see nothing to
    // do. Only a forced reload brings the four rows back.
    exec(QStringLiteral("DELETE FROM Origin"));
    db->refreshReferenceData();
    EXPECT_EQ(column(QStringLiteral("SELECT OriginID FROM Origin ORDER BY OriginID")),
              (QStringList{"ANA", "CAL", "ENT", "STD"}));
}

// Needs no fixture, as only file names are worked out and no database is opened.
TEST(OfflineLocation, HostSettingNamesTheInstanceFolder)
{
    const QString root = platform::paths::databasesRoot();
    // The part after the backslash becomes the folder below the databases root. The next case
    // shows that it is put in upper case, so norfor and NORFOR lead to the same file.
    EXPECT_EQ(offlineDatabaseFile(QStringLiteral("(local)\\NORFOR"), QStringLiteral("NorForOffline")),
              root + QStringLiteral("/NORFOR/NorForOffline.sqlite"));
    EXPECT_EQ(offlineDatabaseFile(QStringLiteral(".\\norfor"), QStringLiteral("Other")),
              root + QStringLiteral("/NORFOR/Other.sqlite"));
    // An absolute path is used as it stands, without the databases root. The fixture depends on
    // this to keep its file in the temporary folder.
    EXPECT_EQ(offlineDatabaseFile(QStringLiteral("/srv/nf"), QStringLiteral("NorForOffline")),
              QStringLiteral("/srv/nf/NorForOffline.sqlite"));
    // Default options must lead to the same file as the first case above. The object is only
    // constructed, never opened, so nothing is created.
    norforplan::OfflineDatabase::Options defaults;
    EXPECT_EQ(norforplan::OfflineDatabase(defaults).fileName(), root + QStringLiteral("/NORFOR/NorForOffline.sqlite"));
    // A host without an instance name gives no folder and is refused. So is a database name with
    // path parts, which would lead out of the folder.
    EXPECT_THROW(offlineDatabaseFile(QStringLiteral("(local)"), QStringLiteral("NorForOffline")), platform::EDatabaseError);
    EXPECT_THROW(offlineDatabaseFile(QStringLiteral("(local)\\NORFOR"), QStringLiteral("../x")), platform::EDatabaseError);
}

TEST_F(OfflineDbTest, TheConnectionIsThePlatformsWithItsSwedishCollation)
{
    // Å, Ä, Ö sort after Z in the platform's SV_CI collation; NOCASE would put them elsewhere.
    const QStringList names = column(QStringLiteral("SELECT Name FROM NorForFeedStuff WHERE Name LIKE '_ker%' OR Name LIKE 'Ä%' "
                                                    "OR Name LIKE 'Vatten' ORDER BY Name COLLATE SV_CI"));
    // Checked first because last() must not be called on an empty list.
    ASSERT_FALSE(names.isEmpty());
    // The underscore in the pattern matches any one character. In Swedish order Ä comes after both
    // V and Å, so a name that begins with it must be last.
    EXPECT_EQ(names.last().left(1), QStringLiteral("Ä"));
    EXPECT_TRUE(db->sqlConnection().isOpen());
}

TEST_F(OfflineDbTest, IdColumnsCompareWithoutRegardToCase)
{
    // The parameter is spelled Price_Kg elsewhere; exactly one hit also means that no second id
    // differs from it in case alone.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FSTParameter WHERE FSTParameterID = 'price_kg'")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FSTParameterSetting WHERE SetName = 'TOTAL'")).toInt(),
              scalar(QStringLiteral("SELECT COUNT(*) FROM FSTParameter")).toInt());
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM NorForFeedStuff WHERE FormattedFeedStuffID = '012-0005'")).toString(),
              QStringLiteral("Vatten"));
    // Has no result to check; an exception from it would fail the test.
    db->rebuildIndexes();
}

TEST_F(OfflineDbTest, ALoadInsideTheCallersTransactionIsPartOfIt)
{
    platform::sql::Connection &c = db->sqlConnection();
    // From here on the transaction is the caller's: the loads below must neither commit it nor end
    // it.
    c.startTransaction();
    exec(QStringLiteral("INSERT INTO HerdFeedStuff (FeedStuffID, FormattedFeedStuffID, HerdID, Name) VALUES (7, '001-0001-001', 1000001, 'x')"));
    exec(QStringLiteral("DELETE FROM Origin"));
    db->refreshReferenceData();
    // The refresh has filled the emptied table again, visible inside the transaction that is still
    // open.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Origin")).toInt(), 4);
    // a faulty load undoes only itself
    const QString copy = tmp.path() + QStringLiteral("/data");
    copyDir(nftest::shippedDataDir(), copy);
    appendLine(copy + QStringLiteral("/Region.tsv"), QStringLiteral("1\t\tDubblett"));
    // The duplicate region key makes the load fail. Afterwards the transaction must still be open
    // and the herd row inserted before the load still present.
    EXPECT_THROW(loadReferenceData(conn(), copy), platform::Exception);
    EXPECT_TRUE(c.inTransaction());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM HerdFeedStuff")).toInt(), 1);
    c.rollback();
    // Zero shows that neither load committed the insert on its way. Origin has its four rows
    // because the rollback also takes back the delete, which restores what the first open had
    // loaded.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM HerdFeedStuff")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Origin")).toInt(), 4);
}
