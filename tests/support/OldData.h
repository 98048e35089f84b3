#pragma once
// Old dBase tables for the rebuild program's tests and benchmark, written at
// run time: a table's columns come from its column map (the old column name
// where the map reads another one), rows are given by column name.
//
//     OldTable besvar(QStringLiteral("BESVAR"));
//     besvar.row({{"MEMO", "Anteckning"}, {"KDFSTFLAG", true}});
//     besvar.write(herdFolder + "/MOSKEL/BESVAR.DBF");

#include "DbfWriter.h"

#include <QMap>
#include <QString>
#include <QVariant>

#include <memory>

namespace testsupport {

// The columns of an old table after its map (D 8 wide, L 1, M 10, C and N as mapped).
QVector<DbfColumn> OldTableColumns(const QString &oldTable);

class OldTable {
public:
    explicit OldTable(const QString &oldTable, QVector<DbfColumn> columns = {});
    // Leaves a column out of the file (an older file without it).
    OldTable &without(const QString &column);
    // Adds a column (a file with a column the map reads by another name).
    OldTable &with(const DbfColumn &column);
    OldTable &row(const QVariantMap &values, bool deleted = false);
    DbfWriter &writer();
    bool write(const QString &dbfPath);

private:
    QString name_;
    QVector<DbfColumn> columns_;
    QVector<QPair<QVariantMap, bool>> rows_;
    std::unique_ptr<DbfWriter> writer_;
};

// A herd folder of many rows over a herd's usual tables: the send log, the feed
// lists, the wide ration rows and the check feeds, 20,000 + 15,000 + 10,000 +
// 5,000 rows at scale 1 (fewer in proportion below it). False when a table
// could not be written.
bool WriteLargeHerdFolder(const QString &herdFolder, double scale = 1.0);

} // namespace testsupport
