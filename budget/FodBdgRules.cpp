/*
 * Holds the rules of a feed budget as free functions that keep no state between calls: they work
 * from their arguments and, where needed, from the herd connection. The checks return an empty
 * text when a value is accepted and otherwise the message to show. For a plan line, the lines of
 * the same kind before and after it limit the dates that can be typed, and the one before also
 * supplies the default start. The timeline and the information lines combine the plan with the
 * views that tell whether a ration is calculated. The column lists describe the grids, and
 * FieldLabels turns the same lists into names for messages.
 */
#include "budget/FodBdgRules.h"

#include "CommonSql/ExtUtils.h"
#include "app/GridUtils.h"
#include "Qlmst/QlmstDerived.h"
#include "norfor/FoderstatNF.h"

#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace fodbdg {

namespace {

// Only the first ten characters are read, so a stored time of day is ignored. A null or unreadable
// value gives an invalid date, which the checks below take as no limit.
QDate DateOf(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? QDate() : QDate::fromString(v.toString().left(10), Qt::ISODate);
}

QString Quoted(const QDate &d) { return QLatin1Char('\'') + ShortDate(d) + QLatin1Char('\''); }

// The plan lines of the same kind as the line: type-ration lines, or young-stock lines of its kind.
QString SameKindCondition(int idqlmst, int idudfst, QVariantList &values, int kind)
{
    // Type-ration lines form one sequence whatever kind holds. Young-stock lines form one sequence
    // per kind, so a heifer line and a bull line may cover the same days.
    if (idqlmst > 0)
        return QStringLiteral(" AND IDQLMST IS NOT NULL");
    if (idudfst > 0) {
        // Appended after the budget and line ids the callers have put in, because this placeholder
        // stands last in their SQL.
        values << kind;
        return QStringLiteral(" AND IDUDFST IS NOT NULL AND KDDJTYP = ?");
    }
    // Without a ration the condition is empty and lines of every kind count.
    return {};
}

// A lookup that QueryBoolean reports as failed counts as not calculated.
bool CalculatedFlag(TSqlConnection &herd, const QString &sql, int id)
{
    bool value = false;
    return QueryBoolean(&herd, sql, value, {id}) && value;
}

} // namespace

// ---- budgets -------------------------------------------------------------------

QStringList BudgetListColumns()
{
    return {FormatSelectedEntry(QStringLiteral("BENAMN"), 20, QStringLiteral("Namn"), true, QString()),
            FormatSelectedEntry(QStringLiteral("DAFOM"), 10, QStringLiteral("Fr o m"), true, QString()),
            FormatSelectedEntry(QStringLiteral("DATOM"), 10, QStringLiteral("T o m"), true, QString()),
            FormatSelectedEntry(QStringLiteral("DTBER"), 16, QStringLiteral("Beräknad"), true, QString())};
}

QString ShowArchivedCaption(bool shown)
{
    return shown ? QStringLiteral("Visar arkiverade") : QStringLiteral("Visar inte arkiverade");
}

int NextBudgetId(TSqlConnection &herd)
{
    // COALESCE gives an empty table the id 1. The number is not reserved: two calls without a save
    // between them return the same one.
    return herd.scalar(QStringLiteral("SELECT COALESCE(MAX(IDFB), 0) + 1 FROM rv_besfb")).toInt();
}

// The budget exceptIdfb is left out, so that keeping a budget's own name is not taken for a
// duplicate.
bool BudgetNameTaken(TSqlConnection &herd, const QString &name, int exceptIdfb)
{
    // exact comparison: case and blanks count
    QSqlQuery q = herd.query(QStringLiteral("SELECT BENAMN FROM rv_besfb WHERE IDFB <> ?"), {exceptIdfb});
    while (q.next())
        if (q.value(0).toString() == name)
            return true;
    return false;
}

QString CheckBudgetName(TSqlConnection &herd, int idfb, const QString &name)
{
    // Blank and duplicate names share one message. The blank test comes first and spares the
    // query.
    if (IsBlank(name) || BudgetNameTaken(herd, name, idfb))
        return QStringLiteral("Foderbudgeten måste ha ett unikt namn!");
    return {};
}

QString CheckBudgetFrom(TSqlConnection &herd, int idfb, const QDate &v, const QDate &to)
{
    // Clearing the date is accepted even when the budget has plan lines.
    if (!v.isValid())
        return {};
    // Testing the earliest line is enough: if that one starts on or after v, so do the rest. A
    // budget without plan lines gives a null minimum and no limit.
    const QDate firstPlan = DateOf(herd.scalar(QStringLiteral("SELECT MIN(date(DAFOM)) FROM rv_besfbplan WHERE IDFB = ?"), {idfb}));
    if (firstPlan.isValid() && firstPlan < v)
        return QStringLiteral("Fr o m-datum ska vara tidigare eller lika med ") + Quoted(firstPlan);
    // The first limit that fails is the one named. With the earliest plan line on 1 March and the
    // budget's end on 31 December, a start on 5 January the year after is refused with 1 March,
    // not 31 December.
    if (to.isValid() && to < v)
        return QStringLiteral("Fr o m-datum ska vara tidigare eller lika med ") + Quoted(to);
    if (to.isValid() && !PeriodWithinYear(v, to))
        return QStringLiteral("Periodlängden får vara högst ett år!");
    return {};
}

QString CheckBudgetTo(TSqlConnection &herd, int idfb, const QDate &v, const QDate &from)
{
    if (!v.isValid())
        return {};
    // The mirror of CheckBudgetFrom: the latest end among the plan lines is the earliest last day
    // the budget can have.
    const QDate lastPlan = DateOf(herd.scalar(QStringLiteral("SELECT MAX(date(DATOM)) FROM rv_besfbplan WHERE IDFB = ?"), {idfb}));
    if (lastPlan.isValid() && lastPlan > v)
        return QStringLiteral("T o m-datum ska vara senare eller lika med ") + Quoted(lastPlan);
    if (from.isValid() && from > v)
        return QStringLiteral("T o m-datum ska vara senare eller lika med ") + Quoted(from);
    // Here v is the end of the period, so it goes in as the second argument, unlike in
    // CheckBudgetFrom.
    if (from.isValid() && !PeriodWithinYear(from, v))
        return QStringLiteral("Periodlängden får vara högst ett år!");
    return {};
}

// ---- plan lines ----------------------------------------------------------------

int NextPlanLineId(TSqlConnection &herd)
{
    // Ids run across all budgets. PreviousPlanEnd and NextPlanStart take the id order as the order
    // of the lines, so a new line needs the highest id to come last in its sequence.
    return herd.scalar(QStringLiteral("SELECT COALESCE(MAX(IDFBPLAN), 0) + 1 FROM rv_besfbplan")).toInt();
}

std::optional<int> YoungStockKind(TSqlConnection &herd, int idudfst)
{
    QSqlQuery q = herd.query(QStringLiteral("SELECT KDDJTYP FROM rv_besudf WHERE IDUDFST = ?"), {idudfst});
    // An unknown ration gives none, while a ration whose KDDJTYP is null gives 0 through toInt.
    if (!q.next())
        return std::nullopt;
    return q.value(0).toInt();
}

// Earlier means a lower IDFBPLAN, not an earlier date. The result is the latest end among those
// lines of the same kind, or an invalid date when there are none.
QDate PreviousPlanEnd(TSqlConnection &herd, int idfb, int idfbplan, int idqlmst, int idudfst, int kind)
{
    QVariantList values{idfb, idfbplan};
    const QString cond = SameKindCondition(idqlmst, idudfst, values, kind);
    return DateOf(herd.scalar(QStringLiteral("SELECT MAX(date(DATOM)) FROM rv_besfbplan WHERE IDFB = ? AND IDFBPLAN < ?") + cond,
                              values));
}

// The counterpart over higher ids: the earliest start among the later lines of the same kind,
// invalid for the last line of its sequence.
QDate NextPlanStart(TSqlConnection &herd, int idfb, int idfbplan, int idqlmst, int idudfst, int kind)
{
    QVariantList values{idfb, idfbplan};
    const QString cond = SameKindCondition(idqlmst, idudfst, values, kind);
    return DateOf(herd.scalar(QStringLiteral("SELECT MIN(date(DAFOM)) FROM rv_besfbplan WHERE IDFB = ? AND IDFBPLAN > ?") + cond,
                              values));
}

void DefaultPlanDates(TSqlConnection &herd, const QDate &budgetFrom, const QDate &budgetTo, TPlanLine &line)
{
    // Until a ration is chosen it is not known which sequence the line belongs to, so no dates are
    // proposed.
    if (line.idqlmst <= 0 && line.idudfst <= 0)
        return;
    const QDate p = PreviousPlanEnd(herd, line.idfb, line.idfbplan, line.idqlmst, line.idudfst, line.kind);
    // Dates already set are kept. If the previous line ends on 31 March and the budget on 31
    // December, the new line starts on 1 April. If the previous line already reaches 31 December
    // there is no room left and the start stays empty.
    if (!line.from.isValid()) {
        if (p.isValid() && budgetTo.isValid() && p < budgetTo)
            line.from = p.addDays(1);
        else if (!p.isValid() && budgetFrom.isValid())
            line.from = budgetFrom;
    }
    // The end is proposed under the same condition as the start: either this is the first line of
    // its sequence, or the previous one leaves days over.
    if (!line.to.isValid() && (!p.isValid() || (budgetTo.isValid() && p < budgetTo)))
        line.to = budgetTo;
}

// Compares v with the previous line, the line's own end and then the budget's period. A limit
// whose date is missing is skipped, and the first one broken decides the message.
QString CheckPlanFrom(TSqlConnection &herd, const QDate &budgetFrom, const QDate &budgetTo, const TPlanLine &line,
                      const QDate &v)
{
    if (!v.isValid())
        return {};
    const QDate p = PreviousPlanEnd(herd, line.idfb, line.idfbplan, line.idqlmst, line.idudfst, line.kind);
    // Both ends of a line belong to it, so an equal date would plan that day twice: after a line
    // that ends on 31 March, 1 April is the first date accepted.
    if (p.isValid() && v <= p)
        return QStringLiteral("Fr o m-datum ska vara senare än ") + Quoted(p);
    if (line.to.isValid() && line.to < v)
        return QStringLiteral("Fr o m-datum ska vara tidigare eller lika med ") + Quoted(line.to);
    if (budgetFrom.isValid() && budgetFrom > v)
        return QStringLiteral("Fr o m-datum ska vara senare eller lika med ") + Quoted(budgetFrom);
    if (budgetTo.isValid() && budgetTo < v)
        return QStringLiteral("Fr o m-datum ska vara tidigare eller lika med ") + Quoted(budgetTo);
    return {};
}

// The upper limits are the next line and the budget's end, and the lower limit is the line's own
// start. The budget's first day is not tested here.
QString CheckPlanTo(TSqlConnection &herd, const QDate &budgetTo, const TPlanLine &line, const QDate &v)
{
    if (!v.isValid())
        return {};
    const QDate n = NextPlanStart(herd, line.idfb, line.idfbplan, line.idqlmst, line.idudfst, line.kind);
    // The next line's first day is already taken, so v has to lie before it and not on it.
    if (n.isValid() && v >= n)
        return QStringLiteral("T o m-datum ska vara tidigare än ") + Quoted(n);
    if (budgetTo.isValid() && budgetTo < v)
        return QStringLiteral("T o m-datum ska vara tidigare eller lika med ") + Quoted(budgetTo);
    if (line.from.isValid() && line.from > v)
        return QStringLiteral("T o m-datum ska vara senare eller lika med ") + Quoted(line.from);
    return {};
}

// Only the leading columns differ between the two plan grids. FieldLabels knows QlmstDesc and
// UdFstDesc by name, so renaming them here means changing its table too.
QStringList PlanColumns(bool typeRation)
{
    QStringList lines;
    if (typeRation)
        lines << FormatSelectedEntry(QStringLiteral("QlmstDesc"), 30, QStringLiteral("Quelmirastat"), false, QString());
    else
        lines << FormatSelectedEntry(QStringLiteral("UdFstDesc"), 23, QStringLiteral("Ungdjursfoderstat"), false, QString())
              << FormatSelectedEntry(QStringLiteral("DjurTyp"), 6, QStringLiteral("Djurtyp"), true, QString());
    return lines << FormatSelectedEntry(QStringLiteral("DAFOM"), 12, QStringLiteral("Fr o m"), false, QString())
                 << FormatSelectedEntry(QStringLiteral("DATOM"), 12, QStringLiteral("T o m"), false, QString())
                 << FormatSelectedEntry(QStringLiteral("Beraknad"), 8, QStringLiteral("Beräknad"), true, QString());
}

QString MissingRationText(bool typeRation)
{
    // The names repeat the column titles in PlanColumns and have to be changed together with them.
    return QStringLiteral("Fältet '%1' måste ha ett värde")
        .arg(typeRation ? QStringLiteral("Quelmirastat") : QStringLiteral("Ungdjursfoderstat"));
}

QString RationFirstText(bool typeRation)
{
    return (typeRation ? QStringLiteral("Välj quelmirastat först!") : QStringLiteral("Välj ungdjursfoderstat först!"))
         + QStringLiteral(" Det inskrivna datumet tas bort.");
}

QString FeedFirstText() { return QStringLiteral("Välj fodermedel först! Det inskrivna värdet tas bort."); }

bool QlmstCalculated(TSqlConnection &herd, int idqlmst)
{
    // A kdcalc other than 1 counts as not calculated, the same test that TimelineSegments and
    // PlannedRations make inside their SQL.
    return CalculatedFlag(herd, QStringLiteral("SELECT kdcalc = 1 FROM FbQlmstCalculated WHERE idqlmst = ?"), idqlmst);
}

bool UdFstCalculated(TSqlConnection &herd, int idudfst)
{
    return CalculatedFlag(herd, QStringLiteral("SELECT kdcalc = 1 FROM FbUdFstCalculated WHERE idudfst = ?"), idudfst);
}

// ---- timeline ------------------------------------------------------------------

int TimelineBarWidth(const QDate &from, const QDate &to)
{
    // One pixel per day plus one free at each end: 1 to 31 January gives 30 + 3 = 33. The absolute
    // value keeps the width positive when the dates are reversed, and kMaxBarWidth caps it.
    if (!from.isValid() || !to.isValid())
        return 0;
    return int(std::min<qint64>(std::llabs(from.daysTo(to)) + 3, kMaxBarWidth));
}

std::vector<TTimelineSegment> TimelineSegments(TSqlConnection &herd, int idfb, const QDate &budgetFrom,
                                               const QDate &budgetTo, TAnimalKind bar)
{
    std::vector<TTimelineSegment> segments;
    // The sum over all animals has no bar, so kAllAnimals gives an empty list just as a missing
    // date does.
    if (!budgetFrom.isValid() || !budgetTo.isValid() || bar < kCows || bar > kSteers)
        return segments;
    // A cow line counts as calculated only if its ration also has a first-calver share (PCFK); for
    // young stock the view's flag is enough. The left joins keep a plan line whose ration row is
    // not found, with an empty name. Sorting by start date matters because the loop below treats
    // the last segment differently.
    QSqlQuery q = bar == kCows
        ? herd.query(QStringLiteral(
              "SELECT p.DAFOM, p.DATOM, p.IDQLMST, t.BENAMN, "
              "  COALESCE((SELECT kdcalc FROM FbQlmstCalculated c WHERE c.idqlmst = p.IDQLMST), 0) = 1 AND t.PCFK IS NOT NULL "
              "FROM rv_besfbplan p LEFT JOIN rv_bestyp t ON t.IDQLMST = p.IDQLMST "
              "WHERE p.IDFB = ? AND p.IDQLMST IS NOT NULL ORDER BY date(p.DAFOM), p.IDFBPLAN"), {idfb})
        : herd.query(QStringLiteral(
              "SELECT p.DAFOM, p.DATOM, p.IDUDFST, u.BENAMN, "
              "  COALESCE((SELECT kdcalc FROM FbUdFstCalculated c WHERE c.idudfst = p.IDUDFST), 0) = 1 "
              "FROM rv_besfbplan p LEFT JOIN rv_besudf u ON u.IDUDFST = p.IDUDFST "
              "WHERE p.IDFB = ? AND p.IDUDFST IS NOT NULL AND p.KDDJTYP = ? ORDER BY date(p.DAFOM), p.IDFBPLAN"),
                     {idfb, int(bar)});
    while (q.next()) {
        TTimelineSegment s;
        const QDate from = DateOf(q.value(0)), to = DateOf(q.value(1));
        // Day 1 of the budget lies at pixel 1, after the bar's left edge. In a budget from 1
        // January 2023, a line from 1 to 31 March gets left 59 + 1 = 60 and width 30 + 1 = 31.
        s.left = int(budgetFrom.daysTo(from)) + 1;
        s.width = int(from.daysTo(to)) + 1;
        s.id = q.value(2).toInt();
        s.name = q.value(3).toString();
        s.calculated = q.value(4).toInt() == 1;
        segments.push_back(s);
    }
    const int barWidth = TimelineBarWidth(budgetFrom, budgetTo);
    // The last segment is left out, as nothing follows it. Writing i + 1 < size() also copes with
    // an empty plan, where size() - 1 would wrap round to a huge number.
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
        TTimelineSegment &s = segments[i];
        // The segment gives up its last pixel to the separator, so its neighbours do not move. In
        // a bar of 33, left 1 and width 10 become width 9 with the separator at 10. A segment that
        // reaches the right edge, where left + width is 32, keeps its width.
        if (s.left + s.width < barWidth - 1) {
            s.width -= 1;
            s.separatorLeft = s.left + s.width;
        }
    }
    return segments;
}

// ---- information lines ---------------------------------------------------------

namespace {

QString ArchivedTail(bool archived) { return archived ? QStringLiteral(", men är arkiverad och kan inte ändras") : QString(); }

// Why a planned type ration gives the budget nothing, or nothing from one of
// its columns: the ration not calculated at all, a column or one of its
// levels without a calculation, or a column's mean level M (the amount the
// budget takes for every column but the two dry-cow columns) not calculated.
QStringList TypeRationGaps(TSqlConnection &herd, int idqlmst, bool calculated)
{
    // Four fixed columns come first, then a pair for each level, so level 1 is at indexes 4 and 5
    // and level 2 at 6 and 7. The yield and date lambdas below depend on this order.
    QString columns = QStringLiteral("SELECT IDQLMSTK, IDFSTTYP, ANDAGEKLVF, ANDAGEKLVT");
    for (int n = 1; n <= qlmst::kLevels; ++n)
        columns += QStringLiteral(", VIAVK%1, DAOPT%1").arg(n);
    QSqlQuery q = herd.query(columns + QStringLiteral(" FROM rv_bestypk WHERE IDQLMST = ? AND KDAKTIV = 1 ORDER BY IDQLMSTK"),
                             {idqlmst});
    QStringList gaps;
    bool anyCalculated = false;
    while (q.next()) {
        const int column = q.value(0).toInt();
        QString title = QlmstColumnTitle(q.value(1).toInt(), q.value(2), q.value(3));
        // A column without a title is named by its number instead.
        title = title.isEmpty() ? QStringLiteral("kolumn %1").arg(column) : QStringLiteral("kolumnen '%1'").arg(title);
        auto yield = [&q](int n) { return q.value(2 + 2 * n); };
        auto date = [&q](int n) { return q.value(3 + 2 * n); };
        bool any = false;
        int missingLevel = 0;
        for (int n = 1; n <= qlmst::kLevels; ++n) {
            // A level counts as calculated once DAOPT holds something; null and an empty text both
            // mean that it is not.
            const bool done = !date(n).isNull() && !date(n).toString().isEmpty();
            any = any || done;
            // A level without a yield is not expected to be calculated. Only the first missing
            // level is kept.
            if (!done && !yield(n).isNull() && missingLevel == 0)
                missingLevel = n;
        }
        anyCalculated = anyCalculated || any;
        // Tested apart from missingLevel, which passes over a mean level without a yield and does
        // not show it when a lower level is missing as well.
        const bool meanMissing = date(qlmst::kMeanLevel).isNull() || date(qlmst::kMeanLevel).toString().isEmpty();
        // A column gives at most one gap, the most general first. A missing ordinary level is told
        // only while the ration as a whole does not count as calculated. A missing mean level is
        // told even for a calculated ration, but for the two dry-cow columns only when M has a
        // yield and is the first level missing.
        if (!any)
            gaps << title + QStringLiteral(" är inte beräknad");
        else if (missingLevel != 0 && missingLevel != qlmst::kMeanLevel && !calculated)
            gaps << QStringLiteral("nivå %1 i %2 är inte beräknad").arg(missingLevel).arg(title);
        else if (meanMissing && (missingLevel == qlmst::kMeanLevel || (column != kLowPregnantColumn && column != kCloseUpColumn)))
            gaps << QStringLiteral("medelnivån M i %1 är inte beräknad").arg(title);
    }
    // A single empty text stands for the whole ration. It replaces the column gaps when no active
    // column has any calculation, and it also covers a ration that does not count as calculated
    // although no column shows a gap. A calculated ration returns its column gaps, which may be
    // none.
    if (!calculated && (!anyCalculated || gaps.isEmpty()))
        return {QString()};
    return gaps;
}

// The rations of a kind that the budget's plan names, in the order of their
// first plan line: id, name, archived, whether the ration counts as calculated.
QSqlQuery PlannedRations(TSqlConnection &herd, int idfb, bool typeRations)
{
    const QString table = typeRations ? QStringLiteral("rv_bestyp") : QStringLiteral("rv_besudf");
    const QString key = typeRations ? QStringLiteral("IDQLMST") : QStringLiteral("IDUDFST");
    const QString view = typeRations ? QStringLiteral("FbQlmstCalculated") : QStringLiteral("FbUdFstCalculated");
    // IN returns a ration once even when several plan lines name it, where a join would repeat it.
    // The budget id is bound twice, once for the selection and once for the sort order.
    return herd.query(QStringLiteral("SELECT r.%2, r.BENAMN, COALESCE(r.KDARKIV, 0), COALESCE((SELECT kdcalc FROM %3 c "
                                     "WHERE c.%4 = r.%2), 0) = 1 FROM %1 r WHERE r.%2 IN (SELECT %2 FROM rv_besfbplan "
                                     "WHERE IDFB = ?) ORDER BY (SELECT MIN(IDFBPLAN) FROM rv_besfbplan p WHERE p.IDFB = ? "
                                     "AND p.%2 = r.%2)")
                          .arg(table, key, view, key.toLower()),
                      {idfb, idfb});
}

void NotCalculatedLines(TSqlConnection &herd, int idfb, std::vector<TInfoLine> &lines)
{
    for (const bool typeRations : {true, false}) {
        QSqlQuery q = PlannedRations(herd, idfb, typeRations);
        while (q.next()) {
            const int id = q.value(0).toInt();
            const bool calculated = q.value(3).toBool();
            // Young stock has no column detail: a calculated ration gives an empty list and
            // thereby no line, and any other gives one empty gap that speaks of the whole ration.
            const QStringList gaps = typeRations ? TypeRationGaps(herd, id, calculated)
                                   : calculated  ? QStringList()
                                                 : QStringList{QString()};
            for (const QString &gap : gaps) {
                // The conditional picks which of the two ids is assigned. The other is left
                // untouched, so the line shows which kind of ration it concerns.
                TInfoLine line;
                (typeRations ? line.idqlmst : line.idudfst) = id;
                line.archived = q.value(2).toInt() != 0;
                line.notCalculated = true;
                // An empty gap gives "Quelmirastaten 'A' är inte beräknad!". A filled one follows
                // a colon, as in "Quelmirastaten 'A': nivå 2 i kolumnen 'B' är inte beräknad!".
                line.text = (typeRations ? QStringLiteral("Quelmirastaten '") : QStringLiteral("Ungdjursfoderstaten '"))
                          + q.value(1).toString() + QLatin1Char('\'')
                          + (gap.isEmpty() ? QStringLiteral(" är inte beräknad") : QStringLiteral(": ") + gap)
                          + ArchivedTail(line.archived) + QStringLiteral("!");
                lines.push_back(line);
            }
        }
    }
}

} // namespace

// Puts type rations without a first-calver share first and the missing calculations after them. A
// ration can appear in both groups; notCalculated is set here only for the second, which keeps the
// two apart.
std::vector<TInfoLine> InfoLines(TSqlConnection &herd, int idfb)
{
    std::vector<TInfoLine> lines;
    QSqlQuery q = herd.query(QStringLiteral(
        "SELECT t.IDQLMST, t.BENAMN, COALESCE(t.KDARKIV, 0) FROM rv_besfbplan p JOIN rv_bestyp t ON t.IDQLMST = p.IDQLMST "
        "WHERE p.IDFB = ? AND t.PCFK IS NULL ORDER BY p.IDFBPLAN"), {idfb});
    while (q.next()) {
        TInfoLine line;
        line.idqlmst = q.value(0).toInt();
        line.archived = q.value(2).toInt() != 0;
        line.text = QStringLiteral("Quelmirastaten '") + q.value(1).toString()
                  + QStringLiteral("' saknar inställning för andel 1:a kalvare")
                  + ArchivedTail(line.archived) + QStringLiteral("!");
        lines.push_back(line);
    }
    NotCalculatedLines(herd, idfb, lines);
    return lines;
}

// ---- results -------------------------------------------------------------------

QString ResultTabCaption(TResultTab tab)
{
    switch (tab) {
    case TResultTab::NeedOverview: return QStringLiteral("Behovsberäkning");
    case TResultTab::StockComparison: return QStringLiteral("Lagerjämförelse");
    default: return QStringLiteral("Behov ") + AnimalKindGroupName(ResultAnimalKind(tab));
    }
}

TAnimalKind ResultAnimalKind(TResultTab tab)
{
    // The cast ties the two enums together: the tab with value 2 has to be the cows' tab, 3 the
    // heifers' and so on. Reordering either enum would show the wrong animals without any error.
    return tab == TResultTab::NeedOverview ? kAllAnimals : TAnimalKind(int(tab) - 1);
}

namespace {
QString MonthGroup(const QDate &from, int m, const QStringList &monthNames)
{
    // Month m counts from the period's start, while the names start with January at index 0: in a
    // budget from November, m = 3 is January. A list that is too short gives an empty heading.
    const int month = CalendarMonthStart(from, m).month();
    return monthNames.value(month - 1);
}
} // namespace

QStringList ResultColumns(TResultTab tab, const QDate &from, const QDate &to, const QStringList &monthNames)
{
    // The stock tab takes spill from pcspill instead of PcSpillCalc and sets a supply column
    // beside the need, for each month and in the total.
    const bool stock = tab == TResultTab::StockComparison;
    QStringList lines;
    lines << FormatSelectedEntry(QStringLiteral("FeedDesc"), 30, QStringLiteral("Fodermedel~ "), true, QString())
          << FormatSelectedEntry(QStringLiteral("pcts"), 5, QStringLiteral("TS~%"), !stock, QString())
          << FormatSelectedEntry(stock ? QStringLiteral("pcspill") : QStringLiteral("PcSpillCalc"), 4,
                                 QStringLiteral("Spill~%"), !stock, QString());
    // Without a valid period this is 0, and only the feedstuff, percentage and total columns
    // remain.
    const int months = MonthCount(from, to);
    for (int m = 1; m <= months; ++m) {
        const QString group = MonthGroup(from, m, monthNames);
        lines << FormatSelectedEntry(QStringLiteral("vigivasum%1").arg(m), 8, QStringLiteral("Behov"), true, group);
        if (stock)
            lines << FormatSelectedEntry(QStringLiteral("vitillg%1").arg(m), 8, QStringLiteral("Tillgång"), true, group);
    }
    lines << FormatSelectedEntry(QStringLiteral("vigivatotal"), 9, QStringLiteral("Behov"), true, QStringLiteral("Totalt"));
    if (stock)
        lines << FormatSelectedEntry(QStringLiteral("vitillgtotal"), 9, QStringLiteral("Tillgång"), true,
                                     QStringLiteral("Totalt"));
    return lines;
}

QStringList NeedOverviewColumns(const QDate &from, const QDate &to, const QStringList &monthNames)
{
    // The order here is the order on screen: the sum comes last in each month although its kind
    // number is 0.
    static const TAnimalKind kinds[] = {kCows, kHeifers, kBulls, kSteers, kAllAnimals};
    QStringList lines;
    lines << FormatSelectedEntry(QStringLiteral("FeedDesc"), 30, QStringLiteral("Fodermedel~ "), true, QString())
          << FormatSelectedEntry(QStringLiteral("pcts"), 5, QStringLiteral("TS~%"), false, QString())
          << FormatSelectedEntry(QStringLiteral("pcspill"), 4, QStringLiteral("Spill~%"), false, QString());
    const int months = MonthCount(from, to);
    for (int m = 1; m <= months; ++m) {
        const QString group = MonthGroup(from, m, monthNames);
        // The field name ends in the kind's number: vigivasum2_1 is the cows' need in month 2 and
        // vigivasum2_0 the sum. Thirteen months give 3 + 13 x 5 + 5 = 73 columns.
        for (TAnimalKind k : kinds)
            lines << FormatSelectedEntry(QStringLiteral("vigivasum%1_%2").arg(m).arg(k), 7, AnimalKindColumnTitle(k), true,
                                         group);
    }
    for (TAnimalKind k : kinds)
        lines << FormatSelectedEntry(QStringLiteral("vigivatotal_%1").arg(k), 8, AnimalKindColumnTitle(k), true,
                                     QStringLiteral("Totalt"));
    return lines;
}

std::optional<double> EffectiveDryMatter(const std::optional<double> &userPcts, const std::optional<double> &norForDm)
{
    // A percentage of 0 entered by the user still wins; only a missing one falls back on the
    // NorFor value.
    return userPcts ? userPcts : norForDm;
}

// ---- inventory -----------------------------------------------------------------

QStringList InventoryColumns()
{
    return {FormatSelectedEntry(QStringLiteral("FeedDesc"), 30, QStringLiteral("Fodermedel~ "), false, QString()),
            FormatSelectedEntry(QStringLiteral("DAINV"), 12, QStringLiteral("Inventerings-~datum"), false, QString()),
            FormatSelectedEntry(QStringLiteral("PCTS"), 6, QStringLiteral("TS~%"), false, QString()),
            FormatSelectedEntry(QStringLiteral("VIFOD"), 10, QStringLiteral("Mängd~kg"), false, QString()),
            FormatSelectedEntry(QStringLiteral("VIFODKGTS"), 10, QStringLiteral("Mängd~kg TS"), false, QString()),
            FormatSelectedEntry(QStringLiteral("KDSKORD"), 8, QStringLiteral("Skördad~mängd?"), false, QString())};
}

// Keeps the amount as fed and the amount of dry matter in step, and changedField decides which of
// them is recalculated. At 35 %, a VIFOD of 2000 gives 700 of dry matter, and a VIFODKGTS of 1050
// gives 3000 as fed.
TInventoryAmounts ConvertInventory(const TInventoryAmounts &in, const QString &changedField, bool hasNorForDm)
{
    TInventoryAmounts out = in;
    // Without a NorFor dry matter the two amounts stay independent. An empty or zero percentage
    // also leaves both alone, as the second conversion divides by it.
    if (!hasNorForDm || !in.pcts || *in.pcts == 0)
        return out;
    const QString f = changedField.toUpper();
    // A changed percentage keeps the amount as fed and recalculates the dry matter. If the amount
    // to convert from is empty, the other keeps its old value.
    if ((f == QLatin1String("PCTS") || f == QLatin1String("VIFOD")) && in.vifod)
        out.vifodkgts = *in.pcts * *in.vifod / 100.0;
    else if (f == QLatin1String("VIFODKGTS") && in.vifodkgts)
        out.vifod = *in.vifodkgts / *in.pcts * 100.0;
    return out;
}

// The dry matter that ConvertInventory would turn into 99999999 as fed; at 35 % it is 34999999.65.
double InventoryDmLimit(double pcts) { return pcts * 99999999.0 / 100.0; }

QString NoFeedsText() { return QStringLiteral("Inga fodermedel att välja. Lägg in en beräknad foderstat i planen först!"); }

// ---- labels -------------------------------------------------------------------

QString TitleLabel(const QString &title)
{
    // Joins the header lines of a title into one name: "Mängd~kg TS" becomes "Mängd kg TS" and
    // "Inventerings-~datum" becomes "Inventeringsdatum". Blank parts are skipped before a space is
    // added, so "Fodermedel~ " ends without one.
    QString label;
    for (const QString &line : title.split(QLatin1Char('~'))) {
        const QString part = line.trimmed();
        if (part.isEmpty())
            continue;
        if (label.endsWith(QLatin1Char('-')))
            label.chop(1);   // a word broken over the two lines
        else if (!label.isEmpty())
            label += QLatin1Char(' ');
        label += part;
    }
    return label;
}

QList<std::pair<QString, QString>> FieldLabels(const QStringList &columnLines)
{
    // These columns show a description in place of a key, so the key field gets the same label: a
    // message about IDFODNR then says "Fodermedel", as the grid does.
    static const std::pair<QLatin1String, QLatin1String> keys[] = {{QLatin1String("FeedDesc"), QLatin1String("IDFODNR")},
                                                                   {QLatin1String("QlmstDesc"), QLatin1String("IDQLMST")},
                                                                   {QLatin1String("UdFstDesc"), QLatin1String("IDUDFST")}};
    QList<std::pair<QString, QString>> labels;
    for (const QString &line : columnLines) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        // Part 0 is the field, part 2 the title and part 4 the group. Columns in a group are
        // skipped because their titles repeat from month to month, so "Behov" alone would not tell
        // which one is meant.
        if (!parts.value(4).isEmpty() || parts.value(0).trimmed().isEmpty())
            continue;
        const QString field = parts.value(0).trimmed(), label = TitleLabel(parts.value(2));
        labels.append({field, label});
        for (const auto &[name, key] : keys)
            if (field == name)
                labels.append({key, label});
    }
    return labels;
}

} // namespace fodbdg
