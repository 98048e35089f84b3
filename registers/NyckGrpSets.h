#pragma once
// Saved parameter sets ("nyckeltalsgrupper") and the herd's parameter
// selections they are fetched into.
//
// A selection is the rows of the herd's rv_rappdefnf with one IDGROUP and
// IDREPORT (a use, named in code by its selection mode). A saved set of a use
// lives in Common: a header (its number IDLOPNR 1 to 99 and its name BENAMN)
// and its rows, in rv_srappdhunf / rv_srappdefnf for the NorFor selections or
// in rv_srappdhuv / rv_srappdef for the classic report column lists. Number 0
// is the standard set of a use; its name holds "Grundinställning" and the
// program never writes, replaces or deletes it.
//
// Every write of a set (delete, rows and header) is one Common transaction:
// a failure leaves the set as it was. Names are compared without regard to
// letter case everywhere a name is looked up, so that the set found as
// existing is the one replaced or deleted. Names and numbers are always bound
// values; the tables are the two fixed pairs above.
//
// Fetching a set replaces the herd's rows of its use: number 0 of the limit,
// control and one-day-check uses is rebuilt from the NorFor setting the
// caller names, other numbers are copied; the fetched number is then
// recorded in the caller's rv_besvar column. The herd writes run in one
// transaction (a savepoint inside the caller's undo transaction).

#include <QList>
#include <QString>
#include <QVariantMap>

class QWidget;
class TNorForData;

namespace nyckgrp {

inline const QString kStandardWord = QStringLiteral("Grundinställning");
inline constexpr int kMaxSetNumber = 99;

struct TSetName {
    int Number = -1;
    QString Name;
};

// The tables of a kind of set.
QString HeaderTable(bool norFor);
QString RowTable(bool norFor);

// The sets of a use, ordered by name (Swedish order, without regard to case).
QList<TSetName> LoadSetNames(bool norFor, int group, int report);
// The numbers 1 to 99 that no set of the list uses, ascending.
QList<int> FreeSetNumbers(const QList<TSetName> &sets);
// The number of the set with that name (letter case ignored); -1 when none.
int FindSetNumber(const QList<TSetName> &sets, const QString &name);

// Deletes the named set of the use (its rows, then its header) in one
// transaction; its number, -1 when the use has no set of that name. A write
// error is passed on and nothing is deleted.
int DeleteSet(bool norFor, int group, int report, const QString &name);

// Writes set `number` of the use: the rows and header that number had are
// deleted, the rows (column name -> value) and the header are written, all in
// one transaction. A write error is passed on and the old set stays.
void WriteSet(bool norFor, int group, int report, int number, const QString &name, const QList<QVariantMap> &rows);

// ---- fetching into the herd ----

// How number 0 of a use is fetched.
enum class TStandardRebuild {
    Copy,             // copied like any other number
    FrcStandardOnly,  // optimisation limits: the setting's Standard parameters, KDCALC true
    FrcAll,           // ration controls: every parameter of the setting
    Ofc,              // one-day-check measures: the setting's Standard parameters
};

struct TFetchRequest {
    int Group = -1;
    int Report = -1;
    QString Name;                 // the chosen set's name
    TStandardRebuild Rebuild = TStandardRebuild::Copy;
    QString Setting;              // NorFor setting of the rebuild ("Standard", ...)
    QString RememberColumn;       // rv_besvar column that records the number; empty: none
};

// Fetches the named set into the herd's rows of the use. The number fetched;
// -1 when the use has no such set or the fetch failed (a missing NorFor
// setting shows "Grundinställningen '<setting>' saknas." and changes nothing).
int FetchSet(const TFetchRequest &request, TNorForData *data);

// The message shown when a NorFor standard setting is missing.
QString MissingSettingText(const QString &setting);

// The set number remembered in an rv_besvar column (-1 when none) and its
// name in the use; empty when there is none above 0.
int RememberedNumber(const QString &column);
void WriteRememberedNumber(const QString &column, int number);
QString RememberedSetName(const QString &column, int group, int report);

// ---- saving from the three NorFor callers ----

enum class TSaveCaller { Picker, OptimisationLimits, RationControls };

// Asks for the name (preset given), numbers the set through the key-figure
// group picker and writes the rows (SORTORDER, PARAMID and the caller's
// extra columns, in order). The picker's rows without PARAMID are skipped
// with "Fel vid sparande av valen !". A write error shows the caller's
// message and nothing changes. The number saved; -1 when nothing was saved.
int SaveNorForSet(QWidget *owner, TSaveCaller caller, int group, int report, const QString &preset,
                  const QList<QVariantMap> &rows);

} // namespace nyckgrp
