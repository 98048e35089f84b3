#pragma once
// The row copier: every row of an old table goes into its SQL table through
// the table's column map (ColumnMaps.h), one prepared INSERT per row inside
// the caller's transaction. A row the SQL table refuses (a doubled key, a
// null in a not-null column) undoes only its own statement, is logged and the
// copy goes on. A fault of the storage (a full disk, a write error) ends the
// copy with the database layer's error: no further row would go in.
//
// Rows that the creation scripts seeded into a new database (the one
// rv_besvar row, the standard report selections) give way to old rows with the
// same primary key: the old row replaces the seeded one, so the user's data
// win without a doubled row; in a table without a key any old row replaces
// the seeded ones. The rows a table holds when its copy starts are taken as
// the seeded ones (each table is copied once, into a database the run has
// just created); rows of the copy itself never replace each other.
//
// The row log ("<sql table>.log" in the old table's folder) holds one line per
// old row, its values in map order separated by ",", a failed row's line
// beginning with "D ". It is written only when a row failed; a log of an
// earlier run is deleted when the table now copies cleanly.

#include "rebuild/ColumnMaps.h"

#include "CommonSql/SqlUtils.h"
#include "platform/dbf/DbfTable.h"

#include <QSet>
#include <QSqlQuery>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace rebuild {

using TRowFilter = std::function<bool(const platform::dbf::DbfTable &)>;

struct TCopyResult {
    int Rows = 0;     // rows read (after the filter)
    int Failed = 0;   // rows the SQL table refused
};

class TRowCopier {
public:
    TRowCopier(TSqlConnection &connection, const QString &sqlTable, platform::dbf::DbfTable &source,
               const TSqlDbFlds &flds);
    // A copier that only logs (Refuse): no SQL table is opened.
    TRowCopier(const QString &sqlTable, platform::dbf::DbfTable &source, const TSqlDbFlds &flds);

    // Copies every row that passes the filter. Raises platform::Exception when
    // the SQL table cannot be opened (missing, or a mapped column it lacks) or
    // the storage fails.
    TCopyResult Copy(const QString &logFolder, const TRowFilter &filter = {});

    // Writes no row: the log holds every row that passes the filter as failed.
    TCopyResult Refuse(const QString &logFolder, const TRowFilter &filter = {});

    // The current source row's log line, "D " in front for a failed row.
    QString RowLogLine(bool success) const;

private:
    void prepare();
    QVariantList rowValues() const;
    bool insertRow(const QVariantList &values);
    // The insert of a row that replaces a seeded one: nullopt when no seeded
    // row has its key, else whether the row went in.
    std::optional<bool> replaceSeededRow(const QVariantList &values);
    void saveLog(const QString &logFolder, const TCopyResult &result) const;

    TSqlConnection *connection_ = nullptr;
    QString table_;
    platform::dbf::DbfTable &source_;
    const TSqlDbFlds &flds_;
    int count_ = 0;
    std::vector<int> sourceIndex_;     // per map entry: the old column, -1 when none
    std::vector<int> insertEntries_;   // map entries that give a value
    std::vector<bool> dateTime_;       // per inserted entry: its column holds date-times
    QStringList keyColumns_;           // the SQL table's primary key
    std::vector<int> keyPositions_;    // their places among the inserted values, -1 when not inserted
    QSet<qint64> seeded_;              // rows the creation script put there
    bool keyless_ = false;
    QStringList log_;
    std::unique_ptr<QSqlQuery> insert_;
};

// The name of an SQL table's row log: "<sql table>.log".
QString RowLogName(const QString &sqlTable);

// The copier in one call: true when it got through the source.
bool CopyTableToSql(TSqlConnection &connection, const QString &sqlTable, platform::dbf::DbfTable &source,
                    const TSqlDbFlds &flds, const QString &logFolder, const TRowFilter &filter = {},
                    TCopyResult *result = nullptr);

// The row log of an old table whose rows are not converted at all: every
// row's line with "D " in front, written into the log folder.
TCopyResult LogRefusedTable(const QString &sqlTable, platform::dbf::DbfTable &source, const TSqlDbFlds &flds,
                            const QString &logFolder, const TRowFilter &filter = {});

} // namespace rebuild
