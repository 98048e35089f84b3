#pragma once
// A read-only reader of the dBase III and IV tables of the old program
// generation: a .DBF file with, when it has memo fields, its .DBT beside it.
//
// Opening reads both files whole into memory (they are opened read-only and
// never written: byte 28, the production-index flag, and the .MDX index are
// ignored). The records are then walked in file order with First/Next/Eof;
// deleted records are skipped. Values come as QVariant:
//   C  text, right-trimmed;          N, F  qint64 without decimals, else double;
//   D  QDate from "yyyymmdd";         L     bool from T/Y (true), F/N (false);
//   M  the memo text, whole;          other kinds: the raw text, right-trimmed.
// A blank or unparsable cell is null, never 0 or an empty text; a logical "?"
// is null.
//
// Code page. Header byte 29 decides when it names one: 0x01 and 0x15 are 437,
// 0x02 and 0x16 are 850, 0x03, 0x57 and 0x58 are 1252. For 0 or an unknown
// mark the page is guessed over every C and memo byte of the table: 850 when
// they hold a DOS byte of å ä ö Å Ä Ö and no Windows one, else 1252 (the old
// program wrote through an ANSI driver). `codePage()` and `codePageGuessed()`
// tell which page was used.
//
// Memos: dBase III blocks of 512 bytes whose text ends at the byte 0x1A;
// dBase IV blocks (size in the .DBT header) that begin with FF FF 08 00 and
// a length that includes those eight bytes.
//
// A file that exists but cannot be read raises platform::Exception with a
// Swedish text naming the file: bad header, truncated, missing memo file, a
// memo pointer past the end of the memo file.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

namespace platform::dbf {

struct DbfField {
    QString name;      // upper-case as stored
    char type = 'C';   // C N F D L M, others kept as their letter
    int length = 0;
    int decimals = 0;
    int offset = 0;    // within the record, after the deletion flag
};

class DbfTable {
public:
    // Opens the table file; the memo file is found beside it without regard
    // to case. Raises platform::Exception when the table cannot be read.
    explicit DbfTable(const QString &path);

    const QString &path() const { return path_; }
    const QVector<DbfField> &fields() const { return fields_; }
    // The field's index by name without regard to case; -1 when absent.
    int fieldIndex(const QString &name) const;
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }

    int codePage() const { return codePage_; }
    bool codePageGuessed() const { return codePageGuessed_; }
    // Records in the header, deleted ones included.
    int recordCount() const { return recordCount_; }

    // The walk over the records that are not deleted, in file order.
    void First();
    void Next();
    bool Eof() const { return current_ >= recordCount_; }
    // The current record's number in the file, from 0.
    int RecNo() const { return current_; }

    // A value of the current record.
    QVariant value(int field) const;
    QVariant value(const QString &name) const;
    // The cell as the old program showed it: the trimmed text of its bytes
    // (dates as "yyyy-MM-dd", logicals as "T"/"F", memos their text); empty
    // for a null cell.
    QString text(int field) const;

    // Decodes bytes of this table's code page.
    QString decode(const QByteArray &bytes) const;

    // The page a header mark names; 0 when it names none.
    static int CodePageOfMark(unsigned char mark);
    // The guess over raw text bytes for an unmarked table.
    static int GuessCodePage(const QByteArray &textBytes);

private:
    void readHeader();
    void readMemoFile();
    void checkMemoPointers();
    void chooseCodePage();
    void skipDeleted();
    const char *record(int index) const;
    QByteArray cell(int field) const;
    QByteArray memoBytes(int field) const;
    [[noreturn]] void fail(const QString &reason) const;

    QString path_;
    QByteArray data_;
    QByteArray memo_;
    QString memoPath_;
    QVector<DbfField> fields_;
    int version_ = 0;
    int headerLength_ = 0;
    int recordLength_ = 0;
    int recordCount_ = 0;
    int memoBlockSize_ = 512;
    int codePage_ = 1252;
    bool codePageGuessed_ = false;
    int current_ = 0;
};

} // namespace platform::dbf
