// The dBase reader on tables the tests write themselves: the cell kinds with
// blank and bad cells, both memo formats, deleted records, the code pages and
// the errors of files that cannot be read.

#include "DbfWriter.h"
#include "TestSupport.h"

#include "platform/core/Exceptions.h"
#include "platform/dbf/DbfTable.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using platform::dbf::DbfTable;
using testsupport::DbfColumn;
using testsupport::DbfWriter;

namespace {

const QString kAddress = QStringLiteral("Gårdsvägen 4, Älmhult");

QString writeTable(testsupport::TempDir &dir, const DbfWriter &writer, const QString &name = QStringLiteral("T.DBF"))
{
    const QString path = dir.file(name);
    EXPECT_TRUE(writer.write(path));
    return path;
}

// The reader's error text for a file; empty when it opens.
QString openError(const QString &path)
{
    try {
        DbfTable table(path);
        return QString();
    } catch (const platform::Exception &e) {
        return e.message();
    }
}

struct CellCase {
    char type;
    int length;
    int decimals;
    QByteArray raw;
    QVariant expected;   // invalid: null
};

} // namespace

TEST(DbfTable, ReadsEachCellKindWithBlankAndBadCellsAsNull)
{
    const std::vector<CellCase> cases = {
        {'C', 10, 0, "Ko 12     ", QStringLiteral("Ko 12")},
        {'C', 10, 0, "  inne    ", QStringLiteral("  inne")},
        {'C', 10, 0, "          ", QVariant()},
        {'N', 6, 0, "   123", QVariant(qint64(123))},
        {'N', 6, 0, "    -7", QVariant(qint64(-7))},
        {'N', 6, 0, "     0", QVariant(qint64(0))},
        {'N', 6, 0, "      ", QVariant()},
        {'N', 6, 0, "  12x3", QVariant()},
        {'N', 6, 0, "******", QVariant()},
        {'N', 6, 2, "  1.25", QVariant(1.25)},
        {'N', 6, 2, "  -.50", QVariant(-0.5)},
        {'N', 6, 2, "      ", QVariant()},
        {'F', 8, 3, "  12.125", QVariant(12.125)},
        {'F', 8, 3, "   abc  ", QVariant()},
        {'D', 8, 0, "20240229", QVariant(QDate(2024, 2, 29))},
        {'D', 8, 0, "        ", QVariant()},
        {'D', 8, 0, "00000000", QVariant()},
        {'D', 8, 0, "20230229", QVariant()},
        {'D', 8, 0, "2023-1-1", QVariant()},
        {'L', 1, 0, "T", QVariant(true)},
        {'L', 1, 0, "y", QVariant(true)},
        {'L', 1, 0, "F", QVariant(false)},
        {'L', 1, 0, "n", QVariant(false)},
        {'L', 1, 0, "?", QVariant()},
        {'L', 1, 0, " ", QVariant()},
        {'L', 1, 0, "X", QVariant()},
        {'X', 4, 0, "ab  ", QStringLiteral("ab")},
    };
    QVector<DbfColumn> columns;
    QVector<QByteArray> cells;
    for (size_t i = 0; i < cases.size(); ++i) {
        columns.append({QStringLiteral("F%1").arg(i), cases[i].type, cases[i].length, cases[i].decimals});
        cells.append(cases[i].raw);
    }
    DbfWriter writer(columns);
    writer.addRawRow(cells);
    testsupport::TempDir dir;
    DbfTable table(writeTable(dir, writer));
    ASSERT_FALSE(table.Eof());
    for (size_t i = 0; i < cases.size(); ++i) {
        const QVariant got = table.value(int(i));
        SCOPED_TRACE(QStringLiteral("%1 '%2'").arg(QChar::fromLatin1(cases[i].type), QString::fromLatin1(cases[i].raw)).toStdString());
        if (!cases[i].expected.isValid()) {
            EXPECT_TRUE(got.isNull()) << got.toString().toStdString();
            EXPECT_EQ(table.text(int(i)), QString());
        } else {
            EXPECT_EQ(got.typeId(), cases[i].expected.typeId());
            EXPECT_EQ(got, cases[i].expected);
        }
    }
}

TEST(DbfTable, WalksRecordsInFileOrderSkippingDeletedOnes)
{
    DbfWriter writer({{QStringLiteral("IDLOPNR"), 'N', 3, 0}, {QStringLiteral("BENAMN"), 'C', 12, 0}});
    writer.addRow({3, QStringLiteral("tredje")});
    writer.addRow({1, QStringLiteral("borttagen")}, true);
    writer.addRow({2, QStringLiteral("andra")});
    writer.addRow({9, QStringLiteral("sista bort")}, true);
    testsupport::TempDir dir;
    DbfTable table(writeTable(dir, writer));
    QStringList seen;
    for (table.First(); !table.Eof(); table.Next())
        seen << table.value(QStringLiteral("benamn")).toString() + QLatin1Char('=') + table.text(0);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("tredje=3"), QStringLiteral("andra=2")}));
    EXPECT_EQ(table.recordCount(), 4);
    EXPECT_TRUE(table.hasField(QStringLiteral("idlopnr")));
    EXPECT_FALSE(table.hasField(QStringLiteral("PARAMETID")));
}

TEST(DbfTable, ReadsBothMemoFormatsWhole)
{
    QString longText;
    for (int i = 0; i < 90; ++i)
        longText += QStringLiteral("Rad %1: ensilage och kraftfoder.\r\n").arg(i);   // several blocks
    for (auto format : {DbfWriter::MemoFormat::DBase3, DbfWriter::MemoFormat::DBase4}) {
        DbfWriter writer({{QStringLiteral("ID"), 'N', 2, 0}, {QStringLiteral("MEMO"), 'M', 10, 0},
                          {QStringLiteral("ANTECKN"), 'M', 10, 0}});
        writer.memoFormat = format;
        writer.memoBlockSize = 64;
        writer.addRow({1, longText, QStringLiteral("Älmhult")});
        writer.addRow({2, QVariant(), QStringLiteral("kort")});
        testsupport::TempDir dir;
        DbfTable table(writeTable(dir, writer, QStringLiteral("besvar.dbf")));
        EXPECT_EQ(table.value(1).toString(), longText);
        EXPECT_EQ(table.value(2).toString(), QStringLiteral("Älmhult"));
        table.Next();
        EXPECT_TRUE(table.value(1).isNull());
        EXPECT_EQ(table.value(2).toString(), QStringLiteral("kort"));
    }
}

TEST(DbfTable, CodePageFromTheMarkOrAConservativeGuess)
{
    struct Case {
        int writtenIn;
        unsigned char mark;
        int page;
        bool guessed;
    };
    const std::vector<Case> cases = {
        {437, 0x01, 437, false}, {437, 0x15, 437, false}, {850, 0x02, 850, false}, {850, 0x16, 850, false},
        {1252, 0x03, 1252, false}, {1252, 0x57, 1252, false}, {1252, 0x58, 1252, false},
        {850, 0x00, 850, true},   // unmarked OEM file
        {1252, 0x00, 1252, true}, // unmarked ANSI file
        {850, 0x7E, 850, true},   // an unknown mark counts as none
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mark);
        DbfWriter writer({{QStringLiteral("ADRESS"), 'C', 28, 0}, {QStringLiteral("ANTECKN"), 'M', 10, 0}});
        writer.codePage = c.writtenIn;
        writer.codePageMark = c.mark;
        writer.addRow({kAddress, QStringLiteral("Ö")});
        testsupport::TempDir dir;
        DbfTable table(writeTable(dir, writer));
        EXPECT_EQ(table.codePage(), c.page);
        EXPECT_EQ(table.codePageGuessed(), c.guessed);
        EXPECT_EQ(table.value(0).toString(), kAddress);
        EXPECT_EQ(table.value(1).toString(), QStringLiteral("Ö"));
    }
}

TEST(DbfTable, MarkBeatsTheBytesAndMixedOrPlainUnmarkedTextIs1252)
{
    {   // marked 1252 while the bytes look like DOS text: the mark holds
        DbfWriter writer({{QStringLiteral("ADRESS"), 'C', 28, 0}});
        writer.codePage = 850;
        writer.codePageMark = 0x03;
        writer.addRow({kAddress});
        testsupport::TempDir dir;
        DbfTable table(writeTable(dir, writer));
        EXPECT_EQ(table.codePage(), 1252);
        EXPECT_FALSE(table.codePageGuessed());
    }
    {   // marked 850 while the bytes look like Windows text
        DbfWriter writer({{QStringLiteral("ADRESS"), 'C', 28, 0}});
        writer.codePageMark = 0x02;
        writer.addRow({kAddress});
        testsupport::TempDir dir;
        EXPECT_EQ(DbfTable(writeTable(dir, writer)).codePage(), 850);
    }
    {   // unmarked, a DOS row and a Windows row: 1252
        DbfWriter writer({{QStringLiteral("ADRESS"), 'C', 28, 0}});
        writer.codePageMark = 0;
        writer.addRawRow({testsupport::EncodeCodePage(kAddress, 850)});
        writer.addRawRow({testsupport::EncodeCodePage(kAddress, 1252)});
        testsupport::TempDir dir;
        DbfTable table(writeTable(dir, writer));
        EXPECT_EQ(table.codePage(), 1252);
        EXPECT_TRUE(table.codePageGuessed());
    }
    EXPECT_EQ(DbfTable::GuessCodePage("Storgatan 1"), 1252);
    EXPECT_EQ(DbfTable::GuessCodePage(QByteArray("\x86\x84\x94", 3)), 850);
    EXPECT_EQ(DbfTable::GuessCodePage(QByteArray("\x86\xE4", 2)), 1252);
}

TEST(DbfTable, UnreadableFilesGiveSwedishErrorsNamingTheFile)
{
    testsupport::TempDir dir;
    DbfWriter plain({{QStringLiteral("ID"), 'N', 4, 0}, {QStringLiteral("NAMN"), 'C', 8, 0}});
    plain.addRow({1, QStringLiteral("a")});
    plain.addRow({2, QStringLiteral("b")});
    DbfWriter memo({{QStringLiteral("ID"), 'N', 4, 0}, {QStringLiteral("MEMO"), 'M', 10, 0}});
    memo.addRow({1, QStringLiteral("text")});

    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return dir.file(name);
    };
    QByteArray badVersion = plain.dbfBytes();
    badVersion[0] = 0x00;
    QByteArray noTerminator = plain.dbfBytes();
    noTerminator[32 + 64] = 'X';
    QByteArray wrongLength = plain.dbfBytes();
    wrongLength[10] = 3;   // record length shorter than the fields
    const QByteArray full = plain.dbfBytes();
    QByteArray pastEnd = memo.dbfBytes();
    pastEnd.replace(pastEnd.indexOf("         1"), 10, "       900");

    struct Case {
        QString file;
        QString expected;
    };
    write(QStringLiteral("MEMO2.DBF"), pastEnd);
    write(QStringLiteral("MEMO2.DBT"), memo.dbtBytes());
    const std::vector<Case> cases = {
        {write(QStringLiteral("V.DBF"), badVersion), QStringLiteral("har ett felaktigt filhuvud")},
        {write(QStringLiteral("H.DBF"), noTerminator), QStringLiteral("har ett felaktigt filhuvud")},
        {write(QStringLiteral("L.DBF"), wrongLength), QStringLiteral("har ett felaktigt filhuvud")},
        {write(QStringLiteral("E.DBF"), QByteArray(10, ' ')), QStringLiteral("har ett felaktigt filhuvud")},
        {write(QStringLiteral("K.DBF"), full.left(full.size() - 8)), QStringLiteral("är avkortad")},
        {write(QStringLiteral("MEMO1.DBF"), memo.dbfBytes()), QStringLiteral("Memofilen")},
        {dir.file(QStringLiteral("MEMO2.DBF")), QStringLiteral("pekar utanför memofilen")},
        {dir.file(QStringLiteral("SAKNAS.DBF")), QStringLiteral("Kan inte öppna filen")},
    };
    for (const Case &c : cases) {
        const QString error = openError(c.file);
        EXPECT_TRUE(error.contains(c.expected)) << error.toStdString();
        EXPECT_TRUE(error.contains(QFileInfo(c.file).fileName())) << error.toStdString();
    }
}

TEST(DbfTable, FindsTheMemoFileInAnyCaseAndLeavesTheFilesAsTheyWere)
{
    DbfWriter writer({{QStringLiteral("ID"), 'N', 4, 0}, {QStringLiteral("MEMO"), 'M', 10, 0}});
    writer.indexFlag = 1;   // a production index that does not exist
    writer.addRow({1, QStringLiteral("anteckning")});
    testsupport::TempDir dir;
    const QString path = writeTable(dir, writer, QStringLiteral("KTOVAR.DBF"));
    QFile::rename(dir.file(QStringLiteral("KTOVAR.DBT")), dir.file(QStringLiteral("ktovar.dbt")));
    const QByteArray before = writer.dbfBytes();
    const QDateTime stamp = QFileInfo(path).lastModified();
    {
        DbfTable table(path);
        EXPECT_EQ(table.value(1).toString(), QStringLiteral("anteckning"));
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QFileInfo(path).lastModified(), stamp);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("~TEMP.DBF"))));
}
