/*
 * Builds old dBase tables from the rebuild program's column maps and writes them to disk. Rows
 * wait in the table object until write() lays each one out in column order and hands it to a
 * DbfWriter, so columns may still change after rows are given. The writer is made on first use and
 * dropped when the columns change.
 */
#include "OldData.h"

#include "rebuild/ColumnMaps.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace testsupport {

QVector<DbfColumn> OldTableColumns(const QString &oldTable)
{
    QVector<DbfColumn> columns;
    for (const rebuild::TColumnMapRow &row : rebuild::ColumnMapRows()) {
        // Only the asked name is raised to capitals, so "besvar" finds the map rows of BESVAR; a
        // name without map rows gives an empty list.
        if (row.OldTable != oldTable.toUpper())
            continue;
        const rebuild::TSqlDbFld &f = row.Field;
        DbfColumn c;
        c.name = f.SourceName.isEmpty() ? f.TargetName : f.SourceName;
        c.type = char(f.FieldType.toLatin1());
        c.length = f.Size;
        c.decimals = f.Decimals;
        // dBase stores these types in a fixed width, whatever size the map gives: a date is eight
        // digits, YYYYMMDD.
        if (c.type == 'D')
            c.length = 8;
        else if (c.type == 'L')
            c.length = 1;
        else if (c.type == 'M')
            c.length = 10, c.decimals = 0;
        columns.append(c);
    }
    return columns;
}

OldTable::OldTable(const QString &oldTable, QVector<DbfColumn> columns)
    : name_(oldTable), columns_(columns.isEmpty() ? OldTableColumns(oldTable) : std::move(columns))
{
}

OldTable &OldTable::without(const QString &column)
{
    columns_.removeIf([&](const DbfColumn &c) { return c.name.compare(column, Qt::CaseInsensitive) == 0; });
    // A writer already made was built with the old columns; whatever was set on it goes with it,
    // so columns are changed before writer() is used.
    writer_.reset();
    return *this;
}

OldTable &OldTable::with(const DbfColumn &column)
{
    columns_.append(column);
    writer_.reset();
    return *this;
}

OldTable &OldTable::row(const QVariantMap &values, bool deleted)
{
    rows_.append({values, deleted});
    return *this;
}

DbfWriter &OldTable::writer()
{
    if (!writer_)
        writer_ = std::make_unique<DbfWriter>(columns_);
    return *writer_;
}

bool OldTable::write(const QString &dbfPath)
{
    DbfWriter &w = writer();
    for (const auto &r : rows_) {
        QVariantList values;
        // Values go by position: a column without a value gets an invalid QVariant to keep the
        // places, and a key that matches no column is dropped.
        for (const DbfColumn &c : columns_) {
            QVariant v;
            for (auto it = r.first.begin(); it != r.first.end(); ++it)
                if (it.key().compare(c.name, Qt::CaseInsensitive) == 0)
                    v = it.value();
            values << v;
        }
        w.addRow(values, r.second);
    }
    // The writer has these rows now; kept here, a second write() would add them again.
    rows_.clear();
    QDir().mkpath(QFileInfo(dbfPath).path());
    return w.write(dbfPath);
}

bool WriteLargeHerdFolder(const QString &herdFolder, double scale)
{
    auto rows = [scale](int full) { return int(full * scale); };
    OldTable sent(QStringLiteral("BESSEND"));
    // A hundred rows a day: i = 75 gives 2000-01-01 and "1:15".
    for (int i = 0; i < rows(20000); ++i)
        sent.row({{QStringLiteral("DASEND"), QDate(2000, 1, 1).addDays(i / 100)},
                  {QStringLiteral("TISEND"), QStringLiteral("%1:%2").arg(i % 100 / 60).arg(i % 60)},
                  {QStringLiteral("DAFOM"), QDate(2000, 1, 1)}, {QStringLiteral("DATOM"), QDate(2000, 2, 1)},
                  {QStringLiteral("KDTYP"), QStringLiteral("M")}});
    bool ok = sent.write(herdFolder + QStringLiteral("/MOSKEL/BESSEND.DBF"));

    OldTable feeds(QStringLiteral("BESFFOD"));
    // 1400 rows share one IDPNR, as 14 groups of 100: i = 1550 gives 200002, group 2, IDRADNR 50.
    for (int i = 0; i < rows(15000); ++i)
        feeds.row({{QStringLiteral("IDPNR"), 200001 + i / 1400}, {QStringLiteral("IDFSTGRP"), i / 100 % 14 + 1},
                   {QStringLiteral("IDRADNR"), i % 100}, {QStringLiteral("IDFODNR"), QStringLiteral("SE%1").arg(i % 300)},
                   {QStringLiteral("VIOKN"), 1.5}, {QStringLiteral("VIMAXGIVA"), 12.25}, {QStringLiteral("KDMANUELL"), i % 2 == 0}});
    // write() stands before ok, so this table is written even when an earlier one failed.
    ok = feeds.write(herdFolder + QStringLiteral("/MOSKEL/BESFFOD.DBF")) && ok;

    OldTable rations(QStringLiteral("BESQLM"));
    QVariantMap row;
    for (int n = 1; n <= 20; ++n) {
        row[QStringLiteral("VIGIVA%1").arg(n)] = 2.5 + n;
        row[QStringLiteral("KDLAASGI%1").arg(n)] = n % 3 == 0;
        row[QStringLiteral("VIMAXGIV%1").arg(n)] = 30.0;
    }
    // The wide values stay as set above; only these four keys change from row to row.
    for (int i = 0; i < rows(10000); ++i) {
        row[QStringLiteral("IDQLMST")] = i / 1000 + 1;
        row[QStringLiteral("IDQLMSTK")] = i / 50 % 20 + 1;
        row[QStringLiteral("IDRADNR")] = i % 50;
        row[QStringLiteral("IDFODNR")] = QStringLiteral("SE%1").arg(i % 50);
        rations.row(row);
    }
    ok = rations.write(herdFolder + QStringLiteral("/BESQLM.DBF")) && ok;

    OldTable checks(QStringLiteral("BESEFKF"));
    for (int i = 0; i < rows(5000); ++i)
        checks.row({{QStringLiteral("IDEFK"), i / 50 + 1}, {QStringLiteral("IDRADNR"), i % 50},
                    {QStringLiteral("IDFODNR"), QStringLiteral("SE%1").arg(i % 50)}, {QStringLiteral("VIUTF"), 1234.5}});
    return checks.write(herdFolder + QStringLiteral("/BESEFKF.DBF")) && ok;
}

} // namespace testsupport
