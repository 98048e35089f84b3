#pragma once
// Writes dBase III and IV tables (.DBF with .DBT memos) for tests and
// benchmarks, so that no binary or original file is ever checked in: a test
// describes its columns and rows and writes the files at run time.
//
// Values: null (QVariant()) writes a blank cell; texts are encoded in the
// writer's code page; numbers are right-aligned with the column's decimals;
// dates "yyyymmdd"; Booleans "T"/"F". Raw cells (addRawRow) go in as given,
// padded or cut to the column's width, for the bad cells of the tests.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

namespace testsupport {

struct DbfColumn {
    QString name;
    char type = 'C';
    int length = 10;
    int decimals = 0;
};

// Bytes of a text in code page 437, 850 or 1252 ('?' for what the page lacks).
QByteArray EncodeCodePage(const QString &text, int codePage);

class DbfWriter {
public:
    enum class MemoFormat { DBase3, DBase4 };

    explicit DbfWriter(QVector<DbfColumn> columns);

    int codePage = 1252;                  // the page texts are encoded in
    unsigned char codePageMark = 0x03;    // header byte 29 (0: unmarked)
    unsigned char indexFlag = 0;          // header byte 28
    MemoFormat memoFormat = MemoFormat::DBase3;
    int memoBlockSize = 512;              // dBase IV only

    void addRow(const QVariantList &values, bool deleted = false);
    void addRawRow(const QVector<QByteArray> &cells, bool deleted = false);
    int rowCount() const { return int(rows_.size()); }

    // Writes the table and, when it has memo columns, its memo file beside it
    // (".DBT" or ".dbt" after the case of the table's suffix). False on failure.
    bool write(const QString &dbfPath) const;
    // The bytes of both files.
    QByteArray dbfBytes() const;
    QByteArray dbtBytes() const;

private:
    void build(QByteArray &dbf, QByteArray &dbt) const;
    QByteArray formatCell(const DbfColumn &column, const QVariant &value, QByteArray &memo) const;
    bool hasMemo() const;

    QVector<DbfColumn> columns_;
    struct Row {
        QVariantList values;
        QVector<QByteArray> raw;
        bool deleted = false;
    };
    QVector<Row> rows_;
};

} // namespace testsupport
