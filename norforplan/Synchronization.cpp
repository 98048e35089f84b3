/*
 * Moves feedstuffs, with their parameter values and recipes, between the local database and the
 * store, and empties the local one. synchronizeHerds checks the whole herd list, opens a
 * transaction on each database and lets one Exchange run the optional upload and then the download
 * for each herd. Conflicts are settled by comparing the store's StoreStamp with the SyncTimestamp
 * of the local row, where NULL means never synchronised and IsSyncDirty marks local changes.
 * Upload goes first so that download already sees the uploaded versions. Renamed and rejected
 * feedstuffs gather in one answer document, whose text is returned.
 */
#include "norforplan/Synchronization.h"

#include "norforplan/ComponentDocuments.h"
#include "norforplan/ComponentTexts.h"
#include "norforplan/HerdFeedStuffs.h"
#include "norforplan/OfflineDatabase.h"
#include "norforplan/OfflineSchema.h"
#include "norforplan/ServerStore.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Transaction.h"

#include <QSet>
#include <memory>
#include <QSqlQuery>
#include <QSqlRecord>

namespace norforplan {
namespace {

using platform::sql::Connection;

// One result row by column name. A name that is not in the query gives an invalid QVariant, which
// reads as 0 or as an empty string.
struct Row {
    QVariantMap values;
    QVariant operator[](const char *name) const { return values.value(QString::fromLatin1(name)); }
};

// Reads the whole result before returning, so callers can change the same tables inside their
// loops without a query still being open on them.
QList<Row> rows(Connection &c, const QString &sql, const QVariantList &values)
{
    QList<Row> out;
    QSqlQuery q = c.query(sql, values);
    while (q.next()) {
        Row r;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            r.values.insert(rec.fieldName(i), rec.value(i));
        out << r;
    }
    return out;
}

bool isSet(const QVariant &v) { return v.isValid() && !v.isNull() && !v.toString().isEmpty(); }

// One run over all chosen herds. It holds references to both databases, so they must outlive it,
// and the answer and the set of rejected ids build up from herd to herd.
class Exchange {
public:
    Exchange(OfflineDatabase &db, ServerStore &store)
        : db_(db), local_(db.sqlConnection()), server_(store.connection()), store_(store), feeds_(db),
          answer_(synchronizationSchema())
    {
    }

    void upload(qint64 herd);
    void download(qint64 herd, bool upload);
    QString answer() { return answer_.text(); }

private:
    // Copies one feedstuff with its values and recipe from one database to the other, replacing what the
    // target holds under that id. Store tables are named with the prefix "Store".
    void copyFeedStuff(Connection &from, const QString &fromPrefix, Connection &to, const QString &toPrefix, qint64 id,
                       const QString &stamp);
    void deleteFeedStuff(Connection &c, const QString &prefix, qint64 id);
    void renumberLocal(qint64 from, qint64 to);
    qint64 freeId();
    QString rename(qint64 herd, qint64 id);
    void reject(qint64 id);

    OfflineDatabase &db_;
    Connection &local_;
    Connection &server_;
    ServerStore &store_;
    HerdFeedStuffs feeds_;
    AnswerDocument answer_;
    // A feedstuff refused by upload can meet the same conflict again in download; this set keeps
    // it from being reported twice.
    QSet<qint64> rejected_;
};

const QString kLocal;
const QString kStore = QStringLiteral("Store");

// The prefix picks the side: with kStore, "Ingredient" becomes StoreIngredient.
QString table(const QString &prefix, const char *name) { return quotedIdentifier(prefix + QString::fromLatin1(name)); }

// Removes the feedstuff, its values and its own recipe, but not the rows where other mixtures use
// it as an ingredient. copyFeedStuff relies on that, since the feedstuff returns under the same
// id. Callers that delete for good check for such use first.
void Exchange::deleteFeedStuff(Connection &c, const QString &prefix, qint64 id)
{
    c.exec(QStringLiteral("DELETE FROM %1 WHERE \"FeedMixtureID\" = ?").arg(table(prefix, "Ingredient")), {id});
    c.exec(QStringLiteral("DELETE FROM %1 WHERE \"FeedStuffID\" = ?").arg(table(prefix, "HerdParameterValue")), {id});
    c.exec(QStringLiteral("DELETE FROM %1 WHERE \"FeedStuffID\" = ?").arg(table(prefix, "HerdFeedStuff")), {id});
}

void Exchange::copyFeedStuff(Connection &from, const QString &fromPrefix, Connection &to, const QString &toPrefix,
                             qint64 id, const QString &stamp)
{
    const TableDef &record = herdFeedStuffTable();
    const QList<Row> head = rows(from, QStringLiteral("SELECT %1 FROM %2 WHERE \"FeedStuffID\" = ?")
                                           .arg(quotedColumnList(record), table(fromPrefix, "HerdFeedStuff")),
                                 {id});
    // Checked before the delete: without a source row the target's copy would be removed and
    // nothing put in its place.
    if (head.isEmpty())
        return;
    deleteFeedStuff(to, toPrefix, id);
    QStringList cols;
    QVariantList values;
    for (const ColumnDef &c : record.columns) {
        cols << quotedIdentifier(c.name);
        // The two synchronisation columns are set, not copied: a freshly written row is unchanged
        // by definition and stands at exactly this version.
        if (c.name == QLatin1String("SyncTimestamp"))
            values << stamp;
        else if (c.name == QLatin1String("IsSyncDirty"))
            values << 0;
        else
            values << head.first().values.value(c.name);
    }
    // Only the store table has the StoreStamp column, and it is NOT NULL there.
    if (toPrefix == kStore) {
        cols << QStringLiteral("\"StoreStamp\"");
        values << stamp;
    }
    to.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table(toPrefix, "HerdFeedStuff"), cols.join(QLatin1String(", ")), sqlPlaceholders(cols.size())),
            values);
    for (const Row &v : rows(from, QStringLiteral("SELECT \"FSTParameterID\", \"OriginID\", \"Value\" FROM %1 WHERE "
                                                  "\"FeedStuffID\" = ?")
                                       .arg(table(fromPrefix, "HerdParameterValue")),
                             {id}))
        to.exec(QStringLiteral("INSERT INTO %1 (\"FeedStuffID\", \"FSTParameterID\", \"OriginID\", \"Value\") "
                               "VALUES (?, ?, ?, ?)")
                    .arg(table(toPrefix, "HerdParameterValue")),
                {id, v["FSTParameterID"], v["OriginID"], v["Value"]});
    for (const Row &i : rows(from, QStringLiteral("SELECT \"FeedStuffID\", \"Amount\", \"MixOrder\" FROM %1 WHERE "
                                                  "\"FeedMixtureID\" = ?")
                                       .arg(table(fromPrefix, "Ingredient")),
                             {id}))
        to.exec(QStringLiteral("INSERT INTO %1 (\"FeedMixtureID\", \"FeedStuffID\", \"Amount\", \"MixOrder\") "
                               "VALUES (?, ?, ?, ?)")
                    .arg(table(toPrefix, "Ingredient")),
                {id, i["FeedStuffID"], i["Amount"], i["MixOrder"]});
}

// Covers each role an id plays: the feedstuff itself, its values, the mixture that owns a recipe
// and the ingredient inside one. Missing one would detach a recipe or its values. The target id
// must be free, or two feedstuffs would run together.
void Exchange::renumberLocal(qint64 from, qint64 to)
{
    local_.exec(QStringLiteral("UPDATE \"HerdFeedStuff\" SET \"FeedStuffID\" = ? WHERE \"FeedStuffID\" = ?"), {to, from});
    local_.exec(QStringLiteral("UPDATE \"HerdParameterValue\" SET \"FeedStuffID\" = ? WHERE \"FeedStuffID\" = ?"), {to, from});
    local_.exec(QStringLiteral("UPDATE \"Ingredient\" SET \"FeedMixtureID\" = ? WHERE \"FeedMixtureID\" = ?"), {to, from});
    local_.exec(QStringLiteral("UPDATE \"Ingredient\" SET \"FeedStuffID\" = ? WHERE \"FeedStuffID\" = ?"), {to, from});
}

qint64 Exchange::freeId()
{
    // An empty store gives 0. The store's highest id is handed to the local id generator so that
    // the new id can steer clear of both databases.
    const qint64 server =
        server_.scalar(QStringLiteral("SELECT COALESCE(MAX(\"FeedStuffID\"), 0) FROM \"StoreHerdFeedStuff\"")).toLongLong();
    return feeds_.newFeedStuffId(server);
}

// Gives a never synchronised feedstuff the next batch number free both locally and in the store.
QString Exchange::rename(qint64 herd, qint64 id)
{
    // The row must exist, since first() is used without a check; the callers pass ids they have
    // just read.
    const QList<Row> r = rows(local_, QStringLiteral("SELECT \"FormattedFeedStuffID\", \"FeedGroupID\", \"FeedCode\" FROM "
                                                     "\"HerdFeedStuff\" WHERE \"FeedStuffID\" = ?"),
                              {id});
    const QString old = r.first()["FormattedFeedStuffID"].toString();
    const int group = r.first()["FeedGroupID"].toInt(), code = r.first()["FeedCode"].toInt();
    // Batch numbers are counted per herd, feed group and feed code. If the store's highest is 4,
    // the search for a free number is given 5 to start from.
    const int serverMax = server_.scalar(QStringLiteral("SELECT COALESCE(MAX(\"SequenceNumber\"), 0) FROM "
                                                        "\"StoreHerdFeedStuff\" WHERE \"HerdID\" = ? AND \"FeedGroupID\" = ? "
                                                        "AND \"FeedCode\" = ?"),
                                         {herd, group, code})
                              .toInt();
    const int batch = feeds_.nextBatch(herd, group, code, serverMax + 1);
    const QString renamed = formatHerdFeedStuffId(group, code, batch);
    // Only the formatted id and the sequence number change. FeedStuffID stays, so recipes and
    // values still point to the same feedstuff.
    local_.exec(QStringLiteral("UPDATE \"HerdFeedStuff\" SET \"FormattedFeedStuffID\" = ?, \"SequenceNumber\" = ? WHERE "
                               "\"FeedStuffID\" = ?"),
                {renamed, batch, id});
    answer_.appendRow(QStringLiteral("ChangedHerdFeedStuff"),
                      {{QStringLiteral("HerdID"), herd},
                       {QStringLiteral("OldFormattedFeedStuffID"), old},
                       {QStringLiteral("NewFormattedFeedStuffID"), renamed}});
    store_.log(QStringLiteral("NorFor-synkronisering: %1 i besättning %2 fick partinummer %3")
                   .arg(old, formatHerdKey(herd), renamed));
    return renamed;
}

// Reports a local feedstuff whose changes were not synchronised because the store holds newer values.
void Exchange::reject(qint64 id)
{
    if (rejected_.contains(id))
        return;
    rejected_.insert(id);
    // Reports the local values as they stand now, so in download this has to run before
    // copyFeedStuff overwrites them.
    QSqlQuery q = local_.query(
        QStringLiteral("SELECT %1 FROM \"HerdFeedStuff\" WHERE \"FeedStuffID\" = ?").arg(quotedColumnList(herdFeedStuffTable())), {id});
    answer_.appendRows(QStringLiteral("HerdFeedStuff"), q);
}

// Three passes whose order matters: deletions first, so that the ids and batch numbers they
// release count as free; then new ids and numbers for feedstuffs the store has not seen; then the
// changed feedstuffs, written under their final ids.
void Exchange::upload(qint64 herd)
{
    // deletions made locally since the last synchronisation
    for (const Row &d : rows(local_, QStringLiteral("SELECT \"FeedStuffID\", \"SyncTimestamp\" FROM \"SyncDeletion\" "
                                                    "WHERE \"HerdID\" = ?"),
                             {herd})) {
        const qint64 id = d["FeedStuffID"].toLongLong();
        const QList<Row> s = rows(server_, QStringLiteral("SELECT \"StoreStamp\" FROM \"StoreHerdFeedStuff\" WHERE "
                                                          "\"FeedStuffID\" = ? AND \"HerdID\" = ?"),
                                  {id, herd});
        // The store does not hold this id for this herd, so there is nothing to delete.
        if (s.isEmpty())
            continue;
        // Stamps have a fixed width from year down to second, so comparing them as strings also
        // orders them in time.
        const bool newer = s.first()["StoreStamp"].toString() > d["SyncTimestamp"].toString();
        // Counted over the mixtures of all herds: deleting an ingredient still in use would leave
        // a recipe pointing to nothing.
        const bool used = server_.scalar(QStringLiteral("SELECT COUNT(*) FROM \"StoreIngredient\" WHERE \"FeedStuffID\" = ?"),
                                         {id})
                              .toInt()
            > 0;
        if (!newer && !used)
            deleteFeedStuff(server_, kStore, id);
    }
    // The marks go even where the store kept its feedstuff. With the mark gone, the download that
    // follows brings that feedstuff back.
    local_.exec(QStringLiteral("DELETE FROM \"SyncDeletion\" WHERE \"HerdID\" = ?"), {herd});

    // feedstuffs never synchronised: ids and batch numbers free in the store
    for (const Row &n : rows(local_, QStringLiteral("SELECT \"FeedStuffID\", \"FormattedFeedStuffID\" FROM \"HerdFeedStuff\" "
                                                    "WHERE \"HerdID\" = ? AND \"SyncTimestamp\" IS NULL ORDER BY \"FeedStuffID\""),
                             {herd})) {
        qint64 id = n["FeedStuffID"].toLongLong();
        // The count is not limited to the herd, because FeedStuffID identifies a feedstuff across
        // the whole store.
        if (server_.scalar(QStringLiteral("SELECT COUNT(*) FROM \"StoreHerdFeedStuff\" WHERE \"FeedStuffID\" = ?"), {id})
                .toInt()
            > 0) {
            const qint64 fresh = freeId();
            renumberLocal(id, fresh);
            // The name check below must address the row under its new id.
            id = fresh;
        }
        // Formatted ids need to be unique only within a herd, so the same one in another herd is
        // no clash.
        if (server_.scalar(QStringLiteral("SELECT COUNT(*) FROM \"StoreHerdFeedStuff\" WHERE \"HerdID\" = ? AND "
                                          "\"FormattedFeedStuffID\" = ?"),
                           {herd, n["FormattedFeedStuffID"]})
                .toInt()
            > 0)
            rename(herd, id);
    }

    // changed feedstuffs, plain ones before mixtures
    for (const Row &r : rows(local_, QStringLiteral("SELECT \"FeedStuffID\", \"SyncTimestamp\" FROM \"HerdFeedStuff\" "
                                                    "WHERE \"HerdID\" = ? AND \"IsSyncDirty\" = 1 ORDER BY \"IsMixture\", "
                                                    "\"FeedStuffID\""),
                             {herd})) {
        const qint64 id = r["FeedStuffID"].toLongLong();
        const QList<Row> s = rows(server_, QStringLiteral("SELECT \"StoreStamp\" FROM \"StoreHerdFeedStuff\" WHERE "
                                                          "\"FeedStuffID\" = ?"),
                                  {id});
        // A row changed from version 10:00:05 is uploaded while the store still has 10:00:05, but
        // rejected once the store has 10:00:09. A row without a SyncTimestamp has no base version
        // to compare, so a store row under its id counts as a conflict too.
        if (!s.isEmpty() && (!isSet(r["SyncTimestamp"]) || s.first()["StoreStamp"].toString() > r["SyncTimestamp"].toString())) {
            reject(id);
            continue;
        }
        const QString stamp = store_.nextStamp();
        copyFeedStuff(local_, kLocal, server_, kStore, id, stamp);
        // The local row gets the same stamp as the store's, so the download after this finds equal
        // versions and leaves it alone.
        local_.exec(QStringLiteral("UPDATE \"HerdFeedStuff\" SET \"SyncTimestamp\" = ?, \"IsSyncDirty\" = 0 WHERE "
                                   "\"FeedStuffID\" = ?"),
                    {stamp, id});
    }
}

// Walks the store's feedstuffs of the herd first and then the local ones the store lacks. The
// upload flag tells whether local deletions have already been sent in this run.
void Exchange::download(qint64 herd, bool upload)
{
    QSet<qint64> inStore;
    for (const Row &s : rows(server_, QStringLiteral("SELECT \"FeedStuffID\", \"FormattedFeedStuffID\", \"StoreStamp\" FROM "
                                                     "\"StoreHerdFeedStuff\" WHERE \"HerdID\" = ? ORDER BY \"IsMixture\", "
                                                     "\"FeedStuffID\""),
                             {herd})) {
        const qint64 id = s["FeedStuffID"].toLongLong();
        const QString stamp = s["StoreStamp"].toString();
        // Recorded before any continue, so that a skipped feedstuff is not taken for one deleted
        // in the store by the second loop.
        inStore.insert(id);
        if (local_.scalar(QStringLiteral("SELECT COUNT(*) FROM \"SyncDeletion\" WHERE \"FeedStuffID\" = ?"), {id}).toInt() > 0) {
            if (!upload)
                continue;   // deleted here; the deletion goes up with the next synchronisation
            // The feedstuff will be held locally after this pass. A mark left behind could make a
            // later upload delete it in the store.
            local_.exec(QStringLiteral("DELETE FROM \"SyncDeletion\" WHERE \"FeedStuffID\" = ?"), {id});
        }
        QList<Row> l = rows(local_, QStringLiteral("SELECT \"HerdID\", \"SyncTimestamp\", \"IsSyncDirty\" FROM "
                                                   "\"HerdFeedStuff\" WHERE \"FeedStuffID\" = ?"),
                            {id});
        // The same id means the same feedstuff only if the herd matches and the local row has been
        // synchronised before.
        if (!l.isEmpty() && (l.first()["HerdID"].toLongLong() != herd || !isSet(l.first()["SyncTimestamp"]))) {
            // another feedstuff holds the id here: it moves to a free one
            renumberLocal(id, freeId());
            // The id is vacant now, so the store's feedstuff is handled like one not held here.
            l.clear();
        }
        if (l.isEmpty()) {
            // a feedstuff of this machine never synchronised may hold the formatted id
            const QVariant clash = local_.scalar(QStringLiteral("SELECT \"FeedStuffID\" FROM \"HerdFeedStuff\" WHERE "
                                                                "\"HerdID\" = ? AND \"FormattedFeedStuffID\" = ?"),
                                                 {herd, s["FormattedFeedStuffID"]});
            // The local holder is renamed before the copy, so that two feedstuffs of the herd
            // never share a formatted id.
            if (isSet(clash))
                rename(herd, clash.toLongLong());
            copyFeedStuff(server_, kStore, local_, kLocal, id, stamp);
            continue;
        }
        const Row &mine = l.first();
        // This also covers a row changed here from this very version: it keeps its changes and
        // stays dirty for the next upload.
        if (mine["SyncTimestamp"].toString() == stamp)
            continue;   // the same version
        // Only a changed row is protected by a later local stamp. An unchanged one takes the
        // store's version whichever way the stamps differ.
        if (mine["IsSyncDirty"].toInt() != 0) {
            if (stamp < mine["SyncTimestamp"].toString())
                continue;
            reject(id);   // changed here, but the store's values are newer
        }
        copyFeedStuff(server_, kStore, local_, kLocal, id, stamp);
    }
    // feedstuffs synchronised before and no longer in the store were deleted there
    for (const Row &r : rows(local_, QStringLiteral("SELECT \"FeedStuffID\", \"IsSyncDirty\" FROM \"HerdFeedStuff\" WHERE "
                                                    "\"HerdID\" = ? AND \"SyncTimestamp\" IS NOT NULL"),
                             {herd})) {
        const qint64 id = r["FeedStuffID"].toLongLong();
        // A changed row stays although the store has dropped it. As it is still dirty, the next
        // upload finds no store version and writes it there again.
        if (inStore.contains(id) || r["IsSyncDirty"].toInt() != 0)
            continue;
        // Clearing SyncTimestamp makes the row count as never synchronised, so the next upload
        // checks its id and batch number against the store again before sending it.
        if (local_.scalar(QStringLiteral("SELECT COUNT(*) FROM \"Ingredient\" WHERE \"FeedStuffID\" = ?"), {id}).toInt() > 0) {
            // a mixture here still holds it: it goes up again instead
            local_.exec(QStringLiteral("UPDATE \"HerdFeedStuff\" SET \"SyncTimestamp\" = NULL, \"IsSyncDirty\" = 1 WHERE "
                                       "\"FeedStuffID\" = ?"),
                        {id});
            continue;
        }
        deleteFeedStuff(local_, kLocal, id);
    }
}

} // namespace

// Every herd is checked before either transaction opens, so one refused herd stops the whole call.
// A list without a real herd passes the checks and leads only to the reference data step.
QString synchronizeHerds(OfflineDatabase &db, ServerStore &store, const QString &token, const QList<qint64> &herds,
                         bool upload)
{
    if (token.trimmed().isEmpty())
        throw ComponentError(tokenMissingText());
    QList<qint64> chosen;
    for (qint64 herd : herds) {
        if (isNoHerdId(herd) || chosen.contains(herd))
            continue;   // no herd chosen: only the reference data
        if (!isValidHerdKey(herd) || store.isDenied(herd) || !store.tokenCovers(token, herd))
            throw ComponentError(tokenNotCoveringText(herd));
    }
    // Drops repeated herds and keeps the order given: 7, 7, 9 becomes 7, 9. A repeated herd would
    // otherwise be exchanged twice.
    for (qint64 herd : herds)
        if (!isNoHerdId(herd) && !chosen.contains(herd))
            chosen << herd;

    // the store's write lock is taken at once: a store busy with another writer
    // is waited for (the busy time-out) instead of failing when a read turns
    // into a write
    platform::sql::Transaction server(store.connection(), platform::sql::Transaction::Nested::Savepoint,
                                      platform::sql::Transaction::Begin::Immediate);
    platform::sql::Transaction local(db.connection());
    Exchange exchange(db, store);
    for (qint64 herd : chosen) {
        if (upload)
            exchange.upload(herd);
        exchange.download(herd, upload);
    }
    db.ensureReferenceData();
    // The text is built before the commits, so a failure while composing it comes before anything
    // is made permanent.
    const QString answer = exchange.answer();
    server.commit();
    local.commit();
    store.log(QStringLiteral("NorFor-synkronisering klar: %1 besättningar").arg(chosen.size()));
    return answer;
}

// Works on the local database only; the store keeps its feedstuffs, and a later download can bring
// them back.
void clearLocalDatabase(OfflineDatabase &db)
{
    platform::sql::Transaction unit(db.connection());
    Connection &c = db.sqlConnection();
    // The deletion marks are emptied as well. If they stayed, the next upload could delete in the
    // store what was marked here.
    for (const char *t : {"Ingredient", "HerdParameterValue", "HerdFeedStuff", "SyncDeletion"})
        c.exec(QStringLiteral("DELETE FROM %1").arg(quotedIdentifier(QString::fromLatin1(t))));
    db.refreshReferenceData();
    unit.commit();
}

} // namespace norforplan
