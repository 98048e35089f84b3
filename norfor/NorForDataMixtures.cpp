// The herd's feed mixtures in its feed history, rebuilt from the NorFor
// database; the resets of the FRC and OFC parameter selections.
#include "norfor/NorForDataMixtures.h"
#include "norfor/NorForDataModule.h"
#include "norfor/NorForDataSupport.h"

#include "CommonSql/DbDef.h"
#include "app/Globals.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Version.h"
#include "platform/sql/Sqlite.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace platform::ds;

namespace {

// Prepares, binds and executes in one call. A failure in either step becomes an EDatabaseError, so
// callers need no check of their own. The returned query stands before its first row, and a reader
// must call next() first.
QSqlQuery run(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw platform::EDatabaseError(platform::sql::queryFailureText(q));
    // Values go to the ? placeholders by position, so the list must follow the order of the
    // placeholders in the SQL text.
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw platform::EDatabaseError(platform::sql::queryFailureText(q));
    return q;
}

// Treats an invalid variant like an SQL NULL, so a column that was not read from the table counts
// as empty too.
bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

double limit100(double v) { return std::clamp(v, 0.0, 100.0); }

// A value of the herd feedstuffs that counts: present and not NorFor's missing value.
std::optional<double> norForValue(const QVariant &v)
{
    if (isNull(v))
        return std::nullopt;
    // Text that does not convert to a number is treated as missing rather than as 0.
    bool ok = false;
    const double x = v.toDouble(&ok);
    if (!ok || IsNanValue(x))
        return std::nullopt;
    return x;
}

// A row of rv_besblandhnf (or rv_bestabhnf) by column name, written back by rowid.
struct TRow {
    // Taken from the first result column, so a query passed to readRows must select rowid first.
    // writeRow finds the row again by it.
    QVariant rowid;
    // Keys are upper case; value() and set() convert the name they are given, so the case used in
    // the SQL or by a caller does not matter.
    QHash<QString, QVariant> values;
    QVariant value(const QString &c) const { return values.value(c.toUpper()); }
    void set(const QString &c, const QVariant &v) { values.insert(c.toUpper(), v); }
    bool null(const QString &c) const { return isNull(value(c)); }
};

// Reads the whole result into memory, so the caller can update or delete in the same table while
// it walks the rows.
QList<TRow> readRows(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QList<TRow> rows;
    QSqlQuery q = run(db, sql, values);
    while (q.next()) {
        TRow r;
        const QSqlRecord rec = q.record();
        r.rowid = q.value(0);
        // Starts at 1 because column 0 is the rowid, which is kept apart from the named values.
        for (int i = 1; i < rec.count(); ++i)
            r.values.insert(rec.fieldName(i).toUpper(), q.value(i));
        rows << r;
    }
    return rows;
}

// Updates just the listed columns. A listed column that was neither read nor set is bound as an
// invalid variant and so stored as NULL; the row must hold each column named here.
void writeRow(const QSqlDatabase &db, const QString &table, const TRow &row, const QStringList &columns)
{
    QStringList sets;
    QVariantList values;
    for (const QString &c : columns) {
        sets << c + QStringLiteral(" = ?");
        values << row.value(c);
    }
    // The rowid is bound last, matching its place in the WHERE clause after the SET placeholders.
    values << row.rowid;
    run(db, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(table, sets.join(QStringLiteral(", "))), values);
}

// What rebuildMixtureRows writes back for an ingredient. The key columns IDPNR, IDFODNR and
// IDINGRIDNT are left out, as they are set once by the INSERT.
const QStringList kIngredientColumns{
    QStringLiteral("AMOUNT"), QStringLiteral("MIXORDER"), QStringLiteral("BEFODNAMN"), QStringLiteral("IDFODERTYP"),
    QStringLiteral("ISMIXTURE"), QStringLiteral("DM_PCT"), QStringLiteral("NELP20"), QStringLiteral("CP"),
    QStringLiteral("AATP20"), QStringLiteral("PBVP20"), QStringLiteral("CA"), QStringLiteral("P"),
    QStringLiteral("NDF"), QStringLiteral("ST"), QStringLiteral("PRICE_KG"), QStringLiteral("ORGFOR"),
    QStringLiteral("PS"), QStringLiteral("PCHEM"), QStringLiteral("PCKRAV"), QStringLiteral("PCGRF"),
    QStringLiteral("PRGRFKG"), QStringLiteral("KDBETE")};

struct TIngredient {
    QString formattedId;
    int mixOrder = 0;
    bool isMixture = false;
    // Kept as read from the database; rebuildMixtureRows converts it and stores 0 when it is not a
    // number.
    QVariant amount;
};

// The direct ingredients of a mixture, in mixing order.
QList<TIngredient> openMixtureIngredients(const THerdMixtureContext &c, const QString &mixtureId)
{
    QList<TIngredient> out;
    // hfs1 is the ingredient and hfs2 the mixture it belongs to. Both are limited to the herd,
    // because the lookup goes by formatted id.
    QSqlQuery q = run(c.norFor,
                      QStringLiteral("SELECT hfs1.FormattedFeedStuffID, igt.MixOrder, hfs1.IsMixture, igt.Amount "
                                     "FROM Ingredient igt "
                                     "JOIN HerdFeedStuff hfs1 ON hfs1.FeedStuffID = igt.FeedStuffID "
                                     "JOIN HerdFeedStuff hfs2 ON hfs2.FeedStuffID = igt.FeedMixtureID "
                                     "WHERE hfs1.HerdID = ? AND hfs2.HerdID = ? AND hfs2.FormattedFeedStuffID = ? "
                                     "ORDER BY igt.MixOrder"),
                      {c.herdKey, c.herdKey, mixtureId});
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toInt(), q.value(2).toBool(), q.value(3)});
    return out;
}

// Roughage of a plain feed from its particle size and price.
void calcFeedRoughage(TRow &row)
{
    // An empty particle size counts as 0 here, while an empty price further down leaves PRGRFKG
    // empty instead of 0.
    const double ps = row.null(QStringLiteral("PS")) ? 0 : row.value(QStringLiteral("PS")).toDouble();
    const int pct = ForagePctByPs(ps);
    row.set(QStringLiteral("PCGRF"), double(pct));
    // The price is scaled by the roughage percentage: 50 % with a price of 1.20 gives 0.60.
    if (row.null(QStringLiteral("PRICE_KG")))
        row.set(QStringLiteral("PRGRFKG"), QVariant());
    else
        row.set(QStringLiteral("PRGRFKG"), pct * row.value(QStringLiteral("PRICE_KG")).toDouble() / 100);
}

// Fills the ingredient row's empty values from its herd feedstuff; false when there is none.
bool copyIngredientValues(const THerdMixtureContext &c, TRow &row, ClientDataSet *feeds)
{
    const QString id = row.value(QStringLiteral("IDINGRIDNT")).toString();
    // Locate also moves the cursor of feeds to the ingredient's record, and the field lambda below
    // reads from that record. No other Locate on feeds may come in between.
    if (!feeds || !feeds->Active() || !feeds->Locate(QStringLiteral("FormattedFeedStuffID"), id, loCaseInsensitive))
        return false;
    // A column the dataset does not have gives an invalid variant, which the code below handles
    // like an empty value.
    const auto field = [feeds](const char *name) -> QVariant {
        const Field *f = feeds->FindField(QString::fromLatin1(name));
        return f ? f->Value() : QVariant();
    };
    // Name, type and mixture flag are refreshed on each rebuild. The columns in the table below
    // are filled just where they are empty, so values already stored in the history survive.
    row.set(QStringLiteral("BEFODNAMN"), field("Name"));
    row.set(QStringLiteral("IDFODERTYP"), field("FeedTypeID"));
    row.set(QStringLiteral("ISMIXTURE"), field("IsMixture").toBool());
    struct Source {
        const char *column;
        const char *field;
        bool percent;
    };
    // Pairs a column of rv_besblandhnf with its field in the herd feedstuffs. The flag marks
    // percentages, which are held within 0 to 100 when copied.
    static const Source sources[] = {
        {"DM_PCT", "DM_pct", true},  {"NELP20", "NELp20", false}, {"CP", "CP", false},
        {"AATP20", "AATp20", false}, {"PBVP20", "PBVp20", false}, {"CA", "Ca", false},
        {"P", "P", false},           {"NDF", "NDF", false},       {"ST", "ST", false},
        {"PRICE_KG", "PriceActual_Kg", false}, {"ORGFOR", "OrgFor", true}, {"PS", "PS", false},
        {"PCHEM", "OwnCrop_pct", true}, {"PCKRAV", "Organic_pct", true}};
    for (const Source &s : sources) {
        const QString column = QString::fromLatin1(s.column);
        if (!row.null(column))
            continue;
        // A missing feedstuff value leaves the column empty, so a later rebuild can still fill it.
        const std::optional<double> v = norForValue(field(s.field));
        if (v)
            row.set(column, s.percent ? limit100(*v) : *v);
    }
    // An ingredient that is itself a mixture gets its roughage recalculated from its recipe each
    // time, replacing what was stored. If no recipe rows are found, the stored values stay.
    if (field("IsMixture").toBool()) {
        double share = 0, price = 0;
        if (CalcMixtureRoughage(c.norFor, id, c.herdKey, share, price)) {
            row.set(QStringLiteral("PCGRF"), share);
            row.set(QStringLiteral("PRGRFKG"), price);
        }
    } else if (row.null(QStringLiteral("PCGRF")) || row.null(QStringLiteral("PRGRFKG"))) {
        // Must come after the loop above, since it works from PS and PRICE_KG, which may just have
        // been filled. One empty value is enough to recalculate both.
        calcFeedRoughage(row);
    }
    // Decided once, while the column is empty; a stored value is kept even if the feed type
    // changes later.
    if (row.null(QStringLiteral("KDBETE")))
        row.set(QStringLiteral("KDBETE"), field("FeedTypeID").toInt() == 12);
    return true;
}

// The ingredient rows of one mixture in one period, rebuilt from the recipe.
void rebuildMixtureRows(const THerdMixtureContext &c, int period, const QString &mixtureId, ClientDataSet *feeds)
{
    // An empty recipe ends the work before the DELETE, so the stored ingredient rows remain as
    // they are.
    const QList<TIngredient> ingredients = openMixtureIngredients(c, mixtureId);
    if (ingredients.isEmpty())
        return;
    // only the ingredients no longer in the recipe go; a failure is an error
    QString sql = QStringLiteral("DELETE FROM rv_besblandhnf WHERE idpnr = ? AND idfodnr = ?");
    // Each ingredient adds one condition and one value, in step. With ingredients A and B the
    // statement deletes the mixture's rows whose id is neither A nor B, and the rows of A and B
    // keep their stored values.
    QVariantList values{period, mixtureId};
    for (const TIngredient &i : ingredients) {
        sql += QStringLiteral(" AND idingridnt <> ?");
        values << i.formattedId;
    }
    run(c.herd, sql, values);

    for (const TIngredient &i : ingredients) {
        const QList<TRow> found = readRows(
            c.herd,
            QStringLiteral("SELECT rowid, * FROM rv_besblandhnf WHERE idpnr = ? AND idfodnr = ? AND idingridnt = ?"),
            {period, mixtureId, i.formattedId});
        TRow row;
        if (found.isEmpty()) {
            run(c.herd, QStringLiteral("INSERT INTO rv_besblandhnf (IDPNR, IDFODNR, IDINGRIDNT) VALUES (?, ?, ?)"),
                {period, mixtureId, i.formattedId});
            // Reads the new row back to get its rowid and its columns. last_insert_rowid() belongs
            // to the connection, so no other insert may run on it between the INSERT and this
            // query.
            row = readRows(c.herd, QStringLiteral("SELECT rowid, * FROM rv_besblandhnf WHERE rowid = last_insert_rowid()"),
                           {})
                      .value(0);
        } else {
            row = found.first();
        }
        // An amount that is empty or not numeric is stored as 0; the ingredient row is kept all
        // the same.
        bool ok = false;
        const double amount = i.amount.toDouble(&ok);
        row.set(QStringLiteral("AMOUNT"), ok ? amount : 0.0);
        row.set(QStringLiteral("MIXORDER"), i.mixOrder);
        // The result is not needed: without a matching feedstuff the amount and mixing order are
        // still written, and the other columns go back as they were read.
        copyIngredientValues(c, row, feeds);
        writeRow(c.herd, QStringLiteral("rv_besblandhnf"), row, kIngredientColumns);
    }
}

// The mixture's own values from its ingredient rows; false (nothing changed) when
// no ingredient with dry matter has an amount.
bool calcMixtureValues(const THerdMixtureContext &c, TRow &history)
{
    // DM_PCT is used as a divisor below, so rows where it is zero or empty are left out here. They
    // then count neither in the total nor in the averages.
    const QList<TRow> rows = readRows(
        c.herd,
        QStringLiteral("SELECT rowid, IDINGRIDNT, AMOUNT, DM_PCT, PCHEM, PCKRAV, ORGFOR, PS, PRICE_KG, PCGRF, ISMIXTURE "
                       "FROM rv_besblandhnf WHERE idpnr = ? AND idfodnr = ? AND DM_PCT > 0"),
        {history.value(QStringLiteral("IDPNR")), history.value(QStringLiteral("IDFODNR"))});
    double total = 0;
    // The total must be known before the main loop, as the shares there are calculated against it.
    for (const TRow &r : rows)
        total += r.value(QStringLiteral("AMOUNT")).toDouble();
    double amountDM = 0, amountKg = 0, ownCrop = 0, organic = 0, orgFor = 0, ps = 0, priceSum = 0, pcgrf = 0,
           prgrf = 0;
    bool anyOrgFor = false, anyPs = false;
    for (const TRow &r : rows) {
        const double amount = r.value(QStringLiteral("AMOUNT")).toDouble();
        const double dm = r.value(QStringLiteral("DM_PCT")).toDouble();
        amountDM += amount;
        // Amounts are dry matter; this converts them to feed weight. 6 kg of dry matter at 30 % is
        // 20 kg of feed.
        amountKg += amount / dm * 100;
        ownCrop += amount * r.value(QStringLiteral("PCHEM")).toDouble() / 100;
        organic += amount * r.value(QStringLiteral("PCKRAV")).toDouble() / 100;
        // Without a positive total the shares below would divide by zero. The function returns
        // false after the loop in that case.
        if (total <= 0)
            continue;
        // Amounts of 6 and 4 give shares of 60 and 40.
        const double share = amount / (total / 100);   // % of the mixture's dry matter
        // The flag tells a calculated 0 from no value at all, which decides the fallback for
        // ORGFOR at the end. PS is handled the same way.
        if (!r.null(QStringLiteral("ORGFOR"))) {
            orgFor += r.value(QStringLiteral("ORGFOR")).toDouble() * share / 100;
            anyOrgFor = true;
        }
        if (!r.null(QStringLiteral("PS"))) {
            ps += r.value(QStringLiteral("PS")).toDouble() * share / 100;
            anyPs = true;
        }
        // Turns the price per kg of feed into a price per kg of dry matter, so it can be weighed
        // by dry matter shares: 1.50 at 30 % dry matter becomes 5.00.
        const double priceDM = r.value(QStringLiteral("PRICE_KG")).toDouble() / (dm / 100);
        priceSum += priceDM * share;
        // Percentage points this ingredient adds to the mixture's roughage. With 6 of 10 in
        // amount, a nested mixture with PCGRF 50 adds 30; a plain feed adds 60 if its PS is above
        // 6, otherwise 0.
        double roughage = 0;
        if (r.value(QStringLiteral("ISMIXTURE")).toBool())
            roughage = amount * r.value(QStringLiteral("PCGRF")).toDouble() / total;
        else
            roughage = (r.value(QStringLiteral("PS")).toDouble() > 6 ? amount * 100 : 0) / total;
        pcgrf += roughage;
        prgrf += priceDM * roughage / 100;
    }
    // all-zero amounts give no shares: nothing to store
    if (rows.isEmpty() || total <= 0 || amountDM <= 0 || amountKg <= 0)
        return false;
    // Dry matter per kg of feed. 6 kg at 30 % and 4 kg at 80 % weigh 20 + 5 = 25 kg, so the
    // fraction is 10 / 25 = 0.4 and DM_PCT becomes 40.
    const double dmFraction = amountDM / amountKg;
    history.set(QStringLiteral("DM_PCT"), limit100(dmFraction * 100));
    history.set(QStringLiteral("PCHEM"), limit100(ownCrop / amountDM * 100));
    history.set(QStringLiteral("PCKRAV"), limit100(organic / amountDM * 100));
    history.set(QStringLiteral("PCGRF"), limit100(pcgrf));
    // Back to a price per kg of feed. Dry matter prices of 5.00 and 2.50 with shares 60 and 40 sum
    // to 400, and 400 * 0.4 / 100 = 1.60.
    history.set(QStringLiteral("PRICE_KG"), priceSum * dmFraction / 100);
    history.set(QStringLiteral("PS"), anyPs ? QVariant(ps) : QVariant());
    // No division by 100 here, unlike PRICE_KG, because the percentage was already divided out
    // when prgrf was summed.
    history.set(QStringLiteral("PRGRFKG"), prgrf * dmFraction);
    // The same value on every rebuild: the ingredients' share when any has one, else the
    // roughage share (an empty share on one run would be refilled on the next).
    history.set(QStringLiteral("ORGFOR"), limit100(anyOrgFor ? orgFor : pcgrf));
    return true;
}

} // namespace

// Factors multiply on the way down: a feed making up 0.4 of a mixture that is 0.5 of the outer one
// counts as 0.2. Feeds with PS above 6 count as roughage, so share runs on a scale of 0 to 100,
// and price sums the price parts of those feeds. Nesting is also cut off by a level limit of 32.
bool CalcMixtureRoughage(const QSqlDatabase &norFor, const QString &formattedId, qint64 herdKey, double &share,
                         double &price)
{
    // Every level of ingredients below the mixture, each weighed by its share of
    // the mixture's dry matter; a recipe that contains itself is followed no further.
    const QString sql = QStringLiteral(
        "WITH RECURSIVE "
        "Totals AS (SELECT FeedMixtureID, SUM(Amount) AS Total FROM Ingredient GROUP BY FeedMixtureID), "
        "BasicFeedStuff AS ("
        "  SELECT hfs2.FormattedFeedStuffID AS FormattedFeedMixtureID, hfs1.FormattedFeedStuffID AS FormattedFeedStuffID,"
        "         hfs1.IsMixture AS IsMixture, hfs1.FeedStuffID AS FeedStuffID,"
        "         CASE WHEN t.Total > 0 THEN igt.Amount / t.Total ELSE 0 END AS MixFactor,"
        "         (SELECT v.Value FROM HerdParameterValue v WHERE v.FeedStuffID = hfs1.FeedStuffID"
        "          AND v.FSTParameterID = 'PS') AS PS"
        "  FROM Ingredient igt"
        "  JOIN HerdFeedStuff hfs1 ON hfs1.FeedStuffID = igt.FeedStuffID"
        "  JOIN HerdFeedStuff hfs2 ON hfs2.FeedStuffID = igt.FeedMixtureID"
        "  JOIN Totals t ON t.FeedMixtureID = igt.FeedMixtureID"
        "  WHERE hfs2.HerdID = :HerdId AND hfs2.IsMixture = 1), "
        "FeedStuff AS (SELECT *, CASE WHEN PS > 6 THEN 100 ELSE 0 END AS RoughagePct FROM BasicFeedStuff), "
        "MixDetails(FormattedFeedStuffID, FeedStuffID, IsMixture, MixFactor, RoughagePct, MixLevel, Path) AS ("
        "  SELECT FormattedFeedStuffID, FeedStuffID, IsMixture, MixFactor, RoughagePct, 0,"
        "         '|' || FormattedFeedMixtureID || '|' || FormattedFeedStuffID || '|'"
        "  FROM FeedStuff WHERE FormattedFeedMixtureID = :FormattedFeedStuffID"
        "  UNION ALL"
        "  SELECT f.FormattedFeedStuffID, f.FeedStuffID, f.IsMixture, f.MixFactor * md.MixFactor, f.RoughagePct,"
        "         md.MixLevel + 1, md.Path || f.FormattedFeedStuffID || '|'"
        "  FROM FeedStuff f JOIN MixDetails md ON f.FormattedFeedMixtureID = md.FormattedFeedStuffID"
        "  WHERE md.IsMixture = 1 AND md.MixLevel < 32"
        "    AND instr(md.Path, '|' || f.FormattedFeedStuffID || '|') = 0), "
        "MixResult AS ("
        "  SELECT FeedStuffID, MixFactor, RoughagePct FROM MixDetails WHERE IsMixture = 0"
        "  UNION ALL"
        "  SELECT h.FeedStuffID, 0, CASE WHEN (SELECT v.Value FROM HerdParameterValue v WHERE v.FeedStuffID ="
        "         h.FeedStuffID AND v.FSTParameterID = 'PS') > 6 THEN 100 ELSE 0 END"
        "  FROM HerdFeedStuff h WHERE h.HerdID = :HerdId2 AND h.FormattedFeedStuffID = :FormattedFeedStuffID2"
        "    AND h.IsMixture = 0), "
        "Result AS (SELECT r.MixFactor, r.RoughagePct, (SELECT v.Value FROM HerdParameterValue v"
        "           WHERE v.FeedStuffID = r.FeedStuffID AND v.FSTParameterID = 'Price_kg') AS Price_kg"
        "           FROM MixResult r) "
        "SELECT COUNT(*), SUM(RoughagePct * MixFactor), SUM(Price_kg * RoughagePct * MixFactor / 100) FROM Result");
    QSqlQuery q(norFor);
    if (!q.prepare(sql))
        throw platform::EDatabaseError(platform::sql::queryFailureText(q));
    // Herd key and feed id are bound under two names each: one pair for the walk through the
    // recipe, the other for the branch that looks up the feed itself.
    q.bindValue(QStringLiteral(":HerdId"), herdKey);
    q.bindValue(QStringLiteral(":FormattedFeedStuffID"), formattedId);
    q.bindValue(QStringLiteral(":HerdId2"), herdKey);
    q.bindValue(QStringLiteral(":FormattedFeedStuffID2"), formattedId);
    if (!q.exec())
        throw platform::EDatabaseError(platform::sql::queryFailureText(q));
    // An aggregate without GROUP BY returns one row even over nothing, so the count is what shows
    // that no feed was found. share and price are then left untouched.
    if (!q.next() || q.value(0).toInt() == 0)
        return false;
    share = q.value(1).toDouble();
    // SUM gives NULL when none of the feeds has a price, which becomes 0 here.
    price = q.value(2).toDouble();
    return true;
}

// Walks the feed history of the periods marked kdnorfor = 1. Mixtures get their ingredient rows
// rebuilt and their own values recalculated; plain feeds just have empty roughage values filled
// in. Database failures leave as exceptions, so a normal return is true.
bool RebuildHerdMixtures(const THerdMixtureContext &c)
{
    // Stays inactive when the context has no open client dataset. The mixtures are then still
    // rebuilt from their recipes, but without copying feedstuff values.
    ClientDataSet feeds;
    if (auto *list = dynamic_cast<ClientDataSet *>(c.herdFeedStuffs); list && list->Active())
        norfordata::CloneFor(feeds, *list, QStringLiteral("FormattedFeedStuffID"));
    QList<TRow> history = readRows(
        c.herd,
        QStringLiteral("SELECT rowid, * FROM rv_bestabhnf WHERE EXISTS(SELECT 1 FROM rv_bespm bpm "
                       "WHERE bpm.idpnr = rv_bestabhnf.idpnr AND bpm.kdnorfor = 1) ORDER BY IDPNR, IDFODNR"),
        {});
    for (TRow &row : history) {
        if (row.value(QStringLiteral("ISMIXTURE")).toBool()) {
            // Comes before calcMixtureValues, which reads the ingredient rows back from the table.
            // Nested mixtures take their values from the NorFor side and not from other history
            // rows, so the order of the history does not affect the result.
            rebuildMixtureRows(c, row.value(QStringLiteral("IDPNR")).toInt(), row.value(QStringLiteral("IDFODNR")).toString(),
                               feeds.Active() ? &feeds : nullptr);
            // When it returns false the history row keeps its former values.
            if (calcMixtureValues(c, row))
                writeRow(c.herd, QStringLiteral("rv_bestabhnf"), row,
                         {QStringLiteral("DM_PCT"), QStringLiteral("PCHEM"), QStringLiteral("PCKRAV"),
                          QStringLiteral("PCGRF"), QStringLiteral("PRICE_KG"), QStringLiteral("PS"),
                          QStringLiteral("PRGRFKG"), QStringLiteral("ORGFOR")});
            continue;
        }
        bool changed = false;
        // A feed without a price keeps PRGRFKG empty and therefore passes through here on every
        // rebuild.
        if (row.null(QStringLiteral("PCGRF")) || row.null(QStringLiteral("PRGRFKG"))) {
            calcFeedRoughage(row);
            changed = true;
        }
        // Placed after the roughage step so that a PCGRF calculated just now can serve as the
        // value. An ORGFOR already stored is not replaced.
        if (row.null(QStringLiteral("ORGFOR")) && !row.null(QStringLiteral("PCGRF"))) {
            row.set(QStringLiteral("ORGFOR"), row.value(QStringLiteral("PCGRF")));
            changed = true;
        }
        if (changed)
            writeRow(c.herd, QStringLiteral("rv_bestabhnf"), row,
                     {QStringLiteral("PCGRF"), QStringLiteral("PRGRFKG"), QStringLiteral("ORGFOR")});
    }
    return true;
}

// Returns true when the rebuild ran, and false when the structure is at 6.36 or later and nothing
// forced it.
bool UpdateHerdMixtures(const THerdMixtureContext &context, bool forced, const QString &structureVersion)
{
    if (forced || platform::sql::compareVersions(structureVersion, QStringLiteral("6.36")) < 0)
        return RebuildHerdMixtures(context);
    return false;
}

void UpdateCurrentHerdMixtures(bool forced)
{
    // Does nothing, without an error, while no herd is connected or the NorFor data or globals are
    // not there yet.
    if (!DbGlobals || !DbGlobals->CurBesConnection || !NorForData || !Globals)
        return;
    THerdMixtureContext c;
    c.herd = DbGlobals->CurBesConnection->database();
    c.norFor = NorForData->NorForConnection();
    c.herdKey = Globals->HerdKey();
    c.herdFeedStuffs = &NorForData->cdsHerdFeedStuffs;
    UpdateHerdMixtures(c, forced, DbGlobals->DbVersion);
}

// ---------------------------------------------------------------------------

namespace {

// Replaces the stored rows of one group and report with the parameters of the named set. The FRC
// and OFC resets share it and differ in datasets, id field, filter and KDCALC value.
bool resetReportDefinition(ClientDataSet &parameters, ClientDataSet &settings, const QString &idField,
                           const QSqlDatabase &herd, const QString &setName, int group, int report,
                           bool standardOnly, const QVariant &kdcalc)
{
    ClientDataSet params, setting;
    norfordata::CloneFor(params, parameters, QStringLiteral("FRCParameterTypeID;SortOrder"));
    norfordata::CloneFor(setting, settings, QStringLiteral("SetName"));
    // Checked before the DELETE, so an unknown set name returns false and leaves the stored
    // selection as it was.
    if (!setting.Locate(QStringLiteral("SetName"), setName, loCaseInsensitive))
        return false;
    // the set's rows by parameter
    QHash<QString, std::pair<bool, QVariant>> rows;
    // Goes through the whole dataset and compares the name again, since the Locate above just
    // proves that the set exists.
    for (setting.First(); !setting.Eof(); setting.Next()) {
        if (setting.FieldByName(QStringLiteral("SetName")).AsString().compare(setName, Qt::CaseInsensitive) != 0)
            continue;
        const Field *sortOrder = setting.FindField(QStringLiteral("SortOrder"));
        // Keyed by upper-case id to match the lookup below. If a parameter occurs twice in the
        // set, the later row replaces the earlier one.
        rows.insert(setting.FieldByName(idField).AsString().toUpper(),
                    {setting.FieldByName(QStringLiteral("Standard")).AsBoolean(),
                     sortOrder ? sortOrder->Value() : QVariant()});
    }
    run(herd, QStringLiteral("DELETE FROM rv_rappdefnf WHERE IDGROUP = ? AND IDREPORT = ?"), {group, report});
    int position = 0;
    // The walk follows the parameter list, not the set, so a parameter in the set but missing from
    // the list gets no row.
    for (params.First(); !params.Eof(); params.Next()) {
        const QString id = params.FieldByName(idField).AsString();
        const auto it = rows.constFind(id.toUpper());
        // With standardOnly, parameters of the set not marked Standard are left out as well.
        if (it == rows.constEnd() || (standardOnly && !it->first))
            continue;
        // the setting's own sort order where it has one, else the walk's position
        const QVariant sortOrder = it->second.isNull() ? QVariant(position) : it->second;
        // Counts each selected parameter, including those with a sort order of their own. Sort
        // orders of 5, none, 7, none are stored as 5, 1, 7, 3.
        ++position;
        QSqlQuery q(herd);
        q.prepare(QStringLiteral("INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID, MINVALUE, MAXVALUE, "
                                 "KDCALC) VALUES (?, ?, ?, ?, NULL, NULL, ?)"));
        q.addBindValue(group);
        q.addBindValue(report);
        q.addBindValue(sortOrder);
        q.addBindValue(id);
        q.addBindValue(kdcalc);
        q.exec();   // a row that cannot be stored is skipped
    }
    return true;
}

} // namespace

bool ResetFrcReportDefinition(TNorForData &data, const QSqlDatabase &herd, const QString &setName, int group,
                              int report, bool standardOnly)
{
    // KDCALC is set to true for the standard selection and left NULL for the full set.
    return resetReportDefinition(data.cdsFRCParameter, data.cdsFRCParameterSetting, QStringLiteral("FRCParameterID"),
                                 herd, setName, group, report, standardOnly,
                                 standardOnly ? QVariant(true) : QVariant());
}

bool ResetOfcReportDefinition(TNorForData &data, const QSqlDatabase &herd, const QString &setName, int group,
                              int report)
{
    // The OFC reset has no full variant: it takes just the Standard parameters and leaves KDCALC
    // NULL.
    return resetReportDefinition(data.cdsOFCParameter, data.cdsOFCParameterSetting, QStringLiteral("OFCParameterID"),
                                 herd, setName, group, report, true, QVariant());
}
