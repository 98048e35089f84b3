/*
 * Builds a dBase table and its memo file in memory from columns and rows, then writes them out or
 * hands over the bytes. Rows are only stored when added; build() formats them later, so the public
 * settings count as they stand at that moment. For each memo cell formatCell() appends the text to
 * the memo bytes and returns its block number for the record, which is why both files come from
 * the same pass. Each request for bytes or files builds everything anew.
 */
#include "DbfWriter.h"

#include "platform/core/TextCodec.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace testsupport {
namespace {

// Overwrites two bytes in place, low byte first, so the array must already reach past them. 321
// becomes 41 01 in hex.
void putLe16(QByteArray &b, int at, int v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

void putLe32(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Returns exactly width bytes, since records have no separators and one cell of another length
// would shift all that follow. What is too long loses its end, also when right-aligned.
QByteArray fit(QByteArray bytes, int width, bool rightAlign)
{
    if (bytes.size() > width)
        bytes.truncate(width);
    const QByteArray pad(width - bytes.size(), ' ');
    return rightAlign ? pad + bytes : bytes + pad;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

// For the DOS pages the table is made by decoding the 128 upper bytes once and turning the result
// round, so encoding agrees with the program's own decoder. It is kept per page for later calls. A
// page other than 1252 and 437 is treated as 850.
QByteArray EncodeCodePage(const QString &text, int codePage)
{
    if (codePage == 1252)
        return platform::EncodeCp1252(text);
    static QHash<int, QHash<char16_t, char>> reverse;
    QHash<char16_t, char> &map = reverse[codePage];
    if (map.isEmpty()) {
        QByteArray all(128, 0);
        for (int i = 0; i < 128; ++i)
            all[i] = char(0x80 + i);
        const QString decoded = codePage == 437 ? platform::DecodeCp437(all) : platform::DecodeCp850(all);
        for (int i = 0; i < 128; ++i)
            map.insert(decoded[i].unicode(), char(0x80 + i));
    }
    QByteArray out;
    // Goes by UTF-16 units, so a character stored as a surrogate pair gives two question marks.
    for (QChar c : text)
        out.append(c.unicode() < 0x80 ? char(c.unicode()) : map.value(c.unicode(), '?'));
    return out;
}

DbfWriter::DbfWriter(QVector<DbfColumn> columns) : columns_(std::move(columns)) {}

void DbfWriter::addRow(const QVariantList &values, bool deleted) { rows_.append({values, {}, deleted}); }

// build() knows a raw row by its non-empty cell list; with an empty list the row comes out blank.
void DbfWriter::addRawRow(const QVector<QByteArray> &cells, bool deleted) { rows_.append({{}, cells, deleted}); }

bool DbfWriter::hasMemo() const
{
    for (const DbfColumn &c : columns_)
        if (c.type == 'M')
            return true;
    return false;
}

QByteArray DbfWriter::formatCell(const DbfColumn &c, const QVariant &v, QByteArray &memo) const
{
    // Blank also for a memo column: no block number and nothing added to the memo file.
    if (v.isNull() || !v.isValid())
        return QByteArray(c.length, ' ');
    switch (c.type) {
    case 'N':
    case 'F':
        return fit(QByteArray::number(v.toDouble(), 'f', c.decimals), c.length, true);
    case 'D':
        return fit(v.toDate().toString(QStringLiteral("yyyyMMdd")).toLatin1(), c.length, false);
    case 'L':
        return fit(v.toBool() ? "T" : "F", c.length, false);
    case 'M': {
        const QByteArray text = EncodeCodePage(v.toString(), codePage);
        // Taken before the text is appended. The division is exact because the file starts with
        // its header and entries are padded to whole blocks; with 512-byte blocks the first memo
        // is block 1.
        const int block = int(memo.size() / (memoFormat == MemoFormat::DBase4 ? memoBlockSize : 512));
        QByteArray entry;
        const int size = memoFormat == MemoFormat::DBase4 ? memoBlockSize : 512;
        if (memoFormat == MemoFormat::DBase4) {
            // The explicit length keeps the zero byte in the marker. The length stored after it
            // includes these 8 bytes: 5 characters of text give 13.
            entry = QByteArray("\xFF\xFF\x08\x00", 4) + QByteArray(4, 0) + text;
            putLe32(entry, 4, quint32(text.size() + 8));
        } else {
            entry = text + QByteArray("\x1A\x1A", 2);
        }
        // The outer remainder keeps an entry that exactly fills its blocks from getting another
        // empty one: 510 bytes and the two end marks need no padding.
        entry.append(QByteArray((size - entry.size() % size) % size, 0));
        memo.append(entry);
        return fit(QByteArray::number(block), c.length, true);
    }
    default:
        return fit(EncodeCodePage(v.toString(), codePage), c.length, false);
    }
}

void DbfWriter::build(QByteArray &dbf, QByteArray &dbt) const
{
    const bool memo = hasMemo();
    const bool dbase4 = memoFormat == MemoFormat::DBase4;
    // Starts at 1 for the deletion mark in front of each record.
    int recordLength = 1;
    for (const DbfColumn &c : columns_)
        recordLength += c.length;
    // 32 bytes for the table, 32 per column and one end mark: two columns give 97, where the first
    // record starts.
    const int headerLength = 32 + 32 * int(columns_.size()) + 1;

    QByteArray header(32, 0);
    header[0] = char(memo ? (dbase4 ? 0x8B : 0x83) : (dbase4 ? 0x04 : 0x03));
    // A fixed update date, so the same rows give the same bytes on every run.
    header[1] = char(99);
    header[2] = char(12);
    header[3] = char(14);
    putLe32(header, 4, quint32(rows_.size()));
    putLe16(header, 8, headerLength);
    putLe16(header, 10, recordLength);
    header[28] = char(indexFlag);
    header[29] = char(codePageMark);
    dbf = header;
    for (const DbfColumn &c : columns_) {
        QByteArray d(32, 0);
        // At most 10 of the 11 name bytes are used, so a zero ends the name.
        const QByteArray name = c.name.toLatin1().left(10);
        for (int i = 0; i < name.size(); ++i)
            d[i] = name[i];
        d[11] = c.type;
        d[16] = char(c.length);
        d[17] = char(c.decimals);
        dbf += d;
    }
    dbf += char(0x0D);

    const int blockSize = dbase4 ? memoBlockSize : 512;
    dbt = QByteArray(blockSize < 512 ? 512 : blockSize, 0);   // header block(s)
    if (dbase4)
        putLe16(dbt, 20, memoBlockSize);
    for (const Row &row : rows_) {
        dbf += row.deleted ? '*' : ' ';
        for (int i = 0; i < columns_.size(); ++i) {
            const DbfColumn &c = columns_[i];
            if (!row.raw.isEmpty())
                dbf += fit(row.raw.value(i), c.length, false);
            else
                dbf += formatCell(c, row.values.value(i), dbt);
        }
    }
    dbf += char(0x1A);
    // The next free block, known only after the rows have added their memos: the header and two
    // one-block memos give 3.
    putLe32(dbt, 0, quint32(dbt.size() / blockSize));
}

QByteArray DbfWriter::dbfBytes() const
{
    QByteArray dbf, dbt;
    build(dbf, dbt);
    return dbf;
}

QByteArray DbfWriter::dbtBytes() const
{
    QByteArray dbf, dbt;
    build(dbf, dbt);
    return dbt;
}

// The table is written first, so if the memo file fails the result is false but the table is
// already on disk.
bool DbfWriter::write(const QString &dbfPath) const
{
    QByteArray dbf, dbt;
    build(dbf, dbt);
    if (!writeFile(dbfPath, dbf))
        return false;
    if (!hasMemo())
        return true;
    const QFileInfo info(dbfPath);
    const QString ext = info.suffix() == info.suffix().toLower() ? QStringLiteral(".dbt") : QStringLiteral(".DBT");
    return writeFile(info.path() + QLatin1Char('/') + info.completeBaseName() + ext, dbt);
}

} // namespace testsupport
