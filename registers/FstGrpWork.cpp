// The editor's work on other tables: carrying changed alternatives into their
// rations and checks on OK, deleting an alternative and moving one to another
// number.

#include "platform/ui/WaitCursor.h"
#include "registers/FstGrpEditor.h"

#include "app/MessageDlg.h"
#include "app/shell/ShellSupport.h"
#include "CommonSql/DbHost.h"
#include "platform/core/Exceptions.h"
#include "platform/sql/Transaction.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

void info(const QString &text) { ShowMessageDlg(text, mtInformation, mbOKOnly); }

// The whole result is read into a list before the caller starts, so the caller can write to the
// same tables while it loops. A NULL comes out as 0.
QList<int> numbers(TSqlConnection *connection, const QString &sql, const QVariantList &values)
{
    QList<int> result;
    QSqlQuery q = connection->query(sql, values);
    while (q.next())
        result << q.value(0).toInt();
    return result;
}

int count(TSqlConnection *connection, const QString &sql, const QVariantList &values)
{
    return connection->scalar(sql, values).toInt();
}

// The eleven parameter selections that name alternatives in their feed ids.
struct SelectionKey {
    int group;
    int report;
};
// Both deleting and moving walk this list. A selection that names alternatives but is not listed
// here would keep the old numbers after a renumbering.
constexpr SelectionKey kAlternativeSelections[] = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {7, 0}, {7, 1},
                                                    {7, 2}, {8, 0}, {8, 1}, {8, 2}, {8, 3}};

// The move's rule as an SQL expression of a column, with its bound values.
QString movedExpression(const QString &column, int from, int to, QVariantList &values)
{
    // the bounds of a move backwards are to, from (to < from)
    values << from << to << from << to << from << to << from << to << to << from;
    // The placeholders are bound strictly in this order, and the caller appends the values of its
    // WHERE clause afterwards. Moving 2 to 4 gives 4 for 2, 2 for 3 and 3 for 4; moving 4 to 2
    // gives 2 for 4, 3 for 2 and 4 for 3. Other numbers stay. The result must agree with
    // MovedAlternativeNumber, which renumbers the marks, the ticks and the report parameters.
    return QStringLiteral("CASE WHEN %1 = ? THEN ? "
                          "WHEN ? < ? AND %1 > ? AND %1 <= ? THEN %1 - 1 "
                          "WHEN ? > ? AND %1 >= ? AND %1 < ? THEN %1 + 1 ELSE %1 END")
        .arg(column);
}

} // namespace

// ---- OK: carrying changed alternatives into their rations ---------------------------

bool TFstGrpEditor::propagate()
{
    platform::ui::WaitCursor hourglass;
    // During a period closing the lists are copied even when no alternative is marked as changed,
    // so this comes before the early return below.
    if (PeriodClosing)
        copyPlanningListsToCurrentPeriod();
    int changed = 0;
    for (int n = 1; n <= kMaxAlternatives; ++n)
        if (IsChanged(n))
            ++changed;
    // six steps per changed alternative, of which the work below takes three
    const int maximum = 6 * changed;
    // False tells the caller that no rations were carried; the copy above may still have written
    // rows.
    if (maximum == 0)
        return false;
    if (ProgressShow)
        ProgressShow(maximum);
    // A mark can belong to a number that has no alternative in the planning period. It counted
    // towards the maximum but has no list to carry.
    for (int n = 1; n <= kMaxAlternatives; ++n)
        if (IsChanged(n) && alternativeExists(n))
            propagateAlternative(n);
    if (ProgressClose)
        ProgressClose();
    return true;
}

void TFstGrpEditor::copyPlanningListsToCurrentPeriod()
{
    TUniTable master, current;
    // The planning list and the current period's list are paired by alternative number alone. That
    // is why DeleteAlternative and MoveAlternative refuse to renumber what the current period
    // holds while a period is being closed. Numbers without a planning alternative are passed
    // over, so their rows in the current period stay untouched.
    for (int n = 1; n <= kMaxAlternatives; ++n) {
        if (!alternativeExists(n))
            continue;
        OpenAlternativeFeedListOf(master, n);
        OpenOwnerFeedRows(current, connection_, QStringLiteral("RV_BESFFOD"),
                          {{QStringLiteral("IDFSTGRP"), QStringLiteral("IDPNR")}, {n, CurrentPeriod}, {}});
        ResyncCurrentPeriodAlternative(connection_, master, current, CurrentPeriod, n);
    }
    // The rows were written through other cursors on the same table, so the grid's cursor has to
    // read them again.
    RefreshDataSet(uteBesFFod, true);
}

// The alternative's planning list serves as master, and the feed rows of each ration or check that
// names the alternative are opened in turn and matched to it. The owners are chosen by alternative
// number with no condition on the period. The same table object is reopened for each owner, so
// rows of one owner must not be used after the next is opened.
void TFstGrpEditor::propagateAlternative(int n)
{
    TUniTable master;
    OpenAlternativeFeedListOf(master, n);
    auto step = [this] {
        if (ProgressStep)
            ProgressStep();
    };

    TUniTable rows;
    step();
    for (int ration : numbers(connection_, QStringLiteral("SELECT IDQLMST FROM RV_BESTYP WHERE IDFSTGRP = ? ORDER BY IDQLMST"),
                              {n})) {
        // A type ration keeps separate feed rows for each of its columns, so the resynchronisation
        // runs once per pair of ration and column.
        for (int column : numbers(connection_,
                                  QStringLiteral("SELECT IDQLMSTK FROM RV_BESTYPK WHERE IDQLMST = ? ORDER BY IDQLMSTK"),
                                  {ration})) {
            OpenOwnerFeedRows(rows, connection_, QStringLiteral("RV_BESQLM"),
                              {{QStringLiteral("IDQLMST"), QStringLiteral("IDQLMSTK")}, {ration, column}, {}});
            ResyncTypeRationColumn(connection_, master, rows, ration, column);
        }
    }
    step();
    for (int ration : numbers(connection_, QStringLiteral("SELECT IDUDFST FROM RV_BESUDF WHERE IDFSTGRP = ? ORDER BY IDUDFST"),
                              {n})) {
        OpenOwnerFeedRows(rows, connection_, QStringLiteral("RV_BESUDFF"), {{QStringLiteral("IDUDFST")}, {ration}, {}});
        ResyncYoungStockRation(connection_, master, rows, ration);
    }
    step();
    for (int check : numbers(connection_, QStringLiteral("SELECT IDEFK FROM RV_BESEFK WHERE IDFSTGRP = ? ORDER BY IDEFK"),
                             {n})) {
        OpenOwnerFeedRows(rows, connection_, QStringLiteral("RV_BESEFKF"), {{QStringLiteral("IDEFK")}, {check}, {}});
        ResyncFeedingCheck(connection_, master, rows, check);
    }
}

// ---- OK's question before amounts are lost ----------------------------------------------

namespace {

// Whether a stored row holds an amount: a ration's amounts (VIGIVAn), a
// check's fed, left and eaten kilograms.
bool holdsAmount(const QSqlRecord &row)
{
    // Null and zero do not count as amounts: a row with VIGIVA1 at 0 and VIGIVA2 at 1.5 holds one,
    // a row with nulls and zeros does not. The prefixes catch numbered columns however many the
    // table has, and names are raised to upper case so the driver's spelling does not matter.
    for (int i = 0; i < row.count(); ++i) {
        const QString name = row.fieldName(i).toUpper();
        const bool amount = name.startsWith(QLatin1String("VIGIVA")) || name.startsWith(QLatin1String("VIKONS"))
                         || name == QLatin1String("VIUTF") || name == QLatin1String("VIBORT");
        if (amount && !row.value(i).isNull() && row.value(i).toDouble() != 0)
            return true;
    }
    return false;
}

// A count of rations or checks in words ("2 quelmirastater").
QString countText(int count, const char *one, const char *many)
{
    return QString::number(count) + QLatin1Char(' ') + QString::fromUtf8(count == 1 ? one : many);
}

} // namespace

// The question is worked out from the stored tables and changes nothing. It has to come before
// propagate, whose resynchronisation removes the very rows that are looked for here. An edit in
// the grid that has not been posted is not seen by the queries.
bool TFstGrpEditor::ConfirmLostAmounts()
{
    // what holds an alternative's feed rows: the owner table, its key and the rows' table
    struct Holder {
        const char *owners;
        const char *key;
        const char *rows;
        const char *one;
        const char *many;
    };
    // Table and column names cannot be bound as values, so they are put into the SQL text from
    // this fixed list; the numbers are bound.
    static const Holder holders[] = {
        {"RV_BESTYP", "IDQLMST", "RV_BESQLM", "quelmirastat", "quelmirastater"},
        {"RV_BESUDF", "IDUDFST", "RV_BESUDFF", "ungdjursfoderstat", "ungdjursfoderstater"},
        {"RV_BESEFK", "IDEFK", "RV_BESEFKF", "endagars utfodringskontroll", "endagars utfodringskontroller"},
    };
    QStringList blocks;
    for (int n = 1; n <= kMaxAlternatives; ++n) {
        // OK carries changed, existing alternatives alone, so other alternatives have nothing to
        // lose.
        if (!IsChanged(n) || !alternativeExists(n))
            continue;
        QStringList feeds;
        QStringList holding;
        for (const Holder &h : holders) {
            // the rows the resynchronisation would delete: feeds the list no longer holds
            const QString sql =
                QStringLiteral("SELECT r.* FROM %1 r JOIN %2 o ON o.%3 = r.%3 WHERE o.IDFSTGRP = ? "
                               "AND r.IDFODNR NOT IN (SELECT IDFODNR FROM RV_BESFFOD WHERE IDPNR = ? AND IDFSTGRP = ? "
                               "AND IDFODNR IS NOT NULL) ORDER BY r.IDFODNR")
                    .arg(QLatin1String(h.rows), QLatin1String(h.owners), QLatin1String(h.key));
            // The bound values are the owners' alternative, then the period and alternative of the
            // list. The subquery leaves out null feeds because NOT IN against a set with a null is
            // not true for any row, and the question would then not be asked.
            QSqlQuery q = connection_->query(sql, {n, PlanningPeriod, n});
            // A set, so that a ration with three lost feeds counts as one ration.
            QSet<int> owners;
            while (q.next()) {
                const QSqlRecord row = q.record();
                if (!holdsAmount(row))
                    continue;
                owners.insert(row.value(QLatin1String(h.key)).toInt());
                const QString feed = row.value(QStringLiteral("IDFODNR")).toString();
                // The feed list is shared by the three kinds of holder; a feed lost in both a
                // ration and a check is named once.
                if (!feeds.contains(feed))
                    feeds << feed;
            }
            if (!owners.isEmpty())
                holding << QStringLiteral("    ") + countText(int(owners.size()), h.one, h.many);
        }
        if (feeds.isEmpty())
            continue;
        feeds.sort();
        QString block = QStringLiteral("Fodermedel som tagits bort ur foderstatsalternativ %1:").arg(n);
        for (const QString &feed : std::as_const(feeds))
            block += QStringLiteral("\r    ") + FeedDescription(feed);
        block += QStringLiteral("\rDeras givor raderas i:\r") + holding.join(QLatin1Char('\r'));
        blocks << block;
    }
    if (blocks.isEmpty())
        return true;
    // One question covers the changed alternatives together, so a refusal stops OK for all of
    // them. Any answer but Ja counts as a refusal.
    return ShowMessageDlg(blocks.join(QStringLiteral("\r\r")) + QStringLiteral("\r\rVill du fortsätta?"), mtConfirmation,
                          mbYesNo)
        == mrYes;
}

// ---- a renumbering in a savepoint of its own --------------------------------------------

bool TFstGrpEditor::runInSavepoint(const std::function<void()> &work)
{
    // Pending edits are posted first, while the rows still have the numbers they were edited
    // under. This stands outside the try block, so a refused post goes to the caller and the
    // renumbering does not start.
    uteBesFFod.CheckBrowseMode();
    uteBesFGrp.CheckBrowseMode();
    try {
        platform::ui::WaitCursor hourglass;
        // Inside the editor's open transaction this unit can be undone alone. If work throws, the
        // unit is destroyed without a commit before the handler runs, so the refresh there reads
        // the restored rows and the user's earlier edits remain.
        platform::sql::Transaction unit(*connection_);
        work();
        unit.commit();
    } catch (...) {
        // The message is taken before the refresh. An exception without text ends the work without
        // a dialog.
        const QString text = shell::ExceptionText(std::current_exception());
        afterRenumbering();
        if (!text.isEmpty())
            ShowMessageDlg(text, mtError, mbOKOnly);
        return false;
    }
    afterRenumbering();
    // Set after a successful commit of the unit; a renumbering that was rolled back leaves the
    // flag as it was.
    AlternativesRenumbered = true;
    return true;
}

void TFstGrpEditor::afterRenumbering()
{
    // The renumbering writes by SQL behind the two open tables, so both are read again, after
    // success as well as after failure.
    RefreshDataSet(uteBesFGrp, true);
    RefreshDataSet(uteBesFFod, true);
}

bool TFstGrpEditor::currentPeriodHolds(int alternative) const
{
    return count(connection_, QStringLiteral("SELECT COUNT(*) FROM RV_BESFFOD WHERE IDPNR = ? AND IDFSTGRP = ?"),
                 {CurrentPeriod, alternative})
        > 0;
}

int TFstGrpEditor::firstHeldFrom(int alternative) const
{
    // MIN over no rows is NULL, which becomes 0, a number no alternative has. If the current
    // period holds 2 and 5, asking from 3 gives 5 and asking from 6 gives 0.
    return connection_
        ->scalar(QStringLiteral("SELECT IFNULL(MIN(IDFSTGRP), 0) FROM RV_BESFFOD WHERE IDPNR = ? AND IDFSTGRP >= ?"),
                 {CurrentPeriod, alternative})
        .toInt();
}

// ---- deleting ----------------------------------------------------------------------------------

void TFstGrpEditor::DeleteAlternative()
{
    const int n = CurrentAlternative();
    // Without a chosen tab the current alternative is 0.
    if (n < 1)
        return;
    // OK copies the planning lists into the current period by number: an
    // alternative that the closed period holds can neither go nor be renumbered
    if (const int held = PeriodClosing ? firstHeldFrom(n) : 0) {
        // Deleting 2 while the current period holds 4 is refused as well, since 4 would become 3
        // and no longer match its list by number. The text then names the alternative that stands
        // in the way.
        info(QStringLiteral("Foderstatsalternativ %1 kan inte tas bort\r").arg(n)
             + (held == n ? QStringLiteral("eftersom det ingår i föregående periodavslut!")
                          : QStringLiteral("eftersom foderstatsalternativ %1 ingår i föregående periodavslut\r"
                                           "och då skulle numreras om!")
                                .arg(held)));
        return;
    }
    const int typeRations = count(connection_, QStringLiteral("SELECT COUNT(*) FROM RV_BESTYP WHERE IDFSTGRP = ?"), {n});
    const int youngStock = count(connection_, QStringLiteral("SELECT COUNT(*) FROM RV_BESUDF WHERE IDFSTGRP = ?"), {n});
    const int checks = count(connection_, QStringLiteral("SELECT COUNT(*) FROM RV_BESEFK WHERE IDFSTGRP = ?"), {n});
    // Budgets reach the alternative through the rations in their plan rows. A budget may have
    // several such rows, hence the DISTINCT.
    const int budgets = count(
        connection_,
        QStringLiteral("SELECT COUNT(DISTINCT f.IDFB) FROM RV_BESFB f JOIN RV_BESFBPLAN p ON p.IDFB = f.IDFB "
                       "WHERE p.IDQLMST IN (SELECT IDQLMST FROM RV_BESTYP WHERE IDFSTGRP = ?) "
                       "OR p.IDUDFST IN (SELECT IDUDFST FROM RV_BESUDF WHERE IDFSTGRP = ?)"),
        {n, n});
    if (ShowMessageDlg(DeleteAlternativeQuestion(n, typeRations, youngStock, checks, budgets), mtConfirmation, mbYesNo)
        != mrYes)
        return;
    // The second question is asked when a ration or check would be archived. Budgets need no term
    // of their own in the sum, because a budget is counted here through a ration that uses the
    // alternative.
    if (typeRations + youngStock + checks > 0
        && ShowMessageDlg(QStringLiteral("Alla quelmirastater, ungdjursfoderstater och endagars utfodringskontroller\r"
                                         "där foderstatsalternativet används kommer att arkiveras. Dessutom påverkas\r"
                                         "de foderbudgetar där ingående quelmirastater, ungdjursfoderstater eller\r"
                                         "endagars utfodringskontroller är berörda.\r\rÄr du säker?"),
                          mtConfirmation, mbYesNo)
               != mrYes)
        return;

    // alternatives above n with feed rows count as changed; the marks follow the renumbering
    const QList<int> withRows = numbers(
        connection_,
        QStringLiteral("SELECT DISTINCT IDFSTGRP FROM RV_BESFFOD WHERE IDPNR = ? AND IDFSTGRP > ? ORDER BY IDFSTGRP"),
        {PlanningPeriod, n});
    // The list of alternatives with rows was read before this call because the numbers shift in
    // it. On failure the marks, ticks and tabs stay as they are, in step with the tables that were
    // rolled back.
    if (!runInSavepoint([&] { renumberOnDelete(n); }))
        return;
    // After deleting 2, slot 2 takes the mark of 3, with the feed row kind added if 3 had rows,
    // slot 3 takes that of 4, and slot 14 is cleared. Going upwards reads each slot before it is
    // overwritten.
    for (int k = n; k <= kMaxAlternatives; ++k) {
        const int from = k + 1;
        ChangedAlternatives[std::size_t(k)] =
            from <= kMaxAlternatives ? ChangedAlternatives[std::size_t(from)] | (withRows.contains(from) ? fcFeedRows : 0u)
                                     : 0u;
    }
    for (cdsTemp.First(); !cdsTemp.Eof();) {
        const int alt = cdsTemp.FieldByName(QStringLiteral("IDFSTGRP")).AsInteger();
        if (cdsTemp.FieldByName(QStringLiteral("IDPNR")).AsInteger() == PlanningPeriod && alt >= n) {
            if (alt == n) {
                // Delete leaves the cursor on the following record, so the loop goes on without
                // Next; calling it would pass over a tick.
                cdsTemp.Delete();
                continue;
            }
            cdsTemp.Edit();
            cdsTemp.FieldByName(QStringLiteral("IDFSTGRP")).SetAsInteger(alt - 1);
            cdsTemp.Post();
        }
        cdsTemp.Next();
    }
    loadTabs();
    if (!tabs_.isEmpty())
        SelectTab(n == 1 ? 0 : std::min(n - 2, int(tabs_.size()) - 1));
    else
        SelectTab(-1);
}

void TFstGrpEditor::renumberOnDelete(int n)
{
    TSqlConnection &c = *connection_;
    // feed lists and alternatives of the planning period (keyed by number: through negatives)
    for (const QString &table : {QStringLiteral("RV_BESFFOD"), QStringLiteral("RV_BESFGRP")}) {
        c.exec(QStringLiteral("DELETE FROM %1 WHERE IDPNR = ? AND IDFSTGRP = ?").arg(table), {PlanningPeriod, n});
        // With 2 deleted, 3 and 4 become -2 and -3, and the next statement turns them into 2 and
        // 3. Changing them directly could hit a number that another row still holds. Negative
        // numbers are free for this because alternatives start at 1.
        c.exec(QStringLiteral("UPDATE %1 SET IDFSTGRP = -(IDFSTGRP - 1) WHERE IDPNR = ? AND IDFSTGRP > ?").arg(table),
               {PlanningPeriod, n});
        c.exec(QStringLiteral("UPDATE %1 SET IDFSTGRP = -IDFSTGRP WHERE IDPNR = ? AND IDFSTGRP < 0").arg(table),
               {PlanningPeriod});
    }
    // animals
    c.exec(QStringLiteral("DELETE FROM RV_INDAKTF WHERE IDFODID IN (SELECT IDFODID FROM RV_INDAKT WHERE IDFSTGRP = ?)"),
           {n});
    // The three statements for the alternative's own animals select by number n, so they must run
    // before the renumbering below. Afterwards n would mean the alternative that was n + 1, and
    // its animals would lose their data.
    c.exec(QStringLiteral("UPDATE RV_INDAKT SET KDOPTTYP = NULL, DAOPT = NULL, KDOPTSTAT = NULL WHERE IDFSTGRP = ?"), {n});
    c.exec(QStringLiteral("DELETE FROM RV_INDAKTFK WHERE IDFODID IN (SELECT IDFODID FROM RV_INDAKT WHERE IDFSTGRP = ?)"),
           {n});
    // With 2 deleted, animals on 2 get NULL and those on 3 get 2. There is no condition on the
    // period, so the rows of the whole table follow.
    c.exec(QStringLiteral("UPDATE RV_INDAKT SET IDFSTGRP = CASE WHEN IDFSTGRP = ? THEN NULL ELSE IDFSTGRP - 1 END "
                          "WHERE IDFSTGRP >= ?"),
           {n, n});
    // ration templates
    c.exec(QStringLiteral("DELETE FROM RV_BESFSMF WHERE IDFSMGRP IN (SELECT IDFSMGRP FROM RV_BESFSM WHERE FSTGRP = ?)"),
           {n});
    // Templates of the deleted alternative get -1 here, not NULL as in the other tables. Their
    // feed rows had to be deleted first, while FSTGRP still held the old number.
    c.exec(QStringLiteral("UPDATE RV_BESFSM SET FSTGRP = CASE WHEN FSTGRP = ? THEN -1 ELSE FSTGRP - 1 END "
                          "WHERE FSTGRP >= ?"),
           {n, n});
    // rations and checks are archived; their feed rows stay
    for (const QString &table : {QStringLiteral("RV_BESTYP"), QStringLiteral("RV_BESUDF"), QStringLiteral("RV_BESEFK")})
        c.exec(QStringLiteral("UPDATE %1 SET KDARKIV = CASE WHEN IDFSTGRP = ? THEN 1 ELSE KDARKIV END, "
                              "IDFSTGRP = CASE WHEN IDFSTGRP = ? THEN NULL ELSE IDFSTGRP - 1 END WHERE IDFSTGRP >= ?")
                   .arg(table),
               {n, n, n});
    // Rows of the deleted alternative stay and merely lose their number.
    c.exec(QStringLiteral("UPDATE RV_BESCCRECFODMIX SET IDFSTGRP = CASE WHEN IDFSTGRP = ? THEN NULL ELSE IDFSTGRP - 1 "
                          "END WHERE IDFSTGRP >= ?"),
           {n, n});
    // The report selections carry the number inside PARAMID, so they are taken apart and rebuilt
    // in code instead of by arithmetic in SQL.
    removeAlternativeFromReportParams(n);
}

namespace {

// The values are addressed by index elsewhere: 2 is SORTORDER and 3 is PARAMID. The column order
// in the SELECT and in writeSelection's INSERT must therefore stay the same.
struct SelectionRow {
    QVariantList values;   // IDGROUP, IDREPORT, SORTORDER, PARAMID, MINVALUE, MAXVALUE, KDCALC
};

// The rows are read to the end before they are returned, so callers may change the table while
// going through them. The order by SORTORDER is what removeAlternativeFromReportParams relies on
// when it closes gaps.
QList<SelectionRow> selectionRows(TSqlConnection &c, const SelectionKey &key)
{
    QList<SelectionRow> rows;
    QSqlQuery q = c.query(QStringLiteral("SELECT IDGROUP, IDREPORT, SORTORDER, PARAMID, MINVALUE, MAXVALUE, KDCALC "
                                         "FROM RV_RAPPDEFNF WHERE IDGROUP = ? AND IDREPORT = ? ORDER BY SORTORDER"),
                          {key.group, key.report});
    while (q.next()) {
        SelectionRow r;
        for (int i = 0; i < 7; ++i)
            r.values << q.value(i);
        rows << r;
    }
    return rows;
}

// The selection is replaced as a whole, because moving rows up one by one could meet a SORTORDER
// that is still in use. An empty list leaves the selection without rows.
void writeSelection(TSqlConnection &c, const SelectionKey &key, const QList<SelectionRow> &rows)
{
    c.exec(QStringLiteral("DELETE FROM RV_RAPPDEFNF WHERE IDGROUP = ? AND IDREPORT = ?"), {key.group, key.report});
    for (const SelectionRow &r : rows)
        c.exec(QStringLiteral("INSERT INTO RV_RAPPDEFNF (IDGROUP, IDREPORT, SORTORDER, PARAMID, MINVALUE, MAXVALUE, "
                              "KDCALC) VALUES (?, ?, ?, ?, ?, ?, ?)"),
               r.values);
}

} // namespace

void TFstGrpEditor::removeAlternativeFromReportParams(int n)
{
    TSqlConnection &c = *connection_;
    for (const SelectionKey &key : kAlternativeSelections) {
        const QList<SelectionRow> rows = selectionRows(c, key);
        QList<SelectionRow> kept;
        // Counts the rows dropped so far, which is how far later rows move up. With n 2 and sort
        // orders 1 to 4 naming alternatives 1, 2, 2 and 3, the first row stays, the two middle
        // ones go, and the last gets sort order 2 and alternative 2.
        int deletedBefore = 0;
        bool changed = false;
        for (SelectionRow r : rows) {
            const QString id = r.values.at(3).toString();
            const int alternative = ParamIdAlternative(id);
            if (alternative == n) {
                ++deletedBefore;
                changed = true;
                continue;
            }
            r.values[2] = r.values.at(2).toInt() - deletedBefore;
            if (alternative > n) {
                r.values[3] = MakeParamId(alternative - 1, ParamIdFeedPart(id));
                changed = true;
            }
            kept << r;
        }
        // A selection that names neither n nor a higher alternative is not rewritten.
        if (changed)
            writeSelection(c, key, kept);
    }
}

// ---- moving -------------------------------------------------------------------------------------

void TFstGrpEditor::DropTab(int fromIndex, int toIndex)
{
    if (fromIndex < 0 || fromIndex >= tabs_.size())
        return;
    // Tab indexes start at 0 and alternatives at 1: dropping index 0 on index 2 moves alternative
    // 1 to 3. A drop beside the tabs moves the alternative to the end.
    const int target = toIndex >= 0 && toIndex < tabs_.size() ? toIndex + 1 : int(tabs_.size());
    if (target == fromIndex + 1)
        return;
    if (ShowMessageDlg(QStringLiteral("Flytta foderstatsalternativ %1").arg(fromIndex + 1), mtConfirmation, mbOKCancel)
        != mrOk)
        return;
    MoveAlternative(fromIndex + 1, target);
    refreshTabCaptions();
    SelectTab(target - 1);
}

void TFstGrpEditor::MoveAlternative(int from, int to)
{
    if (from == to)
        return;
    if (!alternativeExists(from)) {
        info(QStringLiteral("Hittade ej post"));
        return;
    }
    if (PeriodClosing) {
        // the current period's lists are copied by number on OK: a renumbered
        // alternative that the closed period holds cannot move
        QList<int> renumbered{from};
        for (int x = std::min(from, to); x <= std::max(from, to); ++x)
            if (x != from)
                renumbered << x;
        // Moving 2 to 4 changes the numbers 2, 3 and 4, so one held list among them is enough to
        // refuse. The dragged alternative is tested first, so the message names it when it is
        // itself held.
        for (int x : renumbered)
            if (currentPeriodHolds(x)) {
                info(QStringLiteral("Foderstatsalternativ %1 kan inte flyttas\r").arg(x)
                     + QStringLiteral("eftersom det ingår i föregående periodavslut!"));
                return;
            }
    }
    // The marks and ticks below are renumbered only once the tables have been, so that a failure
    // leaves both sides with the old numbers.
    if (!runInSavepoint([&] { renumberOnMove(from, to); }))
        return;
    // A second array is needed because the numbers change places: written in place, the mark of 2
    // moving to 4 would overwrite that of 4 before it had gone to 3. The move itself adds no
    // marks, since it renumbers the lists and the rations by the same rule.
    std::array<unsigned, kMaxAlternatives + 1> moved{};
    for (int k = 1; k <= kMaxAlternatives; ++k)
        moved[std::size_t(MovedAlternativeNumber(k, from, to))] = ChangedAlternatives[std::size_t(k)];
    ChangedAlternatives = moved;
    for (cdsTemp.First(); !cdsTemp.Eof(); cdsTemp.Next()) {
        // Ticks of other periods are left alone, as the alternatives renumbered in RV_BESFGRP and
        // RV_BESFFOD are those of the planning period.
        if (cdsTemp.FieldByName(QStringLiteral("IDPNR")).AsInteger() != PlanningPeriod)
            continue;
        TField &alt = cdsTemp.FieldByName(QStringLiteral("IDFSTGRP"));
        cdsTemp.Edit();
        alt.SetAsInteger(-MovedAlternativeNumber(alt.AsInteger(), from, to));   // negative until all moved
        cdsTemp.Post();
    }
    // The second pass turns the parked negative numbers back into positive ones.
    for (cdsTemp.First(); !cdsTemp.Eof(); cdsTemp.Next()) {
        TField &alt = cdsTemp.FieldByName(QStringLiteral("IDFSTGRP"));
        if (alt.AsInteger() < 0) {
            cdsTemp.Edit();
            alt.SetAsInteger(-alt.AsInteger());
            cdsTemp.Post();
        }
    }
}

void TFstGrpEditor::renumberOnMove(int from, int to)
{
    TSqlConnection &c = *connection_;
    // Numbers outside low to high do not change, so the statements are limited to this range.
    const int low = std::min(from, to), high = std::max(from, to);
    // the planning period's alternatives and feed lists: keyed by number, through negatives
    for (const QString &table : {QStringLiteral("RV_BESFGRP"), QStringLiteral("RV_BESFFOD")}) {
        QVariantList values;
        const QString expression = movedExpression(QStringLiteral("IDFSTGRP"), from, to, values);
        // The expression stands in the SET part and its placeholders come first in the text; the
        // WHERE values must therefore follow them.
        values << PlanningPeriod << low << high;
        c.exec(QStringLiteral("UPDATE %1 SET IDFSTGRP = -(%2) WHERE IDPNR = ? AND IDFSTGRP BETWEEN ? AND ?")
                   .arg(table, expression),
               values);
        c.exec(QStringLiteral("UPDATE %1 SET IDFSTGRP = -IDFSTGRP WHERE IDPNR = ? AND IDFSTGRP < 0").arg(table),
               {PlanningPeriod});
    }
    // every row of the tables that name an alternative, the animals and templates included
    const std::pair<const char *, const char *> columns[] = {
        {"RV_BESTYP", "IDFSTGRP"},         {"RV_BESUDF", "IDFSTGRP"}, {"RV_BESEFK", "IDFSTGRP"},
        {"RV_BESCCRECFODMIX", "IDFSTGRP"}, {"RV_INDAKT", "IDFSTGRP"}, {"RV_BESFSM", "FSTGRP"},
    };
    // The number is changed in place here. One UPDATE works out the CASE from a row's old value,
    // so a row going from 2 to 4 is not then taken on to 3. Rows with NULL or -1, left by a
    // deleted alternative, lie outside the range and keep their value.
    for (const auto &[table, column] : columns) {
        QVariantList values;
        const QString col = QString::fromLatin1(column);
        const QString expression = movedExpression(col, from, to, values);
        values << low << high;
        c.exec(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %2 BETWEEN ? AND ?")
                   .arg(QString::fromLatin1(table), col, expression),
               values);
    }
    renumberReportParamsOnMove(from, to);
}

void TFstGrpEditor::renumberReportParamsOnMove(int from, int to)
{
    TSqlConnection &c = *connection_;
    for (const SelectionKey &key : kAlternativeSelections) {
        for (const SelectionRow &r : selectionRows(c, key)) {
            const QString id = r.values.at(3).toString();
            const int alternative = ParamIdAlternative(id);
            // Parameters that do not name an alternative are left alone.
            if (alternative < 1)
                continue;
            const int moved = MovedAlternativeNumber(alternative, from, to);
            // The row is found by its SORTORDER, which a move does not alter. Searching by the old
            // PARAMID could catch a row that was renumbered a moment earlier, for instance 3
            // turned into 2 while another row still waits as 2.
            if (moved != alternative)
                c.exec(QStringLiteral("UPDATE RV_RAPPDEFNF SET PARAMID = ? WHERE IDGROUP = ? AND IDREPORT = ? AND "
                                      "SORTORDER = ?"),
                       {MakeParamId(moved, ParamIdFeedPart(id)), key.group, key.report, r.values.at(2)});
        }
    }
}
