#pragma once
// What the editors and windows of numbered rations (type rations, young-stock
// rations; the one-day checks use the undo transaction and OK's refusal of a
// list without a name too) share below their
// windows: the undo transaction they run in, opening their herd tables, quiet
// changes to a ration list, and the numbers of their rations, which are at
// once keys and places in the list.
//
// A ration's number is the key of every table in `tables` (column `key`).
// Deleting closes the gap; moving gives a ration another number and shifts
// those between. Both run in a savepoint of their own and renumber through
// negative numbers, because SQLite checks a key row by row; a failure rolls
// the savepoint back and is passed on. The editors' in-memory snapshots
// follow with RenumberSnapshot once the tables have.

#include "CommonSql/SqlDataSets.h"
#include "CommonSql/SqlUtils.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace qlmst {

// (Re)opens a table of the herd database on `table` in the index order
// `order`, with the rows the SQL condition (its "?" bound to `values`) selects.
void OpenHerdTable(TUniTable &t, const QSqlDatabase &herd, const QString &table, const QString &order,
                   const QString &condition = {}, const QVariantList &values = {});

// How a ration window was laid out when it last closed, as the herd's
// settings row (rv_besvar) keeps it in the columns <prefix>SPLITV, SPLITH,
// SPLITHL, SELECT and ARCHIVED. Null Select/Archived: never stored.
struct TRationWindowLayout {
    int SplitV = 0, SplitH = 0, SplitHL = 0;
    QVariant Select, Archived;
};
// The stored layout; all zero and null when the settings row is not there.
TRationWindowLayout ReadRationWindowLayout(const TDataSet &settings, const QString &prefix);

// Runs `step` on a ration list with its controls held back and its scroll
// events silent (as when the archived rations are shown or hidden); both come
// back afterwards, also when the step throws.
void WithListQuiet(TDataSet &list, const std::function<void()> &step);

// OK of an editor whose list holds only its row without a name (the unnamed
// ration, the placeholder check) stores nothing: "Namn måste anges!" once,
// the focus to the name (`focusField` with "BENAMN"; the window sends it on to
// "Lägg till" when the name is closed), and the silent abort.
[[noreturn]] void RefuseUnnamedOnly(const std::function<void(const QString &field)> &focusField);

// Starts the editor's undo transaction (a savepoint inside an open one) and
// traces "StartTransaction(<name>) ..."; false when it could not be started.
bool StartUndoTransaction(TSqlConnection *connection, TSqlTransaction &transaction, const QString &name);
// Commits (ok) or rolls back the undo transaction with its trace; nothing
// when it was never started. Errors pass.
void EndUndoTransaction(TSqlTransaction &transaction, const QString &name, bool ok);

// The tables to renumber with a ration: those keyed by its number and the
// feed budgets' plan lines, which name it by the same column (IDQLMST,
// IDUDFST); the lines of a deleted ration go with it.
QStringList WithBudgetPlanLines(const QStringList &rationTables);
// Deletes ration `number` from every table and lowers every higher number by one.
void DeleteRationNumber(TSqlConnection *connection, const QStringList &tables, const QString &key, int number);
// Gives ration `from` the number `to` and moves those between one step toward `from`.
void MoveRationNumber(TSqlConnection *connection, const QStringList &tables, const QString &key, int from, int to);
// The number a ration gets by such a move.
int MovedNumber(int id, int from, int to);
// Renumbers an in-memory copy; a row whose new number is 0 or less is deleted.
void RenumberSnapshot(TDataSet &snapshot, const QString &key, const std::function<int(int)> &newNumber);
// The next listed number above (or below) `id` in the header table; archived
// rations count only when shown. `fallback` when there is none.
int NextListedNumber(TSqlConnection *connection, const QString &table, const QString &key, int id, bool up,
                     bool showArchived, int fallback);

// An arrow: ration `current` takes the number `to` through `move`; when there
// is no such number (`to` is `current`) only the list's cursor goes one row up
// or down. `moving` is set meanwhile and put back afterwards.
void MoveByArrow(TDataSet &list, bool &moving, int current, int to, bool up,
                 const std::function<void(int, int)> &move);
// Archives ration `id` in the header table and in the in-memory snapshot of
// the headers: KDARKIV set, the feed-ration group IDFSTGRP cleared. On a
// failure the list and the snapshot leave edit mode and the error passes.
void ArchiveRationRow(TSqlConnection *connection, TDataSet &list, TDataSet &snapshot, const QString &table,
                      const QString &key, int id);

// An INSERT of the values (no `where`) or an UPDATE of them WHERE `where` with `keys`.
void WriteRow(TSqlConnection *connection, const QString &table, const QVariantMap &values, const QString &where = {},
              const QVariantList &keys = {});

} // namespace qlmst
