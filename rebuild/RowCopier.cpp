/*
 * Moves the rows of an old table into one SQL table by way of a column map. The constructor
 * resolves the map to source columns, prepare() checks the SQL table, builds the INSERT and notes
 * the rows already there, and Copy then walks the source. While noted rows remain, each row is
 * first offered to replaceSeededRow; otherwise it goes to insertRow. Positions in insertEntries_
 * are the common index for placeholders, values, dateTime_ and keyPositions_. A refused row comes
 * back as false, a storage fault as an exception. prepare() and the log only append, so a copier
 * serves one pass.
 */
#include "rebuild/RowCopier.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileReplace.h"
#include "platform/core/Paths.h"
#include "platform/dataset/SqlDataSet.h"
#include "platform/sql/Faults.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace rebuild {
namespace {

// A value in the text form the data-set layer writes, so that one column
// holds one form: an old date going into a date-time column becomes that
// date's midnight.
QVariant sqlValue(const QVariant &v, bool dateTimeColumn)
{
    if (dateTimeColumn && v.typeId() == QMetaType::QDate)
        return platform::ds::SqlStorageValue(QDateTime(v.toDate(), QTime(0, 0)));
    return platform::ds::SqlStorageValue(v);
}

QString failure(const QString &table, const QString &database, const QString &reason)
{
    return QStringLiteral("Tabellen %1 i databasen %2 kan inte öppnas: %3").arg(table, database, reason);
}

} // namespace

TRowCopier::TRowCopier(TSqlConnection &connection, const QString &sqlTable, platform::dbf::DbfTable &source,
                       const TSqlDbFlds &flds)
    : TRowCopier(sqlTable, source, flds)
{
    // The delegated constructor leaves this null; a copier built that way may call Refuse but not
    // Copy, since prepare() dereferences it.
    connection_ = &connection;
}

TRowCopier::TRowCopier(const QString &sqlTable, platform::dbf::DbfTable &source, const TSqlDbFlds &flds)
    : table_(sqlTable), source_(source), flds_(flds)
{
    count_ = SqlDbFldCount(flds);
    for (int i = 0; i < count_; ++i) {
        int index = flds[i].SourceName.isEmpty() ? -1 : source.fieldIndex(flds[i].SourceName);
        // The target name is tried when the map gives no source name and also when the old table
        // lacks the named column.
        if (index < 0)
            index = source.fieldIndex(flds[i].TargetName);
        sourceIndex_.push_back(index);
        // An entry with neither a source column nor a default is left out of the INSERT, so the
        // SQL table's own default applies. If the middle one of three entries is such,
        // insertEntries_ is {0, 2} and value position 1 belongs to map entry 2.
        if (index >= 0 || !flds[i].DefaultValue.isNull())
            insertEntries_.push_back(i);
    }
}

void TRowCopier::prepare()
{
    const QString quoted = platform::sql::quoteIdentifier(table_);
    QSqlQuery info(connection_->database());
    QStringList columns;
    QSet<QString> dateTimeColumns;
    // In table_info, value 1 is the column name, 2 the declared type and 5 the column's place in
    // the primary key, counted from 1, or 0 outside it.
    if (info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted))) {
        std::vector<std::pair<int, QString>> keys;
        while (info.next()) {
            // SQLite column names ignore case, so both sides are compared in upper case.
            columns << info.value(1).toString().toUpper();
            if (platform::ds::FieldTypeOfDeclaredType(info.value(2).toString()) == platform::ds::FieldType::DateTime)
                dateTimeColumns.insert(columns.last());
            if (info.value(5).toInt() > 0)
                keys.emplace_back(info.value(5).toInt(), info.value(1).toString());
        }
        // Puts the key in its declared order: for columns A and B with the key (B, A), the pairs
        // (2, A) and (1, B) become B, A.
        std::sort(keys.begin(), keys.end());
        for (const auto &k : keys)
            keyColumns_ << k.second;
    }
    // For a missing table SQLite returns no rows instead of an error, so an empty list is the sign
    // of it.
    if (columns.isEmpty())
        throw platform::Exception(failure(table_, connection_->databaseName(), QStringLiteral("tabellen saknas.")));
    for (int entry : insertEntries_)
        if (!columns.contains(flds_[entry].TargetName.toUpper()))
            throw platform::Exception(failure(table_, connection_->databaseName(),
                                              QStringLiteral("kolumnen %1 saknas.").arg(flds_[entry].TargetName)));
    for (int entry : insertEntries_)
        dateTime_.push_back(dateTimeColumns.contains(flds_[entry].TargetName.toUpper()));
    keyless_ = keyColumns_.isEmpty();
    // A key column that gets no value keeps -1, and replaceSeededRow then cannot look for a seeded
    // row.
    for (const QString &key : keyColumns_) {
        int position = -1;
        for (size_t p = 0; p < insertEntries_.size(); ++p)
            if (flds_[insertEntries_[p]].TargetName.compare(key, Qt::CaseInsensitive) == 0)
                position = int(p);
        keyPositions_.push_back(position);
    }
    QStringList names, marks;
    for (int entry : insertEntries_) {
        names << platform::sql::quoteIdentifier(flds_[entry].TargetName);
        marks << QStringLiteral("?");
    }
    insert_ = std::make_unique<QSqlQuery>(connection_->database());
    // SQLite does not accept an empty column list, so a row without any values needs the DEFAULT
    // VALUES form.
    const QString sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted)
                                        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                              .arg(quoted, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    if (!insert_->prepare(sql))
        throw platform::Exception(failure(table_, connection_->databaseName(), insert_->lastError().text()));
    // Must be read before the first insert, or rows of this copy would count as seeded and could
    // be replaced.
    QSqlQuery seeded(connection_->database());
    if (seeded.exec(QStringLiteral("SELECT rowid FROM %1").arg(quoted)))
        while (seeded.next())
            seeded_.insert(seeded.value(0).toLongLong());
}

QVariantList TRowCopier::rowValues() const
{
    QVariantList values;
    values.reserve(int(insertEntries_.size()));
    for (size_t p = 0; p < insertEntries_.size(); ++p) {
        const int entry = insertEntries_[p];
        const int index = sourceIndex_[entry];
        // The values follow the order of the placeholders. A default goes in as the map holds it,
        // without conversion.
        values << (index >= 0 ? sqlValue(source_.value(index), dateTime_[p]) : flds_[entry].DefaultValue);
    }
    return values;
}

QString TRowCopier::RowLogLine(bool success) const
{
    QString line = success ? QString() : QStringLiteral("D ");
    // Walks the whole map, not just the inserted entries, so places in the line stay fixed. An
    // entry without a source column leaves an empty place, even if a default was inserted:
    // "12,,Rosa", or "D 12,,Rosa" when refused.
    for (int i = 0; i < count_; ++i) {
        if (sourceIndex_[i] >= 0)
            line += source_.text(sourceIndex_[i]);
        if (i + 1 < count_)
            line += QLatin1Char(',');
    }
    return line;
}

std::optional<bool> TRowCopier::replaceSeededRow(const QVariantList &values)
{
    QList<qint64> rows;
    if (keyless_) {
        // Without a key, the first old row that goes in removes all the seeded rows together;
        // after that the set is empty and later rows are inserted directly.
        rows = seeded_.values();
    } else {
        QStringList where;
        QSqlQuery find(connection_->database());
        for (size_t k = 0; k < keyPositions_.size(); ++k) {
            if (keyPositions_[k] < 0)
                return std::nullopt;
            where << platform::sql::quoteIdentifier(keyColumns_[int(k)]) + QStringLiteral(" = ?");
        }
        find.prepare(QStringLiteral("SELECT rowid FROM %1 WHERE %2")
                         .arg(platform::sql::quoteIdentifier(table_), where.join(QStringLiteral(" AND "))));
        for (int position : keyPositions_)
            find.addBindValue(values[position]);
        // A match outside seeded_ is a row this copy put in. It is left alone, and the plain
        // insert that follows meets the doubled key and is refused.
        if (!find.exec() || !find.next() || !seeded_.contains(find.value(0).toLongLong()))
            return std::nullopt;
        rows << find.value(0).toLongLong();
    }
    // One unit: when the old row is refused, the seeded row stays.
    const QString savepoint = QStringLiteral("rebuild_seeded");
    connection_->setSavepoint(savepoint);
    bool ok = false;
    try {
        for (qint64 row : rows)
            connection_->exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(platform::sql::quoteIdentifier(table_)),
                             {row});
        ok = insertRow(values);
    } catch (const platform::Exception &e) {
        // Deleting and inserting can both raise. A storage fault is passed on with its first
        // error, even if the rollback fails too; anything else counts as a refused row.
        if (platform::sql::faultOfText(e.message()) != platform::sql::StorageFault::None) {
            try {
                connection_->rollbackToSavepoint(savepoint);
            } catch (const platform::Exception &) {
                // SQLite may have undone the whole transaction already
            }
            throw;
        }
        ok = false;
    }
    if (ok) {
        connection_->releaseSavepoint(savepoint);
        // The new row can have the same rowid as the one it replaced, as with an integer primary
        // key. If it stayed in the set, a second old row with that key would replace the first.
        for (qint64 row : rows)
            seeded_.remove(row);
    } else {
        connection_->rollbackToSavepoint(savepoint);
    }
    return ok;
}

bool TRowCopier::insertRow(const QVariantList &values)
{
    // Every placeholder is bound anew for each row, so no value of the previous row remains in the
    // reused statement.
    for (int i = 0; i < values.size(); ++i)
        insert_->bindValue(i, values[i]);
    if (insert_->exec())
        return true;
    // A fault of the disk or of the file refuses every further row as well: it ends the copy.
    const QSqlError error = insert_->lastError();
    // replaceSeededRow recognises the fault again from the message text, so the database's own
    // wording is preferred.
    if (platform::sql::faultOf(error) != platform::sql::StorageFault::None)
        throw platform::EDatabaseError(error.databaseText().isEmpty() ? error.text() : error.databaseText());
    return false;
}

TCopyResult TRowCopier::Copy(const QString &logFolder, const TRowFilter &filter)
{
    prepare();
    TCopyResult result;
    for (source_.First(); !source_.Eof(); source_.Next()) {
        if (filter && !filter(source_))
            continue;
        ++result.Rows;
        const QVariantList values = rowValues();
        std::optional<bool> ok;
        // Once no seeded rows remain, the lookup is skipped and each row costs one INSERT.
        if (!seeded_.isEmpty())
            ok = replaceSeededRow(values);
        // Only an empty result leads to the plain insert. A false means that the row was already
        // tried and refused, and it is not tried again.
        if (!ok)
            ok = insertRow(values);
        if (!*ok)
            ++result.Failed;
        // Accepted rows are collected as well, because whether a log is written is known only at
        // the end: three rows with one refused give three lines.
        if (!logFolder.isEmpty())
            log_ << RowLogLine(*ok);
    }
    // Resets the statement so that it does not stay active on the connection after the copy.
    insert_->finish();
    if (!logFolder.isEmpty())
        saveLog(logFolder, result);
    return result;
}

TCopyResult TRowCopier::Refuse(const QString &logFolder, const TRowFilter &filter)
{
    TCopyResult result;
    for (source_.First(); !source_.Eof(); source_.Next()) {
        if (filter && !filter(source_))
            continue;
        ++result.Rows;
        ++result.Failed;
        log_ << RowLogLine(false);
    }
    // If no row passed the filter, Failed is 0 and this removes an old log instead of writing one.
    saveLog(logFolder, result);
    return result;
}

void TRowCopier::saveLog(const QString &logFolder, const TCopyResult &result) const
{
    const QString path = platform::paths::join(logFolder, RowLogName(table_));
    if (result.Failed == 0) {
        QFile::remove(path);
        return;
    }
    try {
        // Only a failed write is swallowed; other exceptions reach the caller.
        platform::ReplaceFile(path, (log_.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    } catch (const platform::EFileWriteError &) {
        // the log is a help: the copy's result stands without it
    }
}

QString RowLogName(const QString &sqlTable) { return sqlTable + QStringLiteral(".log"); }

bool CopyTableToSql(TSqlConnection &connection, const QString &sqlTable, platform::dbf::DbfTable &source,
                    const TSqlDbFlds &flds, const QString &logFolder, const TRowFilter &filter, TCopyResult *result)
{
    TRowCopier copier(connection, sqlTable, source, flds);
    const TCopyResult r = copier.Copy(logFolder, filter);
    // Not reached when Copy raises, so the caller's result then keeps its old content. Refused
    // rows show up in Failed, not in the return value.
    if (result)
        *result = r;
    return true;
}

TCopyResult LogRefusedTable(const QString &sqlTable, platform::dbf::DbfTable &source, const TSqlDbFlds &flds,
                            const QString &logFolder, const TRowFilter &filter)
{
    TRowCopier copier(sqlTable, source, flds);
    return copier.Refuse(logFolder, filter);
}

} // namespace rebuild
