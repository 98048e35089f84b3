/*
 * Runs the file helpers and the registry key class against real files and checks names, bytes,
 * dates, return values and message texts. Apart from the mask table, each test works in a
 * temporary folder of its own, so the tests share no files and can run in any order. Most go the
 * same way: create files with writeFile, call the helper, then look at the folder again through
 * readFile or ListMatchingFiles. The registry test instead fills a store file first and then reads
 * it back through TRegistryKey. The expected error texts are Swedish for file faults and are
 * compared character by character.
 */
#include "CommonSql/ExtData.h"
#include "CommonSql/FmxUtils.h"
#include "CommonSql/Regkey.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileReplace.h"
#include "platform/core/RegistryStore.h"
#include "TestSupport.h"
#include "QStringPrint.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// The literals hold letters such as å and ä, so they must be decoded as UTF-8 to give the same
// file names and messages on both sides of a comparison.
QString q(const char *s) { return QString::fromUtf8(s); }

// ASSERT_TRUE leaves just this helper when the open fails, so the calling test runs on. The file
// is closed when f goes out of scope, which puts the data in place before the caller reads it.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A file that cannot be opened gives "<missing>" instead of an empty array, so that a missing copy
// is not taken for a correct copy of an empty file.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Drops the folders but keeps the order, since the tests compare the order of a listing as well as
// its content.
QStringList names(const QStringList &paths)
{
    QStringList r;
    for (const QString &p : paths)
        r << QFileInfo(p).fileName();
    return r;
}

} // namespace

TEST(FileMasks, MatchWithoutRegardToCase)
{
    struct Case { const char *name; const char *mask; bool match; };
    // "*.*" takes a name without a dot too, as "noext" shows. "?" stands for exactly one
    // character, so "?.txt" refuses ab.txt, and a mask must cover the whole name, so "*.txt"
    // refuses a.txt.old.
    const Case cases[] = {
        {"QN Common 20240101 120000.bak", "QN Common*.bak", true}, {"qn common 1.BAK", "QN Common*.bak", true},
        {"QN SE001234 1.bak", "QN Common*.bak", false},             {"noext", "*.*", true},
        {"a.txt", "*.*", true},   {"a.txt", "?.TXT", true},   {"ab.txt", "?.txt", false}, {"a.txt.old", "*.txt", false},
        // Brackets, braces, dots and backslashes are plain characters.
        {"a[1].bak", "a[1]*.bak", true}, {"a1.bak", "a[1]*.bak", false}, {"a[!x].bak", "a[!x].bak", true},
        {"QN a{1} 2.bak", "QN a{1}*.bak", true}, {"axbak", "a.bak", false}, {"a\\b.bak", "a\\b*", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchesFileMask(q(c.name), q(c.mask)), c.match) << c.name << " " << c.mask;
}

TEST(CopyFileKeepDate, BlocksDatesAndFolders)
{
    testsupport::TempDir dir;
    // Sizes around the 8192-byte block: an exact block is followed by one empty read.
    for (int size : {0, 1, 8191, 8192, 8193, 3 * 8192, 100000}) {
        QByteArray data(size, Qt::Uninitialized);
        // The bytes depend on both position and size, so a shifted or shortened copy shows. With
        // size 8193 the first bytes are 1, 8 and 15, as 8193 modulo 256 is 1.
        for (int i = 0; i < size; ++i)
            data[i] = char(i * 7 + size);
        const QString src = dir.file(QStringLiteral("src%1.bin").arg(size));
        writeFile(src, data);
        const QString dst = dir.file(QStringLiteral("dst%1.bin").arg(size));
        // 200000 bytes is longer than the largest source, 100000, so any tail left from the old
        // target would make the comparison fail.
        writeFile(dst, QByteArray(200000, 'x'));   // replaced, not overwritten in part
        CopyFileKeepDate(src, dst, false);
        EXPECT_EQ(readFile(dst), data) << size;
    }

    const QString src = dir.file(q("källa.txt"));
    writeFile(src, "abc");
    const QDateTime old(QDate(2020, 5, 6), QTime(7, 8, 9));
    {
        // Setting the time needs an open file, and ReadWrite opens it without emptying it. The
        // block closes the file before it is copied.
        QFile f(src);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(q("mål")));
    // The target is an existing folder, so the copy goes into it under the source's own name.
    CopyFileKeepDate(src, dir.file(q("mål")), false);
    const QFileInfo copied(dir.file(q("mål/källa.txt")));
    ASSERT_TRUE(copied.exists());
    EXPECT_EQ(copied.lastModified(), old);

    CopyFileKeepDate(src, src, false);   // onto itself: the content survives
    EXPECT_EQ(readFile(src), QByteArray("abc"));
    // The source lies in this very folder, so the target resolves to the source itself, the same
    // case as above reached by another way.
    CopyFileKeepDate(src, dir.path(), false);
    EXPECT_EQ(readFile(src), QByteArray("abc"));

    // With true as the last argument the copy does not take over the date from 2020. A margin of
    // one year is enough to tell the two apart without comparing against the exact time of the
    // copy.
    CopyFileKeepDate(src, dir.file(q("ny.txt")), true);
    EXPECT_GT(QFileInfo(dir.file(q("ny.txt"))).lastModified(), old.addYears(1));
}

// A failed copy names the file and keeps its cause, in Swedish, with what to do.
TEST(CopyFileKeepDate, ErrorsNameTheFileAndKeepTheirCause)
{
    testsupport::TempDir dir;
    const QString missing = dir.file(q("saknas.txt"));
    try {
        CopyFileKeepDate(missing, dir.file(q("x.txt")), false);
        FAIL();
    } catch (const platform::EFOpenError &e) {
        EXPECT_EQ(e.message(), q("Kan inte öppna filen ") + missing + q(": filen eller mappen finns inte."));
    }
    const QString src = dir.file(q("a.txt"));
    writeFile(src, "abc");
    const QString badTarget = dir.file(q("finns/inte/b.txt"));
    const QString fileAsFolder = dir.file(q("a.txt/b.txt"));
    // The advice names the parent of the target. For a.txt/b.txt that parent is a.txt, an ordinary
    // file, which is why its cause differs from that of a folder that does not exist.
    const struct {
        QString target;
        QString cause;
    } cases[] = {
        {badTarget, q(": filen eller mappen finns inte.\rKontrollera att mappen ") + dir.file(q("finns/inte"))
                        + q(" finns och att du har behörighet att skriva i den.")},
        {fileAsFolder, q(": en del av sökvägen är ingen mapp.\rKontrollera att mappen ") + src
                           + q(" finns och att du har behörighet att skriva i den.")},
    };
    for (const auto &c : cases) {
        try {
            CopyFileKeepDate(src, c.target, false);
            // ADD_FAILURE lets the loop go on to the next target, where FAIL would leave the test.
            ADD_FAILURE() << c.target.toStdString();
        } catch (const platform::EFCreateError &e) {
            EXPECT_EQ(e.message(), q("Kan inte skapa filen ") + c.target + c.cause);
        }
    }
}

TEST(CopyFileKeepDate, AFailedCopyLeavesTheTargetAsItWasAndSaysTheDiskIsFull)
{
    testsupport::TempDir dir;
    const QString src = dir.file(q("stor.bak")), dst = dir.file(q("kopia.bak"));
    writeFile(src, QByteArray(50000, 'n'));
    writeFile(dst, "the copy made yesterday");
    {
        // The source is 50000 bytes and the limit 20000, so the write breaks off after the copy
        // has begun. The block ends the limit's lifetime before the folder is examined.
        const testsupport::FileSizeLimit full(20000);
        try {
            CopyFileKeepDate(src, dst, false);
            ADD_FAILURE() << "the copy beyond the limit succeeded";
        } catch (const platform::EFileWriteError &e) {
            EXPECT_EQ(e.fault(), platform::FileFault::DiskFull);
            EXPECT_EQ(e.message(), q("Kan inte skriva filen ") + dst + q(": disken är full.\rFrigör utrymme på disken och försök igen."));
        }
    }
    EXPECT_EQ(readFile(dst), QByteArray("the copy made yesterday"));
    // Hidden files are included so that a half-written temporary file left beside the target would
    // be seen.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{q("kopia.bak"), q("stor.bak")}));
}

TEST(FolderListing, NameOrderSizesAndDeletion)
{
    testsupport::TempDir dir;
    for (const char *n : {"QN Common 20240103 000000.bak", "QN Common 20240101 000000.bak", "qn common 20240102 000000.BAK",
                          "QN SE001234 20240101 000000.bak", "other.txt", ".hidden.bak"})
        writeFile(dir.file(q(n)), "12345");
    // A folder whose name fits the mask: it must be neither listed nor deleted.
    ASSERT_TRUE(QDir(dir.path()).mkdir(q("QN Common folder.bak")));

    // ListMatchingFiles adds to the list it is given, so the entry already there has to stay
    // first.
    QStringList list{q("kept")};
    ListMatchingFiles(dir.path(), q("QN Common*.bak"), list);
    // The order disregards case. By character code the lower-case "qn" name would come last, after
    // 20240103, instead of between the two others.
    EXPECT_EQ(names(list), (QStringList{q("kept"), q("QN Common 20240101 000000.bak"), q("qn common 20240102 000000.BAK"),
                                        q("QN Common 20240103 000000.bak")}));
    EXPECT_EQ(list.at(1), dir.path() + q("/QN Common 20240101 000000.bak"));

    EXPECT_EQ(FileSizeOf(dir.file(q("other.txt"))), 5);
    EXPECT_EQ(FileSizeOf(dir.file(q("saknas.txt"))), -1);
    // A mask is accepted in place of a name; other.txt is the one file that fits this one, hence
    // 5.
    EXPECT_EQ(FileSizeOf(dir.file(q("*.txt"))), 5);
    EXPECT_TRUE(HasFileAttr(dir.file(q("other.txt")), faArchive));
    EXPECT_FALSE(HasFileAttr(dir.file(q("other.txt")), faDirectory | faHidden));
    EXPECT_TRUE(HasFileAttr(dir.file(q(".hidden.bak")), faHidden));
    EXPECT_FALSE(HasFileAttr(dir.file(q("saknas.txt")), 0xFF));

    // The upper-case mask also removes the files ending in .bak, whatever their prefix.
    DeleteFilesMatching(dir.path(), q("*.BAK"));
    QStringList rest;
    ListMatchingFiles(dir.path(), q("*.*"), rest);
    EXPECT_EQ(names(rest), QStringList{q("other.txt")});
    EXPECT_TRUE(QFileInfo(dir.file(q("QN Common folder.bak"))).isDir());   // folders stay
}

TEST(PruneOldFiles, DeletesTheFirstInNameOrder)
{
    testsupport::TempDir dir;
    // Created newest first, so creation order and name order differ.
    for (int i = 31; i >= 1; --i)
        writeFile(dir.file(QStringLiteral("QN Common 202401%1 120000.bak").arg(i, 2, 10, QLatin1Char('0'))), "x");
    // The third argument is how many files to keep. Of 31 files one has to go, and as the names
    // carry year, month and day in that order, the first by name is also the earliest date,
    // 20240101.
    EXPECT_TRUE(PruneOldFiles(dir.path(), q("QN Common*.bak"), 30));
    QStringList list;
    ListMatchingFiles(dir.path(), q("*.bak"), list);
    ASSERT_EQ(list.size(), 30);
    EXPECT_FALSE(QFileInfo::exists(dir.file(q("QN Common 20240101 120000.bak"))));
    EXPECT_EQ(QFileInfo(list.first()).fileName(), q("QN Common 20240102 120000.bak"));

    // With exactly 30 files left there is nothing to delete, and that still counts as success.
    EXPECT_TRUE(PruneOldFiles(dir.path(), q("QN Common*.bak"), 30));
    list.clear();
    ListMatchingFiles(dir.path(), q("*.bak"), list);
    EXPECT_EQ(list.size(), 30);
}

// Read as a character class, "a[1]" would match "a1" and miss these files, so nothing would be
// pruned.
TEST(PruneOldFiles, NamesWithBracketsArePrunedToo)
{
    testsupport::TempDir dir;
    for (int i = 1; i <= 3; ++i)
        writeFile(dir.file(QStringLiteral("QN a[1] 2024010%1.bak").arg(i)), "x");
    EXPECT_TRUE(PruneOldFiles(dir.path(), q("QN a[1]*.bak"), 1));
    QStringList list;
    ListMatchingFiles(dir.path(), q("*.bak"), list);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(QFileInfo(list.first()).fileName(), q("QN a[1] 20240103.bak"));
}

TEST(RotateNumberedFiles, ShiftsEveryCopyOneUp)
{
    testsupport::TempDir dir;
    writeFile(dir.file(q("Log-file.txt")), "current");
    for (int n = 1; n <= 5; ++n)
        writeFile(dir.file(QStringLiteral("Log-file.%1").arg(n, 3, 10, QLatin1Char('0'))), QByteArray::number(n));
    // Each copy moves one number up: .001 holding 1 becomes .002, and .004 holding 4 becomes .005.
    // The old .005 falls away because 5 is the highest number kept, and the current file takes the
    // free .001.
    EXPECT_TRUE(RotateNumberedFiles(dir.path(), q("Log-file"), q("txt"), 5, false));
    EXPECT_FALSE(QFileInfo::exists(dir.file(q("Log-file.txt"))));
    EXPECT_EQ(readFile(dir.file(q("Log-file.001"))), QByteArray("current"));
    for (int n = 2; n <= 5; ++n)
        EXPECT_EQ(readFile(dir.file(QStringLiteral("Log-file.%1").arg(n, 3, 10, QLatin1Char('0')))),
                  QByteArray::number(n - 1));
    EXPECT_FALSE(QFileInfo::exists(dir.file(q("Log-file.006"))));

    // Copy mode keeps the file; a missing file rotates the copies and reports false.
    writeFile(dir.file(q("Log-file.txt")), "again");
    EXPECT_TRUE(RotateNumberedFiles(dir.path(), q("Log-file"), q("txt"), 5, true));
    EXPECT_EQ(readFile(dir.file(q("Log-file.txt"))), QByteArray("again"));
    EXPECT_EQ(readFile(dir.file(q("Log-file.001"))), QByteArray("again"));
    EXPECT_EQ(readFile(dir.file(q("Log-file.002"))), QByteArray("current"));
    QFile::remove(dir.file(q("Log-file.txt")));
    // The copies shift even though there is no file to put in .001, which therefore stays vacant,
    // and "current" moves on from .002 to .003.
    EXPECT_FALSE(RotateNumberedFiles(dir.path(), q("Log-file"), q("txt"), 5, false));
    EXPECT_FALSE(QFileInfo::exists(dir.file(q("Log-file.001"))));
    EXPECT_EQ(readFile(dir.file(q("Log-file.003"))), QByteArray("current"));
}

TEST(FileSizeOf, LogFileLimitBoundary)
{
    testsupport::TempDir dir;
    const QString log = dir.file(q("Log-file.txt"));
    // One size exactly at the limit and one a byte beyond: 10000000 does not count as too large,
    // 10000001 does.
    for (qint64 size : {qint64(10000000), qint64(10000001)}) {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(f.resize(size));   // sparse: no 10 MB written
        f.close();
        EXPECT_EQ(FileSizeOf(log), size);
        EXPECT_EQ(FileSizeOf(log) > 10000000, size == 10000001);
    }
}

TEST(RegistryKey, ReadsAndRestoresScrambledValues)
{
    testsupport::TempDir dir;
    const QString storeFile = dir.file(q("registry.ini"));
    {
        // The block ends the store's lifetime before TRegistryKey opens the same file.
        platform::RegistryStore store(storeFile);
        store.WriteString(platform::RegistryRoot::LocalMachine, q("SOFTWARE\\Brunvall\\kelnox"), q("wsuser"),
                          ScrambleText(q("E"), q("rådgivare")));
        store.WriteString(platform::RegistryRoot::LocalMachine, q("SOFTWARE\\Brunvall\\kelnox"), q("wspass"), QString());
        store.WriteString(platform::RegistryRoot::LocalMachine, q("SOFTWARE\\Brunvall\\kelnox"), q("plain"), q("text"));
        store.WriteInteger(platform::RegistryRoot::LocalMachine, q("SOFTWARE\\Brunvall\\kelnox"), q("num"), 5);
    }
    // A new key starts at CurrentUser with Crypteted on, so the root must be changed before the
    // values written under LocalMachine can be found.
    TRegistryKey key(nullptr, storeFile);
    EXPECT_EQ(key.RootKey(), quint32(platform::RegistryRoot::CurrentUser));
    EXPECT_TRUE(key.Crypteted);
    key.SetRootKey(platform::RegistryRoot::LocalMachine);
    // Written in another case than in the store, to show that the lookup disregards case.
    key.Key = q("software\\brunvall\\KELNOX");
    key.ValueName = q("wsuser");
    EXPECT_EQ(key.ReadValue(), q("rådgivare"));
    key.ValueName = q("wspass");
    EXPECT_EQ(key.ReadValue(), q(""));        // empty: not descrambled
    key.ValueName = q("plain");
    // With Crypteted off the stored text comes back unchanged, which is what a value written in
    // plain form needs.
    key.Crypteted = false;
    EXPECT_EQ(key.ReadValue(), q("text"));
    key.ValueName = q("num");
    // The value is stored as an integer, and reading it throws rather than turning it into text.
    EXPECT_THROW(key.ReadValue(), platform::ERegistryException);
    // A key that does not exist gives an empty string, not an exception, unlike a value of the
    // wrong type.
    key.Key = q("SOFTWARE\\Brunvall\\saknas");
    EXPECT_EQ(key.ReadValue(), q(""));

    key.SetRootKey(quint32(platform::RegistryRoot::LocalMachine));   // same value: nothing happens
    try {
        key.SetRootKey(quint32(0x80000007u));
        FAIL();
    } catch (const platform::Exception &e) {
        EXPECT_EQ(e.message(), q("Error wrong Rootkey"));
    }
    // The refused root must leave the earlier one in force.
    EXPECT_EQ(key.RootKey(), quint32(platform::RegistryRoot::LocalMachine));
}
