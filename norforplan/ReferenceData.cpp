/*
 * Fills the offline database from a folder of tab-separated files. loadReferenceData reads the
 * version file, then empties the flagged tables, loads the reference tables, loads the feeds and
 * stores the version values, all before one commit. TsvFile::read only splits lines and remembers
 * their numbers; convertCell gives each cell its type from the schema's ColumnDef. Feeds go last
 * because their file's columns are recognised by means of the FSTParameter rows in the database. A
 * faulty file leaves by exception, so the commit is never reached.
 */
#include "norforplan/ReferenceData.h"

#include "norforplan/OfflineSchema.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Paths.h"
#include "platform/sql/Transaction.h"
#include "platform/sql/Sqlite.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringConverter>
#include <QTextStream>

namespace norforplan {
namespace {

// A line of 0 means the fault concerns the file as a whole, such as a missing column, and the
// message then carries no row number. The text in what is inserted last, so a percent mark in it
// is not taken for a placeholder.
[[noreturn]] void fail(const QString &file, int line, const QString &what)
{
    if (line > 0)
        throw platform::Exception(
            QStringLiteral("Fel i NorFor-referensdata: %1, rad %2: %3").arg(file).arg(line).arg(what));
    throw platform::Exception(QStringLiteral("Fel i NorFor-referensdata: %1: %2").arg(file, what));
}

QString fileName(const QString &path) { return path.section(QLatin1Char('/'), -1); }

// Turns one cell into the value to bind. Surrounding blanks are dropped first. Each case returns
// on success; a case that breaks out of the switch ends in the fail call at the bottom, which
// names the source line and the column.
QVariant convertCell(const TsvFile &f, int row, const ColumnDef &c, const QString &cell)
{
    const QString v = cell.trimmed();
    // Empty is decided before the type, so a blank number, date or text becomes null and is never
    // a conversion error. A blank flag becomes 0 instead.
    if (v.isEmpty()) {
        if (c.type == ColumnType::Boolean)
            return 0;  // flags default to false
        return QVariant();
    }
    bool ok = true;
    switch (c.type) {
    case ColumnType::Integer: {
        const qlonglong n = v.toLongLong(&ok);
        if (ok)
            return n;
        break;
    }
    case ColumnType::Real: {
        const double d = v.toDouble(&ok);  // QString::toDouble uses the C locale: "." decimals
        if (ok)
            return d;
        break;
    }
    case ColumnType::Boolean:
        if (v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return 1;
        if (v == QLatin1String("0") || v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return 0;
        ok = false;
        break;
    case ColumnType::DateTime: {
        // Accepts a date alone or a date with a time to the second. A match of 10 characters is
        // the date alone and gets midnight added, so 2024-03-01 is stored as 2024-03-01T00:00:00
        // and the column keeps one format.
        static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}(T\\d{2}:\\d{2}:\\d{2})?$"));
        if (re.match(v).hasMatch())
            return v.size() == 10 ? v + QStringLiteral("T00:00:00") : v;
        ok = false;
        break;
    }
    case ColumnType::Text:
        // A column length of 0 means no limit. Text that is too long stops the load rather than
        // being cut.
        if (c.length > 0 && v.size() > c.length)
            fail(fileName(f.path), f.lineNumbers[row],
                 QStringLiteral("texten i kolumnen %1 är längre än %2 tecken").arg(c.name).arg(c.length));
        return v;
    }
    fail(fileName(f.path), f.lineNumbers[row],
         QStringLiteral("värdet '%1' passar inte kolumnen %2").arg(v, c.name));
}

void exec(QSqlQuery &q)
{
    if (!q.exec())
        throw platform::EDatabaseError(platform::sql::queryFailureText(q));
}

void execSql(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw platform::EDatabaseError(platform::sql::queryFailureText(q));
}

// Builds one INSERT that is run again for each row. The order of cols fixes the bind positions, so
// callers must bind in that same order, and must bind every position each time because a prepared
// query keeps its earlier values.
QSqlQuery prepareInsert(QSqlDatabase db, const QString &table, const QStringList &cols)
{
    QStringList quoted;
    QStringList marks;
    for (const auto &c : cols) {
        quoted << quotedIdentifier(c);
        marks << QStringLiteral("?");
    }
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(quotedIdentifier(table), quoted.join(QLatin1String(", ")),
                            marks.join(QLatin1String(", ")))))
        throw platform::EDatabaseError(platform::sql::queryFailureText(q));
    return q;
}

// A reference table file whose columns are columns of the table.
void loadTable(QSqlDatabase db, const TableDef &t, const QString &dir)
{
    const TsvFile f = TsvFile::read(dir + QLatin1Char('/') + t.name + QStringLiteral(".tsv"));
    std::vector<const ColumnDef *> cols;
    QStringList names;
    for (const QString &h : f.header) {
        // The lookup ignores case, so the second test is what demands the schema's exact spelling
        // in the file's header.
        const ColumnDef *c = t.column(h);
        if (!c || c->name != h)
            fail(fileName(f.path), 0, QStringLiteral("okänd kolumn %1").arg(h));
        cols.push_back(c);
        names << c->name;
    }
    // Columns may be left out of a file, but not those of the primary key. A column left out is
    // not named in the INSERT and gets the table's default.
    for (const QString &k : t.primaryKey)
        if (!names.contains(k))
            fail(fileName(f.path), 0, QStringLiteral("nyckelkolumnen %1 saknas").arg(k));
    QSqlQuery q = prepareInsert(db, t.name, names);
    for (int r = 0; r < f.rows.size(); ++r) {
        // A row may have fewer cells than the header. value(i) then gives an empty string, which
        // convertCell treats like a blank cell.
        for (int i = 0; i < int(cols.size()); ++i)
            q.bindValue(i, convertCell(f, r, *cols[i], f.rows[r].value(i)));
        if (!q.exec())
            fail(fileName(f.path), f.lineNumbers[r], q.lastError().text());
    }
}

struct ParameterInfo {
    QString origin;  // "CAL" for values the feed evaluation computes, else "STD"
};

// Maps each parameter id to its origin. A parameter with any text in ParameterCalculation is CAL,
// one with null or blanks is STD. The result reflects the table at the time of the call, so
// FSTParameter must be filled before.
QHash<QString, ParameterInfo> loadedParameters(QSqlDatabase db)
{
    QHash<QString, ParameterInfo> map;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT FSTParameterID, ParameterCalculation FROM FSTParameter")))
        throw platform::EDatabaseError(platform::sql::queryFailureText(q));
    while (q.next())
        map.insert(q.value(0).toString(),
                   {q.value(1).toString().trimmed().isEmpty() ? QStringLiteral("STD") : QStringLiteral("CAL")});
    return map;
}

void loadFeeds(QSqlDatabase db, const QString &dir, const QString &published)
{
    const TsvFile f = TsvFile::read(dir + QStringLiteral("/NorForFeedStuff.tsv"));
    const TableDef &t = norForFeedStuffTable();
    const QHash<QString, ParameterInfo> params = loadedParameters(db);
    const QStringList record = feedFileRecordColumns();

    std::vector<std::pair<int, const ColumnDef *>> recordCols;
    std::vector<std::pair<int, QString>> paramCols;
    // Sorts the header into feed columns and parameter columns, keeping each one's position in the
    // file. The record list is tried first, so a name found in both counts as a feed column. An
    // unknown name stops the load before any feed is inserted.
    for (int i = 0; i < f.header.size(); ++i) {
        const QString &h = f.header[i];
        if (record.contains(h))
            recordCols.emplace_back(i, t.column(h));
        else if (params.contains(h))
            paramCols.emplace_back(i, h);
        else
            fail(fileName(f.path), 0, QStringLiteral("%1 är varken en fodermedelskolumn eller en parameter").arg(h));
    }
    for (const char *need : {"FeedGroupID", "FeedCode", "FeedTypeID", "Name"})
        if (f.columnIndex(QString::fromLatin1(need)) < 0)
            fail(fileName(f.path), 0, QStringLiteral("kolumnen %1 saknas").arg(QString::fromLatin1(need)));

    // These three values are not taken from the feed file's columns; they are worked out per row
    // and take bind positions 0 to 2.
    QStringList insertCols{QStringLiteral("FeedStuffID"), QStringLiteral("FormattedFeedStuffID"),
                           QStringLiteral("LastEdited")};
    for (const auto &rc : recordCols)
        insertCols << rc.second->name;
    // SE is filled in only when the file has no CountryID column at all. A blank cell in an
    // existing column goes through convertCell like any other.
    const bool hasCountry = f.columnIndex(QStringLiteral("CountryID")) >= 0;
    if (!hasCountry)
        insertCols << QStringLiteral("CountryID");
    QSqlQuery feed = prepareInsert(db, t.name, insertCols);
    QSqlQuery value = prepareInsert(db, QStringLiteral("NorForParameterValue"),
                                    {QStringLiteral("FeedStuffID"), QStringLiteral("FSTParameterID"),
                                     QStringLiteral("OriginID"), QStringLiteral("Value")});
    // Parameter columns have no ColumnDef of their own, so this one makes convertCell read them
    // all as decimal numbers.
    const ColumnDef real{QString(), ColumnType::Real, 0, false};
    const QString lastEdited = published.isEmpty() ? QString() : published + QStringLiteral("T00:00:00");

    for (int r = 0; r < f.rows.size(); ++r) {
        const QStringList &row = f.rows[r];
        bool okGroup = false;
        bool okCode = false;
        const int group = row.value(f.columnIndex(QStringLiteral("FeedGroupID"))).trimmed().toInt(&okGroup);
        const int code = row.value(f.columnIndex(QStringLiteral("FeedCode"))).trimmed().toInt(&okCode);
        // The upper limits match the widths of the id: four digits for the code and three for the
        // group. A code of 10000 would give group 1 the same id as group 2 with code 0.
        if (!okGroup || !okCode || group < 1 || group > 999 || code < 1 || code > 9999)
            fail(fileName(f.path), f.lineNumbers[r], QStringLiteral("fodergrupp och kod måste vara 1-999 och 1-9999"));
        const qint64 id = norForFeedStuffId(group, code);
        // b runs through the positions in the order insertCols was built. With only the four
        // required columns in the file, 0 to 2 hold the derived values, 3 to 6 the file's columns
        // and 7 the country.
        int b = 0;
        feed.bindValue(b++, id);
        feed.bindValue(b++, formattedNorForFeedStuffId(group, code));
        feed.bindValue(b++, lastEdited.isEmpty() ? QVariant() : QVariant(lastEdited));
        for (const auto &rc : recordCols)
            feed.bindValue(b++, convertCell(f, r, *rc.second, row.value(rc.first)));
        if (!hasCountry)
            feed.bindValue(b++, QStringLiteral("SE"));
        if (!feed.exec())
            fail(fileName(f.path), f.lineNumbers[r], feed.lastError().text());
        // One wide feed row becomes one NorForParameterValue row per filled parameter cell. A
        // blank cell gives no row, while a written 0 is stored, so unknown and zero stay apart.
        for (const auto &pc : paramCols) {
            const QVariant v = convertCell(f, r, real, row.value(pc.first));
            if (v.isNull())
                continue;
            value.bindValue(0, id);
            value.bindValue(1, pc.second);
            value.bindValue(2, params.value(pc.second).origin);
            value.bindValue(3, v);
            exec(value);
        }
    }
}

// A later load overwrites the value under the same key instead of adding a second row, which
// depends on InfoKey being unique in the table.
void storeInfo(QSqlDatabase db, const QString &key, const QString &value)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO OfflineDbInfo (InfoKey, InfoValue) VALUES (?, ?)"));
    q.addBindValue(key);
    q.addBindValue(value);
    exec(q);
}

// A failed query and a missing key both give an empty string, so a caller cannot tell them apart.
QString info(QSqlDatabase db, const QString &key)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT InfoValue FROM OfflineDbInfo WHERE InfoKey = ?"));
    q.addBindValue(key);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0).toString();
}

} // namespace

TsvFile TsvFile::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::EFOpenError(QStringLiteral("Kan inte öppna filen %1").arg(path));
    TsvFile f;
    f.path = path;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    int lineNo = 0;
    while (!in.atEnd()) {
        QString line = in.readLine();
        // Counted before anything is skipped, so the numbers in messages match the file as an
        // editor shows it, comments and blank lines included.
        ++lineNo;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // A line holding only tabs and spaces also counts as blank, so it does not become a row of
        // nulls.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QStringList cells = line.split(QLatin1Char('\t'));
        if (f.header.isEmpty()) {
            for (auto &c : cells)
                c = c.trimmed();
            f.header = cells;
            continue;
        }
        // Surplus cells have no column to go to and are refused; too few cells are accepted and
        // read as blank later.
        if (cells.size() > f.header.size())
            fail(fileName(path), lineNo,
                 QStringLiteral("%1 fält men bara %2 kolumner").arg(cells.size()).arg(f.header.size()));
        f.rows.push_back(cells);
        f.lineNumbers.push_back(lineNo);
    }
    // Reached with an empty header when the file has no lines besides comments and blanks. A file
    // with just a header is valid and gives no rows.
    if (f.header.isEmpty())
        fail(fileName(path), 0, QStringLiteral("kolumnrad saknas"));
    return f;
}

int TsvFile::columnIndex(const QString &name) const { return header.indexOf(name); }

QString defaultReferenceDataDir() { return platform::paths::join(platform::paths::programDir(), QStringLiteral("data/norfor")); }

ReferenceDataVersion readReferenceDataVersion(const QString &dir)
{
    const TsvFile f = TsvFile::read(dir + QStringLiteral("/Version.tsv"));
    const int k = f.columnIndex(QStringLiteral("Key"));
    const int v = f.columnIndex(QStringLiteral("Value"));
    if (k < 0 || v < 0)
        fail(QStringLiteral("Version.tsv"), 0, QStringLiteral("kolumnerna Key och Value saknas"));
    ReferenceDataVersion ver;
    // Unknown keys are ignored, and if a key is repeated the last one counts. Only DataVersion is
    // required; the others stay empty when absent. An empty Published leaves LastEdited null for
    // the feeds.
    for (const auto &row : f.rows) {
        const QString key = row.value(k).trimmed();
        const QString val = row.value(v).trimmed();
        if (key == QLatin1String("DataVersion"))
            ver.dataVersion = val;
        else if (key == QLatin1String("FSTVersion"))
            ver.fstVersion = val;
        else if (key == QLatin1String("FRCVersion"))
            ver.frcVersion = val;
        else if (key == QLatin1String("OFCVersion"))
            ver.ofcVersion = val;
        else if (key == QLatin1String("Published"))
            ver.published = val;
    }
    if (ver.dataVersion.isEmpty())
        fail(QStringLiteral("Version.tsv"), 0, QStringLiteral("DataVersion saknas"));
    return ver;
}

ReferenceDataVersion storedReferenceDataVersion(QSqlDatabase db)
{
    ReferenceDataVersion v;
    v.dataVersion = info(db, QStringLiteral("DataVersion"));
    v.fstVersion = info(db, QStringLiteral("FSTVersion"));
    v.frcVersion = info(db, QStringLiteral("FRCVersion"));
    v.ofcVersion = info(db, QStringLiteral("OFCVersion"));
    v.published = info(db, QStringLiteral("Published"));
    return v;
}

void loadReferenceData(QSqlDatabase db, const QString &dir)
{
    // Read before the transaction starts, so a missing or faulty version file stops the load
    // before any table is emptied.
    const ReferenceDataVersion ver = readReferenceDataVersion(dir);
    platform::sql::Transaction unit(db);
    {
        // Goes through allTables rather than referenceTables, so a feed table that carries the
        // reference flag is emptied as well. Tables without the flag keep their rows.
        for (const TableDef *t : allTables())
            if (t->reference)
                execSql(db, QStringLiteral("DELETE FROM %1").arg(quotedIdentifier(t->name)));
        for (const TableDef &t : referenceTables())
            loadTable(db, t, dir);
        // Must follow the loop above: loadFeeds checks the file's parameter columns against
        // FSTParameter and takes each value's origin from it.
        loadFeeds(db, dir, ver.published);
        storeInfo(db, QStringLiteral("DataVersion"), ver.dataVersion);
        storeInfo(db, QStringLiteral("FSTVersion"), ver.fstVersion);
        storeInfo(db, QStringLiteral("FRCVersion"), ver.frcVersion);
        storeInfo(db, QStringLiteral("OFCVersion"), ver.ofcVersion);
        storeInfo(db, QStringLiteral("Published"), ver.published);
        // The local time of this load, kept apart from Published, which is the date of the data
        // itself.
        storeInfo(db, QStringLiteral("ReferenceDataLoaded"),
                  QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    }
    unit.commit();
}

// Leaves the last four decimal digits to the code: group 12 with code 34 gives 120034. The group
// is widened first so the multiplication is done in 64 bits.
qint64 norForFeedStuffId(int feedGroupId, int feedCode) { return qint64(feedGroupId) * 10000 + feedCode; }

QString formattedNorForFeedStuffId(int feedGroupId, int feedCode)
{
    // Pads with zeros to three and four digits, so group 12 with code 34 becomes 012-0034. Larger
    // numbers are not cut; loadFeeds checks the ranges before calling.
    return QStringLiteral("%1-%2").arg(feedGroupId, 3, 10, QLatin1Char('0')).arg(feedCode, 4, 10, QLatin1Char('0'));
}

QStringList feedFileRecordColumns()
{
    // Each name must be a column of norForFeedStuffTable, because loadFeeds uses the definition it
    // looks up there. The ids and LastEdited are left out since loadFeeds supplies them; listing
    // them here would put them in the INSERT twice if the file had them.
    return {QStringLiteral("FeedGroupID"),         QStringLiteral("FeedCode"),
            QStringLiteral("FeedTypeID"),          QStringLiteral("RegionID"),
            QStringLiteral("CountryID"),           QStringLiteral("Name"),
            QStringLiteral("SecretAnalysis"),      QStringLiteral("ProcessingID"),
            QStringLiteral("Organic"),             QStringLiteral("FillValueCorrection"),
            QStringLiteral("GrassSilageCPcalculation"), QStringLiteral("IVOScorrection"),
            QStringLiteral("EFOScorrection"),      QStringLiteral("VOScorrection"),
            QStringLiteral("UreaCorrection")};
}

} // namespace norforplan
