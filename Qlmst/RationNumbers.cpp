/*
 * Works on rations whose number is both key and list position: SQL renumbers the herd tables, and
 * an in-memory snapshot is brought to the same numbers through a mapping function. MovedNumber is
 * the mapping for a move and has to agree with the CASE in MoveRationNumber. The helpers that
 * change a list's state put it back when a step throws and pass the error on. StartUndoTransaction
 * turns a failure into false instead, and EndUndoTransaction closes what it opened.
 */
#include "Qlmst/RationNumbers.h"

#include "Qlmst/QlmstPropagate.h"
#include "app/MessageDlg.h"
#include "app/Trace.h"
#include "platform/core/Exceptions.h"


using namespace Qt::Literals::StringLiterals;

namespace qlmst {

void OpenHerdTable(TUniTable &t, const QSqlDatabase &herd, const QString &table, const QString &order,
                   const QString &condition, const QVariantList &values)
{
    t.Close();
    t.SetConnection(herd);
    t.SetTableName(table);
    t.SetFilterSQL(condition, values);
    t.SetIndexFieldNames(order);
    t.Open();
}

TRationWindowLayout ReadRationWindowLayout(const TDataSet &settings, const QString &prefix)
{
    TRationWindowLayout layout;
    if (!settings.Active() || settings.IsEmpty())
        return layout;
    layout.SplitV = settings.FieldByName(prefix + u"SPLITV"_s).AsInteger();
    layout.SplitH = settings.FieldByName(prefix + u"SPLITH"_s).AsInteger();
    layout.SplitHL = settings.FieldByName(prefix + u"SPLITHL"_s).AsInteger();
    // Kept as variants so that a null column stays distinguishable from a stored false.
    layout.Select = settings.FieldByName(prefix + u"SELECT"_s).Value();
    layout.Archived = settings.FieldByName(prefix + u"ARCHIVED"_s).Value();
    return layout;
}

void RefuseUnnamedOnly(const std::function<void(const QString &field)> &focusField)
{
    ShowMessageDlg(u"Namn måste anges!"_s, mtInformation, mbOKOnly);
    if (focusField)
        focusField(u"BENAMN"_s);
    platform::Abort();
}

void WithListQuiet(TDataSet &list, const std::function<void()> &step)
{
    list.DisableControls();
    SavedScrollEvents saved;
    // The events go back before the controls on both ways out, the reverse of the order here.
    SuspendScrollEvents(list, saved);
    try {
        step();
    } catch (...) {
        RestoreScrollEvents(list, saved);
        list.EnableControls();
        throw;
    }
    RestoreScrollEvents(list, saved);
    list.EnableControls();
}

void MoveByArrow(TDataSet &list, bool &moving, int current, int to, bool up,
                 const std::function<void(int, int)> &move)
{
    // The earlier value is restored rather than false, so a nested call leaves the outer move
    // marked.
    const bool wasMoving = moving;
    moving = true;
    try {
        if (to != current)
            move(current, to);
        else if (up)
            list.Prior();
        else
            list.Next();
    } catch (...) {
        moving = wasMoving;
        throw;
    }
    moving = wasMoving;
}

void ArchiveRationRow(TSqlConnection *connection, TDataSet &list, TDataSet &snapshot, const QString &table,
                      const QString &key, int id)
{
    try {
        // A pending list edit is settled first, before SQL changes the row behind the list.
        list.CheckBrowseMode();
        connection->exec(u"UPDATE %1 SET KDARKIV = 1, IDFSTGRP = NULL WHERE %2 = ?"_s.arg(table, key), {id});
        if (snapshot.Locate(key, id)) {
            snapshot.Edit();
            snapshot.FieldByName(u"KDARKIV"_s).SetValue(true);
            snapshot.FieldByName(u"IDFSTGRP"_s).Clear();
            snapshot.Post();
        }
    } catch (...) {
        if (list.State() != platform::ds::DataSetState::Browse)
            list.Cancel();
        if (snapshot.State() != platform::ds::DataSetState::Browse)
            snapshot.Cancel();
        throw;
    }
}

bool StartUndoTransaction(TSqlConnection *connection, TSqlTransaction &transaction, const QString &name)
{
    // A transaction that is already running counts as success and is not started twice.
    if (SqlTransactionStarted(transaction))
        return true;
    try {
        StartSqlTransaction(connection, transaction);
        Trace(u"StartTransaction("_s + name + u") "_s + SqlTransactionName(transaction), TRACE_LOCATION);
        return true;
    } catch (...) {
        return false;
    }
}

void EndUndoTransaction(TSqlTransaction &transaction, const QString &name, bool ok)
{
    if (!SqlTransactionStarted(transaction))
        return;
    // Taken while the transaction is still open, for the trace written after it has ended.
    const QString what = SqlTransactionName(transaction);
    if (ok) {
        CommitSqlTransaction(transaction);
        Trace(u"CommitTransaction("_s + name + u") "_s + what, TRACE_LOCATION);
    } else {
        RollbackSqlTransaction(transaction);
        Trace(u"RollbackTransaction("_s + name + u") "_s + what + u" User"_s, TRACE_LOCATION);
    }
}

QStringList WithBudgetPlanLines(const QStringList &rationTables) { return rationTables + QStringList{u"rv_besfbplan"_s}; }

void DeleteRationNumber(TSqlConnection *connection, const QStringList &tables, const QString &key, int number)
{
    RunInTransaction(connection, [&] {
        for (const QString &t : tables) {
            connection->exec(u"DELETE FROM %1 WHERE %2 = ?"_s.arg(t, key), {number});
            // With rations 1 to 5 and number 3 deleted, 4 becomes -3 and 5 becomes -4; the next
            // statement turns them into 3 and 4. That statement flips every negative key, so the
            // tables must hold none beforehand.
            connection->exec(u"UPDATE %1 SET %2 = -(%2 - 1) WHERE %2 > ?"_s.arg(t, key), {number});
            connection->exec(u"UPDATE %1 SET %2 = -%2 WHERE %2 < 0"_s.arg(t, key));
        }
    });
}

// From 2 to 5: 2 gives 5, while 3, 4 and 5 give 2, 3 and 4. From 5 to 2: 5 gives 2, while 2, 3 and
// 4 give 3, 4 and 5. Numbers outside the range stay.
int MovedNumber(int id, int from, int to)
{
    const int lo = std::min(from, to), hi = std::max(from, to);
    if (id == from)
        return to;
    if (id >= lo && id <= hi)
        return from < to ? id - 1 : id + 1;
    return id;
}

void MoveRationNumber(TSqlConnection *connection, const QStringList &tables, const QString &key, int from, int to)
{
    const bool down = from < to;
    const int lo = std::min(from, to), hi = std::max(from, to);
    RunInTransaction(connection, [&] {
        for (const QString &t : tables) {
            // The placeholders are bound in text order: from, to, down, lo, hi. The bound flag
            // picks the shift, minus one when the ration moves to a higher number.
            connection->exec(u"UPDATE %1 SET %2 = -(CASE WHEN %2 = ? THEN ? WHEN ? THEN %2 - 1 ELSE %2 + 1 END) "
                             u"WHERE %2 BETWEEN ? AND ?"_s.arg(t, key),
                             {from, to, down, lo, hi});
            connection->exec(u"UPDATE %1 SET %2 = -%2 WHERE %2 < 0"_s.arg(t, key));
        }
    });
}

void RenumberSnapshot(TDataSet &snapshot, const QString &key, const std::function<int(int)> &newNumber)
{
    TField &id = snapshot.FieldByName(key);
    snapshot.First();
    while (!snapshot.Eof()) {
        const int old = id.AsInteger();
        const int now = newNumber(old);
        if (now <= 0) {
            // No Next here: the loop counts on Delete leaving the cursor on the following row.
            snapshot.Delete();
            continue;
        }
        if (now != old) {
            snapshot.Edit();
            id.SetValue(now);
            snapshot.Post();
        }
        snapshot.Next();
    }
}

int NextListedNumber(TSqlConnection *connection, const QString &table, const QString &key, int id, bool up,
                     bool showArchived, int fallback)
{
    // With 1, 2 and 4 listed, id 2 gives 4 upward (smallest above) and 1 downward (largest below).
    // A null KDARKIV counts as not archived.
    const QString sql = u"SELECT %1(%2) FROM %3 WHERE %2 %4 ?"_s.arg(up ? u"MIN"_s : u"MAX"_s, key, table,
                                                                       up ? u">"_s : u"<"_s) +
                        (showArchived ? QString() : u" AND IFNULL(KDARKIV, 0) <> 1"_s);
    const QVariant v = connection->scalar(sql, {id});
    // MIN and MAX over no rows yield NULL, which is how the end of the list shows.
    return v.isNull() || !v.isValid() ? fallback : v.toInt();
}

void WriteRow(TSqlConnection *connection, const QString &table, const QVariantMap &values, const QString &where,
              const QVariantList &keys)
{
    if (values.isEmpty())
        return;
    QStringList names, marks;
    QVariantList bound;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        names << it.key();
        marks << u"?"_s;
        bound << it.value();
    }
    // Columns A and B make SET A = ?, B = ?; the keys are bound after the values because WHERE
    // follows SET. Without a condition the keys are ignored.
    if (where.isEmpty())
        connection->exec(u"INSERT INTO "_s + table + u" ("_s + names.join(u", "_s) + u") VALUES ("_s +
                             marks.join(u", "_s) + u')',
                         bound);
    else
        connection->exec(u"UPDATE "_s + table + u" SET "_s + names.join(u" = ?, "_s) + u" = ? WHERE "_s + where,
                         bound + keys);
}

} // namespace qlmst
