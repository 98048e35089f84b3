#include "OldData.h"

#include "rebuild/ColumnMaps.h"

#include <QDir>
#include <QFileInfo>

namespace testsupport {

QVector<DbfColumn> OldTableColumns(const QString &oldTable)
{
    QVector<DbfColumn> columns;
    for (const rebuild::TColumnMapRow &row : rebuild::ColumnMapRows()) {
        if (row.OldTable != oldTable.toUpper())
            continue;
        const rebuild::TSqlDbFld &f = row.Field;
        DbfColumn c;
        c.name = f.SourceName.isEmpty() ? f.TargetName : f.SourceName;
        c.type = char(f.FieldType.toLatin1());
        c.length = f.Size;
        c.decimals = f.Decimals;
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
        for (const DbfColumn &c : columns_) {
            QVariant v;
            for (auto it = r.first.begin(); it != r.first.end(); ++it)
                if (it.key().compare(c.name, Qt::CaseInsensitive) == 0)
                    v = it.value();
            values << v;
        }
        w.addRow(values, r.second);
    }
    rows_.clear();
    QDir().mkpath(QFileInfo(dbfPath).path());
    return w.write(dbfPath);
}

} // namespace testsupport
