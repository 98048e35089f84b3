/*
 * Keeps a herd's feedstuffs and mixtures in the offline database and answers with DataSet XML
 * documents read back from it. The public operations first require a valid herd key, and those
 * that write work inside one transaction and commit at the end, so an error raised on the way
 * leaves the work uncommitted. Edits arrive as change documents whose row states decide what
 * applyRecord, applyValues and applyRecipe do. Afterwards deriveValues brings dry matter and
 * prices into agreement, computeMixture averages the ingredients, and recomputeMixturesContaining
 * carries a change up to the mixtures that use the feedstuff. Edited and recalculated records are
 * marked with IsSyncDirty.
 */
#include "norforplan/HerdFeedStuffs.h"

#include "norforplan/ComponentDocuments.h"
#include "norforplan/ComponentTexts.h"
#include "norforplan/OfflineDatabase.h"
#include "norforplan/OfflineSchema.h"
#include "platform/dataset/Field.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Transaction.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <map>

using platform::ds::UpdateStatus;

namespace norforplan {
namespace {

// Record columns the program cannot change through a document: identity, the herd, and what the
// component and the synchronisation keep.
const QSet<QString> &fixedRecordColumns()
{
    // applyRecord skips these columns, so edits to them in a document have no effect. newMixture
    // also leaves them out when it copies optional columns and sets the ones it needs itself. A
    // column that the component maintains must be listed here, or a document could overwrite it.
    static const QSet<QString> s = {
        QStringLiteral("FeedStuffID"),    QStringLiteral("FormattedFeedStuffID"), QStringLiteral("FeedGroupID"),
        QStringLiteral("FeedCode"),       QStringLiteral("SequenceNumber"),       QStringLiteral("CountryID"),
        QStringLiteral("HerdID"),         QStringLiteral("SecretAnalysis"),       QStringLiteral("LastEdited"),
        QStringLiteral("FSTVersion"),     QStringLiteral("FRCVersion"),           QStringLiteral("NorForLastEdited"),
        QStringLiteral("IsMixture"),      QStringLiteral("SyncTimestamp"),        QStringLiteral("IsSyncDirty"),
        QStringLiteral("IntegrityHash")};
    return s;
}

[[noreturn]] void validationError(const QString &text)
{
    throw ComponentError(QStringLiteral("ExceptionType:BusinessLogicValidationFailed message=") + text);
}

// A document value as the offline database stores it in a column of that type.
QVariant storedValue(const ColumnDef &c, const platform::ds::Field &f)
{
    // An invalid QVariant is bound as SQL NULL, so an emptied field empties the column.
    if (f.IsNull())
        return QVariant();
    switch (c.type) {
    // The value is read as a double and rounded to the nearest whole number, halves away from
    // zero: 2.5 is stored as 3.
    case ColumnType::Integer: return QVariant(qint64(std::llround(f.AsFloat())));
    case ColumnType::Real: {
        const double v = f.AsFloat();
        if (!std::isfinite(v))
            validationError(QStringLiteral("Ogiltigt värde för %1").arg(c.name));
        return v;
    }
    case ColumnType::Boolean: return QVariant(f.AsBoolean() ? 1 : 0);
    case ColumnType::DateTime: {
        const QString text = f.AsString().trimmed();
        if (text.isEmpty())
            return QVariant();
        // Three attempts go from strict to loose: the full ISO form, the first 19 characters as
        // date and time, and the first 10 as a date at midnight. "2024-05-01 x" fails the first
        // two and is stored as "2024-05-01T00:00:00". The stored text has whole seconds and no
        // time-zone offset.
        QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        if (!dt.isValid())
            validationError(QStringLiteral("Ogiltig tidpunkt för %1: %2").arg(c.name, text));
        return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    }
    case ColumnType::Text: {
        QString text = f.AsString();
        // A length of 0 means no limit. A longer text is cut without an error, so 60 characters in
        // a column of length 50 keep their first 50.
        if (c.length > 0 && text.size() > c.length)
            text.truncate(c.length);
        return text;
    }
    }
    return f.Value();
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    // Two nulls count as equal, and a null differs from a value, including an empty text. The
    // comparison as text at the end lets values of different types match when they read the same,
    // such as the number 5 and the text "5".
    if (a.isNull() != b.isNull())
        return false;
    return a.isNull() || a == b || a.toString() == b.toString();
}

// The key a changed row had when the program read it.
QVariant keyOf(platform::ds::Field &f)
{
    // The old value wins, so a row whose key was edited in the document still addresses the record
    // that the program read. Without an old value the current one is used.
    const QVariant old = f.OldValue();
    return old.isValid() && !old.isNull() ? old : f.Value();
}

// Reads the two documents of a mixture; answers the header table.
TDNDataSetTable &readMixtureDocuments(TDNDataSet &header, const QString &headerXml, TDNDataSet &recipe,
                                      const QString &recipeXml)
{
    // Both documents must contain their main table, or readChangeDocument raises. That is why the
    // table can be dereferenced here and why saveMixture uses the Ingredient table without a test.
    readChangeDocument(header, headerXml, QStringLiteral("HerdFeedStuff"));
    readChangeDocument(recipe, recipeXml, QStringLiteral("Ingredient"));
    return *header.GetTable(QStringLiteral("HerdFeedStuff"));
}

// One part of a mixture. The amount counts dry matter, as the FRESH weighting in computeMixture
// shows when it divides by the dry matter content to get the fresh weight.
struct Ingredient {
    qint64 id = 0;
    double amount = 0;
};

} // namespace

// ---- formatted ids ----

QString formatHerdFeedStuffId(int group, int code, int batch)
{
    // Group 6, code 417 and batch 2 give "006-0417-002". The widths are minimums, so larger
    // numbers would make the text longer. nextBatch therefore stops at 999.
    return QStringLiteral("%1-%2-%3")
        .arg(group, 3, 10, QLatin1Char('0'))
        .arg(code, 4, 10, QLatin1Char('0'))
        .arg(batch, 3, 10, QLatin1Char('0'));
}

QString formatNorForFeedStuffId(int group, int code)
{
    return QStringLiteral("%1-%2").arg(group, 3, 10, QLatin1Char('0')).arg(code, 4, 10, QLatin1Char('0'));
}

bool parseFeedStuffId(const QString &text, int &group, int &code, int &batch, bool allowTwoParts)
{
    // One to three, one to four and one to three digits, so unpadded input such as "6-417-2" is
    // accepted and gives 6, 417 and 2. Callers format the numbers again before they search, since
    // the database holds the padded form. Without a third part the batch becomes 0, and on failure
    // the output arguments keep their values.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,3})-(\\d{1,4})(?:-(\\d{1,3}))?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch() || (!allowTwoParts && !m.hasCaptured(3)))
        return false;
    group = m.captured(1).toInt();
    code = m.captured(2).toInt();
    batch = m.hasCaptured(3) ? m.captured(3).toInt() : 0;
    return true;
}

void createSyncTables(OfflineDatabase &db)
{
    // Remembers deleted feedstuffs that had been synchronised. remove writes to this table and
    // newFeedStuffId reads it, so it must exist before either is called. Creating it again does no
    // harm.
    db.sqlConnection().exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS \"SyncDeletion\" (\"FeedStuffID\" INTEGER PRIMARY KEY, \"HerdID\" INTEGER NOT NULL, "
        "\"FormattedFeedStuffID\" TEXT COLLATE NOCASE, \"SyncTimestamp\" DATETIME)"));
}

// ---- helpers ----

QString HerdFeedStuffs::now() const
{
    // Local time in whole seconds without an offset, the same form that storedValue writes for
    // date-times.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

void HerdFeedStuffs::requireHerd(qint64 herd) { requireValidHerdKey(herd); }

qint64 HerdFeedStuffs::idOf(qint64 herd, const QString &formattedId)
{
    int g = 0, c = 0, b = 0;
    // The id is normalised before the search, so "6-417-2" finds "006-0417-002". The herd is part
    // of the condition, so a feedstuff of another herd is not found. Unreadable text and an absent
    // record end in the same error.
    if (parseFeedStuffId(formattedId, g, c, b)) {
        const QVariant id = db_.sqlConnection().scalar(
            QStringLiteral("SELECT \"FeedStuffID\" FROM \"HerdFeedStuff\" WHERE \"HerdID\" = ? AND "
                           "\"FormattedFeedStuffID\" = ?"),
            {herd, formatHerdFeedStuffId(g, c, b)});
        if (id.isValid() && !id.isNull())
            return id.toLongLong();
    }
    throw ComponentError(feedStuffNotFoundText(herd, formattedId));
}

qint64 HerdFeedStuffs::newFeedStuffId(qint64 atLeast)
{
    platform::sql::Connection &c = db_.sqlConnection();
    // Takes the highest of three numbers and adds one: with 120 in HerdFeedStuff, 125 among the
    // remembered deletions and a lower atLeast, the new id is 126. Counting the deletions keeps a
    // synchronised id from being given to another feedstuff. Call it in the transaction that
    // inserts the record, since nothing is reserved here.
    const qint64 local = c.scalar(QStringLiteral("SELECT COALESCE(MAX(\"FeedStuffID\"), 0) FROM \"HerdFeedStuff\"")).toLongLong();
    const qint64 gone = c.scalar(QStringLiteral("SELECT COALESCE(MAX(\"FeedStuffID\"), 0) FROM \"SyncDeletion\"")).toLongLong();
    return std::max({local, gone, atLeast}) + 1;
}

int HerdFeedStuffs::nextBatch(qint64 herd, int group, int code, int atLeast)
{
    // Continues after the highest batch of the same herd, group and code. The first one gets 1,
    // and existing batches 1 and 3 give 4, so gaps are not filled. A higher atLeast wins.
    const int batch = std::max(
        atLeast, db_.sqlConnection()
                         .scalar(QStringLiteral("SELECT COALESCE(MAX(\"SequenceNumber\"), 0) + 1 FROM \"HerdFeedStuff\" "
                                                "WHERE \"HerdID\" = ? AND \"FeedGroupID\" = ? AND \"FeedCode\" = ?"),
                                 {herd, group, code})
                         .toInt());
    // The formatted id has three digits for the batch, and parseFeedStuffId accepts no more than
    // three.
    if (batch > 999)
        validationError(QStringLiteral("Inga fler partinummer för fodermedel %1").arg(formatNorForFeedStuffId(group, code)));
    return batch;
}

void HerdFeedStuffs::setValue(qint64 id, const QString &parameter, double v, const QString &origin)
{
    db_.sqlConnection().exec(QStringLiteral("INSERT OR REPLACE INTO \"HerdParameterValue\" (\"FeedStuffID\", "
                                            "\"FSTParameterID\", \"OriginID\", \"Value\") VALUES (?, ?, ?, ?)"),
                             {id, parameter, origin, v});
}

void HerdFeedStuffs::removeValue(qint64 id, const QString &parameter)
{
    db_.sqlConnection().exec(
        QStringLiteral("DELETE FROM \"HerdParameterValue\" WHERE \"FeedStuffID\" = ? AND \"FSTParameterID\" = ?"),
        {id, parameter});
}

bool HerdFeedStuffs::value(qint64 id, const QString &parameter, double &out)
{
    const QVariant v = db_.sqlConnection().scalar(
        QStringLiteral("SELECT \"Value\" FROM \"HerdParameterValue\" WHERE \"FeedStuffID\" = ? AND \"FSTParameterID\" = ?"),
        {id, parameter});
    // An absent row, a NULL and the missing-value marker all count as no value. In those cases the
    // output argument is left untouched, so callers that go on to use it must set it first.
    if (!v.isValid() || v.isNull() || isMissingValue(v.toDouble()))
        return false;
    out = v.toDouble();
    return true;
}

QList<qint64> HerdFeedStuffs::mixturesContaining(qint64 feedStuffId)
{
    // Lists direct users only. Mixtures further up are reached by asking again for each mixture
    // found, as recomputeMixturesContaining does.
    QList<qint64> out;
    QSqlQuery q = db_.sqlConnection().query(
        QStringLiteral("SELECT DISTINCT \"FeedMixtureID\" FROM \"Ingredient\" WHERE \"FeedStuffID\" = ?"), {feedStuffId});
    while (q.next())
        out << q.value(0).toLongLong();
    return out;
}

// ---- documents ----

QString HerdFeedStuffs::document(const QList<qint64> &ids, const QStringList &parameterIds)
{
    platform::sql::Connection &c = db_.sqlConnection();
    AnswerDocument answer(herdFeedStuffSchema());
    const TableDef &t = herdFeedStuffTable();
    // Records follow the order of the ids given, and an id without a record adds no row. The value
    // rows come in a second pass.
    for (qint64 id : ids) {
        QSqlQuery q = c.query(QStringLiteral("SELECT %1 FROM \"HerdFeedStuff\" WHERE \"FeedStuffID\" = ?").arg(quotedColumnList(t)),
                              {id});
        answer.appendRows(QStringLiteral("HerdFeedStuff"), q);
    }
    QStringList params;
    // Blank parameter ids are dropped. If none remain, the filter below is left out and all stored
    // values are returned, so an empty list means everything and not nothing.
    for (const QString &p : parameterIds)
        if (!p.trimmed().isEmpty())
            params << p.trimmed();
    for (qint64 id : ids) {
        // The join serves only to sort by SortOrder. It is a left join so that a value whose
        // parameter is missing from FSTParameter still appears; its sort order is NULL, which
        // SQLite places first.
        QString sql = QStringLiteral(
            "SELECT v.\"FeedStuffID\", v.\"FSTParameterID\", v.\"OriginID\", v.\"Value\" FROM \"HerdParameterValue\" v "
            "LEFT JOIN \"FSTParameter\" p ON p.\"FSTParameterID\" = v.\"FSTParameterID\" WHERE v.\"FeedStuffID\" = ?");
        QVariantList values{id};
        if (!params.isEmpty()) {
            sql += QStringLiteral(" AND v.\"FSTParameterID\" IN (%1)").arg(sqlPlaceholders(params.size()));
            for (const QString &p : params)
                values << p;
        }
        sql += QStringLiteral(" ORDER BY p.\"SortOrder\", v.\"FSTParameterID\"");
        QSqlQuery q = c.query(sql, values);
        answer.appendRows(QStringLiteral("HerdParameterValue"), q);
    }
    return answer.text();
}

QString HerdFeedStuffs::get(qint64 herd, const QString &formattedId, const QStringList &parameterIds)
{
    requireHerd(herd);
    return document({idOf(herd, formattedId)}, parameterIds);
}

QString HerdFeedStuffs::recipe(qint64 herd, const QString &formattedId)
{
    requireHerd(herd);
    const qint64 id = idOf(herd, formattedId);
    AnswerDocument answer(recipeSchema());
    // The left join keeps an ingredient row even if its feedstuff record cannot be found, with an
    // empty formatted id. A feedstuff that is not a mixture has no rows here and gives a document
    // with an empty table.
    QSqlQuery q = db_.sqlConnection().query(
        QStringLiteral("SELECT i.\"FeedMixtureID\", i.\"FeedStuffID\", h.\"FormattedFeedStuffID\", i.\"Amount\", "
                       "i.\"MixOrder\" FROM \"Ingredient\" i LEFT JOIN \"HerdFeedStuff\" h ON h.\"FeedStuffID\" = "
                       "i.\"FeedStuffID\" WHERE i.\"FeedMixtureID\" = ? ORDER BY i.\"MixOrder\", i.\"FeedStuffID\""),
        {id});
    answer.appendRows(QStringLiteral("Ingredient"), q);
    return answer.text();
}

// ---- add, copy, delete ----

QString HerdFeedStuffs::add(qint64 herd, const QString &norForFormattedId, const QString &name,
                            const QStringList &parameterIds)
{
    requireHerd(herd);
    platform::sql::Connection &c = db_.sqlConnection();
    int g = 0, code = 0, batch = 0;
    QSqlQuery feed;
    bool found = false;
    // Accepts "006-0417" and also "006-0417-000", as both give batch 0. An id with a real batch,
    // such as "006-0417-002", names a herd feedstuff and is refused here.
    if (parseFeedStuffId(norForFormattedId, g, code, batch, true) && batch == 0) {
        feed = c.query(QStringLiteral("SELECT * FROM \"NorForFeedStuff\" WHERE \"FormattedFeedStuffID\" = ?"),
                       {formatNorForFeedStuffId(g, code)});
        found = feed.next();
    }
    if (!found)
        throw ComponentError(QStringLiteral("ExceptionType:FeedStuffNotFound message=NorFor-fodermedel %1 finns inte")
                                 .arg(norForFormattedId));
    const QSqlRecord nf = feed.record();
    const ReferenceDataVersion version = db_.version();

    platform::sql::Transaction unit(db_.connection());
    // The id and the batch are determined inside the transaction that also inserts the record, so
    // both numbers rest on the state being changed.
    const qint64 id = newFeedStuffId();
    const int newBatch = nextBatch(herd, g, code);
    const QString stamp = now();
    // A blank name falls back to the name in the reference data. Either one is cut to 50
    // characters.
    QString feedName = name.trimmed().isEmpty() ? nf.value(QStringLiteral("Name")).toString() : name.trimmed();
    feedName.truncate(50);
    // A herd feedstuff must have a processing, and applyRecord refuses to clear it, so a NULL in
    // the reference data becomes 1.
    const QVariant processing = nf.value(QStringLiteral("ProcessingID")).isNull() ? QVariant(1)
                                                                                 : nf.value(QStringLiteral("ProcessingID"));
    // The fixed numbers near the end of the list set IsMixture, InUse and Archive to 0 and
    // IsSyncDirty to 1. The bound values follow the order of the column names, so a new column
    // must be placed in both lists. Flags that are NULL in the reference data become 0 through
    // toInt.
    c.exec(QStringLiteral(
               "INSERT INTO \"HerdFeedStuff\" (\"FeedStuffID\", \"FormattedFeedStuffID\", \"FeedGroupID\", \"FeedCode\", "
               "\"FeedTypeID\", \"SequenceNumber\", \"RegionID\", \"CountryID\", \"HerdID\", \"Name\", \"SecretAnalysis\", "
               "\"LastEdited\", \"FSTVersion\", \"FRCVersion\", \"NorForLastEdited\", \"Organic\", \"ProcessingID\", "
               "\"FillValueCorrection\", \"GrassSilageCPcalculation\", \"IVOScorrection\", \"EFOScorrection\", "
               "\"VOScorrection\", \"UreaCorrection\", \"IsMixture\", \"InUse\", \"Archive\", \"IsSyncDirty\", "
               "\"CreateDate\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 1, ?)"),
           {id, formatHerdFeedStuffId(g, code, newBatch), g, code, nf.value(QStringLiteral("FeedTypeID")), newBatch,
            nf.value(QStringLiteral("RegionID")), nf.value(QStringLiteral("CountryID")), herd, feedName,
            nf.value(QStringLiteral("SecretAnalysis")).toInt(), stamp, version.fstVersion, version.frcVersion,
            nf.value(QStringLiteral("LastEdited")), nf.value(QStringLiteral("Organic")).toInt(), processing,
            nf.value(QStringLiteral("FillValueCorrection")).toInt(),
            nf.value(QStringLiteral("GrassSilageCPcalculation")).toInt(),
            nf.value(QStringLiteral("IVOScorrection")).toInt(), nf.value(QStringLiteral("EFOScorrection")).toInt(),
            nf.value(QStringLiteral("VOScorrection")).toInt(), nf.value(QStringLiteral("UreaCorrection")).toInt(),
            stamp});
    // The reference values are copied with their origins, and NULL values are left out. This must
    // come before deriveValues, which reads the stored values of the new id.
    c.exec(QStringLiteral("INSERT INTO \"HerdParameterValue\" (\"FeedStuffID\", \"FSTParameterID\", \"OriginID\", "
                          "\"Value\") SELECT ?, \"FSTParameterID\", \"OriginID\", \"Value\" FROM \"NorForParameterValue\" "
                          "WHERE \"FeedStuffID\" = ? AND \"Value\" IS NOT NULL"),
           {id, nf.value(QStringLiteral("FeedStuffID"))});
    deriveValues(id, {});
    unit.commit();
    return document({id}, parameterIds);
}

QString HerdFeedStuffs::copy(qint64 herd, const QString &herdFormattedId, const QString &newName,
                             const QStringList &parameterIds)
{
    requireHerd(herd);
    platform::sql::Connection &c = db_.sqlConnection();
    const qint64 source = idOf(herd, herdFormattedId);
    platform::sql::Transaction unit(db_.connection());
    QSqlQuery q = c.query(QStringLiteral("SELECT \"FeedGroupID\", \"FeedCode\", \"Name\" FROM \"HerdFeedStuff\" "
                                         "WHERE \"FeedStuffID\" = ?"),
                          {source});
    q.next();
    const int g = q.value(0).toInt(), code = q.value(1).toInt();
    QString name = newName.trimmed().isEmpty() ? q.value(2).toString() : newName.trimmed();
    name.truncate(50);
    const qint64 id = newFeedStuffId();
    const int batch = nextBatch(herd, g, code);
    const TableDef &t = herdFeedStuffTable();
    QStringList targets, sources;
    QVariantList values;
    for (const ColumnDef &col : t.columns) {
        targets << quotedIdentifier(col.name);
        // Maps a column to its position in the fresh list below. Columns not named here are copied
        // from the source record by the SELECT. Position 6 is an empty value: the copy starts
        // without SyncTimestamp and IntegrityHash, so remove treats it as not yet synchronised.
        static const QHash<QString, int> replaced = {
            {QStringLiteral("FeedStuffID"), 0}, {QStringLiteral("FormattedFeedStuffID"), 1},
            {QStringLiteral("SequenceNumber"), 2}, {QStringLiteral("Name"), 3}, {QStringLiteral("LastEdited"), 4},
            {QStringLiteral("CreateDate"), 4}, {QStringLiteral("InUse"), 5}, {QStringLiteral("SyncTimestamp"), 6},
            {QStringLiteral("IsSyncDirty"), 7}, {QStringLiteral("IntegrityHash"), 6}};
        const QString stamp = now();
        const QVariantList fresh{id, formatHerdFeedStuffId(g, code, batch), batch, name, stamp, 0, QVariant(), 1};
        const auto it = replaced.find(col.name);
        if (it == replaced.end()) {
            sources << quotedIdentifier(col.name);
        } else {
            // Placeholders and values are added in the same pass over the columns, which keeps
            // them in step. The source id is appended after the loop because its placeholder
            // stands last, in the WHERE clause.
            sources << QStringLiteral("?");
            values << fresh.at(it.value());
        }
    }
    values << source;
    c.exec(QStringLiteral("INSERT INTO \"HerdFeedStuff\" (%1) SELECT %2 FROM \"HerdFeedStuff\" WHERE \"FeedStuffID\" = ?")
               .arg(targets.join(QLatin1String(", ")), sources.join(QLatin1String(", "))),
           values);
    // Values and recipe are copied unchanged, so nothing needs to be calculated again. For a
    // feedstuff that is not a mixture the recipe copy finds no rows. A copied mixture refers to
    // the same ingredient records as its source.
    c.exec(QStringLiteral("INSERT INTO \"HerdParameterValue\" (\"FeedStuffID\", \"FSTParameterID\", \"OriginID\", "
                          "\"Value\") SELECT ?, \"FSTParameterID\", \"OriginID\", \"Value\" FROM \"HerdParameterValue\" "
                          "WHERE \"FeedStuffID\" = ?"),
           {id, source});
    c.exec(QStringLiteral("INSERT INTO \"Ingredient\" (\"FeedMixtureID\", \"FeedStuffID\", \"Amount\", \"MixOrder\") "
                          "SELECT ?, \"FeedStuffID\", \"Amount\", \"MixOrder\" FROM \"Ingredient\" WHERE \"FeedMixtureID\" = ?"),
           {id, source});
    unit.commit();
    return document({id}, parameterIds);
}

void HerdFeedStuffs::remove(qint64 herd, const QString &formattedId)
{
    requireHerd(herd);
    platform::sql::Connection &c = db_.sqlConnection();
    const qint64 id = idOf(herd, formattedId);
    // A feedstuff that is still an ingredient cannot be deleted, since the recipe would be left
    // pointing to a missing record. The error names the first mixture found.
    const QList<qint64> users = mixturesContaining(id);
    if (!users.isEmpty()) {
        const QString mixture = c.scalar(QStringLiteral("SELECT \"FormattedFeedStuffID\" FROM \"HerdFeedStuff\" WHERE "
                                                        "\"FeedStuffID\" = ?"),
                                         {users.first()})
                                    .toString();
        validationError(QStringLiteral("Fodermedel %1 ingår i blandning %2 och kan inte tas bort").arg(formattedId, mixture));
    }
    platform::sql::Transaction unit(db_.connection());
    const QVariant synced = c.scalar(QStringLiteral("SELECT \"SyncTimestamp\" FROM \"HerdFeedStuff\" WHERE \"FeedStuffID\" = ?"),
                                     {id});
    // Only a feedstuff that has been synchronised is remembered as a deletion. The row is built by
    // reading the record, so it has to be written before the record is deleted below.
    if (synced.isValid() && !synced.isNull())
        c.exec(QStringLiteral("INSERT OR REPLACE INTO \"SyncDeletion\" (\"FeedStuffID\", \"HerdID\", \"FormattedFeedStuffID\", "
                              "\"SyncTimestamp\") SELECT \"FeedStuffID\", \"HerdID\", \"FormattedFeedStuffID\", "
                              "\"SyncTimestamp\" FROM \"HerdFeedStuff\" WHERE \"FeedStuffID\" = ?"),
               {id});
    // Removes the feedstuff's own recipe if it is a mixture. The ingredients themselves stay as
    // feedstuffs of the herd.
    c.exec(QStringLiteral("DELETE FROM \"Ingredient\" WHERE \"FeedMixtureID\" = ?"), {id});
    c.exec(QStringLiteral("DELETE FROM \"HerdParameterValue\" WHERE \"FeedStuffID\" = ?"), {id});
    c.exec(QStringLiteral("DELETE FROM \"HerdFeedStuff\" WHERE \"FeedStuffID\" = ?"), {id});
    unit.commit();
}

// ---- updates through documents ----

void HerdFeedStuffs::applyRecord(qint64 herd, TDNDataSetTable &rows, QList<qint64> &touched)
{
    platform::sql::Connection &c = db_.sqlConnection();
    const TableDef &t = herdFeedStuffTable();
    // Only changed rows are visited. Inserted and deleted ones are included so that they raise the
    // error below instead of being ignored without notice.
    rows.SetStatusFilter(platform::ds::usModified | platform::ds::usInserted | platform::ds::usDeleted);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const UpdateStatus status = rows.GetUpdateStatus();
        if (status != UpdateStatus::Modified)
            validationError(QStringLiteral("Fodermedel kan bara läggas till eller tas bort med sina egna operationer"));
        const qint64 id = keyOf(rows.FieldByName(QStringLiteral("FeedStuffID"))).toLongLong();
        const QVariant owner = c.scalar(QStringLiteral("SELECT \"HerdID\" FROM \"HerdFeedStuff\" WHERE \"FeedStuffID\" = ?"),
                                        {id});
        // The owner is read from the database and not from the document, so the herd column of a
        // received row cannot give access to another herd's record.
        if (!owner.isValid() || owner.toLongLong() != herd)
            throw ComponentError(feedStuffNotFoundText(herd, rows.FieldByName(QStringLiteral("FormattedFeedStuffID")).AsString()));
        QStringList sets;
        QVariantList values;
        for (const ColumnDef &col : t.columns) {
            if (fixedRecordColumns().contains(col.name))
                continue;
            platform::ds::Field *f = rows.FindField(col.name);
            if (!f)
                continue;
            const QVariant old = f->OldValue();
            // A column whose old and new values agree is not written. One without a valid old
            // value is written as the document has it.
            if (old.isValid() && sameValue(old, f->Value()))
                continue;
            QVariant v = storedValue(col, *f);
            if (col.name == QLatin1String("Name") && v.toString().trimmed().isEmpty())
                validationError(QStringLiteral("Fodermedlet måste ha ett namn"));
            if (col.name == QLatin1String("ProcessingID") && v.isNull())
                validationError(QStringLiteral("Fodermedlet måste ha en beredning"));
            sets << quotedIdentifier(col.name) + QStringLiteral(" = ?");
            values << v;
        }
        // These two assignments are added even when no other column differs, so the SET list is
        // never empty and the record is marked for synchronisation. The id goes last among the
        // values because its placeholder is in the WHERE clause.
        sets << QStringLiteral("\"LastEdited\" = ?") << QStringLiteral("\"IsSyncDirty\" = 1");
        values << now() << id;
        c.exec(QStringLiteral("UPDATE \"HerdFeedStuff\" SET %1 WHERE \"FeedStuffID\" = ?").arg(sets.join(QLatin1String(", "))),
               values);
        if (!touched.contains(id))
            touched << id;
    }
    // The filter belongs to the table and outlives this method. Without the reset, the later pass
    // in update would see only the changed rows.
    rows.SetStatusFilter(platform::ds::usDefault);
}

void HerdFeedStuffs::applyValues(qint64 herd, TDNDataSetTable &rows, QHash<qint64, QSet<QString>> &entered)
{
    platform::sql::Connection &c = db_.sqlConnection();
    rows.SetStatusFilter(platform::ds::usModified | platform::ds::usInserted | platform::ds::usDeleted);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const UpdateStatus status = rows.GetUpdateStatus();
        platform::ds::Field &idField = rows.FieldByName(QStringLiteral("FeedStuffID"));
        platform::ds::Field &paramField = rows.FieldByName(QStringLiteral("FSTParameterID"));
        // An inserted row is addressed by its current key, a modified or deleted one by the key it
        // had when the program read it.
        const qint64 id = (status == UpdateStatus::Inserted ? idField.Value() : keyOf(idField)).toLongLong();
        const QString given = (status == UpdateStatus::Inserted ? paramField.Value() : keyOf(paramField)).toString();
        const QVariant owner = c.scalar(QStringLiteral("SELECT \"HerdID\" FROM \"HerdFeedStuff\" WHERE \"FeedStuffID\" = ?"),
                                        {id});
        if (!owner.isValid() || owner.toLongLong() != herd)
            throw ComponentError(feedStuffNotFoundText(herd, QString::number(id)));
        QSqlQuery p = c.query(QStringLiteral("SELECT \"FSTParameterID\", \"ValidationMin\", \"ValidationMax\", \"Name\" "
                                             "FROM \"FSTParameter\" WHERE \"FSTParameterID\" = ?"),
                              {given});
        if (!p.next())
            throw ComponentError(QStringLiteral("ExceptionType:ParameterValueValidationFailed message=Okänd parameter %1")
                                     .arg(given));
        // From here on the parameter id is used as the database spells it, so later comparisons
        // with names such as "DM" do not depend on the document's spelling.
        const QString parameter = p.value(0).toString();
        platform::ds::Field &valueField = rows.FieldByName(QStringLiteral("Value"));
        // A deleted row, an empty value and the missing-value marker all mean removal. The
        // parameter still goes into entered, so that deriveValues can react: removing an entered
        // price removes its other two forms as well.
        if (status == UpdateStatus::Deleted || valueField.IsNull() || isMissingValue(valueField.AsFloat())) {
            entered[id].insert(parameter);
            removeValue(id, parameter);
            continue;
        }
        const double v = valueField.AsFloat();
        if (!std::isfinite(v))
            throw ComponentError(QStringLiteral("ExceptionType:ParameterValueValidationFailed message=Ogiltigt värde för %1")
                                     .arg(parameter));
        const QVariant lo = p.value(1), hi = p.value(2);
        // The limits apply only when both exist and the lower is below the upper, so 0 and 0 check
        // nothing. The bounds themselves are allowed: with 0 and 100 the value 100 passes and
        // 100.5 is refused.
        if (!lo.isNull() && !hi.isNull() && lo.toDouble() < hi.toDouble() && (v < lo.toDouble() || v > hi.toDouble())) {
            // the parameter by the name the user reads (its id only where it has none), the
            // numbers as the program writes them ("100 000", never "1e+05")
            const QString name = p.value(3).toString().trimmed();
            const auto number = [](double x) { return platform::ds::FormatFloat(QStringLiteral("#,##0.######"), x); };
            throw ComponentError(QStringLiteral("ExceptionType:ParameterValueValidationFailed message=%1: värdet %2 "
                                                "ligger utanför gränserna %3 - %4")
                                     .arg(name.isEmpty() ? parameter : name, number(v), number(lo.toDouble()), number(hi.toDouble())));
        }
        platform::ds::Field &originField = rows.FieldByName(QStringLiteral("OriginID"));
        QString origin = originField.AsString().trimmed().toUpper();
        const QVariant oldOrigin = originField.OldValue();
        // Compared trimmed and in upper case, so a different spelling of the same origin is no
        // change. An inserted row does not count as having a changed origin.
        const bool originChanged = status == UpdateStatus::Modified && oldOrigin.isValid()
                                   && oldOrigin.toString().trimmed().toUpper() != origin;
        const QVariant oldValue = valueField.OldValue();
        const bool valueChanged = status != UpdateStatus::Modified || !oldValue.isValid() || oldValue.isNull()
                                  || oldValue.toDouble() != v;
        if (!valueChanged && !originChanged)
            continue;   // sent as modified, but nothing of it changed
        if (valueChanged)
            entered[id].insert(parameter);
        // A new number under an untouched origin becomes an entered one: 160 changed to 170 while
        // the origin still says "CAL" is stored with "ENT". If the origin was changed too, the
        // given one is kept, and a change of origin alone keeps the number and stays out of
        // entered. Inserted rows get "ENT" whatever origin they give.
        if (origin.isEmpty() || (valueChanged && !originChanged))
            origin = QStringLiteral("ENT");
        if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"Origin\" WHERE \"OriginID\" = ?"), {origin}).toInt() == 0)
            throw ComponentError(QStringLiteral("ExceptionType:ParameterValueValidationFailed message=Okänt ursprung %1")
                                     .arg(origin));
        setValue(id, parameter, v, origin);
    }
    rows.SetStatusFilter(platform::ds::usDefault);
}

QString HerdFeedStuffs::update(qint64 herd, const QString &changedXml, const QStringList &parameterIds)
{
    requireHerd(herd);
    TDNDataSet doc;
    readChangeDocument(doc, changedXml, QStringLiteral("HerdFeedStuff"));
    platform::sql::Transaction unit(db_.connection());
    QList<qint64> touched;
    // Records are applied first and values second, both before any calculation, so that calculated
    // values rest on the complete set of edits.
    applyRecord(herd, *doc.GetTable(QStringLiteral("HerdFeedStuff")), touched);
    QHash<qint64, QSet<QString>> entered;
    if (TDNDataSetTable *values = doc.GetTable(QStringLiteral("HerdParameterValue")))
        applyValues(herd, *values, entered);
    // A feedstuff with only value changes has not been stamped by applyRecord, so it is marked
    // here and joins the list to recalculate.
    for (auto it = entered.begin(); it != entered.end(); ++it) {
        if (!touched.contains(it.key()))
            touched << it.key();
        db_.sqlConnection().exec(QStringLiteral("UPDATE \"HerdFeedStuff\" SET \"LastEdited\" = ?, \"IsSyncDirty\" = 1 "
                                                "WHERE \"FeedStuffID\" = ?"),
                                 {now(), it.key()});
    }
    for (qint64 id : touched) {
        const bool mixture = db_.sqlConnection()
                                 .scalar(QStringLiteral("SELECT \"IsMixture\" FROM \"HerdFeedStuff\" WHERE \"FeedStuffID\" = ?"),
                                         {id})
                                 .toInt()
            != 0;
        // A mixture gets its values from the recipe, so a number entered for a parameter that has
        // a mixture calculation is replaced here. For other feedstuffs the entered set tells
        // deriveValues which form of a value to start from.
        if (mixture)
            recomputeMixture(id);
        else
            deriveValues(id, entered.value(id));
    }
    // Runs after the loop, when the values of all touched feedstuffs are final, and brings the
    // mixtures that use them up to date.
    recomputeMixturesContaining(touched);
    unit.commit();
    // rows the document names in its table, also those not changed, in the document's order
    QList<qint64> answer;
    TDNDataSetTable &records = *doc.GetTable(QStringLiteral("HerdFeedStuff"));
    for (records.First(); !records.Eof(); records.Next()) {
        const qint64 id = records.FieldByName(QStringLiteral("FeedStuffID")).AsLargeInt();
        if (!answer.contains(id) && touched.contains(id))
            answer << id;
    }
    // Feedstuffs touched only through value rows, with no record row in the document, follow at
    // the end.
    for (qint64 id : touched)
        if (!answer.contains(id))
            answer << id;
    return document(answer, parameterIds);
}

// ---- calculated values ----

void HerdFeedStuffs::deriveValues(qint64 id, const QSet<QString> &entered)
{
    double dm = 0, pct = 0;
    // DM is ten times DM_pct. An entered DM_pct of 35 therefore sets DM to 350 with origin "ENT",
    // but only if DM was not entered too, in which case DM wins.
    if (entered.contains(QStringLiteral("DM_pct")) && !entered.contains(QStringLiteral("DM"))
        && value(id, QStringLiteral("DM_pct"), pct))
        setValue(id, QStringLiteral("DM"), pct * 10.0, QStringLiteral("ENT"));
    // DM is now the leading value and DM_pct is written back from it as calculated. Without a
    // positive DM the percentage is removed, so no outdated one remains, and hasDm guards the
    // divisions by dm below.
    const bool hasDm = value(id, QStringLiteral("DM"), dm) && dm > 0;
    if (hasDm)
        setValue(id, QStringLiteral("DM_pct"), dm / 10.0, QStringLiteral("CAL"));
    else
        removeValue(id, QStringLiteral("DM_pct"));
    double nel = 0;
    const bool hasNel = value(id, QStringLiteral("NELp20"), nel) && nel > 0;

    // Two independent prices are handled in turn, each in three forms: per kg, per kg dry matter
    // and the _MJ_20 form tied to NELp20. The index into names (0, 1, 2) identifies the form
    // throughout the loop.
    for (const QString prefix : {QStringLiteral("Price"), QStringLiteral("PriceActual")}) {
        const QStringList names = {prefix + QStringLiteral("_Kg"), prefix + QStringLiteral("_KgDM"),
                                   prefix + QStringLiteral("_MJ_20")};
        int source = -1;
        // One form is chosen as the source and the others are calculated from it. If several were
        // entered, the first in list order wins, so the price per kg goes before the price per kg
        // dry matter.
        for (int i = 0; i < 3 && source < 0; ++i)
            if (entered.contains(names[i]))
                source = i;
        if (source >= 0) {
            double dummy;
            if (!value(id, names[source], dummy)) {   // the entered price was removed: so are the others
                for (const QString &n : names)
                    removeValue(id, n);
                continue;
            }
        } else {
            // With nothing entered, the first stored form whose origin is not "CAL" leads, since
            // it was given and not calculated. Only if there is none may a calculated form lead,
            // and if no price is stored at all nothing is done.
            for (int i = 0; i < 3 && source < 0; ++i) {
                double v;
                const QString origin = db_.sqlConnection()
                                           .scalar(QStringLiteral("SELECT \"OriginID\" FROM \"HerdParameterValue\" WHERE "
                                                                  "\"FeedStuffID\" = ? AND \"FSTParameterID\" = ?"),
                                                   {id, names[i]})
                                           .toString();
                if (value(id, names[i], v) && origin.compare(QLatin1String("CAL"), Qt::CaseInsensitive) != 0)
                    source = i;
            }
            for (int i = 0; i < 3 && source < 0; ++i) {
                double v;
                if (value(id, names[i], v))
                    source = i;
            }
            if (source < 0)
                continue;
        }
        double given = 0;
        value(id, names[source], given);
        // everything through the price per kg dry matter
        bool hasPerKgDm = true;
        double perKgDm = 0;
        // Example with DM 350 and NELp20 6.25: a price of 0.70 per kg gives 0.70 * 1000 / 350 =
        // 2.00 per kg dry matter, and from that 2.00 / 6.25 = 0.32 in the third form. A source
        // that needs a missing DM or NELp20 leaves hasPerKgDm false.
        if (source == 0) {
            hasPerKgDm = hasDm;
            perKgDm = hasDm ? given * 1000.0 / dm : 0;
        } else if (source == 1) {
            perKgDm = given;
        } else {
            hasPerKgDm = hasNel;
            perKgDm = given * nel;
        }
        auto put = [&](int i, bool ok, double v) {
            // The source is not rewritten, so it keeps its number and its origin, and a later run
            // without entered values can still recognise it as the given price.
            if (i == source)
                return;
            // A form that cannot be calculated is removed rather than left, since an old number
            // would no longer match the source.
            if (ok && std::isfinite(v))
                setValue(id, names[i], v, QStringLiteral("CAL"));
            else
                removeValue(id, names[i]);
        };
        put(0, hasPerKgDm && hasDm, perKgDm * dm / 1000.0);
        put(1, hasPerKgDm, perKgDm);
        put(2, hasPerKgDm && hasNel, hasNel ? perKgDm / nel : 0);
    }
}

bool HerdFeedStuffs::reaches(qint64 from, qint64 target, QSet<qint64> &seen)
{
    // Walks down the recipes depth first and tells whether target occurs in from or below it. A
    // feedstuff reaches itself, so naming a mixture as its own ingredient is caught as well. The
    // seen set is shared by the whole walk: it avoids visiting a shared ingredient twice and ends
    // the walk even if the stored recipes already contain a circle.
    if (from == target)
        return true;
    if (seen.contains(from))
        return false;
    seen.insert(from);
    QSqlQuery q = db_.sqlConnection().query(
        QStringLiteral("SELECT \"FeedStuffID\" FROM \"Ingredient\" WHERE \"FeedMixtureID\" = ?"), {from});
    // The ids are collected first so that the query has been read to its end before the recursion
    // starts new ones.
    QList<qint64> next;
    while (q.next())
        next << q.value(0).toLongLong();
    for (qint64 n : next)
        if (reaches(n, target, seen))
            return true;
    return false;
}

void HerdFeedStuffs::computeMixture(qint64 mixtureId, QSet<qint64> &stack)
{
    if (stack.contains(mixtureId))
        validationError(QStringLiteral("En blandning kan inte ingå i sig själv"));
    stack.insert(mixtureId);
    platform::sql::Connection &c = db_.sqlConnection();
    QList<Ingredient> parts;
    {
        // Only positive amounts take part. An ingredient with amount 0 stays in the recipe but can
        // neither affect an average nor make a value missing. The calculation reads the stored
        // values of direct ingredients, so a mixture used as an ingredient must be up to date
        // beforehand.
        QSqlQuery q = c.query(QStringLiteral("SELECT \"FeedStuffID\", \"Amount\" FROM \"Ingredient\" WHERE "
                                             "\"FeedMixtureID\" = ? AND \"Amount\" > 0"),
                              {mixtureId});
        while (q.next())
            parts << Ingredient{q.value(0).toLongLong(), q.value(1).toDouble()};
    }
    // the ingredients' values
    std::map<qint64, QHash<QString, double>> values;
    for (const Ingredient &i : parts) {
        QSqlQuery q = c.query(QStringLiteral("SELECT \"FSTParameterID\", \"Value\" FROM \"HerdParameterValue\" WHERE "
                                             "\"FeedStuffID\" = ? AND \"Value\" IS NOT NULL"),
                              {i.id});
        auto &m = values[i.id];
        while (q.next())
            if (!isMissingValue(q.value(1).toDouble()))
                m.insert(q.value(0).toString(), q.value(1).toDouble());
    }
    // Ignores letter case, because the name of a weighting constituent comes from
    // MixtureCalculation in upper case while the values are stored under the ids as the database
    // spells them.
    auto valueOf = [&](qint64 id, const QString &p, double &out) {
        const auto &m = values[id];
        for (auto it = m.begin(); it != m.end(); ++it)
            if (it.key().compare(p, Qt::CaseInsensitive) == 0) {
                out = it.value();
                return true;
            }
        return false;
    };
    QSqlQuery params = c.query(QStringLiteral("SELECT \"FSTParameterID\", \"MixtureCalculation\" FROM \"FSTParameter\" "
                                              "WHERE \"MixtureCalculation\" IS NOT NULL AND \"MixtureCalculation\" <> ''"));
    while (params.next()) {
        const QString p = params.value(0).toString();
        const QString basis = params.value(1).toString().trimmed().toUpper();
        if (basis == QLatin1String("CALC"))
            continue;   // derived from the other values below
        double sumW = 0, sumWV = 0;
        // Without parts ok is false, and so the mixture loses the values that this loop would
        // calculate.
        bool ok = !parts.isEmpty();
        for (const Ingredient &i : parts) {
            double v = 0, w = 0;
            // One ingredient without the value makes the mixture's value missing too. Leaving that
            // ingredient out would give an average that does not describe the whole mixture.
            if (!valueOf(i.id, p, v)) {
                ok = false;
                break;
            }
            // Take amounts 6 and 4 with values 100 and 200. On DM the weights are the amounts:
            // (600 + 800) / 10 = 140. On FRESH with DM 300 and 800 the weights are 6 * 1000 / 300
            // = 20 and 4 * 1000 / 800 = 5, which gives (2000 + 1000) / 25 = 120. Other texts name
            // a constituent whose content multiplies the amount.
            if (basis == QLatin1String("DM")) {
                w = i.amount;
            } else if (basis == QLatin1String("FRESH")) {
                double dm = 0;
                if (!valueOf(i.id, QStringLiteral("DM"), dm) || dm <= 0) {
                    ok = false;
                    break;
                }
                w = i.amount * 1000.0 / dm;
            } else {
                double content = 0;   // weighted by the amount of the named constituent
                if (!valueOf(i.id, basis, content)) {
                    ok = false;
                    break;
                }
                w = i.amount * content;
            }
            sumW += w;
            sumWV += w * v;
        }
        // The test on the sum prevents a division by zero, for instance when no ingredient
        // contains any of the weighting constituent. The old value is then removed.
        if (ok && sumW > 0)
            setValue(mixtureId, p, sumWV / sumW, QStringLiteral("CAL"));
        else
            removeValue(mixtureId, p);
    }
    // Must follow the loop, because it reads the mixture's new DM and NELp20 to derive the
    // percentage and the price forms.
    deriveValues(mixtureId, {});
    c.exec(QStringLiteral("UPDATE \"HerdFeedStuff\" SET \"LastEdited\" = ?, \"IsSyncDirty\" = 1 WHERE \"FeedStuffID\" = ?"),
           {now(), mixtureId});
    stack.remove(mixtureId);
}

void HerdFeedStuffs::recomputeMixture(qint64 mixtureId)
{
    // Calculates the mixture itself first and then the mixtures that contain it, since those
    // average the values just stored.
    QSet<qint64> stack;
    computeMixture(mixtureId, stack);
    recomputeMixturesContaining({mixtureId});
}

void HerdFeedStuffs::recomputeMixturesContaining(const QList<qint64> &feedStuffIds)
{
    QList<qint64> queue = feedStuffIds;
    QHash<qint64, int> rounds;
    // Works upward level by level. If A is part of B and B part of C, the queue holds A, then B,
    // then C, and ends there. A mixture reached by several paths is calculated several times, and
    // the last time comes after its ingredients were last calculated.
    while (!queue.isEmpty()) {
        const qint64 id = queue.takeFirst();
        for (qint64 m : mixturesContaining(id)) {
            // Ends the loop if the stored recipes form a circle, which would otherwise refill the
            // queue without end.
            if (++rounds[m] > 1000)
                validationError(QStringLiteral("En blandning kan inte ingå i sig själv"));
            QSet<qint64> stack;
            computeMixture(m, stack);
            queue << m;
        }
    }
}

// ---- mixtures ----

void HerdFeedStuffs::applyRecipe(qint64 herd, qint64 mixtureId, TDNDataSetTable *ingredients, bool creating)
{
    if (!ingredients)
        return;
    platform::sql::Connection &c = db_.sqlConnection();
    // For a new mixture the unchanged rows count too, because its recipe is not stored yet and all
    // rows must be inserted; deleted rows are passed over. For an existing one only the changes
    // matter.
    const platform::ds::UpdateStatusSet filter =
        creating ? platform::ds::usUnmodified | platform::ds::usInserted
                 : platform::ds::usModified | platform::ds::usInserted | platform::ds::usDeleted;
    ingredients->SetStatusFilter(filter);
    for (ingredients->First(); !ingredients->Eof(); ingredients->Next()) {
        const UpdateStatus status = ingredients->GetUpdateStatus();
        platform::ds::Field &idField = ingredients->FieldByName(QStringLiteral("FeedStuffID"));
        qint64 id = (status == UpdateStatus::Inserted || creating ? idField.Value() : keyOf(idField)).toLongLong();
        // an ingredient named only by its formatted id
        const QString formatted = ingredients->FieldByName(QStringLiteral("FormattedFeedStuffID")).AsString().trimmed();
        // Runs when the row has no numeric id, and idOf raises if the herd has no such feedstuff.
        if (idField.IsNull() && !formatted.isEmpty())
            id = idOf(herd, formatted);
        const QVariant owner = c.scalar(QStringLiteral("SELECT \"HerdID\" FROM \"HerdFeedStuff\" WHERE \"FeedStuffID\" = ?"),
                                        {id});
        // An ingredient must be a feedstuff of the same herd. The test comes before the delete
        // branch, so it holds for deleted rows as well.
        if (!owner.isValid() || owner.toLongLong() != herd)
            throw ComponentError(feedStuffNotFoundText(herd, formatted.isEmpty() ? QString::number(id) : formatted));
        if (status == UpdateStatus::Deleted) {
            c.exec(QStringLiteral("DELETE FROM \"Ingredient\" WHERE \"FeedMixtureID\" = ? AND \"FeedStuffID\" = ?"),
                   {mixtureId, id});
            continue;
        }
        QSet<qint64> seen;
        // Asks whether the ingredient already contains the mixture, directly or further down.
        // Storing such a row would close a circle and leave the recalculation without an end.
        if (reaches(id, mixtureId, seen))
            validationError(QStringLiteral("Blandningen kan inte ingå i sig själv (%1)").arg(formatted));
        platform::ds::Field &amountField = ingredients->FieldByName(QStringLiteral("Amount"));
        // An empty amount counts as 0: the row is stored, but computeMixture leaves it out until
        // it gets a positive amount.
        const double amount = amountField.IsNull() ? 0.0 : amountField.AsFloat();
        if (!std::isfinite(amount) || amount < 0 || isMissingValue(amount))
            validationError(QStringLiteral("Ogiltig mängd för ingrediens %1").arg(formatted));
        const QVariant order = ingredients->FieldByName(QStringLiteral("MixOrder")).Value();
        // A modified row is found by its old id, so only its amount and order change and the
        // ingredient itself stays the same. The other states take the insert below, including
        // unchanged rows when a mixture is created.
        if (status == UpdateStatus::Modified) {
            c.exec(QStringLiteral("UPDATE \"Ingredient\" SET \"Amount\" = ?, \"MixOrder\" = ? WHERE \"FeedMixtureID\" = ? "
                                  "AND \"FeedStuffID\" = ?"),
                   {amount, order, mixtureId, id});
        } else {
            // Two rows for the same feedstuff would count twice in the mixture, so the second is
            // refused with a text that names the ingredient. This also catches duplicates within
            // one document, as earlier rows are already stored.
            if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"Ingredient\" WHERE \"FeedMixtureID\" = ? AND \"FeedStuffID\" = ?"),
                         {mixtureId, id})
                    .toInt()
                > 0)
                validationError(QStringLiteral("Ingrediens %1 finns redan i blandningen").arg(formatted));
            c.exec(QStringLiteral("INSERT INTO \"Ingredient\" (\"FeedMixtureID\", \"FeedStuffID\", \"Amount\", \"MixOrder\") "
                                  "VALUES (?, ?, ?, ?)"),
                   {mixtureId, id, amount, order});
        }
    }
    ingredients->SetStatusFilter(platform::ds::usDefault);
}

QString HerdFeedStuffs::newMixture(qint64 herd, const QString &herdFeedStuffXml, const QString &recipeXml)
{
    requireHerd(herd);
    TDNDataSet header, recipeDoc;
    TDNDataSetTable &rows = readMixtureDocuments(header, herdFeedStuffXml, recipeDoc, recipeXml);
    // Only inserted rows count. Rows of existing feedstuffs may be present in the document, but
    // they are neither read nor changed.
    rows.SetStatusFilter(platform::ds::usInserted);
    if (rows.RecordCount() != 1)
        validationError(QStringLiteral("Dokumentet ska innehålla exakt en ny blandning"));
    rows.First();
    QString name = rows.FieldByName(QStringLiteral("Name")).AsString().trimmed();
    name.truncate(50);
    if (name.isEmpty())
        validationError(QStringLiteral("Blandningen måste ha ett namn"));
    const int code = int(rows.FieldByName(QStringLiteral("FeedCode")).AsLargeInt());
    // The formatted id has four digits for the code.
    if (code < 1 || code > 9999)
        validationError(QStringLiteral("Ogiltig foderkod %1 för blandningen").arg(code));
    const int group = 99;   // the mixture group
    auto valueOr = [&](const char *field, const QVariant &fallback) {
        platform::ds::Field *f = rows.FindField(QString::fromLatin1(field));
        // Covers both a column missing from the document and an empty field, so the defaults below
        // apply in either case.
        return f && !f->IsNull() ? f->Value() : fallback;
    };
    platform::sql::Connection &c = db_.sqlConnection();
    platform::sql::Transaction unit(db_.connection());
    const qint64 id = newFeedStuffId();
    const int batch = nextBatch(herd, group, code);
    const QString stamp = now();
    const ReferenceDataVersion version = db_.version();
    QStringList cols{QStringLiteral("FeedStuffID"), QStringLiteral("FormattedFeedStuffID"), QStringLiteral("FeedGroupID"),
                     QStringLiteral("FeedCode"),    QStringLiteral("FeedTypeID"),          QStringLiteral("SequenceNumber"),
                     QStringLiteral("RegionID"),    QStringLiteral("CountryID"),           QStringLiteral("HerdID"),
                     QStringLiteral("Name"),        QStringLiteral("ProcessingID"),        QStringLiteral("LastEdited"),
                     QStringLiteral("FSTVersion"),  QStringLiteral("FRCVersion"),          QStringLiteral("IsMixture"),
                     QStringLiteral("InUse"),       QStringLiteral("Archive"),             QStringLiteral("IsSyncDirty")};
    // The entries must stay in the order of cols above. Id, batch and formatted id are assigned
    // here and the herd comes from the argument, so what the document says about them is not used.
    // The four numbers at the end set IsMixture to 1, InUse and Archive to 0 and IsSyncDirty to 1.
    QVariantList values{id,
                        formatHerdFeedStuffId(group, code, batch),
                        group,
                        code,
                        qint64(std::llround(valueOr("FeedTypeID", 0).toDouble())),
                        batch,
                        qint64(std::llround(valueOr("RegionID", 1).toDouble())),
                        valueOr("CountryID", QStringLiteral("SE")).toString().left(2),
                        herd,
                        name,
                        qint64(std::llround(valueOr("ProcessingID", 1).toDouble())),
                        stamp,
                        version.fstVersion,
                        version.frcVersion,
                        1,
                        0,
                        0,
                        1};
    // the optional record columns the program filled
    for (const ColumnDef &col : herdFeedStuffTable().columns) {
        // Skips what is already set above and what the component maintains. Leaving out the first
        // test would name a column twice in the INSERT.
        if (cols.contains(col.name) || fixedRecordColumns().contains(col.name))
            continue;
        platform::ds::Field *f = rows.FindField(col.name);
        if (f && !f->IsNull()) {
            cols << col.name;
            values << storedValue(col, *f);
        }
    }
    // A creation date given in the document has been taken over by the loop above. Otherwise the
    // mixture gets the same stamp as its LastEdited.
    if (!cols.contains(QStringLiteral("CreateDate"))) {
        cols << QStringLiteral("CreateDate");
        values << stamp;
    }
    QStringList quoted;
    for (const QString &n : cols)
        quoted << quotedIdentifier(n);
    c.exec(QStringLiteral("INSERT INTO \"HerdFeedStuff\" (%1) VALUES (%2)")
               .arg(quoted.join(QLatin1String(", ")), sqlPlaceholders(cols.size())),
           values);
    rows.SetStatusFilter(platform::ds::usDefault);
    // The rows are stored before computeMixture reads them back, and the id passed here is the new
    // one, whatever FeedMixtureID the document holds.
    applyRecipe(herd, id, recipeDoc.GetTable(QStringLiteral("Ingredient")), true);
    QSet<qint64> stack;
    // Only the mixture itself is calculated. Its id is new, so no other recipe refers to it yet.
    computeMixture(id, stack);
    unit.commit();
    return document({id}, {});
}

QString HerdFeedStuffs::saveMixture(qint64 herd, const QString &herdFeedStuffXml, const QString &recipeXml)
{
    requireHerd(herd);
    TDNDataSet header, recipeDoc;
    TDNDataSetTable &rows = readMixtureDocuments(header, herdFeedStuffXml, recipeDoc, recipeXml);
    // An unchanged header is accepted, because the user may have edited only the recipe. An
    // inserted row does not count, so a new mixture has to go through newMixture.
    rows.SetStatusFilter(platform::ds::usUnmodified | platform::ds::usModified);
    if (rows.RecordCount() != 1)
        validationError(QStringLiteral("Dokumentet ska innehålla exakt en blandning"));
    rows.First();
    const qint64 id = keyOf(rows.FieldByName(QStringLiteral("FeedStuffID"))).toLongLong();
    platform::sql::Connection &c = db_.sqlConnection();
    QSqlQuery q = c.query(QStringLiteral("SELECT \"HerdID\", \"IsMixture\" FROM \"HerdFeedStuff\" WHERE \"FeedStuffID\" = ?"),
                          {id});
    // Existence and herd are tested before the mixture flag, so a feedstuff of another herd is
    // reported as not found and nothing more is told about it.
    if (!q.next() || q.value(0).toLongLong() != herd)
        throw ComponentError(feedStuffNotFoundText(herd, rows.FieldByName(QStringLiteral("FormattedFeedStuffID")).AsString()));
    if (q.value(1).toInt() == 0)
        validationError(QStringLiteral("Fodermedel %1 är ingen blandning")
                            .arg(rows.FieldByName(QStringLiteral("FormattedFeedStuffID")).AsString()));
    rows.SetStatusFilter(platform::ds::usDefault);
    // every ingredient row belongs to this mixture
    TDNDataSetTable *ingredients = recipeDoc.GetTable(QStringLiteral("Ingredient"));
    ingredients->SetStatusFilter(platform::ds::usUnmodified | platform::ds::usModified | platform::ds::usInserted
                                 | platform::ds::usDeleted);
    for (ingredients->First(); !ingredients->Eof(); ingredients->Next()) {
        platform::ds::Field &m = ingredients->FieldByName(QStringLiteral("FeedMixtureID"));
        // Rows of all states are checked, deleted ones included, before anything is written. An
        // empty mixture id or -1 is accepted, because applyRecipe uses the id found above and not
        // the one in the row.
        if (!m.IsNull() && keyOf(m).toLongLong() != id && m.AsLargeInt() != -1)
            validationError(QStringLiteral("Receptet hör inte till blandningen"));
    }
    ingredients->SetStatusFilter(platform::ds::usDefault);

    platform::sql::Transaction unit(db_.connection());
    QList<qint64> touched;
    // Does nothing for an unchanged header. For a modified one it writes the edited columns before
    // the recipe and the calculation follow.
    applyRecord(herd, rows, touched);
    applyRecipe(herd, id, ingredients, false);
    // Calculates this mixture from the recipe just stored and then the mixtures that contain it,
    // all before the commit.
    recomputeMixture(id);
    c.exec(QStringLiteral("UPDATE \"HerdFeedStuff\" SET \"LastEdited\" = ?, \"IsSyncDirty\" = 1 WHERE \"FeedStuffID\" = ?"),
           {now(), id});
    unit.commit();
    return document({id}, {});
}

} // namespace norforplan
