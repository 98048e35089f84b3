#pragma once
// The calculation of one-day feeding checks without a window: the division of
// a check's consumption over its categories, the balance check, the deletion
// of its results, the feed rows following the check's feed-ration
// alternative, the snapshots the editor takes and the refresh of every check
// it changed, and the full calculation of the window's current check.
//
// Everything runs on the herd connection of the database object
// (DbGlobals->CurBesConnection) and writes at once; the caller owns the
// transaction (the main window's recalculation command, the editor's undo
// transaction). The rules themselves are in EfkRules.h.

#include "CommonSql/SqlDataSets.h"
#include "CommonSql/SqlUtils.h"

#include <QDate>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class TFoderstatNF;

namespace efk {

TSqlConnection *HerdDb();
// The period the checks' alternatives belong to: the herd's current period plus one month.
int PlanPeriod();
// The longest check period (OFCMaxLength; 45 when not set).
int PeriodLimit();

// The current row of a data set as a map keyed by upper-case names (empty when none).
QVariantMap CurrentRow(const TDataSet &dataSet);

// Divides every feed row's consumption (split true) or empties the unlocked
// amounts (split false), then deletes the check's results.
void SplitConsumption(int checkId, bool split);
// Every feed row of the check in balance (a check without feed rows is).
bool IsConsumptionBalanced(int checkId);
void DeleteCheckResults(int checkId);

// The check's feed rows follow the feed list of the alternative in the plan
// period: kept feeds keep their amounts under their new row numbers, new ones
// get a row with ANDAG 1, the rest go.
void SyncFeedRows(int checkId, int alternative);
// The same with the extra step of the refresh after editing: every unlocked
// category amount of each row of the alternative is emptied.
void SyncFeedRowsClearingAmounts(int checkId, int alternative);
// The feeds whose rows SyncFeedRows would delete while they hold a recorded
// value (amount fed, spill, removed feed, prices, category amounts), as labels.
QStringList RecordedFeedsLeaving(int checkId, int alternative);
// The window's resynchronisation while browsing: when recorded rows would go,
// asks first, naming them; No leaves every row as it is. True when it ran.
bool SyncFeedRowsAsking(int checkId, int alternative, const std::function<QString(const QString &)> &feedName);
QString LeavingFeedsQuestion(const QStringList &labels);
// The alternative's feed list in the plan period (rows 0 to 99) has a row.
bool AlternativeHasFeeds(int alternative);

// The three copies the editor takes when it is created (all rows of RV_BESEFK,
// RV_BESEFKK and RV_BESEFKF), kept in step by its delete and archive.
class TEfkSnapshots {
public:
    TEfkSnapshots();
    TClientDataSet Checks, Categories, Feeds;
    void Take();
    // A deleted check: its rows go, every higher check moves down one number.
    void RemoveCheck(int checkId);
    // An archived check: KDARKIV true, IDFSTGRP emptied.
    void ArchiveCheck(int checkId);
};

// Whether the check differs from the snapshots (a new name alone does not count).
bool CheckChanged(int checkId, TEfkSnapshots &snapshots);
// Every check that changed while the editor was open is brought in line with
// its alternative and divided again (its results go, DAEFKBER stays).
void RecalcChangedChecks(TEfkSnapshots &snapshots);

// ---- the window's calculation ----

// The list holds no check, or only the blank placeholder.
bool ListHoldsOnlyPlaceholder(TDataSet &list);
// The current check's DAEFKBER set to the date, or emptied for an invalid date.
void StampCalculated(TDataSet &list, const QDate &date);

struct TCalculateHooks {
    // After the split: the feed rows are read again and shown.
    std::function<void()> AfterSplit;
};
// The full calculation of the list's current check: split, balance check,
// evaluation; DAEFKBER is stamped only when the evaluation answered true.
void CalculateCheck(TDataSet &list, TFoderstatNF &calculation, const TCalculateHooks &hooks = {});

} // namespace efk
