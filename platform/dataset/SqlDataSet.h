#pragma once
// Data sets over an SQLite connection (a QSqlDatabase that the SQL stand-in
// or a test opened): SqlTable reads one table, SqlQuery runs a statement.
// Rows are read into memory at Open and Refresh; every Post and Delete is
// written through at once, by the primary key (PRAGMA table_info) or by the
// rowid of a table without one, inside whatever transaction the connection
// has open. A failed write leaves the data set in its edit state and passes
// the error on. Field kinds come from the declared column types: INTEGER,
// SMALLINT, BIGINT; REAL, FLOAT, DOUBLE, NUMERIC; TEXT, VARCHAR(n), CHAR(n);
// BOOLEAN (stored 0/1); DATE ("yyyy-MM-dd"); DATETIME ("yyyy-MM-ddTHH:mm:ss").
// Orders (IndexFieldNames) and text filters are applied in memory; the SQL
// filter, master values and parameters are bound values of the statement.

#include "platform/dataset/DataSet.h"

#include <QSqlDatabase>

#include <functional>

namespace platform::ds {

// A statement parameter (":NAME" in the SQL text).
class Param {
public:
    explicit Param(const QString &name = QString()) : Name(name) {}
    QString Name;
    QVariant Value;
    void SetValue(const QVariant &v) { Value = v; }
    void Clear() { Value = QVariant(); }
    bool IsNull() const { return !Value.isValid() || Value.isNull(); }
    void SetAsString(const QString &s) { Value = s; }
    void SetAsInteger(qint64 v) { Value = QVariant::fromValue<qlonglong>(v); }
    void SetAsFloat(double v) { Value = v; }
    void SetAsBoolean(bool v) { Value = v; }
    void SetAsDate(const QDate &d) { Value = d; }
    void SetAsDateTime(const QDateTime &d) { Value = d; }
    QString AsString() const { return Value.toString(); }
    qint64 AsInteger() const { return Value.toLongLong(); }
    double AsFloat() const { return Value.toDouble(); }
};

// Field type of a declared SQLite column type.
FieldType FieldTypeOfDeclaredType(const QString &declared, int *size = nullptr);
// The value as it is stored: Booleans 0/1, dates "yyyy-MM-dd", date-times
// "yyyy-MM-ddTHH:mm:ss".
QVariant SqlStorageValue(const QVariant &v);

// The columns the program keeps in 16 bits whatever integer kind their table
// declares (its data model's small integers in columns declared INTEGER),
// asked with the table written and the column: such a field without limits of
// its own takes the range a declared SMALLINT has. None until one is set.
using SmallIntegerColumns = std::function<bool(const QString &table, const QString &column)>;
void SetSmallIntegerColumns(SmallIntegerColumns columns);

class SqlDataSet : public DataSet {
public:
    ~SqlDataSet() override;

    QSqlDatabase Connection() const { return db_; }
    void SetConnection(const QSqlDatabase &db) { db_ = db; }

    // Parameters of the SQL text (queries) or of the SQL filter (tables).
    QList<Param> &Params() { return params_; }
    Param &ParamByName(const QString &name);
    Param *FindParam(const QString &name);

    // Key columns that identify a row across a refresh and in writes
    // (default: the table's primary key, else its rowid).
    QString KeyFields() const { return keyFields_.join(QLatin1Char(';')); }
    void SetKeyFields(const QString &fields);

protected:
    void doClose() override;
    void doPostRow(detail::Row *current, detail::Row &buffer) override;
    void doDeleteRow(detail::Row *row) override;
    void doRefresh() override;
    QVariant rowKey(const detail::Row *row) const override;
    bool localAutoInc() const override { return false; }
    void fieldsBound() override
    {
        applyColumnDefaults();
        applySmallIntegerRanges();
    }
    bool writable() const override { return !updatingTable().isEmpty(); }

    // The statement that reads the rows, with its bound values.
    virtual QString selectSql(QVariantList &bind) const = 0;
    // The table that writes go to (empty: read-only).
    virtual QString updatingTable() const = 0;

    void load();
    void readTableInfo(const QString &table);
    void checkWritable() const;
    QStringList writeKey() const;   // key columns for writes (empty: rowid)

    QSqlDatabase db_;
    QList<Param> params_;
    QStringList keyFields_;        // set explicitly
    QStringList primaryKey_;       // from the table
    bool hasRowid_ = false;
    bool isView_ = false;
    QString infoTable_;            // table whose columns are known
    QHash<QString, QString> declared_;   // column (upper) -> declared type
    QHash<QString, QVariant> defaults_;  // column (upper) -> constant default
    void applyColumnDefaults();
    void applySmallIntegerRanges();

private:
    // For every field of the row store: whether it is a column of the table
    // written (calculated or joined columns are not written); kept for the
    // store and the table information it was worked out for.
    const QVector<bool> &columnMask() const;
    mutable QVector<bool> columnMask_;
    mutable const void *maskStore_ = nullptr;
    mutable quint64 maskInfo_ = 0;

protected:
    quint64 infoVersion_ = 0;   // counts the readings of the table information and of rows
};

class SqlTable : public SqlDataSet {
public:
    SqlTable() = default;
    explicit SqlTable(const QSqlDatabase &db, const QString &table = QString())
    {
        SetConnection(db);
        tableName_ = table;
    }
    const QString &TableName() const { return tableName_; }
    void SetTableName(const QString &name);
    // A condition added to the WHERE clause ("IDPNR = :P" with ParamByName,
    // or "?" placeholders given in values). Re-reads an open table.
    const QString &FilterSQL() const { return filterSql_; }
    void SetFilterSQL(const QString &condition, const QVariantList &values = {});

protected:
    void doOpen() override;
    void masterReload() override;
    QString selectSql(QVariantList &bind) const override;
    QString updatingTable() const override { return isView_ ? QString() : tableName_; }

private:
    QString tableName_;
    QString filterSql_;
    QVariantList filterValues_;
};

class SqlQuery : public SqlDataSet {
public:
    SqlQuery() = default;
    explicit SqlQuery(const QSqlDatabase &db, const QString &sql = QString())
    {
        SetConnection(db);
        SetSQL(sql);
    }
    const QString &SQL() const { return sql_; }
    // Sets the statement; its ":NAME" parameters become Params (values of
    // parameters with the same name are kept).
    void SetSQL(const QString &sql);
    // The table that Post and Delete write to. Detected for a plain
    // "SELECT ... FROM table" statement; empty makes the query read-only.
    void SetUpdatingTable(const QString &table) { updatingTable_ = table; updatingSet_ = true; }
    // Runs a statement that returns no rows; returns the rows affected.
    int ExecSQL();
    int RowsAffected() const { return rowsAffected_; }

protected:
    void doOpen() override;
    QString selectSql(QVariantList &bind) const override;
    QString updatingTable() const override;

private:
    QString sql_;
    QString updatingTable_;
    bool updatingSet_ = false;
    int rowsAffected_ = -1;
};

} // namespace platform::ds
