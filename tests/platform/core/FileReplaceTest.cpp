// Files replaced as a whole keep their old bytes when the new ones cannot all
// be written; the user reads why in Swedish.
#include "platform/core/FileReplace.h"
#include "platform/core/SystemError.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

#include "tests/support/PrintQString.h"

namespace {
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(FileReplace, FullDiskLeavesTheOldFileAndNothingBesideIt)
{
    testsupport::TempDir dir;
    const QString file = dir.file(QStringLiteral("rapport.qrp"));
    platform::ReplaceFile(file, QByteArray("old content"));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        const testsupport::FileSizeLimit full(100);
        try {
            platform::ReplaceFile(file, QByteArray(1000, 'n'));
            FAIL() << "the write beyond the limit succeeded";
        } catch (const platform::EFileWriteError &e) {
            EXPECT_EQ(e.fault(), platform::FileFault::DiskFull);
            EXPECT_EQ(e.message(), QStringLiteral("Kan inte spara filen ") + file
                                       + QStringLiteral(": disken är full.\rFrigör utrymme på disken och försök igen."));
        }
        // a replacement given up before its commit leaves the old file too
        platform::FileReplacement unfinished(file);
        unfinished.write(QByteArray("half"));
    }
    EXPECT_EQ(bytesOf(file), QByteArray("old content"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("rapport.qrp")});

    // with room the new content replaces the old, keeping the file's permissions
    platform::ReplaceFile(file, QByteArray(1000, 'n'));
    EXPECT_EQ(bytesOf(file), QByteArray(1000, 'n'));
    EXPECT_TRUE(QFileInfo(file).permissions().testFlag(QFileDevice::WriteOwner));
    EXPECT_FALSE(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

TEST(FileReplace, LinkKeepsPointingAtTheFileAndMissingFoldersAreMade)
{
    testsupport::TempDir dir;
    const QString real = dir.file(QStringLiteral("real/quelmira.ini"));
    platform::ReplaceFile(real, QByteArray("a=1\n"), platform::MissingFolder::Create);   // makes real/
    const QString link = dir.file(QStringLiteral("quelmira.ini"));
    ASSERT_TRUE(QFile::link(real, link));
    platform::ReplaceFile(link, QByteArray("a=2\n"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(bytesOf(real), QByteArray("a=2\n"));
}

TEST(FileReplace, EachCauseTellsWhatToDo)
{
    const QString file = QStringLiteral("/data/Quelmira/quelmira.ini");
    const struct {
        int error;
        platform::FileFault fault;
        const char *text;
    } cases[] = {
        {ENOSPC, platform::FileFault::DiskFull, ": disken är full.\rFrigör utrymme på disken och försök igen."},
        {EFBIG, platform::FileFault::DiskFull, ": disken är full.\rFrigör utrymme på disken och försök igen."},
        {EROFS, platform::FileFault::ReadOnly,
         ": mappen är skrivskyddad.\rKontrollera att du har behörighet att skriva i mappen /data/Quelmira."},
        {EACCES, platform::FileFault::ReadOnly,
         ": mappen är skrivskyddad.\rKontrollera att du har behörighet att skriva i mappen /data/Quelmira."},
        {EIO, platform::FileFault::IoError, ": fel vid skrivning till disken.\rKontrollera disken och försök igen."},
        {EPERM, platform::FileFault::ReadOnly,
         ": mappen är skrivskyddad.\rKontrollera att du har behörighet att skriva i mappen /data/Quelmira."},
        {ENOTDIR, platform::FileFault::Other,
         ": en del av sökvägen är ingen mapp.\rKontrollera att mappen /data/Quelmira finns och att du har behörighet att skriva i den."},
        {ENOENT, platform::FileFault::Other,
         ": filen eller mappen finns inte.\rKontrollera att mappen /data/Quelmira finns och att du har behörighet att skriva i den."},
        {EPROTO, platform::FileFault::Other,
         ": systemfel 71.\rKontrollera att mappen /data/Quelmira finns och att du har behörighet att skriva i den."},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(platform::FileFaultOfErrno(c.error), c.fault) << c.error;
        EXPECT_EQ(platform::FileWriteFailureText(file, c.fault, c.error),
                  QStringLiteral("Kan inte spara filen ") + file + QString::fromUtf8(c.text))
            << c.error;
    }
    // without the system's number a fault of no common kind names no cause
    EXPECT_EQ(platform::FileWriteFailureText(file, platform::FileFault::Other),
              QStringLiteral("Kan inte spara filen ") + file
                  + QStringLiteral(".\rKontrollera att mappen /data/Quelmira finns och att du har behörighet att skriva i den."));
}

// A removal the system refused: in a folder that may be written the file's
// own protection is named with what undoes it (a lock against changes set
// with chattr, another user's file); in one that may not, the folder is.
TEST(FileReplace, ARefusedRemovalNamesTheFilesProtectionWhereTheFolderMayBeWritten)
{
    const struct {
        const char *what;
        const char *chattr;   // set on the file, or on the folder for "-folder"
        const char *text;     // null: the folder's text
    } cases[] = {
        {"locked against changes", "+i",
         ": filen är låst mot ändringar (chattr +i).\rTa bort låsningen med chattr -i och försök igen."},
        {"only to be added to", "+a",
         ": filen är låst mot ändringar (chattr +a).\rTa bort låsningen med chattr -a och försök igen."},
        {"in a folder locked against changes", "+i-folder", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const QString folder = dir.file(QStringLiteral("Databases"));
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/Rekonstruktion.ini");
        QFile(file).open(QIODevice::WriteOnly);
        const bool onFolder = QByteArray(c.chattr).endsWith("-folder");
        const QString attribute = QString::fromLatin1(c.chattr).section(u'-', 0, 0);
        const QString target = onFolder ? folder : file;
        if (QProcess::execute(QStringLiteral("chattr"), {attribute, target}) != 0)
            GTEST_SKIP() << "no chattr here";
        const int refused = ::unlink(QFile::encodeName(file).constData()) == 0 ? 0 : errno;
        const QString told = platform::FileRemovalFailureCause(file, refused);
        QProcess::execute(QStringLiteral("chattr"), {QString(attribute).replace(u'+', u'-'), target});
        ASSERT_NE(refused, 0) << "the removal was not refused";
        const QString expected = c.text ? QString::fromUtf8(c.text)
                                        : platform::FileWriteFailureCause(file, platform::FileFaultOfErrno(refused), refused);
        EXPECT_EQ(told, expected);
        if (!c.text)
            EXPECT_TRUE(expected.startsWith(QStringLiteral(": mappen är skrivskyddad."))) << expected.toStdString();
    }
    // refused with no lock on a file that may be written: a folder where only
    // owners remove their files
    testsupport::TempDir dir;
    const QString file = dir.file(QStringLiteral("annans.ini"));
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_EQ(platform::FileRemovalFailureCause(file, EPERM),
              QStringLiteral(": filen tillhör en annan användare och mappen tillåter bara ägaren att ta bort den.\r"
                             "Be filens ägare ta bort den och försök igen."));
    // a cause that is no refusal reads as for a write
    EXPECT_EQ(platform::FileRemovalFailureCause(file, EIO),
              platform::FileWriteFailureCause(file, platform::FileFault::IoError, EIO));
}

// Every common cause of a failed file operation reads in Swedish; none of the
// system's English texts reaches the user.
TEST(FileReplace, SystemErrorsReadInSwedish)
{
    const struct {
        int error;
        const char *text;
    } cases[] = {
        {ENOSPC, "disken är full"},           {EDQUOT, "ditt utrymme på disken är förbrukat"},
        {EACCES, "behörighet saknas"},        {EPERM, "åtgärden är inte tillåten"},
        {EROFS, "disken är skrivskyddad"},    {ENOENT, "filen eller mappen finns inte"},
        {EIO, "fel vid läsning från eller skrivning till disken"},
        {EFBIG, "filen blir för stor för disken"}, {EEXIST, "filen finns redan"},
        {ENOTDIR, "en del av sökvägen är ingen mapp"}, {EPROTO, "systemfel 71"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::SwedishSystemError(c.error), QString::fromUtf8(c.text)) << c.error;
}
