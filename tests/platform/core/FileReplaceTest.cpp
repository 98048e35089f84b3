// Files replaced as a whole keep their old bytes when the new ones cannot all
// be written; the user reads why in Swedish.
#include "platform/core/FileReplace.h"
#include "platform/core/SystemError.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>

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
