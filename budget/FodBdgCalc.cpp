/*
 * Works out how much of each feed a budget needs per month and how the counted stock covers it.
 * CalculateBudget runs the steps in one transaction and a fixed order: RefreshIngredients copies
 * the mixtures that the need statement splits, ComputeNeed and StoreNeed fill rv_besfbf,
 * CalculateSupply reads those stored needs and writes the stock beside them, and StampCalculated
 * records the time. Month 1 is the month of the budget's first day, and month n sits at index n -
 * 1 of the arrays. An empty month value means no figure and is kept apart from 0, down to NULL in
 * the database.
 */
#include "budget/FodBdgCalc.h"

#include "Qlmst/QlmstDerived.h"
#include "norforplan/OfflineQueries.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FlagGuard.h"
#include "platform/sql/Transaction.h"
#include "platform/sql/Sqlite.h"

#include <QDateTime>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <map>

namespace fodbdg {

namespace {

// Shared by all TFodBdgCalc objects, so a run for one herd also blocks a run for another.
bool g_busy = false;

std::optional<double> OptionalDouble(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return v.toDouble();
}

QVariant ToVariant(const std::optional<double> &v) { return v ? QVariant(*v) : QVariant(); }

// "prefix1 sep prefix2 ... prefix13", each item made by the function from its month number.
template <typename F>
QString MonthList(F item, const QString &separator = QStringLiteral(", "))
{
    QStringList parts;
    for (int m = 1; m <= kMaxMonths; ++m)
        parts << item(QString::number(m));
    return parts.join(separator);
}

// Plan days per ration and month: one row per ration with d1 ... d13.
QString PlanDaysCte(const QString &name, const QString &column)
{
    // Counts the budget days that each plan row covers, per ration and month, then turns the
    // months into columns. With a budget from 1 January, a plan row from 20 January to 10 February
    // gives d1 = 12 and d2 = 10, while the other months stay NULL. Two plan rows of one ration
    // that overlap count the shared days twice, and days outside the budget drop out because calm
    // holds only budget days.
    return name + QStringLiteral("_days AS (SELECT p.") + column + QStringLiteral(" AS id, c.m AS m, COUNT(*) AS n "
           "FROM rv_besfbplan p JOIN calm c ON c.d BETWEEN date(p.DAFOM) AND date(p.DATOM) "
           "WHERE p.IDFB = (SELECT idfb FROM b) AND p.") + column + QStringLiteral(" IS NOT NULL GROUP BY p.")
           + column + QStringLiteral(", c.m),\n")
         + name + QStringLiteral(" AS (SELECT id, ")
         + MonthList([](const QString &m) { return QStringLiteral("SUM(CASE WHEN m = ") + m + QStringLiteral(" THEN n END) AS d") + m; })
         + QStringLiteral(" FROM ") + name + QStringLiteral("_days GROUP BY id)");
}

// Builds the whole need calculation as one SQL statement with a single parameter, the budget id. A
// feed's need is the amount per animal times the animals times the plan days, summed per kind and
// month, with mixtures split into ingredients and the waste percentage added. Rows come back for
// each kind and once more as kind 0, the sum over the kinds; a feed whose total is not above 0
// gives no row.
QString NeedStatement()
{
    // the first-calver level of the two dry-cow columns
    const QString firstCalverLevel = QStringLiteral("CASE q.IDQLMSTK WHEN %1 THEN q.VIGIVAKGTS2 ELSE q.VIGIVAKGTS3 END")
                                         .arg(kLowPregnantColumn);
    // The two dry-cow columns blend level 1 with the first-calver level by the percentage PCFK:
    // with 10 and 6 kg and PCFK 25 the amount is 7.5 + 1.5 = 9 kg. KDFKIKO 1 takes level 1 alone,
    // and two empty levels give NULL instead of 0. The other columns use the mean level. The arg()
    // calls replace markers one after another, so firstCalverLevel must have no marker left when
    // it is inserted.
    const QString typeAmount = QStringLiteral(
        "CASE WHEN q.IDQLMSTK IN (%1, %2) THEN "
        "  CASE WHEN COALESCE(t.KDFKIKO, 0) = 1 THEN q.VIGIVAKGTS1 "
        "  WHEN q.VIGIVAKGTS1 IS NULL AND %3 IS NULL "
        "  THEN NULL "
        // an empty level counts as 0 in its own term only
        "  ELSE COALESCE(q.VIGIVAKGTS1, 0) * (100 - COALESCE(t.PCFK, 0)) / 100.0 "
        "     + COALESCE(%3, 0) * COALESCE(t.PCFK, 0) / 100.0 END "
        "ELSE q.VIGIVAKGTS%4 END").arg(kLowPregnantColumn).arg(kCloseUpColumn).arg(firstCalverLevel).arg(qlmst::kMeanLevel);
    // Column k of a young-stock ration takes amount k; a column number outside 1 to 12 matches no
    // branch and gives NULL, which SUM ignores.
    QString youngAmount = QStringLiteral("CASE k.IDUDFSTK");
    for (int i = 1; i <= 12; ++i)
        youngAmount += QStringLiteral(" WHEN %1 THEN f.VIGIVAKGTS%1").arg(i);
    youngAmount += QStringLiteral(" END");
    const QString days = MonthList([](const QString &m) { return QStringLiteral("dp.d") + m; });
    // cal lists the budget's days one by one and is empty when a date is missing or the dates are
    // reversed. calm numbers their months: from 15 November 2023, 3 February 2024 is 12 + 2 - 11 +
    // 1 = month 4. res follows mixtures through three levels and multiplies the shares, so 0.5 of
    // a mixture holding 0.4 of a feed gives 0.2; anything nested deeper stays as the third-level
    // ingredient. allr joins by position, so qr and ur must keep the same column order, and UNION
    // ALL keeps equal rows so that both count. A PCSPILL of 5 gives the factor 1.05.
    return QStringLiteral("WITH RECURSIVE\n"
           "b AS (SELECT IDFB AS idfb, date(DAFOM) AS s, date(DATOM) AS e FROM rv_besfb WHERE IDFB = ?),\n"
           "cal(d) AS (SELECT s FROM b WHERE s IS NOT NULL AND e IS NOT NULL AND s <= e "
           "  UNION ALL SELECT date(cal.d, '+1 day') FROM cal, b WHERE cal.d < b.e),\n"
           "calm AS (SELECT cal.d AS d, (CAST(substr(cal.d, 1, 4) AS INTEGER) - CAST(substr(b.s, 1, 4) AS INTEGER)) * 12 "
           "  + CAST(substr(cal.d, 6, 2) AS INTEGER) - CAST(substr(b.s, 6, 2) AS INTEGER) + 1 AS m FROM cal, b),\n")
         + PlanDaysCte(QStringLiteral("qp"), QStringLiteral("IDQLMST")) + QStringLiteral(",\n")
         + PlanDaysCte(QStringLiteral("up"), QStringLiteral("IDUDFST")) + QStringLiteral(",\n"
           "mix AS (SELECT x.IDFODNR AS mx, x.IDINGRIDNT AS ing, SUM(x.AMOUNT) * 1.0 / "
           "  (SELECT SUM(y.AMOUNT) FROM rv_besblandnf y WHERE y.IDFODNR = x.IDFODNR) AS sh "
           "  FROM rv_besblandnf x GROUP BY x.IDFODNR, x.IDINGRIDNT),\n"
           "feeds AS (SELECT IDFODNR AS f FROM rv_besqlm WHERE IDQLMST IN (SELECT id FROM qp) "
           "  UNION SELECT IDFODNR FROM rv_besudff WHERE IDUDFST IN (SELECT id FROM up)),\n"
           "res AS (SELECT fe.f AS f, COALESCE(m3.ing, m2.ing, m1.ing, fe.f) AS r, "
           "  CASE WHEN m3.mx IS NOT NULL THEN m3.sh * m2.sh * m1.sh WHEN m2.mx IS NOT NULL THEN m2.sh * m1.sh "
           "  WHEN m1.mx IS NOT NULL THEN m1.sh ELSE 1.0 END AS fac "
           "  FROM feeds fe LEFT JOIN mix m1 ON m1.mx = fe.f LEFT JOIN mix m2 ON m2.mx = m1.ing "
           "  LEFT JOIN mix m3 ON m3.mx = m2.ing),\n"
           "qr AS (SELECT 1 AS kind, r.r AS fod, (") + typeAmount + QStringLiteral(") * r.fac AS a, k.ANDJUR AS n, ") + days
         + QStringLiteral(" FROM rv_besqlm q JOIN qp dp ON dp.id = q.IDQLMST JOIN rv_bestyp t ON t.IDQLMST = q.IDQLMST "
           "  JOIN rv_bestypk k ON k.IDQLMST = q.IDQLMST AND k.IDQLMSTK = q.IDQLMSTK "
           "  JOIN FbQlmstCalculated fc ON fc.idqlmst = q.IDQLMST AND fc.kdcalc = 1 "
           "  JOIN res r ON r.f = q.IDFODNR),\n"
           "ur AS (SELECT u.KDDJTYP AS kind, r.r AS fod, (") + youngAmount + QStringLiteral(") * r.fac AS a, k.ANDJUR AS n, ") + days
         + QStringLiteral(" FROM rv_besudff f JOIN up dp ON dp.id = f.IDUDFST JOIN rv_besudf u ON u.IDUDFST = f.IDUDFST "
           "  JOIN rv_besudfk k ON k.IDUDFST = f.IDUDFST "
           "  JOIN FbUdFstCalculated fc ON fc.idudfst = f.IDUDFST AND fc.kdcalc = 1 "
           "  JOIN res r ON r.f = f.IDFODNR),\n"
           "allr AS (SELECT * FROM qr UNION ALL SELECT * FROM ur),\n"
           "g AS (SELECT kind, fod, ")
         + MonthList([](const QString &m) { return QStringLiteral("SUM(a * n * d") + m + QStringLiteral(") AS s") + m; })
         + QStringLiteral(" FROM allr GROUP BY kind, fod),\n"
           "sp AS (SELECT fods.fod AS fod, (100.0 + COALESCE((SELECT x.PCSPILL FROM rv_besfbf x WHERE x.IDFB = (SELECT idfb FROM b) "
           "  AND x.KDDJTYP = 0 AND x.IDFODNR = fods.fod), 0)) / 100.0 AS f FROM (SELECT DISTINCT fod FROM g) fods),\n"
           "pk AS (SELECT g.kind AS kind, g.fod AS fod, ")
         + MonthList([](const QString &m) { return QStringLiteral("g.s") + m + QStringLiteral(" * sp.f AS n") + m; })
         + QStringLiteral(", (") + MonthList([](const QString &m) { return QStringLiteral("COALESCE(g.s") + m + QStringLiteral(", 0)"); }, QStringLiteral(" + "))
         + QStringLiteral(") * sp.f AS tot FROM g JOIN sp ON sp.fod = g.fod WHERE g.kind IS NOT NULL),\n"
           "p0 AS (SELECT 0 AS kind, g.fod AS fod, ")
         + MonthList([](const QString &m) { return QStringLiteral("SUM(g.s") + m + QStringLiteral(") * MAX(sp.f) AS n") + m; })
         + QStringLiteral(" FROM g JOIN sp ON sp.fod = g.fod GROUP BY g.fod)\n"
           "SELECT kind, fod, ") + MonthList([](const QString &m) { return QStringLiteral("n") + m; })
         + QStringLiteral(", tot FROM pk WHERE tot > 0\n"
           "UNION ALL SELECT kind, fod, ") + MonthList([](const QString &m) { return QStringLiteral("n") + m; })
         + QStringLiteral(", tot FROM (SELECT p0.*, ")
         + MonthList([](const QString &m) { return QStringLiteral("COALESCE(n") + m + QStringLiteral(", 0)"); }, QStringLiteral(" + "))
         + QStringLiteral(" AS tot FROM p0) WHERE tot > 0");
}

QDate SqlDate(const QVariant &v)
{
    if (v.isNull())
        return {};
    // Only the first ten characters are read, so a stored date followed by a time still parses;
    // NULL or unreadable text gives an invalid date.
    const QString text = v.toString();
    return QDate::fromString(text.left(10), Qt::ISODate);
}

} // namespace

TBudgetPeriod ReadBudgetPeriod(TSqlConnection &herd, int idfb)
{
    // An unknown budget leaves the period as constructed, so callers test isSet() before they use
    // the dates.
    TBudgetPeriod p;
    QSqlQuery q = herd.query(QStringLiteral("SELECT DAFOM, DATOM FROM rv_besfb WHERE IDFB = ?"), {idfb});
    if (q.next()) {
        p.from = SqlDate(q.value(0));
        p.to = SqlDate(q.value(1));
    }
    return p;
}

TFodBdgCalc::TFodBdgCalc(TSqlConnection &herd, QSqlDatabase norFor, qint64 herdKey)
    : herd_(herd), norFor_(norFor), herdKey_(herdKey)
{
}

bool TFodBdgCalc::Busy() { return g_busy; }

bool TFodBdgCalc::CalculateBudget(int idfb, bool supplyOnly)
{
    if (g_busy)
        return false;
    if (!ReadBudgetPeriod(herd_, idfb).isSet())
        return false;
    // The flag is raised before OnRunStarting, so a handler that asks for another calculation gets
    // false instead of a nested run. The guard lowers it again on return or exception.
    platform::FlagGuard busy(g_busy);
    if (OnRunStarting)
        OnRunStarting();
    platform::sql::Transaction run(herd_);
    // Supply alone works on the needs already stored in rv_besfbf. In a full run the ingredients
    // must come first because the need statement reads rv_besblandnf, and the need must be stored
    // before the supply reads it.
    if (!supplyOnly) {
        RefreshIngredients();
        StoreNeed(idfb, ComputeNeed(idfb));
    }
    CalculateSupply(idfb);
    StampCalculated(idfb);
    run.commit();
    return true;
}

// Replaces the herd's copy of the mixture recipes, translating NorFor's numeric feed ids to the
// formatted ids that the ration tables use.
void TFodBdgCalc::RefreshIngredients()
{
    struct TIngredientRow {
        QString mixture, ingredient;
        QVariant amount;
        int order = 0;
    };
    // Read everything from the NorFor database before the herd table is touched.
    std::map<qint64, QString> formatted;
    {
        QSqlQuery q(norFor_);
        if (!q.exec(QStringLiteral("SELECT FeedStuffID, FormattedFeedStuffID FROM HerdFeedStuff")))
            throw platform::EDatabaseError(platform::sql::queryFailureText(q));
        while (q.next())
            formatted[q.value(0).toLongLong()] = q.value(1).toString();
    }
    std::vector<TIngredientRow> rows;
    QSqlQuery q = norforplan::FindIngredients(norFor_, QString::number(herdKey_));
    while (q.next()) {
        const auto mixture = formatted.find(q.value(0).toLongLong());
        const auto ingredient = formatted.find(q.value(1).toLongLong());
        // A row whose mixture or ingredient has no formatted id could not be matched with a ration
        // feed, so it is left out. The shares in the need statement are then taken over the
        // ingredients that remain.
        if (mixture == formatted.end() || ingredient == formatted.end())
            continue;
        rows.push_back({mixture->second, ingredient->second, q.value(2), q.value(3).toInt()});
    }
    // Orders by mixture and then by place in the mixture; the stable sort keeps rows with the same
    // place in the order they were read.
    std::stable_sort(rows.begin(), rows.end(), [](const TIngredientRow &a, const TIngredientRow &b) {
        return a.mixture != b.mixture ? a.mixture < b.mixture : a.order < b.order;
    });
    // Empties the table for all mixtures, not just those of this budget, so recipes deleted in
    // NorFor disappear here too.
    herd_.exec(QStringLiteral("DELETE FROM rv_besblandnf"));
    for (const TIngredientRow &r : rows)
        herd_.exec(QStringLiteral("INSERT INTO rv_besblandnf (IDFODNR, IDINGRIDNT, AMOUNT, MIXORDER) VALUES (?, ?, ?, ?)"),
                   {r.mixture, r.ingredient, r.amount, r.order});
}

std::vector<TNeedRow> TFodBdgCalc::ComputeNeed(int idfb)
{
    // The text depends on constants only, so it is built once and the budget id is bound for each
    // call.
    static const QString statement = NeedStatement();
    std::vector<TNeedRow> rows;
    QSqlQuery q = herd_.query(statement, {idfb});
    while (q.next()) {
        TNeedRow row;
        row.kind = q.value(0).toInt();
        row.idfodnr = q.value(1).toString();
        // Column 0 is the kind and column 1 the feed, so the 13 months fill columns 2 to 14 and
        // the total is column 15. A change to the statement's column list must be followed here.
        for (int m = 0; m < kMaxMonths; ++m)
            row.months[size_t(m)] = OptionalDouble(q.value(2 + m));
        row.total = q.value(2 + kMaxMonths).toDouble();
        rows.push_back(std::move(row));
    }
    return rows;
}

// Updates rows in place rather than deleting them all, because kind 0 rows also hold PCSPILL,
// which the need statement reads on the next run. Only feeds that are no longer needed lose their
// row, and their percentage with it.
void TFodBdgCalc::StoreNeed(int idfb, const std::vector<TNeedRow> &rows)
{
    QSet<QPair<int, QString>> wanted;
    for (const TNeedRow &r : rows)
        wanted.insert({r.kind, r.idfodnr});
    // The stale keys are collected first and deleted after the query has gone out of scope, so no
    // row is removed from a table still being read.
    std::vector<QPair<int, QString>> stale;
    {
        QSqlQuery q = herd_.query(QStringLiteral("SELECT KDDJTYP, IDFODNR FROM rv_besfbf WHERE IDFB = ?"), {idfb});
        while (q.next()) {
            QPair<int, QString> key{q.value(0).toInt(), q.value(1).toString()};
            if (!wanted.contains(key))
                stale.push_back(key);
        }
    }
    for (const auto &key : stale)
        herd_.exec(QStringLiteral("DELETE FROM rv_besfbf WHERE IDFB = ? AND KDDJTYP = ? AND IDFODNR = ?"),
                   {idfb, key.first, key.second});
    // ON CONFLICT needs a unique key on exactly IDFB, KDDJTYP and IDFODNR. The update names only
    // the need columns, so the others in an existing row keep their values.
    static const QString upsert =
        QStringLiteral("INSERT INTO rv_besfbf (IDFB, KDDJTYP, IDFODNR, ")
        + MonthList([](const QString &m) { return QStringLiteral("VIGIVAKGTSSUM") + m; })
        + QStringLiteral(", VIGIVAKGTSTOTAL) VALUES (?, ?, ?, ")
        + MonthList([](const QString &) { return QStringLiteral("?"); })
        + QStringLiteral(", ?) ON CONFLICT (IDFB, KDDJTYP, IDFODNR) DO UPDATE SET ")
        + MonthList([](const QString &m) { return QStringLiteral("VIGIVAKGTSSUM") + m + QStringLiteral(" = excluded.VIGIVAKGTSSUM") + m; })
        + QStringLiteral(", VIGIVAKGTSTOTAL = excluded.VIGIVAKGTSTOTAL");
    for (const TNeedRow &r : rows) {
        QVariantList values{idfb, r.kind, r.idfodnr};
        for (const auto &v : r.months)
            values << ToVariant(v);
        values << r.total;
        herd_.exec(upsert, values);
    }
}

// Gives each stock count in the budget period the days it applies to: until the day before the
// feed's next count, or the budget's last day if none follows. In a budget ending 30 April, counts
// on 10 January and 5 March give 10 January to 4 March and 5 March to 30 April. The next count may
// lie after the budget, so an interval can run past its end. Only feeds with a kind 0 row are
// included, so the need must be stored first.
std::vector<TInventoryInterval> TFodBdgCalc::InventoryIntervals(int idfb)
{
    std::vector<TInventoryInterval> result;
    const TBudgetPeriod period = ReadBudgetPeriod(herd_, idfb);
    if (!period.isSet())
        return result;
    QSqlQuery q = herd_.query(QStringLiteral(
        "SELECT i.IDFODNR, date(i.DAINV), "
        "  COALESCE((SELECT date(MIN(date(n.DAINV)), '-1 day') FROM rv_besfodinv n "
        "            WHERE n.IDFODNR = i.IDFODNR AND date(n.DAINV) > date(i.DAINV)), date(b.DATOM)), i.VIFODKGTS "
        "FROM rv_besfodinv i JOIN rv_besfb b ON b.IDFB = ? "
        "WHERE date(i.DAINV) BETWEEN date(b.DAFOM) AND date(b.DATOM) "
        "  AND EXISTS (SELECT 1 FROM rv_besfbf f WHERE f.IDFB = b.IDFB AND f.KDDJTYP = 0 AND f.IDFODNR = i.IDFODNR) "
        "ORDER BY i.IDFODNR, date(i.DAINV)"), {idfb});
    while (q.next()) {
        TInventoryInterval iv;
        iv.idfodnr = q.value(0).toString();
        iv.from = SqlDate(q.value(1));
        iv.to = SqlDate(q.value(2));
        iv.startMonth = MonthNumber(period.from, iv.from);
        iv.endMonth = MonthNumber(period.from, iv.to);
        iv.kgDm = q.value(3).toDouble();
        result.push_back(std::move(iv));
    }
    return result;
}

// Follows one feed's stock month by month, so the intervals must belong to that feed and be sorted
// by date. A count of 100 kg on 11 January with a need of 31 kg leaves 100 - 31 * 21 / 31 = 79 kg
// at the month's end, and a February need of 28 kg then leaves 51. The stock may go below 0, which
// shows the shortage.
TSupply ComputeSupply(const QDate &from, const QDate &to, const TMonthValues &need,
                      const std::vector<TInventoryInterval> &intervals)
{
    TSupply s;
    double balance = 0;
    bool covered = false;
    const int months = MonthCount(from, to);
    for (int n = 1; n <= months; ++n) {
        const QDate first = MonthFirstDay(from, to, n);
        const QDate last = MonthLastDay(from, to, n);
        const double monthDays = double(first.daysTo(last) + 1);
        const double needN = need[size_t(n - 1)].value_or(0.0);
        bool any = false;
        for (const TInventoryInterval &iv : intervals) {
            if (iv.startMonth > n || n > iv.endMonth)
                continue;
            any = true;
            const QDate sDay = std::max(iv.from, first);
            const QDate eDay = std::min(iv.to, last);
            const double days = double(sDay.daysTo(eDay) + 1);
            const double t = needN * days / monthDays;
            // A new count replaces the running stock, while a continuing interval draws on the
            // previous month's. When one month holds the end of an old interval and the start of a
            // new one, the new one comes later and overwrites the balance, hence the need for date
            // order.
            if (n == iv.startMonth)
                balance = iv.kgDm - t;
            else if (n > 1)
                balance = s.stock[size_t(n - 2)].value_or(0.0) - t;
        }
        // Months before the first count stay empty instead of showing a stock of 0.
        if (!any)
            continue;
        s.stock[size_t(n - 1)] = balance;
        covered = true;
    }
    // The total is the stock at the end of the last covered month, not a sum of the months.
    if (covered)
        s.total = balance;
    return s;
}

void TFodBdgCalc::CalculateSupply(int idfb)
{
    const TBudgetPeriod period = ReadBudgetPeriod(herd_, idfb);
    const std::vector<TInventoryInterval> intervals = InventoryIntervals(idfb);
    struct TRow {
        QString idfodnr;
        TMonthValues need;
    };
    std::vector<TRow> rows;
    {
        QSqlQuery q = herd_.query(QStringLiteral("SELECT IDFODNR, ")
                                      + MonthList([](const QString &m) { return QStringLiteral("VIGIVAKGTSSUM") + m; })
                                      + QStringLiteral(" FROM rv_besfbf WHERE IDFB = ? AND KDDJTYP = 0 ORDER BY IDFODNR"),
                                  {idfb});
        while (q.next()) {
            TRow r;
            r.idfodnr = q.value(0).toString();
            for (int m = 0; m < kMaxMonths; ++m)
                r.need[size_t(m)] = OptionalDouble(q.value(1 + m));
            rows.push_back(std::move(r));
        }
    }
    static const QString update = QStringLiteral("UPDATE rv_besfbf SET ")
        + MonthList([](const QString &m) { return QStringLiteral("VITILLGKGTS") + m + QStringLiteral(" = ?"); })
        + QStringLiteral(", VITILLGKGTSTOTAL = ? WHERE IDFB = ? AND KDDJTYP = 0 AND IDFODNR = ?");
    for (const TRow &r : rows) {
        // Filtering keeps the date order of InventoryIntervals, which ComputeSupply relies on. A
        // feed without counts gets an empty list, and its stock columns are then set to NULL,
        // clearing old figures.
        std::vector<TInventoryInterval> own;
        for (const TInventoryInterval &iv : intervals)
            if (iv.idfodnr == r.idfodnr)
                own.push_back(iv);
        const TSupply s = period.isSet() ? ComputeSupply(period.from, period.to, r.need, own) : TSupply{};
        QVariantList values;
        for (const auto &v : s.stock)
            values << ToVariant(v);
        values << ToVariant(s.total) << idfb << r.idfodnr;
        herd_.exec(update, values);
    }
}

void TFodBdgCalc::StampCalculated(int idfb)
{
    // A budget without feed rows is not stamped and keeps its earlier calculation time.
    if (herd_.scalar(QStringLiteral("SELECT 1 FROM rv_besfbf WHERE IDFB = ? LIMIT 1"), {idfb}).isValid())
        herd_.exec(QStringLiteral("UPDATE rv_besfb SET DTBER = ? WHERE IDFB = ?"),
                   {QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), idfb});
}

// Estimates the date the stock runs out, seen from month n, whose stock is the balance at its end;
// a month number out of range or without stock gives no date.
std::optional<QDate> StockLastsUntil(const QDate &from, const TMonthValues &stock, const TMonthValues &need, int n)
{
    if (n < 1 || n > kMaxMonths || !stock[size_t(n - 1)])
        return std::nullopt;
    int m = n;
    if (*stock[size_t(n - 1)] < 0) {
        // With a shortage, steps back to the first month of the unbroken negative run, where the
        // feed actually ran out. A month without stock figures ends the walk.
        while (m >= 2 && stock[size_t(m - 2)] && *stock[size_t(m - 2)] < 0)
            --m;
    }
    const QDate monthStart = CalendarMonthStart(from, m);
    const double needM = need[size_t(m - 1)].value_or(0.0);
    int d = 0;
    if (m >= 2 && needM > 0) {
        const double daily = needM / monthStart.daysInMonth();
        // Stock at the month's end plus its need is what was there at the start. For March with a
        // need of 310 kg and a stock of -60, 250 kg at 10 a day last 25 days, to 25 March; a stock
        // of 50 gives 36 days, to 5 April. Part days are cut off.
        d = int((stock[size_t(m - 1)].value_or(0.0) + needM) / daily);
    }
    if (d < 0)
        return std::nullopt;
    return monthStart.addDays(d - 1);
}

} // namespace fodbdg
