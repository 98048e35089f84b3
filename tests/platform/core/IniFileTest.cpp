/*
 * Exercises IniFile on real files in temporary folders: writeAll puts down exact bytes, the object
 * reads or changes them, and readAll compares what landed on disk byte for byte. A buffered
 * object, the default, reaches the disk only through UpdateFile, so that call must come before the
 * comparison; a WriteThrough object is compared straight after a write. The cases fix how names
 * are matched, which lines survive a save, how old encodings are read and turned into UTF-8, and
 * what unreadable values and failed saves lead to.
 */
#include "platform/core/IniFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::IniFile;

namespace {

// A failed open is recorded with EXPECT, as ASSERT cannot be used in a function that returns a
// value; the caller then compares against empty bytes.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// The folder must exist already. A failed ASSERT leaves only this helper, not the test that called
// it. The file is closed on return, so the bytes are on disk before an IniFile opens it.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// For literals with letters outside ASCII, whose bytes in the source are UTF-8.
QString q(const char *utf8) { return QString::fromUtf8(utf8); }

} // namespace

TEST(IniFile, FindsSectionsAndKeysWithoutRegardToCaseAndTrimsValues)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("a.ini"));
    // Spaces stand before the key and on both sides of the value, and both must fall away. The
    // last two values are quoted to show what trimming leaves alone.
    writeAll(path, "[Sökvägar]\n  KtoDataPath =  C:\\Brunvall\\Quelmira\\Data  \n"
                   "[Aktuell]\nFörening=7\nQuoted=\"  two  \"\nSingle='x'\n");
    IniFile ini(path);
    // Case is ignored beyond ASCII too: Ö and Ä in the wanted name must match ö and ä in the file.
    EXPECT_EQ(ini.ReadString(q("SÖKVÄGAR"), QStringLiteral("ktodatapath"), QString()),
              QStringLiteral("C:\\Brunvall\\Quelmira\\Data"));
    EXPECT_EQ(ini.ReadInteger(q("aktuell"), q("FÖRENING"), 0), 7);
    // Quotes let a value keep its outer spaces: the surrounding pair is removed and what stands
    // inside is left as it is. Single quotes work the same way.
    EXPECT_EQ(ini.ReadString(q("Aktuell"), QStringLiteral("Quoted"), QString()), QStringLiteral("  two  "));
    EXPECT_EQ(ini.ReadString(q("Aktuell"), QStringLiteral("Single"), QString()), QStringLiteral("x"));
    // The default comes back both for a missing key in a section that exists and for a key whose
    // section does not.
    EXPECT_EQ(ini.ReadString(q("Aktuell"), QStringLiteral("Missing"), QStringLiteral("def")), QStringLiteral("def"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Nope"), QStringLiteral("KtoDataPath"), QStringLiteral("d")),
              QStringLiteral("d"));
}

TEST(IniFile, KeepsOrderCommentsAndUnknownLinesWhenWriting)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("keep.ini"));
    writeAll(path, "; header comment\n"
                   "[First]\n"
                   "B=2\n"
                   "; comment in first\n"
                   "A=1\n"
                   "a line without equals\n"
                   "\n"
                   "[Second]\n"
                   "Z = old\n");
    IniFile ini(path);
    // The line is rewritten as Z=new: the key keeps the file's spelling, not the caller's z, and
    // the spaces around the equals sign go.
    ini.WriteString(QStringLiteral("second"), QStringLiteral("z"), QStringLiteral("new"));
    // A new key goes after the section's last line with content, before the blank line, so that
    // the blank line still parts First from Second.
    ini.WriteString(QStringLiteral("FIRST"), QStringLiteral("C"), QStringLiteral("3"));
    // A section that is not there is added at the end of the file, with a blank line before it.
    ini.WriteString(QStringLiteral("Third"), QStringLiteral("K"), QStringLiteral("v"));
    ini.UpdateFile();
    EXPECT_EQ(readAll(path), QByteArray("; header comment\n"
                                        "[First]\n"
                                        "B=2\n"
                                        "; comment in first\n"
                                        "A=1\n"
                                        "a line without equals\n"
                                        "C=3\n"
                                        "\n"
                                        "[Second]\n"
                                        "Z=new\n"
                                        "\n"
                                        "[Third]\n"
                                        "K=v\n"));
    EXPECT_EQ(ini.ReadSections(), (QStringList{"First", "Second", "Third"}));
    // Keys come in file order, not sorted. The comment and the line without an equals sign stay in
    // the file but are not counted as keys.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("first")), (QStringList{"B", "A", "C"}));
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("First")), (QStringList{"B=2", "A=1", "C=3"}));
}

TEST(IniFile, DeleteKeyAndEraseSection)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("del.ini"));
    writeAll(path, "[A]\nx=1\ny=2\n\n[B]\n; about b\nk=1\n\n[C]\nz=3\n");
    IniFile ini(path);
    ini.DeleteKey(QStringLiteral("a"), QStringLiteral("X"));
    // Deleting a key that is not there is no error and changes no line.
    ini.DeleteKey(QStringLiteral("a"), QStringLiteral("absent"));
    // The comment inside the section and the blank line after it go along, which leaves a single
    // blank line between A and C.
    ini.EraseSection(QStringLiteral("b"));
    ini.UpdateFile();
    EXPECT_EQ(readAll(path), QByteArray("[A]\ny=2\n\n[C]\nz=3\n"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("A"), QStringLiteral("x")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("a"), QStringLiteral("Y")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("B")));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("c")));
}

TEST(IniFile, ReadsCodePage1252AndWritesUtf8)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("old.ini"));
    // "[Sökvägar]\nOrt=Västerås €\n" in code page 1252.
    writeAll(path, QByteArray("[S\xF6kv\xE4gar]\r\nOrt=V\xE4ster\xE5s \x80\r\n"));
    // The byte E4 followed by an s is not valid UTF-8, so the text is taken as code page 1252.
    // There 80 is the euro sign, which tells it from Latin-1, where 80 is a control character.
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString(q("sökvägar"), QStringLiteral("Ort"), QString()), q("Västerås €"));
    ini.WriteString(q("Sökvägar"), QStringLiteral("Ny"), q("Ö"));
    ini.UpdateFile();
    // Now UTF-8, CR LF line ends kept.
    EXPECT_EQ(readAll(path), q("[Sökvägar]\r\nOrt=Västerås €\r\nNy=Ö\r\n").toUtf8());
    // A second object must now read the same file as UTF-8, so a converted file is not taken for
    // code page 1252 again.
    IniFile again(path);
    EXPECT_EQ(again.ReadString(q("SÖKVÄGAR"), QStringLiteral("ny"), QString()), q("Ö"));
}

TEST(IniFile, OneStray1252LineKeepsEveryUtf8Line)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("mixed.ini"));
    // UTF-8 lines and one line saved by an old editor in code page 1252.
    writeAll(path, q("[Sökvägar]\nKtoDataPath=/data/Väst\n[Senast]\nFörening=7\nBesättning=123\n").toUtf8()
                       + QByteArray("Ort=V\xE4ster\xE5s\n"));
    // The encoding must be judged line by line. Were the whole file read as code page 1252 for the
    // sake of its last line, the two bytes of ö, C3 B6, would become two characters, and Förening
    // would not be found and would read as 0.
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString(q("Sökvägar"), QStringLiteral("KtoDataPath"), QString()), q("/data/Väst"));
    EXPECT_EQ(ini.ReadInteger(q("Senast"), q("Förening"), 0), 7);
    EXPECT_EQ(ini.ReadInteger(q("Senast"), q("Besättning"), 0), 123);
    EXPECT_EQ(ini.ReadString(q("Senast"), QStringLiteral("Ort"), QString()), q("Västerås"));
    ini.WriteString(q("Senast"), QStringLiteral("Ny"), QStringLiteral("1"));
    ini.UpdateFile();
    // The save turns the odd line into UTF-8 as well, so the file ends up in one encoding.
    EXPECT_EQ(readAll(path),
              q("[Sökvägar]\nKtoDataPath=/data/Väst\n[Senast]\nFörening=7\nBesättning=123\nOrt=Västerås\nNy=1\n").toUtf8());
}

TEST(IniFile, ReadsUtf16OfBothByteOrdersAndWritesUtf8)
{
    const QString content = q("[Sökvägar]\r\nÅr=2024\r\n");
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little ? "UTF-16LE" : "UTF-16BE");
        testsupport::TempDir dir;
        const QString path = dir.file(QStringLiteral("u16.ini"));
        // The byte order mark is what tells the two orders apart: FF FE for little endian, FE FF
        // for big endian.
        QByteArray bytes = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (QChar c : content) {
            // Each code unit is split into two bytes; Å is 00C5, so it is stored as C5 00 in
            // little endian and 00 C5 in big endian.
            const char hi = static_cast<char>(c.unicode() >> 8), lo = static_cast<char>(c.unicode() & 0xFF);
            bytes.append(little ? lo : hi).append(little ? hi : lo);
        }
        writeAll(path, bytes);
        IniFile ini(path, IniFile::Mode::WriteThrough);
        EXPECT_EQ(ini.ReadInteger(q("sökvägar"), q("år"), 0), 2024);
        ini.WriteString(q("Sökvägar"), QStringLiteral("Ny"), q("ö"));
        // The expected bytes begin with the bracket: the mark is not carried over into the UTF-8
        // file, while the CR LF line ends are.
        EXPECT_EQ(readAll(path), q("[Sökvägar]\r\nÅr=2024\r\nNy=ö\r\n").toUtf8());
    }
}

TEST(IniFile, TwoSectionsOfOneNameReadTheFirst)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("twice.ini"));
    writeAll(path, "[A]\nx=1\n[B]\nk=0\n[a]\nx=2\ny=3\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("x"), 0), 1);
    // y stands only in the second section of the name, which is hidden by the first, so the
    // default 0 is read and not 3.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("y"), 0), 0);
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("A"), QStringLiteral("y")));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("a")), QStringList{QStringLiteral("x")});
    // Writing follows the same rule as reading: y=9 is added to the first section, and the y=3 in
    // the second is left alone.
    ini.WriteString(QStringLiteral("A"), QStringLiteral("y"), QStringLiteral("9"));
    ini.UpdateFile();
    EXPECT_EQ(readAll(path), QByteArray("[A]\nx=1\ny=9\n[B]\nk=0\n[a]\nx=2\ny=3\n"));
}

TEST(IniFile, TypedValues)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("typed.ini"));
    writeAll(path, "[S]\nhex=0x1F\ndollar=$10\nneg=-5\nbad=12a\nbig=99999999999\n"
                   "b0=0\nb2=2\nbtext=yes\n"
                   "f1=0,1\nf2=2.5\nf3=1e3\nfbad=1,2,3\n"
                   "d=2024-02-29\ndbad=2023-02-29\ndt=2024-03-05T14:07\n");
    IniFile ini(path);
    const QString s = QStringLiteral("S");
    // Both hexadecimal prefixes are understood: 0x1F is 31 and $10 is 16.
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("hex"), 0), 31);
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("dollar"), 0), 16);
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("neg"), 0), -5);
    // A number must be readable as a whole: 12a does not count as 12, and 99999999999 lies beyond
    // the 32-bit limit of 2147483647. Both give the default.
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("bad"), 42), 42);
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("big"), 42), 42);
    EXPECT_FALSE(ini.ReadBool(s, QStringLiteral("b0"), true));
    // A number other than 0 is true. A text such as yes is no number, so the default decides,
    // which is why btext is asked for with both defaults.
    EXPECT_TRUE(ini.ReadBool(s, QStringLiteral("b2"), false));
    EXPECT_TRUE(ini.ReadBool(s, QStringLiteral("btext"), true));
    EXPECT_FALSE(ini.ReadBool(s, QStringLiteral("btext"), false));
    // Both the decimal comma and the decimal point are read, but with two commas the value is no
    // number and the default 7 is returned.
    EXPECT_DOUBLE_EQ(ini.ReadFloat(s, QStringLiteral("f1"), 0), 0.1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(s, QStringLiteral("f2"), 0), 2.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(s, QStringLiteral("f3"), 0), 1000);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(s, QStringLiteral("fbad"), 7), 7);
    EXPECT_EQ(ini.ReadDate(s, QStringLiteral("d"), {}), QDate(2024, 2, 29));
    // 2023 is no leap year, so its 29 February is refused and not moved to 1 March.
    EXPECT_EQ(ini.ReadDate(s, QStringLiteral("dbad"), QDate(2000, 1, 1)), QDate(2000, 1, 1));
    EXPECT_EQ(ini.ReadDateTime(s, QStringLiteral("dt"), {}), QDateTime(QDate(2024, 3, 5), QTime(14, 7)));

    ini.WriteBool(s, QStringLiteral("w1"), true);
    ini.WriteFloat(s, QStringLiteral("w2"), 0.1);
    ini.WriteDate(s, QStringLiteral("w3"), QDate(2024, 1, 2));
    ini.WriteDateTime(s, QStringLiteral("w4"), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    ini.WriteInteger(s, QStringLiteral("w5"), -12);
    EXPECT_EQ(ini.ReadString(s, QStringLiteral("w1"), {}), QStringLiteral("1"));
    // Floats are written with a decimal comma. Dates are written year first, with a space before
    // the time, though the T form is read as well.
    EXPECT_EQ(ini.ReadString(s, QStringLiteral("w2"), {}), QStringLiteral("0,1"));
    EXPECT_EQ(ini.ReadString(s, QStringLiteral("w3"), {}), QStringLiteral("2024-01-02"));
    EXPECT_EQ(ini.ReadString(s, QStringLiteral("w4"), {}), QStringLiteral("2024-01-02 03:04:05"));
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("w5"), 0), -12);
}

TEST(IniFile, BufferedWritesOnlyOnUpdateFileAndValuesStayOnOneLine)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("sub/folder/buf.ini"));
    IniFile ini(path);
    // A line break inside a value would start a new line in the file and could be read back as
    // another key. Each break becomes one space, CR LF counting as one break.
    ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("a\r\nb\nc"));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(ini.Modified());
    // The folders sub and sub/folder do not exist until now; saving makes them.
    ini.UpdateFile();
    EXPECT_EQ(readAll(path), QByteArray("[S]\nK=a b c\n"));
}

TEST(IniFile, WriteThroughObjectsSeeEachOthersWrites)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("shared.ini"));
    IniFile one(path, IniFile::Mode::WriteThrough);
    IniFile two(path, IniFile::Mode::WriteThrough);
    one.WriteString(QStringLiteral("Rekonstruktion"), QStringLiteral("Version"), QStringLiteral("6.00"));
    // The second object was made before this write, so it must notice the change on disk and not
    // answer from what it read at first.
    EXPECT_EQ(two.ReadString(QStringLiteral("rekonstruktion"), QStringLiteral("version"), {}), QStringLiteral("6.00"));
    two.WriteInteger(QStringLiteral("Aktuell"), QStringLiteral("X"), 5);
    // The first object has not seen X yet. Saving only its own older view would lose X, so it must
    // take in the file's present content before adding Y.
    one.WriteInteger(QStringLiteral("Aktuell"), QStringLiteral("Y"), 6);
    IniFile fresh(path);
    EXPECT_EQ(fresh.ReadSection(QStringLiteral("aktuell")), (QStringList{"X", "Y"}));
    EXPECT_EQ(fresh.ReadString(QStringLiteral("Rekonstruktion"), QStringLiteral("Version"), {}), QStringLiteral("6.00"));
}

TEST(IniFile, SavesAtomicallyAndReportsFailure)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("atomic.ini"));
    writeAll(path, "[S]\nK=old\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    IniFile ini(path);
    ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("new"));
    ini.UpdateFile();
    EXPECT_EQ(readAll(path), QByteArray("[S]\nK=new\n"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"atomic.ini"});

    // A file whose folder is a file cannot be saved: the error reaches the caller
    // and nothing else changes.
    const QString blocked = dir.file(QStringLiteral("atomic.ini/inner.ini"));
    IniFile bad(blocked);
    // This write stays in memory and succeeds; the failure shows only when UpdateFile tries to
    // save.
    bad.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
    EXPECT_THROW(bad.UpdateFile(), platform::EIniFileException);
    EXPECT_EQ(readAll(path), QByteArray("[S]\nK=new\n"));
}

// Writing what a key already holds leaves the file alone: a full disk or a
// folder without rights is not met (and not told) for settings that did not
// change. A changed value is saved as before.
TEST(IniFile, WritingTheValueAKeyHoldsSavesNothing)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("same.ini"));
    writeAll(path, "[Aktuell]\nFörening=7\nBesättning=1001\n");
    // A save puts a new file in the old one's place, which gives the path another inode number. An
    // unchanged number therefore proves that nothing was saved, which equal content would not.
    const auto inode = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        return st.st_ino;
    };
    const auto before = inode();
    IniFile ini(path, IniFile::Mode::WriteThrough);
    // The names differ in case from those in the file, yet the value still counts as the one
    // already held.
    ini.WriteInteger(q("aktuell"), q("Förening"), 7);
    ini.WriteString(q("Aktuell"), q("besättning"), QStringLiteral("1001"));
    EXPECT_EQ(inode(), before);   // never replaced

    ini.WriteInteger(q("Aktuell"), q("Besättning"), 1002);
    // The changed value must replace the file, which also shows that the inode comparison above
    // can tell a save.
    EXPECT_NE(inode(), before);
    EXPECT_EQ(readAll(path), q("[Aktuell]\nFörening=7\nBesättning=1002\n").toUtf8());
}
