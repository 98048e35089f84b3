/*
 * Reads SQLite tables and queries into rows held in memory and writes single rows back. Opening
 * first takes the table's information from SQLite, then load() runs the SELECT and builds a new
 * RowStore from all its rows. That order matters, because the SELECT of a table and the kinds of
 * its fields depend on the information read before. Posts and deletes build one statement for one
 * row, found by its key or its rowid. Table information and field layouts are shared between
 * datasets in caches guarded by mutexes, and hold as long as the schema versions do.
 */
#include "platform/dataset/SqlDataSet.h"

#include "platform/core/Exceptions.h"
#include "platform/dataset/DataSource.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Faults.h"
#include "platform/sql/Statements.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>

#include <memory>

#include <sqlite3.h>

namespace platform::ds {

using detail::Row;
using detail::RowStore;

namespace {

sqlite3 *handleOf(const QSqlDatabase &db)
{
    // Callers go straight on to the SQLite API with the result, so a missing or closed connection
    // ends here in an exception and not in a null handle.
    if (!db.isValid() || !db.isOpen())
        throw EDatabaseError(QStringLiteral("No database connection."));
    const QVariant h = db.driver()->handle();
    // The type name must match before the cast below: the variant holds a pointer, and h.data() is
    // the address of that pointer, hence the extra level of indirection.
    if (qstrcmp(h.typeName(), "sqlite3*") != 0)
        throw EDatabaseError(QStringLiteral("Not an SQLite connection."));
    return *static_cast<sqlite3 *const *>(h.data());
}

// The handle a write goes through: a connection opened read-only for its file
// is opened again for writing first, once the file can be written again.
sqlite3 *writeHandleOf(const QSqlDatabase &db)
{
    sqlite3 *h = handleOf(db);
    // The reopening can leave the connection with another handle, so it is fetched again. Callers
    // must prepare their statements on the handle returned here, not on one they took earlier.
    if (platform::sql::reopenForWritingIfWritable(db.connectionName(), h))
        h = handleOf(db);
    return h;
}

QString quoteIdent(const QString &name)
{
    QString n = name;
    // A quote inside a name is doubled, as SQL asks: a"b becomes "a""b". Without that the name
    // would end at its own quote and the rest would be read as SQL.
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// One prepared statement, kept by the connection for the next use of the same
// text where the connection keeps statements; errors carry SQLite's text.
class Statement {
public:
    Statement(const QSqlDatabase &connection, sqlite3 *db, const QString &sql)
        : db_(db), lease_(connection.connectionName(), db, sql), st_(lease_.get())
    {
    }
    // A copy would bind and step the same st_ as its source, so one of them would move the other's
    // current row.
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(const QVariantList &values)
    {
        // SQLite counts parameters from 1 and the list counts from 0, hence i + 1 below. The loop
        // ends with the shorter of the two, so values beyond the last parameter are not used.
        const int n = sqlite3_bind_parameter_count(st_);
        for (int i = 0; i < n && i < values.size(); ++i) {
            // This turns booleans into 0 or 1 and dates and times into text, and typed nulls into
            // an invalid variant. The switch therefore has no cases for those kinds; an invalid
            // variant arrives as UnknownType and is bound as NULL.
            const QVariant v = SqlStorageValue(values.at(i));
            int rc;
            switch (v.metaType().id()) {
            case QMetaType::UnknownType:
                rc = sqlite3_bind_null(st_, i + 1);
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                rc = sqlite3_bind_int64(st_, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(st_, i + 1, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. b is destroyed at
                // the end of this case, before the statement is stepped, so the statement must not
                // keep a pointer into it.
                rc = sqlite3_bind_blob(st_, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                if (v.isNull()) {
                    rc = sqlite3_bind_null(st_, i + 1);
                    break;
                }
                const QString s = v.toString();
                // The length is given in bytes, two for each UTF-16 unit: "abc" is passed as 6.
                // The text is copied by SQLite here too, because s does not outlive the case.
                rc = sqlite3_bind_text16(st_, i + 1, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
            }
            }
            if (rc != SQLITE_OK)
                fail();
        }
    }

    bool step()
    {
        // True means a row is ready to be read with value(), false that the statement has run to
        // its end, and every other result throws. An INSERT, UPDATE or DELETE that returns no rows
        // does all its work in a single call.
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail();
        return false;
    }

    int columnCount() const { return sqlite3_column_count(st_); }
    QString columnName(int i) const
    {
        return QString::fromUtf8(sqlite3_column_name(st_, i));
    }
    QString declType(int i) const
    {
        // SQLite gives a null pointer for a column that is an expression and not a plain table
        // column; the caller sees an empty text.
        const char *t = sqlite3_column_decltype(st_, i);
        return t ? QString::fromUtf8(t) : QString();
    }
    QVariant value(int i) const
    {
        // SQLite keeps a type with each value and not only with the column, so the same column can
        // give a number in one row and a text in the next. fromStorage evens this out for the
        // field.
        switch (sqlite3_column_type(st_, i)) {
        case SQLITE_INTEGER:
            return QVariant::fromValue<qlonglong>(sqlite3_column_int64(st_, i));
        case SQLITE_FLOAT:
            return sqlite3_column_double(st_, i);
        case SQLITE_TEXT:
            // The byte count is halved because a QChar takes two bytes: 6 bytes make 3 characters.
            // The QString takes its own copy, as SQLite's buffer lasts only until the statement
            // moves on.
            return QString(reinterpret_cast<const QChar *>(sqlite3_column_text16(st_, i)),
                           sqlite3_column_bytes16(st_, i) / 2);
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char *>(sqlite3_column_blob(st_, i)), sqlite3_column_bytes(st_, i));
        default:
            return QVariant();
        }
    }
    [[noreturn]] void fail() const { throw EDatabaseError(platform::sql::failureText(db_)); }

private:
    sqlite3 *db_;
    // Members are initialised in the order of declaration, and st_ is fetched from lease_, so
    // lease_ must stay above it.
    platform::sql::PreparedStatement lease_;
    sqlite3_stmt *st_ = nullptr;
};

// A stored value read into a field of the given kind.
QVariant fromStorage(const QVariant &v, FieldType type)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    // SQLite has no boolean of its own: 0 reads as false and any other integer as true.
    if (type == FieldType::Boolean && v.metaType().id() == QMetaType::LongLong)
        return v.toLongLong() != 0;
    // A value already in the form of its field skips the conversion, which is the usual case for
    // an integer, a float or a text column. Others go on to ConvertToFieldType, such as the
    // integer 3 found in a NUMERIC column whose field is a Float.
    if (IsIntegerType(type) && v.metaType().id() == QMetaType::LongLong)
        return v;
    if (IsFloatType(type) && v.metaType().id() == QMetaType::Double)
        return v;
    if (IsTextType(type) && v.metaType().id() == QMetaType::QString)
        return v;
    try {
        return ConvertToFieldType(v, type, 0);
    } catch (const EConvertError &) {
        return QVariant();   // a value the column's kind cannot hold reads as empty
    }
}

// ":NAME" parameters become "?"; names in order of occurrence.
QString positionalSql(const QString &sql, QStringList &names)
{
    // Goes through the text once and copies it, except for the parameters. a = :X AND b = ':Y'
    // gives a = ? AND b = ':Y' with the single name X. A name used twice is listed twice, since
    // each question mark needs a value of its own.
    QString out;
    out.reserve(sql.size());
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        // Quoted text and names are copied whole, so a colon inside them is not taken for a
        // parameter. A doubled quote needs no special care: 'it''s' is passed as two quoted parts,
        // one right after the other, and comes out unchanged.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            int j = sql.indexOf(close, i + 1);
            // A quote that is never closed takes in the rest of the text; SQLite then reports the
            // error itself.
            if (j < 0)
                j = sql.size() - 1;
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == QLatin1Char('-') && sql.mid(i, 2) == QLatin1String("--")) {
            // The comment is copied up to and including its line break, so that the SQL after it
            // stays outside the comment.
            int j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = sql.size() - 1;
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < sql.size()
                   && (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))
                   && (i == 0 || sql.at(i - 1) != QLatin1Char(':'))) {
            // j stops just behind the name. With :ID) starting at i = 4, j ends at 7, the name is
            // the two characters from 5, and i = 6 lets the loop go on with the bracket at 7.
            int j = i + 1;
            while (j < sql.size() && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')))
                ++j;
            names << sql.mid(i + 1, j - i - 1);
            out += QLatin1Char('?');
            i = j - 1;
        } else {
            out += c;
        }
    }
    return out;
}

bool validIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)?$"));
    return re.match(name).hasMatch();
}

// What PRAGMA table_info and sqlite_master tell of a table.
struct TableInfo {
    struct Column {
        QString name;
        QString type;
        bool notNull = false;
        QVariant defaultValue;   // the default's text; null without one
        // The place of the column within the primary key, counted from 1; 0 for a column outside
        // it.
        int pk = 0;
        QVariant constantDefault; // a number or quoted text default as a value
    };
    QList<Column> columns;
    QHash<QString, QString> declared;   // column (upper) -> declared type
    QStringList primaryKey;             // in key order
    bool found = false;   // in sqlite_master
    bool isView = false;
    bool withoutRowid = false;

    // The fields a statement on the table reads (names, kinds, sizes, required
    // marks, constant defaults), worked out at its first reading under this
    // information and taken as they are by the next ones.
    struct Layout {
        // True when column 0 of the statement is the rowid. That column is not counted in fields,
        // so field 0 is then column 1 of the statement.
        bool rowidColumn = false;
        QVector<detail::StoreField> fields;
        QVector<FieldType> types;
        QHash<QString, int> byUpperName;
        QHash<QString, QVariant> defaults;
    };
    struct Layouts {
        QMutex mutex;
        // A layout is not changed once it is in here, so a reader needs the mutex only to fetch
        // the pointer and can use the layout after letting go of it.
        QHash<QString, std::shared_ptr<const Layout>> bySql;
    };
    // Held by pointer for two reasons: a TableInfo is shared as const yet must still gather
    // layouts, and a QMutex can be neither copied nor moved while a TableInfo is returned by
    // value.
    std::shared_ptr<Layouts> layouts = std::make_shared<Layouts>();
};

TableInfo queryTableInfo(sqlite3 *h, const QString &table)
{
    TableInfo t;
    {
        // Column 0 of the answer is only a running number, so the values used start at 1. A table
        // that does not exist gives no rows and no error; readTableInfo recognises it by the empty
        // list of columns.
        Statement info(QSqlDatabase(), h, QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdent(table)));
        static const QRegularExpression number(QStringLiteral("^[-+]?\\d+(\\.\\d+)?$"));
        while (info.step()) {
            // The values fill the members of Column by position, so they must follow the order in
            // which the struct declares them.
            TableInfo::Column c{info.value(1).toString(), info.value(2).toString(), info.value(3).toInt() != 0,
                                info.value(4), info.value(5).toInt(), QVariant()};
            const QString dflt = c.defaultValue.toString().trimmed();
            // The default arrives as SQL text: 5 becomes an integer, 1.50 the double 1.5 and
            // 'it''s' the text it's. Anything else, such as CURRENT_TIMESTAMP, leaves
            // constantDefault invalid, because only the database can work it out when the row is
            // written.
            if (number.match(dflt).hasMatch())
                c.constantDefault = dflt.contains(QLatin1Char('.')) ? QVariant(dflt.toDouble()) : QVariant(dflt.toLongLong());
            else if (dflt.size() >= 2 && dflt.startsWith(QLatin1Char('\'')) && dflt.endsWith(QLatin1Char('\'')))
                c.constantDefault = dflt.mid(1, dflt.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
            t.columns.append(c);
        }
    }
    // The map sorts by place in the key, which can differ from the order of the columns. With
    // columns A, B and PRIMARY KEY (B, A), A has place 2 and B place 1, so the key comes out as B,
    // A.
    QMap<int, QString> pk;
    for (const TableInfo::Column &c : std::as_const(t.columns)) {
        t.declared.insert(c.name.toUpper(), c.type);
        if (c.pk > 0)
            pk.insert(c.pk, c.name);
    }
    t.primaryKey = pk.values();
    Statement kind(QSqlDatabase(), h, QStringLiteral("SELECT type, sql FROM sqlite_master WHERE name = ? COLLATE NOCASE"));
    // sqlite_master holds names without a schema, so only the part after the last dot is looked
    // for; a name without a dot is used whole.
    kind.bind({table.section(QLatin1Char('.'), -1)});
    if (kind.step()) {
        t.found = true;
        t.isView = kind.value(0).toString() == QLatin1String("view");
        // The marking is found in the text of the CREATE statement, in upper or lower case. It
        // decides whether statements may use the rowid of the table.
        t.withoutRowid = kind.value(1).toString().contains(QLatin1String("WITHOUT ROWID"), Qt::CaseInsensitive);
    }
    return t;
}

qint64 pragmaNumber(const QSqlDatabase &db, sqlite3 *h, const QString &sql)
{
    try {
        Statement st(db, h, sql);
        // -1 stands both for no row and for an error. tableInfoOf takes it as an unknown version
        // and then neither uses nor stores an entry.
        return st.step() ? st.value(0).toLongLong() : -1;
    } catch (const EDatabaseError &) {
        return -1;
    }
}

// The information of a table, read once per connection and schema: tables of one
// calculation are opened again and again, and a table of many columns costs its
// PRAGMA every time. An entry holds while the schema versions of the main and the
// temporary schema are those it was read under (any CREATE, ALTER or DROP changes
// them); a connection is known by its name, its handle and its file.
std::shared_ptr<const TableInfo> tableInfoOf(const QSqlDatabase &db, sqlite3 *h, const QString &table)
{
    // A name with a schema is read afresh each time: it can lie in an attached database, and the
    // two versions compared below would not show a change there.
    if (table.contains(QLatin1Char('.')))
        return std::make_shared<const TableInfo>(queryTableInfo(h, table));
    struct Entry {
        qint64 main = -1, temp = -1;
        std::shared_ptr<const TableInfo> info;
    };
    static QMutex mutex;
    static QHash<QString, Entry> cache;
    const char *file = sqlite3_db_filename(h, "main");
    // The handle's address alone would not do, as it can be used again after a connection is
    // closed; the name and the file tell such cases apart. The separator keeps neighbouring parts
    // from running together, and the upper case matches SQLite, where the letter case of table
    // names does not count.
    const QString key = db.connectionName() + QLatin1Char('\x1f') + QString::number(quintptr(h), 16)
                        + QLatin1Char('\x1f') + QString::fromUtf8(file ? file : "") + QLatin1Char('\x1f')
                        + table.toUpper();
    // The versions must be read before the table itself. If the schema changes in between, the
    // entry carries the older version and the next call reads again; the other way round, old
    // information could be stored under the new version and stay in use.
    const qint64 main = pragmaNumber(db, h, QStringLiteral("PRAGMA main.schema_version"));
    const qint64 temp = pragmaNumber(db, h, QStringLiteral("PRAGMA temp.schema_version"));
    {
        QMutexLocker lock(&mutex);
        const auto it = cache.constFind(key);
        if (it != cache.constEnd() && main >= 0 && it->main == main && it->temp == temp)
            return it->info;
    }
    auto info = std::make_shared<const TableInfo>(queryTableInfo(h, table));
    if (main >= 0 && temp >= 0) {
        QMutexLocker lock(&mutex);
        // Entries of closed connections and of older handles are not removed one by one, so the
        // cache is emptied when it has grown too large. Datasets still using an entry keep it
        // alive through their shared pointer.
        if (cache.size() > 4096)
            cache.clear();
        cache.insert(key, {main, temp, info});
    }
    return info;
}

} // namespace

namespace {
FieldType parseDeclaredType(const QString &declared, int *size)
{
    // The tests below look for parts of the text and the first hit wins, so the special ones must
    // come first: DATETIME before DATE, TIMESTAMP before TIME, and SMALLINT and BIGINT before INT.
    const QString t = declared.trimmed().toUpper();
    if (size) {
        *size = 0;
        // The first number in brackets is the size: VARCHAR(30) gives 30 and DECIMAL(10,2) gives
        // 10. Without one the size stays 0.
        static const QRegularExpression re(QStringLiteral("\\(\\s*(\\d+)"));
        const auto m = re.match(t);
        if (m.hasMatch())
            *size = m.captured(1).toInt();
    }
    // Unknown is returned only for a missing type. It tells load() to look elsewhere, at last in
    // the values themselves.
    if (t.isEmpty())
        return FieldType::Unknown;
    if (t.contains(QLatin1String("BOOL")) || t == QLatin1String("BIT"))
        return FieldType::Boolean;
    if (t.contains(QLatin1String("DATETIME")) || t.contains(QLatin1String("TIMESTAMP")))
        return FieldType::DateTime;
    if (t.startsWith(QLatin1String("DATE")))
        return FieldType::Date;
    if (t.startsWith(QLatin1String("TIME")))
        return FieldType::Time;
    if (t.contains(QLatin1String("SMALLINT")) || t.contains(QLatin1String("TINYINT")))
        return FieldType::Smallint;
    if (t.contains(QLatin1String("BIGINT")))
        return FieldType::LargeInt;
    if (t.contains(QLatin1String("INT")))
        return FieldType::Integer;
    if (t.contains(QLatin1String("MONEY")))
        return FieldType::Currency;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB"))
        || t.contains(QLatin1String("NUMERIC")) || t.contains(QLatin1String("DECIMAL")))
        return FieldType::Float;
    if (t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("BINARY")))
        return FieldType::Blob;
    // CHAR types are always String, while TEXT and CLOB are so only with a length: TEXT(50) is a
    // String, plain TEXT a Memo.
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB")))
        return (size && *size > 0) || t.contains(QLatin1String("CHAR")) ? FieldType::String : FieldType::Memo;
    return FieldType::String;
}
} // namespace

FieldType FieldTypeOfDeclaredType(const QString &declared, int *size)
{
    // a few declared types repeat over every column of every table read
    struct Kind {
        FieldType type;
        int size;
    };
    // This call goes past the cache because its result can differ: without a place for the length,
    // TEXT(50) comes out as Memo and not as String, so the two must not share an entry.
    if (!size)
        return parseDeclaredType(declared, nullptr);
    static QMutex mutex;
    static QHash<QString, Kind> known;
    {
        QMutexLocker lock(&mutex);
        const auto it = known.constFind(declared);
        if (it != known.constEnd()) {
            *size = it->size;
            return it->type;
        }
    }
    int n = 0;
    const FieldType type = parseDeclaredType(declared, &n);
    *size = n;
    QMutexLocker lock(&mutex);
    // A full cache takes no further texts but keeps those it has; a text left out is simply parsed
    // at each call.
    if (known.size() < 4096)
        known.insert(declared, {type, n});
    return type;
}

QVariant SqlStorageValue(const QVariant &v)
{
    // Every kind of null becomes an invalid variant, so callers have a single form to test for.
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return QVariant::fromValue<qlonglong>(v.toBool() ? 1 : 0);
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        // Whole seconds are kept: 14:07:09.250 is written as 14:07:09. With fixed widths and the
        // largest unit first, comparing the texts also compares the times.
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return v;
    }
}

// ---------------------------------------------------------------------------

SqlDataSet::~SqlDataSet() = default;

// Throws where FindParam would return null. The reference points into params_, so it must not be
// kept across a call that adds parameters or sets another SQL text.
Param &SqlDataSet::ParamByName(const QString &name)
{
    if (Param *p = FindParam(name))
        return *p;
    databaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

Param *SqlDataSet::FindParam(const QString &name)
{
    for (Param &p : params_)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

void SqlDataSet::SetKeyFields(const QString &fields) { keyFields_ = SplitFieldNames(fields); }

void SqlDataSet::readTableInfo(const QString &table)
{
    if (!validIdentifier(table))
        databaseError(QStringLiteral("Invalid table name '%1'").arg(table));
    sqlite3 *h = handleOf(db_);
    const std::shared_ptr<const TableInfo> info = tableInfoOf(db_, h, table);
    declared_ = info->declared;
    primaryKey_ = info->primaryKey;
    // Tells columnMask() that its result, which rests on declared_, is out of date.
    ++infoVersion_;
    // Every table has at least one column, so an empty list means that SQLite does not know the
    // name.
    if (declared_.isEmpty())
        databaseError(QStringLiteral("Table '%1' does not exist").arg(table));
    isView_ = false;
    hasRowid_ = true;
    // A name without an entry in sqlite_master, as with a temporary table, keeps the values set
    // above and counts as a table with a rowid.
    if (info->found) {
        isView_ = info->isView;
        hasRowid_ = !isView_ && !info->withoutRowid;
    }
    // Set last, so a reading that failed does not pass for done: doPostRow and doDeleteRow compare
    // this name with their table and read again when it differs.
    infoTable_ = table;
}

void SqlDataSet::load()
{
    QVariantList bind;
    const QString sql = selectSql(bind);
    sqlite3 *h = handleOf(db_);
    Statement st(db_, h, sql);
    st.bind(bind);
    // the information of the table read: the fields of a statement read before
    // under it are known
    const std::shared_ptr<const TableInfo> info = infoTable_.isEmpty() ? nullptr : tableInfoOf(db_, h, infoTable_);
    std::shared_ptr<const TableInfo::Layout> layout;
    // Layouts are found by the whole statement text. It holds question marks in place of the
    // values, so the same table read for another master row or with other parameters finds its
    // layout again. A query without a known table has none.
    if (info) {
        QMutexLocker lock(&info->layouts->mutex);
        layout = info->layouts->bySql.value(sql);
    }
    // the first step brings a kept statement up to the schema of today before
    // its columns are read
    bool more = st.step();
    const int n = st.columnCount();
    auto store = std::make_shared<RowStore>();
    // Index definitions belong to the dataset and not to one reading, so they pass from the old
    // store to the new one.
    if (store_)
        store->indexDefs = store_->indexDefs;
    QVector<FieldType> types;
    QHash<QString, QVariant> defaults;
    bool rowidColumn = false;
    bool kindsDeclared = true;   // no column takes its kind from its values
    // The column count is checked once more against the statement at hand. The rowid is not among
    // the fields, so 5 fields with a rowid must meet n = 6.
    if (layout && layout->fields.size() + (layout->rowidColumn ? 1 : 0) == n) {
        rowidColumn = layout->rowidColumn;
        store->fields = layout->fields;
        store->fieldByUpperName = layout->byUpperName;
        // Marks the name index as complete, since it was copied with all the fields in it.
        store->indexedFields = store->fields.size();
        types = layout->types;
        defaults = layout->defaults;
    } else {
        // With the pointer empty, a layout that did not fit is treated below like one never found,
        // and the kinds and required marks are worked out anew.
        layout.reset();
        // column 0 is the rowid when the statement reads one
        rowidColumn = n > 0 && st.columnName(0) == QLatin1String("__rowid");
        for (int i = rowidColumn ? 1 : 0; i < n; ++i) {
            const QString name = st.columnName(i);
            QString decl = st.declType(i);
            // SQLite names no type for an expression. If the expression bears the name of a column
            // of the table, that column's type is used.
            if (decl.isEmpty())
                decl = declared_.value(name.toUpper());
            int size = 0;
            FieldType type = FieldTypeOfDeclaredType(decl, &size);
            // a declared field keeps its kind when the column has none (expressions)
            if (Field *f = FindField(name); f && f->Kind() == FieldKind::Data && type == FieldType::Unknown) {
                type = f->DataType();
                size = f->Size();
            }
            // A kind still unknown here comes from the rows, and the next reading can bring other
            // rows, so such a layout is not stored for reuse.
            kindsDeclared = kindsDeclared && type != FieldType::Unknown;
            types << type;
            store->fields.append({name, type, size, false});
        }
    }
    // rows
    QVector<QVariantList> raw;
    // All rows are gathered before any is converted, because a column without a declared kind may
    // show its first value only in a late row.
    QVector<QVariant> rowids;
    // The first step was taken above, so the loop starts with the row already at hand; stepping
    // first would lose it.
    for (; more; more = st.step()) {
        QVariantList vals;
        vals.reserve(n);
        for (int i = rowidColumn ? 1 : 0; i < n; ++i)
            vals << st.value(i);
        raw << vals;
        rowids << (rowidColumn ? st.value(0) : QVariant());
    }
    if (!layout) {
        // columns without a declared kind take the kind of their first value
        for (int c = 0; c < types.size(); ++c) {
            if (types.at(c) != FieldType::Unknown)
                continue;
            // A column holding only nulls, or read without any rows, ends up as String.
            FieldType t = FieldType::String;
            for (const QVariantList &r : raw) {
                const QVariant &v = r.at(c);
                if (!v.isValid() || v.isNull())
                    continue;
                t = v.metaType().id() == QMetaType::LongLong ? FieldType::LargeInt
                  : v.metaType().id() == QMetaType::Double   ? FieldType::Float
                  : v.metaType().id() == QMetaType::QByteArray ? FieldType::Blob
                                                                : FieldType::Memo;
                break;
            }
            types[c] = t;
            store->fields[c].type = t;
        }
        // required: NOT NULL columns without a default (from the table's information)
        if (info) {
            for (const TableInfo::Column &c : info->columns) {
                const int i = store->fieldIndex(c.name);
                // A sole primary key declared exactly as INTEGER is SQLite's alias for the rowid.
                // The database numbers it by itself, so the field must not be required even if the
                // column is marked NOT NULL.
                const bool rowidAlias = c.pk > 0 && primaryKey_.size() == 1
                                        && c.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
                if (i < 0)
                    continue;
                store->fields[i].required = c.notNull && c.defaultValue.isNull() && !rowidAlias;
                // a constant default shows in a new record at once
                defaults.insert(c.name.toUpper(), c.constantDefault);
            }
            if (kindsDeclared) {
                auto made = std::make_shared<TableInfo::Layout>();
                made->rowidColumn = rowidColumn;
                made->fields = store->fields;
                made->types = types;
                store->fieldIndex(QString());   // every field in the index by name
                made->byUpperName = store->fieldByUpperName;
                made->defaults = defaults;
                QMutexLocker lock(&info->layouts->mutex);
                // At 1024 statements the map takes no more; those left out have their layout
                // worked out at each reading.
                if (info->layouts->bySql.size() < 1024)
                    info->layouts->bySql.insert(sql, made);
            }
        }
    }
    store->rows.reserve(raw.size());
    // Date and time texts repeat (the rows of one calculation carry one stamp)
    // and each conversion asks the system for the local time: each distinct
    // text of a column kind is converted once per reading.
    QHash<QString, QVariant> converted[3];
    const auto convert = [&](const QVariant &v, FieldType type) -> QVariant {
        // Each of the three kinds has its own map, since one text can give different values as
        // DateTime, Date and Time. Slot -1 sends all other kinds straight to the conversion.
        const int slot = type == FieldType::DateTime ? 0 : type == FieldType::Date ? 1 : type == FieldType::Time ? 2 : -1;
        if (slot < 0 || v.metaType().id() != QMetaType::QString)
            return fromStorage(v, type);
        const QString &text = *static_cast<const QString *>(v.constData());
        auto it = converted[slot].constFind(text);
        if (it == converted[slot].constEnd())
            it = converted[slot].insert(text, fromStorage(v, type));
        return *it;
    };
    for (int r = 0; r < raw.size(); ++r) {
        auto row = std::make_unique<Row>();
        row->values.resize(types.size());
        const QVariantList &vals = raw.at(r);
        for (int c = 0; c < types.size(); ++c)
            row->values[c] = convert(vals.at(c), types.at(c));
        row->rowid = rowids.at(r);
        store->addRow(std::move(row));
    }
    store->logChanges = false;
    store->cursors = store_ ? store_->cursors : QList<DataSet *>();
    // The old store is replaced only now, so an error while preparing, binding, stepping or
    // converting leaves the dataset with the rows it had.
    store_ = store;
    ++infoVersion_;   // a new store: the column mask is worked out again
    for (Field *f : fields_)
        if (f->Kind() == FieldKind::Data) {
            const int i = store_->fieldIndex(f->FieldName());
            // The mark is only ever added: a field already required stays so, even where the
            // column allows nulls.
            if (i >= 0 && !f->Required())
                f->SetRequired(store_->fields.at(i).required);
        }
    defaults_ = defaults;
}

void SqlDataSet::applyColumnDefaults()
{
    for (Field *f : fields_)
        if (f->Kind() == FieldKind::Data && !f->DefaultValue().isValid()) {
            const QVariant v = defaults_.value(f->FieldName().toUpper());
            // Columns without a constant default have an invalid entry or none, and their fields
            // stay without one. A default already set on a field was passed over above and wins
            // over the column's.
            if (v.isValid())
                f->SetDefaultValue(v);
        }
}

namespace {
SmallIntegerColumns &smallIntegerColumns()
{
    // Created at the first call, so the function can be set even while other static objects are
    // still being initialised.
    static SmallIntegerColumns columns;
    return columns;
}
} // namespace

// One function serves all datasets, and no mutex guards it, so it has to be set before datasets
// are in use on other threads.
void SetSmallIntegerColumns(SmallIntegerColumns columns) { smallIntegerColumns() = std::move(columns); }

void SqlDataSet::applySmallIntegerRanges()
{
    const SmallIntegerColumns &small = smallIntegerColumns();
    const QString table = small ? updatingTable() : QString();
    if (table.isEmpty())
        return;
    // Both bounds at 0 count as no range set, so a range given by the program is kept. Smallint
    // fields are left out here, as the function is asked only about columns whose declared type is
    // wider.
    for (Field *f : fields_)
        if (f->Kind() == FieldKind::Data && IsIntegerType(f->DataType()) && f->DataType() != FieldType::Smallint
            && f->MinValue() == 0 && f->MaxValue() == 0 && small(table, f->FieldName())) {
            f->SetMinValue(-32768);
            f->SetMaxValue(32767);
        }
}

void SqlDataSet::doClose()
{
    // Only the contents go. The store object stays in store_, from where the next load() takes the
    // index definitions and the cursors.
    if (store_)
        store_->clear();
}

void SqlDataSet::doRefresh()
{
    load();
    // Must follow load(), which has put another store in place of the one the fields were bound
    // to.
    bindFieldsToStore();
}

QStringList SqlDataSet::writeKey() const
{
    // Key fields set by the program come before the table's primary key. An empty result means
    // that the row has to be found by its rowid.
    if (!keyFields_.isEmpty())
        return keyFields_;
    return primaryKey_;
}

QVariant SqlDataSet::rowKey(const Row *row) const
{
    if (!row)
        return QVariant();
    const QStringList key = writeKey();
    // Without a key the rowid stands for the row. Otherwise the result is the list of key values
    // in key order, so a key of two columns holding 7 and x gives the list 7, x.
    if (key.isEmpty())
        return row->rowid;
    QVariantList vals;
    for (const QString &k : key) {
        const int i = store_->fieldIndex(k);
        if (i < 0)
            return row->rowid;   // the key is not among the columns read
        vals << row->values.value(i);
    }
    return vals;
}

void SqlDataSet::checkWritable() const
{
    if (updatingTable().isEmpty())
        databaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

// Without a current row the buffer is inserted; with one, only the columns that differ are
// updated. After an insert the buffer holds the row as the database stored it.
void SqlDataSet::doPostRow(Row *current, Row &buffer)
{
    checkWritable();
    const QString table = updatingTable();
    // The key, the rowid flag and the column mask must describe the table written to. This comes
    // before writeKey(), whose result can change with it.
    if (infoTable_.compare(table, Qt::CaseInsensitive) != 0)
        const_cast<SqlDataSet *>(this)->readTableInfo(table);
    // Taken before any statement is prepared, as the handle may be replaced on the way.
    sqlite3 *h = writeHandleOf(db_);
    const QStringList key = writeKey();
    // Adds its values to the end of bind, so it has to be called after the values of the SET part:
    // question marks are filled in the order in which they stand in the text.
    auto keyClause = [&](const Row *row, QVariantList &bind) {
        if (key.isEmpty()) {
            // A view comes here with hasRowid_ false, so without key fields set by the program its
            // rows cannot be found again.
            if (!hasRowid_ || !row->rowid.isValid())
                databaseError(QStringLiteral("Cannot update: the table has no key"));
            bind << row->rowid;
            return QStringLiteral("rowid = ?");
        }
        QStringList parts;
        for (const QString &k : key) {
            const int i = store_->fieldIndex(k);
            if (i < 0)
                databaseError(QStringLiteral("Field '%1' not found").arg(k));
            const QVariant v = row->values.value(i);
            // In SQL a comparison with NULL by = is never true, so a null key value needs IS NULL,
            // which takes no bound value.
            if (!v.isValid() || v.isNull()) {
                parts << quoteIdent(k) + QStringLiteral(" IS NULL");
            } else {
                parts << quoteIdent(k) + QStringLiteral(" = ?");
                bind << v;
            }
        }
        return parts.join(QStringLiteral(" AND "));
    };
    // columns of the table only (calculated or joined columns are not written)
    const QVector<bool> &mask = columnMask();
    auto isColumn = [&](int i) { return mask.at(i); };

    if (!current) {
        QStringList cols, marks;
        QVariantList bind;
        for (int i = 0; i < store_->fields.size(); ++i) {
            const QVariant &v = buffer.values.at(i);
            if (!isColumn(i) || !v.isValid() || v.isNull())
                continue;   // left to the column's default
            cols << quoteIdent(store_->fields.at(i).name);
            marks << QStringLiteral("?");
            bind << v;
        }
        // A record with nothing filled in still makes a row, but an INSERT with empty brackets is
        // not valid SQL, hence the form with DEFAULT VALUES.
        const QString sql = cols.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdent(table))
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quoteIdent(table), cols.join(QLatin1Char(',')),
                                                                     marks.join(QLatin1Char(',')));
        Statement ins(db_, h, sql);
        ins.bind(bind);
        ins.step();
        // Read at once, before another insert on the same handle changes it. For a table without a
        // rowid the number is not used.
        const qlonglong rowid = sqlite3_last_insert_rowid(h);
        // read the stored row back: defaults and numbers the database gave it
        QStringList all;
        // NULL stands in for fields that are not columns, so that result column i still belongs to
        // field i. Fields A, X and B with X calculated give "A",NULL,"B".
        for (int i = 0; i < store_->fields.size(); ++i)
            all << (isColumn(i) ? quoteIdent(store_->fields.at(i).name) : QStringLiteral("NULL"));
        QVariantList keyBind;
        QString where;
        if (hasRowid_) {
            where = QStringLiteral("rowid = ?");
            keyBind << rowid;
        } else {
            where = keyClause(&buffer, keyBind);
        }
        Statement back(db_, h, QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(all.join(QLatin1Char(',')), quoteIdent(table), where));
        back.bind(keyBind);
        // If the row is not found again, the buffer keeps the values that were sent.
        if (back.step()) {
            for (int i = 0; i < store_->fields.size(); ++i)
                if (isColumn(i))
                    buffer.values[i] = fromStorage(back.value(i), store_->fields.at(i).type);
        }
        if (hasRowid_)
            buffer.rowid = rowid;
        return;
    }
    QStringList sets;
    QVariantList bind;
    for (int i = 0; i < store_->fields.size(); ++i) {
        if (!isColumn(i))
            continue;
        const QVariant &nv = buffer.values.at(i), &ov = current->values.at(i);
        // Two nulls count as equal, and a null never equals a value. Leaving unchanged columns out
        // of the UPDATE keeps it from overwriting what others have written to them.
        const bool same = (nv.isNull() && ov.isNull()) || (nv.isValid() && ov.isValid() && nv == ov);
        if (same)
            continue;
        sets << quoteIdent(store_->fields.at(i).name) + QStringLiteral(" = ?");
        bind << nv;
    }
    if (sets.isEmpty())
        return;
    // The row is sought by its old values, since the key itself may be changing: from 7 to 9, the
    // statement sets 9 where the key is 7, and bind holds 9 before 7.
    const QString where = keyClause(current, bind);
    Statement upd(db_, h, QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(quoteIdent(table), sets.join(QLatin1Char(',')), where));
    upd.bind(bind);
    upd.step();
    // SQLite counts the rows the WHERE clause matched, even if their values stay the same, so 0
    // means that no row has this key any more.
    if (sqlite3_changes(h) == 0)
        databaseError(QStringLiteral("Record not found or changed by another user"));
}

const QVector<bool> &SqlDataSet::columnMask() const
{
    // The address alone is not enough, as a new store can lie where a freed one was; load() and
    // readTableInfo() therefore also raise infoVersion_. The reference returned changes its
    // contents when the mask is next worked out.
    if (maskStore_ != store_.get() || maskInfo_ != infoVersion_ || columnMask_.size() != store_->fields.size()) {
        columnMask_.resize(store_->fields.size());
        for (int i = 0; i < store_->fields.size(); ++i)
            columnMask_[i] = declared_.contains(store_->fields.at(i).name.toUpper());
        maskStore_ = store_.get();
        maskInfo_ = infoVersion_;
    }
    return columnMask_;
}

void SqlDataSet::doDeleteRow(Row *row)
{
    checkWritable();
    const QString table = updatingTable();
    if (infoTable_.compare(table, Qt::CaseInsensitive) != 0)
        readTableInfo(table);
    // As in doPostRow, the handle is taken after the table information and before the statement is
    // prepared.
    sqlite3 *h = writeHandleOf(db_);
    const QStringList key = writeKey();
    QVariantList bind;
    QStringList parts;
    if (key.isEmpty()) {
        // Without a key the rowid is the only way to name the row. An empty condition must not
        // reach the DELETE below, which would then not name a single row.
        if (!hasRowid_ || !row->rowid.isValid())
            databaseError(QStringLiteral("Cannot delete: the table has no key"));
        parts << QStringLiteral("rowid = ?");
        bind << row->rowid;
    } else {
        for (const QString &k : key) {
            const QVariant v = row->values.value(store_->fieldIndex(k));
            if (!v.isValid() || v.isNull())
                parts << quoteIdent(k) + QStringLiteral(" IS NULL");
            else {
                parts << quoteIdent(k) + QStringLiteral(" = ?");
                bind << v;
            }
        }
    }
    Statement del(db_, h, QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoteIdent(table), parts.join(QStringLiteral(" AND "))));
    del.bind(bind);
    del.step();   // a row another statement removed already is gone all the same
}

// ---------------------------------------------------------------------------

void SqlTable::SetTableName(const QString &name)
{
    if (Active())
        databaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    tableName_ = name;
}

void SqlTable::SetFilterSQL(const QString &condition, const QVariantList &values)
{
    // Runs before the condition is touched, so if it throws, the old filter stays in force
    // together with the rows it selected.
    if (Active())
        CheckBrowseMode();
    filterSql_ = condition;
    filterValues_ = values;
    if (Active()) {
        // On a closed table doOpen() adds the parameters. An open one is read again right here,
        // and selectSql() throws for a name without a parameter. Those already present keep their
        // values.
        QStringList names;
        positionalSql(filterSql_, names);
        for (const QString &n : names)
            if (!FindParam(n))
                params_ << Param(n);
        masterReload();   // re-reads with the new condition
        resyncView(false);
        dataEvent(DataEvent::DataSetChange);
    }
}

QString SqlTable::selectSql(QVariantList &bind) const
{
    QStringList where;
    if (!filterSql_.trimmed().isEmpty()) {
        QStringList names;
        // The brackets added around the condition keep an OR inside it together: without them, a =
        // 1 OR b = 2 joined by AND to the master condition would let rows of other masters
        // through.
        const QString cond = positionalSql(filterSql_, names);
        where << QLatin1Char('(') + cond + QLatin1Char(')');
        // A condition with plain question marks takes the values given with it. As soon as it has
        // names, the values come from the parameters and filterValues_ is not used.
        if (names.isEmpty()) {
            bind << filterValues_;
        } else {
            for (const QString &n : names) {
                const Param *p = const_cast<SqlTable *>(this)->FindParam(n);
                if (!p)
                    databaseError(QStringLiteral("Parameter '%1' not found").arg(n));
                bind << p->Value;
            }
        }
    }
    QVariantList master;
    // The master conditions come after the filter both in the text and in bind; the two must keep
    // the same order. A null master value is compared by = and so matches no row.
    if (readMasterValues(master)) {
        const QStringList detail = SplitFieldNames(DetailFields());
        for (int i = 0; i < detail.size(); ++i) {
            if (!validIdentifier(detail.at(i)))
                databaseError(QStringLiteral("Invalid field name '%1'").arg(detail.at(i)));
            where << quoteIdent(detail.at(i)) + QStringLiteral(" = ?");
            bind << master.value(i);
        }
    }
    // load() knows the rowid by this alias and its place in column 0, so both must stay as they
    // are. hasRowid_ has to be set by readTableInfo() first, because a view or a table WITHOUT
    // ROWID has none to select.
    QString sql = QStringLiteral("SELECT %1* FROM %2").arg(hasRowid_ ? QStringLiteral("rowid AS __rowid, ") : QString(),
                                                           quoteIdent(tableName_));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return sql;
}

void SqlTable::doOpen()
{
    if (tableName_.isEmpty())
        databaseError(QStringLiteral("No table name given"));
    // Comes before load(), because selectSql() asks for hasRowid_ and the field kinds fall back on
    // declared_.
    readTableInfo(tableName_);
    // parameters of the SQL filter
    QStringList names;
    positionalSql(filterSql_, names);
    for (const QString &n : names)
        if (!FindParam(n))
            params_ << Param(n);
    load();
}

void SqlTable::masterReload()
{
    load();
    bindFieldsToStore();
    // The pointer referred to a row of the store that load() has just replaced.
    cursorRow_ = nullptr;
}

// ---------------------------------------------------------------------------

void SqlQuery::SetSQL(const QString &sql)
{
    // Closed first, since the rows held belong to the old statement.
    if (Active())
        Close();
    sql_ = sql;
    QStringList names;
    positionalSql(sql, names);
    QList<Param> params;
    // Each name gets one parameter, whatever its letter case: :A, :b and :a give A and b. A name
    // that was already in the former text keeps its value, which FindParam still finds because
    // params_ is replaced only after the loop.
    for (const QString &n : names) {
        bool seen = false;
        for (const Param &p : params)
            seen = seen || p.Name.compare(n, Qt::CaseInsensitive) == 0;
        if (seen)
            continue;
        Param p(n);
        if (Param *old = FindParam(n))
            p.Value = old->Value;
        params << p;
    }
    params_ = params;
}

QString SqlQuery::selectSql(QVariantList &bind) const
{
    QStringList names;
    const QString sql = positionalSql(sql_, names);
    // Values are added for each occurrence and not for each parameter: x = :A OR y = :A has two
    // question marks and binds A twice. A name without a parameter binds NULL.
    for (const QString &n : names) {
        const Param *p = const_cast<SqlQuery *>(this)->FindParam(n);
        bind << (p ? p->Value : QVariant());
    }
    return sql;
}

QString SqlQuery::updatingTable() const
{
    // A table set by the program wins over the one read from the text. If it was set to an empty
    // name, checkWritable() refuses every change.
    if (updatingSet_)
        return updatingTable_;
    // a plain "SELECT ... FROM table [WHERE ...] [ORDER BY ...]"
    static const QRegularExpression re(
        QStringLiteral("^\\s*SELECT\\s+(?:(?!\\bFROM\\b).)*\\bFROM\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*(?:$|WHERE\\b|ORDER\\b)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // The name must be followed by the end, WHERE or ORDER, so a list such as FROM T, U or an
    // alias does not match. The pattern cannot skip the first FROM either, which rules out a
    // subselect among the columns. With no match the dataset is read-only.
    const auto m = re.match(sql_);
    if (!m.hasMatch() || sql_.contains(QLatin1String(" JOIN "), Qt::CaseInsensitive)
        || sql_.contains(QLatin1String("GROUP BY"), Qt::CaseInsensitive)
        || sql_.contains(QLatin1String("UNION"), Qt::CaseInsensitive)
        || sql_.contains(QLatin1String("DISTINCT"), Qt::CaseInsensitive))
        return QString();
    return m.captured(1);
}

void SqlQuery::doOpen()
{
    if (sql_.trimmed().isEmpty())
        databaseError(QStringLiteral("No SQL statement available"));
    const QString table = updatingTable();
    // The SQL may have changed since the last opening, and old column types or keys must not be
    // applied to the new statement.
    infoTable_.clear();
    declared_.clear();
    primaryKey_.clear();
    ++infoVersion_;
    if (!table.isEmpty()) {
        try {
            // The information is a help and no condition for reading: if it cannot be had, the
            // query runs without it, and a table that is truly missing is reported by load().
            readTableInfo(table);
        } catch (const EDatabaseError &) {
            infoTable_.clear();
        }
    }
    load();
}

int SqlQuery::ExecSQL()
{
    if (Active())
        Close();
    QVariantList bind;
    const QString sql = selectSql(bind);
    // Taken as a handle for writing, because the text can be any statement, not only a SELECT.
    sqlite3 *h = writeHandleOf(db_);
    Statement st(db_, h, sql);
    st.bind(bind);
    // Rows that come back are dropped, but the statement must be stepped to its end to finish its
    // work.
    while (st.step()) {
    }
    // Read directly after the run, before another write on the same handle sets a new count.
    rowsAffected_ = sqlite3_changes(h);
    return rowsAffected_;
}

} // namespace platform::ds
